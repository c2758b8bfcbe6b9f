#pragma once
// The Akima engine routines for a caller that keeps its table: what AKIMAMETHODP and
// AKIMAMETHODP2 prepare on every call, prepared once, and the evaluation from it with the same
// operations, so that every answer (value, derivatives, messages) is the one the raw-array
// routine gives for the same data and point.
//
// The kept preparation belongs to one set of data: the caller drops it (a fresh Akima2DKept,
// empty slopes) whenever nodes or values change.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tables/ENG_intervalSearch.h"

namespace eng {

// 1-D, n >= 4 points (x, y): the slopes AKIMAMETHODP prepares (n of them), the cubics it makes
// from them for each interval (4 coefficients for each of the n - 1 intervals), and its answer
// at xx from both. `hint` (from 1) is where the search for the interval of xx starts; the
// interval, and so the answer, does not depend on it when x rises.
void akimaSlopes1D(const double* x, const double* y, std::int32_t n, double* slopes);
void akimaCubics1D(const double* x, const double* y, const double* slopes, std::int32_t n, double* cubics);
double akimaPrepared1D(const double* x, const double* y, const double* slopes, const double* cubics,
                       std::int32_t n, double xx, double* dydx, std::int32_t hint = 1);
// The line of akimaPrepared1D outside the nodes and on the first node.
double akimaOutside1D(const double* x, const double* y, const double* slopes, std::int32_t n, double xx,
                      double* dydx);

// The cubic c of an interval at t from its first node, with its slope: the one definition of
// the 1-D routines' evaluation.
inline void akimaCubicAt(const double* c, double t, double& y, double& dydx)
{
    y = c[0] + t * (c[1] + t * (c[2] + t * c[3]));
    dydx = c[1] + t * (2.0 * c[2] + 3.0 * t * c[3]);
}

inline double akimaPrepared1D(const double* x, const double* y, const double* slopes, const double* cubics,
                              std::int32_t n, double xx, double* dydx, std::int32_t hint)
{
    // Written as "not at most" so that a NaN abscissa takes the right line.
    if (!(xx <= x[n - 1]) || xx <= x[0]) return akimaOutside1D(x, y, slopes, n, xx, dydx);
    const std::int32_t i = findInterval(xx, n, hint, [x](std::int32_t k) { return x[k - 1]; });
    double value = 0.0;
    akimaCubicAt(cubics + 4 * static_cast<std::ptrdiff_t>(i - 1), xx - x[i - 1], value, *dydx);
    return value;
}

// 2-D, AKIMAMETHODP2's arguments: whether the grid passes the preparation (refusal 0) and the
// cell patches computed so far, all of them on grids of at most kKeptCells cells, the last one
// on larger grids.
struct Akima2DKept {
    static constexpr std::int64_t kKeptCells = 1 << 16;
    bool prepared = false;
    std::int32_t refusal = 0;
    // kCellState reals per cell (I, J) at ((I - 2) * (nx - 1) + J - 2) * kCellState, in the
    // frame of the grid (nx the second axis); `ready` marks the computed ones.
    std::vector<double> patches;
    std::vector<unsigned char> ready;
    std::int32_t lastI = -1;
    std::int32_t lastJ = -1;
    std::vector<double> last;
};
// AKIMAMETHODP2 (A1, A2, N1, N2, V, P1, P2, DZDP1, DZDP2) from what `kept` holds of the same
// arguments (filled as needed). hint1 and hint2 (from 0, -1 none) are the intervals of A1 and A2
// in which P1 and P2 are looked for first.
double akimaPrepared2D(const double* A1, const double* A2, std::int32_t N1, std::int32_t N2, const double* V,
                       double P1, double P2, double* DZDP1, double* DZDP2, Akima2DKept& kept,
                       std::int32_t hint1 = -1, std::int32_t hint2 = -1);

}  // namespace eng
