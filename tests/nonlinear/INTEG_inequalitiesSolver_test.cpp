// The inequality solver: problems solved through the model's own nonlinear solver with the
// enforced inequality switching while it runs (a saturated limit, a dominating minimum checked
// against scipy, the complementarity residue), the states in which a switch is refused, loops,
// and the failures: no bound model, errors from the residue routine, a failed final evaluation
// and a group the residue routine never asks for.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "inequality_model.h"
#include "test_support.h"

using inequalitytest::Evaluator;
using inequalitytest::Exposed;
using inequalitytest::Point;
using inequalitytest::Problem;
using inequalitytest::Residues;

namespace {

// A saturated group "g": the main equation x = target, the upper limit x < 5.
struct SaturatedLimit {
    double target = 10.0;
    Problem problem;
    Evaluator evaluator;
    Residues residues;

    explicit SaturatedLimit(int debugLevel = 0, bool logged = false)
        : problem(debugLevel, logged),
          evaluator(problem.point,
                    [this](const Point& p, double* values, double* limits) {
                        values[0] = values[1] = p.x[0];
                        limits[0] = target;
                        limits[1] = 5.0;
                    }),
          residues(problem.object, problem.point, {"g"})
    {
        INTEG_inequalities& o = problem.object;
        EXPECT_TRUE(o.addGroup("g", 2, &evaluator, false));
        EXPECT_TRUE(o.addInequality("g", "x=target", 3, 1, 0.0));
        EXPECT_TRUE(o.addInequality("g", "x<5", 2, 2, 0.0));
    }
    bool solve(double& x, int& info)
    {
        double r = 0.0;
        return problem.object.nlsolver(&residues, 1, &x, &r, &info, nullptr);
    }
};

// min(x², 1 + exp(x/2)) = 4 as a dominating group of two '<' inequalities: 4 < x² and
// 4 < 1 + exp(x/2), the enforced one holding with equality. Its root is 2·ln 3, where the
// exponential dominates; from x = 0.5 the solve starts on the square.
struct DominatingMinimum {
    Problem problem;
    Evaluator evaluator;
    Residues residues;

    explicit DominatingMinimum(int debugLevel = 0)
        : problem(debugLevel),
          evaluator(problem.point,
                    [](const Point& p, double* values, double* limits) {
                        values[0] = values[1] = 4.0;
                        limits[0] = p.x[0] * p.x[0];
                        limits[1] = 1.0 + std::exp(p.x[0] / 2.0);
                    }),
          residues(problem.object, problem.point, {"g"})
    {
        INTEG_inequalities& o = problem.object;
        EXPECT_TRUE(o.addGroup("g", 1, &evaluator, false));
        EXPECT_TRUE(o.addInequality("g", "square", 2, 1, 0.0));
        EXPECT_TRUE(o.addInequality("g", "exponential", 2, 1, 0.0));
    }
};

// scipy.optimize.brentq on min(x², 1 + exp(x/2)) - 4 over [0, 5].
double brentqRoot()
{
    const std::string script =
        "import math\n"
        "from scipy.optimize import brentq\n"
        "f = lambda x: min(x * x, 1.0 + math.exp(x / 2.0)) - 4.0\n"
        "print(repr(brentq(f, 0.0, 5.0, xtol=1e-14, rtol=1e-15)))\n";
    const testsupport::CommandResult result =
        testsupport::runCommand(std::string(testsupport::debianPython()) + " -", script);
    EXPECT_EQ(result.exitCode, 0) << "Debian's python3-scipy is installed by scripts/install-deps";
    return std::stod(result.output);
}

}  // namespace

