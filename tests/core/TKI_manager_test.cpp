/*
 * Checks TKI_manager as the front of its components: its identity, the choice of the installation
 * folder, and the calls it forwards to the output channels, the settings store and the error
 * handler. The fixtures run each test in a fresh working folder, because a marker file found there
 * overrides the folder given by the caller. ManagerComponents also redirects APPDATA and can mark
 * the user configuration as loaded, so that look-ups use the given settings. The tests of fatal
 * errors run in child processes, since the call under test may end the process.
 */
#include "core/TKI_manager.h"

#include "TKI_environmentGuard.h"
#include "core/TKI_error_handler.h"
#include "core/TKI_files.h"
#include "core/TKI_fstream.h"
#include "xml/TKI_settings.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Runs the test in a fresh working folder, so that an installation marker left there (or in
// the folder the tests start in) cannot reach other tests.
class ManagerIdentity : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_folder.path());
    }
    void TearDown() override { std::filesystem::current_path(m_previous); }

    // The marker is looked up in the working folder, which SetUp has made m_folder. It has to be
    // written before the manager is constructed, since the constructor already takes it into
    // account.
    void writeMarker(const std::string& content) const
    {
        testsupport::writeFile(m_folder.file("KVT_installdir.txt"), content);
    }

    testsupport::TempDir m_folder;
    std::filesystem::path m_previous;
};

class RecordingFunctor : public virtual TKI_outputFunctor {
public:
    // Stores a copy of the text, so the caller's buffer need not outlive the call.
    void operator()(const char* text) override { received.push_back(text); }
    std::vector<std::string> received;
};

// Outside any class because the manager takes a plain function pointer; the test that uses it
// clears it first.
std::vector<std::string> functionTexts;
bool recordingFunction(const char* text, bool)
{
    functionTexts.push_back(text);
    return true;
}

}  // namespace

TEST_F(ManagerIdentity, ConstructionStoresTheIdentity)
{
    // Just its address matters: the manager hands back the same pointer, and nothing here calls
    // through it.
    int hook = 0;
    TKI_manager deck(true, "plant", "/opt/inst", &hook);
    EXPECT_EQ(deck.name(), "plant");
    EXPECT_TRUE(deck.isDeck());
    EXPECT_EQ(deck.getFunctorExecCommand(), &hook);
    EXPECT_EQ(deck.eigenErrorPtr(), nullptr);
    ASSERT_NE(deck.settings(), nullptr);
    EXPECT_EQ(deck.settings()->manager, &deck);
    EXPECT_NE(deck.errors(), nullptr);
    EXPECT_EQ(deck.pathUsedFiles(), "");
    EXPECT_EQ(deck.getNumberOfOutputs(), 0);
    std::string dir;
    EXPECT_TRUE(deck.getInstallationDir(dir));
    EXPECT_EQ(dir, "/opt/inst");

    // A null name becomes an empty one, and a null folder means that no installation folder is
    // known.
    TKI_manager unnamed(false, nullptr, nullptr, nullptr);
    EXPECT_EQ(unnamed.name(), "");
    EXPECT_FALSE(unnamed.isDeck());
    EXPECT_EQ(unnamed.getFunctorExecCommand(), nullptr);
    // Preset to show that a failed look-up empties the output instead of leaving the old text in
    // it.
    dir = "stale";
    EXPECT_FALSE(unnamed.getInstallationDir(dir));
    EXPECT_EQ(dir, "");
    EXPECT_EQ(TKI_manager::installationDir(&unnamed), "");

    unnamed.setPathUsedFiles("run/usedInputFiles.xml");
    EXPECT_EQ(unnamed.pathUsedFiles(), "run/usedInputFiles.xml");
    unnamed.setFunctorExecCommand(&hook);
    EXPECT_EQ(unnamed.getFunctorExecCommand(), &hook);
    // A made-up address of the right type. It is stored and compared here and never used as an
    // object.
    auto* handler = reinterpret_cast<INTEG_interfaceErrorEigen*>(&hook);
    unnamed.setEigenErrorPtr(handler);
    EXPECT_EQ(unnamed.eigenErrorPtr(), handler);
}

