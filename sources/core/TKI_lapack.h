#pragma once
// The LAPACK routines the runtime calls (Fortran calling convention: every argument by address,
// matrices column-major). Note that LAPACK stops the whole process when a routine is given an
// illegal argument, so callers check the arguments first.
extern "C" {
void dgesv_(int* n, int* nrhs, double* a, int* lda, int* ipiv, double* b, int* ldb, int* info);
void dgetrf_(int* m, int* n, double* a, int* lda, int* ipiv, int* info);
void dgetrs_(char* trans, int* n, int* nrhs, double* a, int* lda, int* ipiv, double* b, int* ldb,
             int* info, unsigned long transLength);
}
