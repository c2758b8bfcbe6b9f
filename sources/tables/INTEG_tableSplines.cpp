// Spline, bicubic and Akima interpolation in the cells of a table. Splines are natural cubic
// splines along each axis, continued outside by the straight line of their end slope; in 2-D
// and 3-D they form a tensor product whose last-axis coefficients are cached, in 2-D also those
// along X, so that a 2-D look-up reads one cell's corners. The bicubic patch is built per cell
// from corner values and divided-difference slopes; Akima tables go to the engine-table
// routines.
#include <algorithm>
#include <array>
#include <cfloat>
#include <string>
#include <vector>

#include "core/TKI_stringUtils.h"
#include "tables/ENG_akimaPrepared.h"
#include "tables/ENG_engineTables.h"
#include "tables/INTEG_table.h"
#include "tables/INTEG_tableCell.h"

namespace {

const int kDataCode = 245;
const int kZeroWidthCode = 242;
const char* const kSplineAxis = "%s has an axys with dimension %d and spline interpolation should be at least %lld.";
const char* const kZeroWidthCell = "Wrong values for cubic interpolation in table";

void put(bool wanted, double* out, double value)
{
    if (wanted && out != nullptr) *out = value;
}

// The terms of the spline piece of cell k (cell as the search gave it) at x that depend on the
// nodes only, so that the pieces of many rows on one axis share them.
struct t_pieceTerms {
    int k;
    int cell;
    double h;
    // Before the first node x - a[k], after the last x - a[k + 1]; inside the weights A and B of
    // the nodes, their cubic parts A^3 - A and B^3 - B, h^2, and the slope factors.
    double offset;
    double A, B, cubicA, cubicB, hh, slopeA, slopeB;
};

t_pieceTerms pieceTerms(const double* a, int k, int cell, double x)
{
    t_pieceTerms t{};
    t.k = k;
    t.cell = cell;
    t.h = a[k + 1] - a[k];
    if (cell == INTEG_table::kCellBefore) {
        t.offset = x - a[k];
    } else if (cell == INTEG_table::kCellAfter) {
        t.offset = x - a[k + 1];
    } else {
        t.A = (a[k + 1] - x) / t.h;
        t.B = (x - a[k]) / t.h;
        t.cubicA = t.A * t.A * t.A - t.A;
        t.cubicB = t.B * t.B * t.B - t.B;
        t.hh = t.h * t.h;
        t.slopeA = (3.0 * t.A * t.A - 1.0) / 6.0 * t.h;
        t.slopeB = (3.0 * t.B * t.B - 1.0) / 6.0 * t.h;
    }
    return t;
}

// The piece through the values f0, f1 at the piece's nodes with second derivatives s0, s1, with
// its slope when wanted.
double pieceValue(const t_pieceTerms& t, double f0, double f1, double s0, double s1, bool wanted, double* dx)
{
    const double h = t.h;
    if (t.cell == INTEG_table::kCellBefore) {
        const double slope = (f1 - f0) / h - (2.0 * s0 + s1) * h / 6.0;
        put(wanted, dx, slope);
        return slope * t.offset + f0;
    }
    if (t.cell == INTEG_table::kCellAfter) {
        const double slope = (f1 - f0) / h + (2.0 * s1 + s0) * h / 6.0;
        put(wanted, dx, slope);
        return slope * t.offset + f1;
    }
    if (wanted && dx != nullptr) *dx = (f1 - f0) / h - t.slopeA * s0 + t.slopeB * s1;
    return t.A * f0 + t.B * f1 + (t.cubicA * s0 + t.cubicB * s1) * t.hh / 6.0;
}

// The same for the points (., f) with second derivatives s.
double pieceValue(const t_pieceTerms& t, const double* f, const double* s, bool wanted, double* dx)
{
    const int k = t.k;
    return pieceValue(t, f[k], f[k + 1], s[k], s[k + 1], wanted, dx);
}

// splines1D along the first index of an n x m block for each of its m columns (column j holds
// f[i*m + j]), the same operations per column, row after row: s gets the second derivatives in
// the block's layout.
void splinesAcross(const double* a, const double* f, int n, int m, double* s)
{
    if (n < 1 || m < 1) return;
    const auto rows = static_cast<std::size_t>(n), columns = static_cast<std::size_t>(m);
    // splines1D's forward coefficients (one per row) into `forward`, its work values into s.
    std::vector<double> forward(rows, 0.0);
    std::fill(s, s + columns, 0.0);
    for (std::size_t i = 1; i + 1 < rows; ++i) {
        const double sigma = (a[i] - a[i - 1]) / (a[i + 1] - a[i - 1]);
        const double p = sigma * forward[i - 1] + 2.0;
        forward[i] = (sigma - 1.0) / p;
        const double lowerWidth = a[i] - a[i - 1], upperWidth = a[i + 1] - a[i], span = a[i + 1] - a[i - 1];
        const double* below = f + (i - 1) * columns;
        const double* here = below + columns;
        const double* above = here + columns;
        const double* workBelow = s + (i - 1) * columns;
        double* work = s + i * columns;
        for (std::size_t j = 0; j < columns; ++j) {
            const double curvature = (above[j] - here[j]) / upperWidth - (here[j] - below[j]) / lowerWidth;
            work[j] = (6.0 * curvature / span - sigma * workBelow[j]) / p;
        }
    }
    std::fill(s + (rows - 1) * columns, s + rows * columns, 0.0);
    for (std::size_t i = rows - 1; i-- > 0;) {
        double* row = s + i * columns;
        const double* next = row + columns;
        for (std::size_t j = 0; j < columns; ++j) row[j] = forward[i] * next[j] + row[j];
    }
}

// The spline piece of cell k (cell as the search gave it) of the points (a, f) with second
// derivatives s at x, with its slope when wanted.
double splinePiece(const double* a, const double* f, const double* s, int k, int cell, double x,
                   bool wanted, double* dx)
{
    return pieceValue(pieceTerms(a, k, cell, x), f, s, wanted, dx);
}

// The nodes a spline through `cell` needs, in 64 bits: a caller's cell may be INT_MAX.
long long nodesNeeded(int cell, int n)
{
    return static_cast<long long>(tableWorkCell(cell, n)) + 2;
}

// The spline piece a cell works in; -1 when the axis of n nodes has no such piece.
int splineCell(int cell, int n)
{
    const int k = tableWorkCell(cell, n);
    return k < n - 1 ? k : -1;
}

// The bicubic weights: c = W x turns the 16 corner data x (values, then X, Y and cross slopes
// scaled to the unit square, each in the corner order (0,0), (1,0), (1,1), (0,1)) into the
// coefficients c[4m + n] of t^m u^n. The patch is the tensor product of the cubic Hermite
// interpolant along each axis, whose coefficients from (f(0), f(1), f'(0), f'(1)) are the rows
// of kHermite; so W[4m + n][x index of (r, s)] = H[m][r] * H[n][s].
const double kHermite[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {-3, 3, -2, -1}, {2, -2, 1, 1}};

std::array<std::array<double, 16>, 16> bicubicWeights()
{
    std::array<std::array<double, 16>, 16> w{};
    // Corner index of (t, u) in {0, 1}^2 and the kind of datum (0 value, 1 X, 2 Y, 3 cross).
    const int corner[2][2] = {{0, 3}, {1, 2}};
    for (int r = 0; r < 4; ++r) {
        for (int s = 0; s < 4; ++s) {
            const int kind = (r >= 2 ? 1 : 0) + (s >= 2 ? 2 : 0);
            const int column = 4 * kind + corner[r % 2][s % 2];
            for (int m = 0; m < 4; ++m)
                for (int n = 0; n < 4; ++n) w[4 * m + n][column] = kHermite[m][r] * kHermite[n][s];
        }
    }
    return w;
}

}  // namespace