TEST_F(ManagerIdentity, InstallationDirectoryIsStoredWithForwardSlashes)
{
    TKI_manager fromConstructor(false, "m", "D:\\Programs\\Sim", nullptr);
    EXPECT_EQ(TKI_manager::installationDir(&fromConstructor), "D:/Programs/Sim");

    TKI_manager later(false, "m", nullptr, nullptr);
    EXPECT_TRUE(later.setInstallationDir("C:\\inst\\dir"));
    std::string dir;
    EXPECT_TRUE(later.getInstallationDir(dir));
    EXPECT_EQ(dir, "C:/inst/dir");

    // An empty folder is refused and the previous one stays.
    EXPECT_FALSE(later.setInstallationDir(""));
    EXPECT_TRUE(later.getInstallationDir(dir));
    EXPECT_EQ(dir, "C:/inst/dir");

    // The factory returns a plain pointer that the caller has to delete, hence the unique_ptr. A
    // trailing slash in the given folder is kept.
    std::unique_ptr<TKI_manager> made(TKI_manager::manager(true, "deck", "/srv/sim/"));
    EXPECT_TRUE(made->isDeck());
    EXPECT_EQ(made->getFunctorExecCommand(), nullptr);
    EXPECT_EQ(TKI_manager::installationDir(made.get()), "/srv/sim/");
}

TEST_F(ManagerIdentity, MarkerInTheWorkingFolderWinsOverTheGivenFolder)
{
    // Just the first line counts. Its backslashes are turned into slashes and the one at the end
    // is dropped, so "E:\marker\inst\" is reported as "E:/marker/inst".
    writeMarker("E:\\marker\\inst\\\nsecond line is ignored\n");

    TKI_manager fromConstructor(false, "m", "/given/by/caller", nullptr);
    EXPECT_EQ(TKI_manager::installationDir(&fromConstructor), "E:/marker/inst");

    TKI_manager withoutFolder(false, "m", nullptr, nullptr);
    EXPECT_EQ(TKI_manager::installationDir(&withoutFolder), "E:/marker/inst");

    // Answers true although the marker still wins, so true means that a folder is set, not that it
    // is the one passed in.
    EXPECT_TRUE(withoutFolder.setInstallationDir("/another/folder"));
    EXPECT_EQ(TKI_manager::installationDir(&withoutFolder), "E:/marker/inst");
    // An empty folder is still refused, marker or not.
    EXPECT_FALSE(withoutFolder.setInstallationDir(""));

    std::unique_ptr<TKI_manager> made(TKI_manager::manager(false, "m", "/given"));
    EXPECT_EQ(TKI_manager::installationDir(made.get()), "E:/marker/inst");
}

TEST_F(ManagerIdentity, MarkerWithEmptyFirstLineLeavesTheGivenFolder)
{
    // An empty first line counts as no marker at all; the second line is not tried in its place.
    // The given folder then stays, and without one the look-up fails.
    writeMarker("\n/not/the/first/line\n");
    TKI_manager manager(false, "m", "/given", nullptr);
    EXPECT_EQ(TKI_manager::installationDir(&manager), "/given");
    TKI_manager none(false, "m", nullptr, nullptr);
    std::string dir;
    EXPECT_FALSE(none.getInstallationDir(dir));
}

TEST_F(ManagerIdentity, InstallationDirTextsOfTwoManagersStayApart)
{
    TKI_manager first(false, "a", "/inst/first", nullptr);
    TKI_manager second(false, "b", "/inst/second", nullptr);
    const std::string firstDir = TKI_manager::installationDir(&first);
    const std::string secondDir = TKI_manager::installationDir(&second);
    EXPECT_EQ(firstDir, "/inst/first");
    EXPECT_EQ(secondDir, "/inst/second");
    // A null manager is allowed and gives an empty text.
    EXPECT_EQ(TKI_manager::installationDir(nullptr), "");
}

