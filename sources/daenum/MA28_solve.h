#pragma once
// Solves with the factors that MA28AD or MA28BD leave in a/icn, keep and MA28DISP (layout in
// MA28_analyse.h). mode 1 solves A x = b, any other mode A^T x = b. Components of rows without a
// usable pivot come out exactly 0; the largest magnitude removed there is left in SINGRES for
// the caller to judge (no message, no error).

extern "C" {

// The substitution through the block lower triangular form. On entry x holds b, on exit the
// solution; w is n doubles of work. Sets MA30RESIDUAL.SINGRES. rowperm(n) is negated while it
// runs and restored before it returns; nothing else but x and w changes.
void MA30SOLVE(const int* n, const int* icn, const double* a, const int* licn, const int* rowlen,
               const int* llen, const int* offlen, const int* factpos, int* rowperm,
               const int* colperm, double* x, double* w, const int* mode);

// MA30SOLVE on the package's factors: rhs holds b on entry and the solution on exit; also
// copies the discarded residual into MA28INFO.SINGRES.
void MA28SOLVE(const int* n, const double* a, const int* licn, const int* icn, int* keep,
               double* rhs, double* w, const int* mode);

// Solve with iterative refinement against the unfactorised matrix, given as nz triples
// (rowidx(e), colidx(e), amat(e)) that MA28AD accepted (duplicates add up). x receives the
// refined solution; r and w are work (r ends with the last correction); rhs, the factors and
// the triples are not changed. Controls and results: MA28REFINE (XSTART, ITERMAX, RATEMAX in;
// SOLMAX, CORRMAX, RESMAX, ITERDONE out). iflag 0, -16 (more than ITERMAX iterations needed for
// relacc), -17 (the correction shrank more slowly than RATEMAX) or -2 (the solution, a residual
// or a correction is NaN or infinite: numerically singular), with their lines on channel 6.
void MA28ID(const int* n, const int* nz, const double* amat, const int* rowidx, const int* colidx,
            const int* licn, const double* a, const int* icn, int* keep, const double* rhs,
            double* x, double* r, double* w, const int* mode, const double* relacc, int* iflag);

}  // extern "C"
