#include "daenum/MA30_blockLU.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "daenum/DAE_array.h"
#include "daenum/MA28_records.h"
#include "daenum/NUM_fieldText.h"
#include "tables/ENG_printChannel.h"

using daenum::Vec1;

namespace {

const char* const kStructurallySingular =
    " error return from ma30a/ad because matrix is structurally singular";
const char* const kNumericallySingular =
    " error return from ma30a/ad because matrix is numerically singular";
const char* const kLirnTooSmall = " error return from ma30a/ad because lirn not big enough";
const char* const kLicnTooSmall = " error return from ma30a/ad because licn not big enough";
const char* const kBothTooSmall = " error return from ma30a/ad lirn and licn too small";
const char* const kFactorsDestroyed = " lu decomposition destroyed to create more space";

constexpr double kLargestThreshold = 0.999999999;

enum class Search { found, none, limitReached };

// One call of MA30AD. Names follow the layout described in MA30_blockLU.h: the row file is
// a/icn, the column file irn, and per block the active rows sit between activeStart and
// blockTop while the factors grow up from factorEnd.
class BlockFactoriser {
public:
    BlockFactoriser(int n, int* icnp, double* ap, int licn, int* rowlenp, int* llenp, int* factposp,
                    int* rowpermp, int* colpermp, int* irnp, int lirn, int* collenp,
                    int* listheadp, int* rowprevp, int* rownextp, int* colprevp, int* colnextp,
                    int* rowstartp, int* colstartp, double u, int& iflag)
        : nn(n), icn(icnp), a(ap), licn(licn), rowlen(rowlenp), llen(llenp), factpos(factposp),
          rowperm(rowpermp), colperm(colpermp), irn(irnp), lirn(lirn), collen(collenp),
          listhead(listheadp), rowprev(rowprevp), rownext(rownextp), colprev(colprevp),
          colnext(colnextp), rowstart(rowstartp), colstart(colstartp), u(u), iflag(iflag),
          messages(MA30CONTROL.ERRSW != 0), stopStruct(ma28IsTrue(MA30CONTROL.STOPSTRUCT)),
          stopNumer(ma28IsTrue(MA30CONTROL.STOPNUMER)),
          stopSpace(ma28IsTrue(MA30CONTROL.STOPSPACE)), useBig(ma28IsTrue(MA30DROP.USEBIG)),
          dropTol(MA30DROP.DROPTOL), srchMax(MA30DROP.SRCHMAX), columnLists(MA30DROP.SRCHMAX > n)
    {
    }

    void run();

private:
    // A factorised column keeps its pivot step as a negative mark in colstart: -step, or
    // -(step + n) when the step is singular. (Keeping every mark negative means a compression
    // of the column file can never take a mark for a column start.)
    int pivotMark(int step, bool singular) const { return singular ? -(step + nn) : -step; }
    bool isSingularMark(int mark) const { return mark < -nn; }
    int stepOfMark(int mark) const { return mark < -nn ? -mark - nn : -mark; }

    bool factoriseSingleton();
    bool factoriseBlock();
    bool setUpBlock();
    Search searchPivot(int& ip, int& jp, int& ijpos, int& failedPasses);
    bool singularRest(int p, int failedPasses, bool limitReached);
    void detachRowsLeft();
    bool eliminate(int p, int ip, int jp, int ijpos);
    void takeColumnsOutOfLists(int jp, int oldpiv, int oldend);
    void takeRowsOutOfLists(int jp);
    void unlinkColumn(int j);
    void removeFromColumn(int j, int row);
    bool updateRow(int i, int iii, int nzpc, double au, int jp, int& ijpos, int& ijp1, int& pivend,
                   int lenpiv, int p);
    bool makeRoomForFill(int i, int ifill, int& iend, int& ijpos, int& ijp1, int& pivend, int lenpiv,
                         int jp, int p);
    bool addToColumn(int j, int i, int rowsStillToTreat, int p);
    void reinsertRows(int jp, int nzpc);
    void reinsertColumns(int ijp1, int pivend);
    void finish();

    void compressRows();
    void compressColumns();
    void discardFactors();
    void fail(int code, int stage);
    void failNoRoomInIrn(int stage) { fail(iflag == -5 ? -6 : -3, stage); }
    void writeLine(const char* text) const
    {
        if (messages) {
            printChannelWriteLine(text);
        }
    }

    const int nn;
    const Vec1<int> icn;
    const Vec1<double> a;
    const int licn;
    const Vec1<int> rowlen, llen, factpos, rowperm, colperm, irn;
    const int lirn;
    const Vec1<int> collen, listhead, rowprev, rownext, colprev, colnext, rowstart, colstart;
    const double u;
    int& iflag;

    const bool messages, stopStruct, stopNumer, stopSpace, useBig;
    const double dropTol;
    const int srchMax;
    const bool columnLists;  // column count lists are kept only while SRCHMAX > n

