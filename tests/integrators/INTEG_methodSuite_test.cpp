// One suite over the method interface, run by every method the registry builds: the same
// problems, the same restarts and the same contracts towards the solver (targets, derivatives,
// interpolation, switches, failures). Where the methods differ by nature (an implicit step's
// values to its Newton tolerance, the SUNDIALS solvers' own derivatives and algebraic values
// within their tolerance, retries instead of exceptions) the case says so; behaviour that
// belongs to one method lives in that method's own tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/TKI_sdlLoader.h"
#include "integrators/INTEG_adamsMoulton.h"
#include "integrators/INTEG_backwardEuler.h"
#include "integrators/INTEG_cvodes.h"
#include "daspk_module.h"
#include "integrators/INTEG_ddassl.h"
#include "integrators/INTEG_euler.h"
#include "integrators/INTEG_idas.h"
#include "integrators/INTEG_method.h"
#include "integrators/INTEG_rk45.h"
#include "integrators/INTEG_rungeKutta.h"
#include "kernel/INTEG_modelCallbacks.h"
#include "ode_model.h"
#include "solver/INTEG_solver.h"

using testsupport::OdeModel;

namespace {

// How a method's evaluations and results relate to the model.
enum t_kind {
    // The explicit methods and backward Euler: every evaluation is the method's own, asks the
    // model for its boxes, and an exception of the model passes on.
    ownEvaluations,
    // The Adams-Moulton methods: the step is one Newton solve of the model; derivatives,
    // algebraic and extra unknowns hold to the Newton tolerance (TOLERANCE 1e-12 here), the
    // evaluations run in the Newton solve's own modes, and an exception of the model fails the
    // step.
    newtonStep,
    // BACKEULER_POWELL: as the Adams-Moulton methods, the step one solve of the model's
    // nonlinear solver, started from the derivatives it finds; an exception of the model fails
    // the step (201) and leaves the model at the step's start.
    solverStep,
    // IDAS: the solver object evaluates; derivatives and algebraic unknowns are the solver's,
    // within its tolerance; a failed evaluation is retried.
    sundialsDae,
    // CVODE: as IDAS, for models without algebraic unknowns.
    sundialsOde,
    // DASSL: the DAE routine evaluates in its phases (1 a step's first evaluation, 2 the
    // iteration matrix, 3 the corrector) besides the final 4; derivatives and algebraic
    // unknowns are its own, within its tolerance; a successful call leaves the status as the
    // caller set it; an exception of the model passes on with the model back at the step's
    // start.
    dasslRoutine,
    // DASPK: as DASSL, through the outside module, whose evaluations the solver does not see in
    // its phases (they run in the state of the caller).
    daspkModule
};

struct MethodCase {
    int index;
    const char* name;
    bool fixedStep;
    // The order of the global error of a fixed-step method; 0 for a variable-step one.
    int order;
    // The error allowed on the coarse problems below (h = 0.05 or the tolerance 1e-8).
    double coarseError;
    // The final evaluation of a step runs with the model stopping on bad operations.
    bool finalStopsOnBadOperation;
    t_kind kind;
    // The solver states of the method's evaluations besides 4 (2: Jacobian columns).
    bool jacobianState;
    // The method solves problems of one unknown (SUNDIALS' SPBCGS breaks down there: its
    // residual vanishes in its first half step).
    bool scalarProblems;
    // The error allowed on the extra-equation problem (h = 0.05): the Adams-Moulton methods
    // start it with an implicit Euler step.
    double extraEquationsError;
};

const MethodCase kMethods[] = {
    {13, "EULER", true, 1, 2e-2, true, ownEvaluations, false, true, 2e-2},
    {3, "RK4 (Runge-Kutta-order-4)", true, 4, 1e-6, true, ownEvaluations, false, true, 1e-6},
    {20, "RK45", false, 0, 1e-6, false, ownEvaluations, false, true, 1e-6},
    {8, "AM1 (Adams-Moulton-order-1)", true, 1, 2e-2, false, newtonStep, false, true, 2e-2},
    {9, "AM2 (Adams-Moulton-order-2)", true, 2, 2e-4, false, newtonStep, false, true, 2e-3},
    // Its two trapezoidal start-up steps bound the global order to 3 (the decay problem keeps
    // their error); its own test shows order 4 where the start-up error dies out.
    {10, "AM4 (Adams-Moulton-order-4)", true, 3, 2e-4, false, newtonStep, false, true, 2e-3},
    {21, "BACKEULER", true, 1, 2e-2, false, ownEvaluations, true, true, 2e-2},
    {22, "BACKEULER_SPARSE", true, 1, 2e-2, false, ownEvaluations, true, true, 2e-2},
    {23, "BACKEULER_POWELL", true, 1, 2e-2, false, solverStep, true, true, 2e-2},
    {11, "IDAS", false, 0, 1e-6, false, sundialsDae, true, true, 0.0},
    {12, "IDASPGMR", false, 0, 1e-6, false, sundialsDae, false, true, 0.0},
    {14, "IDASPBCG", false, 0, 1e-6, false, sundialsDae, false, false, 0.0},
    {15, "IDASPTFQMR", false, 0, 1e-6, false, sundialsDae, false, true, 0.0},
    {18, "IDAS_SPARSE", false, 0, 1e-6, false, sundialsDae, true, true, 0.0},
    {16, "CVODE_AM", false, 0, 1e-6, false, sundialsOde, true, true, 0.0},
    {17, "CVODE_BDF", false, 0, 1e-6, false, sundialsOde, true, true, 0.0},
    {19, "CVODE_BDF_SPARSE", false, 0, 1e-6, false, sundialsOde, true, true, 0.0},
    {1, "DASSL", false, 0, 1e-6, false, dasslRoutine, true, true, 0.0},
    {6, "DASPK", false, 0, 1e-6, false, daspkModule, false, true, 0.0},
};

// The distance a SUNDIALS driver's own values (its derivatives, its algebraic unknowns, a
// restart from stale derivatives) may keep from the exact ones at the suite's tolerance 1e-8.
const double kSolverValueTolerance = 1e-6;
// The distance of an implicit step's values from the model's own (TOLERANCE 1e-12 here).
const double kNewtonValueTolerance = 1e-9;

// The step is one solve of a nonlinear system of the model's values.
bool solvesNewtonSystem(const MethodCase& c)
{
    return c.kind == newtonStep || c.kind == solverStep;
}

bool ownsEvaluations(const MethodCase& c)
{
    return c.kind == ownEvaluations;
}

// A variable-step DAE solver of its own: it starts again from the derivative vector as it is.
bool daeSolver(const MethodCase& c)
{
    return c.kind == sundialsDae || c.kind == dasslRoutine || c.kind == daspkModule;
}

// The DASSL family: the status stays as the caller set it on success.
bool dasslFamily(const MethodCase& c)
{
    return c.kind == dasslRoutine || c.kind == daspkModule;
}

void PrintTo(const MethodCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string caseName(const testing::TestParamInfo<MethodCase>& info)
{
    std::string name;
    for (const char* c = info.param.name; *c != '\0' && *c != ' '; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

// |a - b| within the solver tolerance of b (and of 1 near 0).
void expectSolverValue(double a, double b)
{
    EXPECT_LE(std::fabs(a - b), kSolverValueTolerance * std::max(1.0, std::fabs(b))) << a << " against " << b;
}

// A value the method computes as the model does: exactly by a method of its own evaluations,
// to the Newton tolerance by an implicit step, within the solver tolerance by a SUNDIALS one.
void expectModelValue(double got, double expected, const MethodCase& c)
{
    if (c.kind == ownEvaluations)
        EXPECT_EQ(got, expected);
    else if (solvesNewtonSystem(c))
        EXPECT_NEAR(got, expected, kNewtonValueTolerance);
    else
        expectSolverValue(got, expected);
}

// y' = -k y.
void useDecay(OdeModel& model, const double* k)
{
    model.rhs = [k](double, const double* x, double* f) { f[0] = -*k * x[0]; };
}

// x' = y, y' = -x.
void useOscillator(OdeModel& model)
{
    model.rhs = [](double, const double* x, double* f) {
        f[0] = x[1];
        f[1] = -x[0];
    };
}

// x' = -z with the algebraic z = x² solved by the model when asked: x = 1 / (1 + t).
void useSquareDecay(OdeModel& model)
{
    model.rhs = [](double, const double* x, double* f) { f[0] = -x[1]; };
    model.solve = [](double, double* x) { x[1] = x[0] * x[0]; };
    model.algebraic = [](double, const double* x, double* r) { r[0] = x[1] - x[0] * x[0]; };
}

class MethodSuite : public testing::TestWithParam<MethodCase> {
protected:
    // The method of the case over the model, from the factory (the solver registers the
    // prototypes); tolerances 1e-8.
    std::unique_ptr<INTEG_method> methodFor(OdeModel& model)
    {
        model.REL_ERROR = 1e-8;
        model.ABS_ERROR = 1e-8;
        if (solvesNewtonSystem(GetParam())) model.TOLERANCE = 1e-12;
        if (GetParam().kind == daspkModule) testsupport::offerDaspkModule();
        INTEG_solver* solver = model.getSolver();
        std::unique_ptr<INTEG_method> method(
            baseMethodExemplar().create(GetParam().index, solver, &model));
        EXPECT_NE(method, nullptr);
        return method;
    }

    // Integrates as the solver does up to `end`: a fixed-step method gets targets h apart from
    // the start, a variable-step one is asked for the end until it gets there. Each call must
    // succeed; returns the number of calls.
    static int integrate(INTEG_method& method, OdeModel& model, double end, double h)
    {
        const double start = model.TIME;
        int calls = 0;
        while (model.TIME < end) {
            double target = end;
            if (method.fixedStepMethod) {
                target = start + (calls + 1) * h;
                if (target > end - 1e-12) target = end;
            }
            int status = 0;
            std::string reason;
            EXPECT_TRUE(method.integrateTo(&model.TIME, target, &status, &reason)) << reason;
            EXPECT_EQ(status, dasslFamily(GetParam()) ? 0 : 1);
            if (++calls > 100000) {
                ADD_FAILURE() << "no progress at " << model.TIME;
                break;
            }
        }
        return calls;
    }
};

}  // namespace

TEST(MethodFactory, AnswersTheBuiltMethodsByIndexInTheRegistrysOrder)
{
    OdeModel model(2);
    INTEG_solver* solver = model.getSolver();
    struct Case {
        int index;
        const char* name;
        bool fixedStep;
    };
    const Case built[] = {{1, "DASSL", false},
                          {2, "DASSL_SPARSE", false},
                          {3, "RK4 (Runge-Kutta-order-4)", true},
                          {6, "DASPK", false},
                          {7, "DASPK_SPARSE", false},
                          {8, "AM1 (Adams-Moulton-order-1)", true},
                          {9, "AM2 (Adams-Moulton-order-2)", true},
                          {10, "AM4 (Adams-Moulton-order-4)", true},
                          {11, "IDAS", false},
                          {12, "IDASPGMR", false},
                          {13, "EULER", true},
                          {14, "IDASPBCG", false},
                          {15, "IDASPTFQMR", false},
                          {16, "CVODE_AM", false},
                          {17, "CVODE_BDF", false},
                          {18, "IDAS_SPARSE", false},
                          {19, "CVODE_BDF_SPARSE", false},
                          {20, "RK45", false},
                          {21, "BACKEULER", true},
                          {22, "BACKEULER_SPARSE", true},
                          {23, "BACKEULER_POWELL", true},
                          {24, "BACKEULER_EXT", true},
                          {25, "BACKEULER_SPARSE_EXT", true}};
    for (const Case& c : built) {
        SCOPED_TRACE(c.index);
        std::unique_ptr<INTEG_method> method(baseMethodExemplar().create(c.index, solver, &model));
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(method->name, c.name);
        EXPECT_EQ(method->methodIndex, c.index);
        EXPECT_EQ(method->fixedStepMethod, c.fixedStep);
        EXPECT_EQ(method->solver, solver);
        EXPECT_EQ(method->model, &model);
        EXPECT_EQ(method->nStates, 2);
        EXPECT_EQ(method->nDerivatives, 2);
    }
    // Euler and RK4 check neither the solver nor the model; the others need both.
    std::unique_ptr<INTEG_method> bare(baseMethodExemplar().create(13, nullptr, nullptr));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->nStates, 0);
    for (int index : {1, 2, 6, 7, 11, 17, 20, 21, 25}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(baseMethodExemplar().create(index, nullptr, &model), nullptr);
        EXPECT_EQ(baseMethodExemplar().create(index, solver, nullptr), nullptr);
    }
    for (int index : {0, 4, 5, -1, 26}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(baseMethodExemplar().create(index, solver, &model), nullptr);
    }

    // Created in the order DASSL, RK4, DASPK, Adams-Moulton, IDAS, Euler, CVODE, RK45,
    // backward Euler, each at the head: the factory asks backward Euler first.
    std::vector<std::string> order;
    for (INTEG_method* p = methodPrototypeList(); p != nullptr; p = p->nextPrototype) {
        if (dynamic_cast<INTEG_backwardEuler*>(p) != nullptr) order.push_back("backward euler");
        if (dynamic_cast<INTEG_rk45*>(p) != nullptr) order.push_back("rk45");
        if (dynamic_cast<INTEG_cvodes*>(p) != nullptr) order.push_back("cvodes");
        if (dynamic_cast<INTEG_euler*>(p) != nullptr) order.push_back("euler");
        if (dynamic_cast<INTEG_idas*>(p) != nullptr) order.push_back("idas");
        if (dynamic_cast<INTEG_adamsMoulton*>(p) != nullptr) order.push_back("am");
        if (dynamic_cast<INTEG_rungeKutta*>(p) != nullptr) order.push_back("rk4");
        if (dynamic_cast<INTEG_ddaspk*>(p) != nullptr) order.push_back("daspk");
        if (dynamic_cast<INTEG_ddassl*>(p) != nullptr) order.push_back("dassl");
        if (p == &baseMethodExemplar()) order.push_back("base");
    }
    const std::vector<std::string> expected = {"backward euler", "rk45", "cvodes", "euler",
                                               "idas", "am", "daspk", "rk4", "dassl", "base"};
    EXPECT_EQ(order, expected);
}

TEST_P(MethodSuite, ReachesEachTargetWithTheDerivativesOfTheReachedState)
{
    OdeModel model(2);
    useOscillator(model);
    model.setState({1.0, 0.0});
    model.makeDerivativesConsistent();
    auto method = methodFor(model);
    ASSERT_NE(method, nullptr);
    int calls = 0;
    for (double target : {0.1, 0.25, 0.3}) {
        SCOPED_TRACE(target);
        calls += integrate(*method, model, target, 0.05);
        EXPECT_EQ(model.TIME, target);
        // The derivative vector is the model's own at the reached state (a SUNDIALS solver's,
        // within its tolerance): the next step, the event search and the reports all read it.
        const std::vector<double> f = model.derivativesAt(model.TIME, model.dyn);
        for (int i = 0; i < 2; ++i) expectModelValue(model.der[i], f[i], GetParam());
        // (The module makes no evaluation at the reached state.)
        if (GetParam().kind != daspkModule) {
            EXPECT_EQ(std::vector<double>(model.ldr, model.ldr + 2), f);
        }
    }
    if (GetParam().fixedStep) {
        EXPECT_EQ(calls, 6);
    }
    EXPECT_NEAR(model.dyn[0], std::cos(0.3), GetParam().coarseError);
    EXPECT_NEAR(model.dyn[1], -std::sin(0.3), GetParam().coarseError);
}

TEST_P(MethodSuite, FixedStepsConvergeAtTheMethodsOrder)
{
    if (!GetParam().fixedStep) GTEST_SKIP() << "variable step";
    double previous = 0.0;
    for (double h : {0.1, 0.05, 0.025}) {
        SCOPED_TRACE(h);
        OdeModel model(1);
        const double k = 1.0;
        useDecay(model, &k);
        model.setState({1.0});
        auto method = methodFor(model);
        ASSERT_NE(method, nullptr);
        integrate(*method, model, 1.0, h);
        const double error = std::fabs(model.dyn[0] - std::exp(-1.0));
        if (previous > 0.0) {
            EXPECT_NEAR(std::log2(previous / error), GetParam().order, 0.15);
        }
        previous = error;
    }
}

TEST_P(MethodSuite, InterpolationInsideTheLastStep)
{
    if (!ownsEvaluations(GetParam()) && !solvesNewtonSystem(GetParam()))
        GTEST_SKIP() << "the solver's own steps and dense output";
    OdeModel model(2);
    useOscillator(model);
    model.TIME = 0.2;
    model.setState({std::cos(0.2), -std::sin(0.2)});
    model.makeDerivativesConsistent();
    model.INIT_INTEG_STEP = 0.1;
    auto method = methodFor(model);
    ASSERT_NE(method, nullptr);
    model.REL_ERROR = model.ABS_ERROR = 1e-6;
    const std::vector<double> start = model.state();
    const std::vector<double> startDerivatives(model.der, model.der + 2);
    int status = 0;
    std::string reason;
    ASSERT_TRUE(method->integrateTo(&model.TIME, 0.3, &status, &reason)) << reason;
    ASSERT_EQ(model.TIME, 0.3) << "the test needs one step over [0.2, 0.3]";
    const std::vector<double> end = model.state();
    const std::vector<double> endDerivatives(model.der, model.der + 2);

    double x[2], xdot[2];
    model.forgetEvaluations();
    method->interpolate(0.2, x, xdot);
    EXPECT_EQ(std::vector<double>(x, x + 2), start);
    EXPECT_EQ(std::vector<double>(xdot, xdot + 2), startDerivatives);
    EXPECT_EQ(model.residueEvaluations, 0);

    for (double t : {0.23, 0.25, 0.29}) {
        SCOPED_TRACE(t);
        method->interpolate(t, x, xdot);
        EXPECT_NEAR(x[0], std::cos(t), GetParam().coarseError);
        EXPECT_NEAR(x[1], -std::sin(t), GetParam().coarseError);
        const std::vector<double> f = model.derivativesAt(t, x);
        for (int i = 0; i < 2; ++i) expectModelValue(xdot[i], f[i], GetParam());
    }
    method->interpolate(0.3, x, xdot);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(x[i], end[i], 1e-15);
        EXPECT_NEAR(xdot[i], endDerivatives[i], 1e-15);
    }
}

TEST_P(MethodSuite, AfterARestartOrFromStaleDerivativesTheStepsAreThoseOfAFreshStart)
{
    // A restart follows events: a state or a parameter may have changed at the restart time,
    // and the derivative vector still holds the derivatives from before. A first step may also
    // meet derivatives that belong to nothing. Either way the steps must be those of a new
    // method started from the same state with consistent derivatives.
    if (!GetParam().scalarProblems) GTEST_SKIP() << "a problem of one unknown";
    enum Change { stateJump, parameterJump, staleAtFirstStep };
    for (Change change : {stateJump, parameterJump, staleAtFirstStep}) {
        SCOPED_TRACE(change);
        double k = 1.5;
        OdeModel changed(1);
        useDecay(changed, &k);
        changed.setState({1.0});
        changed.makeDerivativesConsistent();
        changed.INIT_INTEG_STEP = 0.05;
        auto method = methodFor(changed);
        ASSERT_NE(method, nullptr);
        if (change == staleAtFirstStep) {
            changed.der[0] = 1e3;
        } else {
            integrate(*method, changed, 0.5, 0.1);
            if (change == stateJump) changed.dyn[0] *= 3.0;
            if (change == parameterJump) k *= 4.0;
            // As the re-initialisation after events does: the model evaluated at the new state,
            // then the restart.
            double t = changed.TIME;
            changed.fres_root(&t, changed.dyn, changed.der, changed.res);
            method->restart(changed.TIME);
        }
        if (change == staleAtFirstStep && daeSolver(GetParam()))
            continue;  // IDAS and DASSL start from the derivatives they are given

        double freshK = k;
        OdeModel fresh(1);
        useDecay(fresh, &freshK);
        fresh.TIME = changed.TIME;
        fresh.setState(changed.state());
        fresh.makeDerivativesConsistent();
        fresh.INIT_INTEG_STEP = 0.05;
        auto freshMethod = methodFor(fresh);
        ASSERT_NE(freshMethod, nullptr);

        integrate(*method, changed, 1.0, 0.1);
        integrate(*freshMethod, fresh, 1.0, 0.1);
        if (daeSolver(GetParam())) {
            // IDAS and DASSL start again from the derivative vector as it is.
            expectSolverValue(changed.dyn[0], fresh.dyn[0]);
            expectSolverValue(changed.der[0], fresh.der[0]);
            continue;
        }
        if (GetParam().kind == solverStep) {
            // The solve starts from the derivatives it finds; the step is the same to its
            // Newton tolerance.
            EXPECT_NEAR(changed.dyn[0], fresh.dyn[0], kNewtonValueTolerance);
            EXPECT_NEAR(changed.der[0], fresh.der[0], kNewtonValueTolerance);
            continue;
        }
        EXPECT_NEAR(changed.dyn[0], fresh.dyn[0], 1e-14 * std::fabs(fresh.dyn[0]));
        EXPECT_EQ(changed.der[0], fresh.der[0]);
    }
}

TEST_P(MethodSuite, NothingToDoAtTheTargetAndOneEvaluationWithoutStates)
{
    const double k = 1.0;
    OdeModel model(1);
    useDecay(model, &k);
    model.TIME = 0.4;
    model.setState({2.0});
    auto method = methodFor(model);
    ASSERT_NE(method, nullptr);
    int status = 0;
    std::string reason;
    EXPECT_TRUE(method->integrateTo(&model.TIME, 0.4, &status, &reason));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(model.TIME, 0.4);
    EXPECT_EQ(model.dyn[0], 2.0);
    EXPECT_EQ(model.residueEvaluations, 0);

    OdeModel empty(0);
    auto emptyMethod = methodFor(empty);
    ASSERT_NE(emptyMethod, nullptr);
    status = 0;
    EXPECT_TRUE(emptyMethod->integrateTo(&empty.TIME, 2.0, &status, &reason));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(empty.TIME, 2.0);
    EXPECT_EQ(empty.residueTimes, std::vector<double>{2.0});
}

TEST_P(MethodSuite, EvaluationsRunInTheirStatesAndTheSwitchesComeBackAlsoAfterAFailure)
{
    if (!GetParam().scalarProblems) GTEST_SKIP() << "a problem of one unknown";
    // The method's evaluations run in state 4 (the Jacobian's columns in 2, DASSL's in its
    // phases). A model that throws once passes the exception on with the model back at the
    // step's start; under a SUNDIALS solver the step is retried (293 once) and completes.
    std::set<int> allowed = GetParam().jacobianState ? std::set<int>{2, 4} : std::set<int>{4};
    if (GetParam().kind == dasslRoutine) allowed = {1, 2, 3, 4};
    if (GetParam().kind == daspkModule) allowed = {3};
    for (bool throws : {false, true}) {
        SCOPED_TRACE(throws);
        const double k = 1.0;
        OdeModel model(1);
        useDecay(model, &k);
        model.setState({1.0});
        model.makeDerivativesConsistent();
        auto method = methodFor(model);
        ASSERT_NE(method, nullptr);
        INTEG_solver& solver = *model.getSolver();
        solver.setResidueCallMode(3);
        int evaluations = 0;
        if (throws) {
            model.insideFres = [&evaluations]() {
                if (++evaluations == 2) throw std::runtime_error("model failed");
            };
        }
        int status = 0;
        std::string reason;
        if (throws && GetParam().kind == solverStep) {
            EXPECT_FALSE(method->integrateTo(&model.TIME, 0.1, &status, &reason));
            EXPECT_EQ(status, 0);
            EXPECT_EQ(model.TIME, 0.0);
            EXPECT_EQ(model.dyn[0], 1.0);
            ASSERT_FALSE(model.results.empty());
            EXPECT_EQ(model.results.back().code, 201);
        } else if (throws && GetParam().kind == newtonStep) {
            // The solve absorbs it: the step fails, is reported, and the time moves on.
            model.setStopWhenAlgebraicFails(false);
            EXPECT_TRUE(method->integrateTo(&model.TIME, 0.1, &status, &reason));
            EXPECT_EQ(model.TIME, 0.1);
            ASSERT_FALSE(model.results.empty());
            EXPECT_EQ(model.results.back().code, 242);
        } else if (throws && (ownsEvaluations(GetParam()) || dasslFamily(GetParam()))) {
            EXPECT_THROW(method->integrateTo(&model.TIME, 0.1, &status, &reason),
                         std::runtime_error);
            EXPECT_EQ(model.TIME, 0.0);
            EXPECT_EQ(model.dyn[0], 1.0);
            EXPECT_EQ(model.der[0], -1.0);
        } else if (throws) {
            while (model.TIME < 0.1) {
                ASSERT_TRUE(method->integrateTo(&model.TIME, 0.1, &status, &reason)) << reason;
            }
            EXPECT_NEAR(model.dyn[0], std::exp(-0.1), GetParam().coarseError);
            // The Krylov solvers' own difference quotients may meet the failure instead; IDAS
            // then recovers by a smaller step without a retry.
            const long retries = std::count_if(model.results.begin(), model.results.end(),
                                               [](const testsupport::t_validityResult& r) { return r.code == 293; });
            EXPECT_EQ(retries, GetParam().jacobianState ? 1 : retries);
            EXPECT_LE(retries, 1);
            if (retries == 1) {
                EXPECT_EQ(model.results.front().message,
                          std::string(GetParam().name) + " method is retrying integration.\n");
            }
        } else {
            EXPECT_TRUE(method->integrateTo(&model.TIME, 0.1, &status, &reason));
            ASSERT_FALSE(model.stopsOnBadOperation.empty());
            std::vector<bool> expected(model.stopsOnBadOperation.size(), false);
            expected.back() = GetParam().finalStopsOnBadOperation;
            EXPECT_EQ(model.stopsOnBadOperation, expected);
        }
        // The Newton solve runs the model in its own modes.
        if (!solvesNewtonSystem(GetParam())) {
            for (int mode : model.modes) EXPECT_EQ(allowed.count(mode), 1u) << mode;
        }
        EXPECT_EQ(solver.getResidueCallMode(), 3);
        EXPECT_FALSE(model.allBadOper);
        EXPECT_FALSE(model.solveAlgebraicBoxesRequest);
    }
}

TEST_P(MethodSuite, AlgebraicUnknownsAreSolvedWithTheStatesAndKeptConsistent)
{
    if (GetParam().kind == sundialsOde) GTEST_SKIP() << "an ODE solver refuses algebraic unknowns";
    OdeModel model(1, 1);
    useSquareDecay(model);
    model.setState({1.0, 1.0});
    model.der[0] = -1.0;
    auto method = methodFor(model);
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->nStates, 2);
    EXPECT_EQ(method->nDerivatives, 1);
    for (double target : {0.25, 0.5, 1.0}) {
        SCOPED_TRACE(target);
        integrate(*method, model, target, 0.05);
        expectModelValue(model.dyn[1], model.dyn[0] * model.dyn[0], GetParam());
        EXPECT_NEAR(model.dyn[0], 1.0 / (1.0 + target), GetParam().coarseError);
    }
}

