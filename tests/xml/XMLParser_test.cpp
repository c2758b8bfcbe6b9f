// The XML document class of model code: the operations without a document, building and walking a
// document and saving it for xmllint, the attribute cursor with its typed values, and loading from
// disk and, in a deck run, from the execution folder or the cardpack.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../tables/INTEG_testDeck.h"
#include "core/ERROR_INFO.h"
#include "core/TKI_files.h"
#include "core/TKI_usedInputFiles.h"
#include "simula_fixture.h"
#include "test_support.h"
#include "xml/XMLParser.h"

using testsupport::TempDir;
using testsupport::xmllint;

namespace {

// A parser attached to a model whose files go to the folder; the screen cleared.
struct AttachedParser {
    // Ties a fresh parser to a fresh model and empties the captured screen, which the code outside
    // this object shares. Building a second AttachedParser therefore drops whatever an earlier one
    // left unread.
    explicit AttachedParser(const TempDir& folder)
    {
        // The slash is added because the path is given without one. This setting is why
        // saveFile("doc.xml") and loadFile("cfg.xml") with bare names end up in the test's folder.
        model.manager()->errors_setDestinationPath((folder.path() + "/").c_str());
        parser.setMainModel(&model);
        capturedScreen().clear();
    }
    // The reports shown since the last call, each as its RUV code and message ("RUV:9:243:01:98
    // XMLPARSER ...").
    std::vector<std::string> reports()
    {
        // Reads a report as two screen lines: a header with "***  " and the code, then the message
        // on the line after it.
        std::vector<std::string> shown;
        const std::vector<std::string> lines = capturedScreenLines();
        // The bound keeps lines[i + 1] valid. An empty screen gives no rounds, and a header on the
        // very last line is skipped because it has no message line.
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            const std::size_t code = lines[i].find("(code RUV:");
            if (lines[i].find("***  ") == std::string::npos || code == std::string::npos) continue;
            const std::size_t end = lines[i].find(')', code);
            // The 6 skips "(code " and keeps "RUV:". For "(code RUV:9:243:01:98)" the bracket is
            // 21 characters after the match, so 21 - 6 = 15 characters are copied:
            // "RUV:9:243:01:98".
            shown.push_back(lines[i].substr(code + 6, end - code - 6) + " " + lines[i + 1]);
        }
        // Clearing makes each call return just the new reports. It also discards ordinary output,
        // so a test that checks progress lines must read capturedScreenLines() before calling
        // this.
        capturedScreen().clear();
        return shown;
    }
    // The parser is given a pointer to this model, so the model is declared first: it is built
    // before the parser and destroyed after it.
    testsupport::TestSimula model;
    XMLParser parser;
};

// The fatal report an operation raised through the model, or "" when it returned.
std::string fatalOf(const std::function<void()>& operation)
{
    // Just ERROR_INFO is turned into text. Another exception type passes through and fails the
    // test in GoogleTest.
    try {
        operation();
    } catch (const ERROR_INFO& error) {
        return error.msg();
    }
    return std::string();
}

// Written exactly as reports() joins its parts, code then one space then message, since the tests
// compare whole strings.
const char* const kNotCreated = "RUV:9:243:01:98 XMLPARSER document has not been created yet.";

}  // namespace

