// Two-dimensional Akima engine tables: the bicubic patch of a grid cell from Akima's corner
// derivatives (the local method for gridded data), the tangent-plane continuation outside the
// grid, and the three exported entries.
#include <cmath>
#include <cstdint>

#include "tables/ENG_akimaPrepared.h"
#include "tables/ENG_conventions.h"
#include "tables/ENG_engineTables.h"
#include "tables/ENG_grid2D.h"

namespace {

using eng::Cursor2D;
using eng::Grid2D;
using eng::kFalse;
using eng::Result2D;
using eng::Side;

// A cell state: p(k, l) at 4k + l (k the power of x - x0, l that of y - y0), then y0 and x0.
constexpr int kY0 = 16;
constexpr int kX0 = 17;

// Weights of the lower and the upper difference at a node, normalised; equal when both vanish.
struct Weights {
    double lower;
    double upper;
};

Weights akimaWeights(double wLower, double wUpper)
{
    const double sum = wLower + wUpper;
    if (sum <= 1e-10) return Weights{0.5, 0.5};
    return Weights{wLower / sum, wUpper / sum};
}

// The five divided differences a1 ... a5 around cell index c (the cell's own one is a3) of
// the n values v(k) at nodes t(k), both read through `value` and `node`; differences beyond the
// grid extend the nearest two inside linearly. False when an interval used is not positive.
template <class Node, class Value>
bool fiveDifferences(std::int32_t c, std::int32_t n, Node node, Value value, double a[5])
{
    for (int k = 0; k < 5; ++k) {
        const std::int32_t low = c - 3 + k, high = c - 2 + k;
        if (low < 1 || high > n) continue;
        const double width = node(high) - node(low);
        if (!(width > 0.0)) return false;
        a[k] = (value(high) - value(low)) / width;
    }
    if (c - 2 < 1) a[1] = 2.0 * a[2] - a[3];
    if (c - 3 < 1) a[0] = 2.0 * a[1] - a[2];
    if (c + 1 > n) a[3] = 2.0 * a[2] - a[1];
    if (c + 2 > n) a[4] = 2.0 * a[3] - a[2];
    return true;
}

// Derivative at the lower node of the middle interval (at = 0) or at its upper node (at = 1).
double nodeDerivative(const double a[5], int at, Weights& w)
{
    w = akimaWeights(std::fabs(a[3 + at] - a[2 + at]), std::fabs(a[1 + at] - a[at]));
    return w.lower * a[1 + at] + w.upper * a[2 + at];
}

// The patch of cell (I, J), which spans [x(I-1), x(I)] × [y(J-1), y(J)]. Gives 0, or 1 (x)
// or 2 (y) with the state untouched when that axis has an interval that is not positive
// around the cell.
std::int32_t computePatch(const Grid2D& g, std::int32_t I, std::int32_t J, double* state)
{
    // Differences along x on the rows J-1 and J, along y on the columns I-1 and I.
    double a[2][5] = {}, b[2][5] = {};
    for (int r = 0; r < 2; ++r) {
        const std::int32_t row = J - 1 + r, column = I - 1 + r;
        if (!fiveDifferences(I, g.nx, [&](std::int32_t k) { return g.X(k); },
                             [&](std::int32_t k) { return g.Z(k, row); }, a[r]))
            return 1;
        if (!fiveDifferences(J, g.ny, [&](std::int32_t k) { return g.Y(k); },
                             [&](std::int32_t k) { return g.Z(column, k); }, b[r]))
            return 2;
    }
    // Mixed differences of the cells (k, l), k = I-2 ... I, l = J-2 ... J (indexed by their
    // lower corner), at c[k - I + 2][l - J + 2]; those beyond the grid extend along y first.
    double c[3][3] = {};
    auto inX = [&](std::int32_t k) { return k >= 1 && k <= g.nx - 1; };
    auto inY = [&](std::int32_t l) { return l >= 1 && l <= g.ny - 1; };
    for (int p = 0; p < 3; ++p) {
        const std::int32_t k = I - 2 + p;
        if (!inX(k)) continue;
        for (int q = 0; q < 3; ++q) {
            const std::int32_t l = J - 2 + q;
            if (!inY(l)) continue;
            c[p][q] = (g.Z(k + 1, l + 1) - g.Z(k + 1, l) - g.Z(k, l + 1) + g.Z(k, l)) /
                      ((g.X(k + 1) - g.X(k)) * (g.Y(l + 1) - g.Y(l)));
        }
        if (!inY(J - 2)) c[p][0] = 2.0 * c[p][1] - c[p][2];
        if (!inY(J)) c[p][2] = 2.0 * c[p][1] - c[p][0];
    }
    for (int q = 0; q < 3; ++q) {
        if (!inX(I - 2)) c[0][q] = 2.0 * c[1][q] - c[2][q];
        if (!inX(I)) c[2][q] = 2.0 * c[1][q] - c[0][q];
    }

    // Value and derivatives at the corners [u][v]: u = 0 at x(I-1), 1 at x(I); v likewise in y.
    double z[2][2], zx[2][2], zy[2][2], zxy[2][2];
    for (int u = 0; u < 2; ++u) {
        for (int v = 0; v < 2; ++v) {
            Weights wx, wy;
            z[u][v] = g.Z(I - 1 + u, J - 1 + v);
            zx[u][v] = nodeDerivative(a[v], u, wx);
            zy[u][v] = nodeDerivative(b[u], v, wy);
            zxy[u][v] = wy.lower * (wx.lower * c[u][v] + wx.upper * c[u + 1][v]) +
                        wy.upper * (wx.lower * c[u][v + 1] + wx.upper * c[u + 1][v + 1]);
        }
    }

    const double A = 1.0 / (g.X(I) - g.X(I - 1)), B = 1.0 / (g.Y(J) - g.Y(J - 1));
    const double ZA = (z[1][0] - z[0][0]) * A, ZB = (z[0][1] - z[0][0]) * B;
    const double ZAB = ((z[1][1] - z[1][0]) * B - ZB) * A;
    const double ZXB = (zx[0][1] - zx[0][0]) * B, ZX1B = (zx[1][1] - zx[1][0]) * B;
    const double ZYA = (zy[1][0] - zy[0][0]) * A, ZY1A = (zy[1][1] - zy[0][1]) * A;
    const double Ea = ZAB - ZXB - ZYA + zxy[0][0];
    const double Eb = ZX1B - ZXB - zxy[1][0] + zxy[0][0];
    const double Ec = ZY1A - ZYA - zxy[0][1] + zxy[0][0];
    const double Ed = zxy[1][1] - zxy[1][0] - zxy[0][1] + zxy[0][0];
    const double Ee = 2.0 * Ea - Eb - Ec;
    double* p = state;
    p[0] = z[0][0];
    p[1] = zy[0][0];
    p[2] = (3.0 * ZB - 2.0 * zy[0][0] - zy[0][1]) * B;
    p[3] = (zy[0][0] + zy[0][1] - 2.0 * ZB) * B * B;
    p[4] = zx[0][0];
    p[5] = zxy[0][0];
    p[6] = (3.0 * ZXB - 2.0 * zxy[0][0] - zxy[0][1]) * B;
    p[7] = (zxy[0][0] + zxy[0][1] - 2.0 * ZXB) * B * B;
    p[8] = (3.0 * ZA - 2.0 * zx[0][0] - zx[1][0]) * A;
    p[9] = (3.0 * ZYA - 2.0 * zxy[0][0] - zxy[1][0]) * A;
    p[10] = (3.0 * (Ea + Ee) + Ed) * A * B;
    p[11] = -(3.0 * Ee + Eb + Ed) * A * B * B;
    p[12] = (zx[0][0] + zx[1][0] - 2.0 * ZA) * A * A;
    p[13] = (zxy[0][0] + zxy[1][0] - 2.0 * ZYA) * A * A;
    p[14] = -(3.0 * Ee + Ec + Ed) * A * A * B;
    p[15] = (Ed + 2.0 * Ee) * A * A * B * B;
    p[kY0] = g.Y(J - 1);
    p[kX0] = g.X(I - 1);
    return 0;
}

void evaluateState(const double* p, double x, double y, Result2D& r)
{
    const double dx = x - p[kX0], dy = y - p[kY0];
    double q[4], s[4];
    for (int k = 0; k < 4; ++k) {
        const double* pk = p + 4 * k;
        q[k] = pk[0] + dy * (pk[1] + dy * (pk[2] + dy * pk[3]));
        s[k] = pk[1] + 2.0 * dy * (pk[2] + 1.5 * dy * pk[3]);
    }
    r.z = q[0] + dx * (q[1] + dx * (q[2] + dx * q[3]));
    r.dzdx = q[1] + 2.0 * dx * (q[2] + 1.5 * dx * q[3]);
    r.dzdy = s[0] + dx * (s[1] + dx * (s[2] + dx * s[3]));
}

// The cell index of v on an axis of n values, walking from `start`: 1 below, n+1 at or beyond
// the last value, else the I with t(I-1) <= v <= t(I) (t(1) itself is below when the walk
// starts at 1).
template <class Node>
std::int32_t locate(double v, std::int32_t n, std::int32_t start, Node t)
{
    if (v >= t(n)) return n + 1;
    std::int32_t i = std::min(std::max(start, 1), n - 1);
    for (;;) {
        while (v > t(i)) ++i;
        if (i == 1) return 1;
        if (t(i - 1) <= v) return i;
        --i;
    }
}

// The cell of a border point: a guess from its position in the grid, then a walk; a walk
// that ends on the first cell with the point at or before t(1) marks the stored index below.
template <class Node>
std::int32_t borderCell(double v, std::int32_t n, Node t, std::int32_t& stored)
{
    double guess = std::trunc(n * (v - t(1)) / (t(n) - t(1))) + 1.0;
    if (!(guess >= 2.0)) guess = 2.0;
    if (guess > n) guess = n;
    std::int32_t i = static_cast<std::int32_t>(guess);
    while (v > t(i) && i < n) ++i;
    while (t(i - 1) >= v) {
        if (i == 2) {
            stored = 1;
            break;
        }
        --i;
    }
    return i;
}

// Where the line through the point and the grid's centre meets the border, for the side given
// by the extrapolation code.
void borderPoint(const Grid2D& g, double x, double y, std::int32_t code, double& xb, double& yb)
{
    const double x1 = g.X(1), xn = g.X(g.nx), y1 = g.Y(1), yn = g.Y(g.ny);
    // "Straight above or below the centre" is judged against the width of the abscissa axis: a
    // fixed threshold would take every point beside a narrow grid for one above its centre.
    if (std::fabs(2.0 * x - x1 - xn) < 1e-5 * (xn - x1)) {
        xb = x;
        yb = (y >= yn) ? yn : y1;
        return;
    }
    const double s = (2.0 * y - y1 - yn) / (2.0 * x - x1 - xn);
    const double b = y - s * x;
    const double d = (yn - y1) / (xn - x1);
    enum Edge { top, bottom, right, left } edge = top;
    switch (code) {
        case 1: edge = top; break;
        case 2: edge = (s <= d) ? right : top; break;
        case 3: edge = right; break;
        case 4: edge = (s <= -d) ? bottom : right; break;
        case 5: edge = bottom; break;
        case 6: edge = (s <= d) ? left : bottom; break;
        case 7: edge = left; break;
        default: edge = (s > -d) ? left : top; break;
    }
    switch (edge) {
        case top: yb = yn; xb = (yb - b) / s; break;
        case bottom: yb = y1; xb = (yb - b) / s; break;
        case right: xb = xn; yb = b + s * xb; break;
        case left: xb = x1; yb = b + s * xb; break;
    }
}

struct Akima2D {
    static void prepare(const Grid2D& g, Cursor2D cursor, std::int32_t& lintab, std::int32_t& lindom,
                        std::int32_t& status)
    {
        const bool warn = eng::warnExtrapolationSwitch() && eng::printSwitch();
        std::int32_t refusal = 0;
        if (g.nx < 5) {
            refusal = 1;
            if (warn) eng::printMessage("DTANSC", 1, "NOMBRE D'ABSCISSES INFERIEUR A 5", 1);
        } else if (g.ny < 5) {
            refusal = 2;
            if (warn) eng::printMessage("DTANSC", 2, "NOMBRE D'ORDONNEES INFERIEUR A 5", 2);
        } else if (!eng::strictlyIncreasing(g.x, g.nx)) {
            refusal = 1;
        } else if (!eng::strictlyIncreasing(g.y, g.ny)) {
            refusal = 2;
        }
        if (refusal != 0) {
            status = refusal;
            lintab = kFalse;
            lindom = kFalse;
            return;
        }
        status = 0;
        *cursor.i = g.nx / 2;
        *cursor.j = g.ny / 2;
        computePatch(g, *cursor.i, *cursor.j, cursor.state);
    }

