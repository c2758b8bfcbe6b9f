// The factorisation of diagonal blocks on its own: one block laid out as MA28AD hands it over,
// factors multiplied out again, room made by compressions and by discarding, singular blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "MA28_testSupport.h"
#include "daenum/MA28_records.h"
#include "daenum/MA30_blockLU.h"

namespace {

using ma28test::captureChannel;
using ma28test::Factors;
using ma28test::multipliedOut;
using ma28test::permutedDense;
using ma28test::randomMatrix;
using ma28test::RecordsGuard;
using ma28test::Triplets;

// The matrix as one block: rows one after another at the end of a/icn, identity permutations.
Factors layOutBlock(const Triplets& t, int licn, int lirn)
{
    // The map orders the entries by row, then by column, which is how they must lie in a/icn, and
    // adds up triplets at the same place. An entry whose value is 0.0 still gets a key, so it
    // counts in nz and in its row's length.
    std::map<std::pair<int, int>, double> entries;
    for (int k = 0; k < t.nz(); ++k) entries[{t.row[k], t.col[k]}] += t.val[k];
    Factors f;
    f.n = t.n;
    f.nz = static_cast<int>(entries.size());
    f.licn = licn;
    f.lirn = lirn;
    f.a.assign(static_cast<std::size_t>(licn), 0.0);
    f.icn.assign(static_cast<std::size_t>(licn), 0);
    f.irn.assign(static_cast<std::size_t>(lirn), 0);
    // Five columns of n: the row lengths, the two permutations, a column left at zero for MA30AD,
    // and one that starts with the -1 set below. Nothing is put in irn here, so lirn may be
    // smaller than the number of entries.
    f.keep.assign(static_cast<std::size_t>(5 * f.n), 0);
    f.iwork.assign(static_cast<std::size_t>(8 * f.n), 0);
    // pos is a 1-based index chosen so that the block ends exactly at licn: licn = 100 with 4
    // entries gives 97, and places 97 to 100 are filled. licn must therefore not be below nz.
    int pos = licn - f.nz + 1;
    // On entry FACTPOS holds where the factors may begin and where the block begins. A completed
    // factorisation leaves the last place of the factors in the second value, so a block has to be
    // laid out again before another run.
    MA28DISP.FACTPOS[0] = 1;
    MA28DISP.FACTPOS[1] = pos;
    for (const auto& [rc, v] : entries) {
        f.a[pos - 1] = v;
        f.icn[pos - 1] = rc.second;
        ++f.keep[rc.first - 1];
        ++pos;
    }
    for (int i = 1; i <= f.n; ++i) {
        f.keep[f.n + i - 1] = i;
        f.keep[2 * f.n + i - 1] = i;
    }
    f.keep[4 * f.n] = -1;  // one block: no off-diagonal part
    return f;
}

// MA30AD on the laid-out block, with MA28AD's layout of the work columns.
void runBlock(Factors& f)
{
    const int n = f.n;
    int* k = f.keep.data();
    int* w = f.iwork.data();
    auto col = [w, n](int c) { return w + (c - 1) * n; };
    // With n below SRCHMAX the eight work columns are all separate. Otherwise column 1 is passed
    // for three arguments at once, and columns 7 and 8 stay unused. The comparison is strict, so n
    // = 25 with SRCHMAX = 25 takes the second call.
    if (n < MA30DROP.SRCHMAX) {
        MA30AD(&f.n, f.icn.data(), f.a.data(), &f.licn, k, k + 3 * n, MA28DISP.FACTPOS, k + n, k + 2 * n, f.irn.data(),
               &f.lirn, col(2), col(3), col(4), col(5), col(6), col(7), col(8), col(1), &f.u, &f.iflag);
    } else {
        MA30AD(&f.n, f.icn.data(), f.a.data(), &f.licn, k, k + 3 * n, MA28DISP.FACTPOS, k + n, k + 2 * n, f.irn.data(),
               &f.lirn, col(2), col(3), col(4), col(5), col(1), col(1), col(6), col(1), &f.u, &f.iflag);
    }
}

// Besides the returned factors, results stay in the shared records MA28DISP, MA30COUNTS and
// MA30DROP. The next factorisation writes them anew, so a test has to read what it needs from them
// before calling this again.
Factors factoriseBlock(const Triplets& t, int licn, int lirn, double u = 0.25)
{
    Factors f = layOutBlock(t, licn, lirn);
    f.u = u;
    runBlock(f);
    return f;
}

double largestDifference(const std::vector<double>& x, const std::vector<double>& y)
{
    double d = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) d = std::max(d, std::fabs(x[i] - y[i]));
    return d;
}

