// The DASPK module stand-in "zelwdaspk_<toolset>.so": the entries DDASPK, DDATRP and DSENSD
// with the argument lists the runtime's DASPK driver passes, over this system's own DDASSL
// (linked into the module from the runtime's static library, its symbols kept out of the
// module's exports).
//
// DDASPK runs DDASSL on the caller's arrays with RWORK offset by 10 doubles, so that PSI and PHI
// lie at RWORK(39) and RWORK(51 + 3*NEQ): before the call TSTOP, HMAX and (when a problem
// starts) H0 are copied from RWORK(1..3) to where DDASSL reads them, afterwards TN into
// RWORK(4); KOLD stays IWORK(8), the
// minimum step RPAR(1), the worst component IPAR(1) and the matrix count IPAR(2). INFO(1..11)
// mean what they mean to DDASSL; INFO(19) is the number of sensitivity parameters NP, INFO(22)
// the number of them that enter the residual (the others are initial values), INFO(24) the
// number of derived quantities. Every sensitivity method code runs as the simultaneous
// corrector: with NP > 0 the extended system of N*(NP+1) unknowns (the states, then one block
// of N sensitivities per parameter) is integrated at once, the residual of block k being the
// central directional difference of the residual along (s_k, s_k', e_k); the iteration matrix is
// the base system's in every diagonal block. RWORK(5) and RWORK(6) keep N and NP for DSENSD.
//
// DSENSD evaluates the derived quantities and their gradients by the chain rule: the quantity
// along (s_k, e_k) by a central difference, Y (the caller's state vector) moved in place and put
// back. One integration at a time, as the DAE routines are.
#include <algorithm>
#include <cmath>
#include <vector>

// The module's own copy of DDASSL's interpolation is built under another name, so that the
// module can export its DDATRP entry.
#define DDATRP zelwdaspk_DDATRP
#include "daenum/DASSL.h"
#undef DDATRP

#define DASPK_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

// The residual DDASPK receives: RES(T, Y, YPRIME, CJ, DELTA, IRES, RPAR, IPAR, SENPAR).
using ResidualFcn = int (*)(double*, double*, double*, double*, double*, int*, double*, int*,
                            double*);
// The derived quantities: QRES(T, Y, YPRIME, Q, IRES, RPAR, IPAR, SENPAR).
using QuantityFcn = int (*)(double*, double*, double*, double*, int*, double*, int*, double*);
// The routines the module never calls (JAC, PSOL and the four further ones).
using UnusedFcn = int (*)();

const int kOffset = 10;
const int kSavedN = 5;
const int kSavedNp = 6;

// The call in progress (one at a time).
struct Problem {
    ResidualFcn res = nullptr;
    double* senpar = nullptr;
    int n = 0;
    int np = 0;
    int npres = 0;
    double rtol = 0.0;
    double atol = 0.0;
    std::vector<double> base, moved, movedPrime, movedPar, values;
};
Problem g_problem;

// The increment of a parameter's central differences: the cube root of the unit roundoff
// relative to the parameter (at least 1), which keeps both the rounding and the truncation
// error of the differences near 1e-11 of the residual's terms.
double step(double value)
{
    return std::cbrt(std::ldexp(1.0, -52)) * std::max(std::fabs(value), 1.0);
}

