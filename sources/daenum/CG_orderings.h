#pragma once
// The helpers of the column grouping (CG_grouping.h): conversions of a sparsity pattern between
// its column-oriented and row-oriented forms, the degrees of the column-intersection graph (two
// columns are adjacent when they have an entry in a common row) and the vertex orderings in which
// the greedy colouring is tried.
//
// Rules every caller must know:
// - The conventions of the DAE numerics (DASSL.h): every argument by address, arrays indexed from
//   1 in the descriptions unless a lower bound of 0 is given, 32-bit integers; a logical work
//   entry is true when its lowest bit is set (the routines store all bits set for true and 0 for
//   false). Nothing here allocates, writes a message or keeps state between calls.
// - The pattern of an M x N matrix: column-oriented, JPNTR (N+1 entries) with INDROW, the rows
//   of column j being INDROW(JPNTR(j)) .. INDROW(JPNTR(j+1)-1); row-oriented, IPNTR (M+1
//   entries) with INDCOL. The graph is never stored: its edges are found through the two lists.
// - Every tie-break below is part of the result: the groups found, and so the residual
//   evaluations per matrix, depend on them.

#ifdef __cplusplus
extern "C" {
#endif

/* Orders 1..N by the values KEYS(1..N), each in 0..NMAX, with bucket lists: HEAD(v) (0..NMAX)
 * and LINK hold, for every value, its indices in decreasing order. DIR > 0 lists them into
 * SORTED by increasing value, DIR < 0 by decreasing value (equal values in decreasing index
 * order either way); DIR = 0 leaves SORTED unwritten. */
void CGBUCKETSORT(const int* N, const int* NMAX, const int* KEYS, const int* DIR, int* SORTED,
                  int* HEAD, int* LINK);

/* Permutes the NPAIRS pairs (INDROW(k), INDCOL(k)) in place into non-decreasing column order and
 * builds JPNTR; IWA is N integers of work. */
void CGSORTBYCOL(const int* N, const int* NPAIRS, int* INDROW, int* INDCOL, int* JPNTR, int* IWA);

/* The row-oriented lists INDCOL, IPNTR of the column-oriented pattern (the columns of each row
 * ascending); IWA is M integers of work. */
void CGROWSTRUCT(const int* M, const int* N, const int* INDROW, const int* JPNTR, int* INDCOL,
                 int* IPNTR, int* IWA);

/* DEG(j) = the number of other columns adjacent to column j. IWA (N integers) and BWA (N
 * logicals) are work. */
void CGDEGREES(const int* N, const int* INDROW, const int* JPNTR, const int* INDCOL,
               const int* IPNTR, int* DEG, int* IWA, int* BWA);

/* The smallest-last ordering: columns of least degree among those not yet placed are placed
 * last; LIST(k) = the column placed k-th; CLIQUE = the size of a clique met on the way (a lower
 * bound on the number of groups). DEG is read; HEADS (0..N-1), PREVS, NEXTS, ADJ and BWA are
 * work of N entries each. */
void CGSMALLESTLAST(const int* N, const int* INDROW, const int* JPNTR, const int* INDCOL,
                    const int* IPNTR, const int* DEG, int* LIST, int* CLIQUE, int* HEADS,
                    int* PREVS, int* NEXTS, int* ADJ, int* BWA);

/* The incidence-degree ordering: each step places a column with the most neighbours among the
 * columns already placed, the first of largest degree within a bounded search; LIST and CLIQUE
 * and the work as CGSMALLESTLAST. */
void CGINCIDENCEORDER(const int* M, const int* N, const int* INDROW, const int* JPNTR,
                      const int* INDCOL, const int* IPNTR, const int* DEG, int* LIST, int* CLIQUE,
                      int* HEADS, int* PREVS, int* NEXTS, int* ADJ, int* BWA);

#ifdef __cplusplus
}
#endif
