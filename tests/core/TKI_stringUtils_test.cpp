/*
 * Checks the string helpers by feeding them small tables of texts and comparing the exact bytes
 * that come back. A table test declares a local case struct, loops over its rows and streams the
 * input into the failure message, so a failing row can be recognised by its text. Helpers that
 * write through a reference or pointer are given a filled string first, which shows whether a call
 * replaces, empties, extends or leaves it. The formatting tests also capture standard output,
 * because a failed format is reported there while the caller just gets an empty string.
 */
#include "core/TKI_stringUtils.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdarg>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// The report continues with the raw format text, a closing quote and a line end, which the failing
// test appends itself. Both ends have to match exactly, as the captured output is compared whole.
const std::string kFormatError =
    "*** ERROR in WRITE() or PRINT() function, this format is not correct: \n\"";

// Runs formatString's sibling with a format that the compiler cannot check, and returns what
// was printed to standard output.
std::string formatCapturing(const std::string& format, std::string& result)
{
    // Captures do not nest in GoogleTest: this one has to be ended by GetCapturedStdout below
    // before another test starts its own.
    testing::internal::CaptureStdout();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
    // The formatted text leaves through the reference, since the return value is taken up by the
    // captured output.
    result = formatString(format.c_str());
#pragma GCC diagnostic pop
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(StringUtilsSplit, SeparatorsWhiteSpaceAndQuotes)
{
    // sep is the separator, atWhite makes white space separate as well, and quotes keeps a
    // double-quoted stretch together with its quote marks.
    struct Case {
        const char* text;
        char sep;
        bool atWhite;
        bool quotes;
        Texts expected;
    };
    // Pieces of zero length are dropped, but a piece made of blanks is trimmed and kept: "a,b,,c"
    // gives three pieces without a gap, while "a, ,c" gives "a", "" and "c". With atWhite the
    // blank is itself a separator, so the same text gives just "a" and "c". Quoted pieces are not
    // trimmed, as "\" b \"" shows.
    const Case cases[] = {
        {"a,b,,c", ',', false, false, {"a", "b", "c"}},
        {"a, ,c", ',', false, false, {"a", "", "c"}},
        {"a, ,c", ',', true, false, {"a", "c"}},
        {" a , b ", ',', false, false, {"a", "b"}},
        {",a,", ',', false, false, {"a"}},
        {"a\tb\nc\v\fd\re", ',', true, false, {"a", "b", "c", "d", "e"}},
        {"a\tb", ',', false, false, {"a\tb"}},
        // Bytes of 128 and above are never white space (here a UTF-8 no-break space).
        {"a\xC2\xA0" "b", ',', true, false, {"a\xC2\xA0" "b"}},
        {"x \"a b\" y", ' ', false, true, {"x", "\"a b\"", "y"}},
        {"x \"a b\" y", ' ', false, false, {"x", "\"a", "b\"", "y"}},
        {"\"a b", ' ', false, true, {"\"a b\""}},
        {"ab\"cd\"", ',', false, true, {"\"cd\""}},
        {"\"a,b\",c", ',', false, true, {"\"a,b\"", "c"}},
        // The character behind the closing quote is skipped whatever it is.
        {"\"a\"xb", ',', false, true, {"\"a\"", "b"}},
        {"a,\" b \"", ',', false, true, {"a", "\" b \""}},
        {"\"\"", ',', false, true, {"\"\""}},
        {"", ',', true, true, {}},
        {"   ", ',', false, false, {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitString(c.text, c.sep, c.atWhite, c.quotes), c.expected) << c.text;
}

// Here just blank, tab, carriage return and line feed separate words. Vertical tab and form feed
// stay inside a word, unlike in splitString with atWhite set, and runs of separators produce no
// empty words.
TEST(StringUtilsSplit, WordsBetweenBlanksTabsAndLineEnds)
{
    EXPECT_EQ(splitAtWhitespace("  a\tb\r\nc  "), (Texts{"a", "b", "c"}));
    EXPECT_EQ(splitAtWhitespace("a\vb\fc d"), (Texts{"a\vb\fc", "d"}));
    EXPECT_EQ(splitAtWhitespace("word"), (Texts{"word"}));
    EXPECT_EQ(splitAtWhitespace(" \t\r\n "), Texts{});
    EXPECT_EQ(splitAtWhitespace(""), Texts{});
}

TEST(StringUtilsEdit, TrimAndReplace)
{
    struct TrimCase {
        const char* text;
        const char* expected;
    };
    // The last row is built from a C string, so the text ends at its zero byte and only "\ta"
    // reaches trimString.
    const TrimCase trims[] = {
        {"  a b \t\n", "a b"}, {" \v\f\r\t\n", ""}, {"x", "x"}, {"", ""},
        {"\xC2\xA0x", "\xC2\xA0x"}, {"\ta\0b ", "a"},
    };
    for (const TrimCase& c : trims) {
        std::string text = c.text;
        trimString(text);
        EXPECT_EQ(text, c.expected) << c.text;
    }
    // The explicit length of 7 carries the zero byte into the string. Trimming takes two bytes off
    // the front and two off the back, leaving the three bytes a, zero, b.
    std::string withZero("\t a\0b \n", 7);
    trimString(withZero);
    EXPECT_EQ(withZero, std::string("a\0b", 3));

    EXPECT_EQ(replaceChar("a\\b\\c", '\\', '/'), "a/b/c");
    EXPECT_EQ(replaceChar("abc", 'x', 'y'), "abc");

    // start is the byte offset where the search begins; a match before it stays as it is.
    struct ReplaceCase {
        const char* text;
        const char* from;
        const char* to;
        std::size_t start;
        const char* expected;
    };
    // Inserted text is not searched again. In "///" the first two slashes become one and the third
    // is left over, giving "//", and replacing "a" by "aa" comes to an end. An empty from changes
    // nothing, nor does a start behind the end of the text. With start 2 the dot at offset 1 of
    // "a.b.c" survives and the one at offset 3 is replaced.
    const ReplaceCase replaces[] = {
        {"aaaa", "aa", "a", 0, "aa"},
        {"///", "//", "/", 0, "//"},
        {"abc", "", "x", 0, "abc"},
        {"a.b.c", ".", "::", 2, "a.b::c"},
        {"a.b.c", ".", "::", 99, "a.b.c"},
        {"aXa", "a", "aa", 0, "aaXaa"},
        {"a--b-", "-", "", 0, "ab"},
        {"x\\ty\\n", "\\t", "\t", 0, "x\ty\\n"},
    };
    for (const ReplaceCase& c : replaces)
        EXPECT_EQ(replaceAllSubstrings(c.text, c.from, c.to, c.start), c.expected) << c.text;
}

TEST(StringUtilsEdit, DoubleQuotedWithInnerQuotesDoubled)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", "\"\""},
        {"NORMAL", "\"NORMAL\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"\"\"a\"", "\"\"\"\"\"a\"\"\""},
        {"tab\tand, comma", "\"tab\tand, comma\""},
    };
    for (const auto& c : cases) {
        // The text already in out must survive, because the helper appends instead of assigning.
        std::string out = "x=";
        appendDoubleQuoted(out, c.text);
        EXPECT_EQ(out, std::string("x=") + c.expected) << c.text;
    }
    // A text holding a zero byte is quoted whole.
    std::string out;
    // Four bytes go in and seven come out: the two outer quotes and the doubling of the inner one
    // add three. The lengths are spelled out, as a plain literal would end at the zero byte.
    appendDoubleQuoted(out, std::string("a\0\"b", 4));
    EXPECT_EQ(out, std::string("\"a\0\"\"b\"", 7));
}

