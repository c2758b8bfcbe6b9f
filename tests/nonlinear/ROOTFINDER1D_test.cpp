// The one-dimensional finders of model code: ZBRENT and NBRENT against scipy's brentq and the
// minimum search against scipy's bounded minimize_scalar on ten functions each (results and
// evaluation counts), the stepwise protocol with its states, and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "nonlinear/ROOTFINDER1D.h"
#include "test_support.h"

namespace {

struct Function : INTEG_interfaceRootFinder1dFcn {
    explicit Function(std::function<double(double)> f) : body(std::move(f)) {}
    double evalFunction(double x) override
    {
        ++calls;
        points.push_back(x);
        return body(x);
    }
    std::function<double(double)> body;
    int calls = 0;
    std::vector<double> points;
};

struct Problem {
    const char* python;
    std::function<double(double)> f;
    double x1, x2;
};

// Roots: every bracket holds one sign change, some near an end, some where the function is
// flat.
const std::vector<Problem>& rootProblems()
{
    static const std::vector<Problem> problems = {
        {"x**3 - 2*x - 5", [](double x) { return x * x * x - 2 * x - 5; }, 2.0, 3.0},
        {"np.cos(x) - x", [](double x) { return std::cos(x) - x; }, 0.0, 1.0},
        {"np.exp(x) - 2", [](double x) { return std::exp(x) - 2; }, 0.0, 2.0},
        {"x**2 - 2", [](double x) { return x * x - 2; }, 1.0, 2.0},
        {"np.log(x)", [](double x) { return std::log(x); }, 0.5, 5.0},
        {"np.tanh(x - 0.3)", [](double x) { return std::tanh(x - 0.3); }, -1.0, 3.0},
        {"x**5 - x - 1", [](double x) { return std::pow(x, 5) - x - 1; }, 1.0, 2.0},
        {"np.sin(x)", [](double x) { return std::sin(x); }, 2.0, 4.0},
        {"np.arctan(10*x - 7)", [](double x) { return std::atan(10 * x - 7); }, 0.0, 5.0},
        {"np.exp(-x) - x", [](double x) { return std::exp(-x) - x; }, 0.0, 1.0},
    };
    return problems;
}

// Minima: one local minimum inside each interval.
const std::vector<Problem>& minimumProblems()
{
    static const std::vector<Problem> problems = {
        {"(x - 2)**2", [](double x) { return (x - 2) * (x - 2); }, 0.0, 5.0},
        {"x**4 - 3*x + 1", [](double x) { return std::pow(x, 4) - 3 * x + 1; }, 0.0, 2.0},
        {"-np.sin(x)", [](double x) { return -std::sin(x); }, 0.0, 3.141592653589793},
        {"np.cosh(x - 1)", [](double x) { return std::cosh(x - 1); }, -3.0, 4.0},
        {"x*np.log(x)", [](double x) { return x * std::log(x); }, 0.1, 2.0},
        {"np.exp(x) - 3*x", [](double x) { return std::exp(x) - 3 * x; }, 0.0, 3.0},
        {"(x**2 - 1)**2", [](double x) { return (x * x - 1) * (x * x - 1); }, 0.2, 3.0},
        {"x + 1/x", [](double x) { return x + 1 / x; }, 0.1, 5.0},
        {"(x - 1.5)**4 + x**2", [](double x) { return std::pow(x - 1.5, 4) + x * x; }, -2.0, 4.0},
        {"x**2*np.exp(x)", [](double x) { return x * x * std::exp(x); }, -1.0, 1.0},
    };
    return problems;
}

struct Reference {
    double x;
    int evaluations;
};

// Runs the script; one "x count" line per problem.
std::vector<Reference> scipyReferences(const std::string& body)
{
    const std::string script = "import numpy as np\nfrom scipy import optimize\n" + body;
    const testsupport::CommandResult result =
        testsupport::runCommand(std::string(testsupport::debianPython()) + " -", script);
    EXPECT_EQ(result.exitCode, 0) << "the reference needs Debian's python3-scipy";
    std::vector<Reference> out;
    std::istringstream lines(result.output);
    for (Reference r{}; lines >> r.x >> r.evaluations;) out.push_back(r);
    return out;
}

// Drives a stepwise search as model code does, evaluating f where it is asked; the final
// status and result, with every abscissa asked for.
struct StepwiseRun {
    int status = 0;
    double result = 0.0;
    std::vector<double> asked;
};

template <class Step>
StepwiseRun runStepwise(Step step, const std::function<double(double)>& f, int limit = 1000)
{
    StepwiseRun run;
    double value = 0.0;
    for (int i = 0; i < limit; ++i) {
        run.result = step(run.status, value);
        if (run.status != 2 && run.status != 3) break;
        run.asked.push_back(run.result);
        value = f(run.result);
    }
    return run;
}

}  // namespace

