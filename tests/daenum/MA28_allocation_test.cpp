// The sparse LU routines work only in the caller's arrays: a run of factorise, solve,
// refactorise and refine that writes no message allocates nothing (the counting hooks of
// DAE_allocationCounter.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "DAE_allocationCounter.h"
#include "MA28_testSupport.h"
#include "daenum/MA28_analyse.h"
#include "daenum/MA28_refactorise.h"
#include "daenum/MA28_solve.h"

namespace {

using namespace ma28test;

// Everything the run needs is allocated before the counting scope opens, so the count covers only
// the routine calls and copies between vectors that already have their full size.
TEST(SparseLuMemory, NoAllocationInsideTheRoutines)
{
    RecordsGuard guard;
    const Triplets t = readMatrixMarket(generatedMatrix("block_triangular"));
    Factors f = prepare(t);
    const std::vector<double> b = multiply(t, randomVector(t.n, 1u), false);
    std::vector<double> x = b, r(static_cast<std::size_t>(t.n)), w(r.size()), refined(r.size());
    std::vector<int> iwork(static_cast<std::size_t>(5 * t.n));
    std::vector<double> values = t.val;
    const int nz = t.nz();
    const double relacc = 1e-15;
    int iflag = 0;

    // Starts at -1 so that a count never taken cannot pass for zero.
    long allocations = -1;
    {
        // The assertions stay outside this block because gtest and the UMFPACK reference may
        // allocate.
        daetest::Counting counting;
        factorise(f);
        for (int mode : {1, 2}) {
            // x carries the right-hand side in and the solution out, so it is reset for each mode.
            std::copy(b.begin(), b.end(), x.begin());
            MA28SOLVE(&f.n, f.a.data(), &f.licn, f.icn.data(), f.keep.data(), x.data(), w.data(), &mode);
            MA28ID(&f.n, &nz, t.val.data(), t.row.data(), t.col.data(), &f.licn, f.a.data(), f.icn.data(),
                   f.keep.data(), b.data(), refined.data(), r.data(), w.data(), &mode, &relacc, &iflag);
        }
        // The factorisation has overwritten a; MA28BD takes new values in the order of t.row and
        // t.col.
        std::copy(values.begin(), values.end(), f.a.begin());
        MA28BD(&f.n, &nz, f.a.data(), &f.licn, t.row.data(), t.col.data(), f.icn.data(), f.keep.data(),
               iwork.data(), f.work.data(), &iflag);
        allocations = counting.allocations();
    }

    EXPECT_EQ(f.iflag, 0);
    EXPECT_GE(iflag, 0);
    EXPECT_EQ(allocations, 0);
    // x still holds the result of mode 2, hence the transposed reference.
    EXPECT_LT(relativeDifference(x, umfpackSolve(t, b, true)), 1e-10);
}

}  // namespace
