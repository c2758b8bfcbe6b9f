/*
 * Checks the translation of numeric codes to names, of severity names back to numbers, and of
 * error codes to and from their text form. Tables of rows drive the tests, with values inside the
 * known ranges, in their gaps and beyond their ends. Formatting and splitting are first checked
 * apart, then chained so that the splitter reads what the formatter wrote.
 */
#include "core/TKI_enumNames.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// A row is read in either direction: from code to name in most tests, from name to code in the
// severity test, where -1 is the result for a name that is not known.
struct CodeName {
    int code;
    const char* name;
};

TEST(EnumNames, StatusNamesCoverEveryValueAndUnknownOutside)
{
    // The named codes run from 1 to 17 without a gap; 0 and 18 test the values just outside.
    const CodeName table[] = {
        {1, "IS_IDLE"},        {2, "INTEG_BEGIN"}, {3, "IS_STEP"},        {4, "IS_CINT"},
        {5, "INTEG_END"},      {6, "SATISFY_RES"}, {7, "STEADY_BEGIN"},   {8, "STEADY_OK"},
        {9, "IS_EVENT"},       {10, "INTEG_UNKNOW"}, {11, "STEADY_NOK"},  {12, "INTEG_NOK"},
        {13, "BRANCH_TYPE"},   {14, "IS_MANUAL_REFRESH"}, {15, "BRANCH_USE"}, {16, "OK"},
        {17, "NOK"},           {0, "UNKNOWN"},     {18, "UNKNOWN"},       {-1, "UNKNOWN"},
        {1000000, "UNKNOWN"},
    };
    for (const CodeName& row : table) {
        EXPECT_EQ(statusIntegrationName(row.code), row.name) << row.code;
    }
    // The enumerators carry the numbers their names stand for.
    EXPECT_EQ(statusIntegrationName(IS_IDLE), "IS_IDLE");
    EXPECT_EQ(statusIntegrationName(IS_MANUAL_REFRESH), "IS_MANUAL_REFRESH");
    EXPECT_EQ(statusIntegrationName(NOK), "NOK");
}

TEST(EnumNames, TypeNamesOnlyForStoredAndVariableTypes)
{
    // The gaps at 5 to 7, 11 and 13 to 15 lie between named codes, so a check of the range alone
    // would not be enough.
    const CodeName table[] = {
        {1, "REAL"},     {2, "INTEGER"},  {3, "STRING"},        {4, "BOOLEAN"},
        {8, "TABLE_1D"}, {9, "TABLE_2D"}, {10, "TABLE_3D"},     {12, "ENUM"},
        {16, "OBJ_PTR"}, {17, "FILEPATH"}, {0, "UNKNOWN_TYPE"}, {5, "UNKNOWN_TYPE"},
        {6, "UNKNOWN_TYPE"}, {7, "UNKNOWN_TYPE"}, {11, "UNKNOWN_TYPE"}, {13, "UNKNOWN_TYPE"},
        {14, "UNKNOWN_TYPE"}, {15, "UNKNOWN_TYPE"}, {18, "UNKNOWN_TYPE"},
    };
    for (const CodeName& row : table) {
        // The function returns a C string, so the characters have to be compared; EXPECT_EQ would
        // compare the addresses.
        EXPECT_STREQ(varTypeName(static_cast<unsigned>(row.code)), row.name) << row.code;
    }
    EXPECT_STREQ(varTypeName(0xFFFFFFFFu), "UNKNOWN_TYPE");
}

TEST(EnumNames, CategoryNamesWithGapAtElevenAndUnknownAbove)
{
    const CodeName table[] = {
        {0, "NO_VAR_TYPE"},     {1, "BOUNDARY"},      {2, "DYNAMIC"},        {3, "DERIVATIVE"},
        {4, "ALGEBRAIC"},       {5, "PARAMETER_CTE"}, {6, "EXPLICIT"},       {7, "DISCRETE"},
        {8, "DATA_VAR"},        {9, "CTE"},           {10, "EXPERIMENT_VAR"},
        {11, "UNKNOWN_CATEGORY"}, {12, "JACOBIAN_VARS"}, {13, "ALL_TYPES_VAR"},
        {14, "INTERNAL_VAR"},   {15, "T_EDIT"},       {16, "T_STORE"},       {17, "T_TRACE"},
        {18, "PARTITION_VARS"}, {19, "T_INITIAL"},    {20, "UNKNOWN_CATEGORY"},
        {28, "UNKNOWN_CATEGORY"},
    };
    for (const CodeName& row : table) {
        EXPECT_STREQ(varCategoryName(static_cast<unsigned>(row.code)), row.name) << row.code;
    }
    // A negative code reaches the function as a large unsigned value.
    EXPECT_STREQ(varCategoryName(static_cast<unsigned>(-1)), "UNKNOWN_CATEGORY");
    // A category enumerator can also lack a name: DATA_TYPE gives the same text as a code out of
    // range.
    EXPECT_STREQ(varCategoryName(DATA_TYPE), "UNKNOWN_CATEGORY");
    EXPECT_STREQ(varCategoryName(T_INITIAL), "T_INITIAL");
}

