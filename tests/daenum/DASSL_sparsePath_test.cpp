// The sparse iteration-matrix path: the estimated matrix against the exact one through its
// solve, the cost of one matrix in residual evaluations, a large heat equation against its
// banded run, the pattern read again after a take-over, the work-array lengths the routine
// checks in sparse mode, and the failures that must come back to the integrator (unreadable or
// broken patterns, factor storage that is too short).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "DAE_problems.h"
#include "DASSL_harness.h"
#include "daenum/DASSL.h"
#include "daenum/DASSL_sparseMode.h"

using dasslharness::Harness;
using dasslharness::Options;
using dasslharness::SparsePattern;

namespace {

// The state that the harness records while the routine forms an iteration matrix; the counting
// hook below compares against it.
const int kJacobianState = 2;

// A x = b by Gaussian elimination with partial pivoting (A row-major, n x n).
std::vector<double> denseSolve(std::vector<double> a, std::vector<double> b)
{
    // Both arguments are copies, so the elimination may overwrite them and the caller's matrix
    // stays intact. The matrix must be nonsingular, because a pivot is not tested for zero.
    const int n = static_cast<int>(b.size());
    for (int k = 0; k < n; ++k) {
        // Takes the entry of largest magnitude in column k as pivot, which keeps the multipliers
        // at or below one in size. Matrix row and right-hand side have to be swapped together.
        int p = k;
        for (int i = k + 1; i < n; ++i)
            if (std::fabs(a[i * n + k]) > std::fabs(a[p * n + k])) p = i;
        for (int j = 0; j < n; ++j) std::swap(a[k * n + j], a[p * n + j]);
        std::swap(b[k], b[p]);
        for (int i = k + 1; i < n; ++i) {
            // Saved before the inner loop, whose first pass at j = k turns a[i][k] into zero.
            const double f = a[i * n + k] / a[k * n + k];
            for (int j = k; j < n; ++j) a[i * n + j] -= f * a[k * n + j];
            b[i] -= f * b[k];
        }
    }
    std::vector<double> x(static_cast<std::size_t>(n));
    // Back substitution runs upwards because row i needs the unknowns after it.
    for (int i = n - 1; i >= 0; --i) {
        double s = b[i];
        for (int j = i + 1; j < n; ++j) s -= a[i * n + j] * x[j];
        x[i] = s / a[i * n + i];
    }
    return x;
}

SparsePattern heatPattern(int n)
{
    // Combines the columns each row uses with the flags for the rows that contain a derivative;
    // the sparse routines need both.
    const daeproblems::Heat1D heat{n};
    return SparsePattern::fromRows(heat.patternRows(), heat.differentialRows());
}

// Counts the residual evaluations made while the routine forms an iteration matrix.
void countMatrixEvaluations(Harness& h, long* count)
{
    // The hook keeps a reference to the harness and the address of the counter, so both must
    // outlive the integration. It only adds; the caller sets the counter to zero.
    h.residualHook = [&h, count](double, int&) {
        if (h.lastState == kJacobianState) ++*count;
    };
}

}  // namespace