    int factorEnd = 0;      // next free position of the factors
    int activeStart = 0;    // first position of the active rows
    int rowFileCount = 0;   // entries in the active and untreated part of the row file
    int colFileCount = 0;   // entries in the column file
    int colFileStart = 0;   // lowest position of the column file in use
    int discarded = 0;      // total length of factors thrown away for room
    int searchLimit = 0;    // rows examined per pass at most
    int lowestCount = 1;    // smallest count whose list may be non-empty
    int colupd = 0;         // head of the chain of columns to reinsert (n + 1 ends it)
    int blockNumber = 0, first = 0, last = 0, m = 0, blockTop = 0;
};

void BlockFactoriser::run()
{
    MA30DROP.NDROPPED = 0;
    MA30PIVOTSTATS = t_MA30PIVOTSTATS{};
    MA30COUNTS.NEEDIRN = 0;
    MA30COUNTS.NCMPCOL = 0;
    MA30COUNTS.NCMPROW = 0;
    MA30COUNTS.ESTRANK = nn;
    iflag = 0;
    discarded = 0;
    factorEnd = factpos(1);
    activeStart = factpos(2);
    rowFileCount = licn - activeStart + 1;
    MA30COUNTS.NEEDICN = factpos(1) - 1 + rowFileCount;
    searchLimit = srchMax;

    int blocks = 1;
    rowstart(1) = activeStart;
    for (int i = 1; i < nn; ++i) {
        if (rowperm(i) < 0) {
            ++blocks;
        }
        rowstart(i + 1) = rowstart(i) + rowlen(i);
    }

    last = 0;
    for (blockNumber = 1; blockNumber <= blocks; ++blockNumber) {
        first = last + 1;
        last = first;
        while (last < nn && rowperm(last) >= 0) {
            ++last;
        }
        m = last - first + 1;
        if (m == 1) {
            if (!factoriseSingleton()) {
                return;
            }
            continue;
        }
        if (!factoriseBlock()) {
            return;
        }
        if (last != nn) {
            activeStart = rowstart(last + 1);
        }
    }
    finish();
}

// A block of order 1 needs no search: its entry (if any) goes straight to the factors.
bool BlockFactoriser::factoriseSingleton()
{
    const int i = last;
    llen(i) = 0;
    bool singular = false;
    if (rowlen(i) == 0) {
        singular = true;
        --MA30COUNTS.ESTRANK;
        if (iflag != 2 && iflag != -5) {
            iflag = 1;
        }
        if (stopStruct) {
            fail(-1, 0);
            return false;
        }
    } else {
        const double scale = std::fabs(a(activeStart));
        if (scale == 0.0) {
            singular = true;
            --MA30COUNTS.ESTRANK;
            rowstart(i) = 0;
            if (iflag != -5) {
                iflag = 2;
            }
            if (stopNumer) {
                fail(-2, 0);
                return false;
            }
        } else if (useBig) {
            MA30DROP.GROWMAX = std::max(MA30DROP.GROWMAX, scale);
        }
        a(factorEnd) = a(activeStart);
        icn(factorEnd) = icn(activeStart);
        ++activeStart;
        rowstart(i) = 0;
        ++factorEnd;
        --rowFileCount;
    }
    rowprev(i) = first;
    colstart(i) = pivotMark(first, singular);
    return true;
}

bool BlockFactoriser::factoriseBlock()
{
    blockTop = last == nn ? licn : rowstart(last + 1) - 1;
    if (!setUpBlock()) {
        return false;
    }
    for (int p = first; p <= last; ++p) {
        int ip = 0, jp = 0, ijpos = 0, failedPasses = 0;
        const Search outcome = searchPivot(ip, jp, ijpos, failedPasses);
        if (outcome != Search::found) {
            return singularRest(p, failedPasses, outcome == Search::limitReached);
        }
        if (!eliminate(p, ip, jp, ijpos)) {
            return false;
        }
    }
    return true;
}

// Builds the column file of the block at the end of irn and the count lists.
bool BlockFactoriser::setUpBlock()
{
    for (int i = first; i <= last; ++i) {
        llen(i) = 0;
        collen(i) = 0;
    }
    if (blockTop - activeStart >= lirn) {
        MA30COUNTS.NEEDIRN = blockTop - activeStart + 1;
        failNoRoomInIrn(0);
        return false;
    }
    for (int ii = activeStart; ii <= blockTop; ++ii) {
        ++collen(icn(ii));
    }
    // colstart(j) first points past the end of column j; filling moves it to the start, so
    // the row indices of a column run in decreasing order.
    colstart(last) = lirn + 1;
    for (int j = last - 1; j >= first; --j) {
        colstart(j) = colstart(j + 1) - collen(j + 1);
    }
    for (int i = first; i <= last; ++i) {
        const int j1 = rowstart(i);
        for (int jj = j1; jj < j1 + rowlen(i); ++jj) {
            const int j = icn(jj);
            const int k = colstart(j) - 1;
            irn(k) = i;
            colstart(j) = k;
        }
    }
    colFileStart = colstart(first);
    colFileCount = lirn - colFileStart + 1;
    MA30COUNTS.NEEDIRN = std::max(MA30COUNTS.NEEDIRN, colFileCount);
    lowestCount = 1;
    for (int k = 1; k <= m; ++k) {
        listhead(k) = 0;
    }
    for (int j = last; j >= first; --j) {
        const int count = collen(j);
        if (count == 0) {
            colstart(j) = 0;
            continue;
        }
        if (columnLists) {
            const int head = listhead(count);  // only columns so far: 0 or -column
            listhead(count) = -j;
            colprev(j) = 0;
            colnext(j) = -head;
            if (head != 0) {
                colprev(-head) = j;
            }
        }
    }
    for (int i = last; i >= first; --i) {
        const int count = rowlen(i);
        if (count == 0) {
            rowstart(i) = 0;
            rowprev(i) = 0;
            continue;
        }
        const int head = listhead(count);
        listhead(count) = i;
        if (head > 0) {
            rownext(i) = head;
            rowprev(i) = rowprev(head);
            rowprev(head) = i;
        } else {
            rownext(i) = 0;
            rowprev(i) = head;
        }
    }
    return true;
}

// The Markowitz search over rows and columns in order of increasing count. The first pass
// applies the threshold test; a second pass without it runs only when the first found nothing.
Search BlockFactoriser::searchPivot(int& ip, int& jp, int& ijpos, int& failedPasses)
{
    const int startCount = lowestCount;
    std::int64_t bestCost = static_cast<std::int64_t>(m) * m;
    bool accepted = false;
    failedPasses = 0;
    for (int pass = 1; pass <= 2; ++pass) {
        double bestRatio = 0.0;
        int examined = 1;
        bool metList = false;
        for (int k = startCount; k <= m; ++k) {
            const std::int64_t km1 = k - 1;
            if (bestCost <= km1 * km1) {
                return Search::found;
            }
            const int head = listhead(k);
            if (head == 0) {
                if (pass == 1 && !metList) {
                    lowestCount = k + 1;
                }
                continue;
            }
            metList = true;
            if (head > 0) {
                int i = head;
                for (int count = 1; count <= m && i > 0; ++count) {
                    if (bestCost <= km1 * km1) {
                        return Search::found;
                    }
                    if (examined > searchLimit) {
                        return accepted ? Search::found : Search::limitReached;
                    }
                    const int j1 = rowstart(i) + llen(i);
                    const int j2 = rowstart(i) + rowlen(i) - 1;
                    double amax = 0.0;
                    for (int jj = j1; jj <= j2; ++jj) {
                        amax = std::max(amax, std::fabs(a(jj)));
                    }
                    const double threshold = amax * u;
                    ++examined;
                    for (int jj = j1; jj <= j2; ++jj) {
                        const double v = std::fabs(a(jj));
                        if (pass == 1 && v <= threshold) {
                            continue;
                        }
                        const int j = icn(jj);
                        const std::int64_t cost = km1 * (collen(j) - 1);
                        if (cost > bestCost) {
                            continue;
                        }
                        const double ratio = amax != 0.0 ? v / amax : 0.0;
                        if (cost == bestCost && (ratio <= bestRatio || srchMax > nn + 1)) {
                            continue;
                        }
                        bestCost = cost;
                        ijpos = jj;
                        ip = i;
                        jp = j;
                        accepted = true;
                        if (searchLimit > nn + 1 && bestCost <= km1 * km1) {
                            return Search::found;
                        }
                        bestRatio = ratio;
                    }
                    i = rownext(i);
                }
            }
            if (bestCost <= static_cast<std::int64_t>(k) * km1) {
                return Search::found;
            }
            if (searchLimit <= nn) {
                continue;
            }
            int j = head > 0 ? -rowprev(head) : -head;
            for (int count = 1; count <= m && j > 0; ++count) {
                const int k1 = colstart(j);
                for (int kk = k1; kk < k1 + collen(j); ++kk) {
                    const int i = irn(kk);
                    const std::int64_t cost = km1 * (rowlen(i) - llen(i) - 1);
                    if (cost >= bestCost) {
                        continue;
                    }
                    const int j1 = rowstart(i) + llen(i);
                    const int j2 = rowstart(i) + rowlen(i) - 1;
                    double amax = 0.0;
                    int jpos = j1;
                    for (int jj = j1; jj <= j2; ++jj) {
                        amax = std::max(amax, std::fabs(a(jj)));
                        if (icn(jj) == j) {
                            jpos = jj;
                        }
                    }
                    if (pass == 1 && std::fabs(a(jpos)) <= amax * u) {
                        continue;
                    }
                    bestCost = cost;
                    ip = i;
                    jp = j;
                    ijpos = jpos;
                    accepted = true;
                    if (amax != 0.0) {
                        bestRatio = std::fabs(a(jpos)) / amax;
                    }
                    if (bestCost <= static_cast<std::int64_t>(k) * km1) {
                        return Search::found;
                    }
                }
                j = colnext(j);
            }
        }
        searchLimit = m;
        --MA30COUNTS.ESTRANK;
        ++failedPasses;
    }
    return Search::none;
}

// No pivot in either pass: every row and column left in the block is empty. The rows and then
// the columns without a pivot step take the remaining steps in increasing order.
bool BlockFactoriser::singularRest(int p, int failedPasses, bool limitReached)
{
    if (limitReached) {
        detachRowsLeft();
    }
    if (iflag != 2 && iflag != -5) {
        iflag = 1;
    }
    // With the failed passes the rank has dropped by the number of rows left.
    MA30COUNTS.ESTRANK -= (last - p + 1) - failedPasses;
    if (stopStruct) {
        fail(-1, 0);
        return false;
    }
    int k = p - 1;
    for (int i = first; i <= last && k < last; ++i) {
        if (rowprev(i) != 0) {
            continue;  // already has its pivot step
        }
        ++k;
        rowprev(i) = k;
        if (llen(i) == 0) {
            continue;
        }
        MA30COUNTS.NEEDICN =
            std::max(MA30COUNTS.NEEDICN, rowFileCount + factorEnd - 1 + discarded + llen(i));
        if (activeStart - factorEnd < llen(i)) {
            compressRows();
            if (activeStart - factorEnd < llen(i)) {
                discardFactors();
                if (stopSpace) {
                    fail(-5, p - first + 1);
                    return false;
                }
            }
        }
        const int j1 = rowstart(i);
        rowstart(i) = 0;
        for (int jj = j1; jj < j1 + llen(i); ++jj) {
            a(factorEnd) = a(jj);
            icn(factorEnd) = icn(jj);
            icn(jj) = 0;
            ++factorEnd;
        }
        rowFileCount -= llen(i);
    }
    k = p - 1;
    for (int j = first; j <= last && k < last; ++j) {
        if (colstart(j) < 0) {
            continue;
        }
        ++k;
        colstart(j) = pivotMark(k, true);
    }
    return true;
}

// The search stopped at its row limit before accepting anything (possible only with a limit
// below the number of leading rows that all fail the threshold). The rows still in the count
// lists lose their active entries, so that the rest of the block is singular like a block
// whose remaining rows are empty.
void BlockFactoriser::detachRowsLeft()
{
    for (int k = 1; k <= m; ++k) {
        int i = listhead(k);
        for (int count = 1; count <= m && i > 0; ++count) {
            const int next = rownext(i);
            const int j1 = rowstart(i) + llen(i);
            for (int jj = j1; jj < rowstart(i) + rowlen(i); ++jj) {
                icn(jj) = 0;
            }
            rowFileCount -= rowlen(i) - llen(i);
            rowlen(i) = llen(i);
            if (llen(i) == 0) {
                rowstart(i) = 0;
            }
            rowprev(i) = 0;
            rownext(i) = 0;
            i = next;
        }
        listhead(k) = 0;
    }
}

bool BlockFactoriser::eliminate(int p, int ip, int jp, int ijpos)
{
    bool singular = false;
    if (a(ijpos) == 0.0) {
        singular = true;
        if (iflag != -5) {
            iflag = 2;
        }
        if (stopNumer) {
            fail(-2, 0);
            return false;
        }
    }
    int oldpiv = rowstart(ip) + llen(ip);
    int oldend = rowstart(ip) + rowlen(ip) - 1;
    if (columnLists) {
        const int length = oldend - oldpiv + 1;
        ++MA30PIVOTSTATS.PIVHIST[ma30LengthClass(length)];
        MA30PIVOTSTATS.PIVLENMAX = std::max(MA30PIVOTSTATS.PIVLENMAX, length);
        MA30PIVOTSTATS.PIVLENSUM += length;
        takeColumnsOutOfLists(jp, oldpiv, oldend);
    }
    takeRowsOutOfLists(jp);
    // The pivot goes to the first active position of its row.
    if (oldpiv != ijpos) {
        std::swap(a(oldpiv), a(ijpos));
        icn(ijpos) = icn(oldpiv);
        icn(oldpiv) = jp;
    }

    // Room for a copy of the whole pivot row at the end of the factors.
    MA30COUNTS.NEEDICN = std::max(MA30COUNTS.NEEDICN,
                                  rowFileCount + factorEnd - 1 + discarded + rowlen(ip));
    if (activeStart - factorEnd < rowlen(ip)) {
        compressRows();
        oldpiv = rowstart(ip) + llen(ip);
        oldend = rowstart(ip) + rowlen(ip) - 1;
        if (activeStart - factorEnd < rowlen(ip)) {
            discardFactors();
            if (stopSpace) {
                fail(-5, p - first + 1);
                return false;
            }
            if (activeStart - factorEnd < rowlen(ip)) {
                fail(-4, p - first + 1);
                return false;
            }
        }
    }

    // Copy the pivot row. Each U column j parks its colperm(j) in its old slot and holds the
    // negated offset of its copy from the pivot copy instead, which marks it for the updates.
    int pivotCopy = 0;
    for (int jj = rowstart(ip); jj <= oldend; ++jj) {
        a(factorEnd) = a(jj);
        icn(factorEnd) = icn(jj);
        if (pivotCopy == 0) {
            if (icn(jj) == jp) {
                pivotCopy = factorEnd;
            }
            icn(jj) = 0;
        } else {
            const int offset = factorEnd - pivotCopy;
            const int j = icn(jj);
            icn(jj) = colperm(j);
            colperm(j) = -offset;
        }
        ++factorEnd;
    }
    ijpos = pivotCopy;
    int ijp1 = ijpos + 1;
    int pivend = factorEnd - 1;
    const int lenpiv = pivend - ijpos;
    rowFileCount -= llen(ip) + 1;
    rowstart(ip) = lenpiv == 0 ? 0 : oldpiv + 1;

    // The pivot row leaves the column file.
    for (int jj = ijpos; jj <= pivend; ++jj) {
        removeFromColumn(icn(jj), ip);
    }
    colFileCount -= lenpiv + 1;

    // Eliminate column jp from every other row of it. The column may move while this runs
    // (compressions of the column file), so its entries are found afresh each time.
    const int nzpc = collen(jp);
    for (int iii = 1; iii <= nzpc; ++iii) {
        const int i = irn(colstart(jp) + iii - 1);
        const int j1 = rowstart(i) + llen(i);
        const int iend = rowstart(i) + rowlen(i) - 1;
        double au = 0.0;
        for (int jj = j1; jj <= iend; ++jj) {
            if (icn(jj) != jp) {
                continue;
            }
            if (a(ijpos) != 0.0) {
                au = -a(jj) / a(ijpos);
            }
            if (useBig) {
                MA30DROP.GROWMAX = std::max(MA30DROP.GROWMAX, std::fabs(au));
            }
            a(jj) = a(j1);
            a(j1) = au;
            icn(jj) = icn(j1);
            icn(j1) = jp;
            ++llen(i);
            break;
        }
        if (lenpiv == 0) {
            continue;
        }
        if (!updateRow(i, iii, nzpc, au, jp, ijpos, ijp1, pivend, lenpiv, p)) {
            return false;
        }
    }

    reinsertRows(jp, nzpc);
    colstart(jp) = pivotMark(p, singular);
    rowprev(ip) = p;
    if (lenpiv == 0) {
        return true;
    }
    rowFileCount -= lenpiv;
    // Give the U columns their parked colperm back and free the old slots of the pivot row.
    int zeroSlot = rowstart(ip);
    rowstart(ip) = 0;
    for (int jj = ijp1; jj <= pivend; ++jj, ++zeroSlot) {
        colperm(icn(jj)) = icn(zeroSlot);
        icn(zeroSlot) = 0;
    }
    reinsertColumns(ijp1, pivend);
    return true;
}

// Takes every column of the pivot row out of its count list and chains all but jp (through
// colnext, negated) for reinsertion once their counts are known again.
void BlockFactoriser::takeColumnsOutOfLists(int jp, int oldpiv, int oldend)
{
    colupd = nn + 1;
    for (int jj = oldpiv; jj <= oldend; ++jj) {
        const int j = icn(jj);
        unlinkColumn(j);
        colnext(j) = -colupd;
        if (j != jp) {
            colupd = j;
        }
    }
}

void BlockFactoriser::unlinkColumn(int j)
{
    const int lc = colprev(j);
    const int nc = colnext(j);
    if (nc != 0) {
        colprev(nc) = lc;
    }
    if (lc != 0) {
        colnext(lc) = nc;
        return;
    }
    const int count = collen(j);
    const int head = listhead(count);
    if (head > 0) {
        rowprev(head) = -nc;
    } else {
        listhead(count) = -nc;
    }
}

void BlockFactoriser::takeRowsOutOfLists(int jp)
{
    const int i1 = colstart(jp);
    for (int ii = i1; ii < i1 + collen(jp); ++ii) {
        const int i = irn(ii);
        const int lr = rowprev(i);
        const int nr = rownext(i);
        if (nr != 0) {
            rowprev(nr) = lr;
        }
        if (lr > 0) {
            rownext(lr) = nr;
        } else {
            listhead(rowlen(i) - llen(i)) = nr != 0 ? nr : lr;
        }
    }
}

// Removes one row index from column j's file: the column's last entry takes its place.
void BlockFactoriser::removeFromColumn(int j, int row)
{
    const int i1 = colstart(j);
    --collen(j);
    const int i2 = i1 + collen(j) - 1;
    for (int ii = i1; ii <= i2; ++ii) {
        if (irn(ii) == row) {
            irn(ii) = irn(i2 + 1);
            break;
        }
    }
    irn(i2 + 1) = 0;
}

// Adds au x the pivot row to row i (whose multiplier is already in place), drops what falls
// below DROPTOL and stores the fill-in.
bool BlockFactoriser::updateRow(int i, int iii, int nzpc, double au, int jp, int& ijpos, int& ijp1,
                                int& pivend, int lenpiv, int p)
{
    const int rowi = rowstart(i) + llen(i);
    int iend = rowstart(i) + rowlen(i) - 1;
    if (rowi <= iend) {
        const int length = iend - rowi + 1;
        ++MA30PIVOTSTATS.UPDHIST[ma30LengthClass(length)];
        MA30PIVOTSTATS.UPDLENMAX = std::max(MA30PIVOTSTATS.UPDLENMAX, length);
        MA30PIVOTSTATS.UPDLENSUM += length;
        ++MA30PIVOTSTATS.UPDCOUNT;
    }
    int small = 0;
    for (int jj = rowi; jj <= iend; ++jj) {
        const int j = icn(jj);
        if (colperm(j) > 0) {
            continue;
        }
        const int pivrow = ijpos - colperm(j);
        a(jj) += au * a(pivrow);
        if (useBig) {
            MA30DROP.GROWMAX = std::max(MA30DROP.GROWMAX, std::fabs(a(jj)));
        }
        icn(pivrow) = -icn(pivrow);  // met: no fill-in for this column
        if (std::fabs(a(jj)) < dropTol) {
            ++small;
        }
    }
    if (small != 0) {
        int kept = rowi;
        int dropped = 0;
        for (int jj = rowi; jj <= iend; ++jj) {
            if (std::fabs(a(jj)) >= dropTol) {
                a(kept) = a(jj);
                icn(kept) = icn(jj);
                ++kept;
                continue;
            }
            const int j = icn(jj);
            ++dropped;
            if (columnLists && colnext(j) >= 0) {
                unlinkColumn(j);
                colnext(j) = -colupd;
                colupd = j;
            }
            removeFromColumn(j, i);
        }
        for (int jj = kept; jj <= iend; ++jj) {
            icn(jj) = 0;
        }
        MA30DROP.NDROPPED += dropped;
        rowlen(i) -= dropped;
        rowFileCount -= dropped;
        colFileCount -= dropped;
        iend = kept - 1;
    }

    int ifill = 0;
    for (int jj = ijp1; jj <= pivend; ++jj) {
        if (icn(jj) > 0) {
            ++ifill;
        }
    }
    if (ifill > 0) {
        MA30COUNTS.NEEDICN = std::max(MA30COUNTS.NEEDICN, factorEnd + discarded + rowlen(i) +
                                                              rowFileCount + ifill - 1);
        if (!makeRoomForFill(i, ifill, iend, ijpos, ijp1, pivend, lenpiv, jp, p)) {
            return false;
        }
    }
    rowFileCount += ifill;

    int stored = 0;
    int droppedFill = 0;
    for (int jj = ijp1; jj <= pivend; ++jj) {
        const int j = icn(jj);
        if (j < 0) {
            icn(jj) = -j;
            continue;
        }
        const double value = au * a(jj);
        if (std::fabs(value) < dropTol) {
            ++droppedFill;
            ++MA30DROP.NDROPPED;
            --rowFileCount;
            --MA30COUNTS.NEEDICN;
            continue;
        }
        if (useBig) {
            MA30DROP.GROWMAX = std::max(MA30DROP.GROWMAX, std::fabs(value));
        }
        ++iend;
        a(iend) = value;
        icn(iend) = j;
        ++stored;
        if (!addToColumn(j, i, nzpc - iii, p)) {
            return false;
        }
    }
    for (int k = 1; k <= droppedFill; ++k) {
        icn(iend + k) = 0;
    }
    rowlen(i) += stored;
    return true;
}

// Makes ifill free slots directly after row i's last entry (iend): in place, by shifting the
// row back over free slots before it, or by moving the row below the active part, compressing
// the row file and at last discarding the earlier factors (all but the current pivot row).
bool BlockFactoriser::makeRoomForFill(int i, int ifill, int& iend, int& ijpos, int& ijp1,
                                      int& pivend, int lenpiv, int jp, int p)
{
    int free = 0;
    while (free < ifill) {
        const int pos = iend + free + 1;
        if (pos > licn || icn(pos) != 0) {
            break;
        }
        ++free;
    }
    if (free == ifill) {
        return true;
    }
    const int jmore = ifill - free;
    int i1 = rowstart(i);
    // Slots before the row: free ones inside the active part, or the free space below it.
    bool roomBefore = i1 - jmore >= factorEnd;
    for (int d = 1; d <= jmore && roomBefore; ++d) {
        const int pos = i1 - d;
        if (pos < activeStart) {
            break;
        }
        if (icn(pos) != 0) {
            roomBefore = false;
        }
    }
    if (roomBefore) {
        for (int jj = i1; jj <= iend; ++jj) {
            a(jj - jmore) = a(jj);
            icn(jj - jmore) = icn(jj);
        }
        rowstart(i) = i1 - jmore;
        iend -= jmore;
        activeStart = std::min(activeStart, rowstart(i));
        return true;
    }

    int target = activeStart - rowlen(i) - ifill;
    if (target < factorEnd) {
        compressRows();
        i1 = rowstart(i);
        iend = i1 + rowlen(i) - 1;
        target = activeStart - rowlen(i) - ifill;
        if (target < factorEnd) {
            discarded += factorEnd - lenpiv - factpos(1) - 1;
            writeLine(kFactorsDestroyed);
            iflag = -5;
            if (stopSpace) {
                fail(-5, p - first + 1);
                return false;
            }
            factorEnd = factpos(1);
            icn(factorEnd) = jp;
            a(factorEnd) = a(ijpos);
            ijpos = factorEnd;
            for (int jj = ijp1; jj <= pivend; ++jj) {
                ++factorEnd;
                a(factorEnd) = a(jj);
                icn(factorEnd) = icn(jj);
            }
            ijp1 = ijpos + 1;
            pivend = factorEnd;
            ++factorEnd;
            if (target < factorEnd) {
                fail(-4, p - first + 1);
                return false;
            }
        }
    }
    activeStart = std::min(activeStart, target);
    rowstart(i) = target;
    int to = target;
    for (int jj = i1; jj <= iend; ++jj, ++to) {
        a(to) = a(jj);
        icn(to) = icn(jj);
        icn(jj) = 0;
    }
    iend = to - 1;
    return true;
}

// Adds row i to column j's file, moving the column to the front of the file (with room for one
// more entry from each row of the pivot column still to be treated) when it cannot grow in place.
bool BlockFactoriser::addToColumn(int j, int i, int rowsStillToTreat, int p)
{
    MA30COUNTS.NEEDIRN = std::max(MA30COUNTS.NEEDIRN, colFileCount + collen(j) + 1);
    int slot = colstart(j) + collen(j);
    if (slot > lirn || irn(slot) != 0) {
        int need = collen(j) + 1 + rowsStillToTreat;
        if (need >= colFileStart) {
            compressColumns();
            if (need >= colFileStart) {
                if (collen(j) >= colFileStart - 1) {
                    failNoRoomInIrn(p - first + 1);
                    return false;
                }
                need = colFileStart - 1;
            }
        }
        const int oldStart = colstart(j);
        const int oldEnd = oldStart + collen(j) - 1;
        const int clearTo = colFileStart - 1;
        colFileStart -= need;
        int to = colFileStart;
        for (int ii = oldStart; ii <= oldEnd; ++ii, ++to) {
            irn(to) = irn(ii);
            irn(ii) = 0;
        }
        colstart(j) = colFileStart;
        slot = to;
        for (int ii = to; ii <= clearTo; ++ii) {
            irn(ii) = 0;
        }
    }
    irn(slot) = i;
    ++colFileCount;
    ++collen(j);
    return true;
}

// Clears the pivot column from the column file and puts each of its rows into the count list of
// its new active length.
void BlockFactoriser::reinsertRows(int jp, int nzpc)
{
    const int i1 = colstart(jp);
    for (int ii = i1; ii < i1 + nzpc; ++ii) {
        const int i = irn(ii);
        irn(ii) = 0;
        const int count = rowlen(i) - llen(i);
        if (count == 0) {
            rowprev(i) = 0;
            continue;
        }
        const int head = listhead(count);
        listhead(count) = i;
        if (head > 0) {
            rowprev(i) = rowprev(head);
            rownext(i) = head;
            rowprev(head) = i;
        } else {
            rowprev(i) = head;
            rownext(i) = 0;
        }
        lowestCount = std::min(lowestCount, count);
    }
    colFileCount -= nzpc;
    collen(jp) = 0;
}

void BlockFactoriser::reinsertColumns(int ijp1, int pivend)
{
    if (!columnLists) {
        for (int jj = ijp1; jj <= pivend; ++jj) {
            const int j = icn(jj);
            if (collen(j) == 0) {
                colstart(j) = 0;
            } else {
                lowestCount = std::min(lowestCount, collen(j));
            }
        }
        return;
    }
    int next = colupd;
    for (int d = 1; d <= nn && next != nn + 1; ++d) {
        const int j = next;
        next = -colnext(j);
        const int count = collen(j);
        if (count == 0) {
            colstart(j) = 0;
            continue;
        }
        const int head = listhead(count);
        colprev(j) = 0;
        if (head > 0) {
            const int firstColumn = -rowprev(head);
            rowprev(head) = -j;
            colnext(j) = firstColumn;
            if (firstColumn != 0) {
                colprev(firstColumn) = j;
            }
        } else {
            colnext(j) = -head;
            if (head != 0) {
                colprev(-head) = j;
            }
            listhead(count) = -j;
        }
        lowestCount = std::min(lowestCount, count);
    }
}

// Renumbers the factors into pivot order and forms the permutations of the pivot steps.
void BlockFactoriser::finish()
{
    if (MA30COUNTS.ESTRANK != nn) {
        for (int j = 1; j <= nn; ++j) {
            if (isSingularMark(colstart(j))) {
                const int step = stepOfMark(colstart(j));
                colperm(step) = -colperm(step);
            }
        }
    }
    for (int jj = factpos(1); jj < factorEnd; ++jj) {
        icn(jj) = stepOfMark(colstart(icn(jj)));
    }
    // rownext and rowstart serve as scratch from here on.
    for (int ii = 1; ii <= nn; ++ii) {
        const int step = rowprev(ii);
        rownext(step) = rowlen(ii);
        rowstart(step) = llen(ii);
    }
    for (int i = 1; i <= nn; ++i) {
        llen(i) = rowstart(i);
        rowlen(i) = rownext(i);
    }
    for (int ii = 1; ii <= nn; ++ii) {
        rownext(rowprev(ii)) = std::abs(rowperm(ii));
        rowstart(stepOfMark(colstart(ii))) = std::abs(colperm(ii));
    }
    for (int i = 1; i <= nn; ++i) {
        rowperm(i) = rowperm(i) < 0 ? -rownext(i) : rownext(i);
        colperm(i) = colperm(i) < 0 ? -rowstart(i) : rowstart(i);
    }
    rowperm(nn) = std::abs(rowperm(nn));
    factpos(2) = factorEnd - 1;
}

void BlockFactoriser::compressRows()
{
    const int top = blockTop;
    const int reals = MA28_TRUE;
    MA30COMPRESS(a.at(1), icn.at(1), rowstart.at(first), &m, &activeStart, &top, &reals);
}

void BlockFactoriser::compressColumns()
{
    const int top = lirn;
    const int reals = MA28_FALSE;
    MA30COMPRESS(a.at(1), irn.at(1), colstart.at(first), &m, &colFileStart, &top, &reals);
}

void BlockFactoriser::discardFactors()
{
    discarded += factorEnd - factpos(1);
    factorEnd = factpos(1);
    writeLine(kFactorsDestroyed);
    iflag = -5;
}

// Ends the call with iflag = code and its lines; stage is the step within the block (0 in the
// set-up of the block).
void BlockFactoriser::fail(int code, int stage)
{
    iflag = code;
    factpos(2) = activeStart;
    if (!messages) {
        return;
    }
    switch (code) {
    case -1:
        printChannelWriteLine(kStructurallySingular);
        return;
    case -2:
        printChannelWriteLine(kNumericallySingular);
        return;
    case -3:
        printChannelWriteLine(kLirnTooSmall);
        break;
    case -6:
        printChannelWriteLine(kBothTooSmall);
        break;
    default:
        printChannelWriteLine(kLicnTooSmall);
        break;
    }
    printChannelWriteLine(" at stage " + integerField(stage, 5) + " in block " +
                          integerField(blockNumber, 5) + " with first row " +
                          integerField(first, 5) + " and last row " + integerField(last, 5));
    if (stage == 0) {
        printChannelWriteLine(" to continue set lirn to at least " +
                              integerField(MA30COUNTS.NEEDIRN, 8));
    }
}

}  // namespace

