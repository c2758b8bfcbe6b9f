#pragma once
// Wildcard patterns for selecting variable names: '*' matches any sequence (the empty one
// included), '?' one character, '<set>' one character of the set and '<!set>' one character not
// in it. Sets use '<' and '>' because variable names use brackets for indices. Inside a set the
// first character is always a member (so "<>>" is the set of '>'), x-y is a range when x < y
// and y is not '>', any other '-' is a plain member, and there is no escape character.
// Characters are bytes; ranges compare them as signed bytes.
#include <string>
#include <vector>

// True when the whole text matches the whole pattern (both zero-terminated).
bool wildcardMatch(const char* text, const char* pattern);

bool wildcardMatchStrings(const std::string& text, const std::string& pattern);

// Always true; `matches` receives wildcardMatch(text, pattern).
bool matchesPattern(const std::string& pattern, const std::string& text, bool& matches);

// The names that the patterns of `patternList` (split at `separator` and white space) match.
// With keepOrder, each matching name once in the order of `names`; without it, for each pattern
// in turn the names it matches, so a name matched by several patterns occurs several times.
std::vector<std::string> selectNamesMatchingPatterns(const std::string& patternList,
                                                     char separator,
                                                     const std::vector<std::string>& names,
                                                     bool keepOrder);
