// A host that keeps its model in static storage: the model is destroyed when the process exits,
// after the process-wide data that the runtime made once the model was there (such as the text
// pool of the symbol entries), which must still be usable then.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "MVC_tableModel.h"

namespace {

using namespace mvctest;

// The host's static storage, made before anything of the runtime; the model comes into it later.
struct StaticHost {
    std::unique_ptr<TempDir> folder;
    std::unique_ptr<StatesModel> states;
};

StaticHost& staticHost()
{
    static StaticHost host;
    return host;
}

void assignRestoreAndExit()
{
    StaticHost& host = staticHost();
    host.folder = std::make_unique<TempDir>();
    host.states = std::make_unique<StatesModel>(*host.folder);
    StatesModel& states = *host.states;
    if (!states.solver->setValueAsString("S", "kept text", false, true)) std::exit(2);
    states.model.SAVE_STATE("state", 1, false);
    if (!states.solver->setValueAsString("S", "other text", false, true)) std::exit(3);
    states.model.RESTORE_STATE("state", 1, -1);
    if (states.S() != "kept text") std::exit(4);
    std::exit(0);
}

TEST(StaticModel, ExitsCleanlyAfterATextAssignmentAndARestore)
{
    // A fresh process, so that nothing of this one was made before the model.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(assignRestoreAndExit(), testing::ExitedWithCode(0), "");
}

}  // namespace