TEST(DasslSparsePath, TheEstimatedMatrixSolvesAsTheExactOneAndCostsOneEvaluationPerGroup)
{
    // F = A y + B y' - c, so G = A + CJ B exactly: a non-symmetric A, y' in rows 0, 2, 3, 5.
    const int n = 6;
    const std::vector<std::vector<double>> A = {
        {4, 1, 0, 0, 0, 2}, {0, 3, 1, 0, 0, 0}, {1, 0, 5, 0, 1, 0},
        {0, 0, 0, 2, 0, 0}, {0, 1, 0, 1, 6, 0}, {2, 0, 0, 0, 0, 3}};
    const std::vector<double> B = {1.5, 0, 2, 0.5, 0, 1};
    std::vector<std::vector<int>> rows(n);
    std::vector<bool> differential(n);
    for (int i = 0; i < n; ++i) {
        // An entry of B also puts its diagonal position into the pattern, since a derivative entry
        // outside the pattern of G is rejected.
        for (int j = 0; j < n; ++j)
            if (A[i][j] != 0.0 || (i == j && B[i] != 0.0)) rows[i].push_back(j);
        differential[i] = B[i] != 0.0;
    }
    Options o;
    o.neq = n;
    o.sparse = true;
    Harness h(o, [&](double t, const double* y, const double* yp, double* f, int&) {
        for (int i = 0; i < n; ++i) {
            // The sine depends on t alone, so it shifts the residual but leaves no trace in the
            // matrix.
            f[i] = B[i] * yp[i] - std::sin(t + i);
            for (int j = 0; j < n; ++j) f[i] += A[i][j] * y[j];
        }
    });
    h.pattern = SparsePattern::fromRows(rows, differential);
    h.sizeForSparse();
    // DDASPJAC is called directly here, without an integration that would prepare the saved state,
    // so the test resets it itself. It follows the sizing of the work arrays and precedes both
    // passes.
    DDARESET();

    for (bool check : {false, true}) {
        SCOPED_TRACE(check);
        // Switches the checking variant on for the second pass, which costs twice as many residual
        // evaluations.
        h.ipar[2] = check ? 1 : 0;
        std::vector<double> y = {0.3, -1.2, 2.0, 0.7, -0.4, 1.1};
        std::vector<double> yp = {1.0, 0.0, -0.5, 2.5, 0.0, -1.5};
        // Copies for the exact comparison below: the routine perturbs both vectors for its
        // differences and must put back the same bits, not nearly the same values.
        const std::vector<double> y0 = y, yp0 = yp;
        // CJ and the step size belong together, as in a first-order step: 1 / 0.025 = 40.
        const double x = 0.25, cj = 40.0, hstep = 0.025, uround = std::ldexp(1.0, -52);
        std::vector<double> delta(n), e(n), wt(n, 1.0);
        int ires = 0;
        // Delta must hold the unperturbed residual, because the differences are taken against it.
        // The counter is read only afterwards, so this evaluation is not charged to the matrix.
        h.residual(x, y.data(), yp.data(), delta.data(), ires, nullptr, nullptr);
        const long before = h.residualCalls;
        int ier = 0;
        DDASPJAC(&n, &x, y.data(), yp.data(), delta.data(), &cj, &hstep, &ier, wt.data(), e.data(),
                 h.rwork.data(), h.iwork.data(), dasslResidual, &ires, &uround, nullptr,
                 h.rpar.data(), h.ipar.data(), nullptr);
        EXPECT_EQ(ier, 0);
        EXPECT_EQ(ires, 0);
        EXPECT_EQ(y, y0);
        EXPECT_EQ(yp, yp0);
        const int groups = daenum::dasslSparseGroupCount(1) + daenum::dasslSparseGroupCount(2);
        // One evaluation for each group of columns, for G and dF/dY' together. With three groups
        // and one, that is 4 without the check and 8 with it.
        EXPECT_EQ(h.residualCalls - before, (check ? 2 : 1) * groups);
        // Columns 0 and 5 share rows, as do 0, 1 and 2: at least three groups for G; the
        // diagonal dF/dY' needs one.
        EXPECT_GE(daenum::dasslSparseGroupCount(1), 3);
        EXPECT_EQ(daenum::dasslSparseGroupCount(2), 1);

        // Forms the exact matrix in dense form; its first entry is 4 + 40 * 1.5 = 64.
        std::vector<double> g(n * n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) g[i * n + j] = A[i][j] + (i == j ? cj * B[i] : 0.0);
        const std::vector<double> b = {1, -2, 3, 0.5, -1, 2};
        const std::vector<double> expected = denseSolve(g, b);
        std::vector<double> solution = b;
        // Solves in place, so the right-hand side goes in and the solution comes out of the same
        // vector. It uses the factors that DDASPJAC left in the two work arrays and must therefore
        // follow it with these arrays untouched.
        DDASPSLV(&n, solution.data(), h.rwork.data(), h.iwork.data());
        for (int i = 0; i < n; ++i) EXPECT_NEAR(solution[i], expected[i], 1e-6 * std::fabs(expected[i]) + 1e-9) << i;
    }
    // The second pass worked with the layout of the first; switching the check on does not make
    // the routine read the pattern again.
    EXPECT_EQ(h.patternReads, 1);
}

