// Analyse and factorise: solutions against UMFPACK on published and generated matrices, the block
// structure against SuiteSparse's btf_order and cs_dmperm, the layout of the factors, and the
// table of iflag codes with their lines on channel 6.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <btf.h>
#include <cs.h>
#include <slu_ddefs.h>

#include "MA28_testSupport.h"
#include "daenum/MA28_analyse.h"
#include "daenum/MA28_records.h"

namespace {

using namespace ma28test;

// One system to factorise and how much room it gets. When rhs is empty the solution test makes its
// own right-hand side from a random vector.
struct Sample {
    std::string name;
    Triplets matrix;
    std::vector<double> rhs;  // given by the file, or empty
    // Length of a/icn and irn in multiples of nz: the integrator's 10, except for the random
    // matrices, whose fill-in needs about 11.3 nz.
    double storage = 10.0;
};

Sample harwellBoeingCase(const std::string& file)
{
    const HarwellBoeing hb = readHarwellBoeing(harwellBoeingSample(file));
    return {file, toTriplets(hb), hb.rhs};
}

// rfind from position 0 is a prefix test: random_1000_a gets 20 times nz, laplace2d_50 gets 10.
Sample matrixMarketCase(const std::string& name)
{
    return {name, readMatrixMarket(generatedMatrix(name)), {}, name.rfind("random", 0) == 0 ? 20.0 : 10.0};
}

std::vector<Sample> allSamples()
{
    std::vector<Sample> samples;
    for (const char* f : {"g4.rua", "g20.rua", "big.rua"}) samples.push_back(harwellBoeingCase(f));
    for (const char* m : {"laplace2d_50", "laplace2d_100", "random_1000_a", "random_1000_b", "block_triangular",
                          "duplicates"}) {
        samples.push_back(matrixMarketCase(m));
    }
    return samples;
}

// Common form for the answers of the two reference libraries, so that each can be compared with
// MC23CONTROL field by field.
struct BlockStructure {
    int rank = 0;
    int blocks = 0;
    int largest = 0;
};

// btf_order on the matrix (compressed columns, 0-based, duplicates summed).
BlockStructure btfStructure(const Triplets& t)
{
    // The triplets count from 1 and CXSparse from 0, hence the subtraction. Compressing alone
    // keeps repeated positions; cs_di_dupl then merges them, so the pattern handed on has each
    // position once.
    cs_di* triplet = cs_di_spalloc(t.n, t.n, t.nz(), 1, 1);
    for (int k = 0; k < t.nz(); ++k) cs_di_entry(triplet, t.row[k] - 1, t.col[k] - 1, t.val[k]);
    cs_di* a = cs_di_compress(triplet);
    cs_di_dupl(a);
    // btf_order needs 5n integers of workspace, and r needs n + 1 places because it holds the
    // start of every block plus the end of the last.
    std::vector<int> p(static_cast<std::size_t>(t.n)), q(p.size()), r(p.size() + 1), work(5 * p.size());
    double done = 0.0;
    BlockStructure s;
    // A work limit of 0 means no limit, so the matching is complete and the rank is exact. The
    // rank comes back through the pointer, the block count as the return value.
    s.blocks = btf_order(t.n, a->p, a->i, 0.0, &done, p.data(), q.data(), r.data(), &s.rank, work.data());
    // Block b covers r[b] up to r[b + 1] - 1: boundaries 0, 3, 4 mean blocks of 3 and 1, so the
    // largest is 3.
    for (int b = 0; b < s.blocks; ++b) s.largest = std::max(s.largest, r[b + 1] - r[b]);
    cs_di_spfree(a);
    cs_di_spfree(triplet);
    return s;
}

BlockStructure dmpermStructure(const Triplets& t)
{
    cs_di* triplet = cs_di_spalloc(t.n, t.n, t.nz(), 1, 1);
    for (int k = 0; k < t.nz(); ++k) cs_di_entry(triplet, t.row[k] - 1, t.col[k] - 1, t.val[k]);
    cs_di* a = cs_di_compress(triplet);
    cs_di_dupl(a);
    // Seed 0 keeps the natural column order in the matching, without randomisation. In the result
    // rr[3] is the structural rank and r holds the block boundaries in the same form as btf_order
    // gives them.
    cs_did* d = cs_di_dmperm(a, 0);
    BlockStructure s;
    s.rank = d->rr[3];
    s.blocks = d->nb;
    for (int b = 0; b < d->nb; ++b) s.largest = std::max(s.largest, d->r[b + 1] - d->r[b]);
    cs_di_dfree(d);
    cs_di_spfree(a);
    cs_di_spfree(triplet);
    return s;
}

class SparseAnalysis : public ::testing::Test {
protected:
    // gtest builds a new fixture object for every test, so each body runs inside its own guard.
    // The tests write to the global MA28 records and do not set them back themselves.
    RecordsGuard guard;
};

TEST_F(SparseAnalysis, HarwellBoeingReaderAgreesWithSuperLU)
{
    for (const char* file : {"g4.rua", "g20.rua", "big.rua"}) {
        SCOPED_TRACE(file);
        const HarwellBoeing ours = readHarwellBoeing(harwellBoeingSample(file));
        FILE* in = std::fopen(harwellBoeingSample(file).c_str(), "r");
        ASSERT_NE(in, nullptr);
        int nrow = 0, ncol = 0, nonz = 0;
        double* values = nullptr;
        int* rowind = nullptr;
        int* colptr = nullptr;
        dreadhb(in, &nrow, &ncol, &nonz, &values, &rowind, &colptr);  // closes the file
        EXPECT_EQ(ours.nrow, nrow);
        EXPECT_EQ(ours.ncol, ncol);
        ASSERT_EQ(static_cast<int>(ours.values.size()), nonz);
        // SuperLU returns 0-based indices while our reader keeps the 1-based ones. The loop
        // includes ncol because the pointer array has one more element than there are columns, the
        // last marking the end of the entries.
        for (int c = 0; c <= ncol; ++c) EXPECT_EQ(ours.colptr[c], colptr[c] + 1);
        for (int k = 0; k < nonz; ++k) {
            EXPECT_EQ(ours.rowind[k], rowind[k] + 1);
            EXPECT_EQ(ours.values[k], values[k]);
        }
        // dreadhb allocated these arrays with SuperLU's own allocator, so they must go back
        // through SUPERLU_FREE and not through free or delete.
        SUPERLU_FREE(values);
        SUPERLU_FREE(rowind);
        SUPERLU_FREE(colptr);
    }
    // Only the adder-circuit matrix carries a right-hand side.
    EXPECT_EQ(readHarwellBoeing(harwellBoeingSample("big.rua")).rhs.size(), 4960u);
    EXPECT_EQ(readHarwellBoeing(harwellBoeingSample("big.rua")).values.size(), 23884u);
    EXPECT_TRUE(readHarwellBoeing(harwellBoeingSample("g20.rua")).rhs.empty());
}

TEST_F(SparseAnalysis, SolutionsAgreeWithUmfpack)
{
    MA28CONTROL.WARNSW = 0;  // the duplicates of one sample are the message table's business
    for (const Sample& s : allSamples()) {
        SCOPED_TRACE(s.name);
        const int n = s.matrix.n;
        // The same b serves both modes. It is built as a product with the untransposed matrix, but
        // for mode 2 it is simply some right-hand side, and UMFPACK supplies the reference
        // solution there as well.
        const std::vector<double> b = s.rhs.empty() ? multiply(s.matrix, randomVector(n, 3u), false) : s.rhs;
        Factors f = factorise(s.matrix, s.storage, s.storage);
        const bool duplicates = s.name == "duplicates";
        // -14 reports that duplicates were merged, and the factors are still complete, so this
        // sample goes through the same solution checks as the others.
        ASSERT_EQ(f.iflag, duplicates ? -14 : 0) << "NEEDICN " << MA28INFO.NEEDICN << " licn " << f.licn;
        for (int mode : {1, 2}) {
            SCOPED_TRACE(mode);
            const bool transposed = mode != 1;
            const std::vector<double> x = solve(f, b, mode);
            const std::vector<double> reference = umfpackSolve(s.matrix, b, transposed);
            // The difference from another solver's solution grows with the condition of the
            // matrix, whereas the residual of a stable solve stays small regardless. That is why
            // the second bound can be tighter than the first.
            EXPECT_LT(relativeDifference(x, reference), 1e-10);
            EXPECT_LT(relativeResidual(s.matrix, x, b, transposed), 1e-12);
            EXPECT_EQ(MA28INFO.SINGRES, 0.0);
        }
    }
}

TEST_F(SparseAnalysis, BlockStructureAsBtfOrderAndDmpermFindIt)
{
    MA28CONTROL.WARNSW = 0;
    for (const Sample& s : allSamples()) {
        SCOPED_TRACE(s.name);
        Factors f = factorise(s.matrix, s.storage, s.storage);
        ASSERT_TRUE(f.iflag == 0 || f.iflag == -14);
        const BlockStructure btf = btfStructure(s.matrix);
        const BlockStructure dm = dmpermStructure(s.matrix);
        // MC23CONTROL is global and describes the latest factorisation, so it is read before the
        // next sample runs. Only rank, block count and largest block are compared: for a matrix of
        // full structural rank these are unique, while the permutations that lead to them may
        // differ between the libraries.
        EXPECT_EQ(MC23CONTROL.NDIAG, btf.rank);
        EXPECT_EQ(MC23CONTROL.NDIAG, dm.rank);
        EXPECT_EQ(MC23CONTROL.NBLOCKS, btf.blocks);
        EXPECT_EQ(MC23CONTROL.NBLOCKS, dm.blocks);
        EXPECT_EQ(MC23CONTROL.MAXBLOCK, btf.largest);
        EXPECT_EQ(MC23CONTROL.MAXBLOCK, dm.largest);
        if (s.name == "block_triangular") {
            EXPECT_EQ(MC23CONTROL.NBLOCKS, 16);
            EXPECT_EQ(MC23CONTROL.MAXBLOCK, 40);
        }
    }
}

TEST_F(SparseAnalysis, StructuralRankOfSingularPatterns)
{
    // With this switch off the analysis carries on past a structurally singular pattern and ends
    // with iflag 1. The empty row in the message table shows the other outcome, where it stops
    // with -1.
    MA28INFO.STOPSTRUCT = MA28_FALSE;
    MA28CONTROL.ERRSW = 0;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        const int n = 30 + static_cast<int>(seed);
        Triplets t;
        t.n = n;
        const Triplets r = randomMatrix(n, 1.0, seed);
        // Rows and columns 1..seed%5 lose their entries: a rank below n.
        const int cut = 1 + static_cast<int>(seed % 5);
        // Rows 1 to cut and columns 1 to cut / 2 are emptied. Seed 4 gives cut = 5 and n = 34:
        // rows 1 to 5 and columns 1 and 2 go, which leaves a rank of at most 29. Since cut is at
        // least 1, every seed loses a row and the rank is below n.
        for (int k = 0; k < r.nz(); ++k) {
            if (r.row[k] > cut && r.col[k] > cut / 2) t.add(r.row[k], r.col[k], r.val[k]);
        }
        Factors f = factorise(t);
        EXPECT_EQ(f.iflag, 1);
        EXPECT_EQ(MC23CONTROL.NDIAG, btfStructure(t).rank);
        EXPECT_EQ(MC23CONTROL.NDIAG, dmpermStructure(t).rank);
        EXPECT_LT(MA28INFO.ESTRANK, n);
    }
}

