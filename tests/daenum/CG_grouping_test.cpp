// Column grouping: the partitions of known patterns checked by a structural-orthogonality test
// of its own, the work-space and index checks, a hand-worked pattern whose groups follow from
// the orderings' tie-breaks, and the helpers' edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "daenum/CG_grouping.h"
#include "daenum/CG_orderings.h"

namespace {

struct Pairs {
    int m = 0;
    int n = 0;
    std::vector<int> rows;  // 1-based
    std::vector<int> cols;
    void add(int r, int c)
    {
        rows.push_back(r);
        cols.push_back(c);
    }
};

Pairs banded(int n, int halfWidth)
{
    Pairs p{n, n, {}, {}};
    for (int r = 1; r <= n; ++r)
        for (int c = std::max(1, r - halfWidth); c <= std::min(n, r + halfWidth); ++c) p.add(r, c);
    return p;
}

struct Result {
    int info = 99;
    int maxgrp = -7;
    int mingrp = -7;
    std::vector<int> ngrp;
};

Result group(Pairs p, int liwa = -1)
{
    Result r;
    const int npairs = static_cast<int>(p.rows.size());
    if (liwa < 0) liwa = std::max(p.m, 6 * p.n);
    r.ngrp.assign(static_cast<std::size_t>(std::max(p.n, 1)), -5);
    std::vector<int> ipntr(static_cast<std::size_t>(p.m + 1)), jpntr(static_cast<std::size_t>(p.n + 1));
    std::vector<int> iwa(static_cast<std::size_t>(std::max(liwa, 1))), bwa(static_cast<std::size_t>(std::max(p.n, 1)));
    p.rows.push_back(0);
    p.cols.push_back(0);
    CGGROUP(&p.m, &p.n, &npairs, p.rows.data(), p.cols.data(), r.ngrp.data(), &r.maxgrp, &r.mingrp,
            &r.info, ipntr.data(), jpntr.data(), iwa.data(), &liwa, bwa.data());
    return r;
}

// The partition is one: every column in 1..maxgrp, every group used, and no row holds two
// columns of one group; the bound lies between the largest row count and maxgrp.
void expectStructurallyOrthogonal(const Pairs& p, const Result& r)
{
    ASSERT_EQ(r.info, 1);
    std::set<int> used;
    for (int c = 0; c < p.n; ++c) {
        ASSERT_GE(r.ngrp[c], 1) << c;
        ASSERT_LE(r.ngrp[c], r.maxgrp) << c;
        used.insert(r.ngrp[c]);
    }
    EXPECT_EQ(static_cast<int>(used.size()), r.maxgrp);
    std::vector<std::set<int>> columnsOfRow(static_cast<std::size_t>(p.m + 1));
    for (std::size_t k = 0; k < p.rows.size(); ++k) columnsOfRow[p.rows[k]].insert(p.cols[k]);
    std::size_t widest = 0;
    for (const std::set<int>& columns : columnsOfRow) {
        std::set<int> groups;
        for (int c : columns) {
            EXPECT_TRUE(groups.insert(r.ngrp[c - 1]).second) << "column " << c << " shares a row";
        }
        widest = std::max(widest, columns.size());
    }
    EXPECT_GE(r.mingrp, static_cast<int>(widest));
    EXPECT_LE(r.mingrp, r.maxgrp);
}

}  // namespace

TEST(ColumnGrouping, KnownPatternsGetTheirGroupCounts)
{
    struct Case {
        const char* name;
        Pairs pairs;
        int groups;
    };
    Pairs fullRow{8, 8, {}, {}};
    for (int c = 1; c <= 8; ++c) fullRow.add(1, c);
    for (int r = 2; r <= 8; ++r) fullRow.add(r, r);
    Pairs withEmptyColumn{4, 4, {}, {}};
    withEmptyColumn.add(1, 1);
    withEmptyColumn.add(1, 2);
    withEmptyColumn.add(2, 2);
    withEmptyColumn.add(4, 4);
    Pairs tridiagonalTwice = banded(1000, 1);
    const Pairs copy = tridiagonalTwice;
    for (std::size_t k = 0; k < copy.rows.size(); ++k) tridiagonalTwice.add(copy.rows[k], copy.cols[k]);
    const std::vector<Case> cases = {
        {"diagonal", banded(7, 0), 1},
        {"tridiagonal with every pair twice", tridiagonalTwice, 3},
        {"tridiagonal n=1000", banded(1000, 1), 3},
        {"pentadiagonal n=1000", banded(1000, 2), 5},
        {"one full row", fullRow, 8},
        {"column 3 without entries", withEmptyColumn, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = group(c.pairs);
        EXPECT_EQ(r.maxgrp, c.groups);
        expectStructurallyOrthogonal(c.pairs, r);
    }
    EXPECT_EQ(group(withEmptyColumn).ngrp[2], 1);
    // A diagonal meets its bound with the first ordering.
    EXPECT_EQ(group(banded(7, 0)).mingrp, 1);
}

TEST(ColumnGrouping, RandomPatternsArePartitioned)
{
    std::mt19937 random(20261227);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        const int m = 30 + trial;
        const int n = 40 - trial;
        Pairs p{m, n, {}, {}};
        std::uniform_int_distribution<int> row(1, m), col(1, n);
        for (int k = 0; k < 4 * n; ++k) p.add(row(random), col(random));
        const Result once = group(p);
        expectStructurallyOrthogonal(p, once);

        // Every pair twice, the copies in another order: still a partition of the pattern.
        Pairs twice = p;
        for (std::size_t k = p.rows.size(); k-- > 0;) twice.add(p.rows[k], p.cols[k]);
        expectStructurallyOrthogonal(p, group(twice));
    }
}