TEST(EnumNames, SeverityFromNameIsExact)
{
    // The whole name must match: other case, a blank before or after, a mere prefix and a longer
    // name all give -1.
    const CodeName table[] = {
        {1, "SEV_DISABLE"}, {2, "SEV_NONE"},  {3, "SEV_WARNING"}, {4, "SEV_ERROR"},
        {5, "SEV_KILLPOINT"}, {6, "SEV_FATAL"}, {-1, "sev_fatal"}, {-1, "SEV_FATAL "},
        {-1, " SEV_NONE"}, {-1, ""},          {-1, "SEV_"},        {-1, "SEV_FATALITY"},
    };
    for (const CodeName& row : table) {
        EXPECT_EQ(severityFromName(row.name), row.code) << row.name;
    }
}

TEST(EnumNames, FormatErrorCodePadsCodeAndCategory)
{
    struct Row {
        int severity, code, category, source;
        const char* text;
    };
    // The code is padded to three digits and the category to two, severity and source not at all,
    // and longer numbers are kept whole. The short text 0 comes out for severity 0 with code 1,
    // yet code 2 at the same severity gives the full form. The padding depends on the value being
    // small, not on the text length: -5 gets two zeros and becomes 00-5.
    const Row table[] = {
        {99, 244, 1, 98, "99:244:01:98"},
        {8, 5, 32, 98, "8:005:32:98"},
        {0, 1, 5, 7, "0"},          // no error
        {-3, -8, 5, 7, "0"},
        {0, 2, 5, 7, "0:002:05:7"},
        {1, 0, 0, 0, "1:000:00:0"},  // a severity alone is an error
        {7, 10, 9, 98, "7:010:09:98"},
        {7, 99, 10, 98, "7:099:10:98"},
        {7, 100, 99, 98, "7:100:99:98"},
        {9, 1234, 123, -1, "9:1234:123:-1"},
        {2, -5, -1, 98, "2:00-5:0-1:98"},  // negative numbers only get the padding prefix
    };
    for (const Row& row : table) {
        EXPECT_EQ(formatErrorCode(row.severity, row.code, row.category, row.source), row.text)
            << row.text;
    }
}

TEST(EnumNames, SplitMessageCodeOfCatalogueAndPlainTexts)
{
    struct Row {
        const char* text;
        const char* codeText;
        const char* message;
        int severity, category, source;
    };
    // In the code form the fields after RUV are severity, code, category and source, so
    // RUV:99:244:01:98 gives 99, 1 and 98. That text has exactly 16 characters; the blank after it
    // is the 17th and is dropped. With 15 characters and no blank, the whole text is the code and
    // the message is empty. In the fallback, a field that is no number reads as 0, as RUV does,
    // and an absent category or source gives -1.
    const Row table[] = {
        {"RUV:99:244:01:98 %s\n", "RUV:99:244:01:98", "%s\n", 99, 1, 98},
        {"RUV:7:202:22:98 Cannot find variable %s in current model \n", "RUV:7:202:22:98",
         "Cannot find variable %s in current model \n", 7, 22, 98},
        // No blank among the first 16 characters: the 17th is dropped.
        {"RUV:99:244:01:981Message", "RUV:99:244:01:98", "Message", 99, 1, 98},
        {"RUV:99:244:01:9", "RUV:99:244:01:9", "", 99, 1, 9},
        // Ten characters are not enough for the code form: the whole text is split and its
        // fields 0, 2 and 3 are read.
        {"RUV:8:1:23", "", "RUV:8:1:23", 0, 1, 23},
        {"8:005:32:98", "", "8:005:32:98", 8, 32, 98},
        {"plain message", "", "plain message", 0, -1, -1},
        {"", "", "", 0, -1, -1},
    };
    for (const Row& row : table) {
        // Filled beforehand so that an output left unwritten shows up: even an empty result has to
        // replace the old text.
        std::string codeText = "old";
        std::string message = "old";
        int severity = -1;
        int category = -1;
        int source = -1;
        splitMessageCode(row.text, codeText, message, severity, category, source);
        EXPECT_EQ(codeText, row.codeText) << row.text;
        EXPECT_EQ(message, row.message) << row.text;
        EXPECT_EQ(severity, row.severity) << row.text;
        EXPECT_EQ(category, row.category) << row.text;
        EXPECT_EQ(source, row.source) << row.text;
    }
}

TEST(EnumNames, SplitMessageCodeRoundTripsFormattedCodes)
{
    const int codes[][4] = {{99, 244, 1, 98}, {8, 5, 32, 98}, {1, 0, 0, 0}, {9, 917, 11, 98}};
    for (const auto& c : codes) {
        // The prefix and the blank give the formatted code the form the splitter expects. With
        // severity 8 the text starts RUV:8:005:32:98, whose blank after 15 characters ends the
        // code.
        const std::string text = "RUV:" + formatErrorCode(c[0], c[1], c[2], c[3]) + " text";
        std::string codeText;
        std::string message;
        int severity = -1;
        int category = -1;
        int source = -1;
        splitMessageCode(text, codeText, message, severity, category, source);
        EXPECT_EQ(codeText, text.substr(0, text.find(' ')));
        EXPECT_EQ(message, "text");
        // The code number, c[1], has no output of its own and comes back only inside codeText, so
        // three of the four numbers are compared.
        EXPECT_EQ(severity, c[0]);
        EXPECT_EQ(category, c[2]);
        EXPECT_EQ(source, c[3]);
    }
}

}  // namespace
