/*
 * Computes new numerical factors for a matrix whose pattern is already analysed, with the pivot
 * order taken as given. MA28BD checks its arguments, lets MA28PLACE carry the unordered input
 * values to their pattern positions, lets MA30BD eliminate the rows from first to last, and may
 * then estimate growth. Input and factors share the array a, so placement must be complete before
 * elimination reads it. The steps also share MA28DISP.FACTPOS, the caller's work arrays and the
 * saved records: settings are copied to the MA30 records before elimination and results are copied
 * back after it.
 */
#include "daenum/MA28_refactorise.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "daenum/DAE_array.h"
#include "daenum/MA28_analyse.h"
#include "daenum/MA28_orderings.h"
#include "daenum/MA28_records.h"
#include "daenum/NUM_fieldText.h"
#include "tables/ENG_printChannel.h"

using daenum::Vec1;

namespace {

const char* const kMa28bHeading = "+error return from ma28b/bd because ";

// Position of permuted column c among positions [from, to) of icn (stored marks ignored); 0 when
// it is not there.
int findLinear(Vec1<const int> icn, int from, int to, int c)
{
    for (int k = from; k < to; ++k) {
        if (std::abs(icn(k)) == c) {
            return k;
        }
    }
    // Positions count from 1, so 0 can stand for "absent".
    return 0;
}

// The L positions of a factor row are in increasing column order: a bisection of at most n
// steps, as the placement specifies it.
int findInL(Vec1<const int> icn, int start, int llen, int c, int n)
{
    // With an empty L part the first probe would read position start, which does not belong to it.
    if (llen == 0) {
        return 0;
    }
    // The search range is lo up to but not including hi. With start 10 and llen 3 the first probe
    // is 11, the next 10 or 12. For an absent column the probe settles on one position, and the
    // step limit ends the search.
    int lo = start;
    int hi = start + llen;
    for (int step = 1; step <= n; ++step) {
        const int mid = (lo + hi) / 2;
        const int column = std::abs(icn(mid));
        if (c == column) {
            return mid;
        }
        if (c < column) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return 0;
}

}  // namespace

extern "C" {

void MA28BD(const int* n, const int* nz, double* a, const int* licn, const int* rowidx,
            const int* colidx, int* icn, int* keep, int* iwork, double* work, int* iflag)
{
    // Dropped entries have no position in the stored pattern, so values for them could not be
    // placed. This refusal is written whatever WARNSW says.
    if (MA28REFINE.NDROPPED != 0) {
        *iflag = -15;
        printChannelWriteLine(" error return from ma28b/bd with iflag=" + integerField(*iflag, 4));
        printChannelWriteLine(integerField(MA28REFINE.NDROPPED, 7) +
                              " entries dropped from structure by ma28a/ad");
        return;
    }
    // MA30BD reads its threshold and message switch from the MA30 records, so both must be set
    // before it is called.
    MA30PIVOT.PIVWARN = MA28INFO.PIVWARN;
    MA30CONTROL.ERRSW = MA28CONTROL.WARNSW;
    const bool warnings = MA28CONTROL.WARNSW != 0;
    const int nn = *n;

    int check = 0;
    const char* text = nullptr;
    int value = 0;
    if (nn <= 0) {
        check = -11, text = "n out of range = ", value = nn;
    } else if (*nz <= 0) {
        check = -10, text = "nz non positive = ", value = *nz;
    } else if (*licn < *nz) {
        check = -9, text = "licn too small = ", value = *licn;
    }
    if (check != 0) {
        *iflag = check;
        if (warnings) {
            printChannelWriteLine(std::string(36, ' ') + text + integerField(value, 10));
            printChannelWriteLine(kMa28bHeading);
        }
        return;
    }

    const t_MA28keepColumns columns = ma28KeepColumns(keep, nn);
    int* rowlen = columns.rowlen;
    int* rowperm = columns.rowperm;
    int* colperm = columns.colperm;
    int* llen = columns.llen;
    int* offlen = columns.offlen;
    int* factpos = MA28DISP.FACTPOS;

    int placed = 0;
    // iwork is split here: its first 2n integers hold the row starts, the next 3n the inverse
    // permutations and block numbers. Messages of MA28PLACE follow MA28CONTROL.ERRSW, not WARNSW.
    MA28PLACE(n, a, licn, rowidx, colidx, nz, icn, rowlen, llen, offlen, rowperm, colperm,
              iwork + 2 * nn, iwork, &work[0], &placed);
    // Saved at once, because MA30BD uses work as its scatter row and clears it.
    MA28REFINE.AMAXABS = work[0];
    if (ma28IsTrue(MA28REFINE.USEBIG)) {
        MA30DROP.GROWMAX = MA28REFINE.AMAXABS;
    }
    if (placed < 0) {
        *iflag = placed;
        if (warnings) {
            printChannelWriteLine(kMa28bHeading);
        }
        return;
    }

    // A positive result is a row with a low pivot ratio. It reaches the caller only if placement
    // summed no duplicates, since -14 takes precedence.
    int eliminated = 0;
    MA30BD(n, icn, a, licn, rowlen, llen, factpos, rowperm, colperm, work, iwork, &eliminated);
    if (ma28IsTrue(MA28REFINE.USEBIG)) {
        MA28REFINE.GROWMAX = MA30DROP.GROWMAX;
    }
    MA28INFO.PIVMIN = MA30PIVOT.PIVMIN;
    if (eliminated < 0) {
        *iflag = -2;
        if (warnings) {
            printChannelWriteLine(std::string(36, ' ') + "error return from ma30b/bd");
            printChannelWriteLine(kMa28bHeading);
        }
        return;
    }

    if (ma28IsTrue(MA28CONTROL.USEGROW)) {
        // The arrays are passed from the first factor position on, because MCGROWTH counts from 1;
        // the length shrinks by the same offset.
        const int factorLength = *licn - factpos[0] + 1;
        MCGROWTH(n, icn + factpos[0] - 1, a + factpos[0] - 1, &factorLength, rowlen, llen, work);
        work[0] += MA28REFINE.AMAXABS;
        if (nn > 1) {
            work[1] = MA28REFINE.AMAXABS;
        }
    }
    *iflag = placed == nn + 1 ? -14 : eliminated;
}

void MA28PLACE(const int* n, double* ap, const int* /*licn*/, const int* rowidxp,
               const int* colidxp, const int* nz, int* icnp, const int* rowlenp, const int* llenp,
               const int* offlenp, const int* rowpermp, const int* colpermp, int* iw1, int* iw,
               double* w1, int* iflag)
{
    const int nn = *n;
    const int nnz = *nz;
    const Vec1<double> a(ap);
    const Vec1<int> icn(icnp);
    const Vec1<const int> icnc(icnp), rowidx(rowidxp), colidx(colidxp), rowlen(rowlenp),
        llen(llenp), offlen(offlenp), rowperm(rowpermp), colperm(colpermp);
    const Vec1<int> permutedRow(iw1), permutedColumn(iw1 + nn), block(iw1 + 2 * nn);
    const Vec1<int> offStart(iw), factorStart(iw + nn);
    const int* factpos = MA28DISP.FACTPOS;
    const bool messages = MA28CONTROL.ERRSW != 0;
    const bool offDiagonal = offlen(1) >= 0;

    *iflag = 0;
    // A negative rowperm(i) marks the last row of a block. With rowperm = (3, -1, 2), positions 1
    // and 2 form block 1 and position 3 block 2, while permutedRow(3) = 1, permutedRow(1) = 2 and
    // permutedRow(2) = 3.
    int b = 1;
    for (int i = 1; i <= nn; ++i) {
        block(i) = b;
        if (rowperm(i) < 0) {
            ++b;
        }
        permutedRow(std::abs(rowperm(i))) = i;
        permutedColumn(std::abs(colperm(i))) = i;
    }
    factorStart(1) = factpos[0];
    for (int i = 2; i <= nn; ++i) {
        factorStart(i) = factorStart(i - 1) + rowlen(i - 1);
    }
    if (offDiagonal) {
        offStart(1) = 1;
        for (int i = 2; i <= nn; ++i) {
            offStart(i) = offStart(i - 1) + offlen(i - 1);
        }
    }

    for (int e = 1; e <= nnz && *iflag >= 0; ++e) {
        // A negative icn marks a pattern position that has received its value. Beyond factpos[1]
        // there are no pattern positions, so the sign is not consulted there.
        if (e <= factpos[1] && icn(e) < 0) {
            continue;  // filled by a chain; its own entry has moved on
        }
        int row = rowidx(e);
        int col = colidx(e);
        double value = a(e);
        // Follows one chain of displacements. If entry 1 belongs at 3, entry 3 at 2 and entry 2 at
        // 1, the chain stores all three and ends at 1; the loop over e then skips 2 and 3. Each
        // displacement marks a new position within 1..nz, so nz steps suffice.
        for (int step = 1; step <= nnz; ++step) {
            if (row < 1 || row > nn || col < 1 || col > nn) {
                *iflag = -12;
                if (messages) {
                    printChannelWriteLine(" element " + integerField(e, 6) + " with value " +
                                          realField22(a(e)) + " has indices " + integerField(row, 8) +
                                          " ," + integerField(col, 8));
                    printChannelWriteLine(std::string(36, ' ') + "indices out of range");
                }
                break;
            }
            const int r = permutedRow(row);
            const int c = permutedColumn(col);
            // In block lower triangular form nothing may stand to the right of the diagonal
            // blocks.
            if (block(r) < block(c)) {
                *iflag = -13;
                if (messages) {
                    printChannelWriteLine(std::string(36, ' ') + "non-zero" + integerField(row, 7) +
                                          " ," + integerField(col, 6) + " in zero off-diagonal block");
                }
                break;
            }
            int m = 0;
            // Three places are possible: the off-diagonal row, the pivot and U part of the factor
            // row, or its L part. Only L is searched by bisection, as it alone is relied on to be
            // sorted.
            if (block(r) > block(c)) {
                m = findLinear(icnc, offStart(r), offStart(r) + offlen(r), c);
            } else if (r <= c) {
                m = findLinear(icnc, factorStart(r) + llen(r), factorStart(r) + rowlen(r), c);
            } else {
                m = findInL(icnc, factorStart(r), llen(r), c, nn);
            }
            if (m == 0) {
                *iflag = -13;
                if (messages) {
                    printChannelWriteLine(std::string(36, ' ') + " element" + integerField(row, 6) +
                                          " ," + integerField(col, 6) + " was not in l/u pattern");
                }
                break;
            }
            // A second value for the same position is added, and the chain ends because nothing
            // was displaced.
            if (icn(m) < 0) {
                a(m) += value;
                *iflag = nn + 1;
                break;
            }
            // No input is waiting at m: it lies past the input, or its entry was already picked
            // up, by this chain when m = e or by an earlier pass when m < e.
            if (m > nnz || m <= e) {
                a(m) = value;
                icn(m) = -icn(m);
                break;
            }
            // Position m still holds an input entry: it moves on in the chain.
            const double displaced = a(m);
            // rowidx and colidx are never rearranged, so they still describe the entry that was
            // waiting at m.
            const int displacedRow = rowidx(m);
            const int displacedCol = colidx(m);
            a(m) = value;
            icn(m) = -icn(m);
            row = displacedRow;
            col = displacedCol;
            value = displaced;
        }
    }

    double largest = 0.0;
    // Runs after an error too, so the marks are removed from icn in every case.
    for (int k = 1; k <= factpos[1]; ++k) {
        if (icn(k) < 0) {
            icn(k) = -icn(k);
            largest = std::max(largest, std::fabs(a(k)));
        } else {
            a(k) = 0.0;  // a fill-in position starts from zero
        }
    }
    *w1 = largest;
}

void MA30BD(const int* n, const int* icnp, double* ap, const int* /*licn*/, const int* rowlenp,
            const int* llenp, const int* factpos, const int* rowpermp, const int* colpermp,
            double* wp, int* iwp, int* iflag)
{
    const int nn = *n;
    const Vec1<const int> icn(icnp), rowlen(rowlenp), llen(llenp), rowperm(rowpermp),
        colperm(colpermp);
    const Vec1<double> a(ap), w(wp);
    const Vec1<int> start(iwp);
    const bool useBig = ma28IsTrue(MA30DROP.USEBIG);
    // The ratio tested below never exceeds 1, so a PIVWARN above 1 switches the test off.
    const bool stable = MA30PIVOT.PIVWARN <= 1.0;
    double pivmin = MA30PIVOT.PIVWARN;
    *iflag = 0;
    for (int i = 1; i <= nn; ++i) {
        w(i) = 0.0;
    }
    start(1) = factpos[0];
    for (int i = 2; i <= nn; ++i) {
        start(i) = start(i - 1) + rowlen(i - 1);
    }

    int ising = 0;  // first row of the current block's singular tail, 0 while none
    for (int i = 1; i <= nn; ++i) {
        const int istart = start(i);
        const int ifin = istart + rowlen(i) - 1;
        const int ilend = istart + llen(i) - 1;
        // A row without L entries needs no elimination and keeps its placed values.
        if (llen(i) > 0) {
            for (int jj = istart; jj <= ifin; ++jj) {
                w(icn(jj)) = a(jj);
            }
            // L columns must be taken in increasing order, since each step can change the values
            // of later ones.
            for (int jj = istart; jj <= ilend; ++jj) {
                const int j = icn(jj);
                const int pivj = start(j) + llen(j);
                // The multiplier is stored with its sign reversed. If row 1 is (4, 8) and row 2 is
                // (2, 5), au = -2/4 = -0.5, the new pivot is 5 - 0.5 * 8 = 1, and row 2 is stored
                // as (-0.5, 1).
                const double au = -w(j) / a(pivj);
                if (useBig) {
                    MA30DROP.GROWMAX = std::max(MA30DROP.GROWMAX, std::fabs(au));
                }
                w(j) = au;
                for (int k = pivj + 1; k < start(j) + rowlen(j); ++k) {
                    const int column = icn(k);
                    w(column) += au * a(k);
                    if (useBig) {
                        MA30DROP.GROWMAX = std::max(MA30DROP.GROWMAX, std::fabs(w(column)));
                    }
                }
            }
            // Only columns in this row's pattern are gathered and cleared, so the pattern must
            // include all fill; a value left in w would leak into later rows.
            for (int jj = istart; jj <= ifin; ++jj) {
                a(jj) = w(icn(jj));
                w(icn(jj)) = 0.0;
            }
        }
        const int pivpos = ilend + 1;
        bool singular = false;
        // A colperm(i) that is not positive marks a row accepted without a pivot. A nonzero in a
        // tail column would contradict the stored rank, so it counts as a singularity of the
        // reused pivot order.
        if (colperm(i) <= 0) {
            // A row of the singular tail: only zeros may stand in its tail columns.
            if (ising == 0) {
                ising = i;
            }
            if (pivpos <= ifin && a(pivpos) != 0.0) {
                singular = true;
            }
            for (int jj = istart; jj <= ifin && !singular; ++jj) {
                if (icn(jj) >= ising && a(jj) != 0.0) {
                    singular = true;
                }
            }
            if (!singular) {
                if (pivpos <= ifin) {
                    // Later tail rows may divide by this position, which would otherwise be zero.
                    a(pivpos) = 1.0;  // placeholder pivot for the rows below
                }
                // At the end of the block the placeholders are no longer needed and return to
                // zero.
                if (rowperm(i) <= 0 || i == nn) {
                    for (int j = ising; j <= i; ++j) {
                        if (rowlen(j) > llen(j)) {
                            a(start(j) + llen(j)) = 0.0;
                        }
                    }
                    ising = 0;
                }
            }
        } else if (pivpos > ifin || a(pivpos) == 0.0) {
            singular = true;
        } else if (stable) {
            double rowmax = 0.0;
            for (int jj = pivpos; jj <= ifin; ++jj) {
                rowmax = std::max(rowmax, std::fabs(a(jj)));
            }
            // The pivot itself is part of rowmax, so the divisor is nonzero; a pivot of 2 beside
            // an 8 gives 0.25.
            const double ratio = std::fabs(a(pivpos)) / rowmax;
            // pivmin falls with each hit, so iflag names the row with the smallest ratio: with
            // PIVWARN 0.1, ratios 0.05 in row 3 and 0.08 in row 5 leave iflag at 3.
            if (ratio < pivmin) {
                *iflag = i;
                pivmin = ratio;
            }
        }
        if (singular) {
            if (MA30CONTROL.ERRSW != 0) {
                printChannelWriteLine(" error return from ma30b/bd singularity detected in row" +
                                      integerField(i, 8));
            }
            *iflag = -i;
            break;
        }
    }
    // Stored after a singular stop as well; it equals PIVWARN when no ratio fell below that.
    MA30PIVOT.PIVMIN = pivmin;
}

}  // extern "C"
