// The table members of the function library: each wrapper answers what the table operation it
// stands for answers with its fixed method codes, and the print and clear wrappers report 1 or 0.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kernel/INTEG_functions.h"
#include "tables/INTEG_table.h"

namespace {

// DEFAULT makes a table use its own stored methods, which Tables sets to SPLINE, while the other
// three codes name a method outright. DEF and LIN therefore give different answers on the same
// table.
const int DEF = INTEG_table::DEFAULT, LIN = INTEG_table::LINEAR, SPL = INTEG_table::SPLINE, AKI = INTEG_table::AKIMA;

// Tables whose default methods differ from LINEAR, so that a wrapper passing the wrong codes
// answers something else; nodes ascending on every axis.
struct Tables {
    // Builds a one-, a two- and a three-dimensional table over shared axes. The values curve along
    // x, so methods of different kinds disagree between the nodes.
    Tables()
    {
        const double x[] = {0, 1, 2, 3}, y[] = {0, 0.5, 2, 3}, z[] = {0, 1, 3};
        std::vector<double> v1, v2, v3;
        for (double a : x) {
            // Gives 0, 0, 6 and 24 at the nodes. A straight line from x = 1 to x = 2 reads 1.8 at
            // 1.3, while the cubic itself is 0.897 there, which keeps the methods apart.
            v1.push_back(a * a * a - a);
            // The nesting makes the last axis run fastest: the value for nodes ix, iy, iz lands at
            // (ix * 4 + iy) * 3 + iz in v3. For 1, 2, 0 that is element 18, holding 1 * 2 * 0 + 0
            // + 1 = 1. Reordering the loops would attach values to the wrong nodes.
            for (double b : y) {
                v2.push_back(a * a * b + b * b);
                for (double c : z) v3.push_back(a * b * c + c * c + a * a);
            }
        }
        // The counts must agree with the vectors: 4 values, then 4 * 4 = 16, then 4 * 4 * 3 = 48.
        // An axis that a table lacks is given as 0 nodes and a null pointer.
        one.fillData("A", 4, x, 0, nullptr, 0, nullptr, 4, v1.data());
        two.fillData("B", 4, x, 4, y, 0, nullptr, 16, v2.data());
        three.fillData("C", 4, x, 4, y, 3, z, 48, v3.data());
        for (INTEG_table* t : {&one, &two, &three}) t->m_tind = t->m_texd = SPL;
    }
    INTEG_table one, two, three;
};

TEST(IntegFunctionsTables, WrappersForwardWithTheirCodes)
{
    Tables t;
    INTEG_functions library(nullptr);
    // The wrappers write to a, b, c and i, j, k, the direct table calls to p, q, r and u, w, s, so
    // the outputs of both sides can be compared afterwards.
    double a = 0, b = 0, c = 0, p = 0, q = 0, r = 0;
    int i = -1, j = -1, k = -1, u = -1, w = -1, s = -1;
    // The point lies strictly between nodes on all three axes (1 to 2, 2 to 3, 0 to 1). On a node
    // the methods would agree on the stored value and hide a wrong code.
    const double x = 1.3, y = 2.2, z = 0.4;
    // Two calls that must agree. The closures refer to the tables, the library and the output
    // variables by reference, so the cases must not outlive this test's locals.
    struct Case {
        const char* what;
        std::function<double()> wrapper;
        std::function<double()> table;
    };
    // The cellAkima wrappers get indices such as 99 and -5 that fit no cell, yet are paired with
    // the plain Akima call, so the index must not affect their answer. The cellLinear wrappers
    // correspond to a false flag and null outputs. For the inverse, 4.5 lies between the node
    // values 0 and 6.
    const std::vector<Case> cases = {
        {"interp1D", [&] { return library.interp1D(&t.one, AKI, LIN, x, &a); }, [&] { return t.one.interp1D(AKI, LIN, x, &p); }},
        {"interp2D", [&] { return library.interp2D(&t.two, SPL, LIN, x, y, &a, &b); },
         [&] { return t.two.interp2D(SPL, LIN, x, y, &p, &q); }},
        {"interp3D", [&] { return library.interp3D(&t.three, LIN, LIN, x, y, z, &a, &b, &c); },
         [&] { return t.three.interp3D(LIN, LIN, x, y, z, &p, &q, &r); }},
        {"interpd1D", [&] { return library.interpd1D(&t.one, x, &a); }, [&] { return t.one.interp1D(DEF, DEF, x, &p); }},
        {"interpd2D", [&] { return library.interpd2D(&t.two, x, y, &a, &b); },
         [&] { return t.two.interp2D(DEF, DEF, x, y, &p, &q); }},
        {"interpd3D", [&] { return library.interpd3D(&t.three, x, y, z, &a, &b, &c); },
         [&] { return t.three.interp3D(DEF, DEF, x, y, z, &p, &q, &r); }},
        {"interpHist1D", [&] { return library.interpHist1D(&t.one, LIN, LIN, x, &i, &a); },
         [&] { return t.one.interpHist1D(LIN, LIN, x, &u, &p); }},
        {"interpHist2D", [&] { return library.interpHist2D(&t.two, AKI, AKI, x, y, &i, &j, &a, &b); },
         [&] { return t.two.interpHist2D(AKI, AKI, x, y, &u, &w, &p, &q); }},
        {"interpHist3D", [&] { return library.interpHist3D(&t.three, SPL, SPL, x, y, z, &i, &j, &k, &a, &b, &c); },
         [&] { return t.three.interpHist3D(SPL, SPL, x, y, z, &u, &w, &s, &p, &q, &r); }},
        {"interpHistd1D", [&] { return library.interpHistd1D(&t.one, x, &i, &a); },
         [&] { return t.one.interpHist1D(DEF, DEF, x, &u, &p); }},
        {"interpHistd2D", [&] { return library.interpHistd2D(&t.two, x, y, &i, &j, &a, &b); },
         [&] { return t.two.interpHist2D(DEF, DEF, x, y, &u, &w, &p, &q); }},
        {"interpHistd3D", [&] { return library.interpHistd3D(&t.three, x, y, z, &i, &j, &k, &a, &b, &c); },
         [&] { return t.three.interpHist3D(DEF, DEF, x, y, z, &u, &w, &s, &p, &q, &r); }},
        {"linearInterp1D", [&] { return library.linearInterp1D(&t.one, x); },
         [&] { return t.one.interp1D(LIN, LIN, x, nullptr); }},
        {"linearInterp2D", [&] { return library.linearInterp2D(&t.two, x, y); },
         [&] { return t.two.interp2D(LIN, LIN, x, y, nullptr, nullptr); }},
        {"linearInterp3D", [&] { return library.linearInterp3D(&t.three, x, y, z); },
         [&] { return t.three.interp3D(LIN, LIN, x, y, z, nullptr, nullptr, nullptr); }},
        {"linearInterpHist1D", [&] { return library.linearInterpHist1D(&t.one, x, &i); },
         [&] { return t.one.interpHist1D(LIN, LIN, x, &u, nullptr); }},
        {"linearInterpHist2D", [&] { return library.linearInterpHist2D(&t.two, x, y, &i, &j); },
         [&] { return t.two.interpHist2D(LIN, LIN, x, y, &u, &w, nullptr, nullptr); }},
        {"linearInterpHist3D", [&] { return library.linearInterpHist3D(&t.three, x, y, z, &i, &j, &k); },
         [&] { return t.three.interpHist3D(LIN, LIN, x, y, z, &u, &w, &s, nullptr, nullptr, nullptr); }},
        {"akimaInterp1D", [&] { return library.akimaInterp1D(&t.one, x); }, [&] { return t.one.interp1D(AKI, AKI, x, nullptr); }},
        {"akimaInterp2D", [&] { return library.akimaInterp2D(&t.two, x, y); },
         [&] { return t.two.interp2D(AKI, AKI, x, y, nullptr, nullptr); }},
        {"splineInterp1D", [&] { return library.splineInterp1D(&t.one, x); },
         [&] { return t.one.interp1D(SPL, SPL, x, nullptr); }},
        {"splineInterp2D", [&] { return library.splineInterp2D(&t.two, x, y); },
         [&] { return t.two.interp2D(SPL, SPL, x, y, nullptr, nullptr); }},
        {"invSplineInterp1D", [&] { return library.invSplineInterp1D(&t.one, 4.5); },
         [&] { return t.one.invInterp1D(SPL, SPL, 4.5); }},
        {"cellLinearInterp1D", [&] { return library.cellLinearInterp1D(&t.one, x, 2); },
         [&] { return t.one.cellLinearInterp1D(x, 2, false, nullptr); }},
        {"cellLinearInterp2D", [&] { return library.cellLinearInterp2D(&t.two, x, y, 1, 2); },
         [&] { return t.two.cellLinearInterp2D(x, y, 1, 2, false, nullptr, nullptr); }},
        {"cellLinearInterp3D", [&] { return library.cellLinearInterp3D(&t.three, x, y, z, 1, 2, 0); },
         [&] { return t.three.cellLinearInterp3D(x, y, z, 1, 2, 0, false, nullptr, nullptr, nullptr); }},
        {"cellAkimaInterp1D", [&] { return library.cellAkimaInterp1D(&t.one, x, 99); },
         [&] { return t.one.interp1D(AKI, AKI, x, nullptr); }},
        {"cellAkimaInterp2D", [&] { return library.cellAkimaInterp2D(&t.two, x, y, -5, 7); },
         [&] { return t.two.interp2D(AKI, AKI, x, y, nullptr, nullptr); }},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.what);
        // Both sides start from the same mark: an output that neither side writes stays equal at
        // -1, and one that a single side writes shows up as a difference. Without the reset,
        // values left by the previous case could pass as results of this one.
        a = b = c = p = q = r = -1;
        i = j = k = u = w = s = -1;
        const double got = entry.wrapper();
        // Exact equality holds because both sides run the same operation on the same input; no
        // rounding difference is expected.
        EXPECT_EQ(got, entry.table());
        EXPECT_EQ(a, p);
        EXPECT_EQ(b, q);
        EXPECT_EQ(c, r);
        EXPECT_EQ(i, u);
        EXPECT_EQ(j, w);
        EXPECT_EQ(k, s);
    }
    // The forms with derivative outputs take the defaults, not LINEAR: the two differ here.
    EXPECT_NE(library.interpd1D(&t.one, x, nullptr), library.linearInterp1D(&t.one, x));