TEST(DasslSparsePath, AMatrixWhoseEvaluationIsRefusedStopsThereAndIsNotFactorised)
{
    // The residual refuses the first perturbed point of each matrix: nothing is evaluated after
    // it, and the factorisation's flag keeps what it held.
    const int n = 3;
    Options o;
    o.neq = n;
    o.sparse = true;
    bool refuse = false;
    Harness h(o, [&refuse](double t, const double* y, const double* yp, double* f, int& ires) {
        daeproblems::robertson(t, y, yp, f);
        if (refuse) ires = -1;
    });
    h.pattern = SparsePattern::fromRows({{0, 1, 2}, {0, 1, 2}, {0, 1, 2}}, {true, true, false});
    h.sizeForSparse();
    DDARESET();
    // The second pass repeats the refusal after a matrix that was already abandoned once.
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        const daeproblems::Problem start = daeproblems::robertsonStart();
        std::vector<double> y = start.y0, yp = start.yp0, delta(n), e(n), wt(n, 1.0);
        const double x = 0.0, cj = 1e4, hstep = 1e-4, uround = std::ldexp(1.0, -52);
        int ires = 0;
        // The refusal must be off for the base residual and on only for the matrix, so that the
        // single evaluation counted below is the first perturbed one.
        refuse = false;
        h.residual(x, y.data(), yp.data(), delta.data(), ires, nullptr, nullptr);
        refuse = true;
        const long before = h.residualCalls;
        // A marker value: finding it unchanged afterwards shows that the factorisation did not
        // run, which a flag of 0 could not tell from a successful one.
        daenum::setDasslSparseFactorFlag(12345);
        int ier = 0;
        DDASPJAC(&n, &x, y.data(), yp.data(), delta.data(), &cj, &hstep, &ier, wt.data(), e.data(),
                 h.rwork.data(), h.iwork.data(), dasslResidual, &ires, &uround, nullptr,
                 h.rpar.data(), h.ipar.data(), nullptr);
        EXPECT_EQ(ires, -1);
        EXPECT_EQ(h.residualCalls - before, 1);
        EXPECT_EQ(daenum::dasslSparseFactorFlag(), 12345);
        // The refusal comes back through IRES alone; IER stays 0, so a caller has to look at both.
        EXPECT_EQ(ier, 0);
    }
    // The flag is kept outside the harness, so the marker is cleared for the tests that follow.
    daenum::setDasslSparseFactorFlag(0);
}

