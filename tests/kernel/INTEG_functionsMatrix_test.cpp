// The matrix functions of model code against scipy and numpy (LU factors and pivots, the
// determinant, the reciprocal condition number) with their argument errors, and the
// complementarity functions and inequality groups against their defining formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "solver_fixture.h"
#include "test_support.h"

using testsupport::TestSimula;

namespace {

// Row-major, with `lda` values per row (the padding holds a marker).
struct Matrix {
    // Element (i, j) sits at i * lda + j with both indices counted from zero, so lda has to be at
    // least n or the rows would overlap.
    int m, n, lda;
    std::vector<double> a;
};

// Lies outside the range [-1, 1) of the random entries, so a routine that writes a computed value
// past column n of a row shows up in the comparison.
const double kPadding = -777.0;

// The fixed seed makes the matrix the same on each run. The vector is first filled with the marker
// and then only the first n values of each row are replaced, so lda must not be smaller than n.
Matrix randomMatrix(int m, int n, int lda, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    // The cast comes before the product so that the size is computed as std::size_t and not as
    // int. For 12 x 12 with lda 15 this gives 180 values, 36 of them padding.
    Matrix out{m, n, lda, std::vector<double>(static_cast<std::size_t>(m) * lda, kPadding)};
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) out.a[static_cast<std::size_t>(i) * lda + j] = value(generator);
    return out;
}

// Reading stops at the first token that is not a number. The word "none", printed by the script
// for a matrix that is not square, therefore gives an empty vector.
std::vector<double> numbersOf(const std::string& line)
{
    std::istringstream in(line);
    std::vector<double> out;
    for (double v; in >> v;) out.push_back(v);
    return out;
}

// The dense part as a numpy expression.
std::string numpyMatrix(const Matrix& x)
{
    std::ostringstream text;
    // Seventeen significant digits are enough for a double to survive the trip through text, so
    // Python factorises exactly the same matrix.
    text.precision(17);
    text << "np.array([";
    for (int i = 0; i < x.m; ++i) {
        text << "[";
        // Stops at column n, so the padding does not reach numpy. The trailing commas are legal in
        // Python lists: the swap matrix becomes np.array([[0,1,],[1,0,],]).
        for (int j = 0; j < x.n; ++j) text << x.a[static_cast<std::size_t>(i) * x.lda + j] << ",";
        text << "],";
    }
    text << "])";
    return text.str();
}

// The lone "-" makes the interpreter read its program from standard input, which is the second
// argument of runCommand. Long matrices thus never have to fit on a command line.
std::string runPython(const std::string& body)
{
    const testsupport::CommandResult result = testsupport::runCommand(
        std::string(testsupport::debianPython()) + " -",
        "import numpy as np, scipy.linalg as la\n" + body);
    // An ASSERT cannot be used in a function that returns a value. After a failure the caller gets
    // whatever was printed, and its own checks on the number of lines end the test.
    EXPECT_EQ(result.exitCode, 0) << "the reference needs Debian's python3-scipy";
    return result.output;
}

}  // namespace

