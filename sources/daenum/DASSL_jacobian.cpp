// The iteration matrix G = dF/dY + CJ*dF/dY' of DDASSL (by differences or from the caller's JAC,
// dense or banded, or handed to the sparse path) with its factorisation, the nonlinearity test
// of one matrix entry, and the consistent initial derivatives.
#include "daenum/DAE_array.h"
#include "daenum/DASSL.h"
#include "daenum/DASSL_newton.h"
#include "daenum/DASSL_sparseMode.h"

#include <algorithm>
#include <cassert>
#include <cmath>

using daenum::Mat1;
using daenum::Vec1;

namespace {

// Solver status codes passed to the model.
const int kStateJacobian = 2;
const int kStateIncrement = 3;

// The difference increment of component i: sqrt(uround) times the largest of |y|, |h*y'| and
// |wt|, with the sign of h*y' (zero counts as positive). Used as computed, not rounded to a
// representable difference of y.
double increment(double y, double yp, double wt, double h, double squr)
{
    const double del = std::fabs(std::max({std::fabs(y), std::fabs(h * yp), std::fabs(wt)}) * squr);
    return h * yp < 0.0 ? -del : del;
}

// Fills WM column by column with one-sided differences, one RES call per component, or two when
// IPAR(3) is 1 and the nonlinearity test runs. DELTA must already hold the residual at the
// unperturbed Y and YPRIME, since every column is measured against it.
void denseDifferences(int neq, const double* X, double* Y, double* YPRIME, const double* DELTA,
                      double cj, double h, const double* WT, double* E, double* WM,
                      DASSL_res RES, int* IRES, double uround, double* RPAR, int* IPAR)
{
    Vec1<int> ipar(IPAR);
    Vec1<double> rpar(RPAR);
    const int p = ipar(4);
    // Scratch of the nonlinearity test: Y and YPRIME with the current column moved backwards,
    // then the residual there.
    double* yb = rpar.at(p + 1);
    // The scratch takes 3*neq elements of RPAR after offset p. With p = 10 and neq = 3, yb is
    // 11..13, ypb 14..16 and eb 17..19.
    double* ypb = rpar.at(p + neq + 1);
    double* eb = rpar.at(p + 2 * neq + 1);
    const double squr = std::sqrt(uround);
    if (ipar(3) == 1) {
        std::copy(Y, Y + neq, yb);
        std::copy(YPRIME, YPRIME + neq, ypb);
    }
    for (int i = 0; i < neq; ++i) {
        const double del = increment(Y[i], YPRIME[i], WT[i], h, squr);
        const double ysave = Y[i];
        const double ypsave = YPRIME[i];
        if (ipar(3) == 1) {
            yb[i] = Y[i] - del;
            ypb[i] = YPRIME[i] - cj * del;
        }
        // Moving Y by del and YPRIME by cj*del together makes one difference deliver dF/dY +
        // cj*dF/dY' for this column.
        Y[i] = Y[i] + del;
        YPRIME[i] = YPRIME[i] + cj * del;
        RES(X, Y, YPRIME, E, IRES, RPAR, IPAR);
        // This exit leaves component i shifted; DDAINI recovers by reloading Y and YPRIME from
        // PHI.
        if (*IRES < 0) {
            return;
        }
        if (ipar(3) == 1) {
            dasslSaveState();
            // The backward residual goes to eb, so E keeps the forward one that the column is
            // built from.
            RES(X, yb, ypb, eb, IRES, RPAR, IPAR);
            if (*IRES < 0) {
                return;
            }
        }
        const double delinv = 1.0 / del;
        // The cast keeps the offset out of int range limits: with neq = 50000 the last column
        // starts near 2.5e9.
        double* column = WM + static_cast<std::ptrdiff_t>(i) * neq;
        for (int l = 0; l < neq; ++l) {
            if (ipar(3) == 1) {
                const int col = i + 1;
                const int row = l + 1;
                DDANLCHK(ipar.at(3), eb + l, DELTA + l, E + l, X, &col, &row, rpar.at(2));
                dasslRestoreState();
            }
            column[l] = (E[l] - DELTA[l]) * delinv;
        }
        // Restored from the saved copies, because subtracting del again could leave a rounding
        // error in Y.
        Y[i] = ysave;
        YPRIME[i] = ypsave;
        if (ipar(3) == 1) {
            yb[i] = ysave;
            ypb[i] = ypsave;
        }
    }
}

// Builds the band matrix with at most ml+mu+1 residual calls. Columns mband apart touch no common
// row, so they can be shifted together: with ml = mu = 1, columns 1, 4, 7, ... share one call. The
// originals are kept in WM from element ntemp on, first the Y values, then the YPRIME values,
// msave places each.
void bandedDifferences(int neq, const double* X, double* Y, double* YPRIME, const double* DELTA,
                       double cj, double h, const double* WT, double* E, double* WM, int ml,
                       int mu, DASSL_res RES, int* IRES, double uround, double* RPAR, int* IPAR,
                       int ntemp)
{
    Vec1<double> wm(WM);
    Vec1<double> y(Y);
    Vec1<double> yp(YPRIME);
    Vec1<const double> wt(WT);
    Vec1<const double> delta(DELTA);
    Vec1<double> e(E);
    const int mband = ml + mu + 1;
    const int mba = std::min(mband, neq);
    const int meband = mband + ml;
    const int meb1 = meband - 1;
    // Room for the largest group: neq = 10 and mband = 3 give 4 places, enough for columns 1, 4, 7
    // and 10.
    const int msave = neq / mband + 1;
    const int isave = ntemp - 1;
    const int ipsave = isave + msave;
    *IRES = 0;
    const double squr = std::sqrt(uround);
    for (int j = 1; j <= mba; ++j) {
        // Perturb every mband-th component at once.
        for (int n = j; n <= neq; n += mband) {
            const int k = (n - j) / mband + 1;
            wm(isave + k) = y(n);
            wm(ipsave + k) = yp(n);
            const double del = increment(y(n), yp(n), wt(n), h, squr);
            y(n) = y(n) + del;
            yp(n) = yp(n) + cj * del;
        }
        RES(X, Y, YPRIME, E, IRES, RPAR, IPAR);
        // As in the dense case, the shifted components are not put back on this exit.
        if (*IRES < 0) {
            return;
        }
        for (int n = j; n <= neq; n += mband) {
            const int k = (n - j) / mband + 1;
            // Restoring must come before increment is called again; only the original values
            // reproduce the del that was applied to this column.
            y(n) = wm(isave + k);
            yp(n) = wm(ipsave + k);
            const double del = increment(y(n), yp(n), wt(n), h, squr);
            const double delinv = 1.0 / del;
            const int i1 = std::max(1, n - mu);
            const int i2 = std::min(neq, n + ml);
            // ii + i is the place of entry (i, n) in band storage with 2*ml+mu+1 rows per column.
            // For ml = mu = 1, entry (2, 2) gives ii = 5 and element 7, which is row 3 of column
            // 2, the diagonal row.
            const int ii = n * meb1 - ml;
            for (int i = i1; i <= i2; ++i) {
                wm(ii + i) = (e(i) - delta(i)) * delinv;
            }
        }
    }
}

}  // namespace