TEST_P(MethodSuite, ExtraEquationsAreSolvedAtEveryStageAndTheTimeComesBack)
{
    if (!ownsEvaluations(GetParam()) && !solvesNewtonSystem(GetParam()))
        GTEST_SKIP() << "the solver's own stages";
    // The extra unknown z = x² of x' = -z is appended to the partition by model code and
    // solved by the model's own evaluation of each stage: x = 1 / (1 + t).
    struct SquareOfTheState : INTEG_interfaceExtraEqtFcn {
        void call(double*, double* x, double*, double* r) override { r[0] = x[0] - x[-1] * x[-1]; }
    } extraEquation;
    OdeModel model(1);
    model.rhs = [](double, const double* x, double* f) { f[0] = -x[1]; };
    model.TOLERANCE = 1e-12;
    auto method = methodFor(model);
    ASSERT_NE(method, nullptr);
    double z = 1.0;
    ASSERT_TRUE(model.addExtraEquationsToPartition(1, &z, nullptr, &extraEquation, nullptr,
                                                   nullptr));
    model.setState({1.0, 1.0});
    model.der[0] = -1.0;
    std::vector<double> times;
    model.insideFres = [&]() { times.push_back(model.TIME); };
    for (double target : {0.5, 1.0}) {
        SCOPED_TRACE(target);
        const int calls = integrate(*method, model, target, 0.05);
        EXPECT_GT(calls, 0);
        EXPECT_EQ(model.TIME, target);
        EXPECT_NEAR(model.dyn[1], model.dyn[0] * model.dyn[0], 1e-10);
        EXPECT_NEAR(model.dyn[0], 1.0 / (1.0 + target), GetParam().extraEquationsError);
    }
    // An implicit step solves them with its own unknowns at the step's end (TIME stays).
    if (solvesNewtonSystem(GetParam())) return;
    // The evaluations saw their own times as TIME, and TIME comes back after each, also
    // inside the interpolation.
    EXPECT_GT(std::count_if(times.begin(), times.end(),
                            [](double t) { return t > 0.0 && t < 0.5; }),
              0);
    const auto* rk45 = dynamic_cast<INTEG_rk45*>(method.get());
    const double inside = rk45 != nullptr ? (rk45->startTime + rk45->endTime) / 2.0 : 0.975;
    double x[1], xdot[1];
    times.clear();
    method->interpolate(inside, x, xdot);
    EXPECT_EQ(model.TIME, 1.0);
    EXPECT_FALSE(times.empty());
}

