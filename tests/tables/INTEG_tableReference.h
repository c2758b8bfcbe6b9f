#pragma once
// Reference values from Debian's scipy for the table tests, and the random tables and points
// they are compared on. The scripts in data/ read one line per axis, a line of values (last axis
// fastest) and one line per point, and write per point the value and the derivative along each
// axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ENG_testTables.h"
#include "test_support.h"

namespace tabletest {

// Per point: the value, then the derivative along each axis, from `script` (in data/).
inline std::vector<std::vector<double>> referenceRows(const char* script, const std::vector<std::vector<double>>& axes,
                                                      const std::vector<double>& values,
                                                      const std::vector<std::vector<double>>& points)
{
    std::string input;
    for (const auto& axis : axes) input += engtest::numberLine(axis);
    input += engtest::numberLine(values);
    for (const auto& p : points) input += engtest::numberLine(p);
    const auto result = testsupport::runCommand(std::string(testsupport::debianPython()) + " " +
                                                    testsupport::shellQuote(std::string(TEST_DATA_DIR) + "/" + script) + " " +
                                                    std::to_string(axes.size()),
                                                input);
    EXPECT_EQ(result.exitCode, 0) << "Debian's python3-scipy is installed by scripts/install-deps";
    std::istringstream out(result.output);
    std::vector<std::vector<double>> rows(points.size(), std::vector<double>(axes.size() + 1));
    for (auto& row : rows)
        for (double& number : row) out >> number;
    EXPECT_FALSE(out.fail());
    return rows;
}

// n rising nodes with gaps between 0.25 and 1.5 from a start in [-4, 4].
inline std::vector<double> increasing(std::mt19937& random, std::size_t n)
{
    std::uniform_real_distribution<double> gap(0.25, 1.5), start(-4.0, 4.0);
    std::vector<double> nodes(n);
    nodes[0] = start(random);
    for (std::size_t k = 1; k < n; ++k) nodes[k] = nodes[k - 1] + gap(random);
    return nodes;
}

// A grid of d axes (counts[0..d-1] rising nodes each) and its values, uniform in [-4, 4], drawn in that order.
struct RandomGrid {
    std::vector<std::vector<double>> axes;
    std::vector<double> values;
};

inline RandomGrid randomGrid(std::mt19937& random, std::size_t d, const std::size_t* counts)
{
    RandomGrid grid;
    std::size_t total = 1;
    for (std::size_t a = 0; a < d; ++a) {
        grid.axes.push_back(increasing(random, counts[a]));
        total *= counts[a];
    }
    grid.values.resize(total);
    std::uniform_real_distribution<double> value(-4.0, 4.0);
    for (double& v : grid.values) v = value(random);
    return grid;
}

// Random points over the box of the axes and up to `beyond` past each side.
inline std::vector<std::vector<double>> pointsAround(std::mt19937& random, const std::vector<std::vector<double>>& axes,
                                                     int count, double beyond = 2.0)
{
    std::vector<std::vector<double>> points(static_cast<std::size_t>(count));
    for (auto& p : points)
        for (const auto& axis : axes)
            p.push_back(std::uniform_real_distribution<double>(axis.front() - beyond, axis.back() + beyond)(random));
    return points;
}

inline bool near(double a, double b, double tolerance)
{
    return std::fabs(a - b) <= tolerance * std::max(1.0, std::fabs(b));
}

}  // namespace tabletest
