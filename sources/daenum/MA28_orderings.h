#pragma once
// Helpers of the sparse LU package: an in-place sort of coordinate entries by key, an in-place
// permutation of a row-stored matrix, a growth estimate of LU factors, and the two graph
// algorithms that bring a matrix to block lower triangular form (a maximum transversal, then
// the strong components). A matrix here is stored by rows: row i holds rowlen(i) consecutive
// positions of icn (column indices) and, where values are involved, of a. Permutations may
// carry a sign flag; these routines use their absolute values. None of them writes a message,
// keeps state between calls or allocates; every loop that follows a chain or a path has an
// explicit bound. Conventions of the package: MA28_records.h.

extern "C" {

// Sorts nent entries (val, idx) in place so that key + disp is non-decreasing (a counting sort
// with one pass of cycle following). start(k) receives the first position of key k; key is
// consumed: every element ends as -disp.
void MCSORTCOLS(const int* nkey, const int* nent, double* val, int* idx, int* start, int* key,
                const int* disp);

// Row i of the result is old row |rowperm(i)| (rows packed from position 1 by rowlen, which is
// permuted to match); every column index c becomes the position of c in |colperm|; entries keep
// their order within a row. iw is n x 2 and iw1 nz integers of work. Nothing happens when n or
// nz is not positive.
void MCPERMUTE(const int* n, int* icn, double* a, const int* nz, int* rowlen, const int* rowperm,
               const int* colperm, int* iw, int* iw1);

// w(1) = (largest sum of |L entries| over a row) x (largest |U entry| of any column, pivots
// excluded), for factor rows stored one after another from position 1, each as llen(i) L
// entries, the pivot, then U entries. w(2..n) are work.
void MCGROWTH(const int* n, const int* icn, const double* a, const int* licn, const int* rowlen,
              const int* llen, double* w);

// Maximum transversal: match(c) = the row placed at position c, so that as many diagonal
// positions as possible hold an entry; ndiag = that number (the structural rank). When it is
// below n, the unmatched rows are given in increasing order to the unmatched columns in
// increasing order. iw is n x 4 of work.
void MCTRANSVERSAL(const int* n, const int* icn, const int* licn, const int* rowstart,
                   const int* rowlen, int* match, int* ndiag, int* iw);
void MCTRANSVERSALCORE(const int* n, const int* icn, const int* licn, const int* rowstart,
                       const int* rowlen, int* match, int* ndiag, int* pathprev, int* cheap,
                       int* visited, int* scanpos);

// Strong components of the graph with an edge i -> j for each entry (i, j): the symmetric
// permutation order (position k holds node order(k)) to block lower triangular form, nblocks
// blocks, blockstart(b) the first position of block b. iw is n x 3 of work.
void MCSTRONGCOMP(const int* n, const int* icn, const int* licn, const int* rowstart,
                  const int* rowlen, int* order, int* blockstart, int* nblocks, int* iw);
void MCSTRONGCOMPCORE(const int* n, const int* icn, const int* licn, const int* rowstart,
                      const int* rowlen, int* order, int* blockstart, int* nblocks, int* lowlink,
                      int* number, int* prev);

}  // extern "C"