TEST_F(ManagerIdentity, OutputFamilyForwardsToTheOwnedChannels)
{
    TKI_manager manager(false, "m", nullptr, nullptr);
    RecordingFunctor first, second;

    EXPECT_FALSE(manager.outputs_addFunctor("a", nullptr));
    EXPECT_TRUE(manager.outputs_addFunctor("a", &first));
    // The functor added last becomes the working one, so "b" replaces "a" here.
    EXPECT_TRUE(manager.outputs_addFunctor("b", &second));
    EXPECT_EQ(manager.getNumberOfOutputs(), 2);
    std::string name;
    EXPECT_TRUE(manager.outputs_getWorkingFunctor(name));
    EXPECT_EQ(name, "b");
    EXPECT_EQ(manager.outputs_getFunctor(), static_cast<TKI_outputFunctor*>(&second));

    // The working functor can't be removed. Another has to be made the working one first, after
    // which the same call succeeds.
    EXPECT_FALSE(manager.outputs_removeFunctor("b"));
    EXPECT_TRUE(manager.outputs_setWorkingFunctorAs("a"));
    EXPECT_TRUE(manager.outputs_removeFunctor("b"));
    EXPECT_TRUE(manager.outputs_sendUsingFunctors("to a"));
    // Leaves no working functor, although "a" is still registered: the next send answers false and
    // its text reaches nobody.
    EXPECT_TRUE(manager.outputs_deactiveTmpOutputFunctor());
    EXPECT_FALSE(manager.outputs_getWorkingFunctor(name));
    EXPECT_FALSE(manager.outputs_sendUsingFunctors("dropped"));
    EXPECT_EQ(first.received, (std::vector<std::string>{"to a"}));
    EXPECT_TRUE(second.received.empty());

    functionTexts.clear();
    EXPECT_FALSE(manager.outputs_setFunction(nullptr));
    EXPECT_TRUE(manager.outputs_setFunction(&recordingFunction));
    EXPECT_TRUE(manager.outputs_send(std::string("line\n")));
    std::ostringstream stream;
    stream << "stream " << 7;
    // The content of the stream is sent as it is, with no line end added.
    EXPECT_TRUE(manager.outputs_send(stream));
    EXPECT_EQ(functionTexts, (std::vector<std::string>{"line\n", "stream 7"}));
}

namespace {

// A fresh working folder, and an application-data folder of the test's own, so that nothing the
// settings store reads or makes reaches the user's real folders.
class ManagerComponents : public ManagerIdentity {
protected:
    void SetUp() override
    {
        // The base step comes first, as it moves the test into its own working folder; a static
        // list of recorded texts then has to be emptied by hand.
        ManagerIdentity::SetUp();
        m_environment.set("APPDATA", m_appData.path().c_str());
        recorded.clear();
    }

    // The user configuration counts as loaded, with these settings.
    static void useSettings(TKI_manager& manager,
                            const std::map<std::string, std::string>& variables)
    {
        manager.settings()->userConfig.variables = variables;
        // Without this flag the first look-up would load the configuration from disk, as the last
        // test of the fixture shows.
        manager.settings()->userConfigLoaded = true;
    }

    // Static, so that it can be passed as a plain function pointer; the list it fills is static
    // for the same reason.
    static bool recordScreen(const char* text, bool)
    {
        recorded.push_back(text);
        return true;
    }

    static std::vector<std::string> recorded;
    TestEnvironmentGuard m_environment{{"APPDATA"}};
    testsupport::TempDir m_appData;
};
std::vector<std::string> ManagerComponents::recorded;

// A manager that has lost its components, as during destruction.
class ManagerWithoutComponents : public TKI_manager {
public:
    // Releases the components right after the base constructor made them, so each later call meets
    // a manager without settings, outputs or error handler.
    ManagerWithoutComponents() : TKI_manager(false, "bare", "/inst", nullptr)
    {
        releaseComponents();
    }
};

}  // namespace

// The order in which the components are made and destroyed: tests/core_components.

