/*
 * Checks a set of small, independent helpers: recognising brace lists, naming array kinds,
 * filtering debug tags by level, two string conveniences and a guard that wipes a string when it
 * goes out of scope.
 */
#include "core/TKI_toolkit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(ToolkitBraceList, Cases)
{
    // A brace of either kind counts once it stands outside double quotes. A backslash keeps the
    // next quote from closing the quoted part, and an unclosed quote hides the rest of the text.
    struct Case {
        const char* text;
        bool expected;
    } cases[] = {
        {"", false},
        {" \t\n ", false},
        {"{1, 2}", true},
        {"  \t{1, 2}", true},
        {"x = {1}", true},
        {"x }", true},
        {"\"a\" }", true},          // brace after a closed quote
        {"\"{in quotes}\"", false},  // braces only inside quotes
        {"\"a \\\" {still quoted}\"", false},
        {"\"unterminated {", false},
        {"plain text", false},
        {"\xC2\xA0{", true},  // bytes above 127 are not white space, the scan finds '{'
    };
    for (const Case& c : cases) EXPECT_EQ(isBraceListText(c.text), c.expected) << c.text;
}

TEST(ToolkitArrayKinds, NamesAndOutOfRange)
{
    const char* names[] = {"dyn", "res", "der", "unkR", "unkI", "unkS", "unkT", "cteR",
                           "cteI", "cteS", "cteT", "ldr", "typ", "elmstr", "elmind"};
    for (int i = 0; i < 15; ++i) {
        ASSERT_NE(arrayKindName(i), nullptr) << i;
        EXPECT_STREQ(arrayKindName(i), names[i]);
    }
    EXPECT_EQ(arrayKindName(15), nullptr);
    EXPECT_EQ(arrayKindName(-1), nullptr);
}

TEST(ToolkitDebugTags, LevelsPerTag)
{
    // DBG0 to DBG4 need a level of at least their digit. Other tags, a null one included, need
    // level 1, and the match is exact: "DBG0x" and "dbg0" are not DBG0.
    struct Case {
        const char* tag;
        int level;
        bool expected;
    } cases[] = {
        {"DBG0", 0, true},   {"DBG0", -1, false}, {"DBG1", 0, false}, {"DBG1", 1, true},
        {"DBG2", 1, false},  {"DBG2", 2, true},   {"DBG3", 2, false}, {"DBG3", 3, true},
        {"DBG4", 3, false},  {"DBG4", 9, true},   {"ABCDE", 1, true}, {"ABCDE", 0, false},
        {"DBG5", 1, true},   {"DBG5", 0, false},  {"DBG0x", 0, false}, {"DBG", 0, false},
        {"dbg0", 0, false},  {nullptr, 1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isDebugTagActive(c.tag, &c.level), c.expected)
            << (c.tag ? c.tag : "(null)") << " at " << c.level;
    }
    // Without a level even the tag with the lowest demand is inactive.
    EXPECT_FALSE(isDebugTagActive("DBG0", nullptr));
}

TEST(ToolkitTexts, StringFromCStringAndEndsWithChar)
{
    EXPECT_EQ(stringFromCString(nullptr), "");
    EXPECT_EQ(stringFromCString("abc"), "abc");
    EXPECT_TRUE(endsWithChar("path/", '/'));
    EXPECT_FALSE(endsWithChar("path", '/'));
    // An empty text has no last character; its terminating zero does not count.
    EXPECT_FALSE(endsWithChar("", '\0'));
    EXPECT_TRUE(endsWithChar(std::string("a\0", 2), '\0'));
}

TEST(ToolkitAutoString, WipesTheTextItWatches)
{
    // Forty characters exceed the internal buffer of the usual std::string implementations, so the
    // text lies in separate storage.
    std::string secret(40, 'k');
    const char* storage = secret.data();
    {
        TKI_autoString guard(&secret);
    }
    EXPECT_TRUE(secret.empty());
    EXPECT_EQ(secret.data(), storage);  // emptied in place, the storage is kept
    // The comparison starts at byte 1 because emptying the string puts its terminator into byte 0;
    // the other 39 hold the digit '0'.
    EXPECT_EQ(std::string(storage + 1, 39), std::string(39, '0'));

    TKI_autoString* none = new TKI_autoString(nullptr);
    delete none;  // a null pointer is left alone
}
