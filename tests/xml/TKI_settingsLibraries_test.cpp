// Library folders: the rule sets that resolve a library's folder by its directory type, joining
// and relativising paths, choosing a directory type, and registering libraries.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/TKI_manager.h"
#include "core/TKI_pathText.h"
#include "test_support.h"
#include "xml/TKI_settings.h"

namespace {

// Gives each test a settings store with a manager, without which the resolve rules fail, and short
// setters for two of the base folders the rules join to.
class LibraryFolders : public ::testing::Test {
protected:
    LibraryFolders() : manager(false, "model", "", nullptr), settings(&manager) {}

    // Sets the path in the record of workspace "W", which the resolve rules read. The store's own
    // librariesPath is a separate field.
    void setLibrariesPath(const std::string& path) { settings.setLibrariesPath("W", path); }
    // The user data folder is the base for REL_INSTALL libraries.
    void setUserDataFolder(const std::string& folder)
    {
        settings.setUserConfigVariable(settings.userConfig, "USER_DATA_FOLDER", folder);
    }

    // Declared before settings, which is built with its address: members are constructed in this
    // order and destroyed in reverse, so the manager outlives the store.
    TKI_manager manager;
    TKI_settings settings;
};

// Selects which resolve function a row calls: joined13 is the _1_3 form, joined12 the _1_2 form
// and concatenated the _1_1 form. Failure traces print the number, 0 to 2.
enum RuleSet { joined13, joined12, concatenated };

// One call of a resolve function with the bases it may use. The folder is both input and output,
// so for a failing row expected repeats the folder exactly as written, backslashes included.
struct ResolveCase {
    RuleSet rules;
    const char* dirType;
    const char* librariesPath;
    const char* userDataFolder;
    const char* workspaceFile;
    const char* folder;
    bool resolved;
    const char* expected;  // the folder afterwards
};

// Runs one table through the three rule sets, because they agree on absolute folders and unknown
// types but differ in how they join a relative one.
TEST_F(LibraryFolders, ResolveRulesFollowTheDirectoryType)
{
    // The base follows from the type: the libraries path for REL and REL_REFERENCE, the user data
    // folder for REL_INSTALL, the workspace file's folder for REL_WORKSPACE. For
    // C:/ws/plant.wsp.xml and "../lib" the file name is dropped, and one climb from C:/ws/ gives
    // C:/lib. The concatenated rules leave "../pump" in place after a libraries path and accept an
    // empty base for REL_REFERENCE and REL_INSTALL, where the joined rules fail.
    const ResolveCase cases[] = {
        // ABS: only absolute folders, normalised.
        {joined13, "ABS", "", "", "", "C:\\libs\\pump", true, "C:/libs/pump"},
        {joined12, "ABS", "", "", "", "C:\\libs\\pump", true, "C:/libs/pump"},
        {concatenated, "ABS", "", "", "", "C:\\libs\\pump", true, "C:/libs/pump"},
        {joined13, "ABS", "", "", "", "/opt//libs/pump", true, "/opt/libs/pump"},
        {joined13, "ABS", "D:/libs/", "", "C:/ws/a.wsp.xml", "libs\\pump", false, "libs\\pump"},
        {joined12, "ABS", "D:/libs/", "", "C:/ws/a.wsp.xml", "libs\\pump", false, "libs\\pump"},
        {concatenated, "ABS", "D:/libs/", "", "C:/ws/a.wsp.xml", "libs\\pump", false,
         "libs\\pump"},
        // An absolute folder with any other type fails and stays as written.
        {joined13, "REL_WORKSPACE", "", "", "C:/ws/a.wsp.xml", "C:\\x\\lib", false, "C:\\x\\lib"},
        {concatenated, "REL_WORKSPACE", "", "", "C:/ws/a.wsp.xml", "C:\\x\\lib", false,
         "C:\\x\\lib"},
        {joined12, "REL", "D:/libs/", "", "", "/opt/lib", false, "/opt/lib"},
        // Joined rules: a base is needed, except for REL whose empty base gives "/".
        {joined13, "REL_REFERENCE", "", "", "C:/ws/a.wsp.xml", "pump", false, "pump"},
        {joined13, "REL", "", "", "C:/ws/a.wsp.xml", "pump", true, "/pump"},
        {joined13, "REL_INSTALL", "", "", "C:/ws/a.wsp.xml", "x", false, "x"},
        {joined13, "REL_INSTALL", "", "E:\\user", "", "x", true, "E:/user/x"},
        {joined13, "REL_WORKSPACE", "D:/libs", "", "", "lib", false, "lib"},
        {joined13, "REL_REFERENCE", "D:\\libs", "", "", "../shared/pump", true,
         "D:/shared/pump"},
        {joined12, "REL", "/opt/libs", "", "", "././a", true, "/opt/libs/a"},
        {joined13, "REL_WORKSPACE", "", "", "C:/ws/plant.wsp.xml", "../lib", true, "C:/lib"},
        {joined12, "REL_WORKSPACE", "", "", "/home/u/ws/p.wsp.xml", "./libs/a", true,
         "/home/u/ws/libs/a"},
        // Unknown types fail in every rule set.
        {joined13, "rel", "D:/libs/", "E:/u/", "C:/ws/a.wsp.xml", "x", false, "x"},
        {joined12, "BOGUS", "D:/libs/", "E:/u/", "C:/ws/a.wsp.xml", "C:/x", false, "C:/x"},
        {concatenated, "", "D:/libs/", "E:/u/", "C:/ws/a.wsp.xml", "x", false, "x"},
        // Concatenated rules: the base, a '/' unless it ends with one, the folder; no climbing.
        {concatenated, "REL", "D:\\libs\\", "", "", "pump", true, "D:/libs/pump"},
        {concatenated, "REL_REFERENCE", "/opt/libs", "", "", "a", true, "/opt/libs/a"},
        {concatenated, "REL", "D:\\libs\\", "", "", "../pump", true, "D:/libs/../pump"},
        {concatenated, "REL_REFERENCE", "", "", "", "pump", true, "/pump"},
        {concatenated, "REL_INSTALL", "", "E:/user/", "", "x", true, "E:/user/x"},
        {concatenated, "REL_INSTALL", "", "", "", "x", true, "/x"},
        {concatenated, "REL_WORKSPACE", "", "", "C:/ws/plant.wsp.xml", "../lib", true, "C:/lib"},
        {concatenated, "REL_WORKSPACE", "D:/libs/", "", "", "lib", false, "lib"},
    };
    for (const ResolveCase& c : cases) {
        // A new store for each row, so a path set for one row cannot serve as the base of the
        // next.
        TKI_settings store(&manager);
        store.setLibrariesPath("W", c.librariesPath);
        store.setUserConfigVariable(store.userConfig, "USER_DATA_FOLDER", c.userDataFolder);
        // A copy, because the resolve functions rewrite the folder in place when they succeed.
        std::string folder = c.folder;
        bool resolved = false;
        if (c.rules == joined13)
            resolved = store.resolveLibraryFolder_1_3("W", c.workspaceFile, folder, c.dirType);
        else if (c.rules == joined12)
            resolved = store.resolveLibraryFolder_1_2("W", c.workspaceFile, folder, c.dirType);
        else
            resolved = store.resolveLibraryFolder_1_1("W", c.workspaceFile, folder, c.dirType);
        SCOPED_TRACE(std::string("rules ") + std::to_string(c.rules) + ", " + c.dirType + ", " +
                     c.folder);
        EXPECT_EQ(resolved, c.resolved);
        EXPECT_EQ(folder, c.expected);
    }
}

TEST_F(LibraryFolders, ResolveRulesUseTheNamedWorkspaceAndTheSetting)
{
    // The libraries path is that of the workspace named, not the store's own.
    settings.librariesPath = "/store/libs/";
    settings.setLibrariesPath("other", "/other/libs");
    std::string folder = "pump";
    EXPECT_TRUE(settings.resolveLibraryFolder_1_3("other", "", folder, "REL_REFERENCE"));
    EXPECT_EQ(folder, "/other/libs/pump");

    // A workspace without record gets an empty one and has no libraries path.
    folder = "pump";
    // The failing call still has a side effect: looking up the workspace creates its record, as
    // the count below shows.
    EXPECT_FALSE(settings.resolveLibraryFolder_1_2("new", "", folder, "REL_REFERENCE"));
    EXPECT_EQ(settings.workspaces.count("new"), 1u);

    // A user data folder setting of FALSE means none.
    setUserDataFolder("false");
    folder = "x";
    EXPECT_FALSE(settings.resolveLibraryFolder_1_3("W", "", folder, "REL_INSTALL"));
    EXPECT_EQ(folder, "x");
}

// Uses a null manager, which the resolve and relativising calls must survive by failing. Choosing
// a type works without one.
TEST(LibraryFoldersWithoutManager, EveryRuleFailsAndChangesNothing)
{
    TKI_settings settings(nullptr);
    settings.setLibrariesPath("W", "/opt/libs/");
    // With a manager this absolute folder resolves under ABS, so the failures below come from the
    // missing manager alone.
    std::string folder = "C:\\abs\\lib";
    EXPECT_FALSE(settings.resolveLibraryFolder_1_3("W", "/ws/a.wsp.xml", folder, "ABS"));
    EXPECT_FALSE(settings.resolveLibraryFolder_1_2("W", "/ws/a.wsp.xml", folder, "ABS"));
    EXPECT_FALSE(settings.resolveLibraryFolder_1_1("W", "/ws/a.wsp.xml", folder, "ABS"));
    EXPECT_EQ(folder, "C:\\abs\\lib");

    // Preset so that a write on the failing path would show.
    std::string relative = "untouched";
    std::string type = "untouched";
    EXPECT_FALSE(settings.relativeLibraryPath("ABS", "/x", "/ws/a.wsp.xml", relative, type));
    EXPECT_EQ(relative, "untouched");
    EXPECT_EQ(type, "untouched");

    std::string chosen;
    // The libraries lie outside /ws, but both paths start at the same root, so the folder can be
    // reached by climbing and counts as relative to the workspace.
    EXPECT_TRUE(settings.chooseLibraryDirType("/ws/a.wsp.xml", "/opt/lib", chosen));
    EXPECT_EQ(chosen, "REL_WORKSPACE");
}

// Checks the join on its own, without a store or a directory type.
TEST(LibraryPathJoin, FollowsTheJoiningRules)
{
    struct Case {
        const char* base;
        const char* relative;
        const char* expected;  // after normalising
    };
    // The base counts up to its last separator, so a file name at its end is dropped and a bare
    // file name leaves just the root. Each "../" removes one folder: C:/data/libs/ with
    // "./../shared/lib1" goes up to C:/data/ and gives C:/data/shared/lib1. An empty relative path
    // gives the root, not the base. Climbing too far differs by kind: a drive path falls back to
    // the unclimbed base, a '/' path stops at the root.
    const Case cases[] = {
        {"C:/data/libs/", "lib1", "C:/data/libs/lib1"},
        {"C:/data/libs/", "./../shared/lib1", "C:/data/shared/lib1"},
        {"C:/ws/plant.wsp.xml", "../lib", "C:/lib"},
        {"C:/a/", "../../../x", "C:/a/x"},  // a climb above the drive falls back
        {"C:/a/", "", "C:/"},
        {"C:/data/libs/", "", "C:/"},
        {"/home/u/", "", "/"},
        {"C:/data/libs/", "././lib", "C:/data/libs/lib"},
        {"C:\\data\\libs\\", "..\\shared\\lib1", "C:/data/shared/lib1"},
        {"C:/data/ws.wsp.xml", "lib", "C:/data/lib"},
        {"/a/b/", "../../../x", "/x"},  // the root cannot be climbed above
        {"plant.wsp.xml", "lib", "/lib"},
    };
    for (const Case& c : cases) {
        // The expected text holds for the join and the normalisation together; the raw result of
        // the join is not checked by itself.
        std::string joined = joinRelativePath(c.base, c.relative);
        normalizePathSeparators(joined, true);
        EXPECT_EQ(joined, c.expected) << c.base << " + " << c.relative;
    }
}

// On '/' paths the joined rules give what Python's posixpath gives for
// normpath(join(dirname(base), relative)).
TEST_F(LibraryFolders, JoinedRulesAgreeWithPosixPathNormalisation)
{
    // Fails instead of skipping when Python is missing, so the comparison cannot drop out
    // unnoticed.
    ASSERT_TRUE(testsupport::haveProgram(testsupport::debianPython()))
        << "Debian's python3 is needed (scripts/install-deps)";

    // Folders end in '/', the others name a workspace file. For both, dirname and the join drop
    // what follows the last '/'.
    const char* const bases[] = {"/",
                                 "/a/",
                                 "/a/b/",
                                 "/a/b/c/",
                                 "/a/b/c/d/",
                                 "/w.wsp.xml",
                                 "/a/w.wsp.xml",
                                 "/a/b/w.wsp.xml",
                                 "/a/b/c/w.wsp.xml"};
    // Each tail ends in a plain name, so the empty relative path, where the join gives the root,
    // stays out of this comparison.
    const char* const tails[] = {"x", "x/y", "lib.dir/z"};
    struct Input {
        std::string base;
        std::string relative;
    };
    std::vector<Input> inputs;
    // 9 bases, 0 to 2 "./", 0 to 5 "../" and 3 tails make 486 inputs. The deepest base has four
    // folders, so five climbs go past the root for each base.
    for (const char* base : bases) {
        for (int dots = 0; dots <= 2; ++dots) {
            for (int climbs = 0; climbs <= 5; ++climbs) {
                for (const char* tail : tails) {
                    std::string relative;
                    for (int i = 0; i < dots; ++i)
                        relative += "./";
                    for (int i = 0; i < climbs; ++i)
                        relative += "../";
                    relative += tail;
                    inputs.push_back({base, relative});
                }
            }
        }
    }

    // Reads one tab-separated pair per line and prints one path per line, so a single Python run
    // serves the whole list. None of the inputs contains a tab or a line break.
    std::string script =
        "import posixpath, sys\n"
        "for line in sys.stdin.read().splitlines():\n"
        "    base, rel = line.split('\\t')\n"
        "    print(posixpath.normpath(posixpath.join(posixpath.dirname(base), rel)))\n";
    std::ostringstream stdinText;
    for (const Input& input : inputs)
        stdinText << input.base << '\t' << input.relative << '\n';
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("join.py"), script);
    const testsupport::CommandResult result = testsupport::runCommand(
        std::string(testsupport::debianPython()) + " " + testsupport::shellQuote(dir.file("join.py")),
        stdinText.str());
    ASSERT_EQ(result.exitCode, 0);
    std::vector<std::string> expected;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
        expected.push_back(line);
    // Inputs and answers are matched by index below, so a lost or extra line has to stop the test
    // here.
    ASSERT_EQ(expected.size(), inputs.size());

    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Input& input = inputs[i];
        SCOPED_TRACE(input.base + " + " + input.relative);
        // As the workspace file (or a folder given in its place) of a REL_WORKSPACE library.
        std::string folder = input.relative;
        EXPECT_TRUE(
            settings.resolveLibraryFolder_1_3("W", input.base, folder, "REL_WORKSPACE"));
        EXPECT_EQ(folder, expected[i]);
        // As the libraries path of a REL_REFERENCE library, when the base is a folder; the
        // trailing separator is optional there.
        if (input.base.back() == '/' && input.base.size() > 1) {
            // Removes the trailing '/', so "/a/b/" is set as "/a/b" and must still count as a
            // folder, not as a file name to drop. The base "/" is left out because nothing would
            // remain of it.
            setLibrariesPath(input.base.substr(0, input.base.size() - 1));
            // Filled again because the REL_WORKSPACE call has already rewritten it.
            folder = input.relative;
            EXPECT_TRUE(settings.resolveLibraryFolder_1_2("W", "", folder, "REL_REFERENCE"));
            EXPECT_EQ(folder, expected[i]);
        }
    }
}

