// The settings store: its initial state, clearing the workspace state, and the look-ups of the
// active workspace (libraries, working library, environment variables, settings).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "xml/TKI_settings.h"

namespace {

// Drives the settings store in memory: each test builds its own store with a null manager, writes
// the public records directly and compares what the look-ups return and leave behind. A look-up
// takes the active workspace name from the user configuration and uses it as the key into the
// workspaces map, so tests set that name before asking. The library folder cache and the path
// variable cache are shared state outside the store, so values put there can outlast it. Expected
// paths are arbitrary strings that are only compared, and the helper builds library records that
// differ in nothing but their folder.
t_library lib(const std::string& dir)
{
    return t_library{"ABS", dir, "1.0"};
}

TEST(SettingsStore, StartsEmptyAndEmptiesTheLibraryFolderCache)
{
    // Both caches are filled before the store exists, so the checks below show what construction
    // itself does to them: the first is emptied, the second is left alone.
    libraryFolderCache["LIB"] = "/somewhere";
    pathVariableCache["%X%"] = "kept";
    TKI_settings settings(nullptr);

    EXPECT_TRUE(libraryFolderCache.empty());
    EXPECT_EQ(pathVariableCache.count("%X%"), 1u);  // emptied only by loading a workspace
    EXPECT_EQ(settings.manager, nullptr);
    EXPECT_TRUE(settings.userConfigIsXml);
    EXPECT_TRUE(settings.userConfigPath.empty());
    EXPECT_TRUE(settings.librariesPath.empty());
    EXPECT_TRUE(settings.workspaces.empty());
    EXPECT_FALSE(settings.saving);
    EXPECT_FALSE(settings.userConfigLoaded);
    EXPECT_FALSE(settings.workspaceLoaded);
    EXPECT_EQ(settings.userConfigBytes, nullptr);
    EXPECT_EQ(settings.userConfigByteCount, 0u);
    EXPECT_EQ(settings.userConfig.workspaceFileTime, 0);
    EXPECT_TRUE(settings.userConfig.variables.empty());
    EXPECT_TRUE(settings.userDataFolder.empty());
    // Construction leaves this cache alone, so the entry is removed by hand to keep it out of
    // later tests in the same process.
    pathVariableCache.clear();
}

TEST(SettingsStore, ClearWorkspacesKeepsTheUserPartOfTheConfiguration)
{
    TKI_settings settings(nullptr);
    settings.userConfig.kind = "userconfig";
    settings.userConfig.version = "1.1";
    settings.userConfig.activeWorkspaceName = "plant";
    settings.userConfig.activeWorkspaceFile = "/ws/plant.wsp.xml";
    settings.userConfig.workingLib = "PUMPS";
    settings.userConfig.workspaceFileTime = 1234;
    settings.userConfig.variables["ACTIVE_LOG"] = "TRUE";
    settings.librariesPath = "/libs";
    settings.workspace("plant").libraries["PUMPS"] = lib("/p");
    settings.saving = true;
    settings.lastError = "old";
    settings.userConfigLoaded = true;
    settings.workspaceLoaded = true;
    // Filled after construction, which empties the cache too; an earlier entry would be gone
    // before the call under test.
    libraryFolderCache["PUMPS"] = "/p";

    // Everything above was given a non-default value, so each check below can tell a reset field
    // from a kept one. The workspace records, the active name, file and time, the libraries path,
    // the saving flag and the last error go; the kind, version, working library, variables and
    // both loaded flags stay.
    settings.clearWorkspaces();

    EXPECT_TRUE(libraryFolderCache.empty());
    EXPECT_TRUE(settings.userConfig.activeWorkspaceName.empty());
    EXPECT_TRUE(settings.userConfig.activeWorkspaceFile.empty());
    EXPECT_EQ(settings.userConfig.workspaceFileTime, 0);
    EXPECT_TRUE(settings.librariesPath.empty());
    EXPECT_TRUE(settings.workspaces.empty());
    EXPECT_FALSE(settings.saving);
    EXPECT_TRUE(settings.lastError.empty());

    EXPECT_EQ(settings.userConfig.kind, "userconfig");
    EXPECT_EQ(settings.userConfig.version, "1.1");
    EXPECT_EQ(settings.userConfig.workingLib, "PUMPS");
    EXPECT_EQ(settings.userConfig.variables.at("ACTIVE_LOG"), "TRUE");
    EXPECT_TRUE(settings.userConfigLoaded);
    EXPECT_TRUE(settings.workspaceLoaded);
}

TEST(SettingsStore, DestructionEmptiesTheLibraryFolderCache)
{
    {
        // The inner scope ends the store's life before the check. The entry is added after
        // construction, so only the destructor can have removed it.
        TKI_settings settings(nullptr);
        libraryFolderCache["LIB"] = "/lib";
    }
    EXPECT_TRUE(libraryFolderCache.empty());
}

TEST(SettingsStore, RecordsAndVariablesAreMadeOnDemand)
{
    TKI_settings settings(nullptr);
    t_workspace& created = settings.workspace("new");
    EXPECT_EQ(settings.workspaces.size(), 1u);
    EXPECT_TRUE(created.libraries.empty());
    EXPECT_TRUE(created.file.empty());

    // Naming a workspace that has no record creates one, as workspace() does.
    settings.setLibrariesPath("other", "/libs");
    EXPECT_EQ(settings.workspaces.at("other").librariesPath, "/libs");
    EXPECT_TRUE(settings.librariesPath.empty());  // the store's own is set by activation

    // A record separate from the store's own shows that the variable goes into the argument, and
    // that a second write to the same name replaces the first.
    t_userConfig record;
    settings.setUserConfigVariable(record, "A", "1");
    settings.setUserConfigVariable(record, "A", "2");
    EXPECT_EQ(record.variables.at("A"), "2");
    EXPECT_TRUE(settings.userConfig.variables.empty());
}

TEST(SettingsStoreLookups, LibraryPathAsksForTheUpperCaseName)
{
    TKI_settings settings(nullptr);
    settings.userConfig.activeWorkspaceName = "plant";
    t_workspace& ws = settings.workspace("plant");
    // Two keys that differ only in case have different folders, so the result reveals which was
    // used. Asking for "lib" gives the upper folder, so the exact lower-case key is not preferred.
    ws.libraries["LIB"] = lib("C:/libs/upper");
    ws.libraries["lib"] = lib("C:/libs/lower");
    // The key holds the bytes C3 84 and the request below holds C3 A4, the upper and lower case of
    // one letter in UTF-8. Upper-casing ASCII letters alone would leave A4 and miss the entry.
    ws.libraries["B\xC3\x84R"] = lib("rel/b\xC3\xA4r");
    settings.workspace("other").libraries["OTHER"] = lib("/other");

    struct Case {
        const char* asked;
        const char* expected;
    };
    const Case cases[] = {
        {"lib", "C:/libs/upper"},  {"LIB", "C:/libs/upper"}, {"Lib", "C:/libs/upper"},
        {"b\xC3\xA4r", "rel/b\xC3\xA4r"},  // upper-cased as UTF-8, not byte by byte
        {"other", ""},                       // another workspace's library
        {"missing", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings.libraryPath(c.asked), c.expected) << c.asked;
}

TEST(SettingsStoreLookups, LookupsOfAnUnknownActiveWorkspaceInsertAnEmptyRecord)
{
    TKI_settings settings(nullptr);
    settings.userConfig.activeWorkspaceName = "ghost";
    // The look-up succeeds with an empty path, yet leaves a "ghost" record behind. Code that
    // counts or walks the workspaces sees that record afterwards.
    EXPECT_EQ(settings.libraryPath("X"), "");
    EXPECT_EQ(settings.workspaces.count("ghost"), 1u);
    EXPECT_TRUE(settings.environmentVars().empty());
    EXPECT_EQ(settings.getWorkingLib(), "");
}

// The stored order is walked first: C is taken, GONE is skipped, A is taken and the second C is
// skipped. The libraries still missing, B and D, then follow by name, giving C, A, B, D.
TEST(SettingsStoreLookups, GetWksLibsListsStoredOrderThenNameOrder)
{
    TKI_settings settings(nullptr);
    settings.userConfig.activeWorkspaceName = "plant";
    t_workspace& ws = settings.workspace("plant");
    for (const char* name : {"D", "A", "C", "B"})
        ws.libraries[name] = lib(std::string("/") + name);
    // Names that are no library, and repeats, are skipped.
    ws.libraryOrder = {"C", "GONE", "A", "C"};

    // Stale contents show that both outputs are replaced, not added to.
    std::set<std::string> names{"stale"};
    std::vector<std::string> order{"stale"};
    t_workspace copy;
    EXPECT_TRUE(settings.getWksLibs(names, order, &copy));
    EXPECT_EQ(names, (std::set<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(order, (std::vector<std::string>{"C", "A", "B", "D"}));
    // The stored order is completed with the names appended in the second pass.
    EXPECT_EQ(settings.workspaces.at("plant").libraryOrder,
              (std::vector<std::string>{"C", "GONE", "A", "C", "B", "D"}));
    // The copy is the record as it was found.
    EXPECT_EQ(copy.libraries.size(), 4u);
    // Four entries here against six in the store: the copy is taken before B and D are appended.
    EXPECT_EQ(copy.libraryOrder, (std::vector<std::string>{"C", "GONE", "A", "C"}));

    // A second call gives the same order from the completed list.
    EXPECT_TRUE(settings.getWksLibs(names, order));
    EXPECT_EQ(order, (std::vector<std::string>{"C", "A", "B", "D"}));
}

// Covers an empty active name and a name without a record. The call returns true in both cases, so
// a caller must look at the emptied outputs and not at the result. The library under "other" shows
// that no other workspace is used instead.
TEST(SettingsStoreLookups, GetWksLibsWithoutActiveRecordGivesNothing)
{
    for (const char* active : {"", "absent"}) {
        TKI_settings settings(nullptr);
        settings.userConfig.activeWorkspaceName = active;
        settings.workspace("other").libraries["X"] = lib("/x");
        std::set<std::string> names{"stale"};
        std::vector<std::string> order{"stale"};
        EXPECT_TRUE(settings.getWksLibs(names, order));
        EXPECT_TRUE(names.empty());
        EXPECT_TRUE(order.empty());
        EXPECT_EQ(settings.workspaces.count(active), 0u) << "no record is inserted";
    }
}

TEST(SettingsStoreLookups, GetWorkingLibChoosesAndStoresTheWorkingLibrary)
{
    struct Case {
        const char* workspaceLib;
        const char* userLib;
        std::vector<const char*> libraries;
        const char* expected;
    };
    // Neither PUMPS nor USER is among the libraries listed in its row, so a configured name is
    // returned without being checked against them. Listing B before A shows that the last choice
    // goes by name and not by insertion.
    const Case cases[] = {
        {"PUMPS", "USER", {"B", "A"}, "PUMPS"},  // the workspace's own comes first
        {"", "USER", {"B", "A"}, "USER"},        // then the user's
        {"", "", {"B", "A"}, "A"},               // then the first library by name
        {"", "", {}, ""},                        // nothing to choose
    };
    for (const Case& c : cases) {
        TKI_settings settings(nullptr);
        settings.userConfig.activeWorkspaceName = "plant";
        settings.userConfig.workingLib = c.userLib;
        t_workspace& ws = settings.workspace("plant");
        ws.workingLib = c.workspaceLib;
        for (const char* name : c.libraries)
            ws.libraries[name] = lib("/x");
        EXPECT_EQ(settings.getWorkingLib(), c.expected);
        // In the second and third rows this field was empty before the call, so the look-up also
        // writes its choice into the workspace record.
        EXPECT_EQ(settings.workspaces.at("plant").workingLib, c.expected) << "stored";
        EXPECT_EQ(settings.userConfig.workingLib, c.userLib) << "the user's is not changed";
    }
}

TEST(SettingsStoreLookups, EnvironmentVariablesBelongToTheActiveWorkspace)
{
    TKI_settings settings(nullptr);
    settings.userConfig.activeWorkspaceName = "plant";
    EXPECT_EQ(settings.getEnvironmentVarsAsString(), "");

    EXPECT_TRUE(settings.setEnvironmentVar("B", "2", true));
    // The third argument is false here and true in the other calls; the result is true either way,
    // and the value is replaced by the next call.
    EXPECT_TRUE(settings.setEnvironmentVar("A", "old", false));
    EXPECT_TRUE(settings.setEnvironmentVar("A", "1", true));  // replaces
    // B was set before A, so the text is ordered by name, with one space between the pairs and
    // none at the end.
    EXPECT_EQ(settings.getEnvironmentVarsAsString(), "A=1 B=2");
    EXPECT_EQ(settings.environmentVars().size(), 2u);
    EXPECT_EQ(settings.workspaces.at("plant").environment.at("A"), "1");

    std::string value = "stale";
    EXPECT_TRUE(settings.environmentVar("B", value));
    EXPECT_EQ(value, "2");
    // A failed look-up clears the output, so the "2" from the previous call does not survive.
    EXPECT_FALSE(settings.environmentVar("C", value));
    EXPECT_EQ(value, "");

    EXPECT_TRUE(settings.delEnvironmentVar("B"));
    // Deleting a name that is no longer there reports false, which tells a removal from a call
    // that changed nothing.
    EXPECT_FALSE(settings.delEnvironmentVar("B"));
    EXPECT_EQ(settings.getEnvironmentVarsAsString(), "A=1");

    // Another workspace's variables are not seen.
    settings.userConfig.activeWorkspaceName = "other";
    EXPECT_FALSE(settings.environmentVar("A", value));
    EXPECT_EQ(settings.getEnvironmentVarsAsString(), "");
    // The map is returned by reference, so writing through it changes the active workspace's
    // record. A variable with an empty value is still listed, as "Z=".
    settings.environmentVars()["Z"] = "";
    EXPECT_EQ(settings.getEnvironmentVarsAsString(), "Z=");
}

TEST(SettingsStoreLookups, SettingsAndActiveWorkspaceComeFromTheUserConfiguration)
{
    TKI_settings settings(nullptr);
    settings.userConfig.variables["FATAL_ACTION"] = "EXIT";
    settings.userConfig.variables["EMPTY"] = "";
    settings.userConfig.activeWorkspaceName = "plant";
    settings.userConfig.activeWorkspaceFile = "/ws/plant.wsp.xml";

    EXPECT_EQ(settings.getSetting("FATAL_ACTION"), "EXIT");
    EXPECT_EQ(settings.getSetting("fatal_action"), "");  // names are exact
    // An empty setting and a missing one give the same result, so the return value alone cannot
    // tell them apart.
    EXPECT_EQ(settings.getSetting("EMPTY"), "");
    EXPECT_EQ(settings.getSetting("MISSING"), "");
    // Asking for a missing setting does not add it, unlike the workspace look-ups that insert an
    // empty record.
    EXPECT_EQ(settings.userConfig.variables.count("MISSING"), 0u);
    EXPECT_EQ(settings.activeWorkspaceName(), "plant");
    EXPECT_EQ(settings.activeWorkspaceFile(), "/ws/plant.wsp.xml");
}

}  // namespace
