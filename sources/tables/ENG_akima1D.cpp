// One-dimensional Akima engine tables: preparation of the slopes, evaluation with a cursor
// that remembers its interval, and the three exported entries.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tables/ENG_akimaPrepared.h"
#include "tables/ENG_conventions.h"
#include "tables/ENG_engineTables.h"
#include "tables/ENG_intervalSearch.h"

namespace {

using eng::kFalse;

// The parts of a table in the caller's storage (positions from 1: X(k) is x[k - 1]).
struct Table1D {
    const double* x;
    const double* y;
    double* s;
    std::int32_t n;
};

// A cursor: its interval index (0 left line, N right line, else the cubic of [X(i), X(i+1)])
// and the four coefficients C0 ... C3 of that piece.
struct Cursor1D {
    std::int32_t* index;
    double* c;
};

// Flags and status of one call.
struct Outcome1D {
    std::int32_t* lintab;
    std::int32_t* lindom;
    std::int32_t* status;
};

// Akima's weighted mean of two slopes; the plain mean when both weights vanish.
double weightedSlope(double weightA, double slopeA, double weightB, double slopeB)
{
    const double sum = weightA + weightB;
    if (sum <= 1e-14) return (slopeA + slopeB) / 2.0;
    return (weightA * slopeA + weightB * slopeB) / sum;
}

void setCubic(const Table1D& t, std::int32_t i, double* c)
{
    const double h = t.x[i] - t.x[i - 1];
    const double m = (t.y[i] - t.y[i - 1]) / h;
    const double si = t.s[i - 1], sj = t.s[i];
    c[0] = t.y[i - 1];
    c[1] = si;
    c[2] = (3.0 * m - 2.0 * si - sj) / h;
    c[3] = (si + sj - 2.0 * m) / (h * h);
}

void evaluateCubic(const double* c, double t, double& y, double& dydx)
{
    eng::akimaCubicAt(c, t, y, dydx);
}

void setLine(double* c, double y, double slope)
{
    c[0] = y;
    c[1] = slope;
    c[2] = 0.0;
    c[3] = 0.0;
}

// Slopes S(1 ... N) of N >= 4 points.
void computeSlopes(const Table1D& t)
{
    const std::int32_t n = t.n;
    auto slope = [&](std::int32_t k) { return (t.y[k] - t.y[k - 1]) / (t.x[k] - t.x[k - 1]); };
    // m[0 ... 3] holds m(i-2) ... m(i+1) while S(i) is computed.
    double m[4] = {0.0, slope(1), slope(2), slope(3)};
    t.s[0] = (3.0 * m[1] - m[2]) / 2.0;
    t.s[1] = weightedSlope(std::fabs(m[3] - m[2]), m[1], std::fabs(m[1] - m[2]), m[2]);
    for (std::int32_t i = 3; i <= n - 2; ++i) {
        m[0] = m[1];
        m[1] = m[2];
        m[2] = m[3];
        m[3] = slope(i + 1);
        t.s[i - 1] = weightedSlope(std::fabs(m[3] - m[2]), m[1], std::fabs(m[1] - m[0]), m[2]);
    }
    const double mLast = slope(n - 1), mBefore = slope(n - 2), mThird = slope(n - 3);
    t.s[n - 2] = weightedSlope(std::fabs(mLast - mBefore), mBefore, std::fabs(mThird - mBefore), mLast);
    t.s[n - 1] = (3.0 * mLast - mBefore) / 2.0;
}

// Slopes S(1 ... N) and the first interval's cubic. Fewer than 4 points make the table the
// constant Y(1): N becomes 1 and the table is refused through the status and both flags.
void prepare(Table1D& t, std::int32_t& countInDescriptor, Cursor1D cursor, Outcome1D out)
{
    const std::int32_t n = t.n;
    if (n < 4) {
        t.s[0] = 0.0;
        setLine(cursor.c, t.y[0], 0.0);
        countInDescriptor = 1;
        t.n = 1;
        *out.lintab = kFalse;
        *out.lindom = kFalse;
        *out.status = 1;
        return;
    }
    computeSlopes(t);
    *cursor.index = 1;
    setCubic(t, 1, cursor.c);
    *out.status = 0;
}

void evaluateKeptCell(const Table1D& t, double x, Cursor1D cursor, std::int32_t& status, double& y, double& dydx)
{
    status = 0;
    evaluateCubic(cursor.c, x - t.x[std::max(*cursor.index, 1) - 1], y, dydx);
}

void extrapolate(const Table1D& t, double x, bool right, Cursor1D cursor, Outcome1D out, double& y, double& dydx)
{
    const std::int32_t node = right ? t.n : 1;
    *cursor.index = right ? t.n : 0;
    const double yNode = t.y[node - 1], slope = t.s[node - 1], xNode = t.x[node - 1];
    setLine(cursor.c, yNode, slope);
    y = yNode + (x - xNode) * slope;
    dydx = slope;
    if (x == xNode) return;
    *out.status = right ? 1 : 2;
    *out.lintab = kFalse;
    *out.lindom = kFalse;
    if (eng::warnExtrapolationSwitch() && eng::printSwitch()) {
        if (right) eng::printMessage("DIMPTC", 2, "EXTRAPOLATION LINEAIRE DROITE", 1);
        else eng::printMessage("DIMPTC", 1, "EXTRAPOLATION LINEAIRE GAUCHE", 2);
    }
}

// Evaluates x with a cursor, searching from its interval; a point on an inner node X(k)
// belongs to interval k-1, beyond X(1) or X(N) the end's tangent line continues the table.
void evaluate(const Table1D& t, double x, Cursor1D cursor, Outcome1D out, double& y, double& dydx)
{
    const std::int32_t start = *cursor.index;
    // Written as "not at most" so that a NaN abscissa takes the right line.
    if (!(x <= t.x[t.n - 1])) return extrapolate(t, x, true, cursor, out, y, dydx);
    if (x <= t.x[0]) return extrapolate(t, x, false, cursor, out, y, dydx);
    const std::int32_t i = eng::findInterval(x, t.n, start, [&](std::int32_t k) { return t.x[k - 1]; });
    *cursor.index = i;
    if (i != start) setCubic(t, i, cursor.c);
    evaluateCubic(cursor.c, x - t.x[i - 1], y, dydx);
    *out.status = 0;
}

// TAB and ITAB of a caller's table; the positions are those written when it was prepared.
Table1D callerTable(const std::int32_t* ITAB, double* TAB)
{
    return Table1D{TAB, TAB + ITAB[3] - 1, TAB + ITAB[4] - 1, ITAB[0]};
}

void prepareCallerTable(std::int32_t* ITAB, double* TAB, Outcome1D out)
{
    const std::int32_t n = ITAB[0];
    ITAB[3] = n + 1;
    ITAB[4] = 2 * n + 1;
    ITAB[5] = 3 * n + 1;
    ITAB[6] = 3 * n + 5;
    Table1D t = callerTable(ITAB, TAB);
    prepare(t, ITAB[0], Cursor1D{&ITAB[2], TAB + ITAB[6] - 1}, out);
}

// The physical-range check of the J routines after an evaluation inside the table.
void checkPhysicalRange(double x, const char* CNAME, std::int64_t CNAMELength, std::int32_t L, const double* TAB,
                        Outcome1D out)
{
    std::int32_t status = 0;
    const char* text = nullptr;
    if (x < TAB[L - 2]) {
        status = 3;
        text = "ABSCISSE EN DECA DU MINIMUM PHYSIQUE";
    } else if (x > TAB[L - 1]) {
        status = 4;
        text = "ABSCISSE AU DELA DU MAXIMUM PHYSIQUE";
    } else {
        return;
    }
    *out.status = status;
    *out.lindom = kFalse;
    if (eng::printSwitch()) eng::printMessage(eng::fixedText(CNAME, CNAMELength, eng::kNameWidth), 0, text, status);
}

}  // namespace

