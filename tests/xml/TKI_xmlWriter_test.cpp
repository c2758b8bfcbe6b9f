// Writing documents: the exact layout, awkward values (checked with xmllint and by reading
// back), and the failures of asString and save.
#include <gtest/gtest.h>

#include <string>

#include "core/TKI_utf8.h"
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
    EXPECT_EQ(errors, "Unable to open file '" + unwritable + "' for writing: No such file or directory.\n");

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

// Values that XML 1.0 cannot carry: control characters and bytes that are not UTF-8 are written
// as U+FFFD, so that xmllint reads the file, and the reader reads back what xmllint does.
TEST(XmlWriterSave, HostileValuesBecomeReplacementCharacters)
{
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        std::string value;
        std::string written;
    } cases[] = {
        {"bell\x07here", "bell" + fffd + "here"},
        {"\x02label", fffd + "label"},
        {std::string("a\0b", 3), "a" + fffd + "b"},
        {"latin1 \xE9t\xE9", "latin1 " + fffd + "t" + fffd},
        {"overlong \xC0\xBC", "overlong " + fffd + fffd},
        {"surrogate \xED\xB2\x80", "surrogate " + fffd + fffd + fffd},
        {"cut \xF0\x9F\x98", "cut " + fffd + fffd + fffd},
        {"\xEF\xBF\xBF", fffd},
        {"\"quoted\" <&> \xE2\x82\xAC", "\"quoted\" <&> \xE2\x82\xAC"},
    };
    TempDir dir;
    TKI_xmlWrapper document;
    document.createRootNode();
    TKI_xmlNode* root = document.getRoot();
    root->setNodeName("values");
    for (const auto& c : cases) addElement(root, "item")->setAttribute("v", c.value);
    const std::string path = dir.file("hostile.xml");
    std::string errors;
    ASSERT_TRUE(document.save(path, errors)) << errors;
    EXPECT_EQ(testsupport::xmllint("--noout", path), "");

    TKI_xmlWrapper back;
    ASSERT_TRUE(back.load(path, "values", "", errors)) << errors;
    TKI_xmlNode* item = back.getRoot()->firstChild("item");
    int i = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        ASSERT_FALSE(item->isNull());
        EXPECT_EQ(item->attribute("v"), c.written);
        EXPECT_EQ(testsupport::xmllint("--xpath 'string(/values/item[" + std::to_string(i++) + "]/@v)'", path),
                  c.written);
        item = item->nextSiblingElement();
    }
}

// A document read from an ISO-8859-1 file is written in that encoding: its bytes above ASCII are
// characters and stay, only its control characters go.
TEST(XmlWriterSave, LatinOneDocumentKeepsItsBytes)
{
    TKI_xmlWrapper document;
    std::string errors;
    ASSERT_TRUE(document.loadString("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r n=\"\xF1" "and\xFA\"/>", "", "",
                                    errors))
        << errors;
    document.getRoot()->setAttribute("bell", "\xE9\x07");
    TempDir dir;
    const std::string path = dir.file("latin1.xml");
    ASSERT_TRUE(document.save(path, errors)) << errors;
    EXPECT_EQ(testsupport::xmllint("--noout", path), "");
    EXPECT_EQ(testsupport::xmllint("--xpath 'string(/r/@n)'", path), "\xC3\xB1" "and\xC3\xBA");
    EXPECT_EQ(testsupport::xmllint("--xpath 'string(/r/@bell)'", path), "\xC3\xA9\xEF\xBF\xBD");
    TKI_xmlWrapper back;
    ASSERT_TRUE(back.load(path, "r", "", errors)) << errors;
    EXPECT_EQ(back.getRoot()->attribute("n"), "\xF1" "and\xFA");
    EXPECT_EQ(back.getRoot()->attribute("bell"), "\xE9\xEF\xBF\xBD");
    // Written again, the replacement character stays one reference: the file does not change.
    const std::string again = dir.file("latin1-again.xml");
    ASSERT_TRUE(back.save(again, errors)) << errors;
    EXPECT_EQ(readFile(again), readFile(path));
    EXPECT_EQ(testsupport::xmllint("--xpath 'string(/r/@bell)'", again), "\xC3\xA9\xEF\xBF\xBD");
}

