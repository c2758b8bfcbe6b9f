// Column grouping: the greedy colouring and the driver that tries it in three orderings.
#include "daenum/CG_grouping.h"

#include <algorithm>

#include "daenum/CG_orderings.h"
#include "daenum/DAE_array.h"

using daenum::Vec1;

namespace {

const int kTrue = -1;  // all bits set
const int kFalse = 0;

bool isTrue(int logical) { return (logical & 1) != 0; }

// Keeps the first occurrence of every row in each column of the column-sorted pairs: INDROW is
// compacted and JPNTR rebuilt; rowSeen is M integers of work, left zero.
void dropRepeatedRows(int n, Vec1<int> indrow, Vec1<int> jpntr, Vec1<int> rowSeen)
{
    int kept = 0;
    for (int j = 1; j <= n; ++j) {
        const int first = jpntr(j);
        const int last = jpntr(j + 1) - 1;
        jpntr(j) = kept + 1;
        for (int jp = first; jp <= last; ++jp) {
            const int ir = indrow(jp);
            if (rowSeen(ir) == 0) {
                ++kept;
                indrow(kept) = ir;
                rowSeen(ir) = 1;
            }
        }
        for (int jp = jpntr(j); jp <= kept; ++jp) rowSeen(indrow(jp)) = 0;
    }
    jpntr(n + 1) = kept + 1;
}

}  // namespace

extern "C" {

void CGSEQUENTIAL(const int* N, const int* INDROW, const int* JPNTR, const int* INDCOL,
                  const int* IPNTR, const int* LIST, int* NGRP, int* MAXGRP, int* IWA, int* BWA)
{
    const int n = *N;
    Vec1<const int> indrow(INDROW);
    Vec1<const int> jpntr(JPNTR);
    Vec1<const int> indcol(INDCOL);
    Vec1<const int> ipntr(IPNTR);
    Vec1<const int> list(LIST);
    Vec1<int> ngrp(NGRP);
    Vec1<int> taken(IWA);
    Vec1<int> used(BWA);
    *MAXGRP = 0;
    if (n < 1) return;
    for (int j = 1; j <= n; ++j) {
        ngrp(j) = n;
        used(j) = kFalse;
    }
    // Uncoloured columns carry group n, which thus stays taken: it is given only when groups
    // 1 .. n-1 are all held by neighbours.
    used(n) = kTrue;
    for (int k = 1; k <= n; ++k) {
        const int c = list(k);
        int count = 0;
        for (int jp = jpntr(c); jp < jpntr(c + 1); ++jp) {
            const int ir = indrow(jp);
            for (int ip = ipntr(ir); ip < ipntr(ir + 1); ++ip) {
                const int g = ngrp(indcol(ip));
                if (!isTrue(used(g))) {
                    used(g) = kTrue;
                    ++count;
                    taken(count) = g;
                }
            }
        }
        int group = n;
        for (int g = 1; g < n; ++g) {
            if (!isTrue(used(g))) {
                group = g;
                break;
            }
        }
        ngrp(c) = group;
        *MAXGRP = std::max(*MAXGRP, group);
        for (int t = 1; t <= count; ++t) used(taken(t)) = kFalse;
    }
}

void CGGROUP(const int* M, const int* N, const int* NPAIRS, int* INDROW, int* INDCOL, int* NGRP,
             int* MAXGRP, int* MINGRP, int* INFO, int* IPNTR, int* JPNTR, int* IWA,
             const int* LIWA, int* BWA)
{
    const int m = *M;
    const int n = *N;
    const int npairs = *NPAIRS;
    *INFO = 0;
    if (m < 1 || n < 1 || npairs < 1) return;
    // 6N in 64 bits: the comparison must not wrap for a huge N.
    if (static_cast<long long>(*LIWA) < std::max<long long>(m, 6LL * n)) return;
    Vec1<int> indrow(INDROW);
    Vec1<int> indcol(INDCOL);
    for (int k = 1; k <= npairs; ++k) {
        if (indrow(k) < 1 || indrow(k) > m || indcol(k) < 1 || indcol(k) > n) {
            *INFO = -k;
            return;
        }
    }
    *INFO = 1;

    // Segments of the work, N integers each.
    int* trial = IWA;             // the trial partition; scratch before
    int* scratch = IWA + n;       // CGSEQUENTIAL's
    int* order2 = IWA + 2 * n;    // the orderings' scratch
    int* order3 = IWA + 3 * n;
    int* ordering = IWA + 4 * n;  // the current vertex ordering
    int* degrees = IWA + 5 * n;

    CGSORTBYCOL(N, NPAIRS, INDROW, INDCOL, JPNTR, IWA);
    Vec1<int> rowSeen(IWA);
    for (int i = 1; i <= m; ++i) rowSeen(i) = 0;
    dropRepeatedRows(n, indrow, Vec1<int>(JPNTR), rowSeen);

    CGROWSTRUCT(M, N, INDROW, JPNTR, INDCOL, IPNTR, IWA);
    Vec1<int> ipntr(IPNTR);
    int lowerBound = 0;
    for (int i = 1; i <= m; ++i) lowerBound = std::max(lowerBound, ipntr(i + 1) - ipntr(i));
    *MINGRP = lowerBound;

    CGDEGREES(N, INDROW, JPNTR, INDCOL, IPNTR, degrees, scratch, BWA);

    int clique = 0;
    CGSMALLESTLAST(N, INDROW, JPNTR, INDCOL, IPNTR, degrees, ordering, &clique, trial, scratch,
                   order2, order3, BWA);
    CGSEQUENTIAL(N, INDROW, JPNTR, INDCOL, IPNTR, ordering, NGRP, MAXGRP, scratch, BWA);
    *MINGRP = std::max(*MINGRP, clique);
    if (*MAXGRP == *MINGRP) return;

    int groups = 0;
    CGINCIDENCEORDER(M, N, INDROW, JPNTR, INDCOL, IPNTR, degrees, ordering, &clique, trial,
                     scratch, order2, order3, BWA);
    CGSEQUENTIAL(N, INDROW, JPNTR, INDCOL, IPNTR, ordering, trial, &groups, scratch, BWA);
    *MINGRP = std::max(*MINGRP, clique);
    if (groups < *MAXGRP) {
        *MAXGRP = groups;
        std::copy(trial, trial + n, NGRP);
        if (*MAXGRP == *MINGRP) return;
    }

    const int nmax = n - 1;
    const int down = -1;
    CGBUCKETSORT(N, &nmax, degrees, &down, ordering, order2, scratch);
    CGSEQUENTIAL(N, INDROW, JPNTR, INDCOL, IPNTR, ordering, trial, &groups, scratch, BWA);
    if (groups < *MAXGRP) {
        *MAXGRP = groups;
        std::copy(trial, trial + n, NGRP);
    }
}

}  // extern "C"