// --- natural splines ----------------------------------------------------------------------------

void INTEG_table::splines1D(const double* a, const double* f, int n, double* s, double* work)
{
    if (n < 1) return;
    s[0] = 0.0;
    work[0] = 0.0;
    for (int i = 1; i < n - 1; ++i) {
        const double sigma = (a[i] - a[i - 1]) / (a[i + 1] - a[i - 1]);
        const double p = sigma * s[i - 1] + 2.0;
        s[i] = (sigma - 1.0) / p;
        const double curvature = (f[i + 1] - f[i]) / (a[i + 1] - a[i]) - (f[i] - f[i - 1]) / (a[i] - a[i - 1]);
        work[i] = (6.0 * curvature / (a[i + 1] - a[i - 1]) - sigma * work[i - 1]) / p;
    }
    s[n - 1] = 0.0;
    for (int i = n - 2; i >= 0; --i) s[i] = s[i] * s[i + 1] + work[i];
}

void INTEG_table::splines2D(const double* y, const double* v, int nx, int ny, double* s)
{
    if (nx < 1 || ny < 1) return;
    std::vector<double> work(static_cast<std::size_t>(ny));
    for (long long i = 0; i < nx; ++i) splines1D(y, v + i * ny, ny, s + i * ny, work.data());
}