// Relativising reports through three channels: the return value, the different-drive flag and the
// text. A caller has to look at the flag before using the text.
TEST(LibraryPathRelative, FollowsTheRelativisingRules)
{
    struct Case {
        const char* base;
        const char* path;
        bool result;
        bool differentDrive;
        const char* relative;  // "<untouched>" when the output is not written
    };
    // From C:/a/b/c/ to C:/a/x/y the common part is C:/a/, so leaving b and c gives "../../" and
    // then x/y. A target on the base's own line, above, at or below it, ends in '/', while one on
    // a side branch does not. Folder names match without regard to case, but "c:" and "C:" count
    // as different drives. In that case the call returns true with the flag set and writes no
    // text. A base without a folder part fails.
    const Case cases[] = {
        {"C:/a/b/c/", "C:/a", true, false, "../../"},
        {"C:/a/b/c/", "C:/a/b/c/lib/x", true, false, "./lib/x/"},
        {"C:/a/b/c/", "C:/a/x/y", true, false, "../../x/y"},
        {"C:/ws/", "c:/ws/lib", true, true, "<untouched>"},
        {"C:/ws/", "D:/ws/lib", true, true, "<untouched>"},
        {"C:/ws/", "C:/ws", true, false, "./"},
        {"C:\\ws\\plant.wsp.xml", "C:\\ws\\", true, false, "./"},
        {"C:/A/b/", "C:/a/B/lib", true, false, "./lib/"},  // prefixes are case-blind
        {"C:/a/b/c/", "C:/a/X/y", true, false, "../../X/y"},
        {"", "C:/ws/lib", false, false, "<untouched>"},
        {"plant.wsp.xml", "C:/ws/lib", false, false, "<untouched>"},
        // Paths below the root compare their first folder like every other one.
        {"/home/u/ws/", "/opt/libs/x", true, false, "../../../opt/libs/x"},
        {"/home/u/ws/p.wsp.xml", "/home/u/libs/x", true, false, "../libs/x"},
        {"/home/u/ws/", "/home/u/ws/libs", true, false, "./libs/"},
        {"/home/u/ws/", "/home", true, false, "../../"},
    };
    for (const Case& c : cases) {
        std::string relative = "<untouched>";
        // Starts as the opposite of the expected flag, so a match proves that the function wrote
        // it.
        bool differentDrive = !c.differentDrive;
        const bool result = makeRelativePath(c.base, c.path, relative, differentDrive);
        SCOPED_TRACE(std::string(c.base) + " / " + c.path);
        EXPECT_EQ(result, c.result);
        // Without a result the flag is not written either.
        EXPECT_EQ(differentDrive, c.result ? c.differentDrive : !c.differentDrive);
        EXPECT_EQ(relative, c.relative);
    }
}

