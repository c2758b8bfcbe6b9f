// The dialect read by TKI_xmlWrapper::loadString: its error texts with their positions, and the
// trees it builds from the forms it accepts.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"

namespace {

const std::string H = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// One row of a refusal table. The first field only labels a failing row in the trace; expected is
// the complete error string, including its final line feed where the message has one.
struct ErrorCase {
    const char* what;
    std::string text;
    std::string expected;
};

// Each text is refused with exactly its message.
template <std::size_t N>
void expectRefusals(const ErrorCase (&cases)[N])
{
    // A new document and an empty error string per row keep rows independent. This matters because
    // one kind of message is appended to what the string already holds, so a shared string would
    // carry text from row to row.
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        TKI_xmlWrapper document;
        std::string errors;
        EXPECT_FALSE(document.loadString(c.text, "", "", errors));
        EXPECT_EQ(errors, c.expected);
    }
}

TEST(XmlParseErrors, MessagesWithLineAndColumn)
{
    // Shared by the rows whose markup begins without a header. The quotes inside the quotes around
    // UTF-8 belong to the message and are compared literally.
    const std::string noHeader =
        "Header hasn't been found in the format: \n"
        "    <?xml version=\"1.0\" encoding=\"'UTF-8'\" standalone=\"no\"?>\n";
    // Columns start at 1 and point at the byte where the scan gave up, which need not be where the
    // mistake began. In the mismatched end tag, "  <b></c>" is reported at column 9, the '>' that
    // completes "</c>", since the name is compared once the tag has been read. In the tag cut in a
    // value, column 7 is the last byte of the text. An error inside a tag also gets a first line
    // naming the node, with an empty name if none was read yet.
    const ErrorCase cases[] = {
        {"empty text", "", "String is empty"},
        {"no markup at all", "just text", "No nodes have been found in the file.\n"},
        {"missing header", "<a/>", noHeader},
        {"missing header after a comment", "<!-- c --><a/>", noHeader},
        {"stray quote between nodes", H + "<a>\"</a>",
         "Character '\"' is not allowed between nodes (line: 2, column: 4)\n"},
        {"character data", H + "<a>text</a>",
         "Character 't' is not allowed between nodes (line: 2, column: 4)\n"},
        {"value in single quotes", H + "<a b='1'/>",
         "Error parsing node 'a'.\nCharacter ''' is not allowed between nodes (line: 2, column: 6)\n"},
        {"mismatched end tag", H + "<a>\n  <b></c>\n</a>",
         "Terminal node without started node. 'c' (line: 3, column: 9)\nExpected node was 'b'.\n"},
        {"second root after an empty root", H + "<a/><b/>",
         "File has more than one root node and it is not allowed.\n"},
        {"second root after the end tag", H + "<a></a>\n<b></b>",
         "File has more than one root node and it is not allowed.\n"},
        {"header version 1.1", "<?xml version=\"1.1\" encoding=\"UTF-8\"?><a/>",
         "'version' attribute of the header has to be '1.0'.\n"},
        {"header version 1.00", "<?xml version=\"1.00\" encoding=\"UTF-8\"?><a/>",
         "'version' attribute of the header has to be '1.0'.\n"},
        {"header without encoding", "<?xml version=\"1.0\"?><a/>",
         "'encoding' attribute of the header has to be 'UTF-8' or 'ISO-8859-1'.\n"},
        {"header with another encoding", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>",
         "'encoding' attribute of the header has to be 'UTF-8' or 'ISO-8859-1'.\n"},
        {"header ending in '>'", "<?xml version=\"1.0\" encoding=\"UTF-8\"><a/>",
         "Header has to finish in '?>'.\n"},
        {"header of another name", "<?xmlx version=\"1.0\"?><a/>",
         "Node name of the header has to be 'xml'.\n"},
        {"processing instruction after the header", H + "<?style x=\"1\"?><a/>",
         "Node name of the header has to be 'xml'.\n"},
        {"broken header tag", "<?xml version=\"1.0\" encoding=\"UTF-8\" x?",
         "Error parsing header node 'xml'.\nLast character can not be '?'"},
        {"'<' as the last byte", H + "<a></a><", "Last character can not be '<'"},
        {"unclosed root", H + "<a><b/>", "Root node is not finished\n"},
        {"CDATA without its end", H + "<a><![CDATA[x", "Root node is not finished\n"},
        {"DOCTYPE without '>'", H + "<!DOCTYPE a", "!DOCTYPE is not closed."},
        {"'<!' that is neither", H + "<!foo>",
         "Character '!' is not allowed between nodes (line: 2, column: 2)\n"},
        {"tag cut in its attributes", H + "<a b=\"1\"",
         "Error parsing node 'a'.\nA node 'a' was opened but never closed\n"},
        {"tag cut in a value", H + "<a b=\"1",
         "Error parsing node 'a'.\nIncorrect format of node. Attribute is not read properly "
         "(line: 2, column: 7)\n"},
        {"blank before the name", H + "< a/>",
         "Error parsing node ''.\nCharacter ' ' is not allowed before name node (line: 2, column: 2)\n"},
        {"'/' inside a tag", H + "<a/ >",
         "Error parsing node ''.\nCharacter '/' is not allowed in this position (line: 2, column: 3)\n"},
        {"'/' as the last byte", H + "<a/", "Error parsing node ''.\nLast character can not be '/'"},
        {"attribute without '='", H + "<a b c=\"1\"/>",
         "Error parsing node 'a'.\nCharacter 'c' is not allowed between nodes (line: 2, column: 6)\n"},
        // Columns between tags do not count bytes of 0x80 and above; inside tags every byte counts.
        {"column after non-ASCII bytes between tags", H + "\xC3\xA9<a>x</a>",
         "Character 'x' is not allowed between nodes (line: 2, column: 4)\n"},
        {"column after non-ASCII bytes inside a tag", H + "<a b=\"\xC3\xA9\" c='1'/>",
         "Error parsing node 'a'.\nCharacter ''' is not allowed between nodes (line: 2, column: 13)\n"},
        {"lines counted in comments and CDATA", H + "<a><!-- x\n--><![CDATA[p\nq]]>\n z</a>",
         "Character 'z' is not allowed between nodes (line: 5, column: 2)\n"},
        // Inputs that used to parse without a message, or gave a misleading one.
        {"CDATA outside every element", H + "<![CDATA[x]]><a/>",
         "CDATA section is not allowed outside of a node (line: 2, column: 1)\n"},
        {"end tag before any element", H + "</a>",
         "Terminal node without started node. 'a' (line: 2, column: 4)\n"},
        {"header only", H, "No nodes have been found in the file.\n"},
        {"header and comments only", H + "<!-- nothing -->\n", "No nodes have been found in the file.\n"},
        {"'=' as the first byte of a name", H + "<=a/>",
         "Error parsing node ''.\nCharacter '=' is not allowed before name node (line: 2, column: 2)\n"},
        {"'?' as the last byte of a tag", H + "<a ?", "Error parsing node 'a'.\nLast character can not be '?'"},
    };
    // The row count is deduced from the array type, so rows can be added or removed without
    // touching a number.
    expectRefusals(cases);
}

