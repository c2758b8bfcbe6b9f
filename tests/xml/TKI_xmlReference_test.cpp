// A corpus of small valid documents read by our parser and by an independent one (Python's
// xml.etree from Debian's python3): both must give the same tree. Where our dialect reads a
// document differently on purpose, the difference is listed and checked separately.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"

namespace {

using testsupport::debianPython;
using testsupport::runCommand;
using testsupport::shellQuote;
using testsupport::TempDir;
using testsupport::writeFile;

// Prints, for each file named on the command line, "=== <index>" and then one line per element
// ("E <depth> <name>"), per attribute in document order ("A <name>=<value>") and, when the
// element holds text, "T <text>" with the text of the element (its text and the tails of its
// children, joined and stripped of surrounding white space). Line feeds and other control
// characters in values are written as \xNN so that every item stays on one line. A file that
// does not parse gives "ERROR".
const char* const kDumpScript = R"PY(
import sys
import xml.etree.ElementTree as ET

def esc(s):
    return ''.join(c if ord(c) >= 32 and c != '\\' else '\\x%02x' % ord(c) for c in s)

def dump(e, depth, out):
    out.append('E %d %s' % (depth, esc(e.tag)))
    for k, v in e.attrib.items():
        out.append('A %s=%s' % (esc(k), esc(v)))
    pieces = [e.text or '']
    for child in e:
        pieces.append(child.tail or '')
    text = ''.join(pieces).strip()
    if text:
        out.append('T ' + esc(text))
    for child in e:
        dump(child, depth + 1, out)

for index, path in enumerate(sys.argv[1:]):
    out = ['=== %d' % index]
    try:
        dump(ET.parse(path).getroot(), 0, out)
    except ET.ParseError:
        out.append('ERROR')
    sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8', 'surrogateescape'))
)PY";

