// What belongs to the IDAS and CVODE drivers alone: their failures and reports (each leaving
// the model usable for the next integration), their dense output, the callbacks' phases and
// the Jacobian column CVODE tells the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "MVC/MVC_symbolEntry.h"
#include "core/ERROR_INFO.h"
#include "core/TKI_enumNames.h"
#include "integrators/INTEG_cvodes.h"
#include "integrators/INTEG_idas.h"
#include "integrators/INTEG_method.h"
#include "ode_model.h"
#include "problem_model.h"
#include "solver/INTEG_solver.h"
#include "wrapper_layout.h"

using testsupport::OdeModel;

namespace {

// Runs the IDAS and CVODE drivers on small decay problems with known exponential solutions and
// checks states, times and reports. A test typically builds a model, gives it a right-hand side,
// creates a method by its index and steps it to a target time. Reports gather in the model's
// results and are looked up by code, while errors that stop the calculation arrive as a thrown
// ERROR_INFO. Hooks such as insideFres run during a model evaluation, so a test can fail it, stop
// it or watch it. The model must outlive its method, so it is declared first.
const char* const kRetrying = " method is retrying integration.\n";

// Names the model's states in its solver (as a symbol table and the global system's box do),
// so that reports name them.
void nameStates(OdeModel& model, const std::vector<std::string>& names)
{
    INTEG_solver& solver = *model.getSolver();
    t_residueBox box;
    // The box lists its residues by the 1-based ordinal of the symbol entry, while storageIndex
    // counts from 0. The second name therefore has storageIndex 1 and is listed as 2. Names from
    // position nStates on are entered as ALGEBRAIC.
    box.boxNumber = -1;
    box.residueOffset = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        t_symbolEntry record;
        record.typeText = "REAL";
        record.name = names[i].c_str();
        record.storageArray = "dyn";
        record.storageIndex = static_cast<int>(i);
        record.category = static_cast<int>(i) < model.nStates ? DYNAMIC : ALGEBRAIC;
        record.ordinal = static_cast<int>(i) + 1;
        solver.addSymbolEntry(record, &model.dyn[i]);
        box.residueIds.push_back(static_cast<int>(i) + 1);
    }
    solver.residueBoxes.push_back(box);
}

// x' = -x, y' = -2 y from (1, 1).
void useDecays(OdeModel& model)
{
    model.rhs = [](double, const double* x, double* f) {
        f[0] = -x[0];
        f[1] = -2.0 * x[1];
    };
    // The derivatives come last because they depend on both the right-hand side and the state; at
    // (1, 1) they are -1 and -2.
    model.setState({1.0, 1.0});
    model.makeDerivativesConsistent();
}

std::unique_ptr<INTEG_method> methodOf(int index, OdeModel& model)
{
    // Both tolerances are set before the method is created, and the expected numbers elsewhere
    // rest on them: the tolerance report quotes ABS_ERROR=1e-08. The caller owns the method, which
    // is handed the model and its solver as plain pointers.
    model.REL_ERROR = 1e-8;
    model.ABS_ERROR = 1e-8;
    return std::unique_ptr<INTEG_method>(baseMethodExemplar().create(index, model.getSolver(), &model));
}

// Steps to the target; the error of the step that failed (code 0 when none did).
ERROR_INFO integrateUntil(INTEG_method& method, OdeModel& model, double target)
{
    try {
        // The cap on calls ends a run whose time no longer advances, instead of hanging the test.
        // A false return also leaves the loop without an error, so the caller gets code 0 there
        // too and has to check TIME or the reports to tell the two apart.
        for (int calls = 0; model.TIME < target && calls < 100000; ++calls) {
            int status = 0;
            std::string reason;
            if (!method.integrateTo(&model.TIME, target, &status, &reason)) break;
        }
    } catch (const ERROR_INFO& error) {
        return error;
    }
    return ERROR_INFO();
}

// Counting, rather than finding, lets a test demand that a report came exactly once or not at all.
int reportsWithCode(const OdeModel& model, int code)
{
    return static_cast<int>(std::count_if(model.results.begin(), model.results.end(),
                                          [code](const testsupport::t_validityResult& r) { return r.code == code; }));
}

