// Writing documents: the exact layout, awkward values (checked with xmllint and by reading
// back), and the failures of asString and save.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"

namespace {

using testsupport::readFile;
using testsupport::runCommand;
using testsupport::shellQuote;
using testsupport::TempDir;
using testsupport::writeFile;

const std::string kUtf8Header = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";

TKI_xmlNode* addElement(TKI_xmlNode* parent, const std::string& name)
{
    TKI_xmlNode* child = parent->addNode();
    child->setNodeName(name);
    return child;
}

TEST(XmlWriterLayout, GoldenOutput)
{
    TKI_xmlWrapper document;
    document.createRootNode();
    TKI_xmlNode* a = document.getRoot();
    a->setNodeName("a");
    a->setAttribute("b", "1");
    addElement(a, "c");
    std::string out;
    std::string errors;
    ASSERT_TRUE(document.asString(false, nullptr, out, errors)) << errors;
    EXPECT_EQ(out, kUtf8Header + "<a b=\"1\">\n   <c/>\n</a>\n\n");

    document.setISO_8859_1();
    ASSERT_TRUE(document.asString(false, nullptr, out, errors)) << errors;
    EXPECT_EQ(out, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<a b=\"1\">\n   <c/>\n</a>\n\n");
}

TEST(XmlWriterLayout, NestingCDataAndRepeatedAttributes)
{
    const std::string in = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<r k=\"1\" k=\"2\" enc=\"false\"><a/><b><c x=\"&lt;\"/></b>"
                           "<![CDATA[some text]]></r>";
    TKI_xmlWrapper document;
    std::string errors;
    ASSERT_TRUE(document.loadString(in, "", "", errors)) << errors;
    std::string out;
    ASSERT_TRUE(document.asString(false, nullptr, out, errors)) << errors;
    // "enc" attributes are left out of plain output; two attributes of one name are both
    // written, in order; a value is written with its markup characters as entities.
    EXPECT_EQ(out, kUtf8Header +
                       "<r k=\"1\" k=\"2\">\n"
                       "   <a/>\n"
                       "   <b>\n"
                       "      <c x=\"&lt;\"/>\n"
                       "   </b>\n"
                       "\n"
                       "   <![CDATA[some text]]>\n"
                       "</r>\n"
                       "\n");
}

TEST(XmlWriterLayout, NoRootOrEmptyRootName)
{
    TKI_xmlWrapper document;
    std::string out = "old";
    std::string errors;
    EXPECT_FALSE(document.asString(false, nullptr, out, errors));
    EXPECT_EQ(out, "");
    EXPECT_EQ(errors, "XML root node not found.\n");

    document.createRootNode();
    EXPECT_FALSE(document.asString(false, nullptr, out, errors));
    EXPECT_EQ(errors, "XML root node can not have an empty name.\n");
}

TEST(XmlWriterSave, RefusesBeforeTouchingTheFile)
{
    TempDir dir;
    const std::string path = dir.file("keep.xml");
    writeFile(path, "precious");
    TKI_xmlWrapper document;
    std::string errors;
    EXPECT_FALSE(document.save(path, errors));
    EXPECT_EQ(errors, "XML root node not found.\n");
    document.createRootNode();
    EXPECT_FALSE(document.save(path, errors));
    EXPECT_EQ(errors, "XML root node can not have an empty name.\n");
    EXPECT_EQ(readFile(path), "precious");

    document.getRoot()->setNodeName("r");
    const std::string unwritable = dir.file("no/such/folder/out.xml");
    EXPECT_FALSE(document.save(unwritable, errors));
    EXPECT_EQ(errors, "Unable to open file '" + unwritable + "' for writing.\n");

    EXPECT_TRUE(document.save(path, errors)) << errors;
    EXPECT_EQ(readFile(path), kUtf8Header + "<r/>\n");
}

std::string headerText()
{
    return "ignored";
}

TEST(XmlWriterLayout, HookIsKeptOnlyDuringAsStringAndNullStreamsAreRefused)
{
    TKI_xmlWrapper document;
    document.setEncoding(&headerText);
    EXPECT_EQ(document.encodingHook(), &headerText);
    std::string out;
    std::string errors;
    document.createRootNode();
    // A failed call keeps the hook it was given; a successful one clears it and never calls it.
    EXPECT_FALSE(document.asString(false, &headerText, out, errors));
    EXPECT_EQ(document.encodingHook(), &headerText);
    document.getRoot()->setNodeName("r");
    ASSERT_TRUE(document.asString(false, &headerText, out, errors));
    EXPECT_EQ(document.encodingHook(), nullptr);
    EXPECT_EQ(out.find("ignored"), std::string::npos);

    int depth = 0;
    EXPECT_FALSE(document.getRoot()->dump(nullptr, depth));
    EXPECT_FALSE(document.getRoot()->dumpAttr(nullptr, depth));
}

TEST(XmlWriterDiagnostics, TestLoadsSavesAndPrints)
{
    TempDir dir;
    std::string in = dir.file("in.xml");
    std::string out = dir.file("out.xml");
    writeFile(in, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r a=\"1\"><c/><![CDATA[t]]></r>");
    std::string rootName = "r";
    TKI_xmlWrapper document;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(document.test(in, out, rootName));
    const std::string body = "<r a=\"1\">\n   <c/>\n   <![CDATA[t]]>\n</r>\n\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), body);
    EXPECT_EQ(readFile(out), kUtf8Header + body);

    // The printed form: one line per tag, end tags only for elements with children.
    int depth = 0;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(document.test_printNode(document.getRoot(), depth));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "<r a=\"1\">\n   <c/>\n   </>\n</r>\n");
    EXPECT_EQ(depth, 0);
    EXPECT_TRUE(document.test_goThroughtNode(document.getRoot(), depth));
    EXPECT_EQ(depth, 0);

