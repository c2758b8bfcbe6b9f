#pragma once
// Column grouping for difference approximations of a sparse Jacobian: CGGROUP partitions the
// columns of a sparsity pattern into groups of structurally orthogonal columns (no two columns
// of a group have an entry in the same row), so that one residual evaluation serves a whole
// group. It colours the column-intersection graph greedily (CGSEQUENTIAL) in three vertex
// orderings, smallest-last, incidence-degree and largest-first (CG_orderings.h), keeps the
// result with the fewest groups and stops as soon as a result meets a lower bound.
//
// Rules every caller must know:
// - The conventions of CG_orderings.h: arguments by address, arrays from 1, 32-bit integers,
//   logical work true when its lowest bit is set; nothing allocated, no message, no state.
// - Repeated pairs count once. Every column gets a group in 1..MAXGRP, columns without any entry
//   included (they join group 1).
// - A later ordering replaces the kept partition only with strictly fewer groups.

#ifdef __cplusplus
extern "C" {
#endif

/* Groups the columns of the M x N pattern given as NPAIRS pairs (INDROW(k), INDCOL(k)).
 * Out: NGRP(1..N) the group of every column, MAXGRP the number of groups, MINGRP a lower bound
 * on the number of groups of any partition (the largest row count raised to the largest clique
 * found), IPNTR (M+1) and JPNTR (N+1) the row and column pointers; INDROW and INDCOL are
 * overwritten with the column-oriented and row-oriented index lists. IWA is LIWA >= max(M, 6N)
 * integers of work, BWA N logicals of work.
 * INFO: 1 success; 0 for M < 1, N < 1, NPAIRS < 1 or too little work, and -k for the first pair
 * k out of range, the outputs then left as they were. */
void CGGROUP(const int* M, const int* N, const int* NPAIRS, int* INDROW, int* INDCOL, int* NGRP,
             int* MAXGRP, int* MINGRP, int* INFO, int* IPNTR, int* JPNTR, int* IWA,
             const int* LIWA, int* BWA);

/* Colours the columns greedily in the order LIST(1..N) (a permutation of 1..N): each column gets
 * the smallest group that none of its neighbours holds. Out NGRP(1..N) and MAXGRP; IWA and BWA
 * are N entries of work each. */
void CGSEQUENTIAL(const int* N, const int* INDROW, const int* JPNTR, const int* INDCOL,
                  const int* IPNTR, const int* LIST, int* NGRP, int* MAXGRP, int* IWA, int* BWA);

#ifdef __cplusplus
}
#endif
