// One-dimensional Akima engine tables: values against scipy, the status codes and messages,
// the refused small tables, the keep-cell mode and the two cursors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ENG_testTables.h"
#include "tables/ENG_conventions.h"
#include "tables/ENG_engineTables.h"
#include "test_support.h"

namespace {

using engtest::Call;
using engtest::numberLine;
using engtest::Switches;
using engtest::Table1D;

// The slopes at the two end nodes, and one value and one derivative per requested point.
struct Reference {
    double firstSlope = 0.0, lastSlope = 0.0;
    std::vector<double> values, derivatives;
};

// The script gets three lines on its standard input: the abscissas, the ordinates and the points.
// Its answer is read as the two end slopes followed by a value and a derivative for each point, in
// the order of `points`.
Reference scipyAkima(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& points)
{
    const auto result = testsupport::runCommand(
        std::string(testsupport::debianPython()) + " " + testsupport::shellQuote(std::string(TEST_DATA_DIR) + "/akima1d.py"),
        numberLine(x) + numberLine(y) + numberLine(points));
    EXPECT_EQ(result.exitCode, 0) << "Debian's python3-scipy is installed by scripts/install-deps";
    Reference r;
    std::istringstream in(result.output);
    in >> r.firstSlope >> r.lastSlope;
    r.values.resize(points.size());
    r.derivatives.resize(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        // Read as words and converted by strtod, which also takes texts such as "nan" that stream
        // extraction into a double does not.
        std::string value, derivative;
        in >> value >> derivative;
        r.values[k] = std::strtod(value.c_str(), nullptr);
        r.derivatives[k] = std::strtod(derivative.c_str(), nullptr);
    }
    // Output that ends too early leaves the stream failed, so missing pairs are reported here.
    EXPECT_FALSE(in.fail());
    return r;
}

// The tolerance is absolute for expected values up to 1 in magnitude and relative above that: for
// 1000 the default allows 1e-9. A NaN in `actual` gives false and so counts as a mismatch.
bool near(double actual, double expected, double tolerance = 1e-12)
{
    return std::fabs(actual - expected) <= tolerance * std::max(1.0, std::fabs(expected));
}

TEST(Akima1D, EveryEntryEqualsScipyInsideAndContinuesTheEndSlopesOutside)
{
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> gap(0.2, 2.0), ordinate(-5.0, 5.0);
    // Four is the smallest count that is interpolated. The repeated nines each draw a new curve
    // from the same generator.
    for (std::size_t n : {4u, 5u, 9u, 9u, 9u}) {
        std::vector<double> x(n), y(n);
        x[0] = ordinate(random);
        for (std::size_t k = 0; k < n; ++k) {
            // Gaps of at least 0.2 keep the abscissas strictly increasing.
            if (k > 0) x[k] = x[k - 1] + gap(random);
            y[k] = ordinate(random);
        }
        // Reaches 2 beyond both ends, so that the extrapolation is sampled too.
        std::uniform_real_distribution<double> where(x.front() - 2.0, x.back() + 2.0);
        std::vector<double> points(2000);
        for (double& p : points) p = where(random);
        // Random points would hardly ever hit a node exactly, so the nodes are added as points of
        // their own.
        points.insert(points.end(), x.begin(), x.end());
        const Reference ref = scipyAkima(x, y, points);
        SCOPED_TRACE(numberLine(x));

        // The huge physical range keeps its limits out of play. Each cursor gets its own table, so
        // neither can profit from what the other has prepared.
        Table1D table(x, y, -1e300, 1e300);
        Table1D other(x, y, -1e300, 1e300);
        const auto count = static_cast<std::int32_t>(n);
        int mismatches = 0;
        for (std::size_t k = 0; k < points.size(); ++k) {
            const double p = points[k];
            double expected = ref.values[k], slope = ref.derivatives[k];
            // Outside the nodes the expected result is the straight line through the end node, not
            // scipy's value. With the last node at (4, 3) and a slope of 2, the point 5 gives 3 +
            // 1 * 2 = 5. The end nodes themselves count as inside.
            if (p < x.front() || p > x.back()) {
                const bool right = p > x.back();
                slope = right ? ref.lastSlope : ref.firstSlope;
                expected = right ? y.back() + (p - x.back()) * slope : y.front() + (p - x.front()) * slope;
            }
            double dydx = 0.0;
            const double raw = AKIMAMETHODP(x.data(), y.data(), &count, &p, &dydx);
            const Call first = table.first(p), second = other.second(p);
            if (!near(raw, expected) || !near(dydx, slope) || !near(first.value, expected) || !near(first.d1, slope) ||
                !near(second.value, expected) || !near(second.d1, slope)) {
                // Details are printed for the first five mismatches of a curve; the total is
                // checked after the loop.
                if (++mismatches <= 5)
                    ADD_FAILURE() << "x " << p << ": expected " << expected << " / " << slope << ", raw " << raw << " / "
                                  << dydx << ", J00010P " << first.value << " / " << first.d1 << ", J00020P "
                                  << second.value << " / " << second.d1;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(Akima1D, FewerThanFourPointsAreTheConstantFirstOrdinate)
{
    const std::vector<double> x = {1.0, 2.0, 4.0}, y = {3.0, -1.0, 7.0};
    for (std::int32_t n = 1; n <= 3; ++n) {
        for (double p : {0.0, 1.0, 1.5, 3.0, 9.0}) {
            SCOPED_TRACE(std::to_string(n) + " points at " + std::to_string(p));
            // Preset to a nonzero value, so that the zero checked below must have been written by
            // the call.
            double dydx = 5.0;
            EXPECT_EQ(AKIMAMETHODP(x.data(), y.data(), &n, &p, &dydx), 3.0);
            EXPECT_EQ(dydx, 0.0);
        }
    }
    // With no points there is no first ordinate to return, and the value is 0.
    const std::int32_t none = 0;
    const double p = 2.0;
    double dydx = 5.0;
    EXPECT_EQ(AKIMAMETHODP(x.data(), y.data(), &none, &p, &dydx), 0.0);
    EXPECT_EQ(dydx, 0.0);

    // An engine table of three points is refused: the count becomes 1, the flags are cleared,
    // and every abscissa other than X(1) extrapolates the constant.
    Table1D table(x, y, 0.0, 10.0);
    Call c = table.first(1.0);
    EXPECT_EQ(table.itab[0], 1);
    EXPECT_EQ(c.iok, 0);
    EXPECT_EQ(c.value, 3.0);
    EXPECT_EQ(c.lintab, 0);
    EXPECT_EQ(c.lindom, 0);
    // With the count now 1, X(1) = 1 is both the first and the last node: 3.0 lies to its right
    // (code 1) and 0.5 to its left (code 2).
    c = table.first(3.0);
    EXPECT_EQ(c.iok, 1);
    EXPECT_EQ(c.value, 3.0);
    EXPECT_EQ(c.d1, 0.0);
    EXPECT_EQ(table.first(0.5).iok, 2);
}

struct Message {
    const char* name;  // null: nothing is printed
    std::int32_t number;
    const char* text;
    std::int32_t status;
};

// One lookup and what it must leave behind: the status, the two flags and the printed text.
struct StatusCase {
    const char* what;
    double x;
    std::int32_t iok;
    bool lintab, lindom;  // still set afterwards
    bool warn, print;     // switches LWARNEXT and LPRINT
    Message message;
};

TEST(Akima1D, StatusCodesFlagsAndMessages)
{
    // Nodes 0 ... 5 of a smooth curve; the physical range is [0.5, 4.5].
    const std::vector<double> x = {0.0, 1.0, 2.0, 3.0, 4.0, 5.0}, y = {0.0, 1.0, 4.0, 9.0, 16.0, 25.0};
    const Message none = {nullptr, 0, "", 0};
    const Message right = {"DIMPTC", 2, "EXTRAPOLATION LINEAIRE DROITE", 1};
    const Message left = {"DIMPTC", 1, "EXTRAPOLATION LINEAIRE GAUCHE", 2};
    // Messages about the physical range carry the caller's name cut to six characters, LONGCALLER
    // becoming LONGCA. The extrapolation messages carry DIMPTC instead.
    const Message below = {"LONGCA", 0, "ABSCISSE EN DECA DU MINIMUM PHYSIQUE", 3};
    const Message above = {"LONGCA", 0, "ABSCISSE AU DELA DU MAXIMUM PHYSIQUE", 4};
    // Leaving the nodes clears both flags, while leaving just the physical range clears LINDOM
    // alone. Both 5.25 and -0.5 break both limits, and the node limit decides the code. Switching
    // warnings off silences the extrapolation messages but not the physical ones; switching
    // printing off silences both kinds.
    const StatusCase cases[] = {
        {"inside", 2.5, 0, true, true, true, true, none},
        {"inner node", 3.0, 0, true, true, true, true, none},
        {"beyond X(N)", 5.25, 1, false, false, true, true, right},
        {"beyond X(N), warnings off", 5.25, 1, false, false, false, true, none},
        {"beyond X(N), printing off", 5.25, 1, false, false, true, false, none},
        {"before X(1)", -0.5, 2, false, false, true, true, left},
        {"below the physical minimum", 0.25, 3, true, false, false, true, below},
        {"below the physical minimum, printing off", 0.25, 3, true, false, true, false, none},
        {"above the physical maximum", 4.75, 4, true, false, false, true, above},
        {"X(1) lies below the physical minimum", 0.0, 3, true, false, false, false, none},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool secondCursor : {false, true}) {
            Switches switches(c.warn, false, c.print);
            // A new table for each run, because a lookup can clear flags that the next one would
            // then find cleared.
            Table1D table(x, y, 0.5, 4.5);
            testing::internal::CaptureStdout();
            const Call call = secondCursor ? table.second(c.x, "LONGCALLER") : table.first(c.x, "LONGCALLER");
            // The capture ends before the checks, so that their own failure output is not
            // swallowed.
            const std::string printed = testing::internal::GetCapturedStdout();
            EXPECT_EQ(call.iok, c.iok);
            EXPECT_EQ(call.lintab != 0, c.lintab);
            EXPECT_EQ(call.lindom != 0, c.lindom);
            const Message& m = c.message;
            EXPECT_EQ(printed, m.name ? eng::messageBlock(m.name, m.number, m.text, m.status) : "");
        }
    }
}

TEST(Akima1D, NodesAndEndsGiveTheirOrdinatesAndSlopes)
{
    const std::vector<double> x = {0.0, 1.0, 2.5, 3.0, 4.0, 6.0}, y = {1.0, -2.0, 0.5, 3.0, 2.0, 2.5};
    Table1D table(x, y, -1e9, 1e9);
    table.first(2.0);  // prepares
    // The node slopes follow the ordinates, from position 2n + 1, which is 13 for six points. They
    // are filled in by the lookup above, so that one has to come first.
    const double* s = &table.at(13);
    for (std::size_t k = 0; k < x.size(); ++k) {
        SCOPED_TRACE(k);
        const Call c = table.first(x[k]);
        EXPECT_EQ(c.iok, 0);
        EXPECT_NEAR(c.value, y[k], 1e-14);
        EXPECT_NEAR(c.d1, s[k], 1e-12);
        EXPECT_TRUE(c.lintab && c.lindom);
        // An inner node belongs to the interval that ends there.
        if (k > 0 && k + 1 < x.size()) {
            // Interval i runs from X(i) to X(i+1), counted from 1. The node 2.5 is X(3) and must
            // be found in interval 2, not 3.
            EXPECT_EQ(table.itab[2], static_cast<std::int32_t>(k));
        }
    }
    // Four points: the end formulas and the two weighted slopes, with no interior loop.
    const std::vector<double> x4 = {0.0, 1.0, 2.0, 4.0}, y4 = {0.0, 2.0, 3.0, 3.0};
    Table1D four(x4, y4, -1e9, 1e9);
    four.first(0.5);
    // The slopes of the three chords. The expected node slopes are then 2.5, 1.5, 0.5 and -0.5.
    const double m1 = 2.0, m2 = 1.0, m3 = 0.0;
    EXPECT_DOUBLE_EQ(four.at(9), (3 * m1 - m2) / 2);
    EXPECT_DOUBLE_EQ(four.at(10), (std::fabs(m3 - m2) * m1 + std::fabs(m1 - m2) * m2) / (std::fabs(m3 - m2) + std::fabs(m1 - m2)));
    EXPECT_DOUBLE_EQ(four.at(11), (std::fabs(m3 - m2) * m2 + std::fabs(m1 - m2) * m3) / (std::fabs(m1 - m2) + std::fabs(m3 - m2)));
    EXPECT_DOUBLE_EQ(four.at(12), (3 * m3 - m2) / 2);
}

TEST(Akima1D, KeepCellContinuesTheStoredPieceOnTheFirstCursorOnly)
{
    const std::vector<double> x = {0.0, 1.0, 2.0, 3.0, 4.0}, y = {0.0, 1.0, 0.0, 1.0, 3.0};
    Table1D table(x, y, -1e9, 1e9);
    // Leaves the right-hand extrapolation line, through the last node (4, 3), as the first
    // cursor's stored piece.
    const Call outside = table.first(5.0);
    ASSERT_EQ(outside.iok, 1);
    const double slope = outside.d1;
    Switches keep(false, true, false);
    // Points before, inside, on a node and beyond the table all follow that same line with status
    // 0. At 2.0 the value is 3 - 2 * slope, not the ordinate 0 stored there.
    for (double p : {-3.0, 0.5, 2.0, 10.0}) {
        SCOPED_TRACE(p);
        const Call c = table.first(p);
        EXPECT_EQ(c.iok, 0);
        EXPECT_DOUBLE_EQ(c.value, 3.0 + (p - 4.0) * slope);
        EXPECT_EQ(c.d1, slope);
    }
    // The second cursor ignores the switch and extrapolates as usual.
    const Call second = table.second(-1.0);
    EXPECT_EQ(second.iok, 2);
}

TEST(Akima1D, EachCursorComputesItsIntervalOnce)
{
    std::vector<double> x, y;
    for (int k = 0; k < 40; ++k) {
        x.push_back(k);
        y.push_back(std::sin(0.3 * k));
    }
    Table1D table(x, y, -1e9, 1e9);
    const Call near1 = table.first(2.5), far2 = table.second(35.5);
    // 2.5 lies between X(3) = 2 and X(4) = 3, and 35.5 between X(36) = 35 and X(37) = 36. The
    // cursors are far apart, so their pieces cannot be mistaken for each other.
    ASSERT_EQ(table.itab[2], 3);
    ASSERT_EQ(table.itab[1], 36);
    // A computed piece would overwrite these marks; a reused one shows them.
    const std::int32_t n = 40;
    // C0 is the constant term of a piece, so adding 100 to it raises the value by exactly that
    // amount.
    table.at(3 * n + 5) += 100.0;  // the first cursor's C0
    table.at(3 * n + 1) += 200.0;  // the second cursor's C0
    // The cursors take turns, which shows that a lookup through one does not displace the piece
    // kept by the other.
    for (int round = 0; round < 3; ++round) {
        EXPECT_DOUBLE_EQ(table.first(2.5).value, near1.value + 100.0);
        EXPECT_DOUBLE_EQ(table.second(35.5).value, far2.value + 200.0);
    }
    // A new preparation after new values: LFLAG(2) set again.
    for (int k = 0; k < n; ++k) table.at(n + 1 + k) = 2.0;
    table.lflag[1] = -1;
    EXPECT_DOUBLE_EQ(table.first(2.5).value, 2.0);
    EXPECT_EQ(table.first(2.5).d1, 0.0);
}

}  // namespace