    static void evaluate(const Grid2D& g, double x, double y, Cursor2D cursor, bool keepCell, std::int32_t& lintab,
                         bool& inside, std::int32_t& status, Result2D& r)
    {
        if (keepCell) {
            status = 0;
            evaluateState(cursor.state, x, y, r);
            return;
        }
        // The border rule needs three grid lines on each axis.
        if (g.nx < 3 || g.ny < 3) return eng::refuseGrid(g, g.nx < 3 ? 1 : 2, lintab, inside, status, r);
        auto X = [&](std::int32_t k) { return g.X(k); };
        auto Y = [&](std::int32_t k) { return g.Y(k); };
        const std::int32_t I0 = *cursor.i, J0 = *cursor.j;
        const std::int32_t I = locate(x, g.nx, I0, X), J = locate(y, g.ny, J0, Y);
        evaluateInCell(g, x, y, I, J, cursor, lintab, inside, status, r);
    }

    // The rest of an evaluation once the cells I and J of the point are known (the walk from
    // the cursor's cell found them): the cursor's patch serves when they are its cell.
    static void evaluateInCell(const Grid2D& g, double x, double y, std::int32_t I, std::int32_t J, Cursor2D cursor,
                               std::int32_t& lintab, bool& inside, std::int32_t& status, Result2D& r)
    {
        auto X = [&](std::int32_t k) { return g.X(k); };
        auto Y = [&](std::int32_t k) { return g.Y(k); };
        const std::int32_t I0 = *cursor.i, J0 = *cursor.j;
        *cursor.i = I;
        *cursor.j = J;
        const Side xSide = I == 1 ? Side::below : I == g.nx + 1 ? Side::above : Side::inside;
        const Side ySide = J == 1 ? Side::below : J == g.ny + 1 ? Side::above : Side::inside;
        if (xSide == Side::inside && ySide == Side::inside) {
            if (I != I0 || J != J0) {
                const std::int32_t refusal = computePatch(g, I, J, cursor.state);
                if (refusal != 0) return refuseCell(g, refusal, cursor, lintab, inside, status, r);
            }
            status = 0;
            evaluateState(cursor.state, x, y, r);
            return;
        }

        const std::int32_t code = eng::extrapolationCode(ySide, xSide);
        double xb = 0.0, yb = 0.0;
        borderPoint(g, x, y, code, xb, yb);
        const std::int32_t Ib = borderCell(xb, g.nx, X, *cursor.i);
        const std::int32_t Jb = borderCell(yb, g.ny, Y, *cursor.j);
        double patch[eng::kCellState];
        const std::int32_t refusal = computePatch(g, Ib, Jb, patch);
        if (refusal != 0) return refuseCell(g, refusal, cursor, lintab, inside, status, r);
        Result2D border;
        evaluateState(patch, xb, yb, border);
        r.z = border.z + (x - xb) * border.dzdx + (y - yb) * border.dzdy;
        r.dzdx = border.dzdx;
        r.dzdy = border.dzdy;
        double* p = cursor.state;
        std::fill(p, p + eng::kCellState, 0.0);
        p[0] = border.z;
        p[1] = border.dzdy;
        p[4] = border.dzdx;
        p[kY0] = yb;
        p[kX0] = xb;

        status = code;
        lintab = kFalse;
        inside = false;
        static const std::int32_t errorNumbers[8] = {7, 6, 2, 3, 4, 5, 1, 8};
        if (eng::warnExtrapolationSwitch() && eng::printSwitch())
            eng::printMessage("DSURFC", errorNumbers[code - 1], eng::extrapolationText(code), code);
    }

