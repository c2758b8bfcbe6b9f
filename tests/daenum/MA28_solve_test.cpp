// Solves with the factors: rows without a pivot, both modes, the n = 0 and single-block cases,
// and solve with iterative refinement (its results, its limits and their lines on channel 6).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "MA28_testSupport.h"
#include "daenum/MA28_records.h"
#include "daenum/MA28_solve.h"

namespace {

using namespace ma28test;

class SparseSolve : public ::testing::Test {
protected:
    RecordsGuard guard;
};

// MA28ID on the factors of f against the triples of t.
struct Refinement {
    std::vector<double> x;
    int iflag = 0;
};

Refinement refine(Factors& f, const Triplets& t, const std::vector<double>& b, int mode, double relacc,
                  std::vector<double> start = {})
{
    Refinement result;
    result.x = start.empty() ? std::vector<double>(static_cast<std::size_t>(f.n), 0.0) : start;
    std::vector<double> r(static_cast<std::size_t>(std::max(f.n, 1))), w(r.size());
    const int nz = t.nz();
    MA28ID(&f.n, &nz, t.val.data(), t.row.data(), t.col.data(), &f.licn, f.a.data(), f.icn.data(), f.keep.data(),
           b.data(), result.x.data(), r.data(), w.data(), &mode, &relacc, &result.iflag);
    return result;
}

// A matrix whose factors with no threshold (u = 0) have a large growth (about 6e16): the plain
// solve leaves a residual of about 7e-6 that refinement removes.
Triplets illConditioned()
{
    Triplets t = randomMatrix(60, 3.0, 17u, 0.0);
    for (int k = 0; k < t.nz(); ++k) {
        if (t.row[k] == t.col[k]) t.val[k] = 1e-2 * (1 + k % 3);
    }
    return t;
}

double residualNorm(const Triplets& t, const std::vector<double>& x, const std::vector<double>& b)
{
    std::vector<double> ax = multiply(t, x, false);
    double m = 0.0;
    for (std::size_t i = 0; i < b.size(); ++i) m = std::max(m, std::fabs(b[i] - ax[i]));
    return m;
}

TEST_F(SparseSolve, RowsWithoutPivotComeOutZeroAndTheirResidualIsKept)
{
    // Rows 1-3 couple columns 1-3; row 4 and column 4 are empty: structurally singular.
    Triplets structural;
    structural.n = 4;
    const double block[3][3] = {{4, 1, 0}, {1, 5, 2}, {0, 1, 6}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (block[i][j] != 0) structural.add(i + 1, j + 1, block[i][j]);
    MA28INFO.STOPSTRUCT = MA28_FALSE;
    Factors f = factorise(structural);
    ASSERT_EQ(f.iflag, 1);
    Triplets part = structural;
    part.n = 3;
    const std::vector<double> b = {1.0, -2.0, 3.0, 7.5};
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        const std::vector<int> keep = f.keep;
        const std::vector<double> x = solve(f, b, mode);
        EXPECT_EQ(x[3], 0.0);
        EXPECT_EQ(MA28INFO.SINGRES, 7.5);
        const std::vector<double> reference = umfpackSolve(part, {1.0, -2.0, 3.0}, mode != 1);
        EXPECT_LT(relativeDifference({x[0], x[1], x[2]}, reference), 1e-15);
        EXPECT_EQ(f.keep, keep);  // rowperm(n) has its sign back
    }

    // Numerically singular 2 x 2 (rows proportional): the second step has no usable pivot.
    MA28INFO.STOPNUMER = MA28_FALSE;
    Factors g = factorise(proportionalRows());
    ASSERT_EQ(g.iflag, 2);
    const std::vector<double> x = solve(g, {3.0, 5.0});
    EXPECT_EQ(MA28INFO.SINGRES, 3.5);  // |5 - 3/2|
    // One component is zeroed, the other solves the pivot row.
    EXPECT_TRUE((x[1] == 0.0 && x[0] == 1.5) || (x[0] == 0.0 && x[1] == 0.75));
}

TEST_F(SparseSolve, OrderZeroAndSingleBlockFactors)
{
    int n = 0;
    const int mode = 1;
    double x[1] = {42.0};
    double w[1] = {0.0};
    int dummy[5] = {0, 0, 0, 0, -1};
    MA30RESIDUAL.SINGRES = 5.0;
    MA30SOLVE(&n, dummy, x, &n, dummy, dummy, dummy + 4, MA28DISP.FACTPOS, dummy, dummy, x, w, &mode);
    EXPECT_EQ(x[0], 42.0);
    EXPECT_EQ(MA30RESIDUAL.SINGRES, 0.0);

    // One block: offlen(2..n) are never read, nothing before FACTPOS(1) is used.
    MA28CONTROL.USEBLOCK = MA28_FALSE;
    const Triplets t = readMatrixMarket(generatedMatrix("block_triangular"));
    Factors f = factorise(t);
    ASSERT_EQ(f.iflag, 0);
    for (int i = 2; i <= f.n; ++i) f.keep[4 * f.n + i - 1] = 1000000 + i;
    const std::vector<double> b = randomVector(t.n, 4u);
    for (int m : {1, 2}) {
        EXPECT_LT(relativeDifference(solve(f, b, m), umfpackSolve(t, b, m != 1)), 1e-12);
    }
}

TEST_F(SparseSolve, RefinementWithoutIterationsIsThePlainSolve)
{
    const Triplets t = illConditioned();
    Factors f = factorise(t, 10.0, 10.0, 0.0);
    ASSERT_EQ(f.iflag, 0);
    const std::vector<double> b = multiply(t, randomVector(t.n, 2u), false);
    MA28REFINE.ITERMAX = 0;
    MA28REFINE.RESMAX = -1.0;
    MA28REFINE.SOLMAX = -2.0;
    const Refinement r = refine(f, t, b, 1, 1e-14);
    EXPECT_EQ(r.iflag, 0);
    EXPECT_EQ(r.x, solve(f, b));
    EXPECT_EQ(MA28REFINE.RESMAX, -1.0);
    EXPECT_EQ(MA28REFINE.SOLMAX, -2.0);
    EXPECT_EQ(MA28REFINE.ITERDONE, 0);
}

TEST_F(SparseSolve, RefinementShrinksTheResidualInBothModes)
{
    const Triplets t = illConditioned();
    Factors f = factorise(t, 10.0, 10.0, 0.0);
    ASSERT_EQ(f.iflag, 0);
    const std::vector<double> b = multiply(t, randomVector(t.n, 2u), false);
    const double plain = residualNorm(t, solve(f, b), b);
    ASSERT_GT(plain, 1e-12);  // the unstable factors leave a visible residual
    const Refinement r = refine(f, t, b, 1, 1e-10);
    EXPECT_EQ(r.iflag, 0);
    EXPECT_LT(residualNorm(t, r.x, b), plain / 100);
    EXPECT_GE(MA28REFINE.ITERDONE, 1);
    EXPECT_GT(MA28REFINE.SOLMAX, 0.0);

    Triplets transposed = t;
    std::swap(transposed.row, transposed.col);
    const Refinement rt = refine(f, t, b, 2, 1e-10);
    EXPECT_EQ(rt.iflag, 0);
    EXPECT_LT(relativeDifference(rt.x, umfpackSolve(t, b, true)), 1e-9);
    EXPECT_LT(residualNorm(transposed, rt.x, b), residualNorm(transposed, solve(f, b, 2), b));

    // From the caller's start (XSTART = 1) to the same solution.
    MA28REFINE.XSTART = 1;
    const Refinement fromZero = refine(f, t, b, 1, 1e-10, std::vector<double>(t.n, 0.0));
    EXPECT_EQ(fromZero.iflag, 0);
    EXPECT_LT(relativeDifference(fromZero.x, umfpackSolve(t, b, false)), 1e-9);
}

TEST_F(SparseSolve, RefinementStopsAtItsLimitsWithTheirLines)
{
    const Triplets t = illConditioned();
    Factors f = factorise(t, 10.0, 10.0, 0.0);
    ASSERT_EQ(f.iflag, 0);
    const std::vector<double> b = multiply(t, randomVector(t.n, 2u), false);

    // relacc 0 is never reached: one pass and the iteration limit.
    MA28REFINE.ITERMAX = 1;
    Refinement once;
    const auto limitLines = captureChannel([&] { once = refine(f, t, b, 1, 0.0); });
    EXPECT_EQ(once.iflag, -16);
    EXPECT_EQ(limitLines, (std::vector<std::string>{" error return from ma28i/id with iflag = -16",
                                                    " more than    1 iterations required"}));
    EXPECT_EQ(MA28REFINE.ITERDONE, 1);

    // A rate limit no correction can meet stops at the second pass, x keeping the first
    // corrected iterate (the same as after the one pass above).
    MA28REFINE.ITERMAX = 16;
    MA28REFINE.RATEMAX = 1e-30;
    Refinement slow;
    const auto rateLines = captureChannel([&] { slow = refine(f, t, b, 1, 0.0); });
    EXPECT_EQ(slow.iflag, -17);
    EXPECT_EQ(MA28REFINE.ITERDONE, 2);
    EXPECT_EQ(slow.x, once.x);
    ASSERT_EQ(rateLines.size(), 3u);
    EXPECT_EQ(rateLines[0], " error return from ma28i with iflag = -17");
    EXPECT_EQ(rateLines[1].substr(0, 21), " convergence rate of ");
    EXPECT_EQ(rateLines[1].size(), 21u + 9u + 9u);
    EXPECT_EQ(rateLines[1].substr(30), " too slow");
    EXPECT_EQ(rateLines[2], " maximum acceptable rate set to  1.00E-30");

    // A negative limit ends at once, CORRMAX taking the size of the solution.
    MA28REFINE.ITERMAX = -1;
    Refinement none;
    const auto negativeLines = captureChannel([&] { none = refine(f, t, b, 1, 0.0); });
    EXPECT_EQ(none.iflag, -16);
    EXPECT_EQ(MA28REFINE.ITERDONE, 0);
    EXPECT_EQ(MA28REFINE.CORRMAX, MA28REFINE.SOLMAX);
    EXPECT_EQ(negativeLines.back(), " more than   -1 iterations required");
}

TEST_F(SparseSolve, RefinementEndsEarlyOnAnExactOrNegligibleResidual)
{
    // A diagonal matrix of powers of two: the solve is exact, the first residual is zero.
    Triplets exact;
    exact.n = 5;
    for (int i = 1; i <= 5; ++i) exact.add(i, i, std::ldexp(1.0, i));
    Factors e = factorise(exact);
    const Refinement r = refine(e, exact, {2.0, 4.0, 8.0, 16.0, 32.0}, 1, 1e-10);
    EXPECT_EQ(r.iflag, 0);
    EXPECT_EQ(MA28REFINE.ITERDONE, 0);
    EXPECT_EQ(r.x, (std::vector<double>{1.0, 1.0, 1.0, 1.0, 1.0}));

    // A well-conditioned matrix: the first correction is below the resolution of x, which is
    // then left as the plain solve gave it.
    const Triplets t = randomMatrix(200, 3.0, 5u, 8.0);
    Factors f = factorise(t);
    const std::vector<double> b = multiply(t, randomVector(t.n, 6u), false);
    const Refinement n = refine(f, t, b, 1, 0.0);
    EXPECT_EQ(n.iflag, 0);
    EXPECT_EQ(MA28REFINE.ITERDONE, 1);
    EXPECT_EQ(n.x, solve(f, b));
    EXPECT_GT(MA28REFINE.CORRMAX, 0.0);

    // Order zero returns at once.
    Factors empty;
    empty.n = 0;
    empty.keep.assign(5, 0);
    Triplets nothing;
    EXPECT_EQ(refine(empty, nothing, {}, 1, 1e-10).iflag, 0);
}

TEST_F(SparseSolve, RefinementRefusesASolutionOrResidualThatIsNotFinite)
{
    // diag(1e-300, 1): a right-hand side of 1e10 overflows the solution.
    Triplets tiny;
    tiny.n = 2;
    tiny.add(1, 1, 1e-300);
    tiny.add(2, 2, 1.0);
    const Triplets well = randomMatrix(20, 3.0, 4u, 8.0);
    const std::vector<double> b = multiply(well, randomVector(well.n, 5u), false);
    Triplets spoiled = well;
    spoiled.val[7] = std::nan("");
    std::vector<double> infiniteRhs = b;
    infiniteRhs[3] = HUGE_VAL;
    std::vector<double> nanStart(static_cast<std::size_t>(well.n), 0.0);
    nanStart[2] = std::nan("");
    struct Case {
        const char* what;
        const Triplets& factorised;
        const Triplets& triples;  // the unfactorised matrix of the residual
        std::vector<double> rhs;
        std::vector<double> start;  // given: the refinement starts from it (XSTART = 1)
    };
    const Case cases[] = {
        {"a solution that overflows", tiny, tiny, {1e10, 1.0}, {}},
        {"an infinite right-hand side", well, well, infiniteRhs, {}},
        {"a NaN in the unfactorised matrix", well, spoiled, b, {}},
        {"a NaN start", well, well, b, nanStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordsGuard restore;
        Factors f = factorise(c.factorised);
        ASSERT_EQ(f.iflag, 0);
        if (!c.start.empty()) MA28REFINE.XSTART = 1;
        Refinement r;
        const auto lines = captureChannel([&] { r = refine(f, c.triples, c.rhs, 1, 1e-12, c.start); });
        EXPECT_EQ(r.iflag, -2);
        EXPECT_EQ(lines, (std::vector<std::string>{" error return from ma28i/id with iflag =  -2",
                                                   " solution or residual not finite"}));
    }
}

#ifndef NDEBUG
TEST_F(SparseSolve, RefinementChecksItsTriplesInTheDebugBuild)
{
    // The triples must be those MA28AD accepted; the debug build stops on any other.
    const Triplets t = randomMatrix(10, 2.0, 3u);
    Factors f = factorise(t);
    ASSERT_EQ(f.iflag, 0);
    Triplets wrong = t;
    wrong.col[3] = t.n + 1;
    const std::vector<double> b(static_cast<std::size_t>(t.n), 1.0);
    EXPECT_DEATH(refine(f, wrong, b, 1, 1e-10), "colidx");
}
#endif

}  // namespace
