// What the 2-D engine tables share, for the cubic and the bilinear method alike: the status
// codes of an extrapolation and of a physical-range violation, the keep-cell mode, the
// preparation's refusals, grids too small or with repeated axis values, and the two cursors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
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

using Entry = Call (Table2D::*)(double, double);
struct NamedEntry {
    const char* name;
    Entry entry;
};
const NamedEntry kEntries[] = {
    {"J00014P", &Table2D::akimaFirst},
    {"J00024P", &Table2D::akimaSecond},
    {"J00015", &Table2D::linearFirst},
    {"J00025", &Table2D::linearSecond},
};

const std::vector<double> kAxis = {0.0, 1.0, 2.0, 3.0, 4.0};

double plane(double p1, double p2) { return 1.0 + 2.0 * p1 + 3.0 * p2; }

struct CodeCase {
    double p1, p2;
    std::int32_t iok;
};

TEST(Grid2DCodes, ExtrapolationBySide)
{
    // Sides of (P1, P2) on the grid 0 ... 4 × 0 ... 4.
    const CodeCase cases[] = {
        {2.5, 1.5, 0}, {6.0, 2.0, 1}, {6.0, 7.0, 2},  {2.0, 7.0, 3}, {-3.0, 7.0, 4},
        {-3.0, 2.0, 5}, {-3.0, -2.0, 6}, {2.0, -2.0, 7}, {6.0, -2.0, 8},
    };
    const std::vector<double> v = gridValues(kAxis, kAxis, plane);
    for (const NamedEntry& e : kEntries) {
        for (const CodeCase& c : cases) {
            SCOPED_TRACE(std::string(e.name) + " at " + std::to_string(c.p1) + ", " + std::to_string(c.p2));
            Table2D table(kAxis, kAxis, v, -1e9, 1e9, -1e9, 1e9);
            const Call call = (table.*e.entry)(c.p1, c.p2);
            EXPECT_EQ(call.iok, c.iok);
            EXPECT_EQ(call.lintab != 0, c.iok == 0);
            EXPECT_EQ(call.lindom != 0, c.iok == 0);
            // Both methods continue a plane exactly.
            EXPECT_NEAR(call.value, plane(c.p1, c.p2), 1e-12);
            EXPECT_NEAR(call.d1, 2.0, 1e-12);
            EXPECT_NEAR(call.d2, 3.0, 1e-12);
        }
    }
}

TEST(Grid2DCodes, PhysicalRangeBySide)
{
    // Inside the grid, against the physical bounds [1, 3] on both axes: the codes go round the
    // other way than the extrapolation codes.
    const CodeCase cases[] = {
        {2.0, 2.0, 0}, {2.0, 3.5, 1}, {3.5, 3.5, 2}, {3.5, 2.0, 3}, {3.5, 0.5, 4},
        {2.0, 0.5, 5}, {0.5, 0.5, 6}, {0.5, 2.0, 7}, {0.5, 3.5, 8}, {3.0, 1.0, 0},
    };
    const std::vector<double> v = gridValues(kAxis, kAxis, plane);
    for (const NamedEntry& e : kEntries) {
        for (const CodeCase& c : cases) {
            SCOPED_TRACE(std::string(e.name) + " at " + std::to_string(c.p1) + ", " + std::to_string(c.p2));
            Table2D table(kAxis, kAxis, v, 1.0, 3.0, 1.0, 3.0);
            const Call call = (table.*e.entry)(c.p1, c.p2);
            EXPECT_EQ(call.iok, c.iok);
            EXPECT_NE(call.lintab, 0);
            EXPECT_EQ(call.lindom != 0, c.iok == 0);
            EXPECT_NEAR(call.value, plane(c.p1, c.p2), 1e-12);
        }
    }
}

