// The steady calculation with events: the re-solve after a WHEN or a ZONE change (24 solves at
// most), the event execution (EXEC_EVENTS) with its iteration limit, the retries of the
// re-initialisation when an algebraic box fails, the events reset (RESET, RESET_EVENTS), and the
// log section that frames every calculation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "event_model.h"
#include "integrators/INTEG_event_handler.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_interfaceFresAlg.h"
#include "solver/INTEG_solver.h"
#include "steady_model.h"

using testsupport::capturedLogMessages;

namespace {

using steadytest::steady;
using steadytest::SteadyRun;
using EventSystem = testsupport::EventHooks<steadytest::SystemModel>;

const int kSteadyOk = 8;
const int kSteadyNok = 11;
const char* const kNewCall = "New call to the solver needed";
const char* const kLimitLine = "Iteration limit reached when calculating a steady state: 25 trials done";

std::size_t countOf(const std::vector<std::string>& lines, const std::string& text)
{
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), text));
}

bool anyLineStartsWith(const std::vector<std::string>& lines, const std::string& start)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

// The STEADY statement: the steady flag is on for the solve.
SteadyRun steadyStatement(steadytest::SystemModel& model)
{
    model.inSteady = true;
    const SteadyRun run = steady(model);
    model.inSteady = false;
    return run;
}