TEST(MatrixFunctions, AgreeWithScipyAndNumpy)
{
    struct Case {
        const char* what;
        Matrix x;
    };
    // Covers a zero in the first pivot position, both rectangular shapes, and rows with and
    // without padding. Only the two square matrices without padding go on to the determinant and
    // the condition number.
    const std::vector<Case> cases = {
        {"swap 2 x 2", {2, 2, 2, {0, 1, 1, 0}}},
        {"seeded 50 x 50", randomMatrix(50, 50, 50, 41u)},
        {"seeded 12 x 12 padded", randomMatrix(12, 12, 15, 42u)},
        {"wide 6 x 9", randomMatrix(6, 9, 9, 43u)},
        {"tall 9 x 6 padded", randomMatrix(9, 6, 8, 44u)},
    };
    std::ostringstream script;
    for (const Case& c : cases) {
        // Each matrix prints four lines: pivots, factors, determinant, reciprocal condition
        // number. The word "none" keeps that count for rectangular ones. scipy counts pivots from
        // 0, hence p + 1; flatten() gives row order, and repr prints enough digits to restore the
        // double.
        script << "a = " << numpyMatrix(c.x) << "\n"
               << "lu, piv, info = la.lapack.dgetrf(a)\n"
               << "print(' '.join(str(p + 1) for p in piv))\n"
               << "print(' '.join(repr(float(v)) for v in lu.flatten()))\n"
               << "sq = a.shape[0] == a.shape[1]\n"
               << "print(repr(float(np.linalg.det(a))) if sq else 'none')\n"
               << "print(repr(float(1.0 / np.linalg.cond(a, 2))) if sq else 'none')\n";
    }
    std::istringstream lines(runPython(script.str()));
    // Must walk the cases in the order in which the script was built, because the output lines
    // carry no label.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string pivotLine, factorLine, detLine, rcnLine;
        ASSERT_TRUE(std::getline(lines, pivotLine));
        ASSERT_TRUE(std::getline(lines, factorLine));
        ASSERT_TRUE(std::getline(lines, detLine));
        ASSERT_TRUE(std::getline(lines, rcnLine));
        const std::vector<double> pivots = numbersOf(pivotLine);
        const std::vector<double> factors = numbersOf(factorLine);

        TestSimula model;
        // A copy, since matLU replaces the matrix by its factors and the original is needed again
        // below for the determinant.
        Matrix x = c.x;
        // There is one pivot per column of the shorter side, so both the 6 x 9 and the 9 x 6
        // matrix have six. The value -9 is no valid row number and exposes an entry that was not
        // written.
        std::vector<int> ipiv(static_cast<std::size_t>(std::min(x.m, x.n)), -9);
        EXPECT_EQ(model.matLU(x.m, x.n, x.a.data(), x.lda, ipiv.data()), 0);
        // Has to stop the test on a mismatch, because the loop after it indexes both vectors with
        // one counter.
        ASSERT_EQ(pivots.size(), ipiv.size());
        // Pivots are row numbers counted from 1. The swap matrix gives 2, 2: the rows are
        // exchanged in the first step, and the second row stays in place in the next.
        for (std::size_t k = 0; k < ipiv.size(); ++k) EXPECT_EQ(ipiv[k], pivots[k]) << "pivot " << k;
        ASSERT_EQ(factors.size(), static_cast<std::size_t>(x.m) * x.n);
        for (int i = 0; i < x.m; ++i) {
            // Runs to lda and not to n, so that the padding is inspected as well.
            for (int j = 0; j < x.lda; ++j) {
                const double got = x.a[static_cast<std::size_t>(i) * x.lda + j];
                if (j >= x.n) {
                    EXPECT_EQ(got, kPadding) << "padding of row " << i;
                    continue;
                }
                // The reference has n values per row while x.a has lda. In the 9 x 6 matrix with
                // lda 8, row 2 and column 1 is element 13 here and element 17 there.
                const double expected = factors[static_cast<std::size_t>(i) * x.n + j];
                EXPECT_NEAR(got, expected, 1e-12 * (1.0 + std::fabs(expected))) << i << "," << j;
            }
        }
        // matDet and matRCN take an order but no row length, so padded rows cannot be passed. For
        // rectangular matrices the reference lines also hold no number, and at(0) would throw.
        if (x.m != x.n || x.lda != x.n) continue;

        const double expectedDet = numbersOf(detLine).at(0);
        double det = 0.0;
        // Unlike matLU, the determinant and the condition number must leave their input as it was.
        const std::vector<double> before = c.x.a;
        std::vector<double> a = c.x.a;
        EXPECT_EQ(model.matDet(x.n, a.data(), &det), 0);
        // The tolerance is purely relative, because a determinant of order 50 can be many powers
        // of ten away from 1.
        EXPECT_NEAR(det, expectedDet, 1e-12 * std::fabs(expectedDet));
        EXPECT_EQ(a, before);

        const double expectedRcn = numbersOf(rcnLine).at(0);
        // A reciprocal condition number lies between 0 and 1, so -1 reveals a result that was
        // never stored.
        double rcn = -1.0;
        EXPECT_EQ(model.matRCN(x.n, a.data(), &rcn), 0);
        // Wider than the determinant's tolerance: the smallest singular value carries a rounding
        // error in proportion to the largest one, which weighs more the worse the matrix is
        // conditioned.
        EXPECT_NEAR(rcn, expectedRcn, 1e-10 * expectedRcn);
        EXPECT_EQ(a, before);
    }
}

