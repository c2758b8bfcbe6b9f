// The experiment settings table and its built-in defaults.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "xml/TKI_settingsExpFile.h"

namespace {

// The expected defaults are spelled out here instead of being read from the table, so a changed
// default must be changed in both places.
const std::vector<std::pair<std::string, std::string>> kDefaults = {
    {"ACTIVE_OPTIMISE_CODE", "FALSE"},
    {"ACTIVE_WARN", "TRUE"},
    {"ACTIVE_TRACE", "TRUE"},
    {"ACTIVE_LOG", "FALSE"},
    {"ACTIVE_PPR_H5", "FALSE"},
    {"LOCAL_EXPERIMENTS_PATH", ""},
    {"DEFAULT_REPORT_SEPARATOR", "\\t"},
    {"SETTING_SIM_DETECT_BAD_OPERATION_REFRESH_TIME", "SEV_NONE"},
    {"SETTING_SIM_DETECT_BAD_OPERATION_ANY_TIME", "FALSE"},
    {"SETTING_SIM_DETECT_NAN_INF", "SEV_NONE"},
    {"SETTING_SIM_DETECT_RANGE_VIOLATION", "SEV_WARNING"},
    {"SETTING_SIM_FORCE_STOP_CINT", "TRUE"},
};

TEST(ExperimentSettingsTable, InitGivesTheTwelveDefaults)
{
    TKI_settingsExpFile table;
    EXPECT_TRUE(table.init());
    const std::map<std::string, std::string> expected(kDefaults.begin(), kDefaults.end());
    // Comparing whole maps catches surplus keys as well as missing or altered ones.
    EXPECT_EQ(table.settings, expected);
    std::string separator;
    ASSERT_TRUE(table.getSetting("DEFAULT_REPORT_SEPARATOR", separator));
    EXPECT_EQ(separator.size(), 2u);  // backslash and t, not a tab

    // init keeps present values and adds nothing the second time.
    TKI_settingsExpFile custom;
    // Set before init, so these keys are already present when the defaults are filled in.
    custom.setSetting("ACTIVE_LOG", "TRUE", false);
    custom.setSetting("SETTING_SIM_DETECT_NAN_INF", "SEV_FATAL", false);
    custom.setSetting("OWN_KEY", "x", false);
    EXPECT_TRUE(custom.init());
    const auto once = custom.settings;
    EXPECT_TRUE(custom.init());
    EXPECT_EQ(custom.settings, once);
    // Twelve defaults plus OWN_KEY; the other two preset keys are among the twelve.
    EXPECT_EQ(custom.settings.size(), 13u);
    EXPECT_EQ(custom.settings["ACTIVE_LOG"], "TRUE");
    EXPECT_EQ(custom.settings["SETTING_SIM_DETECT_NAN_INF"], "SEV_FATAL");
    EXPECT_EQ(custom.settings["ACTIVE_WARN"], "TRUE");
}

TEST(ExperimentSettingsTable, SetGetAndCopy)
{
    TKI_settingsExpFile table;
    EXPECT_TRUE(table.setSetting("K", "1", false));
    // With false as the last argument an existing value stays, yet the call returns true. The
    // result therefore does not tell whether anything was written.
    EXPECT_TRUE(table.setSetting("K", "2", false));
    std::string value = "untouched";
    ASSERT_TRUE(table.getSetting("K", value));
    EXPECT_EQ(value, "1");
    EXPECT_TRUE(table.setSetting("K", "3", true));
    table.getSetting("K", value);
    EXPECT_EQ(value, "3");
    // Reset to show that a failed lookup leaves the output alone; callers can preload a fallback.
    value = "untouched";
    EXPECT_FALSE(table.getSetting("k", value));  // keys compare byte for byte
    EXPECT_EQ(value, "untouched");

    TKI_settingsExpFile defaults;
    defaults.init();
    std::map<std::string, std::string> target = {{"ACTIVE_WARN", "FALSE"}, {"ONLY_HERE", "y"}};
    EXPECT_TRUE(defaults.copyTo(&target, false));
    EXPECT_EQ(target["ACTIVE_WARN"], "FALSE");
    EXPECT_EQ(target["ONLY_HERE"], "y");
    // ACTIVE_WARN is shared, so twelve defaults and ONLY_HERE make 13. Without overwriting, the
    // target's FALSE survives; with it, the default TRUE takes over.
    EXPECT_EQ(target.size(), 13u);
    EXPECT_TRUE(defaults.copyTo(&target, true));
    EXPECT_EQ(target["ACTIVE_WARN"], "TRUE");
    EXPECT_EQ(target["ONLY_HERE"], "y");

    const auto before = target;
    // An empty table succeeds and copies nothing; it does not clear the target.
    EXPECT_TRUE(TKI_settingsExpFile().copyTo(&target, true));
    EXPECT_EQ(target, before);
    EXPECT_FALSE(defaults.copyTo(nullptr, true));
    // Source and target are the same map here, and the entries must survive.
    EXPECT_TRUE(defaults.copyTo(&defaults.settings, true));
    EXPECT_EQ(defaults.settings.size(), 12u);

    // An ordinary value type.
    TKI_settingsExpFile copy = defaults;
    // Changing the copy must not reach the original's map.
    copy.setSetting("ACTIVE_LOG", "TRUE", true);
    EXPECT_EQ(defaults.settings["ACTIVE_LOG"], "FALSE");
}

}  // namespace