// The reverse of resolving: takes an absolute folder and a wanted type, and gives the folder as
// text relative to that type's base.
TEST_F(LibraryFolders, RelativeLibraryPathExpressesAFolderInAType)
{
    struct Case {
        const char* dirType;
        const char* folder;
        const char* workspaceFile;
        bool result;
        const char* relative;
        const char* type;
    };
    // Here the store's own path is the base, since the call takes no workspace name; the resolve
    // rules use the named workspace's record. Without a trailing '/' it still counts as a folder:
    // C:/libs/a becomes "./a/", not "./libs/a/".
    settings.librariesPath = "C:/libs";
    setUserDataFolder("E:\\u");
    // REL comes back as REL_REFERENCE, so callers have to store the returned type along with the
    // text. A row that fails, whether for another drive, a missing base or an unknown type, still
    // writes both outputs: the folder and the type as they were given.
    const Case cases[] = {
        {"ABS", "C:/x/lib", "", true, "C:/x/lib", "ABS"},
        {"ABS", "x/lib", "", false, "x/lib", "ABS"},
        {"REL", "C:/libs/a", "", true, "./a/", "REL_REFERENCE"},
        {"REL_REFERENCE", "C:/a", "", true, "../a", "REL_REFERENCE"},
        {"REL_REFERENCE", "C:", "", true, "../", "REL_REFERENCE"},
        {"REL_REFERENCE", "D:/libs/a", "", false, "D:/libs/a", "REL_REFERENCE"},
        {"REL_INSTALL", "E:/u/x", "", true, "./x/", "REL_INSTALL"},
        {"REL_WORKSPACE", "C:/ws/lib", "C:/ws/p.wsp.xml", true, "./lib/", "REL_WORKSPACE"},
        {"REL_WORKSPACE", "C:/ws/lib", "", false, "C:/ws/lib", "REL_WORKSPACE"},
        {"OTHER", "C:/ws/lib", "C:/ws/p.wsp.xml", false, "C:/ws/lib", "OTHER"},
    };
    for (const Case& c : cases) {
        std::string relative;
        std::string type;
        SCOPED_TRACE(std::string(c.dirType) + " " + c.folder);
        EXPECT_EQ(settings.relativeLibraryPath(c.dirType, c.folder, c.workspaceFile, relative,
                                               type),
                  c.result);
        EXPECT_EQ(relative, c.relative);
        EXPECT_EQ(type, c.type);
    }
}

