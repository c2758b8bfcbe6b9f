// The helpers of the sparse LU package: sort by key, permutation of a row-stored matrix, growth
// estimate, maximum transversal and strong components (the last two against SuiteSparse's BTF).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <btf.h>

#include "daenum/MA28_orderings.h"

namespace {

// A pattern stored by rows, 1-based, no repeated column within a row.
struct RowPattern {
    int n = 0;
    std::vector<int> start;  // start[i - 1]: first position of row i
    std::vector<int> length;
    std::vector<int> icn;
};

// The same arguments give the same pattern again. The first emptyRows rows get no entries, not
// even on the diagonal, and share their start with the row that follows: lengths 0, 0, 3 give
// starts 1, 1, 1.
RowPattern randomPattern(int n, double density, unsigned seed, bool fullDiagonal, int emptyRows = 0)
{
    std::mt19937 gen(seed);
    std::bernoulli_distribution entry(density);
    RowPattern p;
    p.n = n;
    for (int i = 1; i <= n; ++i) {
        p.start.push_back(static_cast<int>(p.icn.size()) + 1);
        std::vector<int> cols;
        if (i > emptyRows) {
            for (int j = 1; j <= n; ++j) {
                if ((fullDiagonal && i == j) || entry(gen)) cols.push_back(j);
            }
        }
        // Columns within a row are left unsorted, so the routines under test can't lean on an
        // ascending order.
        std::shuffle(cols.begin(), cols.end(), gen);
        p.icn.insert(p.icn.end(), cols.begin(), cols.end());
        p.length.push_back(static_cast<int>(cols.size()));
    }
    if (p.icn.empty()) p.icn.push_back(0);  // keep data() valid
    return p;
}

// The pattern as BTF wants it: compressed columns of the transpose (0-based), which has the
// same structural rank and the same strong components.
struct Compressed {
    std::vector<int> ap, ai;
};

// Rows {2, 1} and {2} become ap = {0, 2, 3} and ai = {1, 0, 1}. Each row is handed over as a
// column, which is why no sorting or real transposing is needed.
Compressed forBtf(const RowPattern& p)
{
    Compressed c;
    c.ap.push_back(0);
    for (int i = 1; i <= p.n; ++i) {
        for (int k = 0; k < p.length[i - 1]; ++k) c.ai.push_back(p.icn[p.start[i - 1] - 1 + k] - 1);
        c.ap.push_back(static_cast<int>(c.ai.size()));
    }
    if (c.ai.empty()) c.ai.push_back(0);
    return c;
}

// The limit of 0.0 tells BTF to search without a work bound, so the returned count is the true
// structural rank and not a lower estimate. BTF needs 5n integers of workspace here.
int btfRank(const RowPattern& p)
{
    Compressed c = forBtf(p);
    std::vector<int> match(static_cast<std::size_t>(p.n)), work(static_cast<std::size_t>(5 * p.n));
    double done = 0.0;
    return btf_maxtrans(p.n, p.n, c.ap.data(), c.ai.data(), 0.0, &done, match.data(), work.data());
}

// Returns the block sizes in ascending order. Two correct methods may number independent blocks
// differently, so only the sorted sizes can be compared. The null argument means no column
// permutation, and r holds n + 1 bounds, so r[b + 1] exists for the last block too.
std::vector<int> btfBlockOrders(const RowPattern& p)
{
    Compressed c = forBtf(p);
    std::vector<int> perm(static_cast<std::size_t>(p.n)), r(static_cast<std::size_t>(p.n + 1)),
        work(static_cast<std::size_t>(4 * p.n));
    const int blocks = btf_strongcomp(p.n, c.ap.data(), c.ai.data(), nullptr, perm.data(), r.data(), work.data());
    std::vector<int> orders;
    for (int b = 0; b < blocks; ++b) orders.push_back(r[b + 1] - r[b]);
    std::sort(orders.begin(), orders.end());
    return orders;
}

bool hasEntry(const RowPattern& p, int row, int col)
{
    for (int k = 0; k < p.length[row - 1]; ++k) {
        if (p.icn[p.start[row - 1] - 1 + k] == col) return true;
    }
    return false;
}

// match[c - 1] is the row to put at position c so that column c gets its diagonal entry; ndiag
// counts the positions where such an entry really exists.
struct Transversal {
    std::vector<int> match;
    int ndiag = 0;
};

// The workspace is four integers per row. For an empty pattern licn is 1 because of the padding
// element, while the row lengths still say there is nothing to read.
Transversal transversal(const RowPattern& p)
{
    Transversal t;
    t.match.assign(static_cast<std::size_t>(p.n), 0);
    std::vector<int> iw(static_cast<std::size_t>(4 * p.n));
    const int licn = static_cast<int>(p.icn.size());
    MCTRANSVERSAL(&p.n, p.icn.data(), &licn, p.start.data(), p.length.data(), t.match.data(), &t.ndiag, iw.data());
    return t;
}

TEST(SortByKey, GroupsEntriesByKeyAndConsumesTheKeys)
{
    std::mt19937 gen(3);
    // The routine adds disp to each stored key, so the keys are stored lowered by it: with disp 5,
    // key 7 is stored as 2. The multiset keeps the true key.
    for (int disp : {0, 5}) {
        SCOPED_TRACE(disp);
        const int nkey = 40;
        const int nent = 500;
        std::uniform_int_distribution<int> key(1, nkey);
        std::vector<int> keys(nent), idx(nent), start(nkey);
        std::vector<double> val(nent);
        std::multiset<std::pair<int, int>> before;  // (key, idx)
        for (int e = 0; e < nent; ++e) {
            keys[e] = key(gen) - disp;
            idx[e] = e + 1;
            val[e] = 0.5 * (e + 1);
            before.insert({keys[e] + disp, idx[e]});
        }
        MCSORTCOLS(&nkey, &nent, val.data(), idx.data(), start.data(), keys.data(), &disp);
        std::multiset<std::pair<int, int>> after;
        for (int k = 1; k <= nkey; ++k) {
            // start has nkey elements and no closing bound, so the last group ends at nent + 1. A
            // key without entries has the same start as the next one, and its loop doesn't run.
            const int end = k < nkey ? start[k] : nent + 1;
            for (int pos = start[k - 1]; pos < end; ++pos) {
                after.insert({k, idx[pos - 1]});
                EXPECT_EQ(val[pos - 1], 0.5 * idx[pos - 1]);  // value travels with its index
            }
        }
        EXPECT_EQ(after, before);
        // A consumed key is left at zero after displacement, so the stored value is 0 or -5.
        for (int k : keys) EXPECT_EQ(k, -disp);
    }
}

TEST(SortByKey, EntriesAlreadyInKeyOrderStayWhereTheyAre)
{
    const int nkey = 4;
    const int nent = 6;
    const int disp = 0;
    std::vector<int> keys = {1, 1, 2, 3, 3, 4};
    std::vector<int> idx = {11, 12, 13, 14, 15, 16};
    std::vector<double> val = {1, 2, 3, 4, 5, 6};
    std::vector<int> start(nkey);
    MCSORTCOLS(&nkey, &nent, val.data(), idx.data(), start.data(), keys.data(), &disp);
    EXPECT_EQ(idx, (std::vector<int>{11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(val, (std::vector<double>{1, 2, 3, 4, 5, 6}));
    // Key 1 fills positions 1 and 2, key 2 position 3, key 3 positions 4 and 5, and key 4 position
    // 6.
    EXPECT_EQ(start, (std::vector<int>{1, 3, 4, 6}));
}

TEST(PermuteRows, MatchesAStraightforwardRebuild)
{
    std::mt19937 gen(21);
    for (int trial = 0; trial < 30; ++trial) {
        SCOPED_TRACE(trial);
        const int n = 1 + trial % 13;
        RowPattern p = randomPattern(n, 0.4, static_cast<unsigned>(trial), false);
        const int nz = static_cast<int>(std::accumulate(p.length.begin(), p.length.end(), 0));
        if (nz == 0) continue;
        std::vector<double> a(static_cast<std::size_t>(nz));
        // Each value is different, so a value that parts from its column index shows up in the
        // comparison.
        for (int k = 0; k < nz; ++k) a[k] = k + 1.0;
        std::vector<int> rowperm(n), colperm(n);
        std::iota(rowperm.begin(), rowperm.end(), 1);
        std::iota(colperm.begin(), colperm.end(), 1);
        std::shuffle(rowperm.begin(), rowperm.end(), gen);
        std::shuffle(colperm.begin(), colperm.end(), gen);
        for (int& r : rowperm) if (gen() % 3 == 0) r = -r;  // flags are ignored
        for (int& c : colperm) if (gen() % 3 == 0) c = -c;
        std::vector<int> newCol(static_cast<std::size_t>(n + 1));
        // colperm lists the old column for each new position, and this is its inverse: {3, -1, 2}
        // gives newCol[3] = 1, newCol[1] = 2 and newCol[2] = 3.
        for (int i = 1; i <= n; ++i) newCol[std::abs(colperm[i - 1])] = i;
        std::vector<int> expectedIcn, expectedLen;
        std::vector<double> expectedA;
        // Rows are laid out in their new order, while the entries inside a row keep their sequence
        // and only get new column numbers. This has to be built before the call, which overwrites
        // the values in place.
        for (int i = 1; i <= n; ++i) {
            const int r = std::abs(rowperm[i - 1]);
            expectedLen.push_back(p.length[r - 1]);
            for (int k = 0; k < p.length[r - 1]; ++k) {
                const int pos = p.start[r - 1] - 1 + k;
                expectedIcn.push_back(newCol[p.icn[pos]]);
                expectedA.push_back(a[pos]);
            }
        }
        std::vector<int> icn(p.icn.begin(), p.icn.begin() + nz), rowlen = p.length;
        std::vector<int> iw(static_cast<std::size_t>(2 * n)), iw1(static_cast<std::size_t>(nz));
        MCPERMUTE(&n, icn.data(), a.data(), &nz, rowlen.data(), rowperm.data(), colperm.data(), iw.data(), iw1.data());
        EXPECT_EQ(rowlen, expectedLen);
        EXPECT_EQ(icn, expectedIcn);
        EXPECT_EQ(a, expectedA);
    }
}

TEST(PermuteRows, IdentityAndEmptyCallsChangeNothing)
{
    int n = 3;
    int nz = 4;
    std::vector<int> icn = {3, 1, 2, 3}, rowlen = {2, 1, 1}, perm = {1, 2, 3};
    std::vector<double> a = {1, 2, 3, 4};
    std::vector<int> iw(6), iw1(4);
    MCPERMUTE(&n, icn.data(), a.data(), &nz, rowlen.data(), perm.data(), perm.data(), iw.data(), iw1.data());
    EXPECT_EQ(icn, (std::vector<int>{3, 1, 2, 3}));
    EXPECT_EQ(a, (std::vector<double>{1, 2, 3, 4}));
    // A reversal would change both icn and rowlen if it were carried out, so unchanged arrays show
    // that the call returned early for n or nz of zero or below.
    const std::vector<int> reversed = {3, 2, 1};
    for (auto [nn, nnz] : {std::pair<int, int>{0, 4}, {3, 0}, {-1, 4}}) {
        MCPERMUTE(&nn, icn.data(), a.data(), &nnz, rowlen.data(), reversed.data(), reversed.data(), iw.data(),
                  iw1.data());
        EXPECT_EQ(icn, (std::vector<int>{3, 1, 2, 3}));
        EXPECT_EQ(rowlen, (std::vector<int>{2, 1, 1}));
    }
}

TEST(GrowthEstimate, LargestLRowSumTimesLargestOffDiagonalU)
{
    // Row 1: pivot 10, U (col 3) -2.  Row 2: L (col 1) 0.5, pivot -7, U (col 3) 4.
    // Row 3: L (cols 1, 2) -0.25 and 3, pivot 100 (a pivot never counts).
    int n = 3;
    // In each row the L entries come first, llen of them, followed by the pivot and then U. The
    // row sums of L are 0.5 and 0.25 + 3 = 3.25, and the largest U entry off the diagonal is 4, so
    // the estimate is 13.
    int licn = 8;
    std::vector<int> icn = {1, 3, 1, 2, 3, 1, 2, 3};
    std::vector<double> a = {10, -2, 0.5, -7, 4, -0.25, 3, 100};
    std::vector<int> rowlen = {2, 3, 3}, llen = {0, 1, 2};
    std::vector<double> w(3);
    MCGROWTH(&n, icn.data(), a.data(), &licn, rowlen.data(), llen.data(), w.data());
    EXPECT_DOUBLE_EQ(w[0], 3.25 * 4.0);

    // Without L entries the pivot must lead its row, hence the new column order 1, 2, 3 of the
    // leading entries. The L row sum is then 0, and so is the product, however large U is.
    std::vector<int> noL = {0, 0, 0};
    std::vector<int> lengths = {2, 3, 3};
    std::vector<double> u(3);
    std::vector<int> icn2 = {1, 3, 2, 3, 1, 3, 1, 2};
    MCGROWTH(&n, icn2.data(), a.data(), &licn, lengths.data(), noL.data(), u.data());
    EXPECT_EQ(u[0], 0.0);
}

TEST(MaximumTransversal, StructuralRankAsBtfFindsIt)
{
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(trial);
        const int n = 1 + (trial * 7) % 90;
        // About half an entry per row, plus up to 2% of the columns on top, leaves many patterns
        // structurally singular. Every fifth trial also empties two rows, which caps the rank at n
        // - 2; trial 0 has n = 1 and so no entries at all.
        const double density = 0.5 / n + 0.02 * (trial % 4);
        const RowPattern p = randomPattern(n, density, 100u + static_cast<unsigned>(trial), false, trial % 5 == 0 ? 2 : 0);
        const Transversal t = transversal(p);
        // Maximum transversals are not unique, but their size is, so BTF can confirm the count and
        // not the match itself. The checks below test the match on its own terms.
        EXPECT_EQ(t.ndiag, btfRank(p));
        // A full permutation, with exactly ndiag of its diagonal positions holding entries.
        std::vector<int> sorted = t.match;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> identity(static_cast<std::size_t>(n));
        std::iota(identity.begin(), identity.end(), 1);
        EXPECT_EQ(sorted, identity);
        int onDiagonal = 0;
        for (int c = 1; c <= n; ++c) onDiagonal += hasEntry(p, t.match[c - 1], c) ? 1 : 0;
        // Equality also covers the filled-up positions: if an unmatched row had an entry in the
        // column it was given, the transversal could have been longer.
        EXPECT_EQ(onDiagonal, t.ndiag);
    }
}

TEST(MaximumTransversal, ChoicesOfTheCheapScanAndTheCompletion)
{
    struct Case {
        const char* name;
        std::vector<std::vector<int>> rows;
        // Indexed by column and holding rows: {2, 3, 1} puts row 2 in column 1, row 3 in column 2
        // and row 1 in column 3. These expectations fix the exact choice, not just the size, so a
        // different but equally long transversal fails.
        std::vector<int> match;
        int ndiag;
    };
    const Case cases[] = {
        // Row 1 takes its first free column (2); row 2 only has column 2, so the path moves row 1
        // on to the next column after where its cheap scan stopped (column 1).
        {"augmenting path", {{2, 1}, {2}}, {1, 2}, 2},
        // The cheap scan of a row resumes after the column it took last time.
        {"scan resumes", {{1, 2, 3}, {1}, {1, 2}}, {2, 3, 1}, 3},
        // Row 2 is empty: the unmatched row goes to the unmatched column.
        {"empty row", {{1, 2}, {}, {1}}, {3, 1, 2}, 2},
        {"all empty", {{}, {}}, {1, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowPattern p;
        p.n = static_cast<int>(c.rows.size());
        for (const auto& row : c.rows) {
            p.start.push_back(static_cast<int>(p.icn.size()) + 1);
            p.icn.insert(p.icn.end(), row.begin(), row.end());
            p.length.push_back(static_cast<int>(row.size()));
        }
        if (p.icn.empty()) p.icn.push_back(0);
        const Transversal t = transversal(p);
        EXPECT_EQ(t.match, c.match);
        EXPECT_EQ(t.ndiag, c.ndiag);
    }
}

// order[k - 1] is the original row and column at position k, and blockstart[b - 1] is the first
// position of block b. There can be as many as n blocks, so both arrays have n elements, but only
// the first nblocks starts are read.
struct Components {
    std::vector<int> order, blockstart;
    int nblocks = 0;
};

Components strongComponents(const RowPattern& p)
{
    Components c;
    c.order.assign(static_cast<std::size_t>(p.n), 0);
    c.blockstart.assign(static_cast<std::size_t>(p.n), 0);
    std::vector<int> iw(static_cast<std::size_t>(3 * p.n));
    const int licn = static_cast<int>(p.icn.size());
    MCSTRONGCOMP(&p.n, p.icn.data(), &licn, p.start.data(), p.length.data(), c.order.data(), c.blockstart.data(),
                 &c.nblocks, iw.data());
    return c;
}

TEST(StrongComponents, BlocksAsBtfFindsThemInLowerTriangularOrder)
{
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(trial);
        const int n = 1 + (trial * 11) % 120;
        // Off the diagonal a row has on average roughly 0.3, 0.7 or 1.1 entries, which varies how
        // far the pattern falls apart into blocks.
        const double density = (0.3 + 0.4 * (trial % 3)) / n;
        const RowPattern p = randomPattern(n, density, 500u + static_cast<unsigned>(trial), true);
        const Components c = strongComponents(p);
        std::vector<int> orders;
        for (int b = 1; b <= c.nblocks; ++b) {
            // There is no start after the last block, so n + 1 closes it.
            const int end = b < c.nblocks ? c.blockstart[b] : n + 1;
            orders.push_back(end - c.blockstart[b - 1]);
        }
        std::sort(orders.begin(), orders.end());
        EXPECT_EQ(orders, btfBlockOrders(p));
        // Every entry (i, j) lies in a block at or below the diagonal block of i.
        std::vector<int> position(static_cast<std::size_t>(n + 1)), blockOf(static_cast<std::size_t>(n + 1));
        // Inverts order, so that an original index leads to its position. blockOf is then indexed
        // by position, and finding the block of row i takes both steps.
        for (int k = 1; k <= n; ++k) position[c.order[k - 1]] = k;
        for (int b = 1; b <= c.nblocks; ++b) {
            const int end = b < c.nblocks ? c.blockstart[b] : n + 1;
            for (int k = c.blockstart[b - 1]; k < end; ++k) blockOf[k] = b;
        }
        for (int i = 1; i <= n; ++i) {
            for (int k = 0; k < p.length[i - 1]; ++k) {
                const int j = p.icn[p.start[i - 1] - 1 + k];
                // Rows and columns share one permutation, so one position table serves both. Equal
                // blocks mean an entry inside a diagonal block; a smaller block for j means one
                // below it.
                EXPECT_GE(blockOf[position[i]], blockOf[position[j]]);
            }
        }
    }
}

TEST(StrongComponents, IrreducibleAndTriangularPatterns)
{
    const int n = 6;
    RowPattern cycle, triangle;
    cycle.n = triangle.n = n;
    for (int i = 1; i <= n; ++i) {
        cycle.start.push_back(static_cast<int>(cycle.icn.size()) + 1);
        cycle.icn.push_back(i);
        // Row i points to i + 1, and row 6 wraps round to 1. That closes the cycle, so each index
        // reaches every other and the whole matrix is one block.
        cycle.icn.push_back(i % n + 1);
        cycle.length.push_back(2);
        triangle.start.push_back(static_cast<int>(triangle.icn.size()) + 1);
        // Row i refers only to columns up to i, so no cycle joins two indices and each block has
        // order 1.
        for (int j = 1; j <= i; ++j) triangle.icn.push_back(j);
        triangle.length.push_back(i);
    }
    const Components one = strongComponents(cycle);
    EXPECT_EQ(one.nblocks, 1);
    EXPECT_EQ(one.blockstart[0], 1);
    const Components many = strongComponents(triangle);
    EXPECT_EQ(many.nblocks, n);
    // Each row has an entry in every earlier column, so the original sequence is the only lower
    // triangular one and the order can be compared exactly.
    EXPECT_EQ(many.order, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

}  // namespace
