// Workspace files: the four readers, the messages of a file that cannot be read, activation with
// its file-name rule and its "already active" shortcut, and loading with rollback.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TKI_settingsStoreFixture.h"
#include "core/TKI_pathText.h"
#include "test_support.h"
#include "xml/TKI_settings.h"

namespace {

using testsupport::readFile;
using testsupport::runCommand;
using testsupport::shellQuote;
using testsupport::TempDir;
using testsupport::writeFile;

std::string fixturePath(const std::string& name)
{
    return std::string(TEST_DATA_DIR) + "/workspaces/" + name;
}

std::string fixtureText(const std::string& name)
{
    return readFile(fixturePath(name));
}

// The folder of a file, normalised as the library folders are.
std::string folderOf(const std::string& file)
{
    // The result ends with a separator; the expectations below append names such as "libs/local"
    // directly to it.
    return pathDirectory(file);
}

// Takes its argument by value because normalizePathSeparators changes the text in place.
std::string normalised(std::string path)
{
    normalizePathSeparators(path);
    return path;
}

// The tests enter the store at three levels. read() calls the file reader alone,
// activateWorkspaceFile() adds the file-name rule and the store's workspace state, and
// loadWorkspace() adds the user configuration and the rollback. Fixtures are copied when the file
// name or the modification time matters; otherwise they are read in place.
class SettingsWorkspaceTest : public SettingsStoreFixture {
protected:
    // A copy of a fixture in the temporary folder under another name.
    std::string copyFixture(const std::string& fixture, const std::string& name)
    {
        const std::string path = temp_.file(name);
        writeFile(path, fixtureText(fixture));
        return path;
    }

    const t_library* library(const std::string& workspace, const std::string& name)
    {
        // Returns nullptr both for an unknown workspace and for an unknown library. Otherwise the
        // pointer leads into the store's map, so it must not be kept across a call that reloads or
        // removes the workspace.
        auto ws = store_->workspaces.find(workspace);
        if (ws == store_->workspaces.end()) return nullptr;
        auto lib = ws->second.libraries.find(name);
        return lib == ws->second.libraries.end() ? nullptr : &lib->second;
    }

    // The directory type that registration chooses for a folder given without one.
    std::string chosenType(const std::string& workspaceFile, const std::string& folder)
    {
        // Asks the store for its own choice. The checks that use this show that registration
        // applies that rule, not what the rule decides.
        std::string type;
        store_->chooseLibraryDirType(workspaceFile, folder, type);
        return type;
    }

    bool read(const std::string& path, const std::string& name, std::string& error)
    {
        // The record starts fresh with the name and path already entered, since the reader files
        // its workspace under the name it finds there. The store is not reset, so workspaces from
        // an earlier read in the same test remain.
        record_ = t_userConfig();
        record_.activeWorkspaceName = name;
        record_.activeWorkspaceFile = path;
        return store_->readWorkspaceFile(path, record_, error);
    }