// A type is chosen when the folder can be expressed relative to its base, which includes climbing:
// C:/other/lib still counts as relative to C:/ws.
TEST_F(LibraryFolders, ChooseDirTypeTriesWorkspaceThenReferenceThenAbsolute)
{
    struct Case {
        const char* librariesPath;  // the store's (active workspace's)
        const char* workspaceFile;
        const char* folder;
        const char* expected;
    };
    // D:/libs/lib is on another drive than the workspace, so the libraries path is tried next and
    // fits. A folder that is already relative takes the workspace if there is one, then the
    // libraries path, and REL_WORKSPACE when neither is set.
    const Case cases[] = {
        {"", "C:/ws/p.wsp.xml", "C:/ws/lib", "REL_WORKSPACE"},
        {"", "C:/ws/p.wsp.xml", "C:/other/lib", "REL_WORKSPACE"},
        {"", "C:/ws/p.wsp.xml", "lib", "REL_WORKSPACE"},
        {"", "C:/ws/p.wsp.xml", "c:/ws/lib", "ABS"},  // drive letters compared exactly
        {"D:/libs", "C:/ws/p.wsp.xml", "D:/libs/lib", "REL_REFERENCE"},
        {"", "", "C:/x/lib", "ABS"},
        {"", "", "/opt/lib", "ABS"},
        {"", "", "lib", "REL_WORKSPACE"},
        {"D:/libs", "", "lib", "REL_REFERENCE"},
        {"", "/home/u/ws/p.wsp.xml", "/opt/lib", "REL_WORKSPACE"},
    };
    for (const Case& c : cases) {
        settings.librariesPath = c.librariesPath;
        // Preset so that a call that leaves the type unset would show.
        std::string type = "preset";
        EXPECT_TRUE(settings.chooseLibraryDirType(c.workspaceFile, c.folder, type));
        EXPECT_EQ(type, c.expected) << c.workspaceFile << " / " << c.folder;
    }
}