TEST(StringUtilsEdit, RepeatString)
{
    // A count below one or an empty text is a failure, and even then the old content of out is
    // gone: it ends up empty.
    struct Case {
        int count;
        const char* text;
        bool ok;
        const char* expected;
    };
    const Case cases[] = {
        {3, "ab", true, "ababab"}, {1, "x", true, "x"},  {0, "ab", false, ""},
        {-2, "ab", false, ""},     {2, "", false, ""},
    };
    for (const Case& c : cases) {
        std::string out = "old";
        EXPECT_EQ(repeatString(c.count, out, c.text), c.ok) << c.count << " " << c.text;
        EXPECT_EQ(out, c.expected) << c.count << " " << c.text;
    }
}

TEST(StringUtilsCase, PrefixAndSuffixIgnoringCase)
{
    struct Case {
        const char* text;
        const char* affix;
        bool ends;
        bool starts;
    };
    // Folding goes to lower case, and the affix is folded even when the text is not valid UTF-8
    // and stays as it is. So "\xFF.txt" ends with ".TXT", which is lowered to match, while
    // "\xFF.TXT" does not end with ".txt". An empty affix matches both ends, including those of an
    // empty text.
    const Case cases[] = {
        {"File.TXT", ".txt", true, false},
        {"txt", ".txt", false, false},
        {"a.txt", ".xml", false, false},
        {"ABCdef", "abc", false, true},
        {"abc", "", true, true},
        {"", "", true, true},
        {"ab", "abc", false, false},
        // Case mapping beyond ASCII through the UTF-8 case copies.
        {"\xC3\x84RGER.TXT", "\xC3\xA4rger.txt", true, true},
        {"\xC3\x84rger", "\xC3\xA4r", false, true},
        // A text that is not valid UTF-8 is compared as it stands, without case folding.
        {"\xFF.TXT", ".txt", false, false},
        {"\xFF.txt", ".TXT", true, false},
        {"ABC\xFF", "abc", false, false},
        {"abc\xFF", "ABC", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(endsWithIgnoreCase(c.text, c.affix), c.ends) << c.text << " / " << c.affix;
        EXPECT_EQ(startsWithIgnoreCase(c.text, c.affix, false), c.starts)
            << c.text << " / " << c.affix;
    }
}

TEST(StringUtilsCase, PrefixAsPath)
{
    // With asPaths set, backslash and slash count as the same separator in both text and prefix;
    // without it they are different characters, as the first two rows show.
    struct Case {
        const char* text;
        const char* prefix;
        bool asPaths;
        bool expected;
    };
    const Case cases[] = {
        {"C:\\Models\\a.xml", "c:/models", true, true},
        {"C:\\Models\\a.xml", "c:/models", false, false},
        {"c:/MODELS/a.xml", "C:\\Models\\", true, true},
        // A prefix that normalisation shortened never matches.
        {"a/b/c", "a//b", true, false},
        {"a/b/c", "a\\b", true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(startsWithIgnoreCase(c.text, c.prefix, c.asPaths), c.expected)
            << c.text << " / " << c.prefix << " / " << c.asPaths;
}

TEST(StringUtilsCase, StripSuffix)
{
    // out has three outcomes: the text without its suffix in its original spelling, the whole text
    // when the suffix does not match, or its previous content when the suffix is empty.
    struct Case {
        const char* text;
        const char* suffix;
        bool ok;
        const char* out;
    };
    // The cut has to be measured in the original bytes, not in the lowered ones.
    // "\xC4\xB0zmir.WSP.XML" has 14 bytes and its lowered form 13; taking 13 - 8 = 5 bytes of the
    // original would lose the final "r".
    const Case cases[] = {
        {"Config.CNF.XML", ".cnf.xml", true, "Config"},
        {"work.wsp.xml", ".WSP.XML", true, "work"},
        {".wsp.xml", ".wsp.xml", true, ""},
        {"a.txt", ".xml", false, "a.txt"},
        {"", ".xml", false, ""},
        // A matching empty suffix or text is not a strip: out stays as it was.
        {"abc", "", false, "unchanged"},
        {"", "", false, "unchanged"},
        // Letters whose lower-case form has another byte length keep the whole name: U+0130
        // (two bytes) lower-cases to 'i', the Kelvin sign U+212A (three bytes) to 'k', U+023A
        // (two bytes) to U+2C65 (three bytes).
        {"\xC4\xB0zmir.WSP.XML", ".wsp.xml", true, "\xC4\xB0zmir"},
        {"\xE2\x84\xAA" "elvin.wsp.xml", ".wsp.xml", true, "\xE2\x84\xAA" "elvin"},
        {"\xC8\xBA" "b.wsp.xml", ".WSP.XML", true, "\xC8\xBA" "b"},
        {"Model\xC4\xB0", "L\xC4\xB0", true, "Mode"},
        {"\xC3\x84rger.TXT", ".txt", true, "\xC3\x84rger"},
    };
    for (const Case& c : cases) {
        // A value found in no input tells an untouched out apart from one that was emptied or
        // given a copy of the text.
        std::string out = "unchanged";
        EXPECT_EQ(stripSuffixIgnoreCase(c.text, c.suffix, out), c.ok) << c.text << " / " << c.suffix;
        EXPECT_EQ(out, c.out) << c.text << " / " << c.suffix;
    }
}

TEST(StringUtilsClasses, LettersAndPunctuationAreAsciiOnly)
{
    // The range runs past 255 so that codes which do not fit into one byte are covered too;
    // cutting them down to a byte would make 321 look like 'A'.
    for (unsigned int c = 0; c < 600; ++c) {
        const bool ascii = c < 128;
        // The test for ascii has to come first: std::isalpha and std::ispunct are undefined for
        // values beyond unsigned char, and && keeps them from being called.
        EXPECT_EQ(isLetterChar(c), ascii && std::isalpha(static_cast<int>(c)) != 0) << c;
        EXPECT_EQ(isPunctuationChar(c), ascii && std::ispunct(static_cast<int>(c)) != 0) << c;
    }
    EXPECT_TRUE(isPunctuationChar('!'));
    EXPECT_TRUE(isPunctuationChar('~'));
    EXPECT_FALSE(isPunctuationChar(' '));
    EXPECT_FALSE(isPunctuationChar(0x7F));
}

TEST(StringUtilsJoin, FixedChunks)
{
    // Blocks are read by width, not up to a zero byte. A total of 10 with chunks of 4 takes 4 + 4
    // + 2 bytes, and a total of 12 includes the two zero bytes that fill up the last block.
    const char* blocks[] = {"abcd", "efgh", "ij\0\0"};
    std::string out = "old";
    EXPECT_TRUE(joinFixedChunks(10, 4, blocks, &out));
    EXPECT_EQ(out, "abcdefghij");
    EXPECT_TRUE(joinFixedChunks(9, 4, blocks, &out));
    EXPECT_EQ(out, "abcdefghi");
    EXPECT_TRUE(joinFixedChunks(12, 4, blocks, &out));
    EXPECT_EQ(out, std::string("abcdefghij\0\0", 12));  // zero bytes are kept
    EXPECT_TRUE(joinFixedChunks(3, 4, blocks, &out));
    EXPECT_EQ(out, "abc");

    // A null output, a zero total, a zero chunk size or a null block list is refused before out is
    // touched.
    out = "old";
    EXPECT_FALSE(joinFixedChunks(4, 4, blocks, nullptr));
    EXPECT_FALSE(joinFixedChunks(0, 4, blocks, &out));
    EXPECT_FALSE(joinFixedChunks(4, 0, blocks, &out));
    EXPECT_FALSE(joinFixedChunks(4, 4, nullptr, &out));
    EXPECT_EQ(out, "old");
}

TEST(StringUtilsFormat, PrintfSemantics)
{
    // The width of 5 counts the whole number including the point, so 3.1 is padded with two zeros
    // to "003.1".
    EXPECT_EQ(formatString("%d-%s-%05.1f", 5, "x", 3.14159), "5-x-003.1");
    EXPECT_EQ(formatString("%%|%c|%x|%lld", 'Z', 255u, -9000000000LL), "%|Z|ff|-9000000000");
    // A result of 5002 characters shows that long output is not cut off.
    const std::string longText(5000, 'q');
    EXPECT_EQ(formatString("<%s>", longText.c_str()), "<" + longText + ">");
    EXPECT_EQ(formatString("%s", std::string("a\xC3\xA4").c_str()), "a\xC3\xA4");
}

TEST(StringUtilsFormat, EmptyResultsAreSilent)
{
    // An empty result must not be mistaken for a failure: an empty format, an empty argument and a
    // null format each replace the old text by an empty one and print nothing.
    std::string result = "old";
    EXPECT_EQ(formatCapturing("", result), "");
    EXPECT_EQ(result, "");

    testing::internal::CaptureStdout();
    result = formatString("%s", "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(result, "");

    testing::internal::CaptureStdout();
    result = formatString(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(result, "");
}

TEST(StringUtilsFormat, FailingFormatIsReported)
{
    // A wide character that the "C" locale cannot write makes the formatting fail.
    testing::internal::CaptureStdout();
    const std::string result = formatString("x%lsy", L"\u0100");
    // The report shows the format itself, not the output so far, and the "x" written before the
    // failing conversion is not returned either.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kFormatError + "x%lsy\"\n");
    EXPECT_EQ(result, "");
}

// Supplies the va_list that formatStringV needs. The final false switches the report off, leaving
// the empty string as the sign of failure.
std::string formatQuietly(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = formatStringV(format, args, false);
    // Has to run in the function that called va_start, so the result is stored first instead of
    // being returned directly.
    va_end(args);
    return result;
}

TEST(StringUtilsFormat, QuietFormFailsWithoutTheReport)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(formatQuietly("x%lsy", L"\u0100"), "");
    EXPECT_EQ(formatQuietly("%d|%.1f", 7, 2.5), "7|2.5");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