TEST(DasslSparsePath, HeatEquationOfAThousandUnknownsAsItsBandedRunWithFourEvaluationsPerMatrix)
{
    const int n = 1000;
    const daeproblems::Heat1D heat{n};
    const daeproblems::Problem start = heat.start();
    const auto residual = [&heat](double t, const double* y, const double* yp, double* f, int&) {
        heat.residual(t, y, yp, f);
    };
    Options sparseOptions;
    sparseOptions.neq = n;
    sparseOptions.sparse = true;
    Harness sparse(sparseOptions, residual);
    sparse.pattern = heatPattern(n);
    sparse.sizeForSparse();
    Options bandedOptions;
    bandedOptions.neq = n;
    bandedOptions.banded = true;
    // One diagonal on each side is the full bandwidth of the heat equation's three-point rows.
    bandedOptions.ml = bandedOptions.mu = 1;
    Harness banded(bandedOptions, residual);
    for (Harness* h : {&sparse, &banded}) {
        h->y = start.y0;
        h->yp = start.yp0;
        h->rtol = 1e-6;
        h->atol = 1e-8;
    }
    long matrixEvaluations = 0;
    // Installed before the integration starts, otherwise the first matrices would be missed.
    countMatrixEvaluations(sparse, &matrixEvaluations);
    const int sparseIdid = sparse.integrateTo(0.01);
    ASSERT_TRUE(sparseIdid == 2 || sparseIdid == 3) << sparseIdid;
    // In a tridiagonal matrix columns j and j + 3 share no row, so three groups are enough for any
    // number of unknowns. The diagonal dF/dY' takes one more, which gives the four evaluations per
    // matrix checked below.
    EXPECT_EQ(daenum::dasslSparseGroupCount(1), 3);
    EXPECT_EQ(daenum::dasslSparseGroupCount(2), 1);
    // Without at least one matrix the next comparison would hold as 0 = 0 and prove nothing.
    ASSERT_GT(sparse.nje(), 0);
    EXPECT_EQ(matrixEvaluations, 4L * sparse.nje());
    const int bandedIdid = banded.integrateTo(0.01);
    ASSERT_TRUE(bandedIdid == 2 || bandedIdid == 3) << bandedIdid;
    // Samples 28 points including both ends, since 27 * 37 = 999 is the last index.
    for (int i = 0; i < n; i += 37) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(sparse.y[i], banded.y[i], 1e-8);
        EXPECT_NEAR(sparse.y[i], heat.exact(i, 0.01), 1e-4);
    }
}

TEST(DasslSparsePath, APatternThatCannotBeReadOrLaidOutFailsTheStepAndTheProcessGoesOn)
{
    const int n = 3;
    const std::vector<std::vector<int>> full = {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}};
    const std::vector<bool> states = {true, true, false};
    struct Case {
        const char* name;
        SparsePattern pattern;
        int statedNnz;
        std::string line;
    };
    const SparsePattern good = SparsePattern::fromRows(full, states);
    SparsePattern repeated = good;
    repeated.rcol[1] = 1;  // row 1 lists column 1 twice
    SparsePattern outOfRange = good;
    // Column numbers start at one, so 4 lies just past the last of the three columns.
    outOfRange.rcol[4] = 4;
    SparsePattern countsOff = good;
    // These counts add up to 8 while the pattern has nine entries.
    countsOff.rcnt = {3, 2, 3};
    // Row 2 contains a derivative but does not list its own diagonal, so that entry of dF/dY' has
    // no place in G.
    SparsePattern derivativeOutside = SparsePattern::fromRows({{0, 1, 2}, {0, 2}, {0, 1, 2}}, states);
    // Two entries for three unknowns; the second row is empty.
    SparsePattern tooFew = SparsePattern::fromRows({{0}, {}, {2}}, {true, false, false});
    // The first case keeps a sound pattern and only states 8 entries instead of nine, which gives
    // the code -1. The other cases state no usable count of their own and fail on the content,
    // with -2.
    const std::vector<Case> cases = {
        {"header disagrees with the model's count", good, 8, " ERROR reading file -1"},
        {"repeated pair", repeated, -1, " ERROR reading file -2"},
        {"column out of range", outOfRange, -1, " ERROR reading file -2"},
        {"counts that do not add up", countsOff, -1, " ERROR reading file -2"},
        {"dF/dY' entry outside G", derivativeOutside, -1, " ERROR reading file -2"},
        {"fewer entries than unknowns", tooFew, -1, " ERROR reading file -2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options o;
        o.neq = n;
        o.sparse = true;
        Harness h(o, [](double t, const double* y, const double* yp, double* f, int& ires) {
            daeproblems::robertson(t, y, yp, f);
            (void)ires;
        });
        h.pattern = c.pattern;
        h.statedNnz = c.statedNnz;
        h.sizeForSparse();
        const daeproblems::Problem start = daeproblems::robertsonStart();
        h.y = start.y0;
        h.yp = start.yp0;
        // Capturing must end with the matching call below, so nothing that could leave the test
        // stands between the two.
        testing::internal::CaptureStdout();
        const int idid = h.call(1.0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(idid, -11);
        // The line end is part of the search, so a longer number that starts with the same digit
        // does not match.
        EXPECT_NE(out.find(c.line + "\n"), std::string::npos) << out;
        // A failed read must not leave the layout marked as ready, or a later step could work with
        // a broken pattern.
        EXPECT_EQ(daenum::dasslSparseLayoutReady(), 0);
    }
}

TEST(DasslSparsePath, TheRoutinesReadThePatternAgainAfterEveryTakeOver)
{
    const int n = 3;
    const std::vector<std::vector<int>> full = {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}};
    Options o;
    o.neq = n;
    o.sparse = true;
    const auto residual = [](double t, const double* y, const double* yp, double* f, int&) {
        daeproblems::robertson(t, y, yp, f);
    };
    Harness a(o, residual);
    Harness b(o, residual);
    // Both harnesses have the same problem, pattern and tolerances, so a second reading can only
    // come from the change of owner and not from a difference in content.
    for (Harness* h : {&a, &b}) {
        h->pattern = SparsePattern::fromRows(full, {true, true, false});
        h->sizeForSparse();
        h->y = daeproblems::robertsonStart().y0;
        h->yp = daeproblems::robertsonStart().yp0;
        h->rtol = 1e-6;
        h->atol = 1e-10;
    }
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_GT(a.call(1.0), 0);
        ASSERT_GT(a.call(1.0), 0);
        // Two calls in a row by the same harness add one reading, not two. Then b takes over,
        // which makes a read again in the next round: after three rounds a has made six calls and
        // three readings.
        EXPECT_EQ(a.patternReads, round);
        ASSERT_GT(b.call(1.0), 0);
        EXPECT_EQ(b.patternReads, round);
    }
}

