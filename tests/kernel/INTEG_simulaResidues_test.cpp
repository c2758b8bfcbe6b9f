// The residue layer of the model object: the error filter of fres_root and FRES, the kill-point
// scope, the Jacobian timing and the repeatability check, fresst's unknown vector, FRES_ALG's
// box flags, the box force flags, the residue norms and the hybrid Powell entries for model code.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "core/TKI_timing.h"
#include "kernel/INTEG_simula.h"
#include "nonlinear/HYBRD_bridge.h"
#include "solver/INTEG_interfaceFresAlg.h"
#include "solver/INTEG_solver.h"
#include "solver_fixture.h"

namespace {

using testsupport::SolverModel;

// A model of n unknowns (the first `states` of them states) whose residues are r_i = x_i - i,
// plus whatever the test's hook does.
class ResidueModel : public SolverModel {
public:
    // Builds the arrays for n unknowns, with the first `states` of them counted as states.
    // frozenStates is allocated only when there are states, so a test that marks a held state must
    // ask for enough of them here.
    explicit ResidueModel(int n = 3, int states = 0)
    {
        nUnknowns = n;
        nStates = states;
        dyn = allocReals(n);
        der = allocReals(n);
        ldr = allocReals(n);
        res = allocReals(n);
        if (states > 0) frozenStates = allocInts(states);
    }
    // Fills the residues and then the state derivatives, and calls the hook last. The hook can
    // therefore overwrite a residue, change x or throw after the arrays are filled, which the
    // tests below rely on.
    void fres(double* t, double* x, double* d, double* r) override
    {
        ++evaluations;
        // Taken during the evaluation because the id no longer shows afterwards: once fres_root
        // has closed its scope, eKillpointId() is back at DBL_MIN.
        killpointDuringFres = eKillpointId();
        for (int i = 0; i < nUnknowns; ++i) r[i] = x[i] - i;
        // The factor 2 makes an evaluated derivative differ from the one passed in, so a copy from
        // ldr is visible: der 1.5 becomes 3.0.
        for (int i = 0; i < nStates; ++i) ldr[i] = 2.0 * d[i];
        if (inside) inside(t, x, d, r);
    }
    std::function<void(double*, double*, double*, double*)> inside;
    int evaluations = 0;
    double killpointDuringFres = 0.0;
};

// Searches the model's whole result list for the code, so other reports made before or after it do
// not matter.
bool reported(const SolverModel& model, int code)
{
    for (const auto& r : model.results)
        if (r.code == code) return true;
    return false;
}

TEST(ResidueLayer, ErrorFilterOfFresRootAndFres)
{
    // What fres throws, whether fres_root passes it on, and FRES's answer (true/false, or
    // "throws").
    enum class Fres { True, False, Throws };
    struct Case {
        const char* what;
        std::function<void(double pointId)> raise;
        // True when fres_root lets the exception out to its caller, false when it swallows it and
        // still returns true. FRES is a second layer: it may turn an exception that fres_root
        // passed on into a false result, so the two columns differ.
        bool rootPasses;
        Fres fres;
    };
    const std::vector<Case> cases = {
        {"error of severity 8", [](double) { throw ERROR_INFO(8, 100, 1, 98, "", "bad", DBL_MIN); },
         false, Fres::True},
        {"warning", [](double) { throw ERROR_INFO(7, 100, 1, 98, "", "warn", DBL_MIN); }, false,
         Fres::True},
        {"kill point of this point",
         [](double id) { throw ERROR_INFO(9, 100, 1, 98, "", "kill", id); }, false, Fres::True},
        {"kill point without an id", [](double) { throw ERROR_INFO(9, 100, 1, 98, "", "k", DBL_MIN); },
         false, Fres::True},
        {"kill point of another point",
         [](double id) { throw ERROR_INFO(9, 100, 1, 98, "", "kill", id + 1000.0); }, true,
         Fres::Throws},
        {"kill point with the widest id",
         [](double) { throw ERROR_INFO(9, 100, 1, 98, "", "kill", DBL_MAX); }, true, Fres::False},
        {"fatal", [](double) { throw ERROR_INFO(99, 100, 1, 98, "", "fatal", DBL_MIN); }, true,
         Fres::Throws},
        {"stop flag on a note",
         [](double) {
             ERROR_INFO e(1, 100, 1, 98, "", "stop", DBL_MIN);
             e.m_stop = true;
             throw e;
         },
         true, Fres::Throws},
        {"another exception type", [](double) { throw std::runtime_error("model failed"); }, true,
         Fres::False},
    };
    // Each case gets a fresh model and goes through both entries, first fres_root directly and
    // then FRES. The hook throws on both evaluations, so FRES meets the same kind of error as
    // fres_root did.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResidueModel model;
        model.getSolver();
        // Residue 0 would be 5 - 0 = 5 from fres itself. Writing 42 just before the throw shows
        // that values set up to that moment survive the exception, whether it is swallowed or
        // passed on.
        model.inside = [&](double*, double*, double*, double* r) {
            r[0] = 42.0;
            // The id belongs to the evaluation now running, as fres has just recorded it. Throwing
            // it back unchanged makes a kill point of this point, while the case that adds 1000
            // makes one of a different point.
            c.raise(model.killpointDuringFres);
        };
        model.dyn[0] = 5.0;
        double r[3] = {-1.0, -1.0, -1.0};
        bool passed = false;
        // The expectation on the return value counts only when nothing is thrown. Catching any
        // type here is needed because the cases throw ERROR_INFO as well as a std::runtime_error.
        try {
            EXPECT_TRUE(model.fres_root(&model.TIME, model.dyn, model.der, r));
        } catch (...) {
            passed = true;
        }
        EXPECT_EQ(passed, c.rootPasses);
        // the residues stay as far as the model filled them
        EXPECT_EQ(r[0], 42.0);
        // the kill-point scope is closed either way
        EXPECT_EQ(model.eKillpointId(), DBL_MIN);
        EXPECT_EQ(model.eJacPerturbedVar(), -1);

        // The exception leaves FRES for the fatal error, the stop flag and the foreign kill point.
        // The DBL_MAX kill point and the runtime_error, which fres_root also passes on, come back
        // as false instead.
        switch (c.fres) {
        case Fres::True:
            EXPECT_TRUE(model.FRES(false));
            break;
        case Fres::False:
            EXPECT_FALSE(model.FRES(false));
            break;
        case Fres::Throws:
            EXPECT_ANY_THROW(model.FRES(false));
            break;
        }
        EXPECT_EQ(model.eKillpointId(), DBL_MIN);
    }
}

