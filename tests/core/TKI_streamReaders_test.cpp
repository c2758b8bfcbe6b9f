/*
 * Checks the readers that take tokens, keys, quoted strings and numbers from a text stream. For
 * the text readers each row compares the result, the item, the message and the rest of the stream,
 * since the next read starts where the last one stopped. A failing text reader appends to the
 * message, while a failing number reader replaces it, so the two kinds of table state their
 * messages differently. A null stream makes every reader fail without changing its arguments.
 */
#include "core/TKI_streamReaders.h"

#include <gtest/gtest.h>
#include <climits>
#include <sstream>
#include <string>

namespace {

const std::string kContext = "table.txt";

// What is left of the stream after a read, to see which characters the reader consumed.
std::string rest(std::istringstream& in)
{
    // After a read that met the end of the input, tellg() would return -1, and substr() would
    // throw on that value. Clearing the state first gives the true position.
    in.clear();
    return in.str().substr(static_cast<std::size_t>(in.tellg()));
}

struct TextRow {
    const char* input;
    bool ok;
    const char* item;
    const char* message;  // appended to "prior: "
    const char* rest;
};

using TextReader = bool (*)(std::istream*, std::string&, std::string&, const std::string&);

// Taking the table by reference lets N be deduced from it, so rows can be added without a count to
// keep in step.
template <std::size_t N>
void checkTextReader(TextReader reader, const TextRow (&table)[N])
{
    for (const TextRow& row : table) {
        std::istringstream in(row.input);
        // The old text shows that the item is overwritten in every case. A reader that finds
        // nothing leaves it empty and not "stale".
        std::string item = "stale";
        std::string message = "prior: ";
        EXPECT_EQ(reader(&in, item, message, kContext), row.ok) << row.input;
        EXPECT_EQ(item, row.item) << row.input;
        EXPECT_EQ(message, std::string("prior: ") + row.message) << row.input;
        EXPECT_EQ(rest(in), row.rest) << row.input;
    }
}

TEST(StreamReaders, Token)
{
    // Only white space ends a token, so '=' and quotes stay inside it, as in a="b".
    const TextRow table[] = {
        {"  \t\r\nabc def", true, "abc", "", "def"},
        {"abc", true, "abc", "", ""},             // ends at the end of the input
        {"abc\n\nx", true, "abc", "", "\nx"},    // only the ending white space is consumed
        {"a=\"b\"\tc", true, "a=\"b\"", "", "c"},
        {" \t\r\n ", false, "", "Cannot find a token in table.txt", ""},
        {"", false, "", "Cannot find a token in table.txt", ""},
        {"\vx y", true, "\vx", "", "y"},          // vertical tab is not white space here
    };
    checkTextReader(readStreamToken, table);
}

TEST(StreamReaders, TokenSequenceUntilExhausted)
{
    // Of the two tabs, the first ends the "3" and the second is skipped as leading white space by
    // the next call, so no empty token appears. The failing read is what ends the loop, and it
    // also leaves its message.
    std::istringstream in("1 2\n3\t\t4");
    std::string token;
    std::string message;
    std::string joined;
    while (readStreamToken(&in, token, message, kContext)) {
        joined += token + ",";
    }
    EXPECT_EQ(joined, "1,2,3,4,");
    EXPECT_EQ(message, "Cannot find a token in table.txt");
}

TEST(StreamReaders, KeyUntilEquals)
{
    // The rows keep only a pointer to this text, so it has to live as long as the table.
    const std::string fail = "Cannot find a token separated by = or \t in table.txt";
    // A line end closes a key as well, though the message names only '=' and the tab. In
    // "\n=value" the line end is skipped as leading white space, the '=' then closes an empty key,
    // and the read fails.
    const TextRow table[] = {
        {"  KEY=\"v\"", true, "KEY", "", "\"v\""},
        {"KEY =\"v\"", true, "KEY ", "", "\"v\""},  // the blank before '=' stays
        {"two words\tx", true, "two words", "", "x"},
        {"key\nnext", true, "key", "", "next"},
        {"last", true, "last", "", ""},
        {"\n=value", false, "", fail.c_str(), "value"},  // the '=' is consumed
        {"   ", false, "", fail.c_str(), ""},
    };
    checkTextReader(readStreamTokenUntil, table);
}

TEST(StreamReaders, QuotedString)
{
    const std::string noString = "Cannot find a string in table.txt";
    const std::string noEnd = "Cannot find the end of a string in table.txt";
    // When the closing quote is missing, the item still holds what was read up to the line end or
    // the end of the input. The line end itself is consumed, so the next read starts on the
    // following line.
    const TextRow table[] = {
        {" \"a b\\n\" next", true, "a b\\n", "", " next"},  // no escapes
        {"\"\"", true, "", "", ""},
        {"\"it's = fine\"x", true, "it's = fine", "", "x"},
        {"\"runs to the line end\nnext\"", false, "runs to the line end", noEnd.c_str(),
         "next\""},
        {"\"cut\r", false, "cut", noEnd.c_str(), ""},
        {"\"never closed", false, "never closed", noEnd.c_str(), ""},
        {"abc", false, "", noString.c_str(), "bc"},  // the wrong character is consumed
        {"   ", false, "", noString.c_str(), ""},
    };
    checkTextReader(readStreamString, table);
}

TEST(StreamReaders, CardpackKeyValuePairs)
{
    // The two readers fit together: the key reader consumes the '=', and the string reader skips
    // the blank and stops right after the closing quote. The line end left there is skipped as
    // leading white space by the next key read.
    std::istringstream in("NAME = \"Engine A\"\nTIME=\"1.5\"\n");
    std::string key;
    std::string value;
    std::string message;
    ASSERT_TRUE(readStreamTokenUntil(&in, key, message, kContext));
    ASSERT_TRUE(readStreamString(&in, value, message, kContext));
    EXPECT_EQ(key, "NAME ");
    EXPECT_EQ(value, "Engine A");
    ASSERT_TRUE(readStreamTokenUntil(&in, key, message, kContext));
    ASSERT_TRUE(readStreamString(&in, value, message, kContext));
    EXPECT_EQ(key, "TIME");
    EXPECT_EQ(value, "1.5");
    // Only a line end is left, so the key read fails. This is how a loop over pairs learns that
    // there are no more.
    EXPECT_FALSE(readStreamTokenUntil(&in, key, message, kContext));
    EXPECT_EQ(message, "Cannot find a token separated by = or \t in table.txt");
}

TEST(StreamReaders, Int)
{
    struct Row {
        const char* input;
        bool ok;
        int value;
        const char* message;  // the whole message after the read
    };
    // A failed conversion still stores the number read so far: "12ab" gives 12, "1.5" gives 1 and
    // "ab" gives 0.
    const Row table[] = {
        {"  42 ", true, 42, "prior"},
        {"+7", true, 7, "prior"},
        {"-2147483648", true, INT_MIN, "prior"},
        {"12ab", false, 12, "Cannot convert to int 12ab"},
        {"ab", false, 0, "Cannot convert to int ab"},
        {"1.5", false, 1, "Cannot convert to int 1.5"},
        // Beyond the int range: the nearest limit, reported as a failure.
        {"99999999999", false, INT_MAX, "Cannot convert to int 99999999999"},
        {"-99999999999", false, INT_MIN, "Cannot convert to int -99999999999"},
        {" \n ", false, 0, "Cannot convert to int an empty string"},
    };
    for (const Row& row : table) {
        std::istringstream in(row.input);
        // No row expects -5, so a value that was not written would be noticed.
        int value = -5;
        std::string message = "prior";
        EXPECT_EQ(readStreamInt(&in, value, message, kContext), row.ok) << row.input;
        EXPECT_EQ(value, row.value) << row.input;
        EXPECT_EQ(message, row.message) << row.input;
    }
}

TEST(StreamReaders, Real)
{
    struct Row {
        const char* input;
        bool ok;
        double value;
        const char* message;
    };
    // Unlike the int reader, this one stores no partial number: "1.5x" gives 0.0, not 1.5. The
    // expected values have exact binary forms, so they can be compared with plain equality.
    const Row table[] = {
        {"1.5e3 rest", true, 1500.0, "prior"},
        {"-0.25", true, -0.25, "prior"},
        {"7", true, 7.0, "prior"},
        {"1.5x", false, 0.0, "Cannot convert to double 1.5x"},
        {"abc", false, 0.0, "Cannot convert to double abc"},
        {"", false, 0.0, "Cannot convert to double an empty string"},
        // The number parser stops at the second '.': the reader's message, and nothing printed.
        {"1.5.2", false, 0.0, "Cannot convert to double 1.5.2"},
        {"3,25", false, 0.0, "Cannot convert to double 3,25"},
    };
    for (const Row& row : table) {
        std::istringstream in(row.input);
        double value = -5.0;
        std::string message = "prior";
        // The capture encloses just the read. Its result is kept in ok and compared after the
        // capture has ended, so output from a failed expectation cannot mix with the reader's.
        testing::internal::CaptureStdout();
        const bool ok = readStreamReal(&in, value, message, kContext);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << row.input;
        EXPECT_EQ(ok, row.ok) << row.input;
        EXPECT_EQ(value, row.value) << row.input;
        EXPECT_EQ(message, row.message) << row.input;
    }
}

TEST(StreamReaders, NullStreamChangesNothing)
{
    // The start values are neither empty nor zero, so a reader that only cleared its arguments
    // would be caught as well.
    std::string text = "keep";
    std::string message = "msg";
    int number = 3;
    double real = 4.5;
    EXPECT_FALSE(readStreamToken(nullptr, text, message, kContext));
    EXPECT_FALSE(readStreamTokenUntil(nullptr, text, message, kContext));
    EXPECT_FALSE(readStreamString(nullptr, text, message, kContext));
    EXPECT_FALSE(readStreamInt(nullptr, number, message, kContext));
    EXPECT_FALSE(readStreamReal(nullptr, real, message, kContext));
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(message, "msg");
    EXPECT_EQ(number, 3);
    EXPECT_EQ(real, 4.5);
}

}  // namespace
