#pragma once
// Bit-for-bit checks against hashes recorded in a file (header only): a hash of values, bits
// and texts, and the comparison of a set of named hashes with the file, or, when the named
// environment variable holds a file name, the writing of them into that file instead.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <string>

namespace testsupport {

// FNV-1a over the bytes of what is added.
class BitHash {
public:
    void add(std::uint64_t v)
    {
        for (int k = 0; k < 8; ++k) {
            m_h ^= (v >> (8 * k)) & 0xff;
            m_h *= 0x100000001b3ULL;
        }
    }
    // Every NaN counts as one: which NaN an operation on NaNs gives depends on how the compiler
    // ordered its operands.
    void add(double v)
    {
        if (std::isnan(v)) v = std::numeric_limits<double>::quiet_NaN();
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        add(bits);
    }
    void add(int v) { add(static_cast<std::uint64_t>(static_cast<std::int64_t>(v))); }
    void add(const std::string& text)
    {
        add(static_cast<std::uint64_t>(text.size()));
        for (char c : text) add(static_cast<std::uint64_t>(static_cast<unsigned char>(c)));
    }
    std::uint64_t value() const { return m_h; }

private:
    std::uint64_t m_h = 0xcbf29ce484222325ULL;
};

// With `writeVariable` set in the environment: writes the hashes (name, tab, hex value a line)
// into the file it names and returns true, so that the caller skips. Otherwise expects every
// hash to equal the one recorded under its name in `file`, and the file to hold no other, and
// returns false.
inline bool compareWithRecordedHashes(const std::map<std::string, std::uint64_t>& hashes, const std::string& file,
                                      const char* writeVariable)
{
    if (const char* target = std::getenv(writeVariable)) {
        std::ofstream out(target);
        for (const auto& [name, value] : hashes) out << name << '\t' << std::hex << value << std::dec << '\n';
        return true;
    }
    std::ifstream in(file);
    EXPECT_TRUE(in) << file;
    std::map<std::string, std::uint64_t> expected;
    for (std::string line; std::getline(in, line);) {
        const std::size_t tab = line.find('\t');
        expected[line.substr(0, tab)] = std::stoull(line.substr(tab + 1), nullptr, 16);
    }
    EXPECT_EQ(expected.size(), hashes.size());
    for (const auto& [name, value] : hashes) {
        const auto found = expected.find(name);
        if (found == expected.end()) {
            ADD_FAILURE() << "no recorded hash for " << name;
            continue;
        }
        EXPECT_EQ(value, found->second) << name;
    }
    return false;
}

}  // namespace testsupport