// The sub-model takes its kill-point id from the main model's field and leaves its own at DBL_MIN,
// so an evaluation of a sub-model and a calculation around it share one scope.
TEST(ResidueLayer, KillPointScopeLivesInTheMainModel)
{
    ResidueModel main;
    ResidueModel sub;
    sub.setMainModel(&main);
    sub.getSolver();
    double r[3];
    sub.fres_root(&sub.TIME, sub.dyn, sub.der, r);
    // the id the sub-model's evaluation claimed is the main model's, and it is released after
    EXPECT_NE(sub.killpointDuringFres, DBL_MIN);
    EXPECT_EQ(main.killpointId, DBL_MIN);
    EXPECT_EQ(sub.killpointId, DBL_MIN);

    // an id already claimed by an outer calculation stays while an evaluation runs and after it
    main.killpointId = 17.0;
    sub.fres_root(&sub.TIME, sub.dyn, sub.der, r);
    EXPECT_EQ(sub.killpointDuringFres, 17.0);
    EXPECT_EQ(main.killpointId, 17.0);
}

TEST(ResidueLayer, CountsTimesAndTheJacobianRun)
{
    ResidueModel model(4);
    INTEG_solver* solver = model.getSolver();
    double r[4];
    model.residueEvals = 0;
    model.fres_root(&model.TIME, model.dyn, model.der, r);
    EXPECT_EQ(model.residueEvals, 1);
    EXPECT_TRUE(model.residueTimed);

    // three calls in the Jacobian state, then one outside it closes the Jacobian's timing
    solver->setResidueCallMode(2);
    for (int i = 0; i < 3; ++i) model.fres_root(&model.TIME, model.dyn, model.der, r);
    EXPECT_TRUE(model.jacobianTimed);
    EXPECT_EQ(model.jacobianCalls, 3);
    solver->setResidueCallMode(0);
    model.fres_root(&model.TIME, model.dyn, model.der, r);
    EXPECT_FALSE(model.jacobianTimed);
    // One run of 3 calls on a model of 4 residues gives 3 / 4 = 75 percent. The later plain call
    // ends the run without being counted in it, but residueEvals includes it: 1 + 3 + 1 = 5.
    EXPECT_EQ(model.jacobianTimedCount, 1);
    EXPECT_EQ(model.jacobianResidues, 4);
    EXPECT_DOUBLE_EQ(model.jacobianPercent, 75.0);
    EXPECT_GE(model.jacobianTimeMs, 0.0);
    EXPECT_EQ(model.residueEvals, 5);

    // evaluations of model code's own system are neither counted nor timed
    model.externalSolveActive = true;
    // residueTimed is still true from the calls above, so it has to be reset before the
    // expectation below can tell whether this evaluation was timed.
    model.resetResiFlag();
    model.fres_root(&model.TIME, model.dyn, model.der, r);
    EXPECT_EQ(model.residueEvals, 5);
    EXPECT_FALSE(model.residueTimed);
}

