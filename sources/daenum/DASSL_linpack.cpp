// Dense and banded LU by Gaussian elimination with partial pivoting, column oriented: every
// update is a DAXPY down a column. A zero pivot is recorded in INFO and its step skipped; there
// is no tolerance, so a tiny pivot is used as it is.
#include "daenum/DAE_array.h"
#include "daenum/DAE_blas.h"
#include "daenum/DASSL.h"

#include <algorithm>

using daenum::Mat1;
using daenum::Vec1;

namespace {
const int kOne = 1;
}

extern "C" {

// Overwrites A with U on and above the diagonal and the negated multipliers of L below it. Rows 1
// 2 and 4 3 pivot on 4 and end as 4 3 and -0.25 1.25, with IPVT = 2, 2. Later interchanges do not
// move earlier multipliers, so DGESL must apply the swaps step by step.
void DGEFA(double* A, const int* LDA, const int* N, int* IPVT, int* INFO)
{
    const int n = *N;
    Mat1<double> a(A, *LDA);
    Vec1<int> ipvt(IPVT);
    *INFO = 0;
    if (n < 1) {
        return;  // nothing to factorise, and no IPVT(N) to write
    }
    for (int k = 1; k <= n - 1; ++k) {
        const int kp1 = k + 1;
        const int len = n - k + 1;
        // idamax_ counts from 1 within the subcolumn; for k = 3 a result of 2 means row 4.
        const int l = idamax_(&len, a.at(k, k), &kOne) + k - 1;
        ipvt(k) = l;
        // The largest candidate is zero, so the column needs no elimination. INFO ends up with the
        // last such k.
        if (a(l, k) == 0.0) {
            *INFO = k;
            continue;
        }
        if (l != k) {
            std::swap(a(l, k), a(k, k));
        }
        // Storing the multipliers negated lets the updates here and in DGESL be plain additions by
        // DAXPY.
        double t = -1.0 / a(k, k);
        const int below = n - k;
        dscal_(&below, &t, a.at(kp1, k), &kOne);
        for (int j = kp1; j <= n; ++j) {
            t = a(l, j);
            if (l != k) {
                a(l, j) = a(k, j);
                a(k, j) = t;
            }
            daxpy_(&below, &t, a.at(kp1, k), &kOne, a.at(kp1, j), &kOne);
        }
    }
    ipvt(n) = n;
    if (a(n, n) == 0.0) {
        *INFO = n;
    }
}

// Solves with the factors from DGEFA and overwrites B with the solution; JOB 0 takes A, any other
// value its transpose. Both ways divide by the diagonal of U, so INFO must have been 0.
void DGESL(const double* A, const int* LDA, const int* N, const int* IPVT, double* B,
           const int* JOB)
{
    const int n = *N;
    Mat1<const double> a(A, *LDA);
    Vec1<const int> ipvt(IPVT);
    Vec1<double> b(B);
    if (*JOB == 0) {
        // L y = b, then U x = y.
        for (int k = 1; k <= n - 1; ++k) {
            const int l = ipvt(k);
            const double t = b(l);
            if (l != k) {
                b(l) = b(k);
                b(k) = t;
            }
            const int below = n - k;
            daxpy_(&below, &t, a.at(k + 1, k), &kOne, b.at(k + 1), &kOne);
        }
        for (int k = n; k >= 1; --k) {
            b(k) = b(k) / a(k, k);
            const double t = -b(k);
            const int above = k - 1;
            daxpy_(&above, &t, a.at(1, k), &kOne, b.at(1), &kOne);
        }
        return;
    }
    // trans(U) y = b, then trans(L) x = y.
    for (int k = 1; k <= n; ++k) {
        const int above = k - 1;
        const double t = ddot_(&above, a.at(1, k), &kOne, b.at(1), &kOne);
        b(k) = (b(k) - t) / a(k, k);
    }
    // The transpose undoes the steps in reverse, so each interchange follows its elimination step
    // instead of preceding it.
    for (int k = n - 1; k >= 1; --k) {
        const int below = n - k;
        b(k) = b(k) + ddot_(&below, a.at(k + 1, k), &kOne, b.at(k + 1), &kOne);
        const int l = ipvt(k);
        if (l != k) {
            std::swap(b(l), b(k));
        }
    }
}

// Entry (i, j) sits at abd(i - j + m, j), which puts the diagonal in row m = ml+mu+1. The top ml
// rows are for fill-in, so LDA must be at least 2*ml+mu+1.
void DGBFA(double* ABD, const int* LDA, const int* N, const int* ML, const int* MU, int* IPVT,
           int* INFO)
{
    const int n = *N;
    const int ml = *ML;
    const int mu = *MU;
    Mat1<double> abd(ABD, *LDA);
    Vec1<int> ipvt(IPVT);
    const int m = ml + mu + 1;
    *INFO = 0;
    if (n < 1) {
        return;
    }

    // The fill-in rows of the first columns start out zero.
    const int j0 = mu + 2;
    const int j1 = std::min(n, m) - 1;
    for (int jz = j0; jz <= j1; ++jz) {
        // Starts at the storage place of matrix row 1; places above it lie outside the matrix.
        for (int i = m + 1 - jz; i <= ml; ++i) {
            abd(i, jz) = 0.0;
        }
    }
    int jz = j1;
    int ju = 0;

    for (int k = 1; k <= n - 1; ++k) {
        const int kp1 = k + 1;
        // Zero the next fill-in column.
        ++jz;
        // At step k, jz is k+m-1 when n is at least m, the farthest column a pivot row can reach,
        // so it is cleared just before fill-in can arrive.
        if (jz <= n && ml >= 1) {
            for (int i = 1; i <= ml; ++i) {
                abd(i, jz) = 0.0;
            }
        }
        const int lm = std::min(ml, n - k);
        const int lmp1 = lm + 1;
        int l = idamax_(&lmp1, abd.at(m, k), &kOne) + m - 1;
        // Turns the storage row into a matrix row: m = 4, k = 3, l = 5 give row 4.
        ipvt(k) = l + k - m;
        if (abd(l, k) == 0.0) {
            *INFO = k;
            continue;
        }
        if (l != m) {
            std::swap(abd(l, k), abd(m, k));
        }
        double t = -1.0 / abd(m, k);
        dscal_(&lm, &t, abd.at(m + 1, k), &kOne);

        // Last column the elimination must update. The pivot row reaches mu columns past its own
        // number, and the maximum keeps the reach of longer rows swapped in earlier.
        ju = std::min(std::max(ju, mu + ipvt(k)), n);
        int mm = m;
        for (int j = kp1; j <= ju; ++j) {
            // One column to the right, the same matrix row lies one storage row higher, hence both
            // indices step up.
            --l;
            --mm;
            t = abd(l, j);
            if (l != mm) {
                abd(l, j) = abd(mm, j);
                abd(mm, j) = t;
            }
            daxpy_(&lm, &t, abd.at(m + 1, k), &kOne, abd.at(mm + 1, j), &kOne);
        }
    }
    ipvt(n) = n;
    if (abd(m, n) == 0.0) {
        *INFO = n;
    }
}

// Band counterpart of DGESL, with the same JOB rule, in-place solution and need for a nonzero
// diagonal. It takes the factors and the storage layout of DGBFA.
void DGBSL(const double* ABD, const int* LDA, const int* N, const int* ML, const int* MU,
           const int* IPVT, double* B, const int* JOB)
{
    const int n = *N;
    const int ml = *ML;
    const int mu = *MU;
    Mat1<const double> abd(ABD, *LDA);
    Vec1<const int> ipvt(IPVT);
    Vec1<double> b(B);
    const int m = mu + ml + 1;
    if (*JOB == 0) {
        // Without subdiagonals L is the identity and no rows were swapped.
        if (ml != 0) {
            for (int k = 1; k <= n - 1; ++k) {
                const int lm = std::min(ml, n - k);
                const int l = ipvt(k);
                const double t = b(l);
                if (l != k) {
                    b(l) = b(k);
                    b(k) = t;
                }
                daxpy_(&lm, &t, abd.at(m + 1, k), &kOne, b.at(k + 1), &kOne);
            }
        }
        for (int k = n; k >= 1; --k) {
            b(k) = b(k) / abd(m, k);
            // Fill-in widens U to m-1 entries above the diagonal, fewer in the first columns. For
            // m = 4 and k = 6, lm = 3 entries start at storage row 1 and match b(3) to b(5).
            const int lm = std::min(k, m) - 1;
            const int la = m - lm;
            const int lb = k - lm;
            const double t = -b(k);
            daxpy_(&lm, &t, abd.at(la, k), &kOne, b.at(lb), &kOne);
        }
        return;
    }
    // trans(U) y = b, then trans(L) x = y.
    for (int k = 1; k <= n; ++k) {
        const int lm = std::min(k, m) - 1;
        const int la = m - lm;
        const int lb = k - lm;
        const double t = ddot_(&lm, abd.at(la, k), &kOne, b.at(lb), &kOne);
        b(k) = (b(k) - t) / abd(m, k);
    }
    if (ml != 0) {
        for (int k = n - 1; k >= 1; --k) {
            const int lm = std::min(ml, n - k);
            b(k) = b(k) + ddot_(&lm, abd.at(m + 1, k), &kOne, b.at(k + 1), &kOne);
            const int l = ipvt(k);
            if (l != k) {
                std::swap(b(l), b(k));
            }
        }
    }
}

}  // extern "C"
