// The "#SET" text form of the user configuration: the statements and the word rules, with
// line feeds and with carriage return + line feed, long lines, and a file that cannot be opened.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TKI_userConfigFixture.h"
#include "core/TKI_manager.h"
#include "test_support.h"
#include "xml/TKI_settings.h"

namespace {

using testsupport::runCommand;
using testsupport::shellQuote;
using testsupport::writeFile;

// Writes plain-text configuration files into a temporary configuration folder and checks what a
// settings store makes of them. The tests fill config.txt or config_ktext.txt, take a store from
// makeStore() and read the file through readTextConfig() or loadUserConfig(). Variables are
// compared as whole maps and workspaces as one flattened string, so a missing or surplus entry
// fails the same check as a wrong one. The last test puts a socket in place of the file to follow
// a failed opening through both calls.
const char* const kUser = "ktext";

// The workspaces of a store, one per line: "name|workingLib|lib=dir@version,...".
std::string describeWorkspaces(const TKI_settings& store)
{
    std::string text;
    for (const auto& ws : store.workspaces) {
        text += ws.first + "|" + ws.second.workingLib + "|";
        // Reset for each workspace, so that its library list starts without a comma. A workspace X
        // with working library LIB and no libraries gives "X|LIB|" and a line feed.
        bool first = true;
        for (const auto& library : ws.second.libraries) {
            if (!first)
                text += ",";
            first = false;
            text += library.first + "=" + library.second.dir + "@" + library.second.version;
        }
        text += "\n";
    }
    return text;
}

class TextConfigTest : public UserConfigFixture {
protected:
    TextConfigTest() : UserConfigFixture(kUser)
    {
        // configFolder_ is joined without a separator, so it has to end in a slash.
        ownText_ = configFolder_ + "config_" + kUser + ".txt";
        sharedText_ = configFolder_ + "config.txt";
    }

    // A path that exists but cannot be opened, even by root: a Unix socket.
    void makeUnopenable(const std::string& path)
    {
        // The path must contain a slash. The script changes into the folder and binds the bare
        // name, because a Unix socket address holds only about a hundred bytes and a temporary
        // path can be longer.
        const std::string folder = path.substr(0, path.rfind('/'));
        const std::string name = path.substr(path.rfind('/') + 1);
        const std::string script = "import os, socket\nos.chdir(" + pyQuote(folder) +
                                   ")\nsocket.socket(socket.AF_UNIX).bind(" + pyQuote(name) +
                                   ")\n";
        // The lone dash makes Python take its program from standard input, so the script needs no
        // shell quoting. A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(runCommand(std::string(testsupport::debianPython()) + " -", script).exitCode,
                  0);
    }

    // Nothing is escaped, so the text must hold no single quote and no backslash.
    static std::string pyQuote(const std::string& text) { return "'" + text + "'"; }

    std::string ownText_;
    std::string sharedText_;
};

TEST_F(TextConfigTest, StatementsAndWordRules)
{
    // A line of exactly 999 bytes (no line end) is read whole; what follows it on the same line
    // is read as a line of its own.
    const std::string setA = "#SET A ";
    // "#SET A " has 7 bytes and 992 x follow, 999 in all. The rest begins with its own #SET, so
    // the cut shows as a second variable named SPLIT.
    const std::string longLine =
        setA + std::string(999 - setA.size(), 'x') + "#SET SPLIT after the first 999 bytes";
    // A line of 998 bytes and its line feed fit the buffer.
    const std::string setC = "#SET C ";
    // 7 bytes and 991 y make 998. With a carriage return and line feed the line takes 1000 bytes,
    // and the value must still be the 991 y alone.
    const std::string fullLine = setC + std::string(998 - setC.size(), 'y');

    struct Row {
        const char* name;
        std::vector<std::string> lines;
        std::map<std::string, std::string> variables;
        std::string activeWorkspace;
        std::string workspaces;  // as describeWorkspaces gives them
    };
    // A library declared in this form gets version 0.0. In the working-library row "W A B" has a
    // word too many and "V" one too few; neither leaves even an empty workspace behind, so X
    // stands alone.
    const Row rows[] = {
        {"first definition wins", {"#SET A 1", "#SET A 2"}, {{"A", "1"}}, "", ""},
        {"name only gives an empty value", {"#SET A"}, {{"A", ""}}, "", ""},
        {"blanks and tabs inside a value become one blank",
         {"  #SET   A  x \t  y   ", "\t#SET B\t1"},
         {{"A", "x y"}, {"B", "1"}},
         "",
         ""},
        {"quotes stay part of the words", {"#SET Q \"a   b\""}, {{"Q", "\"a b\""}}, "", ""},
        {"keywords are exact", {"#set A 1", "SET B 2", "#Set C 3", "#SETX D 4"}, {}, "", ""},
        {"lone keywords and empty lines", {"#SET", "", "   ", "#ACTIVE_WORKSPACE"}, {}, "", ""},
        {"active workspace ignores further words", {"#ACTIVE_WORKSPACE plant more words"}, {},
         "plant", ""},
        {"library needs a folder", {"#WORKSPACE_LIBRARY_PATH W L"}, {}, "", ""},
        {"library folder rebuilt from its words",
         {"#WORKSPACE_LIBRARY_PATH W L C:/my   libs/L", "#WORKSPACE_LIBRARY_PATH W M /opt/m"},
         {},
         "",
         "W||L=C:/my libs/L@0.0,M=/opt/m@0.0\n"},
        {"working library needs exactly three words",
         {"#WORKSPACE_WORKING_LIB W A B", "#WORKSPACE_WORKING_LIB V",
          "#WORKSPACE_WORKING_LIB X LIB"},
         {},
         "",
         "X|LIB|\n"},
        {"workspace list is ignored", {"#WORKSPACES_LIST W X Y"}, {}, "", ""},
        {"a long line is read in pieces",
         {longLine},
         {{"A", std::string(999 - setA.size(), 'x')}, {"SPLIT", "after the first 999 bytes"}},
         "",
         ""},
        {"a line that fits the buffer", {fullLine}, {{"C", std::string(998 - setC.size(), 'y')}},
         "", ""},
    };

    for (const char* lineEnd : {"\n", "\r\n"}) {
        for (const Row& row : rows) {
            // lineEnd[1] is the terminating zero for "\n" and the line feed for "\r\n".
            SCOPED_TRACE(std::string(row.name) + (lineEnd[1] ? " (CRLF)" : " (LF)"));
            std::string content;
            for (const std::string& line : row.lines)
                content += line + lineEnd;
            writeFile(sharedText_, content);

            // A new store for each row keeps the state of the row before out of the whole-map
            // comparisons.
            std::unique_ptr<TKI_settings> store = makeStore();
            EXPECT_TRUE(store->readTextConfig());
            EXPECT_EQ(store->userConfigPath, sharedText_);
            EXPECT_FALSE(store->userConfigIsXml);
            EXPECT_EQ(store->userConfig.variables, row.variables);
            EXPECT_EQ(store->userConfig.activeWorkspaceName, row.activeWorkspace);
            EXPECT_EQ(describeWorkspaces(*store), row.workspaces);
            for (const auto& ws : store->workspaces) {
                // describeWorkspaces leaves dirType out, so it is checked here, though only for
                // being filled.
                for (const auto& library : ws.second.libraries)
                    EXPECT_FALSE(library.second.dirType.empty()) << library.first;
            }
        }
    }
}

