// Reading the "simulation_settings" file and "setting" elements; the two small services on top
// of the XML layer (the user configuration header and re-writing an XML text).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "test_support.h"
#include "xml/TKI_settingsExpFile.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlSettings.h"
#include "xml/TKI_xmlToolkit.h"
#include "xml/TKI_xmlWrapper.h"

namespace {

using testsupport::TempDir;
using testsupport::writeFile;

const std::string H = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

TEST(SimulationSettingsFile, ReadsSettingsOverTheDefaults)
{
    TempDir dir;
    const std::string path = dir.file("simulation_settings.xml");
    writeFile(path, H +
                        "<simulation_settings version=\"1.0\">\n"
                        "  <setting id=\"ACTIVE_LOG\" value=\"TRUE\"/>\n"
                        "  <comment text=\"passed over\"/>\n"
                        "  <setting id=\"NEW_KEY\" value=\"a &amp; b\"/>\n"
                        "  <setting id=\"NEW_KEY\" value=\"later wins\"/>\n"
                        "</simulation_settings>\n");
    TKI_settingsExpFile settings;
    settings.init();
    std::string errors;
    EXPECT_TRUE(readSimulationSettings(path, settings, errors)) << errors;
    EXPECT_EQ(errors, "");
    EXPECT_EQ(settings.settings["ACTIVE_LOG"], "TRUE");
    EXPECT_EQ(settings.settings["NEW_KEY"], "later wins");
    // This key is absent from the file, so its value can only come from init(); reading the file
    // must not clear what was there before.
    EXPECT_EQ(settings.settings["ACTIVE_WARN"], "TRUE");
    // The comment element adds no entry and the two NEW_KEY settings share one, so the file brings
    // at most two keys of its own to this total.
    EXPECT_EQ(settings.settings.size(), 13u);
}

struct FileCase {
    const char* what;
    std::string content;  // empty: no file
    std::string errors;   // the text after the call (it starts as "pre|")
};

// Each message is appended to the caller's text rather than replacing it, which the "pre|" prefix
// makes visible.
TEST(SimulationSettingsFile, Failures)
{
    TempDir dir;
    const std::string path = dir.file("s.xml");
    const FileCase cases[] = {
        {"missing file", "", "pre|Unable to load '" + path + "': the file does not exist"},
        {"wrong root", H + "<other version=\"1.0\"/>",
         "pre|XML file type is 'other' and should be 'simulation_settings'\n"},
        {"newer version", H + "<simulation_settings version=\"1.1\"/>",
         "pre|XML file version is '1.1' and should be '1.0'\n"},
        {"compatible but not exactly 1.0", H + "<simulation_settings version=\"1.0.2\"/>", "pre|"},
        {"setting without value",
         H + "<simulation_settings version=\"1.0\">\n<setting id=\"A\" value=\"1\"/>\n"
             "<setting id=\"B\"/>\n<setting id=\"C\" value=\"3\"/></simulation_settings>",
         "pre| Attribute \"value\" not found. (line 4)\n"},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.content.empty()) {
            writeFile(path, c.content);
        }
        // init() is left out on purpose: with no defaults in the map, the comparison below sees
        // just the pairs taken from the file.
        TKI_settingsExpFile settings;
        std::string errors = "pre|";
        EXPECT_FALSE(readSimulationSettings(path, settings, errors));
        EXPECT_EQ(errors, c.errors);
        if (std::string(c.what) == "setting without value") {
            // The pair before the faulty element stays stored, nothing after it is read.
            EXPECT_EQ(settings.settings, (std::map<std::string, std::string>{{"A", "1"}}));
        }
    }
    // An empty path also returns false but adds no message, whereas a path to a file that does not
    // exist is reported.
    TKI_settingsExpFile settings;
    std::string errors = "pre|";
    EXPECT_FALSE(readSimulationSettings("", settings, errors));
    EXPECT_EQ(errors, "pre|");
}

// The root is named "any" because readXmlSettings does not check it. A node that was not parsed
// from text has no source line, so the message gives -1.
TEST(SimulationSettingsFile, ReadXmlSettingsOnAProgramBuiltNode)
{
    TKI_xmlWrapper document;
    document.createRootNode();
    TKI_xmlNode* root = document.getRoot();
    root->setNodeName("any");
    TKI_xmlNode* s = root->addNode();
    s->setNodeName("setting");
    s->setAttribute("value", "v");
    std::map<std::string, std::string> table;
    std::string messages;
    EXPECT_FALSE(readXmlSettings(root, table, messages));
    EXPECT_EQ(messages, " Attribute \"id\" not found. (line -1)\n");
    s->setAttribute("id", "K");
    EXPECT_TRUE(readXmlSettings(root, table, messages));
    EXPECT_EQ(table["K"], "v");
}

TEST(XmlToolkitServices, UserConfigurationHeader)
{
    // The userconfig element is left open: whoever uses this header has to add the content and the
    // end tag.
    EXPECT_EQ(xmlDocumentHeader(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
              "<userconfig version=\"1.1\">");
}

TEST(XmlToolkitServices, ReformatXmlText)
{
    std::string output = "old";
    std::string messages;
    EXPECT_TRUE(reformatXmlText(H + "<r   a = \"1\"><c/><!-- x --></r>", output, messages));
    EXPECT_EQ(output, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                      "<r a=\"1\">\n   <c/>\n</r>\n\n");
    // Reset so that the failing call can be seen to leave the output alone.
    output = "old";
    EXPECT_FALSE(reformatXmlText("<r/>", output, messages));
    EXPECT_EQ(output, "old");
    // rfind with position 0 matches only at the start, so this tests a prefix and leaves the rest
    // of the message free.
    EXPECT_EQ(messages.rfind("Header hasn't been found", 0), 0u);
}

}  // namespace
