/*
 * Solves linear systems from block triangular LU factors, for the matrix or its transpose, and can
 * refine the result against the unfactorised entries. MA28SOLVE and MA28ID both go through
 * solveWithFactors, which splits keep into its columns and calls MA30SOLVE, where mode picks
 * solveDirect or solveTransposed. Inside those two, w is indexed by pivot step, and the
 * permutations matter only when w is loaded and unloaded. Signs carry structure: a negative
 * rowperm ends a block, a negative colperm marks a step without a usable pivot. Results other than
 * the vectors travel through shared records, so each solve overwrites the SINGRES of the one
 * before.
 */
#include "daenum/MA28_solve.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include "daenum/DAE_array.h"
#include "daenum/MA28_analyse.h"
#include "daenum/MA28_records.h"
#include "daenum/NUM_fieldText.h"
#include "tables/ENG_printChannel.h"

using daenum::Vec1;

namespace {

// A x = b: forward through the blocks (off-diagonal part and L), each block back-substituted
// with U as soon as its last row is reached.
void solveDirect(int n, Vec1<const int> icn, Vec1<const double> a, Vec1<const int> rowlen,
                 Vec1<const int> llen, Vec1<const int> offlen, const int* factpos,
                 Vec1<int> rowperm, Vec1<const int> colperm, Vec1<double> x,
                 Vec1<double> w, double& singres)
{
    // The loop below starts back-substitution on a negative rowperm(i), so without this sign the
    // final block would stay unsolved. Indexing with rowperm therefore needs std::abs until the
    // sign is restored.
    rowperm(n) = -rowperm(n);  // the last row closes a block too
    for (int i = 1; i <= n; ++i) {
        w(i) = x(std::abs(rowperm(i)));
    }
    // A negative offlen(1) switches the off-diagonal part off for the whole matrix; the other
    // offlen values are then not read.
    const bool offDiagonal = offlen(1) >= 0;
    int lt = 1;
    int ib = factpos[0];
    int ifirst = 1;
    for (int i = 1; i <= n; ++i) {
        double s = w(i);
        if (offDiagonal && offlen(i) > 0) {
            // These columns belong to earlier blocks, whose w already holds final solution values
            // because each block is back-substituted before the next one starts.
            for (int jj = lt; jj < lt + offlen(i); ++jj) {
                s -= a(jj) * w(icn(jj));
            }
            lt += offlen(i);
        }
        if (llen(i) > 0) {
            for (int jj = ib; jj < ib + llen(i); ++jj) {
                // Added, not subtracted: the factorisation stores its multipliers already negated
                // (au = -a(jj) / pivot).
                s += a(jj) * w(icn(jj));
            }
        }
        ib += rowlen(i);
        w(i) = s;
        if (rowperm(i) >= 0) {
            continue;
        }
        // Back-substitution of the block ifirst..i; its trailing rows without pivot are zeroed.
        int j1 = ib;
        // j1 starts one past the block's last entry and steps back by whole rows, so the zeroed
        // rows must be subtracted too or the pivots of the rows above would be misplaced.
        int ii = i;
        if (colperm(i) <= 0) {
            for (; ii >= ifirst && colperm(ii) <= 0; --ii) {
                singres = std::max(singres, std::fabs(w(ii)));
                w(ii) = 0.0;
                j1 -= rowlen(ii);
            }
        }
        for (; ii >= ifirst; --ii) {
            const int j2 = j1 - 1;
            j1 -= rowlen(ii);
            // A row holds its L entries, then the pivot, then U. With j1 = 20, rowlen 4 and llen
            // 1, the pivot is at 21 and U fills 22 to 23.
            const int p = j1 + llen(ii);
            double s2 = w(ii);
            for (int jj = p + 1; jj <= j2; ++jj) {
                s2 -= a(jj) * w(icn(jj));
            }
            w(ii) = s2 / a(p);
        }
        ifirst = i + 1;
    }
    for (int i = 1; i <= n; ++i) {
        x(std::abs(colperm(i))) = w(i);
    }
    rowperm(n) = -rowperm(n);
}

// A^T x = b: blocks from the last to the first, U^T forward, then L^T and the off-diagonal
// entries of the block's rows backward.
void solveTransposed(int n, Vec1<const int> icn, Vec1<const double> a,
                     Vec1<const int> rowlen, Vec1<const int> llen, Vec1<const int> offlen,
                     const int* factpos, Vec1<const int> rowperm, Vec1<const int> colperm,
                     Vec1<double> x, Vec1<double> w, double& singres)
{
    for (int i = 1; i <= n; ++i) {
        w(i) = x(std::abs(colperm(i)));
    }
    const bool offDiagonal = offlen(1) >= 0;
    // The off-diagonal entries end just before the factors and are consumed from the back, so lj1
    // is kept one past those not yet used.
    int lj1 = factpos[0];
    // factpos[1] is the last position of the factors; ib and iblend are kept one past the end of
    // the block being treated.
    int ib = factpos[1] + 1;
    int ilast = n;
    int iblend = ib;
    for (int pass = 1; pass <= n && ilast > 0; ++pass) {
        ib -= rowlen(ilast);
        int k = ilast - 1;
        // Walks back to the row that closes the previous block. With n = 5 and only rowperm(3)
        // negative, k stops at 3 and the last block is rows 4 to 5, with ib at the start of row 4.
        for (; k > 0 && rowperm(k) > 0; --k) {
            ib -= rowlen(k);
        }
        const int ifirst = k + 1;

        int j1 = ib;
        for (int i = ifirst; i <= ilast; ++i) {
            // A zero contributes nothing to later steps, so only the position moves on. Testing it
            // first also means a zero component never reaches the division by a pivot.
            if (w(i) == 0.0) {
                j1 += rowlen(i);
                continue;
            }
            if (colperm(i) < 0) {
                // Steps without a pivot come last in their block, so everything from here to ilast
                // is discarded together.
                for (int t = i; t <= ilast; ++t) {
                    singres = std::max(singres, std::fabs(w(t)));
                    w(t) = 0.0;
                }
                break;
            }
            const int p = j1 + llen(i);
            const double wi = w(i) / a(p);
            if (rowlen(i) - llen(i) > 1) {
                for (int jj = p + 1; jj <= j1 + rowlen(i) - 1; ++jj) {
                    // U is stored by rows, which are the columns of its transpose, so each solved
                    // component is pushed into the later ones at once instead of being gathered by
                    // them.
                    w(icn(jj)) -= a(jj) * wi;
                }
            }
            w(i) = wi;
            j1 += rowlen(i);
        }

        j1 = iblend;
        // Going downwards makes w(i) final before it is used: only rows after i in the block, and
        // later blocks, still contribute to it.
        for (int i = ilast; i >= ifirst; --i) {
            j1 -= rowlen(i);
            if (llen(i) > 0) {
                for (int jj = j1; jj < j1 + llen(i); ++jj) {
                    w(icn(jj)) += a(jj) * w(i);
                }
            }
            if (offDiagonal && offlen(i) > 0) {
                for (int jj = lj1 - offlen(i); jj < lj1; ++jj) {
                    // Pushes the finished component into earlier blocks, which is why the blocks
                    // must be taken from last to first.
                    w(icn(jj)) -= a(jj) * w(i);
                }
                lj1 -= offlen(i);
            }
        }
        iblend = j1;
        ilast = ifirst - 1;
    }
    for (int i = 1; i <= n; ++i) {
        x(std::abs(rowperm(i))) = w(i);
    }
}

// Overwrites x with the solution and copies the discarded residual from the MA30 record to the
// MA28 one. During refinement SINGRES therefore ends up describing the last correction solve, not
// the first solution.
void solveWithFactors(int n, const double* a, int licn, const int* icn, int* keep, double* x,
                      double* w, int mode)
{
    const t_MA28keepColumns columns = ma28KeepColumns(keep, n);
    MA30SOLVE(&n, icn, a, &licn, columns.rowlen, columns.llen, columns.offlen, MA28DISP.FACTPOS,
              columns.rowperm, columns.colperm, x, w, &mode);
    MA28INFO.SINGRES = MA30RESIDUAL.SINGRES;
}

// A NaN is passed over, because std::max keeps its first argument when the comparison is false.
// Callers must check with allFinite first. An empty vector gives 0.
double largestMagnitude(int n, const double* v)
{
    double largest = 0.0;
    for (int i = 0; i < n; ++i) {
        largest = std::max(largest, std::fabs(v[i]));
    }
    return largest;
}

bool allFinite(int n, const double* v)
{
    return std::all_of(v, v + std::max(n, 0), [](double e) { return std::isfinite(e); });
}

}  // namespace