    // A cell whose neighbourhood has an empty or reversed interval: refused, and the cursor
    // marked so that the next evaluation looks again.
    static void refuseCell(const Grid2D& g, std::int32_t refusal, Cursor2D cursor, std::int32_t& lintab, bool& inside,
                           std::int32_t& status, Result2D& r)
    {
        eng::refuseGrid(g, refusal, lintab, inside, status, r);
        *cursor.i = 1;
        double* p = cursor.state;
        std::fill(p, p + eng::kCellState, 0.0);
        p[0] = r.z;
        p[kY0] = g.Y(1);
        p[kX0] = g.X(1);
    }
};

// locate (v, n, start, t) on an axis of n >= 2 strictly increasing values, by bisection instead
// of the walk: the walk stops at the first I from the start with v <= t(I) and t(I-1) <= v, so
// a point on a node t(k) lands in cell k when the walk starts at or below k (going up) and in
// cell k + 1 when it starts above (going down).
// The bisection starts with the interval `hint` (from 0) when the point lies in it.
template <class Node>
std::int32_t locateStrict(double v, std::int32_t n, std::int32_t start, Node t, std::int32_t hint)
{
    if (v >= t(n)) return n + 1;
    const std::int32_t s = std::min(std::max(start, 1), n - 1);
    if (!(v >= t(1))) return 1;  // below, or NaN
    // t(lo) <= v < t(hi + 1)
    std::int32_t lo = 1, hi = n - 1;
    if (hint >= 0 && hint <= n - 2 && t(hint + 1) <= v && v < t(hint + 2)) lo = hi = hint + 1;
    while (lo < hi) {
        const std::int32_t mid = lo + (hi - lo + 1) / 2;
        if (t(mid) <= v) lo = mid;
        else hi = mid - 1;
    }
    if (v != t(lo)) return lo + 1;
    if (lo == 1) return s == 1 ? 1 : 2;
    return s <= lo ? lo : lo + 1;
}

}  // namespace

