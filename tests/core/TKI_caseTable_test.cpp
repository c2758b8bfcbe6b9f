/*
 * Compares the case table and its lookup functions with the Unicode database files on the build
 * machine. UnicodeEleven first loads the age ranges, then uses them to cut the data lines down to
 * what 11.0 contained, giving a map from code point to Expected. The tests look at the table's
 * order, compare that map with the lookups over the full code point range, and repeat selected
 * points with literal values that need no database. A code point without an entry is reported as
 * code point 0xFFFFFFFF with an empty category, and its case conversions return it unchanged.
 */
#include "core/TKI_caseTable.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kLastCodePoint = 0x10FFFF;

// What the Unicode 11.0.0 database says about one code point.
struct Expected
{
    std::string category;  // empty: no line of its own
    // -1 means no mapping, in which case the conversion functions are expected to return the code
    // point itself.
    std::int32_t lower = -1;
    std::int32_t upper = -1;
};

std::vector<std::string> split(const std::string& line, char sep)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, sep))
        parts.push_back(part);
    // getline yields no part after a final separator, so "a;b;" would give two fields; the empty
    // third one is added here. readData needs it, as data lines whose last field is empty end in a
    // semicolon.
    if (!line.empty() && line.back() == sep)
        parts.emplace_back();
    return parts;
}

std::string strip(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r");
    // Without this exit, substr would be called with npos and throw for a blank string.
    if (b == std::string::npos)
        return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

std::uint32_t hex(const std::string& s) { return static_cast<std::uint32_t>(std::stoul(strip(s), nullptr, 16)); }

// The database files of the build machine filtered down to their 11.0 contents: a code point
// is taken when DerivedAge.txt gives it a version up to 11.0; a range keeps its first line and
// a last line at its highest code point of 11.0; a mapping to a newer code point is dropped.
class UnicodeEleven
{
public:
    UnicodeEleven()
    {
        // The ages must be read first, because readData asks inEleven about each line. The reading
        // sits in void functions since the ASSERT macros contain a return statement that a
        // constructor does not allow.
        readAges(std::string(ZELINT_UNICODE_DIR) + "/DerivedAge.txt");
        readData(std::string(ZELINT_UNICODE_DIR) + "/UnicodeData.txt");
    }

    bool inEleven(std::uint32_t c) const
    {
        // upper_bound finds the first range starting after c, so the one before it is the only
        // range that can hold c, given that ranges do not overlap. With ranges 10..1F and 30..3F,
        // 25 leads back to the first, whose end 1F is too low.
        auto it = ageRanges_.upper_bound(c);
        if (it == ageRanges_.begin())
            return false;
        --it;
        return c <= it->second.first && it->second.second;
    }

    std::map<std::uint32_t, Expected> lines;

private:
    void readAges(const std::string& path)
    {
        std::istringstream in(testsupport::readFile(path));
        ASSERT_TRUE(in.good()) << path;
        std::string line;
        while (std::getline(in, line)) {
            line = strip(line.substr(0, line.find('#')));
            if (line.empty())
                continue;
            const auto fields = split(line, ';');
            ASSERT_EQ(fields.size(), 2u) << line;
            const std::string range = strip(fields[0]);
            const auto dots = range.find("..");
            const std::uint32_t first = hex(range.substr(0, dots));
            const std::uint32_t last = dots == std::string::npos ? first : hex(range.substr(dots + 2));
            const std::string version = strip(fields[1]);
            const int major = std::stoi(version.substr(0, version.find('.')));
            const int minor = std::stoi(version.substr(version.find('.') + 1));
            // 10.0 passes by its major number, 11.0 by the second condition, and 12.0 fails both.
            ageRanges_[first] = {last, major < 11 || (major == 11 && minor == 0)};
        }
        ASSERT_FALSE(ageRanges_.empty());
    }

    void readData(const std::string& path)
    {
        std::istringstream in(testsupport::readFile(path));
        std::string line;
        std::uint32_t rangeStart = 0;
        while (std::getline(in, line)) {
            if (line.empty())
                continue;
            const auto f = split(line, ';');
            ASSERT_GE(f.size(), 15u) << line;
            std::uint32_t c = hex(f[0]);
            const bool first = f[1].find(", First>") != std::string::npos;
            const bool last = f[1].find(", Last>") != std::string::npos;
            if (first)
                rangeStart = c;
            if (last) {
                // Large ranges come as a First and a Last line. A range that grew from 9FEF to
                // 9FFF after 11.0 is walked back 16 steps; stopping at rangeStart bounds the walk.
                while (c > rangeStart && !inEleven(c))
                    --c;
            }
            // If the walk ended at rangeStart, the Last line adds nothing: either the whole range
            // is newer, or the First line already holds that point.
            if (!inEleven(c) || (last && c == rangeStart))
                continue;
            Expected e;
            e.category = f[2];
            if (!f[12].empty() && inEleven(hex(f[12])))
                e.upper = static_cast<std::int32_t>(hex(f[12]));
            if (!f[13].empty() && inEleven(hex(f[13])))
                e.lower = static_cast<std::int32_t>(hex(f[13]));
            lines[c] = e;
        }
    }

    // first code point -> (last code point, assigned by 11.0)
    std::map<std::uint32_t, std::pair<std::uint32_t, bool>> ageRanges_;
};

}  // namespace