TEST_F(SparseAnalysis, FactorsAndOffDiagonalBlocksMultiplyOutToThePermutedMatrix)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        // Mostly lower triangular with a few entries above: many blocks of various orders.
        const int n = 5 + static_cast<int>(seed % 40);
        const Triplets r = randomMatrix(n, 3.0, 300u + seed, 1.0 + seed % 3);
        Triplets t;
        t.n = n;
        for (int k = 0; k < r.nz(); ++k) {
            // The lower triangle and the diagonal are kept whole. Above the diagonal an entry
            // survives only if its indices add up to a multiple of 7: (2, 5) stays, (2, 4) is
            // dropped.
            if (r.row[k] >= r.col[k] || (r.row[k] + r.col[k]) % 7 == 0) t.add(r.row[k], r.col[k], r.val[k]);
        }
        Factors f = factorise(t);
        ASSERT_EQ(f.iflag, 0);
        // With a single block there would be no off-diagonal blocks, and the product below would
        // test the LU factors alone.
        EXPECT_GT(MC23CONTROL.NBLOCKS, 1);
        // The expected matrix is the input under the permutations found, while the product is
        // formed from the contents of f only. Agreement therefore ties permutations, factors and
        // off-diagonal blocks together.
        const std::vector<double> expected = permutedDense(t, f);
        const std::vector<double> product = multipliedOut(f);
        double worst = 0.0;
        for (std::size_t k = 0; k < expected.size(); ++k) worst = std::max(worst, std::fabs(product[k] - expected[k]));
        EXPECT_LT(worst, 1e-12 * 5.0);
        // Block ends: rowperm negative at the last row of every block but the last.
        int ends = 0;
        for (int i = 1; i <= n; ++i) ends += f.rowperm(i) < 0 ? 1 : 0;
        EXPECT_EQ(ends, MC23CONTROL.NBLOCKS - 1);
        EXPECT_GT(f.rowperm(n), 0);
    }
}

