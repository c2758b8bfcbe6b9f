#pragma once
// The hybrid Powell solver for n nonlinear equations in n unknowns: dogleg steps inside a trust
// region, computed from a QR factorisation of a forward-difference Jacobian that Broyden rank-one
// updates keep current between Jacobian evaluations; with the factorisation, update, step, norm
// and difference routines it is built from.
//
// Rules every caller must know:
// - Every argument is passed by address, scalars too. Positions count from 1 (x(1) is the element
//   the pointer addresses); matrices are stored column after column with a leading dimension;
//   the triangular factors are packed by rows (the upper triangle, row after row).
// - Logicals are 32-bit words, true when their lowest bit is 1; the routines store -1 for true.
// - Nothing allocates, prints or throws, and no state survives a call: all work space is the
//   caller's, and outcomes come back only through info (and sing in R1UPDT).
// - The residue routine stores f(x) in fvec for iflag 1 (a trial point) and 2 (a Jacobian
//   column); it is never called with another value. Setting iflag negative stops the solve at
//   once with that value in info; a stop inside a Jacobian leaves the component being perturbed
//   perturbed in x.

// fcn(n, x, fvec, iflag)
typedef void (*HYBRD_residues)(int* n, double* x, double* fvec, int* iflag);
// monitor(iterations, fnorm): called after each accepted step; the fnorm it leaves is the one
// the solver goes on with.
typedef void (*HYBRD_monitor)(int* iterations, double* fnorm);

// Number of doubles HYBRD1 needs in its work array: n(3n+13)/2 (0 for n < 1), computed in 64 bits.
long long hybrdWorkSize(int n);

// Calls fcn(n, x, fvec, iflag) with its own copy of n, so a routine that writes to it changes
// nothing of the caller's.
inline void hybrdEvaluate(HYBRD_residues fcn, int n, double* x, double* fvec, int& iflag)
{
    fcn(&n, x, fvec, &iflag);
}

// Solves fcn(x) = 0 from the start point x with fixed settings: relative tolerance tol, at most
// 200(n+1) evaluations, scaling by ones, step-bound factor 0.1. wa holds lwa >= n(3n+13)/2
// doubles. info:
//   0  improper input (n < 1, tol < 0 or lwa too small): nothing is touched, fcn is not called;
//   1  fnorm < tol and fnorm <= tol*xnorm, or 20 weak steps in a row with fnorm <= tol;
//   2  20 trial steps in a row with an actual reduction below 0.001 while fnorm > tol;
//   3  10 Jacobian evaluations in a row without a trial step reducing by 0.1 or more;
//   4  no further progress possible (step bound or step negligible against x);
//   6  200(n+1) or more evaluations;
//   <0 the value fcn set in iflag.
// x and fvec end at the last accepted point. iterations is set to 0 after the first evaluation
// succeeds and counts accepted steps; with nprint >= 2 and a monitor, the monitor is called
// after each accepted step with the count already incremented.
void HYBRD1(HYBRD_residues fcn, const int* n, double* x, double* fvec, const double* tol, int* info,
            double* wa, const int* lwa, const int* nprint, HYBRD_monitor monitor, int* iterations);

// The iteration under HYBRD1 with every setting open: xtol, maxfev, the band ml/mu of the
// Jacobian, epsfcn (relative error of fcn), diag with mode (1: scaled from the Jacobian's column
// norms, 2: diag as given, all > 0), the step-bound factor, nprint and monitor as for HYBRD1.
// nfev counts evaluations; fjac (ldfjac >= n) ends as the Q of the last factorisation, r
// (lr >= n(n+1)/2) as its R, qtf as Q^T fvec; wa1..wa4 are n doubles of work each. info as for
// HYBRD1, and -1 when a mode-2 diag has an entry <= 0.
void HYBRD(HYBRD_residues fcn, const int* n, double* x, double* fvec, const double* xtol,
           const int* maxfev, const int* ml, const int* mu, const double* epsfcn, double* diag,
           const int* mode, const double* factor, const int* nprint, int* info, int* nfev,
           double* fjac, const int* ldfjac, double* r, const int* lr, double* qtf, double* wa1,
           double* wa2, double* wa3, double* wa4, HYBRD_monitor monitor, int* iterations);

// Forward-difference Jacobian of fcn at x, where fvec = f(x), into fjac (n by n, leading
// dimension ldfjac). The step of column j is max(eps, eps*|x(j)|) with eps =
// sqrt(max(epsfcn, epsmch)); with a band (ml + mu + 1 < n) columns that share no row are
// perturbed together with the step eps*|x(j)| (eps when x(j) = 0) and entries outside the band
// are zero. iflag is what fcn set (passed in as 2); wa1 and wa2 are n doubles of work.
void FDJAC1(HYBRD_residues fcn, const int* n, double* x, const double* fvec, double* fjac,
            const int* ldfjac, int* iflag, const int* ml, const int* mu, const double* epsfcn,
            double* wa1, double* wa2);

// Householder QR of the m by n matrix a with optional column pivoting (ipvt, lipvt >= n when
// pivoting). a ends with the Householder vectors below and on the diagonal and the strict upper
// triangle of R above it; rdiag receives R's diagonal, acnorm the column norms of the input;
// wa is n doubles of work.
void QRFAC(const int* m, const int* n, double* a, const int* lda, const int* pivot, int* ipvt,
           const int* lipvt, double* rdiag, double* acnorm, double* wa);

// Turns the factored form that QRFAC leaves in q (m by m, leading dimension ldq; its first
// min(m, n) columns) into the orthogonal matrix Q itself. wa is m doubles of work.
void QFORM(const int* m, const int* n, double* q, const int* ldq, double* wa);

// Given the m by n lower trapezoidal s (packed by columns, ls >= n(2m-n+1)/2 entries: for m = n
// the transpose of an upper triangle packed by rows), u (m) and v (n), finds an orthogonal Q
// such that (s + u v^T) Q is again lower trapezoidal and overwrites s with it. Q is the product
// of rotations, returned encoded in v (first n-1 entries) and w (R1MPYQ's input); sing is true
// when the new s has a zero diagonal element.
void R1UPDT(const int* m, const int* n, double* s, const int* ls, const double* u, double* v,
            double* w, int* sing);

// a (m by n, leading dimension lda) := a Q, with Q the product of the rotations R1UPDT encoded
// in v and w. With m = 1 and lda = 1 it applies them to a row vector.
void R1MPYQ(const int* m, const int* n, double* a, const int* lda, const double* v, const double* w);

// The dogleg step x inside ||diag*x|| <= delta for the least-squares problem r x = qtb, r the
// upper triangle packed by rows (lr entries). wa1 and wa2 are n doubles of work.
void DOGLEG(const int* n, const double* r, const int* lr, const double* diag, const double* qtb,
            const double* delta, double* x, double* wa1, double* wa2);

// Euclidean norm of x(1..n), free of overflow and underflow: squares of small, middle and large
// components are summed apart, the outer ones scaled by their largest element.
double ENORM(const int* n, const double* x);

// Machine constants: 1 the precision, 2 the smallest and 3 the largest magnitude (as decimal
// values: 2.22044604926e-16, 2.22507385852e-308, 1.79769313485e+308); 0 for any other i.
double DPMPAR(const int* i);
