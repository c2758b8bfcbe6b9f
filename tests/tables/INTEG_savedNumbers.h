#pragma once
// The numbers of a saved table or map file as an outside reader sees them (Debian's Python, by
// data/xml_numbers.py), beside the same keys built from tables and constants in memory, so a
// test compares the 64 bits of every number. Keys: "var\t<name>" for a REAL constant;
// "<table>\t<element>\t<k>" for item k (from 0) of "axis0" to "axis3" or "return".
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tables/INTEG_table.h"
#include "test_support.h"

namespace tabletest {

using t_numberBits = std::map<std::string, std::uint64_t>;

inline std::uint64_t bitsOf(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline t_numberBits savedNumberBits(const std::string& path)
{
    const testsupport::CommandResult r = testsupport::runCommand(
        std::string(testsupport::debianPython()) + " " +
        testsupport::shellQuote(std::string(TEST_DATA_DIR) + "/xml_numbers.py") + " " + testsupport::shellQuote(path));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    t_numberBits numbers;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.rfind('\t');
        numbers[line.substr(0, tab)] = std::stoull(line.substr(tab + 1), nullptr, 16);
    }
    return numbers;
}

inline void addNumbers(t_numberBits& numbers, const std::string& table, const char* element,
                       const std::vector<double>& values)
{
    for (std::size_t k = 0; k < values.size(); ++k)
        numbers[table + "\t" + element + "\t" + std::to_string(k)] = bitsOf(values[k]);
}

// The numbers the file of `t` must hold, its 2DM members included.
inline void addTableNumbers(t_numberBits& numbers, const INTEG_table& t)
{
    if (t.m_axis0Value != INTEG_table::kNoAxis0Value) addNumbers(numbers, t.m_name, "axis0", {t.m_axis0Value});
    addNumbers(numbers, t.m_name, "axis1", t.m_x);
    addNumbers(numbers, t.m_name, "axis2", t.m_y);
    addNumbers(numbers, t.m_name, "axis3", t.m_z);
    addNumbers(numbers, t.m_name, "return", t.m_v);
    for (const INTEG_table& row : t.m_subTables) addTableNumbers(numbers, row);
}

inline std::vector<std::uint64_t> bitsOf(const std::vector<double>& values)
{
    std::vector<std::uint64_t> bits;
    for (double v : values) bits.push_back(bitsOf(v));
    return bits;
}

}  // namespace tabletest
