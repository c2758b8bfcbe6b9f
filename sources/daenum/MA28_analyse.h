#pragma once
// The entry of the sparse LU package: MA28AD analyses and factorises a general n x n matrix
// given as nz entries in any order (entry k: value a(k), row irn(k), column icn(k); entries at
// one position are summed). It sorts the entries by row, sums duplicates, permutes the matrix
// to block lower triangular form (MC23AD), factorises the diagonal blocks with Markowitz and
// threshold pivoting (MA30AD), reorders the off-diagonal blocks into pivot order and estimates
// the growth of the entries. Controls and results: MA28_records.h; every failure is an iflag
// with its lines on output channel 6 (while MA28CONTROL.ERRSW is not 0).
//
// What a successful call (iflag 0, 1, 2 or -14) leaves for MA28BD, MA28SOLVE and MA28ID, all in
// pivot order, columns numbered by pivot step:
// - a/icn(1 .. FACTPOS(1)-1): the off-diagonal blocks, row by row, row i holding offlen(i)
//   entries; a/icn(FACTPOS(1) .. FACTPOS(2)): the factors of the diagonal blocks, row by row:
//   llen(i) L entries (the value -(entry/pivot) of each elimination, in strictly increasing
//   pivot number), the pivot, then the U entries in no particular order; rowlen(i) in all.
// - keep (n x 5, column after column): rowlen, rowperm (|rowperm(i)| the original row of pivot
//   i, negative at the last row of every block but the last), colperm (|colperm(i)| the
//   original column, negative for a step without a usable pivot), llen, offlen (offlen(1) = -1
//   when there is one block).
// - work(1) = growth estimate and work(2) = AMAXABS (USEGROW; work(2) only when n > 1).
// - irn and iwork are destroyed.
//
// iflag: 0 success; 1 structurally / 2 numerically singular, factorised anyway (STOPSTRUCT /
// STOPNUMER false); -1 structurally singular; -2 numerically singular, or a value (given, or a
// sum of duplicates) that is NaN or infinite, refused before the factorisation whatever
// STOPNUMER says; -3 lirn too small; -4 licn too small; -5 licn too small, earlier factors
// discarded (NEEDIRN, NEEDICN tell what would have sufficed); -6 lirn and licn too small; -7 no
// room for the block form; -8 n <= 0; -9 nz <= 0; -10 licn < nz; -11 lirn < nz; -12 an index
// outside 1..n; -14 success, but duplicate entries were summed.

// The five columns of keep, n integers each.
struct t_MA28keepColumns {
    int* rowlen;
    int* rowperm;
    int* colperm;
    int* llen;
    int* offlen;
};
inline t_MA28keepColumns ma28KeepColumns(int* keep, int n)
{
    return {keep, keep + n, keep + 2 * n, keep + 3 * n, keep + 4 * n};
}

extern "C" {

// keep: 5n integers; iwork: 8n integers; work: n doubles. u (the pivot threshold) is not
// changed: a private copy is clamped to 0 .. 0.999999999.
void MA28AD(const int* n, const int* nz, double* a, const int* licn, int* irn, const int* lirn,
            int* icn, const double* u, int* keep, int* iwork, double* work, int* iflag);

// Permutation to block lower triangular form of a/icn(1 .. sum of rowlen), rows stored one
// after another. On return, when factpos(1) > 0: positions factpos(2)..licn hold the diagonal
// blocks row by row in the new order (columns renumbered), positions 1..factpos(1)-1 the
// off-diagonal entries still by original row with original columns; rowlen(i) is the length of
// new row i inside its block, offlen(r) the number of off-diagonal entries of original row r
// (offlen(1) = -1 for one block), rowperm(i) the original row at position i (negative at the
// end of every block but the last), colperm(i) the original column at position i. factpos(1)
// is -1 (structurally singular with STOPSTRUCT) or -2 (no room) on failure. iwork is n x 6 and
// iw1 n x 2 of work.
void MC23AD(const int* n, int* icn, double* a, const int* licn, int* rowlen, int* factpos,
            int* rowperm, int* colperm, int* offlen, int* iwork, int* iw1);

}  // extern "C"