// Files written before these characters were replaced hold them raw; the reader still reads them.
TEST(XmlWriterSave, EarlierFilesWithRawControlBytesStillRead)
{
    TempDir dir;
    const std::string path = dir.file("earlier.xml");
    writeFile(path, kUtf8Header + "<r v=\"bell\x07here \xFF\" w=\"\x02\"><c/></r>\n");
    TKI_xmlWrapper document;
    std::string errors;
    ASSERT_TRUE(document.load(path, "r", "", errors)) << errors;
    EXPECT_EQ(document.getRoot()->attribute("v"), "bell\x07here \xFF");
    EXPECT_EQ(document.getRoot()->attribute("w"), "\x02");
}

// Numeric references are read as the code points they name, so that what is read is UTF-8 and
// what is written again is a file that any XML tool reads with the same characters.
TEST(XmlWriterSave, NumericReferencesReadAsTheirCodePoints)
{
    const std::string in = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<r n=\"&#241;and&#250;\" euro=\"&#x20AC;\" odd=\"&#19;&#193;&#20;\" "
                           "keep=\"&#0;&#xD800;&#1114112;&#x;&#12\" lf=\"a&#10;b\">"
                           "<![CDATA[&#161;Ol&#225;!]]></r>";
    TKI_xmlWrapper document;
    std::string errors;
    ASSERT_TRUE(document.loadString(in, "", "", errors)) << errors;
    TKI_xmlNode* root = document.getRoot();
    const struct {
        const char* name;
        std::string value;
    } expected[] = {
        {"n", "\xC3\xB1" "and" "\xC3\xBA"},
        {"euro", "\xE2\x82\xAC"},
        {"odd", "\x13\xC3\x81\x14"},  // rows 19, 21 and 29 as their numbers say
        {"keep", "&#0;&#xD800;&#1114112;&#x;&#12"},
        {"lf", "a\nb"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(root->attribute(e.name), e.value) << e.name;
    EXPECT_EQ(root->firstChild()->cDataValue(), "\xC2\xA1" "Ol" "\xC3\xA1" "!");

    TempDir dir;
    const std::string path = dir.file("references.xml");
    ASSERT_TRUE(document.save(path, errors)) << errors;
    const std::string written = readFile(path);
    EXPECT_TRUE(isValidUtf8(written));
    // The control characters of rows 19 and 29 are no XML characters: written as U+FFFD, so that
    // the file stays well-formed.
    const auto lint = runCommand("xmllint --noout " + shellQuote(path) + " 2>&1");
    EXPECT_EQ(lint.exitCode, 0) << lint.output << written;
    EXPECT_EQ(runCommand("xmllint --xpath 'string(/r/@euro)' " + shellQuote(path)).output,
              "\xE2\x82\xAC\n");
    EXPECT_EQ(runCommand("xmllint --xpath 'string(/r/@lf)' " + shellQuote(path)).output,
              "a\nb\n");
    EXPECT_EQ(runCommand("xmllint --xpath 'string(/r/@odd)' " + shellQuote(path)).output,
              "\xEF\xBF\xBD\xC3\x81\xEF\xBF\xBD\n");

    TKI_xmlWrapper back;
    ASSERT_TRUE(back.load(path, "r", "", errors)) << errors;
    for (const auto& e : expected) {
        const std::string value = std::string(e.name) == "odd" ? "\xEF\xBF\xBD\xC3\x81\xEF\xBF\xBD" : e.value;
        EXPECT_EQ(back.getRoot()->attribute(e.name), value) << e.name;
    }
    EXPECT_EQ(back.getRoot()->firstChild()->cDataValue(), root->firstChild()->cDataValue());
}

// A file may nest elements as deeply as its size allows; writing it must not depend on the
// depth, and the indentation stops growing at 32 levels.
TEST(XmlWriterSave, DeepTreeIsWrittenAndReadBack)
{
    const int depth = 200000;
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    text += "<leaf v=\"1\"/>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    TKI_xmlWrapper document;
    std::string errors;
    ASSERT_TRUE(document.loadString(text, "", "", errors)) << errors;
    std::string out;
    ASSERT_TRUE(document.asString(false, nullptr, out, errors)) << errors;

    const std::string indent32(32 * 3, ' ');
    EXPECT_NE(out.find("\n" + std::string(31 * 3, ' ') + "<a>\n" + indent32 + "<a>\n" + indent32 +
                       "<a>\n"),
              std::string::npos);
    EXPECT_NE(out.find("\n" + indent32 + "<leaf v=\"1\"/>\n" + indent32 + "</a>\n\n"),
              std::string::npos);
    EXPECT_EQ(out.find(indent32 + " "), std::string::npos);

    TempDir dir;
    const std::string path = dir.file("deep.xml");
    writeFile(path, out);
    const auto lint = runCommand("xmllint --huge --noout " + shellQuote(path) + " 2>&1");
    EXPECT_EQ(lint.exitCode, 0) << lint.output.substr(0, 2000);

    TKI_xmlWrapper back;
    ASSERT_TRUE(back.load(path, "a", "", errors)) << errors;
    int levels = 0;
    TKI_xmlNode* node = back.getRoot();
    for (; node->nodeName() == "a"; node = node->firstChild())
        ++levels;
    EXPECT_EQ(levels, depth);
    EXPECT_EQ(node->nodeName(), "leaf");
    EXPECT_EQ(node->attribute("v"), "1");

    // The diagnostic walk copes with the same depth.
    int walked = 0;
    EXPECT_TRUE(back.test_goThroughtNode(back.getRoot(), walked));
    EXPECT_EQ(walked, 0);
}

// Names that the reader takes but that no XML file can hold as they are: writing them would
// give a file that xmllint (and, for '"', our own reader) refuses.
TEST(XmlWriterSave, NamesThatCannotBeWrittenAreRefused)
{
    const std::string H = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {H + "<r><a\"b/></r>", "XML node name 'a\"b' can not be written: it holds '\"', '&' or '<'.\n"},
        {H + "<r><a&b/></r>", "XML node name 'a&b' can not be written: it holds '\"', '&' or '<'.\n"},
        {H + "<r><x><a<b/></x></r>",
         "XML node name 'a<b' can not be written: it holds '\"', '&' or '<'.\n"},
        {H + "<r&/>", "XML node name 'r&' can not be written: it holds '\"', '&' or '<'.\n"},
        {H + "<r><e k=\"1\" a\"b=\"1\"/></r>",
         "XML attribute name 'a\"b' of node 'e' can not be written: it holds '\"', '&' or '<'.\n"},
        {H + "<r a&b=\"1\"/>",
         "XML attribute name 'a&b' of node 'r' can not be written: it holds '\"', '&' or '<'.\n"},
        {H + "<r a<b=\"1\"/>",
         "XML attribute name 'a<b' of node 'r' can not be written: it holds '\"', '&' or '<'.\n"},
    };
    TempDir dir;
    const std::string path = dir.file("kept.xml");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TKI_xmlWrapper document;
        std::string errors;
        ASSERT_TRUE(document.loadString(c.text, "", "", errors)) << errors;
        std::string out = "old";
        EXPECT_FALSE(document.asString(false, nullptr, out, errors));
        EXPECT_EQ(errors, c.expected);
        EXPECT_EQ(out, "");
        writeFile(path, "precious");
        errors.clear();
        EXPECT_FALSE(document.save(path, errors));
        EXPECT_EQ(errors, c.expected);
        EXPECT_EQ(readFile(path), "precious");
    }
    // Names made by program code are held to the same rule.
    TKI_xmlWrapper built;
    built.createRootNode();
    built.getRoot()->setNodeName("r");
    built.getRoot()->addNode()->setNodeName("fish&chips");
    std::string out;
    std::string errors;
    EXPECT_FALSE(built.asString(false, nullptr, out, errors));
    EXPECT_EQ(errors, "XML node name 'fish&chips' can not be written: it holds '\"', '&' or '<'.\n");
}

}  // namespace