namespace eng {

double akimaPrepared2D(const double* A1, const double* A2, std::int32_t N1, std::int32_t N2, const double* V,
                       double P1, double P2, double* DZDP1, double* DZDP2, Akima2DKept& kept,
                       std::int32_t hint1, std::int32_t hint2)
{
    const Grid2D g{A2, N2, A1, N1, V};
    if (!kept.prepared) {
        // The refusals of the preparation, in its order.
        kept.refusal = g.nx < 5 ? 1 : g.ny < 5 ? 2 : !strictlyIncreasing(g.x, g.nx) ? 1 : !strictlyIncreasing(g.y, g.ny) ? 2 : 0;
        const std::int64_t cells = static_cast<std::int64_t>(g.nx - 1) * (g.ny - 1);
        kept.patches.clear();
        kept.ready.clear();
        if (kept.refusal == 0 && cells <= Akima2DKept::kKeptCells) {
            kept.patches.assign(static_cast<std::size_t>(cells) * kCellState, 0.0);
            kept.ready.assign(static_cast<std::size_t>(cells), 0);
        }
        kept.last.assign(kCellState, 0.0);
        kept.lastI = kept.lastJ = -1;
        kept.prepared = true;
    }
    // A refused grid: the raw routine's messages and answers as they are.
    if (kept.refusal != 0) return AKIMAMETHODP2(A1, A2, &N1, &N2, V, &P1, &P2, DZDP1, DZDP2);

    // The raw routine's cursor after its preparation: the centre cell with its patch.
    const std::int32_t I0 = g.nx / 2, J0 = g.ny / 2;
    auto X = [&](std::int32_t k) { return g.X(k); };
    auto Y = [&](std::int32_t k) { return g.Y(k); };
    const double x = P2, y = P1;
    // The grid's x is the second axis.
    const std::int32_t I = locateStrict(x, g.nx, I0, X, hint2), J = locateStrict(y, g.ny, J0, Y, hint1);
    std::int32_t lintab = kTrue, status = 0;
    bool inside = true;
    Result2D r;
    const bool inGrid = I > 1 && I <= g.nx && J > 1 && J <= g.ny;
    double* patch = nullptr;
    if (inGrid) {
        // The patch of the cell, the one the raw routine computes there (the same for its
        // centre cell): kept, or computed and kept now.
        if (!kept.ready.empty()) {
            const std::size_t cell = static_cast<std::size_t>(I - 2) * static_cast<std::size_t>(g.ny - 1) +
                                     static_cast<std::size_t>(J - 2);
            patch = kept.patches.data() + cell * kCellState;
            if (kept.ready[cell] == 0) {
                if (computePatch(g, I, J, patch) != 0) return AKIMAMETHODP2(A1, A2, &N1, &N2, V, &P1, &P2, DZDP1, DZDP2);
                kept.ready[cell] = 1;
            }
        } else {
            patch = kept.last.data();
            if (I != kept.lastI || J != kept.lastJ) {
                kept.lastI = kept.lastJ = -1;
                if (computePatch(g, I, J, patch) != 0) return AKIMAMETHODP2(A1, A2, &N1, &N2, V, &P1, &P2, DZDP1, DZDP2);
                kept.lastI = I;
                kept.lastJ = J;
            }
        }
        std::int32_t i = I, j = J;
        Akima2D::evaluateInCell(g, x, y, I, J, Cursor2D{&i, &j, patch}, lintab, inside, status, r);
    } else {
        // Outside: the border patch is computed afresh, into a cursor of its own.
        double state[kCellState] = {};
        std::int32_t i = I0, j = J0;
        Akima2D::evaluateInCell(g, x, y, I, J, Cursor2D{&i, &j, state}, lintab, inside, status, r);
    }
    *DZDP1 = r.dzdy;
    *DZDP2 = r.dzdx;
    return r.z;
}

}  // namespace eng