TEST_F(SparseAnalysis, TightStorageGivesTheSameFactorsAsAmpleStorage)
{
    for (const char* name : {"block_triangular", "random_1000_a"}) {
        SCOPED_TRACE(name);
        const Triplets t = readMatrixMarket(generatedMatrix(name));
        Factors ample = factorise(t, 40.0, 40.0);
        ASSERT_EQ(ample.iflag, 0);
        // The needed lengths and the factor positions are copied now because the second
        // factorisation overwrites the same global records.
        const int needIcn = MA28INFO.NEEDICN;
        const int needIrn = MA28INFO.NEEDIRN;
        const int factpos[2] = {MA28DISP.FACTPOS[0], MA28DISP.FACTPOS[1]};
        // Only the part up to FACTPOS[1] is compared; what lies behind it in the arrays is not
        // part of the result.
        const std::vector<double> values(ample.a.begin(), ample.a.begin() + factpos[1]);
        const std::vector<int> columns(ample.icn.begin(), ample.icn.begin() + factpos[1]);
        Factors tight = prepareWithLengths(t, needIcn, needIrn);
        factorise(tight);
        ASSERT_EQ(tight.iflag, 0);
        // At least one compression must have happened, otherwise the tight run would have followed
        // the same path as the ample one and proved nothing.
        EXPECT_GT(MA28INFO.NCMPROW + MA28INFO.NCMPCOL, 0);
        EXPECT_EQ(tight.keep, ample.keep);
        EXPECT_EQ(MA28DISP.FACTPOS[0], factpos[0]);
        EXPECT_EQ(MA28DISP.FACTPOS[1], factpos[1]);
        // Exact equality is intended, without a tolerance: compressing the arrays moves entries
        // about but must change neither the pivot choice nor the order of the arithmetic.
        EXPECT_TRUE(std::equal(values.begin(), values.end(), tight.a.begin()));
        EXPECT_TRUE(std::equal(columns.begin(), columns.end(), tight.icn.begin()));
    }
}