std::string esc(const std::string& s)
{
    std::string out;
    for (const unsigned char c : s) {
        if (c < 32 || c == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::string strip(const std::string& s)
{
    const char* ws = " \t\r\n";
    const std::size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) {
        return std::string();
    }
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// The same dump of our tree: CDATA sections are the text of their element.
void dumpOurs(TKI_xmlNode* e, int depth, std::string& out)
{
    out += "E " + std::to_string(depth) + " " + esc(e->nodeName()) + "\n";
    for (TKI_xmlAttributeNode* a = e->firstAttribute(); a != nullptr; a = e->nextAttribute()) {
        out += "A " + esc(a->name()) + "=" + esc(a->value(e)) + "\n";
    }
    std::string text;
    for (TKI_xmlNode* c = e->firstChild(); !c->isNull(); c = c->nextSiblingElement()) {
        if (c->isCDataNode()) {
            text += c->cDataValue();
        }
    }
    text = strip(text);
    if (!text.empty()) {
        out += "T " + esc(text) + "\n";
    }
    for (TKI_xmlNode* c = e->firstChild(); !c->isNull(); c = c->nextSiblingElement()) {
        if (!c->isCDataNode()) {
            dumpOurs(c, depth + 1, out);
        }
    }
}

std::string ourDump(const std::string& path, int index)
{
    TKI_xmlWrapper document;
    std::string errors;
    std::string out = "=== " + std::to_string(index) + "\n";
    if (!document.load(path, "", "", errors)) {
        return out + "ERROR\n";
    }
    dumpOurs(document.getRoot(), 0, out);
    return out;
}

// The Python dump of every file, split per file.
std::vector<std::string> referenceDumps(const TempDir& dir, const std::vector<std::string>& files)
{
    writeFile(dir.file("dump.py"), kDumpScript);
    std::string command = std::string(debianPython()) + " " + shellQuote(dir.file("dump.py"));
    for (const std::string& f : files) {
        command += " " + shellQuote(f);
    }
    const auto result = runCommand(command);
    EXPECT_EQ(result.exitCode, 0);
    std::vector<std::string> dumps;
    std::size_t pos = 0;
    while ((pos = result.output.find("=== ", pos)) != std::string::npos) {
        const std::size_t next = result.output.find("\n=== ", pos);
        const std::size_t end = next == std::string::npos ? result.output.size() : next + 1;
        dumps.push_back(result.output.substr(pos, end - pos));
        pos = end;
    }
    return dumps;
}

const std::string H = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

const std::string kCorpus[] = {
    H + "<a/>",
    "\xEF\xBB\xBF" + H + "<root x=\"1\" y=\"two words\"><child/><child k=\"v\"></child></root>",
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<r/>",
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r a=\"plain ascii\"/>",
    H + "<!-- c1 --><r><!-- c2 --><a/><!----><b/>\n<!-- multi\nline --></r>\n<!-- tail -->\n",
    H + "<!DOCTYPE r>\n<r><x/></r>",
    H + "<!DOCTYPE r SYSTEM \"r.dtd\">\n<r><x/></r>",
    H + "<r><![CDATA[plain text]]></r>",
    H + "<r><a/><![CDATA[first]]><b/><![CDATA[second]]></r>",
    H + "<r><![CDATA[x < y > z, a & b, \"q\" 'a']]></r>",
    H + "<r><![CDATA[a]]b]]]]></r>",
    H + "<r><![CDATA[<not><a>tag</a></not>]]></r>",
    H + "<r amp=\"&amp;\" lt=\"&lt;\" gt=\"&gt;\" quot=\"&quot;\" n34=\"&#34;\" n38=\"&#38;\" "
        "n60=\"&#60;\" n62=\"&#62;\" n39=\"&#39;\" mix=\"a&amp;b&lt;c&gt;d\"/>",
    H + "<r raw=\"a > b, it's\" empty=\"\" spaced = \"s\"\n   wrapped=\"w\"\n/>",
    H + "<r><a><b><c><d><e><f><g><h><i><j><k/></j></i></h></g></f></e></d></c></b></a></r>",
    H + "<größe wert=\"ñandú €\"><ñ/></größe>",
    H + "<list><i n=\"1\"/><i n=\"2\"/><i n=\"3\"/><i n=\"4\"/></list>",
    H + "<r\n  a=\"1\"\n  b=\"2\"\n><c\n/></r\n>",
    H + "<r>\t\n  <a></a  >\r\n</r>",
    H + "<r a-b=\"1\" c.d=\"2\" e_f=\"3\" _g=\"4\"><x-y.z/></r>",
    H + "<r v=\"&#241;&#65;&#x20AC;&#161;&#193;\" w=\"&#10;\"><![CDATA[x]]></r>",
};

TEST(XmlReferenceCorpus, SameTreeAsAnIndependentParser)
{
    TempDir dir;
    std::vector<std::string> files;
    int index = 0;
    for (const std::string& text : kCorpus) {
        files.push_back(dir.file("doc" + std::to_string(index++) + ".xml"));
        writeFile(files.back(), text);
    }
    const std::vector<std::string> reference = referenceDumps(dir, files);
    ASSERT_EQ(reference.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(kCorpus[i]);
        const std::string ours = ourDump(files[i], static_cast<int>(i));
        EXPECT_EQ(ours.find("ERROR"), std::string::npos) << ours;
        EXPECT_EQ(ours, reference[i]);
    }
}

// Documents that both parsers accept but read differently, on purpose.
struct Difference {
    const char* what;
    std::string text;
    std::string ours;       // our dump
    std::string reference;  // the independent parser's dump
};

TEST(XmlReferenceCorpus, DeliberateDifferences)
{
    const Difference cases[] = {
        // Our reader decodes entities in CDATA sections as well (text lives only there).
        {"entities in CDATA", H + "<r><![CDATA[a &amp; b &lt; c]]></r>", "E 0 r\nT a & b < c\n",
         "E 0 r\nT a &amp; b &lt; c\n"},
        // A line feed inside a value is dropped, not turned into a blank.
        {"line feed in a value", H + "<r v=\"one\ntwo\"/>", "E 0 r\nA v=onetwo\n",
         "E 0 r\nA v=one two\n"},
        // Tabs and carriage returns in values are kept as they are.
        {"tab in a value", H + "<r v=\"a\tb\"/>", "E 0 r\nA v=a\\x09b\n", "E 0 r\nA v=a b\n"},
        // "&apos;" has no row in the table.
        {"apostrophe entity", H + "<r v=\"&apos;\"/>", "E 0 r\nA v=&apos;\n", "E 0 r\nA v='\n"},
        // A backslash before a double quote keeps the quote in the value.
        {"backslash and quote", H + "<r v=\"a\\\" b=\"c\"/>", "E 0 r\nA v=a\\x5c\" b=\n",
         "E 0 r\nA v=a\\x5c\nA b=c\n"},
    };
    TempDir dir;
    std::vector<std::string> files;
    int index = 0;
    for (const Difference& c : cases) {
        files.push_back(dir.file("diff" + std::to_string(index++) + ".xml"));
        writeFile(files.back(), c.text);
    }
    const std::vector<std::string> reference = referenceDumps(dir, files);
    ASSERT_EQ(reference.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string header = "=== " + std::to_string(i) + "\n";
        EXPECT_EQ(reference[i], header + cases[i].reference);
        EXPECT_NE(reference[i], ourDump(files[i], static_cast<int>(i)));
        TKI_xmlWrapper document;
        std::string errors;
        ASSERT_TRUE(document.load(files[i], "", "", errors)) << errors;
        std::string out;
        dumpOurs(document.getRoot(), 0, out);
        EXPECT_EQ(out, cases[i].ours);
    }
}

}  // namespace
