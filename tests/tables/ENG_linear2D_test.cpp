// Two-dimensional bilinear engine tables against scipy's regular-grid interpolator, and the
// points on the grid's own lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ENG_testTables.h"
#include "tables/ENG_engineTables.h"
#include "test_support.h"

namespace {

using engtest::Call;
using engtest::numberLine;
using engtest::Table2D;

TEST(Linear2D, EveryEntryEqualsScipyInsideAndOutside)
{
    std::mt19937 random(31);
    std::uniform_real_distribution<double> gap(0.25, 1.5), value(-4.0, 4.0);
    std::vector<double> a1(6), a2(8), v(6 * 8);
    a1[0] = value(random);
    a2[0] = value(random);
    for (std::size_t k = 1; k < a1.size(); ++k) a1[k] = a1[k - 1] + gap(random);
    for (std::size_t k = 1; k < a2.size(); ++k) a2[k] = a2[k - 1] + gap(random);
    for (double& z : v) z = value(random);

    // Points over the grid and beyond each side, then the nodes themselves.
    std::vector<std::pair<double, double>> points;
    std::uniform_real_distribution<double> over1(a1.front() - 3.0, a1.back() + 3.0), over2(a2.front() - 3.0, a2.back() + 3.0);
    for (int k = 0; k < 2000; ++k) points.emplace_back(over1(random), over2(random));
    for (double p1 : a1)
        for (double p2 : a2) points.emplace_back(p1, p2);
    std::string input = numberLine(a1) + numberLine(a2) + numberLine(v);
    char buffer[64];
    for (const auto& p : points) {
        std::snprintf(buffer, sizeof buffer, "%.17g %.17g\n", p.first, p.second);
        input += buffer;
    }
    const auto result = testsupport::runCommand(
        std::string(testsupport::debianPython()) + " " + testsupport::shellQuote(std::string(TEST_DATA_DIR) + "/regular_grid.py"),
        input);
    ASSERT_EQ(result.exitCode, 0) << "Debian's python3-scipy is installed by scripts/install-deps";
    std::istringstream out(result.output);

    Table2D first(a1, a2, v, -1e9, 1e9, -1e9, 1e9), second = first;
    const auto n1 = static_cast<std::int32_t>(a1.size()), n2 = static_cast<std::int32_t>(a2.size());
    int mismatches = 0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const auto& p = points[k];
        // On an inner grid line the slope jumps: the central difference is no reference there.
        const double slopeTolerance = k < 2000 ? 1e-6 : 1e300;
        double expected = 0.0, d1 = 0.0, d2 = 0.0;
        out >> expected >> d1 >> d2;
        ASSERT_FALSE(out.fail());
        double r1 = 0.0, r2 = 0.0;
        const double raw = LINEAMETHODP2(a1.data(), a2.data(), &n1, &n2, v.data(), &p.first, &p.second, &r1, &r2);
        const Call a = first.linearFirst(p.first, p.second), b = second.linearSecond(p.first, p.second);
        const double tolerance = 1e-12 * std::max(1.0, std::fabs(expected));
        const bool same = std::fabs(raw - expected) <= tolerance && std::fabs(r1 - d1) <= slopeTolerance &&
                          std::fabs(r2 - d2) <= slopeTolerance && a.value == raw && b.value == raw && a.d1 == r1 && a.d2 == r2 &&
                          b.d1 == r1 && b.d2 == r2;
        if (!same && ++mismatches <= 5)
            ADD_FAILURE() << "(" << p.first << ", " << p.second << "): scipy " << expected << " " << d1 << " " << d2
                          << ", raw " << raw << " " << r1 << " " << r2 << ", J00015 " << a.value << ", J00025 " << b.value;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Linear2D, PointsOnTheGridLines)
{
    const std::vector<double> a1 = {0.0, 1.0, 3.0}, a2 = {-1.0, 0.0, 2.0, 5.0};
    const std::vector<double> v = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Table2D table(a1, a2, v, -1e9, 1e9, -1e9, 1e9);
    // Every node gives its value inside the grid, the last lines included.
    for (std::size_t i = 0; i < a1.size(); ++i) {
        for (std::size_t j = 0; j < a2.size(); ++j) {
            const Call c = table.linearFirst(a1[i], a2[j]);
            EXPECT_EQ(c.iok, 0);
            EXPECT_DOUBLE_EQ(c.value, v[i * a2.size() + j]);
        }
    }
    EXPECT_EQ(table.linearFirst(3.0, 1.0).iok, 0);
    EXPECT_EQ(table.linearFirst(0.5, 5.0).iok, 0);
    // An inner node belongs to the cell that ends there: the slope of [-1, 0], not of [0, 2].
    const Call node = table.linearFirst(0.0, 0.0);
    EXPECT_DOUBLE_EQ(node.d2, 1.0);
    // Beyond the last value of the second axis the last cell's function goes on.
    const Call beyond = table.linearFirst(0.5, 7.0);
    EXPECT_EQ(beyond.iok, 3);
    EXPECT_EQ(beyond.lintab, 0);
    EXPECT_EQ(beyond.lindom, 0);
    // Cell [0, 1] × [2, 5]: z = 3 + (p2 - 2)/3 + 4 p1.
    EXPECT_DOUBLE_EQ(beyond.value, 3.0 + 5.0 / 3.0 + 2.0);
    EXPECT_DOUBLE_EQ(beyond.d2, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(beyond.d1, 4.0);
}

}  // namespace
