// What belongs to the backward-Euler methods alone: the implicit step's factor, the stiff van
// der Pol oscillator against scipy's Radau, the dense and sparse iterations against each other,
// the Newton iteration's limits and its reuse of a Jacobian, the perturbation bounds, and the
// failures of the step and of the interpolation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "MVC/MVC_symbolEntry.h"
#include "core/ERROR_INFO.h"
#include "core/TKI_enumNames.h"
#include "integrators/INTEG_backwardEuler.h"
#include "integrators/INTEG_method.h"
#include "heat_model.h"
#include "ode_model.h"
#include "problem_model.h"
#include "solver/INTEG_solver.h"
#include "test_support.h"
#include "wrapper_layout.h"

using testsupport::OdeModel;

namespace {

const double kMu = 1000.0;

// The stiff van der Pol oscillator in Lienard's form, x' = mu (x - x^3/3 - y), y' = x / mu,
// from (2, -2/3): x is that of x'' - mu (1 - x^2) x' + x = 0 from (2, 0), and the relaxation's
// jumps run along x alone, which backward Euler's damping leaves in place (in the form
// x' = v it lands short of each jump).
void useVanDerPol(OdeModel& model)
{
    model.rhs = [](double, const double* x, double* f) {
        f[0] = kMu * (x[0] - x[0] * x[0] * x[0] / 3.0 - x[1]);
        f[1] = x[0] / kMu;
    };
    model.setState({2.0, -2.0 / 3.0});
    model.makeDerivativesConsistent();
}

std::unique_ptr<INTEG_method> methodOf(int index, OdeModel& model, double tolerance = 1e-8)
{
    model.REL_ERROR = tolerance;
    model.ABS_ERROR = tolerance;
    return std::unique_ptr<INTEG_method>(baseMethodExemplar().create(index, model.getSolver(), &model));
}

// Fixed steps of h from the model's TIME to `end`, as the solver sets the targets; false at the
// first step that fails.
bool stepTo(INTEG_method& method, OdeModel& model, double end, double h)
{
    const double start = model.TIME;
    for (long k = 1; model.TIME < end; ++k) {
        double target = start + static_cast<double>(k) * h;
        if (target > end - 1e-9 * h) target = end;
        int status = 0;
        std::string reason;
        if (!method.integrateTo(&model.TIME, target, &status, &reason) || status != 1) return false;
    }
    return true;
}

// scipy's Radau at rtol 1e-10 on the stiff van der Pol oscillator: y1 at t.
double radauVanDerPol(double t)
{
    std::ostringstream cmd;
    cmd.precision(17);
    cmd << testsupport::debianPython() << " "
        << testsupport::shellQuote(std::string(TEST_DATA_DIR) + "/ode_reference.py")
        << " vanderpol1000 Radau 1e-10 1e-12 " << t;
    const testsupport::CommandResult r = testsupport::runCommand(cmd.str());
    EXPECT_EQ(r.exitCode, 0) << cmd.str();
    std::istringstream fields(r.output);
    int steps = 0;
    double y1 = 0.0;
    fields >> steps >> y1;
    return y1;
}

const testsupport::t_validityResult* reportWithCode(const OdeModel& model, int code)
{
    for (const auto& r : model.results)
        if (r.code == code) return &r;
    return nullptr;
}

}  // namespace

TEST(BackwardEuler, EachStepOnTheDecayMultipliesByOneOverOnePlusH)
{
    for (int index : {21, 22}) {
        SCOPED_TRACE(index);
        OdeModel model(1);
        model.rhs = [](double, const double* x, double* f) { f[0] = -x[0]; };
        model.setState({1.0});
        model.makeDerivativesConsistent();
        auto method = methodOf(index, model, 1e-10);
        double expected = 1.0;
        for (int k = 1; k <= 10; ++k) {
            ASSERT_TRUE(stepTo(*method, model, 0.1 * k, 0.1));
            expected /= 1.1;
            EXPECT_NEAR(model.dyn[0], expected, 1e-14);
            EXPECT_EQ(model.der[0], -model.dyn[0]);
        }
    }
}