extern "C" {

void MA30SOLVE(const int* n, const int* icn, const double* a, const int* /*licn*/,
               const int* rowlen, const int* llen, const int* offlen, const int* factpos,
               int* rowperm, const int* colperm, double* x, double* w, const int* mode)
{
    const int nn = *n;
    double singres = 0.0;
    MA30RESIDUAL.SINGRES = 0.0;
    if (nn < 1) {
        return;
    }
    const Vec1<const int> icnv(icn), rowlenv(rowlen), llenv(llen), offlenv(offlen),
        colpermv(colperm);
    const Vec1<const double> av(a);
    const Vec1<double> xv(x), wv(w);
    if (*mode == 1) {
        solveDirect(nn, icnv, av, rowlenv, llenv, offlenv, factpos, Vec1<int>(rowperm),
                    colpermv, xv, wv, singres);
    } else {
        solveTransposed(nn, icnv, av, rowlenv, llenv, offlenv, factpos,
                        Vec1<const int>(rowperm), colpermv, xv, wv, singres);
    }
    MA30RESIDUAL.SINGRES = singres;
}

void MA28SOLVE(const int* n, const double* a, const int* licn, const int* icn, int* keep,
               double* rhs, double* w, const int* mode)
{
    solveWithFactors(*n, a, *licn, icn, keep, rhs, w, *mode);
}

void MA28ID(const int* n, const int* nz, const double* amat, const int* rowidx, const int* colidx,
            const int* licn, const double* a, const int* icn, int* keep, const double* rhs,
            double* x, double* r, double* w, const int* mode, const double* relacc, int* iflag)
{
    const int nn = *n;
    const int nnz = *nz;
    const bool direct = *mode == 1;
    *iflag = 0;
    MA28REFINE.ITERDONE = 0;
    MA28REFINE.CORRMAX = 0.0;
    // With XSTART equal to 1 the caller's x is the starting iterate and the first solve is
    // skipped.
    if (MA28REFINE.XSTART != 1) {
        std::copy(rhs, rhs + std::max(nn, 0), x);
        solveWithFactors(nn, a, *licn, icn, keep, x, w, *mode);
    }
    // A NaN or infinite solution, residual or correction: the factors (or the data) are
    // numerically singular, whatever the refinement's tests would make of it.
    auto notFinite = [iflag]() {
        *iflag = -2;
        printChannelWriteLine(" error return from ma28i/id with iflag = " + integerField(*iflag, 3));
        printChannelWriteLine(" solution or residual not finite");
    };
    if (!allFinite(nn, x)) {
        notFinite();
        return;
    }
    const int itermax = MA28REFINE.ITERMAX;
    // ITERMAX 0 asks for the plain solution: iflag stays 0 and no residual is formed.
    if (itermax == 0) {
        return;
    }
    MA28REFINE.SOLMAX = nn < 1 ? 0.0 : largestMagnitude(nn, x);
    auto iterationLimit = [&](double correction) {
        *iflag = -16;
        printChannelWriteLine(" error return from ma28i/id with iflag = " + integerField(*iflag, 3));
        printChannelWriteLine(" more than" + integerField(itermax, 5) + " iterations required");
        MA28REFINE.CORRMAX = correction;
    };
    if (itermax < 0) {
        iterationLimit(MA28REFINE.SOLMAX);
        return;
    }

    double previous = 0.0;
    for (int k = 1;; ++k) {
        std::copy(rhs, rhs + nn, r);
        for (int e = 0; e < nnz; ++e) {
            assert(rowidx[e] >= 1 && rowidx[e] <= nn && colidx[e] >= 1 && colidx[e] <= nn);
            if (direct) {
                r[rowidx[e] - 1] -= amat[e] * x[colidx[e] - 1];
            } else {
                // The transposed system swaps the roles of the two indices. Repeated triples
                // simply accumulate in either case.
                r[colidx[e] - 1] -= amat[e] * x[rowidx[e] - 1];
            }
        }
        if (!allFinite(nn, r)) {
            notFinite();
            return;
        }
        MA28REFINE.RESMAX = largestMagnitude(nn, r);
        if (MA28REFINE.RESMAX == 0.0) {
            return;
        }
        ++MA28REFINE.ITERDONE;
        // r goes in as the residual and comes back as the correction. ITERDONE has already counted
        // it, even if a test below returns before it is added to x.
        solveWithFactors(nn, a, *licn, icn, keep, r, w, *mode);
        if (!allFinite(nn, r)) {
            notFinite();
            return;
        }
        const double d = largestMagnitude(nn, r);
        // The first correction has nothing to be compared with. From the second on, previous is
        // above zero, since a zero correction returns at the resolution test. With RATEMAX 0.5, a
        // correction of 8e-4 after one of 1e-3 exceeds 5e-4 and ends the refinement, leaving x
        // without it.
        if (k >= 2 && d > MA28REFINE.RATEMAX * previous) {
            *iflag = -17;
            printChannelWriteLine(" error return from ma28i with iflag = " + integerField(*iflag, 3));
            printChannelWriteLine(" convergence rate of " + scientificField(d / previous, 9, 2, 'E') +
                                  " too slow");
            printChannelWriteLine(" maximum acceptable rate set to " +
                                  scientificField(MA28REFINE.RATEMAX, 9, 2, 'E'));
            MA28REFINE.CORRMAX = d;
            return;
        }
        // A correction below the resolution of the solution changes nothing.
        const double resolution = 10.0 * MA28REFINE.SOLMAX;
        // Relies on double rounding: with SOLMAX 1, adding 5e-16 to 10 gives 10 again, so the
        // refinement ends with iflag 0. It must not be simplified algebraically to d == 0.
        if (resolution + d == resolution) {
            MA28REFINE.CORRMAX = d;
            return;
        }
        // x keeps its last finite iterate when the corrected one would overflow.
        bool sumFinite = true;
        // All sums are tested before any is stored; testing while adding could leave x partly
        // corrected.
        for (int i = 0; i < nn; ++i) {
            sumFinite = sumFinite && std::isfinite(x[i] + r[i]);
        }
        if (!sumFinite) {
            notFinite();
            return;
        }
        for (int i = 0; i < nn; ++i) {
            x[i] += r[i];
        }
        MA28REFINE.SOLMAX = largestMagnitude(nn, x);
        // Measured against the updated x: with relacc 1e-10 and SOLMAX 200, d must be below 2e-8.
        // The comparison is strict, so a relacc of 0 is never met and another test has to end the
        // loop.
        if (d < *relacc * MA28REFINE.SOLMAX) {
            MA28REFINE.CORRMAX = d;
            return;
        }
        // With ITERMAX 2 the second pass returns -16 here, and x keeps both corrections.
        if (k + 1 > itermax) {
            iterationLimit(d);
            return;
        }
        previous = d;
    }
}

}  // extern "C"
