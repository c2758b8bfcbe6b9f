// Contents of the XML user configuration: both forms read into the configuration record and
// the store, relative workspace paths, the missing-workspace warning and the inline workspaces
// of the older form.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "TKI_settingsStoreFixture.h"
#include "test_support.h"
#include "xml/TKI_settings.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// A test passes XML as text; parse() loads it into document_, and the reader for the chosen form
// walks the root and fills record_ and store_. The configuration file itself is not needed on
// disk, but workspace files named in the XML are, so tests that want them found copy a fixture
// into place first.
class SettingsUserConfigXmlTest : public SettingsStoreFixture {
protected:
    SettingsUserConfigXmlTest()
    {
        // No file is needed at this path. It is set because the missing-workspace warning quotes
        // it.
        store_->userConfigPath = "/users/me/config_me.cnf.xml";
        EXPECT_TRUE(store_->getConfigFolder(configFolder_));
        EXPECT_FALSE(configFolder_.empty());
    }

    // Parses the text and hands its root to the reader of that form.
    bool read11(const std::string& body, std::string& error)
    {
        // The short circuit matters: when the text does not parse, the reader is not called with a
        // root from a failed load.
        return parse(body) && store_->readUserConfig_1_1(document_.getRoot(), record_, error);
    }
    bool read10(const std::string& body, const std::string& activeName, std::string& error)
    {
        return parse(body) &&
               store_->readUserConfig_1_0(document_.getRoot(), activeName, record_, error);
    }

    std::string workspaceFixture(const std::string& fixture, const std::string& path)
    {
        // Returns the target path so that a caller can create the file and keep its name in one
        // expression.
        writeFile(path, readFile(std::string(TEST_DATA_DIR) + "/workspaces/" + fixture));
        return path;
    }

    std::string configFolder_;
    // Held as a member so that the parsed tree outlives the reader that walks it. The next read11
    // or read10 loads new text into the same object.
    TKI_xmlWrapper document_;
    // Neither read11 nor read10 resets this record. A test that reads twice must assign a fresh
    // t_userConfig in between, or values of the first reading could pass for results of the
    // second.
    t_userConfig record_;

private:
    bool parse(const std::string& body)
    {
        std::string errors;
        const bool ok = document_.loadString(kHeader + body, "", "", errors);
        // A non-fatal check, because ASSERT macros cannot be used in a function that returns a
        // value. The parser's text goes into the test output and the caller sees false.
        EXPECT_TRUE(ok) << errors;
        return ok;
    }
};

TEST_F(SettingsUserConfigXmlTest, CurrentFormReadsActiveWorkspaceAndVariables)
{
    // The file has to exist under the configuration folder, or the reader would take the
    // missing-workspace path and replace the name and library by a warning.
    workspaceFixture("plant_1_3.wsp.xml", configFolder_ + "plant.wsp.xml");
    std::string error;
    ASSERT_TRUE(read11("<userconfig version=\"1.1\">\n"
                       " <workspace_active path=\"plant.wsp.xml\" workingLib=\"PUMP\"/>\n"
                       " <other name=\"A\" value=\"1\"/>\n"
                       " <setVariable name=\"ACTIVE_LOG\" value=\"TRUE\"/>\n"
                       " <setVariable name=\"SEP\" value=\"a &amp; &quot;b&quot;\"/>\n"
                       " <setVariable name=\"ACTIVE_LOG\" value=\"FALSE\"/>\n"
                       "</userconfig>\n",
                       error))
        << error;
    EXPECT_EQ(error, "");
    // A relative path is taken in the configuration folder; the workspace itself is not read.
    EXPECT_EQ(record_.activeWorkspaceFile, configFolder_ + "plant.wsp.xml");
    // The name is the file name without its ending: "plant.wsp.xml" less the eight characters of
    // ".wsp.xml" leaves "plant".
    EXPECT_EQ(record_.activeWorkspaceName, "plant");
    EXPECT_EQ(record_.workingLib, "PUMP");
    // ACTIVE_LOG is set twice and the later value wins. The entities in SEP arrive decoded, and
    // the unknown element "other" leaves no trace.
    EXPECT_EQ(record_.variables, (std::map<std::string, std::string>{
                                     {"ACTIVE_LOG", "FALSE"}, {"SEP", "a & \"b\""}}));
    EXPECT_TRUE(store_->workspaces.empty());

    // An absolute path is kept; the ending is recognised whatever its case.
    const std::string absolute = workspaceFixture("plant_1_1.wsp.xml", temp_.file("Rig.WSP.XML"));
    // With a fresh record the empty workingLib checked below is a result of this reading, not a
    // leftover to be confused with PUMP from the first one.
    record_ = t_userConfig();
    ASSERT_TRUE(read11("<userconfig version=\"1.1\">\n"
                       " <workspace_active path=\"" + absolute + "\"/>\n"
                       "</userconfig>\n",
                       error));
    EXPECT_EQ(record_.activeWorkspaceFile, absolute);
    EXPECT_EQ(record_.activeWorkspaceName, "Rig");
    EXPECT_EQ(record_.workingLib, "");
}

