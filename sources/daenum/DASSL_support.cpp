// Error weights, the weighted norm, interpolation inside the last step and the solve with the
// factored iteration matrix. Pure functions of their arguments, apart from IPAR(1) (the worst
// component of the last norm) and the sparse-mode flag that the solve reads.
#include "daenum/DAE_array.h"
#include "daenum/DASSL.h"
#include "daenum/DASSL_sparseMode.h"

#include <cmath>

using daenum::Mat1;
using daenum::Vec1;

namespace {
const int kSolveJob = 0;
}

extern "C" {

void DDAWTS(const int* NEQ, const int* IWT, const double* RTOL, const double* ATOL,
            const double* Y, double* WT, double* /*RPAR*/, int* /*IPAR*/)
{
    double rtoli = RTOL[0];
    double atoli = ATOL[0];
    for (int i = 0; i < *NEQ; ++i) {
        if (*IWT != 0) {
            rtoli = RTOL[i];
            atoli = ATOL[i];
        }
        WT[i] = rtoli * std::fabs(Y[i]) + atoli;
    }
}

double DDANRM(const int* NEQ, const double* V, const double* WT, double* /*RPAR*/, int* IPAR)
{
    const int neq = *NEQ;
    double vmax = 0.0;
    bool notANumber = false;
    for (int i = 0; i < neq; ++i) {
        const double r = std::fabs(V[i] / WT[i]);
        if (r > vmax) {  // strict: ties keep the lowest index, NaN never wins
            vmax = r;
            IPAR[0] = i;
        }
        notANumber = notANumber || std::isnan(r);
    }
    if (vmax <= 0.0) {
        // A vector of NaNs (and zeros) has no norm; 0 would pass every test that a huge one
        // fails.
        return notANumber ? std::nan("") : 0.0;
    }
    double sum = 0.0;
    for (int i = 0; i < neq; ++i) {
        const double q = (V[i] / WT[i]) / vmax;
        sum += q * q;
    }
    return vmax * std::sqrt(sum / neq);
}

void DDATRP(const double* X, const double* XOUT, double* YOUT, double* YPOUT, const int* NEQ,
            const int* KOLD, const double* PHI, const double* PSI)
{
    const int neq = *NEQ;
    Mat1<const double> phi(PHI, neq);
    Vec1<const double> psi(PSI);
    const double temp1 = *XOUT - *X;
    for (int i = 1; i <= neq; ++i) {
        YOUT[i - 1] = phi(i, 1);
        YPOUT[i - 1] = 0.0;
    }
    double cy = 1.0;
    double cyp = 0.0;
    double ratio = temp1 / psi(1);
    for (int j = 2; j <= *KOLD + 1; ++j) {
        cyp = cyp * ratio + cy / psi(j - 1);
        cy = cy * ratio;
        ratio = (temp1 + psi(j - 1)) / psi(j);
        for (int i = 1; i <= neq; ++i) {
            YOUT[i - 1] += cy * phi(i, j);
            YPOUT[i - 1] += cyp * phi(i, j);
        }
    }
}

void DDASLV(const int* NEQ, double* DELTA, double* WM, int* IWM)
{
    if (daenum::dasslSparseMode() == 1) {
        DDASPSLV(NEQ, DELTA, WM, IWM);
        return;
    }
    Vec1<int> iwm(IWM);
    switch (iwm(4)) {
    case 3:
        return;
    case 4:
    case 5: {
        const int meband = 2 * iwm(1) + iwm(2) + 1;
        DGBSL(WM, &meband, NEQ, iwm.at(1), iwm.at(2), iwm.at(21), DELTA, &kSolveJob);
        return;
    }
    default:
        DGESL(WM, NEQ, NEQ, iwm.at(21), DELTA, &kSolveJob);
        return;
    }
}

}  // extern "C"
