/*
 * Checks the message table as data and the functions that look into it. Entry texts are read by a
 * regular expression kept apart from splitMessageCode, and the results of the two are compared, so
 * a mistake in the splitter cannot confirm itself. The entry count, the severity counts and the
 * category set are fixed numbers here, so adding or removing an entry means updating them. The
 * lookup test relies on the order by number without duplicates that the first test establishes.
 */
#include "core/TKI_messageCatalogue.h"

#include "core/TKI_enumNames.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

// -1 means not parsed: the pattern accepts digits without a sign, so a parsed field cannot be
// negative.
struct ParsedCode {
    int severity = -1;
    int code = -1;
    int category = -1;
    int source = -1;
    std::string codeText;
    std::string message;
};

// Reads the code text of an entry independently of the runtime's splitter.
bool parseEntryText(const std::string& text, ParsedCode& out)
{
    // Group 1 is the whole code, groups 2 to 5 its numbers, group 6 the message after a single
    // space. "[^]" also matches line breaks, which "." would not, and messages contain them.
    // "RUV:99:002:03:98 Unable..." gives severity 99, code 2, category 3, source 98.
    static const std::regex form("^(RUV:(1|7|8|9|99):([0-9]{3}):([0-9]{2}):([0-9]{2})) ([^]*)$");
    std::smatch m;
    if (!std::regex_match(text, m, form))
        return false;
    out.codeText = m[1];
    out.severity = std::stoi(m[2]);
    // stoi reads base 10 by default, so a leading zero does not switch to octal: "002" gives 2.
    out.code = std::stoi(m[3]);
    out.category = std::stoi(m[4]);
    out.source = std::stoi(m[5]);
    out.message = m[6];
    return true;
}

}  // namespace

TEST(MessageCatalogueTable, EntriesAreSortedWellFormedAndCounted)
{
    // Fatal, because the fixed indexes 0 and 440 are dereferenced further down.
    ASSERT_EQ(messageCatalogueSize(), 441);
    // The valid indexes are 0 to 440; one step outside on either side must give null.
    EXPECT_EQ(messageCatalogueEntry(-1), nullptr);
    EXPECT_EQ(messageCatalogueEntry(441), nullptr);

    std::map<int, int> severityCounts;
    std::set<int> categories;
    // Starting at 0 with a strict comparison demands positive, rising numbers and rejects
    // duplicates, which a search by number needs.
    int previous = 0;
    for (int i = 0; i < messageCatalogueSize(); ++i) {
        const TKI_messageEntry* entry = messageCatalogueEntry(i);
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->text, nullptr);
        const std::string text = entry->text;
        SCOPED_TRACE("entry " + std::to_string(entry->number) + ": " + text);

        EXPECT_GT(entry->number, previous);
        previous = entry->number;
        EXPECT_GE(entry->level, 0);
        EXPECT_LE(entry->level, 5);

        ParsedCode parsed;
        ASSERT_TRUE(parseEntryText(text, parsed));
        // The longest form, such as "RUV:99:002:03:98", has exactly 16 characters.
        EXPECT_LE(parsed.codeText.size(), 16u);
        EXPECT_EQ(parsed.source, 98);
        // Fatal, because back() on an empty string is undefined.
        ASSERT_FALSE(parsed.message.empty());
        EXPECT_EQ(parsed.message.back(), '\n');
        EXPECT_EQ(text.find('\\'), std::string::npos) << "escape left in the text";
        ++severityCounts[parsed.severity];
        categories.insert(parsed.category);

        // Two entries carry a code other than their number: 127 shows 126, and 970 shows 797, the
        // code of entry 797 as well. So the printed code does not identify an entry; the number
        // field does.
        const int expectedCode = entry->number == 127 ? 126 : entry->number == 970 ? 797 : entry->number;
        EXPECT_EQ(parsed.code, expectedCode);
    }
    EXPECT_EQ(messageCatalogueEntry(0)->number, 2);
    EXPECT_EQ(messageCatalogueEntry(440)->number, 999);

    // The counts add up to the table size: 16 + 61 + 5 + 25 + 334 = 441.
    const std::map<int, int> expectedSeverities = {{1, 16}, {7, 61}, {8, 5}, {9, 25}, {99, 334}};
    EXPECT_EQ(severityCounts, expectedSeverities);
    const std::set<int> expectedCategories = {1, 2, 3, 4, 5, 6, 11, 22, 23, 24, 30, 31, 32, 51};
    EXPECT_EQ(categories, expectedCategories);
}

TEST(MessageCatalogueTable, EveryTextSplitsIntoItsCodeAndMessage)
{
    for (int i = 0; i < messageCatalogueSize(); ++i) {
        const std::string text = messageCatalogueEntry(i)->text;
        SCOPED_TRACE(text);
        ParsedCode expected;
        ASSERT_TRUE(parseEntryText(text, expected));

        // The stale start values expose an output that the splitter leaves unwritten.
        std::string codeText = "stale";
        std::string message = "stale";
        int severity = -1, category = -1, source = -1;
        splitMessageCode(text, codeText, message, severity, category, source);
        EXPECT_EQ(codeText, expected.codeText);
        EXPECT_EQ(message, expected.message);
        EXPECT_EQ(severity, expected.severity);
        EXPECT_EQ(category, expected.category);
        EXPECT_EQ(source, expected.source);
    }
}