TEST_F(SettingsUserConfigXmlTest, CurrentFormWarnsAboutAMissingWorkspaceFile)
{
    // Four pieces of old state are planted here: a workspace, the active name, the libraries path
    // and a cached library folder. Each must be gone after the warning, so a reader that clears
    // just some of them fails.
    store_->workspace("old").librariesPath = "C:/old";
    store_->userConfig.activeWorkspaceName = "old";
    store_->librariesPath = "C:/old";
    libraryFolderCache["OLD"] = "C:/old/lib";

    // Attribute messages before the element are replaced by the warning; the reading goes on.
    std::string error = "earlier message\n";
    ASSERT_TRUE(read11("<userconfig version=\"1.1\">\n"
                       " <setVariable name=\"BEFORE\" value=\"1\"/>\n"
                       " <workspace_active path=\"nothere.wsp.xml\" workingLib=\"PUMP\"/>\n"
                       " <setVariable name=\"AFTER\" value=\"2\"/>\n"
                       "</userconfig>\n",
                       error));
    EXPECT_EQ(error,
              "WARNING: no valid active workspace is defined in /users/me/config_me.cnf.xml");
    // The element does carry workingLib="PUMP", but without a usable workspace the library is not
    // taken over.
    EXPECT_EQ(record_.workingLib, "");
    EXPECT_EQ(record_.activeWorkspaceName, "");
    // The resolved path is kept even though no file is there; the name and the working library are
    // what stay empty.
    EXPECT_EQ(record_.activeWorkspaceFile, configFolder_ + "nothere.wsp.xml");
    EXPECT_EQ(record_.variables,
              (std::map<std::string, std::string>{{"AFTER", "2"}, {"BEFORE", "1"}}));
    // The store's workspace state is cleared.
    EXPECT_TRUE(store_->workspaces.empty());
    EXPECT_EQ(store_->userConfig.activeWorkspaceName, "");
    EXPECT_EQ(store_->librariesPath, "");
    EXPECT_TRUE(libraryFolderCache.empty());

    // Also when the path is missing altogether, and when the error text is the store's own.
    record_ = t_userConfig();
    // The error argument is here the same object as store_->lastError. The warning therefore has
    // to survive whatever the reader does to the store while it clears the workspace state.
    ASSERT_TRUE(read11("<userconfig version=\"1.1\">\n <workspace_active workingLib=\"X\"/>\n"
                       "</userconfig>\n",
                       store_->lastError));
    EXPECT_EQ(store_->lastError,
              "WARNING: no valid active workspace is defined in /users/me/config_me.cnf.xml");
    // A missing path gives an empty file name, not the bare configuration folder that joining the
    // folder with nothing would give.
    EXPECT_EQ(record_.activeWorkspaceFile, "");
}

