// The user configuration file: the order in which the candidates are searched, loading once with
// the built-in defaults, the messages of failed reads, the conversion of the older form, the
// written XML form, the change check, the working-library trigger and the start-up sequence.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TKI_userConfigFixture.h"
#include "core/TKI_files.h"
#include "core/TKI_manager.h"
#include "test_support.h"
#include "xml/TKI_settings.h"
#include "xml/TKI_settingsExpFile.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::shellQuote;
using testsupport::writeFile;

// Follows the user configuration from the search for its file through reading, defaults and
// conversion to the saved XML. Tests put files at some of five candidate paths, call the store and
// compare its fields, its messages or the file it wrote. Written files are also read with xmllint,
// so an escaping mistake shows even if the store's own reader would accept it. Once loaded, a
// store does not read its file again, so tests make a further store to see what a later run would
// find. A save succeeds only after a load, which is why the saving tests begin with one.
const char* const kUser = "ktester";
const std::string kFixtures = std::string(TEST_DATA_DIR) + "/userconfig/";
// Saved files are compared with this byte for byte, so it has to match the declaration the store
// writes.
const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";

// The value an XPath expression gives for a file, as xmllint prints it.
std::string xpath(const std::string& path, const std::string& expression)
{
    // Both arguments are quoted for the shell: expressions contain brackets and quotes, and one
    // test uses a file name with a blank and an ampersand.
    const testsupport::CommandResult result =
        runCommand("xmllint --xpath " + shellQuote(expression) + " " + shellQuote(path));
    EXPECT_EQ(result.exitCode, 0) << expression;
    std::string text = result.output;
    // At most one line feed is removed, the one that ends the printed result. The test for empty
    // text comes first because back() on an empty string is undefined.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

bool xmllintAccepts(const std::string& path)
{
    // The exit code is zero when the file is well-formed; no schema is involved.
    return runCommand("xmllint --noout " + shellQuote(path) + " 2>&1").exitCode == 0;
}

void removeEntry(const std::string& path)
{
    // The r option also removes a candidate that was made as a folder, and f accepts a path that
    // does not exist, so callers need not check first.
    runCommand("rm -rf " + shellQuote(path));
}

// Gives each test a store and the five paths at which a configuration may lie. The base class has
// set up configFolder_ and manager_ before this constructor uses them.
class UserConfigFileTest : public UserConfigFixture {
protected:
    UserConfigFileTest() : UserConfigFixture(kUser)
    {
        // The store is made before any file exists. Tests can still write their files afterwards,
        // because the search takes place when the configuration is loaded.
        store_ = makeStore();
        // The order is the search order, and the tables below refer to it by number: 1 and 2
        // belong to the user, 3 and 4 are shared, 5 lies in the installation. Odd numbers are XML,
        // even ones text.
        candidates_ = {
            configFolder_ + "config_" + kUser + ".cnf.xml",
            configFolder_ + "config_" + kUser + ".txt",
            configFolder_ + "config.cnf.xml",
            configFolder_ + "config.txt",
            TKI_manager::installationDir(manager_.get()) + "/config/config.cnf.xml",
        };
    }

    // The path of candidate 1 to 5.
    const std::string& candidate(int number) const { return candidates_[number - 1]; }

    // A "userconfig" 1.1 document with these elements.
    static std::string currentForm(const std::string& body)
    {
        // The body has to bring its own indentation and line feeds. An empty body gives a valid
        // document without elements, enough where a test only needs a load to succeed.
        return kHeader + "<userconfig version=\"1.1\">\n" + body + "</userconfig>\n";
    }

    std::unique_ptr<TKI_settings> store_;
    std::vector<std::string> candidates_;
};

TEST_F(UserConfigFileTest, CandidatesAreSearchedInOrder)
{
    struct Row {
        std::vector<int> existing;  // candidates present as files
        int folderCandidate;        // a candidate present as a folder (0: none)
        int expected;
        bool expectedXml;
        bool expectedFound;
    };
    // The last two rows show that a folder at a candidate's path is passed over. When nothing is
    // found, the path is still set, to candidate 5, and only the flag tells that no file is there.
    const Row rows[] = {
        {{1, 2, 3, 4, 5}, 0, 1, true, true},
        {{2, 3, 4, 5}, 0, 2, false, true},
        {{3, 4}, 0, 3, true, true},
        {{4, 5}, 0, 4, false, true},
        {{2, 3}, 0, 2, false, true},
        {{1, 4}, 0, 1, true, true},
        {{5}, 0, 5, true, true},
        {{}, 0, 5, true, false},
        {{3}, 1, 3, true, true},
        {{}, 4, 5, true, false},
    };
    for (const Row& row : rows) {
        // Everything from the row before has to go first, including a folder, which writeFile
        // could not replace with a file.
        for (int number = 1; number <= 5; ++number)
            removeEntry(candidate(number));
        // The content "x" is no valid configuration; that is enough here because locating a file
        // does not parse it.
        for (int number : row.existing)
            writeFile(candidate(number), "x");
        if (row.folderCandidate != 0)
            runCommand("mkdir -p " + shellQuote(candidate(row.folderCandidate)));

        std::unique_ptr<TKI_settings> store = makeStore();
        // The argument works both ways. Passed as true it asks for a search and returns whether a
        // file was found; passed as false it asks for the path to write to and stays false.
        bool found = true;
        store->locateUserConfig(found);
        SCOPED_TRACE("expected candidate " + std::to_string(row.expected));
        EXPECT_EQ(store->userConfigPath, candidate(row.expected));
        EXPECT_EQ(store->userConfigIsXml, row.expectedXml);
        EXPECT_EQ(found, row.expectedFound);

        // Write mode always names the user's own XML file.
        bool search = false;
        // Set to the wrong value first, so the check below shows that the call itself sets it,
        // also in rows where the search had ended at an XML file.
        store->userConfigIsXml = false;
        store->locateUserConfig(search);
        EXPECT_EQ(store->userConfigPath, candidate(1));
        EXPECT_TRUE(store->userConfigIsXml);
        EXPECT_FALSE(search);
    }
}

TEST_F(UserConfigFileTest, LoadWithoutAnyCandidateFails)
{
    EXPECT_FALSE(store_->loadUserConfig());
    // The path stays at the last candidate after a failed search, so the message names that one
    // although all five were missing.
    EXPECT_EQ(store_->lastError, "User configuration file " + candidate(5) + " not found");
    EXPECT_EQ(store_->userConfigPath, candidate(5));
    EXPECT_FALSE(store_->userConfigLoaded);
}

TEST_F(UserConfigFileTest, InstallationFileIsTheFallback)
{
    // No other candidate exists, so the value can only come from the installation's file.
    writeFile(candidate(5), currentForm(" <setVariable name=\"FROM\" value=\"install\"/>\n"));
    EXPECT_TRUE(store_->loadUserConfig());
    EXPECT_EQ(store_->userConfigPath, candidate(5));
    EXPECT_EQ(store_->getSetting("FROM"), "install");
}

TEST_F(UserConfigFileTest, DefaultsFillOnlyTheNamesTheFileLeftOut)
{
    writeFile(candidate(3), currentForm(" <setVariable name=\"ACTIVE_LOG\" value=\"\"/>\n"
                                        " <setVariable name=\"ACTIVE_WARN\" value=\"FALSE\"/>\n"
                                        " <setVariable name=\"OWN\" value=\"mine\"/>\n"));
    ASSERT_TRUE(store_->loadUserConfig()) << store_->lastError;
    EXPECT_TRUE(store_->userConfigLoaded);
    EXPECT_EQ(store_->userConfig.kind, "userconfig");
    EXPECT_EQ(store_->userConfig.version, "1.1");

    // Every built-in default, except where the file set the name (even to an empty value).
    TKI_settingsExpFile defaults;
    // Taking the expected values from the defaults table itself avoids a second list here. Only
    // the count is fixed, so adding or removing a default means changing the 12.
    defaults.init();
    ASSERT_EQ(defaults.settings.size(), 12u);
    std::map<std::string, std::string> expected = defaults.settings;
    expected["ACTIVE_WARN"] = "FALSE";
    expected["ACTIVE_LOG"] = "";
    expected["OWN"] = "mine";
    // Comparing the whole map also catches a name that should not be there.
    EXPECT_EQ(store_->userConfig.variables, expected);

    // Loaded once per store: a later change of the file is not seen.
    writeFile(candidate(3), currentForm(" <setVariable name=\"OWN\" value=\"changed\"/>\n"));
    EXPECT_TRUE(store_->loadUserConfig());
    EXPECT_EQ(store_->getSetting("OWN"), "mine");
}

TEST_F(UserConfigFileTest, DeckAndStoreWithoutManagerReadNothing)
{
    // The file is valid and first in the search order, so the empty results below cannot come from
    // a failed search.
    writeFile(candidate(1), currentForm(" <setVariable name=\"OWN\" value=\"mine\"/>\n"));

    manager_ = makeManager(true);
    std::unique_ptr<TKI_settings> deckStore = makeStore();
    // For a deck, true means only that there was nothing to do: userConfigLoaded stays false and
    // not even the defaults are filled in.
    EXPECT_TRUE(deckStore->loadUserConfig());
    EXPECT_FALSE(deckStore->userConfigLoaded);
    EXPECT_TRUE(deckStore->userConfigPath.empty());  // not even looked for
    EXPECT_TRUE(deckStore->userConfig.variables.empty());
    EXPECT_EQ(deckStore->getSetting("ACTIVE_WARN"), "");
    EXPECT_TRUE(deckStore->lastError.empty());

    // Without a manager the load fails but leaves no text, so a caller cannot count on a message
    // after every false.
    TKI_settings orphan(nullptr);
    EXPECT_FALSE(orphan.loadUserConfig());
    EXPECT_TRUE(orphan.lastError.empty());
    EXPECT_TRUE(orphan.userConfig.variables.empty());
}

TEST_F(UserConfigFileTest, FailedReadIsNotTakenForALoadedConfiguration)
{
    // The file exists, so the search succeeds and it is the parsing that fails. That gives "Cannot
    // read" instead of "not found".
    writeFile(candidate(1), "this is not XML");
    const std::string message = "Cannot read user configuration file " + candidate(1);

    EXPECT_FALSE(store_->loadUserConfig());
    EXPECT_EQ(store_->lastError, message);
    EXPECT_FALSE(store_->userConfigLoaded);
    // The same unchanged file fails again instead of passing for loaded.
    EXPECT_FALSE(store_->loadUserConfig());
    EXPECT_EQ(store_->lastError, message);
    // The defaults are missing too. A failed read fills them in only when the store already held
    // variables, as the next test shows.
    EXPECT_TRUE(store_->userConfig.variables.empty());

    // The same store recovers once the file is readable; an earlier failure does not block later
    // loads.
    writeFile(candidate(1), currentForm(" <setVariable name=\"OWN\" value=\"mine\"/>\n"));
    EXPECT_TRUE(store_->loadUserConfig()) << store_->lastError;
    EXPECT_EQ(store_->getSetting("OWN"), "mine");
}

TEST_F(UserConfigFileTest, FailedReadWithKnownVariablesStillLoadsTheDefaults)
{
    writeFile(candidate(1), "this is not XML");
    // This entry is the only difference from the test before, and it changes the outcome: the
    // store then counts as loaded although its file could not be read.
    store_->userConfig.variables["EARLY"] = "1";

    // The return value and the flag disagree here. The call reports the failed read, while
    // userConfigLoaded is true and the defaults stand beside EARLY.
    EXPECT_FALSE(store_->loadUserConfig());
    EXPECT_EQ(store_->lastError, "Cannot read user configuration file " + candidate(1));
    EXPECT_TRUE(store_->userConfigLoaded);
    EXPECT_EQ(store_->getSetting("EARLY"), "1");
    EXPECT_EQ(store_->getSetting("SETTING_SIM_DETECT_RANGE_VIOLATION"), "SEV_WARNING");
    // The file is still not XML. The call succeeds because the store already counts as loaded and
    // does not read again.
    EXPECT_TRUE(store_->loadUserConfig());
}

TEST_F(UserConfigFileTest, ReadUserConfigXmlExplainsWhyAFileIsRefused)
{
    struct Row {
        const char* name;
        std::string content;  // empty: no file
        std::string expectedDetail;
        bool exactDetail;  // false: expectedDetail is a part of the detail
    };
    // The version decides which message is given. Under the root userconfig, 1.0 is refused with a
    // note that 1.1 is needed, while 1.2 goes on to the reader of the older form, so the complaint
    // is about the root name 'simuConfig'. For the older form the version has to be exactly 1.0;
    // even 1.0.1 is refused.
    const Row rows[] = {
        {"current form with an older minor version",
         kHeader + "<userconfig version=\"1.0\">\n</userconfig>\n",
         "XML file version is 1.0 and it should be 1.1\n", true},
        {"current form with a newer minor version tries the older form",
         kHeader + "<userconfig version=\"1.2\">\n</userconfig>\n", "should be 'simuConfig'",
         false},
        {"older form with a patch version",
         kHeader + "<simuConfig version=\"1.0.1\">\n</simuConfig>\n",
         "XML file version is 1.0.1 and it should be 1.0\n", true},
        {"another root", kHeader + "<workspace version=\"1.3\">\n</workspace>\n",
         "should be 'simuConfig'", false},
        {"variable without value",
         currentForm(" <setVariable name=\"A\" value=\"1\"/>\n <setVariable name=\"B\"/>\n"),
         "Attribute \"value\" not found", false},
    };
    const std::string path = configFolder_ + "refused.cnf.xml";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(path, row.content);
        // Record and error text are new for each row, but store_ is shared, so anything a refused
        // file left in it would still be there in later rows.
        t_userConfig record;
        std::string error;
        store_->userConfig.variables["KEEP"] = "kept";
        EXPECT_FALSE(store_->readUserConfigXml(path, record, error));
        const std::string prefix = "User configuration file \"" + path + "\" is not valid.\n";
        // Where the detail is only partly known, the prefix and the telling words are checked
        // apart.
        if (row.exactDetail) {
            EXPECT_EQ(error, prefix + row.expectedDetail);
        } else {
            EXPECT_THAT(error, StartsWith(prefix));
            EXPECT_THAT(error, HasSubstr(row.expectedDetail));
        }
        // A refused file leaves the store's configuration as it was.
        EXPECT_EQ(store_->getSetting("KEEP"), "kept");
        // The last row holds a complete A with value 1 before the faulty B. The empty result shows
        // that a refused file is not taken over in part.
        EXPECT_EQ(store_->getSetting("A"), "");
    }

    t_userConfig record;
    // Filled beforehand to show that the message replaces earlier text and is not appended to it.
    std::string error = "earlier text";
    const std::string missing = configFolder_ + "missing.cnf.xml";
    EXPECT_FALSE(store_->readUserConfigXml(missing, record, error));
    EXPECT_EQ(error, "User configuration file \"" + missing + "\" not found");
}