TEST_F(ManagerComponents, SettingsFamilyForwardsToTheStore)
{
    TKI_manager manager(true, "deck", nullptr, nullptr);
    useSettings(manager, {{"ACTIVE_TRACE", "TRUE"}, {"EXPERIMENTS", "steady, transient"}});
    TKI_settings& store = *manager.settings();
    // Libraries and environment variables belong to a workspace, so the active one has to be named
    // before the manager's calls can find them.
    store.userConfig.activeWorkspaceName = "plant";
    store.workspace("plant").libraries["ENGINE"].dir = "/libs/engine";
    store.userConfig.workingLib = "ENGINE";

    EXPECT_EQ(manager.settings_getSetting("ACTIVE_TRACE"), "TRUE");
    EXPECT_EQ(manager.settings_getSetting("NOT_A_SETTING"), "");

    // checkTest looks for the word anywhere in the setting and does not split the list: "steady,
    // t" is found in "steady, transient". A name that has no setting gives false even for the
    // empty word.
    struct {
        const char* name;
        const char* word;
        bool expected;
    } const checks[] = {
        {"EXPERIMENTS", "transient", true},
        {"EXPERIMENTS", "steady, t", true},
        {"EXPERIMENTS", "Transient", false},  // case matters
        {"EXPERIMENTS", "", true},            // any non-empty setting holds the empty word
        {"NOT_A_SETTING", "", false},
        {"NOT_A_SETTING", "x", false},
    };
    for (const auto& check : checks)
        EXPECT_EQ(manager.checkTest(check.name, check.word), check.expected)
            << check.name << " / " << check.word;

    // The library was stored as "ENGINE", so its name is found regardless of case.
    EXPECT_EQ(manager.settings_libraryPath("engine"), "/libs/engine");
    EXPECT_EQ(manager.settings_getWorkingLib(), "ENGINE");

    EXPECT_TRUE(manager.settings_setEnvironmentVar("B", "2"));
    EXPECT_TRUE(manager.settings_setEnvironmentVar("A", "1"));
    // Setting a name again replaces its value. The joined text below lists A before B although B
    // was set first.
    EXPECT_TRUE(manager.settings_setEnvironmentVar("A", "one"));
    std::string value;
    EXPECT_TRUE(manager.settings_environmentVar("A", value));
    EXPECT_EQ(value, "one");
    EXPECT_EQ(manager.settings_getEnvironmentVarsAsString(), "A=one B=2");
    // Compares addresses: the manager hands out the workspace's own table and not a copy, so
    // changes through it reach the store.
    EXPECT_EQ(&manager.settings_environmentVars(), &store.workspace("plant").environment);
    EXPECT_TRUE(manager.settings_delEnvironmentVar("A"));
    EXPECT_FALSE(manager.settings_delEnvironmentVar("A"));
    // A failed look-up empties the output, which still held "one" from the earlier call.
    EXPECT_FALSE(manager.settings_environmentVar("A", value));
    EXPECT_EQ(value, "");
}

TEST_F(ManagerComponents, ErrorHandlerFamilyForwardsToTheHandler)
{
    TKI_manager manager(true, "deck", nullptr, nullptr);
    TKI_error_handler& handler = *manager.errors();

    // An empty folder is accepted and stands for the current one.
    EXPECT_TRUE(manager.errors_setExecDir(""));
    EXPECT_EQ(handler.execDir(), ".");
    EXPECT_TRUE(manager.errors_setExecDir("run/logs"));
    EXPECT_EQ(handler.execDir(), "run/logs");

    EXPECT_TRUE(manager.errors_setDestinationPath(nullptr));
    EXPECT_EQ(manager.destinationPath(), "");
    const std::string destination = m_folder.path() + "/";
    EXPECT_TRUE(manager.errors_setDestinationPath(destination.c_str()));
    // Null leaves the path set before in place and still answers true, so it can't be used to
    // clear it.
    EXPECT_TRUE(manager.errors_setDestinationPath(nullptr));
    EXPECT_EQ(manager.destinationPath(), destination);

    // The splitter takes its arguments and stays off.
    EXPECT_TRUE(manager.errors_initSplitFunction("a", "b", "c", "d", "e", 100));
    EXPECT_FALSE(manager.errors_isSplitFuncsActive());
    EXPECT_EQ(manager.errors_analizeSplit("x = 1;\ny = 2;\n"), "x = 1;\ny = 2;\n");
    EXPECT_TRUE(manager.errors_stopSplitFunction());
    EXPECT_FALSE(manager.errors_isSplitFuncsActive());

    // A named file relative to the destination path, then a string stream above it.
    ASSERT_TRUE(manager.errors_initCout("vars.txt", true));
    // Reports the name as it was passed, while the file itself is created under the destination
    // path, as the check on m_folder shows.
    EXPECT_EQ(manager.errors_currentOfstreamFileName(), "vars.txt");
    EXPECT_EQ(manager.errors_currentOfstream(), handler.currentOfstream());
    ASSERT_NE(manager.errors_currentOfstream(), nullptr);
    // Applies to the current stream, so 2/3 is written as 0.667.
    manager.errors_setPrecisionInActualStream(3);
    manager.errors_handleCout() << 2.0 / 3.0 << "\n";
    EXPECT_TRUE(manager.errors_initCoutStream("buffer"));
    EXPECT_EQ(manager.errors_currentOstrstreamName(), "buffer");
    manager.errors_handleCout() << "in memory";
    EXPECT_EQ(manager.errors_str(), "in memory");
    // The string stream lies on top of the file stream, and the file stays known underneath.
    EXPECT_EQ(manager.errors_currentOfstreamFileName(), "vars.txt");
    EXPECT_TRUE(manager.errors_restart());
    EXPECT_TRUE(manager.errors_closeCout());
    EXPECT_EQ(manager.errors_currentOfstream(), nullptr);
    // Holds just the line written before the string stream was put on top; "in memory" never
    // reached the file.
    EXPECT_EQ(testsupport::readFile(m_folder.file("vars.txt")), "0.667\n");
    EXPECT_FALSE(manager.errors_closeFile("never opened"));
    // Missing folders on the way to the file are not created, so the call fails.
    EXPECT_FALSE(manager.errors_initCout("no/such/folder/f.txt", true));

    std::string link = "kept", second = "kept";
    EXPECT_FALSE(manager.errors_getLogFileInfo("no calculation", link, second));
    EXPECT_EQ(link, "kept");
    // No calculation page and no log page was opened, so both calls must cope with having nothing
    // to close.
    manager.errors_closePoint();
    manager.errors_close();
}

