/*
 * Each problem is a residue function f(x) = 0 paired with a function that builds its start point,
 * both held in a Problem as plain function pointers. A solver test picks an entry from problems()
 * or through problemNamed(), calls start(n) for a fresh vector and hands f to the solver. The
 * residue functions keep no state, so they can be evaluated in any order. The tables are
 * function-local statics, built on first use, and callers hold references into them.
 */
#pragma once
// The published test problems for square nonlinear systems (Moré, Garbow and Hillstrom, 1981),
// with their standard start points, for the hybrid Powell tests. The same problems are written
// in Python in data/hybr_reference.py for scipy; a name here is a name there.
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace hybrdtest {

struct Problem {
    std::string name;
    int n;
    // Writes the residues to fvec. The problems of fixed size ignore n and index directly, so x
    // and fvec must be as long as the n in the table.
    void (*f)(int n, const double* x, double* fvec);
    std::vector<double> (*start)(int n);
};

inline void rosenbrock(int, const double* x, double* f)
{
    f[0] = 1.0 - x[0];
    f[1] = 10.0 * (x[1] - x[0] * x[0]);
}

inline void powellSingular(int, const double* x, double* f)
{
    f[0] = x[0] + 10.0 * x[1];
    f[1] = std::sqrt(5.0) * (x[2] - x[3]);
    // The squares here and in f[3] have zero derivative at the root x = 0, which makes the
    // Jacobian singular there.
    f[2] = (x[1] - 2.0 * x[2]) * (x[1] - 2.0 * x[2]);
    f[3] = std::sqrt(10.0) * (x[0] - x[3]) * (x[0] - x[3]);
}

inline void powellBadlyScaled(int, const double* x, double* f)
{
    f[0] = 1e4 * x[0] * x[1] - 1.0;
    f[1] = std::exp(-x[0]) + std::exp(-x[1]) - 1.0001;
}

inline void wood(int, const double* x, double* f)
{
    const double t1 = x[1] - x[0] * x[0], t2 = x[3] - x[2] * x[2];
    f[0] = -200.0 * x[0] * t1 - (1.0 - x[0]);
    f[1] = 200.0 * t1 + 20.2 * (x[1] - 1.0) + 19.8 * (x[3] - 1.0);
    f[2] = -180.0 * x[2] * t2 - (1.0 - x[2]);
    f[3] = 180.0 * t2 + 20.2 * (x[3] - 1.0) + 19.8 * (x[1] - 1.0);
}

inline void helicalValley(int, const double* x, double* f)
{
    const double tpi = 8.0 * std::atan(1.0);
    // The angle is counted in turns. This value serves x[0] == 0, a quarter turn signed by x[1],
    // where the quotient below would divide by zero.
    double t = std::copysign(0.25, x[1]);
    if (x[0] > 0.0) t = std::atan(x[1] / x[0]) / tpi;
    // atan covers only the right half-plane, so the left half adds half a turn: the start (-1, 0,
    // 0) gives t = 0.5 and f[0] = -50.
    if (x[0] < 0.0) t = std::atan(x[1] / x[0]) / tpi + 0.5;
    f[0] = 10.0 * (x[2] - 10.0 * t);
    f[1] = 10.0 * (std::sqrt(x[0] * x[0] + x[1] * x[1]) - 1.0);
    f[2] = x[2];
}

inline void chebyquad(int n, const double* x, double* f)
{
    for (int k = 0; k < n; ++k) f[k] = 0.0;
    for (int j = 0; j < n; ++j) {
        // t1 and t2 are successive Chebyshev polynomials, of degree 0 and 1, shifted to [0, 1].
        // For x[j] = 0.75, t2 is 0.5 and the recurrence gives 1.0 * 0.5 - 1.0 = -0.5 for degree 2.
        double t1 = 1.0, t2 = 2.0 * x[j] - 1.0;
        const double t = 2.0 * t2;
        for (int i = 0; i < n; ++i) {
            f[i] += t2;
            const double ti = t * t2 - t1;
            t1 = t2;
            t2 = ti;
        }
    }
    for (int k = 0; k < n; ++k) {
        f[k] /= n;
        // Subtracts the integral over [0, 1] of the polynomial of degree k + 1, which is zero for
        // odd degrees and -1/(degree^2 - 1) for even ones; k = 1 adds 1/3.
        if ((k + 1) % 2 == 0) f[k] += 1.0 / ((k + 1.0) * (k + 1.0) - 1.0);
    }
}

inline void brownAlmostLinear(int n, const double* x, double* f)
{
    // Starting at -(n + 1) makes x[k] + sum vanish when all components are 1; the product equation
    // then vanishes too.
    double sum = -(n + 1.0), prod = 1.0;
    for (int j = 0; j < n; ++j) {
        sum += x[j];
        prod *= x[j];
    }
    for (int k = 0; k < n - 1; ++k) f[k] = x[k] + sum;
    f[n - 1] = prod - 1.0;
}

inline void discreteBoundaryValue(int n, const double* x, double* f)
{
    const double h = 1.0 / (n + 1.0);
    for (int k = 0; k < n; ++k) {
        const double t = (k + 1) * h + 1.0 + x[k];
        // Neighbours outside the grid count as zero, the boundary values of the differential
        // equation.
        const double left = k > 0 ? x[k - 1] : 0.0, right = k < n - 1 ? x[k + 1] : 0.0;
        f[k] = 2.0 * x[k] - left - right + h * h * t * t * t / 2.0;
    }
}

inline void discreteIntegralEquation(int n, const double* x, double* f)
{
    const double h = 1.0 / (n + 1.0);
    for (int k = 0; k < n; ++k) {
        const double tk = (k + 1) * h;
        double below = 0.0, above = 0.0;
        for (int j = 0; j < n; ++j) {
            const double tj = (j + 1) * h, c = x[j] + tj + 1.0;
            // The kernel changes form at the diagonal: tj * (1 - tk) up to and including j = k, tk
            // * (1 - tj) beyond. The factors in tk are applied after the loop.
            if (j <= k) below += tj * c * c * c;
            else above += (1.0 - tj) * c * c * c;
        }
        f[k] = x[k] + h * ((1.0 - tk) * below + tk * above) / 2.0;
    }
}

inline void trigonometric(int n, const double* x, double* f)
{
    double sum = 0.0;
    for (int j = 0; j < n; ++j) sum += std::cos(x[j]);
    for (int k = 0; k < n; ++k) f[k] = n - sum + (k + 1) * (1.0 - std::cos(x[k])) - std::sin(x[k]);
}

inline void variablyDimensioned(int n, const double* x, double* f)
{
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += (j + 1) * (x[j] - 1.0);
    // Every equation shares this term, so the Jacobian is dense. From the table's start with n =
    // 10, s is -38.5 and t about -114172.
    const double t = s * (1.0 + 2.0 * s * s);
    for (int k = 0; k < n; ++k) f[k] = x[k] - 1.0 + (k + 1) * t;
}

inline void broydenTridiagonal(int n, const double* x, double* f)
{
    for (int k = 0; k < n; ++k) {
        const double left = k > 0 ? x[k - 1] : 0.0, right = k < n - 1 ? x[k + 1] : 0.0;
        // With all components at -1, an inner row gives -5 + 1 + 2 + 1 = -1, the first row -2 and
        // the last -3.
        f[k] = (3.0 - 2.0 * x[k]) * x[k] - left - 2.0 * right + 1.0;
    }
}

inline void broydenBanded(int n, const double* x, double* f)
{
    for (int k = 0; k < n; ++k) {
        double sum = 0.0;
        // Row k couples to at most five components before it and one after, clipped at the ends of
        // the vector.
        for (int j = std::max(0, k - 5); j <= std::min(n - 1, k + 1); ++j) {
            if (j != k) sum += x[j] * (1.0 + x[j]);
        }
        f[k] = x[k] * (2.0 + 5.0 * x[k] * x[k]) + 1.0 - sum;
    }
}

// Freudenstein and Roth: the root (5, 4); from the standard start (0.5, -2) the hybrid codes end
// at the local minimum of the sum of squares near (11.41, -0.8968), which is no root.
inline void freudensteinRothResidues(int, const double* x, double* f)
{
    f[0] = -13.0 + x[0] + ((5.0 - x[1]) * x[1] - 2.0) * x[1];
    f[1] = -29.0 + x[0] + ((x[1] + 1.0) * x[1] - 14.0) * x[1];
}

inline std::vector<double> constant(int n, double v) { return std::vector<double>(static_cast<std::size_t>(n), v); }

inline std::vector<double> gridStart(int n)
{
    std::vector<double> x(static_cast<std::size_t>(n));
    const double h = 1.0 / (n + 1.0);
    for (int k = 0; k < n; ++k) {
        const double t = (k + 1) * h;
        // Zero at t = 0 and t = 1, so the start fits the zero boundary values; for n = 10 the
        // first component is -10/121.
        x[static_cast<std::size_t>(k)] = t * (t - 1.0);
    }
    return x;
}

inline const std::vector<Problem>& problems()
{
    // The lambdas capture nothing, which lets them convert to the function pointers in Problem. A
    // fixed-size start must return exactly n values.
    static const std::vector<Problem> list = {
        {"rosenbrock", 2, rosenbrock, [](int) { return std::vector<double>{-1.2, 1.0}; }},
        {"powell_singular", 4, powellSingular, [](int) { return std::vector<double>{3.0, -1.0, 0.0, 1.0}; }},
        {"powell_badly_scaled", 2, powellBadlyScaled, [](int) { return std::vector<double>{0.0, 1.0}; }},
        {"wood", 4, wood, [](int) { return std::vector<double>{-3.0, -1.0, -3.0, -1.0}; }},
        {"helical_valley", 3, helicalValley, [](int) { return std::vector<double>{-1.0, 0.0, 0.0}; }},
        {"chebyquad", 5, chebyquad,
         [](int n) {
             std::vector<double> x(static_cast<std::size_t>(n));
             // Evenly spaced and distinct: two equal components would give two equal Jacobian
             // columns. For n = 5 the points run from 1/6 to 5/6.
             for (int k = 0; k < n; ++k) x[static_cast<std::size_t>(k)] = (k + 1.0) / (n + 1.0);
             return x;
         }},
        {"brown_almost_linear", 10, brownAlmostLinear, [](int n) { return constant(n, 0.5); }},
        {"discrete_boundary_value", 10, discreteBoundaryValue, gridStart},
        {"discrete_integral_equation", 10, discreteIntegralEquation, gridStart},
        {"trigonometric", 10, trigonometric, [](int n) { return constant(n, 1.0 / n); }},
        {"variably_dimensioned", 10, variablyDimensioned,
         [](int n) {
             std::vector<double> x(static_cast<std::size_t>(n));
             for (int k = 0; k < n; ++k) x[static_cast<std::size_t>(k)] = 1.0 - (k + 1.0) / n;
             return x;
         }},
        {"broyden_tridiagonal", 10, broydenTridiagonal, [](int n) { return constant(n, -1.0); }},
        {"broyden_banded", 10, broydenBanded, [](int n) { return constant(n, -1.0); }},
    };
    return list;
}

// Not among problems(): no hybrid code reaches its root from the standard start.
inline const Problem& freudensteinRoth()
{
    static const Problem p{"freudenstein_roth", 2, freudensteinRothResidues,
                           [](int) { return std::vector<double>{0.5, -2.0}; }};
    return p;
}

// Matches the exact name in problems() only, so "freudenstein_roth" throws as an unknown name
// does. The reference stays valid because the table is static.
inline const Problem& problemNamed(const std::string& name)
{
    for (const auto& p : problems()) {
        if (p.name == name) return p;
    }
    throw std::invalid_argument("no test problem " + name);
}

}  // namespace hybrdtest