    // Starts at 7 so that the 2 must come from the call: 2.5 lies between nodes 2 and 3, which is
    // cell 2 counted from zero, while cell 0 was given.
    int moved = 7;
    EXPECT_TRUE(library.cellCrossing1D(&t.one, 2.5, 0, &moved));
    EXPECT_EQ(moved, 2);
    int mx = 0, my = 0, mz = 0;
    // 1.5 and 2.5 already lie in the given cells 1 and 2, so no crossing is reported.
    EXPECT_FALSE(library.cellCrossing2D(&t.two, 1.5, 2.5, 1, &mx, 2, &my));
    // x and y stay in their cells, and z alone causes the crossing: 5.0 is beyond the last node,
    // 3.
    EXPECT_TRUE(library.cellCrossing3D(&t.three, 1.5, 2.5, 5.0, 1, &mx, 2, &my, 1, &mz));
    EXPECT_EQ(mz, INTEG_table::kCellAfter);
}

TEST(IntegFunctionsTables, OnePointAkimaPrintingAndClearing)
{
    INTEG_functions library(nullptr);
    const double node[] = {2.0}, value[] = {5.5};
    INTEG_table single(1, node, 0, nullptr, 0, nullptr, value, "P");
    // With a single node there is nothing to interpolate, so points before, on and after it all
    // get its value.
    for (double x : {-100.0, 2.0, 7.25}) EXPECT_EQ(library.cellAkimaInterp1D(&single, x, 0), 5.5);

    EXPECT_EQ(library.printTable1D(&single, 1), 1);
    // A one-dimensional table is refused by the two-dimensional print, and below an empty table is
    // refused by the three-dimensional one.
    EXPECT_EQ(library.printTable2D(&single, 2), 0);
    INTEG_table empty;
    EXPECT_EQ(library.printTable3D(&empty, 1), 0);

    // Every dimension's clear is the same reset, and keeps the name.
    for (int (INTEG_functions::*clear)(INTEG_table*) :
         {&INTEG_functions::clearTable1D, &INTEG_functions::clearTable2D, &INTEG_functions::clearTable3D}) {
        // Built anew for each pass, because the clear of the previous pass would leave nothing to
        // reset.
        INTEG_table table(1, node, 0, nullptr, 0, nullptr, value, "P");
        EXPECT_EQ((library.*clear)(&table), 1);
        EXPECT_EQ(table.dimension(), 0);
        EXPECT_EQ(table.m_name, "P");
    }
}

}  // namespace
