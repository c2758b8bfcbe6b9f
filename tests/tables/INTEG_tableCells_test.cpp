// Linear and constant cell interpolation of the table object: scipy's regular-grid interpolator in
// one to three dimensions inside and outside, the steps of the constant routines, the refusals
// and the degenerate cells that must not read outside the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../core/INTEG_testModel.h"
#include "INTEG_tableReference.h"
#include "tables/INTEG_table.h"
#include "test_support.h"

namespace {

using tabletest::increasing;
using tabletest::near;
using tabletest::pointsAround;

// The cell of x on ascending nodes as the cell search finds it: -1 before the first node, -2
// after the last, else the last cell whose first node is not above x.
int cellOf(const std::vector<double>& nodes, double x)
{
    // The end tests are strict, so a point exactly on the first or last node still gets an
    // ordinary cell. With nodes 0, 1, 2 the point 2 is in cell 1, and only a larger x gives
    // kCellAfter. The list must hold at least one node, since front() and back() are read
    // unconditionally.
    if (x < nodes.front()) return INTEG_table::kCellBefore;
    if (x > nodes.back()) return INTEG_table::kCellAfter;
    const auto n = static_cast<int>(nodes.size());
    // The bound n - 1 stops c at n - 2, the last cell with a node on both sides. On nodes 0, 1, 2
    // the point 1 moves c to 1, because an inner node belongs to the cell it starts. A single node
    // leaves c at 0.
    int c = 0;
    while (c + 1 < n - 1 && nodes[static_cast<std::size_t>(c) + 1] <= x) ++c;
    return c;
}

TEST(IntegTableCells, LinearEqualsScipyInOneToThreeDimensions)
{
    // One generator with a fixed seed feeds all three passes, so its state carries over: drawing
    // more numbers for one dimension also changes the grids and points of the later ones.
    std::mt19937 random(57);
    for (std::size_t d = 1; d <= 3; ++d) {
        SCOPED_TRACE(d);
        // The three counts differ, so a routine that mixed up the strides of two axes would pick
        // wrong values instead of agreeing by symmetry.
        const std::size_t counts[3] = {7, 5, 4};
        auto grid = tabletest::randomGrid(random, d, counts);
        const auto& axes = grid.axes;
        auto& values = grid.values;
        const std::size_t total = values.size();
        INTEG_table table;
        // Axes beyond d are passed as count 0 with a null pointer, which is how a 1-D or 2-D table
        // is described. The assertion ends the test on a refused fill, since the comparisons below
        // would mean nothing without the data.
        ASSERT_TRUE(table.fillData("R", static_cast<int>(counts[0]), axes[0].data(), d > 1 ? static_cast<int>(counts[1]) : 0,
                                   d > 1 ? axes[1].data() : nullptr, d > 2 ? static_cast<int>(counts[2]) : 0,
                                   d > 2 ? axes[2].data() : nullptr, static_cast<int>(total), values.data()));

        const auto points = pointsAround(random, axes, 2000);
        // All points go to the reference in one call. Row k answers point k: column 0 is the value
        // and column a + 1 the derivative along axis a.
        const auto expected = tabletest::referenceRows("regular_grid.py", axes, values, points);
        int mismatches = 0;
        for (std::size_t k = 0; k < points.size(); ++k) {
            const auto& p = points[k];
            int cell[3] = {0, 0, 0};
            // The cells come from cellOf and not from the table's own search, so a mismatch here
            // points to the interpolation routines alone.
            for (std::size_t a = 0; a < d; ++a) cell[a] = cellOf(axes[a], p[a]);
            // Each point is evaluated twice, without and with derivatives, because both forms must
            // give the same value as scipy.
            double plain = 0.0, with = 0.0, g[3] = {0.0, 0.0, 0.0};
            if (d == 1) {
                plain = table.cellLinearInterp1D(p[0], cell[0], false, nullptr);
                with = table.cellLinearInterp1D(p[0], cell[0], true, &g[0]);
            } else if (d == 2) {
                plain = table.cellLinearInterp2D(p[0], p[1], cell[0], cell[1], false, nullptr, nullptr);
                with = table.cellLinearInterp2D(p[0], p[1], cell[0], cell[1], true, &g[0], &g[1]);
            } else {
                plain = table.cellLinearInterp3D(p[0], p[1], p[2], cell[0], cell[1], cell[2], false, nullptr, nullptr, nullptr);
                with = table.cellLinearInterp3D(p[0], p[1], p[2], cell[0], cell[1], cell[2], true, &g[0], &g[1], &g[2]);
            }
            bool same = near(plain, expected[k][0], 1e-12) && near(with, expected[k][0], 1e-12);
            for (std::size_t a = 0; a < d; ++a) same = same && near(g[a], expected[k][a + 1], 1e-6);
            // The increment runs for each mismatching point, but only the first five are printed.
            // The check after the loop still sees the full count.
            if (!same && ++mismatches <= 5)
                ADD_FAILURE() << "point " << k << ": scipy " << expected[k][0] << ", plain " << plain << ", with derivatives "
                              << with;
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(IntegTableCells, SmallTablesByHand)
{
    // The square's values follow v = 2x + y at its corners, and bilinear interpolation reproduces
    // that plane exactly. The expected slopes are therefore 2 along X and 1 along Y, inside and
    // outside.
    const double x[] = {0, 1}, v1[] = {0, 2}, v2[] = {0, 1, 2, 3};
    INTEG_table line(2, x, 0, nullptr, 0, nullptr, v1, "L");
    INTEG_table square(2, x, 2, x, 0, nullptr, v2, "S");  // v(0,0)=0 v(0,1)=1 v(1,0)=2 v(1,1)=3
    struct Case {
        const char* what;
        double value;
        double dx;
        double dy;
        double expected;
        double expectedDx;
        double expectedDy;
    };
    double dx = -9, dy = -9;
    // The value -9 is not an expected derivative of any routine that writes one, so finding it
    // afterwards shows that the routine left the variable alone. Reset before each call, or a
    // result of the previous case could pass for a new one.
    auto reset = [&] { dx = dy = -9; };
    std::vector<Case> cases;
    reset();
    // The order inside the braces matters: initializers in a braced list are evaluated left to
    // right, so the look-up writes dx before the next item copies it into the case.
    cases.push_back({"1-D linear at 0.25", line.cellLinearInterp1D(0.25, 0, true, &dx), dx, 0, 0.5, 2, 0});
    reset();
    // Beyond the last node the end slope is carried on: 2 + 2 * (3 - 1) = 6.
    cases.push_back({"1-D linear at 3 after the last node", line.cellLinearInterp1D(3.0, INTEG_table::kCellAfter, true, &dx), dx, 0,
                     6, 2, 0});
    reset();
    cases.push_back({"1-D linear at -1 before the first node", line.cellLinearInterp1D(-1.0, INTEG_table::kCellBefore, true, &dx),
                     dx, 0, -2, 2, 0});
    reset();
    cases.push_back({"1-D constant at 0.25", line.cellConstantInterp1D(0.25, 0, true, &dx), dx, 0, 0, 0, 0});
    reset();
    // The cell passed is still 0, yet x lies on its upper node, so the step has already been taken
    // and the answer is that node's 2.
    cases.push_back({"1-D constant on the upper node", line.cellConstantInterp1D(1.0, 0, true, &dx), dx, 0, 2, 0, 0});
    reset();
    cases.push_back({"2-D linear at the centre", square.cellLinearInterp2D(0.5, 0.5, 0, 0, true, &dx, &dy), dx, dy, 1.5, 2, 1});
    reset();
    // With the flag false the derivative pointers are ignored even though they are not null, so
    // both variables keep -9.
    cases.push_back({"2-D linear without derivatives", square.cellLinearInterp2D(0.5, 0.5, 0, 0, false, &dx, &dy), dx, dy, 1.5,
                     -9, -9});
    reset();
    // The cells -2 and -1 are kCellAfter for X and kCellBefore for Y. Both axes extrapolate
    // together: 2 * 2 + (-1) = 3.
    cases.push_back({"2-D linear beyond both ends", square.cellLinearInterp2D(2.0, -1.0, -2, -1, true, &dx, &dy), dx, dy, 3, 2, 1});
    reset();
    cases.push_back({"2-D constant inside", square.cellConstantInterp2D(0.5, 0.5, 0, 0, true, &dx, &dy), dx, dy, 0, 0, 0});
    reset();
    cases.push_back({"2-D constant on the upper X node", square.cellConstantInterp2D(1.0, 0.5, 0, 0, true, &dx, &dy), dx, dy, 2, 0,
                     0});
    reset();
    cases.push_back({"2-D constant on the upper Y node", square.cellConstantInterp2D(0.5, 1.0, 0, 0, false, &dx, &dy), dx, dy, 1,
                     -9, -9});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(c.value, c.expected);
        EXPECT_DOUBLE_EQ(c.dx, c.expectedDx);
        EXPECT_DOUBLE_EQ(c.dy, c.expectedDy);
    }

    // 3-D steps: the first corner inside, the upper Z corner exactly on it.
    const double cube[] = {1, 2, 3, 4, 5, 6, 7, 8};  // (i*2 + j)*2 + k
    // The value at corner (i, j, k) is 1 + 4i + 2j + k. The step at (0.5, 1, 1) thus takes corner
    // (0, 1, 1), 1 + 2 + 1 = 4, and the linear centre is the mean of the eight corners, 4.5.
    INTEG_table solid(2, x, 2, x, 2, x, cube, "C");
    double dz = -9;
    EXPECT_EQ(solid.cellConstantInterp3D(0.5, 0.5, 0.5, 0, 0, 0, true, &dx, &dy, &dz), 1.0);
    EXPECT_EQ(dx + dy + dz, 0.0);
    EXPECT_EQ(solid.cellConstantInterp3D(0.5, 1.0, 1.0, 0, 0, 0, false, nullptr, nullptr, nullptr), 4.0);
    EXPECT_DOUBLE_EQ(solid.cellLinearInterp3D(0.5, 0.5, 0.5, 0, 0, 0, false, nullptr, nullptr, nullptr), 4.5);
}

TEST(IntegTableCells, OneStoredValueIsAnsweredByEveryLinearRoutine)
{
    const double x[] = {2}, v[] = {7};
    INTEG_table one(1, x, 0, nullptr, 0, nullptr, v, "O");
    double dx = -1, dy = -1, dz = -1;
    // A single node has no neighbour to take a slope from, so the stored value is the answer at
    // any distance and the slope is 0.
    EXPECT_EQ(one.cellLinearInterp1D(50.0, INTEG_table::kCellAfter, true, &dx), 7.0);
    EXPECT_EQ(dx, 0.0);
    // The 2-D and 3-D routines are called on a table with one axis. They return the lone value
    // before any work on the missing axes, which is why dy and dz stay at -1 below.
    EXPECT_EQ(one.cellLinearInterp2D(1, 2, 0, 0, true, &dx, &dy), 7.0);
    EXPECT_EQ(one.cellLinearInterp3D(1, 2, 3, 0, 0, 0, true, &dx, &dy, &dz), 7.0);
    EXPECT_EQ(dy, -1.0);  // left as it was
    EXPECT_EQ(dz, -1.0);
    EXPECT_EQ(one.cellConstantInterp1D(-3.0, INTEG_table::kCellBefore, false, nullptr), 7.0);
}

TEST(IntegTableCells, TooFewValuesAreReported)
{
    TestMathModel model;
    model.math = false;  // the report returns, so the answer is seen
    const double a[] = {0, 1, 2};
    struct Case {
        const char* what;
        // A plain function pointer is enough because these lambdas capture nothing. The second
        // argument points to three slots, one per axis, and a case uses as many as it has
        // dimensions.
        double (*call)(INTEG_table&, double*);
        double answer;
    };
    // The label is also part of the expected report text, so it must match the routine's wording
    // exactly. The refusal answers differ too: DBL_MAX in 1-D, 0 in 2-D and 3-D.
    const Case cases[] = {
        {"1D linear interpolation", [](INTEG_table& t, double* d) { return t.cellLinearInterp1D(1.5, 1, true, d); }, DBL_MAX},
        {"1D constant interpolation", [](INTEG_table& t, double* d) { return t.cellConstantInterp1D(1.5, 1, true, d); }, DBL_MAX},
        {"2D linear interpolation", [](INTEG_table& t, double* d) { return t.cellLinearInterp2D(1, 1, 0, 0, true, d, d + 1); }, 0.0},
        {"2D constant interpolation", [](INTEG_table& t, double* d) { return t.cellConstantInterp2D(1, 1, 0, 0, true, d, d + 1); },
         0.0},
        {"3D linear interpolation",
         [](INTEG_table& t, double* d) { return t.cellLinearInterp3D(1, 1, 1, 0, 0, 0, true, d, d + 1, d + 2); }, 0.0},
        {"3D constant interpolation",
         [](INTEG_table& t, double* d) { return t.cellConstantInterp3D(1, 1, 1, 0, 0, 0, true, d, d + 1, d + 2); }, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        INTEG_table table(&model);
        // The table is first filled completely, then its values alone are cut to two. The axes
        // keep three nodes each, so it is the value count that triggers the report.
        table.fillData("T", 3, a, 3, a, 3, a, 27, std::vector<double>(27, 1.0).data());
        table.assignV(2, a);  // two values: short of every layout
        // Anything reported while the table was being set up is dropped, so the count of one below
        // belongs to the interpolation call.
        model.results.clear();
        double d[3] = {-1, -1, -1};
        EXPECT_EQ(c.call(table, d), c.answer);
        ASSERT_EQ(model.results.size(), 1u);
        EXPECT_EQ(model.results[0].code, 245);
        EXPECT_EQ(model.results[0].severity, 99);
        EXPECT_EQ(model.results[0].message,
                  "Table T has not enough data to compute " + std::string(c.what) + ". (interpolation in tables problem)\n");
        EXPECT_EQ(d[0], 0.0);  // the wanted derivatives are zeroed
    }
}

TEST(IntegTableCells, DegenerateCellsReadNothingOutsideTheTable)
{
    // One X node in a 2-D table: linear along Y, the missing X node counted as flat.
    const double x1[] = {5}, y[] = {0, 1, 2}, v[] = {0, 10, 30};
    INTEG_table column(1, x1, 3, y, 0, nullptr, v, "C");
    double dx = -1, dy = -1;
    // The answer comes from Y cell 1 alone: halfway between 10 and 30 is 20, and the slope there
    // is (30 - 10) / 1 = 20. The X cell, after the end or 0, makes no difference.
    EXPECT_DOUBLE_EQ(column.cellLinearInterp2D(9.0, 1.5, INTEG_table::kCellAfter, 1, false, nullptr, nullptr), 20.0);
    EXPECT_DOUBLE_EQ(column.cellLinearInterp2D(9.0, 1.5, 0, 1, true, &dx, &dy), 20.0);
    EXPECT_EQ(dx, 0.0);
    EXPECT_EQ(dy, 20.0);

    // Equal X nodes: the derivative form has nothing finite to give.
    const double twice[] = {1, 1}, w[] = {1, 2, 3, 4};
    // Both X nodes are 1, so the cell has width 0 and a slope along X would divide by it.
    INTEG_table flat(2, twice, 2, y, 0, nullptr, w, "F");
    EXPECT_EQ(flat.cellLinearInterp2D(1.0, 0.5, 0, 0, true, &dx, &dy), DBL_MAX);
    EXPECT_EQ(dx, DBL_MAX);

    // A 3-D cell flat along Z: every derivative is DBL_MAX, the value still blends.
    const double z[] = {3, 3}, cube[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // X and Y both use the first two nodes of y, 0 and 1. Only Z has no width, yet the derivatives
    // along X and Y are given up as well.
    INTEG_table solid(2, y, 2, y, 2, z, cube, "S");
    double dz = -1;
    solid.cellLinearInterp3D(0.5, 0.5, 3.0, 0, 0, 0, true, &dx, &dy, &dz);
    EXPECT_EQ(dx, DBL_MAX);
    EXPECT_EQ(dy, DBL_MAX);
    EXPECT_EQ(dz, DBL_MAX);

    // Cells beyond the axes: the routines stay inside the vectors (checked under ASan).
    const double line[] = {1, 2, 3};
    // Three nodes per axis give cells 0 and 1, so the cells 7 and 40 below lie far past the end.
    INTEG_table table(3, y, 3, y, 0, nullptr, std::vector<double>(9, 1.0).data(), "B");
    EXPECT_TRUE(std::isfinite(table.cellLinearInterp2D(9, 9, 7, 40, true, &dx, &dy)));
    EXPECT_TRUE(std::isfinite(table.cellConstantInterp2D(9, 9, 7, 40, false, nullptr, nullptr)));
    INTEG_table oneD(3, y, 0, nullptr, 0, nullptr, line, "B");
    EXPECT_EQ(oneD.cellLinearInterp1D(9.0, 12, false, nullptr), DBL_MAX);
    INTEG_table cubeBeyond(2, y, 2, y, 2, y, cube, "B");
    EXPECT_TRUE(std::isfinite(cubeBeyond.cellLinearInterp3D(9, 9, 9, 5, 5, 5, false, nullptr, nullptr, nullptr)));
}

TEST(IntegTableCells, CellsAtTheEndOfTheIntRangeAreRefused)
{
    // A caller's cell INT_MAX names no node: every cell routine refuses it as it refuses a table
    // without the data (245, its answer, derivatives zeroed) instead of stepping past INT_MAX.
    TestMathModel model;
    model.math = false;  // the report returns, so the answer is seen
    const double a[] = {0, 1, 2};
    const int big = INT_MAX;
    struct Case {
        const char* what;
        // These lambdas have a capture default, so they cannot convert to a plain function pointer
        // as in the test above, and std::function holds them.
        std::function<double(INTEG_table&, double*)> call;
        double answer;
        const char* text;  // of the report, after "Table T has not enough data to compute " or in full
    };
    // Cell c needs nodes c and c + 1, hence c + 2 nodes in all. For INT_MAX that is 2147483647 + 2
    // = 2147483649, which does not fit in a 32-bit int and must be computed in a wider type.
    const std::string spline = "T has an axys with dimension 3 and spline interpolation should be at least 2147483649.";
    const Case cases[] = {
        {"1-D linear", [&](INTEG_table& t, double* d) { return t.cellLinearInterp1D(1.5, big, true, d); }, DBL_MAX,
         "1D linear interpolation."},
        {"1-D constant", [&](INTEG_table& t, double* d) { return t.cellConstantInterp1D(1.5, big, true, d); }, DBL_MAX,
         "1D constant interpolation."},
        {"2-D linear, X", [&](INTEG_table& t, double* d) { return t.cellLinearInterp2D(1, 1, big, 0, true, d, d + 1); },
         0.0, "2D linear interpolation."},
        {"2-D linear, Y", [&](INTEG_table& t, double* d) { return t.cellLinearInterp2D(1, 1, 0, big, true, d, d + 1); },
         0.0, "2D linear interpolation."},
        {"2-D constant", [&](INTEG_table& t, double* d) { return t.cellConstantInterp2D(1, 1, 0, big, true, d, d + 1); },
         0.0, "2D constant interpolation."},
        {"3-D linear, Z",
         [&](INTEG_table& t, double* d) { return t.cellLinearInterp3D(1, 1, 1, 0, 0, big, true, d, d + 1, d + 2); }, 0.0,
         "3D linear interpolation."},
        {"3-D constant, X",
         [&](INTEG_table& t, double* d) { return t.cellConstantInterp3D(1, 1, 1, big, 0, 0, true, d, d + 1, d + 2); },
         0.0, "3D constant interpolation."},
        {"1-D spline", [&](INTEG_table& t, double* d) { return t.cellSplineInterp1D(1.5, big, true, d); }, DBL_MAX, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        INTEG_table table(&model);
        // The first character of the label is read as the dimension, so each label must start with
        // 1, 2 or 3. It sets the number of axes and the value count: 3, 9 or 27.
        const int dimension = c.what[0] - '0';
        ASSERT_TRUE(table.fillData("T", 3, a, dimension > 1 ? 3 : 0, a, dimension > 2 ? 3 : 0, a,
                                   dimension == 1 ? 3 : dimension == 2 ? 9 : 27, std::vector<double>(27, 1.0).data()));
        model.results.clear();
        double d[3] = {-1, -1, -1};
        EXPECT_EQ(c.call(table, d), c.answer);
        ASSERT_EQ(model.results.size(), 1u);
        EXPECT_EQ(model.results[0].code, 245);
        // A null text marks the spline case, whose report is worded differently and is compared
        // with the full sentence. The other cases share the common beginning, and all end with the
        // same suffix.
        EXPECT_EQ(model.results[0].message,
                  (c.text != nullptr ? "Table T has not enough data to compute " + std::string(c.text) : spline) +
                      " (interpolation in tables problem)\n");
        EXPECT_EQ(d[0], 0.0);
    }
}

}  // namespace
