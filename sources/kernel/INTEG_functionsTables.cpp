// The table members of the function library.
#include <cstdint>

#include "kernel/INTEG_functions.h"
#include "tables/INTEG_table.h"

// Forwards the library's table calls to the table object, which does the numerical work. The
// general interpolation members pass on the caller's im and em, while most others fix the method
// by a constant of INTEG_table or by the table member they call. The short forms pass nullptr
// where the general ones take output pointers. Apart from the copy, nothing here tests the table
// pointer, so t must point to a live table. Interpolation results return unchanged; the bool
// results of printing and clearing become 1 or 0.
void INTEG_functions::tablecopy(unsigned long long count, INTEG_table* to, INTEG_table* from)
{
    if (to == nullptr || from == nullptr) return;
    // Only the low 32 bits of count are used, read as a signed number: 5 copies five tables, while
    // 2^32 gives 0 and copies none. A negative n also ends the loop at once.
    const auto n = static_cast<std::int32_t>(static_cast<std::uint32_t>(count));
    // Copies in ascending order with the table's own assignment. If both ranges overlap in one
    // array, to must come before from, or tables would be overwritten before they are copied.
    for (std::int32_t i = 0; i < n; ++i) to[i] = from[i];
}

// --- interpolation ------------------------------------------------------------------------------

double INTEG_functions::interp1D(INTEG_table* t, int im, int em, double x, double* dx)
{
    return t->interp1D(im, em, x, dx);
}

double INTEG_functions::interp2D(INTEG_table* t, int im, int em, double x, double y, double* dx, double* dy)
{
    return t->interp2D(im, em, x, y, dx, dy);
}

double INTEG_functions::interp3D(INTEG_table* t, int im, int em, double x, double y, double z, double* dx,
                                 double* dy, double* dz)
{
    return t->interp3D(im, em, x, y, z, dx, dy, dz);
}

// The same table call as interp1D(), with DEFAULT for both im and em; dx is still passed on.
double INTEG_functions::interpd1D(INTEG_table* t, double x, double* dx)
{
    return t->interp1D(INTEG_table::DEFAULT, INTEG_table::DEFAULT, x, dx);
}

double INTEG_functions::interpd2D(INTEG_table* t, double x, double y, double* dx, double* dy)
{
    return t->interp2D(INTEG_table::DEFAULT, INTEG_table::DEFAULT, x, y, dx, dy);
}

double INTEG_functions::interpd3D(INTEG_table* t, double x, double y, double z, double* dx, double* dy,
                                  double* dz)
{
    return t->interp3D(INTEG_table::DEFAULT, INTEG_table::DEFAULT, x, y, z, dx, dy, dz);
}

// cx is handed on as a pointer, so the table works on the caller's own variable, which must live
// through the call.
double INTEG_functions::interpHist1D(INTEG_table* t, int im, int em, double x, int* cx, double* dx)
{
    return t->interpHist1D(im, em, x, cx, dx);
}

double INTEG_functions::interpHist2D(INTEG_table* t, int im, int em, double x, double y, int* cx, int* cy,
                                     double* dx, double* dy)
{
    return t->interpHist2D(im, em, x, y, cx, cy, dx, dy);
}

double INTEG_functions::interpHist3D(INTEG_table* t, int im, int em, double x, double y, double z, int* cx,
                                     int* cy, int* cz, double* dx, double* dy, double* dz)
{
    return t->interpHist3D(im, em, x, y, z, cx, cy, cz, dx, dy, dz);
}

// Fixes im and em to DEFAULT but still passes on the caller's cx, which interpd1D() does not take.
double INTEG_functions::interpHistd1D(INTEG_table* t, double x, int* cx, double* dx)
{
    return t->interpHist1D(INTEG_table::DEFAULT, INTEG_table::DEFAULT, x, cx, dx);
}

double INTEG_functions::interpHistd2D(INTEG_table* t, double x, double y, int* cx, int* cy, double* dx,
                                      double* dy)
{
    return t->interpHist2D(INTEG_table::DEFAULT, INTEG_table::DEFAULT, x, y, cx, cy, dx, dy);
}

double INTEG_functions::interpHistd3D(INTEG_table* t, double x, double y, double z, int* cx, int* cy, int* cz,
                                      double* dx, double* dy, double* dz)
{
    return t->interpHist3D(INTEG_table::DEFAULT, INTEG_table::DEFAULT, x, y, z, cx, cy, cz, dx, dy, dz);
}

// Calls the table's dedicated linear routine, as linearInterp2D() does. The 3D member goes through
// interp3D() with LINEAR instead, so a change to linear interpolation has to consider both paths.
double INTEG_functions::linearInterp1D(INTEG_table* t, double x)
{
    return t->interpLinear1D(x);
}

double INTEG_functions::linearInterp2D(INTEG_table* t, double x, double y)
{
    return t->interpLinear2D(x, y);
}

double INTEG_functions::linearInterp3D(INTEG_table* t, double x, double y, double z)
{
    return t->interp3D(INTEG_table::LINEAR, INTEG_table::LINEAR, x, y, z, nullptr, nullptr, nullptr);
}

