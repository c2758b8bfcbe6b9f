/*
 * Names a peer's home after the running gtest test, or "peer" outside any test.
 */
#include <gtest/gtest.h>

#include "peer_process.h"

namespace uatest {

std::string peerHomeName()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : "peer";
}

}  // namespace uatest