TEST_F(UserConfigFileTest, OlderFormIsRewrittenInTheCurrentForm)
{
    // The older form lies at the shared path, so the converted file at candidate 1 is a new one
    // and nothing needs to be kept aside.
    writeFile(candidate(3), readFile(kFixtures + "legacy_simuConfig.cnf.xml"));
    writeFile(configFolder_ + "plant.wsp.xml", readFile(kFixtures + "plant.wsp.xml"));

    ASSERT_TRUE(store_->loadUserConfig()) << store_->lastError;
    // The converting store goes on describing what it read, simuConfig 1.0, although the file it
    // wrote is already a userconfig 1.1.
    EXPECT_EQ(store_->userConfig.kind, "simuConfig");
    EXPECT_EQ(store_->userConfig.version, "1.0");
    EXPECT_EQ(store_->librariesPath, "/opt/sim/libs");
    // The libraries path has a field of its own and must not show up among the variables as well.
    EXPECT_EQ(store_->userConfig.variables.count("DEFAULT_LIBRARIES_PATH"), 0u);

    // The user's own file now holds the current form, and the original stays untouched.
    const std::string written = candidate(1);
    ASSERT_TRUE(fileExists(written));
    EXPECT_TRUE(xmllintAccepts(written)) << readFile(written);
    EXPECT_EQ(readFile(candidate(3)), readFile(kFixtures + "legacy_simuConfig.cnf.xml"));
    EXPECT_EQ(xpath(written, "name(/*)"), "userconfig");
    EXPECT_EQ(xpath(written, "string(/userconfig/@version)"), "1.1");
    EXPECT_EQ(xpath(written, "string(/userconfig/workspace_active/@path)"),
              configFolder_ + "plant.wsp.xml");
    EXPECT_EQ(xpath(written, "string(/userconfig/workspace_active/@workingLib)"), "PUMP");
    // xmllint resolves the entities, so getting the plain text back shows that quotes, ampersand
    // and angle brackets were escaped correctly in the file.
    EXPECT_EQ(xpath(written, "string(/userconfig/setVariable[@name='QUOTED']/@value)"),
              "say \"hi\" & <bye>");

    // The next store reads the converted file.
    std::unique_ptr<TKI_settings> next = makeStore();
    ASSERT_TRUE(next->loadUserConfig()) << next->lastError;
    // Candidate 3 still exists, but the converted file comes before it in the search, so the
    // conversion is not repeated.
    EXPECT_EQ(next->userConfigPath, written);
    EXPECT_EQ(next->userConfig.kind, "userconfig");
    EXPECT_EQ(next->activeWorkspaceName(), "plant");
    EXPECT_EQ(next->userConfig.workingLib, "PUMP");
    EXPECT_EQ(next->getSetting("QUOTED"), "say \"hi\" & <bye>");
    EXPECT_EQ(next->getSetting("FATAL_ACTION"), "continue");
}

