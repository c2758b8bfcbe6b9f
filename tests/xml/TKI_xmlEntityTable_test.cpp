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

TEST(XmlEntityTable, EscapingAndEncodingDecodeBackToTheText)
{
    EXPECT_EQ(escapeXmlMarkup("a<b>&\"c\"]]>'$"), "a&lt;b&gt;&amp;&quot;c&quot;]]&gt;'$");
    EXPECT_EQ(escapeXmlMarkup("&lt;"), "&amp;lt;");
    // Only bytes that a row decodes back to are encoded.
    EXPECT_EQ(NodeProbe::replaceSpecialCharacters("\"&<>$'\xB1!", false),
              "&quot;&amp;&lt;&gt;&dol;&#39;\xB1!");
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const std::string text = testsupport::randomBytes(200, seed) + "&amp;&lt;&#19;";
        EXPECT_EQ(NodeProbe::replaceSpecialCharacters(escapeXmlMarkup(text), true), text);
        EXPECT_EQ(NodeProbe::replaceSpecialCharacters(
                      NodeProbe::replaceSpecialCharacters(text, false), true),
                  text);
    }
}

}  // namespace
