// The sparse iteration-matrix path of DDASSL. This build has no sparse iteration matrix: the
// matrix routine refuses the point with IRES = -2, so the step fails and DDASSL returns
// IDID = -11 instead of running on without a matrix; the solve is never reached after such a
// refusal and leaves its right-hand side as it is.
#include "daenum/DASSL.h"

extern "C" {

void DDASPJAC(const int* /*NEQ*/, const double* /*X*/, double* /*Y*/, double* /*YPRIME*/,
              const double* /*DELTA*/, const double* /*CJ*/, const double* /*H*/, int* /*IER*/,
              const double* /*WT*/, double* /*E*/, double* /*WM*/, int* /*IWM*/,
              DASSL_res /*RES*/, int* IRES, const double* /*UROUND*/, DASSL_jac /*JAC*/,
              double* /*RPAR*/, int* /*IPAR*/, const int* /*NTEMP*/)
{
    *IRES = -2;
}

void DDASPSLV(const int* /*NEQ*/, double* /*DELTA*/, double* /*WM*/, int* /*IWM*/) {}

}  // extern "C"
