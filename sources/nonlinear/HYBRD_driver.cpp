// The hybrid Powell iteration and its driver with fixed settings.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "daenum/DAE_array.h"
#include "nonlinear/HYBRD.h"
#include "tables/ENG_conventions.h"

using daenum::Mat1;
using daenum::Vec1;

namespace {

const int kPrecision = 1;

// Thresholds of the progress counters: this many weak trial steps in a row, or Jacobians in a
// row without a good one, end the solve.
const int kSlowSteps = 20;
const int kSlowJacobians = 10;

// The termination test after every trial step, accepted or not; 0 means go on. Convergence is
// judged on the residues (below tol, and below tol relative to x); a residue below tol alone
// ends the solve only once the step bound has collapsed. The later tests overwrite the earlier
// ones, so 20 weak steps in a row decide over everything else.
int terminationCode(double fnorm, double xnorm, double delta, double pnorm, double xtol, double epsmch,
                    int nfev, int maxfev, int nslow1, int nslow2)
{
    if (fnorm < xtol && fnorm <= xtol * xnorm) {
        return 1;
    }
    if (delta <= xtol * xtol * xnorm && fnorm < xtol) {
        return 4;
    }
    int code = 0;
    if (nfev >= maxfev) {
        code = 6;
    }
    if (0.1 * std::max(0.1 * delta, pnorm) <= epsmch * xnorm) {
        code = 4;  // neither the bound nor the step can change x any more
    }
    if (nslow2 == kSlowJacobians && nslow1 != kSlowSteps) {
        code = 3;
    }
    if (nslow1 == kSlowSteps) {
        code = fnorm <= xtol ? 1 : 2;
    }
    return code;
}

}  // namespace

long long hybrdWorkSize(int n)
{
    if (n < 1) {
        return 0;
    }
    const auto m = static_cast<unsigned long long>(n);
    return static_cast<long long>(m * (3 * m + 13) / 2);
}