void INTEG_table::splines3D(const double* z, const double* v, int nx, int ny, int nz, double* s)
{
    if (nx < 1 || ny < 1 || nz < 1) return;
    std::vector<double> work(static_cast<std::size_t>(nz));
    for (long long row = 0; row < static_cast<long long>(nx) * ny; ++row)
        splines1D(z, v + row * nz, nz, s + row * nz, work.data());
}

bool INTEG_table::dataHoldsCounts(int dims) const
{
    const std::int32_t counts[3] = {m_nx, dims > 1 ? m_ny : 1, dims > 2 ? m_nz : 1};
    const std::vector<double>* axes[3] = {&m_x, &m_y, &m_z};
    long long values = 1;
    for (int a = 0; a < 3; ++a) {
        if (counts[a] < 0) return false;
        if (a < dims && axes[a]->size() < static_cast<std::size_t>(counts[a])) return false;
        values *= counts[a];
    }
    return m_v.size() >= static_cast<unsigned long long>(values);
}

double* INTEG_table::splineCoefficients(int dims)
{
    // The cached second derivatives along the last axis; in 2-D then those along X of the values
    // and of the Y second derivatives, each in the values' layout; in 3-D then the working room
    // of one evaluation, 5 arrays along Y and 7 along X.
    const std::size_t nx = static_cast<std::size_t>(m_nx), ny = static_cast<std::size_t>(m_ny),
                      nz = static_cast<std::size_t>(m_nz);
    std::size_t cached = nx, room = 0;
    if (dims == 2) {
        cached = 3 * nx * ny;
    } else if (dims == 3) {
        cached = nx * ny * nz;
        room = 5 * ny + 7 * nx;
    }
    if (!m_splineReady || m_splineCoef.size() != cached + room) {
        m_splineCoef.assign(cached + room, 0.0);
        if (dims == 1) {
            std::vector<double> work(nx);
            splines1D(m_x.data(), m_v.data(), m_nx, m_splineCoef.data(), work.data());
        } else if (dims == 2) {
            double* const alongY = m_splineCoef.data();
            splines2D(m_y.data(), m_v.data(), m_nx, m_ny, alongY);
            splinesAcross(m_x.data(), m_v.data(), m_nx, m_ny, alongY + nx * ny);
            splinesAcross(m_x.data(), alongY, m_nx, m_ny, alongY + 2 * nx * ny);
        } else {
            splines3D(m_z.data(), m_v.data(), m_nx, m_ny, m_nz, m_splineCoef.data());
        }
        m_splineReady = true;
    }
    return m_splineCoef.data();
}

double INTEG_table::splineInterp1D(const double* a, const double* f, int n, const double* s,
                                   double x, int cell, bool derivatives, double* dx)
{
    const int k = splineCell(cell, n);
    if (k < 0) {
        put(derivatives, dx, 0.0);
        topClass()->runErrReport(kDataCode,
                                 formatString(kSplineAxis, m_name.c_str(), n, nodesNeeded(cell, n)).c_str());
        return DBL_MAX;
    }
    return splinePiece(a, f, s, k, cell, x, derivatives, dx);
}

namespace {

// The 245 report of an axis too short for a spline, as splineInterp1D makes it.
bool splineAxisMissing(INTEG_table& t, int cell, int n, bool wanted, double* d1, double* d2, double* d3)
{
    if (splineCell(cell, n) >= 0) return false;
    put(wanted, d1, 0.0);
    put(wanted, d2, 0.0);
    put(wanted, d3, 0.0);
    t.topClass()->runErrReport(kDataCode,
                               formatString(kSplineAxis, t.m_name.c_str(), n, nodesNeeded(cell, n)).c_str());
    return true;
}

}  // namespace

