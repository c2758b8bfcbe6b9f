// Two-dimensional Akima engine tables: reduction to the 1-D method, bilinear reproduction,
// smoothness across cells, the border projection outside the grid, keep-cell and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "ENG_testTables.h"
#include "tables/ENG_conventions.h"
#include "tables/ENG_engineTables.h"

namespace {

using engtest::Call;
using engtest::gridValues;
using engtest::Switches;
using engtest::Table2D;

struct Grid {
    std::vector<double> a1, a2, v;
};

Grid randomGrid(std::mt19937& random, std::size_t n1, std::size_t n2)
{
    std::uniform_real_distribution<double> gap(0.3, 1.7), value(-3.0, 3.0);
    Grid g;
    double t = value(random);
    for (std::size_t k = 0; k < n1; ++k) g.a1.push_back(t += gap(random));
    t = value(random);
    for (std::size_t k = 0; k < n2; ++k) g.a2.push_back(t += gap(random));
    for (std::size_t k = 0; k < n1 * n2; ++k) g.v.push_back(value(random));
    return g;
}

double akima2(const Grid& g, double p1, double p2, double& d1, double& d2)
{
    const auto n1 = static_cast<std::int32_t>(g.a1.size()), n2 = static_cast<std::int32_t>(g.a2.size());
    return AKIMAMETHODP2(g.a1.data(), g.a2.data(), &n1, &n2, g.v.data(), &p1, &p2, &d1, &d2);
}

TEST(Akima2D, AFunctionOfOneAxisIsTheOneDimensionalMethodAlongIt)
{
    std::mt19937 random(7);
    const Grid base = randomGrid(random, 7, 9);
    std::vector<double> along1(7), along2(9);
    std::uniform_real_distribution<double> value(-3.0, 3.0);
    for (double& y : along1) y = value(random);
    for (double& y : along2) y = value(random);
    const auto n1 = static_cast<std::int32_t>(7), n2 = static_cast<std::int32_t>(9);

    for (int axis : {1, 2}) {
        SCOPED_TRACE(axis);
        Grid g = base;
        g.v.clear();
        for (std::size_t i = 0; i < 7; ++i)
            for (std::size_t j = 0; j < 9; ++j) g.v.push_back(axis == 1 ? along1[i] : along2[j]);
        Table2D first(g.a1, g.a2, g.v, -1e9, 1e9, -1e9, 1e9), second = first;
        std::uniform_real_distribution<double> in1(g.a1.front(), g.a1.back()), in2(g.a2.front(), g.a2.back());
        for (int k = 0; k < 300; ++k) {
            const double p1 = in1(random), p2 = in2(random);
            double slope = 0.0;
            const double expected = axis == 1 ? AKIMAMETHODP(g.a1.data(), along1.data(), &n1, &p1, &slope)
                                              : AKIMAMETHODP(g.a2.data(), along2.data(), &n2, &p2, &slope);
            double d1 = 0.0, d2 = 0.0;
            const double z = akima2(g, p1, p2, d1, d2);
            EXPECT_NEAR(z, expected, 1e-12);
            EXPECT_NEAR(axis == 1 ? d1 : d2, slope, 1e-11);
            EXPECT_NEAR(axis == 1 ? d2 : d1, 0.0, 1e-12);
            const Call a = first.akimaFirst(p1, p2), b = second.akimaSecond(p1, p2);
            EXPECT_EQ(a.value, z);
            EXPECT_EQ(b.value, z);
            EXPECT_EQ(a.iok, 0);
            EXPECT_EQ(b.iok, 0);
        }
    }
}

TEST(Akima2D, ReproducesABilinearFunctionInsideTheGrid)
{
    std::mt19937 random(11);
    const Grid base = randomGrid(random, 7, 9);
    auto f = [](double p1, double p2) { return 1.5 - 0.75 * p1 + 2.25 * p2 + 0.5 * p1 * p2; };
    const std::vector<double> v = gridValues(base.a1, base.a2, f);
    // A 3×3 grid is below the preparation's minimum but can still be evaluated.
    const std::vector<double> small1 = {0.0, 1.0, 3.0}, small2 = {-1.0, 0.5, 2.0};
    const Grid grids[] = {{base.a1, base.a2, v}, {small1, small2, gridValues(small1, small2, f)}};
    for (const Grid& g : grids) {
        SCOPED_TRACE(g.a1.size());
        std::uniform_real_distribution<double> in1(g.a1.front(), g.a1.back()), in2(g.a2.front(), g.a2.back());
        for (int k = 0; k < 500; ++k) {
            const double p1 = in1(random), p2 = in2(random);
            double d1 = 0.0, d2 = 0.0;
            EXPECT_NEAR(akima2(g, p1, p2, d1, d2), f(p1, p2), 1e-11);
            EXPECT_NEAR(d1, -0.75 + 0.5 * p2, 1e-11);
            EXPECT_NEAR(d2, 2.25 + 0.5 * p1, 1e-11);
        }
    }
}

// A patch matches the grid at its nodes, and neighbouring patches meet with equal values and
// first derivatives along their common edges (the keep-cell switch evaluates a cell's patch
// beyond the cell).
TEST(Akima2D, PatchesMatchTheNodesAndJoinSmoothly)
{
    std::mt19937 random(5);
    const Grid g = randomGrid(random, 6, 8);
    Table2D table(g.a1, g.a2, g.v, -1e9, 1e9, -1e9, 1e9);
    for (std::size_t i = 0; i < g.a1.size(); ++i)
        for (std::size_t j = 0; j < g.a2.size(); ++j)
            EXPECT_NEAR(table.akimaFirst(g.a1[i], g.a2[j]).value, g.v[i * g.a2.size() + j], 1e-12);

    std::uniform_real_distribution<double> unit(0.05, 0.95);
    auto inCell = [&](const std::vector<double>& axis, std::size_t k) { return axis[k] + unit(random) * (axis[k + 1] - axis[k]); };
    for (std::size_t j = 1; j + 1 < g.a2.size(); ++j) {
        // The edge P2 = a2[j] between the cells on its two sides, at a first-axis value inside.
        for (std::size_t i = 0; i + 1 < g.a1.size(); ++i) {
            const double p1 = inCell(g.a1, i), p2 = g.a2[j];
            table.akimaFirst(p1, inCell(g.a2, j));  // the cursor stands on the cell above the edge
            Call above;
            {
                Switches keep(false, true, false);
                above = table.akimaFirst(p1, p2);
            }
            const Call below = table.akimaFirst(p1, p2);  // a node belongs to the cell below it
            EXPECT_NEAR(above.value, below.value, 1e-12);
            EXPECT_NEAR(above.d1, below.d1, 1e-11);
            EXPECT_NEAR(above.d2, below.d2, 1e-11);
        }
    }
    for (std::size_t i = 1; i + 1 < g.a1.size(); ++i) {
        for (std::size_t j = 0; j + 1 < g.a2.size(); ++j) {
            const double p1 = g.a1[i], p2 = inCell(g.a2, j);
            table.akimaFirst(inCell(g.a1, i), p2);
            Call above;
            {
                Switches keep(false, true, false);
                above = table.akimaFirst(p1, p2);
            }
            const Call below = table.akimaFirst(p1, p2);
            EXPECT_NEAR(above.value, below.value, 1e-12);
            EXPECT_NEAR(above.d1, below.d1, 1e-11);
            EXPECT_NEAR(above.d2, below.d2, 1e-11);
        }
    }
}

struct BorderCase {
    const char* what;
    double p1, p2;
    std::int32_t iok;
    std::int32_t errorNumber;
    double borderP1, borderP2;  // where the line from the centre (2, 2) leaves the grid
};

const char* const kSideTexts[8] = {
    "EXTRAPOLATION LINEAIRE SUPERIEURE",        "EXTRAPOLATION LINEAIRE SUPERIEURE DROITE",
    "EXTRAPOLATION LINEAIRE            DROITE", "EXTRAPOLATION LINEAIRE INFERIEURE DROITE",
    "EXTRAPOLATION LINEAIRE INFERIEURE",        "EXTRAPOLATION LINEAIRE INFERIEURE GAUCHE",
    "EXTRAPOLATION LINEAIRE            GAUCHE", "EXTRAPOLATION LINEAIRE SUPERIEURE GAUCHE",
};

// On the square grid 0 ... 4 × 0 ... 4 (centre (2, 2), diagonal slope 1) a point outside
// continues the tangent plane of the surface where the line through it and the centre meets
// the border. The surface is bilinear, so that plane is the bilinear function's.
const BorderCase kBorderCases[] = {
    {"above on the first axis", 7.0, 3.0, 1, 7, 4.0, 2.4},
    {"upper right, steep: top edge", 8.0, 5.0, 2, 6, 4.0, 3.0},
    {"upper right, shallow: right edge", 5.0, 8.0, 2, 6, 3.0, 4.0},
    {"above on the second axis", 1.0, 6.0, 3, 2, 1.5, 4.0},
    {"lower right, steep: bottom edge", -6.0, 5.0, 4, 3, 0.0, 2.0 + 3.0 * 2.0 / 8.0},
    {"lower right, shallow: right edge", -1.0, 8.0, 4, 3, 2.0 - 3.0 * 2.0 / 6.0, 4.0},
    {"below on the first axis", -2.0, 3.0, 5, 4, 0.0, 2.5},
    {"lower left, shallow: left edge", -1.0, -4.0, 6, 5, 2.0 - 3.0 / 3.0, 0.0},
    {"lower left, steep: bottom edge", -4.0, -1.0, 6, 5, 0.0, 2.0 - 3.0 / 3.0},
    {"below on the second axis", 3.0, -1.0, 7, 1, 8.0 / 3.0, 0.0},
    {"upper left, shallow: left edge", 5.0, -6.0, 8, 8, 2.0 + 3.0 / 4.0, 0.0},
    {"upper left, steep: top edge", 8.0, -1.0, 8, 8, 4.0, 2.0 - 3.0 * 2.0 / 6.0},
    {"straight above the centre", 9.0, 2.0, 1, 7, 4.0, 2.0},
    {"on the last second-axis value", 1.5, 4.0, 3, 2, 1.5, 4.0},
};

TEST(Akima2D, OutsideTheGridTheTangentPlaneAtTheBorderPoint)
{
    const std::vector<double> axis = {0.0, 1.0, 2.0, 3.0, 4.0};
    auto f = [](double p1, double p2) { return 2.0 + p1 - 0.5 * p2 + 0.25 * p1 * p2; };
    const std::vector<double> v = gridValues(axis, axis, f);
    for (const BorderCase& c : kBorderCases) {
        SCOPED_TRACE(c.what);
        Switches switches(true, false, true);
        Table2D table(axis, axis, v, -1e9, 1e9, -1e9, 1e9);
        testing::internal::CaptureStdout();
        const Call call = table.akimaFirst(c.p1, c.p2);
        // The second cursor of the same table reports the same extrapolation.
        const Call second = table.akimaSecond(c.p1, c.p2);
        const std::string printed = testing::internal::GetCapturedStdout();
        const double b1 = c.borderP1, b2 = c.borderP2;
        const double d1 = 1.0 + 0.25 * b2, d2 = -0.5 + 0.25 * b1;
        EXPECT_EQ(call.iok, c.iok);
        EXPECT_NEAR(call.value, f(b1, b2) + (c.p1 - b1) * d1 + (c.p2 - b2) * d2, 1e-12);
        EXPECT_NEAR(call.d1, d1, 1e-12);
        EXPECT_NEAR(call.d2, d2, 1e-12);
        EXPECT_EQ(call.lintab, 0);
        EXPECT_EQ(call.lindom, 0);
        EXPECT_EQ(second.iok, c.iok);
        EXPECT_EQ(second.value, call.value);
        const std::string block = eng::messageBlock("DSURFC", c.errorNumber, kSideTexts[c.iok - 1], c.iok);
        EXPECT_EQ(printed, block + block);
    }
}

// The border point does not depend on the width of an axis: with the second axis scaled to a
// millionth, a thousandth or a million times its width (the surface scaled with it) every point
// of the table above meets the border where it does on the square grid.
TEST(Akima2D, BorderPointOnAxesOfAnyWidth)
{
    const std::vector<double> axis = {0.0, 1.0, 2.0, 3.0, 4.0};
    for (double scale : {1e-6, 1e-3, 1e6}) {
        std::vector<double> scaled;
        for (double a : axis) scaled.push_back(a * scale);
        auto f = [](double p1, double p2) { return 2.0 + p1 - 0.5 * p2 + 0.25 * p1 * p2; };
        const std::vector<double> v =
            gridValues(axis, scaled, [&](double p1, double p2) { return f(p1, p2 / scale); });
        for (const BorderCase& c : kBorderCases) {
            SCOPED_TRACE(std::string(c.what) + ", second axis scaled by " + std::to_string(scale));
            Table2D table(axis, scaled, v, -1e9, 1e9, -1e9, 1e9);
            const Call call = table.akimaFirst(c.p1, c.p2 * scale);
            const double b1 = c.borderP1, b2 = c.borderP2;
            const double d1 = 1.0 + 0.25 * b2, d2 = -0.5 + 0.25 * b1;
            EXPECT_EQ(call.iok, c.iok);
            EXPECT_NEAR(call.value, f(b1, b2) + (c.p1 - b1) * d1 + (c.p2 - b2) * d2, 1e-9);
            EXPECT_NEAR(call.d1, d1, 1e-9);
            EXPECT_NEAR(call.d2 * scale, d2, 1e-9);
            double e1 = 0.0, e2 = 0.0;
            EXPECT_EQ(akima2(Grid{axis, scaled, v}, c.p1, c.p2 * scale, e1, e2), call.value);
        }
    }
}

}  // namespace