TEST(DasslSparsePath, FactorStorageThatIsTooShortFailsVisiblyAndNeverGivesASolution)
{
    // y' = A y with a random pattern of 1,000 unknowns (the diagonal and five entries a row):
    // the LU factors fill far beyond 10 x NNZ.
    const int n = 1000;
    // The fixed seed repeats the same matrix from run to run. The library's distributions may turn
    // it into other values on another platform, so the checks below do not depend on one
    // particular fill.
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> column(0, n - 1);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<std::vector<int>> rows(n);
    std::vector<std::vector<double>> values(n);
    for (int i = 0; i < n; ++i) {
        std::vector<int> cols = {i};
        // Draws until the row has six different columns, the diagonal included; a repeated column
        // would make the pattern invalid and the step would fail for the wrong reason. This gives
        // 6,000 entries in all.
        while (cols.size() < 6) {
            const int c = column(random);
            if (std::find(cols.begin(), cols.end(), c) == cols.end()) cols.push_back(c);
        }
        std::sort(cols.begin(), cols.end());
        rows[i] = cols;
        // Filled after the sort, so values[i][k] belongs to column rows[i][k]. The diagonal of -10
        // outweighs the five others, whose magnitudes add up to at most 5. The iteration matrix is
        // therefore not singular, and a failure points to the storage.
        for (int c : cols) values[i].push_back(c == i ? -10.0 : value(random));
    }
    Options o;
    o.neq = n;
    o.sparse = true;
    Harness h(o, [&](double, const double* y, const double* yp, double* f, int&) {
        for (int i = 0; i < n; ++i) {
            f[i] = yp[i];
            for (std::size_t k = 0; k < rows[i].size(); ++k) f[i] -= values[i][k] * y[rows[i][k]];
        }
    });
    h.pattern = SparsePattern::fromRows(rows, std::vector<bool>(n, true));
    h.sizeForSparse();
    h.y.assign(n, 1.0);
    // Consistent derivatives: y' = A y at the start.
    for (int i = 0; i < n; ++i) {
        h.yp[i] = 0.0;
        for (std::size_t k = 0; k < rows[i].size(); ++k) h.yp[i] += values[i][k] * h.y[rows[i][k]];
    }
    testing::internal::CaptureStdout();
    const int idid = h.call(0.1);
    const std::string out = testing::internal::GetCapturedStdout();
    // The step must end with an error code; a positive one would mean that a solution was handed
    // out from incomplete factors.
    EXPECT_LT(idid, 0);
    const int iflag = daenum::dasslSparseFactorFlag();
    // Accepts a range of flags, because the exact one depends on how far the factorisation got.
    EXPECT_TRUE(iflag <= -3 && iflag >= -7) << iflag;
    EXPECT_NE(out.find("licn"), std::string::npos) << out.substr(0, 400);
}