TEST(MatrixFunctions, StatusCodesAndSingularMatrices)
{
    TestSimula model;
    // Argument errors change nothing.
    struct LuCase {
        int m, n, lda;
        bool matrix, pivots;
        int status;
    };
    // The status is minus the position of the offending argument in the order m, n, matrix, lda,
    // pivots. A row length below n counts as a bad lda, as in 2 x 3 with lda 2, and when several
    // arguments are wrong the first one decides.
    const std::vector<LuCase> luCases = {
        {0, 2, 2, true, true, -1},  {2, 0, 2, true, true, -2},  {2, 2, 2, false, true, -3},
        {2, 2, 0, true, true, -4},  {2, 3, 2, true, true, -4},  {2, 2, 2, true, false, -5},
        {-1, -1, -1, false, false, -1},
    };
    for (const LuCase& c : luCases) {
        SCOPED_TRACE("m " + std::to_string(c.m) + " n " + std::to_string(c.n) + " lda " +
                     std::to_string(c.lda));
        std::vector<double> a = {1, 2, 3, 4, 5, 6};
        const std::vector<double> before = a;
        int ipiv[3] = {-7, -7, -7};
        EXPECT_EQ(model.matLU(c.m, c.n, c.matrix ? a.data() : nullptr, c.lda,
                              c.pivots ? ipiv : nullptr),
                  c.status);
        EXPECT_EQ(a, before);
        EXPECT_EQ(ipiv[0], -7);
    }

    // U(2,2) exactly zero: the factors are written and the status names the column.
    std::vector<double> singular = {1, 2, 2, 4};
    // Column 1 holds 1 and 2, so row 2 becomes the pivot row and ipiv[0] is 2. The multiplier is 1
    // / 2 = 0.5 and the last element 2 - 0.5 * 4 = 0, which gives the stored rows (2, 4) and (0.5,
    // 0).
    int ipiv[2] = {0, 0};
    EXPECT_EQ(model.matLU(2, 2, singular.data(), 2, ipiv), 2);
    EXPECT_EQ(ipiv[0], 2);
    EXPECT_EQ(singular, (std::vector<double>{2, 4, 0.5, 0}));

    struct DetCase {
        const char* what;
        int n;
        std::vector<double> a;
        // False passes a null pointer for the determinant.
        bool result;
        int status;
        double det;
    };
    // A singular matrix is a valid input here: status 0 and determinant 0, although matLU answers
    // 2 for the same numbers. An order of 0 and a negative order have different codes, and in each
    // error case the result keeps its starting value of 99.
    const std::vector<DetCase> detCases = {
        {"swap", 2, {0, 1, 1, 0}, true, 0, -1.0},
        {"singular", 2, {1, 2, 2, 4}, true, 0, 0.0},
        {"order 0", 0, {1}, true, -1, 99.0},
        {"no matrix", 2, {}, true, -2, 99.0},
        {"no result", 2, {1, 0, 0, 1}, false, -3, 99.0},
        {"negative order", -2, {1, 0, 0, 1}, true, -99, 99.0},
    };
    for (const DetCase& c : detCases) {
        SCOPED_TRACE(c.what);
        std::vector<double> a = c.a;
        double det = 99.0;
        // An empty vector in the table stands for a missing matrix and is turned into an explicit
        // null, since data() of an empty vector need not be null.
        EXPECT_EQ(model.matDet(c.n, a.empty() ? nullptr : a.data(), c.result ? &det : nullptr),
                  c.status);
        EXPECT_EQ(det, c.det);
        EXPECT_EQ(a, c.a);
    }

    struct RcnCase {
        const char* what;
        int n;
        std::vector<double> a;
        int status;
        double rcn;
    };
    // The expected value is the smallest singular value over the largest. For diag(3, -2, 0.5)
    // these are 0.5 and 3, giving 1/6. The zero matrix must give 0 and not the NaN of 0 / 0, which
    // EXPECT_NEAR would reject.
    const std::vector<RcnCase> rcnCases = {
        {"identity", 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, 1.0},
        {"diag(3, -2, 0.5)", 3, {3, 0, 0, 0, -2, 0, 0, 0, 0.5}, 0, 1.0 / 6.0},
        {"a zero singular value", 2, {1, 0, 0, 0}, 0, 0.0},
        {"zero", 2, {0, 0, 0, 0}, 0, 0.0},
        {"order 0", 0, {1}, -1, 42.0},
    };
    for (const RcnCase& c : rcnCases) {
        SCOPED_TRACE(c.what);
        std::vector<double> a = c.a;
        double rcn = 42.0;
        EXPECT_EQ(model.matRCN(c.n, a.data(), &rcn), c.status);
        EXPECT_NEAR(rcn, c.rcn, 1e-15);
    }
}