// The iteration matrix of the extended system as the simultaneous corrector approximates it:
// the base system's G = dF/dY + CJ dF/dY' (forward differences of RES) in every diagonal block,
// the coupling blocks left out. PD arrives zeroed.
int extendedMatrix(const double* T, const double* Y, const double* YPRIME, double* PD,
                   const double* CJ, double* RPAR, int* IPAR)
{
    Problem& p = g_problem;
    const int n = p.n;
    const int neq = n * (p.np + 1);
    double t = *T;
    double cj = *CJ;
    int ires = 0;
    const double squr = std::sqrt(std::ldexp(1.0, -52));
    p.base.resize(static_cast<std::size_t>(n));
    p.res(&t, const_cast<double*>(Y), const_cast<double*>(YPRIME), &cj, p.base.data(), &ires, RPAR,
          IPAR, p.senpar);
    std::copy(Y, Y + n, p.moved.begin());
    std::copy(YPRIME, YPRIME + n, p.movedPrime.begin());
    for (int j = 0; j < n; ++j) {
        const double weight = p.rtol * std::fabs(Y[j]) + p.atol;
        const double del = squr * std::max(std::fabs(Y[j]), weight);
        p.moved[j] = Y[j] + del;
        p.movedPrime[j] = YPRIME[j] + cj * del;
        const double realised = p.moved[j] - Y[j];
        p.res(&t, p.moved.data(), p.movedPrime.data(), &cj, p.values.data(), &ires, RPAR, IPAR,
              p.senpar);
        p.moved[j] = Y[j];
        p.movedPrime[j] = YPRIME[j];
        for (int b = 0; b <= p.np; ++b) {
            for (int i = 0; i < n; ++i) {
                const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(b) * n + i;
                const std::ptrdiff_t col = static_cast<std::ptrdiff_t>(b) * n + j;
                PD[col * neq + row] = (p.values[i] - p.base[i]) / realised;
            }
        }
    }
    return 0;
}

// DDASSL's residual over the extended system.
int extendedResidual(const double* T, const double* Y, const double* YPRIME, double* DELTA, int* IRES,
                     double* RPAR, int* IPAR)
{
    Problem& p = g_problem;
    double t = *T;
    double cj = 0.0;
    const int n = p.n;
    p.res(&t, const_cast<double*>(Y), const_cast<double*>(YPRIME), &cj, DELTA, IRES, RPAR, IPAR,
          p.senpar);
    if (p.np == 0 || *IRES < 0) return 0;
    for (int k = 1; k <= p.np; ++k) {
        const double* s = Y + static_cast<std::ptrdiff_t>(k) * n;
        const double* sp = YPRIME + static_cast<std::ptrdiff_t>(k) * n;
        const bool entersResidual = k <= p.npres;
        const double h = entersResidual ? step(p.senpar[k - 1]) : step(0.0);
        double* out = DELTA + static_cast<std::ptrdiff_t>(k) * n;
        // Central differences: F at the point moved by +h, then by -h along the direction.
        for (double sign : {1.0, -1.0}) {
            for (int i = 0; i < n; ++i) {
                p.moved[i] = Y[i] + sign * h * s[i];
                p.movedPrime[i] = YPRIME[i] + sign * h * sp[i];
            }
            std::copy(p.senpar, p.senpar + p.np, p.movedPar.begin());
            if (entersResidual) p.movedPar[k - 1] += sign * h;
            p.res(&t, p.moved.data(), p.movedPrime.data(), &cj, p.values.data(), IRES, RPAR, IPAR,
                  p.movedPar.data());
            if (*IRES < 0) return 0;
            if (sign > 0.0)
                std::copy(p.values.begin(), p.values.end(), out);
            else
                for (int i = 0; i < n; ++i) out[i] = (out[i] - p.values[i]) / (2.0 * h);
        }
    }
    return 0;
}

}  // namespace

