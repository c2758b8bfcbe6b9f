#pragma once
// The Unicode case table: one constant entry per line of the character database (version
// 11.0.0), sorted by code point, with the general category and the simple case mappings.
// Ranges the database lists as a first and a last line appear as those two entries only.
#include <cstddef>
#include <cstdint>

struct TKI_caseEntry
{
    std::uint32_t codePoint;  // all bits set for "no entry"
    char category[3];         // two-letter general category, null-terminated; empty for "no entry"
    std::int32_t lower;       // simple lowercase mapping, -1 when there is none
    std::int32_t upper;       // simple uppercase mapping, -1 when there is none
};

// The generated table and its length (sorted by code point).
extern const TKI_caseEntry TKI_caseTable[];
extern const std::size_t TKI_caseTableSize;

// A copy of the entry of the code point; when it has none: code point 0xFFFFFFFF, empty
// category, lower and upper -1.
TKI_caseEntry findCaseEntry(std::uint32_t codePoint);

// The simple lowercase / uppercase mapping, or the code point itself when it has no entry or
// no mapping.
std::uint32_t toLowerCodePoint(std::uint32_t codePoint);
std::uint32_t toUpperCodePoint(std::uint32_t codePoint);

// True when the code point has an entry and its category is "Lu".
bool isUppercaseLetter(std::uint32_t codePoint);