// L entries of every factor row in strictly increasing pivot number.
bool lowerPartsSorted(const Factors& f)
{
    // The walk starts at the shared FACTPOS, so f has to be the block factorised last. pos is the
    // 1-based start of row i and moves on by the whole row length, not just by the L part.
    int pos = MA28DISP.FACTPOS[0];
    for (int i = 1; i <= f.n; ++i) {
        for (int k = 1; k < f.llen(i); ++k) {
            if (f.icn[pos + k - 1] <= f.icn[pos + k - 2]) return false;
        }
        pos += f.rowlen(i);
    }
    return true;
}

// Several tests leave shared settings such as SRCHMAX, DROPTOL or STOPSTRUCT changed when they
// end. GoogleTest builds a new fixture for each test, so guard is constructed before a test body
// runs and destroyed after it.
class BlockFactorisation : public ::testing::Test {
protected:
    RecordsGuard guard;
};

TEST_F(BlockFactorisation, FactorsMultiplyOutToThePermutedBlock)
{
    for (int trial = 0; trial < 80; ++trial) {
        SCOPED_TRACE(trial);
        const int n = 2 + trial % 37;
        const Triplets t = randomMatrix(n, 0.5 + (trial % 5), 40u + static_cast<unsigned>(trial), 0.1 + trial % 3);
        // This is far more room than the block needs; the expectation below that the row file is
        // not compressed depends on it.
        Factors f = factoriseBlock(t, 40 * t.nz() + 50, 40 * t.nz() + 50);
        ASSERT_EQ(f.iflag, 0);
        EXPECT_EQ(MA30COUNTS.ESTRANK, n);
        EXPECT_EQ(MA30COUNTS.NCMPROW, 0);
        EXPECT_TRUE(lowerPartsSorted(f));
        const std::vector<double> expected = permutedDense(t, f);
        double scale = 0.0;
        for (double v : expected) scale = std::max(scale, std::fabs(v));
        EXPECT_LT(largestDifference(multipliedOut(f), expected), 1e-12 * scale);
        // The end of the factors is inclusive: a start of 1 and row lengths 3, 2 and 2 give 1 - 1
        // + 7 = 7.
        EXPECT_EQ(MA28DISP.FACTPOS[1], MA28DISP.FACTPOS[0] - 1 +
                                           [&] {
                                               int s = 0;
                                               for (int i = 1; i <= n; ++i) s += f.rowlen(i);
                                               return s;
                                           }());
    }
}

TEST_F(BlockFactorisation, TightFilesAreCompressedAndGiveTheSameFactors)
{
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        const int n = 5 + trial % 30;
        const Triplets t = randomMatrix(n, 2.0 + trial % 4, 900u + static_cast<unsigned>(trial), 0.5);
        Factors generous = factoriseBlock(t, 60 * t.nz(), 60 * t.nz());
        ASSERT_EQ(generous.iflag, 0);
        const int needIcn = MA30COUNTS.NEEDICN;
        const int needIrn = MA30COUNTS.NEEDIRN;
        // The 1-based inclusive range becomes a half-open one: places 1 to 7 are offsets 0 to 6.
        // The copy is taken now because the next run overwrites FACTPOS.
        const std::vector<double> factors(generous.a.begin() + MA28DISP.FACTPOS[0] - 1,
                                          generous.a.begin() + MA28DISP.FACTPOS[1]);
        Factors tight = factoriseBlock(t, needIcn, needIrn);
        ASSERT_EQ(tight.iflag, 0);
        // Either file may be the one that runs full, so the sum is tested rather than one counter.
        EXPECT_GT(MA30COUNTS.NCMPROW + MA30COUNTS.NCMPCOL, 0);
        EXPECT_EQ(MA30COUNTS.NEEDICN, needIcn);
        EXPECT_EQ(MA30COUNTS.NEEDIRN, needIrn);
        EXPECT_EQ(tight.keep, generous.keep);
        const std::vector<double> tightFactors(tight.a.begin() + MA28DISP.FACTPOS[0] - 1,
                                               tight.a.begin() + MA28DISP.FACTPOS[1]);
        // Exact equality is meant: compressing moves entries but must change neither the pivots
        // nor the order of the arithmetic.
        EXPECT_EQ(tightFactors, factors);
    }
}

