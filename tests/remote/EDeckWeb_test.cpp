// The JSON writers of a web deck, checked as texts and parsed by nlohmann-json and Python's json
// module, and the flat reader, also over documents that nlohmann-json writes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/TKI_utf8.h"
#include "remote/EDeckWebInput.h"
#include "remote/EDeckWebOutput.h"
#include "test_support.h"

namespace {

// Fills the element storage directly, so a test can pick a count for the writer that differs from
// the number of elements held.
EVectorReal reals(const std::vector<double>& values)
{
    EVectorReal v;
    v.elements = values;
    return v;
}

EVectorString texts(const std::vector<std::string>& values)
{
    EVectorString v;
    v.elements = values;
    return v;
}

// The result text goes into the object as it stands, so it may be an array, an object or a quoted
// string, while status and code are written as JSON strings. The code cases include a negative
// number and the largest 32-bit int.
TEST(DeckWebOutput, ResultObjectReplacesTheOutput)
{
    struct Case {
        bool status;
        int code;
        const char* result;
        const char* expected;
    };
    const Case cases[] = {
        {true, 0, "[1,2]", "{\"status\":\"true\",\"code\":\"0\",\"result\":[1,2]}"},
        {false, -12, "{\"x\":\"y\"}", "{\"status\":\"false\",\"code\":\"-12\",\"result\":{\"x\":\"y\"}}"},
        {true, 2147483647, "\"done\"", "{\"status\":\"true\",\"code\":\"2147483647\",\"result\":\"done\"}"},
    };
    EDeckWebOutput writer(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The old text has to vanish: this writer assigns its output, whereas the array writers
        // below append to theirs.
        std::string out = "previous content";
        ASSERT_TRUE(writer.writeJsonOutput2(c.status, c.code, c.result, &out));
        EXPECT_EQ(out, c.expected);
        const nlohmann::json parsed = nlohmann::json::parse(out);
        // Compared with texts, not with a boolean or a number: a bare true or 0 in the output
        // would fail here.
        EXPECT_EQ(parsed.at("status"), c.status ? "true" : "false");
        EXPECT_EQ(parsed.at("code"), std::to_string(c.code));
        EXPECT_EQ(parsed.at("result"), nlohmann::json::parse(c.result));
    }
    EXPECT_FALSE(writer.writeJsonOutput2(true, 0, "[]", nullptr));
}

TEST(DeckWebOutput, RealArraysAppendInTheShortestExactForm)
{
    struct Case {
        // The count given to the writer decides the array length, not the vector's size: 2 of 3
        // values writes two, 0 or -3 writes an empty array, and 4 of 3 pads with a 0.
        int count;
        std::vector<double> values;
        const char* expected;
        // Indexes in this message count from 1, so asking for a fourth element of three reports
        // index 4 against the range [1,3]. An empty vector has a message of its own.
        const char* message;  // what the vector prints for a bad index
    };
    const std::vector<Case> cases = {
        {3, {1.5, 0.1, 100}, "{\"label\":\"x\",\"data\":[1.5,0.1,100]}", ""},
        {2, {1.5, 0.1, 100}, "{\"label\":\"x\",\"data\":[1.5,0.1]}", ""},
        {0, {1.5, 0.1, 100}, "{\"label\":\"x\",\"data\":[]}", ""},
        {-3, {1.5}, "{\"label\":\"x\",\"data\":[]}", ""},
        {4, {1.5, 0.1, 100}, "{\"label\":\"x\",\"data\":[1.5,0.1,100,0]}",
         "****  Error in EVector::at() method: Detected wrong index= 4, valid range is [1,3]\n"},
        {1, {}, "{\"label\":\"x\",\"data\":[0]}",
         "****  Error in EVector::at() method: The actual vector is empty.\n"},
        {6, {1.5e-05, 1.5e+20, 2.0, -0.000123456789012345, 123456789012345.0, 1234567890123456.0},
         "{\"label\":\"x\",\"data\":[1.5e-05,1.5e+20,2,-0.000123456789012345,123456789012345,1234567890123456]}", ""},
        {2, {1.0 / 3.0, -2.5e-300}, "{\"label\":\"x\",\"data\":[0.3333333333333333,-2.5e-300]}", ""},
        // No integral mark: "1073741824." is no JSON number.
        {2, {1073741824.0, 1e21}, "{\"label\":\"x\",\"data\":[1073741824,1e+21]}", ""},
        // Parsers read "-0" as the integer 0.
        {2, {-0.0, 0.0}, "{\"label\":\"x\",\"data\":[-0.0,0]}", ""},
    };
    EDeckWebOutput writer(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EVectorReal values = reals(c.values);
        std::string out = "before:";
        // The bad-index message goes to standard output, not into the JSON, so it is captured
        // around the call. Cases within range expect an empty capture, which shows that the writer
        // prints nothing of its own.
        testing::internal::CaptureStdout();
        ASSERT_TRUE(writer.writeJsonVarReal(c.count, "x", &values, &out));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(out, std::string("before:") + c.expected);

        // Skips the seven characters of "before:", which were put there to prove that the writer
        // appends.
        const nlohmann::json parsed = nlohmann::json::parse(out.substr(7));
        EXPECT_EQ(parsed.at("label"), "x");
        const nlohmann::json& data = parsed.at("data");
        // A negative count stands for no elements; it is clamped before the cast, which would
        // otherwise turn -3 into a huge size.
        ASSERT_EQ(data.size(), static_cast<std::size_t>(c.count > 0 ? c.count : 0));
        for (int i = 0; i < c.count; ++i) {
            // Positions past the end of the vector are expected to read back as 0, as in the case
            // with count 4 and three values.
            const double value = i < static_cast<int>(c.values.size()) ? c.values[i] : 0.0;
            EXPECT_EQ(data[i].get<double>(), value);
        }
    }
}

// Elements are pasted in without quoting or escaping, so each must already be JSON text: "\"a\""
// gives a string, "1" a number and "[true,null]" a nested array. Only the label is treated as
// plain text.
TEST(DeckWebOutput, TextArraysAppendTheElementsVerbatim)
{
    struct Case {
        int count;
        std::vector<std::string> values;
        const char* expected;
        // False where the output is checked as text only, because parsing it would throw.
        bool validJson;
    };
    const std::vector<Case> cases = {
        {3, {"\"a\"", "1", "[true,null]"}, "{\"label\":\"x\",\"data\":[\"a\",1,[true,null]]}", true},
        {1, {"{\"k\":\"v\"}", "2"}, "{\"label\":\"x\",\"data\":[{\"k\":\"v\"}]}", true},
        {0, {"1"}, "{\"label\":\"x\",\"data\":[]}", true},
        // The missing third element is the empty text: no longer JSON, as the caller asked.
        {3, {"1", "2"}, "{\"label\":\"x\",\"data\":[1,2,]}", false},
    };
    EDeckWebOutput writer(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EVectorString values = texts(c.values);
        std::string out = "[";
        testing::internal::CaptureStdout();
        ASSERT_TRUE(writer.writeJsonVarString(c.count, "x", &values, &out));
        // Ends the capture and drops the text: the case with a missing element reads past the
        // vector's end, and its message is not under test here.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, std::string("[") + c.expected);
        if (!c.validJson) continue;
        // Skips the "[" that stood in the output before the call.
        const nlohmann::json data = nlohmann::json::parse(out.substr(1)).at("data");
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(data[i], nlohmann::json::parse(c.values[i]));
    }
}

// Each label is checked twice: the exact escape sequences in the text, then a parse that must
// return the original label. Both array writers go through the same cases, so their escaping
// cannot drift apart. Slashes and the non-ASCII letter stay unescaped.
TEST(DeckWebOutput, LabelsAreEscapedIntoValidJson)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\"b\\c", "a\\\"b\\\\c"},
        {"line\nnext\ttab\r", "line\\nnext\\ttab\\r"},
        {std::string("\x01\x1f\b\f", 4), "\\u0001\\u001f\\b\\f"},
        {"plain / ü", "plain / ü"},
    };
    EDeckWebOutput writer(nullptr);
    for (const auto& [label, escaped] : cases) {
        SCOPED_TRACE(escaped);
        EVectorReal values = reals({1.0});
        EVectorString words = texts({"\"w\""});
        std::string real, text;
        ASSERT_TRUE(writer.writeJsonVarReal(1, label, &values, &real));
        ASSERT_TRUE(writer.writeJsonVarString(1, label, &words, &text));
        EXPECT_EQ(real, "{\"label\":\"" + escaped + "\",\"data\":[1]}");
        EXPECT_EQ(text, "{\"label\":\"" + escaped + "\",\"data\":[\"w\"]}");
        EXPECT_EQ(nlohmann::json::parse(real).at("label"), label);
        EXPECT_EQ(nlohmann::json::parse(text).at("label"), label);
    }
}