    rootName = "other";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(document.test(in, out, rootName));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "XML file type is 'r' and should be 'other'\n\n\n");
}

// Values that a naive writer would turn into broken or different documents.
const char* const kAwkwardValues[] = {
    "a \"quoted\" word",
    "<tag>",
    "fish & chips",
    "x > y",
    "end ]]> of section",
    "&lt; stays as text",
    "&amp;&quot;&dol;",
    "\" enc=\"true\" other=\"",
    "back\\slash\\",
    "tab\tand\rreturn",
    "ñandú €",
    "",
};

TEST(XmlWriterSave, AwkwardValuesStayWellFormedAndReadBack)
{
    TempDir dir;
    TKI_xmlWrapper document;
    document.createRootNode();
    TKI_xmlNode* root = document.getRoot();
    root->setNodeName("values");
    int n = 0;
    for (const char* value : kAwkwardValues) {
        TKI_xmlNode* item = addElement(root, "item");
        item->setAttribute("v", value);
        TKI_xmlNode* section = new TKI_xmlNode(nullptr, true, nullptr);
        std::string text = value;
        section->setCDataValue(text);  // decodes entities, like the parser
        item->addNode(section);
        ++n;
    }
    const std::string path = dir.file("awkward.xml");
    std::string errors;
    ASSERT_TRUE(document.save(path, errors)) << errors;

    const auto lint = runCommand("xmllint --noout " + shellQuote(path) + " 2>&1");
    EXPECT_EQ(lint.exitCode, 0) << lint.output << readFile(path);

    TKI_xmlWrapper back;
    ASSERT_TRUE(back.load(path, "values", "", errors)) << errors;
    EXPECT_FALSE(back.enc());  // no value could inject the encryption marker
    TKI_xmlNode* item = back.getRoot()->firstChild("item");
    TKI_xmlNode* original = root->firstChild("item");
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(kAwkwardValues[i]);
        ASSERT_FALSE(item->isNull());
        EXPECT_EQ(item->attributeCount(), 1u);
        EXPECT_EQ(item->attribute("v"), kAwkwardValues[i]);
        EXPECT_EQ(item->firstChild()->cDataValue(), original->firstChild()->cDataValue());
        item = item->nextSiblingElement();
        original = original->nextSiblingElement();
    }

    // A second write of what was read gives the same bytes.
    std::string first;
    std::string second;
    ASSERT_TRUE(document.asString(false, nullptr, first, errors));
    ASSERT_TRUE(back.asString(false, nullptr, second, errors));
    EXPECT_EQ(first, second);
}

}  // namespace