// The terms per node i of splines1D's sweep that the nodes alone decide: 5 arrays of n, the
// ratio sigma(i), the pivot p(i), the forward coefficient (sigma(i) - 1) / p(i) (0 at the ends,
// as splines1D leaves them), the width a(i+1) - a(i) and the double width a(i+1) - a(i-1).
const double* INTEG_table::splineAxisTerms(int axis, const double* a, int n)
{
    std::vector<double>& terms = lookups().splineTerms[axis];
    const auto size = static_cast<std::size_t>(n);
    if (terms.size() == 5 * size) return terms.data();
    terms.assign(5 * size, 0.0);
    double* sigma = terms.data();
    double* pivot = sigma + size;
    double* forward = pivot + size;
    double* width = forward + size;
    double* span = width + size;
    for (int i = 0; i + 1 < n; ++i) width[i] = a[i + 1] - a[i];
    double previous = 0.0;
    for (int i = 1; i < n - 1; ++i) {
        sigma[i] = (a[i] - a[i - 1]) / (a[i + 1] - a[i - 1]);
        pivot[i] = sigma[i] * previous + 2.0;
        forward[i] = (sigma[i] - 1.0) / pivot[i];
        span[i] = a[i + 1] - a[i - 1];
        previous = forward[i];
    }
    return terms.data();
}

void INTEG_table::splines1DFromTerms(const double* terms, const double* f, int n, double* s, double* work)
{
    if (n < 1) return;
    const auto size = static_cast<std::size_t>(n);
    const double* sigma = terms;
    const double* pivot = sigma + size;
    const double* forward = pivot + size;
    const double* width = forward + size;
    const double* span = width + size;
    s[0] = 0.0;
    work[0] = 0.0;
    // The divided difference of interval i, which splines1D computes twice, once.
    double lower = n > 2 ? (f[1] - f[0]) / width[0] : 0.0;
    for (int i = 1; i < n - 1; ++i) {
        const double upper = (f[i + 1] - f[i]) / width[i];
        const double curvature = upper - lower;
        work[i] = (6.0 * curvature / span[i] - sigma[i] * work[i - 1]) / pivot[i];
        s[i] = forward[i];
        lower = upper;
    }
    s[n - 1] = 0.0;
    for (int i = n - 2; i >= 0; --i) s[i] = s[i] * s[i + 1] + work[i];
}

double INTEG_table::splineThroughAxis(int axis, const double* f, int n, double* s, double* work, int cell,
                                      double x, bool wanted, double* dx)
{
    const double* a = axis == 0 ? m_x.data() : m_y.data();
    splines1DFromTerms(splineAxisTerms(axis, a, n), f, n, s, work);
    return splinePiece(a, f, s, splineCell(cell, n), cell, x, wanted, dx);
}

double INTEG_table::splineInterp2D(double x, double y, int cellX, int cellY, bool derivatives,
                                   double* dx, double* dy)
{
    if (!dataHoldsCounts(2)) {
        put(derivatives, dx, 0.0);
        put(derivatives, dy, 0.0);
        reportNotEnoughData("2D spline interpolation");
        return DBL_MAX;
    }
    if (splineAxisMissing(*this, cellY, m_ny, derivatives, dx, dy, nullptr) ||
        splineAxisMissing(*this, cellX, m_nx, derivatives, dx, dy, nullptr))
        return DBL_MAX;
    const double* const alongY = splineCoefficients(2);
    const std::size_t nx = static_cast<std::size_t>(m_nx), ny = static_cast<std::size_t>(m_ny);
    const double* const alongX = alongY + nx * ny;
    const double* const across = alongX + nx * ny;
    // The spline along X through every row's Y spline at y is the spline whose node values are
    // those rows' values and whose second derivatives are the Y splines at y of the second
    // derivatives along X: both come from the two rows of the X piece alone. The Y slopes of the
    // same rows give the piece of the Y derivative.
    const int kx = splineCell(cellX, m_nx);
    const t_pieceTerms rowTerms = pieceTerms(m_y.data(), splineCell(cellY, m_ny), cellY, y);
    const std::size_t lower = static_cast<std::size_t>(kx) * ny, upper = lower + ny;
    double slope0 = 0.0, slope1 = 0.0, slopeS0 = 0.0, slopeS1 = 0.0;
    const double f0 = pieceValue(rowTerms, m_v.data() + lower, alongY + lower, derivatives, &slope0);
    const double f1 = pieceValue(rowTerms, m_v.data() + upper, alongY + upper, derivatives, &slope1);
    const double s0 = pieceValue(rowTerms, alongX + lower, across + lower, derivatives, &slopeS0);
    const double s1 = pieceValue(rowTerms, alongX + upper, across + upper, derivatives, &slopeS1);
    const t_pieceTerms columnTerms = pieceTerms(m_x.data(), kx, cellX, x);
    const double value = pieceValue(columnTerms, f0, f1, s0, s1, derivatives, dx);
    if (derivatives && dy != nullptr) *dy = pieceValue(columnTerms, slope0, slope1, slopeS0, slopeS1, false, nullptr);
    return value;
}