// Bodies that strict parsers must read: NaN and infinities as null, every other double read back
// to its very bits (DBL_MAX, subnormals, -0.0), labels with control characters, quotes and bytes
// that are not UTF-8 (U+FFFD) as valid strings. Checked with nlohmann-json and with Python's
// json module.
TEST(DeckWebOutput, HostileValuesGiveBodiesThatStrictParsersRead)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Values chosen where printing or reading tends to lose bits: the range limits, the smallest
    // and largest subnormals, both zeros, and 0.1 + 0.2, which needs 17 significant digits.
    // 9007199254740993 is 2^53 + 1, which no double holds, so the literal is already rounded to
    // 9007199254740992.
    const std::vector<double> values = {std::nan(""), -std::nan(""), inf, -inf, DBL_MAX, -DBL_MAX, DBL_MIN,
                                        5e-324, -5e-324, 2.2250738585072009e-308, -0.0, 0.0, 0.1 + 0.2,
                                        1.0 / 3.0, 9007199254740993.0, 1e308, 123456789.0 * 1e10};
    // The UTF-8 bytes of U+FFFD. In the labels below each rejected byte gives one of them, not
    // each bad sequence: the two-byte overlong form gives two, the encoded surrogate three, and
    // the cut three-byte character two.
    const std::string fffd = "\xEF\xBF\xBD";
    // Each pair holds the raw label passed to the writer and the label a parser must return;
    // well-formed UTF-8 comes back unchanged.
    const std::vector<std::pair<std::string, std::string>> labels = {
        {"bell\x07here", "bell\x07here"},
        {"quote \" back \\ slash / tab\t", "quote \" back \\ slash / tab\t"},
        {"latin1 caf\xE9", "latin1 caf" + fffd},
        {"overlong \xC0\xAF", "overlong " + fffd + fffd},
        {"surrogate \xED\xA0\x80", "surrogate " + fffd + fffd + fffd},
        {"above \xF4\x90\x80\x80", "above " + fffd + fffd + fffd + fffd},
        {"cut \xE2\x82", "cut " + fffd + fffd},
        {"\xFF\xFE", fffd + fffd},
        {"\xE2\x80\xA8 \xF0\x9F\x98\x80 \xC3\xB1", "\xE2\x80\xA8 \xF0\x9F\x98\x80 \xC3\xB1"},
    };
    EDeckWebOutput writer(nullptr);
    EVectorReal vector = reals(values);
    std::string bodies;
    for (const auto& [label, read] : labels) {
        SCOPED_TRACE(read);
        std::string body;
        ASSERT_TRUE(writer.writeJsonVarReal(static_cast<int>(values.size()), label, &vector, &body));
        const nlohmann::json parsed = nlohmann::json::parse(body);
        EXPECT_EQ(parsed.at("label").get<std::string>(), read);
        const nlohmann::json& data = parsed.at("data");
        ASSERT_EQ(data.size(), values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            SCOPED_TRACE(i);
            if (!std::isfinite(values[i])) {
                EXPECT_TRUE(data[i].is_null());
                continue;
            }
            const double back = data[i].get<double>();
            // Compares bytes because == would accept 0.0 for -0.0. NaN never gets here, having
            // been handled as null above.
            EXPECT_EQ(std::memcmp(&back, &values[i], sizeof back), 0) << body;
        }
        // One body per line works because line breaks inside a label would be escaped. The U+2028
        // in the last label is no line end to Python when it iterates over a file.
        bodies += body + "\n";
    }

    // Python's reader, strict about NaN and infinities, gives the same values: one line per body,
    // the label's code points and the bits of each number.
    testsupport::TempDir folder;
    testsupport::writeFile(folder.file("bodies.txt"), bodies);
    // The json module accepts NaN and Infinity by default; parse_constant turns them into an
    // exception, which ends the script with a nonzero exit code. Numbers without a fraction or
    // exponent arrive as Python ints and pack converts them to doubles, so an unmarked "-0" would
    // lose its sign here. The '>d' format gives the bytes most significant first.
    const char* const script = R"(