TEST_F(UserConfigFileTest, OlderFormInTheUsersOwnFileIsKeptBesideIt)
{
    // The conversion rewrites the user's own file: what the current form cannot hold (the
    // libraries path, inline settings of the older form) must survive in a copy.
    const std::string legacy = readFile(kFixtures + "legacy_simuConfig.cnf.xml");
    writeFile(candidate(1), legacy);
    writeFile(configFolder_ + "plant.wsp.xml", readFile(kFixtures + "plant.wsp.xml"));
    // A copy of an earlier conversion is never overwritten.
    writeFile(candidate(1) + ".legacy", "an earlier copy");
    const std::string logFolder = temp_.file("run");
    // The log has to be active before the load, since the conversion reports the kept copy while
    // loading.
    manager_->errors_setLogIsActive(true, logFolder);

    ASSERT_TRUE(store_->loadUserConfig()) << store_->lastError;
    EXPECT_EQ(store_->userConfig.kind, "simuConfig");
    EXPECT_EQ(readFile(candidate(1) + ".legacy"), "an earlier copy");
    // The plain ".legacy" name is taken, so the copy gets the first free number.
    const std::string copy = candidate(1) + ".legacy.1";
    EXPECT_EQ(readFile(copy), legacy);
    // The copy holds the old bytes while the file under its usual name is already converted, so
    // the copy must have been made before the rewrite.
    EXPECT_EQ(xpath(candidate(1), "name(/*)"), "userconfig");

    // The log says where the older file went.
    manager_->errors_close();
    // Read only after errors_close(), so that the page is complete on disk.
    const std::string page = readFile(logFolder + "/simulation.log.html");
    EXPECT_THAT(page, HasSubstr("<p>User configuration file " + candidate(1) +
                                " is in an older form; kept as " + copy +
                                " before its conversion</p>"));

    // A second conversion takes the next free name.
    writeFile(candidate(1), legacy);
    std::unique_ptr<TKI_settings> next = makeStore();
    ASSERT_TRUE(next->loadUserConfig()) << next->lastError;
    // ".legacy" and ".legacy.1" are both in use by now, which makes 2 the next number.
    EXPECT_EQ(readFile(candidate(1) + ".legacy.2"), legacy);
}