TEST_F(BlockFactorisation, NotEnoughRoomInTheFiles)
{
    const Triplets t = randomMatrix(30, 4.0, 77u, 0.5);
    Factors generous = factoriseBlock(t, 60 * t.nz(), 60 * t.nz());
    ASSERT_EQ(generous.iflag, 0);
    const int needIcn = MA30COUNTS.NEEDICN;
    const int entries = generous.nz;

    // The column file cannot even hold the block's entries: stage 0 and the length needed.
    Factors noIrn = layOutBlock(t, needIcn, entries - 1);
    const auto lines = captureChannel([&] { runBlock(noIrn); });
    EXPECT_EQ(noIrn.iflag, -3);
    // This is still the value set by layOutBlock, so the error return comes before the block is
    // moved.
    EXPECT_EQ(MA28DISP.FACTPOS[1], noIrn.licn - entries + 1);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         " error return from ma30a/ad because lirn not big enough",
                         " at stage     0 in block     1 with first row     1 and last row    30",
                         " to continue set lirn to at least      " + std::to_string(entries)}));

    // Slightly short of room in a/icn: earlier factors are discarded (iflag -5), the call
    // goes on and still reports what would have sufficed.
    Factors shortIcn = layOutBlock(t, needIcn - 3, 60 * t.nz());
    const auto discarded = captureChannel([&] { runBlock(shortIcn); });
    EXPECT_EQ(shortIcn.iflag, -5);
    ASSERT_FALSE(discarded.empty());
    EXPECT_EQ(discarded.front(), " lu decomposition destroyed to create more space");
    EXPECT_GE(MA30COUNTS.NEEDICN, needIcn - 3);

    // With STOPSPACE the first discard ends the call.
    MA30CONTROL.STOPSPACE = MA28_TRUE;
    Factors stopped = layOutBlock(t, needIcn - 3, 60 * t.nz());
    const auto stopLines = captureChannel([&] { runBlock(stopped); });
    EXPECT_EQ(stopped.iflag, -5);
    ASSERT_EQ(stopLines.size(), 3u);
    EXPECT_EQ(stopLines[0], " lu decomposition destroyed to create more space");
    EXPECT_EQ(stopLines[1], " error return from ma30a/ad because licn not big enough");
    // The stage at which the room runs out is not fixed by this test, so just the start of the
    // line is compared.
    EXPECT_EQ(stopLines[2].substr(0, 10), " at stage ");
    MA30CONTROL.STOPSPACE = MA28_FALSE;

    // Far too little room: even discarding everything does not help.
    Factors tooShort = layOutBlock(t, entries + 2, 60 * t.nz());
    const auto tooShortLines = captureChannel([&] { runBlock(tooShort); });
    EXPECT_EQ(tooShort.iflag, -4);
    EXPECT_EQ(tooShortLines.back().substr(0, 10), " at stage ");
    EXPECT_NE(std::find(tooShortLines.begin(), tooShortLines.end(),
                        " error return from ma30a/ad because licn not big enough"),
              tooShortLines.end());
}

