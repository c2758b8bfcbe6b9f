// The singular value decomposition against numpy's (LAPACK's) on random and structured
// matrices: the values in decreasing order, A = U·diag(w)·Vᵀ with orthogonal factors, and the
// inverse condition number.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "nonlinear/INTEG_svd.h"
#include "test_support.h"

namespace {

// Fills the matrix row by row from a generator seeded only by the argument, so two calls with the
// same arguments give the same entries; the numpy comparison relies on that. Column j is scaled by
// spread^(j mod 4): with spread 1e3 the factors run 1, 1e3, 1e6, 1e9 and start again at 1 in
// column 4.
std::vector<double> randomMatrix(int n, unsigned seed, double spread)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> a(static_cast<std::size_t>(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            a[static_cast<std::size_t>(i) * n + j] = value(generator) * std::pow(spread, j % 4);
    return a;
}

// Reads numbers until the first token that is not one; an empty line gives an empty vector.
std::vector<double> numbersOf(const std::string& line)
{
    std::istringstream in(line);
    std::vector<double> out;
    for (double v; in >> v;) out.push_back(v);
    return out;
}

// ‖A - U·diag(w)·Vᵀ‖∞ and the largest entry of |UᵀU - I| and |VᵀV - I|.
struct Residuals {
    // Both maxima start at 0, so they can only grow with the entries compared.
    double reconstruction = 0.0;
    double orthogonality = 0.0;
};

// One pass over all pairs (i, j) forms the entry of U·diag(w)·Vᵀ and the two column products
// together. Both results are largest absolute entries, not row sums.
Residuals residualsOf(const SvdDecomposition& d, const std::vector<double>& a)
{
    Residuals out;
    const int n = d.n;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            double sum = 0.0, uu = 0.0, vv = 0.0;
            for (int k = 0; k < n; ++k) {
                // Factors are indexed [row][column]; V is read at row j because the product takes
                // its transpose.
                sum += d.u[i][k] * d.w[k] * d.v[j][k];
                // Here i and j are columns: a column with itself must give 1, two different
                // columns 0.
                uu += d.u[k][i] * d.u[k][j];
                vv += d.v[k][i] * d.v[k][j];
            }
            const double identity = i == j ? 1.0 : 0.0;
            out.reconstruction = std::max(out.reconstruction,
                                          std::fabs(sum - a[static_cast<std::size_t>(i) * n + j]));
            out.orthogonality = std::max({out.orthogonality, std::fabs(uu - identity),
                                          std::fabs(vv - identity)});
        }
    }
    return out;
}

}  // namespace

