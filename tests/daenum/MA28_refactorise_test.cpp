// Refactorisation on a known pattern: the same factors as a fresh analysis whatever the order of
// the entries, new values on the old pattern, and the refusals with their lines on channel 6.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "MA28_testSupport.h"
#include "daenum/MA28_records.h"
#include "daenum/MA28_refactorise.h"
#include "daenum/NUM_fieldText.h"

namespace {

using namespace ma28test;

class SparseRefactorisation : public ::testing::Test {
protected:
    RecordsGuard guard;
};

// The entries of t in a shuffled order (values and indices as MA28BD takes them).
struct Entries {
    std::vector<double> val;
    std::vector<int> row, col;
};

Entries shuffled(const Triplets& t, unsigned seed)
{
    std::vector<int> order(static_cast<std::size_t>(t.nz()));
    std::iota(order.begin(), order.end(), 0);
    std::mt19937 gen(seed);
    std::shuffle(order.begin(), order.end(), gen);
    Entries e;
    for (int k : order) {
        e.val.push_back(t.val[k]);
        e.row.push_back(t.row[k]);
        e.col.push_back(t.col[k]);
    }
    return e;
}

// MA28BD on f's arrays with the given entries.
int refactorise(Factors& f, const Entries& e)
{
    int nz = static_cast<int>(e.val.size());
    std::copy(e.val.begin(), e.val.end(), f.a.begin());
    std::vector<int> iwork(static_cast<std::size_t>(5 * f.n));
    int iflag = 0;
    MA28BD(&f.n, &nz, f.a.data(), &f.licn, e.row.data(), e.col.data(), f.icn.data(), f.keep.data(), iwork.data(),
           f.work.data(), &iflag);
    return iflag;
}

double largestRelativeChange(const std::vector<double>& before, const std::vector<double>& after, int count)
{
    double scale = 0.0, worst = 0.0;
    for (int k = 0; k < count; ++k) scale = std::max(scale, std::fabs(before[k]));
    for (int k = 0; k < count; ++k) worst = std::max(worst, std::fabs(after[k] - before[k]));
    return worst / scale;
}

TEST_F(SparseRefactorisation, EntriesInAnotherOrderGiveTheFactorsOfAFreshAnalysis)
{
    MA28INFO.PIVWARN = 2.0;  // no pivot-ratio test: iflag 0 on success
    struct Case {
        const char* name;
        Triplets matrix;
    };
    Case cases[] = {
        {"random", randomMatrix(80, 3.0, 71u, 1.0)},
        {"block_triangular", readMatrixMarket(generatedMatrix("block_triangular"))},
        {"laplace2d_50", readMatrixMarket(generatedMatrix("laplace2d_50"))},
        {"big.rua", toTriplets(readHarwellBoeing(harwellBoeingSample("big.rua")))},
        {"one block", randomMatrix(50, 2.0, 72u, 1.0)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordsGuard restore;
        if (std::string(c.name) == "one block") MA28CONTROL.USEBLOCK = MA28_FALSE;
        Factors f = factorise(c.matrix);
        ASSERT_EQ(f.iflag, 0);
        const int used = MA28DISP.FACTPOS[1];
        const std::vector<double> fresh(f.a.begin(), f.a.begin() + used);
        const std::vector<int> columns(f.icn.begin(), f.icn.begin() + used);
        const std::vector<int> keep = f.keep;
        if (f.offlen(1) < 0) {
            for (int i = 2; i <= f.n; ++i) f.keep[4 * f.n + i - 1] = -7;  // never read for one block
        }
        EXPECT_EQ(refactorise(f, shuffled(c.matrix, 99u)), 0);
        EXPECT_LT(largestRelativeChange(fresh, f.a, used), 1e-13);
        EXPECT_TRUE(std::equal(columns.begin(), columns.end(), f.icn.begin()));
        // The new factors solve the matrix.
        const std::vector<double> b = multiply(c.matrix, randomVector(c.matrix.n, 8u), false);
        EXPECT_LT(relativeDifference(solve(f, b), umfpackSolve(c.matrix, b, false)), 1e-10);
    }
}

TEST_F(SparseRefactorisation, NewValuesOnTheSamePattern)
{
    const Triplets t = readMatrixMarket(generatedMatrix("random_1000_a"));
    Factors f = factorise(t, 20.0, 20.0);
    ASSERT_EQ(f.iflag, 0);
    Triplets changed = t;
    std::mt19937 gen(4);
    std::uniform_real_distribution<double> factor(0.9, 1.1);
    for (double& v : changed.val) v *= factor(gen);
    const int iflag = refactorise(f, shuffled(changed, 5u));
    EXPECT_GE(iflag, 0);
    EXPECT_GT(MA28INFO.PIVMIN, 0.0);
    const std::vector<double> b = multiply(changed, randomVector(t.n, 9u), false);
    EXPECT_LT(relativeDifference(solve(f, b), umfpackSolve(changed, b, false)), 1e-10);
    // With USEGROW: growth estimate and AMAXABS in work(1), work(2).
    EXPECT_EQ(f.work[1], MA28REFINE.AMAXABS);
    EXPECT_GE(f.work[0], MA28REFINE.AMAXABS);
}

TEST_F(SparseRefactorisation, PivotRatioWarningAndGrowthSwitch)
{
    const Triplets t = randomMatrix(40, 3.0, 21u, 0.3);
    Factors f = factorise(t);
    ASSERT_EQ(f.iflag, 0);
    // With PIVWARN 1 every pivot smaller than its row maximum is reported: the last such row.
    MA28INFO.PIVWARN = 1.0;
    const int warned = refactorise(f, shuffled(t, 1u));
    EXPECT_GT(warned, 0);
    EXPECT_LT(MA28INFO.PIVMIN, 1.0);
    // Without the growth estimate work is left as the elimination's accumulator: all zero.
    MA28INFO.PIVWARN = 2.0;
    MA28CONTROL.USEGROW = MA28_FALSE;
    std::fill(f.work.begin(), f.work.end(), 3.0);
    EXPECT_EQ(refactorise(f, shuffled(t, 2u)), 0);
    EXPECT_TRUE(std::all_of(f.work.begin(), f.work.end(), [](double w) { return w == 0.0; }));
}

TEST_F(SparseRefactorisation, DuplicatesAreSummedAndReported)
{
    const Triplets t = randomMatrix(30, 2.0, 33u, 2.0);
    Factors f = factorise(t);
    ASSERT_EQ(f.iflag, 0);
    const std::vector<double> fresh(f.a.begin(), f.a.begin() + MA28DISP.FACTPOS[1]);
    Entries e = shuffled(t, 3u);
    // The first entry given in two parts.
    e.val.push_back(0.25 * e.val[0]);
    e.row.push_back(e.row[0]);
    e.col.push_back(e.col[0]);
    e.val[0] *= 0.75;
    f.licn = std::max(f.licn, static_cast<int>(e.val.size()));
    EXPECT_EQ(refactorise(f, e), -14);
    EXPECT_LT(largestRelativeChange(fresh, f.a, MA28DISP.FACTPOS[1]), 1e-13);
}

TEST_F(SparseRefactorisation, RefusalsAndTheirLines)
{
    const std::string k36(36, ' ');
    const std::string heading = "+error return from ma28b/bd because ";
    // Two blocks: rows/columns 1-2 and 3 (the matrix is lower block triangular).
    Triplets t;
    t.n = 3;
    t.add(1, 1, 4.0);
    t.add(1, 2, 1.0);
    t.add(2, 1, 1.0);
    t.add(2, 2, 3.0);
    t.add(3, 1, 2.0);
    t.add(3, 3, 5.0);

    struct Case {
        std::string name;
        std::function<void(Factors&, Entries&)> change;
        int iflag;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"n = 0", [](Factors& f, Entries&) { f.n = 0; }, -11, {k36 + "n out of range =          0", heading}},
        {"nz = 0",
         [](Factors&, Entries& e) {
             e.val.clear();
             e.row.clear();
             e.col.clear();
         },
         -10,
         {k36 + "nz non positive =          0", heading}},
        {"licn < nz", [](Factors& f, Entries&) { f.licn = 5; }, -9, {k36 + "licn too small =          5", heading}},
        // The second entry is displaced by the first one's placement and met in that chain: the
        // line names the chain's entry number (1) and the value now at its position.
        {"index out of range", [](Factors&, Entries& e) { e.row[1] = 4; }, -12,
         {" element      1 with value   4.00000000000000D+00 has indices        4 ,       2",
          k36 + "indices out of range", heading}},
        {"above the diagonal blocks", [](Factors&, Entries& e) { e.col[5] = 3, e.row[5] = 1; }, -13,
         {k36 + "non-zero      1 ,     3 in zero off-diagonal block", heading}},
        {"not in the pattern", [](Factors&, Entries& e) { e.row[4] = 3, e.col[4] = 2; }, -13,
         {k36 + " element     3 ,     2 was not in l/u pattern", heading}},
        {"messages off",
         [](Factors& f, Entries&) {
             MA28CONTROL.WARNSW = 0;
             MA28CONTROL.ERRSW = 0;
             f.n = 0;
         },
         -11,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordsGuard restore;
        Factors f = factorise(t);
        ASSERT_EQ(f.iflag, 0);
        Entries e{t.val, t.row, t.col};
        c.change(f, e);
        int iflag = 0;
        const auto lines = captureChannel([&] { iflag = refactorise(f, e); });
        EXPECT_EQ(iflag, c.iflag);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(SparseRefactorisation, RefusedAfterDroppedEntries)
{
    const Triplets t = randomMatrix(40, 4.0, 13u, 0.2);
    MA28REFINE.DROPTOL = 0.05;
    Factors f = factorise(t);
    ASSERT_GE(f.iflag, 0);
    ASSERT_GT(MA28REFINE.NDROPPED, 0);
    const std::vector<double> before = f.a;
    int iflag = 0;
    const auto lines = captureChannel([&] {
        int n = f.n, nz = t.nz();
        std::vector<int> iwork(static_cast<std::size_t>(5 * n));
        MA28BD(&n, &nz, f.a.data(), &f.licn, t.row.data(), t.col.data(), f.icn.data(), f.keep.data(), iwork.data(),
               f.work.data(), &iflag);
    });
    EXPECT_EQ(iflag, -15);
    EXPECT_EQ(f.a, before);  // nothing at all changed
    EXPECT_EQ(lines, (std::vector<std::string>{" error return from ma28b/bd with iflag= -15",
                                               integerField(MA28REFINE.NDROPPED, 7) +
                                                   " entries dropped from structure by ma28a/ad"}));
}

TEST_F(SparseRefactorisation, SingularTailRows)
{
    // Proportional rows: analysed with STOPNUMER false the second step has no usable pivot.
    const Triplets t = proportionalRows();
    MA28INFO.STOPNUMER = MA28_FALSE;
    Factors f = factorise(t);
    ASSERT_EQ(f.iflag, 2);
    // The same values: the tail row's positions stay zero, which passes.
    EXPECT_EQ(refactorise(f, {t.val, t.row, t.col}), 0);
    // Values that are no longer singular put a non-zero into the tail row.
    int iflag = 0;
    const auto lines = captureChannel([&] { iflag = refactorise(f, {{2.0, 4.0, 1.0, 3.0}, t.row, t.col}); });
    EXPECT_EQ(iflag, -2);
    EXPECT_EQ(lines, (std::vector<std::string>{" error return from ma30b/bd singularity detected in row       2",
                                               std::string(36, ' ') + "error return from ma30b/bd",
                                               "+error return from ma28b/bd because "}));
}

}  // namespace
