#pragma once
// LU factorisation of the diagonal blocks of a matrix already in block lower triangular form,
// by Gaussian elimination with the Markowitz pivot choice (cost (r-1)(c-1) for an entry in a row
// of r and a column of c active entries) restricted by a threshold test (|entry| > u x the
// largest |entry| of its row). Only MA28AD calls it; see MA28_analyse.h for the layout it
// receives and leaves.
//
// The active matrix is kept twice: as a row file in a/icn (factors growing up from factpos(1),
// the active rows of the current block below the block's top) and as a column file of row
// indices at the end of irn, rebuilt for every block. A file that runs full is compressed in
// place (MA30COMPRESS); when that is not enough, the factors already computed are discarded
// for room (iflag -5, factors unusable, but NEEDIRN/NEEDICN still come out). Results and
// controls are in the records of MA28_records.h (MA30CONTROL, MA30COUNTS, MA30DROP,
// MA30PIVOTSTATS); messages go to output channel 6 while MA30CONTROL.ERRSW is not 0.
//
// iflag: 0 success; 1 structurally singular, 2 numerically singular (factorised anyway, 2
// replaces 1); -1 / -2 the same with STOPSTRUCT / STOPNUMER; -3 irn too short; -4 a/icn too
// short even after discarding; -5 factors discarded (kept to the end unless STOPSPACE);
// -6 irn too short after factors were discarded. Every failure leaves factpos(2) = the start
// of the active part and returns at once.

extern "C" {

// u is clamped to 0 .. 0.999999999 and the clamped value written back.
void MA30AD(const int* n, int* icn, double* a, const int* licn, int* rowlen, int* llen,
            int* factpos, int* rowperm, int* colperm, int* irn, const int* lirn, int* collen,
            int* listhead, int* rowprev, int* rownext, int* colprev, int* colnext, int* rowstart,
            int* colstart, double* u, int* iflag);

// Compresses positions lowpos..toppos of ind (and of a when reals is true) towards toppos for
// the n rows or columns whose first positions are start(1..n) (starts below lowpos are not
// rows in the range); entries whose index is 0 are free and squeezed out, the order of all
// others is kept. On return lowpos is the first used position. Counts a row-file (reals) or
// column-file compression in MA30COUNTS.
void MA30COMPRESS(double* a, int* ind, int* start, const int* n, int* lowpos, const int* toppos,
                  const int* reals);

}  // extern "C"
