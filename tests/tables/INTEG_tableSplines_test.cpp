// Spline, bicubic and Akima interpolation of tables: natural splines in one to three dimensions
// against scipy (values and the derivatives of the interpolant, inside and continued outside),
// the bicubic patch against polynomials it must reproduce and its own corner data, the Akima
// cells against direct calls of the engine routines, the refusals of too small tables, and the
// spline cache after the data change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "INTEG_spline2DReference.h"
#include "INTEG_tableReference.h"
#include "INTEG_testTable.h"
#include "tables/ENG_engineTables.h"
#include "tables/INTEG_table.h"

namespace {

using tabletest::increasing;
using tabletest::near;
using tabletest::pointsAround;

const int S = INTEG_table::SPLINE;

std::vector<double> randomValues(std::mt19937& random, std::size_t n)
{
    std::uniform_real_distribution<double> value(-4.0, 4.0);
    std::vector<double> values(n);
    for (double& v : values) v = value(random);
    return values;
}

// A table of d axes filled from the axes and values.
void fill(INTEG_table& table, const std::vector<std::vector<double>>& axes, const std::vector<double>& values)
{
    const auto count = [&](std::size_t a) { return a < axes.size() ? static_cast<int>(axes[a].size()) : 0; };
    const auto data = [&](std::size_t a) { return a < axes.size() ? axes[a].data() : nullptr; };
    ASSERT_TRUE(table.fillData("T", count(0), data(0), count(1), data(1), count(2), data(2),
                               static_cast<int>(values.size()), values.data()));
}

// The value and derivatives of interp<d>D with the same method and extrapolation.
std::vector<double> interpolate(INTEG_table& table, int method, const std::vector<double>& p)
{
    std::vector<double> out(p.size() + 1, -99.0);
    if (p.size() == 1) out[0] = table.interp1D(method, method, p[0], &out[1]);
    if (p.size() == 2) out[0] = table.interp2D(method, method, p[0], p[1], &out[1], &out[2]);
    if (p.size() == 3) out[0] = table.interp3D(method, method, p[0], p[1], p[2], &out[1], &out[2], &out[3]);
    return out;
}

TEST(IntegTableSplines, NaturalSplinesEqualScipyInOneToThreeDimensions)
{
    std::mt19937 random(2024);
    const std::size_t counts[3][3] = {{10, 0, 0}, {6, 7, 0}, {5, 4, 6}};
    for (std::size_t d = 1; d <= 3; ++d) {
        SCOPED_TRACE(d);
        std::vector<std::vector<double>> axes;
        std::size_t total = 1;
        for (std::size_t a = 0; a < d; ++a) {
            axes.push_back(increasing(random, counts[d - 1][a]));
            total *= counts[d - 1][a];
        }
        const std::vector<double> values = randomValues(random, total);
        INTEG_table table;
        fill(table, axes, values);
        // Inside and up to two beyond each side (the straight continuation), and the nodes.
        auto points = pointsAround(random, axes, d == 3 ? 400 : 1000);
        for (std::size_t k = 0; k < axes[0].size(); ++k) {
            std::vector<double> p;
            for (std::size_t a = 0; a < d; ++a) p.push_back(axes[a][std::min(k, axes[a].size() - 1)]);
            points.push_back(p);
        }
        const auto expected = tabletest::referenceRows("natural_spline.py", axes, values, points);
        int mismatches = 0;
        for (std::size_t k = 0; k < points.size(); ++k) {
            const std::vector<double> got = interpolate(table, S, points[k]);
            bool same = true;
            for (std::size_t c = 0; c <= d; ++c) same = same && near(got[c], expected[k][c], 1e-12);
            if (!same && ++mismatches <= 5) {
                ADD_FAILURE() << "point " << k << ": value " << got[0] << " against " << expected[k][0] << ", d/dx "
                              << got[1] << " against " << expected[k][1];
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(IntegTableSplines, SmallSplinesByHand)
{
    const double x[] = {0, 1, 2}, v[] = {0, 1, 0};
    INTEG_table hat(3, x, 0, nullptr, 0, nullptr, v, "H");
    double slope = 0.0;
    EXPECT_DOUBLE_EQ(hat.interp1D(S, S, 0.5, &slope), 11.0 / 16.0);
    // After the last node: the end slope (0 - 1)/1 + (-3)*1/6 continues the spline.
    EXPECT_DOUBLE_EQ(hat.interp1D(S, S, 3.0, &slope), -1.5);
    EXPECT_DOUBLE_EQ(slope, -1.5);
    EXPECT_DOUBLE_EQ(hat.m_splineCoef[1], -3.0);
    EXPECT_TRUE(hat.m_splineReady);

    // Two nodes: the straight line, inside and outside.
    const double v2[] = {1, 3};
    INTEG_table line(2, x, 0, nullptr, 0, nullptr, v2, "L");
    for (double at : {-2.0, 0.25, 0.5, 4.0}) {
        EXPECT_DOUBLE_EQ(line.interp1D(S, S, at, &slope), 1.0 + 2.0 * at);
        EXPECT_DOUBLE_EQ(slope, 2.0);
    }
}

TEST(IntegTableSplines, SplinesNeedTwoNodesOnEachAxis)
{
    const double x[] = {0}, y[] = {0, 1, 2}, v[] = {4, 5, 6};
    OwnedTable t;
    ASSERT_TRUE(t.table.fillData("T", 1, x, 3, y, 0, nullptr, 3, v));
    double dx = -1, dy = -1;
    EXPECT_EQ(t.table.interp2D(S, S, 0.0, 0.5, &dx, &dy), DBL_MAX);
    EXPECT_EQ(dx, 0.0);
    EXPECT_EQ(dy, 0.0);
    ASSERT_EQ(t.codes(), std::vector<int>{245});
    EXPECT_EQ(t.model.results[0].message,
              "T has an axys with dimension 1 and spline interpolation should be at least 2. (interpolation in "
              "tables problem)\n");
    // The same along the last axis: one report, not one per row.
    OwnedTable u;
    ASSERT_TRUE(u.table.fillData("T", 3, y, 1, x, 0, nullptr, 3, v));
    EXPECT_EQ(u.table.interp2D(S, S, 0.5, 0.0, nullptr, nullptr), DBL_MAX);
    EXPECT_EQ(u.codes(), std::vector<int>{245});
}

TEST(IntegTableSplines, SplineCacheFollowsTheData)
{
    // Every setter drops the cache: the answer is that of a table built from the new data.
    const double x[] = {0, 1, 2, 3}, v[] = {0, 1, 0, 2};
    struct Case {
        const char* what;
        void (*change)(INTEG_table&);
    };
    const Case cases[] = {
        {"changeValue", [](INTEG_table& t) { t.changeValue(2, 1, 1, 5.0); }},
        {"changeX", [](INTEG_table& t) { t.changeX(2, 0.5); }},
        {"assignV", [](INTEG_table& t) {
             const double w[] = {3, 1, 4, 1};
             t.assignV(4, w);
         }},
        {"assignVx", [](INTEG_table& t) {
             const double w[] = {0, 2, 3, 7};
             t.assignVx(4, w);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        INTEG_table table(4, x, 0, nullptr, 0, nullptr, v, "C");
        table.interp1D(S, S, 1.5, nullptr);  // builds the cache
        ASSERT_TRUE(table.m_splineReady);
        c.change(table);
        INTEG_table fresh(table.m_nx, table.vx(), 0, nullptr, 0, nullptr, table.v(), "F");
        for (double at : {0.25, 1.5, 2.75, 5.0}) EXPECT_EQ(table.interp1D(S, S, at, nullptr), fresh.interp1D(S, S, at, nullptr));
        EXPECT_EQ(table.invInterp1D(S, S, 0.5), fresh.invInterp1D(S, S, 0.5));
    }

    // In 2-D as well.
    const double y[] = {0, 1, 2}, w[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 4};
    INTEG_table plane(4, x, 3, y, 0, nullptr, w, "P");
    const double before = plane.interp2D(S, S, 1.5, 0.5, nullptr, nullptr);
    plane.changeValue(2, 1, 0, -10.0);
    INTEG_table fresh(4, x, 3, y, 0, nullptr, plane.v(), "F");
    EXPECT_NE(plane.interp2D(S, S, 1.5, 0.5, nullptr, nullptr), before);
    EXPECT_EQ(plane.interp2D(S, S, 1.5, 0.5, nullptr, nullptr), fresh.interp2D(S, S, 1.5, 0.5, nullptr, nullptr));
}

// The points of an axis where a spline look-up can go wrong: each node and the doubles on
// either side of it, the cell midpoints, just and far outside both ends, and random ones over a
// range a little wider than the axis.
std::vector<double> edgePoints(const std::vector<double>& a, std::mt19937& random, int randomCount)
{
    const double lo = std::min(a.front(), a.back()), hi = std::max(a.front(), a.back()), width = hi - lo;
    std::vector<double> p;
    for (std::size_t k = 0; k < a.size(); ++k) {
        p.push_back(a[k]);
        p.push_back(std::nextafter(a[k], -INFINITY));
        p.push_back(std::nextafter(a[k], INFINITY));
        if (k + 1 < a.size()) p.push_back(0.5 * (a[k] + a[k + 1]));
    }
    for (double beyond : {0.3, 40.0}) {
        p.push_back(lo - beyond * width);
        p.push_back(hi + beyond * width);
    }
    std::uniform_real_distribution<double> anywhere(lo - 0.2 * width, hi + 0.2 * width);
    for (int k = 0; k < randomCount; ++k) p.push_back(anywhere(random));
    return p;
}

TEST(IntegTableSplines, KeptTwoDimensionalSplineAnswersAsTheRowByRowEvaluation)
{
    // The 2-D spline from coefficients kept along both axes against a copy of the evaluation that
    // solved a spline along X through every row's value on each call: the same interpolant, so
    // the same value and derivatives to rounding, inside, on the nodes and edges and outside,
    // under every extrapolation, through both look-ups, with and without derivatives.
    std::mt19937 random(70);
    const auto falling = [](std::vector<double> a) {
        std::reverse(a.begin(), a.end());
        return a;
    };
    const std::vector<double> x7 = increasing(random, 7), y6 = increasing(random, 6);
    struct Grid {
        const char* what;
        std::vector<double> x, y;
        double scale, offset;  // values scale * uniform[-4, 4] + offset
    };
    const Grid grids[] = {
        {"7x6", x7, y6, 1.0, 0.0},
        {"X falling", falling(x7), y6, 1.0, 0.0},
        {"Y falling", x7, falling(y6), 1.0, 0.0},
        {"both falling", falling(x7), falling(y6), 1.0, 0.0},
        {"large values", x7, y6, 2500.0, 1e5},
        {"2x5", increasing(random, 2), increasing(random, 5), 1.0, 0.0},
        {"5x2", increasing(random, 5), increasing(random, 2), 1.0, 0.0},
        {"2x2", increasing(random, 2), increasing(random, 2), 1.0, 0.0},
        {"3x3", increasing(random, 3), increasing(random, 3), 1.0, 0.0},
        {"16x12", increasing(random, 16), increasing(random, 12), 1.0, 0.0},
    };
    const int extrapolations[] = {S, INTEG_table::CONSTANT, INTEG_table::LINEAR, INTEG_table::FORBIDDEN,
                                  INTEG_table::CUBIC, INTEG_table::AKIMA};
    for (const Grid& g : grids) {
        SCOPED_TRACE(g.what);
        std::vector<double> values = randomValues(random, g.x.size() * g.y.size());
        for (double& v : values) v = g.scale * v + g.offset;
        const std::vector<double> px = edgePoints(g.x, random, 8), py = edgePoints(g.y, random, 8);
        for (int extrap : extrapolations) {
            SCOPED_TRACE(extrap);
            OwnedTable t;
            fill(t.table, {g.x, g.y}, values);
            splineref::Spline2D reference(t.table);
            int compared = 0, mismatches = 0, cellX = -1, cellY = -1;
            for (double x : px) {
                for (double y : py) {
                    for (int form = 0; form < 4; ++form) {
                        const bool history = form >= 2, derivatives = form % 2 == 1;
                        double dx = -7.0, dy = -7.0, endX = x, endY = y;
                        double* const ox = derivatives ? &dx : nullptr;
                        double* const oy = derivatives ? &dy : nullptr;
                        const double got = history ? t.table.interpHist2D(S, extrap, x, y, &cellX, &cellY, ox, oy)
                                                   : t.table.interp2D(S, extrap, x, y, ox, oy);
                        int cx = cellX, cy = cellY;
                        if (history) {
                            endX = cx == INTEG_table::kCellBefore ? g.x.front() : cx == INTEG_table::kCellAfter ? g.x.back() : x;
                            endY = cy == INTEG_table::kCellBefore ? g.y.front() : cy == INTEG_table::kCellAfter ? g.y.back() : y;
                        } else {
                            cx = splineref::plainCell(g.x, t.table.m_nx, x, &endX);
                            cy = splineref::plainCell(g.y, t.table.m_ny, y, &endY);
                        }
                        // A refusal, or a point outside that another method extrapolates, is not
                        // the spline's answer.
                        const bool outside = cx < 0 || cy < 0;
                        if (!t.model.results.empty() || (outside && extrap != S && extrap != INTEG_table::CONSTANT)) {
                            t.model.results.clear();
                            continue;
                        }
                        double rx = -7.0, ry = -7.0;
                        const double expected =
                            splineref::lookup(reference, extrap, x, y, cx, cy, endX, endY, derivatives, &rx, &ry);
                        ++compared;
                        if (!(splineref::agrees(got, expected) && splineref::agrees(dx, rx) && splineref::agrees(dy, ry)) &&
                            ++mismatches <= 5)
                            ADD_FAILURE() << "form " << form << " at (" << x << ", " << y << "): " << got << ", " << dx
                                          << ", " << dy << " against " << expected << ", " << rx << ", " << ry;
                    }
                }
            }
            EXPECT_EQ(mismatches, 0);
            // SPLINE and CONSTANT leave every point to the spline on axes of one order (on others
            // the derivatives are refused), the other extrapolations the inside ones.
            const bool sameOrder = (g.x.back() > g.x.front()) == (g.y.back() > g.y.front());
            const bool everywhere = extrap == S || extrap == INTEG_table::CONSTANT;
            if (everywhere && sameOrder)
                EXPECT_EQ(compared, 4 * static_cast<int>(px.size() * py.size()));
            else
                EXPECT_GT(compared, 0);
        }
    }
}

// --- bicubic ------------------------------------------------------------------------------------

TEST(IntegTableSplines, BicubicReproducesBilinearFunctionsWithTheirDerivatives)
{
    const double x[] = {-1.0, 0.5, 1.0, 3.0, 3.5}, y[] = {0.0, 0.25, 2.0, 2.5};
    struct Function {
        const char* what;
        double a, b, c, d;  // a + b x + c y + d x y
    };
    const Function functions[] = {{"plane", 1.5, -2.0, 0.75, 0.0}, {"x*y", 0.0, 0.0, 0.0, 1.0},
                                  {"bilinear", -1.0, 0.5, 2.0, -3.0}};
    std::mt19937 random(7);
    for (const Function& f : functions) {
        SCOPED_TRACE(f.what);
        std::vector<double> v;
        for (double xi : x)
            for (double yj : y) v.push_back(f.a + f.b * xi + f.c * yj + f.d * xi * yj);
        INTEG_table table(5, x, 4, y, 0, nullptr, v.data(), "B");
        // Inside and outside (the edge cells' patches continue).
        const std::vector<std::vector<double>> box = {std::vector<double>(x, x + 5), std::vector<double>(y, y + 4)};
        for (const auto& p : pointsAround(random, box, 300, 1.0)) {
            double dx = 0, dy = 0;
            const double value = table.interp2D(INTEG_table::CUBIC, INTEG_table::CUBIC, p[0], p[1], &dx, &dy);
            EXPECT_NEAR(value, f.a + f.b * p[0] + f.c * p[1] + f.d * p[0] * p[1], 1e-12);
            EXPECT_NEAR(dx, f.b + f.d * p[1], 1e-12);
            EXPECT_NEAR(dy, f.c + f.d * p[0], 1e-12);
        }
    }
}

TEST(IntegTableSplines, BicubicPatchTakesItsCornerData)
{
    // The patch over a cell takes the corner values and slopes it is built from.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> any(-3.0, 3.0);
    for (int trial = 0; trial < 20; ++trial) {
        double values[4], sx[4], sy[4], cross[4];
        for (int k = 0; k < 4; ++k) {
            values[k] = any(random);
            sx[k] = any(random);
            sy[k] = any(random);
            cross[k] = any(random);
        }
        const double x0 = any(random), x1 = x0 + 0.5 + std::fabs(any(random));
        const double y0 = any(random), y1 = y0 + 0.5 + std::fabs(any(random));
        const double cornerX[4] = {x0, x1, x1, x0}, cornerY[4] = {y0, y0, y1, y1};
        const double h = 1e-6;
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(testing::Message() << "trial " << trial << " corner " << k);
            double dx = 0, dy = 0;
            const auto at = [&](double px, double py, double* ox, double* oy) {
                return INTEG_table::cubicInterp2D(values, sx, sy, cross, x0, x1, y0, y1, px, py, ox != nullptr, ox, oy);
            };
            EXPECT_NEAR(at(cornerX[k], cornerY[k], &dx, &dy), values[k], 1e-12);
            EXPECT_NEAR(dx, sx[k], 1e-11);
            EXPECT_NEAR(dy, sy[k], 1e-11);
            double ax = 0, ay = 0, bx = 0, by = 0;
            at(cornerX[k], cornerY[k] + h, &ax, &ay);
            at(cornerX[k], cornerY[k] - h, &bx, &by);
            EXPECT_NEAR((ax - bx) / (2 * h), cross[k], 1e-6);
        }
    }
}

TEST(IntegTableSplines, BicubicRefusals)
{
    const double x[] = {0, 1, 1, 2}, y[] = {0, 1, 2}, v[12] = {};
    OwnedTable t;
    ASSERT_TRUE(t.table.fillData("T", 4, x, 3, y, 0, nullptr, 12, v));
    double dx = -1, dy = -1;
    // The cell between the two equal nodes has no width.
    EXPECT_EQ(t.table.cellCubicInterp2D(1.0, 0.5, 1, 0, true, &dx, &dy), 0.0);
    ASSERT_EQ(t.codes(), std::vector<int>{242});
    EXPECT_EQ(t.model.results[0].message, "Wrong values for cubic interpolation in table\n");

    // A one-node axis has no cell: refused without reading past the nodes.
    OwnedTable u;
    ASSERT_TRUE(u.table.fillData("T", 1, x, 3, y, 0, nullptr, 3, v));
    EXPECT_EQ(u.table.interp2D(INTEG_table::CUBIC, INTEG_table::CUBIC, 0.0, 0.5, &dx, &dy), 0.0);
    EXPECT_EQ(dx, 0.0);
    ASSERT_EQ(u.codes(), std::vector<int>{245});
    EXPECT_EQ(u.model.results[0].message,
              "Table T has not enough data to compute 2D cubic interpolation. (interpolation in tables problem)\n");
}

// --- Akima --------------------------------------------------------------------------------------

TEST(IntegTableSplines, AkimaCellsAreTheEngineRoutines)
{
    std::mt19937 random(5);
    const std::vector<double> x = increasing(random, 9), y = increasing(random, 7);
    const std::vector<double> v1 = randomValues(random, 9), v2 = randomValues(random, 63);
    INTEG_table line(9, x.data(), 0, nullptr, 0, nullptr, v1.data(), "L");
    INTEG_table grid(9, x.data(), 7, y.data(), 0, nullptr, v2.data(), "G");
    const std::int32_t n = 9, n1 = 9, n2 = 7;
    const int A = INTEG_table::AKIMA;
    for (const auto& p : pointsAround(random, {x, y}, 500)) {
        double d = 0, expectedD = 0;
        const double value = line.interp1D(A, A, p[0], &d);
        EXPECT_EQ(value, AKIMAMETHODP(x.data(), v1.data(), &n, &p[0], &expectedD));
        EXPECT_EQ(d, expectedD);
        double dx = 0, dy = 0, ex = 0, ey = 0;
        const double value2 = grid.interp2D(A, A, p[0], p[1], &dx, &dy);
        EXPECT_EQ(value2, AKIMAMETHODP2(x.data(), y.data(), &n1, &n2, v2.data(), &p[0], &p[1], &ex, &ey));
        EXPECT_EQ(dx, ex);
        EXPECT_EQ(dy, ey);
    }

    // A table of two nodes on an axis is answered bilinearly.
    const double xs[] = {0, 1}, ys[] = {0, 1, 2, 3, 4}, vs[] = {0, 1, 2, 3, 4, 10, 11, 12, 13, 14};
    INTEG_table narrow(2, xs, 5, ys, 0, nullptr, vs, "N");
    EXPECT_DOUBLE_EQ(narrow.interp2D(A, A, 0.5, 2.5, nullptr, nullptr), 7.5);
    // One node answers its value, wherever the point is.
    const double one[] = {4.0}, value[] = {9.0};
    INTEG_table single(1, one, 0, nullptr, 0, nullptr, value, "O");
    EXPECT_EQ(single.cellAkimaInterp1D(-30.0, 0, false, nullptr), 9.0);
}

TEST(IntegTableSplines, AkimaOfTwoOrThreeNodesIsLinear)
{
    // Too few nodes for Akima's slopes: the broken line through the nodes, continued by its end
    // segments, whether the dispatch or a caller of the cell routine (with any cell) asks.
    const int A = INTEG_table::AKIMA, C = INTEG_table::CONSTANT;
    const double x3[] = {0, 1, 2}, v3[] = {5, 7, 3};
    const double x2[] = {0, 2}, v2[] = {1, 5};
    INTEG_table three(3, x3, 0, nullptr, 0, nullptr, v3, "three");
    INTEG_table two(2, x2, 0, nullptr, 0, nullptr, v2, "two");
    struct Case {
        INTEG_table* table;
        int extrap;
        double x;
        double value;
        double slope;
    };
    const Case cases[] = {
        {&three, A, 0.5, 6, 2},   {&three, A, 1.5, 5, -4},  {&three, A, 1.0, 7, 2},
        {&three, A, 3.0, -1, -4}, {&three, A, -1.0, 3, 2},  {&three, C, 3.0, 3, -4},
        {&two, A, 0.5, 2, 2},     {&two, A, 3.0, 7, 2},     {&two, A, -0.5, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table->m_name + " at " + std::to_string(c.x) + (c.extrap == C ? " CONSTANT" : ""));
        double d = 0.0;
        EXPECT_DOUBLE_EQ(c.table->interp1D(A, c.extrap, c.x, &d), c.value);
        EXPECT_DOUBLE_EQ(d, c.slope);
        if (c.extrap == C) continue;
        double cellD = 0.0;
        EXPECT_DOUBLE_EQ(c.table->cellAkimaInterp1D(c.x, 99, true, &cellD), c.value);
        EXPECT_DOUBLE_EQ(cellD, c.slope);
    }
}

}  // namespace