double INTEG_table::splineInterp3D(double x, double y, double z, int cellX, int cellY, int cellZ,
                                   bool derivatives, double* dx, double* dy, double* dz)
{
    if (!dataHoldsCounts(3)) {
        put(derivatives, dx, 0.0);
        put(derivatives, dy, 0.0);
        put(derivatives, dz, 0.0);
        reportNotEnoughData("3D spline interpolation");
        return DBL_MAX;
    }
    if (splineAxisMissing(*this, cellZ, m_nz, derivatives, dx, dy, dz) ||
        splineAxisMissing(*this, cellY, m_ny, derivatives, dx, dy, dz) ||
        splineAxisMissing(*this, cellX, m_nx, derivatives, dx, dy, dz))
        return DBL_MAX;
    double* const coef = splineCoefficients(3);
    const std::size_t nx = static_cast<std::size_t>(m_nx), ny = static_cast<std::size_t>(m_ny),
                      nz = static_cast<std::size_t>(m_nz);
    // Along Y within a plane: the Z splines' values and Z slopes, their splines, a work array.
    double* const rowValues = coef + nx * ny * nz;
    double* const rowSlopesZ = rowValues + ny;
    double* const sRow = rowSlopesZ + ny;
    double* const sRowZ = sRow + ny;
    double* const workY = sRowZ + ny;
    // Along X: each plane's value and its Y and Z slopes, their splines share one array.
    double* const planeValues = workY + ny;
    double* const planeSlopesY = planeValues + nx;
    double* const planeSlopesZ = planeSlopesY + nx;
    double* const sPlane = planeSlopesZ + nx;
    double* const workX = sPlane + nx;
    const t_pieceTerms rowTerms = pieceTerms(m_z.data(), splineCell(cellZ, m_nz), cellZ, z);
    for (std::size_t i = 0; i < nx; ++i) {
        for (std::size_t j = 0; j < ny; ++j) {
            const std::size_t row = (i * ny + j) * nz;
            rowValues[j] = pieceValue(rowTerms, m_v.data() + row, coef + row, derivatives, &rowSlopesZ[j]);
        }
        planeValues[i] = splineThroughAxis(1, rowValues, m_ny, sRow, workY, cellY, y, derivatives, &planeSlopesY[i]);
        if (derivatives)
            planeSlopesZ[i] = splineThroughAxis(1, rowSlopesZ, m_ny, sRowZ, workY, cellY, y, false, nullptr);
    }
    const double value = splineThroughAxis(0, planeValues, m_nx, sPlane, workX, cellX, x, derivatives, dx);
    if (derivatives) {
        if (dy != nullptr) *dy = splineThroughAxis(0, planeSlopesY, m_nx, sPlane, workX, cellX, x, false, nullptr);
        if (dz != nullptr) *dz = splineThroughAxis(0, planeSlopesZ, m_nx, sPlane, workX, cellX, x, false, nullptr);
    }
    return value;
}

double INTEG_table::cellSplineInterp1D(double x, int cell, bool derivatives, double* dx)
{
    if (!dataHoldsCounts(1)) {
        put(derivatives, dx, 0.0);
        reportNotEnoughData("1D spline interpolation");
        return DBL_MAX;
    }
    const double* coef = splineCoefficients(1);
    return splineInterp1D(m_x.data(), m_v.data(), m_nx, coef, x, cell, derivatives, dx);
}

double INTEG_table::splineInside1D(double x, int cell)
{
    // splineInterp1D's piece: the cell lies inside, so it is the piece's own.
    const double* coef = m_splineReady && m_splineCoef.size() == static_cast<std::size_t>(m_nx)
                             ? m_splineCoef.data()
                             : splineCoefficients(1);
    return splinePiece(m_x.data(), m_v.data(), coef, cell, cell, x, false, nullptr);
}

