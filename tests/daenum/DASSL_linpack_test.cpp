// The dense and banded LU against LAPACK's dgetrf/dgetrs and dgbtrf/dgbtrs: the same pivots, the
// same U, multipliers that are LAPACK's L with the sign reversed (LAPACK swaps whole rows, so its
// L carries the later interchanges that ours leave out), INFO as the last zero pivot, and the
// same solutions, also transposed.
#include "daenum/DASSL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

extern "C" {
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
// LAPACK's Fortran interface takes every argument by address. The length of the character argument
// TRANS follows by value at the end, and the calls below pass 1 for their single letter.
void dgetrs_(const char* trans, const int* n, const int* nrhs, const double* a, const int* lda,
             const int* ipiv, double* b, const int* ldb, int* info, std::size_t transLength);
void dgbtrf_(const int* m, const int* n, const int* kl, const int* ku, double* ab, const int* ldab,
             int* ipiv, int* info);
void dgbtrs_(const char* trans, const int* n, const int* kl, const int* ku, const int* nrhs,
             const double* ab, const int* ldab, const int* ipiv, double* b, const int* ldb,
             int* info, std::size_t transLength);
}

namespace {

using Matrix = std::vector<double>;  // column after column

// Zero for an empty or all-zero matrix. compareDense relies on this to notice that there is
// nothing to scale its error by.
double maxAbs(const Matrix& a)
{
    double m = 0.0;
    for (double v : a) {
        m = std::max(m, std::fabs(v));
    }
    return m;
}

// The multipliers of column k as LAPACK holds them: ours with the later interchanges applied.
void applyLaterInterchanges(Matrix& a, int n, int lda, const std::vector<int>& ipvt)
{
    // IPVT is 1-based, hence the -1 in the subscripts. The steps j must run upwards, because each
    // interchange acts on the order the previous one left. With n = 3 and IPVT = (3, 3, 3), column
    // 1 gets rows 2 and 3 swapped at j = 2. The partner row l lies at or below j > k, so U is not
    // touched.
    for (int k = 1; k <= n - 1; ++k) {
        for (int j = k + 1; j <= n - 1; ++j) {
            const int l = ipvt[static_cast<std::size_t>(j - 1)];
            if (l != j) {
                std::swap(a[static_cast<std::size_t>((k - 1) * lda + j - 1)],
                          a[static_cast<std::size_t>((k - 1) * lda + l - 1)]);
            }
        }
    }
}

// Outcome of factorising one matrix with both codes. The error in U is relative to its largest
// entry; the error in L is absolute, since partial pivoting keeps the multipliers at magnitude 1
// or less.
struct DenseResult {
    int info;
    double uError;  // max |U - U_lapack| / max |U_lapack|
    double lError;  // max |(-multipliers) - L_lapack|
    bool samePivots;
    int lastZeroPivot;  // from LAPACK's U
};

// Factorises two copies of a0, as both routines overwrite their input, and compares them entry by
// entry. The caller's matrix stays intact, so it can be factorised again for the solves.
DenseResult compareDense(const Matrix& a0, int n)
{
    Matrix ours = a0;
    Matrix theirs = a0;
    std::vector<int> ipvt(static_cast<std::size_t>(n));
    std::vector<int> ipiv(static_cast<std::size_t>(n));
    DenseResult r{};
    DGEFA(ours.data(), &n, &n, ipvt.data(), &r.info);
    // Not compared with r.info: dgetrf reports the first zero pivot, DGEFA the last. The last one
    // is read from LAPACK's diagonal further down instead.
    int lapackInfo = 0;
    dgetrf_(&n, &n, theirs.data(), &n, ipiv.data(), &lapackInfo);
    r.samePivots = ipvt == ipiv;
    applyLaterInterchanges(ours, n, n, ipvt);
    Matrix uOurs, uTheirs;
    double lError = 0.0;
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= n; ++i) {
            // Entry (i, j), counted from 1, in column order: for n = 3, entry (1, 2) is at offset
            // 3.
            const std::size_t p = static_cast<std::size_t>((j - 1) * n + i - 1);
            if (i <= j) {
                uOurs.push_back(ours[p]);
                uTheirs.push_back(theirs[p]);
            } else {
                // The stored multipliers have opposite signs, so equal factors make this
                // difference vanish.
                lError = std::max(lError, std::fabs(-ours[p] - theirs[p]));
            }
        }
        // A later column overwrites an earlier one, so the last zero remains. If there is none,
        // the 0 from the initialisation stays, which matches INFO for a nonsingular matrix.
        if (theirs[static_cast<std::size_t>((j - 1) * n + j - 1)] == 0.0) {
            r.lastZeroPivot = j;
        }
    }
    Matrix diff(uOurs.size());
    for (std::size_t i = 0; i < diff.size(); ++i) {
        diff[i] = uOurs[i] - uTheirs[i];
    }
    const double scale = maxAbs(uTheirs);
    // If LAPACK's U is entirely zero, a relative error would divide by zero, so the absolute
    // difference is used.
    r.uError = scale > 0.0 ? maxAbs(diff) / scale : maxAbs(diff);
    r.lError = lError;
    return r;
}