TEST_F(SettingsUserConfigXmlTest, MissingRequiredAttributesStopTheReading)
{
    struct Case {
        const char* what;
        std::string body;
        // Selects the reader: true runs read10, false runs read11.
        bool legacy;
        std::string error;
    };
    // In each body variable A is read before the faulty element, so the record must end as exactly
    // {A: 1}. In the first case C follows the fault, and its absence shows that the reading
    // stopped. For the library case the count runs: header 1, simuConfig 2, A 3, workspace 4,
    // library 5.
    const Case cases[] = {
        {"current form, variable without value",
         "<userconfig version=\"1.1\">\n <setVariable name=\"A\" value=\"1\"/>\n"
         " <setVariable name=\"B\"/>\n <setVariable name=\"C\" value=\"3\"/>\n</userconfig>\n",
         false, " Attribute \"value\" not found. (line 4)\n"},
        {"older form, variable without name",
         "<simuConfig version=\"1.0\">\n <setVariable name=\"A\" value=\"1\"/>\n"
         " <setVariable value=\"2\"/>\n</simuConfig>\n",
         true, " Attribute \"name\" not found. (line 4)\n"},
        {"older form, library without folder",
         "<simuConfig version=\"1.0\">\n <setVariable name=\"A\" value=\"1\"/>\n"
         " <workspace name=\"W\">\n  <library name=\"L\" dirType=\"ABS\"/>\n </workspace>\n"
         "</simuConfig>\n",
         true, " Attribute \"dir\" not found. (line 5)\n"},
        {"older form, libraries path without value",
         "<simuConfig version=\"1.0\">\n <setVariable name=\"A\" value=\"1\"/>\n"
         " <workspace name=\"W\">\n  <setLibrariesPath/>\n </workspace>\n</simuConfig>\n",
         true, " Attribute \"value\" not found. (line 5)\n"},
        {"older form, environment variable without value",
         "<simuConfig version=\"1.0\">\n <setVariable name=\"A\" value=\"1\"/>\n"
         " <setDirectory name=\"D\"/>\n</simuConfig>\n",
         true, " Attribute \"value\" not found. (line 4)\n"},
    };
    for (const Case& c : cases) {
        // Without this reset an A left by the previous case would satisfy the last check even if
        // the current reader had stored nothing.
        record_ = t_userConfig();
        std::string error;
        const bool ok = c.legacy ? read10(c.body, "", error) : read11(c.body, error);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        // What was read before the failure stays in the record.
        EXPECT_EQ(record_.variables, (std::map<std::string, std::string>{{"A", "1"}})) << c.what;
    }
}