TEST_F(SparseAnalysis, EdgeCasesOfTheAnalysis)
{
    // A diagonal matrix: n blocks of one row, no off-diagonal entries, growth = AMAXABS.
    Triplets diagonal;
    diagonal.n = 6;
    // The entries are 0.5, -2, 1.5, -4, 2.5 and -6, so the largest magnitude is 6 and comes from a
    // negative entry.
    for (int i = 1; i <= 6; ++i) diagonal.add(i, i, i % 2 == 0 ? -i : i * 0.5);
    // Both lengths equal nz, here 6, which is enough because a diagonal matrix has no fill-in.
    Factors d = factorise(diagonal, 1.0, 1.0, 1.5);
    ASSERT_EQ(d.iflag, 0);
    EXPECT_EQ(d.u, 1.5);  // the caller's threshold is not changed
    EXPECT_EQ(MC23CONTROL.NBLOCKS, 6);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(d.offlen(i), 0);
        EXPECT_EQ(d.rowlen(i), 1);
    }
    EXPECT_EQ(MA28REFINE.AMAXABS, 6.0);
    EXPECT_EQ(d.work[0], 6.0);
    EXPECT_EQ(d.work[1], 6.0);
    // What would have sufficed is never reported below nz.
    EXPECT_EQ(MA28INFO.NEEDICN, 6);
    EXPECT_EQ(MA28INFO.NEEDIRN, 6);

    // Without the block triangularisation: one block, permutations from the pivoting only.
    MA28CONTROL.USEBLOCK = MA28_FALSE;
    const Triplets t = readMatrixMarket(generatedMatrix("block_triangular"));
    Factors one = factorise(t);
    ASSERT_EQ(one.iflag, 0);
    // An offlen of -1 in the first row marks factors without a block form. No off-diagonal blocks
    // are stored ahead of them, so the factors begin at position 1.
    EXPECT_EQ(one.offlen(1), -1);
    EXPECT_EQ(MA28DISP.FACTPOS[0], 1);
    const std::vector<double> b = multiply(t, randomVector(t.n, 9u), false);
    EXPECT_LT(relativeDifference(solve(one, b), umfpackSolve(t, b, false)), 1e-10);
}

