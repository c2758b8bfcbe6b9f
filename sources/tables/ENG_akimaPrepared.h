#pragma once
// The Akima engine routines for a caller that keeps its table: what AKIMAMETHODP and
// AKIMAMETHODP2 prepare on every call, prepared once, and the evaluation from it with the same
// operations, so that every answer (value, derivatives, messages) is the one the raw-array
// routine gives for the same data and point.
//
// The kept preparation belongs to one set of data: the caller drops it (a fresh Akima2DKept,
// empty slopes) whenever nodes or values change.
#include <cstdint>
#include <vector>

namespace eng {

// 1-D, n >= 4 points (x, y): the slopes AKIMAMETHODP prepares (n of them), and its answer at xx
// from them. `hint` (from 1) is where the search for the interval of xx starts; the interval,
// and so the answer, does not depend on it when x rises.
void akimaSlopes1D(const double* x, const double* y, std::int32_t n, double* slopes);
double akimaPrepared1D(const double* x, const double* y, const double* slopes, std::int32_t n, double xx,
                       double* dydx, std::int32_t hint = 1);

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
