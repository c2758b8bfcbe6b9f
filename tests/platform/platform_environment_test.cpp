/*
 * Sets, reads and removes one process environment variable through the platform functions,
 * checking the result against std::getenv, then checks that malformed names are refused by all
 * three calls.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(PlatformEnvironment, SetGetUnset)
{
    const std::string name = "ZELINT_PLATFORM_TEST";
    std::string value = "stale";
    ASSERT_TRUE(platform::unsetEnvironmentVariable(name));
    EXPECT_FALSE(platform::getEnvironmentVariable(name, value));
    // The failed read cleared the "stale" text, so the output never keeps an earlier value.
    EXPECT_EQ(value, "");
    EXPECT_TRUE(platform::setEnvironmentVariable(name, "one two"));
    EXPECT_STREQ(std::getenv(name.c_str()), "one two");
    EXPECT_TRUE(platform::getEnvironmentVariable(name, value));
    EXPECT_EQ(value, "one two");
    EXPECT_TRUE(platform::setEnvironmentVariable(name, ""));
    // An empty value still counts as set; only unsetting makes the read fail.
    EXPECT_TRUE(platform::getEnvironmentVariable(name, value));
    EXPECT_EQ(value, "");
    EXPECT_TRUE(platform::unsetEnvironmentVariable(name));
    EXPECT_EQ(std::getenv(name.c_str()), nullptr);
}

TEST(PlatformEnvironment, InvalidNamesAreRefused)
{
    std::string value;
    // The explicit length 3 keeps the embedded NUL, which a plain literal would cut to "A".
    for (const std::string& name : {std::string(), std::string("A=B"), std::string("A\0B", 3)}) {
        EXPECT_FALSE(platform::setEnvironmentVariable(name, "x"));
        EXPECT_FALSE(platform::getEnvironmentVariable(name, value));
        EXPECT_FALSE(platform::unsetEnvironmentVariable(name));
    }
}