TEST(RootFinder1D, RootsAgreeWithScipyBrentqWithTheirEvaluationCounts)
{
    const double tol = 1e-10;
    std::ostringstream script;
    script.precision(17);
    for (const Problem& p : rootProblems()) {
        script << "r = optimize.brentq(lambda x: " << p.python << ", " << p.x1 << ", " << p.x2
               << ", xtol=" << tol << ", full_output=True)[1]\n"
               << "print(repr(r.root), r.function_calls)\n";
    }
    const std::vector<Reference> references = scipyReferences(script.str());
    ASSERT_EQ(references.size(), rootProblems().size());
    for (std::size_t k = 0; k < references.size(); ++k) {
        const Problem& p = rootProblems()[k];
        const Reference& ref = references[k];
        SCOPED_TRACE(p.python);
        const double scale = std::max(1.0, std::fabs(ref.x));

        ROOTFINDER1D finder;
        Function zf(p.f);
        int status = 0;
        const double z = finder.findRootZBrentPtr(status, &zf, p.x1, p.x2, tol);
        EXPECT_EQ(status, 4);
        // ZBRENT's tolerance has the relative part 2·3e-8·|b|.
        EXPECT_NEAR(z, ref.x, 1.3e-7 * scale);

        Function nf(p.f);
        status = 0;
        const double nb = finder.findRootNBrentPtr(status, &nf, p.x1, p.x2, tol);
        EXPECT_EQ(status, 4);
        EXPECT_NEAR(nb, ref.x, 2.0 * tol * scale);

        // ZBRENT stops at its coarser relative tolerance; NBRENT stops only when the bracket
        // itself is within tol, which takes the closing bisections brentq does not need.
        EXPECT_LE(zf.calls, ref.evaluations + 1);
        EXPECT_LE(nf.calls, 3 * ref.evaluations);
        EXPECT_GT(nf.calls, 2);
    }
}

TEST(RootFinder1D, MinimaAgreeWithScipyBoundedMinimizeScalarWithTheirEvaluationCounts)
{
    const double tol = 1e-8;
    std::ostringstream script;
    script.precision(17);
    for (const Problem& p : minimumProblems()) {
        // scipy's tolerance is xatol/3 + sqrt(eps)·|x|, the search's tol + sqrt(eps)·|x|.
        script << "r = optimize.minimize_scalar(lambda x: " << p.python << ", bounds=(" << p.x1
               << ", " << p.x2 << "), method='bounded', options={'xatol': " << 3 * tol
               << ", 'maxiter': 100})\n"
               << "print(repr(float(r.x)), r.nfev)\n";
    }
    const std::vector<Reference> references = scipyReferences(script.str());
    ASSERT_EQ(references.size(), minimumProblems().size());
    for (std::size_t k = 0; k < references.size(); ++k) {
        const Problem& p = minimumProblems()[k];
        const Reference& ref = references[k];
        SCOPED_TRACE(p.python);
        ROOTFINDER1D finder;
        Function f(p.f);
        int status = 0;
        const double x = finder.findMinNBrentPtr(status, &f, p.x1, p.x2, tol);
        EXPECT_EQ(status, 4);
        EXPECT_NEAR(x, ref.x, 4.0 * (1.5e-8 * std::fabs(ref.x) + tol));
        // The same search: the same evaluations.
        EXPECT_EQ(f.calls, ref.evaluations);

        // The ends may come in either order.
        Function reversed(p.f);
        status = 0;
        EXPECT_EQ(finder.findMinNBrentPtr(status, &reversed, p.x2, p.x1, tol), x);
        EXPECT_EQ(status, 4);
        EXPECT_EQ(reversed.points, f.points);
    }
}