TEST(ResidueLayer, RepeatabilityCheckReports234)
{
    struct Case {
        const char* what;
        int debugLevel;
        bool cjvitg;
        double drift;  // added to residue 1 at every evaluation
        bool expected;
    };
    // The check needs debug level 3 or higher and CJVITG on. The rows cover either condition
    // missing, and a drift of exactly 1e-12, which is not reported because the relative difference
    // has to exceed that limit.
    const std::vector<Case> cases = {
        {"drifting residue at debug level 3", 3, true, 1e-6, true},
        {"drift of exactly 1e-12 relative", 3, true, 1e-12, false},
        {"below debug level 3", 2, true, 1e-6, false},
        {"switch off", 4, false, 1e-6, false},
        {"repeatable residues", 3, true, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResidueModel model(2);
        INTEG_solver* solver = model.getSolver();
        model.m_debugLevel = c.debugLevel;
        model.CJVITG = c.cjvitg;
        // residue 1 is 0 at the check's first evaluation and the drift at its second (the
        // relative test divides by 1 there)
        double counter = -c.drift;
        model.inside = [&](double*, double* x, double*, double* r) {
            counter += c.drift;
            r[1] = counter;
            x[1] = 123.0;  // changes no residue; the check puts the model's values back
        };
        model.dyn[0] = 1.0;
        solver->setResidueCallMode(2);
        double r[2];
        model.fres_root(&model.TIME, model.dyn, model.der, r);
        EXPECT_EQ(reported(model, 234), c.expected);
        // the check ran its two evaluations in the plain state and gave the Jacobian state back
        EXPECT_EQ(solver->getResidueCallMode(), 2);
        // a second Jacobian call does not check again
        const int before = model.evaluations;
        model.fres_root(&model.TIME, model.dyn, model.der, r);
        EXPECT_EQ(model.evaluations, before + 1);
    }
}

TEST(ResidueLayer, TimeLimitEndsTheEvaluation)
{
    ResidueModel model;
    model.getSolver();
    double r[3];
    std::int64_t now = 0;
    steadyClockNow(now);
    model.timeLimitSeconds = 1.0;
    // Moves the start into the past instead of waiting, so the one-second limit has already run
    // out when the first evaluation begins.
    model.timeLimitStart = now - 5'000'000'000LL;
    // Starts as true so that the expectation after the try block fails unless the call returned
    // false or threw. Both outcomes are accepted, as the report ends a started calculation by an
    // exception.
    bool result = true;
    try {
        result = model.fres_root(&model.TIME, model.dyn, model.der, r);
    } catch (const ERROR_INFO& e) {
        // 286 is a kill point, which a started math model raises
        EXPECT_EQ(e.errorCode(), 286);
        result = false;
    }
    EXPECT_FALSE(result);
    EXPECT_TRUE(model.timedOut);
    EXPECT_TRUE(reported(model, 286));
    EXPECT_FALSE(model.silentMode());

    // within the limit nothing happens
    ResidueModel fresh;
    fresh.getSolver();
    fresh.timeLimitSeconds = 3600.0;
    steadyClockNow(fresh.timeLimitStart);
    EXPECT_TRUE(fresh.fres_root(&fresh.TIME, fresh.dyn, fresh.der, r));
    EXPECT_FALSE(fresh.timedOut);
}

TEST(ResidueLayer, FresstPutsHeldStatesIntoTheDerivatives)
{
    ResidueModel model(4, 2);
    model.getSolver();
    model.frozenStates[1] = 1;
    // fresst is static and takes no model argument, so the model it works on has to be set in
    // s_current before the call.
    INTEG_simula::s_current = &model;
    double u[4] = {10.0, 20.0, 30.0, 40.0};
    double r[4];
    int n = 4, flag = 1;
    // State 1 is held, so its unknown 20 goes to der[1] and dyn[1] keeps its 0. The other three
    // values go to dyn as usual, and the last residue becomes 40 - 3 = 37.
    INTEG_simula::fresst(&n, u, r, &flag);
    EXPECT_EQ(model.dyn[0], 10.0);
    EXPECT_EQ(model.dyn[1], 0.0);
    EXPECT_EQ(model.der[1], 20.0);
    EXPECT_EQ(model.dyn[2], 30.0);
    EXPECT_EQ(model.dyn[3], 40.0);
    EXPECT_EQ(r[3], 37.0);
}

TEST(ResidueLayer, FresCopiesTheEvaluatedDerivatives)
{
    ResidueModel model(3, 2);
    model.getSolver();
    model.der[0] = 1.5;
    model.der[1] = -2.0;
    // With false the evaluated derivatives stay in ldr and der keeps 1.5. With true they are
    // copied into der: 1.5 * 2 = 3 and -2 * 2 = -4.
    EXPECT_TRUE(model.FRES(false));
    EXPECT_EQ(model.der[0], 1.5);
    EXPECT_TRUE(model.FRES(true));
    EXPECT_EQ(model.der[0], 3.0);
    EXPECT_EQ(model.der[1], -4.0);

    double x[3] = {1.0, 2.0, 3.0}, d[3] = {0.25, 0.5, 0.0}, r[3];
    // Here the copy goes into the caller's d rather than the model's der, 0.25 * 2 = 0.5, and the
    // residues are those of the caller's x, 3 - 2 = 1.
    EXPECT_TRUE(model.FRES_ARGS(&model.TIME, x, d, r, true));
    EXPECT_EQ(d[0], 0.5);
    EXPECT_EQ(r[2], 1.0);
}

TEST(ResidueLayer, FresAlgForcesTheChosenBoxesAndPutsTheFlagsBack)
{
    ResidueModel model;
    model.getSolver();
    model.nBoxes = 3;
    // One entry more than there are boxes: boxes count from 1, and entry 0 belongs to none of
    // them. Box 2 is forced beforehand so that both its override during the evaluation and its
    // return afterwards can be seen.
    model.forcedBox = model.allocInts(4);
    model.forcedBox[2] = 1;
    std::vector<int> seen;
    model.inside = [&](double*, double*, double*, double*) {
        // The flags must be copied while the evaluation runs, because FRES_ALG has put the old
        // ones back by the time it returns.
        seen.assign(model.forcedBox, model.forcedBox + 4);
    };
    int flags[3] = {1, 0, 1};
    // flags[k] belongs to box k + 1, so {1, 0, 1} forces boxes 1 and 3. Box 2 loses its earlier
    // force for this evaluation only. FRES_ALG_ALL sets entry 0 as well as the three boxes.
    EXPECT_TRUE(model.FRES_ALG(3, flags, false));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(std::vector<int>(model.forcedBox, model.forcedBox + 4), (std::vector<int>{0, 0, 1, 0}));

    EXPECT_TRUE(model.FRES_ALG_ALL(false));
    EXPECT_EQ(seen, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(std::vector<int>(model.forcedBox, model.forcedBox + 4), (std::vector<int>{0, 0, 1, 0}));

    // a box that failed during the evaluation makes the result false; the index is put back
    model.firstFailedBox = 7;
    model.inside = [&](double*, double*, double*, double*) { model.firstFailedBox = 2; };
    EXPECT_FALSE(model.FRES_ALG(3, flags, false));
    EXPECT_EQ(model.firstFailedBox, 7);
}

TEST(ResidueLayer, InvalidBoxNumbersAreFatal)
{
    struct Case {
        const char* what;
        std::function<void(SolverModel&)> call;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"force box 0", [](SolverModel& m) { m.forceToSolveNonlinearBox(0, true); },
         "Using function forceToSolveNonlinearBox() used a non valid box number=0. Valid range is [1,2]"},
        {"force box 3", [](SolverModel& m) { m.forceToSolveNonlinearBox(3, true); },
         "Using function forceToSolveNonlinearBox() used a non valid box number=3. Valid range is [1,2]"},
        {"FRES_ALG of 0 boxes", [](SolverModel& m) { m.FRES_ALG(0, nullptr, false); },
         "Using function FRES_ALG() used a non valid number of boxes=0. There are 2 boxes"},
    };
    // Both functions must reject the number before touching anything: forcedBox is still all zero
    // after the throw, and the null flag pointer given with 0 boxes does no harm.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResidueModel model;
        model.getSolver();
        model.nBoxes = 2;
        model.forcedBox = model.allocInts(3);
        try {
            c.call(model);
            ADD_FAILURE() << "no throw";
        } catch (const ERROR_INFO& e) {
            EXPECT_EQ(e.errorCode(), 215);
            EXPECT_EQ(e.severity(), 99);
            EXPECT_NE(e.msg().find(c.text), std::string::npos) << e.msg();
        }
        EXPECT_EQ(std::vector<int>(model.forcedBox, model.forcedBox + 3), (std::vector<int>{0, 0, 0}));
    }
    ResidueModel model;
    model.nBoxes = 2;
    model.forcedBox = model.allocInts(3);
    model.forceToSolveNonlinearBox(2, true);
    // -1 means all boxes and sets entry 0 too. Releasing box 1 afterwards clears only its own
    // entry, so entry 0 stays at 1.
    model.forceToSolveNonlinearBox(-1, true);
    EXPECT_EQ(std::vector<int>(model.forcedBox, model.forcedBox + 3), (std::vector<int>{1, 1, 1}));
    model.forceToSolveNonlinearBox(1, false);
    EXPECT_EQ(std::vector<int>(model.forcedBox, model.forcedBox + 3), (std::vector<int>{1, 0, 1}));
}

