// The pattern conversions, degrees and vertex orderings of the column grouping.
#include "daenum/CG_orderings.h"

#include <algorithm>

#include "daenum/DAE_array.h"

using daenum::Vec1;

namespace {

const int kTrue = -1;  // all bits set
const int kFalse = 0;

bool isTrue(int logical) { return (logical & 1) != 0; }

// The degree or incidence lists of the two orderings: doubly linked lists of columns, one per
// value, with HEADS(v) the first column of list v (0: empty), PREVS and NEXTS the neighbours in
// the list (0: none).
class ColumnLists {
public:
    ColumnLists(int* heads, int* prevs, int* nexts) : head_(heads), prev_(prevs), next_(nexts) {}

    int head(int v) const { return head_[v]; }
    int next(int c) const { return next_(c); }
    // Only the heads need resetting, because pushFront writes both links of a column as it enters
    // a list.
    void clear(int n) { std::fill(head_, head_ + n, 0); }

    void pushFront(int v, int c)
    {
        const int first = head_[v];
        head_[v] = c;
        prev_(c) = 0;
        next_(c) = first;
        if (first > 0) prev_(first) = c;
    }

    // Runs in constant time without searching the list, so v must be the list that holds c now.
    // When c is first, head_[v] is redirected, and a wrong v would cut off another list.
    void remove(int v, int c)
    {
        const int before = prev_(c);
        const int after = next_(c);
        if (before == 0) {
            head_[v] = after;
        } else if (before > 0) {
            next_(before) = after;
        }
        if (after > 0) prev_(after) = before;
    }

private:
    int* head_;  // 0-based: value v at head_[v]
    Vec1<int> prev_;
    Vec1<int> next_;
};

// The columns adjacent to column c that are not marked, each marked and recorded in adj(1..);
// returns their number. c itself must be marked by the caller beforehand when it is not to be
// counted.
int markNeighbours(int c, Vec1<const int> indrow, Vec1<const int> jpntr, Vec1<const int> indcol,
                   Vec1<const int> ipntr, Vec1<int> marks, Vec1<int> adj)
{
    // A column sharing several rows with c is counted once, since its mark is set at the first
    // meeting. The marks stay set on return; callers clear them through adj, which costs only the
    // neighbours found instead of a sweep over all columns.
    int count = 0;
    for (int jp = jpntr(c); jp < jpntr(c + 1); ++jp) {
        const int ir = indrow(jp);
        for (int ip = ipntr(ir); ip < ipntr(ir + 1); ++ip) {
            const int ic = indcol(ip);
            if (!isTrue(marks(ic))) {
                marks(ic) = kTrue;
                ++count;
                adj(count) = ic;
            }
        }
    }
    return count;
}

// LIST(k) = the column that received position k, from LIST(c) = position of column c; work is N
// integers.
void invertOrdering(int n, Vec1<int> list, Vec1<int> work)
{
    // LIST must be a permutation of 1..N, or entries of work stay unset. Positions (3, 1, 2)
    // become the order (2, 3, 1): column 2 was placed first, column 3 second, column 1 third.
    for (int c = 1; c <= n; ++c) work(list(c)) = c;
    for (int k = 1; k <= n; ++k) list(k) = work(k);
}

}  // namespace