// Runs each operation on a parser that has neither created nor loaded anything, and expects its
// failure result together with exactly one report.
TEST(XMLParser, EveryOperationWithoutADocumentReports243)
{
    struct Case {
        const char* what;
        // Returns true when the operation gave its failure result, so a row passes on true.
        std::function<bool(XMLParser&)> failed;
    };
    // The getAttribute row expects an empty string and not the "default" it passes: without a
    // document the fallback is not used.
    const std::vector<Case> cases = {
        {"nodeName", [](XMLParser& p) { return p.nodeName().empty(); }},
        {"setNodeName", [](XMLParser& p) { return !p.setNodeName("a"); }},
        {"firstChild", [](XMLParser& p) { return p.firstChild("").empty(); }},
        {"nextSibling", [](XMLParser& p) { return p.nextSibling().empty(); }},
        {"nodeParent", [](XMLParser& p) { return p.nodeParent().empty(); }},
        {"hasChildNodes", [](XMLParser& p) { return !p.hasChildNodes(); }},
        {"addNode", [](XMLParser& p) { return !p.addNode("b"); }},
        {"goToNodeByPlainPath", [](XMLParser& p) { return !p.goToNodeByPlainPath("b"); }},
        {"hasAttribute", [](XMLParser& p) { return !p.hasAttribute("x"); }},
        {"getAttribute", [](XMLParser& p) { return p.getAttribute("x", "default").empty(); }},
        {"setAttribute", [](XMLParser& p) { return !p.setAttribute("x", "1"); }},
        {"firstAttribute",
         [](XMLParser& p) {
             // Both strings start non-empty, so the row passes just when the failing call has
             // cleared them.
             std::string name = "n", value = "v";
             return !p.firstAttribute(&name, &value) && name.empty() && value.empty();
         }},
        {"getAttributeValueInteger",
         [](XMLParser& p) {
             // The flag starts at 1, so a call that leaves it untouched fails the row.
             int ok = 1;
             return p.getAttributeValueInteger(&ok) == -1 && ok == 0;
         }},
        {"getAttributeValueReal",
         [](XMLParser& p) {
             int ok = 1;
             return p.getAttributeValueReal(&ok) == -1.0 && ok == 0;
         }},
        {"getAttributeValueBoolean",
         [](XMLParser& p) {
             int ok = 1;
             return !p.getAttributeValueBoolean(&ok) && ok == 0;
         }},
        {"getAttributeValueString",
         [](XMLParser& p) {
             int ok = 1;
             return p.getAttributeValueString(&ok).empty() && ok == 0;
         }},
        {"setAttributeValueInteger", [](XMLParser& p) { return !p.setAttributeValueInteger(1); }},
        {"saveFile", [](XMLParser& p) { return !p.saveFile("never.xml"); }},
        {"setUTF_8", [](XMLParser& p) { return !p.setUTF_8(); }},
    };
    TempDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new parser for each row keeps the document state and the reports of one operation out
        // of the next.
        AttachedParser p(folder);
        EXPECT_TRUE(c.failed(p.parser));
        EXPECT_EQ(p.reports(), std::vector<std::string>{kNotCreated});
    }
    // The failed saveFile row must not leave a file behind, not even an empty one.
    EXPECT_FALSE(fileExists(folder.file("never.xml")));
}