TEST_F(SparseAnalysis, SearchLimitAtMostNUsesTheShorterWorkLayout)
{
    // With SRCHMAX <= n no column lists are kept (colstart, colprev and colnext share one
    // column of iwork); one row examined per pass at the smallest limit.
    const Triplets t = readMatrixMarket(generatedMatrix("block_triangular"));
    const std::vector<double> b = multiply(t, randomVector(t.n, 12u), false);
    // The two ends of the range: 1 is the smallest limit, and n is the last value that still
    // selects the shorter layout.
    for (int limit : {1, t.n}) {
        SCOPED_TRACE(limit);
        RecordsGuard restore;
        MA28REFINE.SRCHMAX = limit;
        Factors f = factorise(t);
        ASSERT_EQ(f.iflag, 0);
        for (int k = 0; k < 10; ++k) EXPECT_EQ(MA30PIVOTSTATS.PIVHIST[k], 0);
        for (int mode : {1, 2}) {
            // A limited search may pick other pivots, so the check is on the solutions in both
            // modes and not on the factors themselves.
            EXPECT_LT(relativeDifference(solve(f, b, mode), umfpackSolve(t, b, mode != 1)), 1e-10);
        }
    }
}

// One row of the message table: a change to a valid problem, then the flag and the exact lines it
// must produce. An empty list of lines demands silence.
struct MessageCase {
    std::string name;
    std::function<void(Factors&)> setUp;  // after prepare(), before MA28AD
    int iflag;
    std::vector<std::string> lines;
};

// In Fortran carriage control a leading + prints over the line before. The heading is 36
// characters long and the detail line starts with 36 blanks, so the two read as one sentence when
// overprinted, although the detail is written first.
const std::string k36(36, ' ');
const std::string kHeading = "+error return from ma28a/ad because ";
const std::string kValuesNotFinite = " error return from ma28a/ad because values found not finite";

// The order of the entries matters. The table changes them by position (index 1 is the 5 at (2,
// 2), index 3 the 1 at (2, 1)), and the expected messages quote these numbers and values.
Triplets smallMatrix()
{
    Triplets t;
    t.n = 3;
    t.add(1, 1, 4.0);
    t.add(2, 2, 5.0);
    t.add(3, 3, 6.0);
    t.add(2, 1, 1.0);
    t.add(3, 2, 1.0);
    t.add(1, 3, 1.0);
    return t;
}

