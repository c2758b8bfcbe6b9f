// Inverse interpolation of 1-D tables: the abscissa at which the table's curve takes a value,
// by the linear or the spline curve, with the once-per-table monotonicity checks.
#include <cmath>
#include <limits>
#include <string>

#include "core/TKI_numberText.h"
#include "tables/INTEG_table.h"
#include "tables/INTEG_tableCell.h"
#include "tables/INTEG_tableTexts.h"

namespace {

const int kNoInverseCode = 224;
const int kDataCode = 245;
const int kMethodCode = 246;
const int kConstantExtrapolationCode = 247;
const int kExtrapolationCode = 248;
const int kExtrapolationForbiddenCode = 249;

const double kInfinity = std::numeric_limits<double>::infinity();
// The threshold is absolute: coefficients no larger than this count as zero, which keeps them out
// of the divisions in the root formulas.
const double kTiny = 1e-8;
// A root of the cell's cubic counts as inside the cell within these bounds of t.
const double kRootLow = -1e-8;
const double kRootHigh = 1.00000001;

// Roots that do not exist arrive as infinity, and the finiteness test rejects them along with NaN.
bool inCell(double t) { return std::isfinite(t) && t >= kRootLow && t <= kRootHigh; }

}  // namespace

double INTEG_table::invInterpd1D(double y)
{
    return invInterp1D(DEFAULT, DEFAULT, y);
}

// The search runs over m_v instead of m_x, so the cell found is the one whose end values enclose
// y. A y that is not finite gives 1.0 without a report, while the failed table checks report and
// give 0.0.
double INTEG_table::invInterp1D(int method, int extrap, double y)
{
    if (!std::isfinite(y)) return 1.0;
    if (dimension() != 1) {
        topClass()->runErrReport(kDataCode, ("Wrong dimensions when interpolating in table " + m_name).c_str());
        return 0.0;
    }
    // The values are searched as an axis of nx entries: two at least, all of them there.
    if (m_nx < 2 || m_v.size() < 2) {
        reportTooFewPoints();
        return 0.0;
    }
    if (!dataHoldsCounts(1)) {
        reportShortData();
        return 0.0;
    }
    // It starts as y, and findCell may replace it. Only constant extrapolation uses it in place of
    // y.
    double endValue = y;
    const int cell = findCell(m_v.data(), m_nx, y, &endValue);
    return cellInvInterp1D(method, extrap, y, cell, endValue);
}

double INTEG_table::cellInvInterp1D(int method, int extrap, double y, int cell, double endValue)
{
    // The direction comes from the last value minus the first, and each step against it is
    // reported. With 1, 3, 2, 5 the table rises, so the step from 3 to 2 is reported. The flag
    // then spares later calls the scan.
    if (!m_inverseChecked) {
        const bool rising = m_v[static_cast<std::size_t>(m_nx) - 1] - m_v[0] > 0.0;
        for (std::size_t i = 1; i < static_cast<std::size_t>(m_nx); ++i)
            if ((m_v[i] - m_v[i - 1] > 0.0) != rising) topClass()->runErrReport(kNoInverseCode, m_name.c_str());
        m_inverseChecked = true;
    }
    const bool outside = cell < 0;
    if (outside) {
        const int e = validExtrapolation(extrap, "1D", true);
        if (e == 0) return 0.0;
        switch (e) {
        // Linear and spline extrapolation use y itself and bypass the interpolation method.
        // Constant extrapolation leaves the switch, so the method below inverts endValue instead.
        case LINEAR: return invCellLinearInterp1D(y, cell);
        case SPLINE: return invCellSplineInterp1D(y, cell);
        case CONSTANT: break;
        case FORBIDDEN: {
            // The number shown after X= is the value being inverted, not an abscissa.
            const std::string text = "1D " + (m_name.empty() ? std::string("TABLE") : m_name) + ", X= " + formatReal(y, 17);
            topClass()->runErrReport(kExtrapolationForbiddenCode, text.c_str());
            return 0.0;
        }
        default:
            topClass()->runErrReport(kExtrapolationCode, "1D", interpMethodName(e).c_str(), m_name.c_str());
            return 0.0;
        }
    }
    const int m = validMethod(method, 1);
    if (m == 0) return 0.0;
    if (m == LINEAR) return invCellLinearInterp1D(outside ? endValue : y, cell);
    if (m == SPLINE) return invCellSplineInterp1D(outside ? endValue : y, cell);
    if (outside)
        topClass()->runErrReport(kConstantExtrapolationCode, "1D", interpMethodName(m).c_str(), m_name.c_str());
    else
        topClass()->runErrReport(kMethodCode, interpMethodName(m).c_str(), m_name.c_str());
    return 0.0;
}

double INTEG_table::invCellLinearInterp1D(double y, int cell)
{
    // An outside cell is a negative code, so it must become a real index before the arrays are
    // read. With values 10 to 20 over abscissas 2 to 4, y = 15 gives t = 0.5 and 3; y = 25 gives t
    // = 1.5 and extends the line to 5.
    const std::size_t c = static_cast<std::size_t>(tableWorkCell(cell, m_nx));
    const double t = (y - m_v[c]) / (m_v[c + 1] - m_v[c]);
    return t * m_x[c + 1] + (1.0 - t) * m_x[c];
}