TEST(XMLParser, BuildWalkAndSaveADocument)
{
    // Stops here if the tool is missing, because the checks of the saved file at the end depend on
    // it.
    ASSERT_TRUE(testsupport::haveProgram("xmllint"));
    TempDir folder;
    AttachedParser p(folder);
    XMLParser& x = p.parser;
    ASSERT_TRUE(x.createRootParent("a"));
    EXPECT_EQ(x.nodeName(), "a");
    EXPECT_FALSE(x.hasChildNodes());
    EXPECT_FALSE(x.createRootParent("again"));
    EXPECT_EQ(p.reports(), std::vector<std::string>{"RUV:9:243:01:98 XMLPARSER document has already been created."});
    // No any.xml was written to the folder, yet the one report is about the existing document.
    // Note the code 242 here against 243 from createRootParent.
    EXPECT_FALSE(x.loadFile("any.xml", "", ""));
    EXPECT_EQ(p.reports(), std::vector<std::string>{"RUV:7:242:01:98 XMLPARSER document has already been created."});

    // addNode appends a child to the current element and then makes the child current, as the next
    // line shows.
    ASSERT_TRUE(x.addNode("b"));
    EXPECT_EQ(x.nodeName(), "b");
    // The value holds characters that XML must escape in an attribute. The string(/a/bb/@t) query
    // at the end proves that they survive saving.
    EXPECT_TRUE(x.setAttribute("t", "a&b<\"c\">"));
    // nodeParent moves as well as returning the name. Without this step "c" would become a child
    // of "b" instead of its sibling.
    EXPECT_EQ(x.nodeParent(), "a");
    ASSERT_TRUE(x.addNode("c"));
    // An element without children: nothing to move to.
    EXPECT_EQ(x.firstChild(""), "");
    // A move that finds nothing returns "" and leaves the current element as it was.
    EXPECT_EQ(x.nodeName(), "c");
    EXPECT_EQ(x.nextSibling(), "");
    EXPECT_EQ(x.nodeParent(), "a");
    // The warning about leaving the root goes to standard output and not through the model's
    // reports, so it has to be captured separately.
    testing::internal::CaptureStdout();
    EXPECT_EQ(x.nodeParent(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: Trying to get a wrong parent node for node 'a'.\n");
    EXPECT_EQ(x.nodeName(), "a");
    EXPECT_EQ(x.nextSibling(), "");
    EXPECT_TRUE(x.hasChildNodes());
    // An empty name accepts the first child whatever it is called.
    EXPECT_EQ(x.firstChild(""), "b");
    EXPECT_EQ(x.nextSibling(), "c");
    // The current element is now "c", which has no children, so "b" is not found: the search looks
    // below the current element and not among its siblings.
    EXPECT_EQ(x.firstChild("b"), "");
    // Paths start at the root, whatever the current element.
    EXPECT_TRUE(x.goToNodeByPlainPath("b"));
    EXPECT_EQ(x.nodeName(), "b");
    // Captured and thrown away, to keep any output of the failed search out of the test log.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(x.goToNodeByPlainPath("nosuch"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(x.nodeName(), "b");
    EXPECT_TRUE(x.setNodeName("bb"));
    // Failed moves, including the unknown path, are signalled by their results alone and raise no
    // report.
    EXPECT_EQ(p.reports(), std::vector<std::string>{});

    ASSERT_TRUE(x.saveFile("doc.xml"));
    const std::string path = folder.file("doc.xml");
    // With --noout xmllint prints nothing for a well-formed file, so an empty answer means that
    // the document parsed.
    EXPECT_EQ(xmllint("--noout", path), "");
    EXPECT_EQ(xmllint("--xpath 'count(/a/*)'", path), "2");
    EXPECT_EQ(xmllint("--xpath 'string(/a/bb/@t)'", path), "a&b<\"c\">");
    EXPECT_EQ(xmllint("--xpath 'name(/a/*[2])'", path), "c");
}

TEST(XMLParser, AttributeCursorAndTypedValues)
{
    TempDir folder;
    AttachedParser p(folder);
    XMLParser& x = p.parser;
    ASSERT_TRUE(x.createRootParent("a"));
    // A new attribute leaves the cursor where it was: on no attribute.
    ASSERT_TRUE(x.setAttribute("x", "1"));
    // Starts at a value that is neither 0 nor 1, to show that the call really writes the flag.
    int ok = -5;
    x.getAttributeValueInteger(&ok);
    EXPECT_EQ(ok, 0);
    EXPECT_FALSE(x.setAttributeValueInteger(2));
    // hasAttribute also places the cursor on the attribute it finds. The typed reads and writes
    // that follow depend on this call.
    EXPECT_TRUE(x.hasAttribute("x"));
    EXPECT_EQ(x.getAttributeValueInteger(&ok), 1);
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(x.getAttributeValueBoolean(&ok));
    EXPECT_EQ(ok, 1);
    // Null out-flags are allowed.
    EXPECT_EQ(x.getAttributeValueInteger(nullptr), 1);

    struct Case {
        const char* what;
        std::function<bool()> set;
        std::string text;
    };
    // The rows all write to "x", the attribute under the cursor. Seventeen digits would turn 0.1
    // into 0.10000000000000001, so the second row shows the correction at work.
    const std::vector<Case> writes = {
        // 17 digits with the layer's noise correction.
        {"a real", [&] { return x.setAttributeValueReal(1.0 / 3.0); }, "0.33333333333333331"},
        {"a real near a short text", [&] { return x.setAttributeValueReal(0.1); }, "0.1"},
        {"true", [&] { return x.setAttributeValueBoolean(true); }, "1"},
        {"false", [&] { return x.setAttributeValueBoolean(false); }, "0"},
        {"an integer", [&] { return x.setAttributeValueInteger(-42); }, "-42"},
        {"a text", [&] { return x.setAttributeValueString("two words"); }, "two words"},
    };
    // The order matters: the last row leaves "two words" in the attribute, and the failed
    // conversions after the loop rely on that text.
    for (const Case& c : writes) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.set());
        EXPECT_EQ(x.getAttributeValueString(&ok), c.text);
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(x.getAttribute("x", "none"), c.text);
    }
    // Values that do not convert: -1 with ok 0, which reads as true.
    EXPECT_EQ(x.getAttributeValueInteger(&ok), -1);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(x.getAttributeValueReal(&ok), -1.0);
    EXPECT_EQ(ok, 0);
    // The failed conversion yields -1, which is not zero and so counts as true. A caller has to
    // look at the flag to tell this from a real true.
    EXPECT_TRUE(x.getAttributeValueBoolean(&ok));
    EXPECT_EQ(ok, 0);
    ASSERT_TRUE(x.setAttributeValueString(""));
    EXPECT_EQ(x.getAttributeValueString(&ok), "");
    // An empty value sets the flag to 0 even for a text read, so the flag does not separate an
    // empty attribute from a failed read.
    EXPECT_EQ(ok, 0);
    // 2.5 is exact in binary, so the value read back can be compared with ==. The walk below
    // expects it as "x=2.5".
    ASSERT_TRUE(x.setAttributeValueReal(2.5));
    EXPECT_EQ(x.getAttributeValueReal(&ok), 2.5);
    EXPECT_EQ(ok, 1);

    // Walking the attributes in their order; the default for a missing one.
    ASSERT_TRUE(x.setAttribute("y", "second"));
    std::string name = "n", value = "v";
    ASSERT_TRUE(x.firstAttribute(&name, &value));
    EXPECT_EQ(name + "=" + value, "x=2.5");
    ASSERT_TRUE(x.nextAttribute(&name, &value));
    EXPECT_EQ(name + "=" + value, "y=second");
    EXPECT_FALSE(x.nextAttribute(&name, &value));
    EXPECT_EQ(name + value, "");
    // Running past the end clears both outputs but leaves the cursor on the last attribute, "y".
    EXPECT_EQ(x.getAttributeValueString(&ok), "second");
    EXPECT_EQ(x.getAttribute("z", "fallback"), "fallback");
    EXPECT_FALSE(x.hasAttribute("z"));
    // An element without attributes: both outputs empty, the cursor at 0 on nothing.
    ASSERT_TRUE(x.addNode("empty"));
    name = "n";
    value = "v";
    EXPECT_FALSE(x.firstAttribute(&name, &value));
    EXPECT_EQ(name + value, "");
    EXPECT_FALSE(x.setAttributeValueInteger(1));
    EXPECT_EQ(p.reports(), std::vector<std::string>{});
}