// A given type is normalised, and an empty one is chosen from the workspace file and the folder.
// Each call here uses a new workspace name, so each also creates a record.
TEST_F(LibraryFolders, AddLibraryNormalisesOrChoosesTheType)
{
    // Set before the first addLibrary, because a new record takes its working library from here.
    settings.userConfig.workingLib = "USERLIB";
    settings.addLibrary("W1", "C:/ws/w1.wsp.xml", "A", "REL", "a", "1.0");
    // The drive letters "c:" and "C:" differ and there is no libraries path, so the choice ends at
    // ABS.
    settings.addLibrary("W2", "C:/ws/w2.wsp.xml", "B", "", "c:/other/b", "2.0");
    settings.addLibrary("W3", "C:/ws/w3.wsp.xml", "C", "", "C:/ws/c", "3.0");

    const t_library& a = settings.workspaces.at("W1").libraries.at("A");
    EXPECT_EQ(a.dirType, "REL_REFERENCE");
    EXPECT_EQ(a.dir, "a");
    EXPECT_EQ(a.version, "1.0");
    // The folder is kept as given; only the type is chosen.
    EXPECT_EQ(settings.workspaces.at("W2").libraries.at("B").dirType, "ABS");
    EXPECT_EQ(settings.workspaces.at("W2").libraries.at("B").dir, "c:/other/b");
    EXPECT_EQ(settings.workspaces.at("W3").libraries.at("C").dirType, "REL_WORKSPACE");

    // A record made by addLibrary: that library only, no order, the user's working library.
    const t_workspace& w1 = settings.workspaces.at("W1");
    EXPECT_EQ(w1.libraries.size(), 1u);
    // The library that creates a record is not entered in the order; getWksLibs makes up for that
    // later.
    EXPECT_TRUE(w1.libraryOrder.empty());
    EXPECT_EQ(w1.workingLib, "USERLIB");
    // The workspace file passed in serves to choose the type and is not stored in the record.
    EXPECT_TRUE(w1.file.empty());
    EXPECT_TRUE(w1.librariesPath.empty());
}

