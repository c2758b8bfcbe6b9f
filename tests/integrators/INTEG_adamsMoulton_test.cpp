// What the Adams-Moulton methods do beyond the shared suite: the relation each step solves and
// its history (start-up, restarts, interpolation, inequality changes), the observed orders, the
// names handed to the Newton solve, the inner solve's switches, and failed steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "integrators/INTEG_adamsMoulton.h"
#include "kernel/INTEG_modelCallbacks.h"
#include "ode_model.h"
#include "plant_model.h"
#include "solver/INTEG_solver.h"

using testsupport::OdeModel;

namespace {

// These are the indices that baseMethodExemplar().create takes; the last test of the file ties 8,
// 9 and 10 to the names AM1, AM2 and AM4.
const int kAM1 = 8;
const int kAM2 = 9;
const int kAM4 = 10;

// x' = -k x.
void useDecay(OdeModel& model, const double* k)
{
    // The lambda keeps the pointer and reads *k at each evaluation, so the caller's k has to live
    // as long as the model evaluates its right-hand side.
    model.rhs = [k](double, const double* x, double* f) { f[0] = -*k * x[0]; };
}

std::unique_ptr<INTEG_method> methodFor(OdeModel& model, int index)
{
    // Set before the method is created, and well below the 1e-14 of the comparisons, so that they
    // measure the step's relation and not what the Newton solve left over.
    model.TOLERANCE = 1e-15;
    std::unique_ptr<INTEG_method> method(baseMethodExemplar().create(index, model.getSolver(), &model));
    EXPECT_NE(method, nullptr);
    return method;
}

// One step to TIME + h; the status of the step.
int step(INTEG_method& method, OdeModel& model, double h)
{
    int status = 0;
    std::string reason;
    // The target is computed from TIME before the call, while the method moves TIME through the
    // pointer. A true return alone does not mean a converged step: the callers also compare the
    // status with 1.
    EXPECT_TRUE(method.integrateTo(&model.TIME, model.TIME + h, &status, &reason));
    return status;
}

// The factors of the relations on x' = -x with step h.
double eulerFactor(double h)
{
    // Implicit Euler x1 = x0 - h x1, solved for x1 / x0; for h = 0.1 that is 1 / 1.1 = 0.90909.
    return 1.0 / (1.0 + h);
}
double trapezoidalFactor(double h)
{
    // Trapezoidal rule x1 = x0 - h (x0 + x1) / 2, solved for x1 / x0.
    return (1.0 - h / 2.0) / (1.0 + h / 2.0);
}
// AM4 from x_n, x_n-1, x_n-2 on x' = -x.
double am4Step(double h, double xn, double xn1, double xn2)
{
    // The relation is x1 = xn + h/24 (9 f1 + 19 fn - 5 fn1 + fn2) with f = -x. The unknown's term
    // 9 h/24 moves to the denominator, the three known ones stay above it; the weights add up to
    // 24.
    return (xn - h * (19.0 * xn - 5.0 * xn1 + xn2) / 24.0) / (1.0 + 9.0 * h / 24.0);
}

}  // namespace

// Runs five steps per method and compares each with the closed form of the relation it should have
// solved. AM4 needs the derivatives of two earlier steps, so its first two steps are trapezoidal
// and the third is the first to use the full formula.
TEST(AdamsMoulton, EachStepSolvesItsRelationFromTheStartUpOn)
{
    const double h = 0.1;
    const double k = 1.0;
    struct Case {
        int index;
        // The relation of steps 1 to 5: 1 implicit Euler, 2 trapezoidal, 4 AM4.
        std::vector<int> relations;
    };
    for (const Case& c : {Case{kAM1, {1, 1, 1, 1, 1}}, Case{kAM2, {2, 2, 2, 2, 2}},
                          Case{kAM4, {2, 2, 4, 4, 4}}}) {
        SCOPED_TRACE(c.index);
        OdeModel model(1);
        useDecay(model, &k);
        model.setState({1.0});
        model.makeDerivativesConsistent();
        auto method = methodFor(model, c.index);
        std::vector<double> x = {1.0};
        for (int relation : c.relations) {
            EXPECT_EQ(step(*method, model, h), 1);
            // The new state is appended only at the end of the loop body, so back() is still the
            // state the step started from.
            const double xn = x.back();
            double expected = 0.0;
            if (relation == 1) expected = eulerFactor(h) * xn;
            if (relation == 2) expected = trapezoidalFactor(h) * xn;
            // First reached in step 3, when x holds exactly the three values x0, x1 and x2 that
            // the formula reads; an AM4 relation listed earlier would index before the start of
            // the vector.
            if (relation == 4) expected = am4Step(h, xn, x[x.size() - 2], x[x.size() - 3]);
            EXPECT_NEAR(model.dyn[0], expected, 1e-14) << "step " << x.size();
            x.push_back(model.dyn[0]);
        }
        // AM2's factor is 19/21 for h = 0.1.
        if (c.index == kAM2) {
            EXPECT_NEAR(x[1] / x[0], 19.0 / 21.0, 1e-14);
        }
    }
}

