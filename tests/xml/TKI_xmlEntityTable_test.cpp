// The entity table: decoding entities and numeric references in one pass, and the escaping the
// writer uses.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "core/TKI_utf8.h"
#include "test_support.h"
#include "xml/TKI_xmlEntityTable.h"
#include "xml/TKI_xmlNode.h"

namespace {

struct NodeProbe : TKI_xmlNode {
    using TKI_xmlNode::replaceSpecialCharacters;
};

struct DecodeCase {
    std::string text;
    std::string expected;
};

TEST(XmlEntityTable, Decoding)
{
    const DecodeCase cases[] = {
        {"a &lt; b &amp;&amp; c", "a < b && c"},
        {"&quot;&#34;&#38;&#60;&#62;&#39;&gt;&dol;", "\"\"&<>'>$"},
        // Numeric references give the UTF-8 form of their code point, also where the table's
        // rows hold other bytes.
        {"&#241;", "\xC3\xB1"},
        {"&#209;", "\xC3\x91"},
        {"&#19;", "\x13"},
        {"&#193;", "\xC3\x81"},
        {"&#20;", "\x14"},
        {"&#161;", "\xC2\xA1"},
        {"&#191;&#183;&#252;&#219;", "\xC2\xBF\xC2\xB7\xC3\xBC\xC3\x9B"},
        {"&#123;&#65;&#0065;", "{AA"},
        {"&#x20AC;&#x1F600;&#x10FFFF;&#xa9;", "\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\xC2\xA9"},
        {"&#1114111;", "\xF4\x8F\xBF\xBF"},
        // Not a character: zero, surrogates, beyond U+10FFFF, no digits, no ';', upper-case X.
        {"&#0;&#x0;&#55296;&#xDFFF;&#1114112;&#x110000;&#99999999999999999999;",
         "&#0;&#x0;&#55296;&#xDFFF;&#1114112;&#x110000;&#99999999999999999999;"},
        {"&#; &#x; &#12 &#x4G; &#X41; &# 1;", "&#; &#x; &#12 &#x4G; &#X41; &# 1;"},
        {"&apos; &nbsp; &", "&apos; &nbsp; &"},  // no row: unchanged
        {"&amp;lt;", "&lt;"},                     // one pass: no second decoding
        {"&amp;quot;", "&quot;"},
        {"&amp;#241;", "&#241;"},
        {"&&lt;;", "&<;"},
        {"plain text", "plain text"},
        {"", ""},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NodeProbe::replaceSpecialCharacters(c.text, true), c.expected);
    }
}

TEST(XmlEntityTable, TheSharedTableHoldsTheBuiltInRows)
{
    ASSERT_EQ(xmlEntityRowCount(), 57u);
    ASSERT_EQ(TKI_xmlNode::s_xmlSpecialCharacters.size(), 57u);
    std::set<std::string> entities;
    for (std::size_t i = 0; i < xmlEntityRowCount(); ++i) {
        const TKI_xmlSpecialCharacters& record = TKI_xmlNode::s_xmlSpecialCharacters[i];
        EXPECT_EQ(static_cast<unsigned char>(record.character), xmlEntityRows()[i].character);
        EXPECT_EQ(record.entity, xmlEntityRows()[i].entity);
        EXPECT_TRUE(entities.insert(record.entity).second) << record.entity;
        // A named row decodes to its byte, a numeric row to the code point of its number.
        const std::string decoded = NodeProbe::replaceSpecialCharacters(record.entity, true);
        if (record.entity[1] == '#') {
            std::string expected;
            ASSERT_TRUE(appendCodePoint(expected, static_cast<std::uint32_t>(
                                                      std::stoul(record.entity.substr(2)))));
            EXPECT_EQ(decoded, expected) << record.entity;
        } else {
            EXPECT_EQ(decoded, std::string(1, record.character)) << record.entity;
        }
    }
    EXPECT_EQ(TKI_xmlNode::s_xmlSpecialCharacters[0].entity, "&quot;");
    EXPECT_EQ(TKI_xmlNode::s_xmlSpecialCharacters[56].entity, "&#219;");
}

