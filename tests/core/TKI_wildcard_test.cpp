#include "core/TKI_wildcard.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// The matcher as the selection rules describe it step by step: a main loop over pattern
// elements and a star step that tries the rest of the pattern at every text position it can
// start from (skipping positions whose character differs from a literal behind the star).
// Exponential on some patterns, so only used on short texts.
bool referenceMatch(const char* t, const char* p)
{
    bool fit = true;
    while (*p != '\0' && fit && *t != '\0') {
        if (*p == '*') {
            ++p;
            while (*t != '\0' && (*p == '?' || *p == '*')) {
                if (*p == '?') {
                    ++t;
                }
                ++p;
            }
            while (*p == '*') {
                ++p;
            }
            if (*t == '\0') {
                return *p == '\0';
            }
            for (;;) {
                if (referenceMatch(t, p)) {
                    return true;
                }
                ++t;
                if (*p != '<') {
                    while (*t != '\0' && *t != *p) {
                        ++t;
                    }
                }
                if (*t == '\0') {
                    return *p == '\0';
                }
            }
        }
        if (*p == '<') {
            ++p;
            bool negated = false;
            if (*p == '!') {
                negated = true;
                ++p;
            }
            const signed char c = static_cast<signed char>(*t);
            bool member = false;
            bool first = true;
            while (*p != '\0' && (first || *p != '>')) {
                first = false;
                if (!member) {
                    const signed char x = static_cast<signed char>(p[0]);
                    if (p[1] == '-' && p[2] != '\0' && p[2] != '>' &&
                        x < static_cast<signed char>(p[2])) {
                        member = x <= c && c <= static_cast<signed char>(p[2]);
                        p += 3;
                        continue;
                    }
                    member = x == c;
                }
                ++p;
            }
            if (*p == '\0') {
                return false;  // a set left open matches nothing
            }
            if (negated) {
                member = !member;
            }
            if (member) {
                ++t;
            }
            fit = member;
        } else if (*p == '?') {
            ++t;
        } else {
            fit = *p == *t;
            ++t;
        }
        ++p;
    }
    while (fit && *p == '*') {
        ++p;
    }
    return fit && *t == '\0' && *p == '\0';
}

struct MatchRow {
    const char* text;
    const char* pattern;
    bool match;
};

const MatchRow kMatchTable[] = {
    // Literals, '?' and '*'.
    {"Engine.N1", "*.N?", true},
    {"Engine.N1", "*.n?", false},  // case counts
    {"Engine.N1", "Engine.N1", true},
    {"Engine.N1", "Engine.N", false},
    {"Engine.N", "Engine.N1", false},
    {"", "", true},
    {"a", "", false},
    {"", "*", true},
    {"anything", "*", true},
    {"anything", "***", true},
    {"", "?", false},
    {"ab", "a**b", true},
    {"ab", "*?*?*", true},
    {"a", "*?*?*", false},
    {"abcabd", "*abd", true},
    {"abcabc", "*abd", false},
    {"mississippi", "m*iss*ppi", true},
    {"mississippi", "m*iss*ppx", false},
    {"a.b.c", "*.*", true},
    {"x[2].y", "x[?]*", true},  // brackets are plain characters
    // Sets and ranges.
    {"x5", "x<0-9>", true},
    {"xa", "x<0-9>", false},
    {"xa", "x<!0-9>", true},
    {"x5", "x<!0-9>", false},
    {"-", "<-a>", true},  // a leading '-' is a member
    {"a", "<-a>", true},
    {"b", "<-a>", false},
    {"a", "<a->", true},  // so is a trailing one
    {"-", "<a->", true},
    {"z", "<z-a>", true},  // a falling range is three members
    {"-", "<z-a>", true},
    {"a", "<z-a>", true},
    {"m", "<z-a>", false},
    {">", "<>>", true},  // the first member may be '>'
    {"<", "<<>", true},
    {"a", "<>>", false},
    {"*", "<*>", true},  // no wildcards inside a set
    {"x", "<*>", false},
    {"?", "<?>", true},
    {"b", "<a-ce>", true},
    {"e", "<a-ce>", true},
    {"d", "<a-ce>", false},
    {"-", "<a-c-e>", true},  // after a range, '-' starts nothing
    {"d", "<a-c-e>", false},
    {"!", "<a!>", true},
    {"!", "<!!>", false},
    {"a", "<!!>", true},
    {">", "<!>>", false},
    {"a", "<!>>", true},
    {"v12", "v<0-9><0-9>", true},
    {"v1", "v<0-9><0-9>", false},
    {"Comp.T3", "*.<PT><0-9>", true},
    {"\xC3", "<\x80-\xFF>", true},  // high bytes compare as signed
    {"a", "<\x80-z>", true},
    {"\xC3", "<a-\xFF>", false},  // falling range when taken as signed bytes
    {"\xFF", "<a-\xFF>", true},
    // A set without its closing '>' never matches.
    {"a", "<a", false},
    {"<a", "<a", false},
    {"ab", "a<b", false},
    {"a", "a<", false},
    {"a>", "<a>>", true},
    {"a", "*<a", false},
};