TEST(DasslLinpack, DenseLuAgainstLapackOnRandomMatrices)
{
    // One generator with a constant seed serves all sizes, right-hand sides included. Changing the
    // range of n or the number of draws therefore changes every later matrix.
    std::mt19937 rng(20240511);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (int n = 1; n <= 200; ++n) {
        SCOPED_TRACE("n = " + std::to_string(n));
        Matrix a(static_cast<std::size_t>(n) * n);
        for (double& v : a) {
            v = uniform(rng);
        }
        const DenseResult r = compareDense(a, n);
        EXPECT_EQ(r.info, 0);
        EXPECT_TRUE(r.samePivots);
        EXPECT_LE(r.uError, 1e-13);
        EXPECT_LE(r.lError, 1e-13);

        // Solutions, plain and transposed.
        Matrix fa = a;
        Matrix la = a;
        std::vector<int> ipvt(static_cast<std::size_t>(n));
        std::vector<int> ipiv(static_cast<std::size_t>(n));
        int info = 0;
        // Factorised afresh, because compareDense keeps its factors to itself and reorders the
        // multipliers. DGESL needs them as DGEFA leaves them, since it applies each interchange
        // just before the matching elimination step.
        DGEFA(fa.data(), &n, &n, ipvt.data(), &info);
        dgetrf_(&n, &n, la.data(), &n, ipiv.data(), &info);
        // Job 0 solves A x = b and job 1 the transposed system, both from the same factors.
        for (int job : {0, 1}) {
            std::vector<double> b(static_cast<std::size_t>(n));
            for (double& v : b) {
                v = uniform(rng);
            }
            std::vector<double> x = b;
            std::vector<double> y = b;
            DGESL(fa.data(), &n, &n, ipvt.data(), x.data(), &job);
            const int one = 1;
            dgetrs_(job == 0 ? "N" : "T", &n, &one, la.data(), &n, ipiv.data(), y.data(), &n,
                    &info, 1);
            double diff = 0.0;
            double size = 0.0;
            for (int i = 0; i < n; ++i) {
                diff = std::max(diff, std::fabs(x[static_cast<std::size_t>(i)] - y[static_cast<std::size_t>(i)]));
                size = std::max(size, std::fabs(y[static_cast<std::size_t>(i)]));
            }
            // Looser than the bounds on the factors, because the solve magnifies rounding
            // differences by the condition of the random matrix. The bound is relative to the
            // largest component, so small components are not held to their own size.
            EXPECT_LE(diff, 1e-10 * size) << "job " << job;
        }
    }
}