TEST(SteadyEvents, WhenFiringAfterSolvesIsSolvedAgainUpToTheTrialLimit)
{
    // One unknown, residue x - a; a WHEN on x - b > 0 whose body moves both a and b up by one,
    // so after its body the condition is false (the WHEN is armed again) and the next solve
    // makes it true again, unless the body moves b far away.
    struct Case {
        const char* what;
        double bStep;
        double firstB;
        int solves;
        std::size_t firings;
        bool limitLine;
    };
    const std::vector<Case> cases = {
        {"fires after every solution", 1.0, 0.5, 24, 24, true},
        {"fires after the first solution only", 100.0, 0.5, 2, 1, false},
        {"never fires", 1.0, 10.5, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double a = 1.0, b = c.firstB;
        EventSystem model(1, [&a](int, const double* x, double* r) { r[0] = x[0] - a; });
        model.describe({{7, 22, 0.0, 0, nullptr}}, 1);
        model.valuesAt = [&model, &b](double, std::size_t) { return model.dyn[0] - b; };
        model.onWhen = [&](int) {
            a += 1.0;
            b += c.bStep;
        };
        model.m_debugLevel = 1;
        model.getSolver();
        capturedScreen().clear();
        const SteadyRun run = steadyStatement(model);
        const std::vector<std::string> lines = capturedLogMessages();
        EXPECT_EQ(run.status, kSteadyOk);
        // solve k ends at x = k
        EXPECT_NEAR(model.dyn[0], c.solves, 1e-9);
        EXPECT_EQ(model.executed.size(), c.firings);
        EXPECT_EQ(countOf(lines, kNewCall), c.firings);
        EXPECT_EQ(countOf(lines, kLimitLine), c.limitLine ? 1u : 0u);
        EXPECT_EQ(model.getSolver()->getResidueCallMode(), 0);
    }
}

TEST(SteadyEvents, ZoneChangedByTheFirstSolutionIsSolvedAgainInItsNewBranch)
{
    // One zone on x - 1 >= 0: branch 0 solves x = 2, which turns the zone to branch 1, which
    // solves x = 5 and keeps it there.
    EventSystem* self = nullptr;
    std::vector<int> branchesSeen;
    EventSystem model(1, [&](int, const double* x, double* r) {
        const int branch = self->zoneBranches[0];
        branchesSeen.push_back(branch);
        r[0] = x[0] - (branch == 1 ? 5.0 : 2.0);
    });
    self = &model;
    model.describe({{6, 24, 0.0, 0, nullptr}}, 0, {0});
    model.valuesAt = [&model](double, std::size_t) { return model.dyn[0] - 1.0; };
    model.m_debugLevel = 2;
    model.getSolver();
    capturedScreen().clear();
    const SteadyRun run = steadyStatement(model);
    const std::vector<std::string> lines = capturedLogMessages();
    EXPECT_EQ(run.status, kSteadyOk);
    EXPECT_EQ(countOf(lines, kNewCall), 1u);
    EXPECT_EQ(countOf(lines, kLimitLine), 0u);
    EXPECT_EQ(model.zoneBranches[0], 1);
    EXPECT_NEAR(model.dyn[0], 5.0, 1e-9);
    // the events reset gave branch 0; the second solve ran in branch 1 only
    ASSERT_FALSE(branchesSeen.empty());
    EXPECT_EQ(branchesSeen.front(), 0);
    EXPECT_EQ(branchesSeen.back(), 1);
    const auto firstOfNew = std::find(branchesSeen.begin(), branchesSeen.end(), 1);
    EXPECT_TRUE(std::all_of(firstOfNew, branchesSeen.end(), [](int b) { return b == 1; }));
}

TEST(SteadyEvents, ZoneThatChangesAtEverySolutionEndsAtTheTrialLimit)
{
    // The zone on x - 1 >= 0 sends branch 0 to x = 2 and branch 1 to x = 0: every solve
    // changes it.
    EventSystem* self = nullptr;
    EventSystem model(1, [&](int, const double* x, double* r) {
        r[0] = x[0] - (self->zoneBranches[0] == 1 ? 0.0 : 2.0);
    });
    self = &model;
    model.describe({{6, 24, 0.0, 0, nullptr}}, 0, {0});
    model.valuesAt = [&model](double, std::size_t) { return model.dyn[0] - 1.0; };
    model.m_debugLevel = 1;
    model.getSolver();
    capturedScreen().clear();
    EXPECT_EQ(steadyStatement(model).status, kSteadyOk);
    const std::vector<std::string> lines = capturedLogMessages();
    EXPECT_EQ(countOf(lines, kNewCall), 24u);
    EXPECT_EQ(countOf(lines, kLimitLine), 1u);
    // the 24th solve (in branch 1) stands
    EXPECT_NEAR(model.dyn[0], 0.0, 1e-9);
}

TEST(SteadyEvents, EventIterationStopsAfterTheFirstLimitReportThatReturns)
{
    // A zone whose condition follows its own branch changes at every evaluation: the event
    // iteration never settles by itself.
    EventSystem model(1, [](int, const double* x, double* r) { r[0] = x[0]; });
    model.describe({{6, 24, 0.0, 0, nullptr}}, 0, {0});
    model.valuesAt = [&model](double, std::size_t) { return model.zoneBranches[0] == 1 ? -1.0 : 1.0; };
    model.MAX_ATTEMPTS_TO_CONVERGE = 3;
    model.m_debugLevel = 1;
    INTEG_solver& solver = *model.getSolver();
    model.zoneBranches[0] = 0;
    solver.eventHandler->evalRootFunctions(model.TIME, model.dyn, model.der, solver.rootValues.get());
    capturedScreen().clear();
    model.results.clear();
    model.EXEC_EVENTS();
    const std::vector<std::string> lines = capturedLogMessages();
    ASSERT_EQ(model.results.size(), 1u);
    EXPECT_EQ(model.results[0].code, 207);
    EXPECT_EQ(model.results[0].message,
              "Cannot converge after an event occurs. Number of allowed iterations exceeded (3)\n");
    EXPECT_EQ(countOf(lines, "*** ERROR *** Cannot converge after an event occurs"), 1u);
    EXPECT_EQ(countOf(lines, "*** ERROR *** Probably a ZONE changes continuously"), 1u);
    // iterations 0 to 3 each changed the zone once
    EXPECT_EQ(model.zoneEvaluations, 4);
    EXPECT_EQ(solver.getResidueCallMode(), 0);
}

TEST(SteadyEvents, EventExecutionRunsInTheEventModeAndRunsDueTimeEvents)
{
    EventSystem model(1, [](int, const double* x, double* r) { r[0] = x[0]; });
    model.describe({{7, 22, 0.0, 0, nullptr}}, 1);
    model.conditionValues = {-1.0};
    INTEG_solver& solver = *model.getSolver();
    std::vector<int> modes;
    model.inside = [&] { modes.push_back(solver.getResidueCallMode()); };
    solver.eventHandler->evalRootFunctions(model.TIME, model.dyn, model.der, solver.rootValues.get());
    double target = 0.0;
    model.TIME = 3.0;
    model.addTimedAssignR(3.0, &target, 7.0, 3.0, "t", nullptr);
    model.EXEC_EVENTS();
    EXPECT_EQ(target, 7.0);
    // the time event is copied back into the model
    EXPECT_GE(model.copyBacks, 1);
    ASSERT_FALSE(modes.empty());
    EXPECT_TRUE(std::all_of(modes.begin(), modes.end(), [](int m) { return m == 1; }));
    EXPECT_EQ(solver.getResidueCallMode(), 0);
    EXPECT_TRUE(model.executed.empty());
}

// A system of model code without a real root (x^2 + 1 = 0).
class NoRootSystem : public INTEG_interfaceFresAlg {
public:
    bool isEmpty() override { return false; }
    void callResidues(int*, double* x, double* r, int*) override { r[0] = x[0] * x[0] + 1.0; }
};

TEST(SteadyEvents, FailingBoxIsTriedAgainWhileItsNumberGrows)
{
    const std::string tryAgain =
        "Convergence problems detected solving internal algebraic boxes, try again...";
    const std::string giveUp =
        "Convergence problems detected solving internal algebraic boxes, now try the global "
        "equations system";
    struct Case {
        const char* what;
        // The box that fails at each evaluation after the event; later evaluations converge.
        std::vector<int> failures;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"same box twice", {3, 3}, {tryAgain, giveUp}},
        {"growing number, then the same", {2, 3, 3}, {tryAgain, tryAgain, giveUp}},
        {"smaller number", {3, 1}, {tryAgain, giveUp}},
        {"fails once", {2}, {tryAgain}},
        {"no failure", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t evaluation = 0;
        EventSystem* self = nullptr;
        EventSystem model(1, [&](int, const double*, double* r) {
            r[0] = 0.0;
            // the box solve of generated code inside the residues
            if (evaluation >= c.failures.size()) return;
            const int box = c.failures[evaluation++];
            NoRootSystem system;
            double x = 0.5, residue = 0.0;
            int code = 0;
            if (!self->solveSteady(&system, 1, &x, &residue, &code, box, nullptr))
                self->endReportNoConvergence(code, 288, box);
        });
        self = &model;
        model.m_debugLevel = 2;
        INTEG_solver& solver = *model.getSolver();
        capturedScreen().clear();
        model.results.clear();
        solver.reinitAfterEvent(model.TIME);
        std::vector<std::string> retries;
        for (const std::string& line : capturedLogMessages())
            if (line.rfind("Convergence problems", 0) == 0) retries.push_back(line);
        EXPECT_EQ(retries, c.lines);
        EXPECT_EQ(evaluation, c.failures.size());
        // each failing box is reported with 288 and its number
        std::vector<int> reported;
        for (const auto& r : model.results)
            if (r.code == 288) reported.push_back(std::stoi(r.message.substr(r.message.find("number ") + 7)));
        EXPECT_EQ(reported, c.failures);
        EXPECT_FALSE(model.throwOnBoxFailure);
        EXPECT_EQ(model.useAlgebraicBoxes, 0);
    }
}

TEST(SteadyEvents, ThrowSwitchIsOffAfterAnErrorLeavesTheReinitialisation)
{
    EventSystem model(1, [](int, const double*, double*) { throw ERROR_INFO(99, 600, 32, 98, "", "fatal", DBL_MIN); });
    INTEG_solver& solver = *model.getSolver();
    EXPECT_THROW(solver.reinitAfterEvent(model.TIME), ERROR_INFO);
    EXPECT_FALSE(model.throwOnBoxFailure);
}

TEST(SteadyEvents, ResetDetectsTheActiveWhensAgain)
{
    // A WHEN on x > 0 that holds at the reset runs once there; the events reset also runs the
    // bounds block and one evaluation, and leaves the events initialised.
    struct Case {
        const char* what;
        bool throughReset;
    };
    for (const Case& c : {Case{"RESET_EVENTS", false}, Case{"RESET", true}}) {
        SCOPED_TRACE(c.what);
        EventSystem model(1, [](int, const double*, double* r) { r[0] = 0.0; });
        model.describe({{7, 22, 0.0, 0, nullptr}}, 1);
        model.conditionValues = {1.0};
        model.NSTEPS = 0;
        model.m_debugLevel = 2;
        INTEG_solver& solver = *model.getSolver();
        model.calls.clear();
        const int evaluations = model.evaluations;
        capturedScreen().clear();
        if (c.throughReset)
            model.RESET();
        else
            model.RESET_EVENTS();
        EXPECT_EQ(model.executed.size(), 1u);
        EXPECT_TRUE(model.eventsInitialised);
        EXPECT_EQ(model.NSTEPS, 1);
        EXPECT_EQ(solver.lastSteadyTime, -1.0);
        EXPECT_GT(model.evaluations, evaluations);
        EXPECT_NE(std::find(model.calls.begin(), model.calls.end(), "evalBoundsExp"), model.calls.end());
        EXPECT_EQ(countOf(capturedScreenLines(), "[INITIAL] Resetting events (detecting active WHEN's)..."), 1u);
        EXPECT_EQ(solver.getResidueCallMode(), 0);
        // the WHEN is spent: a second reset arms it again and it runs again
        model.RESET_EVENTS();
        EXPECT_EQ(model.executed.size(), 2u);
    }
}

TEST(SteadyEvents, CalculationIsFramedByItsLogSection)
{
    struct Case {
        const char* what;
        int unknowns;
        int smethod;
        bool silent;
        const char* begin;
        const char* end;
    };
    const std::vector<Case> cases = {
        {"converges", 1, 1, false, "Begin steady-1 (TIME: 0, Method: NR", "End of steady-1 (Status: OK, "},
        {"no solution", 1, 3, false, "Begin steady-1 (TIME: 0, Method: UNKNOWN_METHOD",
         "End of steady-1 (Status: NOK, "},
        {"no unknowns", 0, 1, false, "Begin steady-1 ", "End of steady-1 (Status: OK, "},
        {"silent", 1, 1, true, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        steadytest::SystemModel model(c.unknowns, [](int, const double* x, double* r) { r[0] = x[0] - 1.0; });
        model.SMETHOD = c.smethod;
        model.m_debugLevel = 1;
        INTEG_solver& solver = *model.getSolver();
        const std::size_t recorded = solver.calculations.size();
        capturedScreen().clear();
        steady(model, c.silent);
        const std::vector<std::string> lines = capturedScreenLines();
        if (c.begin == nullptr) {
            EXPECT_FALSE(anyLineStartsWith(lines, "Begin "));
            EXPECT_FALSE(anyLineStartsWith(lines, "End of "));
            continue;
        }
        EXPECT_TRUE(anyLineStartsWith(lines, c.begin));
        EXPECT_TRUE(anyLineStartsWith(lines, c.end));
        EXPECT_EQ(solver.calculations.size(), recorded + 1);
        EXPECT_EQ(solver.calcStamp().identifier, "steady-1");
    }
}

TEST(SteadyEvents, KillpointReportedWhileTheEventsAreResetEndsTheCalculation)
{
    // The evaluation of the events reset at the start reports 204 (severity 9) under the
    // calculation's kill point.
    steadytest::SystemModel model(0, [](int, const double*, double*) {});
    model.m_debugLevel = 1;
    INTEG_solver& solver = *model.getSolver();
    model.inside = [&] { model.topClass()->runErrReport(204, "global algebraic system", "test"); };
    capturedScreen().clear();
    const SteadyRun run = steadyStatement(model);
    EXPECT_EQ(run.status, kSteadyNok);
    EXPECT_TRUE(anyLineStartsWith(capturedScreenLines(), "End of steady-1 (Status: NOK, "));
    EXPECT_EQ(solver.calcStamp().result.m_status, kSteadyNok);
    EXPECT_EQ(solver.calcStamp().result.errorCode(), 204);
    EXPECT_EQ(model.eKillpointId(), DBL_MIN);
    EXPECT_EQ(solver.getResidueCallMode(), 0);
}

TEST(SteadyEvents, ExternalSystemAtTopLevelHasItsOwnLogSection)
{
    class RootOfTwo : public INTEG_interfaceFresAlg {
    public:
        bool isEmpty() override { return false; }
        void callResidues(int*, double* x, double* r, int*) override { r[0] = x[0] * x[0] - 2.0; }
    } system;
    struct Case {
        int box;
        bool framed;
    };
    for (const Case& c : {Case{0, true}, Case{-1, true}, Case{3, false}}) {
        SCOPED_TRACE(c.box);
        steadytest::SystemModel model(1, [](int, const double* x, double* r) { r[0] = x[0]; });
        model.m_debugLevel = 1;
        INTEG_solver& solver = *model.getSolver();
        capturedScreen().clear();
        double x = 1.0, r = 0.0;
        int code = 0;
        std::string text;
        EXPECT_TRUE(solver.solveExternalSystem(&system, 1, &x, &r, &code, c.box, text));
        const std::vector<std::string> lines = capturedScreenLines();
        EXPECT_EQ(anyLineStartsWith(lines, "Begin external-steady-1 (TIME: 0"), c.framed);
        EXPECT_EQ(anyLineStartsWith(lines, "End of external-steady-1 (Status: OK, "), c.framed);
    }
}

}  // namespace
