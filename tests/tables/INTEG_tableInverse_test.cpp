// Inverse interpolation of 1-D tables: the linear inverse with every extrapolation code and its
// refusals, the monotonicity reports, the spline inverse against the forward spline and against
// scipy's root finder, and cells where the spline's cubic has no usable root.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "INTEG_tableReference.h"
#include "INTEG_testTable.h"
#include "tables/INTEG_table.h"

namespace {

enum : int {
    DEF = INTEG_table::DEFAULT,
    FORB = INTEG_table::FORBIDDEN,
    CONST = INTEG_table::CONSTANT,
    LIN = INTEG_table::LINEAR,
    SPL = INTEG_table::SPLINE,
    AKI = INTEG_table::AKIMA
};

TEST(IntegTableInverse, LinearInverseAndItsCodes)
{
    const double x[] = {0, 1, 2}, rising[] = {0, 10, 20}, falling[] = {20, 10, 0};
    struct Case {
        const char* what;
        const double* values;
        int method, extrap;
        double y;
        double expected;
        std::vector<int> codes;
        const char* message;
    };
    const Case cases[] = {
        {"inside", rising, LIN, LIN, 15, 1.5, {}, nullptr},
        {"continued after the last value", rising, LIN, LIN, 25, 2.5, {}, nullptr},
        {"continued before the first value", rising, LIN, LIN, -5, -0.5, {}, nullptr},
        {"CONSTANT extrapolation", rising, LIN, CONST, 25, 2.0, {}, nullptr},
        {"CONSTANT extrapolation of the spline", rising, SPL, CONST, -7, 0.0, {}, nullptr},
        {"falling values", falling, LIN, LIN, 15, 0.5, {}, nullptr},
        {"DEFAULT codes", rising, DEF, DEF, 5, 0.5, {}, nullptr},
        {"FORBIDDEN", rising, LIN, FORB, 25, 0.0, {249},
         "Trying to extrapolate in a table, but it has been forbidden explicitely(1D T, X= 25)\n"},
        {"CONSTANT inside", rising, CONST, LIN, 15, 0.0, {246}, "Invalid interpolation method \"CONSTANT\" for \"T\" table\n"},
        {"CONSTANT extrapolation of AKIMA", rising, AKI, CONST, 25, 0.0, {247},
         "In 1D tables CONSTANT extrapolation is not permitted when using interpolation method \"AKIMA\" (table name: \"T\")\n"},
        {"AKIMA extrapolation", rising, LIN, AKI, 25, 0.0, {248},
         "In 1D tables interpolation/extrapolation method \"AKIMA\" is not permitted (table name: \"T\")\n"},
        {"NaN", rising, LIN, LIN, std::numeric_limits<double>::quiet_NaN(), 1.0, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnedTable t;
        ASSERT_TRUE(t.table.fillData("T", 3, x, 0, nullptr, 0, nullptr, 3, c.values));
        EXPECT_DOUBLE_EQ(t.table.invInterp1D(c.method, c.extrap, c.y), c.expected);
        EXPECT_EQ(t.codes(), c.codes);
        if (c.message != nullptr && !t.model.results.empty()) {
            EXPECT_EQ(t.model.results[0].message, c.message);
        }
    }

    // An extrapolation code outside the table's list, and the default of an empty list.
    OwnedTable t;
    ASSERT_TRUE(t.table.fillData("T", 3, x, 0, nullptr, 0, nullptr, 3, rising));
    t.table.m_ntex = 1;
    EXPECT_EQ(t.table.invInterp1D(LIN, SPL, 25), 0.0);
    t.table.m_texd = 0;
    EXPECT_EQ(t.table.invInterpd1D(25), 0.0);
    ASSERT_EQ(t.codes(), (std::vector<int>{246, 256}));
    EXPECT_EQ(t.model.results[0].message, "Invalid interpolation method \"SPLINE\" for \"1D T\" table\n");
}

TEST(IntegTableInverse, TablesWithoutAnInverse)
{
    // One report per step against the curve's direction, on the first call only.
    const double x[] = {0, 1, 2}, v[] = {0, 10, 5};
    OwnedTable t;
    ASSERT_TRUE(t.table.fillData("T", 3, x, 0, nullptr, 0, nullptr, 3, v));
    EXPECT_TRUE(std::isfinite(t.table.invInterp1D(LIN, LIN, 7)));
    t.table.invInterp1D(LIN, LIN, 2);
    ASSERT_EQ(t.codes(), std::vector<int>{224});
    EXPECT_EQ(t.model.results[0].message, "Table T has no inverse\n");

    // A spline piece that turns back inside its cell, although the values rise.
    const double xs[] = {0, 1, 2, 3}, vs[] = {0, 10, 10.5, 30};
    OwnedTable s;
    ASSERT_TRUE(s.table.fillData("S", 4, xs, 0, nullptr, 0, nullptr, 4, vs));
    s.table.invInterp1D(SPL, SPL, 5);
    s.table.invInterp1D(SPL, SPL, 20);
    EXPECT_EQ(s.codes(), std::vector<int>{224});
}

TEST(IntegTableInverse, RefusedTables)
{
    struct Case {
        const char* what;
        int nx, ny, nv;
        const char* message;
    };
    const Case cases[] = {
        {"2-D", 2, 2, 4, "Wrong dimensions when interpolating in table T (interpolation in tables problem)\n"},
        {"one value", 1, 0, 1,
         "Table T has not enough points for interpolation or extrapolation operations.\nPlease try adding at least 2 points. "
         "(interpolation in tables problem)\n"},
        {"fewer values than nodes", 3, 0, 2,
         "Table T has not enough data for the counts of its axes. (interpolation in tables problem)\n"},
    };
    const double nodes[] = {0, 1, 2}, values[] = {0, 1, 2, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnedTable t;
        t.table.assignVx(c.nx, nodes);
        t.table.assignVy(c.ny, nodes);
        t.table.assignV(c.nv, values);
        EXPECT_EQ(t.table.invInterp1D(SPL, SPL, 0.5), 0.0);
        ASSERT_EQ(t.codes(), std::vector<int>{245});
        EXPECT_EQ(t.model.results[0].message, c.message);
    }
}

TEST(IntegTableInverse, SplineInverseRoundTripsAndAgreesWithScipy)
{
    std::mt19937 random(404);
    std::uniform_real_distribution<double> rise(0.2, 3.0);
    for (int trial = 0; trial < 5; ++trial) {
        SCOPED_TRACE(trial);
        // A rising function whose spline keeps rising between random nodes.
        const std::vector<double> x = tabletest::increasing(random, 8);
        std::vector<double> v(8);
        const double scale = rise(random);
        for (std::size_t k = 0; k < v.size(); ++k) v[k] = scale * (x[k] + 0.3 * std::sin(x[k]));
        OwnedTable t;
        ASSERT_TRUE(t.table.fillData("T", 8, x.data(), 0, nullptr, 0, nullptr, 8, v.data()));

        // Forward and back, inside and on the straight continuations.
        std::uniform_real_distribution<double> anywhere(x.front() - 1.0, x.back() + 1.0);
        for (int k = 0; k < 300; ++k) {
            const double x0 = anywhere(random);
            const double y0 = t.table.interp1D(SPL, SPL, x0, nullptr);
            EXPECT_NEAR(t.table.invInterp1D(SPL, SPL, y0), x0, 1e-10) << x0;
        }
        // scipy's brentq on scipy's spline, between the first and last values.
        std::vector<double> targets;
        std::uniform_real_distribution<double> inside(v.front(), v.back());
        for (int k = 0; k < 200; ++k) targets.push_back(inside(random));
        const auto result = testsupport::runCommand(std::string(testsupport::debianPython()) + " " +
                                                        testsupport::shellQuote(std::string(TEST_DATA_DIR) + "/spline_inverse.py"),
                                                    engtest::numberLine(x) + engtest::numberLine(v) + engtest::numberLine(targets));
        ASSERT_EQ(result.exitCode, 0);
        std::istringstream out(result.output);
        for (double y : targets) {
            double expected = 0;
            out >> expected;
            EXPECT_NEAR(t.table.invInterp1D(SPL, SPL, y), expected, 1e-10) << y;
        }
        // A spline that rises throughout has an inverse: nothing is reported.
        EXPECT_TRUE(t.model.results.empty()) << (t.model.results.empty() ? "" : t.model.results[0].message);
    }
}

TEST(IntegTableInverse, CellsWithoutAUsableRootFallBackToTheLinearInverse)
{
    // Values of order 1e-9: the cubic's coefficients all fall below the root finder's 1e-8
    // limits, so it finds no root; the cell's straight line answers (it was +infinity).
    const double x[] = {0, 1, 2}, v[] = {0, 1e-9, 3e-9};
    INTEG_table tiny(3, x, 0, nullptr, 0, nullptr, v, "Y");
    const double answer = tiny.invInterp1D(SPL, SPL, 2e-9);
    EXPECT_TRUE(std::isfinite(answer));
    EXPECT_DOUBLE_EQ(answer, 1.5);
    EXPECT_DOUBLE_EQ(tiny.invInterp1D(SPL, SPL, 0.5e-9), 0.5);
}

}  // namespace
