#pragma once
// Refactorisation on a known pattern: MA28BD factorises a new matrix whose entries lie in the
// sparsity pattern of a matrix that MA28AD analysed before. It reuses the permutations, blocks
// and fill pattern kept in icn, keep and MA28DISP (which it leaves unchanged) and overwrites a:
// the new values are scattered into the factor pattern (MA28PLACE), then each diagonal block is
// eliminated row by row in the stored pivot order (MA30BD); no pivot search is made. The system
// itself always factorises afresh with MA28AD; these routines serve other callers of the
// package. Messages go to output channel 6 (MA28CONTROL.WARNSW and ERRSW, MA30CONTROL.ERRSW).
//
// MA28BD iflag: 0 factorised; > 0 factorised, the last row (pivot order) whose pivot ratio fell
// below PIVWARN; -2 singular (factors unusable); -9 licn < nz; -10 nz <= 0; -11 n <= 0; -12 an
// index outside 1..n; -13 an entry outside the stored pattern; -14 factorised, duplicates were
// summed; -15 refused because MA28AD dropped entries from the pattern (NDROPPED > 0).

extern "C" {

// a(1..nz) holds the values of the entries (rowidx(e), colidx(e)) in any order. iwork: 5n
// integers; work: n doubles (work(1) growth estimate and work(2) AMAXABS with USEGROW).
void MA28BD(const int* n, const int* nz, double* a, const int* licn, const int* rowidx,
            const int* colidx, int* icn, int* keep, int* iwork, double* work, int* iflag);

// Moves each value to its position in the factor pattern (entries displaced from a position
// they do not belong to follow in a chain). w1 receives the largest magnitude placed; every
// pattern position that received no value is set to 0. iflag 0, n + 1 (duplicates summed),
// -12 or -13; after -12 or -13 icn is intact and a holds partly placed values. iw1 is n x 3
// and iw n x 2 of work.
void MA28PLACE(const int* n, double* a, const int* licn, const int* rowidx, const int* colidx,
               const int* nz, int* icn, const int* rowlen, const int* llen, const int* offlen,
               const int* rowperm, const int* colperm, int* iw1, int* iw, double* w1, int* iflag);

// Eliminates the diagonal blocks in place in the stored pivot order. iflag 0, a positive row
// (the last pivot ratio below MA30PIVOT.PIVWARN, tested while PIVWARN <= 1) or -i for a
// singularity met in row i. w and iw are n of work (w ends all zero).
void MA30BD(const int* n, const int* icn, double* a, const int* licn, const int* rowlen,
            const int* llen, const int* factpos, const int* rowperm, const int* colperm, double* w,
            int* iw, int* iflag);

}  // extern "C"