// The heat equation of 1000 unknowns with C = 1e9 (rates up to 4e9) at h = 0.1: each step of
// implicit Euler is solved to the rounding of its states, whose error h |lambda| magnifies far
// beyond the tolerances in the step's residual; the step is accepted after a few iterations.
// On the slowest eigenvector every step divides by 1 + h C mu.
TEST(BackwardEuler, TheStiffHeatModelIsSolvedInAFewIterationsPerStep)
{
    for (int index : {21, 22}) {
        SCOPED_TRACE(index);
        testsupport::HeatModel model(1000, 1e9);
        model.startOnSlowestMode();
        // Well below what a step solved to its rounding needs.
        model.MAXITER = 20;
        auto method = methodOf(index, model, 1e-6);
        model.ABS_ERROR = 1e-10;
        const double h = 0.1;
        const double factor = 1.0 / (1.0 + h * model.c * model.mu());
        double expected = 1.0;
        for (int k = 1; k <= 3; ++k) {
            model.forgetEvaluations();
            ASSERT_TRUE(stepTo(*method, model, h * k, h)) << "step " << k;
            // The evaluations outside the Jacobian's columns: one at the start and one per
            // iteration.
            const auto iterations = std::count_if(model.modes.begin(), model.modes.end(), [](int m) { return m != 2; });
            EXPECT_LE(iterations, 6) << "step " << k;
            expected *= factor;
            for (int i : {0, 499, 999})
                EXPECT_NEAR(model.dyn[i], expected * model.mode(i), 1e-6 * expected) << "step " << k << ", y" << i;
        }
    }
}

TEST(BackwardEuler, TheStiffVanDerPolOscillatorFollowsRadauAndTheOtherVariantsTheDenseOne)
{
    const std::vector<double> times = {500.0, 1200.0, 2000.0, 3000.0};
    const double h = 0.02;
    OdeModel dense(2);
    useVanDerPol(dense);
    auto denseMethod = methodOf(21, dense);
    testsupport::PatternModel sparse(2);
    useVanDerPol(sparse);
    sparse.setPattern({{0, 1}, {0}}, 2);
    auto sparseMethod = methodOf(22, sparse);
    // The Powell variant solves the same equations with the model's nonlinear solver. Its
    // Newton-Raphson, held by its trust region, stalls at the fold before the first jump
    // (where the step's only root lies far on the other branch and the plain iteration leaps to
    // it), so it follows the slow phase up to there.
    OdeModel powell(2);
    useVanDerPol(powell);
    powell.TOLERANCE = 1e-10;
    powell.TOLTYPE = 2;  // ABSTOL: the residues start near 0
    auto powellMethod = methodOf(23, powell);
    const double powellEnd = 800.0;
    for (double t : times) {
        SCOPED_TRACE(t);
        ASSERT_TRUE(stepTo(*denseMethod, dense, t, h));
        ASSERT_TRUE(stepTo(*sparseMethod, sparse, t, h));
        EXPECT_NEAR(dense.dyn[0], radauVanDerPol(t), 1e-3);
        for (int i = 0; i < 2; ++i) EXPECT_NEAR(sparse.dyn[i], dense.dyn[i], 1e-10);
        if (t > powellEnd) continue;
        ASSERT_TRUE(stepTo(*powellMethod, powell, t, h));
        for (int i = 0; i < 2; ++i) EXPECT_NEAR(powell.dyn[i], dense.dyn[i], 1e-8);
    }
    OdeModel slow(2);
    useVanDerPol(slow);
    auto slowMethod = methodOf(21, slow);
    ASSERT_TRUE(stepTo(*slowMethod, slow, powellEnd, h));
    ASSERT_TRUE(stepTo(*powellMethod, powell, powellEnd, h));
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(powell.dyn[i], slow.dyn[i], 1e-8);
}

TEST(BackwardEuler, NoIterationAllowedFailsTheStepAndLeavesTheModelAtItsStart)
{
    const char* const reasonText =
        "Convergence failed.\nTry increasing NSTEPS value and/or relaxing REL_ERROR and ABS_ERROR "
        "values.";
    for (int index : {21, 22}) {
        SCOPED_TRACE(index);
        OdeModel model(2);
        useVanDerPol(model);
        model.MAXITER = 0;
        auto method = methodOf(index, model);
        int status = 7;
        std::string reason;
        EXPECT_FALSE(method->integrateTo(&model.TIME, 0.1, &status, &reason));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(reason, reasonText);
        EXPECT_EQ(model.TIME, 0.0);
        EXPECT_EQ(model.state(), (std::vector<double>{2.0, -2.0 / 3.0}));
        const testsupport::t_validityResult* report = reportWithCode(model, 201);
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->message, "Cannot converge on the integration step from time 0.000000 to "
                                   "time 0.100000\nReason: " +
                                       std::string(reasonText) + "\n");
    }
}