TEST(DasslSparsePath, TheLengthsOfBothArraysAreCheckedAgainstTheSparseLayout)
{
    // The heat equation of 50 points: NNZ 146, AUX 48. The sparse path lays out RWORK up to
    // 40 + (MAXORD + 5) NEQ + 12 NNZ = 2292 and IWORK up to 25 NNZ + 4 AUX + 28 NEQ + 22 = 5264,
    // where the dense layout takes 40 + (MAXORD + 4) NEQ + NEQ^2 = 2990.
    const int n = 50;
    const daeproblems::Heat1D heat{n};
    const auto residual = [&heat](double t, const double* y, const double* yp, double* f, int&) {
        heat.residual(t, y, yp, f);
    };
    // Writes a number right-aligned in eight columns, the form it has in the messages.
    const auto field = [](int v) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%8d", v);
        return std::string(buf);
    };
    struct Case {
        int lrw;
        int liw;
        std::string message;
    };
    // The first case has exactly the needed lengths and must run; each of the others is one
    // element short in one array. As 2292 is below the 2990 of the dense layout, the run also
    // shows that the dense length is not demanded here.
    const Case cases[] = {
        {2292, 5264, ""},
        {2291, 5264, "RWORK LENGTH NEEDED, LENRW = " + field(2292) + ", EXCEEDS LRW = " + field(2291)},
        {2292, 5263, "IWORK LENGTH NEEDED, LENIW = " + field(5264) + ", EXCEEDS LIW = " + field(5263)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lrw);
        SCOPED_TRACE(c.liw);
        Options o;
        o.neq = n;
        o.sparse = true;
        Harness h(o, residual);
        h.pattern = heatPattern(n);
        h.sizeForSparse();
        // The 48 inner points have three entries each and the two end points one each: 48 * 3 + 2
        // = 146. The lengths in the table rest on these two counts, so the test stops if they
        // change.
        ASSERT_EQ(h.pattern.nnz(), 146);
        ASSERT_EQ(h.pattern.aux(), 48);
        // Set after sizeForSparse, so that the lengths from the table are the ones the routine
        // checks.
        h.lrw = c.lrw;
        h.liw = c.liw;
        h.y.resize(n);
        h.yp.assign(n, 0.0);
        for (int i = 0; i < n; ++i) {
            h.y[i] = heat.exact(i, 0.0);
            // The inner points get the derivative that matches their decaying start values; the
            // end points keep the zero assigned above.
            if (i > 0 && i < n - 1) h.yp[i] = -heat.decay() * h.y[i];
        }
        h.rtol = 1e-6;
        h.atol = 1e-8;
        const int idid = h.integrateTo(0.01);
        if (c.message.empty()) {
            EXPECT_TRUE(idid == 2 || idid == 3) << idid;
            EXPECT_NEAR(h.y[n / 2], heat.exact(n / 2, 0.01), 1e-4);
        } else {
            EXPECT_EQ(idid, -33);
            ASSERT_GE(h.messages.size(), 3u);
            // The third line is the message text, after the routine header and the line that names
            // the severity.
            EXPECT_EQ(h.messages[2], c.message);
        }
    }
}