TEST_F(TextConfigTest, LoadedTextConfigurationGetsTheDefaults)
{
    // Both files exist, so the empty SHARED below shows that the shared file is not merged into
    // the user's own.
    writeFile(sharedText_, "#SET SHARED 1\n");
    writeFile(ownText_, "#SET ACTIVE_LOG TRUE\r\n#SET OWN mine\r\n#ACTIVE_WORKSPACE plant\r\n");

    std::unique_ptr<TKI_settings> store = makeStore();
    ASSERT_TRUE(store->loadUserConfig()) << store->lastError;
    EXPECT_EQ(store->userConfigPath, ownText_);  // the user's own file comes first
    EXPECT_EQ(store->getSetting("OWN"), "mine");
    EXPECT_EQ(store->getSetting("SHARED"), "");
    EXPECT_EQ(store->getSetting("ACTIVE_LOG"), "TRUE");
    // Neither file sets ACTIVE_TRACE; the value comes from the built-in defaults.
    EXPECT_EQ(store->getSetting("ACTIVE_TRACE"), "TRUE");
    EXPECT_EQ(store->activeWorkspaceName(), "plant");
}

TEST_F(TextConfigTest, FileThatCannotBeOpened)
{
    // Nothing to read at all.
    std::unique_ptr<TKI_settings> store = makeStore();
    // With no file the call returns false without throwing. The socket made next does exist, so
    // the search settles on it and only the opening fails.
    EXPECT_FALSE(store->readTextConfig());

    makeUnopenable(sharedText_);
    const std::string printed = "ERROR, Cannot find configuration file " + sharedText_ + "\n";

    // A model's store: the reader reports and throws; loadUserConfig turns it into a failure.
    testing::internal::CaptureStdout();
    // Without this flag a call that throws nothing would skip the checks in the handler and pass
    // unnoticed.
    bool thrown = false;
    try {
        store->readTextConfig();
    } catch (const char* message) {
        thrown = true;
        EXPECT_STREQ(message, "Cannot find configuration file");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), printed);
    EXPECT_TRUE(thrown);

    testing::internal::CaptureStdout();
    // The same failure without an exception: the thrown text arrives in lastError, and the printed
    // line stays the same.
    EXPECT_FALSE(store->loadUserConfig());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), printed);
    EXPECT_EQ(store->lastError, "Cannot find configuration file");
    EXPECT_FALSE(store->userConfigLoaded);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(store->loadUserConfig());  // and again: not remembered as loaded
    // Ends the capture, since Google Test allows only one at a time; the text itself is not
    // compared.
    testing::internal::GetCapturedStdout();

    // A deck's store only reports.
    std::unique_ptr<TKI_manager> deckManager = makeManager(true);
    // Declared after its manager, so the store is destroyed first and its manager pointer stays
    // valid.
    TKI_settings deckStore(deckManager.get());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(deckStore.readTextConfig());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), printed);
}

}  // namespace