// A line feed is skipped wherever it stands in a tag, but the first byte of a name is checked
// after it all the same, and a name cannot be empty: each of these would load as an element that
// the writer cannot write back ("<!x/>", "<?x/>", "</>").
TEST(XmlParseErrors, NamesThatCouldNotBeWrittenBack)
{
    const ErrorCase cases[] = {
        {"'!' after a line feed", H + "<r><\n!x/></r>",
         "Error parsing node ''.\nCharacter '!' is not allowed before name node (line: 3, column: 1)\n"},
        {"'?' after a line feed", H + "<r><\n?x/></r>",
         "Error parsing node ''.\nCharacter '?' is not allowed before name node (line: 3, column: 1)\n"},
        {"'!' after two line feeds in an end tag", H + "<r></\n\n!r></r>",
         "Error parsing node ''.\nCharacter '!' is not allowed before name node (line: 4, column: 1)\n"},
        {"'=' after a line feed", H + "<r><\n=x/></r>",
         "Error parsing node ''.\nCharacter '=' is not allowed before name node (line: 3, column: 1)\n"},
        {"empty start and end tag", H + "<></>",
         "Error parsing node ''.\nNode name can not be empty (line: 2, column: 2)\n"},
        {"empty element after a line feed", H + "<r><\n/></r>",
         "Error parsing node ''.\nNode name can not be empty (line: 3, column: 1)\n"},
        {"'<' '/' '/'", H + "<r><//></r>",
         "Error parsing node ''.\nNode name can not be empty (line: 2, column: 6)\n"},
        {"smallest case", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><//></r>",
         "Error parsing node ''.\nNode name can not be empty (line: 1, column: 44)\n"},
        {"empty end tag", H + "<r></></r>",
         "Error parsing node ''.\nNode name can not be empty (line: 2, column: 6)\n"},
    };
    expectRefusals(cases);
    // A line feed inside a name still joins its parts, and one before an ordinary first byte is
    // still skipped.
    TKI_xmlWrapper document;
    // The counterpart to the refusals above: '!' and '?' are refused as the first byte of a name
    // but accepted later in it, even straight after a line feed. "x\n!" therefore gives "x!", and
    // "y!\n?" gives "y!?".
    std::string errors;
    ASSERT_TRUE(document.loadString(H + "<r><\nx\n!/><y!\n?/></r>", "", "", errors)) << errors;
    EXPECT_EQ(document.getRoot()->firstChild()->nodeName(), "x!");
    EXPECT_EQ(document.getRoot()->firstChild()->nextSiblingElement()->nodeName(), "y!?");
}