// Each call must return without touching a missing component. The answers differ by kind: folder
// look-ups and log say false, while the direct writers say true.
TEST_F(ManagerComponents, MissingComponentsGiveTheDocumentedAnswers)
{
    ManagerWithoutComponents manager;
    std::string folder = "untouched";
    EXPECT_FALSE(manager.getUserAppDataFolder(folder));
    EXPECT_FALSE(manager.settings_getConfigFolder(folder));
    EXPECT_FALSE(manager.settings_getScriptsFolder(folder));
    EXPECT_FALSE(manager.checkMapConfigFile());
    EXPECT_EQ(manager.getNumberOfOutputs(), 0);
    std::string name;
    EXPECT_FALSE(manager.outputs_getWorkingFunctor(name));
    EXPECT_FALSE(manager.outputs_removeFunctor("any"));
    // Even a fatal error returns here, with no settings left to choose an action from. Had it
    // ended the process, the checks below would never run.
    manager.handleSoftwareError(SW_FATAL, "f.cpp", 1, "nothing happens", "f");

    std::ostringstream message;
    message << "text";
    const bool on = true;
    EXPECT_FALSE(manager.log(false, TKI_NO_LOG_TIME, "DBG0", message, 0));
    EXPECT_TRUE(manager.logDirect(false, TKI_NO_LOG_TIME, "DBG0", message, on, 0));
    EXPECT_TRUE(manager.logDirectAscii(false, TKI_NO_LOG_TIME, "DBG0", message, on, 0));
}