// r_k = x_k - 10 for the extra unknowns, seen from the first extra equation on.
class ExtraEquations : public INTEG_interfaceExtraEqtFcn {
public:
    explicit ExtraEquations(int count) : count_(count) {}
    // x and r already point at the first extra equation, so k counts from 0 here whatever the size
    // of the model.
    void call(double*, double* x, double*, double* r) override
    {
        ++calls;
        for (int k = 0; k < count_; ++k) r[k] = x[k] - 10.0;
    }
    int calls = 0;

private:
    int count_;
};

TEST(ResidueLayer, ExtraEquationsExtendThePartition)
{
    ResidueModel model(3, 1);
    model.getSolver();
    model.dyn[0] = 1.0;
    model.dyn[2] = 3.0;
    model.der[0] = 0.5;
    ExtraEquations before(2), after(2);
    double values[2] = {11.0, 12.0};
    std::string names[2] = {"E1", "E2"}, texts[2] = {"E1 = 10", "E2 = 10"};
    // A negative count is refused and leaves the partition as it was, so the valid call below
    // still starts from 3 unknowns.
    EXPECT_FALSE(model.addExtraEquationsToPartition(-1, values, &before, &after, names, texts));
    EXPECT_EQ(model.nUnknowns, 3);
    ASSERT_TRUE(model.addExtraEquationsToPartition(2, values, &before, &after, names, texts));
    EXPECT_EQ(model.nUnknowns, 5);
    EXPECT_EQ(model.nExtraEquations, 2);
    // The start values are appended behind the model's own unknowns, whose values are kept
    // although the arrays grow. The new derivative entries are 0.
    EXPECT_EQ(std::vector<double>(model.dyn, model.dyn + 5), (std::vector<double>{1.0, 0.0, 3.0, 11.0, 12.0}));
    EXPECT_EQ(std::vector<double>(model.der, model.der + 5), (std::vector<double>{0.5, 0.0, 0.0, 0.0, 0.0}));
    // n = 0 keeps them
    EXPECT_TRUE(model.addExtraEquationsToPartition(0, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(model.nExtraEquations, 2);

    // fres_root goes through fres_total: the functions see the vectors from position 3 on
    double r[5] = {};
    EXPECT_TRUE(model.fres_root(&model.TIME, model.dyn, model.der, r));
    EXPECT_EQ(before.calls, 1);
    EXPECT_EQ(after.calls, 1);
    // 11 - 10 = 1 and 12 - 10 = 2. The formula of ResidueModel would give 11 - 3 = 8 at position
    // 3, so these values come from the extra functions. As both functions compute the same, their
    // call counters are what shows that each one ran.
    EXPECT_EQ(r[3], 1.0);
    EXPECT_EQ(r[4], 2.0);
    EXPECT_EQ(r[2], 1.0);

    // a second set replaces the first
    ExtraEquations one(1);
    double value = 20.0;
    // Either function, the names and the texts may be null. The count starts again from the
    // model's own 3 unknowns, giving 4 rather than 6, and the old function is not called again.
    ASSERT_TRUE(model.addExtraEquationsToPartition(1, &value, nullptr, &one, nullptr, nullptr));
    EXPECT_EQ(model.nUnknowns, 4);
    EXPECT_EQ(model.dyn[3], 20.0);
    EXPECT_TRUE(model.fres_total(&model.TIME, model.dyn, model.der, r));
    EXPECT_EQ(r[3], 10.0);
    EXPECT_EQ(before.calls, 1);

    EXPECT_TRUE(model.cleanExtraEquationsToPartition());
    EXPECT_EQ(model.nUnknowns, 3);
    // Without extra equations fres_total has nothing to do and answers false, whereas fres_root
    // goes on working for such a model.
    EXPECT_FALSE(model.fres_total(&model.TIME, model.dyn, model.der, r));
}

// Returns a fixed 0.5 and records its arguments in the order they arrive, so the test can see that
// the built-in norm was bypassed and what was passed on.
class HalfNorm : public INTEG_interfaceEvalResNorm {
public:
    double evalNorm(int residue, int type, double a, double b, double scale) override
    {
        seen = {static_cast<double>(residue), static_cast<double>(type), a, b, scale};
        return 0.5;
    }
    std::vector<double> seen;
};

TEST(ResidueNorms, EveryToleranceTypeAndFractionalVariant)
{
    struct Case {
        const char* what;
        int tolType;
        int stability;  // TR_STABILITY_DETECTION
        double a, b, scale;
        double expected;
        int variant;
    };
    const double eps = 2.220446049250313e-16;
    // RELTOL, ABSTOL and RELTOL_DELTA give the plain difference a - b. FRACTOL divides it: variant
    // 3 by the mean, 2 / 2 = 1, and variants 1 and 2 by the larger value, 2 / 3. Where that
    // divisor does not suit, as for 0.5 and 3 in variant 3, the plain difference -2.5 stays. A
    // scale above one takes the divisor's place, 2 / 2 = 1.
    const std::vector<Case> cases = {
        {"RELTOL", 1, -1, 3.0, 1.0, 1.0, 2.0, 3},
        {"ABSTOL", 2, -1, 3.0, 1.0, 1.0, 2.0, 3},
        {"RELTOL_DELTA", 4, -2, 3.0, 1.0, 1.0, 2.0, 1},
        {"FRACTOL variant 3", 3, -1, 3.0, 1.0, 1.0, 1.0, 3},
        {"FRACTOL variant 3 below one", 3, -1, 0.5, 3.0, 1.0, -2.5, 3},
        {"FRACTOL variant 3 at one less epsilon", 3, -1, 1.0 - eps, 3.0, 1.0, (1.0 - eps - 3.0) / 2.0, 3},
        {"FRACTOL variant 3 mean below one", 3, 0, 1.0, -1.0, 1.0, 2.0, 3},
        {"FRACTOL variant 1", 3, -2, 3.0, 1.0, 1.0, 2.0 / 3.0, 1},
        {"FRACTOL variant 1 with a zero", 3, -2, 3.0, 0.0, 1.0, 3.0, 1},
        {"FRACTOL variant 2 same sign", 3, -3, 3.0, 1.0, 1.0, 2.0 / 3.0, 2},
        {"FRACTOL variant 2 across zero", 3, -3, 3.0, -1.0, 1.0, 4.0, 2},
        {"FRACTOL variant 2 zero and negative", 3, -3, 0.0, -1.0, 1.0, 1.0, 2},
        {"FRACTOL scale 2", 3, -2, 3.0, 1.0, 2.0, 1.0, 1},
        {"FRACTOL scale 0.5 ignored", 3, -1, 3.0, 1.0, 0.5, 1.0, 3},
        {"RELTOL scale 2 ignored", 1, -1, 3.0, 1.0, 2.0, 2.0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResidueModel model;
        model.TOLTYPE = c.tolType;
        model.TR_STABILITY_DETECTION = c.stability;
        // 0 leaves the variant open, so it is derived from the stability setting: -2 gives 1, -3
        // gives 2, and -1 and 0 give 3. It is chosen for the other tolerance types too.
        model.fractionalNormMode = 0;
        EXPECT_DOUBLE_EQ(model.evalNormResidue(5, c.a, c.b, c.scale), c.expected);
        EXPECT_EQ(model.fractionalNormMode, c.variant);
    }

    // a residue's own settings give its type and factor; evalNormResidueInternal counts from 0
    ResidueModel model;
    INTEG_solver* solver = model.getSolver();
    model.TOLTYPE = 1;
    ASSERT_TRUE(solver->setResidueInfo(1, 1e-6, 3, 4.0));
    // Index 0 is residue 1, which has type 3 and factor 4: (3 - 1) / 4 = 0.5. Index 1 is residue
    // 2, which has no settings of its own and falls back to TOLTYPE 1, the plain difference 2.
    EXPECT_DOUBLE_EQ(model.evalNormResidueInternal(0, 3.0, 1.0, 1.0), 0.5);
    EXPECT_DOUBLE_EQ(model.evalNormResidueInternal(1, 3.0, 1.0, 1.0), 2.0);
    // the argument's scale above 1 replaces the residue's factor
    EXPECT_DOUBLE_EQ(model.evalNormResidue(1, 3.0, 1.0, 8.0), 0.25);
    EXPECT_TRUE(std::isnan(model.evalNormResidue(2, std::nan(""), 1.0, 1.0)));

    // the norm of model code replaces all of it and receives the residue's type
    HalfNorm norm;
    model.useEvalNormResidueFunction(&norm);
    EXPECT_EQ(model.evalNormResidue(1, 3.0, 1.0, 7.0), 0.5);
    // The type passed is 3, the residue's own, not the model's TOLTYPE of 1. The scale arrives as
    // the 7 of the call and is not replaced by the residue's factor 4.
    EXPECT_EQ(norm.seen, (std::vector<double>{1.0, 3.0, 3.0, 1.0, 7.0}));
    model.useEvalNormResidueFunction(nullptr);
    EXPECT_DOUBLE_EQ(model.evalNormResidue(2, 3.0, 1.0, 1.0), 2.0);
}

TEST(ResidueNorms, NoConvergenceThrowsOnlyWhenAsked)
{
    ResidueModel model;
    // By default the failure is only noted in noConvergenceSeen. With throwOnBoxFailure set, the
    // same call throws, and the exception carries the third argument as its code.
    model.endReportNoConvergence(0, 0, 3);
    EXPECT_TRUE(model.noConvergenceSeen);
    model.throwOnBoxFailure = true;
    try {
        model.endReportNoConvergence(0, 0, 3);
        ADD_FAILURE() << "no throw";
    } catch (const INTEG_simula::EXCEPT_residues& e) {
        EXPECT_EQ(e.code, 3);
    }
    // the next evaluation clears the flag
    model.getSolver();
    double r[3];
    model.fres_root(&model.TIME, model.dyn, model.der, r);
    EXPECT_FALSE(model.noConvergenceSeen);
}

// The unit circle and a line: x0^2 + x1^2 = 1, x0 = x1.
class CircleSystem : public INTEG_interfaceFresAlg {
public:
    bool isEmpty() override { return false; }
    void callResidues(int*, double* x, double* r, int* flag) override
    {
        ++calls;
        // Checked inside the call, since wHYBRD1 clears the pointer before it returns.
        sawBridge = s_hybrdResidueInterface == this;
        r[0] = x[0] * x[0] + x[1] * x[1] - 1.0;
        r[1] = x[0] - x[1];
        // calls is at least 1 here, so the default stopAt of 0 never stops the solver. A negative
        // flag is how a residue function asks the hybrid Powell routine to end.
        if (calls == stopAt) *flag = -5;
    }
    int calls = 0, stopAt = 0;
    bool sawBridge = false;
};

TEST(HybridEntries, ModelCodeSolvesThroughTheBridge)
{
    ResidueModel model;
    CircleSystem system;
    // HYBRD1 needs a work array of at least n * (3n + 13) / 2 values, which for n = 2 is 2 * 19 /
    // 2 = 19. A change of n has to change lwa and wa together.
    int n = 2, info = -1, lwa = 19, nprint = 0, iterations = 0;
    double x[2] = {1.0, 0.0}, fvec[2], tol = 1e-12, wa[19];
    model.wHYBRD1(&system, &n, x, fvec, &tol, &info, wa, &lwa, &nprint, nullptr, &iterations);
    EXPECT_EQ(info, 1);
    EXPECT_NEAR(x[0], std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(x[1], std::sqrt(0.5), 1e-12);
    EXPECT_TRUE(system.sawBridge);
    EXPECT_GT(iterations, 0);
    EXPECT_EQ(s_hybrdResidueInterface, nullptr);
    EXPECT_DOUBLE_EQ(model.wENORM(&n, x), 1.0);

    // a stop set by the system reaches info; the bridge is cleared
    CircleSystem stopping;
    stopping.stopAt = 1;
    double y[2] = {1.0, 0.0};
    model.wHYBRD1(&stopping, &n, y, fvec, &tol, &info, wa, &lwa, &nprint, nullptr, &iterations);
    EXPECT_EQ(info, -5);
    EXPECT_EQ(s_hybrdResidueInterface, nullptr);

    // without an interface the bridge does nothing
    double r[2] = {7.0, 7.0};
    int flag = 1;
    // The pointer is null after the solve above, so the bridge must return without writing, and r
    // keeps its 7.
    hybrdResidueBridge(&n, y, r, &flag);
    EXPECT_EQ(r[0], 7.0);
}

}  // namespace