TEST_F(SparseAnalysis, IflagAndMessageTable)
{
    Triplets emptyRow = smallMatrix();
    // Row 2 has no entries while every column still has one, which gives the rank of 2 in the
    // expected message.
    emptyRow.row = {1, 1, 3, 3};
    emptyRow.col = {1, 3, 2, 3};
    emptyRow.val = {4, 1, 1, 6};
    Triplets zero;
    zero.n = 1;
    zero.add(1, 1, 0.0);

    const MessageCase cases[] = {
        {"n = 0", [](Factors& f) { f.n = 0; }, -8, {k36 + "n out of range =          0", kHeading}},
        {"nz = 0", [](Factors& f) { f.nz = 0; }, -9, {k36 + "nz non positive =          0", kHeading}},
        {"licn = nz - 1", [](Factors& f) { f.licn = f.nz - 1; }, -10, {k36 + "licn too small =          5", kHeading}},
        {"lirn = nz - 1", [](Factors& f) { f.lirn = f.nz - 1; }, -11, {k36 + "lirn too small =          5", kHeading}},
        {"two entries out of range",
         [](Factors& f) {
             // Row 4 and column -2 both lie outside 1 to 3. The messages count entries from 1, so
             // indices 1 and 4 here appear as elements 2 and 5, and both are reported in one run.
             f.irn[1] = 4;
             f.icn[4] = -2;
         },
         -12,
         {" error return from ma28a/ad because indices found out of range",
          "      2th element with value   5.00000000000000D+00 is out of range with indices        4 ,       2",
          "      5th element with value   1.00000000000000D+00 is out of range with indices        3 ,      -2"}},
        {"switched off",
         [](Factors& f) {
             MA28CONTROL.ERRSW = 0;
             f.n = 0;
         },
         -8,
         {}},
        // Values that are not finite: numerically singular, refused before the factorisation.
        {"a NaN entry", [](Factors& f) { f.a[1] = std::nan(""); }, -2, {kValuesNotFinite}},
        {"an infinite entry", [](Factors& f) { f.a[3] = -HUGE_VAL; }, -2, {kValuesNotFinite}},
        {"two entries at one position whose sum overflows",
         [](Factors& f) {
             // The fourth entry is moved onto (1, 1), where it makes a duplicate, and the warning
             // about that would otherwise add a line. Each 1e308 is finite, but the sum of 2e308
             // exceeds the double range, so only a check made after the merging can notice it.
             MA28CONTROL.WARNSW = 0;
             f.irn[3] = 1;
             f.icn[3] = 1;
             f.a[0] = 1e308;
             f.a[3] = 1e308;
         },
         -2,
         {kValuesNotFinite}},
        {"a NaN entry, switched off",
         [](Factors& f) {
             MA28CONTROL.ERRSW = 0;
             f.a[1] = std::nan("");
         },
         -2,
         {}},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The guard must stand before setUp, since some cases change the global switches as well
        // as the problem.
        RecordsGuard restore;
        Factors f = prepare(smallMatrix());
        c.setUp(f);
        const auto lines = captureChannel([&] { factorise(f); });
        EXPECT_EQ(f.iflag, c.iflag);
        EXPECT_EQ(lines, c.lines);
    }

    {
        SCOPED_TRACE("empty row");
        Factors f = prepare(emptyRow);
        const auto lines = captureChannel([&] { factorise(f); });
        EXPECT_EQ(f.iflag, -1);
        // Messages run from the inner routine outwards: the cause first, then one pair of lines
        // for each level that passes the error on.
        EXPECT_EQ(lines, (std::vector<std::string>{std::string(33, ' ') + " matrix is structurally singular, rank =      2",
                                                   "+error return from mc23ad because",
                                                   k36 + "error return from mc23a/ad", kHeading}));
    }
    {
        SCOPED_TRACE("1 x 1 zero");
        Factors f = prepare(zero);
        const auto lines = captureChannel([&] { factorise(f); });
        EXPECT_EQ(f.iflag, -2);
        EXPECT_EQ(lines, (std::vector<std::string>{" error return from ma30a/ad because matrix is numerically singular",
                                                   k36 + "error return from ma30a/ad", kHeading}));
        RecordsGuard restore;
        // With the numerical stop off, the same zero pivot is accepted: the flag becomes 2 instead
        // of -2, nothing is written, and the negative sign in colperm marks the singular pivot.
        MA28INFO.STOPNUMER = MA28_FALSE;
        Factors g = prepare(zero);
        EXPECT_TRUE(captureChannel([&] { factorise(g); }).empty());
        EXPECT_EQ(g.iflag, 2);
        EXPECT_LT(g.colperm(1), 0);
    }
    {
        SCOPED_TRACE("duplicates");
        Triplets t = smallMatrix();
        // Together with the 1.0 already in smallMatrix, position (2, 1) now occurs three times.
        t.add(2, 1, 0.5);
        t.add(2, 1, -2.0);
        Factors f = prepare(t);
        const auto lines = captureChannel([&] { factorise(f); });
        EXPECT_EQ(f.iflag, -14);
        // The entry met first after the sort by rows (here the one of 0.5) is kept; each later
        // one is reported with its own value.
        EXPECT_EQ(lines, (std::vector<std::string>{
                             " duplicate element in position        2 ,       1 with value   1.00000000000000D+00",
                             " duplicate element in position        2 ,       1 with value  -2.00000000000000D+00"}));
        // The factors are complete and hold the sum 1 + 0.5 - 2.
        Triplets summed = smallMatrix();
        summed.val[3] = -0.5;
        const std::vector<double> b = {1.0, 2.0, 3.0};
        EXPECT_LT(relativeDifference(solve(f, b), umfpackSolve(summed, b, false)), 1e-14);
        RecordsGuard restore;
        // The switch silences the lines only; the flag still tells the caller about the
        // duplicates.
        MA28CONTROL.WARNSW = 0;
        Factors g = prepare(t);
        EXPECT_TRUE(captureChannel([&] { factorise(g); }).empty());
        EXPECT_EQ(g.iflag, -14);
    }
    {
        SCOPED_TRACE("licn too small for the fill-in");
        const Triplets t = randomMatrix(40, 4.0, 2u, 0.5);
        Factors f = prepare(t);
        // Ten places more than nz pass the initial length check, which would give -10, so the
        // shortage shows only once fill-in has used them up.
        f.licn = f.nz + 10;
        const auto lines = captureChannel([&] { factorise(f); });
        EXPECT_EQ(f.iflag, -4);
        // The lines are checked from the end, and the size is asserted first so that the indices
        // below stay in range. Of the stage line only the fixed start is compared.
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[lines.size() - 4], " error return from ma30a/ad because licn not big enough");
        EXPECT_EQ(lines[lines.size() - 3].substr(0, 10), " at stage ");
        EXPECT_EQ(lines[lines.size() - 2], k36 + "error return from ma30a/ad");
        EXPECT_EQ(lines.back(), kHeading);
        // The needed length is reported on failure too, and it must be larger than what was
        // supplied.
        EXPECT_GT(MA28INFO.NEEDICN, f.licn);
    }
    {
        SCOPED_TRACE("no room for the block form");
        const Triplets t = readMatrixMarket(generatedMatrix("block_triangular"));
        // The factor 1.0 leaves icn no place beyond the entries themselves. The run therefore ends
        // in the block triangularisation with -7, before the pivoting that would report -4.
        Factors f = prepare(t, 1.0, 10.0);
        const auto lines = captureChannel([&] { factorise(f); });
        EXPECT_EQ(f.iflag, -7);
        EXPECT_EQ(lines, (std::vector<std::string>{std::string(33, ' ') + " licn not big enough increase by    181",
                                                   "+error return from mc23ad because",
                                                   k36 + "error return from mc23a/ad", kHeading}));
    }
}

}  // namespace
