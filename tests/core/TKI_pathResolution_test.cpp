/*
 * Checks how a written file name becomes a usable path: a leading %variable% or @library@ prefix
 * is expanded, backslashes turn into slashes, and relative results are joined to a base folder or,
 * for a deck in FMI mode, to the runtime's own folder. The fixture builds one deck and one model
 * manager over the same workspace data and controls the environment variables involved. Expansion,
 * library lookup and full resolution keep their answers in separate caches that outlive a single
 * test, so the fixture empties them first. Several tests then change a source value to see which
 * cache still answers.
 */
#include "core/TKI_pathResolution.h"

#include "TKI_environmentGuard.h"
#include "core/TKI_files.h"
#include "core/TKI_manager.h"
#include "test_support.h"
#include "xml/TKI_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Compared as a whole string with the reported error, so any change of wording or spacing in the
// runtime's message breaks the table rows that use it.
const char* const kUnknownHome =
    "ERROR when trying to expand %ZLT_HOME%. Environment variable not found";

// A manager whose active workspace "plant" has the library ENGINE and the variable WSVAR, with
// empty path caches and test variables ZLT_HOME (unset) and ZLT_LIST (a list of two folders).
class PathResolution : public ::testing::Test {
protected:
    // The order counts: APPDATA has to point at the temporary folder before the managers are
    // built, and the caches are emptied last so that nothing stored by an earlier test or during
    // construction can answer a lookup.
    void SetUp() override
    {
        m_environment.set("APPDATA", m_folder.path().c_str());
        m_environment.set("ZLT_HOME", nullptr);
        m_environment.set("ZLT_LIST", "C:\\u;D:\\v");
        m_environment.set("ZLT_NEW", nullptr);
        m_deck = makeManager(true);
        m_model = makeManager(false);
        resolvedPathCache.clear();
        pathVariableCache.clear();
        libraryFolderCache.clear();
    }

    // Fills the settings directly instead of reading a configuration from disk. The deck and the
    // model get equal but separate settings, so a change made through one manager's settings
    // leaves the other's as they were.
    std::unique_ptr<TKI_manager> makeManager(bool deck) const
    {
        auto manager = std::make_unique<TKI_manager>(deck, "m", m_folder.path().c_str(), nullptr);
        TKI_settings& store = *manager->settings();
        store.userConfigLoaded = true;
        store.userConfig.activeWorkspaceName = "plant";
        t_workspace& plant = store.workspace("plant");
        plant.libraries["ENGINE"].dir = "/libs/engine/";
        plant.libraries["WINLIB"].dir = "C:\\libs\\win\\";
        plant.environment["WSVAR"] = "/ws\\dir";
        return manager;
    }

    // The folder of the program that holds the runtime, with a trailing '/'.
    static std::string moduleFolder()
    {
        // The address of a static object identifies the binary this code is linked into. Cutting
        // after the last '/' turns /opt/bin/tests into /opt/bin/; with no '/' at all, npos + 1
        // wraps to 0 and the result is empty.
        static const char anchor = 0;
        const std::string path = getModuleFilePath(&anchor);
        return path.substr(0, path.rfind('/') + 1);
    }

    // Members are destroyed in reverse order, so the managers go first, while the environment
    // guard and the temporary folder they were given still exist. Keep the folder declared ahead
    // of the others.
    testsupport::TempDir m_folder;
    TestEnvironmentGuard m_environment{{"APPDATA", "ZLT_HOME", "ZLT_LIST", "ZLT_NEW"}};
    std::unique_ptr<TKI_manager> m_deck;
    std::unique_ptr<TKI_manager> m_model;
};

}  // namespace