// Callers that collect messages in one string depend on this difference, so the string starts with
// a marker that shows whether earlier text survived.
TEST(XmlParseErrors, CharacterBetweenNodesIsAppendedOtherMessagesReplace)
{
    TKI_xmlWrapper document;
    std::string errors = "before|";
    EXPECT_FALSE(document.loadString(H + "<a>x</a>", "", "", errors));
    EXPECT_EQ(errors, "before|Character 'x' is not allowed between nodes (line: 2, column: 4)\n");

    // The marker is gone afterwards: this message overwrites the string. The same document is
    // loaded again after a failure without any reset by the caller.
    errors = "before|";
    EXPECT_FALSE(document.loadString(H + "<a>", "", "", errors));
    EXPECT_EQ(errors, "Root node is not finished\n");

    // Success leaves the string as it was, so a caller must go by the return value and not by
    // whether the string is empty.
    errors = "kept";
    EXPECT_TRUE(document.loadString(H + "<a/>", "", "", errors));
    EXPECT_EQ(errors, "kept");
}

// The single quote makes the tag of "c" fail after "b" has been completed. The root and "b" stay
// reachable, while "c" was not linked into the tree.
TEST(XmlParseErrors, FailedParseKeepsThePartBuiltSoFar)
{
    TKI_xmlWrapper document;
    std::string errors;
    ASSERT_FALSE(document.loadString(H + "<a><b/><c x='1'/></a>", "", "", errors));
    // A root that is not null therefore does not prove that the load succeeded.
    ASSERT_NE(document.getRoot(), nullptr);
    EXPECT_EQ(document.getRoot()->nodeName(), "a");
    EXPECT_EQ(document.getRoot()->firstChild()->nodeName(), "b");
    EXPECT_TRUE(document.getRoot()->firstChild("c")->isNull());
}

// ------------------------------------------------------------------------------------------

class XmlParseTree : public ::testing::Test {
protected:
    // Loads into the fixture's document and returns its root, or nullptr after recording a
    // failure. EXPECT is used because the ASSERT macros return without a value and so need a void
    // function; callers check the pointer before using it. A later call releases the earlier tree,
    // so nodes must not be kept across two calls.
    TKI_xmlNode* parse(const std::string& text)
    {
        std::string errors;
        const bool ok = document.loadString(text, "", "", errors);
        EXPECT_TRUE(ok) << errors;
        return ok ? document.getRoot() : nullptr;
    }
    // A member and not a local of parse, because the returned nodes belong to this document and
    // must outlive that call. The framework builds a new fixture for each test.
    TKI_xmlWrapper document;
};

