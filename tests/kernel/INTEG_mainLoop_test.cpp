// The stand-alone main loop: its command line and test report as one table (standard error and
// "TESTS_REPORT" compared exactly), the settings it refuses to run without, the used-input-files
// record and the FMI binary-state description beside it, and the failures that end it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../core/TKI_environmentGuard.h"
#include "core/INTEG_topClass.h"
#include "core/TKI_manager.h"
#include "kernel/INTEG_startUp.h"
#include "partition_table_model.h"
#include "simula_fixture.h"
#include "solver/INTEG_solver.h"
#include "test_support.h"
#include "xml/TKI_settings.h"

using testsupport::TempDir;
using testsupport::readFile;

namespace {

// A solver that produces an FMI binary-state description when asked to.
class DescribingSolver : public INTEG_solver {
public:
    using INTEG_solver::INTEG_solver;
    // An empty description stands for a solver with nothing to describe: the answer is false and
    // text is left untouched. Tests choose the outcome by setting the field before the run.
    bool generateFMIBinaryStateInfo(std::string& text) override
    {
        if (description.empty()) return false;
        text = description;
        return true;
    }
    std::string description;
};

// A model whose experiment is a replaceable function, so that a test can make the run fail or look
// at the model while the main loop is active.
class LoopModel : public testsupport::TestSimula {
public:
    LoopModel()
    {
        // Both pointers refer to the same object; the second keeps the derived type, which gives
        // the tests access to the description.
        m_solver = solver = new DescribingSolver(this);
        solver->initSolver();
        // The main loop refuses to start without loaded settings, so the flag is set here and
        // taken back by the test of that refusal.
        manager()->settings()->userConfigLoaded = true;
    }
    void runExperiment() override
    {
        // Counted before the body is called, so a body that leaves by an exception still counts as
        // a run.
        ++runs;
        if (body) body(*this);
    }
    DescribingSolver* solver;
    int runs = 0;
    std::function<void(LoopModel&)> body;
};

// The working folder for one scope.
class InFolder {
public:
    // getcwd with a null buffer allocates the path itself, which is why the destructor frees it.
    // The working folder belongs to the whole process. Declare the object after its TempDir:
    // locals are destroyed in reverse order, so the folder is left before the TempDir goes.
    explicit InFolder(const std::string& folder) : m_previous(getcwd(nullptr, 0))
    {
        EXPECT_EQ(chdir(folder.c_str()), 0);
    }
    ~InFolder()
    {
        EXPECT_EQ(chdir(m_previous), 0);
        free(m_previous);
    }

private:
    char* m_previous;
};

struct LoopRun {
    int result;
    std::string error;
    std::string output;
};

// Runs the main loop with both output streams captured. The arguments are taken by value because
// argv points into their characters, which must stay writable and alive during the call. An empty
// list becomes a count of 0 with a null argv.
LoopRun runMainLoop(LoopModel& model, std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(&argument[0]);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const int result = mainLoop(static_cast<int>(argv.size()), argv.empty() ? nullptr : argv.data(), &model);
    const std::string output = testing::internal::GetCapturedStdout();
    return {result, testing::internal::GetCapturedStderr(), output};
}

// A body that ends with the catalogue error 979 as the run's first error.
void failWith979(LoopModel& model) { model.runErrReport(979, "X"); }

}  // namespace

// The start-up makes the first model's log switch the process-wide one; each test puts it back,
// so the tests that follow in the same process keep their own log switches.
class MainLoop : public ::testing::Test {
protected:
    void TearDown() override
    {
        INTEG_topClass::logOverrideSet = savedSet;
        INTEG_topClass::logOverride = savedValue;
    }
    // These initialisers run when the fixture object is created, once per test and before its
    // body, so they hold the state from before the main loop changed it.
    const bool savedSet = INTEG_topClass::logOverrideSet;
    const bool savedValue = INTEG_topClass::logOverride;
};

