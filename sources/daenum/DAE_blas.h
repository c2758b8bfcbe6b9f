#pragma once
// The BLAS level-1 operations of the LU routines, from the system's BLAS library (Fortran calling
// convention: every argument by address).
extern "C" {
// y := y + a*x over n elements with strides incx, incy.
void daxpy_(const int* n, const double* a, const double* x, const int* incx, double* y,
            const int* incy);
// x := a*x.
void dscal_(const int* n, const double* a, double* x, const int* incx);
// 1-based index of the first element of largest absolute value (0 when n < 1).
int idamax_(const int* n, const double* x, const int* incx);
// x . y
double ddot_(const int* n, const double* x, const int* incx, const double* y, const int* incy);
}