TEST_F(XmlParseTree, BytesBeforeTheFirstTagAreSkipped)
{
    // The two prefixes are a byte order mark and plain text with a line feed. The mark is also
    // placed between header and root, where it must be skipped as well.
    for (const std::string& prefix : {std::string("\xEF\xBB\xBF"), std::string("garbage\n  ")}) {
        TKI_xmlNode* root = parse(prefix + H + "\xEF\xBB\xBF<r/>");
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->nodeName(), "r");
    }
}

TEST_F(XmlParseTree, HeaderFormsAndEncodingFlag)
{
    // Lower-case encoding names, a standalone attribute and a blank before "?>" are accepted here,
    // and again below for the other encoding.
    ASSERT_NE(parse("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?><r/>"), nullptr);
    EXPECT_TRUE(document.isUTF_8());
    ASSERT_NE(parse("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><r/>"), nullptr);
    EXPECT_FALSE(document.isUTF_8());
    // A second header is read like the first and may change the flag.
    ASSERT_NE(parse(H + "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>"), nullptr);
    EXPECT_FALSE(document.isUTF_8());
    // Each load starts from UTF-8 again.
    ASSERT_NE(parse(H + "<r/>"), nullptr);
    // The previous load left the flag false, so this true can only come from the reset.
    EXPECT_TRUE(document.isUTF_8());
}

TEST_F(XmlParseTree, CommentsDoctypeAndCData)
{
    TKI_xmlNode* root = parse(H +
                              "<!doctype r>\n"
                              "<!-- before -->\n"
                              "<r <!-- inside a tag --> a=\"1\">\n"
                              "  <!-->\n"
                              "  <c<!-- x -->/>\n"
                              "  <![CDATA[one &lt; two]]>\n"
                              "</r>\n"
                              "<!-- after -->");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->attribute("a"), "1");
    // The type records how the element was written: nodeOpen for one with an end tag, nodeEmpty
    // for "<c/>" and also for a CDATA section.
    EXPECT_EQ(root->nodeType(), TKI_xmlNode::nodeOpen);
    TKI_xmlNode* c = root->firstChild();
    EXPECT_EQ(c->nodeName(), "c");
    EXPECT_EQ(c->nodeType(), TKI_xmlNode::nodeEmpty);
    EXPECT_EQ(c->lineNumber(), 6);
    // Sections are siblings in document order like elements, so code that walks siblings has to
    // test isCDataNode before relying on a name.
    TKI_xmlNode* section = c->nextSiblingElement();
    EXPECT_TRUE(section->isCDataNode());
    EXPECT_EQ(section->nodeType(), TKI_xmlNode::nodeEmpty);
    EXPECT_EQ(section->nodeName(), "");
    EXPECT_EQ(section->lineNumber(), 7);
    // Entities are decoded in CDATA sections too (unlike standard XML).
    EXPECT_EQ(section->cDataValue(), "one < two");
    EXPECT_TRUE(section->nextSiblingElement()->isNull());
}

TEST_F(XmlParseTree, AttributeValueForms)
{
    // The C++ escapes hide the real input: esc holds p, backslash, quote, q, and lf contains a
    // real line feed.
    TKI_xmlNode* root = parse(H +
                              "<r amp=\"x&amp;y\" twice=\"&amp;lt;\" esc=\"p\\\"q\" lf=\"l1\nl2\" "
                              "empty=\"\" spaced = \"s\" raw=\"a'b&c\" k=\"first\" k=\"second\"/>");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->attribute("amp"), "x&y");
    EXPECT_EQ(root->attribute("twice"), "&lt;");  // one decoding pass
    EXPECT_EQ(root->attribute("esc"), "p\\\"q");  // a quote after a backslash stays in the value
    EXPECT_EQ(root->attribute("lf"), "l1l2");     // a line feed inside a value is dropped
    // The fallback is for a missing attribute; one that is present but empty yields the empty
    // string.
    EXPECT_EQ(root->attribute("empty", "fallback"), "");
    EXPECT_EQ(root->attribute("spaced"), "s");
    EXPECT_EQ(root->attribute("raw"), "a'b&c");
    // Both attributes of one name stay in the list; look-up by name finds the first.
    EXPECT_EQ(root->attributeCount(), 9u);
    EXPECT_EQ(root->attribute("k"), "first");
    EXPECT_EQ(root->firstAttribute()->name(), "amp");
}