TEST_F(UserConfigFileTest, WorkspaceActivatedWhileTheOlderFormIsRead)
{
    // Without a workspace name the older form activates the workspace file during the read;
    // resolving its libraries looks up settings of the store that is still loading.
    writeFile(configFolder_ + "plant.wsp.xml", readFile(kFixtures + "plant.wsp.xml"));
    writeFile(candidate(3), kHeader +
                                "<simuConfig version=\"1.0\">\n"
                                " <workspace_active path=\"plant.wsp.xml\"/>\n"
                                " <setVariable name=\"OWN\" value=\"mine\"/>\n"
                                "</simuConfig>\n");

    // The load has to cope with being asked for settings before it has finished; the checks below
    // show that workspace, variables and defaults are all in place afterwards.
    ASSERT_TRUE(store_->loadUserConfig()) << store_->lastError;
    EXPECT_EQ(store_->userConfig.kind, "simuConfig");
    EXPECT_EQ(store_->activeWorkspaceName(), "plant");
    // The configuration gave only the relative path "plant.wsp.xml", and the file lies in the
    // configuration folder. This library path shows that it was found there and its content read.
    EXPECT_EQ(store_->libraryPath("PUMP"), "/opt/sim/libs/pump");
    EXPECT_EQ(store_->getSetting("OWN"), "mine");
    EXPECT_EQ(store_->getSetting("ACTIVE_TRACE"), "TRUE");
}

