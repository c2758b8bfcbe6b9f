/*
 * Checks where a model takes its trace, log, warning, separator and error-detection switches from
 * when readFlagsFromConfig runs. Built-in defaults come first, the manager's user settings replace
 * them, and the settings file of the experiment replaces those in turn, while a deck model ignores
 * them all. ConfiguredModel plants the settings in the manager's store, so the user's own
 * configuration plays no part, and the switches are compared as one Switches value. The last test
 * covers the direct setters and the values they refuse.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "core/TKI_manager.h"
#include "kernel/INTEG_simula.h"
#include "simula_fixture.h"
#include "test_support.h"
#include "xml/TKI_settings.h"

using testsupport::TestSimula;

namespace {

// The switches readFlagsFromConfig sets, side by side.
struct Switches {
    // Switches values are built by position, in switchesOf and in kDefaults. A reordered or
    // inserted field must be changed in both, since neighbouring bools would swap without a
    // compile error.
    bool trace, log, warn, ppr;
    std::string separator;
    int badOper, nanInf, range;
    bool forceStopCint, allBadOper, checkAssertions;
};

Switches switchesOf(INTEG_simula& model)
{
    return {model.traceFlag,
            model.logFlag,
            model.warnFlag,
            model.pprFlag,
            model.defaultReportSeparator(),
            model.eGetErrorAction(ERR_BAD_OPER),
            model.eGetErrorAction(ERR_NAN_INF),
            model.eGetErrorAction(ERR_RANGE_VIOLATION),
            model.eGetConfig(CFG_FORCE_STOP_CINT),
            model.eGetConfig(CFG_ALL_BAD_OPER),
            model.eGetConfig(CFG_CHECK_ASSERTIONS)};
}

// Fields are compared one by one so that a failure names the switch that differs.
void expectSwitches(INTEG_simula& model, const Switches& expected)
{
    const Switches actual = switchesOf(model);
    EXPECT_EQ(actual.trace, expected.trace);
    EXPECT_EQ(actual.log, expected.log);
    EXPECT_EQ(actual.warn, expected.warn);
    EXPECT_EQ(actual.ppr, expected.ppr);
    EXPECT_EQ(actual.separator, expected.separator);
    EXPECT_EQ(actual.badOper, expected.badOper);
    EXPECT_EQ(actual.nanInf, expected.nanInf);
    EXPECT_EQ(actual.range, expected.range);
    EXPECT_EQ(actual.forceStopCint, expected.forceStopCint);
    EXPECT_EQ(actual.allBadOper, expected.allBadOper);
    EXPECT_EQ(actual.checkAssertions, expected.checkAssertions);
}

const Switches kDefaults = {true,     false,       true, false, "\t", SEV_NONE,
                            SEV_NONE, SEV_WARNING, true, false, true};

// A model whose manager holds the given user settings (nothing is read from disk) and the
// library "ENGINES" at `libraryFolder` in its active workspace.
class ConfiguredModel : public TestSimula {
public:
    // The default folder does not exist, so a model built without a library folder finds no
    // experiment settings file.
    ConfiguredModel(const std::map<std::string, std::string>& settings,
                    const std::string& libraryFolder = "/nonexistent/zelint/engines")
    {
        TKI_settings* store = manager()->settings();
        // Marking the configuration as loaded comes before filling it in, so that the store does
        // not read the user's file over these values.
        store->userConfigLoaded = true;
        store->userConfig.variables = settings;
        store->userConfig.activeWorkspaceName = "config";
        // The library name set on the model must match this key, because the folder of the
        // experiment's settings file is found through it.
        store->workspace("config").libraries["ENGINES"] = t_library{"ABS", libraryFolder, "1.0"};
        libraryName = "ENGINES";
        // The switches start away from the defaults, so that every one is seen to be set.
        traceFlag = false;
        warnFlag = false;
        forceStopCint = false;
        checkAssertions = false;
    }
};

}  // namespace

TEST(IntegSimulaConfig, ManagerSettingsOverTheDefaults)
{
    struct Case {
        const char* what;
        std::map<std::string, std::string> settings;
        Switches expected;
    };
    // Each row states only what differs from the defaults; the copy is changed and returned, so
    // kDefaults itself stays as it is.
    auto with = [](auto change) {
        Switches s = kDefaults;
        change(s);
        return s;
    };
    // Switch and severity words are matched without regard to case, but the separator is taken
    // literally. Its "\\t" is a backslash and a t in the setting, and each such pair becomes one
    // tab. A word that is no severity name, such as "FATAL" without its prefix, leaves the
    // default: SEV_NONE for bad numbers and SEV_WARNING for ranges.
    const Case cases[] = {
        {"no settings", {}, kDefaults},
        {"any case counts as TRUE",
         {{"ACTIVE_LOG", "true"}, {"ACTIVE_PPR_H5", "True"}, {"ACTIVE_TRACE", "no"}},
         with([](Switches& s) { s.log = true; s.ppr = true; s.trace = false; })},
        {"warnings off switch the assertion checks off",
         {{"ACTIVE_WARN", "FALSE"}},
         with([](Switches& s) { s.warn = false; s.checkAssertions = false; })},
        {"a severity name in lower case",
         {{"SETTING_SIM_DETECT_NAN_INF", "sev_fatal"},
          {"SETTING_SIM_DETECT_BAD_OPERATION_REFRESH_TIME", "SEV_KILLPOINT"}},
         with([](Switches& s) { s.nanInf = SEV_FATAL; s.badOper = SEV_KILLPOINT; })},
        {"a word that names no severity",
         {{"SETTING_SIM_DETECT_NAN_INF", "FATAL"}, {"SETTING_SIM_DETECT_RANGE_VIOLATION", "x"}},
         kDefaults},
        {"the separator keeps its case", {{"DEFAULT_REPORT_SEPARATOR", "a;B"}},
         with([](Switches& s) { s.separator = "a;B"; })},
        {"every backslash-t is a tab", {{"DEFAULT_REPORT_SEPARATOR", "\\t\\t"}},
         with([](Switches& s) { s.separator = "\t\t"; })},
        {"the two configuration switches",
         {{"SETTING_SIM_FORCE_STOP_CINT", "false"},
          {"SETTING_SIM_DETECT_BAD_OPERATION_ANY_TIME", "TRUE"}},
         with([](Switches& s) { s.forceStopCint = false; s.allBadOper = true; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConfiguredModel model(c.settings);
        model.experimentFile = "noSuchExperiment";
        model.readFlagsFromConfig();
        expectSwitches(model, c.expected);
    }
}

TEST(IntegSimulaConfig, TheExperimentsSettingsFileWins)
{
    testsupport::TempDir library;
    const char* const fileText =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<simulation_settings version=\"1.0\">\n"
        "  <setting id=\"ACTIVE_LOG\" value=\"TRUE\"/>\n"
        "  <setting id=\"SETTING_SIM_DETECT_RANGE_VIOLATION\" value=\"SEV_ERROR\"/>\n"
        "  <setting id=\"DEFAULT_REPORT_SEPARATOR\" value=\",\"/>\n"
        "</simulation_settings>\n";
    struct Case {
        const char* what;
        const char* component;
        const char* partitionFull;
        const char* relativePath;
    };
    // The three rows choose the folder in different ways. A partition's experiment uses the
    // experiment's library and component. For partition links the partition name takes the
    // library's place, with each capital written as a plus sign and the small letter, so HotGas
    // becomes +hot+gas. Without a component a fixed folder is used, and neither LIBX nor Comp
    // appears in the path.
    const Case cases[] = {
        {"a partition's experiment", "Turbine", "ENGINES.Turbine.Hot",
         "experiments/LIBX/Comp/run1/run1.exs.xml"},
        {"partition links: the escaped partition names the folder", "_PARTITION_LINKS",
         "ENGINES._PARTITION_LINKS.HotGas", "experiments/+hot+gas/Comp/run1/run1.exs.xml"},
        {"an experiment of the library", nullptr, nullptr,
         "experiments/_+l+i+b+r+a+r+y_+m+i+s+c.experiments/run1/run1.exs.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = library.path() + "/" + c.relativePath;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        testsupport::writeFile(path, fileText);

        // The user settings contradict the file on ACTIVE_LOG and alone set ACTIVE_PPR_H5. The
        // expected result has both on, which shows that the sources are merged setting by setting
        // and that the file does not replace the user settings as a whole.
        ConfiguredModel model(std::map<std::string, std::string>{{"ACTIVE_LOG", "FALSE"}, {"ACTIVE_PPR_H5", "TRUE"}},
                              library.path());
        model.componentName = c.component;
        model.partitionName = "HotGas";
        model.partitionNameFull = c.partitionFull;
        model.experimentLibrary = "LIBX";
        model.experimentComponent = "Comp";
        model.experimentFile = "run1";
        // The path is checked before the flags are read, so a wrong folder is told apart from a
        // file that was found but misread.
        EXPECT_EQ(model.experimentSettingsPath(), path);
        model.readFlagsFromConfig();
        Switches expected = kDefaults;
        expected.log = true;
        expected.ppr = true;
        expected.range = SEV_ERROR;
        expected.separator = ",";
        expectSwitches(model, expected);
        std::filesystem::remove(path);
    }
}

TEST(IntegSimulaConfig, ADeckModelKeepsItsOwnSwitches)
{
    ConfiguredModel model(std::map<std::string, std::string>{{"ACTIVE_TRACE", "TRUE"}, {"ACTIVE_LOG", "TRUE"}});
    model.deck = true;
    // The constructor has turned tracing off and the settings ask for it, so reading them by
    // mistake would change this snapshot.
    const Switches before = switchesOf(model);
    model.readFlagsFromConfig();
    expectSwitches(model, before);
}

TEST(IntegSimulaConfig, SeveritiesAndSwitchesOutsideTheirRangesAreIgnored)
{
    TestSimula model;
    // Neither 7 nor 0 is accepted as an action, and 4 is not a known kind of error. The refused
    // calls leave the earlier actions in place, and asking for the unknown kind 0 gives 0.
    model.eSetErrorAction(ERR_RANGE_VIOLATION, 7);
    model.eSetErrorAction(4, SEV_WARNING);
    model.eSetErrorAction(ERR_NAN_INF, 0);
    EXPECT_EQ(model.eGetErrorAction(ERR_RANGE_VIOLATION), SEV_WARNING);
    EXPECT_EQ(model.eGetErrorAction(ERR_NAN_INF), SEV_NONE);
    EXPECT_EQ(model.eGetErrorAction(0), 0);
    // SEV_DISABLE, in contrast, is a valid action, and it is what turns the check for bad
    // operations off.
    model.eSetErrorAction(ERR_BAD_OPER, SEV_DISABLE);
    EXPECT_EQ(model.eGetErrorAction(ERR_BAD_OPER), SEV_DISABLE);
    EXPECT_FALSE(model.configCheckBadOper());

    // An unknown switch number is ignored when set and reads as false. A known one writes the
    // model's own member, as the last line confirms.
    model.eSetConfig(4, true);
    EXPECT_FALSE(model.eGetConfig(4));
    model.eSetConfig(CFG_ALL_BAD_OPER, true);
    EXPECT_TRUE(model.eGetConfig(CFG_ALL_BAD_OPER));
    EXPECT_TRUE(model.allBadOper);
}
