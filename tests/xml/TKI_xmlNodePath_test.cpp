// Node paths of TKI_xmlWrapper::goThroughtNode and their messages.
#include <gtest/gtest.h>

#include <string>

#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"

namespace {

const std::string kDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<cfg>\n"
    "  <var name=\"a\"><leaf id=\"1\"/></var>\n"
    "  <var name=\"b\"><leaf id=\"2\"/><other/></var>\n"
    "  <opt k=\"v&amp;&amp;w\" name=\"b\"/>\n"
    "  <enc name=\"\"/>\n"
    "</cfg>";

struct PathCase {
    const char* path;
    int line;            // line of the node found, 0 for none
    const char* printed;  // standard output
};

TEST(XmlNodePath, FollowsPathsAndPrintsFailures)
{
    TKI_xmlWrapper document;
    std::string errors;
    ASSERT_TRUE(document.loadString(kDocument, "", "", errors)) << errors;
    TKI_xmlNode* root = document.getRoot();

    const PathCase cases[] = {
        {"var", 3, ""},
        {"var&&name&&b", 4, ""},
        {"var&&name&&b##leaf", 4, ""},
        {"var&&name&&a##leaf&&id&&1", 3, ""},
        {"", 3, ""},           // the first child
        {"var##", 3, ""},      // ends with the first child of the last named element
        {"opt&&k&&v&&w", 5, ""},  // the value is everything after the second separator
        {"enc&&name&&", 6, ""},   // an empty value
        // The condition is tested on the first element of the name and its following siblings,
        // whatever their names.
        {"var&&k&&v&&w", 5, ""},
        {"var&&name",
         0,
         "Error parsing short cut to XML node. Node node was 'var' and the part left of the string "
         "'name\nAn attribute separator should be existed in last string (&&)\n"},
        {"var##x", 0, "Error parsing short cut to XML node. Child node 'x' was not found.\n"},
        {"missing", 0, "Error parsing short cut to XML node. Child node 'missing' was not found.\n"},
        {"var&&name&&c",
         0,
         "Error parsing short cut to XML node. there was no node with node name'var' attribute "
         "name 'name' and attribute value 'c'.\n"},
        {"var##leaf##", 0, "Error parsing short cut to XML node. Child node '' was not found.\n"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        testing::internal::CaptureStdout();
        TKI_xmlNode* found = TKI_xmlWrapper::goThroughtNode(root, c.path);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        if (c.line == 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->lineNumber(), c.line);
        }
    }
    EXPECT_EQ(TKI_xmlWrapper::goThroughtNode(root, "var&&name&&b##leaf")->attribute("id"), "2");
    EXPECT_EQ(TKI_xmlWrapper::goThroughtNode(nullptr, "var"), nullptr);
}

TEST(XmlNodePath, AttributeConditionSeesPlainValues)
{
    TKI_xmlWrapper document;
    document.createRootNode();
    TKI_xmlNode* root = document.getRoot();
    root->setNodeName("cfg");
    document.setEnc(true);
    TKI_xmlNode* item = new TKI_xmlNode(nullptr, false, &document);
    item->setNodeName("item");
    item->setAttribute("name", "secret");
    root->addNode(item);
    EXPECT_NE(item->getAttribute("name")->value(), "secret");
    EXPECT_EQ(TKI_xmlWrapper::goThroughtNode(root, "item&&name&&secret"), item);
}

}  // namespace