TEST(RootFinder1D, StepwiseSearchesAskForTheCallbackFormsPoints)
{
    const double tol = 1e-10;
    for (const Problem& p : rootProblems()) {
        SCOPED_TRACE(p.python);
        ROOTFINDER1D finder;
        Function zf(p.f);
        int status = 0;
        const double z = finder.findRootZBrentPtr(status, &zf, p.x1, p.x2, tol);
        ROOTFINDER1D stepwise;
        const StepwiseRun zs = runStepwise(
            [&](int& st, double value) { return stepwise.findRootZBrent(st, value, p.x1, p.x2, tol); },
            p.f);
        EXPECT_EQ(zs.status, 4);
        EXPECT_EQ(zs.result, z);
        EXPECT_EQ(zs.asked, zf.points);

        Function nf(p.f);
        status = 0;
        const double nb = finder.findRootNBrentPtr(status, &nf, p.x1, p.x2, tol);
        const StepwiseRun ns = runStepwise(
            [&](int& st, double value) { return stepwise.findRootNBrent(st, value, p.x1, p.x2, tol); },
            p.f);
        EXPECT_EQ(ns.status, 4);
        EXPECT_EQ(ns.result, nb);
        EXPECT_EQ(ns.asked, nf.points);
    }
}

TEST(RootFinder1D, FailureStatesAndMessages)
{
    const auto cubic = [](double x) { return x * x * x - 2 * x - 5; };
    const auto noRoot = [](double x) { return x * x + 1; };
    struct Case {
        const char* what;
        int method;  // 0 ZBRENT stepwise, 1 NBRENT stepwise
        std::function<double(double)> f;
        double x1, x2, tol;
        int status;
        std::string lastMessage;
        int evaluations;
    };
    const std::vector<Case> cases = {
        // The bracket grows 19 times after the two ends; the 20th widening is not evaluated.
        {"ZBRENT without a sign change", 0, noRoot, -1.0, 1.0, 1e-8, -1,
         "Root isn't bracketed within [-1, 1]", 21},
        {"NBRENT without a sign change", 1, noRoot, -1.0, 1.5, 1e-8, -1,
         "Root isn't bracketed within [-1, 1.5]", 2},
        // A negative tolerance never accepts convergence: the iteration limit ends the search.
        // ZBRENT's 100th iterate comes with -2 and is not asked for; NBRENT evaluates 100.
        {"ZBRENT at the iteration limit", 0, cubic, 2.0, 3.0, -1.0, -2, "Root NOT found!", 2 + 99},
        {"NBRENT at the iteration limit", 1, cubic, 2.0, 3.0, -1.0, -2, "Root NOT found!", 2 + 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ROOTFINDER1D finder;
        const StepwiseRun run = runStepwise(
            [&](int& st, double value) {
                return c.method == 0 ? finder.findRootZBrent(st, value, c.x1, c.x2, c.tol)
                                     : finder.findRootNBrent(st, value, c.x1, c.x2, c.tol);
            },
            c.f);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(static_cast<int>(run.asked.size()), c.evaluations);
        const std::string& log = finder.log();
        EXPECT_EQ(log.substr(log.rfind('\n') + 1), c.lastMessage);
    }
}

TEST(RootFinder1D, CallbackFormsWithoutOrWithAFailingFunction)
{
    struct Throwing : INTEG_interfaceRootFinder1dFcn {
        double evalFunction(double) override { throw std::runtime_error("model failed"); }
    } throwing;
    ROOTFINDER1D finder;
    int status = 0;
    EXPECT_EQ(finder.findRootZBrentPtr(status, nullptr, 1.0, 2.0, 1e-8), 0.0);
    EXPECT_EQ(status, -3);
    EXPECT_EQ(finder.log(), "Invalid pointer to function f.");
    // Emptied only for status 0.
    EXPECT_EQ(finder.findRootZBrentPtr(status, nullptr, 1.0, 2.0, 1e-8), 0.0);
    EXPECT_EQ(finder.log(), "Invalid pointer to function f.Invalid pointer to function f.");

    struct Case {
        const char* what;
        int method;  // 1 NBRENT, 2 minimum
        INTEG_interfaceRootFinder1dFcn* f;
        double result;
        const char* log;
    };
    const std::vector<Case> cases = {
        {"NBRENT without a function", 1, nullptr, 2.0, "\nInvalid function pointer."},
        {"NBRENT with a failing function", 1, &throwing, 0.0,
         "\nUnknown error! Probably wrong function pointer. Check that the function pointer is "
         "of type double(*)(double)"},
        {"minimum without a function", 2, nullptr, 1.0 + (3.0 - std::sqrt(5.0)) / 2.0,
         "\nUnknown error. Probably wrong function pointer."},
        {"minimum with a failing function", 2, &throwing, 1.0 + (3.0 - std::sqrt(5.0)) / 2.0,
         "\nUnknown error. Probably wrong function pointer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        status = 7;
        const double result = c.method == 1 ? finder.findRootNBrentPtr(status, c.f, 1.0, 2.0, 1e-8)
                                            : finder.findMinNBrentPtr(status, c.f, 1.0, 2.0, 1e-8);
        EXPECT_EQ(status, -3);
        EXPECT_EQ(finder.log(), c.log);
        if (c.f == nullptr || c.method == 2) {
            EXPECT_EQ(result, c.result);
        }
    }
    // The function's own error is not caught by the ZBRENT loop.
    status = 0;
    EXPECT_THROW(finder.findRootZBrentPtr(status, &throwing, 1.0, 2.0, 1e-8), std::runtime_error);

    // Early answers of the ZBRENT loop.
    Function f([](double x) { return x - 1.5; });
    status = 1;
    EXPECT_EQ(finder.findRootZBrentPtr(status, &f, 1.0, 2.0, 1e-8), 0.0);
    EXPECT_EQ(status, 4);
    status = -2;
    EXPECT_EQ(finder.findRootZBrentPtr(status, &f, 1.0, 2.0, 1e-8), 0.0);
    EXPECT_EQ(status, -2);
    EXPECT_EQ(f.calls, 0);
}

TEST(RootFinder1D, BracketEdgeCases)
{
    struct Case {
        const char* what;
        int method;  // 0 ZBRENT, 1 NBRENT
        std::function<double(double)> f;
        double x1, x2;
        int status;
        double root;
        // The abscissae asked for first.
        std::vector<double> firstAsked;
        int evaluations;  // -1: not checked
    };
    const double w = 1000.0 * 3e-8;
    const std::vector<Case> cases = {
        // Equal ends are widened to a true interval around them.
        {"ZBRENT from x1 = x2 = 0", 0, [](double x) { return x - 1e-6; }, 0.0, 0.0, 4, 1e-6,
         {-w, w}, -1},
        {"ZBRENT from x1 = x2 = 2", 0, [](double x) { return x - 2.00001; }, 2.0, 2.0, 4, 2.00001,
         {(1 - w) * 2 - w, (1 + w) * 2 + w}, -1},
        // A zero at x1 is no sign change for ZBRENT: the lower end moves out first.
        {"ZBRENT with f(x1) = 0", 0, [](double x) { return x - 1.0; }, 1.0, 3.0, 4, 1.0,
         {1.0, 3.0, 1.0 - 1.6 * 2.0}, -1},
        // NBRENT takes it as bracketed and is done at once.
        {"NBRENT with f(x1) = 0", 1, [](double x) { return x - 1.0; }, 1.0, 3.0, 4, 1.0,
         {1.0, 3.0}, 2},
        // ZBRENT accepts no convergence in the call that finds the bracket.
        {"ZBRENT on a bracket already within tol", 0, [](double x) { return x - 1.0; },
         1.0 - 1e-12, 1.0 + 1e-12, 4, 1.0, {1.0 - 1e-12, 1.0 + 1e-12}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ROOTFINDER1D finder;
        const double tol = 1e-10;
        const StepwiseRun run = runStepwise(
            [&](int& st, double value) {
                return c.method == 0 ? finder.findRootZBrent(st, value, c.x1, c.x2, tol)
                                     : finder.findRootNBrent(st, value, c.x1, c.x2, tol);
            },
            c.f);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NEAR(run.result, c.root, 1e-7 * std::max(1.0, std::fabs(c.root)));
        ASSERT_GE(run.asked.size(), c.firstAsked.size());
        for (std::size_t k = 0; k < c.firstAsked.size(); ++k) {
            EXPECT_NEAR(run.asked[k], c.firstAsked[k], 1e-15 * std::max(1.0, std::fabs(c.firstAsked[k])))
                << "abscissa " << k;
        }
        if (c.evaluations >= 0) {
            EXPECT_EQ(static_cast<int>(run.asked.size()), c.evaluations);
        }
    }
}

TEST(RootFinder1D, StepwiseStateLivesInTheEngineAndInCopies)
{
    const auto cubic = [](double x) { return x * x * x - 2 * x - 5; };
    ROOTFINDER1D reference;
    const StepwiseRun whole = runStepwise(
        [&](int& st, double value) { return reference.findRootZBrent(st, value, 2.0, 3.0, 1e-10); },
        cubic);
    ASSERT_EQ(whole.status, 4);
    ASSERT_GT(whole.asked.size(), 4u);

    // Three values in, the caller passes status 0 and another interval: the search goes on,
    // only the log starts again.
    ROOTFINDER1D finder;
    int status = 0;
    double x = finder.findRootZBrent(status, 0.0, 2.0, 3.0, 1e-10);
    x = finder.findRootZBrent(status, cubic(x), 2.0, 3.0, 1e-10);
    x = finder.findRootZBrent(status, cubic(x), 2.0, 3.0, 1e-10);
    ASSERT_EQ(status, 3);
    status = 0;
    x = finder.findRootZBrent(status, cubic(x), 10.0, 20.0, 1e-10);
    EXPECT_EQ(x, whole.asked[3]);
    EXPECT_EQ(finder.log(), "\nNew upper bound for the bracket.");

    // A copy carries the search on by itself.
    ROOTFINDER1D copy(finder);
    int copyStatus = status;
    double y = x;
    for (int i = 0; i < 200 && (status == 2 || status == 3); ++i) x = finder.findRootZBrent(status, cubic(x), 2.0, 3.0, 1e-10);
    for (int i = 0; i < 200 && (copyStatus == 2 || copyStatus == 3); ++i) y = copy.findRootZBrent(copyStatus, cubic(y), 2.0, 3.0, 1e-10);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(copyStatus, 4);
    EXPECT_EQ(x, whole.result);
    EXPECT_EQ(y, whole.result);

    // A stepwise call of the other method abandons the running search.
    ROOTFINDER1D switching;
    status = 0;
    x = switching.findRootZBrent(status, 0.0, 2.0, 3.0, 1e-10);
    x = switching.findRootZBrent(status, cubic(x), 2.0, 3.0, 1e-10);
    status = 0;
    EXPECT_EQ(switching.findRootNBrent(status, 0.0, 5.0, 6.0, 1e-10), 5.0);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(switching.engine().method, "NBRENT");

    testing::internal::CaptureStdout();
    switching.printLog();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nNew lower bound for the bracket.\n");
}

TEST(RootFinder1D, MinimumSearchAtTheIterationLimit)
{
    Function f([](double x) { return (x - 2) * (x - 2); });
    ROOTFINDER1D finder;
    int status = 0;
    // A negative tolerance is never met.
    finder.findMinNBrentPtr(status, &f, 0.0, 5.0, -1.0);
    EXPECT_EQ(status, -2);
    EXPECT_EQ(f.calls, 101);
    EXPECT_EQ(finder.log(),
              "\nMinimum or maximum not found within the specified number of iterations.");
}
