/*
 * Checks the header text that versionReport builds from a model's names, the process environment
 * and the manager's settings. The first test cuts off the first line and compares it for a table
 * of name combinations, with a fresh TestSimula for each row so that no name carries over. The
 * second test fixes the inputs of the lines below and compares the report twice, first without and
 * then with the library and programme version texts.
 */
#include <gtest/gtest.h>

#include <string>

#include "../core/TKI_environmentGuard.h"
#include "core/TKI_dates.h"
#include "core/TKI_manager.h"
#include "kernel/INTEG_simula.h"
#include "simula_fixture.h"
#include "xml/TKI_settings.h"

using testsupport::TestSimula;

namespace {

// The first line of the header (the identity line, or the user line when there is none).
std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

}  // namespace

TEST(IntegSimulaVersion, IdentityLineByWhatTheModelNames)
{
    struct Case {
        const char* what;
        const char* component;
        const char* partition;
        const char* experimentComponent;
        const char* experiment;
        const char* directory;
        const char* line;
    };
    // A null name drops its part of the line. In the partition links row the identity comes from
    // the directory: prefix and extension are dropped, +hot+gas becomes HotGas, +cold+part becomes
    // ColdPart, the library part is written as @+mylib@, and _PARTITION_LINKS replaces Turbine as
    // the component.
    const Case cases[] = {
        {"a stand-alone experiment", nullptr, nullptr, nullptr, "run1", nullptr,
         "Standalone-Experiment: run1 Library: ENGINES"},
        {"a component's experiment", "Turbine", "Hot", "X", "Y", "ENGINES.Turbine.Hot.Y",
         "Experiment: X/Y Library: ENGINES Component: Turbine Partition: Hot"},
        {"without an experiment component", "Turbine", "Hot", nullptr, "Y", nullptr,
         "Experiment: Y Library: ENGINES Component: Turbine Partition: Hot"},
        {"partition links", "Turbine", "Hot", nullptr, "Y",
         "prefix.+my@Lib@+hot+gas.+cold+part.exs",
         "Experiment: Y Library: ENGINES Component: _PARTITION_LINKS Partition: "
         "@+mylib@HotGas.ColdPart"},
        {"only a partition", "Turbine", "Hot", nullptr, nullptr, nullptr,
         "Partition: Hot Library: ENGINES Component: Turbine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSimula model;
        model.libraryName = "ENGINES";
        model.componentName = c.component;
        model.partitionName = c.partition;
        model.experimentComponent = c.experimentComponent;
        model.experimentName = c.experiment;
        model.experimentDir = c.directory;
        EXPECT_EQ(firstLine(model.versionReport()), c.line);
    }

    TestSimula nameless;
    // A component name alone gives no identity line, so the user line moves up to first place.
    // Searching backwards from position 0 can match only at the very start.
    nameless.componentName = "Turbine";
    EXPECT_EQ(firstLine(nameless.versionReport()).rfind("User: ", 0), 0u);
}

TEST(IntegSimulaVersion, UserPlatformEnvironmentAndVersionLines)
{
    TestEnvironmentGuard environment({"USERNAME"});
    environment.set("USERNAME", "tester");
    TestSimula model;
    model.experimentName = "run1";
    model.libraryName = "ENGINES";
    TKI_settings* settings = model.manager()->settings();
    settings->userConfigLoaded = true;
    settings->userConfig.activeWorkspaceName = "header";
    settings->workspace("header").environment["ENGINE_DATA"] = "/data";

    // Only the date is compared, because the clock may move on between this reading and the one in
    // the report.
    std::string date;
    std::string time;
    currentDateAndTime(date, time);
    const std::string report = model.versionReport();
    EXPECT_EQ(report.find("Standalone-Experiment: run1 Library: ENGINES\nUser: tester Date: " + date +
                          " Time: "),
              0u);
    EXPECT_NE(report.find("\nPlatform: linux64_gcc OS: " + getWindowsVersionText() + "\n"),
              std::string::npos);
    EXPECT_NE(report.find("\nEnvironment variables: ENGINE_DATA=/data\n"), std::string::npos);
    EXPECT_EQ(report.find("Library dependency list"), std::string::npos);
    EXPECT_EQ(report.back(), '\n');
    EXPECT_EQ(model.libsVersion(), "");
    EXPECT_EQ(model.programVersion(), "");

    model.libsVersionText = "BASE 2.1";
    model.programmeVersionText = "zelint 7.0.8";
    const std::string versioned = model.versionReport();
    // With a programme version the report ends right after that text, whereas the shorter report
    // above ends in a newline.
    const std::string tail = "\nLibrary dependency list: BASE 2.1\nProgramme and Version: zelint 7.0.8";
    // A report shorter than the tail would make the subtraction below wrap round, so the test
    // stops here.
    ASSERT_GE(versioned.size(), tail.size());
    EXPECT_EQ(versioned.substr(versioned.size() - tail.size()), tail);
    EXPECT_EQ(model.libsVersion(), "BASE 2.1");
    EXPECT_EQ(model.programVersion(), "zelint 7.0.8");
}
