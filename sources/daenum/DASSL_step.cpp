// One step of the variable-order, variable-step BDF method of DDASSL: predictor, modified Newton
// corrector with the iteration matrix kept while the leading coefficient stays within
// [0.6, 5/3] of the one it was formed with, error test, and order and step-size selection. The
// model hears which kind of residual evaluation is under way (solver status), may force a new
// matrix or fail the corrector through its inequality flag, and hears of every step reduction.
#include "daenum/DAE_array.h"
#include "daenum/DASSL.h"
#include "daenum/DASSL_newton.h"

#include <algorithm>
#include <cmath>

using daenum::Mat1;
using daenum::Vec1;

namespace {

// Init marks the first residual of a predictor pass; Increment marks those after a correction and
// the query before a retry.
const int kStateInit = 1;
const int kStateIncrement = 3;

// Solver status around a residual evaluation; returns the inequality flag.
int reportState(const double* x, int code)
{
    // Starts at 0, so a model that leaves the flag untouched asks for nothing.
    int flag = 0;
    dasslSetSolverState(x, &code, &flag);
    return flag;
}

}  // namespace

extern "C" {

// Repeats attempts until one is accepted or IDID turns negative. An attempt rescales PHI, predicts
// Y and YPRIME, corrects them through DDASLV and tests the summed correction E; a failed one
// undoes its changes to X, PHI and PSI before the next try. PHI, PSI, NS, S, CJOLD, JCALC and
// IPHASE carry the history from call to call. After success H and K are already those proposed for
// the next step, while HOLD and KOLD are those just used.
void DDASTP(double* X, double* Y, double* YPRIME, const int* NEQ, DASSL_res RES, DASSL_jac JAC,
            double* H, const double* WT, int* JSTART, int* IDID, double* RPAR, int* IPAR,
            double* PHI, double* DELTA, double* E, double* WM, int* IWM, double* ALPHA,
            double* BETA, double* GAMMA, double* PSI, double* SIGMA, double* CJ, double* CJOLD,
            double* HOLD, double* S, const double* HMIN, const double* UROUND, int* IPHASE,
            int* JCALC, int* K, int* KOLD, int* NS, const int* NONNEG, const int* NTEMP)
{
    const int neq = *NEQ;
    const double uround = *UROUND;
    const double hmin = *HMIN;
    Mat1<double> phi(PHI, neq);
    Vec1<double> alpha(ALPHA);
    Vec1<double> beta(BETA);
    Vec1<double> gamma(GAMMA);
    Vec1<double> psi(PSI);
    Vec1<double> sigma(SIGMA);
    Vec1<int> iwm(IWM);
    Vec1<double> y(Y);
    Vec1<double> yp(YPRIME);
    Vec1<double> delta(DELTA);
    Vec1<double> e(E);
    int& k = *K;
    int& kold = *KOLD;
    int& ns = *NS;
    int& jcalc = *JCALC;
    double& h = *H;
    double& cj = *CJ;
    double& cjold = *CJOLD;
    double& s = *S;

    // Block 1: entry.
    *IDID = 1;
    double xold = *X;
    int ncf = 0;
    int nsf = 0;
    int nef = 0;
    int ier = 0;
    int ires = 0;
    if (*JSTART == 0) {
        iwm(14) = 0;
        iwm(15) = 0;
        k = 1;
        kold = 0;
        *HOLD = 0.0;
        *JSTART = 1;
        psi(1) = h;
        cjold = 1.0 / h;
        cj = cjold;
        // A pessimistic rate: until a second correction gives a measured one, a correction passes
        // only with a norm of at most 0.0033 (100 x 0.0033 = 0.33) or at roundoff level.
        s = 100.0;
        jcalc = -1;
        *IPHASE = 0;
        ns = 0;
    }

    for (;;) {
        // Block 2: coefficients of this attempt.
        const int kp1 = k + 1;
        const int kp2 = k + 2;
        const int km1 = k - 1;
        xold = *X;
        // NS counts the steps with unchanged H and K. Over such a run the leading columns of PHI
        // have beta = 1, which is why the rescaling below starts at NS + 1.
        if (h != *HOLD || k != kold) {
            ns = 0;
        }
        ns = std::min(ns + 1, kold + 2);
        const int nsp1 = ns + 1;
        if (kp1 >= ns) {
            beta(1) = 1.0;
            alpha(1) = 1.0;
            double temp1 = h;
            gamma(1) = 0.0;
            sigma(1) = 1.0;
            // The old PSI(i-1) must be saved before it is overwritten, as the new PSI(i) is the
            // old PSI(i-1) + h. The very first attempt (k = 1, PSI(1) = h) gives beta(2) = 1,
            // alpha(2) = 0.5, sigma(2) = 0.5, gamma(2) = 1/h and PSI(2) = 2h.
            for (int i = 2; i <= kp1; ++i) {
                const double temp2 = psi(i - 1);
                psi(i - 1) = temp1;
                beta(i) = beta(i - 1) * psi(i - 1) / temp2;
                temp1 = temp2 + h;
                alpha(i) = h / temp1;
                sigma(i) = (i - 1) * sigma(i - 1) * alpha(i);
                gamma(i) = gamma(i - 1) + alpha(i - 1) / h;
            }
            psi(kp1) = temp1;
        }
        double alphas = 0.0;
        double alpha0 = 0.0;
        for (int i = 1; i <= k; ++i) {
            alphas = alphas - 1.0 / i;
            alpha0 = alpha0 - alpha(i);
        }
        const double cjlast = cj;
        // -alphas is 1 + 1/2 + ... + 1/k, so CJ is 1/h at order 1 and 1.5/h at order 2.
        cj = -alphas / h;
        const double ck = std::max(std::fabs(alpha(kp1) + alphas - alpha0), alpha(kp1));
        const double cjRatio = cj / cjold;
        // Raising the order from 1 to 2 while doubling h turns 1/h into 0.75/h, and the ratio 0.75
        // keeps the matrix. Doubling h at a fixed order gives 0.5 and forces a new one.
        if (cjRatio < 0.6 || cjRatio > 1.6666666666666667) {
            jcalc = -1;
        }
        // The saved rate was measured with another CJ and says nothing about this one.
        if (cj != cjlast) {
            s = 100.0;
        }
        // Block 6 divides by the same beta over the same columns, so beta and NS must stay as they
        // are until the attempt is decided.
        if (kp1 >= nsp1) {
            for (int j = nsp1; j <= kp1; ++j) {
                for (int i = 1; i <= neq; ++i) {
                    phi(i, j) = beta(j) * phi(i, j);
                }
            }
        }
        *X = *X + h;

        // Block 3: predictor and corrector.
        bool convgd = true;
        // Runs at most twice per attempt: once with the kept matrix and, if that does not
        // converge, once with a fresh one. The second pass predicts again because the corrections
        // have moved Y and YPRIME.
        for (;;) {
            for (int i = 1; i <= neq; ++i) {
                y(i) = phi(i, 1);
                yp(i) = 0.0;
            }
            for (int j = 2; j <= kp1; ++j) {
                for (int i = 1; i <= neq; ++i) {
                    y(i) = y(i) + phi(i, j);
                    yp(i) = yp(i) + gamma(j) * phi(i, j);
                }
            }
            const double pnorm = DDANRM(NEQ, Y, WT, RPAR, IPAR);

            convgd = true;
            int m = 0;
            iwm(12) += 1;
            ires = 0;
            reportState(X, kStateInit);
            RES(X, Y, YPRIME, DELTA, &ires, RPAR, IPAR);
            // Only the answer given after the evaluation counts; 1 forces a new matrix even when
            // the kept one would do.
            const int flag = reportState(X, kStateInit);
            if (ires < 0) {
                convgd = false;
                break;
            }
            if (flag == 1 || jcalc == -1) {
                // A new iteration matrix.
                iwm(13) += 1;
                jcalc = 0;
                DDAJAC(NEQ, X, Y, YPRIME, DELTA, CJ, H, &ier, WT, E, WM, IWM, RES, &ires, UROUND,
                       JAC, RPAR, IPAR, NTEMP);
                cjold = cj;
                s = 100.0;
                if (ires < 0 || ier != 0) {
                    convgd = false;
                    break;
                }
                nsf = 0;
            }
            // E sums the corrections, so it ends as the corrected Y minus the predicted Y; the
            // error test and the update of PHI both work from it.
            for (int i = 1; i <= neq; ++i) {
                e(i) = 0.0;
            }

            // Corrector iterations with this matrix; at most four corrections.
            bool converged = false;
            bool failed = false;
            double oldnrm = 0.0;
            for (;;) {
                // Compensates for a matrix formed with another CJ: the factor is 1 for a fresh
                // matrix, 1.25 at ratio 0.6 and 0.75 at ratio 5/3.
                const double temp1 = 2.0 / (1.0 + cj / cjold);
                for (int i = 1; i <= neq; ++i) {
                    delta(i) = temp1 * delta(i);
                }
                DDASLV(NEQ, DELTA, WM, IWM);
                for (int i = 1; i <= neq; ++i) {
                    y(i) = y(i) - delta(i);
                    e(i) = e(i) - delta(i);
                    yp(i) = yp(i) - cj * delta(i);
                }
                const double delnrm = DDANRM(NEQ, DELTA, WT, RPAR, IPAR);
                const daenum::NewtonTest test =
                    daenum::newtonConvergence(delnrm, 100.0 * uround * pnorm, m, oldnrm, s);
                if (test != daenum::NewtonTest::Continue) {
                    converged = test == daenum::NewtonTest::Converged;
                    break;
                }
                // The fourth correction leaves here without another residual evaluation, neither
                // converged nor failed, and so reaches the retry below.
                m += 1;
                if (m >= 4) {
                    break;
                }
                iwm(12) += 1;
                ires = 0;
                reportState(X, kStateIncrement);
                RES(X, Y, YPRIME, DELTA, &ires, RPAR, IPAR);
                // The model's objection is treated like a refused point: the attempt fails without
                // a retry on a fresh matrix.
                if (reportState(X, kStateIncrement) == 1) {
                    ires = -1;
                }
                if (ires < 0) {
                    failed = true;
                    break;
                }
            }
            if (failed) {
                convgd = false;
                break;
            }
            if (converged) {
                if (*NONNEG != 0) {
                    // DELTA takes the negative part of Y. If its weighted norm is above 0.33 the
                    // attempt fails; otherwise it is taken out of E, so that PHI's first column
                    // becomes max(y, 0) on acceptance, while Y itself is not changed here.
                    for (int i = 1; i <= neq; ++i) {
                        delta(i) = std::min(y(i), 0.0);
                    }
                    if (DDANRM(NEQ, DELTA, WT, RPAR, IPAR) > 0.33) {
                        convgd = false;
                        break;
                    }
                    for (int i = 1; i <= neq; ++i) {
                        e(i) = e(i) - delta(i);
                    }
                }
                break;
            }
            // Not converged with the present matrix: retry once with a fresh one.
            if (reportState(X, kStateIncrement) == 1 || jcalc == 0) {
                convgd = false;
                break;
            }
            jcalc = -1;
        }
        // 1 means a matrix from an earlier attempt, which may still be replaced once; 0 means it
        // was formed in this attempt, so a retry would gain nothing.
        jcalc = 1;

        // Block 4: error estimates at orders k, k-1, k-2 and the error test.
        double est = 0.0;
        double erkm1 = 0.0;
        double terkm1 = 0.0;
        double terk = 0.0;
        int knew = k;
        double enorm = 0.0;
        if (convgd) {
            enorm = DDANRM(NEQ, E, WT, RPAR, IPAR);
            // The error at order k; terk scales it by k + 1 so that estimates of different orders
            // can be compared.
            const double erk = sigma(k + 1) * enorm;
            terk = (k + 1) * erk;
            est = erk;
            if (k > 1) {
                // Adding E to column k+1 gives the difference for order k-1; adding column k to
                // that below gives the one for order k-2. The second sum builds on the first, so
                // their order matters.
                for (int i = 1; i <= neq; ++i) {
                    delta(i) = phi(i, kp1) + e(i);
                }
                erkm1 = sigma(k) * DDANRM(NEQ, DELTA, WT, RPAR, IPAR);
                terkm1 = k * erkm1;
                bool lower;
                if (k > 2) {
                    for (int i = 1; i <= neq; ++i) {
                        delta(i) = phi(i, k) + delta(i);
                    }
                    const double erkm2 = sigma(k - 1) * DDANRM(NEQ, DELTA, WT, RPAR, IPAR);
                    const double terkm2 = (k - 1) * erkm2;
                    lower = std::max(terkm1, terkm2) <= terk;
                } else {
                    lower = terkm1 <= 0.5 * terk;
                }
                if (lower) {
                    knew = k - 1;
                    est = erkm1;
                }
            }
        }
        // On the first step of an integration CK is 0.5, so a correction norm up to 2 passes.
        // Without convergence enorm stays 0, hence the separate test of convgd.
        const double err = ck * enorm;

        // A NaN error estimate fails the test as a too large one does.
        if (convgd && err <= 1.0) {
            // Block 5: the step is accepted.
            *IDID = 1;
            iwm(11) += 1;
            // Must be taken before KOLD is overwritten; 1 means that the order has just been
            // raised, which rules out raising it again now.
            const int kdiff = k - kold;
            kold = k;
            *HOLD = h;
            if (knew == km1 || k == iwm(3)) {
                *IPHASE = 1;
            }
            if (*IPHASE == 0) {
                // Start phase: raise the order and double the step.
                k = kp1;
                h = h * 2.0;
            } else {
                if (knew == km1) {
                    k = km1;
                    est = erkm1;
                } else if (k != iwm(3) && kp1 < ns && kdiff != 1) {
                    // Column k+2 still holds the E of the previous step. The difference of the two
                    // corrections estimates order k+1 only if H and K stayed constant long enough,
                    // which kp1 < ns ensures.
                    for (int i = 1; i <= neq; ++i) {
                        delta(i) = e(i) - phi(i, kp2);
                    }
                    const double erkp1 = (1.0 / (k + 2)) * DDANRM(NEQ, DELTA, WT, RPAR, IPAR);
                    const double terkp1 = (k + 2) * erkp1;
                    // At order 1 there is no lower order to fall back on, and going up must at
                    // least halve the scaled error.
                    if (k == 1) {
                        if (terkp1 < 0.5 * terk) {
                            k = kp1;
                            est = erkp1;
                        }
                    } else if (terkm1 <= std::min(terk, terkp1)) {
                        k = km1;
                        est = erkm1;
                    } else if (terkp1 < terk) {
                        k = kp1;
                        est = erkp1;
                    }
                }
                // Uses the order just chosen. At k = 1, est = 0.03 gives r of about 4.1 and
                // doubles h; est = 0.2 gives 1.58 and leaves h alone, which spares the matrix; est
                // = 0.5 gives just under 1 and cuts h to 0.9h. The 0.0001 keeps r finite when est
                // is 0.
                const double r = std::pow(2.0 * est + 0.0001, -1.0 / (k + 1));
                if (r >= 2.0) {
                    h = 2.0 * h;
                } else if (r <= 1.0) {
                    h = h * std::max(0.5, std::min(0.9, r));
                }
            }
            // Differences for the next step.
            if (kold != iwm(3)) {
                // kp1 and kp2 still belong to the order just used, not to the new K. At the
                // maximum order no raise can follow, so E need not be kept.
                for (int i = 1; i <= neq; ++i) {
                    phi(i, kp2) = e(i);
                }
            }
            for (int i = 1; i <= neq; ++i) {
                phi(i, kp1) = phi(i, kp1) + e(i);
            }
            // Runs downwards because each column adds the already updated one above it; column 1
            // ends as the predictor plus E.
            for (int j = kp1 - 1; j >= 1; --j) {
                for (int i = 1; i <= neq; ++i) {
                    phi(i, j) = phi(i, j) + phi(i, j + 1);
                }
            }
            return;
        }

        // Block 6: the attempt failed. Restore X, PHI and PSI.
        *IPHASE = 1;
        *X = xold;
        if (kp1 >= nsp1) {
            for (int j = nsp1; j <= kp1; ++j) {
                const double temp1 = 1.0 / beta(j);
                for (int i = 1; i <= neq; ++i) {
                    phi(i, j) = temp1 * phi(i, j);
                }
            }
        }
        // Inverts PSI(i) = old PSI(i-1) + h, so it has to run before h is reduced.
        for (int i = 2; i <= kp1; ++i) {
            psi(i - 1) = psi(i) - h;
        }

        double r = 0.25;
        if (convgd) {
            // Error-test failure.
            nef += 1;
            iwm(14) += 1;
            // The first failure trusts the estimate: at k = 1, est = 2 gives 0.9 x 0.5 = 0.45. The
            // second quarters h, and later ones also drop to order 1, where the least history is
            // used.
            if (nef == 1) {
                k = knew;
                r = 0.9 * std::pow(2.0 * est + 0.0001, -1.0 / (k + 1));
                r = std::max(0.25, std::min(0.9, r));
                h = h * r;
            } else if (nef == 2) {
                k = knew;
                h = r * h;
            } else {
                k = 1;
                h = r * h;
            }
            if (std::fabs(h) < hmin) {
                *IDID = -6;
            }
        } else {
            // Corrector failure.
            iwm(15) += 1;
            if (ier != 0) {
                nsf += 1;
                h = h * r;
                if (nsf >= 3 || std::fabs(h) < hmin) {
                    *IDID = -8;
                }
            } else if (ires <= -2) {
                *IDID = -11;
            } else {
                // Counts over all attempts of this call, so ten such failures end the step even if
                // error-test failures lie between them.
                ncf += 1;
                h = h * r;
                if (ncf >= 10 || std::fabs(h) < hmin) {
                    *IDID = nef >= 3 ? -9 : (ires < 0 ? -10 : -7);
                }
            }
        }
        if (*IDID < 0) {
            // Leave Y and YPRIME at the last accepted point.
            DDATRP(X, X, Y, YPRIME, NEQ, K, PHI, PSI);
            return;
        }
        // r is the factor just applied to h, whichever failure branch was taken.
        dasslReportStepReduction(X, &r, IPAR);
    }
}

}  // extern "C"