TEST(BackwardEuler, AJacobianServesMaxBroydenConvergingIterationsMore)
{
    // x' = -x^3 from 1 with h = 1: with a kept Jacobian the iteration converges slowly, so the
    // rebuilds show in the order of the evaluations (the Jacobian's column in state 2).
    struct Case {
        int maxBroyden;
        // The iterations each Jacobian serves, itself included.
        std::size_t served;
    };
    for (const Case& c : {Case{3, 4}, Case{0, 2}, Case{-5, 2}}) {
        SCOPED_TRACE(c.maxBroyden);
        OdeModel model(1);
        model.rhs = [](double, const double* x, double* f) { f[0] = -x[0] * x[0] * x[0]; };
        model.setState({1.0});
        model.makeDerivativesConsistent();
        model.MAXBROYDEN = c.maxBroyden;
        auto method = methodOf(21, model, 1e-12);
        int status = 0;
        std::string reason;
        ASSERT_TRUE(method->integrateTo(&model.TIME, 1.0, &status, &reason)) << reason;
        // The iterations between one Jacobian and the next; the first evaluation (at the start
        // of the iteration) comes before any.
        std::vector<std::size_t> runs;
        for (std::size_t i = 1; i < model.modes.size(); ++i) {
            if (model.modes[i] == 2)
                runs.push_back(0);
            else if (!runs.empty())
                ++runs.back();
        }
        ASSERT_GE(runs.size(), 3u);
        for (std::size_t k = 0; k + 1 < runs.size(); ++k) EXPECT_EQ(runs[k], c.served) << k;
        EXPECT_LE(runs.back(), c.served);
        EXPECT_NEAR(model.dyn[0], 0.68232780382801939, 1e-10);  // x + x^3 = 1
    }
}

TEST(BackwardEuler, ThePerturbationBoundsOfModelCodeHoldTheJacobiansIncrements)
{
    // The Jacobian's increment of y_i is max(|y_i| 2^-26, 1 / w_i) with the weight of REL_ERROR
    // and ABS_ERROR 1e-8: about 1e-8 here, raised to 1e-3 by a minimum, lowered to 1e-12 by a
    // maximum; a bound of 0 leaves it.
    struct Case {
        double minimum;
        double maximum;
        double increment;
    };
    for (const Case& c : {Case{1e-3, 0.0, 1e-3}, Case{0.0, 1e-12, 1e-12}, Case{0.0, 0.0, 0.0}}) {
        SCOPED_TRACE(c.minimum);
        OdeModel model(1);
        model.rhs = [](double, const double* x, double* f) { f[0] = -x[0]; };
        model.setState({0.5});
        model.makeDerivativesConsistent();
        INTEG_solver& solver = *model.getSolver();
        t_symbolEntry record;
        record.typeText = "REAL";
        record.name = "X";
        record.storageArray = "dyn";
        record.category = DYNAMIC;
        record.ordinal = 1;
        solver.addSymbolEntry(record, &model.dyn[0]);
        ASSERT_TRUE(solver.setJacobianInfo("X", 0, 0, 0, 0, c.minimum, c.maximum, 0, 0));
        auto method = methodOf(21, model);
        std::vector<double> perturbed;
        double base = 0.0;
        model.insideFres = [&]() {
            if (solver.getResidueCallMode() == 2)
                perturbed.push_back(model.dyn[0] - base);
            else
                base = model.dyn[0];
        };
        int status = 0;
        std::string reason;
        ASSERT_TRUE(method->integrateTo(&model.TIME, 0.1, &status, &reason));
        ASSERT_FALSE(perturbed.empty());
        const double unbounded = 1.0 / (1.0 / (0.5 * 1e-8 + 1e-8));
        EXPECT_NEAR(perturbed.front(), c.increment > 0.0 ? c.increment : unbounded,
                    1e-15 + 1e-9 * perturbed.front());
    }
}

TEST(BackwardEuler, AModelWithoutStatesIsEvaluatedOnceAtTheTarget)
{
    OdeModel model(0, 1);
    model.algebraic = [](double, const double* x, double* r) { r[0] = x[0] - 2.0; };
    auto method = methodOf(21, model);
    int status = 0;
    std::string reason;
    EXPECT_TRUE(method->integrateTo(&model.TIME, 0.5, &status, &reason));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(model.TIME, 0.5);
    EXPECT_EQ(model.residueTimes, std::vector<double>{0.5});
}

TEST(BackwardEuler, InterpolationOutsideTheLastStepIsFatal)
{
    OdeModel model(1);
    model.rhs = [](double, const double* x, double* f) { f[0] = -x[0]; };
    model.setState({1.0});
    auto method = methodOf(21, model);
    double x[1], xdot[1];
    // Before any step the step has length 0.
    EXPECT_THROW(method->interpolate(0.0, x, xdot), ERROR_INFO);
    ASSERT_TRUE(stepTo(*method, model, 0.1, 0.1));
    model.results.clear();
    for (double t : {-0.01, 0.2}) {
        SCOPED_TRACE(t);
        EXPECT_THROW(method->interpolate(t, x, xdot), ERROR_INFO);
        ASSERT_NE(reportWithCode(model, 244), nullptr);
        EXPECT_EQ(reportWithCode(model, 244)->message, "BACKEULER step interpolation table.\n");
    }
}