TEST(UnicodeCaseTable, HasTheElevenEntriesSortedByCodePoint)
{
    ASSERT_EQ(TKI_caseTableSize, 32292u);
    // Strictly rising, so a duplicate fails as well.
    for (std::size_t i = 1; i < TKI_caseTableSize; ++i)
        ASSERT_LT(TKI_caseTable[i - 1].codePoint, TKI_caseTable[i].codePoint) << i;
    EXPECT_LE(TKI_caseTable[TKI_caseTableSize - 1].codePoint, kLastCodePoint);
}

// Every code point 0..U+10FFFF against the database read independently of the generator.
TEST(UnicodeCaseTable, MatchesTheDatabaseForEveryCodePoint)
{
    UnicodeEleven db;
    ASSERT_EQ(db.lines.size(), 32292u);
    std::size_t failures = 0;
    // Stopping after 20 failures keeps a wholly wrong table from flooding the report.
    for (std::uint32_t c = 0; c <= kLastCodePoint && failures < 20; ++c) {
        const auto it = db.lines.find(c);
        const bool has = it != db.lines.end();
        const Expected e = has ? it->second : Expected();
        const TKI_caseEntry entry = findCaseEntry(c);
        const std::uint32_t lower = e.lower >= 0 ? static_cast<std::uint32_t>(e.lower) : c;
        const std::uint32_t upper = e.upper >= 0 ? static_cast<std::uint32_t>(e.upper) : c;
        const bool ok = entry.codePoint == (has ? c : 0xFFFFFFFFu) && entry.category == e.category &&
                        entry.lower == e.lower && entry.upper == e.upper && toLowerCodePoint(c) == lower &&
                        toUpperCodePoint(c) == upper && isUppercaseLetter(c) == (e.category == "Lu");
        if (!ok) {
            ++failures;
            // Under std::hex a missing mapping, -1, prints as ffffffff.
            ADD_FAILURE() << std::hex << "U+" << c << ": table " << entry.category << " " << entry.lower << " "
                          << entry.upper << ", database " << e.category << " " << e.lower << " " << e.upper;
        }
    }
}

// The points where the installed database differs from 11.0: grown ranges and newer targets.
TEST(UnicodeCaseTable, KeepsElevenContentsWhereLaterVersionsDiffer)
{
    struct Case {
        std::uint32_t codePoint;
        const char* category;  // "" for no entry
        std::int32_t lower, upper;
    };
    const Case cases[] = {
        {0x0282, "Ll", -1, -1},   // upper-case partner added in 12.0
        {0x1D8E, "Ll", -1, -1},
        {0xA794, "Ll", -1, -1},
        {0x4DB5, "Lo", -1, -1},   // end of CJK extension A in 11.0
        {0x4DB6, "", -1, -1},
        {0x9FEF, "Lo", -1, -1},   // end of the CJK ideographs in 11.0
        {0x9FF0, "", -1, -1},
        {0x9FFF, "", -1, -1},
        {0x4E01, "", -1, -1},     // inside a range: no entry of its own
        {0x187F1, "Lo", -1, -1},  // end of Tangut in 11.0
        {0x187F7, "", -1, -1},
        {0x18D00, "", -1, -1},    // range added later
        {0x2A6D6, "Lo", -1, -1},
        {0x2B734, "Lo", -1, -1},
        {0x1C90, "Lu", 0x10D0, -1},
        {0x10D0, "Ll", -1, 0x1C90},
        {0x00DF, "Ll", -1, -1},
        {0x1E9E, "Lu", 0x00DF, -1},
        {0x0130, "Lu", 0x0069, -1},
        {0x0131, "Ll", -1, 0x0049},
        {0x10FFFD, "Co", -1, -1},
        {0x10FFFE, "", -1, -1},
    };
    for (const Case& c : cases) {
        const TKI_caseEntry e = findCaseEntry(c.codePoint);
        EXPECT_STREQ(e.category, c.category) << std::hex << c.codePoint;
        EXPECT_EQ(e.lower, c.lower) << std::hex << c.codePoint;
        EXPECT_EQ(e.upper, c.upper) << std::hex << c.codePoint;
        EXPECT_EQ(e.codePoint, *c.category ? c.codePoint : 0xFFFFFFFFu) << std::hex << c.codePoint;
    }
}

TEST(UnicodeCaseTable, CodePointsBeyondTheRangeHaveNoEntry)
{
    // The first value past the range and the two highest; 0xFFFFFFFF equals the no-entry marker,
    // so only its empty category tells that nothing was found.
    for (std::uint32_t c : {0x110000u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        const TKI_caseEntry e = findCaseEntry(c);
        EXPECT_EQ(e.codePoint, 0xFFFFFFFFu);
        EXPECT_STREQ(e.category, "");
        EXPECT_EQ(toLowerCodePoint(c), c);
        EXPECT_EQ(toUpperCodePoint(c), c);
        EXPECT_FALSE(isUppercaseLetter(c));
    }
}
