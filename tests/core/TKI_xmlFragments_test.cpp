#include "core/TKI_xmlFragments.h"

#include <gtest/gtest.h>

TEST(XmlFragments, Texts)
{
    EXPECT_EQ(xmlDeclaration(), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n");
    EXPECT_EQ(xmlBeginTag("row"), "<row");
    EXPECT_EQ(xmlAttribute("id", "x"), " id=\"x\"");
    EXPECT_EQ(xmlAttribute("v", ""), " v=\"\"");
    EXPECT_EQ(xmlTagClose(true), "/>");
    EXPECT_EQ(xmlTagClose(false), ">");
    EXPECT_EQ(xmlEndTag("row"), "</row>");
}

TEST(XmlFragments, ComposeElements)
{
    EXPECT_EQ(xmlBeginTag("t") + xmlAttribute("a", "1") + xmlTagClose(true), "<t a=\"1\"/>");
    EXPECT_EQ(xmlBeginTag("t") + xmlAttribute("a", "1") + xmlAttribute("b", "&amp;") + xmlTagClose(false) +
                  "text" + xmlEndTag("t"),
              "<t a=\"1\" b=\"&amp;\">text</t>");
}