TEST(InequalitySolver, SaturatedGroupSwitchesToItsLimitAndBack)
{
    SaturatedLimit s(1, true);
    INTEG_inequalities& o = s.problem.object;
    double x = 0.0;
    int info = 0;
    EXPECT_TRUE(s.solve(x, info));
    EXPECT_EQ(info, 1);
    EXPECT_NEAR(x, 5.0, 1e-9);
    const INTEG_inequalities::INE_group& g = o.m_groups["g"];
    EXPECT_EQ(g.current, 1);
    EXPECT_EQ(g.result, INE_OK);
    // Limited from above: the main equation is kept as x < target.
    EXPECT_EQ(g.inequalities[0].sign, S_Lower);
    EXPECT_EQ(o.m_countProblemsOk, 1);
    EXPECT_EQ(o.m_countProblemsNok, 0);
    EXPECT_GE(o.getCurrentCountInternalSteadys(), 1);
    // The final evaluation ran once more at the solution, with the flag 1.
    EXPECT_EQ(s.residues.flags.back(), 1);
    EXPECT_EQ(s.problem.solver().inequalities, nullptr);
    // The change is logged in the problem's own page.
    const std::string log = s.problem.page("simulation_inequality-problem-1.log.html");
    const std::string change = "Residue changed in inequality solver";
    const std::size_t at = log.find(change);
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(log.find("for group 'g' from ine#1 to ine#2, solver status: ST_", at), std::string::npos);

    // With the enforced inequality kept from one problem to the next, a target below the limit
    // switches back to the main equation, which is an equality again.
    o.setInitialConvergentError(-1.0);
    s.target = 3.0;
    EXPECT_TRUE(s.solve(x, info));
    EXPECT_NEAR(x, 3.0, 1e-9);
    EXPECT_EQ(g.current, 0);
    EXPECT_EQ(g.inequalities[0].sign, S_Equal);
    EXPECT_EQ(o.m_countProblemsOk, 2);
    EXPECT_EQ(o.getIndexOfProblem(), 2);
}

TEST(InequalitySolver, SaturatedMainEquationIsSatisfiedFirst)
{
    // Each pass starts on the main equation; a limit is taken only once it has converged.
    SaturatedLimit s;
    s.problem.object.setInitialConvergentError(0.01);
    double x = 0.0;
    int info = 0;
    ASSERT_TRUE(s.solve(x, info));
    // The first evaluations enforce the main equation; it is left only at x near 10.
    ASSERT_GE(s.residues.enforced.size(), 2u);
    EXPECT_EQ(s.residues.enforced.front(), 1);
    EXPECT_EQ(s.residues.enforced.back(), 2);
    bool switched = false;
    for (std::size_t i = 0; i < s.residues.enforced.size(); ++i) {
        if (s.residues.enforced[i] == 2) {
            switched = true;
            break;
        }
    }
    EXPECT_TRUE(switched);
}