    t_userConfig record_;
};

struct LibraryExpectation {
    const char* name;
    std::string dirType;
    std::string dir;
    std::string version;
};

void expectLibraries(const t_workspace& ws, const std::vector<LibraryExpectation>& expected)
{
    // The two sets of names are compared first, so an unexpected library is reported as well as a
    // missing one. The loop after that compares the details.
    std::set<std::string> names;
    for (const auto& entry : ws.libraries) names.insert(entry.first);
    std::set<std::string> wanted;
    for (const auto& e : expected) wanted.insert(e.name);
    EXPECT_EQ(names, wanted);
    for (const auto& e : expected) {
        auto found = ws.libraries.find(e.name);
        // A missing library has already been reported by the set comparison; going on would
        // dereference the end iterator.
        if (found == ws.libraries.end()) continue;
        EXPECT_EQ(found->second.dirType, e.dirType) << e.name;
        EXPECT_EQ(found->second.dir, e.dir) << e.name;
        EXPECT_EQ(found->second.version, e.version) << e.name;
    }
}

TEST(SettingsWorkspaceFixtures, EveryFixtureIsWellFormedXml)
{
    const std::string folder = std::string(TEST_DATA_DIR) + "/workspaces";
    const auto listing = runCommand("ls " + shellQuote(folder) + " | grep -c '\\.xml$'");
    // Guards the check below against an empty or misplaced folder, where linting would say nothing
    // useful about the fixtures.
    ASSERT_GE(std::stoi(listing.output), 10);
    // With --noout xmllint prints nothing but complaints, and 2>&1 brings them into the output.
    // Empty output therefore means that each file parsed.
    const auto lint = runCommand("cd " + shellQuote(folder) + " && xmllint --noout *.xml 2>&1");
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    EXPECT_EQ(lint.output, "");
}

TEST_F(SettingsWorkspaceTest, Version13ReadsEveryElement)
{
    const std::string path = fixturePath("plant_1_3.wsp.xml");
    // A successful read must clear this text, as callers may pass in a variable that still holds
    // an older message.
    std::string error = "stale";
    ASSERT_TRUE(read(path, "plant", error)) << error;
    EXPECT_EQ(error, "");

    const t_workspace& ws = store_->workspaces.at("plant");
    EXPECT_EQ(ws.wsVersion, "4.2");
    EXPECT_EQ(ws.wsDate, "2020-03-01");
    EXPECT_EQ(ws.wsAuthor, "J. Q. Tester");
    EXPECT_EQ(ws.wsDescription, "Test rig & pumps");
    // The later of two libraries paths wins, and it decides the folders of libraries before it.
    EXPECT_EQ(ws.librariesPath, "C:/lib/root");
    // LOCAL is resolved against the folder of the workspace file, TWICE against the libraries
    // path: "C:/lib/root" gives "C:/lib/root/twice". A library without a version is stored as
    // "0.0".
    expectLibraries(ws, {
        {"PUMP", "ABS", "C:/libs/pump", "2.1"},
        {"LOCAL", "REL_WORKSPACE", normalised(folderOf(path) + "libs/local"), "1.0"},
        {"SHARED", "REL_REFERENCE", "C:/lib/shared", "0.0"},
        // An unknown directory type loses the folder; the type is chosen at registration.
        {"ODD", chosenType(path, ""), "", "0.0"},
        // A library without type keeps its folder and gets a chosen type.
        {"BARE", chosenType(path, "C:/bare"), "C:/bare", "0.0"},
        // Defined twice: one entry with the later element's type, folder and version.
        {"TWICE", "REL_REFERENCE", "C:/lib/root/twice", "2.0"},
    });
    EXPECT_EQ(ws.environment,
              (std::map<std::string, std::string>{{"DATA", "C:/data"}, {"TOOLS", "D:/tools"}}));
    // The record existed before the libraries were added, so they are listed in file order.
    EXPECT_EQ(ws.libraryOrder,
              (std::vector<std::string>{"PUMP", "LOCAL", "SHARED", "ODD", "BARE", "TWICE"}));
    // Reading a file does not activate it.
    EXPECT_EQ(store_->userConfig.activeWorkspaceName, "");
    // The path was found in the file and sits in the workspace record, but the store's own copy is
    // filled by activation, not by reading.
    EXPECT_EQ(store_->librariesPath, "");
}

TEST_F(SettingsWorkspaceTest, Version12IgnoresDescriptionAndKeepsUnresolvedFolders)
{
    const std::string path = fixturePath("plant_1_2.wsp.xml");
    // Planted before the read. A reader that took over the description of a 1.2 file would
    // overwrite this author.
    store_->workspace("plant").wsAuthor = "kept";
    std::string error;
    ASSERT_TRUE(read(path, "plant", error)) << error;

    const t_workspace& ws = store_->workspaces.at("plant");
    EXPECT_EQ(ws.wsAuthor, "kept");
    EXPECT_EQ(ws.wsVersion, "");
    // Unlike version 1.3, an unknown type such as SOMEWHERE is kept together with its folder. NEAR
    // ends up beside the "workspaces" folder, one level above the file that names it.
    expectLibraries(ws, {
        {"ODD", "SOMEWHERE", "odd", "3"},
        {"NEAR", "REL_WORKSPACE", normalised(std::string(TEST_DATA_DIR) + "/near"), "0.0"},
        // No libraries path: the folder stays as written.
        {"NOBASE", "REL_REFERENCE", "far", "0.0"},
    });
    EXPECT_EQ(ws.environment.at("MODE"), "fast");
}

TEST_F(SettingsWorkspaceTest, Version11ConcatenatesFolders)
{
    const std::string path = fixturePath("plant_1_1.wsp.xml");
    std::string error;
    ASSERT_TRUE(read(path, "plant", error)) << error;

    const t_workspace& ws = store_->workspaces.at("plant");
    // The libraries path keeps its backslashes as written, while the library folders built from it
    // are normalised.
    EXPECT_EQ(ws.librariesPath, "D:\\libs");
    // The parts are joined without resolving the dots: "D:\libs" and "../pump" become
    // "D:/libs/../pump", not "D:/pump".
    expectLibraries(ws, {
        {"PUMP", "REL_REFERENCE", "D:/libs/../pump", "0.0"},
        {"LOCAL", "REL_WORKSPACE", normalised(folderOf(path) + "local"), "0.0"},
    });
}

TEST_F(SettingsWorkspaceTest, OlderFormReadsOnlyTheFirstWorkspaceAndRenamesIt)
{
    const std::string path = fixturePath("legacy_1_0.wsp.xml");
    std::string error;
    ASSERT_TRUE(read(path, "legacy_1_0", error)) << error;

    // The record went in with the name "legacy_1_0"; the name inside the file replaces it. Code
    // that needs the workspace afterwards must use the name from the record, not the one it passed
    // in.
    EXPECT_EQ(record_.activeWorkspaceName, "Legacy");
    EXPECT_EQ(record_.variables,
              (std::map<std::string, std::string>{{"ACTIVE_LOG", "TRUE"}}));
    // Only the renamed workspace exists; the environment variables are in it, not in a
    // workspace without name.
    std::set<std::string> names;
    for (const auto& entry : store_->workspaces) names.insert(entry.first);
    // Compares the whole set, so an entry left under the old name or under an empty name would
    // fail the test.
    EXPECT_EQ(names, (std::set<std::string>{"Legacy"}));
    const t_workspace& ws = store_->workspaces.at("Legacy");
    EXPECT_EQ(ws.librariesPath, "C:/libs");
    expectLibraries(ws, {{"PUMP", "REL_REFERENCE", "C:/libs/pump", "0.0"}});
    EXPECT_EQ(ws.environment,
              (std::map<std::string, std::string>{{"DATA", "C:/data"}, {"TOOLS", "C:/tools"}}));
}

TEST_F(SettingsWorkspaceTest, OlderFormWithoutWorkspaceOrName)
{
    std::string error;
    ASSERT_TRUE(read(fixturePath("legacy_empty.wsp.xml"), "legacy_empty", error)) << error;
    // A file without a workspace element reads successfully and creates no workspace, not even an
    // empty one under the given name.
    EXPECT_TRUE(store_->workspaces.empty());
    EXPECT_TRUE(record_.variables.empty());
    EXPECT_EQ(record_.activeWorkspaceName, "legacy_empty");

    // A missing workspace name is only a message, which a successful read drops.
    ASSERT_TRUE(read(fixturePath("legacy_unnamed.wsp.xml"), "unnamed", error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(record_.activeWorkspaceName, "unnamed");
    // Fatal on purpose, because the next line dereferences the pointer.
    ASSERT_NE(library("unnamed", "PUMP"), nullptr);
    EXPECT_EQ(library("unnamed", "PUMP")->dir, "C:/pump");
}

TEST_F(SettingsWorkspaceTest, ReaderFailsAtTheFirstMissingAttribute)
{
    // The last library lacks its folder: nothing of the file is registered, but what was applied
    // before the failing element stays.
    std::string error;
    EXPECT_FALSE(read(fixturePath("missing_dir.wsp.xml"), "missing_dir", error));
    EXPECT_EQ(error, " Attribute \"dir\" not found. (line 6)\n");
    const t_workspace& ws = store_->workspaces.at("missing_dir");
    EXPECT_TRUE(ws.libraries.empty());
    EXPECT_EQ(ws.wsAuthor, "Kept");
    EXPECT_EQ(ws.environment.at("TOOLS"), "C:/tools");

    // The older form: the variable set before the failure stays in the record.
    EXPECT_FALSE(read(fixturePath("legacy_missing_value.wsp.xml"), "legacy", error));
    EXPECT_EQ(error, " Attribute \"value\" not found. (line 7)\n");
    EXPECT_EQ(record_.variables.at("EARLY"), "1");
    EXPECT_EQ(library("Broken", "PUMP"), nullptr);
}

TEST_F(SettingsWorkspaceTest, FilesThatCannotBeReadGiveTheirMessages)
{
    struct Case {
        const char* fixture;
        std::string expected;  // "<path>" stands for the file's path
    };
    // The messages fall into two groups. Versions 1.0 and 1.3.1 are answered with the version that
    // was expected, while a 1.4 workspace is measured against the older form and rejected for its
    // root type. Version texts are compared in full: 1.0.1 does not pass as 1.0.
    const Case cases[] = {
        {"version_1_0.wsp.xml", "XML file version is 1.0 and it should be 1.3\n"},
        {"version_1_3_1.wsp.xml", "XML file version is 1.3.1 and it should be 1.3\n"},
        {"version_1_4.wsp.xml",
         "Workspace file \"<path>\" is not valid.\n"
         "XML file type is 'workspace' and should be 'simuConfig'\n"},
        {"other_root.wsp.xml",
         "Workspace file \"<path>\" is not valid.\n"
         "XML file type is 'project' and should be 'simuConfig'\n"},
        {"legacy_version_1_0_1.wsp.xml", "XML file version is 1.0.1 and it should be 1.0\n"},
    };
    for (const Case& c : cases) {
        const std::string path = fixturePath(c.fixture);
        std::string expected = c.expected;
        const auto at = expected.find("<path>");
        // Replaces the six characters of the placeholder; it occurs at most once in a message.
        if (at != std::string::npos) expected.replace(at, 6, path);
        std::string error;
        EXPECT_FALSE(read(path, "x", error)) << c.fixture;
        EXPECT_EQ(error, expected) << c.fixture;
        // A failed read leaves the time at its initial 0, so the record does not look like that of
        // a loaded file.
        EXPECT_EQ(record_.workspaceFileTime, 0) << c.fixture;
    }

    // A missing file is named byte for byte as it was passed.
    const std::string missing = temp_.path() + "\\no\\such.wsp.xml";
    std::string error;
    EXPECT_FALSE(read(missing, "such", error));
    EXPECT_EQ(error, "Workspace file \"" + missing + "\" not found");

    // Text that is no XML at all.
    const std::string garbage = temp_.file("garbage.wsp.xml");
    writeFile(garbage, "\x01\x02 not xml");
    EXPECT_FALSE(read(garbage, "garbage", error));
    // rfind with position 0 tests for a prefix. What follows the first line is the parser's own
    // wording and is left open.
    EXPECT_EQ(error.rfind("Workspace file \"" + garbage + "\" is not valid.\n", 0), 0u) << error;
}

TEST(SettingsWorkspaceFileTime, RegularFilesOnly)
{
    TempDir temp;
    const std::string file = temp.file("a.wsp.xml");
    writeFile(file, "x");
    // Sets a known time in seconds since 1970, so that the result can be compared exactly and not
    // just against zero.
    ASSERT_EQ(runCommand("touch -d @1600000000 " + shellQuote(file)).exitCode, 0);

    std::int64_t time = 7;
    EXPECT_TRUE(fileModificationTime(file, time));
    EXPECT_EQ(time, 1600000000);
    // The 7 is a marker: a folder, a missing file and an empty path must all return false and
    // leave the output untouched.
    time = 7;
    EXPECT_FALSE(fileModificationTime(temp.path(), time));
    EXPECT_FALSE(fileModificationTime(temp.file("missing"), time));
    EXPECT_FALSE(fileModificationTime("", time));
    EXPECT_EQ(time, 7);
}

TEST_F(SettingsWorkspaceTest, ActivationFileNameRule)
{
    // The ending is recognised whatever its case; the name is what stands before it.
    const std::string upper = copyFixture("plant_1_3.wsp.xml", "Plant.WSP.XML");
    t_userConfig record;
    bool changed = false;
    std::string error;
    ASSERT_TRUE(store_->activateWorkspaceFile(upper, record, changed, error)) << error;
    // True means that the file was read and the workspace state replaced, as opposed to the
    // shortcut for a file that is already active.
    EXPECT_TRUE(changed);
    EXPECT_EQ(record.activeWorkspaceName, "Plant");
    EXPECT_EQ(record.activeWorkspaceFile, upper);
    EXPECT_EQ(store_->workspaces.at("Plant").file, upper);
    EXPECT_EQ(store_->librariesPath, "C:/lib/root");

    // Names without the ending, or with nothing before it, are refused and change nothing.
    for (const std::string name : {".wsp.xml", "plant.xml", "plant.wsp.xml.bak"}) {
        const std::string path = copyFixture("plant_1_3.wsp.xml", name);
        t_userConfig other;
        // Preset to true, so the false expected below must have been written by the call.
        changed = true;
        error.clear();
        EXPECT_FALSE(store_->activateWorkspaceFile(path, other, changed, error)) << name;
        EXPECT_FALSE(changed);
        EXPECT_EQ(error,
                  "WARNING: The indicated workspace file is invalid. Incorrect file name:\n" +
                      path);
        // On refusal the record holds the whole file name, for example "plant.xml", not a
        // shortened one.
        EXPECT_EQ(other.activeWorkspaceName, name);
        EXPECT_EQ(other.activeWorkspaceFile, path);
        EXPECT_EQ(store_->workspaces.count("Plant"), 1u) << name;
        EXPECT_EQ(store_->librariesPath, "C:/lib/root");
    }

    // An empty path clears the workspace state and succeeds.
    t_userConfig none;
    // Without a file the call still returns true, but changed stays false even though the
    // workspaces were emptied. A caller cannot use that flag to learn whether the state was
    // cleared.
    EXPECT_TRUE(store_->activateWorkspaceFile("", none, changed, error));
    EXPECT_FALSE(changed);
    EXPECT_TRUE(store_->workspaces.empty());
    EXPECT_EQ(store_->librariesPath, "");
}

TEST_F(SettingsWorkspaceTest, LoadCopiesTheWorkspaceIntoTheStore)
{
    const std::string path = copyFixture("plant_1_3.wsp.xml", "plant.wsp.xml");
    // A fixed time lets the test check that the stored time is the file's own and not the moment
    // of loading.
    ASSERT_EQ(runCommand("touch -d @1500000000 " + shellQuote(path)).exitCode, 0);
    // These values sort what a load keeps from what it drops. The working library and the
    // variables must survive; the kind, the version, the old workspace and the cached path
    // variable must not.
    store_->userConfig.kind = "userconfig";
    store_->userConfig.version = "1.1";
    store_->userConfig.workingLib = "MINE";
    store_->userConfig.variables["ACTIVE_LOG"] = "TRUE";
    store_->workspace("old").librariesPath = "C:/old";
    pathVariableCache["%X%"] = "y";

    std::string name;
    std::string error = "stale";
    ASSERT_TRUE(store_->loadWorkspace(path, name, error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(name, "plant");
    EXPECT_TRUE(store_->workspaceLoaded);
    EXPECT_TRUE(pathVariableCache.empty());
    const t_userConfig& config = store_->userConfig;
    EXPECT_EQ(config.activeWorkspaceName, "plant");
    EXPECT_EQ(config.activeWorkspaceFile, path);
    EXPECT_EQ(config.workspaceFileTime, 1500000000);
    EXPECT_EQ(config.workingLib, "MINE");
    EXPECT_EQ(config.kind, "");
    EXPECT_EQ(config.version, "");
    EXPECT_EQ(config.variables.at("ACTIVE_LOG"), "TRUE");
    // The previous state is gone; the store serves the new workspace.
    EXPECT_EQ(store_->workspaces.count("old"), 0u);
    EXPECT_EQ(store_->librariesPath, "C:/lib/root");
    // The library is stored as PUMP and asked for as "pump": the lookup does not depend on case.
    EXPECT_EQ(store_->libraryPath("pump"), "C:/libs/pump");
    // The pairs come in the order of the map, sorted by name, with one space between them.
    EXPECT_EQ(store_->getEnvironmentVarsAsString(), "DATA=C:/data TOOLS=D:/tools");

    // The older form names the active workspace itself and sets variables.
    const std::string legacy = copyFixture("legacy_1_0.wsp.xml", "legacy.wsp.xml");
    ASSERT_TRUE(store_->loadWorkspace(legacy, name, error)) << error;
    EXPECT_EQ(name, "Legacy");
    EXPECT_EQ(store_->userConfig.activeWorkspaceName, "Legacy");
    // The workspace is filed under the name from the XML, "Legacy", but keeps the path of the file
    // it came from. The entry for the file's own name, "legacy", must not remain beside it.
    EXPECT_EQ(store_->workspaces.at("Legacy").file, legacy);
    EXPECT_EQ(store_->workspaces.count("legacy"), 0u);
    EXPECT_EQ(store_->librariesPath, "C:/libs");
    EXPECT_EQ(store_->libraryPath("PUMP"), "C:/libs/pump");
    // TOOLS changed from D:/tools to C:/tools, so the values come from the new workspace and not
    // from a mixture of the two.
    EXPECT_EQ(store_->getEnvironmentVarsAsString(), "DATA=C:/data TOOLS=C:/tools");
}

TEST_F(SettingsWorkspaceTest, ActiveFileIsNotReadAgain)
{
    const std::string path = copyFixture("plant_1_3.wsp.xml", "plant.wsp.xml");
    std::string name;
    std::string error;
    ASSERT_TRUE(store_->loadWorkspace(path, name, error)) << error;
    const std::int64_t time = store_->userConfig.workspaceFileTime;

    // Spoil the file so that any second reading fails: garbage (keeping the modification time)
    // and no read permission; a reader running as root still meets the garbage.
    const std::string reference = temp_.file("reference");
    // Saves the modification time on a helper file before the content is overwritten, which would
    // otherwise change it.
    ASSERT_EQ(runCommand("touch -r " + shellQuote(path) + " " + shellQuote(reference)).exitCode, 0);
    writeFile(path, "garbage, no XML");
    // The time has to go back to its old value: a differing time could be taken as a reason to
    // read the file again, and this test is about a file that looks unchanged.
    ASSERT_EQ(runCommand("touch -r " + shellQuote(reference) + " " + shellQuote(path) +
                         " && chmod 000 " + shellQuote(path))
                  .exitCode,
              0);
    {
        // A second store has no active workspace, so it must read the file and fails. This proves
        // that the success further down comes from the shortcut and not from a file that is still
        // readable.
        TKI_settings other(manager_.get());
        std::string otherName;
        std::string otherError;
        ASSERT_FALSE(other.loadWorkspace(path, otherName, otherError));
    }

    name = "unchanged";
    error.clear();
    EXPECT_TRUE(store_->loadWorkspace(path, name, error)) << error;
    // The shortcut returns true without writing the name. A caller that needs it has to take it
    // from userConfig.
    EXPECT_EQ(name, "unchanged");
    EXPECT_EQ(error, "");
    EXPECT_EQ(store_->userConfig.activeWorkspaceName, "plant");
    EXPECT_EQ(store_->userConfig.workspaceFileTime, time);
    EXPECT_EQ(store_->libraryPath("PUMP"), "C:/libs/pump");

    t_userConfig record;
    bool changed = true;
    EXPECT_TRUE(store_->activateWorkspaceFile(path, record, changed, error));
    EXPECT_FALSE(changed);
    // Even when nothing is read, the record still receives the name of the active workspace.
    EXPECT_EQ(record.activeWorkspaceName, "plant");
}

TEST_F(SettingsWorkspaceTest, SameFileWithOtherSeparatorsIsReadAgain)
{
    // Starts with the 1.1 fixture because its LOCAL library lies in "local", while the 1.3 fixture
    // puts it in "libs/local". The folder thus tells which content is loaded.
    const std::string path = copyFixture("plant_1_1.wsp.xml", "plant.wsp.xml");
    std::string name;
    std::string error;
    ASSERT_TRUE(store_->loadWorkspace(path, name, error)) << error;
    EXPECT_EQ(store_->libraryPath("LOCAL"), normalised(temp_.path() + "/local"));

    // Changed content shows that the file is read again under the other spelling.
    writeFile(path, fixtureText("plant_1_3.wsp.xml"));
    std::string backslashed = path;
    // Only the last separator is changed, so both spellings name the same file. The shortcut
    // compares the text of the paths and does not recognise it.
    backslashed[backslashed.rfind('/')] = '\\';
    ASSERT_TRUE(store_->loadWorkspace(backslashed, name, error)) << error;
    EXPECT_EQ(store_->userConfig.activeWorkspaceFile, backslashed);
    EXPECT_EQ(store_->libraryPath("LOCAL"), normalised(temp_.path() + "/libs/local"));
}

TEST_F(SettingsWorkspaceTest, FailedLoadKeepsThePreviousWorkspace)
{
    const std::string good = copyFixture("plant_1_3.wsp.xml", "plant.wsp.xml");
    std::string name;
    std::string error;
    ASSERT_TRUE(store_->loadWorkspace(good, name, error)) << error;
    // A cached folder that belongs to the loaded workspace. It must still be there after each
    // failure, since the workspace it describes is also kept.
    libraryFolderCache["PUMP"] = "C:/libs/pump";
    // Copies, not references, because the store's own objects change while a load is tried and
    // undone.
    const t_userConfig config = store_->userConfig;
    const std::map<std::string, t_workspace> workspaces = store_->workspaces;

    const std::string garbage = temp_.file("garbage.wsp.xml");
    writeFile(garbage, "garbage");
    struct Case {
        std::string path;
        std::string errorStart;
    };
    // The cases fail at different depths: at the name rule, on opening the file, in the middle of
    // the elements, at the version check, and on text that is not XML. The deeper ones have
    // already touched the store's state when they fail, so they depend on the rollback.
    const Case cases[] = {
        {copyFixture("plant_1_3.wsp.xml", "plant.xml"),
         "WARNING: The indicated workspace file is invalid. Incorrect file name:\n"},
        {temp_.file("missing.wsp.xml"), "Workspace file \""},
        {copyFixture("missing_dir.wsp.xml", "missing_dir.wsp.xml"), " Attribute \"dir\""},
        {copyFixture("version_1_0.wsp.xml", "version.wsp.xml"), "XML file version is 1.0"},
        {copyFixture("legacy_missing_value.wsp.xml", "broken.wsp.xml"), " Attribute \"value\""},
        {garbage, "Workspace file \"" + garbage + "\" is not valid.\n"},
    };
    // The same store is used for all cases, so each one also shows that the failure before it left
    // a working state.
    for (const Case& c : cases) {
        name = "before";
        error.clear();
        EXPECT_FALSE(store_->loadWorkspace(c.path, name, error)) << c.path;
        EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << error;
        // After a failure the name reports the workspace that is still active, so "before" is
        // overwritten with "plant".
        EXPECT_EQ(name, "plant") << c.path;
        EXPECT_EQ(store_->userConfig.activeWorkspaceName, config.activeWorkspaceName);
        EXPECT_EQ(store_->userConfig.activeWorkspaceFile, config.activeWorkspaceFile);
        EXPECT_EQ(store_->userConfig.workspaceFileTime, config.workspaceFileTime);
        std::set<std::string> names;
        for (const auto& entry : store_->workspaces) names.insert(entry.first);
        EXPECT_EQ(names, (std::set<std::string>{"plant"})) << c.path;
        EXPECT_EQ(store_->workspaces.at("plant").libraries.size(),
                  workspaces.at("plant").libraries.size());
        EXPECT_EQ(libraryFolderCache,
                  (std::map<std::string, std::string>{{"PUMP", "C:/libs/pump"}}));
        EXPECT_EQ(store_->librariesPath, "C:/lib/root") << c.path;
        EXPECT_EQ(store_->libraryPath("PUMP"), "C:/libs/pump");
    }
}

TEST_F(SettingsWorkspaceTest, FailedFirstLoadLeavesNoWorkspace)
{
    const std::string broken = copyFixture("missing_dir.wsp.xml", "broken.wsp.xml");
    // A workspace without an active name is no state to return to. The failed load therefore
    // clears it instead of bringing it back.
    store_->workspace("other");
    std::string name = "kept";
    std::string error;
    EXPECT_FALSE(store_->loadWorkspace(broken, name, error));
    EXPECT_EQ(error, " Attribute \"dir\" not found. (line 6)\n");
    // With no active workspace there is no name to report, so the caller's text stays; compare the
    // previous test, where it becomes "plant".
    EXPECT_EQ(name, "kept");
    EXPECT_FALSE(store_->workspaceLoaded);
    EXPECT_TRUE(store_->workspaces.empty());
    EXPECT_EQ(store_->userConfig.activeWorkspaceName, "");
    EXPECT_EQ(store_->userConfig.activeWorkspaceFile, "");

    // The workspace of the file's name is removed after a failed reading.
    t_userConfig record;
    bool changed = false;
    // Called directly, without the rollback of loadWorkspace. The half-read workspace "broken"
    // must still be removed, so that its author and variables are not left under that name.
    EXPECT_FALSE(store_->activateWorkspaceFile(broken, record, changed, error));
    EXPECT_EQ(store_->workspaces.count("broken"), 0u);
    // The path of the attempted file is remembered even though the activation failed.
    EXPECT_EQ(store_->pendingWorkspaceFile, broken);
}

TEST_F(SettingsWorkspaceTest, RemoveWorkspace)
{
    const std::string path = copyFixture("plant_1_3.wsp.xml", "plant.wsp.xml");
    std::string name;
    std::string error;
    ASSERT_TRUE(store_->loadWorkspace(path, name, error)) << error;
    store_->workspace("spare");

    // False means that there was no such workspace; nothing else changes.
    EXPECT_FALSE(store_->removeWorkspace("absent"));
    EXPECT_TRUE(store_->removeWorkspace("spare"));
    EXPECT_EQ(store_->userConfig.activeWorkspaceName, "plant");
    EXPECT_EQ(store_->workspaces.count("plant"), 1u);

    // Removing the active workspace clears the whole workspace state.
    store_->workspace("spare");
    EXPECT_TRUE(store_->removeWorkspace("plant"));
    EXPECT_TRUE(store_->workspaces.empty());
    EXPECT_EQ(store_->userConfig.activeWorkspaceName, "");
    EXPECT_EQ(store_->userConfig.activeWorkspaceFile, "");
    EXPECT_EQ(store_->librariesPath, "");

    store_->lastError = "x";
    store_->clearLastError();
    EXPECT_EQ(store_->lastError, "");
}

}  // namespace
