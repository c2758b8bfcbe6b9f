// The text dictionary of model code: key order and its two modes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/EDictionaryStringString.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Each case compares the whole sequence of entries, so a wrong order, a lost entry and a surplus
// one all fail. Given b=1, a=2, b=3, unique mode ends with a=2, b=3. Multiple mode sorts by key
// alone: the values of b stay 1, 3, 0 as stored and are not sorted among themselves.
TEST(EDictionaryStringString, SetKeepsKeyOrderInEachMode)
{
    struct Case {
        const char* name;
        bool multiple;
        Pairs stored;  // in the order given to set
        Pairs expected;
    };
    const std::vector<Case> cases = {
        {"unique: an equal key replaces", false,
         {{"b", "1"}, {"a", "2"}, {"b", "3"}}, {{"a", "2"}, {"b", "3"}}},
        {"multiple: equal keys accumulate in the order stored", true,
         {{"b", "1"}, {"a", "2"}, {"b", "3"}, {"b", "0"}}, {{"a", "2"}, {"b", "1"}, {"b", "3"}, {"b", "0"}}},
        {"byte order: upper case and quotes first, a prefix before its extensions", false,
         {{"a", "1"}, {"B", "2"}, {"\"z\"", "3"}, {"ab", "4"}, {"", "5"}},
         {{"", "5"}, {"\"z\"", "3"}, {"B", "2"}, {"a", "1"}, {"ab", "4"}}},
        {"empty and equal values are kept as given", true,
         {{"k", ""}, {"k", ""}}, {{"k", ""}, {"k", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EDictionaryStringString dictionary(c.multiple);
        // set must report success for a replaced key and for a repeated equal pair as well, not
        // only for a new key.
        for (const auto& [key, value] : c.stored) EXPECT_TRUE(dictionary.set(key, value));
        EXPECT_EQ(Pairs(dictionary.entries.begin(), dictionary.entries.end()), c.expected);
    }
}

TEST(EDictionaryStringString, UniqueModeAfterMultipleValuesLeavesOneEntryPerKey)
{
    EDictionaryStringString dictionary(true);
    dictionary.set("k", "1");
    dictionary.set("k", "2");
    dictionary.set("m", "3");
    // The mode may change on a filled dictionary. The next set of k then has to remove both k=1
    // and k=2 before k=4 stands alone, while m=3 stays untouched.
    dictionary.multipleValues = false;
    EXPECT_TRUE(dictionary.set("k", "4"));
    EXPECT_EQ(Pairs(dictionary.entries.begin(), dictionary.entries.end()), (Pairs{{"k", "4"}, {"m", "3"}}));
}

TEST(EDictionaryStringString, StartsEmptyInUniqueMode)
{
    EDictionaryStringString dictionary;
    EXPECT_TRUE(dictionary.entries.empty());
    EXPECT_FALSE(dictionary.multipleValues);
    EXPECT_EQ(dictionary.mainModelPtr(), nullptr);
}

}  // namespace