extern "C" {

ZELINT_API void J00014P(const double* P1, const double* P2, double* Z, double* DZDP1, double* DZDP2,
                        std::int32_t* LINTAB, std::int32_t* LINDOM, std::int32_t* IOK, const char* /*CNAME*/,
                        std::int64_t /*CNAMELength*/, std::int32_t* ITAB, const std::int32_t* L, std::int32_t* LFLAG,
                        double* TAB)
{
    eng::firstCursorEntry<Akima2D>(P1, P2, Z, DZDP1, DZDP2, LINTAB, LINDOM, IOK, ITAB, L, LFLAG, TAB);
}

ZELINT_API void J00024P(const double* P1, const double* P2, double* Z, double* DZDP1, double* DZDP2,
                        std::int32_t* LINTAB, std::int32_t* LINDOM, std::int32_t* IOK, char* CNAME,
                        std::int64_t CNAMELength, std::int32_t* ITAB, const std::int32_t* L, std::int32_t* LFLAG,
                        double* TAB)
{
    static const char kDummy[12] = {'d', 'u', 'm', 'm', 'y', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if (CNAME != nullptr && CNAMELength > 0) std::copy(kDummy, kDummy + std::min<std::int64_t>(CNAMELength, 12), CNAME);
    eng::secondCursorEntry<Akima2D>(P1, P2, Z, DZDP1, DZDP2, LINTAB, LINDOM, IOK, ITAB, L, LFLAG, TAB);
}

ZELINT_API double AKIMAMETHODP2(const double* A1, const double* A2, const std::int32_t* N1, const std::int32_t* N2,
                                const double* V, const double* P1, const double* P2, double* DZDP1, double* DZDP2)
{
    return eng::rawArrayEntry<Akima2D>(A1, A2, N1, N2, V, P1, P2, DZDP1, DZDP2);
}

}
