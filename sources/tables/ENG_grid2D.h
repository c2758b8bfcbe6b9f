#pragma once
// What the two-dimensional engine tables share (cubic and bilinear): the grid seen by the
// methods, the cursors, the status codes of the two code tables, and the flow of the three
// kinds of entry (first cursor, second cursor, raw arrays), written once for both methods.
//
// The methods work in their own frame: abscissae x = the second axis (nx = N2), ordinates y =
// the first axis (ny = N1), values z(i, j) with the abscissa index fastest, which is the value
// layout of TAB. So ∂z/∂x is the derivative along P2 and ∂z/∂y the one along P1.
//
// A method is a type with two static functions:
//   prepare(grid, cursor, lintab, lindom, status): prepares the first cursor or refuses the grid;
//   evaluate(grid, x, y, cursor, keepCell, lintab, inside, status, result): sets the status
//     (0 inside), clears lintab and inside on an extrapolation, updates the cursor.
#include <algorithm>
#include <cstdint>

#include "tables/ENG_conventions.h"

namespace eng {

// Number of reals in a cursor's cell state.
constexpr int kCellState = 18;

struct Grid2D {
    const double* x;
    std::int32_t nx;
    const double* y;
    std::int32_t ny;
    const double* z;

    double X(std::int32_t i) const { return x[i - 1]; }
    double Y(std::int32_t j) const { return y[j - 1]; }
    double Z(std::int32_t i, std::int32_t j) const { return z[(i - 1) + static_cast<std::int64_t>(nx) * (j - 1)]; }
};

// Cell indices along x (the second axis) and y (the first axis) and the cell state.
struct Cursor2D {
    std::int32_t* i;
    std::int32_t* j;
    double* state;
};

struct Result2D {
    double z = 0.0;
    double dzdx = 0.0;
    double dzdy = 0.0;
};

// Where a coordinate lies against an interval.
enum class Side { below = 0, inside = 1, above = 2 };

// The extrapolation code for the sides of the first axis (P1) and the second axis (P2); 0 when
// both are inside.
std::int32_t extrapolationCode(Side first, Side second);

// The 60-character message of an extrapolation code (1 to 8).
const char* extrapolationText(std::int32_t code);

// True when the n values strictly increase.
bool strictlyIncreasing(const double* values, std::int32_t n);

// The answer of a grid that cannot be evaluated: the first value (0 without values), no
// slope, status 1 (abscissae) or 2 (ordinates), lintab and inside cleared.
void refuseGrid(const Grid2D& grid, std::int32_t status, std::int32_t& lintab, bool& inside, std::int32_t& outStatus,
                Result2D& result);

// After an evaluation of a J routine: a point inside the grid is compared with the physical
// bounds in TAB(L-3) ... TAB(L) and a violation sets its code and clears LINDOM; a point
// outside the grid clears LINDOM.
void checkPhysicalRange2D(bool inside, double p1, double p2, std::int32_t L, const double* TAB, std::int32_t& lindom,
                          std::int32_t& status);

// ITAB(4) ... ITAB(7): the positions of the second axis, the values and the two cell states.
void writePositions2D(std::int32_t* ITAB);

inline Grid2D callerGrid(const std::int32_t* ITAB, const double* TAB)
{
    return Grid2D{TAB + ITAB[3] - 1, ITAB[7], TAB, ITAB[0], TAB + ITAB[4] - 1};
}
inline Cursor2D firstCursor(std::int32_t* ITAB, double* TAB) { return Cursor2D{&ITAB[9], &ITAB[2], TAB + ITAB[6] - 1}; }
inline Cursor2D secondCursor(std::int32_t* ITAB, double* TAB) { return Cursor2D{&ITAB[8], &ITAB[1], TAB + ITAB[5] - 1}; }

template <class Method>
void prepareCallerGrid(std::int32_t* ITAB, std::int32_t* LINTAB, std::int32_t* LINDOM, std::int32_t* IOK,
                       std::int32_t* LFLAG, double* TAB)
{
    writePositions2D(ITAB);
    Method::prepare(callerGrid(ITAB, TAB), firstCursor(ITAB, TAB), *LINTAB, *LINDOM, *IOK);
    LFLAG[1] = kFalse;
}

// J00014P and J00015: the first cursor, with the keep-cell switch.
template <class Method>
void firstCursorEntry(const double* P1, const double* P2, double* Z, double* DZDP1, double* DZDP2,
                      std::int32_t* LINTAB, std::int32_t* LINDOM, std::int32_t* IOK, std::int32_t* ITAB,
                      const std::int32_t* L, std::int32_t* LFLAG, double* TAB)
{
    if (isTrue(LFLAG[1])) prepareCallerGrid<Method>(ITAB, LINTAB, LINDOM, IOK, LFLAG, TAB);
    const bool keepCell = keepCellSwitch();
    bool inside = true;
    Result2D r;
    Method::evaluate(callerGrid(ITAB, TAB), *P2, *P1, firstCursor(ITAB, TAB), keepCell, *LINTAB, inside, *IOK, r);
    *Z = r.z;
    *DZDP1 = r.dzdy;
    *DZDP2 = r.dzdx;
    if (!keepCell) checkPhysicalRange2D(inside, *P1, *P2, *L, TAB, *LINDOM, *IOK);
}

// J00024P and J00025: the second cursor, copied from the first at its first call.
template <class Method>
void secondCursorEntry(const double* P1, const double* P2, double* Z, double* DZDP1, double* DZDP2,
                       std::int32_t* LINTAB, std::int32_t* LINDOM, std::int32_t* IOK, std::int32_t* ITAB,
                       const std::int32_t* L, std::int32_t* LFLAG, double* TAB)
{
    if (isTrue(LFLAG[0])) {
        if (isTrue(LFLAG[1])) prepareCallerGrid<Method>(ITAB, LINTAB, LINDOM, IOK, LFLAG, TAB);
        LFLAG[0] = kFalse;
        std::copy(TAB + ITAB[6] - 1, TAB + ITAB[6] - 1 + kCellState, TAB + ITAB[5] - 1);
        ITAB[1] = ITAB[2];
        ITAB[8] = ITAB[9];
    }
    bool inside = true;
    Result2D r;
    Method::evaluate(callerGrid(ITAB, TAB), *P2, *P1, secondCursor(ITAB, TAB), false, *LINTAB, inside, *IOK, r);
    *Z = r.z;
    *DZDP1 = r.dzdy;
    *DZDP2 = r.dzdx;
    checkPhysicalRange2D(inside, *P1, *P2, *L, TAB, *LINDOM, *IOK);
}

// AKIMAMETHODP2 and LINEAMETHODP2: a private table for one call on the caller's arrays; the
// status and flags are dropped and no physical bounds apply.
template <class Method>
double rawArrayEntry(const double* A1, const double* A2, const std::int32_t* N1, const std::int32_t* N2,
                     const double* V, const double* P1, const double* P2, double* DZDP1, double* DZDP2)
{
    const Grid2D grid{A2, *N2, A1, *N1, V};
    std::int32_t i = 0, j = 0, lintab = kTrue, lindom = kTrue, status = 0;
    double state[kCellState] = {};
    const Cursor2D cursor{&i, &j, state};
    Method::prepare(grid, cursor, lintab, lindom, status);
    bool inside = true;
    Result2D r;
    Method::evaluate(grid, *P2, *P1, cursor, false, lintab, inside, status, r);
    *DZDP1 = r.dzdy;
    *DZDP2 = r.dzdx;
    return r.z;
}

}  // namespace eng