TEST(XMLParser, LoadFromDiskChecksRootAndVersionAndRecordsTheFile)
{
    TempDir folder;
    testsupport::writeFile(folder.file("cfg.xml"),
                           "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                           "<cfg version=\"1.0\">\n<item k=\"7\"/>\n</cfg>\n");
    // The registry outlives a single parser, so it is emptied before the counts below are taken.
    usedInputFileRegistry().clear();
    {
        AttachedParser p(folder);
        p.model.m_debugLevel = 1;
        ASSERT_TRUE(p.parser.loadFile("cfg.xml", "cfg", "1.0"));
        EXPECT_EQ(p.parser.nodeName(), "cfg");
        EXPECT_EQ(p.parser.firstChild("item"), "item");
        EXPECT_EQ(p.parser.getAttribute("k", ""), "7");
        // Taken directly from the screen, because reports() would drop these lines and clear them.
        const std::vector<std::string> lines = capturedScreenLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Reading XMLPARSER file from file " + folder.file("cfg.xml") + "..."),
                  lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(), "End of reading XMLPARSER file"), lines.end());
        // The key is the name as the caller passed it, while the entry's path holds the full
        // location.
        ASSERT_EQ(usedInputFileRegistry().count("cfg.xml"), 1u);
        EXPECT_EQ(usedInputFileRegistry().at("cfg.xml").path, folder.file("cfg.xml"));
    }
    struct Case {
        const char* what;
        const char* file;
        const char* root;
        const char* version;
    };
    // The file says version 1.0, so asking for 0.9 makes it too new. Each row must end in a fatal
    // report.
    for (const Case& c : {Case{"another root", "cfg.xml", "other", "1.0"}, Case{"a newer version", "cfg.xml", "cfg", "0.9"},
                          Case{"a missing file", "missing.xml", "cfg", "1.0"}}) {
        SCOPED_TRACE(c.what);
        AttachedParser p(folder);
        const std::string fatal = fatalOf([&] { p.parser.loadFile(c.file, c.root, c.version); });
        // rfind with position 0 can match just at the start, so this is a prefix test. The detail
        // after the first line differs between the rows and is left open.
        EXPECT_EQ(fatal.rfind("Error in XMLPARSER file \"" + folder.file(c.file) + "\":\n", 0), 0u) << fatal;
        // The failed load leaves a document without a current element: failure results, no report.
        p.reports();
        EXPECT_EQ(p.parser.nodeName(), "");
        EXPECT_FALSE(p.parser.addNode("x"));
        EXPECT_EQ(p.parser.getAttributeValueInteger(nullptr), -1);
        EXPECT_EQ(p.reports(), std::vector<std::string>{});
        // A failed load still counts as a created document, so the same parser cannot retry. That
        // is why each row builds its own.
        EXPECT_FALSE(p.parser.loadFile(c.file, c.root, c.version));
        EXPECT_EQ(p.reports(), std::vector<std::string>{"RUV:7:242:01:98 XMLPARSER document has already been created."});
    }
    // A file is recorded even when it could not be read.
    EXPECT_EQ(usedInputFileRegistry().count("missing.xml"), 1u);
    usedInputFileRegistry().clear();

    // Without a main model: read from disk, nothing recorded.
    XMLParser alone;
    // Needs the full path, as there is no model to supply the folder.
    ASSERT_TRUE(alone.loadFile(folder.file("cfg.xml"), "cfg", "1.0"));
    EXPECT_EQ(alone.nodeName(), "cfg");
    EXPECT_TRUE(usedInputFileRegistry().empty());
}