extern "C" {

void MA30AD(const int* n, int* icn, double* a, const int* licn, int* rowlen, int* llen,
            int* factpos, int* rowperm, int* colperm, int* irn, const int* lirn, int* collen,
            int* listhead, int* rowprev, int* rownext, int* colprev, int* colnext, int* rowstart,
            int* colstart, double* u, int* iflag)
{
    *u = std::max(std::min(*u, kLargestThreshold), 0.0);
    BlockFactoriser(*n, icn, a, *licn, rowlen, llen, factpos, rowperm, colperm, irn, *lirn, collen,
                    listhead, rowprev, rownext, colprev, colnext, rowstart, colstart, *u, *iflag)
        .run();
}

void MA30COMPRESS(double* ap, int* indp, int* startp, const int* n, int* lowpos, const int* toppos,
                  const int* reals)
{
    const Vec1<double> a(ap);
    const Vec1<int> ind(indp), start(startp);
    const bool values = ma28IsTrue(*reals);
    if (values) {
        ++MA30COUNTS.NCMPROW;
    } else {
        ++MA30COUNTS.NCMPCOL;
    }
    const int low = *lowpos;
    const int top = *toppos;
    // Mark the first entry of each row with -j (its index parked in start(j)).
    for (int j = 1; j <= *n; ++j) {
        const int k = start(j);
        if (k < low) {
            continue;
        }
        start(j) = ind(k);
        ind(k) = -j;
    }
    int next = top + 1;
    for (int pos = top; pos >= low; --pos) {
        if (ind(pos) == 0) {
            continue;
        }
        --next;
        if (values) {
            a(next) = a(pos);
        }
        if (ind(pos) < 0) {
            const int j = -ind(pos);
            ind(pos) = start(j);
            start(j) = next;
        }
        ind(next) = ind(pos);
    }
    *lowpos = next;
}

}  // extern "C"