TEST(MessageCatalogueTable, DocumentedTextsAreExact)
{
    struct Case {
        int number;
        int level;
        const char* text;
    };
    // The level is independent of the severity in the code: entries 2 and 244 both have severity
    // 99, but levels 2 and 3.
    const Case cases[] = {
        {2, 2, "RUV:99:002:03:98 Unable to open file \"%s\".\n"},
        {110, 2,
         "RUV:99:110:01:98 SYNTAX ERROR while lexing character \"%c\" after seeing \"%s\"\n"
         "In some cases, check whether your file ends with a line return.\n"},
        {127, 1,
         "RUV:7:126:01:98 The text you're trying to compile is not encoded in valid UTF-8 please "
         "check it to avoid unexpected results.\n"},
        {202, 1, "RUV:7:202:22:98 Cannot find variable %s in current model \n"},
        {204, 2, "RUV:9:204:32:98 Cannot solve algebraic problem. Where: %s.Reason: %s.\n\n"},
        {210, 2,
         "RUV:9:210:22:98 Trying to get the physical address of variable \"%s\" with a not "
         "permitted type.\nCheck the User Manual.\n"},
        {244, 3, "RUV:99:244:01:98 %s\n"},
        {257, 1,
         "RUV:7:257:51:98 RANGE of variable \"%s\" violated, value = %g, valid range = [%g,%g]\n"},
        {277, 1, "RUV:7:277:01:98 Warning in a matrix/vector operation (Eigen library):\n%s\n"},
        {639, 2, "RUV:99:639:01:98 Wrong initialisation \"%s\" for variable %s\n\n"},
        {797, 1, "RUV:7:797:01:98 STRING/FILEPATH warning, %s\n"},
        {783, 2,
         "RUV:99:783:01:98 Version format \"%s\" is not correct. Valid syntax is "
         "number.number(.number) (e.g. 3.4 or 3.4.12)\t\n"},
        {937, 2,
         "RUV:99:937:01:98 The following dynamic variables must be included in selection:\n\t%s\n"},
        {943, 2,
         "RUV:9:943:11:98 Trying to calculate function asin() or acos() with |value| > 1; "
         "Expression (%s) with numbers (%s) \n"},
        {970, 1, "RUV:7:797:01:98 Discarding repeated connection (CONNECT %s TO %s) in component %s\n"},
        {977, 1,
         "RUV:8:977:01:98 Cannot set \"%s\" with the new value %s (actual value is %s), probably "
         "either the type is wrong or it is a constant or it is a type\n"},
        {980, 1,
         "RUV:7:980:22:98 Detected wrong index (%d) in function setOfElem. Corrected to the nearest "
         "valid index (%d).\n"},
        {999, 1,
         "RUV:7:999:01:98 Top Item Name \"%s\" seems to be equal to internal decl (only in debug "
         "mode)\n"},
    };
    for (const Case& c : cases) {
        const TKI_messageEntry* entry = findMessage(c.number);
        ASSERT_NE(entry, nullptr) << c.number;
        EXPECT_EQ(entry->number, c.number);
        // STREQ compares the characters; EXPECT_EQ on two char pointers would compare addresses.
        EXPECT_STREQ(entry->text, c.text) << c.number;
        EXPECT_EQ(entry->level, c.level) << c.number;
    }
}

TEST(MessageCatalogueLookup, FindsEveryNumberAndReportsInsertionPoints)
{
    for (int i = 0; i < messageCatalogueSize(); ++i) {
        const TKI_messageEntry* entry = messageCatalogueEntry(i);
        EXPECT_EQ(findMessageIndex(entry->number), i);
        EXPECT_EQ(findMessage(entry->number), entry);
    }

    struct Missing {
        int number;
        int insertionPoint;
    };
    // The insertion point is the number of entries with a smaller number: 4 would go to index 2,
    // and anything above 999 to 441, one past the end.
    const Missing missing[] = {{1, 0}, {-5, 0}, {0, 0}, {4, 2}, {1000, 441}, {2147483647, 441}};
    for (const Missing& m : missing) {
        const int result = findMessageIndex(m.number);
        EXPECT_LT(result, 0) << m.number;
        // A miss returns the bitwise complement of the insertion point: for 4 that is ~2 = -3, and
        // ~(-3) gives 2 again. Plain negation would not do, since insertion point 0 would look
        // like a hit at index 0; its complement is -1.
        EXPECT_EQ(~result, m.insertionPoint) << m.number;
        EXPECT_EQ(findMessage(m.number), nullptr) << m.number;
    }
    EXPECT_EQ(findMessageIndex(2), 0);
    EXPECT_EQ(findMessageIndex(999), 440);
}