extern "C" {

ZELINT_API void J00010P(const double* XX, double* YY, double* DYDX, std::int32_t* LINTAB, std::int32_t* LINDOM,
                        std::int32_t* IOK, const char* CNAME, std::int64_t CNAMELength, std::int32_t* ITAB,
                        const std::int32_t* L, std::int32_t* LFLAG, double* TAB)
{
    const Outcome1D out{LINTAB, LINDOM, IOK};
    if (eng::isTrue(LFLAG[1])) {
        prepareCallerTable(ITAB, TAB, out);
        LFLAG[1] = kFalse;
    }
    *IOK = 0;
    const Table1D t = callerTable(ITAB, TAB);
    const Cursor1D first{&ITAB[2], TAB + ITAB[6] - 1};
    if (eng::keepCellSwitch()) return evaluateKeptCell(t, *XX, first, *IOK, *YY, *DYDX);
    evaluate(t, *XX, first, out, *YY, *DYDX);
    if (*IOK == 1 || *IOK == 2) return;
    checkPhysicalRange(*XX, CNAME, CNAMELength, *L, TAB, out);
}

ZELINT_API void J00020P(const double* XX, double* YY, double* DYDX, std::int32_t* LINTAB, std::int32_t* LINDOM,
                        std::int32_t* IOK, const char* CNAME, std::int64_t CNAMELength, std::int32_t* ITAB,
                        const std::int32_t* L, std::int32_t* LFLAG, double* TAB)
{
    const Outcome1D out{LINTAB, LINDOM, IOK};
    if (eng::isTrue(LFLAG[0])) {
        if (eng::isTrue(LFLAG[1])) {
            prepareCallerTable(ITAB, TAB, out);
            LFLAG[1] = kFalse;
        }
        std::copy(TAB + ITAB[6] - 1, TAB + ITAB[6] + 3, TAB + ITAB[5] - 1);
        ITAB[1] = ITAB[2];
        LFLAG[0] = kFalse;
    }
    *IOK = 0;
    evaluate(callerTable(ITAB, TAB), *XX, Cursor1D{&ITAB[1], TAB + ITAB[5] - 1}, out, *YY, *DYDX);
    if (*IOK == 1 || *IOK == 2) return;
    checkPhysicalRange(*XX, CNAME, CNAMELength, *L, TAB, out);
}

ZELINT_API double AKIMAMETHODP(const double* X, const double* Y, const std::int32_t* N, const double* XX, double* DYDX)
{
    // No points: what the empty private table gives (its zeros make the constant 0).
    if (*N < 1) {
        *DYDX = 0.0;
        return 0.0;
    }
    std::vector<double> slopes(static_cast<std::size_t>(*N));
    Table1D t{X, Y, slopes.data(), *N};
    std::int32_t count = *N, index = 0, lintab = eng::kTrue, lindom = eng::kTrue, status = 0;
    double coefficients[4] = {};
    const Cursor1D cursor{&index, coefficients};
    const Outcome1D out{&lintab, &lindom, &status};
    prepare(t, count, cursor, out);
    double y = 0.0;
    evaluate(t, *XX, cursor, out, y, *DYDX);
    return y;
}

}

namespace eng {

void akimaSlopes1D(const double* x, const double* y, std::int32_t n, double* slopes)
{
    computeSlopes(Table1D{x, y, slopes, n});
}

void akimaCubics1D(const double* x, const double* y, const double* slopes, std::int32_t n, double* cubics)
{
    const Table1D t{x, y, const_cast<double*>(slopes), n};
    for (std::int32_t i = 1; i < n; ++i) setCubic(t, i, cubics + 4 * static_cast<std::ptrdiff_t>(i - 1));
}

double akimaOutside1D(const double* x, const double* y, const double* slopes, std::int32_t n, double xx,
                      double* dydx)
{
    // AKIMAMETHODP's cursor after its preparation (interval 1), whose evaluation continues the
    // end's line there.
    const Table1D t{x, y, const_cast<double*>(slopes), n};
    std::int32_t index = 1, lintab = kTrue, lindom = kTrue, status = 0;
    double coefficients[4] = {};
    double value = 0.0;
    evaluate(t, xx, Cursor1D{&index, coefficients}, Outcome1D{&lintab, &lindom, &status}, value, *dydx);
    return value;
}

}  // namespace eng
