// Interpolation by method: every refusal with its report, the cell search and its history form
// against a literal search, linear interpolation in two and three dimensions against scipy, the
// extrapolation codes, one-node axes, the 2DM form and the cell-crossing tests.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "INTEG_tableReference.h"
#include "INTEG_testTable.h"
#include "kernel/INTEG_simula.h"
#include "tables/INTEG_table.h"

namespace {

using tabletest::increasing;
using tabletest::near;
using tabletest::pointsAround;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
// An unscoped enum with int as its base, so the short names convert to the plain int codes that
// the interpolation calls take, and can also be listed in a loop over int.
enum : int {
    DEF = INTEG_table::DEFAULT,
    FORB = INTEG_table::FORBIDDEN,
    CONST = INTEG_table::CONSTANT,
    LIN = INTEG_table::LINEAR,
    QUAD = INTEG_table::QUADRATIC,
    CUB = INTEG_table::CUBIC,
    SPL = INTEG_table::SPLINE,
    AKI = INTEG_table::AKIMA
};

// One-dimensional data on a straight line: the value is 10 x, so each cell has slope 10.
const double kX[] = {0, 1, 2}, kV[] = {0, 10, 20};
// The last axis varies fastest in the flat value array: the value for X node i and Y node j sits
// at 2 i + j. The numbers equal 10 x + y, so X = 2, Y = 1 is entry 5 and holds 21.
const double kY[] = {0, 1}, kV2[] = {0, 1, 10, 11, 20, 21};
// Laid out as 4 i + 2 j + k for nodes i, j, k, and each value equals its own index. The Z axis
// reuses the kY nodes, so the shape is 3 x 2 x 2 = 12 values.
const double kV3[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// Counts of 0 with a null pointer mark the axes that are absent. ASSERT_TRUE needs a function
// returning void, and a failure leaves only this helper: the calling test carries on.
void fill1D(INTEG_table& t) { ASSERT_TRUE(t.fillData("T", 3, kX, 0, nullptr, 0, nullptr, 3, kV)); }
void fill2D(INTEG_table& t) { ASSERT_TRUE(t.fillData("T", 3, kX, 2, kY, 0, nullptr, 6, kV2)); }
void fill3D(INTEG_table& t) { ASSERT_TRUE(t.fillData("T", 3, kX, 2, kY, 2, kY, 12, kV3)); }

// A 2DM table of 1-D members (nodes 0, 1; values a + b x) at the given parameters.
void fill2DM(INTEG_table& t, const std::vector<double>& parameters)
{
    // The special table is put together by hand: the type string marks it, the sub-tables hold the
    // data, and it gets no axes or values of its own here.
    t.m_type = "2DM";
    for (double p : parameters) {
        const double x[] = {0, 1}, v[] = {p * p, p * p + p};
        INTEG_table member(2, x, 0, nullptr, 0, nullptr, v, "M");
        member.m_type = "1D";  // as the file reader stores it
        // The member's place along the first input of interp2D. Tests pass the parameters in
        // rising order and they are stored in that order.
        member.m_axis0Value = p;
        t.m_subTables.push_back(member);
    }
}

std::string suffix245(const std::string& text) { return text + " (interpolation in tables problem)\n"; }

// Each row damages or fills a fresh table, makes one call, and states the exact return value and
// the complete list of report codes. Rows with an empty list check that the call stays silent.
TEST(IntegTableInterp, RefusalsAndTheirReports)
{
    double d = -7, e = -7;
    // The address of this shared dummy stands for "no derivative wanted". CUBIC in 1-D shows the
    // difference: with the dummy the refusal is 246, the code for an invalid method, while with a
    // real output such as &d it is 284, the code for derivatives that cannot be had.
    double* dummy = &INTEG_simula::s_dummyReal;
    struct Case {
        const char* what;
        std::function<void(INTEG_table&)> setup;
        std::function<double(INTEG_table&)> call;
        double result;
        std::vector<int> codes;
        // The default lets a row leave the text out. An empty message means the text is not
        // compared, not that the report must have none.
        std::string message = std::string();  // of the first report, when given
    };
    // The return value is part of what is checked, since it differs between refusals. Unusable
    // data (245) gives 1 from the plain calls on ordinary tables, but 0 from the history form and
    // from a 2DM table without members. In the same way a non-finite input gives 1 from the plain
    // 3-D call and 0 from the 3-D history form, without a report in either case.
    const std::vector<Case> cases = {
        {"FORBIDDEN extrapolation", fill1D, [](INTEG_table& t) { return t.interp1D(LIN, FORB, 3.0, nullptr); }, 0.0, {249},
         "Trying to extrapolate in a table, but it has been forbidden explicitely(1D T, X= 3)\n"},
        {"FORBIDDEN in 2-D gives both inputs", fill2D, [](INTEG_table& t) { return t.interp2D(LIN, FORB, 5.0, 0.5, nullptr, nullptr); },
         0.0, {249}, "Trying to extrapolate in a table, but it has been forbidden explicitely(2D T, X= 5 Y= 0.5)\n"},
        {"FORBIDDEN in 3-D of an unnamed table",
         [](INTEG_table& t) {
             fill3D(t);
             // With the name cleared, the report must put the word TABLE where the name would
             // stand.
             t.m_name.clear();
         },
         [](INTEG_table& t) { return t.interp3D(LIN, FORB, 0.5, 0.5, -0.25, nullptr, nullptr, nullptr); }, 0.0, {249},
         "Trying to extrapolate in a table, but it has been forbidden explicitely(3D TABLE, X= 0.5 Y= 0.5 Z= -0.25)\n"},
        {"AKIMA on a descending axis",
         [](INTEG_table& t) {
             fill1D(t);
             // Only the flag changes; the nodes still rise from 0 to 2. The refusal therefore
             // depends on the stored flag and not on a fresh look at the nodes.
             t.m_xAscending = false;
         },
         [](INTEG_table& t) { return t.interp1D(AKI, AKI, 0.5, nullptr); }, 0.0, {244},
         "Forbidden to interpolate in the 1D table T using method AKIMA when axys 1 is in descending order\n"},
        {"AKIMA on a descending axis read without the order check",
         [](INTEG_table& t) {
             // Has to be set before the read. The text gives pairs of node and value, so the nodes
             // are 2, 1, 0 with values 20, 10, 0, and the descending order must still be known to
             // the table when AKIMA is asked for.
             t.setOrderedAxesRead(false);
             std::istringstream file("X 3 V 2 20 1 10 0 0");
             std::string error;
             t.readTableASCII_1d("f.txt", &file, error);
         },
         [](INTEG_table& t) { return t.interp1D(AKI, AKI, 0.5, nullptr); }, 0.0, {244}},
        {"AKIMA on a descending 2-D axis",
         [](INTEG_table& t) {
             fill2D(t);
             // Both flags are cleared together so that the axes agree in order and the mixed-order
             // refusal does not apply. The method is LINEAR and the point is inside, so the AKIMA
             // extrapolation code alone is enough to be refused.
             t.m_xAscending = t.m_yAscending = false;
         },
         [](INTEG_table& t) { return t.interp2D(LIN, AKI, 0.5, 0.5, nullptr, nullptr); }, 0.0, {244},
         "Forbidden to interpolate in table T using AKIMA in 2D tables with axis in descending order\n"},
        {"2-D axes in different orders",
         [](INTEG_table& t) {
             fill2D(t);
             // Now the two axes disagree, and the refusal names the interpolation method,
             // CONSTANT, rather than the LINEAR extrapolation code.
             t.m_yAscending = false;
         },
         [](INTEG_table& t) { return t.interp2D(CONST, LIN, 0.5, 0.5, nullptr, nullptr); }, 0.0, {244},
         "It if forbidden to interpolate using method CONSTANT method in 2D table T when the axes are not ordered in the same "
         "ascending/descending order\n"},
        {"3-D with a descending X axis and the DEFAULT code",
         [](INTEG_table& t) {
             fill3D(t);
             // LINEAR is the one method the message exempts. The DEFAULT code does not count as
             // LINEAR in this test, so the call is refused.
             t.m_xAscending = false;
         },
         [](INTEG_table& t) { return t.interp3D(DEF, DEF, 0.5, 0.5, 0.5, nullptr, nullptr, nullptr); }, 0.0, {244},
         "Forbidden to interpolate in 3D table T with axis in descending order, except if you use LINEAR method\n"},
        {"3-D axes in different orders",
         [](INTEG_table& t) {
             fill3D(t);
             t.m_zAscending = false;
         },
         [](INTEG_table& t) { return t.interp3D(SPL, LIN, 0.5, 0.5, 0.5, nullptr, nullptr, nullptr); }, 0.0, {244},
         "Forbidden to interpolate in a 3D table (name:T) using method SPLINE when axes are not ordered in the same "
         "ascending/descending order\n"},
        {"interp1D on a 2DM table", [](INTEG_table& t) { fill2DM(t, {1, 2}); },
         [](INTEG_table& t) { return t.interp1D(LIN, LIN, 0.5, nullptr); }, 1.0, {215},
         "ASSERT FATAL failed: Special 2DM Tables only allow 2D interpolation\n"},
        {"2DM without members",
         [](INTEG_table& t) { t.m_type = "2DM"; },
         [](INTEG_table& t) { return t.interp2D(LIN, LIN, 1.0, 0.5, nullptr, nullptr); }, 0.0, {245},
         suffix245("Trying  to interpolate in a 2DM table without data (table name= T)")},
        {"NaN input", fill1D, [&d](INTEG_table& t) { return t.interp1D(LIN, LIN, kNaN, &d) + d; }, 1.0, {}},
        {"infinite input in 3-D", fill3D,
         [](INTEG_table& t) { return t.interp3D(LIN, LIN, 0.5, INFINITY, 0.5, nullptr, nullptr, nullptr); }, 1.0, {}},
        {"NaN input in the 3-D history form", fill3D,
         [](INTEG_table& t) {
             // Cell 0 is a valid guess on each axis, so the NaN input is the only thing wrong with
             // this call.
             int c[3] = {0, 0, 0};
             return t.interpHist3D(LIN, LIN, kNaN, 0.5, 0.5, &c[0], &c[1], &c[2], nullptr, nullptr, nullptr);
         },
         0.0, {}},
        {"2-D derivative without its pair", fill2D, [&d](INTEG_table& t) { return t.interp2D(LIN, LIN, 0.5, 0.5, &d, nullptr); }, 0.0,
         {268}, "In an 2D interpolation call you fill some derivating arguments but either you need to put all of them or none of them\n"},
        {"3-D derivatives missing one", fill3D,
         [&d, &e](INTEG_table& t) { return t.interp3D(LIN, LIN, 0.5, 0.5, 0.5, &d, &e, nullptr); }, 0.0, {268}},
        {"undefined default method",
         [](INTEG_table& t) {
             fill1D(t);
             // interpd1D takes no method code and relies on the table's default, so a default of 0
             // leaves it with nothing to use.
             t.m_tind = 0;
         },
         [](INTEG_table& t) { return t.interpd1D(0.5, nullptr); }, 0.0, {255},
         "Undefined default interpolation method for \"T\" table\n"},
        {"undefined default extrapolation",
         [](INTEG_table& t) {
             fill1D(t);
             // The input 5 lies beyond the last node, 2, so the DEFAULT extrapolation code really
             // has to be resolved.
             t.m_texd = 0;
         },
         [](INTEG_table& t) { return t.interp1D(LIN, DEF, 5.0, nullptr); }, 0.0, {256},
         "Undefined default extrapolation method for \"T\" table\n"},
        {"method missing from the valid list",
         [](INTEG_table& t) {
             fill1D(t);
             // Shortens the list of valid methods to one entry, which leaves SPLINE outside it
             // although the table itself is sound.
             t.m_ntin = 1;
         },
         [](INTEG_table& t) { return t.interp1D(SPL, LIN, 0.5, nullptr); }, 0.0, {246},
         "Invalid interpolation method \"SPLINE\" for \"1D T\" table\n"},
        {"2-D method missing from the valid list names the point",
         [](INTEG_table& t) {
             fill2D(t);
             // The same cut in 2-D, where the report also gives both inputs. The two inputs
             // differ, 0.5 and 0.25, so swapped X and Y would be noticed.
             t.m_ntin = 1;
         },
         [](INTEG_table& t) { return t.interp2D(SPL, LIN, 0.5, 0.25, nullptr, nullptr); }, 0.0, {246},
         "Invalid interpolation method \"SPLINE\" for \"2D T, X= 0.5 Y= 0.25\" table\n"},
        {"extrapolation missing from the valid list",
         [](INTEG_table& t) {
             fill1D(t);
             // The counterpart for extrapolation codes. The point must lie outside the axis, as 5
             // does, and the report is 248 instead of the 246 given for a method.
             t.m_ntex = 1;
         },
         [](INTEG_table& t) { return t.interp1D(LIN, SPL, 5.0, nullptr); }, 0.0, {248},
         "In 1D tables interpolation/extrapolation method \"SPLINE\" is not permitted (table name: \"T\")\n"},
        {"QUADRATIC inside", fill1D, [](INTEG_table& t) { return t.interp1D(QUAD, LIN, 0.5, nullptr); }, 0.0, {246},
         "Invalid interpolation method \"QUADRATIC\" for \"1D T\" table\n"},
        {"CONSTANT extrapolation of QUADRATIC", fill1D, [](INTEG_table& t) { return t.interp1D(QUAD, CONST, 5.0, nullptr); }, 0.0,
         {247},
         "In 1D tables CONSTANT extrapolation is not permitted when using interpolation method \"QUADRATIC\" (table name: \"T\")\n"},
        {"CUBIC in 1-D, derivatives not wanted", fill1D, [dummy](INTEG_table& t) { return t.interp1D(CUB, LIN, 0.5, dummy); }, 0.0,
         {246}},
        {"CUBIC extrapolation in 1-D", fill1D, [](INTEG_table& t) { return t.interp1D(LIN, CUB, 5.0, nullptr); }, 0.0, {248}},
        {"derivatives of CUBIC in 1-D", fill1D, [&d](INTEG_table& t) { return t.interp1D(CUB, LIN, 0.5, &d); }, 0.0, {284},
         "Either the 1D CUBIC interpolation method cannot be used to get derivatives or the axes are not in the same order.\n"},
        {"AKIMA in 3-D", fill3D, [](INTEG_table& t) { return t.interp3D(AKI, LIN, 0.5, 0.5, 0.5, nullptr, nullptr, nullptr); }, 0.0,
         {246}},
        {"derivatives of AKIMA in 3-D", fill3D, [&d](INTEG_table& t) { return t.interp3D(AKI, LIN, 0.5, 0.5, 0.5, &d, &d, &d); },
         0.0, {284}, "Either the 3D  interpolation method cannot be used to get derivatives or the axes are not in the same order.\n"},
        {"derivatives of LINEAR with AKIMA extrapolation in 3-D", fill3D,
         [&d](INTEG_table& t) { return t.interp3D(LIN, AKI, 0.5, 0.5, 0.5, &d, &d, &d); }, 0.0, {284}},
        {"empty table", [](INTEG_table&) {}, [](INTEG_table& t) { return t.interp1D(LIN, LIN, 0.5, nullptr); }, 1.0, {245},
         suffix245("Trying to interpolate in an empty table (name= T)")},
        {"1-D table in 2-D", fill1D, [](INTEG_table& t) { return t.interp2D(LIN, LIN, 0.5, 0.5, nullptr, nullptr); }, 1.0, {245},
         suffix245("Trying to use a 1D table (named T) to interpolate in 2D format")},
        {"nodes without values", [](INTEG_table& t) { t.assignVx(3, kX); },
         [](INTEG_table& t) { return t.interp1D(LIN, LIN, 0.5, nullptr); }, 1.0, {245},
         suffix245("Table T has not enough points for interpolation or extrapolation operations.\nPlease try adding at least 2 points.")},
        {"fewer values than nodes",
         [](INTEG_table& t) {
             t.assignVx(3, kX);
             // Filled through the separate setters, so the counts can disagree: three nodes but
             // only two values.
             t.assignV(2, kV);
         },
         [](INTEG_table& t) { return t.interp1D(SPL, SPL, 0.5, nullptr); }, 1.0, {245},
         suffix245("Table T has not enough data for the counts of its axes.")},
        {"an axis shorter than its count",
         [](INTEG_table& t) {
             fill2D(t);
             // The vector loses a node while the stored count of the axis stays at 2. The table
             // must compare the two before it reads the axis.
             t.m_y.pop_back();
         },
         [](INTEG_table& t) { return t.interp2D(CUB, CUB, 0.5, 0.5, nullptr, nullptr); }, 1.0, {245}},
        {"fewer values than a 3-D table's counts",
         [](INTEG_table& t) {
             fill3D(t);
             // The counts 3 x 2 x 2 call for 12 values and only 7 are left, so reading the upper
             // cells would run past the end of the array.
             t.m_v.resize(7);
         },
         [](INTEG_table& t) {
             int c[3] = {-1, -1, -1};
             return t.interpHist3D(SPL, SPL, 0.5, 0.5, 0.5, &c[0], &c[1], &c[2], nullptr, nullptr, nullptr);
         },
         0.0, {245}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new table and a new report list for each row, so the flags and counts changed by one
        // setup cannot reach the next.
        OwnedTable t;
        c.setup(t.table);
        // Drops whatever the setup may have reported, so that the codes compared below come from
        // the interpolation call alone.
        t.model.results.clear();
        EXPECT_EQ(c.call(t.table), c.result);
        EXPECT_EQ(t.codes(), c.codes);
        // The EXPECT checks above do not stop the test, so the list may be empty here even when a
        // message was expected; the test on empty() protects the access to entry 0.
        if (!c.message.empty() && !t.model.results.empty()) {
            EXPECT_EQ(t.model.results[0].message, c.message);
        }
    }
}

// A 1 x 1 x 1 table has no cell to interpolate in. Even with SPLINE and a point far from the
// single node it gives the stored 7, zero derivatives and no report.
TEST(IntegTableInterp, OneStoredValueAnswersItself)
{
    const double x[] = {3}, y[] = {4}, v[] = {7};
    OwnedTable t;
    ASSERT_TRUE(t.table.fillData("T", 1, x, 1, y, 1, y, 1, v));
    // Started at -1 so that the zeros checked below must have been written by the call.
    double dx = -1, dy = -1, dz = -1;
    EXPECT_EQ(t.table.interp3D(SPL, SPL, 30, -4, 8, &dx, &dy, &dz), 7.0);
    EXPECT_EQ(dx + dy + dz, 0.0);
    EXPECT_TRUE(t.model.results.empty());
}

// The plain search and the history form differ at node 1 only. At x = 1 the plain search stays in
// cell 0 (slope 1) and the history form takes cell 1 (slope 2); at x = 2 and x = 3 both take the
// cell that begins there, and at the last node both take the last cell.
TEST(IntegTableInterp, NodesFallIntoTheCellThatBeginsAtThem)
{
    // Cell c has slope c + 1, so the slope tells the cell.
    const double x[] = {0, 1, 2, 3, 4}, v[] = {0, 1, 3, 6, 10};
    // The values 0, 1, 3, 6, 10 grow by 1, 2, 3, 4 over unit steps, which gives each of the four
    // cells its own slope.
    INTEG_table table(5, x, 0, nullptr, 0, nullptr, v, "S");
    struct Case {
        double x;
        int guess;
        double slope;      // interp1D's cell
        int histCell;      // the history form's cell
        double histSlope;  // its slope
    };
    const Case cases[] = {
        {1.0, -1, 1, 1, 2},  // node 1: cell 0 for the search, cell 1 from history
        {4.0, -1, 4, 3, 4},  {3.0, 0, 4, 3, 4},  {2.5, -2, 3, 2, 3},  // no guess after an extrapolation
        {2.0, 1, 3, 2, 3},   {0.0, 3, 1, 0, 1},  {-1.0, 2, 1, INTEG_table::kCellBefore, 1},
        {9.0, 3, 4, INTEG_table::kCellAfter, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " guess " << c.guess);
        double slope = 0;
        table.interp1D(LIN, LIN, c.x, &slope);
        EXPECT_EQ(slope, c.slope);
        // The cell argument goes in as the guess and comes back as the cell found, so it needs a
        // copy per case. Outside the axis it returns a marker, while the slope is still that of
        // the nearest edge cell.
        int cell = c.guess;
        table.interpHist1D(LIN, LIN, c.x, &cell, &slope);
        EXPECT_EQ(cell, c.histCell);
        EXPECT_EQ(slope, c.histSlope);
    }
    // Before the first node: CONSTANT extrapolation answers the first value with the edge slope.
    double slope = 0;
    EXPECT_EQ(table.interp1D(LIN, CONST, -1.0, &slope), 0.0);
    EXPECT_EQ(slope, 1.0);
}

// The cells of a literal walk over the nodes: -1 before, -2 after, else the last cell whose first
// node is reached; `second` puts node 1 into cell 0 as the plain search does.
int literalCell(const std::vector<double>& a, double x, bool second)
{
    const auto n = static_cast<int>(a.size());
    // The direction is read from the end nodes and not from a table flag, which keeps this
    // reference independent of the code under test. It needs at least two nodes in strict order.
    const bool up = a.back() > a.front();
    const auto reached = [&](double node) { return up ? x >= node : x <= node; };
    if (!reached(a.front())) return INTEG_table::kCellBefore;
    // The comparison is strict, so an input equal to the last node is not outside but belongs to
    // the last cell.
    if (up ? x > a.back() : x < a.back()) return INTEG_table::kCellAfter;
    // The walk stops at n - 2, the last cell. With nodes 0 to 4 and x = 4, c climbs to 3 and no
    // further, as no cell begins at the last node.
    int c = 0;
    while (c + 1 <= n - 2 && reached(a[static_cast<std::size_t>(c) + 1])) ++c;
    if (second && c == 1 && x == a[1]) c = 0;
    return c;
}

// Random axes of several lengths, rising and falling, are searched from random guesses. The
// history form is compared by its cell, the plain call by the slope it returns, because that call
// does not give its cell away.
TEST(IntegTableInterp, CellSearchesAgreeWithALiteralWalk)
{
    std::mt19937 random(99);
    int checked = 0;
    for (int n : {2, 3, 4, 5, 6, 10, 100}) {
        for (bool up : {true, false}) {
            std::vector<double> a = increasing(random, static_cast<std::size_t>(n));
            if (!up) std::reverse(a.begin(), a.end());
            std::vector<double> v(a.size());
            std::uniform_real_distribution<double> value(-5, 5);
            for (double& w : v) w = value(random);
            INTEG_table table(n, a.data(), 0, nullptr, 0, nullptr, v.data(), "R");
            // The flag has to match the order of the nodes just passed in, since the table goes by
            // it.
            table.m_xAscending = up;
            // Guesses run from -3 to n + 2, past both ends of the valid cells 0 to n - 2 and over
            // the two outside markers, so a useless guess must not change the answer.
            std::uniform_int_distribution<int> node(0, n - 1), guess(-3, n + 2);
            // Reaches one unit beyond each end, so that inputs before and after the axis occur
            // too. The min and max make it work for falling axes.
            std::uniform_real_distribution<double> anywhere(std::min(a.front(), a.back()) - 1, std::max(a.front(), a.back()) + 1);
            for (int k = 0; k < 2000; ++k) {
                // One draw in three lands exactly on a node, where the choice between two
                // neighbouring cells is decided; a continuous draw would hardly ever hit one.
                const double x = k % 3 == 0 ? a[static_cast<std::size_t>(node(random))] : anywhere(random);
                int cell = guess(random);
                double slope = 0;
                table.interpHist1D(LIN, LIN, x, &cell, &slope);
                ASSERT_EQ(cell, literalCell(a, x, false)) << "n " << n << " x " << x;
                // The plain search: the slope of its cell (the edge cell outside).
                int c = literalCell(a, x, true);
                // Turns the outside markers into real cells, before into 0 and after into n - 2,
                // because LINEAR extrapolation continues the slope of the edge cell.
                c = c == INTEG_table::kCellBefore ? 0 : c == INTEG_table::kCellAfter ? n - 2 : c;
                const auto at = static_cast<std::size_t>(c);
                table.interp1D(LIN, LIN, x, &slope);
                ASSERT_NEAR(slope, (v[at + 1] - v[at]) / (a[at + 1] - a[at]), 1e-12) << "n " << n << " x " << x;
                ++checked;
            }
        }
    }
    // Seven lengths x two directions x 2000 draws = 28000, which confirms that no combination was
    // skipped.
    EXPECT_EQ(checked, 28000);
}

TEST(IntegTableInterp, LinearEqualsScipyInTwoAndThreeDimensions)
{
    std::mt19937 random(31);
    for (std::size_t d = 2; d <= 3; ++d) {
        SCOPED_TRACE(d);
        const std::size_t counts[3] = {6, 5, 4};
        auto grid = tabletest::randomGrid(random, d, counts);
        const auto& axes = grid.axes;
        auto& values = grid.values;
        const std::size_t total = values.size();
        INTEG_table table;
        // In the 2-D round the third axis is passed as count 0 with a null pointer, so one call
        // serves both dimensions.
        ASSERT_TRUE(table.fillData("R", 6, axes[0].data(), 5, axes[1].data(), d > 2 ? 4 : 0, d > 2 ? axes[2].data() : nullptr,
                                   static_cast<int>(total), values.data()));
        const auto points = pointsAround(random, axes, 1000);
        // Each reference row holds the value first and then one derivative per axis, so the
        // derivative along axis a is in column a + 1.
        const auto expected = tabletest::referenceRows("regular_grid.py", axes, values, points);
        int mismatches = 0;
        for (std::size_t k = 0; k < points.size(); ++k) {
            const auto& p = points[k];
            double g[3] = {0, 0, 0};
            double plain = 0, with = 0;
            if (d == 2) {
                plain = table.interp2D(LIN, LIN, p[0], p[1], nullptr, nullptr);
                with = table.interp2D(LIN, LIN, p[0], p[1], &g[0], &g[1]);
            } else {
                plain = table.interp3D(LIN, LIN, p[0], p[1], p[2], nullptr, nullptr, nullptr);
                with = table.interp3D(LIN, LIN, p[0], p[1], p[2], &g[0], &g[1], &g[2]);
            }
            // The call is made with and without derivative outputs, and both values must match the
            // reference, so the two ways of calling cannot drift apart.
            bool same = near(plain, expected[k][0], 1e-12) && near(with, expected[k][0], 1e-12);
            for (std::size_t a = 0; a < d; ++a) same = same && near(g[a], expected[k][a + 1], 1e-6);
            // Each mismatch is counted but only the first five are printed, which keeps a broad
            // failure readable.
            if (!same && ++mismatches <= 5) ADD_FAILURE() << "point " << k << ": " << with << " against " << expected[k][0];
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(IntegTableInterp, ExtrapolationCodes)
{
    const double x[] = {0, 1}, v[] = {0, 2};
    INTEG_table line(2, x, 0, nullptr, 0, nullptr, v, "L");
    double slope = 0;
    EXPECT_EQ(line.interp1D(LIN, LIN, 3.0, &slope), 6.0);
    EXPECT_EQ(slope, 2.0);
    // CONSTANT: the method at the clamped input, with the slope of that routine there.
    slope = 0;
    // The input 3 is clamped to the last node, 1, where the line has the value 2. LINEAR
    // extrapolation above went on to 6.
    EXPECT_EQ(line.interp1D(LIN, CONST, 3.0, &slope), 2.0);
    EXPECT_EQ(slope, 2.0);
    // With CONSTANT as the method too, the slope is that of a step function, 0, and not the 2 of
    // the line.
    EXPECT_EQ(line.interp1D(CONST, CONST, -3.0, &slope), 0.0);
    EXPECT_EQ(slope, 0.0);

    // 2-D: CONSTANT clamps each axis on its own; the inside input stays as it is.
    const double y[] = {0, 1, 2}, w[] = {0, 1, 2, 10, 11, 12};  // 10 x + y
    INTEG_table plane(2, x, 3, y, 0, nullptr, w, "P");
    double dx = 0, dy = 0;
    // X is clamped from 4 to 1 and Y stays at 1.5, giving 10 + 1.5 = 11.5. In the next call both
    // inputs are clamped, to X = 0 and Y = 2, which gives 2.
    EXPECT_DOUBLE_EQ(plane.interp2D(LIN, CONST, 4.0, 1.5, &dx, &dy), 11.5);
    EXPECT_DOUBLE_EQ(plane.interp2D(SPL, CONST, -1.0, 7.0, &dx, &dy), 2.0);
    EXPECT_DOUBLE_EQ(plane.interp2D(LIN, LIN, 4.0, 3.0, &dx, &dy), 43.0);
    EXPECT_DOUBLE_EQ(dx, 10.0);
    EXPECT_DOUBLE_EQ(dy, 1.0);

    // 3-D with a descending X read from a file: LINEAR is accepted and equals the ascending copy.
    std::istringstream file("X 2 1 0 Y 2 0 1 Z 2 0 1 V 4 5 6 7 V 0 1 2 3");
    // The file lists X as 1, 0, so its first V block (4 to 7) belongs to X = 1 and the second (0
    // to 3) to X = 0. Both tables therefore hold 4 x + 2 y + z.
    INTEG_table falling;
    std::string error;
    ASSERT_TRUE(falling.readTableASCII_3d("f.txt", &file, error));
    EXPECT_FALSE(falling.m_xAscending);
    const double rising[] = {0, 1, 2, 3, 4, 5, 6, 7};
    INTEG_table up(2, x, 2, x, 2, x, rising, "U");
    // One point inside and two outside on more than one axis. The second, for example, gives 6 - 1
    // + 0.5 = 5.5 from either table.
    for (const auto& p : std::vector<std::vector<double>>{{0.25, 0.5, 0.75}, {1.5, -0.5, 0.5}, {-2, 3, 0}}) {
        EXPECT_DOUBLE_EQ(falling.interp3D(LIN, LIN, p[0], p[1], p[2], nullptr, nullptr, nullptr),
                         up.interp3D(LIN, LIN, p[0], p[1], p[2], nullptr, nullptr, nullptr));
    }
}

// With a single X node, any X input takes that node and the table behaves as a 1-D table in Y,
// with values y squared. No extrapolation report may appear, however far away X is.
TEST(IntegTableInterp, OneNodeAxesTakeTheirNode)
{
    const double x[] = {5}, y[] = {0, 1, 2, 3, 4}, v[] = {0, 1, 4, 9, 16};
    OwnedTable t;
    ASSERT_TRUE(t.table.fillData("T", 1, x, 5, y, 0, nullptr, 5, v));
    for (int method : {LIN, CONST, AKI})
        EXPECT_DOUBLE_EQ(t.table.interp2D(method, method, -20.0, 2.0, nullptr, nullptr), 4.0) << method;
    // Halfway between the Y nodes 2 and 3 the line runs from 4 to 9, hence 6.5 and not the 6.25 of
    // the square.
    EXPECT_DOUBLE_EQ(t.table.interp2D(LIN, LIN, 99.0, 2.5, nullptr, nullptr), 6.5);
    // The history form does not substitute: X lies outside its only node, on an axis that does
    // not rise (its last node is not above its first), so before it.
    int cx = 0, cy = 0;
    EXPECT_DOUBLE_EQ(t.table.interpHist2D(LIN, LIN, 99.0, 2.5, &cx, &cy, nullptr, nullptr), 6.5);
    EXPECT_EQ(cx, INTEG_table::kCellBefore);
    EXPECT_EQ(cy, 2);
    EXPECT_TRUE(t.model.results.empty());
}

TEST(IntegTable2DM, BlendsItsMembersAndExtrapolatesWithTheEndPairs)
{
    // Members at p with values p^2 + p x: V(p, x) between members is linear in p.
    INTEG_table t;
    fill2DM(t, {1, 2, 3});
    const auto member = [](double p, double x) { return p * p + p * x; };
    struct Case {
        double p;
        double low, high;  // the pair used
    };
    // Inputs outside the parameters use the nearest pair with a weight outside 0 to 1: p = 4 with
    // members 2 and 3 has w = 2, so at x = 0.25 the value is 4.5 + 2 * (9.75 - 4.5) = 15. At p = 2
    // the pair is 1 and 2 with w = 1; the value would be the same from members 2 and 3, but the
    // slope d1 is 3.25 instead of 5.25.
    const Case cases[] = {{2.5, 2, 3}, {0.0, 1, 2}, {4.0, 2, 3}, {1.0, 1, 2}, {2.0, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        const double x = 0.25;
        const double w = (c.p - c.low) / (c.high - c.low);
        double d1 = 0, d2 = 0;
        EXPECT_DOUBLE_EQ(t.interp2D(LIN, LIN, c.p, x, &d1, &d2), member(c.low, x) + w * (member(c.high, x) - member(c.low, x)));
        EXPECT_DOUBLE_EQ(d1, (member(c.high, x) - member(c.low, x)) / (c.high - c.low));
        EXPECT_DOUBLE_EQ(d2, c.low + w * (c.high - c.low));  // the blend of the members' slopes
    }
    INTEG_table two;
    fill2DM(two, {1, 2});
    EXPECT_DOUBLE_EQ(two.interp2D(LIN, LIN, 3.0, 0.0, nullptr, nullptr), 7.0);  // 1 + 2 * (4 - 1)

    // One member answers alone; its slope along the parameter is 0.
    INTEG_table one;
    fill2DM(one, {2});
    // Starting values that are neither expected result, so the 0 along the parameter and the
    // member's own slope 2 must both be written.
    double d1 = -1, d2 = -1;
    EXPECT_DOUBLE_EQ(one.interp2D(LIN, LIN, 7.0, 0.5, &d1, &d2), 5.0);
    EXPECT_EQ(d1, 0.0);
    EXPECT_EQ(d2, 2.0);
}

// The calls take the previous cell of each axis, store the new one and return true if it changed
// on at least one axis. The table values are all zero, since only the nodes matter here.
TEST(IntegTableInterp, CellCrossing)
{
    const double x[] = {0, 1, 2}, y[] = {0, 10}, v[6] = {};
    INTEG_table table(3, x, 2, y, 0, nullptr, v, "C");
    // Cell 7 does not exist on either axis, so the checks below fail if the outputs are left
    // untouched.
    int cx = 7, cy = 7;
    // X = 1.5 is in cell 1 and Y = 5 in cell 0, the same as the previous cells passed in, so
    // nothing was crossed, yet both outputs are still filled.
    EXPECT_FALSE(table.cellCrossing2D(1.5, 5.0, 1, &cx, 0, &cy));
    EXPECT_EQ(cx, 1);
    EXPECT_EQ(cy, 0);
    // Only X moves, from cell 1 to cell 0; one changed axis is enough.
    EXPECT_TRUE(table.cellCrossing2D(0.5, 5.0, 1, &cx, 0, &cy));
    EXPECT_EQ(cx, 0);
    // Leaving the axis counts as a crossing: 2.5 is beyond the last node, 2, and the stored cell
    // is the marker for after.
    EXPECT_TRUE(table.cellCrossing1D(2.5, 1, &cx));
    EXPECT_EQ(cx, INTEG_table::kCellAfter);
    int cz = 0;
    EXPECT_TRUE(table.cellCrossing3D(1.0, -1.0, 0.0, 1, &cx, 0, &cy, 0, &cz));
    EXPECT_EQ(cy, INTEG_table::kCellBefore);
    EXPECT_EQ(cz, 0);  // no Z axis: nothing to search
}

}  // namespace
