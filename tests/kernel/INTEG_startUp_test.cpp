/*
 * Checks that createUtf8argv turns wide arguments into UTF-8 copies, refuses bad counts, null
 * strings and invalid code points, and that releaseUtf8argv frees the array and nulls the pointer.
 */
#include <gtest/gtest.h>

#include <string>

#include "kernel/INTEG_startUp.h"

TEST(IntegStartUp, WideArgumentsBecomeUtf8)
{
    // The characters cover each UTF-8 length: a takes one byte, U+00F1 two, U+20AC three and
    // U+1F600 four.
    wchar_t first[] = L"a\u00f1b\u20ac";
    wchar_t second[] = L"\U0001F600";
    wchar_t empty[] = L"";
    wchar_t* values[] = {first, second, empty};
    char** result = nullptr;
    ASSERT_TRUE(createUtf8argv(3, values, result));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(std::string(result[0]), "\x61\xC3\xB1\x62\xE2\x82\xAC");
    EXPECT_EQ(std::string(result[1]), "\xF0\x9F\x98\x80");
    EXPECT_EQ(std::string(result[2]), "");
    releaseUtf8argv(3, result);
    EXPECT_EQ(result, nullptr);
}

TEST(IntegStartUp, CountsNullsAndInvalidCodePoints)
{
    // The pointer starts out non-null, so the null after a count of 0 proves that the call wrote
    // it.
    char* sentinel[1] = {nullptr};
    char** result = sentinel;
    EXPECT_TRUE(createUtf8argv(0, nullptr, result));
    EXPECT_EQ(result, nullptr);
    EXPECT_FALSE(createUtf8argv(-1, nullptr, result));
    EXPECT_FALSE(createUtf8argv(1, nullptr, result));

    // A surrogate or a value beyond U+10FFFF is no character: nothing is left allocated.
    wchar_t good[] = L"ok";
    wchar_t surrogate[] = {L'a', static_cast<wchar_t>(0xD800), L'\0'};
    wchar_t beyond[] = {static_cast<wchar_t>(0x110000), L'\0'};
    // The bad string comes second, so the first one comes before it in the array when the call
    // fails.
    wchar_t* withSurrogate[] = {good, surrogate};
    wchar_t* withBeyond[] = {good, beyond};
    wchar_t* withNull[] = {good, nullptr};
    for (wchar_t** values : {withSurrogate, withBeyond, withNull}) {
        result = nullptr;
        EXPECT_FALSE(createUtf8argv(2, values, result));
        EXPECT_EQ(result, nullptr);
    }

    char** none = nullptr;
    releaseUtf8argv(5, none);
    EXPECT_EQ(none, nullptr);
}