TEST_F(LibraryFolders, AddLibraryKeepsInsertionOrderAndUpdatesInPlace)
{
    // getWksLibs takes no workspace name, so the one to list has to be made active.
    settings.userConfig.activeWorkspaceName = "W";
    settings.addLibrary("W", "", "Z", "ABS", "/z", "1");
    settings.addLibrary("W", "", "B", "ABS", "/b", "1");
    settings.addLibrary("W", "", "A", "ABS", "/a", "1");
    // A known name updates type, folder and version in place and keeps its position, so B stays
    // ahead of A.
    settings.addLibrary("W", "", "B", "REL", "b2", "2");

    const t_workspace& ws = settings.workspaces.at("W");
    EXPECT_EQ(ws.libraries.size(), 3u);
    EXPECT_EQ(ws.libraries.at("B").dirType, "REL_REFERENCE");
    EXPECT_EQ(ws.libraries.at("B").dir, "b2");
    EXPECT_EQ(ws.libraries.at("B").version, "2");
    // Z is absent because it created the record; B and A follow in the order they were added, not
    // by name.
    EXPECT_EQ(ws.libraryOrder, (std::vector<std::string>{"B", "A"}));

    // The first library made the record; getWksLibs lists it after the ordered ones and
    // completes the stored order.
    std::set<std::string> names;
    std::vector<std::string> order;
    EXPECT_TRUE(settings.getWksLibs(names, order));
    EXPECT_EQ(order, (std::vector<std::string>{"B", "A", "Z"}));
    // Listing the libraries also writes the completed order back, so this read changes the stored
    // record.
    EXPECT_EQ(settings.workspaces.at("W").libraryOrder, order);
    EXPECT_EQ(names, (std::set<std::string>{"A", "B", "Z"}));
}

}  // namespace
