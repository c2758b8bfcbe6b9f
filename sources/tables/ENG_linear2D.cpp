// Two-dimensional bilinear engine tables: the bilinear function of the grid cell that holds
// the point, continued from the nearest edge cell outside the grid, and the three exported
// entries. These routines print nothing.
#include <algorithm>
#include <cstdint>

#include "tables/ENG_conventions.h"
#include "tables/ENG_engineTables.h"
#include "tables/ENG_grid2D.h"
#include "tables/ENG_intervalSearch.h"

namespace {

using eng::Cursor2D;
using eng::Grid2D;
using eng::kFalse;
using eng::Result2D;
using eng::Side;

// z = a + b·x + c·y + d·x·y of cell (i, j), which spans [x(i), x(i+1)] × [y(j), y(j+1)].
// Gives 0, or 1 (x) or 2 (y) with the state untouched when that side of the cell is empty or
// reversed.
std::int32_t computeCell(const Grid2D& g, std::int32_t i, std::int32_t j, double* state)
{
    const double x0 = g.X(i), x1 = g.X(i + 1), y0 = g.Y(j), y1 = g.Y(j + 1);
    if (!(x1 > x0)) return 1;
    if (!(y1 > y0)) return 2;
    const double z00 = g.Z(i, j), z10 = g.Z(i + 1, j), z01 = g.Z(i, j + 1), z11 = g.Z(i + 1, j + 1);
    const double d = (z00 - z01 + z11 - z10) / ((x0 - x1) * (y0 - y1));
    const double c = (z00 - z01) / (y0 - y1) - x0 * d;
    const double b = (z00 - z10) / (x0 - x1) - y0 * d;
    state[0] = z00 - b * x0 - (c + d * x0) * y0;
    state[1] = b;
    state[2] = c;
    state[3] = d;
    return 0;
}

// The raw index of v on an axis of n values, searched from `start`: 0 below (or NaN), n
// above, else the cell; t(1) and t(n) belong to the first and the last cell, an inner node
// t(k) to cell k-1.
template <class Node>
std::int32_t locate(double v, std::int32_t n, std::int32_t start, Node t)
{
    if (v > t(n)) return n;
    if (v == t(1)) return 1;
    if (!(v > t(1))) return 0;
    return eng::findInterval(v, n, start, t);
}

Side sideOfRaw(std::int32_t raw, std::int32_t cell)
{
    if (raw < cell) return Side::below;
    if (raw > cell) return Side::above;
    return Side::inside;
}

struct Linear2D {
    static void prepare(const Grid2D& g, Cursor2D cursor, std::int32_t& lintab, std::int32_t& lindom,
                        std::int32_t& status)
    {
        std::int32_t refusal = 0;
        if (g.nx < 2) refusal = 1;
        else if (g.ny < 2) refusal = 2;
        else if (!eng::strictlyIncreasing(g.x, g.nx)) refusal = 1;
        else if (!eng::strictlyIncreasing(g.y, g.ny)) refusal = 2;
        if (refusal != 0) {
            status = refusal;
            lintab = kFalse;
            lindom = kFalse;
            return;
        }
        status = 0;
        computeCell(g, 1, 1, cursor.state);
        *cursor.i = 1;
        *cursor.j = 1;
    }

    static void evaluate(const Grid2D& g, double x, double y, Cursor2D cursor, bool keepCell, std::int32_t& lintab,
                         bool& inside, std::int32_t& status, Result2D& r)
    {
        if (g.nx < 2 || g.ny < 2) return eng::refuseGrid(g, g.nx < 2 ? 1 : 2, lintab, inside, status, r);
        std::int32_t i = *cursor.i, j = *cursor.j;
        if (!keepCell) {
            i = locate(x, g.nx, i, [&](std::int32_t k) { return g.X(k); });
            j = locate(y, g.ny, j, [&](std::int32_t k) { return g.Y(k); });
        }
        const std::int32_t ci = std::min(std::max(i, 1), g.nx - 1), cj = std::min(std::max(j, 1), g.ny - 1);
        if (!keepCell) {
            const std::int32_t refusal = computeCell(g, ci, cj, cursor.state);
            if (refusal != 0) return eng::refuseGrid(g, refusal, lintab, inside, status, r);
            *cursor.i = i;
            *cursor.j = j;
        }
        const std::int32_t code = eng::extrapolationCode(sideOfRaw(j, cj), sideOfRaw(i, ci));
        status = code;
        if (code != 0) {
            lintab = kFalse;
            inside = false;
        }
        const double* p = cursor.state;
        r.z = p[0] + p[1] * x + p[2] * y + p[3] * x * y;
        r.dzdx = p[1] + p[3] * y;
        r.dzdy = p[2] + p[3] * x;
    }
};

}  // namespace

extern "C" {

ZELINT_API void J00015(const double* P1, const double* P2, double* Z, double* DZDP1, double* DZDP2,
                       std::int32_t* LINTAB, std::int32_t* LINDOM, std::int32_t* IOK, const char* /*CNAME*/,
                       std::int64_t /*CNAMELength*/, std::int32_t* ITAB, const std::int32_t* L, std::int32_t* LFLAG,
                       double* TAB)
{
    eng::firstCursorEntry<Linear2D>(P1, P2, Z, DZDP1, DZDP2, LINTAB, LINDOM, IOK, ITAB, L, LFLAG, TAB);
}

ZELINT_API void J00025(const double* P1, const double* P2, double* Z, double* DZDP1, double* DZDP2,
                       std::int32_t* LINTAB, std::int32_t* LINDOM, std::int32_t* IOK, const char* /*CNAME*/,
                       std::int64_t /*CNAMELength*/, std::int32_t* ITAB, const std::int32_t* L, std::int32_t* LFLAG,
                       double* TAB)
{
    eng::secondCursorEntry<Linear2D>(P1, P2, Z, DZDP1, DZDP2, LINTAB, LINDOM, IOK, ITAB, L, LFLAG, TAB);
}

ZELINT_API double LINEAMETHODP2(const double* A1, const double* A2, const std::int32_t* N1, const std::int32_t* N2,
                                const double* V, const double* P1, const double* P2, double* DZDP1, double* DZDP2)
{
    return eng::rawArrayEntry<Linear2D>(A1, A2, N1, N2, V, P1, P2, DZDP1, DZDP2);
}

}