TEST_F(BlockFactorisation, SingularBlocks)
{
    // Column 3 holds no entry: structurally singular. Rows 1 and 2 of the second matrix are
    // equal: numerically singular.
    Triplets structural;
    structural.n = 3;
    structural.add(1, 1, 2.0);
    structural.add(1, 2, 1.0);
    structural.add(2, 1, 1.0);
    structural.add(3, 2, 4.0);
    Triplets numerical;
    numerical.n = 3;
    // Eliminating row 2 with row 1 gives 1 - 1 * 1 = 0 and 2 - 1 * 2 = 0: both rows hold entries,
    // yet one pivot is lost and the rank is 2.
    for (int r : {1, 2}) {
        numerical.add(r, 1, 1.0);
        numerical.add(r, 2, 2.0);
    }
    numerical.add(3, 3, 5.0);
    numerical.add(3, 1, 1.0);

    struct Case {
        const char* name;
        const Triplets* matrix;
        int stopStruct, stopNumer;
        int iflag;
        const char* line;
    };
    // An iflag of -1 or 1 stands for structurally singular, -2 or 2 for numerically singular. The
    // negative values end the call with one message line; with the positive ones the factorisation
    // goes on and writes nothing.
    const Case cases[] = {
        {"structural, stop", &structural, MA28_TRUE, MA28_TRUE, -1,
         " error return from ma30a/ad because matrix is structurally singular"},
        {"structural, go on", &structural, MA28_FALSE, MA28_TRUE, 1, nullptr},
        {"numerical, stop", &numerical, MA28_TRUE, MA28_TRUE, -2,
         " error return from ma30a/ad because matrix is numerically singular"},
        {"numerical, go on", &numerical, MA28_TRUE, MA28_FALSE, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MA30CONTROL.STOPSTRUCT = c.stopStruct;
        MA30CONTROL.STOPNUMER = c.stopNumer;
        Factors f = layOutBlock(*c.matrix, 100, 100);
        const auto lines = captureChannel([&] { runBlock(f); });
        EXPECT_EQ(f.iflag, c.iflag);
        if (c.line != nullptr) {
            EXPECT_EQ(lines, std::vector<std::string>{c.line});
            continue;
        }
        EXPECT_TRUE(lines.empty());
        EXPECT_EQ(MA30COUNTS.ESTRANK, 2);
        int singular = 0;
        // A negative colperm marks a singular step; rank 2 in a block of 3 leaves exactly one.
        for (int i = 1; i <= 3; ++i) singular += f.colperm(i) < 0 ? 1 : 0;
        EXPECT_EQ(singular, 1);
        EXPECT_LT(f.colperm(3), 0);  // the singular step comes last
    }
}

TEST_F(BlockFactorisation, ThresholdIsClampedAndWrittenBack)
{
    const Triplets t = randomMatrix(6, 2.0, 5u);
    for (auto [given, used] : {std::pair<double, double>{1.5, 0.999999999}, {-1.0, 0.0}, {0.25, 0.25}}) {
        Factors f = factoriseBlock(t, 400, 400, given);
        // MA30AD gets u by address and stores the clamped value there, so 1.5 comes back as
        // 0.999999999 and -1.0 as 0.0.
        EXPECT_EQ(f.u, used);
        EXPECT_EQ(f.iflag, 0);
    }
}

TEST_F(BlockFactorisation, SearchLimitAtMostNKeepsNoColumnLists)
{
    const Triplets t = randomMatrix(25, 3.0, 31u, 0.3);
    MA30DROP.SRCHMAX = 25;
    Factors f = factoriseBlock(t, 2000, 2000);
    ASSERT_EQ(f.iflag, 0);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(MA30PIVOTSTATS.PIVHIST[k], 0);
    const std::vector<double> expected = permutedDense(t, f);
    EXPECT_LT(largestDifference(multipliedOut(f), expected), 1e-12 * 5.0);

    MA30DROP.SRCHMAX = 32768;
    Factors g = factoriseBlock(t, 2000, 2000);
    // With the limit above n, each of the 25 pivots is counted in one of the ten places, so the
    // sum must equal n.
    int counted = 0;
    for (int k = 0; k < 10; ++k) counted += MA30PIVOTSTATS.PIVHIST[k];
    EXPECT_EQ(counted, 25);
}

TEST_F(BlockFactorisation, SearchLimitReachedBeforeAnyPivotMakesTheRestSingular)
{
    // Row 1 holds only a zero and is examined first (lowest count); with a limit of one row the
    // first pass ends without a pivot.
    Triplets t;
    t.n = 3;
    // layOutBlock keeps this explicit zero as an entry, so row 1 has a count of 1, against 3 for
    // row 2 and 2 for row 3.
    t.add(1, 1, 0.0);
    t.add(2, 1, 1.0);
    t.add(2, 2, 3.0);
    t.add(3, 2, 1.0);
    t.add(3, 3, 2.0);
    t.add(2, 3, 1.0);
    MA30DROP.SRCHMAX = 1;
    MA30CONTROL.STOPSTRUCT = MA28_FALSE;
    Factors f = factoriseBlock(t, 100, 100);
    EXPECT_EQ(f.iflag, 1);
    EXPECT_EQ(MA30COUNTS.ESTRANK, 0);
    for (int i = 1; i <= 3; ++i) EXPECT_LT(f.colperm(i), 0);
}

TEST_F(BlockFactorisation, DropToleranceDropsSmallUpdatesAndFillIn)
{
    const Triplets t = randomMatrix(40, 4.0, 13u, 0.2);
    Factors exact = factoriseBlock(t, 4000, 4000);
    ASSERT_EQ(exact.iflag, 0);
    EXPECT_EQ(MA30DROP.NDROPPED, 0);
    const int exactLength = MA28DISP.FACTPOS[1] - MA28DISP.FACTPOS[0] + 1;
    MA30DROP.DROPTOL = 0.05;
    Factors dropped = factoriseBlock(t, 4000, 4000);
    // Dropping changes the values from which later pivots are chosen, so a positive iflag is
    // accepted here; a negative one ends the test.
    ASSERT_GE(dropped.iflag, 0);
    EXPECT_GT(MA30DROP.NDROPPED, 0);
    EXPECT_LT(MA28DISP.FACTPOS[1] - MA28DISP.FACTPOS[0] + 1, exactLength);
}

}  // namespace
