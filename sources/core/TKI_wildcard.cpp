#include "core/TKI_wildcard.h"

#include "core/TKI_stringUtils.h"

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Matches the text character c against the set that starts at pattern[p] == '<'. `length`
// receives the number of pattern characters of the set, brackets included.
//
// A set without its closing '>' before the end of the pattern matches no character, so a
// pattern holding one never matches: a half-written set selects nothing rather than guessing
// where it was meant to end.
bool matchSet(const char* pattern, std::size_t p, char c, std::size_t& length)
{
    std::size_t first = p + 1;
    bool negated = false;
    if (pattern[first] == '!') {
        negated = true;
        ++first;
    }
    if (pattern[first] == '\0') {
        return false;
    }
    // The first member may be '>' or '-'; the set ends at the next '>' behind it.
    std::size_t end = first + 1;
    while (pattern[end] != '\0' && pattern[end] != '>') {
        ++end;
    }
    if (pattern[end] == '\0') {
        return false;
    }
    length = end - p + 1;

    const signed char ch = static_cast<signed char>(c);
    bool member = false;
    for (std::size_t i = first; i < end && !member;) {
        const signed char low = static_cast<signed char>(pattern[i]);
        if (i + 2 < end && pattern[i + 1] == '-') {
            const signed char high = static_cast<signed char>(pattern[i + 2]);
            if (low < high) {
                member = low <= ch && ch <= high;
                i += 3;
                continue;
            }
        }
        member = low == ch;
        ++i;
    }
    return member != negated;
}

// Matches one pattern element other than '*' at pattern[p] against c; `length` receives the
// element's length in the pattern.
bool matchElement(const char* pattern, std::size_t p, char c, std::size_t& length)
{
    length = 1;
    switch (pattern[p]) {
    case '?': return true;
    case '<': return matchSet(pattern, p, c, length);
    default: return pattern[p] == c;
    }
}

}  // namespace

// Greedy matching that remembers the last star: on a mismatch the last star swallows one more
// text character and matching resumes behind it. Because every other element matches exactly
// one character, this finds a match whenever one exists, without the exponential backtracking
// of trying every split for every star (patterns such as "*a*a*a*b").
bool wildcardMatch(const char* text, const char* pattern)
{
    if (text == nullptr || pattern == nullptr) {
        return false;
    }
    std::size_t t = 0;
    std::size_t p = 0;
    bool haveStar = false;
    std::size_t starP = 0;  // pattern position behind the last star run
    std::size_t starT = 0;  // text position that star run currently extends to

    while (text[t] != '\0') {
        if (pattern[p] == '*') {
            while (pattern[p] == '*') {
                ++p;
            }
            haveStar = true;
            starP = p;
            starT = t;
            continue;
        }
        std::size_t length = 1;
        if (pattern[p] != '\0' && matchElement(pattern, p, text[t], length)) {
            p += length;
            ++t;
            continue;
        }
        if (!haveStar) {
            return false;
        }
        p = starP;
        t = ++starT;
    }
    while (pattern[p] == '*') {
        ++p;
    }
    return pattern[p] == '\0';
}

bool wildcardMatchStrings(const std::string& text, const std::string& pattern)
{
    return wildcardMatch(text.c_str(), pattern.c_str());
}

bool matchesPattern(const std::string& pattern, const std::string& text, bool& matches)
{
    matches = wildcardMatch(text.c_str(), pattern.c_str());
    return true;
}

std::vector<std::string> selectNamesMatchingPatterns(const std::string& patternList,
                                                     char separator,
                                                     const std::vector<std::string>& names,
                                                     bool keepOrder)
{
    const std::vector<std::string> patterns = splitString(patternList, separator, true, false);
    std::vector<std::string> selected;
    if (keepOrder) {
        // A pattern without '*', '?' or '<' matches only its own text: those (the thousands of
        // names a category reference expands to) are looked up, the others matched in turn.
        std::unordered_set<std::string> literals;
        std::vector<const std::string*> wildcards;
        for (const std::string& pattern : patterns) {
            if (pattern.find_first_of("*?<") == std::string::npos) {
                literals.insert(pattern);
            } else {
                wildcards.push_back(&pattern);
            }
        }
        for (const std::string& name : names) {
            bool matched = literals.count(name) != 0;
            for (std::size_t k = 0; !matched && k < wildcards.size(); ++k)
                matched = wildcardMatchStrings(name, *wildcards[k]);
            if (matched) selected.push_back(name);
        }
    } else {
        for (const std::string& pattern : patterns) {
            for (const std::string& name : names) {
                if (wildcardMatchStrings(name, pattern)) {
                    selected.push_back(name);
                }
            }
        }
    }
    return selected;
}