import json, struct, sys
def strict(name):
    raise ValueError('not JSON: ' + name)
for line in open(sys.argv[1], encoding='utf-8'):
    body = json.loads(line, parse_constant=strict)
    bits = ['null' if v is None else struct.pack('>d', v).hex() for v in body['data']]
    print(' '.join(['%x' % ord(c) for c in body['label']] + ['|'] + bits))
)";
    // Standard error is merged into the output so that a Python traceback shows up in the failure
    // message below.
    const testsupport::CommandResult python =
        testsupport::runCommand(std::string(testsupport::debianPython()) + " -c " + testsupport::shellQuote(script) +
                                " " + testsupport::shellQuote(folder.file("bodies.txt")) + " 2>&1");
    ASSERT_EQ(python.exitCode, 0) << python.output;
    // Rebuilds the script's output in C++. The spacing has to match its join: a space after each
    // code point, then the bar, then a space before each number.
    std::string expected;
    for (const auto& entry : labels) {
        std::string line;
        const std::string& read = entry.second;
        const char* it = read.data();
        // The loop ends because nextCodePoint moves the pointer past the character it returns. It
        // runs over the expected label, which is valid UTF-8, not over the raw one.
        while (it != read.data() + read.size()) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%x ", static_cast<unsigned>(nextCodePoint(it, read.data() + read.size())));
            line += hex;
        }
        line += "|";
        for (double value : values) {
            if (!std::isfinite(value)) {
                line += " null";
                continue;
            }
            std::uint64_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            char hex[24];
            // Sixteen zero-padded digits, most significant first, match Python's packed bytes: 1.0
            // would be 3ff0000000000000 on both sides.
            std::snprintf(hex, sizeof hex, " %016llx", static_cast<unsigned long long>(bits));
            line += hex;
        }
        expected += line + "\n";
    }
    EXPECT_EQ(python.output, expected);
}