double INTEG_table::cellSplineInterp2D(double x, double y, int cellX, int cellY, bool derivatives,
                                       double* dx, double* dy)
{
    return splineInterp2D(x, y, cellX, cellY, derivatives, dx, dy);
}

double INTEG_table::cellSplineInterp3D(double x, double y, double z, int cellX, int cellY, int cellZ,
                                       bool derivatives, double* dx, double* dy, double* dz)
{
    return splineInterp3D(x, y, z, cellX, cellY, cellZ, derivatives, dx, dy, dz);
}

// --- bicubic patches ----------------------------------------------------------------------------

void INTEG_table::cubicData2D(int i, int j, double* values, double* slopesX, double* slopesY,
                              double* cross)
{
    const auto v = [&](int p, int q) {
        return m_v[static_cast<std::size_t>(p) * static_cast<std::size_t>(m_ny) + static_cast<std::size_t>(q)];
    };
    // The neighbours of each corner node for the divided differences, one-sided at the edges.
    const int xLow[2] = {i > 0 ? i - 1 : i, i};
    const int xHigh[2] = {i + 1, i + 2 < m_nx ? i + 2 : i + 1};
    const int yLow[2] = {j > 0 ? j - 1 : j, j};
    const int yHigh[2] = {j + 1, j + 2 < m_ny ? j + 2 : j + 1};
    // Corners (i, j), (i+1, j), (i+1, j+1), (i, j+1) as offsets along X and Y.
    const int offsetX[4] = {0, 1, 1, 0};
    const int offsetY[4] = {0, 0, 1, 1};
    for (int c = 0; c < 4; ++c) {
        const int a = offsetX[c], b = offsetY[c];
        const int p = i + a, q = j + b;
        const int pm = xLow[a], pp = xHigh[a], qm = yLow[b], qp = yHigh[b];
        const double wx = m_x[static_cast<std::size_t>(pp)] - m_x[static_cast<std::size_t>(pm)];
        const double wy = m_y[static_cast<std::size_t>(qp)] - m_y[static_cast<std::size_t>(qm)];
        values[c] = v(p, q);
        slopesX[c] = (v(pp, q) - v(pm, q)) / wx;
        slopesY[c] = (v(p, qp) - v(p, qm)) / wy;
        cross[c] = (v(pp, qp) - v(pp, qm) - v(pm, qp) + v(pm, qm)) / (wx * wy);
    }
}

void INTEG_table::cubics2D(const double* values, const double* slopesX, const double* slopesY,
                           const double* cross, double d1, double d2, double* c)
{
    static const std::array<std::array<double, 16>, 16> weights = bicubicWeights();
    double data[16];
    for (int k = 0; k < 4; ++k) {
        data[k] = values[k];
        data[4 + k] = d1 * slopesX[k];
        data[8 + k] = d2 * slopesY[k];
        data[12 + k] = d1 * d2 * cross[k];
    }
    for (int row = 0; row < 16; ++row) {
        double sum = 0.0;
        for (int k = 0; k < 16; ++k) sum += weights[static_cast<std::size_t>(row)][static_cast<std::size_t>(k)] * data[k];
        c[row] = sum;
    }
}

double INTEG_table::cubicInterp2D(const double* values, const double* slopesX, const double* slopesY,
                                  const double* cross, double xLow, double xHigh, double yLow,
                                  double yHigh, double x, double y, bool derivatives, double* dx,
                                  double* dy)
{
    const double d1 = xHigh - xLow, d2 = yHigh - yLow;
    double c[16];
    cubics2D(values, slopesX, slopesY, cross, d1, d2, c);
    const double t = (x - xLow) / d1, u = (y - yLow) / d2;
    double value = 0.0, dt = 0.0, du = 0.0;
    for (int m = 3; m >= 0; --m) {
        const double* row = c + 4 * m;
        value = t * value + ((row[3] * u + row[2]) * u + row[1]) * u + row[0];
        dt = u * dt + ((3.0 * c[12 + m] * t + 2.0 * c[8 + m]) * t + c[4 + m]);
        du = t * du + (3.0 * row[3] * u + 2.0 * row[2]) * u + row[1];
    }
    put(derivatives, dx, dt / d1);
    put(derivatives, dy, du / d2);
    return value;
}