const std::string kFffd = "\xEF\xBF\xBD";

// What XML 1.0 cannot carry comes out as U+FFFD, one per byte that is not UTF-8; everything else
// is kept or written as its entity.
TEST(XmlEntityTable, EscapingReplacesWhatXmlCannotCarry)
{
    const DecodeCase cases[] = {
        {"a<b>&\"c\"]]>'$", "a&lt;b&gt;&amp;&quot;c&quot;]]&gt;'$"},
        {"&lt;", "&amp;lt;"},
        {"bell\x07here", "bell" + kFffd + "here"},
        {"label\x02", "label" + kFffd},
        {std::string("nul\0in", 6), "nul" + kFffd + "in"},
        {"\x01\x08\x0B\x0C\x0E\x1F", kFffd + kFffd + kFffd + kFffd + kFffd + kFffd},
        {"tab\tlf\ncr\r del\x7F", "tab\tlf\ncr\r del\x7F"},
        {"\xC3\xB1" "and\xC3\xBA \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC3\xB1" "and\xC3\xBA \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"\xEF\xBF\xBD kept", "\xEF\xBF\xBD kept"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF", kFffd + kFffd},          // U+FFFE, U+FFFF: no XML characters
        {"\xEE\x80\x80\xF4\x8F\xBF\xBF", "\xEE\x80\x80\xF4\x8F\xBF\xBF"},  // U+E000, U+10FFFF
        {"latin1 \xF1", "latin1 " + kFffd},
        {"\xC0\xAF", kFffd + kFffd},                             // overlong '/'
        {"\xE0\x80\xBC", kFffd + kFffd + kFffd},                  // overlong '<'
        {"\xED\xA0\x80\xED\xBF\xBF", std::string() + kFffd + kFffd + kFffd + kFffd + kFffd + kFffd},  // surrogates
        {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},       // above U+10FFFF
        {"cut \xE2\x82", "cut " + kFffd + kFffd},
        {"\x80stray\xBF", kFffd + "stray" + kFffd},
        {"\xFE\xFF", kFffd + kFffd},
        {"", ""},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string escaped = escapeXmlMarkup(c.text);
        EXPECT_EQ(escaped, c.expected);
        EXPECT_TRUE(isValidUtf8(escaped));
    }
}

// In a file declared ISO-8859-1 every byte is a character: only the control characters go.
TEST(XmlEntityTable, LatinOneEscapingKeepsEveryByteAboveAscii)
{
    const DecodeCase cases[] = {
        {"\xF1" "and\xFA \x80\xFF", "\xF1" "and\xFA \x80\xFF"},
        {"<&\">", "&lt;&amp;&quot;&gt;"},
        {"bell\x07\t\n\r", "bell&#xFFFD;\t\n\r"},
        {std::string("\0", 1), "&#xFFFD;"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(escapeXmlMarkupLatin1(c.text), c.expected);
    }
}

// A text that XML can carry reads back from its escaped form unchanged; the entity table's own
// encoding still decodes back to any text.
TEST(XmlEntityTable, EscapingAndEncodingDecodeBackToTheText)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const std::string bytes = testsupport::randomBytes(200, seed) + "&amp;&lt;&#19;";
        EXPECT_EQ(NodeProbe::replaceSpecialCharacters(
                      NodeProbe::replaceSpecialCharacters(bytes, false), true),
                  bytes);
        // The same bytes with what XML cannot carry taken out first.
        std::string text;
        const char* it = bytes.data();
        const char* const end = it + bytes.size();
        while (it != end) {
            const char* start = it;
            const std::int32_t cp = nextCodePoint(it, end);
            if (cp < 0) {
                it = start + 1;
                continue;
            }
            if ((cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || cp == 0xFFFE || cp == 0xFFFF) continue;
            text.append(start, it);
        }
        EXPECT_EQ(NodeProbe::replaceSpecialCharacters(escapeXmlMarkup(text), true), text);
        EXPECT_EQ(escapeXmlMarkup(text).find_first_of("<>\""), std::string::npos);
    }
}

}  // namespace