void HYBRD(HYBRD_residues fcn, const int* N, double* X, double* FVEC, const double* XTOL,
           const int* MAXFEV, const int* ML, const int* MU, const double* EPSFCN, double* DIAG,
           const int* MODE, const double* FACTOR, const int* NPRINT, int* INFO, int* NFEV,
           double* FJAC, const int* LDFJAC, double* R, const int* LR, double* QTF, double* WA1,
           double* WA2, double* WA3, double* WA4, HYBRD_monitor monitor, int* ITERATIONS)
{
    const int n = *N;
    const double xtol = *XTOL, factor = *FACTOR;
    const int maxfev = *MAXFEV, mode = *MODE;
    const double epsmch = DPMPAR(&kPrecision);

    *INFO = 0;
    *NFEV = 0;
    const long long packedSize = static_cast<long long>(n) * (static_cast<long long>(n) + 1) / 2;
    if (n <= 0 || xtol < 0.0 || maxfev <= 0 || *ML < 0 || *MU < 0 || factor <= 0.0 || *LDFJAC < n ||
        *LR < packedSize) {
        return;
    }
    *INFO = -1;

    Vec1<double> x(X), fvec(FVEC), diag(DIAG), r(R), qtf(QTF), wa1(WA1), wa2(WA2), wa3(WA3), wa4(WA4);
    Mat1<double> fjac(FJAC, *LDFJAC);
    if (mode == 2) {
        for (int j = 1; j <= n; ++j) {
            if (diag(j) <= 0.0) {
                return;
            }
        }
    }

    int iflag = 1;
    hybrdEvaluate(fcn, n, X, FVEC, iflag);
    *NFEV = 1;
    if (iflag < 0) {
        *INFO = iflag;
        return;
    }
    double fnorm = ENORM(N, FVEC);

    const int msum = static_cast<int>(std::min<long long>(static_cast<long long>(*ML) + *MU + 1, n));
    int iter = 0;
    *ITERATIONS = iter;
    int ncsuc = 0, ncfail = 0, nslow1 = 0, nslow2 = 0;
    double xnorm = 0.0, delta = 0.0;
    int code = 0;
    const int noPivot = eng::kFalse;
    const int one = 1;
    int unusedPivots[1] = {0};

    for (;;) {
        // A fresh Jacobian and its QR factorisation.
        bool jeval = true;
        iflag = 2;
        FDJAC1(fcn, N, X, FVEC, FJAC, LDFJAC, &iflag, ML, MU, EPSFCN, WA1, WA2);
        *NFEV += msum;
        if (iflag < 0) {
            break;
        }
        QRFAC(N, N, FJAC, LDFJAC, &noPivot, unusedPivots, &one, WA1, WA2, WA3);

        if (iter == 0) {
            // Until a step is accepted, each Jacobian sets the scaling and the step bound anew.
            if (mode != 2) {
                for (int j = 1; j <= n; ++j) {
                    diag(j) = wa2(j) == 0.0 ? 1.0 : wa2(j);
                }
            }
            for (int j = 1; j <= n; ++j) {
                wa3(j) = diag(j) * x(j);
            }
            xnorm = ENORM(N, WA3);
            delta = factor * xnorm;
            if (delta < std::sqrt(epsmch)) {
                delta = factor;
            }
        }

        // qtf = Q^T fvec.
        for (int i = 1; i <= n; ++i) {
            qtf(i) = fvec(i);
        }
        for (int j = 1; j <= n; ++j) {
            if (fjac(j, j) != 0.0) {
                double sum = 0.0;
                for (int i = j; i <= n; ++i) {
                    sum += fjac(i, j) * qtf(i);
                }
                const double temp = -sum / fjac(j, j);
                for (int i = j; i <= n; ++i) {
                    qtf(i) += fjac(i, j) * temp;
                }
            }
        }

        // R into r (packed by rows), Q into fjac.
        for (int j = 1; j <= n; ++j) {
            int l = j;
            for (int i = 1; i <= j - 1; ++i) {
                r(l) = fjac(i, j);
                l += n - i;
            }
            r(l) = wa1(j);
        }
        QFORM(N, N, FJAC, LDFJAC, WA1);

        if (mode != 2) {
            for (int j = 1; j <= n; ++j) {
                diag(j) = std::max(diag(j), wa2(j));
            }
        }

        // Trial steps on this Jacobian, with rank-one updates between them.
        for (;;) {
            DOGLEG(N, R, LR, DIAG, QTF, &delta, WA1, WA2, WA3);

            // p = -(the dogleg step) in wa1, x + p in wa2, the scaled norm of p.
            for (int j = 1; j <= n; ++j) {
                wa1(j) = -wa1(j);
                wa2(j) = x(j) + wa1(j);
                wa3(j) = diag(j) * wa1(j);
            }
            const double pnorm = ENORM(N, WA3);
            if (iter == 0) {
                delta = std::min(delta, pnorm);
            }

            iflag = 1;
            hybrdEvaluate(fcn, n, WA2, WA4, iflag);
            *NFEV += 1;
            if (iflag < 0) {
                break;
            }
            const double fnorm1 = ENORM(N, WA4);

            // Actual and predicted reductions, scaled.
            double actred = -1.0;
            if (fnorm1 < fnorm) {
                const double q = fnorm1 / fnorm;
                actred = 1.0 - q * q;
            }
            int l = 1;
            for (int i = 1; i <= n; ++i) {
                double sum = 0.0;
                for (int j = i; j <= n; ++j) {
                    sum += r(l) * wa1(j);
                    ++l;
                }
                wa3(i) = qtf(i) + sum;
            }
            const double temp = ENORM(N, WA3);
            double prered = 0.0;
            if (temp < fnorm) {
                const double q = temp / fnorm;
                prered = 1.0 - q * q;
            }
            const double ratio = prered > 0.0 ? actred / prered : 0.0;

            // The step bound follows how well the model predicted.
            if (ratio < 0.1) {
                ncsuc = 0;
                ++ncfail;
                delta = 0.5 * delta;
            } else {
                ncfail = 0;
                ++ncsuc;
                if (ratio >= 0.5 || ncsuc > 1) {
                    delta = std::max(delta, pnorm / 0.5);
                }
                if (std::fabs(ratio - 1.0) <= 0.1) {
                    delta = pnorm / 0.5;
                }
            }

            if (ratio >= 0.0001) {
                ++iter;
                *ITERATIONS = iter;
                for (int j = 1; j <= n; ++j) {
                    x(j) = wa2(j);
                    wa2(j) = diag(j) * x(j);
                    fvec(j) = wa4(j);
                }
                xnorm = ENORM(N, WA2);
                fnorm = fnorm1;
                if (*NPRINT >= 2 && monitor != nullptr) {
                    int shown = iter;
                    monitor(&shown, &fnorm);
                }
            }

            ++nslow1;
            if (actred >= 0.001) {
                nslow1 = 0;
            }
            if (jeval) {
                ++nslow2;
            }
            if (actred >= 0.1) {
                nslow2 = 0;
            }

            code = terminationCode(fnorm, xnorm, delta, pnorm, xtol, epsmch, *NFEV, maxfev, nslow1, nslow2);
            if (code != 0 || ncfail == 2) {
                break;
            }

            // Broyden's rank-one update of the factorisation, and of qtf when the step was taken.
            for (int j = 1; j <= n; ++j) {
                double sum = 0.0;
                for (int i = 1; i <= n; ++i) {
                    sum += fjac(i, j) * wa4(i);
                }
                wa2(j) = (sum - wa3(j)) / pnorm;
                wa1(j) = diag(j) * ((diag(j) * wa1(j)) / pnorm);
                if (ratio >= 0.0001) {
                    qtf(j) = sum;
                }
            }
            int sing = eng::kFalse;
            R1UPDT(N, N, R, LR, WA1, WA2, WA3, &sing);
            R1MPYQ(N, N, FJAC, LDFJAC, WA2, WA3);
            R1MPYQ(&one, N, QTF, &one, WA2, WA3);
            jeval = false;
        }
        if (iflag < 0 || code != 0) {
            break;
        }
    }
    *INFO = iflag < 0 ? iflag : code;
}

void HYBRD1(HYBRD_residues fcn, const int* N, double* X, double* FVEC, const double* TOL, int* INFO,
            double* WA, const int* LWA, const int* NPRINT, HYBRD_monitor monitor, int* ITERATIONS)
{
    const int n = *N;
    *INFO = 0;
    if (n < 1 || *TOL < 0.0 || *LWA < hybrdWorkSize(n)) {
        return;
    }

    const int maxfev = 200 * (n + 1);
    const int ml = n - 1, mu = n - 1;
    const double epsfcn = 0.0;
    const int mode = 2;
    const double factor = 0.1;
    const int lr = n * (n + 1) / 2;
    for (int j = 0; j < n; ++j) {
        WA[j] = 1.0;
    }
    *INFO = -1;
    int nfev = 0;

    // diag, qtf, four work vectors, r and fjac, one after the other.
    const std::ptrdiff_t nn = n;
    double* diag = WA;
    double* qtf = WA + nn;
    double* r = WA + 6 * nn;
    double* fjac = r + lr;
    HYBRD(fcn, N, X, FVEC, TOL, &maxfev, &ml, &mu, &epsfcn, diag, &mode, &factor, NPRINT, INFO, &nfev, fjac,
          N, r, &lr, qtf, WA + 2 * nn, WA + 3 * nn, WA + 4 * nn, WA + 5 * nn, monitor, ITERATIONS);
}
