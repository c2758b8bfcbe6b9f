/*
 * Checks how a function library turns file names into paths, finds the working folder, lists
 * workspace libraries and records the input files of a deck. The fixture joins a test model, the
 * settings of its manager and a library. The tests then call the library's own methods or the
 * static forms that take an object. Path results depend on the workspace variables, the process
 * environment and the manager's destination path. Registered files are read back through a free
 * function, not through the model.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "../core/INTEG_testModel.h"
#include "../core/TKI_environmentGuard.h"
#include "core/INTEG_topClass.h"
#include "core/TKI_files.h"
#include "core/TKI_manager.h"
#include "core/TKI_pathText.h"
#include "core/TKI_usedInputFiles.h"
#include "kernel/INTEG_functions.h"
#include "test_support.h"
#include "xml/TKI_settings.h"

namespace {

// A model whose settings are already loaded (nothing is read from disk) with an active
// workspace "paths" that defines one variable and two libraries. Path answers are cached for the
// whole process, so every test uses names of its own.
class IntegFunctionsPathLookup : public ::testing::Test {
protected:
    // Names the two variables that tests change through the guard. ZELINT_PATHS_TEST_WS is not
    // among them because it is defined in the workspace only.
    IntegFunctionsPathLookup() : m_environment({"ZELINT_PATHS_TEST_LIST", "ZELINT_PATHS_TEST_NONE"})
    {
        TKI_settings* settings = m_model.manager()->settings();
        settings->userConfigLoaded = true;
        settings->userConfig.activeWorkspaceName = "paths";
        // The name must match activeWorkspaceName, or the variable and the libraries would belong
        // to a workspace that is not active.
        t_workspace& workspace = settings->workspace("paths");
        workspace.environment["ZELINT_PATHS_TEST_WS"] = "/ws/folder";
        workspace.libraries["PUMPS"] = t_library{"ABS", "/libs/pumps", "1.0"};
        workspace.libraries["VALVES"] = t_library{"ABS", "/libs/valves", "1.0"};
        m_model.manager()->errors_setDestinationPath("/run/dest/");
        // The library starts with a null pointer and gets its model only here; tests that need a
        // library without a model build their own.
        m_library.setMainModelPtr(&m_model);
    }

    TestEnvironmentGuard m_environment;
    TestMathModel m_model;
    // Declared after the model it points to, so it is destroyed first.
    INTEG_functions m_library{nullptr};
};

}  // namespace

TEST_F(IntegFunctionsPathLookup, StaticExpandFilePathWithoutObjectOnlyTurnsTheSeparators)
{
    // Without an object there is no destination folder to put in front, so the name stays
    // relative.
    EXPECT_EQ(INTEG_functions::expandFilePath(nullptr, "data\\maps\\fan.map"), "data/maps/fan.map");
}

TEST_F(IntegFunctionsPathLookup, ExpandFilePathResolvesThroughTheModelsManager)
{
    // Of the two folders split by the semicolon, only the first appears in the expected path.
    m_environment.set("ZELINT_PATHS_TEST_LIST", "/env/first;/env/second");
    struct Case {
        const char* name;
        const char* path;
    };
    // In order: a relative name goes under the destination folder, an absolute one is kept, then
    // one variable comes from the workspace and one from the environment.
    const Case cases[] = {
        {"expand\\relative\\pump.tab", "/run/dest/expand/relative/pump.tab"},
        {"/abs/expand/valve.tab", "/abs/expand/valve.tab"},
        {"%ZELINT_PATHS_TEST_WS%/expand_ws.tab", "/ws/folder/expand_ws.tab"},
        {"%ZELINT_PATHS_TEST_LIST%\\expand_env.tab", "/env/first/expand_env.tab"},
    };
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_library.expandFilePath(c.name), c.path);
    }
    // The static form lends the object to a function library for the call.
    EXPECT_EQ(INTEG_functions::expandFilePath(&m_model, "expand/static.tab"),
              "/run/dest/expand/static.tab");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(IntegFunctionsPathLookup, UnknownVariableIsReportedOnStandardOutput)
{
    m_environment.set("ZELINT_PATHS_TEST_NONE", nullptr);
    testing::internal::CaptureStdout();
    const std::string path = m_library.expandFilePath("%ZELINT_PATHS_TEST_NONE%\\lost.tab");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR 244, cannot open file %ZELINT_PATHS_TEST_NONE%/lost.tab\n");
    // An unresolved name comes back with its percent signs and no destination folder in front, but
    // with its separators turned.
    EXPECT_EQ(path, "%ZELINT_PATHS_TEST_NONE%/lost.tab");
}

TEST_F(IntegFunctionsPathLookup, WorkingDirIsTheDestinationFolderElseTheCurrentOne)
{
    // The separators are turned and a closing slash is added, so C:\out becomes C:/out/.
    m_model.manager()->errors_setDestinationPath("C:\\out");
    EXPECT_EQ(m_library.getWorkingDir(), "C:/out/");
    EXPECT_EQ(INTEG_functions::getWorkingDir(&m_model), "C:/out/");

    m_model.manager()->errors_setDestinationPath("");
    std::string current = getCurrentDir() + "/";
    normalizePathSeparators(current, true);
    EXPECT_EQ(m_library.getWorkingDir(), current);
    // A library without a model uses the current folder too, so the two agree only while the
    // destination path is empty.
    INTEG_functions alone(nullptr);
    EXPECT_EQ(alone.getWorkingDir(), m_library.getWorkingDir());
}

TEST_F(IntegFunctionsPathLookup, JoinName)
{
    EXPECT_EQ(m_library.joinName("", "x"), "x");
    EXPECT_EQ(m_library.joinName("a.b", "x"), "a.b.x");
}

TEST_F(IntegFunctionsPathLookup, WorkspaceLibrariesOfTheModel)
{
    // The stale entry shows that the set is replaced, not added to.
    std::set<std::string> libraries{"stale"};
    EXPECT_TRUE(m_library.getWksLibs(libraries));
    EXPECT_EQ(libraries, (std::set<std::string>{"PUMPS", "VALVES"}));

    libraries = {"stale"};
    EXPECT_TRUE(INTEG_functions::getWksLibs(&m_model, libraries));
    EXPECT_EQ(libraries.size(), 2u);

    // A refused call must still empty the set, so callers never see old names.
    libraries = {"stale"};
    EXPECT_FALSE(INTEG_functions::getWksLibs(nullptr, libraries));
    EXPECT_TRUE(libraries.empty());
    INTEG_topClass withoutManager;
    libraries = {"stale"};
    EXPECT_FALSE(INTEG_functions::getWksLibs(&withoutManager, libraries));
    EXPECT_TRUE(libraries.empty());
}

TEST_F(IntegFunctionsPathLookup, DeckRegisterFileRecordsAndWarnsOnlyOutsideADeck)
{
    testsupport::TempDir folder;
    const std::string existing = folder.file("present.tab");
    testsupport::writeFile(existing, "1 2 3\n");
    const std::string missing = folder.file("absent.tab");

    EXPECT_FALSE(m_library.deckIsEnabled());
    // Returns true for the present and the absent file alike; only the model's results tell them
    // apart.
    EXPECT_TRUE(m_library.deckRegisterFile(existing));
    EXPECT_TRUE(m_model.results.empty());
    EXPECT_TRUE(m_library.deckRegisterFile(missing));
    ASSERT_EQ(m_model.results.size(), 1u);
    EXPECT_EQ(m_model.results[0].severity, 7);
    EXPECT_EQ(m_model.results[0].code, 242);
    EXPECT_EQ(m_model.results[0].message,
              "Warning: deckRegisterFile(), file identifier to register not found in disk: \"" +
                  missing + "\"\n");

    // The registry key is the name as it was passed in.
    const auto entry = usedInputFileRegistry().find(missing);
    ASSERT_NE(entry, usedInputFileRegistry().end());
    EXPECT_EQ(entry->second.path, missing);
    EXPECT_TRUE(m_library.deckIsPublicMapTable(missing));

    // A deck never warns.
    m_model.deck = true;
    EXPECT_TRUE(m_library.deckIsEnabled());
    EXPECT_TRUE(m_library.deckRegisterFile(folder.file("also_absent.tab")));
    // The one result is the earlier warning for absent.tab.
    EXPECT_EQ(m_model.results.size(), 1u);

    // Without a main model the name is registered and nothing is reported.
    INTEG_functions alone(nullptr);
    EXPECT_FALSE(alone.deckIsEnabled());
    EXPECT_TRUE(alone.deckRegisterFile("relative/none.tab"));
    EXPECT_NE(usedInputFileRegistry().find("relative/none.tab"), usedInputFileRegistry().end());
}

TEST_F(IntegFunctionsPathLookup, PublicFilesAreTheRegisteredOnesThatAreNotSpecial)
{
    registerUsedInputFile("public/map.tab", "/data/public/map.tab");
    registerUsedInputFile("public/special.tab", "/data/public/special.tab");
    // The flag is what makes a registered file special and so not public.
    usedInputFileRegistry()["public/special.tab"].flag = true;

    EXPECT_TRUE(m_library.deckIsPublicMapTable("public/map.tab"));
    EXPECT_FALSE(m_library.deckIsPublicMapTable("public/special.tab"));
    EXPECT_FALSE(m_library.deckIsPublicMapTable("public/unknown.tab"));
    // Without a model even a registered, unflagged file is not public.
    INTEG_functions alone(nullptr);
    EXPECT_FALSE(alone.deckIsPublicMapTable("public/map.tab"));
}