double INTEG_table::invCellSplineInterp1D(double y, int cell)
{
    const double* s = splineCoefficients(1);
    if (!m_inverseSplineChecked) {
        // A piece whose derivative k0 + k1 t + k2 t^2 (in its local coordinate) vanishes inside
        // turns back: its values have no inverse there.
        for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(m_nx); ++i) {
            const double h = m_x[i + 1] - m_x[i];
            const double k2 = h * h * (s[i + 1] - s[i]) / 2.0;
            const double k1 = h * h * s[i];
            const double k0 = m_v[i + 1] - m_v[i] - h * h * (2.0 * s[i] + s[i + 1]) / 6.0;
            const double D = k1 * k1 - 4.0 * k2 * k0;
            // The root formulas divide by k2. When D is zero the derivative only touches zero
            // without changing sign, so the piece does not turn back.
            if (std::fabs(k2) <= kTiny || !(D > 0.0)) continue;
            const double q = k1 >= 0.0 ? (-k1 - std::sqrt(D)) / (2.0 * k2) : (std::sqrt(D) - k1) / (2.0 * k2);
            const double other = k0 / k2 / q;
            if ((q > 0.0 && q < 1.0) || (other > 0.0 && other < 1.0))
                topClass()->runErrReport(kNoInverseCode, m_name.c_str());
        }
        m_inverseSplineChecked = true;
    }
    return invSplineInterp1D(m_x.data(), m_v.data(), m_nx, s, y, cell);
}

double INTEG_table::invSplineInterp1D(const double* x, const double* v, int n, const double* s,
                                      double y, int cell)
{
    const int k = tableWorkCell(cell, n);
    const double h = x[k + 1] - x[k];
    // Outside the table the curve continues as a straight line with the spline's slope at the end
    // node. For x and v both 0 to 1 with s = 0 and 0.6, the slope is 1 - 0.1 = 0.9, so y = -0.9
    // gives -1.
    if (cell == kCellBefore)
        return (y - v[k]) / ((v[k + 1] - v[k]) / h - (2.0 * s[k] + s[k + 1]) * h / 6.0) + x[k];
    if (cell == kCellAfter)
        return (y - v[k + 1]) / ((2.0 * s[k + 1] + s[k]) * h / 6.0 + (v[k + 1] - v[k]) / h) + x[k + 1];
    // The cell's cubic in t, running from 0 to 1, has y subtracted from its constant term, so its
    // roots are the places where the curve takes y.
    const double a3 = (s[k + 1] - s[k]) * h * h / 6.0;
    const double a2 = s[k] * h * h * 0.5;
    const double a1 = v[k + 1] - v[k] - h * h * (2.0 * s[k] + s[k + 1]) / 6.0;
    const double a0 = v[k] - y;
    double r1 = kInfinity, r2 = kInfinity, r3 = kInfinity;
    ecua3(a3, a2, a1, a0, &r1, &r2, &r3);
    double t = r1;
    // A later root inside the cell replaces an earlier one.
    if (inCell(r2)) t = r2;
    if (inCell(r3)) t = r3;
    // Rounding (or values that turn back) can leave the cubic without a root in the cell: the
    // straight line between the cell's nodes answers there.
    if (!inCell(t)) {
        const double linear = (y - v[k]) / (v[k + 1] - v[k]);
        return linear * x[k + 1] + (1.0 - linear) * x[k];
    }
    // t is not clamped, so the result can pass a node by about 1e-8 of the cell width.
    return (x[k + 1] - x[k]) * t + x[k];
}

// Finds the real roots of a t^3 + b t^2 + c t + d, dropping to a lower degree while the leading
// coefficient is negligible. Roots not found stay infinite, and the caller relies on that.
void INTEG_table::ecua3(double a, double b, double c, double d, double* r1, double* r2, double* r3)
{
    *r1 = *r2 = *r3 = kInfinity;
    if (std::fabs(a) > kTiny) {
        const double b1 = b / a, c1 = c / a, d1 = d / a;
        const double Q = (b1 * b1 - 3.0 * c1) / 9.0;
        const double R = (2.0 * b1 * b1 * b1 - 9.0 * b1 * c1 + 27.0 * d1) / 54.0;
        const double Q3 = Q * Q * Q;
        // Here there are three real roots. The condition makes Q positive and keeps the acos
        // argument between -1 and 1. For roots 1, 2 and 3, Q = 1/3 and R = 0, and they come out in
        // the order 1, 3, 2.
        if (Q3 > R * R) {
            const double theta = std::acos(R / std::sqrt(Q3));
            const double scale = -2.0 * std::sqrt(Q);
            *r1 = scale * std::cos(theta / 3.0) - b1 / 3.0;
            *r2 = scale * std::cos((theta + 6.28318530717958) / 3.0) - b1 / 3.0;
            *r3 = scale * std::cos((theta + 12.56637061435916) / 3.0) - b1 / 3.0;
        } else {
            // Taking |R| makes the two terms add without cancellation; the sign returns in the
            // next line. For t^3 - 8, R = -4 and E = 2, giving the root 2.
            const double E = std::pow(std::sqrt(R * R - Q3) + std::fabs(R), 0.3333333333333333);
            *r1 = R >= 0.0 ? -(E + Q / E) - b1 / 3.0 : E + Q / E - b1 / 3.0;
        }
    } else if (std::fabs(b) > kTiny) {
        ecua2(b, c, d, r1, r2);
    } else if (std::fabs(c) > kTiny) {
        *r1 = -d / c;
    }
}

void INTEG_table::ecua2(double a, double b, double c, double* r1, double* r2)
{
    *r1 = *r2 = kInfinity;
    if (std::fabs(a) <= kTiny) return;
    const double delta = b * b - 4.0 * a * c;
    if (!(delta > 0.0)) return;
    // The sign of b picks the root whose terms add up, avoiding cancellation, and the other
    // follows from the product c / a. For 1, -3, 2 that gives q = 2, then 1. A positive delta also
    // keeps q from being zero.
    const double q = b >= 0.0 ? (-b - std::sqrt(delta)) / (2.0 * a) : (std::sqrt(delta) - b) / (2.0 * a);
    *r1 = q;
    *r2 = c / a / q;
}