TEST(Wildcard, MatchTable)
{
    for (const MatchRow& row : kMatchTable) {
        EXPECT_EQ(wildcardMatch(row.text, row.pattern), row.match)
            << "text " << row.text << " pattern " << row.pattern;
        EXPECT_EQ(referenceMatch(row.text, row.pattern), row.match)
            << "reference: text " << row.text << " pattern " << row.pattern;
        EXPECT_EQ(wildcardMatchStrings(row.text, row.pattern), row.match);
        bool matches = !row.match;
        EXPECT_TRUE(matchesPattern(row.pattern, row.text, matches));
        EXPECT_EQ(matches, row.match);
    }
}

TEST(Wildcard, AgreesWithTheStepByStepMatcherOnRandomInputs)
{
    const std::string patternAlphabet = "ab-*?<>!\xC3";
    const std::string textAlphabet = "ab-<>!*\xC3";
    std::mt19937 random(20240611u);
    int matches = 0;
    for (int round = 0; round < 200000; ++round) {
        std::string pattern;
        std::string text;
        const int patternLength = static_cast<int>(random() % 9);
        const int textLength = static_cast<int>(random() % 9);
        for (int i = 0; i < patternLength; ++i) {
            pattern.push_back(patternAlphabet[random() % patternAlphabet.size()]);
        }
        for (int i = 0; i < textLength; ++i) {
            text.push_back(textAlphabet[random() % textAlphabet.size()]);
        }
        const bool expected = referenceMatch(text.c_str(), pattern.c_str());
        matches += expected ? 1 : 0;
        ASSERT_EQ(wildcardMatch(text.c_str(), pattern.c_str()), expected)
            << "text \"" << text << "\" pattern \"" << pattern << "\"";
    }
    // The inputs must exercise both outcomes.
    EXPECT_GT(matches, 1000);
}

TEST(Wildcard, ManyStarsOnLongTextsFinish)
{
    const std::string text(200000, 'a');
    EXPECT_FALSE(wildcardMatch(text.c_str(), "*a*a*a*a*a*a*a*a*a*a*b"));
    EXPECT_TRUE(wildcardMatch((text + "b").c_str(), "*a*a*a*a*a*a*a*a*a*a*b"));
    EXPECT_FALSE(wildcardMatch(text.c_str(), "*?*?*?*?*?*?*?*?*?*?*<!a>"));
    EXPECT_TRUE(wildcardMatch(text.c_str(), "a*a*a*a*a*a*a*a*a*a"));
}

TEST(Wildcard, SelectNamesByPatternList)
{
    const std::vector<std::string> names = {"ab", "cb", "ax"};
    EXPECT_EQ(selectNamesMatchingPatterns("a*;*b", ';', names, true),
              (std::vector<std::string>{"ab", "cb", "ax"}));
    EXPECT_EQ(selectNamesMatchingPatterns("a*;*b", ';', names, false),
              (std::vector<std::string>{"ab", "ax", "ab", "cb"}));
    // White space separates patterns too, and empty entries are dropped.
    EXPECT_EQ(selectNamesMatchingPatterns("  *x ;; c? ", ';', names, false),
              (std::vector<std::string>{"ax", "cb"}));
    EXPECT_EQ(selectNamesMatchingPatterns("c?\t*x", ',', names, true),
              (std::vector<std::string>{"cb", "ax"}));
    EXPECT_TRUE(selectNamesMatchingPatterns("", ';', names, true).empty());
    EXPECT_TRUE(selectNamesMatchingPatterns(" ; ", ';', names, false).empty());
    EXPECT_TRUE(selectNamesMatchingPatterns("zz*", ';', names, true).empty());
    EXPECT_TRUE(selectNamesMatchingPatterns("*", ';', {}, true).empty());
    // Patterns without wildcards match their own text exactly, in the names' order, each once.
    EXPECT_EQ(selectNamesMatchingPatterns("cb ab cb", ' ', names, true),
              (std::vector<std::string>{"ab", "cb"}));
    EXPECT_EQ(selectNamesMatchingPatterns("AB cb a<x>", ' ', names, true),
              (std::vector<std::string>{"cb", "ax"}));
}

}  // namespace