TEST(ComplementarityFunctions, AgreeWithTheirDefinitions)
{
    TestSimula model;
    // Holds both signs, zero and values close to the smoothing 1e-3. As a and b run over the same
    // list, ties a = b occur too.
    const std::vector<double> grid = {-3.0, -1.0, -0.5, -1e-3, 0.0, 2e-4, 0.7, 1.0, 4.0};
    for (double eps : {0.0, 1e-3}) {
        for (double a : grid) {
            for (double b : grid) {
                SCOPED_TRACE(std::to_string(eps) + " " + std::to_string(a) + " " +
                             std::to_string(b));
                // Fischer-Burmeister in the 2-norm and in the 3-norm.
                EXPECT_NEAR(model.NCP_fun(a, b, eps, 0.0, 2.0, 1),
                            a + b - std::sqrt(eps * eps + a * a + b * b), 1e-14);
                // The absolute values matter for negative arguments: a = -1, b = 1 with eps = 0
                // gives 0 - cbrt(2), about -1.26, whereas plain cubes would cancel.
                EXPECT_NEAR(model.NCP_fun(a, b, eps, 0.0, 3.0, 1),
                            a + b - std::cbrt(eps * eps * eps + std::fabs(a * a * a) +
                                              std::fabs(b * b * b)),
                            1e-14);
                // a - max(0, a - b) rounds like a difference.
                EXPECT_NEAR(model.NCP_fun(a, b, eps, 0.0, 2.0, 2), std::min(a, b), 1e-15);
                // The limit c replaces b where b is smaller. With a = 4 and b = -3, c = 3 gives 3
                // and c = -2 gives -2. The expected value has no eps in it, so smoothing must not
                // affect kind 2.
                for (double c : {-2.0, 0.5, 3.0}) {
                    EXPECT_NEAR(model.MCP_fun(a, b, c, eps, 0.0, 2.0, 2),
                                std::min(a, std::max(b, c)), 1e-15);
                }
                // The penalised form adds 0.25·λ·(smoothed a+)(smoothed b+), which is finite for
                // every sign (a in (-1, 0) included).
                const double lambda = 0.5;
                // Without smoothing this is twice the positive part of a, and the same holds for
                // b, which is why the product carries the factor 0.25. For a = 0.7 and b = 4: 0.25
                // * 0.5 * 1.4 * 8 = 1.4 = 0.5 * 0.7 * 4.
                const double positiveA = std::sqrt(eps * eps + a * a) + a;
                const double positiveB = std::sqrt(eps * eps + b * b) + b;
                const double penalised = model.NCP_fun(a, b, eps, lambda, 2.0, 1);
                EXPECT_TRUE(std::isfinite(penalised));
                EXPECT_NEAR(penalised,
                            a + b - std::sqrt(eps * eps + a * a + b * b) +
                                0.25 * lambda * positiveA * positiveB,
                            1e-14);
            }
        }
    }
    // The zeros of the complementarity: a = 0 ≤ b or b = 0 ≤ a.
    EXPECT_EQ(model.NCP_fun(0.0, 5.0, 0.0, 0.0, 2.0, 1), 0.0);
    EXPECT_EQ(model.NCP_fun(5.0, 0.0, 0.0, 0.0, 2.0, 1), 0.0);
    // A negative a pulls the function below zero: -1 + 1 - sqrt(2) is about -1.41.
    EXPECT_LT(model.NCP_fun(-1.0, 1.0, 0.0, 0.0, 2.0, 1), 0.0);
}