// Each pointer is null in turn with the other one valid. The calls must return false, and those
// that do get an output must leave its text alone.
TEST(DeckWebOutput, NullPointersFail)
{
    EDeckWebOutput writer(nullptr);
    EVectorReal values = reals({1.0});
    EVectorString words = texts({"1"});
    std::string out = "kept";
    EXPECT_FALSE(writer.writeJsonVarReal(1, "x", nullptr, &out));
    EXPECT_FALSE(writer.writeJsonVarReal(1, "x", &values, nullptr));
    EXPECT_FALSE(writer.writeJsonVarString(1, "x", nullptr, &out));
    EXPECT_FALSE(writer.writeJsonVarString(1, "x", &words, nullptr));
    EXPECT_EQ(out, "kept");
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Copies the entries in the order the dictionary iterates them, so comparing two lists also checks
// that order.
Pairs entries(const EDictionaryStringString& d) { return Pairs(d.entries.begin(), d.entries.end()); }

// Keys keep their quotes while values lose theirs, along with blanks at either end: "  tr ue  "
// becomes "tr ue", with the inner blank kept. The expected entries are in key order, not text
// order, so code comes before status.
TEST(DeckWebInput, FlatObjectsBecomeEntries)
{
    struct Case {
        const char* name;
        std::string text;
        Pairs expected;
    };
    const std::vector<Case> cases = {
        {"two members", "{\"status\":\"true\",\"code\":\"0\"}", {{"\"code\"", "0"}, {"\"status\"", "true"}}},
        {"blanks around colons, commas and inside values",
         "{ \"status\" : \"  tr ue  \" , \"code\" :  \"0\" }", {{"\"code\"", "0"}, {"\"status\"", "tr ue"}}},
        {"empty text", "", {}},
        {"empty object", "{}", {}},
        {"no braces", "\"a\":\"1\",\"b\":\"2\"", {{"\"a\"", "1"}, {"\"b\"", "2"}}},
        {"line breaks", "{\r\n\"a\":\"1\",\n  \"b\":\"x y\"\r\n}", {{"\"a\"", "1"}, {"\"b\"", "x y"}}},
        {"empty value", "{\"a\":\"\",\"b\":\"2\"}", {{"\"a\"", ""}, {"\"b\"", "2"}}},
        {"a repeated key keeps the last value", "{\"k\":\"1\",\"k\":\"2\"}", {{"\"k\"", "2"}}},
        // A number is not read: its key takes the next key's text as value.
        {"unquoted value", "{\"a\":1,\"b\":\"x\"}", {{"\"a\"", "b"}}},
    };
    EDeckWebInput reader(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh dictionary per case, so that entries of an earlier text cannot hide a missing
        // one.
        EDictionaryStringString dictionary;
        EXPECT_TRUE(reader.readJson(c.text, &dictionary));
        EXPECT_EQ(entries(dictionary), c.expected);
    }
    EXPECT_FALSE(reader.readJson("{\"a\":\"1\"}", nullptr));
}

// Whether a repeated key replaces or adds is up to the dictionary, not the reader. The same text
// leaves k with just "2" in the default mode, and with "1" then "2", in reading order, when
// constructed with true.
TEST(DeckWebInput, StoresThroughTheDictionaryMode)
{
    EDeckWebInput reader(nullptr);
    EDictionaryStringString unique;
    EDictionaryStringString multiple(true);
    const std::string text = "{\"k\":\"1\",\"a\":\"0\",\"k\":\"2\"}";
    ASSERT_TRUE(reader.readJson(text, &unique));
    ASSERT_TRUE(reader.readJson(text, &multiple));
    EXPECT_EQ(entries(unique), (Pairs{{"\"a\"", "0"}, {"\"k\"", "2"}}));
    EXPECT_EQ(entries(multiple), (Pairs{{"\"a\"", "0"}, {"\"k\"", "1"}, {"\"k\"", "2"}}));
}

// All values are strings, since the reader does not take bare numbers. The message value holds a
// comma and a colon, which must not be mistaken for separators inside quotes.
TEST(DeckWebInput, ReadsWhatNlohmannJsonWrites)
{
    nlohmann::json document = nlohmann::json::object();
    document["status"] = "true";
    document["code"] = "42";
    document["message"] = "a text with blanks, commas: and colons";
    document["empty"] = "";
    for (int i = 0; i < 20; ++i) document["key" + std::to_string(i)] = "value " + std::to_string(i * 7);
    Pairs expected;
    // The quotes are added because the reader keeps them as part of the key.
    for (const auto& [key, value] : document.items()) expected.emplace_back("\"" + key + "\"", value.get<std::string>());
    // Sorting by the quoted key gives the order in which the dictionary returns its entries; the
    // lists are compared position by position.
    std::sort(expected.begin(), expected.end());

    EDeckWebInput reader(nullptr);
    // For dump, -1 means everything on one line, 0 line breaks without indentation, and 4 line
    // breaks with four blanks per level; the entries must be the same for all three.
    for (int indent : {-1, 0, 4}) {
        SCOPED_TRACE(indent);
        EDictionaryStringString dictionary;
        ASSERT_TRUE(reader.readJson(document.dump(indent), &dictionary));
        EXPECT_EQ(entries(dictionary), expected);
    }
}

}  // namespace