TEST_F(ManagerComponents, FatalSoftwareErrorFollowsTheFatalActionSetting)
{
    // Only the exact "continue" returns; empty and "abort" abort; anything else exits with 1.
    {
        TKI_manager manager(true, "deck", nullptr, nullptr);
        useSettings(manager, {{"FATAL_ACTION", "continue"}});
        ASSERT_TRUE(manager.outputs_setFunction(&recordScreen));
        manager.handleSoftwareError(SW_FATAL, "f.cpp", 7, "broken", "f");
        // The error is still reported once on the screen when the process goes on.
        EXPECT_EQ(recorded.size(), 1u);
    }
    // Runs inside the child process that EXPECT_EXIT starts. The exit with 0 is reached just when
    // the fatal error returned, and then matches neither expected ending.
    const auto fatal = [](const char* action) {
        TKI_manager manager(true, "deck", nullptr, nullptr);
        // Tells a missing setting from an empty one; both are expected to abort.
        if (action != nullptr)
            useSettings(manager, {{"FATAL_ACTION", action}});
        else
            useSettings(manager, {});
        manager.handleSoftwareError(SW_FATAL, "f.cpp", 7, "broken", "f");
        std::exit(0);
    };
    // Case matters: "Continue" is not "continue" and falls under the other words, which exit with
    // 1.
    EXPECT_EXIT(fatal("Continue"), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(fatal("exit"), ::testing::ExitedWithCode(1), "");
    // abort raises SIGABRT, so the child has no exit code to check. The empty pattern accepts
    // whatever it printed.
    EXPECT_EXIT(fatal("abort"), ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT(fatal(""), ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT(fatal(nullptr), ::testing::KilledBySignal(SIGABRT), "");
}

// The flushes registered with the manager run, in their order, before a fatal action ends the
// process, and not when it returns; a removed one never runs, and one that throws stops no other.
TEST_F(ManagerComponents, FlushesRunBeforeAFatalActionEndsTheProcess)
{
    {
        TKI_manager manager(true, "deck", nullptr, nullptr);
        useSettings(manager, {{"FATAL_ACTION", "continue"}});
        int runs = 0;
        // Captures the counter by reference, so a run would show up in the check after the error
        // returned.
        manager.addFatalFlush([&runs] { ++runs; });
        manager.handleSoftwareError(SW_FATAL, "f.cpp", 7, "broken", "f");
        EXPECT_EQ(runs, 0);
    }
    const auto fatal = [](const char* action) {
        TKI_manager manager(true, "deck", nullptr, nullptr);
        useSettings(manager, {{"FATAL_ACTION", action}});
        // The flushes print to the error stream, because that is what EXPECT_EXIT compares with
        // its pattern.
        manager.addFatalFlush([] { std::fputs("first;", stderr); });
        const int removed = manager.addFatalFlush([] { std::fputs("removed;", stderr); });
        // Placed between two that print, so "last;" in the output proves that the exception was
        // caught and the rest still ran.
        manager.addFatalFlush([]() -> void { throw std::runtime_error("a flush that fails"); });
        manager.addFatalFlush([] { std::fputs("last;", stderr); });
        manager.removeFatalFlush(removed);
        manager.handleSoftwareError(SW_FATAL, "f.cpp", 7, "broken", "f");
        std::exit(0);
    };
    // The anchors make the whole error stream count: any "removed;", a wrong order or extra output
    // would fail the match.
    EXPECT_EXIT(fatal("exit"), ::testing::ExitedWithCode(1), "^first;last;$");
    EXPECT_EXIT(fatal("abort"), ::testing::KilledBySignal(SIGABRT), "^first;last;$");
}

TEST_F(ManagerComponents, InstallationDirectoryChoiceIsLoggedAtDebugLevelOne)
{
    writeMarker("/from/marker\n");
    const std::string folder = m_folder.file("run");
    ASSERT_TRUE(createDirectoryPath(folder));
    {
        TKI_manager manager(true, "deck", "/given", nullptr);
        manager.errors_setLogIsActive(true, folder);
        // The constructor made its choice before the log was turned on. Choosing again with the
        // log active puts the message on the page, and the marker wins once more.
        EXPECT_TRUE(manager.setInstallationDir("/given/again"));
    }
    const std::string page = testsupport::readFile(folder + "/simulation.log.html");
    EXPECT_NE(page.find("<p>Installation directory: /from/marker (taken from "
                        "./KVT_installdir.txt)</p>"),
              std::string::npos)
        << page;
}

TEST_F(ManagerComponents, SettingsLookUpsLoadTheUserConfigurationFirst)
{
    // The installation's own configuration is the last candidate; the user has none yet.
    const std::string install = m_folder.file("inst");
    ASSERT_TRUE(createDirectoryPath(install + "/config"));
    testsupport::writeFile(install + "/config/config.cnf.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<userconfig version=\"1.1\">\n"
                           " <setVariable name=\"FATAL_ACTION\" value=\"continue\"/>\n"
                           " <setVariable name=\"RUN_CHECKS\" value=\"range,nan\"/>\n"
                           "</userconfig>\n");
    TKI_manager manager(false, "m", install.c_str(), nullptr);
    // Construction alone loads nothing. The checkTest call below triggers the loading, and the
    // flag is read again after it.
    EXPECT_FALSE(manager.settings()->userConfigLoaded);
    EXPECT_TRUE(manager.checkTest("RUN_CHECKS", "nan"));
    EXPECT_TRUE(manager.settings()->userConfigLoaded);
    EXPECT_EQ(manager.settings_getSetting("FATAL_ACTION"), "continue");
    // The built-in defaults come with the loaded configuration.
    EXPECT_EQ(manager.settings_getSetting("ACTIVE_TRACE"), "TRUE");

    // Goes into the configuration held in memory, where the getter finds it again.
    manager.settings_setWorkingLib("ENGINE");
    EXPECT_EQ(manager.settings()->userConfig.workingLib, "ENGINE");
    EXPECT_EQ(manager.settings_getWorkingLib(), "ENGINE");
}
