/*
 * Reorders sparse matrices held as rows stored one after another, and supplies the graph searches
 * behind the block triangular form. Sorting and permuting work in place by following cycles of
 * displaced entries, with a marker array showing which positions are finished. The transversal
 * search matches rows to columns so that the diagonal is filled as far as possible. The strong
 * component search then expects that matched row order and groups the nodes into diagonal blocks.
 * A separate routine derives a growth figure from finished factors. The two searches do not
 * recurse: they keep their paths in caller-supplied work columns, some of which change meaning
 * during a call.
 */
#include "daenum/MA28_orderings.h"

#include <algorithm>
#include <cmath>

#include "daenum/DAE_array.h"

using daenum::Vec1;

extern "C" {

// A counting sort that needs no second copy of the entries. Each key plus disp must lie in 1 to
// nkey, and the keys are destroyed. Entries with equal keys may change their relative order: keys
// 2, 1, 1 put the third entry first and leave the second in the middle.
void MCSORTCOLS(const int* nkey, const int* nent, double* valp, int* idxp, int* startp, int* keyp,
                const int* disp)
{
    const Vec1<double> val(valp);
    const Vec1<int> idx(idxp), start(startp), key(keyp);
    const int nk = *nkey;
    const int ne = *nent;
    const int d = *disp;
    const int done = -d;  // key + disp of an entry already in place is 0

    for (int k = 1; k <= nk; ++k) {
        start(k) = 0;
    }
    for (int e = 1; e <= ne; ++e) {
        ++start(key(e) + d);
    }
    // The counts become start positions, which the placing loop then advances as each key's range
    // fills.
    int position = 1;
    for (int k = 1; k <= nk; ++k) {
        const int count = start(k);
        start(k) = position;
        position += count;
    }

    for (int e = 1; e <= ne; ++e) {
        int k = key(e) + d;
        if (k == 0) {
            continue;
        }
        double carriedValue = val(e);
        int carriedIndex = idx(e);
        // Marking the origin of the chain as done is what ends it: the chain stops when it reaches
        // this emptied place.
        key(e) = done;
        for (int step = 1; step <= ne; ++step) {
            // start(k) is the next free place for key k. The entry found there is lifted out and
            // carried on to its own place in the next step.
            const int loc = start(k);
            ++start(k);
            const double liftedValue = val(loc);
            const int liftedIndex = idx(loc);
            const int liftedKey = key(loc);
            val(loc) = carriedValue;
            idx(loc) = carriedIndex;
            key(loc) = done;
            if (liftedKey == done) {
                break;
            }
            carriedValue = liftedValue;
            carriedIndex = liftedIndex;
            k = liftedKey + d;
        }
    }

    // start(k) now points one past the end of key k.
    int first = 1;
    // The end of key k is the start of key k + 1, so moving the values along by one restores the
    // starts, also for keys without entries.
    for (int k = 1; k <= nk; ++k) {
        const int pastEnd = start(k);
        start(k) = first;
        first = pastEnd;
    }
}

// The row lengths must add up to nz. Signs in rowperm and colperm are ignored, so block and
// singularity marks do no harm here. iw1 needs nz places.
void MCPERMUTE(const int* n, int* icnp, double* ap, const int* nz, int* rowlenp, const int* rowpermp,
               const int* colpermp, int* iwp, int* iw1p)
{
    const int nn = *n;
    const int nnz = *nz;
    if (nnz <= 0 || nn <= 0) {
        return;
    }
    const Vec1<int> icn(icnp), rowlen(rowlenp), iw1(iw1p);
    const Vec1<double> a(ap);
    const Vec1<const int> rowperm(rowpermp), colperm(colpermp);
    const Vec1<int> shift(iwp), column(iwp + nn);  // the two columns of iw

    shift(1) = 1;
    // column first holds a copy of the old row lengths, because rowlen is overwritten in the new
    // order. It becomes the column map once the lengths have been used.
    column(1) = rowlen(1);
    for (int i = 2; i <= nn; ++i) {
        shift(i) = shift(i - 1) + rowlen(i - 1);
        column(i) = rowlen(i);
    }
    // Lengths into the new order; shift(r) becomes old start - new start of old row r, and iw1
    // names the old row owning each new position.
    int next = 1;
    for (int i = 1; i <= nn; ++i) {
        const int r = std::abs(rowperm(i));
        const int length = column(r);
        rowlen(i) = length;
        if (length == 0) {
            continue;
        }
        // Rows of lengths 1 and 2 in the order 2, 1 show the sign: row 2 moves from 2 to 1, so
        // shift(2) = 1, and row 1 moves from 1 to 3, so shift(1) = -2.
        shift(r) -= next;
        for (int p = next; p < next + length; ++p) {
            iw1(p) = r;
        }
        next += length;
    }
    for (int i = 1; i <= nn; ++i) {
        column(std::abs(colperm(i))) = i;  // new number of each old column
    }

    for (int p = 1; p <= nnz; ++p) {
        int owner = iw1(p);
        if (owner == 0) {
            continue;
        }
        const int firstColumn = icn(p);
        int current = p;
        // A row that keeps its place needs no copying, only new column numbers.
        if (shift(owner) != 0) {
            const double keptValue = a(p);
            for (int step = 1; step <= nnz; ++step) {
                // source is the old position of the entry that belongs at current. In the example
                // above, position 1 takes from 2, 2 takes from 3, and 3 would take from 1, where
                // the cycle closes with the saved value.
                const int source = current + shift(owner);
                if (source == p) {
                    break;
                }
                a(current) = a(source);
                icn(current) = column(icn(source));
                current = source;
                owner = iw1(current);
                // Zero marks the position as filled, so the outer loop does not start this cycle
                // again.
                iw1(current) = 0;
            }
            a(current) = keptValue;
        }
        icn(current) = column(firstColumn);
    }
}

void MCGROWTH(const int* n, const int* icnp, const double* ap, const int* /*licn*/,
              const int* rowlenp, const int* llenp, double* wp)
{
    const int nn = *n;
    const Vec1<const int> icn(icnp), rowlen(rowlenp), llen(llenp);
    const Vec1<const double> a(ap);
    const Vec1<double> w(wp);

    double lmax = 0.0;
    for (int i = 1; i <= nn; ++i) {
        w(i) = 0.0;
    }
    int start = 1;
    for (int i = 1; i <= nn; ++i) {
        if (rowlen(i) == 0) {
            continue;
        }
        const int end = start + rowlen(i) - 1;
        // Multiplies the largest row sum of absolute L entries by the largest absolute U entry. A
        // row with L entries 0.5 and -0.25, pivot 4 and U entry -3 gives 0.75 * 3 = 2.25.
        double lsum = 0.0;
        for (int j = start; j < start + llen(i); ++j) {
            lsum += std::fabs(a(j));
        }
        lmax = std::max(lmax, lsum);
        // The scan starts one past the pivot, which is left out of both figures.
        for (int j = start + llen(i) + 1; j <= end; ++j) {
            const int c = icn(j);
            w(c) = std::max(w(c), std::fabs(a(j)));
        }
        start = end + 1;
    }
    double umax = 0.0;
    for (int i = 1; i <= nn; ++i) {
        umax = std::max(umax, w(i));
    }
    if (nn >= 1) {
        w(1) = lmax * umax;
    }
}

void MCTRANSVERSAL(const int* n, const int* icn, const int* licn, const int* rowstart,
                   const int* rowlen, int* match, int* ndiag, int* iw)
{
    const int nn = *n;
    // iw must hold four columns of n integers, one for each work array of the search.
    MCTRANSVERSALCORE(n, icn, licn, rowstart, rowlen, match, ndiag, iw, iw + nn, iw + 2 * nn,
                      iw + 3 * nn);
}

void MCTRANSVERSALCORE(const int* n, const int* icnp, const int* /*licn*/, const int* rowstartp,
                       const int* rowlenp, int* matchp, int* ndiag, int* pathprevp, int* cheapp,
                       int* visitedp, int* scanposp)
{
    const int nn = *n;
    const Vec1<const int> icn(icnp), rowstart(rowstartp), rowlen(rowlenp);
    const Vec1<int> match(matchp), pathprev(pathprevp), cheap(cheapp), visited(visitedp),
        scanpos(scanposp);

    for (int j = 1; j <= nn; ++j) {
        // cheap(j) is the distance from the row end to the next entry not yet tried, and -1 when
        // none is left. A matched column never becomes free again, so this scan need not go back,
        // even in later passes.
        cheap(j) = rowlen(j) - 1;
        visited(j) = 0;
        match(j) = 0;
    }
    int matched = 0;

    for (int jord = 1; jord <= nn; ++jord) {
        int j = jord;
        pathprev(j) = -1;
        int found = 0;  // position of the free column reached, 0 while none
        for (int k = 1; k <= jord && found == 0 && j != -1; ++k) {
            const int end = rowstart(j) + rowlen(j) - 1;
            // Look-ahead: a column of row j that no row holds yet.
            if (cheap(j) >= 0) {
                for (int ii = end - cheap(j); ii <= end; ++ii) {
                    if (match(icn(ii)) == 0) {
                        found = ii;
                        break;
                    }
                }
                if (found != 0) {
                    break;
                }
                cheap(j) = -1;
            }
            // Depth-first extension through a column not yet visited in this pass, or back.
            scanpos(j) = rowlen(j) - 1;
            bool extended = false;
            for (int kk = 1; kk <= jord && !extended; ++kk) {
                const int rowEnd = rowstart(j) + rowlen(j) - 1;
                if (scanpos(j) >= 0) {
                    for (int ii = rowEnd - scanpos(j); ii <= rowEnd; ++ii) {
                        const int c = icn(ii);
                        // Visits are stamped with the pass number, so the array needs no clearing
                        // between passes.
                        if (visited(c) == jord) {
                            continue;
                        }
                        const int from = j;
                        // The look-ahead has already shown that row j has no free column, so c is
                        // held by some row and match(c) is not 0.
                        j = match(c);
                        visited(c) = jord;
                        pathprev(j) = from;
                        // Stores where to resume after column ii, in case the search comes back to
                        // this row.
                        scanpos(from) = rowEnd - ii - 1;
                        extended = true;
                        break;
                    }
                }
                if (!extended) {
                    // A dead end returns to the previous row of the path, whose scan continues
                    // from its saved scanpos.
                    j = pathprev(j);
                    if (j == -1) {
                        break;  // row jord stays unmatched
                    }
                }
            }
            if (!extended) {
                j = -1;
            }
        }
        if (found == 0) {
            continue;
        }
        const int end = rowstart(j) + rowlen(j) - 1;
        match(icn(found)) = j;
        cheap(j) = end - found - 1;
        ++matched;
        // Each earlier row of the path takes the column through which the path left it.
        for (int k = 1; k <= jord; ++k) {
            j = pathprev(j);
            if (j == -1) {
                break;
            }
            // Recovers the entry from scanpos = rowEnd - ii - 1. A row at 5 with 3 entries that
            // was left through position 6 has scanpos 0, and 5 + 3 - 0 - 2 = 6.
            const int ii = rowstart(j) + rowlen(j) - scanpos(j) - 2;
            match(icn(ii)) = j;
        }
    }
    *ndiag = matched;

    if (matched == nn) {
        return;
    }
    // Complete the permutation: unmatched rows, in increasing order, to unmatched columns.
    for (int i = 1; i <= nn; ++i) {
        cheap(i) = 0;
    }
    int k = 0;
    for (int c = 1; c <= nn; ++c) {
        if (match(c) == 0) {
            ++k;
            scanpos(k) = c;
        } else {
            cheap(match(c)) = c;
        }
    }
    k = 0;
    for (int r = 1; r <= nn; ++r) {
        if (cheap(r) == 0) {
            ++k;
            match(scanpos(k)) = r;
        }
    }
}

void MCSTRONGCOMP(const int* n, const int* icn, const int* licn, const int* rowstart,
                  const int* rowlen, int* order, int* blockstart, int* nblocks, int* iw)
{
    const int nn = *n;
    MCSTRONGCOMPCORE(n, icn, licn, rowstart, rowlen, order, blockstart, nblocks, iw, iw + nn,
                     iw + 2 * nn);
}

void MCSTRONGCOMPCORE(const int* n, const int* icnp, const int* /*licn*/, const int* rowstartp,
                      const int* rowlenp, int* orderp, int* blockstartp, int* nblocks,
                      int* lowlinkp, int* numberp, int* prevp)
{
    const int nn = *n;
    const Vec1<const int> icn(icnp), rowstart(rowstartp), rowlen(rowlenp);
    const Vec1<int> scan(orderp), stack(blockstartp), lowlink(lowlinkp), number(numberp),
        prev(prevp);
    // The stack and the block list share one array from opposite ends. They cannot collide,
    // because each finished block has taken at least one node off the stack for good.
    const Vec1<int>& blockstart = stack;  // blocks are recorded from the low end

    int completed = 0;
    int blocks = 0;
    for (int j = 1; j <= nn; ++j) {
        number(j) = 0;
        scan(j) = rowlen(j) - 1;
    }
    bool allDone = nn == 0;
    for (int s = 1; s <= nn && !allDone; ++s) {
        if (number(s) != 0) {
            continue;
        }
        int v = s;
        int depth = 1;
        lowlink(v) = 1;
        number(v) = 1;
        stack(nn) = v;  // the stack grows downwards from position nn
        for (int step = 1; step <= 2 * nn - 1; ++step) {
            bool pushed = false;
            if (scan(v) >= 0) {
                const int end = rowstart(v) + rowlen(v) - 1;
                // Resumes behind the last entry that led to a new node, so each entry of a row is
                // examined once.
                for (int ii = end - scan(v); ii <= end; ++ii) {
                    const int w = icn(ii);
                    if (number(w) == 0) {
                        scan(v) = end - ii - 1;
                        prev(w) = v;
                        v = w;
                        ++depth;
                        lowlink(v) = depth;
                        number(v) = depth;
                        stack(nn + 1 - depth) = v;
                        pushed = true;
                        break;
                    }
                    // A finished node has lowlink nn + 1, so it cannot lower this minimum. Nodes
                    // still on the stack can, and that is how a cycle is noticed.
                    lowlink(v) = std::min(lowlink(v), lowlink(w));
                }
                if (pushed) {
                    continue;
                }
                scan(v) = -1;
            }
            if (lowlink(v) >= number(v)) {
                // v is the root of a block: pop it off the stack down to v.
                ++blocks;
                // A block closes after the blocks its rows refer to, so its entries lie in its own
                // or earlier columns, which gives the lower triangular form. If row 1 has columns
                // 1 and 2 and row 2 has column 2, node 2 is numbered first and the order is 2, 1.
                const int firstNumber = completed + 1;
                int sp = nn + 1 - depth;
                for (; sp <= nn; ++sp) {
                    const int w = stack(sp);
                    lowlink(w) = nn + 1;
                    ++completed;
                    // number changes meaning here, from the stack depth to the final position. It
                    // stays nonzero, so the node is not entered again.
                    number(w) = completed;
                    if (w == v) {
                        break;
                    }
                }
                depth = nn - sp;
                blockstart(blocks) = firstNumber;
                if (depth == 0) {
                    allDone = completed == nn;
                    break;
                }
            }
            // Returns to the parent and passes the lowlink up. If a block has just been popped,
            // the value is nn + 1 and changes nothing.
            const int w = v;
            v = prev(v);
            lowlink(v) = std::min(lowlink(v), lowlink(w));
        }
    }
    *nblocks = blocks;
    // order has served as the scan array until now, so it can be filled only after the search, by
    // inverting number.
    for (int i = 1; i <= nn; ++i) {
        scan(number(i)) = i;
    }
}

}  // extern "C"