// Slashes are converted even when expansion fails, as the two %ZLT_HOME% rows show. A single '%'
// or '@' without its closing partner is ordinary text. Library names match in either case.
TEST_F(PathResolution, ExpandsLeadingVariablesAndLibraries)
{
    struct {
        const char* name;
        bool ok;
        const char* expanded;
        const char* error;
    } const cases[] = {
        {"plain\\a.txt", true, "plain/a.txt", ""},
        {"", true, "", ""},
        {"x/%ZLT_LIST%/y", true, "x/%ZLT_LIST%/y", ""},  // only a leading variable counts
        {"%ZLT_HOME%/x", false, "%ZLT_HOME%/x", kUnknownHome},
        {"%ZLT_HOME%\\x", false, "%ZLT_HOME%/x", kUnknownHome},
        {"%ZLT_LIST%/x", true, "C:/u/x", ""},  // first entry of the list
        {"%ZLT_LIST%\\sub\\f", true, "C:/u/sub/f", ""},
        {"%ZLT_LIST%", true, "C:/u", ""},
        {"%WSVAR%/f", true, "/ws/dir/f", ""},  // the workspace's variable comes first
        {"%", true, "%", ""},
        {"%ZLT_LIST", true, "%ZLT_LIST", ""},
        {"@engine@/data/t.xml", true, "/libs/engine/data/t.xml", ""},
        {"@ENGINE@/data/t.xml", true, "/libs/engine/data/t.xml", ""},
        {"@winlib@/t.xml", true, "C:/libs/win/t.xml", ""},
        {"@mylib@/data/t.xml", true, "data/t.xml", ""},  // unknown library: prefix dropped
        {"@mylib@x", true, "", ""},
        {"@mylib@", true, "", ""},
        {"@only", true, "@only", ""},
        {"@x%ZLT_LIST%/y", true, "C:/u/y", ""},  // text in front of the variable is dropped
    };
    // The output starts as "stale" so that rows expecting an empty result prove it was really
    // overwritten. The caches are not emptied between rows, so later %ZLT_LIST% rows may be
    // answered from the first one.
    for (const auto& c : cases) {
        std::string expanded = "stale";
        std::string error;
        EXPECT_EQ(expandPathVariables(m_model.get(), c.name, expanded, error), c.ok) << c.name;
        EXPECT_EQ(expanded, c.expanded) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST_F(PathResolution, ExpansionsAreCachedUnderTheirWrittenKeys)
{
    std::string out, error;
    ASSERT_TRUE(expandPathVariables(m_model.get(), "%ZLT_LIST%/a", out, error));
    ASSERT_TRUE(expandPathVariables(m_model.get(), "@Engine@/b", out, error));
    ASSERT_TRUE(expandPathVariables(m_model.get(), "%WSVAR%/c", out, error));
    ASSERT_TRUE(expandPathVariables(m_model.get(), "@mylib@/d", out, error));
    // Four expansions leave two entries: the workspace variable and the unknown library are not
    // stored. The library key is in lower case here, while the library folder cache below keeps
    // the spelling "Engine" as it was written.
    EXPECT_EQ(pathVariableCache, (std::map<std::string, std::string>{
                                     {"%ZLT_LIST%", "C:/u"}, {"@engine@", "/libs/engine"}}));
    EXPECT_EQ(libraryFolderCache,
              (std::map<std::string, std::string>{{"Engine", "/libs/engine"}}));

    // A cached value stays until the cache is emptied (a workspace load does that).
    m_environment.set("ZLT_LIST", "/elsewhere");
    ASSERT_TRUE(expandPathVariables(m_model.get(), "%ZLT_LIST%/a", out, error));
    EXPECT_EQ(out, "C:/u/a");
    pathVariableCache.clear();
    ASSERT_TRUE(expandPathVariables(m_model.get(), "%ZLT_LIST%/a", out, error));
    EXPECT_EQ(out, "/elsewhere/a");
}

TEST_F(PathResolution, LibraryFoldersOfTheWorkspaceAndTheSystemLibraries)
{
    std::string folder;
    EXPECT_TRUE(libraryFolderByName(m_model.get(), "engine", folder));
    EXPECT_EQ(folder, "/libs/engine");
    EXPECT_TRUE(libraryFolderByName(m_model.get(), "WINLIB", folder));
    EXPECT_EQ(folder, "C:/libs/win");
    folder = "untouched";
    EXPECT_FALSE(libraryFolderByName(m_model.get(), "unknown", folder));
    // A failed lookup leaves no entry, so a library that becomes known later is not hidden by an
    // earlier miss.
    EXPECT_EQ(libraryFolderCache.count("unknown"), 0u);

    std::string userData;
    ASSERT_TRUE(m_model->getUserAppDataFolder(userData));
    EXPECT_TRUE(libraryFolderByName(m_model.get(), "SYSTEM_MDL_LIB", folder));
    // The user data folder already ends in a separator, which is why the expected path is joined
    // without one.
    EXPECT_EQ(folder, userData + "SYSTEM_LIBS/SYSTEM_MDL_LIB");
    // Without a manager there is no user data folder and the path starts at "/SYSTEM_LIBS". A
    // different library name from the one above rules out a cached answer.
    EXPECT_TRUE(libraryFolderByName(nullptr, "SYSTEM_EXP_LIB", folder));
    EXPECT_EQ(folder, "/SYSTEM_LIBS/SYSTEM_EXP_LIB");

    // The cache answers before the workspace: a folder once found stays.
    m_model->settings()->workspace("plant").libraries["ENGINE"].dir = "/moved";
    // Repeats the spelling "engine" from the start of the test, since this cache is keyed by the
    // name as passed.
    EXPECT_TRUE(libraryFolderByName(m_model.get(), "engine", folder));
    EXPECT_EQ(folder, "/libs/engine");
}

// The base applies only to names still relative after expansion: @mylib@/d/t shrinks to d/t and
// becomes /out/d/t.xml, while %ZLT_LIST%/x is already absolute and ignores /out. An extension is
// added unless the name already ends in it, regardless of case, so STATE.TXT stays as it is.
TEST_F(PathResolution, ResolvesAgainstBaseFolderAndExtension)
{
    struct {
        const char* name;
        const char* base;
        const char* extension;
        const char* resolved;
    } const cases[] = {
        {"data/x.txt", "C:/out/", "", "C:/out/data/x.txt"},
        {"data/x.txt", "C:/out", "", "C:/out/data/x.txt"},
        {"C:/abs/x.txt", "C:/out", "", "C:/abs/x.txt"},
        {"/abs/x.txt", "/out", "", "/abs/x.txt"},
        {"data\\x", "/out\\", ".txt", "/out/data/x.txt"},
        {"rel", "", "", "rel"},
        {"state", "", ".txt", "state.txt"},
        {"STATE.TXT", "/run", ".txt", "/run/STATE.TXT"},
        {"%ZLT_LIST%/x", "/out", "", "C:/u/x"},
        {"@engine@/d/t.xml", "/out", "", "/libs/engine/d/t.xml"},
        {"@mylib@/d/t", "/out", ".xml", "/out/d/t.xml"},
    };
    for (const auto& c : cases) {
        std::string resolved, error;
        EXPECT_TRUE(resolveFilePath(m_model.get(), 0, c.name, resolved, error, c.base,
                                    c.extension))
            << c.name;
        EXPECT_EQ(resolved, c.resolved) << c.name << " in " << c.base;
        EXPECT_EQ(error, "");
    }
}

// Both conditions are needed, a deck manager and the FMI run mode, and absolute names are left
// alone. The same relative name recurs with different outcomes, so a cache that ignored the
// manager kind or the mode would fail here.
TEST_F(PathResolution, DeckInsideAnFmiInstanceResolvesNextToTheRuntime)
{
    struct {
        bool deck;
        int runMode;
        const char* name;
        bool nextToRuntime;
    } const cases[] = {
        {true, TKI_RUN_MODE_FMI, "data/x.txt", true},
        {true, TKI_RUN_MODE_FMI, "/abs/x.txt", false},
        {true, 4, "data/x.txt", false},
        {false, TKI_RUN_MODE_FMI, "data/x.txt", false},
    };
    for (const auto& c : cases) {
        std::string resolved, error;
        TKI_manager* manager = c.deck ? m_deck.get() : m_model.get();
        EXPECT_TRUE(resolveFilePath(manager, c.runMode, c.name, resolved, error, "", ""));
        EXPECT_EQ(resolved, c.nextToRuntime ? moduleFolder() + c.name : std::string(c.name))
            << c.name << " deck " << c.deck << " mode " << c.runMode;
    }
    // An empty module folder would make the first row expect the plain name, just like the rows
    // that must not be moved, and the test would prove nothing.
    ASSERT_FALSE(moduleFolder().empty());
}

TEST_F(PathResolution, UnknownVariableFailsAndIsNotCached)
{
    std::string resolved, error;
    // On failure the output holds the name with converted slashes, not joined to /out. Because no
    // entry is stored, the identical request succeeds once the variable is set.
    EXPECT_FALSE(resolveFilePath(m_model.get(), 0, "%ZLT_NEW%\\x", resolved, error, "/out", ""));
    EXPECT_EQ(resolved, "%ZLT_NEW%/x");
    EXPECT_EQ(error, "ERROR when trying to expand %ZLT_NEW%. Environment variable not found");
    EXPECT_TRUE(resolvedPathCache.empty());

    m_environment.set("ZLT_NEW", "/now/set");
    error.clear();
    EXPECT_TRUE(resolveFilePath(m_model.get(), 0, "%ZLT_NEW%\\x", resolved, error, "/out", ""));
    EXPECT_EQ(resolved, "/now/set/x");
}

TEST_F(PathResolution, ResolvedPathsAreCachedPerRequest)
{
    std::string resolved, error;
    ASSERT_TRUE(resolveFilePath(m_model.get(), 0, "%ZLT_LIST%/x", resolved, error, "", ""));
    EXPECT_EQ(resolved, "C:/u/x");

    // The same request keeps its first answer after the variable changed, even once the
    // variable cache is emptied.
    m_environment.set("ZLT_LIST", "/changed");
    pathVariableCache.clear();
    // Written with a backslash this time, yet it finds the entry made with '/', so the request is
    // compared after slash conversion. With the variable changed and its cache empty, only the
    // resolved path cache can still give C:/u/x.
    ASSERT_TRUE(resolveFilePath(m_model.get(), 0, "%ZLT_LIST%\\x", resolved, error, "", ""));
    EXPECT_EQ(resolved, "C:/u/x");

    // Every argument that changes the result is part of the request: another base folder,
    // extension or run mode is resolved afresh.
    ASSERT_TRUE(resolveFilePath(m_model.get(), 0, "data/x", resolved, error, "/a", ""));
    EXPECT_EQ(resolved, "/a/data/x");
    ASSERT_TRUE(resolveFilePath(m_model.get(), 0, "data/x", resolved, error, "/b", ""));
    EXPECT_EQ(resolved, "/b/data/x");
    ASSERT_TRUE(resolveFilePath(m_model.get(), 0, "data/x", resolved, error, "/b", ".csv"));
    EXPECT_EQ(resolved, "/b/data/x.csv");
    ASSERT_TRUE(resolveFilePath(m_deck.get(), 0, "data/x", resolved, error, "", ""));
    EXPECT_EQ(resolved, "data/x");
    ASSERT_TRUE(resolveFilePath(m_deck.get(), TKI_RUN_MODE_FMI, "data/x", resolved, error, "",
                                ""));
    EXPECT_EQ(resolved, moduleFolder() + "data/x");
    // Differs from the previous request only in the manager, so the deck's entry must not answer
    // for the model.
    ASSERT_TRUE(resolveFilePath(m_model.get(), TKI_RUN_MODE_FMI, "data/x", resolved, error, "",
                                ""));
    EXPECT_EQ(resolved, "data/x");
}

// This variant returns the path directly and has no error output. A null name or extension counts
// as empty, so a null name with .txt gives just ".txt".
TEST_F(PathResolution, ExpandPathWithExtension)
{
    struct {
        const char* name;
        const char* extension;
        const char* result;
    } const cases[] = {
        {"state", ".txt", "state.txt"},
        {"STATE.TXT", ".txt", "STATE.TXT"},
        {"a.txt", "", "a.txt"},
        {"a\\b", nullptr, "a/b"},
        {nullptr, ".txt", ".txt"},
        {nullptr, nullptr, ""},
        {"@engine@/s", ".csv", "/libs/engine/s.csv"},
        {"%ZLT_HOME%\\s", ".txt", "%ZLT_HOME%/s.txt"},  // a failed expansion is not reported
    };
    // Two rows have a null name, so the failure message substitutes a text for the pointer.
    for (const auto& c : cases)
        EXPECT_EQ(expandPathWithExtension(m_model.get(), c.name, c.extension), c.result)
            << (c.name != nullptr ? c.name : "(null)");
}

// Each upper-case letter becomes '+' and its lower-case form, so Run1 gives +run1 and stays
// distinct from run1 even on file systems that ignore case. The library name is looked up, not
// escaped; an unknown one contributes nothing and the path starts at /experiments.
TEST_F(PathResolution, ExperimentFolderEscapesUpperCaseNames)
{
    EXPECT_EQ(experimentFolderPath(m_model.get(), "ENGINE", "Engine", "Default", "Run1"),
              "/libs/engine/experiments/+engine.+default/+run1/");
    EXPECT_EQ(experimentFolderPath(m_model.get(), "winlib", "pump", "p", "e"),
              "C:/libs/win/experiments/pump.p/e/");
    EXPECT_EQ(experimentFolderPath(m_model.get(), "unknown", "A", "b", "C"),
              "/experiments/+a.b/+c/");
}