extern "C" {

void CGBUCKETSORT(const int* N, const int* NMAX, const int* KEYS, const int* DIR, int* SORTED,
                  int* HEAD, int* LINK)
{
    const int n = *N;
    Vec1<const int> keys(KEYS);
    Vec1<int> sorted(SORTED);
    Vec1<int> link(LINK);
    std::fill(HEAD, HEAD + *NMAX + 1, 0);
    // Inserting at the front is what yields decreasing indices within a value. Keys (1, 0, 1) with
    // NMAX = 1 give bucket 1 = 3, 1 and bucket 0 = 2, so DIR < 0 lists 3, 1, 2.
    for (int k = 1; k <= n; ++k) {
        const int v = keys(k);
        link(k) = HEAD[v];
        HEAD[v] = k;
    }
    if (*DIR == 0) return;
    const int step = *DIR > 0 ? 1 : -1;
    const int first = *DIR > 0 ? 0 : *NMAX;
    const int last = *DIR > 0 ? *NMAX : 0;
    int i = 0;
    for (int v = first;; v += step) {
        for (int k = HEAD[v]; k > 0; k = link(k)) {
            ++i;
            sorted(i) = k;
        }
        // Tested after the bucket is emptied, so the last value is included in either direction
        // and NMAX = 0 still makes one pass.
        if (v == last) break;
    }
}

void CGSORTBYCOL(const int* N, const int* NPAIRS, int* INDROW, int* INDCOL, int* JPNTR, int* IWA)
{
    const int n = *N;
    const int npairs = *NPAIRS;
    Vec1<int> indrow(INDROW);
    Vec1<int> indcol(INDCOL);
    Vec1<int> jpntr(JPNTR);
    Vec1<int> next(IWA);
    // next first counts the pairs of each column, then becomes the next slot to fill in that
    // column's segment.
    for (int j = 1; j <= n; ++j) next(j) = 0;
    for (int k = 1; k <= npairs; ++k) next(indcol(k)) += 1;
    jpntr(1) = 1;
    for (int j = 1; j <= n; ++j) {
        jpntr(j + 1) = jpntr(j) + next(j);
        next(j) = jpntr(j);
    }
    int k = 1;
    while (k <= npairs) {
        const int j = indcol(k);
        if (jpntr(j) <= k && k < jpntr(j + 1)) {
            // The pair already lies in its column's segment. Slots before next(j) were filled by
            // earlier swaps with pairs of column j, so k may jump over them.
            k = std::max(k + 1, next(j));
        } else {
            // k stays put after the swap, because the pair brought in from slot l has yet to be
            // tested. Columns (2, 1, 2) have segments starting at 1 and 2: the first pair swaps
            // with slot 2, giving (1, 2, 2), and nothing moves afterwards.
            const int l = next(j);
            next(j) += 1;
            std::swap(indrow(k), indrow(l));
            std::swap(indcol(k), indcol(l));
        }
    }
}

void CGROWSTRUCT(const int* M, const int* N, const int* INDROW, const int* JPNTR, int* INDCOL,
                 int* IPNTR, int* IWA)
{
    const int m = *M;
    const int n = *N;
    Vec1<const int> indrow(INDROW);
    Vec1<const int> jpntr(JPNTR);
    Vec1<int> indcol(INDCOL);
    Vec1<int> ipntr(IPNTR);
    Vec1<int> next(IWA);
    for (int i = 1; i <= m; ++i) next(i) = 0;
    // The number of entries comes from JPNTR, not from a pair count, so entries that CGGROUP has
    // dropped as repeats are left out.
    for (int jp = 1; jp < jpntr(n + 1); ++jp) next(indrow(jp)) += 1;
    ipntr(1) = 1;
    for (int i = 1; i <= m; ++i) {
        ipntr(i + 1) = ipntr(i) + next(i);
        next(i) = ipntr(i);
    }
    // Visiting the columns in ascending order is what makes each row's list ascending. INDCOL is
    // only written here, so its former contents may be lost.
    for (int j = 1; j <= n; ++j) {
        for (int jp = jpntr(j); jp < jpntr(j + 1); ++jp) {
            const int ir = indrow(jp);
            indcol(next(ir)) = j;
            next(ir) += 1;
        }
    }
}

void CGDEGREES(const int* N, const int* INDROW, const int* JPNTR, const int* INDCOL,
               const int* IPNTR, int* DEG, int* IWA, int* BWA)
{
    const int n = *N;
    Vec1<int> deg(DEG);
    Vec1<int> recorded(IWA);
    Vec1<int> marks(BWA);
    for (int j = 1; j <= n; ++j) {
        deg(j) = 0;
        marks(j) = kFalse;
    }
    // The mark of j is never cleared, so later columns skip it and each edge is counted once, for
    // both ends. Column 1 needs no turn of its own: it stays unmarked, and its edges are found
    // from the other end.
    for (int j = 2; j <= n; ++j) {
        marks(j) = kTrue;
        const int count = markNeighbours(j, Vec1<const int>(INDROW), Vec1<const int>(JPNTR),
                                         Vec1<const int>(INDCOL), Vec1<const int>(IPNTR), marks,
                                         recorded);
        for (int k = 1; k <= count; ++k) {
            const int c = recorded(k);
            deg(c) += 1;
            marks(c) = kFalse;
        }
        deg(j) += count;
    }
}

void CGSMALLESTLAST(const int* N, const int* INDROW, const int* JPNTR, const int* INDCOL,
                    const int* IPNTR, const int* DEG, int* LIST, int* CLIQUE, int* HEADS,
                    int* PREVS, int* NEXTS, int* ADJ, int* BWA)
{
    const int n = *N;
    Vec1<const int> deg(DEG);
    Vec1<int> list(LIST);
    Vec1<int> adj(ADJ);
    Vec1<int> marks(BWA);
    ColumnLists lists(HEADS, PREVS, NEXTS);

    int mindeg = n;
    lists.clear(n);
    for (int j = 1; j <= n; ++j) {
        marks(j) = kFalse;
        list(j) = deg(j);  // the current degree while j is unplaced
        mindeg = std::min(mindeg, deg(j));
    }
    for (int j = 1; j <= n; ++j) lists.pushFront(deg(j), j);
    *CLIQUE = 0;
    int numord = n;
    // If even the least degree is N-1, all columns are mutually adjacent and the whole graph is a
    // clique.
    if (mindeg + 1 == numord) *CLIQUE = numord;

    for (;;) {
        while (lists.head(mindeg) == 0) ++mindeg;
        const int jcol = lists.head(mindeg);
        // From here on list(jcol) is a position, no longer a degree. Its mark, set below and never
        // cleared, keeps later steps from finding the column and lowering that position.
        list(jcol) = numord;
        --numord;
        if (numord == 0) break;
        lists.remove(mindeg, jcol);

        marks(jcol) = kTrue;
        const int count = markNeighbours(jcol, Vec1<const int>(INDROW), Vec1<const int>(JPNTR),
                                         Vec1<const int>(INDCOL), Vec1<const int>(IPNTR), marks,
                                         adj);
        for (int k = 1; k <= count; ++k) {
            const int c = adj(k);
            const int d = list(c);
            list(c) = d - 1;
            // A neighbour can fall below the current minimum, so mindeg must follow it down; the
            // search at the top of the loop only moves upwards.
            mindeg = std::min(mindeg, d - 1);
            lists.remove(d, c);
            lists.pushFront(d - 1, c);
            marks(c) = kFalse;
        }
        // numord columns remain, and mindeg never exceeds their true least degree, so equality
        // proves them mutually adjacent. The first hit is kept because numord only shrinks. On the
        // path 1-2-3, column 3 is placed last, columns 1 and 2 remain with degree 1, and CLIQUE
        // becomes 2.
        if (mindeg + 1 == numord && *CLIQUE == 0) *CLIQUE = numord;
    }
    // The linked lists are finished with, so PREVS can serve as work.
    invertOrdering(n, list, Vec1<int>(PREVS));
}

void CGINCIDENCEORDER(const int* M, const int* N, const int* INDROW, const int* JPNTR,
                      const int* INDCOL, const int* IPNTR, const int* DEG, int* LIST, int* CLIQUE,
                      int* HEADS, int* PREVS, int* NEXTS, int* ADJ, int* BWA)
{
    const int m = *M;
    const int n = *N;
    Vec1<const int> deg(DEG);
    Vec1<const int> ipntr(IPNTR);
    Vec1<int> list(LIST);
    Vec1<int> adj(ADJ);
    Vec1<int> marks(BWA);
    Vec1<int> prevs(PREVS);
    Vec1<int> nexts(NEXTS);

    // The columns by decreasing degree (ADJ), with PREVS and NEXTS as the buckets' work.
    const int nmax = n - 1;
    const int down = -1;
    CGBUCKETSORT(N, &nmax, DEG, &down, ADJ, PREVS, NEXTS);
    // All columns start in the incidence-0 list, in that order.
    for (int k = 1; k <= n; ++k) {
        HEADS[k - 1] = 0;
        // While a column is unplaced, list holds its incidence negated; a positive value is its
        // final position.
        list(k) = 0;
        marks(k) = kFalse;
    }
    // The chain is linked by hand to keep the decreasing-degree order; pushing the columns to the
    // front one by one would reverse it.
    for (int k = 1; k <= n; ++k) {
        const int c = adj(k);
        prevs(c) = k > 1 ? adj(k - 1) : 0;
        nexts(c) = k < n ? adj(k + 1) : 0;
    }
    HEADS[0] = adj(1);
    ColumnLists lists(HEADS, PREVS, NEXTS);

    long long squares = 0;
    for (int ir = 1; ir <= m; ++ir) {
        const long long count = ipntr(ir + 1) - ipntr(ir);
        squares += count * count;
    }
    // Bounds each search so that all N together examine at most max(N, squares) candidates. Row
    // counts 3 and 1 with N = 3 give 10 / 3 = 3. The floor of 1 ensures that the head is examined.
    const long long maxlst = std::max(1LL, squares / n);

    int maxinc = 0;
    int ncomp = 0;
    *CLIQUE = 0;
    for (int numord = 1; numord <= n; ++numord) {
        int candidate = lists.head(maxinc);
        int jcol = candidate;
        int weight = -1;
        for (long long examined = 0; examined < maxlst && candidate > 0; ++examined) {
            // The strict comparison keeps the earliest candidate among equal degrees.
            if (deg(candidate) > weight) {
                weight = deg(candidate);
                jcol = candidate;
            }
            candidate = lists.next(candidate);
        }
        list(jcol) = numord;

        lists.remove(maxinc, jcol);
        // With maxinc 0 no unplaced column touches a placed one, so a new connected component
        // begins and its count restarts.
        ncomp = maxinc == 0 ? 1 : ncomp + 1;
        // Equality means jcol is adjacent to every column placed before it in this component. Each
        // of those was chosen with the largest incidence at its turn, hence at least that of jcol,
        // so they too were adjacent to all their predecessors and the ncomp columns form a clique.
        if (ncomp == maxinc + 1) *CLIQUE = std::max(*CLIQUE, ncomp);
        while (maxinc >= 0 && lists.head(maxinc) == 0) --maxinc;

        marks(jcol) = kTrue;
        const int count = markNeighbours(jcol, Vec1<const int>(INDROW), Vec1<const int>(JPNTR),
                                         Vec1<const int>(INDCOL), ipntr, marks, adj);
        for (int k = 1; k <= count; ++k) {
            const int c = adj(k);
            // Placed columns are unmarked in this routine and do turn up as neighbours; the sign
            // of list filters them out.
            if (list(c) <= 0) {
                // For list(c) = -2 the new incidence is 3: list(c) becomes -3 and c moves from
                // list 2 to the front of list 3.
                const int incidence = -list(c) + 1;
                list(c) = -incidence;
                maxinc = std::max(maxinc, incidence);
                lists.remove(incidence - 1, c);
                lists.pushFront(incidence, c);
            }
            marks(c) = kFalse;
        }
        marks(jcol) = kFalse;
    }
    invertOrdering(n, list, prevs);
}

}  // extern "C"