// Keeps the caller's cx but passes nullptr for dx. Code that needs dx too can call interpHist1D()
// with LINEAR for im and em.
double INTEG_functions::linearInterpHist1D(INTEG_table* t, double x, int* cx)
{
    return t->interpHist1D(INTEG_table::LINEAR, INTEG_table::LINEAR, x, cx, nullptr);
}

double INTEG_functions::linearInterpHist2D(INTEG_table* t, double x, double y, int* cx, int* cy)
{
    return t->interpHist2D(INTEG_table::LINEAR, INTEG_table::LINEAR, x, y, cx, cy, nullptr, nullptr);
}

double INTEG_functions::linearInterpHist3D(INTEG_table* t, double x, double y, double z, int* cx, int* cy,
                                           int* cz)
{
    return t->interpHist3D(INTEG_table::LINEAR, INTEG_table::LINEAR, x, y, z, cx, cy, cz, nullptr, nullptr,
                           nullptr);
}

// Gives the value alone, with nullptr in the place of dx; interp1D() with AKIMA for im and em is
// the same call with dx available.
double INTEG_functions::akimaInterp1D(INTEG_table* t, double x)
{
    return t->interp1D(INTEG_table::AKIMA, INTEG_table::AKIMA, x, nullptr);
}

double INTEG_functions::akimaInterp2D(INTEG_table* t, double x, double y)
{
    return t->interp2D(INTEG_table::AKIMA, INTEG_table::AKIMA, x, y, nullptr, nullptr);
}

double INTEG_functions::splineInterp1D(INTEG_table* t, double x)
{
    return t->interp1D(INTEG_table::SPLINE, INTEG_table::SPLINE, x, nullptr);
}

double INTEG_functions::splineInterp2D(INTEG_table* t, double x, double y)
{
    return t->interp2D(INTEG_table::SPLINE, INTEG_table::SPLINE, x, y, nullptr, nullptr);
}

// The argument is a y, not an x: this asks the table for the inverse, with SPLINE in both places.
double INTEG_functions::invSplineInterp1D(INTEG_table* t, double y)
{
    return t->invInterp1D(INTEG_table::SPLINE, INTEG_table::SPLINE, y);
}

// cx goes in by value, so nothing comes back through it, unlike the pointer of
// linearInterpHist1D(). A new value can be asked for with cellCrossing1D().
double INTEG_functions::cellLinearInterp1D(INTEG_table* t, double x, int cx)
{
    return t->cellLinearInterp1D(x, cx, false, nullptr);
}

double INTEG_functions::cellLinearInterp2D(INTEG_table* t, double x, double y, int cx, int cy)
{
    return t->cellLinearInterp2D(x, y, cx, cy, false, nullptr, nullptr);
}

double INTEG_functions::cellLinearInterp3D(INTEG_table* t, double x, double y, double z, int cx, int cy, int cz)
{
    return t->cellLinearInterp3D(x, y, z, cx, cy, cz, false, nullptr, nullptr, nullptr);
}

// Takes the same arguments as cellLinearInterp1D() and fixes the same false and nullptr; only the
// table routine differs.
double INTEG_functions::cellAkimaInterp1D(INTEG_table* t, double x, int cx)
{
    return t->cellAkimaInterp1D(x, cx, false, nullptr);
}

double INTEG_functions::cellAkimaInterp2D(INTEG_table* t, double x, double y, int cx, int cy)
{
    return t->cellAkimaInterp2D(x, y, cx, cy, false, nullptr, nullptr);
}

// The bool is the table's own answer, and newCx is handed on without a null test.
bool INTEG_functions::cellCrossing1D(INTEG_table* t, double x, int cx, int* newCx)
{
    return t->cellCrossing1D(x, cx, newCx);
}

bool INTEG_functions::cellCrossing2D(INTEG_table* t, double x, double y, int cx, int* newCx, int cy, int* newCy)
{
    return t->cellCrossing2D(x, y, cx, newCx, cy, newCy);
}

// Old and new values alternate in the list: cx, newCx, cy, newCy, cz, newCz. The coordinates come
// first, all three together.
bool INTEG_functions::cellCrossing3D(INTEG_table* t, double x, double y, double z, int cx, int* newCx, int cy,
                                     int* newCy, int cz, int* newCz)
{
    return t->cellCrossing3D(x, y, z, cx, newCx, cy, newCy, cz, newCz);
}

// --- printing and clearing ----------------------------------------------------------------------

int INTEG_functions::printTable1D(INTEG_table* t, int level)
{
    // Gives 1 for true and 0 for false, like the other printing and clearing members; level is
    // passed on unchecked.
    return t->print1D(level) ? 1 : 0;
}

int INTEG_functions::printTable2D(INTEG_table* t, int level)
{
    return t->print2D(level) ? 1 : 0;
}

int INTEG_functions::printTable3D(INTEG_table* t, int level)
{
    return t->print3D(level) ? 1 : 0;
}

int INTEG_functions::clearTable1D(INTEG_table* t)
{
    // clear() takes no dimension, which is why the 2D and 3D entries can call this one. The false
    // is therefore fixed here for all three.
    return t->clear(false) ? 1 : 0;
}

int INTEG_functions::clearTable2D(INTEG_table* t)
{
    return clearTable1D(t);
}

int INTEG_functions::clearTable3D(INTEG_table* t)
{
    return clearTable1D(t);
}
