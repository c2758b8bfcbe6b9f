// The UTF-8 text members against Python's str: tests/kernel/data/utf8_strings.json holds the
// results that data/utf8_strings.py computed with Debian's Python, for two-, three- and four-byte
// characters, positions across and outside every range, and every count form.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "kernel/INTEG_functions.h"
#include "screen_capture.h"
#include "simula_fixture.h"
#include "test_support.h"

using testsupport::TestSimula;

namespace {

// A model that is its own main model. The text members then have somewhere to report out-of-range
// positions; an INTEG_functions built on a null pointer refuses the same calls without a message.
class TextModel : public TestSimula {
public:
    TextModel() { setMainModelPtr(this); }
};

// Recognises the six search members, from find to find_last_not_of, by the "find" in their names;
// no other member name tested here contains it. Searches also accept -1 as a position, so their
// warning is worded differently.
bool isSearch(const std::string& member)
{
    return member.find("find") != std::string::npos;
}

// Builds the part of the warning that depends on the call. For insert, 6 and 5 it gives "insert()
// method uses out-of-range argument (pos=6). Valid range is [1,5]".
std::string warning(const std::string& member, int pos, int upper)
{
    return member + "() method uses out-of-range argument (pos=" + std::to_string(pos) + "). " +
           (isSearch(member) ? "Valid values are either -1 or inside range [1," : "Valid range is [1,") +
           std::to_string(upper) + "]";
}

}  // namespace

TEST(Utf8Strings, AgreeWithPythonStrings)
{
    const nlohmann::json fixture =
        nlohmann::json::parse(testsupport::readFile(std::string(TEST_DATA_DIR) + "/utf8_strings.json"));
    TextModel model;
    int checked = 0;
    for (const nlohmann::json& group : fixture.at("texts")) {
        const std::string s = group.at("s");
        for (const nlohmann::json& c : group.at("cases")) {
            const std::string member = c.at("member");
            SCOPED_TRACE("\"" + s + "\" " + c.dump());
            // A case lists just the arguments its member takes; a missing key falls back to an
            // empty text or 0 instead of throwing.
            const std::string t = c.value("t", std::string());
            const int pos = c.value("pos", 0);
            const int n = c.value("n", 0);
            // Emptied before the call, so that whatever is on the screen afterwards belongs to
            // this case.
            capturedScreen().clear();
            // The editing members change their argument in place, so they work on a copy and s
            // stays available as the reference.
            std::string edited = s;
            if (member == "length") {
                EXPECT_EQ(model.string_utf8_length(s), c.at("expect").get<int>());
            } else if (member == "length_bytes") {
                EXPECT_EQ(model.string_utf8_length_bytes(s), c.at("expect").get<int>());
            } else if (member == "to_upper") {
                EXPECT_EQ(model.string_utf8_to_upper(s), c.at("expect").get<std::string>());
            } else if (member == "to_lower") {
                EXPECT_EQ(model.string_utf8_to_lower(s), c.at("expect").get<std::string>());
            } else if (member == "find") {
                EXPECT_EQ(model.string_utf8_find(s, t, pos), c.at("expect").get<int>());
            } else if (member == "rfind") {
                EXPECT_EQ(model.string_utf8_rfind(s, t, pos), c.at("expect").get<int>());
            } else if (member == "find_first_of") {
                EXPECT_EQ(model.string_utf8_find_first_of(s, t, pos), c.at("expect").get<int>());
            } else if (member == "find_last_of") {
                EXPECT_EQ(model.string_utf8_find_last_of(s, t, pos), c.at("expect").get<int>());
            } else if (member == "find_first_not_of") {
                EXPECT_EQ(model.string_utf8_find_first_not_of(s, t, pos), c.at("expect").get<int>());
            } else if (member == "find_last_not_of") {
                EXPECT_EQ(model.string_utf8_find_last_not_of(s, t, pos), c.at("expect").get<int>());
            } else if (member == "insert") {
                EXPECT_EQ(model.string_utf8_insert(edited, pos, t), c.at("expect").get<bool>());
            } else if (member == "erase") {
                EXPECT_EQ(model.string_utf8_erase(edited, pos, n), c.at("expect").get<bool>());
            } else if (member == "replace") {
                EXPECT_EQ(model.string_utf8_replace(edited, pos, n, t), c.at("expect").get<bool>());
            } else if (member == "compare") {
                EXPECT_EQ(model.string_utf8_compare(s, pos, n, t), c.at("expect").get<bool>());
            } else if (member == "substr") {
                EXPECT_EQ(model.string_utf8_substr(s, pos, n), c.at("expect").get<std::string>());
            } else if (member == "at") {
                EXPECT_EQ(model.string_utf8_at(s, pos), c.at("expect").get<std::string>());
            } else {
                // Without this branch a fixture entry with a misspelt member would count as
                // checked although nothing was called.
                ADD_FAILURE() << "unknown member " << member;
            }
            // "after" is the text expected from an edit. When it is absent, as for a refused edit,
            // the text must equal the original s.
            EXPECT_EQ(edited, c.value("after", s));
            const std::string expectedWarning =
                c.contains("refusedUpper") ? warning(member, pos, c.at("refusedUpper").get<int>()) : "";
            // The two cases need different checks: searching for an empty text succeeds at
            // position 0 of whatever was printed, so silence has to be tested by equality.
            if (expectedWarning.empty()) {
                EXPECT_EQ(capturedScreen(), "");
            } else {
                EXPECT_NE(capturedScreen().find(expectedWarning), std::string::npos) << capturedScreen();
            }
            ++checked;
        }
    }
    // Keeps the test from passing on an empty or badly shortened fixture, where the loops would
    // run few or no cases.
    EXPECT_GT(checked, 2000);
}