TEST(Grid2DCodes, KeepCellModeOnTheFirstCursor)
{
    const std::vector<double> v = gridValues(kAxis, kAxis, [](double p1, double p2) { return p1 * p2; });
    // The cubic routine continues the tangent plane it stored and reports nothing.
    {
        Table2D table(kAxis, kAxis, v, -1e9, 1e9, -1e9, 1e9);
        const Call outside = table.akimaFirst(2.0, 6.0);
        ASSERT_EQ(outside.iok, 3);
        Switches keep(true, true, true);
        testing::internal::CaptureStdout();
        for (double p1 : {-5.0, 1.5, 9.0}) {
            SCOPED_TRACE(p1);
            const Call c = table.akimaFirst(p1, 0.5);
            EXPECT_EQ(c.iok, 0);
            EXPECT_NE(c.lintab, 0);
            EXPECT_NE(c.lindom, 0);
            EXPECT_NEAR(c.value, outside.value + (p1 - 2.0) * outside.d1 + (0.5 - 6.0) * outside.d2, 1e-12);
            EXPECT_EQ(c.d1, outside.d1);
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // The second cursor does not keep its cell.
        EXPECT_EQ(table.akimaSecond(1.5, 0.5).iok, 0);
    }
    // The bilinear routine keeps its stored cell and raw indices: the same code again, LINTAB
    // cleared, LINDOM left alone.
    {
        Table2D table(kAxis, kAxis, v, -1e9, 1e9, -1e9, 1e9);
        ASSERT_EQ(table.linearFirst(2.5, 6.0).iok, 3);
        Switches keep(false, true, false);
        const Call c = table.linearFirst(0.5, 0.5);
        EXPECT_EQ(c.iok, 3);
        EXPECT_EQ(c.lintab, 0);
        EXPECT_NE(c.lindom, 0);
        // The cell [3, 4] on the second axis and [2, 3] on the first: z = p1·p2 there too.
        EXPECT_NEAR(c.value, 0.25, 1e-12);
        EXPECT_EQ(table.linearSecond(0.5, 0.5).iok, 0);
    }
}

TEST(Grid2DCursors, TheCubicReusesItsPatchTheBilinearRecomputes)
{
    const std::vector<double> v = gridValues(kAxis, kAxis, [](double p1, double p2) { return std::sin(p1) * p2; });
    Table2D table(kAxis, kAxis, v, -1e9, 1e9, -1e9, 1e9);
    const Call first = table.akimaFirst(0.5, 0.5), second = table.akimaSecond(3.5, 3.5);
    const std::int32_t firstState = table.itab[6], secondState = table.itab[5];
    table.at(firstState) += 100.0;   // p00 of the first cursor's cell
    table.at(secondState) += 200.0;  // and of the second's
    EXPECT_NEAR(table.akimaFirst(0.75, 0.25).value - 100.0, table.akimaSecond(0.75, 0.25).value, 1e-12);
    EXPECT_NEAR(table.akimaFirst(0.5, 0.5).value, first.value + 100.0, 1e-12);
    EXPECT_DOUBLE_EQ(table.akimaSecond(3.5, 3.5).value, second.value);  // moved away and back: fresh

    Table2D linear(kAxis, kAxis, v, -1e9, 1e9, -1e9, 1e9);
    const Call once = linear.linearFirst(0.5, 0.5);
    linear.at(linear.itab[6]) += 100.0;
    EXPECT_DOUBLE_EQ(linear.linearFirst(0.5, 0.5).value, once.value);
}

struct PreparationCase {
    std::size_t n1, n2;
    bool akima;
    std::int32_t iok;     // after the call: the evaluation's code replaces the preparation's
    const char* message;  // printed by the preparation with both switches on, or ""
};

TEST(Grid2DPreparation, SmallGridsAreRefused)
{
    const PreparationCase cases[] = {
        {4, 6, true, 0, "NOMBRE D'ORDONNEES INFERIEUR A 5"},
        {6, 4, true, 0, "NOMBRE D'ABSCISSES INFERIEUR A 5"},
        {3, 3, true, 0, "NOMBRE D'ABSCISSES INFERIEUR A 5"},
        {5, 5, true, 0, ""},
        {1, 3, false, 2, ""},
        {3, 1, false, 1, ""},
        {2, 2, false, 0, ""},
    };
    for (const PreparationCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.n1) + "x" + std::to_string(c.n2) + (c.akima ? " cubic" : " bilinear"));
        std::vector<double> a1, a2;
        for (std::size_t k = 0; k < c.n1; ++k) a1.push_back(static_cast<double>(k));
        for (std::size_t k = 0; k < c.n2; ++k) a2.push_back(static_cast<double>(k));
        Table2D table(a1, a2, gridValues(a1, a2, plane), -1e9, 1e9, -1e9, 1e9);
        Switches switches(true, false, true);
        testing::internal::CaptureStdout();
        const double p1 = a1.back() / 2.0 + 0.25, p2 = a2.back() / 2.0 + 0.25;
        const Call call = c.akima ? table.akimaFirst(p1, p2) : table.linearFirst(p1, p2);
        const std::string printed = testing::internal::GetCapturedStdout();
        const bool refused = *c.message != '\0' || c.iok != 0;
        EXPECT_EQ(call.iok, c.iok);
        EXPECT_EQ(call.lintab != 0, !refused);
        EXPECT_EQ(call.lindom != 0, !refused);
        const bool ordinates = std::strstr(c.message, "ORDONNEES") != nullptr;
        EXPECT_EQ(printed, *c.message ? eng::messageBlock("DTANSC", ordinates ? 2 : 1, c.message, ordinates ? 2 : 1) : "");
        if (c.iok == 0) {
            EXPECT_NEAR(call.value, plane(p1, p2), 1e-12);
        }
    }
}

