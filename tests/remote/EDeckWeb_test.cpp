// The JSON writers of a web deck, checked as texts and parsed by nlohmann-json, and the flat
// reader, also over documents that nlohmann-json writes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "remote/EDeckWebInput.h"
#include "remote/EDeckWebOutput.h"

namespace {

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
        std::string out = "previous content";
        ASSERT_TRUE(writer.writeJsonOutput2(c.status, c.code, c.result, &out));
        EXPECT_EQ(out, c.expected);
        const nlohmann::json parsed = nlohmann::json::parse(out);
        EXPECT_EQ(parsed.at("status"), c.status ? "true" : "false");
        EXPECT_EQ(parsed.at("code"), std::to_string(c.code));
        EXPECT_EQ(parsed.at("result"), nlohmann::json::parse(c.result));
    }
    EXPECT_FALSE(writer.writeJsonOutput2(true, 0, "[]", nullptr));
}

TEST(DeckWebOutput, RealArraysAppendWithFifteenDigits)
{
    struct Case {
        int count;
        std::vector<double> values;
        const char* expected;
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
         "{\"label\":\"x\",\"data\":[1.5e-05,1.5e+20,2,-0.000123456789012345,123456789012345,1.23456789012346e+15]}", ""},
        {2, {1.0 / 3.0, -2.5e-300}, "{\"label\":\"x\",\"data\":[0.333333333333333,-2.5e-300]}", ""},
    };
    EDeckWebOutput writer(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EVectorReal values = reals(c.values);
        std::string out = "before:";
        testing::internal::CaptureStdout();
        ASSERT_TRUE(writer.writeJsonVarReal(c.count, "x", &values, &out));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(out, std::string("before:") + c.expected);

        const nlohmann::json parsed = nlohmann::json::parse(out.substr(7));
        EXPECT_EQ(parsed.at("label"), "x");
        const nlohmann::json& data = parsed.at("data");
        ASSERT_EQ(data.size(), static_cast<std::size_t>(c.count > 0 ? c.count : 0));
        for (int i = 0; i < c.count; ++i) {
            const double value = i < static_cast<int>(c.values.size()) ? c.values[i] : 0.0;
            EXPECT_NEAR(data[i].get<double>(), value, std::abs(value) * 1e-14);
        }
    }
}

TEST(DeckWebOutput, TextArraysAppendTheElementsVerbatim)
{
    struct Case {
        int count;
        std::vector<std::string> values;
        const char* expected;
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
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, std::string("[") + c.expected);
        if (!c.validJson) continue;
        const nlohmann::json data = nlohmann::json::parse(out.substr(1)).at("data");
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(data[i], nlohmann::json::parse(c.values[i]));
    }
}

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

Pairs entries(const EDictionaryStringString& d) { return Pairs(d.entries.begin(), d.entries.end()); }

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
        EDictionaryStringString dictionary;
        EXPECT_TRUE(reader.readJson(c.text, &dictionary));
        EXPECT_EQ(entries(dictionary), c.expected);
    }
    EXPECT_FALSE(reader.readJson("{\"a\":\"1\"}", nullptr));
}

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

TEST(DeckWebInput, ReadsWhatNlohmannJsonWrites)
{
    nlohmann::json document = nlohmann::json::object();
    document["status"] = "true";
    document["code"] = "42";
    document["message"] = "a text with blanks, commas: and colons";
    document["empty"] = "";
    for (int i = 0; i < 20; ++i) document["key" + std::to_string(i)] = "value " + std::to_string(i * 7);
    Pairs expected;
    for (const auto& [key, value] : document.items()) expected.emplace_back("\"" + key + "\"", value.get<std::string>());
    std::sort(expected.begin(), expected.end());

    EDeckWebInput reader(nullptr);
    for (int indent : {-1, 0, 4}) {
        SCOPED_TRACE(indent);
        EDictionaryStringString dictionary;
        ASSERT_TRUE(reader.readJson(document.dump(indent), &dictionary));
        EXPECT_EQ(entries(dictionary), expected);
    }
}

}  // namespace