TEST_F(UserConfigFileTest, SavedFileHasOneElementPerLine)
{
    writeFile(candidate(3), currentForm(""));
    ASSERT_TRUE(store_->loadUserConfig()) << store_->lastError;
    // The assignment replaces the whole map, defaults included, so just two variables are written.
    // They are given as B, A and come out as A, B because std::map sorts by name.
    store_->userConfig.variables = {{"B", "2"}, {"A", "1"}};
    store_->userConfig.activeWorkspaceFile = "/work/plant.wsp.xml";
    store_->userConfig.workingLib = "PUMP";

    ASSERT_TRUE(store_->saveUserConfig());
    EXPECT_FALSE(store_->saving);
    // Loaded from the shared candidate 3 but saved to candidate 1: a save moves the store to the
    // user's own file.
    EXPECT_EQ(store_->userConfigPath, candidate(1));
    // An exact comparison, so indentation, attribute order and the final line feed are all part of
    // the expected form.
    EXPECT_EQ(readFile(candidate(1)),
              kHeader +
                  "<userconfig version=\"1.1\">\n"
                  " <workspace_active path=\"/work/plant.wsp.xml\" workingLib=\"PUMP\"/>\n"
                  " <setVariable name=\"A\" value=\"1\"/>\n"
                  " <setVariable name=\"B\" value=\"2\"/>\n"
                  "</userconfig>\n");
}