// Grids that the methods cannot evaluate: one or two values on an axis (the cubic's border
// rule needs three), repeated or falling axis values, no values at all, and a NaN point. No
// entry reads outside the caller's arrays (the sanitizer build checks it); each answers the
// first value with no slope and refuses through IOK and the flags, or evaluates normally.
struct DegenerateCase {
    const char* what;
    std::vector<double> a1, a2;
    std::int32_t akimaCode, linearCode;  // the status inside the grid; -1: a normal evaluation
};

TEST(Grid2DPreparation, DegenerateGridsAreRefusedWithoutReadingOutOfRange)
{
    const std::vector<double> five = {0, 1, 2, 3, 4}, one = {2}, two = {1, 2};
    const DegenerateCase cases[] = {
        {"1x1", one, one, 1, 1},
        {"1x5", one, five, 2, 2},
        {"5x1", five, one, 1, 1},
        {"2x5", two, five, 2, -1},
        {"5x2", five, two, 1, -1},
        {"2x2", two, two, 1, -1},
        {"repeated second-axis value", five, {0, 1, 1, 2, 3}, 1, -1},
        {"repeated first-axis value", {0, 1, 2, 2, 3}, five, 2, -1},
        {"falling first axis", {4, 3, 2, 1, 0}, five, 2, 2},
        {"no values", {}, {}, 1, 1},
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const DegenerateCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<double> v = gridValues(c.a1, c.a2, [](double p1, double p2) { return 5.0 + p1 - p2; });
        const double firstValue = v.empty() ? 0.0 : v.front();
        const std::pair<double, double> points[] = {{1.5, 1.5}, {2.5, 0.5}, {-7.0, 9.0}, {9.0, -7.0}, {nan, 1.0}, {1.0, nan}};
        for (const NamedEntry& e : kEntries) {
            const bool akima = e.entry == &Table2D::akimaFirst || e.entry == &Table2D::akimaSecond;
            const std::int32_t code = akima ? c.akimaCode : c.linearCode;
            Table2D table(c.a1, c.a2, v, -1e9, 1e9, -1e9, 1e9);
            for (const auto& p : points) {
                SCOPED_TRACE(std::string(e.name) + " at " + std::to_string(p.first) + ", " + std::to_string(p.second));
                const Call call = (table.*e.entry)(p.first, p.second);
                const bool finitePoint = !std::isnan(p.first) && !std::isnan(p.second);
                if (code > 0) {
                    EXPECT_EQ(call.iok, code);
                    EXPECT_EQ(call.value, firstValue);
                    EXPECT_EQ(call.d1, 0.0);
                    EXPECT_EQ(call.d2, 0.0);
                    EXPECT_EQ(call.lintab, 0);
                    EXPECT_EQ(call.lindom, 0);
                } else if (finitePoint) {
                    EXPECT_TRUE(std::isfinite(call.value));
                }
            }
            const auto n1 = static_cast<std::int32_t>(c.a1.size()), n2 = static_cast<std::int32_t>(c.a2.size());
            const double p1 = 1.5, p2 = 1.5;
            double d1 = 1.0, d2 = 1.0;
            const double raw = akima ? AKIMAMETHODP2(c.a1.data(), c.a2.data(), &n1, &n2, v.data(), &p1, &p2, &d1, &d2)
                                     : LINEAMETHODP2(c.a1.data(), c.a2.data(), &n1, &n2, v.data(), &p1, &p2, &d1, &d2);
            if (code > 0) {
                EXPECT_EQ(raw, firstValue);
                EXPECT_EQ(d1, 0.0);
                EXPECT_EQ(d2, 0.0);
            } else {
                EXPECT_TRUE(std::isfinite(raw));
            }
        }
    }
}

TEST(Grid2DCursors, TheSecondCursorRoutineNamesItselfDummy)
{
    const std::vector<double> v = gridValues(kAxis, kAxis, plane);
    for (std::int64_t length : {12, 5, 20}) {
        SCOPED_TRACE(length);
        Table2D table(kAxis, kAxis, v, -1e9, 1e9, -1e9, 1e9);
        char name[24];
        std::memset(name, '#', sizeof name);
        double p1 = 1.0, p2 = 1.0, z = 0.0, d1 = 0.0, d2 = 0.0;
        std::int32_t lintab = -1, lindom = -1, iok = 0;
        J00024P(&p1, &p2, &z, &d1, &d2, &lintab, &lindom, &iok, name, length, table.itab, &table.L, table.lflag,
                table.tab.data());
        const std::size_t written = static_cast<std::size_t>(std::min<std::int64_t>(length, 12));
        EXPECT_EQ(std::string(name, written), std::string("dummy       ").substr(0, written));
        EXPECT_EQ(std::string(name + written, sizeof name - written), std::string(sizeof name - written, '#'));
    }
}

}  // namespace