TEST_F(XmlParseTree, NamesAndNesting)
{
    TKI_xmlNode* root = parse(H + "<r>\n<a\nb x=\"1\"></ab>\n<c><d/><d/></c   ></r>");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->lineNumber(), 2);
    TKI_xmlNode* ab = root->firstChild();
    EXPECT_EQ(ab->nodeName(), "ab");  // a line feed inside a name separates nothing
    EXPECT_EQ(ab->lineNumber(), 3);
    EXPECT_EQ(ab->parent(), root);
    TKI_xmlNode* c = root->firstChild("c");
    EXPECT_EQ(c->childCount(), 2u);
    EXPECT_EQ(c->lineNumber(), 5);
    // Missing relatives come back as a node that answers isNull, not as nullptr, so calls can be
    // chained without a check.
    EXPECT_TRUE(root->parent()->isNull());
    EXPECT_TRUE(root->nextSiblingElement()->isNull());
}

TEST_F(XmlParseTree, EncMarkerOnAnyElementSwitchesTheDocument)
{
    // The marker sits on a child here, yet the document-wide flag changes. The next load, with
    // "false" on its root, must turn it off again.
    ASSERT_NE(parse(H + "<r><inner enc=\"true\"/></r>"), nullptr);
    EXPECT_TRUE(document.enc());
    ASSERT_NE(parse(H + "<r enc=\"false\"/>"), nullptr);
    EXPECT_FALSE(document.enc());
}

TEST_F(XmlParseTree, LoadStringDoesNotCheckRootOrVersion)
{
    std::string errors;
    // The second and third arguments, "b" and "1.3", disagree with the root "a" and its version
    // "9.0", and the load succeeds all the same.
    EXPECT_TRUE(document.loadString(H + "<a version=\"9.0\"/>", "b", "1.3", errors));
    EXPECT_EQ(errors, "");
}

TEST(XmlNodeTree, ProgramBuiltNodesAndTheSharedEmptyNode)
{
    TKI_xmlWrapper document;
    ASSERT_TRUE(document.createRootNode());
    TKI_xmlNode* root = document.getRoot();
    EXPECT_EQ(root->document(), &document);
    // A root fresh from createRootNode counts as null until it is named, so name it before testing
    // isNull or walking the tree.
    EXPECT_TRUE(root->isNull());  // no parent and no name yet
    root->setNodeName("r");
    EXPECT_FALSE(root->isNull());
    TKI_xmlNode* a = root->addNode();
    a->setNodeName("a");
    TKI_xmlNode* b = root->addNode();
    b->setNodeName("b");
    // Nodes made by addNode without arguments carry no trace of a parse: no type, no document
    // pointer and line -1.
    EXPECT_EQ(a->nodeType(), TKI_xmlNode::nodeNone);
    EXPECT_EQ(a->document(), nullptr);
    EXPECT_EQ(a->lineNumber(), -1);
    EXPECT_EQ(a->nextSiblingElement(), b);
    EXPECT_EQ(root->firstChild("b"), b);
    EXPECT_TRUE(root->firstChild("z")->isNull());
    // A failed look-up returns the address of one static node, shared by all documents.
    EXPECT_EQ(root->firstChild("z"), &TKI_xmlNode::s_nullPointer);

    std::string text = "x &amp; y";
    // Entities are decoded on setting too, as they are when a section is parsed.
    b->setCDataValue(text);
    EXPECT_EQ(b->cDataValue(), "x & y");

    // The shared empty node takes nothing.
    TKI_xmlNode* none = &TKI_xmlNode::s_nullPointer;
    // Since look-ups hand out this same object, a change that stuck to it would show up in
    // unrelated documents. Adding a child returns the node itself, and setting an attribute
    // reports false.
    EXPECT_EQ(none->addNode(), none);
    EXPECT_FALSE(none->setAttribute("k", "v"));
    none->setNodeName("n");
    EXPECT_TRUE(none->isNull());
    EXPECT_FALSE(none->hasChildNodes());
    EXPECT_EQ(none->attributeCount(), 0u);
}

}  // namespace