DASPK_ENTRY void DDASPK(ResidualFcn RES, const int* NEQ, double* T, double* Y, double* YPRIME,
                        const double* TOUT, int* INFO, double* RTOL, double* ATOL, int* IDID,
                        double* RWORK, const int* LRW, int* IWORK, const int* LIW, double* RPAR,
                        int* IPAR, UnusedFcn /*JAC*/, UnusedFcn /*PSOL*/, double* SENPAR,
                        UnusedFcn, UnusedFcn, UnusedFcn, UnusedFcn)
{
    const int neq = *NEQ;
    const int np = std::max(INFO[18], 0);
    Problem& p = g_problem;
    p.res = RES;
    p.senpar = SENPAR;
    p.np = np;
    p.n = neq / (np + 1);
    p.npres = std::min(std::max(INFO[21], 0), np);
    p.moved.resize(static_cast<std::size_t>(p.n));
    p.movedPrime.resize(static_cast<std::size_t>(p.n));
    p.values.resize(static_cast<std::size_t>(p.n));
    p.movedPar.resize(static_cast<std::size_t>(std::max(np, 1)));

    int info[15];
    std::copy(INFO, INFO + 11, info);
    std::fill(info + 11, info + 15, 0);
    // With sensitivities the module gives DDASSL the simultaneous corrector's matrix.
    if (np > 0) info[4] = 1;
    p.rtol = *RTOL;
    p.atol = *ATOL;
    double* rwork = RWORK + kOffset;
    // TSTOP and HMAX are read at every call; DDASSL keeps its step in the place of H0, which it
    // reads only when a problem starts.
    rwork[0] = RWORK[0];
    rwork[1] = RWORK[1];
    if (INFO[0] == 0) rwork[2] = RWORK[2];
    const int lrw = *LRW - kOffset;
    DDASSL(extendedResidual, NEQ, T, Y, YPRIME, TOUT, info, RTOL, ATOL, IDID, rwork, &lrw, IWORK,
           LIW, RPAR, IPAR, np > 0 ? extendedMatrix : nullptr);
    INFO[0] = info[0];
    RWORK[3] = rwork[3];
    RWORK[kSavedN - 1] = p.n;
    RWORK[kSavedNp - 1] = np;
}

DASPK_ENTRY void DDATRP(const double* X, const double* XOUT, double* YOUT, double* YPOUT,
                        const int* NEQ, const int* /*NEQ again*/, const int* KOLD,
                        const double* PHI, const double* PSI)
{
    zelwdaspk_DDATRP(X, XOUT, YOUT, YPOUT, NEQ, KOLD, PHI, PSI);
}

DASPK_ENTRY void DSENSD(QuantityFcn QRES, const int* NQ, double* T, double* Y, double* YPRIME,
                        double* QSEN, int* INFO, double* RWORK, int* /*IWORK*/, int* IRES,
                        double* RPAR, int* IPAR, double* SENPAR)
{
    const int nq = *NQ;
    const int n = static_cast<int>(RWORK[kSavedN - 1]);
    const int np = static_cast<int>(RWORK[kSavedNp - 1]);
    const int npres = std::min(std::max(INFO[21], 0), np);
    if (nq <= 0) return;
    std::vector<double> q0(static_cast<std::size_t>(nq)), qk(static_cast<std::size_t>(nq));
    std::vector<double> savedY(Y, Y + n);
    std::vector<double> par(SENPAR, SENPAR + std::max(np, 1));
    QRES(T, Y, YPRIME, q0.data(), IRES, RPAR, IPAR, SENPAR);
    std::copy(q0.begin(), q0.end(), QSEN);
    std::vector<double> qm(static_cast<std::size_t>(nq));
    for (int k = 1; k <= np; ++k) {
        const double* s = Y + static_cast<std::ptrdiff_t>(k) * n;
        const bool entersResidual = k <= npres;
        const double h = entersResidual ? step(SENPAR[k - 1]) : step(0.0);
        for (double sign : {1.0, -1.0}) {
            for (int i = 0; i < n; ++i) Y[i] = savedY[i] + sign * h * s[i];
            std::vector<double> moved = par;
            if (entersResidual) moved[k - 1] += sign * h;
            QRES(T, Y, YPRIME, sign > 0.0 ? qk.data() : qm.data(), IRES, RPAR, IPAR, moved.data());
        }
        std::copy(savedY.begin(), savedY.end(), Y);
        for (int l = 0; l < nq; ++l)
            QSEN[nq + static_cast<std::ptrdiff_t>(k - 1) * nq + l] = (qk[l] - qm[l]) / (2.0 * h);
    }
}