TEST(Utf8Strings, OutOfRangeWarningsAndTheirNeutralResults)
{
    TextModel model;
    // Four characters in 1 + 2 + 1 + 3 = 7 bytes. Positions count characters from 1, so the last
    // one is 4 and the place after it is 5.
    std::string s = "añb€";
    capturedScreen().clear();
    // Position 0 is refused, and the result is 0 although "a" is present at 1.
    EXPECT_EQ(model.string_utf8_find(s, "a", 0), 0);
    EXPECT_NE(capturedScreen().find("***  WARNING level 1 (code RUV:7:797:01:98)  ***"), std::string::npos)
        << capturedScreen();
    EXPECT_NE(capturedScreen().find("STRING/FILEPATH warning, find() method uses out-of-range argument "
                                    "(pos=0). Valid values are either -1 or inside range [1,5]"),
              std::string::npos)
        << capturedScreen();

    capturedScreen().clear();
    // Position 5 would still append after the last character; 6 is the first one refused.
    EXPECT_FALSE(model.string_utf8_insert(s, 6, "!"));
    EXPECT_NE(capturedScreen().find("insert() method uses out-of-range argument (pos=6). Valid range is [1,5]"),
              std::string::npos);
    capturedScreen().clear();
    // Erasing needs an existing character, so the upper limit is 4 here and not 5 as for insert.
    EXPECT_FALSE(model.string_utf8_erase(s, 5, 1));
    EXPECT_NE(capturedScreen().find("erase() method uses out-of-range argument (pos=5). Valid range is [1,4]"),
              std::string::npos);
    EXPECT_EQ(s, "añb€");

    // Without a main model the same calls are refused silently.
    INTEG_functions alone(nullptr);
    capturedScreen().clear();
    EXPECT_EQ(alone.string_utf8_find(s, "a", 0), 0);
    EXPECT_EQ(alone.string_utf8_substr(s, 9, 1), "");
    EXPECT_EQ(capturedScreen(), "");
    // -1 is a valid start for a search. The answer 3 counts characters; in bytes the "b" is the
    // fourth.
    EXPECT_EQ(alone.string_utf8_find(s, "b", -1), 3);
}

TEST(Utf8Strings, InvalidTextsStorageAndSwap)
{
    INTEG_functions f(nullptr);
    // The literal is split because c and d are hex digits too and would otherwise be read as part
    // of the escape. The byte ff occurs in no valid UTF-8 text, so the character length is 0 while
    // the byte length stays 5.
    const std::string invalid = "ab\xff" "cd";
    EXPECT_EQ(f.string_utf8_length(invalid), 0);
    EXPECT_EQ(f.string_utf8_length_bytes(invalid), 5);
    // A text of length 0 has no character to take; inserting at its start works; nothing throws.
    EXPECT_EQ(f.string_utf8_substr(invalid, 1, 2), "");
    std::string edited = invalid;
    EXPECT_TRUE(f.string_utf8_insert(edited, 1, "x"));
    EXPECT_EQ(edited, "x" + invalid);
    // The text still contains the bad byte, so its length remains 0 even after the insertion:
    // there is no character 1 to erase, and 1 is the last position that accepts an insertion.
    EXPECT_FALSE(f.string_utf8_erase(edited, 1, 1));
    EXPECT_FALSE(f.string_utf8_insert(edited, 2, "y"));
    EXPECT_EQ(edited, "x" + invalid);

    std::string s = "añb€";
    f.string_utf8_reserve_bytes(s, 0);
    f.string_utf8_reserve_bytes(s, -5);
    EXPECT_EQ(s, "añb€");
    f.string_utf8_reserve_bytes(s, 1000);
    // A string may reserve more than was asked for, so just the lower bound can be checked.
    EXPECT_GE(f.string_utf8_capacity_bytes(s), 1000);
    // A null partner and the text itself are both accepted and leave the text as it was.
    f.string_utf8_swap(s, nullptr);
    f.string_utf8_swap(s, &s);
    EXPECT_EQ(s, "añb€");
    std::string other = "日本";
    f.string_utf8_swap(s, &other);
    EXPECT_EQ(s, "日本");
    EXPECT_EQ(other, "añb€");
}