TEST_F(UserConfigFileTest, ValuesWithMarkupCharactersReadBackUnchanged)
{
    const std::string workspaceFile = configFolder_ + "r&d 'plant'.wsp.xml";
    writeFile(workspaceFile, readFile(kFixtures + "plant.wsp.xml"));
    writeFile(candidate(3), currentForm(""));
    ASSERT_TRUE(store_->loadUserConfig()) << store_->lastError;

    // The last value only looks like entities. If its ampersands were not escaped in turn, "&lt;"
    // would read back as "<" and "&#38;" as "&".
    const std::map<std::string, std::string> special = {
        {"Q&A", "say \"hi\""},
        {"TAGS", "<a href=\"x\">&amp;</a>"},
        {"MIXED", "a\"b&c<d>e'f"},
        {"ENTITY_TEXT", "&lt; stays &#38; literal"},
    };
    for (const auto& entry : special)
        store_->userConfig.variables[entry.first] = entry.second;
    store_->userConfig.activeWorkspaceFile = workspaceFile;
    store_->userConfig.workingLib = "LIB \"<&>\"";
    ASSERT_TRUE(store_->saveUserConfig());

    const std::string written = candidate(1);
    ASSERT_TRUE(xmllintAccepts(written)) << readFile(written);
    int position = 0;
    for (const auto& entry : store_->userConfig.variables) {
        // Counted before the skip, because the defaults are elements of the file too. XPath
        // positions start at 1 and the file follows the map's order, so the counter finds the
        // right element. Selecting by position also lets the name be checked, not just the value.
        ++position;
        if (special.count(entry.first) == 0)
            continue;
        const std::string element = "/userconfig/setVariable[" + std::to_string(position) + "]";
        EXPECT_EQ(xpath(written, "string(" + element + "/@name)"), entry.first);
        EXPECT_EQ(xpath(written, "string(" + element + "/@value)"), entry.second);
    }
    EXPECT_EQ(xpath(written, "string(/userconfig/workspace_active/@path)"), workspaceFile);
    EXPECT_EQ(xpath(written, "string(/userconfig/workspace_active/@workingLib)"),
              "LIB \"<&>\"");

    std::unique_ptr<TKI_settings> next = makeStore();
    ASSERT_TRUE(next->loadUserConfig()) << next->lastError;
    // Covers the defaults as well as the special values, since both were saved.
    EXPECT_EQ(next->userConfig.variables, store_->userConfig.variables);
    EXPECT_EQ(next->activeWorkspaceFile(), workspaceFile);
    // The content is the same plant fixture as in the other tests, so this name comes from the
    // file name without ".wsp.xml".
    EXPECT_EQ(next->activeWorkspaceName(), "r&d 'plant'");
    EXPECT_EQ(next->userConfig.workingLib, "LIB \"<&>\"");
}