TEST(ComplementarityFunctions, UnknownKindIsFatal)
{
    TestSimula model;
    // Without a main model nothing is reported.
    EXPECT_EQ(model.NCP_fun(1.0, 2.0, 0.0, 0.0, 2.0, 7), 0.0);
    EXPECT_TRUE(model.results.empty());

    // The model becomes its own main model, so the report lands in its own results list.
    model.setMainModelPtr(&model);
    EXPECT_THROW(model.NCP_fun(1.0, 2.0, 0.0, 0.0, 2.0, 7), ERROR_INFO);
    // The report is stored before the exception leaves the call, so it can still be read here.
    ASSERT_EQ(model.results.size(), 1u);
    EXPECT_EQ(model.results[0].code, 244);
    EXPECT_EQ(model.results[0].severity, 99);
    EXPECT_NE(model.results[0].message.find("Unknown NCP function definition."), std::string::npos);
}

TEST(InequalityGroups, DistancesAndGroups)
{
    TestSimula model;
    // With no smoothing and no penalty, and with minKind 2, the expected values are plain minima.
    const double eps = 0.0, lambda = 0.0, p = 2.0;
    const int minKind = 2;
    struct Case {
        const char* what;
        int type;
        std::vector<double> u, w;
        // Judging by the cases, role 0 marks the target of a saturated group, 2 an upper limit and
        // 3 a lower limit.
        std::vector<int> kinds, roles;
        // In a saturated group, upper limits alone turn the sign of the target: (5 - 3) / 5 enters
        // as -0.4. With both sorts of limit it keeps its sign: target (0.5 - 3) / 1 = -2.5, upper
        // 1 - 2 = -1, lower 4 - 1 = 3, so the result is -2.5. A target without limits gives 0.
        double expected;
    };
    // Distances: kind 1 (u - w)/s(w), kind 2 (w - u)/s(w), s(v) = max(v, 1); the saturated
    // target (u0 - w0)/s(u0).
    const std::vector<Case> cases = {
        {"dominating: the smallest distance", 1, {5, 1, 3}, {2, 4, 10}, {1, 2, 1}, {0, 0, 0},
         std::min({3.0 / 2.0, 3.0 / 4.0, -7.0 / 10.0})},
        {"dominating: w below 1 scales by 1", 1, {0.2, -3}, {0.5, -2}, {2, 1}, {0, 0},
         std::min(0.3, -1.0)},
        {"saturated: target only", 2, {5}, {3}, {1}, {0}, 0.0},
        {"saturated: lower limits only", 2, {5, 2}, {3, 1}, {1, 1}, {0, 3},
         std::min(2.0 / 5.0, 1.0)},
        {"saturated: upper limits only", 2, {5, 0}, {3, 1}, {1, 2}, {0, 2},
         std::min(1.0, -2.0 / 5.0)},
        {"saturated: both", 2, {0.5, 2, 4}, {3, 1, 1}, {1, 2, 1}, {0, 2, 3},
         std::min(-1.0, std::min(-2.5, 3.0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = static_cast<int>(c.u.size());
        EXPECT_DOUBLE_EQ(model.evalIneqsGroup(n, c.u.data(), c.w.data(), c.kinds.data(),
                                              c.roles.data(), c.type, eps, lambda, p, minKind),
                         c.expected);
    }
    EXPECT_TRUE(model.results.empty());
}

TEST(InequalityGroups, ErrorsAreFatal)
{
    struct Case {
        const char* what;
        int type;
        std::vector<int> kinds, roles;
        // The detailed reason is reported first, then a second entry names the evaluation in which
        // it happened.
        const char* first;
        const char* second;
    };
    const std::vector<Case> cases = {
        {"unknown group type", 3, {1, 1}, {0, 2}, "Group has to be either Dominating or Saturated.",
         "Problem evaluating inequalities group."},
        {"equality in a dominating group", 1, {1, 3}, {0, 0},
         "Dominating group does not accept EQUAL.", "Problem evaluating dominating group."},
        {"saturated member without a limit role", 2, {1, 1}, {0, 1},
         "Inequalities in a Saturated group have to be Upper or Lower.",
         "Problem evaluating saturated group."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new model for each case, because the results list and the main model pointer would
        // carry over.
        TestSimula model;
        const std::vector<double> u = {1, 2}, w = {3, 4};
        // Without a main model the groups report nothing.
        model.evalIneqsGroup(2, u.data(), w.data(), c.kinds.data(), c.roles.data(), c.type, 0.0,
                             0.0, 2.0, 2);
        EXPECT_TRUE(model.results.empty());
        model.setMainModelPtr(&model);
        EXPECT_THROW(model.evalIneqsGroup(2, u.data(), w.data(), c.kinds.data(), c.roles.data(),
                                          c.type, 0.0, 0.0, 2.0, 2),
                     ERROR_INFO);
        ASSERT_GE(model.results.size(), 2u);
        EXPECT_EQ(model.results[0].code, 244);
        EXPECT_NE(model.results[0].message.find(c.first), std::string::npos)
            << model.results[0].message;
        EXPECT_NE(model.results[1].message.find(c.second), std::string::npos)
            << model.results[1].message;
    }
}

TEST(LinearSystemStatus, SingularSystemsAreKillPointsOutsideTheStart)
{
    struct Case {
        const char* what;
        int status;
        double time;
        int boxes;
        bool reported;
        bool logged;
    };
    // A positive status is the column with the zero pivot, a negative one the position of a bad
    // argument. A singular system at time 0 is let pass only while the algebraic boxes are off,
    // and only the bad argument also leaves a line in the log.
    const std::vector<Case> cases = {
        {"success", 0, 2.0, 0, false, false},
        {"singular at the start, outside the boxes", 3, 0.0, 0, false, false},
        {"singular at the start, in the boxes", 3, 0.0, 1, true, false},
        {"singular later", 2, 1.5, 0, true, false},
        {"bad argument", -4, 1.5, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::LoggedSolverModel logged;
        TestSimula& model = logged.model;
        model.setDebugLevel(1);
        model.TIME = c.time;
        model.useAlgebraicBoxes = c.boxes;
        // The second argument is the box number that the message has to repeat.
        model.checkErrorInDgesv(c.status, 4);
        ASSERT_EQ(model.results.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(model.results[0].code, 208);
            EXPECT_EQ(model.results[0].severity, 9);
            EXPECT_NE(model.results[0].message.find("(box 4, factor U(i,i), i= " +
                                                    std::to_string(c.status) + ")"),
                      std::string::npos)
                << model.results[0].message;
        }
        EXPECT_EQ(logged.simulationLog().find("Incorrect argument in linear system routine") !=
                      std::string::npos,
                  c.logged);
    }
}