TEST_P(MethodSuite, AnUnsolvedAlgebraicIsReportedWithTheMethodsNameAndTheStepGoesOn)
{
    if (!ownsEvaluations(GetParam())) GTEST_SKIP() << "the solver solves the algebraic unknowns";
    struct Case {
        bool stops;
        int code;
    };
    for (const Case& c : {Case{false, 242}, Case{true, 201}}) {
        SCOPED_TRACE(c.code);
        OdeModel model(1, 1);
        useSquareDecay(model);
        model.setState({1.0, 1.0});
        model.der[0] = -1.0;
        model.setStopWhenAlgebraicFails(c.stops);
        auto method = methodFor(model);
        ASSERT_NE(method, nullptr);
        model.insideFres = [&model]() { model.algebraicsNotSolved = true; };
        integrate(*method, model, 0.1, 0.05);
        EXPECT_EQ(model.TIME, 0.1);
        ASSERT_FALSE(model.results.empty());
        const std::string text = std::string(GetParam().name) +
                                 " transient solver  cannot solve some internal algebraics "
                                 "during the integration step at time ";
        for (const auto& result : model.results) {
            EXPECT_EQ(result.code, c.code);
            EXPECT_NE(result.message.find(text), std::string::npos) << result.message;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, MethodSuite, testing::ValuesIn(kMethods), caseName);