TEST_F(MainLoop, CommandLineAndTestReport)
{
    struct Case {
        std::vector<std::string> arguments;
        bool fails;  // the body reports 979
        const char* error;
        const char* report;  // TESTS_REPORT after the run; null: no file
    };
    // The code after /E is compared with the first error of the run, where 0 stands for no error.
    // Expecting 979 is OK if the body reports 979 and NOK with real error 0 if it does not. "abc"
    // reads as 0, so a failing body gives NOK there. Two stray arguments, or /E without a value,
    // give messages but no report.
    const Case cases[] = {
        {{"prog", "/E", "979"}, true, "OK(run-time phase)\n", "OK(run-time phase)\n"},
        {{"prog", "/E", "979"}, false, "NOK(run-time phase) Error expected: 979, Real Error: 0\n",
         "NOK(run-time phase) Error expected: 979, Real Error: 0\n"},
        {{"prog", "/E", "0"}, false, "OK(run-time phase)\n", "OK(run-time phase)\n"},
        {{"prog", "/E", "abc"}, true, "NOK(run-time phase) Error expected: 0, Real Error: 979\n",
         "NOK(run-time phase) Error expected: 0, Real Error: 979\n"},
        // A lone argument that is no option is reported, then taken as the expected code.
        {{"prog", "979"}, true, "ERROR: unknown parameter: 979\nOK(run-time phase)\n", "OK(run-time phase)\n"},
        {{"prog", "a", "b"}, false, "ERROR: unknown parameter: a\nERROR: unknown parameter: b\n", nullptr},
        {{"prog", "/E"}, false, "ERROR: invalid use of /E option.\n", nullptr},
        {{"prog", "/EXP", "e", "/INDIR", "i"}, false, "", nullptr},
        {{"prog", "/OUTDIR"}, false, "ERROR: invalid use of /OUTDIR option.\n", nullptr},
        {{"prog"}, false, "", nullptr},
        {{}, false, "", nullptr},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& argument : c.arguments) line += argument + " ";
        SCOPED_TRACE(line);
        // A new folder for each case, because the report goes to the working folder and is
        // appended to; a shared one would mix the lines of several cases.
        TempDir folder;
        InFolder inFolder(folder.path());
        LoopModel model;
        if (c.fails) model.body = &failWith979;
        const LoopRun run = runMainLoop(model, c.arguments);
        // The result is 1 and the experiment runs once in all rows, including those with a bad
        // option or a failing body. The outcome is visible in the error text and the report, not
        // in the result.
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(model.runs, 1);
        EXPECT_EQ(run.error, c.error);
        if (c.report != nullptr) {
            EXPECT_EQ(readFile(folder.file("TESTS_REPORT")), c.report);
        } else {
            EXPECT_FALSE(std::ifstream(folder.file("TESTS_REPORT")).good());
        }
    }
}

TEST_F(MainLoop, TestReportAppends)
{
    TempDir folder;
    InFolder inFolder(folder.path());
    // An existing line must survive in front of the two that the runs add.
    testsupport::writeFile(folder.file("TESTS_REPORT"), "earlier\n");
    LoopModel model;
    runMainLoop(model, {"prog", "/E", "0"});
    LoopModel second;
    second.body = &failWith979;
    // Expects 5 but gets 979, so the second line names both codes.
    runMainLoop(second, {"prog", "/E", "5"});
    EXPECT_EQ(readFile(folder.file("TESTS_REPORT")),
              "earlier\nOK(run-time phase)\nNOK(run-time phase) Error expected: 5, Real Error: 979\n");
}

TEST_F(MainLoop, FoldersAndPaths)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* destination;
        const char* installation;
        const char* usedFiles;
    };
    // A folder given without a final slash gets one, and a folder that has one is not given a
    // second.
    const Case cases[] = {
        {{"prog", "/OUTDIR", "out"}, "out/", "", ""},
        {{"prog", "/OUTDIR", "out/"}, "out/", "", ""},
        {{"prog", "/INSTALLDIR", "/opt/sim"}, "", "/opt/sim/", ""},
        {{"prog", "/INSTALLDIR", "/opt/sim/", "/PATHUSEDFILES", "run/siminfo.xml"}, "", "/opt/sim/",
         "run/siminfo.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1] + " " + c.arguments[2]);
        TempDir folder;
        InFolder inFolder(folder.path());
        LoopModel model;
        runMainLoop(model, c.arguments);
        TKI_manager& manager = *model.manager();
        // An empty destination or installation in the table means that the value is not checked
        // for that case. The used-files path has no such exception and must be empty when the
        // option is absent.
        if (*c.destination != '\0') {
            EXPECT_EQ(manager.destinationPath(), c.destination);
        }
        std::string installation;
        manager.getInstallationDir(installation);
        if (*c.installation != '\0') {
            EXPECT_EQ(installation, c.installation);
        }
        EXPECT_EQ(manager.pathUsedFiles(), c.usedFiles);
    }
}