double INTEG_table::cellCubicInterp2D(double x, double y, int cellX, int cellY, bool derivatives,
                                      double* dx, double* dy)
{
    if (m_nx < 2 || m_ny < 2 || !dataHoldsCounts(2)) {
        put(derivatives, dx, 0.0);
        put(derivatives, dy, 0.0);
        reportNotEnoughData("2D cubic interpolation");
        return 0.0;
    }
    int i = tableWorkCell(cellX, m_nx), j = tableWorkCell(cellY, m_ny);
    if (i > m_nx - 2) i = m_nx - 2;
    if (j > m_ny - 2) j = m_ny - 2;
    const double xLow = m_x[static_cast<std::size_t>(i)], xHigh = m_x[static_cast<std::size_t>(i) + 1];
    const double yLow = m_y[static_cast<std::size_t>(j)], yHigh = m_y[static_cast<std::size_t>(j) + 1];
    if (xHigh - xLow == 0.0 || yHigh - yLow == 0.0) {
        topClass()->runErrReport(kZeroWidthCode, kZeroWidthCell);
        return 0.0;
    }
    double values[4], slopesX[4], slopesY[4], cross[4];
    cubicData2D(i, j, values, slopesX, slopesY, cross);
    return cubicInterp2D(values, slopesX, slopesY, cross, xLow, xHigh, yLow, yHigh, x, y, derivatives, dx, dy);
}

// --- Akima --------------------------------------------------------------------------------------

double INTEG_table::cellAkimaInterp1D(double x, int cell, bool derivatives, double* dx)
{
    if (m_nx == 1 && !m_v.empty()) return m_v[0];
    if (!dataHoldsCounts(1)) {
        put(derivatives, dx, 0.0);
        reportNotEnoughData("1D Akima interpolation");
        return DBL_MAX;
    }
    // The engine routine needs four nodes for its slopes and answers a smaller table with its
    // first value everywhere; two or three nodes are interpolated and continued linearly, as 2-D
    // Akima does for small axes. The cell is searched here: callers of this cell pass any.
    if (m_nx < 4) {
        double end = x;
        return cellLinearInterp1D(x, findCell(m_x.data(), m_nx, x, &end), derivatives, dx);
    }
    double scratch = 0.0;
    const std::int32_t n = m_nx;
    t_lookups& kept = lookups();
    std::vector<double>& slopes = kept.akimaSlopes;
    std::vector<double>& cubics = kept.akimaCubics;
    if (slopes.size() != static_cast<std::size_t>(n)) {
        slopes.assign(static_cast<std::size_t>(n), 0.0);
        eng::akimaSlopes1D(m_x.data(), m_v.data(), n, slopes.data());
        cubics.assign(4 * static_cast<std::size_t>(n - 1), 0.0);
        eng::akimaCubics1D(m_x.data(), m_v.data(), slopes.data(), n, cubics.data());
    }
    // On rising nodes the interval search may start from the caller's cell.
    const bool rising = kept.axes[0].strict && kept.axes[0].direction > 0.0;
    const std::int32_t hint = rising && cell >= 0 && cell < n ? cell + 1 : 1;
    return eng::akimaPrepared1D(m_x.data(), m_v.data(), slopes.data(), cubics.data(), n, x,
                                derivatives && dx != nullptr ? dx : &scratch, hint);
}

double INTEG_table::cellAkimaInterp2D(double x, double y, int cellX, int cellY, bool derivatives, double* dx,
                                      double* dy)
{
    if (!dataHoldsCounts(2)) {
        put(derivatives, dx, 0.0);
        put(derivatives, dy, 0.0);
        reportNotEnoughData("2D Akima interpolation");
        return 0.0;
    }
    double scratchX = 0.0, scratchY = 0.0;
    const bool toCaller = derivatives && dx != nullptr && dy != nullptr;
    return eng::akimaPrepared2D(m_x.data(), m_y.data(), m_nx, m_ny, m_v.data(), x, y, toCaller ? dx : &scratchX,
                                toCaller ? dy : &scratchY, lookups().akima2D, cellX, cellY);
}

double INTEG_table::cellCubicInterp1D(double, int, bool, double*)
{
    return 0.0;
}

double INTEG_table::cellCubicInterp3D(double, double, double, int, int, int, bool, double*, double*,
                                      double*)
{
    return 0.0;
}

double INTEG_table::cellAkimaInterp3D(double, double, double, int, int, int, bool, double*, double*,
                                      double*)
{
    return 0.0;
}