TEST(DasslLinpack, TiedPivotsAndZeroPivots)
{
    // Entries in {-1, 0, 1}: the elimination is exact, so equal magnitudes stay exactly tied and
    // the first (lowest) row must win in both codes.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> entry(-1, 1);
    for (int trial = 0; trial < 200; ++trial) {
        // Sizes cycle from 2 to 10: trial 8 gives n = 10 and trial 9 is back at 2. Small matrices
        // with so few values can be singular, which exercises the INFO comparison below.
        const int n = 2 + trial % 9;
        Matrix a(static_cast<std::size_t>(n) * n);
        for (double& v : a) {
            v = entry(rng);
        }
        SCOPED_TRACE("trial " + std::to_string(trial));
        const DenseResult r = compareDense(a, n);
        EXPECT_TRUE(r.samePivots);
        EXPECT_EQ(r.uError, 0.0);
        EXPECT_EQ(r.info, r.lastZeroPivot) << "INFO is the last zero pivot";
    }
    // A zero column K < N: INFO = K while the other columns are still eliminated.
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    // Subtracting multiples of rows leaves a zero column zero, so pivot k is exactly 0 whatever
    // the other entries are. For k = 3 the cleared offsets are 12 to 17.
    for (int k : {1, 3, 5}) {
        const int n = 6;
        Matrix a(static_cast<std::size_t>(n) * n);
        for (double& v : a) {
            v = uniform(rng);
        }
        for (int i = 0; i < n; ++i) {
            a[static_cast<std::size_t>((k - 1) * n + i)] = 0.0;
        }
        const DenseResult r = compareDense(a, n);
        EXPECT_EQ(r.info, k);
        EXPECT_TRUE(r.samePivots);
        EXPECT_LE(r.uError, 1e-13);
    }
    // N = 1.
    for (double v : {0.0, 1e-300, -2.0}) {
        Matrix a = {v};
        int n = 1;
        // The pivot index and INFO start at values DGEFA must replace, so the checks also show
        // that it writes both when there is nothing to eliminate.
        int ipvt = 0;
        int info = -1;
        DGEFA(a.data(), &n, &n, &ipvt, &info);
        EXPECT_EQ(ipvt, 1);
        EXPECT_EQ(info, v == 0.0 ? 1 : 0) << "a tiny pivot is used as it is";
    }
}

TEST(DasslLinpack, BandLuAgainstLapack)
{
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (int n : {1, 2, 5, 17, 60}) {
        struct Band {
            int ml, mu;
        };
        // A diagonal matrix, a tridiagonal one, an unsymmetric band and a full matrix. The third
        // is clipped to the matrix: n = 2 turns (2, 3) into (1, 1).
        const Band bands[] = {{0, 0}, {1, 1}, {std::min(2, n - 1), std::min(3, n - 1)},
                              {n - 1, n - 1}};
        for (const Band& b : bands) {
            const int ml = b.ml;
            const int mu = b.mu;
            SCOPED_TRACE("n = " + std::to_string(n) + " ml = " + std::to_string(ml) + " mu = " +
                         std::to_string(mu));
            // The top ml rows are room for fill-in, because row interchanges can widen U to ml +
            // mu superdiagonals. The diagonal sits in row m. For ml = 2 and mu = 3, lda is 8, m is
            // 6, and the matrix itself occupies rows 3 to 8.
            const int lda = 2 * ml + mu + 1;
            const int m = ml + mu + 1;
            // Zeros matter outside the band too: the comparison of U below also reads the cells of
            // rows 1 to m that belong to no matrix entry.
            Matrix ab(static_cast<std::size_t>(lda) * n, 0.0);
            for (int j = 1; j <= n; ++j) {
                for (int i = std::max(1, j - mu); i <= std::min(n, j + ml); ++i) {
                    // Entry (i, j) goes to band row i - j + m. With ml = mu = 1, so lda = 4 and m
                    // = 3, entry (2, 3) is at offset 9.
                    ab[static_cast<std::size_t>((j - 1) * lda + i - j + m - 1)] = uniform(rng);
                }
            }
            Matrix ours = ab;
            Matrix theirs = ab;
            std::vector<int> ipvt(static_cast<std::size_t>(n));
            std::vector<int> ipiv(static_cast<std::size_t>(n));
            int info = -1;
            int lapackInfo = -1;
            // Both codes use the same band layout, so copies of one array serve both, but the
            // leading dimension comes at a different place in the argument lists.
            DGBFA(ours.data(), &lda, &n, &ml, &mu, ipvt.data(), &info);
            dgbtrf_(&n, &n, &ml, &mu, theirs.data(), &lda, ipiv.data(), &lapackInfo);
            EXPECT_EQ(info, 0);
            EXPECT_EQ(ipvt, ipiv);
            // U in rows 1 .. m (upper bandwidth ml + mu), multipliers below with reversed sign.
            double uErr = 0.0;
            // Unlike in the dense case, no later interchanges are applied first: in band storage
            // LAPACK also leaves the multipliers where they were computed.
            double lErr = 0.0;
            for (int j = 1; j <= n; ++j) {
                for (int r = 1; r <= lda; ++r) {
                    const std::size_t p = static_cast<std::size_t>((j - 1) * lda + r - 1);
                    if (r <= m) {
                        uErr = std::max(uErr, std::fabs(ours[p] - theirs[p]));
                    } else if (j - m + r <= n) {
                        // Band row r of column j is matrix row j - m + r, and cells beyond row n
                        // are skipped. With n = 5 and m = 3, r = 4 in column 5 would be row 6.
                        lErr = std::max(lErr, std::fabs(-ours[p] - theirs[p]));
                    }
                }
            }
            EXPECT_LE(uErr, 1e-13 * std::max(1.0, maxAbs(theirs)));
            EXPECT_LE(lErr, 1e-13);

            for (int job : {0, 1}) {
                std::vector<double> rhs(static_cast<std::size_t>(n));
                for (double& v : rhs) {
                    v = uniform(rng);
                }
                std::vector<double> x = rhs;
                std::vector<double> y = rhs;
                DGBSL(ours.data(), &lda, &n, &ml, &mu, ipvt.data(), x.data(), &job);
                const int one = 1;
                dgbtrs_(job == 0 ? "N" : "T", &n, &ml, &mu, &one, theirs.data(), &lda, ipiv.data(),
                        y.data(), &n, &lapackInfo, 1);
                for (int i = 0; i < n; ++i) {
                    // Relative for components above 1 in magnitude, absolute below that, so a
                    // component near zero does not demand an impossible accuracy.
                    EXPECT_NEAR(x[static_cast<std::size_t>(i)], y[static_cast<std::size_t>(i)],
                                1e-9 * std::max(1.0, std::fabs(y[static_cast<std::size_t>(i)])))
                        << "job " << job;
                }
            }
        }
    }
}

