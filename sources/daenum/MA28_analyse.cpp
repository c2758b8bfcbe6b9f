/*
 * Turns an unordered list of matrix entries into LU factors inside the caller's own arrays a and
 * icn. MA28AD checks its arguments, sorts the entries by row, merges duplicates in place and
 * refuses values that are not finite. MC23AD, or a plain shift when block form is off, then moves
 * the entries to be factorised to the top end of the arrays, which leaves the gap below them free
 * for MA30AD. The steps depend on their order, because they pass results on through keep, iwork
 * and FACTPOS and reuse the same columns as scratch space. Settings and results travel through the
 * shared MA28, MA30 and MC23 records.
 */
#include "daenum/MA28_analyse.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "daenum/DAE_array.h"
#include "daenum/MA28_orderings.h"
#include "daenum/MA28_records.h"
#include "daenum/MA30_blockLU.h"
#include "daenum/NUM_fieldText.h"
#include "tables/ENG_printChannel.h"

using daenum::Vec1;

namespace {

const char* const kMa28Heading = "+error return from ma28a/ad because ";
const char* const kMc23Heading = "+error return from mc23ad because";
const char* const kIndicesOutOfRange =
    " error return from ma28a/ad because indices found out of range";
const char* const kValuesNotFinite = " error return from ma28a/ad because values found not finite";

// A line of 36 blanks and a text followed by an integer as I10, as the argument checks write.
std::string argumentLine(const char* text, int value)
{
    return std::string(36, ' ') + text + integerField(value, 10);
}

// Sums duplicates row by row after the sort; returns how many entries were dropped. keep(.,2)
// and keep(.,3) hold, per column, the last row in which it was met and its offset in that row.
int sumDuplicates(int n, int nz, Vec1<double> a, Vec1<int> icn, Vec1<const int> start,
                  Vec1<int> rowlen, Vec1<int> lastRow, Vec1<int> offset, bool warnings)
{
    // Rows count from 1, so 0 in lastRow means that the column has not been met. The zero in
    // rowlen is also the final answer for empty rows, which the main loop skips.
    for (int i = 1; i <= n; ++i) {
        lastRow(i) = 0;
        rowlen(i) = 0;
    }
    int move = 0;
    double largest = 0.0;
    int j1 = start(1);
    for (int i = 1; i <= n; ++i) {
        const int iend = i != n ? start(i + 1) : nz + 1;
        int length = iend - j1;
        if (length == 0) {
            continue;
        }
        // Start of this row after compaction. It stays fixed while move grows inside the row. With
        // columns 2, 3, 2 at positions 1 to 3, the third entry is added to position 1, move
        // becomes 1, and a next row at old position 4 starts at new position 3.
        const int newj1 = j1 - move;
        for (int jj = j1; jj < iend; ++jj) {
            const int j = icn(jj);
            // std::max keeps its first argument when the second is NaN, so a NaN leaves no trace
            // in largest. The caller therefore tests the values for finiteness itself.
            largest = std::max(largest, std::fabs(a(jj)));
            if (lastRow(j) == i) {
                ++move;
                --length;
                const int jay = offset(j) + newj1;
                if (warnings) {
                    printChannelWriteLine(" duplicate element in position " + integerField(i, 8) +
                                          " ," + integerField(j, 8) + " with value " +
                                          realField22(a(jj)));
                }
                a(jay) += a(jj);
                // A partial sum can exceed both of its terms, so it counts towards the maximum as
                // well.
                largest = std::max(largest, std::fabs(a(jay)));
                continue;
            }
            lastRow(j) = i;
            // The offset is relative to the compacted row start, so it stays valid when later
            // duplicates of the row raise move.
            offset(j) = jj - move - newj1;
            if (move != 0) {
                a(jj - move) = a(jj);
                icn(jj - move) = icn(jj);
            }
        }
        rowlen(i) = length;
        j1 = iend;
    }
    MA28REFINE.AMAXABS = largest;
    return move;
}

// Moves the first `count` entries of a/icn to its end (the last one to position licn), keeping
// their order.
void moveToEnd(Vec1<double> a, Vec1<int> icn, int licn, int count)
{
    if (count == licn) {
        return;
    }
    // Source and target ranges may overlap. Every target lies above its source, so copying from
    // the last entry down never overwrites an entry still to be moved.
    for (int k = 1; k <= count; ++k) {
        const int from = count - k + 1;
        const int to = licn - k + 1;
        a(to) = a(from);
        icn(to) = icn(from);
    }
}

// Squeezes out the free slots (column index 0) of a/icn(from .. to-1) in order; returns the
// first position after the entries kept.
int squeezeFreeSlots(Vec1<double> a, Vec1<int> icn, int from, int to)
{
    // The write position never passes the read position, so one forward sweep can work in place.
    int next = from;
    for (int pos = from; pos < to; ++pos) {
        if (icn(pos) != 0) {
            a(next) = a(pos);
            icn(next) = icn(pos);
            ++next;
        }
    }
    return next;
}

}  // namespace