TEST(ColumnGrouping, RefusesTooLittleWorkAndIndicesOutOfRangeLeavingTheOutputs)
{
    struct Case {
        const char* name;
        Pairs pairs;
        int liwa;
        int info;
    };
    Pairs badFirstRow = banded(5, 1);
    badFirstRow.rows[0] = 0;
    Pairs badThirdColumn = banded(5, 1);
    badThirdColumn.cols[2] = 6;
    const std::vector<Case> cases = {
        {"LIWA = 6N - 1", banded(5, 1), 29, 0},
        {"LIWA = 6N", banded(5, 1), 30, 1},
        {"no pairs", Pairs{5, 5, {}, {}}, 30, 0},
        {"INDROW(1) = 0", badFirstRow, 30, -1},
        {"INDCOL(3) = N + 1", badThirdColumn, 30, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = group(c.pairs, c.liwa);
        EXPECT_EQ(r.info, c.info);
        if (c.info != 1) {
            EXPECT_EQ(r.maxgrp, -7);
            EXPECT_EQ(r.mingrp, -7);
            EXPECT_EQ(r.ngrp, std::vector<int>(5, -5));
        }
    }
}

TEST(ColumnGrouping, HandWorkedPatternsFollowTheTieBreaks)
{
    // A star: column 1 shares a row with each of 2, 3 and 4. Smallest-last places 4, then 3
    // (the heads of the degree-1 list, highest first), then 1 (its degree has fallen to 1 and
    // it heads that list), then 2; the colouring in the order 2, 1, 3, 4 gives 2 group 1 and
    // so column 1 group 2; the bound 2 (the row width, and the clique met with two columns
    // left) is met, so the other orderings are not tried.
    Pairs star{3, 4, {}, {}};
    for (int c = 2; c <= 4; ++c) {
        star.add(c - 1, 1);
        star.add(c - 1, c);
    }
    Result r = group(star);
    EXPECT_EQ(r.ngrp, (std::vector<int>{2, 1, 1, 1}));
    EXPECT_EQ(r.maxgrp, 2);
    EXPECT_EQ(r.mingrp, 2);

    // A path 1-2-3-4 (rows {1,2}, {2,3}, {3,4}, {4}): smallest-last places 4, 3, 2, 1 from the
    // end, the colouring in the order 1, 2, 3, 4 alternates.
    Pairs path{4, 4, {}, {}};
    for (int r2 = 1; r2 <= 3; ++r2) {
        path.add(r2, r2);
        path.add(r2, r2 + 1);
    }
    path.add(4, 4);
    r = group(path);
    EXPECT_EQ(r.ngrp, (std::vector<int>{1, 2, 1, 2}));
}

TEST(ColumnGroupingHelpers, BucketSortDegreesAndOrderingsAtTheirEdges)
{
    const int n = 5;
    const int nmax = 3;
    {
        SCOPED_TRACE("bucket sort of equal keys");
        const std::vector<int> keys(n, 2);
        for (int dir : {1, -1}) {
            std::vector<int> sorted(n, 0), head(nmax + 1), link(n);
            CGBUCKETSORT(&n, &nmax, keys.data(), &dir, sorted.data(), head.data(), link.data());
            EXPECT_EQ(sorted, (std::vector<int>{5, 4, 3, 2, 1}));
        }
        const int none = 0;
        std::vector<int> sorted(n, -1), head(nmax + 1), link(n);
        CGBUCKETSORT(&n, &nmax, keys.data(), &none, sorted.data(), head.data(), link.data());
        EXPECT_EQ(sorted, std::vector<int>(n, -1));
        EXPECT_EQ(head[2], 5);
        EXPECT_EQ(link, (std::vector<int>{0, 1, 2, 3, 4}));
    }
    {
        SCOPED_TRACE("bucket sort by value");
        const std::vector<int> keys = {3, 0, 3, 1, 0};
        const int up = 1;
        const int down = -1;
        std::vector<int> sorted(n), head(nmax + 1), link(n);
        CGBUCKETSORT(&n, &nmax, keys.data(), &up, sorted.data(), head.data(), link.data());
        EXPECT_EQ(sorted, (std::vector<int>{5, 2, 4, 3, 1}));
        CGBUCKETSORT(&n, &nmax, keys.data(), &down, sorted.data(), head.data(), link.data());
        EXPECT_EQ(sorted, (std::vector<int>{3, 1, 4, 5, 2}));
    }
    {
        SCOPED_TRACE("sort of pairs already in column order");
        std::vector<int> rows = {2, 1, 3, 1}, cols = {1, 1, 2, 3}, jpntr(4), iwa(3);
        const int m = 3;
        const int npairs = 4;
        CGSORTBYCOL(&m, &npairs, rows.data(), cols.data(), jpntr.data(), iwa.data());
        EXPECT_EQ(rows, (std::vector<int>{2, 1, 3, 1}));
        EXPECT_EQ(cols, (std::vector<int>{1, 1, 2, 3}));
        EXPECT_EQ(jpntr, (std::vector<int>{1, 3, 4, 5}));
    }

    // Degrees and orderings of a diagonal and of a pattern with one full row.
    const auto lists = [](Pairs p, std::vector<int>& indrow, std::vector<int>& jpntr,
                          std::vector<int>& indcol, std::vector<int>& ipntr) {
        const int npairs = static_cast<int>(p.rows.size());
        std::vector<int> iwa(static_cast<std::size_t>(std::max(p.m, p.n)));
        jpntr.assign(static_cast<std::size_t>(p.n + 1), 0);
        ipntr.assign(static_cast<std::size_t>(p.m + 1), 0);
        CGSORTBYCOL(&p.n, &npairs, p.rows.data(), p.cols.data(), jpntr.data(), iwa.data());
        indrow = p.rows;
        indcol.assign(p.rows.size(), 0);
        CGROWSTRUCT(&p.m, &p.n, indrow.data(), jpntr.data(), indcol.data(), ipntr.data(), iwa.data());
    };
    std::vector<int> indrow, jpntr, indcol, ipntr;
    std::vector<int> deg(n), iwa(n), bwa(n), list(n), heads(n), prevs(n), nexts(n), adj(n);
    int clique = -1;
    lists(banded(n, 0), indrow, jpntr, indcol, ipntr);
    CGDEGREES(&n, indrow.data(), jpntr.data(), indcol.data(), ipntr.data(), deg.data(), iwa.data(),
              bwa.data());
    EXPECT_EQ(deg, std::vector<int>(n, 0));
    CGSMALLESTLAST(&n, indrow.data(), jpntr.data(), indcol.data(), ipntr.data(), deg.data(),
                   list.data(), &clique, heads.data(), prevs.data(), nexts.data(), adj.data(),
                   bwa.data());
    // Column 5 is placed first, at position 5, and column 1 last, at position 1; the clique is
    // found when one column is left.
    EXPECT_EQ(list, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(clique, 1);
    // maxlst = 5 / 5 = 1: one column examined per step, the head of the incidence-0 list, which
    // starts with the last column of the degree order (all degrees 0: decreasing index).
    const int m = n;
    CGINCIDENCEORDER(&m, &n, indrow.data(), jpntr.data(), indcol.data(), ipntr.data(), deg.data(),
                     list.data(), &clique, heads.data(), prevs.data(), nexts.data(), adj.data(),
                     bwa.data());
    EXPECT_EQ(list, (std::vector<int>{5, 4, 3, 2, 1}));
    EXPECT_EQ(clique, 1);

    Pairs fullRow{n, n, {}, {}};
    for (int c = 1; c <= n; ++c) fullRow.add(1, c);
    lists(fullRow, indrow, jpntr, indcol, ipntr);
    CGDEGREES(&n, indrow.data(), jpntr.data(), indcol.data(), ipntr.data(), deg.data(), iwa.data(),
              bwa.data());
    EXPECT_EQ(deg, std::vector<int>(n, n - 1));
    CGSMALLESTLAST(&n, indrow.data(), jpntr.data(), indcol.data(), ipntr.data(), deg.data(),
                   list.data(), &clique, heads.data(), prevs.data(), nexts.data(), adj.data(),
                   bwa.data());
    EXPECT_EQ(clique, n);

    // One column.
    const int one = 1;
    Pairs single{1, 1, {1}, {1}};
    lists(single, indrow, jpntr, indcol, ipntr);
    std::vector<int> d1(1, 0), l1(1, 0), w1(1), w2(1), w3(1), w4(1), b1(1);
    CGSMALLESTLAST(&one, indrow.data(), jpntr.data(), indcol.data(), ipntr.data(), d1.data(),
                   l1.data(), &clique, w1.data(), w2.data(), w3.data(), w4.data(), b1.data());
    EXPECT_EQ(l1[0], 1);
    l1[0] = 0;
    CGINCIDENCEORDER(&one, &one, indrow.data(), jpntr.data(), indcol.data(), ipntr.data(),
                     d1.data(), l1.data(), &clique, w1.data(), w2.data(), w3.data(), w4.data(),
                     b1.data());
    EXPECT_EQ(l1[0], 1);
}