// Measures the order p from the error at t = 10: halving h divides the error by about 2^p, so log2
// of the ratio of two errors is p. For AM4 the ratio is near 16, for AM1 near 2.
TEST(AdamsMoulton, ObservedOrdersOnADampedForcedProblem)
{
    // x' = -x + sin t, x(0) = 1: x = (sin t - cos t)/2 + 1.5 e^-t. By t = 10 the start-up steps'
    // error has decayed by e^-10.
    const double end = 10.0;
    const auto exact = [](double t) { return (std::sin(t) - std::cos(t)) / 2.0 + 1.5 * std::exp(-t); };
    struct Case {
        int index;
        double order;
    };
    for (const Case& c : {Case{kAM1, 1.0}, Case{kAM2, 2.0}, Case{kAM4, 4.0}}) {
        SCOPED_TRACE(c.index);
        std::vector<double> errors;
        for (double h : {0.1, 0.05, 0.025}) {
            OdeModel model(1);
            model.rhs = [](double t, const double* x, double* f) { f[0] = -x[0] + std::sin(t); };
            model.setState({1.0});
            model.makeDerivativesConsistent();
            auto method = methodFor(model, c.index);
            // Rounded rather than truncated, since end / h need not come out as a whole number in
            // floating point; the counts are 100, 200 and 400.
            const int steps = static_cast<int>(std::lround(end / h));
            for (int i = 1; i <= steps; ++i) {
                int status = 0;
                std::string reason;
                // Each target is i * h and not the last time plus h, so rounding does not pile up
                // over 400 steps and all runs end at the same time.
                ASSERT_TRUE(method->integrateTo(&model.TIME, i * h, &status, &reason));
                ASSERT_EQ(status, 1);
            }
            ASSERT_NEAR(model.TIME, end, 1e-12);
            errors.push_back(std::fabs(model.dyn[0] - exact(end)));
        }
        // Two ratios from three step sizes: both must show the order, so one chance agreement is
        // not enough.
        EXPECT_NEAR(std::log2(errors[0] / errors[1]), c.order, 0.15);
        EXPECT_NEAR(std::log2(errors[1] / errors[2]), c.order, 0.15);
    }
}

