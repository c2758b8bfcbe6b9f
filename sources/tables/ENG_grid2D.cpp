/*
 * Holds what the two-dimensional tables share whatever their method: the layout written into ITAB,
 * the refusal answer and the status codes. Positions must be written before a cursor or the values
 * are reached through ITAB. After an evaluation, the physical bounds are checked only for a point
 * inside the grid.
 */
#include "tables/ENG_grid2D.h"

namespace eng {

namespace {

// Codes by [side of P1][side of P2].
constexpr std::int32_t kExtrapolationCodes[3][3] = {
    {6, 5, 4},  // P1 below
    {7, 0, 3},  // P1 inside
    {8, 1, 2},  // P1 above
};
// The numbering differs from the extrapolation codes: P1 inside with P2 above is 1 here but 3
// there.
constexpr std::int32_t kPhysicalRangeCodes[3][3] = {
    {6, 7, 8},  // P1 below
    {5, 0, 1},  // P1 inside
    {4, 3, 2},  // P1 above
};

// The bounds themselves count as inside, and so does a NaN, which fails both comparisons.
Side sideOf(double value, double minimum, double maximum)
{
    if (value < minimum) return Side::below;
    if (value > maximum) return Side::above;
    return Side::inside;
}

}  // namespace

std::int32_t extrapolationCode(Side first, Side second)
{
    return kExtrapolationCodes[static_cast<int>(first)][static_cast<int>(second)];
}

const char* extrapolationText(std::int32_t code)
{
    static const char* const texts[8] = {
        "EXTRAPOLATION LINEAIRE SUPERIEURE",        "EXTRAPOLATION LINEAIRE SUPERIEURE DROITE",
        "EXTRAPOLATION LINEAIRE            DROITE", "EXTRAPOLATION LINEAIRE INFERIEURE DROITE",
        "EXTRAPOLATION LINEAIRE INFERIEURE",        "EXTRAPOLATION LINEAIRE INFERIEURE GAUCHE",
        "EXTRAPOLATION LINEAIRE            GAUCHE", "EXTRAPOLATION LINEAIRE SUPERIEURE GAUCHE",
    };
    return (code >= 1 && code <= 8) ? texts[code - 1] : "";
}

bool strictlyIncreasing(const double* values, std::int32_t n)
{
    // Written as "not greater" so that a NaN is refused like a repeated value; fewer than two
    // values pass, so the length needs its own test.
    for (std::int32_t k = 1; k < n; ++k)
        if (!(values[k] > values[k - 1])) return false;
    return true;
}

void refuseGrid(const Grid2D& grid, std::int32_t status, std::int32_t& lintab, bool& inside, std::int32_t& outStatus,
                Result2D& result)
{
    result.z = (grid.nx >= 1 && grid.ny >= 1) ? grid.z[0] : 0.0;
    result.dzdx = 0.0;
    result.dzdy = 0.0;
    outStatus = status;
    lintab = kFalse;
    inside = false;
}

void checkPhysicalRange2D(bool inside, double p1, double p2, std::int32_t L, const double* TAB, std::int32_t& lindom,
                          std::int32_t& status)
{
    // The status keeps the extrapolation code here.
    if (!inside) {
        lindom = kFalse;
        return;
    }
    const Side first = sideOf(p1, TAB[L - 4], TAB[L - 3]);
    const Side second = sideOf(p2, TAB[L - 2], TAB[L - 1]);
    const std::int32_t code = kPhysicalRangeCodes[static_cast<int>(first)][static_cast<int>(second)];
    if (code == 0) return;
    status = code;
    lindom = kFalse;
}

void writePositions2D(std::int32_t* ITAB)
{
    // Positions count from 1: with n1 = 3 and n2 = 4 they are 4, 8, 20 and 38, the second cursor's
    // state coming before the first's.
    const std::int32_t n1 = ITAB[0], n2 = ITAB[7];
    ITAB[3] = n1 + 1;
    ITAB[4] = n1 + n2 + 1;
    ITAB[5] = n1 + n2 + 1 + n1 * n2;
    ITAB[6] = n1 + n2 + 1 + n1 * n2 + kCellState;
}

}  // namespace eng