TEST_F(UserConfigFileTest, ValueEndingInABackslashSurvivesASave)
{
    // A Windows folder ends in a backslash; written before the closing quote it would escape it,
    // and the whole file would no longer read.
    writeFile(candidate(2), "#SET DATA_DIR C:\\exp\\\n#SET TWO \\\\\n#SET AFTER x\n");
    ASSERT_TRUE(store_->loadUserConfig()) << store_->lastError;
    // The text reader must have kept the final backslash, otherwise the save below would not be
    // tested with one.
    ASSERT_EQ(store_->getSetting("DATA_DIR"), "C:\\exp\\");
    writeFile(configFolder_ + "plant.wsp.xml", readFile(kFixtures + "plant.wsp.xml"));
    store_->userConfig.activeWorkspaceFile = configFolder_ + "plant.wsp.xml";
    // The working library is written as an attribute of another element than the variables, so the
    // final backslash is tried there too.
    store_->userConfig.workingLib = "LIB\\";
    ASSERT_TRUE(store_->saveUserConfig());
    // (Outside XML tools read the line feed that ends such a value as a blank.)
    EXPECT_TRUE(xmllintAccepts(candidate(1))) << readFile(candidate(1));

    std::unique_ptr<TKI_settings> next = makeStore();
    ASSERT_TRUE(next->loadUserConfig()) << next->lastError;
    // The text file at candidate 2 is still present. This check makes sure that the values below
    // come from the saved XML and not from the text again.
    EXPECT_EQ(next->userConfigPath, candidate(1));
    EXPECT_EQ(next->userConfig.variables, store_->userConfig.variables);
    // Four characters in the source stand for the two backslashes of the text file; neither may be
    // lost or doubled.
    EXPECT_EQ(next->getSetting("TWO"), "\\\\");
    EXPECT_EQ(next->getSetting("AFTER"), "x");
    EXPECT_EQ(next->userConfig.workingLib, "LIB\\");
}

TEST_F(UserConfigFileTest, SaveBeforeLoadWritesNothing)
{
    store_->userConfig.variables["A"] = "1";
    // Refused because nothing was loaded, even though the store holds a variable. The path is set
    // to candidate 1 all the same, so the path alone does not tell that a file was written.
    EXPECT_FALSE(store_->saveUserConfig());
    EXPECT_FALSE(store_->saving);
    EXPECT_EQ(store_->userConfigPath, candidate(1));
    EXPECT_FALSE(fileExists(candidate(1)));
}

TEST_F(UserConfigFileTest, ChangeCheckComparesTheWholeFile)
{
    const std::string path = candidate(1);
    // userConfigChanged() compares the file with its cached bytes and then keeps the new ones, so
    // asking changes the answer: after a change the first call gives true and the next one false.
    writeFile(path, "abcdef");
    EXPECT_TRUE(store_->userConfigChanged());   // nothing cached yet
    EXPECT_FALSE(store_->userConfigChanged());  // same bytes
    writeFile(path, "abcdef");                  // written again, same bytes
    EXPECT_FALSE(store_->userConfigChanged());
    writeFile(path, "abcdeF");  // same size, last byte differs
    EXPECT_TRUE(store_->userConfigChanged());
    EXPECT_FALSE(store_->userConfigChanged());
    writeFile(path, std::string(10000, 'z'));  // several read pieces
    EXPECT_TRUE(store_->userConfigChanged());
    EXPECT_EQ(store_->userConfigByteCount, 10000u);
    std::string almost(10000, 'z');
    // The size stays at 10000 and the first 9000 bytes are equal, so comparing sizes or only the
    // beginning would miss this change.
    almost[9000] = 'y';
    writeFile(path, almost);
    EXPECT_TRUE(store_->userConfigChanged());
    EXPECT_FALSE(store_->userConfigChanged());

    writeFile(path, "");  // an empty file keeps no copy
    EXPECT_TRUE(store_->userConfigChanged());
    EXPECT_TRUE(store_->userConfigChanged());
    // With no copy kept there is nothing to compare with, which is why an empty file counts as
    // changed at every call here.
    EXPECT_EQ(store_->userConfigByteCount, 0u);

    writeFile(path, "abc");
    EXPECT_TRUE(store_->userConfigChanged());
    removeEntry(path);  // nothing to open: no change, the copy stays
    EXPECT_FALSE(store_->userConfigChanged());
    // The three cached bytes outlive the removed file, so writing the same "abc" again below
    // counts as no change.
    EXPECT_EQ(store_->userConfigByteCount, 3u);
    writeFile(path, "abc");
    EXPECT_FALSE(store_->userConfigChanged());
}

