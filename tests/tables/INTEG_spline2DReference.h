#pragma once
// The 2-D tensor spline of a table as the runtime computed it while only the second derivatives
// along Y were kept: for every X node the Y spline of its row at y, then a natural spline along
// X solved through those values (and through their Y slopes for dy) at every call. A literal
// copy of that evaluation, operation for operation, so that it reproduces those answers bit for
// bit; the look-ups that keep their coefficients along both axes are compared with it.
//
// Rules a caller must know: the table holds its counts of nodes and values and both axes have
// two nodes at least; a cell is one the table's cell search gives (kCellBefore and kCellAfter
// included).
#include <cmath>
#include <cstddef>
#include <vector>

#include "tables/INTEG_table.h"

namespace splineref {

inline void put(bool wanted, double* out, double value)
{
    if (wanted && out != nullptr) *out = value;
}

struct PieceTerms {
    int k;
    int cell;
    double h;
    double offset;
    double A, B, cubicA, cubicB, hh, slopeA, slopeB;
};

inline PieceTerms pieceTerms(const double* a, int k, int cell, double x)
{
    PieceTerms t{};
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

inline double pieceValue(const PieceTerms& t, const double* f, const double* s, bool wanted, double* dx)
{
    const int k = t.k;
    const double h = t.h;
    if (t.cell == INTEG_table::kCellBefore) {
        const double slope = (f[k + 1] - f[k]) / h - (2.0 * s[k] + s[k + 1]) * h / 6.0;
        put(wanted, dx, slope);
        return slope * t.offset + f[k];
    }
    if (t.cell == INTEG_table::kCellAfter) {
        const double slope = (f[k + 1] - f[k]) / h + (2.0 * s[k + 1] + s[k]) * h / 6.0;
        put(wanted, dx, slope);
        return slope * t.offset + f[k + 1];
    }
    if (wanted && dx != nullptr) *dx = (f[k + 1] - f[k]) / h - t.slopeA * s[k] + t.slopeB * s[k + 1];
    return t.A * f[k] + t.B * f[k + 1] + (t.cubicA * s[k] + t.cubicB * s[k + 1]) * t.hh / 6.0;
}

inline void splines1D(const double* a, const double* f, int n, double* s, double* work)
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

// The X axis's terms and the sweep through them, as the look-up kept and ran them.
inline std::vector<double> axisTerms(const double* a, int n)
{
    const auto size = static_cast<std::size_t>(n);
    std::vector<double> terms(5 * size, 0.0);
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
    return terms;
}

inline void splines1DFromTerms(const double* terms, const double* f, int n, double* s, double* work)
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

// The spline piece a cell works in.
inline int splineCell(int cell, int n)
{
    if (cell == INTEG_table::kCellBefore) return 0;
    if (cell == INTEG_table::kCellAfter) return n - 2;
    return cell;
}

class Spline2D {
public:
    // The Y second derivatives of every row, as the table caches them.
    explicit Spline2D(const INTEG_table& t)
        : m_t(t), m_nx(t.m_nx), m_ny(t.m_ny), m_coef(static_cast<std::size_t>(m_nx) * m_ny),
          m_terms(axisTerms(t.m_x.data(), m_nx))
    {
        for (std::vector<double>& room : m_room) room.assign(static_cast<std::size_t>(m_nx), 0.0);
        std::vector<double> work(static_cast<std::size_t>(m_ny));
        for (long long i = 0; i < m_nx; ++i)
            splines1D(t.m_y.data(), t.m_v.data() + i * m_ny, m_ny, m_coef.data() + i * m_ny, work.data());
    }

    double operator()(double x, double y, int cellX, int cellY, bool derivatives, double* dx, double* dy)
    {
        const std::size_t nx = static_cast<std::size_t>(m_nx), ny = static_cast<std::size_t>(m_ny);
        std::vector<double>&values = m_room[0], &slopes = m_room[1], &s = m_room[2], &sSlopes = m_room[3],
                           &work = m_room[4];
        const PieceTerms rowTerms = pieceTerms(m_t.m_y.data(), splineCell(cellY, m_ny), cellY, y);
        for (std::size_t i = 0; i < nx; ++i)
            values[i] = pieceValue(rowTerms, m_t.m_v.data() + i * ny, m_coef.data() + i * ny, derivatives, &slopes[i]);
        const double value = throughX(values.data(), s.data(), work.data(), cellX, x, derivatives, dx);
        if (derivatives && dy != nullptr) *dy = throughX(slopes.data(), sSlopes.data(), work.data(), cellX, x, false, nullptr);
        return value;
    }

private:
    double throughX(const double* f, double* s, double* work, int cell, double x, bool wanted, double* dx)
    {
        splines1DFromTerms(m_terms.data(), f, m_nx, s, work);
        return pieceValue(pieceTerms(m_t.m_x.data(), splineCell(cell, m_nx), cell, x), f, s, wanted, dx);
    }

    const INTEG_table& m_t;
    int m_nx, m_ny;
    std::vector<double> m_coef;
    std::vector<double> m_terms;
    // The working values of one evaluation, as the table kept them behind its coefficients.
    std::vector<double> m_room[5];
};

// The cell and end value the table's own search (the plain look-ups' one) gives on a monotonic
// axis of two nodes at least: a node belongs to the cell it starts, except the second node
// (cell 0) and the last (cell n - 2).
inline int plainCell(const std::vector<double>& a, int n, double x, double* end)
{
    const bool ascending = a[n - 1] > a[0];
    const auto before = [&](double node) { return ascending ? x < node : x > node; };
    const auto beyond = [&](double node) { return ascending ? x > node : x < node; };
    const auto atOrBeyond = [&](double node) { return !before(node); };
    *end = x;
    if (before(a[0])) {
        *end = a[0];
        return INTEG_table::kCellBefore;
    }
    if (beyond(a[n - 1])) {
        *end = a[n - 1];
        return INTEG_table::kCellAfter;
    }
    if (!beyond(a[1])) return 0;
    int k = 1;
    while (k < n - 2 && atOrBeyond(a[k + 1])) ++k;
    return k;
}

// What a SPLINE look-up with extrapolation `extrap` (SPLINE or CONSTANT) answered through the
// reference at a point whose cells and end values the table's search gave: outside, CONSTANT
// evaluates at the end values.
inline double lookup(Spline2D& spline, int extrap, double x, double y, int cellX, int cellY, double endX,
                     double endY, bool derivatives, double* dx, double* dy)
{
    const bool outside = cellX < 0 || cellY < 0;
    if (outside && extrap == INTEG_table::CONSTANT) return spline(endX, endY, cellX, cellY, derivatives, dx, dy);
    return spline(x, y, cellX, cellY, derivatives, dx, dy);
}

// A look-up's answer beside the reference's: within 1e-12 of it relative to the larger of 1 and
// its size, as the scipy comparisons of these tests; NaN beside NaN agrees.
inline bool agrees(double got, double reference)
{
    if (std::isnan(got) || std::isnan(reference)) return std::isnan(got) && std::isnan(reference);
    if (got == reference) return true;
    return std::fabs(got - reference) <= 1e-12 * std::fmax(1.0, std::fabs(reference));
}

}  // namespace splineref
