#include "core/TKI_utf8.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace {

// Text made from explicit bytes, so that invalid sequences can be spelled out.
std::string bytes(std::initializer_list<unsigned> values)
{
    std::string s;
    for (unsigned v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

}  // namespace

TEST(Utf8Conversion, RoundTripsThroughUtf16)
{
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {bytes({0xC3, 0xA9}), {0x00E9}},                            // é
        {bytes({0xE2, 0x82, 0xAC}), {0x20AC}},                      // €
        {bytes({0xEF, 0xBF, 0xBF}), {0xFFFF}},                      // last of the first plane
        {bytes({0xF0, 0x9F, 0x98, 0x80}), {0xD83D, 0xDE00}},        // U+1F600
        {bytes({0xF0, 0x90, 0x80, 0x80}), {0xD800, 0xDC00}},        // U+10000
        {bytes({0xF4, 0x8F, 0xBF, 0xBF}), {0xDBFF, 0xDFFF}},        // U+10FFFF
        {"a" + bytes({0xF0, 0x9F, 0x98, 0x80}) + "b", {u'a', 0xD83D, 0xDE00, u'b'}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(isValidUtf8(c.utf8)) << c.utf8;
        EXPECT_EQ(utf8ToWide(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(wideToUtf8(c.utf16), c.utf8) << c.utf8;
    }
}

// Every function that reads UTF-8 rejects the same malformed sequences, wherever they sit.
TEST(Utf8Conversion, MalformedUtf8IsRejectedEverywhere)
{
    const std::string bad[] = {
        bytes({0xC0, 0x80}),              // overlong NUL
        bytes({0xE0, 0x80, 0xAF}),        // overlong '/'
        bytes({0xED, 0xA0, 0x80}),        // surrogate D800
        bytes({0xF4, 0x90, 0x80, 0x80}),  // above U+10FFFF
        bytes({0x80}),                    // stray continuation byte
        bytes({0xE2, 0x82}),              // cut short
        bytes({0xFF}),
        bytes({0xF8, 0x88, 0x80, 0x80, 0x80}),
    };
    for (const std::string& seq : bad) {
        for (const std::string& text : {seq, "Ab" + seq, seq + "Ab", "x" + seq + "y"}) {
            SCOPED_TRACE(testing::PrintToString(text));
            EXPECT_FALSE(isValidUtf8(text));
            EXPECT_EQ(utf8ToWide(text), u"");
            EXPECT_EQ(utf8Length(text), 0u);
            EXPECT_EQ(utf8CountChars(text.data(), text.data() + text.size()), 0u);

            bool ok = true;
            EXPECT_EQ(utf8ToLower(text, &ok), text);
            EXPECT_FALSE(ok);
            ok = true;
            EXPECT_EQ(utf8ToUpper(text, &ok), text);
            EXPECT_FALSE(ok);
            EXPECT_EQ(utf8ToUpper(text), text);  // flag may be absent

            std::string out = "old";
            EXPECT_FALSE(toLowerCase(text, out));
            EXPECT_EQ(out, text);
            out = "old";
            EXPECT_FALSE(toUpperCase(text, out));
            EXPECT_EQ(out, text);
        }
        const char* pos = seq.data();
        EXPECT_EQ(nextCodePoint(pos, seq.data() + seq.size()), -1);
        EXPECT_EQ(pos, seq.data()) << "position must stay at the bad bytes";
    }
}

TEST(Utf8Conversion, UnpairedSurrogatesGiveEmptyUtf8)
{
    const std::u16string bad[] = {
        {0xD800},                   // lone leading surrogate
        {0xDC00},                   // lone trailing surrogate
        {u'a', 0xD83D},             // leading surrogate at the end
        {0xD83D, u'a'},             // leading surrogate not followed by a trailing one
        {0xDE00, 0xD83D},           // pair in the wrong order
        {0xD83D, 0xD83D, 0xDE00},   // two leading surrogates
        {u'a', u'b', 0xDE00, u'c'},
    };
    for (const std::u16string& text : bad)
        EXPECT_EQ(wideToUtf8(text), "") << testing::PrintToString(text);
}

TEST(Utf8Counting, CountsCodePointsOfValidText)
{
    const std::string e = bytes({0xC3, 0xA9});
    const std::string grin = bytes({0xF0, 0x9F, 0x98, 0x80});
    EXPECT_EQ(utf8Length(""), 0u);
    EXPECT_EQ(utf8Length(e), 1u);
    EXPECT_EQ(utf8Length("a" + e + grin + "z"), 4u);
    EXPECT_EQ(utf8Length(std::string("a\0b", 3)), 3u);  // an embedded NUL is a code point

    const std::string text = "a" + e + grin;
    const char* p = text.data();
    EXPECT_EQ(utf8CountChars(p, p + text.size()), 3u);
    EXPECT_EQ(utf8CountChars(p + 1, p + 3), 1u);
    EXPECT_EQ(utf8CountChars(p, p), 0u);
    EXPECT_EQ(utf8CountChars(p + 2, p + 3), 0u) << "range starting inside a code point";
    EXPECT_EQ(utf8CountChars(nullptr, p), 0u);
    EXPECT_EQ(utf8CountChars(p, nullptr), 0u);
}

TEST(Utf8Counting, IndexGivesByteOffset)
{
    const std::string e = bytes({0xC3, 0xA9});
    const std::string grin = bytes({0xF0, 0x9F, 0x98, 0x80});
    struct Case {
        std::string text;
        std::size_t index;
        std::ptrdiff_t offset;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"", 1, -1},
        {"a" + e, 0, 0},
        {"a" + e, 1, 1},
        {"a" + e, 2, 3},   // index equal to the count: the byte length
        {"a" + e, 3, -1},  // past the end
        {grin + "x", 1, 4},
        {grin + "x", 2, 5},
        // Only the code points before the index are validated.
        {"ab" + bytes({0x80}), 2, 2},
        {"ab" + bytes({0x80}), 3, -1},
        {bytes({0xE2, 0x82}) + "x", 0, 0},
        {bytes({0xE2, 0x82}) + "x", 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " index " + std::to_string(c.index));
        EXPECT_EQ(utf8CharPointer(c.text, c.index), c.offset);
        EXPECT_EQ(utf8ByteOffset(c.text.c_str(), c.index), c.offset);
    }
    EXPECT_EQ(utf8ByteOffset(nullptr, 0), -1);
}

TEST(Utf8CodePoint, NextCodePointWalksText)
{
    const std::string text = "a" + bytes({0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80});
    const char* pos = text.data();
    const char* end = text.data() + text.size();
    const std::int32_t expected[] = {'a', 0xE9, 0x20AC, 0x1F600};
    const std::ptrdiff_t after[] = {1, 3, 6, 10};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(nextCodePoint(pos, end), expected[i]);
        EXPECT_EQ(pos - text.data(), after[i]);
    }
    EXPECT_EQ(nextCodePoint(pos, end), 0);
    EXPECT_EQ(pos, end);

    // A sequence cut off by the end of the range is invalid even if the text goes on.
    pos = text.data() + 1;
    EXPECT_EQ(nextCodePoint(pos, text.data() + 2), -1);
    EXPECT_EQ(pos, text.data() + 1);
}

TEST(Utf8CodePoint, AppendCodePointEncodesOrRefuses)
{
    struct Case {
        std::uint32_t codePoint;
        bool ok;
        std::string encoded;
    };
    const Case cases[] = {
        {0x0, true, std::string(1, '\0')},
        {0x41, true, "A"},
        {0x7FF, true, bytes({0xDF, 0xBF})},
        {0x20AC, true, bytes({0xE2, 0x82, 0xAC})},
        {0x1F600, true, bytes({0xF0, 0x9F, 0x98, 0x80})},
        {0x10FFFF, true, bytes({0xF4, 0x8F, 0xBF, 0xBF})},
        {0xD800, false, ""},
        {0xDFFF, false, ""},
        {0x110000, false, ""},
        {0xFFFFFFFFu, false, ""},
    };
    for (const Case& c : cases) {
        std::string text = "x";
        EXPECT_EQ(appendCodePoint(text, c.codePoint), c.ok) << std::hex << c.codePoint;
        EXPECT_EQ(text, "x" + c.encoded) << std::hex << c.codePoint;
    }
}

TEST(Utf8CaseCopy, FollowsSimpleUnicodeMappings)
{
    struct Case {
        std::string text;
        std::string lower;
        std::string upper;
    };
    const Case cases[] = {
        {"", "", ""},
        {"Hello, World 42!", "hello, world 42!", "HELLO, WORLD 42!"},
        // ß has no simple uppercase mapping; the letters around it are mapped.
        {"stra" + bytes({0xC3, 0x9F}) + "e", "stra" + bytes({0xC3, 0x9F}) + "e",
         "STRA" + bytes({0xC3, 0x9F}) + "E"},
        // U+0130 (I with dot above) lower-cases to plain 'i'.
        {bytes({0xC4, 0xB0}), "i", bytes({0xC4, 0xB0})},
        // U+0131 (dotless i) upper-cases to plain 'I'.
        {bytes({0xC4, 0xB1}), bytes({0xC4, 0xB1}), "I"},
        // Georgian Mtavruli U+1C90 <-> Mkhedruli U+10D0.
        {bytes({0xE1, 0xB2, 0x90}), bytes({0xE1, 0x83, 0x90}), bytes({0xE1, 0xB2, 0x90})},
        {bytes({0xE1, 0x83, 0x90}), bytes({0xE1, 0x83, 0x90}), bytes({0xE1, 0xB2, 0x90})},
        // Greek capital sigma maps to the medial form only (no context rules).
        {bytes({0xCE, 0xA3, 0xCE, 0x91, 0xCE, 0xA3}), bytes({0xCF, 0x83, 0xCE, 0xB1, 0xCF, 0x83}),
         bytes({0xCE, 0xA3, 0xCE, 0x91, 0xCE, 0xA3})},
        // Deseret (four-byte forms) U+10400 <-> U+10428.
        {bytes({0xF0, 0x90, 0x90, 0x80}), bytes({0xF0, 0x90, 0x90, 0xA8}), bytes({0xF0, 0x90, 0x90, 0x80})},
        // Characters without case and embedded NULs pass through.
        {std::string("1\0" "2", 3) + bytes({0xE2, 0x82, 0xAC}), std::string("1\0" "2", 3) + bytes({0xE2, 0x82, 0xAC}),
         std::string("1\0" "2", 3) + bytes({0xE2, 0x82, 0xAC})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        bool ok = false;
        EXPECT_EQ(utf8ToLower(c.text, &ok), c.lower);
        EXPECT_TRUE(ok);
        ok = false;
        EXPECT_EQ(utf8ToUpper(c.text, &ok), c.upper);
        EXPECT_TRUE(ok);

        std::string out;
        EXPECT_TRUE(toLowerCase(c.text, out));
        EXPECT_EQ(out, c.lower);
        EXPECT_TRUE(toUpperCase(c.text, out));
        EXPECT_EQ(out, c.upper);
    }
}

TEST(Utf8CaseCopy, ResultMayBeTheInputObject)
{
    std::string text = "MiXeD";
    EXPECT_TRUE(toLowerCase(text, text));
    EXPECT_EQ(text, "mixed");
    EXPECT_TRUE(toUpperCase(text, text));
    EXPECT_EQ(text, "MIXED");
}

TEST(Utf8ByteClass, ClassifiesBytesOnly)
{
    struct Case {
        int value;
        bool digit, alnum, space;
    };
    const Case cases[] = {
        {'0', true, true, false},   {'9', true, true, false},  {'a', false, true, false},
        {'Z', false, true, false},  {'_', false, false, false}, {' ', false, false, true},
        {'\t', false, false, true}, {'\n', false, false, true}, {'\v', false, false, true},
        {'\f', false, false, true}, {'\r', false, false, true}, {0, false, false, false},
        {0xB2, false, false, false},  // superscript two in Latin-1: not a decimal digit
        {0xA0, false, false, false},  // no-break space in Latin-1: not a byte-class space
        {0xE9, false, false, false},
        // Values outside a byte, even those whose low byte would qualify.
        {256, false, false, false},   {256 + '5', false, false, false},
        {256 + 'a', false, false, false}, {256 + ' ', false, false, false},
        {-1, false, false, false},    {-256 + '5', false, false, false},
        {INT_MAX, false, false, false}, {INT_MIN, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isDigitChar(c.value), c.digit) << c.value;
        EXPECT_EQ(isAlnumChar(c.value), c.alnum) << c.value;
        EXPECT_EQ(isSpaceChar(c.value), c.space) << c.value;
    }
}
