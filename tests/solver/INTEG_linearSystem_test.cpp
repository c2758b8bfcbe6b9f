/*
 * Checks a dense solver for column-major matrices that takes the arguments of LAPACK's dgesv and
 * picks its algorithm by a method number. One method must equal LAPACK to the bit; the other, the
 * runtime's own LU, must find the same pivots and agree within rounding. Most solves go through a
 * helper that works on copies and presets info and pivots with markers, so an output left alone
 * can be told from one written. Factoring and substitution are also called singly, in that order,
 * since substitution needs the factors and pivots. The last test lets a model's setting make the
 * choice.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/TKI_lapack.h"
#include "solver/INTEG_linearSystem.h"
#include "solver_fixture.h"
#include "test_support.h"

namespace {

// A column-major matrix of order n with leading dimension lda (rows n .. lda - 1 padding).
struct t_dense {
    int n;
    int lda;
    std::vector<double> a;
    // Columns lie lda apart, not n: with lda 5, element (2, 1) is a[2 + 1 * 5] = a[7].
    double& at(int i, int j) { return a[static_cast<std::size_t>(i + j * lda)]; }
};

// Padding takes no numbers from the generator, so the same n and seed give the same matrix
// whatever lda is. The padding test relies on this.
t_dense randomMatrix(int n, int lda, unsigned seed, double padding = 0.0)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    t_dense m{n, lda, std::vector<double>(static_cast<std::size_t>(lda) * n, padding)};
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) m.at(i, j) = uniform(generator);
    return m;
}

std::vector<double> randomVector(std::size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> v(size);
    for (double& x : v) x = uniform(generator);
    return v;
}

struct t_solveResult {
    // A preset that the solver is not expected to return, so that an info left unwritten can be
    // recognised.
    int info = 12345;
    std::vector<int> ipiv;
    std::vector<double> a;
    std::vector<double> b;
};

t_solveResult solveDense(int method, int n, int nrhs, const std::vector<double>& a, int lda,
                         const std::vector<double>& b, int ldb)
{
    t_solveResult r;
    // At least one element even for n = 0 or -1, so callers can look at ipiv[0]. Pivots count from
    // 1, so -7 can only be the preset.
    r.ipiv.assign(static_cast<std::size_t>(std::max(n, 1)), -7);
    r.a = a;
    r.b = b;
    // No model is needed, because the method is passed with the call and not read from a setting.
    INTEG_linearSystem system(nullptr);
    system.solveWithMethod(method, &n, &nrhs, r.a.data(), &lda, r.ipiv.data(), r.b.data(), &ldb, &r.info);
    return r;
}

}  // namespace

TEST(LinearSystemDense, OwnLuEqualsLapackForEveryRightHandSide)
{
    for (int n : {1, 3, 8, 50}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        // lda and ldb differ from n and from each other, so using one in place of another would
        // reach wrong elements.
        const int lda = n + 2;
        const int ldb = n + 1;
        const int nrhs = 3;
        const t_dense m = randomMatrix(n, lda, 100u + static_cast<unsigned>(n));
        // The padding row of each column is random too, which gives the check after the solve a
        // distinct value to compare.
        const std::vector<double> b = randomVector(static_cast<std::size_t>(ldb) * nrhs, 7u);
        const t_solveResult lapack = solveDense(LS_INT1, n, nrhs, m.a, lda, b, ldb);
        const t_solveResult own = solveDense(LS_INT2, n, nrhs, m.a, lda, b, ldb);
        ASSERT_EQ(lapack.info, 0);
        ASSERT_EQ(own.info, 0);
        EXPECT_EQ(own.ipiv, lapack.ipiv);
        for (int column = 0; column < nrhs; ++column) {
            for (int i = 0; i < n; ++i) {
                const std::size_t k = static_cast<std::size_t>(i + column * ldb);
                // The tolerance is absolute for small values and relative for large ones: a
                // solution of 9 may differ by 1e-11.
                EXPECT_NEAR(own.b[k], lapack.b[k], 1e-12 * (1.0 + std::fabs(lapack.b[k])))
                    << "column " << column << " row " << i;
            }
            // Rows past n of each column of B are not written.
            EXPECT_EQ(own.b[static_cast<std::size_t>(n + column * ldb)], b[static_cast<std::size_t>(n + column * ldb)]);
        }
    }
}

TEST(LinearSystemDense, PivotsAndFactorsEqualScipy)
{
    testsupport::TempDir dir;
    std::ostringstream script;
    script << "import numpy as np, scipy.linalg as la\n";
    std::vector<t_dense> matrices;
    for (int n : {8, 50, 200}) {
        matrices.push_back(randomMatrix(n, n, 2024u + static_cast<unsigned>(n)));
        const std::string file = dir.file("a" + std::to_string(n) + ".txt");
        std::ostringstream rows;
        // 17 significant digits bring a double back unchanged, so the reference factors exactly
        // the same matrix.
        rows.precision(17);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) rows << matrices.back().at(i, j) << (j + 1 < n ? " " : "\n");
        }
        testsupport::writeFile(file, rows.str());
        // SciPy counts pivots from 0, hence p + 1 to match LAPACK's count from 1. Order 'F'
        // flattens the factors by column, the order of m.a. Each matrix yields two output lines,
        // read back below in the same sequence.
        script << "lu, piv = la.lu_factor(np.loadtxt('" << file << "'))\n"
               << "print(' '.join(str(p + 1) for p in piv))\n"
               << "print(' '.join(repr(v) for v in lu.flatten(order='F')))\n";
    }
    // The argument "-" makes Python read the program from standard input, where the script is
    // sent.
    const testsupport::CommandResult reference =
        testsupport::runCommand(std::string(testsupport::debianPython()) + " -", script.str());
    ASSERT_EQ(reference.exitCode, 0) << "the reference needs Debian's python3-scipy";
    std::istringstream lines(reference.output);
    for (t_dense& m : matrices) {
        SCOPED_TRACE("n = " + std::to_string(m.n));
        std::string pivotLine;
        std::string factorLine;
        ASSERT_TRUE(std::getline(lines, pivotLine));
        ASSERT_TRUE(std::getline(lines, factorLine));
        std::vector<int> expectedPivots;
        std::istringstream pivots(pivotLine);
        for (int p; pivots >> p;) expectedPivots.push_back(p);

        std::vector<int> ipiv(static_cast<std::size_t>(m.n));
        INTEG_linearSystem system(nullptr);
        // Overwrites m.a with both factors: U on and above the diagonal, the multipliers of L
        // below it. From here on the original matrix is gone.
        EXPECT_EQ(system.factorLU(m.a.data(), m.lda, m.n, ipiv.data()), 0);
        EXPECT_EQ(ipiv, expectedPivots);
        std::istringstream factors(factorLine);
        std::size_t k = 0;
        for (double expected; factors >> expected; ++k) {
            ASSERT_LT(k, m.a.size());
            EXPECT_NEAR(m.a[k], expected, 1e-10 * (1.0 + std::fabs(expected))) << "element " << k;
        }
        // Catches a factor line that ended early, which the loop alone would accept.
        EXPECT_EQ(k, m.a.size());
    }
}

TEST(LinearSystemDense, SmallSystemsPivotsAndSingularity)
{
    for (int method : {LS_INT1, LS_INT2}) {
        SCOPED_TRACE("method " + std::to_string(method));
        // [[0, 1], [2, 3]]: the rows are interchanged and the solution is exact.
        t_solveResult r = solveDense(method, 2, 1, {0.0, 2.0, 1.0, 3.0}, 2, {1.0, 5.0}, 2);
        EXPECT_EQ(r.info, 0);
        // Step 1 swaps rows 1 and 2; step 2 keeps row 2, so its pivot is its own number.
        EXPECT_EQ(r.ipiv, (std::vector<int>{2, 2}));
        // After the swap, 2x + 3y = 5 and y = 1, hence x = 1.
        EXPECT_EQ(r.b, (std::vector<double>{1.0, 1.0}));

        // Equal candidates: the lower row index is the pivot.
        r = solveDense(method, 2, 1, {1.0, -1.0, 2.0, 3.0}, 2, {3.0, 2.0}, 2);
        EXPECT_EQ(r.info, 0);
        EXPECT_EQ(r.ipiv[0], 1);
        // With row 1 kept as pivot, adding it to row 2 leaves 5y = 5, so y = 1 and x = 3 - 2 = 1.
        EXPECT_DOUBLE_EQ(r.b[0], 1.0);
        EXPECT_DOUBLE_EQ(r.b[1], 1.0);

        // The second column becomes zero on and below the diagonal: info 2, b unchanged.
        r = solveDense(method, 2, 1, {1.0, 2.0, 2.0, 4.0}, 2, {3.0, 6.0}, 2);
        // The pivot is 2 and the multiplier 0.5, so the second diagonal element becomes 2 - 0.5 *
        // 4 = 0; info gives that column, counted from 1.
        EXPECT_EQ(r.info, 2);
        // An interchange already applied to b would show as {6, 3}.
        EXPECT_EQ(r.b, (std::vector<double>{3.0, 6.0}));

        // n = 0: info 0 and nothing touched.
        r = solveDense(method, 0, 1, {9.0}, 1, {9.0}, 1);
        EXPECT_EQ(r.info, 0);
        EXPECT_EQ(r.a, std::vector<double>{9.0});
        EXPECT_EQ(r.b, std::vector<double>{9.0});
        EXPECT_EQ(r.ipiv, std::vector<int>{-7});
    }
}

TEST(LinearSystemDense, BadArgumentsComputeNothing)
{
    struct t_case {
        int n, nrhs, lda, ldb, info;
    };
    // info is minus the position of the bad argument in dgesv's list, where n is 1, nrhs 2, lda 4
    // and ldb 7. The leading dimensions must be at least max(1, n), so 0 is refused even for n =
    // 0.
    const std::vector<t_case> cases = {
        {-1, 1, 2, 2, -1}, {2, -1, 2, 2, -2}, {2, 1, 1, 2, -4}, {2, 1, 2, 1, -7}, {0, 1, 0, 1, -4}, {0, 1, 1, 0, -7},
    };
    const std::vector<double> a = {1.0, 2.0, 3.0, 4.0};
    const std::vector<double> b = {5.0, 6.0};
    for (int method : {LS_INT1, LS_INT2}) {
        for (const t_case& c : cases) {
            SCOPED_TRACE("method " + std::to_string(method) + ", expected info " + std::to_string(c.info));
            const t_solveResult r = solveDense(method, c.n, c.nrhs, a, c.lda, b, c.ldb);
            EXPECT_EQ(r.info, c.info);
            EXPECT_EQ(r.a, a);
            EXPECT_EQ(r.b, b);
            EXPECT_EQ(r.ipiv[0], -7);
        }
    }
    // Methods other than 1 and 2 solve nothing and leave info as it was.
    for (int method : {0, static_cast<int>(LS_EXT_PRL), 4}) {
        const t_solveResult r = solveDense(method, 2, 1, a, 2, b, 2);
        // The preset survives, so a caller can notice an unsolved system through info only if it
        // set info beforehand.
        EXPECT_EQ(r.info, 12345);
        EXPECT_EQ(r.a, a);
        EXPECT_EQ(r.b, b);
    }
}

TEST(LinearSystemDense, PaddingRowsAreNeitherReadNorWritten)
{
    const int n = 12;
    const double padding = 1.0e6;  // larger than every entry: a pivot search into it would pick it
    t_dense padded = randomMatrix(n, n + 3, 77u, padding);
    // Same n and seed as the padded matrix, so the two differ in nothing but the leading
    // dimension.
    t_dense plain = randomMatrix(n, n, 77u);
    std::vector<int> paddedPivots(n);
    std::vector<int> plainPivots(n);
    INTEG_linearSystem system(nullptr);
    ASSERT_EQ(system.factorLU(padded.a.data(), padded.lda, n, paddedPivots.data()), 0);
    ASSERT_EQ(system.factorLU(plain.a.data(), plain.lda, n, plainPivots.data()), 0);
    EXPECT_EQ(paddedPivots, plainPivots);
    for (int j = 0; j < n; ++j) {
        // Compared exactly: the leading dimension may change where elements lie, but not the
        // arithmetic done on them.
        for (int i = 0; i < n; ++i) EXPECT_EQ(padded.at(i, j), plain.at(i, j)) << i << "," << j;
        for (int i = n; i < padded.lda; ++i) EXPECT_EQ(padded.at(i, j), padding) << i << "," << j;
    }
    std::vector<double> x = randomVector(n, 5u);
    std::vector<double> y = x;
    // Solves in place, with x as right-hand side on entry and solution on return. It takes the
    // factors and pivots that factorLU left, so it must follow a factoring that returned 0.
    system.substituteLU(padded.a.data(), padded.lda, n, paddedPivots.data(), x.data());
    system.substituteLU(plain.a.data(), plain.lda, n, plainPivots.data(), y.data());
    EXPECT_EQ(x, y);
}

TEST(LinearSystemDense, TheModelsLmethodChoosesAtEveryCallAndWdgesvEqualsDgesv)
{
    const int n = 50;
    const int lda = n + 2;
    const int ldb = n + 1;
    const int nrhs = 3;
    const t_dense m = randomMatrix(n, lda, 4242u);
    const std::vector<double> b = randomVector(static_cast<std::size_t>(ldb) * nrhs, 99u);

    // LAPACK called directly.
    t_solveResult lapack;
    lapack.a = m.a;
    lapack.b = b;
    lapack.ipiv.assign(n, -7);
    {
        // dgesv_ takes its sizes through pointers to non-const int, so the constants are copied
        // into variables first.
        int order = n, columns = nrhs, leadA = lda, leadB = ldb;
        dgesv_(&order, &columns, lapack.a.data(), &leadA, lapack.ipiv.data(), lapack.b.data(), &leadB,
               &lapack.info);
    }
    ASSERT_EQ(lapack.info, 0);

    // Starts each run from fresh copies of the matrix and right-hand sides, because a solve
    // overwrites both. The flag picks the path: the model's own wDGESV, or a new system object
    // that holds the model.
    const auto throughModel = [&](testsupport::SolverModel& model, bool memberWrapper) {
        t_solveResult r;
        r.a = m.a;
        r.b = b;
        r.ipiv.assign(n, -7);
        int order = n, columns = nrhs, leadA = lda, leadB = ldb;
        if (memberWrapper) {
            model.wDGESV(&order, &columns, r.a.data(), &leadA, r.ipiv.data(), r.b.data(), &leadB, &r.info);
        } else {
            INTEG_linearSystem system(&model);
            EXPECT_FALSE(system.solve(&order, &columns, r.a.data(), &leadA, r.ipiv.data(), r.b.data(), &leadB,
                                      &r.info));
        }
        return r;
    };

    testsupport::SolverModel model;
    for (bool memberWrapper : {true, false}) {
        SCOPED_TRACE(memberWrapper ? "wDGESV" : "solve");
        // LMETHOD 1 is LAPACK itself: the same factors, pivots and solutions to the bit.
        model.LMETHOD = LS_INT1;
        const t_solveResult one = throughModel(model, memberWrapper);
        EXPECT_TRUE(model.solverExists());
        EXPECT_EQ(one.info, 0);
        EXPECT_EQ(one.ipiv, lapack.ipiv);
        // Compares the whole array, padding rows included, so a write past row n would show as
        // well.
        EXPECT_EQ(one.a, lapack.a);
        EXPECT_EQ(one.b, lapack.b);

        // LMETHOD 2, the runtime's LU: the same pivots, every column solved.
        model.LMETHOD = LS_INT2;
        const t_solveResult two = throughModel(model, memberWrapper);
        EXPECT_EQ(two.info, 0);
        EXPECT_EQ(two.ipiv, lapack.ipiv);
        // Runs over the padding row of each column too; both solvers leave the input value there.
        for (std::size_t k = 0; k < b.size(); ++k)
            EXPECT_NEAR(two.b[k], lapack.b[k], 1e-12 * (1.0 + std::fabs(lapack.b[k]))) << "element " << k;

        // LMETHOD 3 and others: nothing computed, info left as it was.
        for (int method : {static_cast<int>(LS_EXT_PRL), 0}) {
            model.LMETHOD = method;
            const t_solveResult none = throughModel(model, memberWrapper);
            EXPECT_EQ(none.info, 12345);
            EXPECT_EQ(none.a, m.a);
            EXPECT_EQ(none.b, b);
            EXPECT_EQ(none.ipiv, std::vector<int>(n, -7));
        }
    }

    // One system object follows a change of LMETHOD between two calls.
    INTEG_linearSystem system(&model);
    // Shared by both calls below: had the first one touched a or x, the second would start from
    // altered data and miss LAPACK's solution.
    std::vector<double> a = m.a;
    std::vector<double> x = b;
    std::vector<int> ipiv(n, -7);
    int info = 12345;
    int order = n, columns = nrhs, leadA = lda, leadB = ldb;
    model.LMETHOD = LS_EXT_PRL;
    system.solve(&order, &columns, a.data(), &leadA, ipiv.data(), x.data(), &leadB, &info);
    EXPECT_EQ(info, 12345);
    // Only the model changes here, not the system object, so the second call succeeds only if
    // solve reads LMETHOD anew.
    model.LMETHOD = LS_INT1;
    system.solve(&order, &columns, a.data(), &leadA, ipiv.data(), x.data(), &leadB, &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(x, lapack.b);
}