TEST_F(SettingsUserConfigXmlTest, OlderFormActivatesAnUnnamedWorkspaceAtOnce)
{
    const std::string file = workspaceFixture("plant_1_3.wsp.xml", configFolder_ + "plant.wsp.xml");
    // An active workspace from before the reading, used to show that the activation drops earlier
    // workspaces.
    store_->workspace("before");
    store_->userConfig.activeWorkspaceName = "before";

    std::string error;
    // The order of the elements is part of the test. workspace_active has no name and comes first,
    // so the file is loaded before the rest is applied. "Inline" appears twice, and both elements
    // feed one workspace.
    ASSERT_TRUE(read10("<simuConfig version=\"1.0\">\n"
                       " <workspace_active path=\"plant.wsp.xml\" workingLib=\"PUMP\"/>\n"
                       " <setVariable name=\"DEFAULT_LIBRARIES_PATH\" value=\"C:/default\"/>\n"
                       " <setVariable name=\"ACTIVE_LOG\" value=\"TRUE\"/>\n"
                       " <workspace name=\"Inline\">\n"
                       "  <library name=\"A\" dir=\"a\" dirType=\"REL\"/>\n"
                       "  <setVariable name=\"INNER\" value=\"x\"/>\n"
                       "  <setEnvironmentVar name=\"X\" value=\"1\"/>\n"
                       " </workspace>\n"
                       " <workspace>\n"
                       "  <library name=\"B\" dir=\"C:/b\" dirType=\"ABS\"/>\n"
                       " </workspace>\n"
                       " <workspace name=\"Inline\">\n"
                       "  <setLibrariesPath value=\"C:/inline\"/>\n"
                       " </workspace>\n"
                       " <setDirectory name=\"ROOTVAR\" value=\"2\"/>\n"
                       "</simuConfig>\n",
                       "before", error))
        << error;

    // The workspace file was read before the elements that follow it.
    EXPECT_EQ(record_.activeWorkspaceName, "plant");
    EXPECT_EQ(record_.activeWorkspaceFile, file);
    EXPECT_EQ(record_.workingLib, "PUMP");
    // A time above zero shows that the workspace file was really read; the test with a named
    // workspace expects 0 here.
    EXPECT_GT(record_.workspaceFileTime, 0);
    ASSERT_EQ(store_->workspaces.count("plant"), 1u);
    EXPECT_EQ(store_->workspaces.at("plant").file, file);
    EXPECT_EQ(store_->workspaces.at("plant").libraries.count("PUMP"), 1u);
    EXPECT_EQ(store_->workspaces.count("before"), 0u);

    // The libraries path variable goes to the store, not into the variables.
    EXPECT_EQ(store_->librariesPath, "C:/default");
    // INNER is set inside an inline workspace, yet it lands beside ACTIVE_LOG: variables belong to
    // the user's record, not to the workspace around them.
    EXPECT_EQ(record_.variables, (std::map<std::string, std::string>{{"ACTIVE_LOG", "TRUE"},
                                                                     {"INNER", "x"}}));
    // Libraries are registered after the whole file: the later libraries path applies.
    const t_workspace& inline_ = store_->workspaces.at("Inline");
    EXPECT_EQ(inline_.librariesPath, "C:/inline");
    ASSERT_EQ(inline_.libraries.count("A"), 1u);
    // The folder "a" of type REL is joined to the libraries path from the second "Inline" element:
    // "C:/inline" and "a" give "C:/inline/a". Resolving it when the library element was met would
    // have missed that path. The short type REL is stored as REL_REFERENCE.
    EXPECT_EQ(inline_.libraries.at("A").dir, "C:/inline/a");
    EXPECT_EQ(inline_.libraries.at("A").dirType, "REL_REFERENCE");
    EXPECT_EQ(inline_.environment.at("X"), "1");
    // An unnamed inline workspace takes the store's active name, empty after the activation.
    ASSERT_EQ(store_->workspaces.count(""), 1u);
    EXPECT_EQ(store_->workspaces.at("").libraries.at("B").dir, "C:/b");
    // Empty, so ROOTVAR did not slip into the workspace without a name.
    EXPECT_TRUE(store_->workspaces.at("").environment.empty());
    // A root-level environment variable belongs to the workspace that the file makes active.
    EXPECT_EQ(store_->workspaces.at("plant").environment.at("ROOTVAR"), "2");
}

TEST_F(SettingsUserConfigXmlTest, OlderFormWithANamedWorkspaceDoesNotActivate)
{
    const std::string file = workspaceFixture("plant_1_3.wsp.xml", configFolder_ + "plant.wsp.xml");
    store_->workspace("before");
    store_->userConfig.activeWorkspaceName = "before";

    std::string error;
    // The name attribute is the one thing that decides here: with it, the path is recorded but the
    // file behind it is not loaded.
    ASSERT_TRUE(read10("<simuConfig version=\"1.0\">\n"
                       " <workspace_active name=\"Chosen\" path=\"plant.wsp.xml\"/>\n"
                       " <workspace>\n"
                       "  <library name=\"B\" dir=\"C:/b\" dirType=\"ABS\"/>\n"
                       "  <setDirectory name=\"INNER\" value=\"3\"/>\n"
                       " </workspace>\n"
                       " <setEnvironmentVar name=\"ROOTVAR\" value=\"2\"/>\n"
                       "</simuConfig>\n",
                       "before", error))
        << error;
    // The missing workspace name is only a message.
    EXPECT_EQ(error, " Attribute \"name\" not found. (line 4)\n");
    EXPECT_EQ(record_.activeWorkspaceName, "Chosen");
    EXPECT_EQ(record_.activeWorkspaceFile, file);
    // Still the initial 0, because the workspace file was not read.
    EXPECT_EQ(record_.workspaceFileTime, 0);
    EXPECT_EQ(store_->workspaces.count("plant"), 0u);
    // The inline workspace without name is the store's active one.
    EXPECT_EQ(store_->workspaces.at("before").libraries.at("B").dir, "C:/b");
    EXPECT_EQ(store_->workspaces.at("before").environment.at("INNER"), "3");
    // No "Chosen" element or file was loaded; the variable alone brings the workspace into being.
    // at() would throw if the entry were missing.
    EXPECT_EQ(store_->workspaces.at("Chosen").environment.at("ROOTVAR"), "2");
}

}  // namespace