// A single Python run handles all matrices and prints two lines for each, the singular values and
// then the inverse condition. The second loop must walk the cases in the same order to pair the
// lines with their matrices.
TEST(SingularValueDecomposition, EqualsNumpyOnRandomMatrices)
{
    struct Case {
        int n;
        unsigned seed;
        // Columns scaled by spread^(j mod 4): conditions up to about 1e9.
        double spread;
    };
    const std::vector<Case> cases = {{1, 3u, 1.0},  {2, 5u, 1.0},    {5, 7u, 10.0},
                                     {12, 11u, 1.0}, {30, 13u, 1e3}, {60, 17u, 1.0}};
    std::ostringstream script;
    // Seventeen significant digits carry a double through decimal text unchanged; with fewer,
    // numpy would decompose a slightly different matrix.
    script.precision(17);
    script << "import numpy as np\n";
    for (const Case& c : cases) {
        const std::vector<double> a = randomMatrix(c.n, c.seed, c.spread);
        // The trailing comma is valid in a Python list, and reshape fills by rows, which matches
        // the layout of the vector.
        script << "a = np.array([";
        for (double v : a) script << v << ",";
        script << "]).reshape(" << c.n << ", " << c.n << ")\n"
               << "print(' '.join(repr(float(s)) for s in np.linalg.svd(a, compute_uv=False)))\n"
               << "print(repr(float(1.0 / np.linalg.cond(a, 2))))\n";
    }
    // The dash makes Python take its program from standard input.
    const testsupport::CommandResult reference =
        testsupport::runCommand(std::string(testsupport::debianPython()) + " -", script.str());
    ASSERT_EQ(reference.exitCode, 0) << "the reference needs Debian's python3-numpy";
    std::istringstream lines(reference.output);
    for (const Case& c : cases) {
        SCOPED_TRACE("n = " + std::to_string(c.n));
        std::string valuesLine, conditionLine;
        ASSERT_TRUE(std::getline(lines, valuesLine));
        ASSERT_TRUE(std::getline(lines, conditionLine));
        const std::vector<double> expected = numbersOf(valuesLine);
        // at(0) throws on an empty line instead of reading past the end.
        const double expectedCondition = numbersOf(conditionLine).at(0);

        // Rebuilt from the same seed, this is the matrix already written to the script.
        const std::vector<double> a = randomMatrix(c.n, c.seed, c.spread);
        INTEG_svd svd;
        ASSERT_TRUE(svd.decompose(c.n, a.data()));
        const SvdDecomposition* d = svd.decomposition();
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(static_cast<int>(expected.size()), c.n);
        for (int k = 0; k < c.n; ++k) {
            // The error allowed is relative to the largest value, not to each one: at a condition
            // of 1e9 the smallest value is compared only to about 1e-3 of itself.
            EXPECT_NEAR(d->w[k], expected[static_cast<std::size_t>(k)], 1e-12 * expected[0])
                << "value " << k;
            if (k > 0) {
                EXPECT_GE(d->w[k - 1], d->w[k]);
            }
        }
        const Residuals r = residualsOf(*d, a);
        EXPECT_LT(r.reconstruction, 1e-12 * expected[0]);
        EXPECT_LT(r.orthogonality, 1e-12);
        // The threshold is half of sqrt(2n + 1) times the largest value times the double epsilon;
        // for n = 12 that is 0.5·5 = 2.5 epsilons of the largest value.
        EXPECT_NEAR(d->tsh, 0.5 * std::sqrt(2.0 * c.n + 1.0) * expected[0] * 2.220446049250313e-16,
                    1e-12 * d->tsh);
        // A ratio of non-negative values cannot be -1, so a result that was never written would
        // show.
        double inverse = -1.0;
        ASSERT_TRUE(svd.inverseCondition(inverse));
        // The smallest value is known to about eps·w(1): relative for the well-conditioned
        // matrices, absolute for the others.
        EXPECT_NEAR(inverse, expectedCondition, 1e-10 * expectedCondition + 1e-14);
    }
}

