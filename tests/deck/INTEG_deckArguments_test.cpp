// The UTF-8 copies of the program arguments that a deck library hands to the batch deck.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "deck/INTEG_deckArguments.h"

namespace {

// Copies the texts, so the result stays valid after the argument array is released.
std::vector<std::string> copied(int argc, char** argv)
{
    std::vector<std::string> out;
    for (int i = 0; i < argc; ++i) out.emplace_back(argv[i]);
    return out;
}

TEST(DeckArguments, Utf8ArgumentsAreCheckedAndCopied)
{
    const char* names[] = {"decklaunch_tj1", "-s", "h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC", ""};
    char** out = reinterpret_cast<char**>(1);
    ASSERT_TRUE(deckCreateUtf8argv_internal(4, const_cast<char**>(names), &out));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(copied(4, out), (std::vector<std::string>{names[0], names[1], names[2], names[3]}));
    for (int i = 0; i < 4; ++i) EXPECT_NE(out[i], names[i]);  // copies, not the caller's texts
    deckReleaseUtf8argv_internal(4, &out);
    EXPECT_EQ(out, nullptr);

    // The one accepted case, the empty list, also yields a null array. The byte C3 announces a
    // second byte that does not follow, and ED A0 80 would be U+D800, which UTF-8 does not allow.
    const struct {
        const char* label;
        int argc;
        std::vector<const char*> args;
        bool accepted;
    } cases[] = {
        {"no arguments", 0, {}, true},
        {"negative count", -1, {"x"}, false},
        {"invalid byte", 2, {"deck", "\xFF"}, false},
        {"truncated sequence", 2, {"deck", "\xC3"}, false},
        {"encoded surrogate", 2, {"deck", "\xED\xA0\x80"}, false},
        {"null entry", 2, {"deck", nullptr}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Starting from a value that is not null shows that the call itself wrote the nullptr; the
        // address is never followed.
        char** result = reinterpret_cast<char**>(1);
        EXPECT_EQ(deckCreateUtf8argv_internal(c.argc, const_cast<char**>(c.args.data()), &result), c.accepted);
        EXPECT_EQ(result, nullptr);  // nothing left allocated (the sanitizer build checks the leaks)
    }
    // The cast picks the char overload; a bare nullptr would fit the wchar_t one as well.
    char** result = reinterpret_cast<char**>(1);
    EXPECT_FALSE(deckCreateUtf8argv_internal(1, static_cast<char**>(nullptr), &result));
    EXPECT_EQ(result, nullptr);
    EXPECT_FALSE(deckCreateUtf8argv_internal(1, const_cast<char**>(names), static_cast<char***>(nullptr)));
}

TEST(DeckArguments, WideArgumentsConvertFromUtf32)
{
    wchar_t first[] = L"deck";
    // 0x1F600 needs a wchar_t wider than 16 bits. 0xE9 becomes two bytes, 0xC0 | 3 = C3 and 0x80 |
    // 0x29 = A9; 0x65E5 becomes three bytes and 0x1F600 four.
    wchar_t second[] = {L'h', static_cast<wchar_t>(0xE9), static_cast<wchar_t>(0x65E5), static_cast<wchar_t>(0x1F600), 0};
    wchar_t* wide[] = {first, second};
    char** out = nullptr;
    ASSERT_TRUE(deckCreateUtf8argv_internal(2, wide, &out));
    EXPECT_EQ(copied(2, out), (std::vector<std::string>{"deck", "h\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80"}));
    deckReleaseUtf8argv_internal(2, &out);
    EXPECT_EQ(out, nullptr);

    wchar_t surrogate[] = {static_cast<wchar_t>(0xD800), 0};
    // The first argument is valid and the second is not, so one good text must not leave a partial
    // array behind.
    wchar_t* bad[] = {first, surrogate};
    out = reinterpret_cast<char**>(1);
    EXPECT_FALSE(deckCreateUtf8argv_internal(2, bad, &out));
    EXPECT_EQ(out, nullptr);
}

TEST(DeckArguments, ReleaseOfNothing)
{
    char** none = nullptr;
    // A null array is accepted even with a count of 3, so the count alone must not lead to reading
    // entries.
    deckReleaseUtf8argv_internal(3, &none);
    EXPECT_EQ(none, nullptr);
    deckReleaseUtf8argv_internal(3, nullptr);
}

}  // namespace
