// The writers of model code that promise 17 significant digits: every value they write reads
// back, through an outside reader (Python's float over its csv and ElementTree modules), to the
// very double it was written from. The values are random bit patterns of every magnitude and
// random short decimals give or take a few units in the last place, where trimming digit noise
// would change the value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/EFileCsv.h"
#include "simula_fixture.h"
#include "test_support.h"
#include "xml/XMLParser.h"

using testsupport::TempDir;
using testsupport::TestSimula;

namespace {

const std::size_t kCount = 100000;

std::uint64_t bitsOf(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Finite doubles: half of them random bit patterns (subnormals and both signs included), half
// short decimals (k / 10^e for small k and e, sums like 0.1 + 0.2) moved by up to three units in
// the last place.
std::vector<double> randomDoubles()
{
    std::mt19937_64 random(20240607);
    std::vector<double> values = {0.1 + 0.2, 3.5515000000000003, 5e-324, -0.0, 1e-310, 1073741824.0, 0.1};
    while (values.size() < kCount) {
        const std::uint64_t draw = random();
        double value = 0.0;
        if (values.size() % 2 == 0) {
            std::memcpy(&value, &draw, sizeof value);
            if (!std::isfinite(value)) continue;
        } else {
            const double k = static_cast<double>(draw % 100000);
            const int exponent = static_cast<int>((draw >> 20) % 12);
            const int steps = static_cast<int>((draw >> 40) % 7) - 3;
            value = k / std::pow(10.0, exponent);
            if ((draw >> 50) % 2 == 0) value += static_cast<double>((draw >> 24) % 1000) / 10.0;
            for (int i = 0; i < steps; ++i) value = std::nextafter(value, INFINITY);
            for (int i = 0; i > steps; --i) value = std::nextafter(value, -INFINITY);
            if ((draw >> 60) % 2 == 0) value = -value;
        }
        values.push_back(value);
    }
    return values;
}

// The bits of each value Python reads from the file, one 16-digit hex text per line.
std::vector<std::string> pythonBits(const std::string& script, const std::string& path)
{
    const testsupport::CommandResult r = testsupport::runCommand(
        std::string(testsupport::debianPython()) + " - " + testsupport::shellQuote(path), script);
    EXPECT_EQ(r.exitCode, 0);
    std::vector<std::string> bits;
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) bits.push_back(line);
    return bits;
}

const char* const kPrintBits = "import struct\n"
                               "def bits(text):\n"
                               "    print(struct.pack('>d', float(text)).hex())\n";

struct Writer {
    const char* what;
    // Writes the values into a file of the folder; its path.
    std::function<std::string(const TempDir&, TestSimula&, const std::vector<double>&)> write;
    // The Python code that reads the file named by sys.argv[1] and calls bits() on every text.
    const char* read;
};

std::string csvWith(const TempDir& folder, TestSimula& model, const std::vector<double>& values, int digits)
{
    EFileCsv csv(&model);
    EXPECT_TRUE(csv.open(folder.file("values"), ","));
    for (double value : values) {
        csv.addReal(value, digits);
        csv.newLine();
    }
    EXPECT_TRUE(csv.close());
    return folder.file("values.csv");
}

const char* const kReadCsv = "import csv, sys\n"
                             "with open(sys.argv[1], newline='') as f:\n"
                             "    for row in csv.reader(f):\n"
                             "        bits(row[0])\n";

const std::vector<Writer>& writers()
{
    static const std::vector<Writer> table = {
        {"EFileCsv.addReal with 17 digits",
         [](const TempDir& f, TestSimula& m, const std::vector<double>& v) { return csvWith(f, m, v, 17); }, kReadCsv},
        {"EFileCsv.addReal with digits outside 1..17",
         [](const TempDir& f, TestSimula& m, const std::vector<double>& v) { return csvWith(f, m, v, 0); }, kReadCsv},
        {"XMLParser.setAttributeValueReal",
         [](const TempDir& f, TestSimula& m, const std::vector<double>& values) {
             XMLParser x;
             x.setMainModel(&m);
             EXPECT_TRUE(x.createRootParent("values"));
             for (double value : values) {
                 x.addNode("v");
                 x.setAttribute("x", "");
                 x.hasAttribute("x");
                 EXPECT_TRUE(x.setAttributeValueReal(value));
                 x.nodeParent();
             }
             const std::string path = f.file("values.xml");
             EXPECT_TRUE(x.saveFile(path));
             return path;
         },
         "import sys, xml.etree.ElementTree as ET\n"
         "for element in ET.parse(sys.argv[1]).getroot():\n"
         "    bits(element.get('x'))\n"},
    };
    return table;
}

}  // namespace

TEST(SeventeenDigitWriters, EveryValueReadsBackBitForBitInPython)
{
    const std::vector<double> values = randomDoubles();
    std::vector<std::string> expected;
    for (double value : values) {
        char text[20];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bitsOf(value)));
        expected.push_back(text);
    }
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.what);
        TempDir folder;
        TestSimula model;
        const std::string path = w.write(folder, model, values);
        const std::vector<std::string> read = pythonBits(std::string(kPrintBits) + w.read, path);
        ASSERT_EQ(read.size(), values.size());
        std::size_t different = 0;
        std::string first;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (read[i] == expected[i]) continue;
            if (different++ == 0) first = expected[i] + " read back as " + read[i];
        }
        EXPECT_EQ(different, 0u) << "first: " << first;
    }
}
