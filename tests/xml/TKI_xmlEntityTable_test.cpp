// The entity table: decoding entities to bytes in one pass, and the escaping the writer uses.
#include <gtest/gtest.h>

#include <set>
#include <string>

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
        {"&#241;", "\xB1"},
        {"&#209;", "\x91"},
        {"&#19;", "\x81"},   // as the table has it
        {"&#193;", "\x80"},  // as the table has it
        {"&#20;", "\x88"},
        {"&#161;", "!"},
        {"&#191;&#183;&#252;&#219;", "\xBF\xB7\xBC\x9B"},
        {"&apos; &#123; &nbsp; &", "&apos; &#123; &nbsp; &"},  // no row: unchanged
        {"&amp;lt;", "&lt;"},                                   // one pass: no second decoding
        {"&amp;quot;", "&quot;"},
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
        // Every row decodes to its own byte.
        EXPECT_EQ(NodeProbe::replaceSpecialCharacters(record.entity, true),
                  std::string(1, record.character));
    }
    EXPECT_EQ(TKI_xmlNode::s_xmlSpecialCharacters[0].entity, "&quot;");
    EXPECT_EQ(TKI_xmlNode::s_xmlSpecialCharacters[56].entity, "&#219;");
}

TEST(XmlEntityTable, EscapingAndEncodingDecodeBackToTheText)
{
    EXPECT_EQ(escapeXmlMarkup("a<b>&\"c\"]]>'$"), "a&lt;b&gt;&amp;&quot;c&quot;]]&gt;'$");
    EXPECT_EQ(escapeXmlMarkup("&lt;"), "&amp;lt;");
    EXPECT_EQ(NodeProbe::replaceSpecialCharacters("\"&<>$\xB1!", false),
              "&quot;&amp;&lt;&gt;&dol;&#241;&#161;");
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const std::string text = testsupport::randomBytes(200, seed) + "&amp;&lt;&#19;";
        EXPECT_EQ(NodeProbe::replaceSpecialCharacters(escapeXmlMarkup(text), true), text);
        EXPECT_EQ(NodeProbe::replaceSpecialCharacters(
                      NodeProbe::replaceSpecialCharacters(text, false), true),
                  text);
    }
}

}  // namespace