const testsupport::t_validityResult* reportWithCode(const OdeModel& model, int code)
{
    // The result points into model.results, so it must be used before the results are cleared.
    // With several reports of the same code the first one is returned; with none, null.
    for (const auto& r : model.results)
        if (r.code == code) return &r;
    return nullptr;
}

}  // namespace

TEST(SundialsDrivers, FailuresAreReportedAndTheModelIntegratesAgainAfterEach)
{
    struct Case {
        const char* what;
        int index;
        // One algebraic variable turns the system into a DAE, which CVODE refuses with 272.
        int algebraics;
        // Sets the failure up; the method exists already.
        std::function<void(OdeModel&)> arrange;
        int code;
        // The report's message begins with this text.
        std::string message;
        bool wrapperMissing;
    };
    const Case cases[] = {
        {"no wrapper", 11, 0, [](OdeModel&) {}, 244,
         "Unable to load library zelsdl_linux64_gcc.so. Tried:\n", true},
        {"CVODE on a DAE", 17, 1, [](OdeModel&) {}, 272,
         "You're trying to solve a DAE system with an ODE solver.\nPlease change your model to "
         "avoid ALGEBRAIC variables or set IMETHOD to one of the following values:\n\t- IDAS\n"
         "\t- IDAS_SPARSE\n\t- DASSL\n\t- DASSL_SPARSE\n",
         false},
        {"IDAS step failing", 11, 0,
         [](OdeModel& m) {
             // Every evaluation later than 0.05 fails, however small the step, so retrying cannot
             // help and the run ends with 201 before its target of 0.1. A failure that happens
             // just once is retried successfully instead, as a later test shows.
             m.insideFres = [&m]() {
                 if (m.residueTimes.back() > 0.05) throw std::runtime_error("model failed");
             };
         },
         201, "Cannot converge on the integration step from time ", false},
        {"CVODE step failing", 17, 0,
         [](OdeModel& m) {
             m.insideFres = [&m]() {
                 if (m.residueTimes.back() > 0.05) throw std::runtime_error("model failed");
             };
         },
         201, "Cannot converge on the integration step from time ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OdeModel model(2, c.algebraics);
        useDecays(model);
        if (c.algebraics > 0) {
            // The constraint is x[2] = x[0], so the algebraic variable has to start at the value
            // of the first state, 1.0, for the initial point to satisfy it.
            model.algebraic = [](double, const double* x, double* r) { r[0] = x[2] - x[0]; };
            model.dyn[2] = model.dyn[0];
        }
        auto method = methodOf(c.index, model);
        ASSERT_NE(method, nullptr);
        c.arrange(model);
        ERROR_INFO error;
        {
            // The guard lives only inside this block: the wrapper has to be available again for
            // the second integration below. The pointer makes it conditional, since merely
            // constructing the guard hides the wrapper.
            std::unique_ptr<testsupport::WithoutWrapper> missing;
            if (c.wrapperMissing) missing = std::make_unique<testsupport::WithoutWrapper>();
            error = integrateUntil(*method, model, 0.1);
        }
        const testsupport::t_validityResult* report = reportWithCode(model, c.code);
        ASSERT_NE(report, nullptr);
        // Searching backwards from position 0 can match only at position 0, so this tests for a
        // prefix. The rest of the message, such as the time of the failed step, stays free.
        EXPECT_EQ(report->message.rfind(c.message, 0), 0u) << report->message;
        // The fatal reports stop the calculation; the failed step's 201 leaves it to the caller.
        if (c.code != 201) {
            EXPECT_EQ(error.errorCode(), c.code);
        }
        EXPECT_LT(model.TIME, 0.1);

        // The model integrates again: the failure is undone, a new solver object created.
        model.insideFres = nullptr;
        model.algebraic = nullptr;
        model.results.clear();
        // The second run continues from wherever the failure left the model, not from 0. The
        // comparison with exp(-TIME) below therefore also shows that the failed attempt left a
        // state belonging to its time.
        const double start = model.TIME;
        std::unique_ptr<INTEG_method> again;
        INTEG_method* m = method.get();
        if (c.algebraics > 0) {
            // A DAE asks for IDAS.
            again = methodOf(11, model);
            model.algebraic = [](double, const double* x, double* r) { r[0] = x[2] - x[0]; };
            m = again.get();
        }
        EXPECT_EQ(integrateUntil(*m, model, start + 0.1).errorCode(), 0);
        // Exact equality is intended: the driver has to land on the target itself, not step past
        // it or stop within rounding of it.
        EXPECT_EQ(model.TIME, start + 0.1);
        EXPECT_NEAR(model.dyn[0], std::exp(-model.TIME), 1e-6);
        // The streamed text is evaluated only when the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(model.results.empty()) << model.results.front().message;
    }
}

TEST(SundialsDrivers, AFailedStepQuotesTheSolversReasonAndTheNextCallBuildsANewObject)
{
    OdeModel model(2);
    useDecays(model);
    auto method = methodOf(11, model);
    auto* idas = dynamic_cast<INTEG_idas*>(method.get());
    ASSERT_NE(idas, nullptr);
    ASSERT_EQ(integrateUntil(*method, model, 0.05).errorCode(), 0);
    const long steps = idas->statistics.steps;
    // More than one step is required here so that the count of 1 further down can only come from a
    // restarted counter.
    EXPECT_GT(steps, 1);
    // Derivatives that are not numbers make every corrector fail.
    const auto decays = model.rhs;
    model.rhs = [](double, const double*, double* f) { f[0] = f[1] = std::nan(""); };
    const double start = model.TIME;
    // The returned error is ignored because a failed step shows itself through report 201, not
    // through the error code.
    integrateUntil(*method, model, 0.1);
    const testsupport::t_validityResult* report = reportWithCode(model, 201);
    ASSERT_NE(report, nullptr);
    EXPECT_NE(report->message.find("Reason: IDASolve: "), std::string::npos) << report->message;
    // With no corrector converging, no step is accepted and the time stays exactly where it was.
    // needsInit then makes the next call start over with a new solver object.
    EXPECT_EQ(model.TIME, start);
    EXPECT_TRUE(idas->needsInit);

    model.rhs = decays;
    int status = 0;
    std::string reason;
    // A single call makes a single internal step, which is why the step count can be checked
    // against 1 before the run is finished.
    ASSERT_TRUE(method->integrateTo(&model.TIME, 0.1, &status, &reason)) << reason;
    // A new object, counting from its own first step.
    EXPECT_EQ(idas->statistics.steps, 1);
    EXPECT_FALSE(idas->needsInit);
    EXPECT_EQ(integrateUntil(*method, model, 0.1).errorCode(), 0);
    EXPECT_NEAR(model.dyn[0], std::exp(-0.1), 1e-6);
}

TEST(SundialsDrivers, AModelFailingOnceIsRetriedOnceAndTheRunCompletes)
{
    for (int index : {11, 18, 17, 19}) {
        SCOPED_TRACE(index);
        OdeModel model(2);
        useDecays(model);
        auto method = methodOf(index, model);
        int evaluations = 0;
        model.insideFres = [&evaluations]() {
            // The counter passes 5 only once, so the retry meets a working model. That gives
            // exactly one 293 and no lasting error.
            if (++evaluations == 5) throw std::runtime_error("model failed once");
        };
        EXPECT_EQ(integrateUntil(*method, model, 1.0).errorCode(), 0);
        EXPECT_EQ(model.TIME, 1.0);
        EXPECT_NEAR(model.dyn[1], std::exp(-2.0), 1e-6);
        ASSERT_EQ(reportsWithCode(model, 293), 1);
        EXPECT_EQ(reportWithCode(model, 293)->message, method->name + kRetrying);
    }
}

TEST(SundialsDrivers, AStopOfTheModelEndsTheStepWithAClearedError)
{
    for (int index : {11, 17}) {
        SCOPED_TRACE(index);
        OdeModel model(2);
        useDecays(model);
        auto method = methodOf(index, model);
        model.insideFres = [&model]() {
            // Throwing ERROR_INFO, not another exception, marks a deliberate stop: the driver
            // neither retries (293) nor reports a failed step (201), but passes an error on with
            // code and severity 0.
            if (model.residueTimes.back() > 0.02) throw ERROR_INFO(true, "stopped by the model");
        };
        // Starting from 5 shows that the driver itself wrote the 0 checked below. The loop is
        // written out because integrateUntil returns code 0 both for a cleared error and for no
        // error, which would hide whether anything was thrown.
        int status = 5;
        std::string reason;
        bool threw = false;
        try {
            while (model.TIME < 0.1) method->integrateTo(&model.TIME, 0.1, &status, &reason);
        } catch (const ERROR_INFO& error) {
            threw = true;
            EXPECT_EQ(error.errorCode(), 0);
            EXPECT_EQ(error.severity(), 0);
        }
        EXPECT_TRUE(threw);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(reportsWithCode(model, 293), 0);
        EXPECT_EQ(reportsWithCode(model, 201), 0);
    }
}

TEST(SundialsDrivers, AModelWithoutStatesNeverLoadsTheWrapper)
{
    // The wrapper stays hidden for the whole test, so an attempt to load it would leave a 244 in
    // the results.
    testsupport::WithoutWrapper missing;
    for (int index : {11, 18, 16, 19}) {
        SCOPED_TRACE(index);
        OdeModel model(0);
        auto method = methodOf(index, model);
        int status = 0;
        std::string reason;
        EXPECT_TRUE(method->integrateTo(&model.TIME, 2.0, &status, &reason));
        EXPECT_EQ(status, 1);
        EXPECT_EQ(model.TIME, 2.0);
        // Without states there is nothing to integrate: one call jumps to the target and evaluates
        // the model once, there.
        EXPECT_EQ(model.residueTimes, std::vector<double>{2.0});
        EXPECT_TRUE(model.results.empty());
    }
}

TEST(SundialsDrivers, ChangedAbsoluteTolerancesAreListedAndUsed)
{
    OdeModel model(2);
    useDecays(model);
    // The names must be known first, since setJacobianInfo finds its variable by name.
    nameStates(model, {"X", "Y"});
    auto method = methodOf(11, model);
    INTEG_solver& solver = *model.getSolver();
    // A tolerance for Y only; X gets perturbation bounds and keeps ABS_ERROR.
    ASSERT_TRUE(solver.setJacobianInfo("Y", 0, 0, 0, 0, 0, 0, 0, 1e-12));
    ASSERT_TRUE(solver.setJacobianInfo("X", 0, 0, 0, 0, 1e-9, 1e-3, 0, 0));
    ASSERT_EQ(integrateUntil(*method, model, 0.5).errorCode(), 0);
    ASSERT_EQ(reportsWithCode(model, 241), 1);
    EXPECT_EQ(reportWithCode(model, 241)->message,
              "The user changed some absolute tolerance (default is ABS_ERROR=1e-08) for some "
              "variable of the Jacobian.\nThe changed tolerances are: Y(1e-12)  \n");
    auto* idas = dynamic_cast<INTEG_idas*>(method.get());
    // The vectors follow the order of the states, X before Y, although Y was set first. X was
    // given a tolerance of 0, which leaves it at ABS_ERROR.
    EXPECT_EQ(idas->absTolerances, (std::vector<double>{1e-8, 1e-12}));
    EXPECT_EQ(idas->perturbationA, (std::vector<double>{1e-9, 0.0}));
    // The tighter tolerance of Y takes more steps than the same run without it.
    OdeModel plain(2);
    useDecays(plain);
    auto plainMethod = methodOf(11, plain);
    ASSERT_EQ(integrateUntil(*plainMethod, plain, 0.5).errorCode(), 0);
    EXPECT_GT(idas->statistics.steps, dynamic_cast<INTEG_idas*>(plainMethod.get())->statistics.steps);
}

TEST(SundialsDrivers, TheMissingAvxBuildIsAWarningAndThePlainBuildRuns)
{
    OdeModel model(2);
    useDecays(model);
    model.MT_VECTOR_ENABLE = true;
    auto method = methodOf(18, model);
    ASSERT_EQ(integrateUntil(*method, model, 0.5).errorCode(), 0);
    EXPECT_EQ(model.TIME, 0.5);
    // One warning for the whole run, however many steps it takes.
    ASSERT_EQ(reportsWithCode(model, 242), 1);
    EXPECT_EQ(reportWithCode(model, 242)->message,
              "WARNING: Optimized zelsdl not available.\nReverting to default zelsdl.\n");
}

TEST(SundialsDrivers, DenseOutputInsideTheLastStep)
{
    for (int index : {11, 17}) {
        SCOPED_TRACE(index);
        OdeModel model(2);
        useDecays(model);
        auto method = methodOf(index, model);
        auto* driver = dynamic_cast<INTEG_sundialsDriver*>(method.get());
        ASSERT_EQ(integrateUntil(*method, model, 0.3).errorCode(), 0);
        const double end = model.TIME;
        // Interpolation is valid only between the last two accepted points, so the interval is
        // rebuilt from its end and the last step size. Both ends and the midpoint are tried.
        const double start = end - driver->statistics.lastStep;
        ASSERT_LT(start, end);
        double x[2], xdot[2];
        for (double t : {start, 0.5 * (start + end), end}) {
            SCOPED_TRACE(t);
            method->interpolate(t, x, xdot);
            EXPECT_NEAR(x[0], std::exp(-t), 1e-7);
            EXPECT_NEAR(x[1], std::exp(-2.0 * t), 1e-7);
            // The derivative gets a looser bound than the values because differentiating an
            // interpolating polynomial loses accuracy.
            EXPECT_NEAR(xdot[1], -2.0 * std::exp(-2.0 * t), 1e-5);
        }
        method->interpolate(end, x, xdot);
        // At the end point the interpolated value must equal the model's state exactly, not just
        // within tolerance.
        EXPECT_EQ(x[0], model.dyn[0]);
        EXPECT_TRUE(model.results.empty());
        // Outside the last step the solver refuses: the fatal 244.
        EXPECT_THROW(method->interpolate(end + 1.0, x, xdot), ERROR_INFO);
        ASSERT_NE(reportWithCode(model, 244), nullptr);
    }
}

TEST(SundialsDrivers, ThePhaseCallbackSetsTheStateAndHandsOverTheInequalityFlagOnce)
{
    OdeModel model(2);
    INTEG_solver& solver = *model.getSolver();
    for (int index : {11, 17}) {
        SCOPED_TRACE(index);
        auto method = methodOf(index, model);
        const auto phase = index == 11 ? &INTEG_idas::phaseCallback : &INTEG_cvodes::phaseCallback;
        const int two = 2, four = 4;
        int result = -1;
        // Both methods share one model, so each pass raises the flag and sets a perturbed column
        // afresh, and puts the call mode back to 0 at its end.
        solver.inequalityGroupChanged = true;
        model.eSetJacPerturbedVar(3);
        phase(method.get(), &two, &result);
        // Phase 2 returns 1 because the flag was up, then lowers it and resets the column to -1.
        // Phase 4 finds the flag down and returns 0.
        EXPECT_EQ(result, 1);
        EXPECT_FALSE(solver.inequalityGroupChanged);
        EXPECT_EQ(solver.getResidueCallMode(), 2);
        EXPECT_EQ(model.eJacPerturbedVar(), -1);
        phase(method.get(), &four, &result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(solver.getResidueCallMode(), 4);
        solver.setResidueCallMode(0);
    }
}

namespace {

// Two independent decays whose sparsity record puts both states into one group, and whose
// equivalence of a group is 10 (group + 1) + its first column.
class EquivalenceModel : public testsupport::PatternModel {
public:
    EquivalenceModel() : PatternModel(2)
    {
        useDecays(*this);
        // Each state depends on itself alone, so the two columns share no row and a single
        // perturbation can serve both.
        setPattern({{0}, {1}}, 2);
    }
    // For group 0 with first column 1 this gives 10 * (0 + 1) + 1 = 11, a value no plain column
    // number here could be mistaken for.
    int sparseGetEquiv(int group, int* column) override { return 10 * (group + 1) + *column; }
};

}  // namespace

TEST(SundialsDrivers, CvodeTellsTheModelTheJacobianColumnItPerturbs)
{
    struct Case {
        int index;
        bool equivalenceSwitch;
        std::vector<int> columns;
    };
    // Dense: the running columns 1 and 2; sparse: the one group's equivalence; without the
    // switch the model is told nothing.
    const Case cases[] = {{17, true, {1, 2}}, {19, true, {11}}, {17, false, {-1, -1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EquivalenceModel model;
        model.perturbedVariableFlag = c.equivalenceSwitch;
        auto method = methodOf(c.index, model);
        std::vector<int> seen;
        INTEG_solver& solver = *model.getSolver();
        model.insideFres = [&]() {
            // Mode 2 selects the evaluations made for the Jacobian. Recording stops at the
            // expected length, so only the first ones are compared, however often the Jacobian is
            // rebuilt later.
            if (solver.getResidueCallMode() == 2 && seen.size() < c.columns.size())
                seen.push_back(model.eJacPerturbedVar());
        };
        ASSERT_EQ(integrateUntil(*method, model, 0.1).errorCode(), 0);
        EXPECT_EQ(seen, c.columns);
        // After the run no column may remain marked as perturbed.
        EXPECT_EQ(model.eJacPerturbedVar(), -1);
    }
}

TEST(SundialsDrivers, StepReductionsAreReportedAboveDebugLevelTwo)
{
    OdeModel model(2);
    nameStates(model, {"X", "Y"});
    auto method = methodOf(11, model);
    const double weights[2] = {1.0, 3.0};
    const double errors[2] = {2.0, 1.0};
    model.m_debugLevel = 2;
    // The callback is called directly, without any integration, and gets the method as its user
    // data. The step factor 0.5 appears in the message as its reciprocal, 1 / 0.5 = 2.
    INTEG_idas::stepReductionCallback(0.25, 0.5, weights, errors, 2, method.get());
    EXPECT_EQ(reportsWithCode(model, 235), 0);
    model.m_debugLevel = 3;
    INTEG_idas::stepReductionCallback(0.25, 0.5, weights, errors, 2, method.get());
    ASSERT_EQ(reportsWithCode(model, 235), 1);
    // Products 2 and 3: Y is the worst, with 3 squared.
    EXPECT_EQ(reportWithCode(model, 235)->message,
              "At time 0.25 integration timestep divided by 2\nWorst variable: Y with normalized "
              "error 9\nTo deactivate message set WARN_STEP_REDUCT to FALSE or set DEBUG_LEVEL to "
              "a value smaller than 3\n");
}

TEST(SundialsDrivers, TheDefaultMethodLeavesTheExperimentsToleranceDefaultsAlone)
{
    // IMETHOD's default, IDAS_SPARSE, is created with the solver; the experiment's defaults,
    // which run after, still find the tolerances unset.
    testsupport::SolverModel model;
    // The hook has to be in place before getSolver, which sets off the initialisation. It assigns
    // a tolerance only while that is negative, meaning unset, so a default method that had already
    // filled one in would make the comparisons below fail.
    model.insideInitExp = [&model]() {
        if (model.REL_ERROR < 0.0) model.REL_ERROR = 1e-10;
        if (model.ABS_ERROR < 0.0) model.ABS_ERROR = 1e-12;
    };
    INTEG_solver& solver = *model.getSolver();
    ASSERT_NE(dynamic_cast<INTEG_idas*>(solver.currentMethod), nullptr);
    EXPECT_EQ(model.REL_ERROR, 1e-10);
    EXPECT_EQ(model.ABS_ERROR, 1e-12);
}
