// Build-time generator of the Unicode case table (Unicode 11.0.0).
//
//   gen_case_table <UnicodeData.txt> <DerivedAge.txt> <output.cpp>
//
// The character database installed on the build machine may be newer than 11.0.0. The table
// keeps exactly the 11.0.0 contents:
//  - a line is kept when its code point was assigned in version 11.0 or earlier (DerivedAge.txt);
//  - the "Last" line of a range whose end grew later is put back at the range's 11.0 end point;
//  - a case mapping whose target was assigned after 11.0 is dropped (-1).
// The output defines TKI_caseTable and TKI_caseTableSize (see core/TKI_caseTable.h).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kMaxCodePoint = 0x10FFFF;
constexpr int kTargetVersion = 11 * 100 + 0;  // major * 100 + minor
constexpr int kUnassigned = 1 << 30;

std::string trim(const std::string& s)
{
    std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    std::size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> splitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t p = line.find(';', start);
        if (p == std::string::npos) {
            fields.push_back(line.substr(start));
            break;
        }
        fields.push_back(line.substr(start, p - start));
        start = p + 1;
    }
    return fields;
}

bool parseHex(const std::string& text, std::uint32_t& value)
{
    std::string t = trim(text);
    if (t.empty() || t.size() > 6)
        return false;
    value = 0;
    for (char c : t) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return false;
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return value <= kMaxCodePoint;
}

// Version per code point (major * 100 + minor), kUnassigned where DerivedAge.txt lists none.
bool readAges(const std::string& path, std::vector<int>& ages)
{
    std::ifstream in(path);
    if (!in) {
        std::cerr << "gen_case_table: cannot open " << path << "\n";
        return false;
    }
    ages.assign(kMaxCodePoint + 1, kUnassigned);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        if (trim(line).empty())
            continue;
        std::vector<std::string> f = splitFields(line);
        if (f.size() < 2) {
            std::cerr << path << ":" << lineNo << ": bad line\n";
            return false;
        }
        std::string range = trim(f[0]);
        std::uint32_t first, last;
        std::size_t dots = range.find("..");
        if (dots == std::string::npos) {
            if (!parseHex(range, first))
                return false;
            last = first;
        } else if (!parseHex(range.substr(0, dots), first) || !parseHex(range.substr(dots + 2), last)) {
            std::cerr << path << ":" << lineNo << ": bad range\n";
            return false;
        }
        int major = 0, minor = 0;
        if (std::sscanf(trim(f[1]).c_str(), "%d.%d", &major, &minor) != 2) {
            std::cerr << path << ":" << lineNo << ": bad version\n";
            return false;
        }
        for (std::uint32_t c = first; c <= last; ++c)
            ages[c] = major * 100 + minor;
    }
    return true;
}

struct Entry
{
    std::uint32_t codePoint;
    std::string category;
    long lower;
    long upper;
};

bool readEntries(const std::string& path, const std::vector<int>& ages, std::vector<Entry>& entries)
{
    std::ifstream in(path);
    if (!in) {
        std::cerr << "gen_case_table: cannot open " << path << "\n";
        return false;
    }
    auto assigned = [&](std::uint32_t c) { return ages[c] <= kTargetVersion; };
    std::string line;
    int lineNo = 0;
    std::uint32_t rangeFirst = 0;
    bool inRange = false;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<std::string> f = splitFields(line);
        std::uint32_t cp;
        if (f.size() < 15 || !parseHex(f[0], cp) || f[2].size() != 2) {
            std::cerr << path << ":" << lineNo << ": bad line\n";
            return false;
        }
        const std::string& name = f[1];
        bool isFirst = name.size() > 8 && name.compare(name.size() - 8, 8, ", First>") == 0;
        bool isLast = name.size() > 7 && name.compare(name.size() - 7, 7, ", Last>") == 0;
        if (isFirst) {
            rangeFirst = cp;
            inRange = true;
            if (!assigned(cp))
                continue;  // the whole range is newer
        } else if (isLast) {
            if (!inRange || cp < rangeFirst) {
                std::cerr << path << ":" << lineNo << ": range end without start\n";
                return false;
            }
            inRange = false;
            if (!assigned(rangeFirst))
                continue;  // the whole range is newer
            // The range's end point in the target version: the highest code point of the
            // range that was assigned by then.
            while (cp > rangeFirst && !assigned(cp))
                --cp;
            if (cp == rangeFirst)
                continue;  // a range of one code point has no separate end line
        } else if (!assigned(cp)) {
            continue;
        }
        // A mapping field: empty, or a code point kept only when it was assigned by then.
        auto mapping = [&](const std::string& field, long& value) {
            std::uint32_t target;
            if (trim(field).empty())
                return true;
            if (!parseHex(field, target)) {
                std::cerr << path << ":" << lineNo << ": bad case mapping\n";
                return false;
            }
            if (assigned(target))
                value = static_cast<long>(target);
            return true;
        };
        Entry e{cp, f[2], -1, -1};
        if (!mapping(f[13], e.lower) || !mapping(f[12], e.upper))
            return false;
        if (!entries.empty() && entries.back().codePoint >= e.codePoint) {
            std::cerr << path << ":" << lineNo << ": code points out of order\n";
            return false;
        }
        entries.push_back(e);
    }
    return true;
}

std::string hexLiteral(long v)
{
    if (v < 0)
        return "-1";
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%04lX", v);
    return buf;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: gen_case_table <UnicodeData.txt> <DerivedAge.txt> <output.cpp>\n";
        return 2;
    }
    std::vector<int> ages;
    std::vector<Entry> entries;
    if (!readAges(argv[2], ages) || !readEntries(argv[1], ages, entries))
        return 1;

    std::ostringstream out;
    out << "// Generated by tools/gen_case_table.cpp from the Unicode character database\n"
           "// (contents of version 11.0.0). Do not edit.\n"
           "#include \"core/TKI_caseTable.h\"\n\n"
           "const TKI_caseEntry TKI_caseTable[] = {\n";
    for (const Entry& e : entries) {
        out << "    {" << hexLiteral(static_cast<long>(e.codePoint)) << ", \"" << e.category << "\", "
            << hexLiteral(e.lower) << ", " << hexLiteral(e.upper) << "},\n";
    }
    out << "};\n\nconst std::size_t TKI_caseTableSize = sizeof(TKI_caseTable) / sizeof(TKI_caseTable[0]);\n";

    std::string text = out.str();
    std::ofstream file(argv[3], std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) {
        std::cerr << "gen_case_table: cannot write " << argv[3] << "\n";
        return 1;
    }
    std::cout << "gen_case_table: " << entries.size() << " entries\n";
    return 0;
}