TEST_F(UserConfigFileTest, OnlyTheTestWorkingLibraryWritesTheFile)
{
    // Loading from the shared file leaves candidate 1 absent, so its existence shows below whether
    // a save took place.
    writeFile(candidate(3), currentForm(""));
    ASSERT_TRUE(store_->loadUserConfig()) << store_->lastError;

    // An ordinary name updates both the configuration and the active workspace, but only in
    // memory.
    store_->setWorkingLib("PUMP");
    EXPECT_EQ(store_->userConfig.workingLib, "PUMP");
    EXPECT_EQ(store_->activeWorkspace().workingLib, "PUMP");
    EXPECT_FALSE(fileExists(candidate(1)));

    store_->setWorkingLib("SW_TESTS_TARNIX");
    ASSERT_TRUE(fileExists(candidate(1)));
    EXPECT_EQ(xpath(candidate(1), "string(/userconfig/workspace_active/@workingLib)"),
              "SW_TESTS_TARNIX");

    // Choosing it again changes nothing and writes nothing.
    removeEntry(candidate(1));
    // The file was just removed, so a save triggered by this call would bring it back.
    store_->setWorkingLib("SW_TESTS_TARNIX");
    EXPECT_FALSE(fileExists(candidate(1)));
    // A name that only starts like it is an ordinary library.
    store_->setWorkingLib("SW_TESTS_TARNIX2");
    EXPECT_FALSE(fileExists(candidate(1)));
}

TEST_F(UserConfigFileTest, StartUpLoadsTheConfigurationThenItsWorkspace)
{
    const std::string plant = configFolder_ + "plant.wsp.xml";
    const std::string broken = configFolder_ + "broken.wsp.xml";
    writeFile(plant, readFile(kFixtures + "plant.wsp.xml"));
    writeFile(broken, readFile(kFixtures + "broken.wsp.xml"));

    // Two results are expected for each row: whether the configuration was read and whether the
    // whole sequence succeeded. They differ for the broken workspace, where the configuration is
    // read but the result is false.
    struct Row {
        const char* name;
        std::string config;  // content of candidate 3; empty: no file
        bool expectedRead;
        bool expectedResult;
        const char* expectedWorkspace;
    };
    const Row rows[] = {
        {"no configuration", "", false, false, ""},
        {"no active workspace", currentForm(""), true, true, ""},
        {"active workspace",
         currentForm(" <workspace_active path=\"plant.wsp.xml\" workingLib=\"PUMP\"/>\n"), true,
         true, "plant"},
        {"broken workspace", currentForm(" <workspace_active path=\"broken.wsp.xml\"/>\n"),
         true, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this the first row would still pass, but a file from one row could otherwise
        // serve the next.
        removeEntry(candidate(3));
        if (!row.config.empty())
            writeFile(candidate(3), row.config);
        std::unique_ptr<TKI_settings> store = makeStore();
        // Starts as false, so the rows that expect true show that the call sets it.
        bool read = false;
        std::string error;
        EXPECT_EQ(store->runStartUpSequence(read, error), row.expectedResult) << error;
        EXPECT_EQ(read, row.expectedRead);
        // An active workspace is not required for success: the second row returns true with
        // workspaceLoaded still false.
        EXPECT_EQ(store->workspaceLoaded, std::string(row.expectedWorkspace) == "plant");
        if (std::string(row.expectedWorkspace) == "plant") {
            EXPECT_EQ(store->activeWorkspaceName(), "plant");
            EXPECT_EQ(store->libraryPath("PUMP"), "/opt/sim/libs/pump");
            std::string tools;
            // The variable comes from the workspace file and not from the configuration, which in
            // this row holds only the workspace element.
            EXPECT_TRUE(store->environmentVar("TOOLS", tools));
            EXPECT_EQ(tools, "/opt/tools");
        }
        // A message is required only where the configuration was read and its workspace then
        // failed.
        if (row.expectedRead && !row.expectedResult) {
            EXPECT_FALSE(error.empty());
        }
    }
}

}  // namespace