extern "C" {

// Builds the matrix by the method in IWM(4) and leaves its LU factors in WM with the pivots from
// IWM(21) on. A negative IRES means a residual failed and nothing was factorised; a nonzero IER
// reports a zero pivot. The caller has to check both before solving. IPAR(2) counts the calls.
void DDAJAC(const int* NEQ, const double* X, double* Y, double* YPRIME, const double* DELTA,
            const double* CJ, const double* H, int* IER, const double* WT, double* E, double* WM,
            int* IWM, DASSL_res RES, int* IRES, const double* UROUND, DASSL_jac JAC, double* RPAR,
            int* IPAR, const int* NTEMP)
{
    const int neq = *NEQ;
    Vec1<int> iwm(IWM);
    Vec1<int> ipar(IPAR);
    int flag = 0;
    dasslSetSolverState(X, &kStateJacobian, &flag);
    ipar(2) += 1;
    if (ipar(5) == 1) {
        dasslJacobianHook(X, Y, YPRIME);
    }
    *IER = 0;
    *IRES = 0;

    // Decided before IWM is read for the band widths and the matrix type.
    if (daenum::dasslSparseMode() == 1) {
        DDASPJAC(NEQ, X, Y, YPRIME, DELTA, CJ, H, IER, WT, E, WM, IWM, RES, IRES, UROUND, JAC,
                 RPAR, IPAR, NTEMP);
        return;
    }
    // In sparse mode WM and IWM are laid out for the sparse matrix (and RWORK is declared by the
    // dense formula), so no dense branch may run then.
    assert(daenum::dasslSparseModeFlag() == 0);

    const int ml = iwm(1);
    const int mu = iwm(2);
    switch (iwm(4)) {
    case 2:
        denseDifferences(neq, X, Y, YPRIME, DELTA, *CJ, *H, WT, E, WM, RES, IRES, *UROUND, RPAR,
                         IPAR);
        if (*IRES < 0) {
            return;
        }
        // Has to precede DGEFA, which overwrites the matrix in WM with its factors.
        if (ipar(6) == 1) {
            dasslCollectSparsity(NEQ, WM);
        }
        DGEFA(WM, NEQ, NEQ, iwm.at(21), IER);
        return;
    // Builds and factorises nothing: WM stays as it was, and IER and IRES stay 0.
    case 3:
        return;
    case 4: {
        // The ml rows beyond the band's own ml+mu+1 take the fill-in that pivoting creates in
        // DGBFA. Clearing them all first means JAC needs to store only nonzero entries.
        const int meband = 2 * ml + mu + 1;
        std::fill(WM, WM + static_cast<std::ptrdiff_t>(meband) * neq, 0.0);
        JAC(X, Y, YPRIME, WM, CJ, RPAR, IPAR);
        break;
    }
    case 5:
        bandedDifferences(neq, X, Y, YPRIME, DELTA, *CJ, *H, WT, E, WM, ml, mu, RES, IRES,
                          *UROUND, RPAR, IPAR, *NTEMP);
        if (*IRES < 0) {
            return;
        }
        break;
    default:  // 1, and any type outside 1 .. 5
        std::fill(WM, WM + static_cast<std::ptrdiff_t>(neq) * neq, 0.0);
        JAC(X, Y, YPRIME, WM, CJ, RPAR, IPAR);
        DGEFA(WM, NEQ, NEQ, iwm.at(21), IER);
        return;
    }
    // Types 4 and 5 meet here; the dense types have already returned after DGEFA.
    const int meband = 2 * ml + mu + 1;
    DGBFA(WM, &meband, NEQ, &ml, &mu, iwm.at(21), IER);
    dasslSetSolverState(X, &kStateIncrement, &flag);
}

void DDANLCHK(const int* FLAG, const double* EB, const double* D, const double* EF,
              const double* X, const int* COL, const int* ROW, const double* THRESH)
{
    // Single-precision constants, as the test has always used them.
    const double c1 = static_cast<double>(1.0e-6f);
    const double c2 = static_cast<double>(1.0e-30f);
    if (*FLAG != 1) {
        return;
    }
    const double s = std::fabs(*EF - *EB);
    // Differences within about 1e-6 of |D| are too small to judge. The negated comparison also
    // returns when s is NaN.
    if (!(s > std::fabs(c1 * *D))) {
        return;
    }
    double measure = std::fabs(*D - (*EF + *EB) * 0.5) / (s + c2);
    if (measure > *THRESH) {
        dasslReportJacobianNonlinearity(X, COL, ROW, &measure);
    }
}

// Takes one backward Euler step, retried with smaller H until it is accepted. On success X, Y and
// YPRIME are at the new point, H is the step used and IDID is 1. On failure they are back at the
// start values, IDID is -12 and H may be reduced. H must be nonzero on entry.
void DDAINI(double* X, double* Y, double* YPRIME, const int* NEQ, DASSL_res RES, DASSL_jac JAC,
            double* H, const double* WT, int* IDID, double* RPAR, int* IPAR, double* PHI,
            double* DELTA, double* E, double* WM, int* IWM, const double* HMIN,
            const double* UROUND, const int* NONNEG, const int* NTEMP)
{
    // Damping of the Newton corrections, iteration limit, matrix refresh period.
    const double damping = 0.75;
    const int maxIterations = 10;
    const int refreshPeriod = 5;

    const int neq = *NEQ;
    Vec1<int> iwm(IWM);
    Mat1<double> phi(PHI, neq);
    *IDID = 1;
    int nef = 0;
    int ncf = 0;
    int nsf = 0;
    int ier = 0;
    int ires = 0;
    double err = 0.0;
    const double xold = *X;
    const double ynorm = DDANRM(NEQ, Y, WT, RPAR, IPAR);
    // PHI holds the starting point for every retry and is the reference for the error test.
    for (int i = 1; i <= neq; ++i) {
        phi(i, 1) = Y[i - 1];
        phi(i, 2) = YPRIME[i - 1];
    }

    for (;;) {
        // One attempt: a backward Euler step of size H from the saved point.
        const double cj = 1.0 / *H;
        *X = xold + *H;
        // The prediction satisfies YPRIME = (Y - Y0) / H, and subtracting DELTA from Y and
        // cj*DELTA from YPRIME below preserves that relation through the iterations.
        for (int i = 0; i < neq; ++i) {
            Y[i] = Y[i] + *H * YPRIME[i];
        }
        int jcalc = -1;
        int m = 0;
        bool convgd = true;
        bool converged = false;
        double s = 0.0;
        double oldnrm = 0.0;
        for (;;) {
            // With a limit of 10 iterations the matrix is built at m = 0 and, if still needed, at
            // m = 5.
            if (m > 0 && m % refreshPeriod == 0) {
                jcalc = -1;
            }
            // IWM(12) counts the residual calls made here, not those spent on differences inside
            // DDAJAC; IWM(13) counts the matrices.
            iwm(12) += 1;
            ires = 0;
            RES(X, Y, YPRIME, DELTA, &ires, RPAR, IPAR);
            if (ires < 0) {
                break;
            }
            if (jcalc == -1) {
                iwm(13) += 1;
                jcalc = 0;
                DDAJAC(NEQ, X, Y, YPRIME, DELTA, &cj, H, &ier, WT, E, WM, IWM, RES, &ires, UROUND,
                       JAC, RPAR, IPAR, NTEMP);
                s = 1000000.0;
                if (ires < 0 || ier != 0) {
                    break;
                }
                // A usable matrix clears the count, so the limit of three applies to singular
                // matrices since the last good one.
                nsf = 0;
            }
            for (int i = 0; i < neq; ++i) {
                DELTA[i] = damping * DELTA[i];
            }
            // Solves in place: DELTA enters as the damped residual and leaves as the correction.
            DDASLV(NEQ, DELTA, WM, IWM);
            for (int i = 0; i < neq; ++i) {
                Y[i] -= DELTA[i];
                YPRIME[i] -= cj * DELTA[i];
            }
            const double delnrm = DDANRM(NEQ, DELTA, WT, RPAR, IPAR);
            const daenum::NewtonTest test =
                daenum::newtonConvergence(delnrm, 100.0 * *UROUND * ynorm, m, oldnrm, s);
            if (test != daenum::NewtonTest::Continue) {
                converged = test == daenum::NewtonTest::Converged;
                break;
            }
            m += 1;
            if (m >= maxIterations) {
                break;
            }
        }

        if (converged) {
            bool nonnegOk = true;
            if (*NONNEG != 0) {
                for (int i = 0; i < neq; ++i) {
                    // DELTA collects only the negative parts of Y. If their norm is at most 0.33,
                    // subtracting them lifts those components to zero, and YPRIME is moved by cj
                    // times as much; otherwise the attempt is rejected.
                    DELTA[i] = std::min(Y[i], 0.0);
                }
                if (DDANRM(NEQ, DELTA, WT, RPAR, IPAR) > 0.33) {
                    nonnegOk = false;
                } else {
                    for (int i = 0; i < neq; ++i) {
                        Y[i] -= DELTA[i];
                        YPRIME[i] -= cj * DELTA[i];
                    }
                }
            }
            if (nonnegOk) {
                for (int i = 1; i <= neq; ++i) {
                    // The whole change of Y over the step serves as the error estimate, so the
                    // step passes when its weighted norm is at most 1.
                    E[i - 1] = Y[i - 1] - phi(i, 1);
                }
                err = DDANRM(NEQ, E, WT, RPAR, IPAR);
                if (err <= 1.0) {
                    return;
                }
            } else {
                convgd = false;
            }
        } else {
            convgd = false;
        }

        // Failed attempt: back to the saved point, then decide whether to retry.
        *X = xold;
        for (int i = 1; i <= neq; ++i) {
            Y[i - 1] = phi(i, 1);
            YPRIME[i - 1] = phi(i, 2);
        }
        bool retry;
        // convgd still true means that the iteration converged and only the error test failed.
        if (convgd) {
            nef += 1;
            // The larger the error, the stronger the cut: err = 2 gives about 0.225, while err =
            // 10 would give 0.045 and is held at 0.1.
            const double r = std::max(0.1, std::min(0.5, 0.9 / (2.0 * err + 0.0001)));
            *H = *H * r;
            retry = std::fabs(*H) >= *HMIN && nef < 10;
        } else if (ier != 0) {
            nsf += 1;
            *H = *H * 0.25;
            retry = nsf < 3 && std::fabs(*H) >= *HMIN;
        } else if (ires <= -2) {
            // A stop request from the residual ends the start at once, without trying a smaller H.
            retry = false;
        } else {
            // Takes the remaining cases: no convergence, an illegal point (-1), or negative
            // components that were too large.
            ncf += 1;
            *H = *H * 0.25;
            retry = ncf < maxIterations && std::fabs(*H) >= *HMIN;
        }
        if (!retry) {
            *IDID = -12;
            return;
        }
    }
}

}  // extern "C"