namespace {

// A file can nest elements as deeply as its size allows: reading it and releasing the tree must
// not depend on the depth (a recursive release ran out of stack at about 100000 levels).
TEST(XmlParseRobustness, DeeplyNestedDocumentIsReadAndReleased)
{
    // Chosen above the depth at which a recursive release failed.
    const int depth = 150000;
    std::string text = H;
    // Seven bytes per level: three for "<a>" and four for "</a>", 1,050,000 in total besides the
    // header.
    text.reserve(text.size() + 7 * static_cast<std::size_t>(depth));
    for (int i = 0; i < depth; ++i) {
        text += "<a>";
    }
    for (int i = 0; i < depth; ++i) {
        text += "</a>";
    }
    {
        TKI_xmlWrapper document;
        std::string errors;
        ASSERT_TRUE(document.loadString(text, "", "", errors)) << errors;
        int levels = 0;
        // Walks down in a loop, because a recursive count would itself use stack for each level.
        // It stops at the null node returned below the innermost element.
        for (TKI_xmlNode* node = document.getRoot(); !node->isNull(); node = node->firstChild()) {
            ++levels;
        }
        EXPECT_EQ(levels, depth);
        // A second load releases the first tree before it reads the next one; so does the end
        // of the document.
        text.resize(text.size() - 4);
        // The text has just lost its last four bytes, one "</a>", so 149,999 end tags face 150,000
        // start tags and the root stays open. The deep partial tree is then released when the
        // block ends.
        EXPECT_FALSE(document.loadString(text, "", "", errors));
        EXPECT_EQ(errors, "Root node is not finished\n");
    }
    // The same depth reached through addNode instead of the parser. There is nothing to assert:
    // the test passes if the destructor of built gets through the chain.
    TKI_xmlWrapper built;
    built.createRootNode();
    TKI_xmlNode* node = built.getRoot();
    for (int i = 0; i < depth; ++i) {
        node = node->addNode();
    }
}

// Every prefix and many byte-level mutations of a document that uses every construct: the scan
// must never read outside the text, and a success always comes with a root.
TEST(XmlParseRobustness, TruncatedAndMutatedDocuments)
{
    const std::string text = "\xEF\xBB\xBF" + H +
                             "<!DOCTYPE r>\n<!-- c -->\n<r a=\"1\" b=\"x&amp;y\" c=\"q\\\"q\">\n"
                             "  <e <!-- in --> k=\"v\"/>\n  <![CDATA[d]]>\n  <f></f>\n</r>\n";
    // The bound is inclusive, so the run goes from the empty text to the complete document.
    for (std::size_t length = 0; length <= text.size(); ++length) {
        TKI_xmlWrapper document;
        std::string errors;
        const bool ok = document.loadString(text.substr(0, length), "", "", errors);
        // The outcome for a given length is left open; what is checked is that success implies a
        // root and, on the next line, that failure implies a message.
        EXPECT_TRUE(!ok || document.getRoot() != nullptr) << length;
        EXPECT_TRUE(ok || !errors.empty()) << length;
    }
    const std::string special = "<>/?!=\"'-[]&\n ";
    const std::string noise = testsupport::randomBytes(4000, 7);
    for (std::size_t round = 0; round < 1000; ++round) {
        std::string mutated = text;
        for (int k = 0; k < 3; ++k) {
            // Each round reads three neighbouring bytes from its own group of four, so rounds do
            // not share noise within the 4000 bytes.
            const unsigned char r = static_cast<unsigned char>(noise[(round * 4 + k) % noise.size()]);
            // The round, the step k and the noise byte all shift the position, which spreads the
            // three changes over the text; the remainder keeps it inside.
            const std::size_t at = (round * 131 + static_cast<std::size_t>(k) * 977 + r) % mutated.size();
            // The lowest bit of r decides between a markup character and the raw byte, which may
            // be zero or above 0x7F.
            mutated[at] = (r & 1) ? special[r % special.size()] : static_cast<char>(r);
        }
        // Fresh objects make sure that a root or message seen below comes from this round. Some
        // mutated texts may still be valid, so again only the two implications are tested.
        TKI_xmlWrapper document;
        std::string errors;
        const bool ok = document.loadString(mutated, "", "", errors);
        EXPECT_TRUE(!ok || document.getRoot() != nullptr) << mutated;
        EXPECT_TRUE(ok || !errors.empty()) << mutated;
    }
}

}  // namespace