// Takes four steps, enough for AM4 to be past its start-up, applies one event and checks the
// relation of the next step. Had the history survived, AM4 would solve its own formula and miss
// the expected factor.
TEST(AdamsMoulton, RestartsInterpolationAndInequalityChangesDropTheHistory)
{
    const double h = 0.1;
    const double k = 1.0;
    enum Event { restart, restartWithExtraEquations, interpolation, inequalityChange };
    struct Case {
        const char* what;
        int index;
        Event event;
        // The relation of the step after the event: 1 implicit Euler, 2 trapezoidal.
        int relation;
    };
    const std::vector<Case> cases = {
        {"AM4 restart", kAM4, restart, 2},
        {"AM2 restart with extra equations", kAM2, restartWithExtraEquations, 1},
        {"AM4 interpolation inside the last step", kAM4, interpolation, 2},
        {"AM4 inequality change during the step", kAM4, inequalityChange, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OdeModel model(1);
        useDecay(model, &k);
        model.setState({1.0});
        model.makeDerivativesConsistent();
        auto method = methodFor(model, c.index);
        // The extra unknown z = 1 is solved with the step and leaves x alone.
        struct UnitExtra : INTEG_interfaceExtraEqtFcn {
            void call(double*, double* x, double*, double* r) override { r[0] = x[0] - 1.0; }
        } extra;
        double z = 1.0;
        if (c.event == restartWithExtraEquations) {
            ASSERT_TRUE(model.addExtraEquationsToPartition(1, &z, nullptr, &extra, nullptr, nullptr));
            // The derivative of x is set by hand to -k x with k = 1, so that the steps start from
            // a consistent value once the extra equation is in the partition.
            model.der[0] = -model.dyn[0];
        }
        for (int i = 0; i < 4; ++i) ASSERT_EQ(step(*method, model, h), 1);
        switch (c.event) {
        case restart:
        case restartWithExtraEquations:
            method->restart(model.TIME);
            break;
        case interpolation: {
            // The drive keeps the model's state around its interpolations.
            const std::vector<double> state = model.state();
            const double derivative = model.der[0];
            double x[1], xdot[1];
            method->interpolate(model.TIME - h / 2.0, x, xdot);
            EXPECT_EQ(x[0], model.dyn[0]);
            model.setState(state);
            model.der[0] = derivative;
            break;
        }
        case inequalityChange:
            // The flag is raised at every residue evaluation, hence also while the step is being
            // solved, which makes this step fall back to implicit Euler.
            model.insideFres = [&model]() { model.getSolver()->inequalityGroupChanged = true; };
            break;
        }
        const double before = model.dyn[0];
        ASSERT_EQ(step(*method, model, h), 1);
        // For h = 0.1 the two factors are 0.90909 and 0.90476, so the tolerance of 1e-14 clearly
        // tells the relations apart.
        const double factor = c.relation == 1 ? eulerFactor(h) : trapezoidalFactor(h);
        EXPECT_NEAR(model.dyn[0], factor * before, 1e-14);
        // After the other events the flag must be down. The inequality case is exempt because its
        // hook sets the flag again at each evaluation.
        EXPECT_FALSE(model.getSolver()->inequalityGroupChanged && c.event != inequalityChange);
        if (c.event == restartWithExtraEquations) {
            EXPECT_NEAR(model.dyn[1], 1.0, 1e-14);
        }
    }
}

// Interpolation is a solve of its own over the part of the last step up to t, not a blend of the
// end points. Hence it costs residue evaluations, obeys the differential equation at t and
// overwrites the model's state.
TEST(AdamsMoulton, InterpolationReSolvesTheStepOverThePartialStep)
{
    const double k = 2.0;
    OdeModel model(1);
    useDecay(model, &k);
    model.setState({1.0});
    model.makeDerivativesConsistent();
    auto method = methodFor(model, kAM2);
    ASSERT_EQ(step(*method, model, 0.1), 1);
    const double x1 = model.dyn[0];
    ASSERT_EQ(step(*method, model, 0.2), 1);
    // Inside [0.1, 0.3]: the trapezoidal relation from x1 with f_n = -k x1 over t - 0.1.
    for (double t : {0.15, 0.25, 0.3}) {
        SCOPED_TRACE(t);
        double x[1], xdot[1];
        // Clears the count, so that the check for more than zero below sees the evaluations of
        // this interpolation only.
        model.forgetEvaluations();
        method->interpolate(t, x, xdot);
        const double dt = t - 0.1;
        // With k = 2 and t = 0.15, dt is 0.05 and the factor 0.95 / 1.05; at t = 0.3 it is 0.8 /
        // 1.2. The state is not restored between the passes, yet each one starts from x1 again,
        // which the method must therefore keep itself.
        EXPECT_NEAR(x[0], x1 * (1.0 - k * dt / 2.0) / (1.0 + k * dt / 2.0), 1e-14);
        EXPECT_NEAR(xdot[0], -k * x[0], 1e-13);
        EXPECT_GT(model.residueEvaluations, 0);
        EXPECT_EQ(model.dyn[0], x[0]);
    }
}

// A step that does not converge still returns true and moves TIME to its target; the failure shows
// only in the status and in the report. The model's setting for failed algebraics picks the code,
// 242 or 201.
TEST(AdamsMoulton, FailedNewtonSolvesAreReportedAndTheTimeMovesOn)
{
    struct Case {
        bool stops;
        int code;
    };
    for (const Case& c : {Case{false, 242}, Case{true, 201}}) {
        SCOPED_TRACE(c.code);
        // x' = -x with the algebraic equation y² + 1 = 0, which has no root.
        OdeModel model(1, 1);
        model.rhs = [](double, const double* x, double* f) { f[0] = -x[0]; };
        model.algebraic = [](double, const double* x, double* r) { r[0] = x[1] * x[1] + 1.0; };
        model.setState({1.0, 0.5});
        model.makeDerivativesConsistent();
        model.setStopWhenAlgebraicFails(c.stops);
        auto method = methodFor(model, kAM1);
        INTEG_solver& solver = *model.getSolver();
        // Marks the stamp before the step, so that the check at the end can tell whether the inner
        // solve put it back.
        solver.currentStamp.identifier = "transient-7";
        int status = 0;
        std::string reason;
        EXPECT_TRUE(method->integrateTo(&model.TIME, 0.1, &status, &reason));
        EXPECT_NE(status, 1);
        EXPECT_EQ(model.TIME, 0.1);
        ASSERT_FALSE(model.results.empty());
        const auto& report = model.results.back();
        EXPECT_EQ(report.code, c.code);
        EXPECT_NE(report.message.find("AM1 (Adams-Moulton-order-1) solver cannot converge on the "
                                      "integration step from time 0 to time 0.1"),
                  std::string::npos)
            << report.message;
        // The inner solve leaves the stamp of the calculation as it was.
        EXPECT_EQ(solver.calcStamp().identifier, "transient-7");
        EXPECT_FALSE(model.silentMode());
        EXPECT_FALSE(model.implicitStepActive);
    }
}

// The first half records the model's switches at each residue evaluation of a step; the second
// lets the model report an error from inside the solve and checks that it leaves integrateTo as an
// exception.
TEST(AdamsMoulton, InnerSolveIsSilentOutsideDebugModeAndSevereErrorsPassOn)
{
    for (int level : {1, 3}) {
        SCOPED_TRACE(level);
        const double k = 1.0;
        OdeModel model(1);
        useDecay(model, &k);
        model.setState({1.0});
        model.makeDerivativesConsistent();
        model.setDebugLevel(level);
        auto method = methodFor(model, kAM2);
        std::vector<bool> silent, inner;
        model.insideFres = [&]() {
            silent.push_back(model.silentMode());
            inner.push_back(model.implicitStepActive);
        };
        ASSERT_EQ(step(*method, model, 0.1), 1);
        ASSERT_FALSE(silent.empty());
        // The start derivatives are evaluated outside the solve.
        EXPECT_FALSE(inner.front());
        // Every evaluation after the first must be inside the solve: as many true entries as the
        // vector has beyond its front.
        EXPECT_EQ(std::count(inner.begin() + 1, inner.end(), true),
                  static_cast<long>(inner.size()) - 1);
        // Counts the value expected for the level: true at level 1, false at level 3. Either way
        // all entries after the first must match.
        EXPECT_EQ(std::count(silent.begin() + 1, silent.end(), level <= 2),
                  static_cast<long>(silent.size()) - 1);
        EXPECT_FALSE(model.silentMode());
        EXPECT_FALSE(model.implicitStepActive);
    }

    const double k = 1.0;
    OdeModel model(1);
    useDecay(model, &k);
    model.setState({1.0});
    model.makeDerivativesConsistent();
    model.setMainModelPtr(&model);
    auto method = methodFor(model, kAM1);
    model.insideFres = [&model]() {
        // Reports only during the implicit solve, so the evaluation of the start derivatives
        // before it passes untouched.
        if (model.implicitStepActive) model.runErrReport(244, "model failed");
    };
    int status = 0;
    std::string reason;
    EXPECT_THROW(method->integrateTo(&model.TIME, 0.1, &status, &reason), ERROR_INFO);
    // Unlike a step that merely fails to converge, one ended by an exception leaves TIME at its
    // start, and both switches must be reset on that way out too.
    EXPECT_EQ(model.TIME, 0.0);
    EXPECT_FALSE(model.silentMode());
    EXPECT_FALSE(model.implicitStepActive);
}

TEST(AdamsMoulton, NamesOfTheNewtonUnknownsAndEquations)
{
    testsupport::PlantModel model;
    INTEG_solver& solver = model.solver();
    // States S2 and S1, the algebraics A1 and A0 solved with them.
    model.nTransientAlgebraics = 2;
    struct Case {
        int index;
        const char* name;
        std::string relation;
    };
    const std::vector<Case> cases = {
        {kAM1, "AM1 (Adams-Moulton-order-1)", "S1(t)-S1(t-1)-(&Delta;t*S1'(t))"},
        {kAM2, "AM2 (Adams-Moulton-order-2)", "S1(t)-S1(t-1)-0.5*&Delta;t* (S1'(t)+S1'(t-1))"},
        {kAM4, "AM4 (Adams-Moulton-order-4)",
         "S1(t)-S1(t-1)-&Delta;t/24* (9*S1'(t)+19*S1'(t-1)-5*S1'(t-2)+S1'(t-3))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<INTEG_method> created(baseMethodExemplar().create(c.index, &solver, &model));
        // unknownNames, equationNames and systemSize are read through the concrete class, so the
        // cast must succeed before anything else is checked.
        auto* method = dynamic_cast<INTEG_adamsMoulton*>(created.get());
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(method->name, c.name);
        EXPECT_TRUE(method->fixedStepMethod);
        // Two states, their two derivatives and two algebraics make 6 unknowns. The equations
        // follow the same blocks: the step relations, the residues of the derivatives, then the
        // algebraic equations.
        EXPECT_EQ(method->systemSize, 6);
        EXPECT_EQ(method->unknownNames,
                  (std::vector<std::string>{"S2", "S1", "S2'", "S1'", "A1", "A0"}));
        ASSERT_EQ(method->equationNames.size(), 6u);
        // Entry 1 belongs to S1, because S2 comes first in the order of the states.
        EXPECT_EQ(method->equationNames[1], c.relation);
        EXPECT_EQ(method->equationNames[2], "Residue(S2'(t+1))");
        EXPECT_EQ(method->equationNames[3], "Residue(S1'(t+1))");
        EXPECT_EQ(method->equationNames[4], "[1] A1 - A0 = 0");
    }
}
