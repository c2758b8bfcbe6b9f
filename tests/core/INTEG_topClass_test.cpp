/*
 * Checks how an INTEG_topClass object answers for its switches, its manager and its hooks, alone
 * and as part of a tree. Objects are linked by setMainModel, and questions about the manager or
 * the kill point follow these links to the end of the chain, so the tests build short chains and
 * ask at the far end. Tests that read screen text use TestMathModel, while those that construct an
 * object with its own manager capture standard output and run in empty folders. The last tests
 * cover two free functions and the registry of used input files, which is shared by the whole
 * process.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "INTEG_testModel.h"
#include "TKI_environmentGuard.h"
#include "core/INTEG_topClass.h"
#include "core/TKI_manager.h"
#include "core/TKI_output.h"
#include "core/TKI_usedInputFiles.h"
#include "kernel/INTEG_functions.h"
#include "test_support.h"
#include "xml/TKI_settings.h"

namespace {

// Stands in for a host's output receiver. The text is copied into a string, so it can be compared
// after the sender's buffer is gone.
class RecordingFunctor : public TKI_outputFunctor {
public:
    void operator()(const char* text) override { received.push_back(text); }
    std::vector<std::string> received;
};

// Needed for its address alone: the hook test stores it and compares the pointer without calling
// it.
bool refreshNever()
{
    return false;
}

// A user data folder and an installation, both empty: no user configuration anywhere.
class IntegTopClassSettings : public ::testing::Test {
protected:
    IntegTopClassSettings() : m_environment({"APPDATA", "USERNAME"})
    {
        // The folders are declared before the guard, so their paths already exist when the
        // variables are set.
        m_environment.set("APPDATA", m_appData.path().c_str());
        // The user name decides which configuration file is looked up; a test that wants one
        // writes config_topclasstester.cnf.xml, so the two names must change together.
        m_environment.set("USERNAME", "topclasstester");
    }

    testsupport::TempDir m_appData;
    testsupport::TempDir m_install;
    // Declared last and therefore destroyed first, while the folder that APPDATA names still
    // exists.
    TestEnvironmentGuard m_environment;
};

}  // namespace

// Pins the start values of an object built without arguments. Other tests here lean on them, for
// example on the debug level 1, on forceStopCint being true and on the range action being a
// warning.
TEST(IntegTopClass, DefaultObjectHasNoManagerAndTheDocumentedSwitches)
{
    INTEG_topClass object;
    EXPECT_EQ(object.manager(), nullptr);
    EXPECT_EQ(object.mainModel(), nullptr);
    EXPECT_EQ(object.topClass(), &object);
    EXPECT_EQ(object.debugLevel(), 1);
    EXPECT_TRUE(object.traceProgramme());
    EXPECT_FALSE(object.logProgramme());
    EXPECT_TRUE(object.warnProgramme());
    EXPECT_FALSE(object.pprProgramme());
    EXPECT_FALSE(object.silentMode());
    EXPECT_FALSE(object.perfFlag());
    EXPECT_FALSE(object.debugSwitch);
    EXPECT_EQ(object.badOperAction, SEV_NONE);
    EXPECT_EQ(object.nanInfAction, SEV_NONE);
    EXPECT_EQ(object.rangeAction, SEV_WARNING);
    EXPECT_TRUE(object.configCheckAssertions());
    EXPECT_FALSE(object.allBadOper);
    EXPECT_TRUE(object.forceStopCint);
    EXPECT_TRUE(object.stopWhenAlgebraicFails());
    EXPECT_EQ(object.logPrecision, 9);
    EXPECT_EQ(object.digits, 17);
    EXPECT_FALSE(object.pointLogFlag);
    EXPECT_EQ(object.firstErrorCode, 0);
    EXPECT_EQ(object.commRefreshFunction, nullptr);
    EXPECT_EQ(object.commFunctor, nullptr);
    EXPECT_FALSE(object.ownsManager);
    EXPECT_FALSE(object.deck);
    EXPECT_EQ(object.runMode, -1);
    EXPECT_FALSE(object.deckDirectoryFiles);
    EXPECT_EQ(object.expectedErrorCode, -1);
    // Without a main model there is nobody to ask, and DBL_MIN is the answer for no kill point.
    EXPECT_EQ(object.eKillpointId(), DBL_MIN);
    EXPECT_EQ(object.getSolverState(), 0);
    EXPECT_TRUE(object.mustStopWhenBadOperation());
    EXPECT_EQ(object.isMathModel(), 0.0);
    EXPECT_EQ(object.versionReport(), "");
    // Succeeds although there is no manager to delete.
    EXPECT_TRUE(object.deleteManager("any"));
}

TEST(IntegTopClass, SilentModeHidesTheSwitchesAndKeepsThem)
{
    INTEG_topClass object;
    object.setDebugLevel(3);
    object.setLogProgramme(true);
    // Switching on the H5 form also makes pprProgramme answer true, though that switch was not set
    // itself.
    object.setPprH5Programme(true);
    EXPECT_TRUE(object.pprProgramme());
    // Silent mode masks the answers of the getters and leaves the stored values alone. That is why
    // the level 3 and the switches return below without being set again.
    object.setSilentMode(true);
    EXPECT_EQ(object.debugLevel(), 0);
    EXPECT_FALSE(object.traceProgramme());
    EXPECT_FALSE(object.logProgramme());
    EXPECT_FALSE(object.pprProgramme());
    EXPECT_FALSE(object.pprH5Programme());
    object.setSilentMode(false);
    EXPECT_EQ(object.debugLevel(), 3);
    EXPECT_TRUE(object.traceProgramme());
    EXPECT_TRUE(object.logProgramme());
    EXPECT_TRUE(object.pprH5Programme());
}

TEST(IntegTopClass, LogOverrideReplacesTheOwnLogSwitchWhileSet)
{
    INTEG_topClass object;
    object.setLogProgramme(false);
    // Both override fields are static and so act on every object in the process. They have to be
    // put back before the test ends, or later tests would see the wrong log switch.
    INTEG_topClass::logOverrideSet = true;
    INTEG_topClass::logOverride = true;
    EXPECT_TRUE(object.logProgramme());
    // Silence ranks above the override: the log answer is false even while the override says true.
    object.setSilentMode(true);
    EXPECT_FALSE(object.logProgramme());
    INTEG_topClass::logOverrideSet = false;
    INTEG_topClass::logOverride = false;
    object.setSilentMode(false);
    // With the override gone the object's own switch counts again, and it was set to false at the
    // start.
    EXPECT_FALSE(object.logProgramme());
}

TEST(IntegTopClass, SetDebugLevelOutOfRangeLogsAndFallsBackToOne)
{
    const std::string message =
        "Used function setDebugLevel with a value out of range. Set DEBUG_LEVEL to "
        "\"DEFAULT(1)\"\n";
    // The constructor empties the captured screen and directs output to it, so the comparisons
    // below see just what this test causes.
    TestMathModel model;
    // 4 is still in range and is stored without a message; 7 is not, so it is reported and
    // replaced by 1.
    model.setDebugLevel(4);
    EXPECT_EQ(model.debugLevel(), 4);
    EXPECT_EQ(capturedScreen(), "");
    model.setDebugLevel(7);
    EXPECT_EQ(model.debugLevel(), 1);
    EXPECT_EQ(capturedScreen(), message);

    // The special values act only with a main model and change nothing else.
    model.setDebugLevel(9999);
    model.setDebugLevel(9998);
    // The two calls together turn forceStopCint from true to false and debugSwitch from false to
    // true. The level stays 1 and the screen still holds the single earlier message, so neither
    // value was treated as out of range.
    EXPECT_FALSE(model.forceStopCint);
    EXPECT_TRUE(model.debugSwitch);
    EXPECT_EQ(model.debugLevel(), 1);
    EXPECT_EQ(capturedScreen(), message);

    INTEG_topClass alone;
    // Raised to 2 first so that the fall back to 1 can be seen. Without a main model 9999 is an
    // ordinary value out of range, and forceStopCint keeps its default.
    alone.setDebugLevel(2);
    alone.setDebugLevel(9999);
    EXPECT_EQ(alone.debugLevel(), 1);
    EXPECT_TRUE(alone.forceStopCint);
    alone.setDebugLevel(-1);
    EXPECT_EQ(alone.debugLevel(), 1);
}

TEST(IntegTopClass, ManagerIsTheOneOfTheEndOfTheMainModelChain)
{
    // The managers are declared before the objects that point to them and so outlive them.
    TKI_manager rootManager(false, "root", nullptr, nullptr);
    TKI_manager strayManager(false, "stray", nullptr, nullptr);
    INTEG_topClass root;
    root.setManager(&rootManager);
    // An object that is its own main model marks the end of the chain; the search has to stop
    // there instead of following the link forever.
    root.setMainModel(&root);
    INTEG_topClass middle;
    // A manager set on an object inside the chain is passed over: middle answers with the root's
    // manager, not with this one.
    middle.setManager(&strayManager);
    middle.setMainModel(&root);
    INTEG_topClass leaf;
    leaf.setMainModel(&middle);

    EXPECT_EQ(leaf.manager(), &rootManager);
    EXPECT_EQ(middle.manager(), &rootManager);
    EXPECT_EQ(root.manager(), &rootManager);

    // A chain that ends in an object without main model ends there too.
    INTEG_topClass end;
    end.setManager(&strayManager);
    INTEG_topClass start;
    start.setMainModel(&end);
    EXPECT_EQ(start.manager(), &strayManager);

    // Copies share the manager and the main model.
    INTEG_topClass copy(leaf);
    EXPECT_EQ(copy.mainModel(), &middle);
    EXPECT_EQ(copy.manager(), &rootManager);
    INTEG_topClass assigned;
    // The main model pointer is copied as it stands, so the copy of a root points to the original
    // root and not to itself.
    assigned = root;
    EXPECT_EQ(assigned.mainModel(), &root);
    // Reads the field directly. Calling manager() would follow the link to root and give the same
    // answer even if the field had not been copied.
    EXPECT_EQ(assigned.m_manager, &rootManager);
}

TEST(IntegTopClass, KillPointIsTheMainModelsForEveryObjectOfTheTree)
{
    TestMathModel model;
    // The question passes from leaf over middle to the model, whose override returns this number.
    model.killpoint = 4.0;
    INTEG_topClass middle;
    middle.setMainModel(&model);
    INTEG_topClass leaf;
    leaf.setMainModel(&middle);
    EXPECT_EQ(leaf.eKillpointId(), 4.0);
    INTEG_topClass own;
    // An object that is its own main model must answer by itself. Asking its main model again
    // would never end, so it gives DBL_MIN.
    own.setMainModel(&own);
    EXPECT_EQ(own.eKillpointId(), DBL_MIN);
}

TEST_F(IntegTopClassSettings, ManagerOwningObjectWithoutConfigurationSaysSo)
{
    // The message is printed by the constructor, so capturing has to start before the object is
    // made.
    testing::internal::CaptureStdout();
    INTEG_topClass model(true, false, "plant", m_install.path().c_str());
    const std::string output = testing::internal::GetCapturedStdout();
    // The test takes over the manager that the constructor created and deletes it at the end of
    // the scope.
    std::unique_ptr<TKI_manager> created(model.manager());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(model.mainModel(), &model);
    EXPECT_TRUE(model.ownsManager);
    EXPECT_FALSE(created->isDeck());
    EXPECT_EQ(output, "Cannot read config file.\n");
}

TEST_F(IntegTopClassSettings, ManagerOwningObjectWritesTheErrorOfItsActiveWorkspace)
{
    std::string configFolder;
    {
        // A short-lived manager that just tells where the configuration is looked for, so that the
        // files can be put there before the tested object starts. The folder is joined to the file
        // names directly and so must end with a separator.
        TKI_manager probe(false, "probe", m_install.path().c_str(), nullptr);
        ASSERT_TRUE(probe.settings_getConfigFolder(configFolder));
    }
    // The user configuration names a workspace whose library lacks its required folder.
    testsupport::writeFile(configFolder + "broken.wsp.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<workspace version=\"1.3\">\n"
                           "  <library name=\"PUMP\" version=\"2.1\"/>\n"
                           "</workspace>\n");
    // The file name carries the user name set by the fixture. The workspace is given without a
    // folder and lies beside this file.
    testsupport::writeFile(configFolder + "config_topclasstester.cnf.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                           "<userconfig version=\"1.1\">\n"
                           " <workspace_active path=\"broken.wsp.xml\"/>\n"
                           "</userconfig>\n");

    testing::internal::CaptureStdout();
    INTEG_topClass model(true, false, "plant", m_install.path().c_str());
    const std::string output = testing::internal::GetCapturedStdout();
    std::unique_ptr<TKI_manager> created(model.manager());
    ASSERT_NE(created, nullptr);
    // The two stages are told apart: the user configuration was read, and the workspace it names
    // was not.
    EXPECT_TRUE(created->settings()->userConfigLoaded);
    EXPECT_FALSE(created->settings()->workspaceLoaded);
    // The workspace's own error text and a line end; construction went on.
    TKI_settings again(created.get());
    // A second start-up on the same manager supplies the expected error text, so the test does not
    // depend on its wording. The text must not be empty, or the comparison would accept a bare
    // line end.
    bool userConfigRead = false;
    std::string error;
    EXPECT_FALSE(again.runStartUpSequence(userConfigRead, error));
    EXPECT_TRUE(userConfigRead);
    ASSERT_FALSE(error.empty());
    EXPECT_EQ(output, error + "\n");
    EXPECT_EQ(model.mainModel(), &model);
}

TEST_F(IntegTopClassSettings, DeckAndMonitorObjectsLoadTheSettingsWithoutMessages)
{
    // One capture spans the three constructions, so the single expected line also proves that the
    // two objects built with the deck flag printed nothing.
    testing::internal::CaptureStdout();
    INTEG_topClass deck(true, true, "plant", m_install.path().c_str());
    INTEG_topClass monitor(true, true, "Monitor", m_install.path().c_str());
    INTEG_topClass view(true, false, "__PostProcessViewH5", m_install.path().c_str());
    const std::string output = testing::internal::GetCapturedStdout();
    std::unique_ptr<TKI_manager> deckManager(deck.manager());
    std::unique_ptr<TKI_manager> monitorManager(monitor.manager());
    std::unique_ptr<TKI_manager> viewManager(view.manager());
    EXPECT_TRUE(deck.deck);
    EXPECT_TRUE(deckManager->isDeck());
    // Only the first start-up of the view reports; the repeated one is silent.
    EXPECT_EQ(output, "Cannot read config file.\n");
}

TEST(IntegTopClass, OutputAndCommunicationHooks)
{
    INTEG_topClass alone;
    RecordingFunctor functor;
    // With neither a manager nor a main model there is nowhere to keep the functor, so both calls
    // are refused.
    EXPECT_FALSE(alone.outputSetFunctor(&functor));
    EXPECT_FALSE(alone.outputCallFunctor("x"));

    TestMathModel model;
    INTEG_topClass member;
    member.setMainModel(&model);
    EXPECT_FALSE(member.outputSetFunctor(nullptr));
    // Set through the member but kept by the manager of its main model, where the call below finds
    // it.
    EXPECT_TRUE(member.outputSetFunctor(static_cast<TKI_outputFunctor*>(&functor)));
    RecordingFunctor second;
    // The place is taken: a second functor is refused and the first one stays, as the two lists of
    // received texts show.
    EXPECT_FALSE(member.outputSetFunctor(static_cast<TKI_outputFunctor*>(&second)));
    // The text is delivered although the call returns false, so the result must not be read as a
    // sign of delivery.
    EXPECT_FALSE(member.outputCallFunctor("to the host"));
    EXPECT_EQ(functor.received, std::vector<std::string>{"to the host"});
    EXPECT_TRUE(second.received.empty());
    std::string working;
    EXPECT_TRUE(model.manager()->outputs_getWorkingFunctor(working));
    EXPECT_EQ(working, "");

    EXPECT_FALSE(member.outputSetFunction(nullptr));
    // The model has already installed this function. Unlike a functor, a function can be set again
    // over an existing one.
    EXPECT_TRUE(member.outputSetFunction(&captureScreen));

    // An arbitrary address is enough, since the pointer is stored and compared but not used. Null
    // is accepted here and clears the field, whereas the output hooks refuse it.
    int communication = 0;
    EXPECT_TRUE(member.commSetFunctor(&communication));
    EXPECT_EQ(member.commFunctor, &communication);
    EXPECT_TRUE(member.commSetFunctor(nullptr));
    EXPECT_EQ(member.commFunctor, nullptr);
    EXPECT_TRUE(member.commSetRefreshFunction(&refreshNever));
    EXPECT_EQ(member.commRefreshFunction, &refreshNever);
}

TEST(IntegTopClass, StopWhenBadOperationSwitches)
{
    INTEG_topClass model;
    model.setStopWhenBadOperation(true);
    EXPECT_TRUE(model.stopWhenBadOperation());
    EXPECT_EQ(model.badOperAction, SEV_FATAL);
    EXPECT_TRUE(model.allBadOper);
    model.setStopWhenBadOperation(false);
    EXPECT_FALSE(model.stopWhenBadOperation());
    EXPECT_EQ(model.badOperAction, SEV_NONE);
    // Switching off resets the action but not this flag: it starts false, becomes true with the
    // first switching on and stays so.
    EXPECT_TRUE(model.allBadOper);

    // The function library reaches the switch through its main model.
    INTEG_functions library(nullptr);
    EXPECT_FALSE(library.stopWhenBadOperation());
    // Without a main model the call has no switch to set and changes nothing. The same call after
    // setMainModelPtr reaches the model and makes its action fatal.
    library.setStopWhenBadOperation2(true);
    library.setMainModelPtr(&model);
    library.setStopWhenBadOperation2(true);
    EXPECT_TRUE(library.stopWhenBadOperation());
    EXPECT_EQ(model.badOperAction, SEV_FATAL);

    // The check switches follow the actions.
    model.badOperAction = SEV_DISABLE;
    model.nanInfAction = SEV_DISABLE;
    EXPECT_FALSE(model.configCheckBadOper());
    EXPECT_FALSE(model.configCheckNanInf());
    // The range check still has its default action, a warning, so it stays on until its own action
    // is disabled below. The three checks are independent.
    EXPECT_TRUE(model.configCheckRanges());
    model.rangeAction = SEV_DISABLE;
    EXPECT_FALSE(model.configCheckRanges());
}

TEST(IntegTopClass, ExperimentPathFromDottedName)
{
    struct Case {
        const char* name;
        bool result;
        const char* out;  // "stale" when left unchanged
    };
    // The first three parts of the name are dropped and the rest is joined with slashes:
    // A.B.C.D.E.F loses A, B and C and gives D/E/F. Without a third dot the output is left alone.
    // With a third dot but nothing behind it the result is false too, yet the output is emptied.
    const Case cases[] = {
        {"LIB.COMP.PART.EXP.SUB", true, "EXP/SUB"},
        {"LIB.COMP.PART.EXP", true, "EXP"},
        {"LIB.COMP.PART", false, "stale"},
        {"LIB.COMP.PART.", false, ""},
        {"LIB..", false, "stale"},
        {"LIB.", false, "stale"},
        {"", false, "stale"},
        {"A.B.C.D.E.F", true, "D/E/F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "stale";
        // The result and the text are checked apart, because a false result alone does not tell
        // whether the output was overwritten.
        EXPECT_EQ(experimentPathFromDottedName(c.name, out), c.result);
        EXPECT_EQ(out, c.out);
    }
}

TEST(IntegTopClass, DependencyNamesAndMatrixTextsComeFromTheProcessWideStores)
{
    registerUsedInputFile("topclass/dependency.txt", "/data/topclass/dependency.txt");
    const TKI_usedInputFileMap& registry = usedInputFileRegistry();
    const auto found = registry.find("topclass/dependency.txt");
    ASSERT_NE(found, registry.end());
    INTEG_topClass object;
    // The index is the position in the map's own order. It is computed and not assumed to be 0,
    // since other code in the process may have registered files before.
    EXPECT_EQ(object.getDependeciesInputFileName(
                  static_cast<int>(std::distance(registry.begin(), found))),
              "topclass/dependency.txt");
    // The valid indices run from 0 to size() - 1. The values just outside on either side give an
    // empty name instead of an error.
    EXPECT_EQ(object.getDependeciesInputFileName(-1), "");
    EXPECT_EQ(object.getDependeciesInputFileName(static_cast<int>(registry.size())), "");

    // Semicolons part the rows and commas the columns, and blanks are skipped. The values come out
    // row by row: 1, 2, 3, 4.5.
    std::string text = "1, 2; 3, 4.5";
    int rows = 0;
    int columns = 0;
    std::vector<double>* values = nullptr;
    ASSERT_TRUE(eigenParseStringForMatrix(text, rows, columns, values));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(columns, 2);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(*values, (std::vector<double>{1, 2, 3, 4.5}));
    // The first row has two entries and the second one, so this is no matrix. The pointer still
    // holds the earlier result when the call is made, so the null afterwards shows that a failure
    // resets it.
    std::string bad = "1,2;3";
    EXPECT_FALSE(eigenParseStringForMatrix(bad, rows, columns, values));
    EXPECT_EQ(values, nullptr);
}