TEST(XMLParser, InADeckRunFilesComeFromTheFolderOrTheCardpack)
{
    DeckRun deck;
    // local.xml exists in the pack and, with another "from" value, in the execution folder, so the
    // attribute reveals which copy was read. bad.xml is cut off to force a parse error.
    deck.loadFiles({{"packed.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<doc from=\"pack\"/>\n"},
                    {"local.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<doc from=\"pack\"/>\n"},
                    {"bad.xml", "<doc"}});
    deck.writeLocal("local.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<doc from=\"folder\"/>\n");
    TempDir folder;
    struct Case {
        const char* file;
        std::string from;
        std::string logged;
    };
    for (const Case& c : {Case{"packed.xml", "pack", "Reading XMLPARSER file packed.xml from deck cardpack..."},
                          Case{"local.xml", "folder", "Reading XMLPARSER public file local.xml from deck execution directory..."}}) {
        SCOPED_TRACE(c.file);
        AttachedParser p(folder);
        // Switches the model to a deck run. It must be set before loadFile, which picks its source
        // by it.
        p.model.deck = true;
        // An empty version argument accepts a document that has no version attribute.
        ASSERT_TRUE(p.parser.loadFile(c.file, "doc", ""));
        EXPECT_EQ(p.parser.getAttribute("from", ""), c.from);
        const std::vector<std::string> lines = capturedScreenLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.logged), lines.end());
        EXPECT_EQ(usedInputFileRegistry().count(c.file), 1u);
    }
    AttachedParser missing(folder);
    missing.model.deck = true;
    EXPECT_EQ(fatalOf([&] { missing.parser.loadFile("x.xml", "doc", ""); }),
              "Error reading XMLPARSER file (name:x.xml). Reason: Deck file x.xml not found\n");
    // The model keeps the error code as well as throwing, so both are checked.
    EXPECT_EQ(missing.model.firstErrorCode, 251);
    EXPECT_EQ(usedInputFileRegistry().count("x.xml"), 1u);

    AttachedParser broken(folder);
    broken.model.deck = true;
    const std::string fatal = fatalOf([&] { broken.parser.loadFile("bad.xml", "doc", ""); });
    // In a deck run the message names the bare file, without the folder path seen when loading
    // from disk.
    EXPECT_EQ(fatal.rfind("Error in XMLPARSER file \"bad.xml\":\nBad parsing of file bad.xml in deck cardpack.", 0), 0u)
        << fatal;
}