TEST(SingularValueDecomposition, StructuredMatricesAndFailures)
{
    struct Case {
        const char* what;
        int n;
        std::vector<double> a;
        bool ok;
        std::vector<double> values;
        // Smallest value over largest: 0.5 / 3 = 1/6 for the diagonal cases. The zero matrix,
        // where that ratio would be 0/0, is expected to give 0.
        double inverseCondition;
    };
    const std::vector<Case> cases = {
        {"identity", 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, true, {1, 1, 1}, 1.0},
        // A negative diagonal entry gives a positive value; the order is decreasing.
        {"diag(3, -2, 0.5)", 3, {3, 0, 0, 0, -2, 0, 0, 0, 0.5}, true, {3, 2, 0.5}, 1.0 / 6.0},
        {"diag(0.5, 3, -2)", 3, {0.5, 0, 0, 0, 3, 0, 0, 0, -2}, true, {3, 2, 0.5}, 1.0 / 6.0},
        {"zero", 4, std::vector<double>(16, 0.0), true, {0, 0, 0, 0}, 0.0},
        {"rank one", 2, {1, 2, 2, 4}, true, {5, 0}, 0.0},
        {"order 0", 0, {}, false, {}, 0.0},
        {"negative order", -3, {}, false, {}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        INTEG_svd svd;
        // An empty vector may have no storage, so the refused orders get the address of a real
        // double; the refusal then has to come from the order.
        const double* data = c.a.empty() ? nullptr : c.a.data();
        const double dummy = 7.0;
        EXPECT_EQ(svd.decompose(c.n, data != nullptr ? data : &dummy), c.ok);
        double inverse = -5.0;
        if (!c.ok) {
            EXPECT_EQ(svd.decomposition(), nullptr);
            EXPECT_FALSE(svd.inverseCondition(inverse));
            // A failed query leaves the caller's variable as it was.
            EXPECT_EQ(inverse, -5.0);
            continue;
        }
        const SvdDecomposition* d = svd.decomposition();
        ASSERT_NE(d, nullptr);
        for (int k = 0; k < c.n; ++k) {
            EXPECT_NEAR(d->w[k], c.values[static_cast<std::size_t>(k)], 1e-14) << "value " << k;
        }
        EXPECT_LT(residualsOf(*d, c.a).reconstruction, 1e-14);
        ASSERT_TRUE(svd.inverseCondition(inverse));
        EXPECT_NEAR(inverse, c.inverseCondition, 1e-15);
    }
}

// One object goes through the states none, first, second and none again, with the inverse
// condition telling them apart: 1/4, then 1/2.
TEST(SingularValueDecomposition, ASecondDecompositionReplacesTheFirstAndAFailureLeavesNone)
{
    INTEG_svd svd;
    double inverse = 9.0;
    EXPECT_FALSE(svd.inverseCondition(inverse));
    EXPECT_EQ(inverse, 9.0);

    const std::vector<double> a = {4, 0, 0, 1};
    ASSERT_TRUE(svd.decompose(2, a.data()));
    ASSERT_TRUE(svd.inverseCondition(inverse));
    EXPECT_EQ(inverse, 0.25);
    const std::vector<double> b = {2, 0, 0, 1};
    ASSERT_TRUE(svd.decompose(2, b.data()));
    ASSERT_TRUE(svd.inverseCondition(inverse));
    EXPECT_EQ(inverse, 0.5);
    EXPECT_FALSE(svd.decompose(0, b.data()));
    // Put back to 9 so that the 0.5 of the previous query cannot hide a write.
    inverse = 9.0;
    EXPECT_FALSE(svd.inverseCondition(inverse));
    EXPECT_EQ(inverse, 9.0);
}

TEST(SingularValueDecomposition, NoConvergenceFailsWithItsMessageAndLeavesNoDecomposition)
{
    // A value that is not a number never passes the convergence tests of the QR steps.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A successful decomposition comes first, so the null pointer at the end shows that the
    // failure discarded it.
    const std::vector<double> good = {2, 0, 0, 1};
    INTEG_svd svd;
    ASSERT_TRUE(svd.decompose(2, good.data()));
    const std::vector<double> bad = {nan, 1, 1, 1};
    testing::internal::CaptureStdout();
    // The result is kept and checked later, so that the capture of standard output is closed
    // before any check reports.
    const bool ok = svd.decompose(2, bad.data());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: no convergence in 30 svdcmp iterations\n     in file sources/NR3/svd at line 224\n");
    EXPECT_FALSE(ok);
    EXPECT_EQ(svd.decomposition(), nullptr);
    double inverse = 9.0;
    EXPECT_FALSE(svd.inverseCondition(inverse));
    EXPECT_EQ(inverse, 9.0);
}

TEST(SingularValueDecomposition, SignsAndPythag)
{
    // With more negative than positive entries in a pair of columns, both change sign. A
    // diagonal matrix has one negative entry per pair whatever the signs; random dense ones
    // leave the reduction with pairs to turn.
    std::vector<std::vector<double>> matrices = {{-1, 0, 0, -2}, {-1, -2, -3, -4},
                                                 {-2, -1, -1, -1, -3, -1, -1, -1, -4}};
    for (unsigned seed = 1; seed <= 8; ++seed) matrices.push_back(randomMatrix(5, seed, 1.0));
    for (const std::vector<double>& a : matrices) {
        // The order is recovered from the entry count, 25 entries giving 5; rounding avoids a
        // truncated root.
        const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(a.size()))));
        SCOPED_TRACE("order " + std::to_string(n) + ", first entry " + std::to_string(a[0]));
        INTEG_svd svd;
        ASSERT_TRUE(svd.decompose(n, a.data()));
        const SvdDecomposition& d = *svd.decomposition();
        for (int k = 0; k < n; ++k) {
            int negative = 0;
            // Column k of U and of V hold 2n entries together, so at most n may be negative: 5 of
            // 10 for order 5. Turning both columns keeps their product, hence the reconstruction
            // check below.
            for (int i = 0; i < n; ++i) negative += (d.u[i][k] < 0.0) + (d.v[i][k] < 0.0);
            EXPECT_LE(negative, n) << "column " << k;
        }
        EXPECT_LT(residualsOf(d, a).reconstruction, 1e-13);
    }

    struct Case {
        double a, b, expected;
    };
    // Squares that overflow or underflow on their own.
    for (const Case& c : {Case{3e200, 4e200, 5e200}, Case{3e-200, 4e-200, 5e-200},
                          Case{0.0, 0.0, 0.0}, Case{-6.0, 8.0, 10.0}, Case{0.0, -2.0, 2.0}}) {
        SCOPED_TRACE(c.a);
        // 3e200 squared would be 9e400, beyond the range of a double, and 3e-200 squared would
        // vanish to 0. The tolerance scales with the result, so the pair of zeros must give
        // exactly 0.
        EXPECT_NEAR(SvdDecomposition::pythag(c.a, c.b), c.expected, 1e-15 * c.expected);
    }
}