TEST(DasslLinpack, BandWithZeroPivotAndDenseEquivalence)
{
    // A band as wide as the matrix factorises like the dense routine.
    const int n = 4;
    const int ml = n - 1;
    const int mu = n - 1;
    const int lda = 2 * ml + mu + 1;
    const int m = ml + mu + 1;
    // Column after column. The first column is 2, 1, 0, 4, so its pivot is in row 4 and the very
    // first step already interchanges rows.
    const double dense[16] = {2, 1, 0, 4, 1, 3, 1, 0, 0, 1, 5, 2, 7, 0, 2, 6};
    Matrix ab(static_cast<std::size_t>(lda) * n, 0.0);
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= n; ++i) {
            // Here lda is 10 and m is 7, so entry (4, 1) lands at offset 9, the last cell of the
            // first column.
            ab[static_cast<std::size_t>((j - 1) * lda + i - j + m - 1)] =
                dense[(j - 1) * n + i - 1];
        }
    }
    Matrix a(dense, dense + 16);
    std::vector<int> p1(n), p2(n);
    int info1 = -1;
    int info2 = -1;
    DGEFA(a.data(), &n, &n, p1.data(), &info1);
    DGBFA(ab.data(), &lda, &n, &ml, &mu, p2.data(), &info2);
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(info1, info2);
    // Only U is compared, each entry read through its own storage scheme.
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= j; ++i) {
            EXPECT_NEAR(ab[static_cast<std::size_t>((j - 1) * lda + i - j + m - 1)],
                        a[static_cast<std::size_t>((j - 1) * n + i - 1)], 1e-14);
        }
    }
    // A zero diagonal in a tridiagonal matrix whose column is all zero: INFO names it.
    const int tn = 5;
    const int one = 1;
    // 2 * 1 + 1 + 1 rows, with the diagonal in the third, hence the + 2 in the 0-based offset
    // below.
    const int tlda = 4;
    Matrix t(static_cast<std::size_t>(tlda) * tn, 0.0);
    for (int j = 1; j <= tn; ++j) {
        // Column 3 keeps its initial zeros.
        if (j == 3) {
            continue;
        }
        for (int i = std::max(1, j - 1); i <= std::min(tn, j + 1); ++i) {
            t[static_cast<std::size_t>((j - 1) * tlda + i - j + 2)] = i == j ? 4.0 : 1.0;
        }
    }
    std::vector<int> tp(tn);
    int tinfo = -1;
    DGBFA(t.data(), &tlda, &tn, &one, &one, tp.data(), &tinfo);
    // The diagonal 4 outweighs its neighbours, so no rows are interchanged. Column 2 becomes 4 -
    // 1/4 = 3.75 on the diagonal, column 3 stays zero, and the pivots after it are nonzero, which
    // leaves 3 as the last zero pivot.
    EXPECT_EQ(tinfo, 3);
}

}  // namespace