extern "C" {

void MA28AD(const int* n, const int* nz, double* ap, const int* licn, int* irnp, const int* lirn,
            int* icnp, const double* u, int* keep, int* iwork, double* work, int* iflag)
{
    *iflag = 0;
    // The settings are copied on each call, so a change in the MA28 records takes effect at the
    // next analysis and overwrites what these MA30 and MC23 fields held.
    MA30CONTROL.STOPSTRUCT = MA28INFO.STOPSTRUCT;
    MC23CONTROL.STOPSTRUCT = MA28INFO.STOPSTRUCT;
    MA30CONTROL.STOPNUMER = MA28INFO.STOPNUMER;
    MC23CONTROL.ERRSW = MA28CONTROL.ERRSW;
    MA30CONTROL.ERRSW = MA28CONTROL.ERRSW;
    MA30DROP.DROPTOL = MA28REFINE.DROPTOL;
    MA30DROP.USEBIG = MA28REFINE.USEBIG;
    MA30DROP.SRCHMAX = MA28REFINE.SRCHMAX;
    double threshold = *u;
    const bool messages = MA28CONTROL.ERRSW != 0;

    const int nn = *n;
    const int nnz = *nz;
    int check = 0;
    const char* checkText = nullptr;
    int checkValue = 0;
    // The first failing test decides the code: n = 0 together with nz = 0 gives -8, not -9.
    if (nn <= 0) {
        check = -8, checkText = "n out of range = ", checkValue = nn;
    } else if (nnz <= 0) {
        check = -9, checkText = "nz non positive = ", checkValue = nnz;
    } else if (*licn < nnz) {
        check = -10, checkText = "licn too small = ", checkValue = *licn;
    } else if (*lirn < nnz) {
        check = -11, checkText = "lirn too small = ", checkValue = *lirn;
    }
    if (check != 0) {
        *iflag = check;
        if (messages) {
            printChannelWriteLine(argumentLine(checkText, checkValue));
            printChannelWriteLine(kMa28Heading);
        }
        return;
    }

    const Vec1<double> a(ap);
    const Vec1<int> irn(irnp), icn(icnp);
    // This must precede the sort, which uses the row numbers as subscripts. The loop does not stop
    // at the first bad entry, so all of them are listed; iflag already being -12 shows that the
    // heading has been written.
    for (int k = 1; k <= nnz; ++k) {
        if (irn(k) >= 1 && irn(k) <= nn && icn(k) >= 1 && icn(k) <= nn) {
            continue;
        }
        if (messages) {
            if (*iflag != -12) {
                printChannelWriteLine(kIndicesOutOfRange);
            }
            printChannelWriteLine(" " + integerField(k, 6) + "th element with value " +
                                  realField22(a(k)) + " is out of range with indices " +
                                  integerField(irn(k), 8) + " ," + integerField(icn(k), 8));
        }
        *iflag = -12;
    }
    if (*iflag == -12) {
        return;
    }

    const t_MA28keepColumns columns = ma28KeepColumns(keep, nn);
    int* rowlenp = columns.rowlen;
    int* rowpermp = columns.rowperm;
    int* colpermp = columns.colperm;
    int* llenp = columns.llen;
    int* offlenp = columns.offlen;
    const Vec1<int> rowperm(rowpermp), colperm(colpermp), offlen(offlenp);
    int* factpos = MA28DISP.FACTPOS;
    auto iworkColumn = [iwork, nn](int k) { return iwork + (k - 1) * nn; };

    // Rows in order; iwork(.,1) receives the start of each row.
    const int zero = 0;
    // Sorting overwrites irn, which from here on is scratch space for MA30AD and MCPERMUTE.
    MCSORTCOLS(n, nz, ap, icnp, iworkColumn(1), irnp, &zero);
    // rowperm and colperm serve as the two scratch columns here, as their real contents are set
    // further down.
    const int duplicates = sumDuplicates(nn, nnz, a, icn, Vec1<const int>(iworkColumn(1)),
                                         Vec1<int>(rowlenp), rowperm, colperm,
                                         MA28CONTROL.WARNSW != 0);
    const int remaining = nnz - duplicates;
    // NaN or infinite entries (given, or sums of duplicates) would factorise into factors that
    // solve to nothing; such a matrix is numerically singular.
    if (!std::all_of(ap, ap + remaining, [](double v) { return std::isfinite(v); })) {
        *iflag = -2;
        if (messages) {
            printChannelWriteLine(kValuesNotFinite);
        }
        return;
    }

    if (ma28IsTrue(MA28CONTROL.USEBLOCK)) {
        // The eight columns of iwork are split here: MC23AD gets columns 3 to 8 as its iwork and
        // columns 1 and 2 as its iw1.
        MC23AD(n, icnp, ap, licn, rowlenp, factpos, rowpermp, colpermp, offlenp, iworkColumn(3),
               iworkColumn(1));
        if (factpos[0] <= 0) {
            *iflag = factpos[0] == -1 ? -1 : -7;
            if (messages) {
                printChannelWriteLine(std::string(36, ' ') + "error return from mc23a/ad");
                printChannelWriteLine(kMa28Heading);
            }
            return;
        }
    } else {
        // Without block form the whole matrix is one diagonal block in its given order. Five
        // entries with licn = 20 end up in positions 16 to 20, so factpos(2) is 16.
        moveToEnd(a, icn, *licn, remaining);
        factpos[0] = 1;
        factpos[1] = *licn - remaining + 1;
        for (int i = 1; i <= nn; ++i) {
            rowperm(i) = i;
            colperm(i) = i;
        }
        offlen(1) = -1;
    }

    if (ma28IsTrue(MA28REFINE.USEBIG)) {
        MA30DROP.GROWMAX = MA28REFINE.AMAXABS;
    }
    // With a search limit of at most n no column lists are kept, which frees two columns.
    if (nn < MA30DROP.SRCHMAX) {
        MA30AD(n, icnp, ap, licn, rowlenp, llenp, factpos, rowpermp, colpermp, irnp, lirn,
               iworkColumn(2), iworkColumn(3), iworkColumn(4), iworkColumn(5), iworkColumn(6),
               iworkColumn(7), iworkColumn(8), iworkColumn(1), &threshold, iflag);
    } else {
        // Column 1 is passed for three arguments in this call, and columns 7 and 8 stay unused.
        MA30AD(n, icnp, ap, licn, rowlenp, llenp, factpos, rowpermp, colpermp, irnp, lirn,
               iworkColumn(2), iworkColumn(3), iworkColumn(4), iworkColumn(5), iworkColumn(1),
               iworkColumn(1), iworkColumn(6), iworkColumn(1), &threshold, iflag);
    }
    // At least nz is reported for both arrays, since a smaller licn or lirn would be refused with
    // -10 or -11. The results are copied before iflag is tested, so they can be read after a
    // failure too.
    MA28INFO.NEEDIRN = std::max(MA30COUNTS.NEEDIRN, nnz);
    MA28INFO.NEEDICN = std::max(MA30COUNTS.NEEDICN, nnz);
    MA28INFO.NCMPCOL = MA30COUNTS.NCMPCOL;
    MA28INFO.NCMPROW = MA30COUNTS.NCMPROW;
    MA28INFO.ESTRANK = MA30COUNTS.ESTRANK;
    MA28REFINE.NDROPPED = MA30DROP.NDROPPED;
    if (ma28IsTrue(MA28REFINE.USEBIG)) {
        MA28REFINE.GROWMAX = MA30DROP.GROWMAX;
    }
    if (*iflag < 0) {
        if (messages) {
            printChannelWriteLine(std::string(36, ' ') + "error return from ma30a/ad");
            printChannelWriteLine(kMa28Heading);
        }
        return;
    }

    // The off-diagonal entries still have original rows and columns. They can be reordered only
    // now, when MA30AD has settled the pivot order within the blocks. With factpos(1) = 1 there
    // are none, and the -1 marker in offlen(1) must stay in place.
    if (factpos[0] != 1) {
        const int offDiagonal = factpos[0] - 1;
        MCPERMUTE(n, icnp, ap, &offDiagonal, offlenp, rowpermp, colpermp, iworkColumn(1), irnp);
    }
    if (ma28IsTrue(MA28CONTROL.USEGROW)) {
        // The slices begin at factpos(1), so MCGROWTH sees the factors from position 1. It leaves
        // its product in work(1), to which the largest input entry is added.
        const int factorLength = *licn - factpos[0] + 1;
        MCGROWTH(n, icn.at(factpos[0]), a.at(factpos[0]), &factorLength, rowlenp, llenp, work);
        work[0] += MA28REFINE.AMAXABS;
        if (nn > 1) {
            work[1] = MA28REFINE.AMAXABS;
        }
    }
    // Set last, so -14 replaces any nonnegative iflag from MA30AD, including 1 and 2.
    if (duplicates != 0) {
        *iflag = -14;
    }
}

void MC23AD(const int* n, int* icnp, double* ap, const int* licn, int* rowlenp, int* factpos,
            int* rowpermp, int* colpermp, int* offlenp, int* iwork, int* iw1)
{
    const int nn = *n;
    const Vec1<double> a(ap);
    const Vec1<int> icn(icnp), rowlen(rowlenp), rowperm(rowpermp), colperm(colpermp),
        offlen(offlenp);
    const Vec1<int> start(iw1), permutedStart(iw1 + nn);
    const bool messages = MC23CONTROL.ERRSW != 0;

    start(1) = 1;
    for (int i = 2; i <= nn; ++i) {
        start(i) = start(i - 1) + rowlen(i - 1);
    }
    // offlen keeps the original row lengths while rowlen is rewritten in permuted order. It is
    // also what the single-block case restores rowlen from.
    for (int i = 1; i <= nn; ++i) {
        offlen(i) = rowlen(i);
    }
    // Until the blocks are formed, factpos(1) is the first position after the stored entries.
    factpos[0] = start(nn) + rowlen(nn);

    int ndiag = 0;
    MCTRANSVERSAL(n, icnp, licn, start.at(1), rowlenp, rowpermp, &ndiag, iwork);
    MC23CONTROL.NDIAG = ndiag;
    if (ndiag != nn && ma28IsTrue(MC23CONTROL.STOPSTRUCT)) {
        if (messages) {
            printChannelWriteLine(std::string(33, ' ') + " matrix is structurally singular, rank = " +
                                  integerField(ndiag, 6));
            printChannelWriteLine(kMc23Heading);
        }
        factpos[0] = -1;
        return;
    }

    // Rows in the order of the transversal, for the strong components.
    for (int i = 1; i <= nn; ++i) {
        // After this step row i has an entry in column i wherever the transversal found a match,
        // so rows and columns can be treated as the same nodes of a graph.
        const int r = rowperm(i);
        permutedStart(i) = start(r);
        rowlen(i) = offlen(r);
    }
    // This is the fourth work column. MCSTRONGCOMP uses the first three itself, so the block
    // starts must lie beyond them.
    const Vec1<int> blockstart(iwork + 3 * nn);
    int nblocks = 0;
    MCSTRONGCOMP(n, icnp, licn, permutedStart.at(1), rowlenp, colpermp, blockstart.at(1), &nblocks,
                 iwork);
    MC23CONTROL.NBLOCKS = nblocks;

    if (nblocks == 1) {
        // One block gains nothing from reordering, so the transversal is dropped and both
        // permutations become the identity.
        for (int i = 1; i <= nn; ++i) {
            rowlen(i) = offlen(i);
            rowperm(i) = i;
            colperm(i) = i;
        }
        offlen(1) = -1;
        MC23CONTROL.MAXBLOCK = nn;
        const int entries = factpos[0] - 1;
        factpos[0] = 1;
        factpos[1] = *licn - entries + 1;
        moveToEnd(a, icn, *licn, entries);
        return;
    }

    const Vec1<int> newColumn(iwork), composite(iwork + nn);
    // Rows and columns of the matched matrix move together, which keeps the matched entries on the
    // diagonal. The row at position i is therefore the one matched to column colperm(i), and
    // newColumn is the inverse of colperm.
    for (int i = 1; i <= nn; ++i) {
        newColumn(colperm(i)) = i;
        composite(i) = rowperm(colperm(i));
    }
    for (int i = 1; i <= nn; ++i) {
        rowperm(i) = composite(i);
    }

    // Blocks from the last to the first, rows within a block from the last to the first: the
    // entries of the diagonal block move below the block area, which grows down from licn.
    int lowestBlockEntry = *licn + 1;
    int lowestVacated = factpos[0];
    bool moved = false;
    int maxblock = 0;
    for (int b = nblocks; b >= 1; --b) {
        const int i1 = blockstart(b);
        const int i2 = b == nblocks ? nn : blockstart(b + 1) - 1;
        maxblock = std::max(maxblock, i2 - i1 + 1);
        for (int i = i2; i >= i1; --i) {
            const int r = rowperm(i);
            // The free gap runs from factpos(1) to lowestBlockEntry - 1 and must hold the whole
            // row, as all its entries might move. With factpos(1) = 9 and lowestBlockEntry = 11
            // there are 2 slots, so a row of 3 forces a squeeze.
            if (lowestBlockEntry - factpos[0] < offlen(r)) {
                factpos[0] = squeezeFreeSlots(a, icn, lowestVacated, factpos[0]);
                lowestVacated = factpos[0];
                // Squeezing shifts the rows, so the starts are rebuilt. offlen is right for both
                // kinds of row: what stayed for rows already handled, the full length for the
                // others.
                start(1) = 1;
                for (int k = 2; k <= nn; ++k) {
                    start(k) = start(k - 1) + offlen(k - 1);
                }
                if (lowestBlockEntry - factpos[0] < offlen(r)) {
                    if (messages) {
                        printChannelWriteLine(std::string(33, ' ') +
                                              " licn not big enough increase by " +
                                              integerField(nn, 6));
                        printChannelWriteLine(kMc23Heading);
                    }
                    factpos[0] = -2;
                    return;
                }
            }
            const int j1 = start(r);
            int stayed = 0;
            int inBlock = 0;
            for (int jk = j1 + offlen(r) - 1; jk >= j1; --jk) {
                const int c = newColumn(icn(jk));
                // A column before this block belongs to an off-diagonal block. The entry stays
                // where it is and keeps its original column number, which MCPERMUTE needs later.
                if (c < i1) {
                    ++stayed;
                    continue;
                }
                // Filling downwards from the last entry of the last row leaves rows and entries in
                // ascending order. The zero column index marks the vacated slot for
                // squeezeFreeSlots.
                --lowestBlockEntry;
                a(lowestBlockEntry) = a(jk);
                icn(lowestBlockEntry) = c;
                icn(jk) = 0;
                ++inBlock;
                lowestVacated = std::min(lowestVacated, jk);
                moved = true;
            }
            offlen(r) = stayed;
            rowlen(i) = inBlock;
        }
        // The sign marks the end of a block. The last block is marked here as well and gets its
        // sign back after the loop.
        rowperm(i2) = -rowperm(i2);
    }
    MC23CONTROL.MAXBLOCK = maxblock;
    rowperm(nn) = std::abs(rowperm(nn));
    factpos[1] = lowestBlockEntry;
    if (moved) {
        // Closing the remaining holes makes the off-diagonal entries contiguous, so that they fill
        // positions 1 to factpos(1) - 1.
        factpos[0] = squeezeFreeSlots(a, icn, lowestVacated, factpos[0]);
    }
}

}  // extern "C"