TEST_F(MainLoop, FmiStateDescriptionBesideTheUsedFilesRecord)
{
    // The description has a fixed file name and takes just the folder from the record's path;
    // without a folder it is the bare name.
    const std::pair<const char*, const char*> paths[] = {
        {"/run/siminfo.xml", "/run/fmi_state_info.xml"},
        {"siminfo.xml", "fmi_state_info.xml"},
        // Never the record itself.
        {"/run/usedInputFiles.xml", "/run/fmi_state_info.xml"},
        {"usedInputFiles.xml", "fmi_state_info.xml"},
    };
    for (const auto& [used, description] : paths) EXPECT_EQ(fmiStateInfoPath(used), description) << used;

    TempDir folder;
    InFolder inFolder(folder.path());
    // An old description goes; the solver's new one, when it has one, takes its place.
    testsupport::writeFile(folder.file("fmi_state_info.xml"), "old");
    // This solver has no description, so the old file must disappear and nothing may replace it.
    LoopModel without;
    runMainLoop(without, {"prog", "/PATHUSEDFILES", folder.file("siminfo.xml")});
    EXPECT_FALSE(std::ifstream(folder.file("fmi_state_info.xml")).good());
    LoopModel with;
    with.solver->description = "<fmiStateInfo/>\n";
    runMainLoop(with, {"prog", "/PATHUSEDFILES", folder.file("siminfo.xml")});
    EXPECT_EQ(readFile(folder.file("fmi_state_info.xml")), "<fmiStateInfo/>\n");
    // A deck model leaves it alone.
    LoopModel deck;
    // The solver offers a different text here, so finding the previous content proves that the
    // file was neither removed nor rewritten.
    deck.deck = true;
    deck.runMode = 2;
    deck.solver->description = "<other/>\n";
    runMainLoop(deck, {"prog", "/PATHUSEDFILES", folder.file("siminfo.xml")});
    EXPECT_EQ(readFile(folder.file("fmi_state_info.xml")), "<fmiStateInfo/>\n");
}

// The used-input-files record goes where /PATHUSEDFILES says, and the description step beside it
// does not remove it.
TEST_F(MainLoop, UsedInputFilesRecordIsWrittenThere)
{
    TempDir folder;
    InFolder inFolder(folder.path());
    LoopModel model;
    model.componentName = "engine";
    const std::string record = folder.file("usedInputFiles.xml");
    const LoopRun run = runMainLoop(model, {"prog", "/INSTALLDIR", folder.path(), "/PATHUSEDFILES", record});
    EXPECT_EQ(run.error, "");
    const std::string text = readFile(record);
    EXPECT_NE(text.find("usedInputFiles"), std::string::npos) << text;
    // Skipped this late so that the checks above still count on a machine without xmllint, which
    // is needed just to confirm that the record is well-formed.
    if (!testsupport::haveProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    EXPECT_EQ(testsupport::runCommand("xmllint --noout " + testsupport::shellQuote(record)).exitCode, 0);
}

TEST_F(MainLoop, StartsTheSolverViewsAndReleasesTheMatrixHandler)
{
    TempDir folder;
    InFolder inFolder(folder.path());
    LoopModel model;
    INTEG_interfaceErrorEigen* seen = nullptr;
    // The handler has to be picked up while the experiment runs: it exists then, and the main loop
    // has let go of it by the time it returns.
    model.body = [&seen](LoopModel& m) { seen = m.getEigenErrorHandler(); };
    runMainLoop(model, {"prog"});
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(model.getEigenErrorHandler(), nullptr);
    EXPECT_EQ(model.mainModel(), &model);
    EXPECT_EQ(model.mainModelPtr(), &model);
    EXPECT_NE(model.solver->findView("#MONITOR"), nullptr);
    EXPECT_NE(model.solver->findView("#PROGRAMATIC"), nullptr);
    EXPECT_TRUE(model.solver->symbolsBuilt);
}

TEST_F(MainLoop, RefusesToRunWithoutItsSettings)
{
    TempDir folder;
    TestEnvironmentGuard environment({"APPDATA", "USERNAME"});
    // Names a folder inside the new temporary one that is not created, so there are no user
    // settings to find there.
    environment.set("APPDATA", folder.file("appdata").c_str());
    environment.set("USERNAME", "nobody");
    LoopModel model;
    model.manager()->settings()->userConfigLoaded = false;
    const LoopRun run = runMainLoop(model, {"prog", "/E", "0"});
    // This is the one case here with result 0: the loop ends before the experiment, and the
    // message goes to standard output instead of standard error.
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.output, "Cannot read config file.\n");
    EXPECT_EQ(model.runs, 0);
}

TEST_F(MainLoop, ExceptionOutsideTheBodyEndsItWithoutTestReport)
{
    TempDir folder;
    InFolder inFolder(folder.path());
    // The symbol table of this model does not read: the solver cannot be made.
    testsupport::PartitionTableModel model(testsupport::encryptedTable("broken_xml"), 48);
    // Lets the loop get past its settings check, so that the failure comes from the solver.
    model.manager()->settings()->userConfigLoaded = true;
    std::vector<std::string> arguments = {"prog", "/E", "0"};
    // The arguments are prepared by hand because runMainLoop accepts a LoopModel and this model is
    // of another type.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(&argument[0]);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const int result = mainLoop(3, argv.data(), &model);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: running main loop in model.\n");
    // The result is 1 here too, so a caller cannot tell this failure from a normal run by the
    // result. Despite the /E option no report is written, and the matrix error handler is gone as
    // after a normal run.
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(std::ifstream(folder.file("TESTS_REPORT")).good());
    EXPECT_EQ(model.getEigenErrorHandler(), nullptr);
}