TEST(InequalitySolver, DominatingMinimumAgreesWithTheRootAndWithBrentq)
{
    const double analytic = 2.0 * std::log(3.0);
    const double reference = brentqRoot();
    EXPECT_NEAR(reference, analytic, 1e-12);
    struct Case {
        const char* what;
        int method;
        double tolerance;
    };
    const Case cases[] = {
        {"change residues", 3, 1e-11},
        {"improved change residues", 2, 1e-11},
        // The smoothed Fischer-Burmeister residue moves the root by about eps² / a.
        {"complementarity residue", 6, 1e-10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DominatingMinimum d;
        d.problem.model.TOLERANCE = 1e-12;
        INTEG_inequalities& o = d.problem.object;
        o.setTolerance(1e-8);
        ASSERT_TRUE(o.setMethod("g", c.method));
        o.setNCPparams(1e-6, 0.0, 2.0);
        double x = 0.5, r = 0.0;
        int info = 0;
        EXPECT_TRUE(o.nlsolver(&d.residues, 1, &x, &r, &info, nullptr));
        EXPECT_EQ(info, 1);
        EXPECT_NEAR(x, analytic, c.tolerance);
        EXPECT_NEAR(x, reference, c.tolerance);
        if (c.method != 6) {
            EXPECT_EQ(o.m_groups["g"].current, 1);
        }
    }
}

TEST(InequalitySolver, WithoutABoundModelNothingIsSolved)
{
    INTEG_inequalities object;
    Point point;
    Residues residues(object, point, {"g"});
    double x = 1.0, r = 0.0;
    int info = 0;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(object.nlsolver(&residues, 1, &x, &r, &info, nullptr));
    EXPECT_EQ(info, 20);
    info = 0;
    EXPECT_FALSE(object.nldsolver(&residues, 1, &x, &r, &info, nullptr, nullptr, nullptr));
    EXPECT_EQ(info, 20);
    const std::string message =
        "\n\nError: inequality class instance has not been initialized. Please, use "
        "'iniInequalityClass' statement.\n\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), message + message);
    EXPECT_EQ(residues.calls, 0);
    EXPECT_EQ(x, 1.0);
}

TEST(InequalitySolver, WhenTheEnforcedInequalityMayChange)
{
    struct Case {
        const char* what;
        bool probing;
        int state;
        int groups;
        bool loopLock;
        bool expected;
    };
    const Case cases[] = {
        {"ordinary evaluation", false, 0, 2, false, true},
        {"start evaluation", false, 1, 2, false, true},
        {"Jacobian", false, 2, 1, false, false},
        {"trial point, one group", false, 3, 1, false, true},
        {"trial point, two groups", false, 3, 2, false, false},
        {"trial point, one group, locked", false, 3, 1, true, false},
        {"final evaluation", false, 4, 2, true, true},
        {"structure probe", true, 0, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Problem p;
        for (int g = 0; g < c.groups; ++g) ASSERT_TRUE(p.object.addGroup("g" + std::to_string(g), 1, nullptr, false));
        p.object.m_loopLock = c.loopLock;
        p.solver().probingExtraEquations = c.probing;
        p.solver().setResidueCallMode(c.state);
        EXPECT_EQ(p.object.isPossibleToChangeIneqNow(0.0), c.expected);
    }
    INTEG_inequalities unbound;
    EXPECT_FALSE(static_cast<Exposed&>(unbound).isPossibleToChangeIneqNow(0.0));
}

TEST(InequalitySolver, JacobianAndTrialPointsOfSeveralGroupsKeepTheEnforcedInequality)
{
    // Two saturated groups, both violated at x = 10: only evaluations outside a Jacobian and,
    // with two groups, outside trial points may switch.
    for (int state : {0, 2, 3}) {
        SCOPED_TRACE(state);
        Problem p;
        Evaluator evaluator(p.point, [](const Point& pt, double* values, double* limits) {
            values[0] = values[1] = pt.x[0];
            limits[0] = 10.0;
            limits[1] = 5.0;
        });
        for (const char* name : {"a", "b"}) {
            ASSERT_TRUE(p.object.addGroup(name, 2, &evaluator, false));
            ASSERT_TRUE(p.object.addInequality(name, "main", 3, 1, 0.0));
            ASSERT_TRUE(p.object.addInequality(name, "upper", 2, 2, 0.0));
        }
        p.point.x = {10.0};
        p.solver().setResidueCallMode(state);
        int index = 0;
        const double r = p.object.getResidueOfGroup("a", 0.0, &index);
        const bool changes = state == 0;
        EXPECT_EQ(index, changes ? 2 : 1);
        EXPECT_DOUBLE_EQ(r, changes ? 5.0 : 0.0);
        EXPECT_EQ(p.object.m_groups["a"].current, changes ? 1 : 0);
        EXPECT_EQ(p.solver().inequalityGroupChanged, changes);
    }
}

TEST(InequalitySolver, AnOscillationLocksTheSwitchAfterMoreThanHundredLoops)
{
    // Whichever inequality is enforced, the other one is violated.
    Problem p(1, true);
    Exposed& o = p.object;
    Evaluator evaluator(p.point, [&o](const Point&, double* values, double* limits) {
        const int current = o.m_groups["g"].current;
        values[0] = values[1] = 1.0;
        limits[current] = 1.0;
        limits[1 - current] = 0.5;
    });
    ASSERT_TRUE(o.addGroup("g", 1, &evaluator, false));
    ASSERT_TRUE(o.addInequality("g", "a", 2, 1, 0.0));
    ASSERT_TRUE(o.addInequality("g", "b", 2, 1, 0.0));
    p.point.x = {0.0};
    p.solver().setResidueCallMode(3);
    int calls = 0;
    // The first two switches reach new combinations; every later one is a loop.
    while (!o.m_loopLock && calls < 200) {
        o.getResidueOfGroup("g", 0.0, nullptr);
        ++calls;
    }
    EXPECT_TRUE(o.m_loopLock);
    EXPECT_EQ(o.m_loopCount, 101);
    EXPECT_EQ(calls, 103);
    // Locked, a trial point keeps the enforced inequality for the rest of the object's life.
    const int current = o.m_groups["g"].current;
    o.getResidueOfGroup("g", 0.0, nullptr);
    EXPECT_EQ(o.m_groups["g"].current, current);
    EXPECT_NE(p.log().find("(loop detected)"), std::string::npos);
}

TEST(InequalitySolver, FatalErrorOfTheResiduesLeavesAfterTheReports)
{
    SaturatedLimit s(1);
    INTEG_inequalities& o = s.problem.object;
    s.residues.before = [&]() {
        if (s.residues.calls == 3) throw ERROR_INFO(99, 244, 1, 98, "", "residues failed", DBL_MIN);
    };
    double x = 0.0, r = 0.0;
    int info = 0;
    testing::internal::CaptureStdout();
    EXPECT_THROW(o.nldsolver(&s.residues, 1, &x, &r, &info, nullptr, nullptr, nullptr), ERROR_INFO);
    const std::string console = testing::internal::GetCapturedStdout();
    // No further pass was tried.
    EXPECT_EQ(s.residues.calls, 3);
    // The statistics and the global result were written first, the problem counted unsolved.
    EXPECT_NE(console.find("Inequality solver statistics"), std::string::npos);
    EXPECT_NE(console.find("  Global inequality problem: NOK (Errors in 1 of 1 )"), std::string::npos);
    EXPECT_EQ(o.m_countProblemsNok, 1);
    EXPECT_EQ(s.problem.model.eKillpointId(), DBL_MIN);
    EXPECT_EQ(s.problem.solver().inequalities, nullptr);
}

TEST(InequalitySolver, FatalErrorOfAProblemWithoutGroupsLeavesAfterItsFooter)
{
    Problem p(1);
    Residues residues(p.object, p.point, {}, 1, [](const double* x, double* r) { r[0] = x[0] - 3.0; });
    residues.before = [&residues]() {
        if (residues.calls == 2) throw ERROR_INFO(99, 244, 1, 98, "", "residues failed", DBL_MIN);
    };
    double x = 0.0, r = 0.0;
    int info = 0;
    bool thrown = false;
    testing::internal::CaptureStdout();
    try {
        p.object.nldsolver(&residues, 1, &x, &r, &info, nullptr, nullptr, nullptr);
    } catch (const ERROR_INFO& e) {
        thrown = e.errorCode() == 244;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(thrown);
    EXPECT_EQ(residues.calls, 2);
    INTEG_solver& solver = p.solver();
    EXPECT_EQ(solver.calcStamp().identifier, "inequality-problem-1");
    EXPECT_FALSE(solver.calcStamp().solved);
    EXPECT_EQ(solver.statistics.inequalityFailed, 1);
    EXPECT_EQ(p.model.eKillpointId(), DBL_MIN);
    EXPECT_EQ(solver.inequalities, nullptr);
}

TEST(InequalitySolver, FailedFinalEvaluationGives216)
{
    SaturatedLimit s;
    INTEG_solver& solver = s.problem.solver();
    std::vector<int> states;
    s.residues.before = [&]() {
        states.push_back(solver.getResidueCallMode());
        if (solver.getResidueCallMode() == 4) throw ERROR_INFO(8, 244, 1, 98, "", "final failed", DBL_MIN);
    };
    double x = 0.0;
    int info = 0;
    EXPECT_FALSE(s.solve(x, info));
    EXPECT_EQ(info, 216);
    EXPECT_NEAR(x, 5.0, 1e-9);
    EXPECT_EQ(states.back(), 4);
    // The state is back and the kill point released.
    EXPECT_NE(solver.getResidueCallMode(), 4);
    EXPECT_EQ(s.problem.model.eKillpointId(), DBL_MIN);
    EXPECT_EQ(s.problem.object.m_countProblemsNok, 1);
}

TEST(InequalitySolver, GroupNeverAskedForIsAnInvalidResult)
{
    Problem p(1);
    Exposed& o = p.object;
    Evaluator evaluator(p.point, [](const Point& pt, double* values, double* limits) {
        values[0] = pt.x[0];
        limits[0] = 2.0;
    });
    ASSERT_TRUE(o.addGroup("asked", 1, &evaluator, false));
    ASSERT_TRUE(o.addInequality("asked", "x<2", 2, 1, 0.0));
    ASSERT_TRUE(o.addGroup("forgotten", 1, &evaluator, false));
    ASSERT_TRUE(o.addInequality("forgotten", "x<2", 2, 1, 0.0));
    Residues residues(o, p.point, {"asked"}, 1, [](const double* x, double* r) { r[0] = x[1] - 1.0; });
    double x[2] = {0.0, 0.0}, r[2] = {0.0, 0.0};
    int info = 0;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(o.nlsolver(&residues, 2, x, r, &info, nullptr));
    const std::string console = testing::internal::GetCapturedStdout();
    // The solver converged; the failure's code is that of the unsolved problem's record.
    EXPECT_EQ(info, 204);
    EXPECT_NEAR(x[0], 2.0, 1e-9);
    EXPECT_NE(console.find("\n  ** Invalid problem results (-1) **\n"), std::string::npos);
    EXPECT_EQ(o.m_groups["asked"].result, INE_OK);
    EXPECT_EQ(o.m_groups["forgotten"].result, INE_UNSET);
    EXPECT_EQ(o.m_countProblemsNok, 1);
}

TEST(InequalitySolver, ProblemWithoutGroupsIsSolvedOnlyWhenItsSolverConverges)
{
    struct Case {
        const char* what;
        double constant;  // r = x*x + constant
        bool solved;
    };
    const Case cases[] = {{"x*x = 4", -4.0, true}, {"x*x = -1, no root", 1.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Problem p(1);
        Residues residues(p.object, p.point, {}, 1,
                          [&c](const double* x, double* r) { r[0] = x[0] * x[0] + c.constant; });
        double x = 1.0, r = 0.0;
        int info = 0;
        testing::internal::CaptureStdout();
        const bool solved = p.object.nlsolver(&residues, 1, &x, &r, &info, nullptr);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(solved, c.solved);
        EXPECT_EQ(info == 1, c.solved) << info;
        INTEG_solver& solver = p.solver();
        EXPECT_EQ(solver.calcStamp().solved, c.solved);
        EXPECT_EQ(solver.statistics.inequalitySolved, c.solved ? 1 : 0);
        EXPECT_EQ(solver.statistics.inequalityFailed, c.solved ? 0 : 1);
    }
}

TEST(InequalitySolver, ResidueTypesAndEvaluationTimes)
{
    struct Case {
        const char* what;
        int residueType;
        double time;
        double expected;
        bool timeless;
    };
    // x = 3 against the limit 2: value - limit is 1, the deviation (3-2)/2.5.
    const Case cases[] = {
        {"value minus limit", 1, 0.5, 1.0, false},
        {"deviation", 3, 0.5, 0.4, false},
        {"time not finite", 1, NAN, 1.0, true},
        {"time below -10", 1, -11.0, 1.0, true},
        {"lowest double", 1, -DBL_MAX, 1.0, true},
        {"time -10", 1, -10.0, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Problem p;
        p.model.TIME = 7.0;
        Evaluator::Counts counts;
        Evaluator evaluator(p.point,
                            [](const Point& pt, double* values, double* limits) {
                                values[0] = pt.x[0];
                                limits[0] = 2.0;
                            },
                            &counts);
        ASSERT_TRUE(p.object.addGroup("g", 1, &evaluator, false));
        ASSERT_TRUE(p.object.addInequality("g", "x<2", 2, 1, 0.0));
        p.object.setResidueType(c.residueType);
        p.point.x = {3.0};
        EXPECT_DOUBLE_EQ(p.object.getResidueOfGroup("g", c.time, nullptr), c.expected);
        ASSERT_EQ(counts.times.size(), 1u);
        // The time-less evaluation runs at the model's TIME.
        EXPECT_EQ(counts.times[0], c.timeless ? 7.0 : c.time);
    }
    // Without a setting the model's TOLTYPE is taken and kept.
    Problem p;
    p.model.TOLTYPE = 3;
    Evaluator evaluator(p.point, [](const Point& pt, double* values, double* limits) {
        values[0] = pt.x[0];
        limits[0] = 2.0;
    });
    ASSERT_TRUE(p.object.addGroup("g", 1, &evaluator, false));
    ASSERT_TRUE(p.object.addInequality("g", "x<2", 2, 1, 0.0));
    p.point.x = {3.0};
    EXPECT_DOUBLE_EQ(p.object.getResidueOfGroup("g", 0.0, nullptr), 0.4);
    EXPECT_EQ(p.object.m_residueType, 3);
}

TEST(InequalitySolver, GroupsThatCannotGiveAResidue)
{
    Problem p(1, true);
    Exposed& o = p.object;
    ASSERT_TRUE(o.addGroup("empty", 1, nullptr, false));
    ASSERT_TRUE(o.addGroup("blind", 1, nullptr, false));
    ASSERT_TRUE(o.addInequality("blind", "x<2", 2, 1, 0.0));
    EXPECT_EQ(o.getResidueOfGroup("none", 0.0, nullptr), -1.0);
    EXPECT_EQ(o.getResidueOfGroup("empty", 0.0, nullptr), -1.0);
    // Without an evaluator the group cannot be updated.
    EXPECT_EQ(o.getResidueOfGroup("blind", 0.0, nullptr), -1.0);
    EXPECT_EQ(o.m_countGroupResidueCalls, 3);
    const std::string log = p.log();
    EXPECT_NE(log.find("ERROR: 'none' is not a group name.<br>"), std::string::npos);
    EXPECT_NE(log.find("ERROR: 'empty' is empty.<br>"), std::string::npos);
    EXPECT_NE(log.find("ERROR: unable to update 'blind'.<br>"), std::string::npos);
}

TEST(InequalitySolver, EnforcedIndexOutOfRangeIsReportedAndNeverUsed)
{
    Point point;
    Evaluator evaluator(point, [](const Point&, double* values, double* limits) {
        values[0] = 1.0;
        limits[0] = 1.0;
    });
    // One inequality, the enforced index set to 3.
    const auto declare = [&evaluator](INTEG_inequalities& o) {
        ASSERT_TRUE(o.addGroup("g", 1, &evaluator, false));
        ASSERT_TRUE(o.addInequality("g", "only", 2, 1, 0.0));
        o.m_groups["g"].current = 3;
    };
    Problem p;
    declare(p.object);
    // On a model the fatal report is thrown.
    try {
        p.object.getResidueOfGroup("g", 0.0, nullptr);
        ADD_FAILURE() << "no report";
    } catch (const ERROR_INFO& e) {
        EXPECT_EQ(e.errorCode(), 260);
        EXPECT_EQ(e.msg(),
                  "The inequality group 'g' has 1 inequalities defined but the current inequality is set to 4.\n");
    }
    // Where the report returns (a model whose main model is no mathematical model), the
    // residue is -1.0 and nothing reads past the inequalities.
    testsupport::SolverModel plain;
    INTEG_topClass top;
    plain.setMainModel(&top);
    INTEG_inequalities unthrown;
    unthrown.setModel(&plain);
    declare(unthrown);
    EXPECT_EQ(unthrown.getResidueOfGroup("g", 0.0, nullptr), -1.0);
}

TEST(InequalitySolver, DeviationShiftsValuesAwayFromZero)
{
    struct Case {
        double value, limit, shift;
        double deviation, shiftUsed;
    };
    const Case cases[] = {
        // Both 0: shifted once to 1 and 1.
        {0.0, 0.0, 0.0, 0.0, 1.0},
        // 1e-7 against 1: the ratio is below 1e-5.
        {1e-7, 1.0, 0.0, (1e-7 + 1.0 - 2.0) / (0.5 * (1e-7 + 3.0)), 1.0},
        // -1 becomes 0 after one shift: shifted twice.
        {-1.0, 3.0, 0.0, (1.0 - 5.0) / (0.5 * 6.0), 2.0},
        // Opposite signs with an own shift.
        {-2.0, 4.0, 10.0, (8.0 - 14.0) / (0.5 * 22.0), 10.0},
        // Close values: no shift.
        {3.0, 2.0, 0.0, 1.0 / 2.5, 0.0},
    };
    Exposed o;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        INTEG_inequalities::INTEG_inequality e;
        e.value = c.value;
        e.limit = c.limit;
        e.shift = c.shift;
        EXPECT_DOUBLE_EQ(o.calculateDeviation(e), c.deviation);
        EXPECT_EQ(e.shiftUsed, c.shiftUsed);
    }
    // The tolerance: '<' and '>' hold below it, '=' within it.
    o.setTolerance(0.1);
    EXPECT_TRUE(o.compareValues(0.05, S_Lower));
    EXPECT_TRUE(o.compareValues(-5.0, S_Greater));
    EXPECT_FALSE(o.compareValues(0.1, S_Lower));
    EXPECT_TRUE(o.compareValues(-0.05, S_Equal));
    EXPECT_FALSE(o.compareValues(-0.2, S_Equal));
}

TEST(InequalitySolver, MethodOneChoosesBetweenTheMainEquationAndItsLimits)
{
    struct Case {
        const char* what;
        int kind;  // 1 upper limits only, 2 others only, 3 both
        double Q, H, G;
        int expected;
    };
    const int iH = 1, iG = 2;
    const Case cases[] = {
        {"upper violated", 1, 0.0, 0.5, 0.0, iH},
        {"upper with slack, main off", 1, 0.3, -0.5, 0.0, 0},
        {"main deviation beyond the upper slack", 1, 0.8, -0.5, 0.0, 0},
        {"upper at its limit, main below", 1, -0.5, 0.0, 0.0, iH},
        {"lower violated", 2, 0.0, 0.0, 0.5, iG},
        {"lower with slack", 2, -0.3, 0.0, -0.5, 0},
        {"lower at its limit, main above", 2, 0.5, 0.0, 0.0, iG},
        {"both, the upper worse", 3, 0.0, 0.7, 0.4, iH},
        {"both, the lower worse", 3, 0.0, 0.4, 0.7, iG},
        {"both with slack", 3, 0.0, -0.5, -0.5, 0},
    };
    Exposed o;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int f = -1;
        if (c.kind == 1) o.selectDeviationGreater(c.Q, c.H, iH, f);
        if (c.kind == 2) o.selectDeviationLower(c.Q, c.G, iG, f);
        if (c.kind == 3) o.selectDeviationAll(c.Q, c.H, iH, c.G, iG, f);
        EXPECT_EQ(f, c.expected);
    }
}

TEST(InequalitySolver, SearchMethodsTryTheCombinationsInOrder)
{
    Problem p;
    Exposed& o = p.object;
    ASSERT_TRUE(o.addGroup("g", 1, nullptr, false));
    for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(o.addInequality("g", name, 2, 1, 0.0));
    ASSERT_TRUE(o.setMethod("g", 4));
    INTEG_inequalities::INE_group& g = o.m_groups["g"];
    g.status = 3;
    g.current = 2;
    // Combinations 0 and 1 used: the first free one is 2.
    for (int k : {0, 1}) {
        g.current = k;
        o.setCurrentSecuenceAsUsed(true);
    }
    g.current = 1;
    EXPECT_EQ(o.getNextEqualityAsMain(0.0, g, false), INE_CHANGED);
    EXPECT_EQ(g.current, 2);
    // Every combination used: all tried, the enforced inequality kept.
    o.setCurrentSecuenceAsUsed(true);
    g.status = 3;
    EXPECT_EQ(o.getNextEqualityAsMain(0.0, g, true), INE_ALL_TRIED);
    EXPECT_EQ(g.current, 2);
    // A frozen group "finds" its own.
    g.frozen = true;
    g.status = 3;
    EXPECT_EQ(o.getNextEqualityAsMain(0.0, g, true), INE_CHANGED);
    EXPECT_EQ(g.current, 2);
    EXPECT_EQ(o.m_countViolated, 3);
}

TEST(InequalitySolver, NoCandidateIsAProblemSelectingAnInequality)
{
    // Method 6 with only its main inequality, and method 1 without a solver, find no candidate.
    Problem p(1);
    Exposed& o = p.object;
    ASSERT_TRUE(o.addGroup("g", 1, nullptr, false));
    ASSERT_TRUE(o.addInequality("g", "only", 2, 1, 0.0));
    ASSERT_TRUE(o.setMethod("g", 6));
    INTEG_inequalities::INE_group& g = o.m_groups["g"];
    g.status = 3;
    testing::internal::CaptureStdout();
    EXPECT_EQ(o.getNextEqualityAsMain(0.0, g, true), INE_ALL_TRIED);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\nERROR: Problem selecting inequality.\n\n\n");
    EXPECT_EQ(g.result, INE_ALL_TRIED);

    Exposed unbound;
    ASSERT_TRUE(unbound.addGroup("s", 2, nullptr, false));
    ASSERT_TRUE(unbound.addInequality("s", "main", 3, 1, 0.0));
    ASSERT_TRUE(unbound.addInequality("s", "up", 2, 2, 0.0));
    unbound.m_groups["s"].status = 3;
    testing::internal::CaptureStdout();
    EXPECT_EQ(unbound.getNextEqualityAsMain(0.0, unbound.m_groups["s"], true), INE_ALL_TRIED);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\nERROR: Problem selecting inequality.\n\n\n");
}
