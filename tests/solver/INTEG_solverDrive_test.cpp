// The integration drive over a method that knows the solution in closed form: the statuses the
// steps report, interval ends passed inside a step, state and time events located and executed,
// the failures and refusals, the integration's log section and the services around the drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "core/TKI_manager.h"
#include "drive_model.h"
#include "integrators/INTEG_event_handler.h"
#include "integrators/INTEG_timed_assign_controller.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"
#include "test_support.h"

using drivetest::ExactMethod;
using drivetest::OdeModel;
using drivetest::RecordingView;
using testsupport::capturedLogMessages;

namespace {

// x' = -x from 1 (x = exp(-t)), or x' = 1 from 0 (x = t), with the closed-form method and a
// recording view; the solver's set-up has run, so TIME, TSTOP, CINT and NSTEPS are the test's.
struct Drive {
    // The Drive owns the model; method and view are plain pointers used to inspect it. Moving a
    // Drive leaves the model at its address, but tests whose callbacks capture the Drive by
    // reference must keep that Drive in place.
    std::unique_ptr<OdeModel> model;
    ExactMethod* method = nullptr;
    RecordingView* view = nullptr;
    // Starts at a value that no test expects as an answer, so a call that fails to set the code is
    // noticed. A clean run sets it to 1.
    int code = -1;
    std::string message;

    t_statusIntegration integ() { return model->INTEG(&code, &message); }
    t_statusIntegration step() { return model->INTEG_STEP(&code, &message); }
};

enum class Ode { Decay, Ramp };

// Builds a model whose steps are exact, so that deviations come from the drive and not from the
// method. With fixed steps the step size is cint divided by nsteps: 1.0 and 4 give 0.25. The
// events, whens and zones describe the conditions that are watched during the integration.
Drive makeDrive(Ode ode, bool fixedStep, double cint, int nsteps, double tstop,
                const std::vector<INTEG_simula::t_initEvent>& events = {}, int whens = 0,
                std::vector<int> zones = {})
{
    Drive d;
    if (ode == Ode::Decay)
        d.model = std::make_unique<OdeModel>(
            1, [](double, const double* x, double* v) { v[0] = -x[0]; }, std::vector<double>{1.0});
    else
        d.model = std::make_unique<OdeModel>(
            1, [](double, const double*, double* v) { v[0] = 1.0; }, std::vector<double>{0.0});
    if (!events.empty()) d.model->describe(events, whens, std::move(zones));
    // The log names this index RK4, although the steps are computed by the closed-form method
    // installed below.
    d.model->IMETHOD = 3;
    ExactMethod::Solution solution;
    // The solution must agree with the derivative chosen above and with the start value set below,
    // or the reported states would not fit the equation.
    if (ode == Ode::Decay)
        solution = [](double t, double* x) { x[0] = std::exp(-t); };
    else
        solution = [](double t, double* x) { x[0] = t; };
    d.method = drivetest::installExactMethod(*d.model, solution, fixedStep);
    INTEG_solver* solver = d.model->getSolver();
    d.view = new RecordingView(solver, d.model.get());
    d.model->dyn[0] = ode == Ode::Decay ? 1.0 : 0.0;
    d.model->CINT = cint;
    d.model->NSTEPS = nsteps;
    d.model->TSTOP = tstop;
    // The most detailed of the report modes tested below, so that tests see the plain steps too;
    // tests that need less change it afterwards.
    d.model->REPORT_MODE = IS_STEP;
    return d;
}

std::vector<int> reportedStatuses(const Drive& d)
{
    return d.view->statuses();
}

std::vector<double> reportedTimes(const Drive& d)
{
    std::vector<double> times;
    for (const drivetest::Report& r : d.view->reports) times.push_back(r.time);
    return times;
}

// A failed size check returns from this helper alone, and the calling test goes on. It is still
// needed, since the loop indexes both vectors by the size of the first.
void expectTimes(const std::vector<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << i;
}

}  // namespace

// Three intervals of four steps make twelve steps and, with the start, thirteen reports. Status 2
// is the start, 3 a step, 4 an interval end and 5 the end at TSTOP. One report is made per time:
// an interval end replaces the step status, and the final end replaces both.
TEST(IntegrationDrive, FixedStepsReportEveryStepAndEveryIntervalEnd)
{
    Drive d = makeDrive(Ode::Decay, true, 1.0, 4, 3.0);
    EXPECT_EQ(d.integ(), INTEG_END);
    EXPECT_EQ(reportedStatuses(d),
              (std::vector<int>{2, 3, 3, 3, 4, 3, 3, 3, 4, 3, 3, 3, 5}));
    std::vector<double> times;
    // Multiples of 0.25 are exact in binary, so the expected times carry no rounding of their own.
    for (int k = 0; k <= 12; ++k) times.push_back(0.25 * k);
    expectTimes(reportedTimes(d), times);
    for (const drivetest::Report& r : d.view->reports) EXPECT_NEAR(r.x0, std::exp(-r.time), 1e-15);
    // One step per quarter, each from where the last ended.
    expectTimes(d.method->targets, std::vector<double>(times.begin() + 1, times.end()));
    expectTimes(d.method->starts, std::vector<double>(times.begin(), times.end() - 1));
    // Compared exactly: TIME must land on TSTOP itself and not merely close to it.
    EXPECT_EQ(d.model->TIME, 3.0);
    EXPECT_EQ(d.model->CODE_STATUS, INTEG_END);
    EXPECT_EQ(d.code, 1);
}

// The same run is repeated under four report modes. The event at 0.3 splits the second step and is
// reported twice as 9. Event mode drops the plain steps but keeps interval ends, interval mode
// also drops the events, and manual refresh sends nothing, while the answer of the integration
// stays the same.
TEST(IntegrationDrive, ReportModeSelectsWhatTheViewsReceive)
{
    struct Case {
        int reportMode;
        std::vector<int> statuses;
    };
    const Case cases[] = {
        {IS_STEP, {2, 3, 9, 9, 3, 3, 4, 3, 3, 3, 5}},
        {IS_EVENT, {2, 9, 9, 4, 5}},
        {IS_CINT, {2, 4, 5}},
        {IS_MANUAL_REFRESH, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reportMode);
        // x = t, a WHEN on x >= 0.3; steps of 0.25 over two intervals of 1.
        Drive d = makeDrive(Ode::Ramp, true, 1.0, 4, 2.0, {{7, 24, 0.0, 0, nullptr}}, 1);
        // The callback ignores its arguments and reads the model's current state. Since x equals t
        // here, the value crosses zero at time 0.3.
        d.model->valuesAt = [&d](double, std::size_t) { return d.model->dyn[0] - 0.3; };
        d.model->REPORT_MODE = c.reportMode;
        EXPECT_EQ(d.integ(), INTEG_END);
        EXPECT_EQ(reportedStatuses(d), c.statuses);
    }
}

TEST(IntegrationDrive, IntervalEndsInsideAVariableStepAreReportedFromTheDenseOutput)
{
    // Steps of 0.25 over intervals of 0.1: the ends at 0.1, 0.2, 0.3 and 0.4 lie inside steps.
    Drive d = makeDrive(Ode::Decay, false, 0.1, 1, 0.5);
    // Caps each step at 0.25, so the method covers a request for 0.5 in two steps.
    d.method->maxStep = 0.25;
    // Lets steps run past interval ends, whose values are then interpolated instead of being
    // stepped to.
    d.model->forceStopCint = false;
    d.model->m_debugLevel = 1;
    EXPECT_EQ(d.integ(), INTEG_END);
    // In order of time: start, ends at 0.1 and 0.2, the step to 0.25, ends at 0.3 and 0.4, and the
    // final end at 0.5. The ends inside a step are reported before the step that contains them.
    EXPECT_EQ(reportedStatuses(d), (std::vector<int>{2, 4, 4, 3, 4, 4, 5}));
    expectTimes(reportedTimes(d), {0.0, 0.1, 0.2, 0.25, 0.3, 0.4, 0.5});
    for (const drivetest::Report& r : d.view->reports) {
        SCOPED_TRACE(r.time);
        EXPECT_NEAR(r.x0, std::exp(-r.time), 1e-15);
        const bool interpolated = r.status == IS_CINT;
        // The comparison works both ways: interpolated reports carry -1 for the three counters
        // because no step was made for them, and the remaining reports must not carry -1.
        EXPECT_EQ(r.jacobians == -1, interpolated);
        EXPECT_EQ(r.iterations == -1, interpolated);
        EXPECT_EQ(r.residues == -1, interpolated);
    }
    // Two steps only, to TSTOP; the interval ends did not stop them.
    expectTimes(d.method->targets, {0.5, 0.5});
    EXPECT_GT(d.method->interpolations, 0);
    EXPECT_EQ(d.model->TIME, 0.5);
    // Interpolating writes earlier states to the model for the view, so the state at the end of
    // the step has to be back in place afterwards.
    EXPECT_NEAR(d.model->dyn[0], std::exp(-0.5), 1e-15);
    // Every interval end counts as a period, the interpolated ones included.
    const std::vector<std::string> lines = capturedLogMessages();
    for (int k = 1; k <= 5; ++k)
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Integration period " + std::to_string(k)),
                  lines.end())
            << k;
}

TEST(IntegrationDrive, AStepThatPassesIntervalEndsEndsWithTimeAndStateAtItsEnd)
{
    Drive d = makeDrive(Ode::Decay, false, 0.1, 1, 1.0);
    d.method->maxStep = 0.25;
    d.model->forceStopCint = false;
    // One step of INTEG: the view has seen 0.1 and 0.2 in between.
    INTEG_solver& solver = *d.model->getSolver();
    // integrateStep is called directly here, so the flag is set and cleared by hand around the
    // call to make the model look as if INTEG were running.
    d.model->inInteg = true;
    EXPECT_EQ(solver.integrateStep(&d.code, &d.message), IS_STEP);
    d.model->inInteg = false;
    expectTimes(reportedTimes(d), {0.0, 0.1, 0.2, 0.25});
    EXPECT_EQ(d.model->TIME, 0.25);
    EXPECT_NEAR(d.model->dyn[0], std::exp(-0.25), 1e-15);
    // Holds the last interval end that was passed, not the end of the step at 0.25; the next end
    // to report follows from it.
    EXPECT_EQ(solver.lastPeriodEndTime, 0.2);
    // Inside INTEG_CINT the step stops at the interval end instead.
    Drive cint = makeDrive(Ode::Decay, false, 0.1, 1, 1.0);
    cint.method->maxStep = 0.25;
    // The step is asked for 0.1 although the method could go to 0.25, so the interval end is
    // reached by a real step and nothing is interpolated.
    EXPECT_EQ(cint.model->INTEG_CINT(&cint.code, &cint.message), IS_CINT);
    expectTimes(cint.method->targets, {0.1});
    EXPECT_EQ(cint.method->interpolations, 0);
}

// Runs the drive step by step and compares reports, requested targets and answers. In the first
// case the second step aims at 0.5, is cut back to the crossing at 0.37, and the next step asks
// for 0.5 again. In the second case the crossing is at the end of the step, so nothing is repeated
// and the next target is 0.75.
TEST(IntegrationDrive, StateEventsAreLocatedInsideTheStepAndExecuted)
{
    struct Case {
        const char* what;
        double cint;
        int nsteps;
        double threshold;
        std::vector<int> statuses;
        std::vector<double> times;
        std::vector<double> targets;
    };
    const Case cases[] = {
        // The event splits the second step; the next one still ends on the step grid.
        {"inside an interval", 1.0, 4, 0.37, {2, 3, 9, 9, 3, 3, 5},
         {0.0, 0.25, 0.37, 0.37, 0.5, 0.75, 1.0}, {0.25, 0.5, 0.5, 0.75, 1.0}},
        // At an interval end the second report and the step's answer are the interval end.
        {"at an interval end", 0.5, 2, 0.5, {2, 3, 9, 4, 3, 5},
         {0.0, 0.25, 0.5, 0.5, 0.75, 1.0}, {0.25, 0.5, 0.75, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drive d = makeDrive(Ode::Ramp, true, c.cint, c.nsteps, 1.0, {{7, 24, 0.0, 0, nullptr}}, 1);
        const double threshold = c.threshold;
        // The threshold is copied into the callback and the Drive is taken by reference, so the
        // value follows the state as the search moves it.
        d.model->valuesAt = [&d, threshold](double, std::size_t) {
            return d.model->dyn[0] - threshold;
        };
        std::vector<int> answers;
        INTEG_solver& solver = *d.model->getSolver();
        d.model->inInteg = true;
        // The limit keeps a drive that never reaches the end from hanging the test; seven or fewer
        // steps are enough here.
        for (int guard = 0; guard < 20; ++guard) {
            answers.push_back(solver.integrateStep(&d.code, &d.message));
            if (answers.back() == INTEG_END) break;
        }
        d.model->inInteg = false;
        EXPECT_EQ(reportedStatuses(d), c.statuses);
        expectTimes(reportedTimes(d), c.times);
        expectTimes(d.method->targets, c.targets);
        // The event shows up in two reports at the same time, but its action must run once.
        ASSERT_EQ(d.model->executed.size(), 1u);
        EXPECT_NEAR(d.model->executed[0].first, threshold, 1e-12);
        // The step's answer is the last status it reported.
        EXPECT_EQ(answers[1], c.statuses[3]);
    }
}

// The first crossing, at 0.1, has nothing to execute, so the search must carry on through the rest
// of the same step and stop at 0.25. Ending it at the first crossing would lose the second
// condition or report an event without an action.
TEST(IntegrationDrive, ACrossingThatFiresNothingLetsTheSearchGoOn)
{
    // x = t over one step of 0.5: "x >= 0.1" only takes part in crossing detection, the WHEN
    // "x >= 0.25" fires.
    Drive d = makeDrive(Ode::Ramp, false, 1.0, 1, 1.0,
                        {{0, 24, 0.0, 0, nullptr}, {7, 24, 0.0, 0, nullptr}}, 1);
    d.method->maxStep = 0.5;
    // The index tells which condition is being evaluated: the first gets the threshold 0.1, the
    // second 0.25.
    d.model->valuesAt = [&d](double, std::size_t i) {
        return d.model->dyn[0] - (i == 0 ? 0.1 : 0.25);
    };
    INTEG_solver& solver = *d.model->getSolver();
    d.model->inInteg = true;
    EXPECT_EQ(solver.integrateStep(&d.code, &d.message), IS_EVENT);
    d.model->inInteg = false;
    ASSERT_EQ(d.model->executed.size(), 1u);
    EXPECT_NEAR(d.model->executed[0].first, 0.25, 1e-12);
    // Time and state stay at the event, although the method had stepped on to 0.5.
    EXPECT_NEAR(d.model->TIME, 0.25, 1e-12);
    EXPECT_NEAR(d.model->dyn[0], 0.25, 1e-12);
}

// A time event is known in advance, so the step is aimed straight at 0.3, as the targets show,
// whereas a state event is found by stepping past it and searching back. The next step returns to
// the grid at 0.5.
TEST(IntegrationDrive, ATimeEventStopsTheStepAndCountsAsAnEvent)
{
    Drive d = makeDrive(Ode::Ramp, true, 1.0, 4, 1.0);
    double target = 0.0;
    // Assigns 7.0 to target when the time reaches 0.3.
    d.model->addTimedAssignR(0.0, &target, 7.0, 0.3, "te", nullptr);
    EXPECT_EQ(d.integ(), INTEG_END);
    EXPECT_EQ(reportedStatuses(d), (std::vector<int>{2, 3, 9, 9, 3, 3, 5}));
    expectTimes(reportedTimes(d), {0.0, 0.25, 0.3, 0.3, 0.5, 0.75, 1.0});
    expectTimes(d.method->targets, {0.25, 0.3, 0.5, 0.75, 1.0});
    EXPECT_EQ(target, 7.0);
}

// Start and end are both reported although no time passes, so views still receive a complete
// integration.
TEST(IntegrationDrive, TimeEqualToTstopEndsAtOnceWithoutAStep)
{
    Drive d = makeDrive(Ode::Decay, true, 0.1, 1, 0.0);
    EXPECT_EQ(d.integ(), INTEG_END);
    EXPECT_EQ(reportedStatuses(d), (std::vector<int>{2, 5}));
    EXPECT_TRUE(d.method->targets.empty());
    // The integration was begun and ended: one transient, solved.
    INTEG_solver& solver = *d.model->getSolver();
    EXPECT_EQ(solver.transientCount, 1);
    EXPECT_EQ(solver.statistics.transientSolved, 1);
}

// Each failure leaves a solver that integrates the next time.
TEST(IntegrationDrive, FailuresAndRefusals)
{
    struct Case {
        const char* what;
        std::function<void(Drive&)> setUp;
        // INTEG, or INTEG_STEP when set.
        bool lone;
        // What the call returns. It can differ from the outcome: a lone step that fails answers
        // INTEG_END, while CODE_STATUS is INTEG_NOK.
        t_statusIntegration answer;
        // The statement's code: the worst error of its run.
        int code;
        // Whether CODE_STATUS must be INTEG_NOK after the call.
        bool failed;
        // Whether the method was asked for at least one step, counting steps already made by
        // setUp.
        bool stepped;
        // Part of a message that must be among the model's results; left empty when no message is
        // checked.
        std::string text;
    };
    // Raises an error from inside the evaluation of the equations once the time is past 0.3. The
    // inInteg condition keeps evaluations made outside an integration from raising it. The
    // callback refers to the loop's own Drive, which outlives the calls that use it.
    const auto injectKillpoint = [](Drive& d) {
        d.model->insideFres = [&d]() {
            if (d.model->TIME > 0.3 && d.model->inInteg)
                d.model->topClass()->runErrReport(201, 0.25, 0.5, "injected");
        };
    };
    // The cases differ in how far they get. A bad CINT is replaced and the run completes with code
    // 218, a TSTOP before TIME is refused with 217, and a TIME past TSTOP by a mere 1e-12 counts
    // as already there, with code 1 and no step.
    const std::vector<Case> cases = {
        {"CINT 0", [](Drive& d) { d.model->CINT = 0.0; }, false, INTEG_END, 218, false, true,
         "Communication interval is not correct (CINT=0.000000), changed to a default value"},
        {"CINT beyond TSTOP", [](Drive& d) { d.model->CINT = 5.0; }, false, INTEG_END, 218, false,
         true,
         "Communication interval is not correct (CINT=5.000000), changed to a default value"},
        {"TSTOP before TIME", [](Drive& d) { d.model->TIME = 2.0; }, false, INTEG_NOK, 217, true,
         false, "Initial and final integration times are not correct (TSTART=2.000000, TSTOP=1.000000)"},
        {"TSTOP moved before TIME between steps",
         [](Drive& d) {
             // Makes a good step to 0.25 first, so that TSTOP then moves behind the current time.
             // This step stays in the list of targets, which is why the case expects stepped to be
             // true.
             d.step();
             d.model->TSTOP = 0.1;
         },
         true, INTEG_END, 217, true, true,
         "Initial and final integration times are not correct (TSTART=0.250000, TSTOP=0.100000)"},
        {"TSTOP before TIME by less than the drive's tolerance", [](Drive& d) { d.model->TIME = 1.0 + 1e-12; },
         false, INTEG_END, 1, false, false, ""},
        {"a kill point inside a step of INTEG", injectKillpoint, false, INTEG_NOK, 201, true, true,
         "injected"},
        {"a kill point inside a lone INTEG_STEP",
         [&](Drive& d) {
             injectKillpoint(d);
             // Stretches the single step to 1.0. With the interval of 0.25 a lone step would end
             // before 0.3 and the injected error would not be reached.
             d.model->CINT = 1.0;
         },
         true, INTEG_END, 201, true, true, "injected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drive d = makeDrive(Ode::Decay, true, 0.25, 1, 1.0);
        c.setUp(d);
        capturedScreen().clear();
        const t_statusIntegration answer = c.lone ? d.step() : d.integ();
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(d.code, c.code);
        EXPECT_EQ(!d.method->targets.empty(), c.stepped);
        if (!c.text.empty()) {
            bool found = false;
            // Searches the whole list, since the expected message need not be the last one
            // recorded.
            for (const auto& result : d.model->results)
                found = found || result.message.find(c.text) != std::string::npos;
            EXPECT_TRUE(found);
        }
        EXPECT_EQ(d.model->CODE_STATUS == INTEG_NOK, c.failed);
        // Reusable: from the start again, without the fault.
        d.model->insideFres = nullptr;
        // Time, limits and state go back to the start by hand, because a failed or finished run
        // leaves them where it stopped. The targets are cleared so that the last one checked below
        // comes from the second run.
        d.model->TIME = 0.0;
        d.model->TSTOP = 1.0;
        d.model->CINT = 0.25;
        d.model->dyn[0] = 1.0;
        d.method->targets.clear();
        EXPECT_EQ(d.integ(), INTEG_END);
        // A code of 1 shows that the error of the earlier run is not carried over.
        EXPECT_EQ(d.code, 1);
        EXPECT_EQ(d.model->TIME, 1.0);
        EXPECT_NEAR(d.model->dyn[0], std::exp(-1.0), 1e-15);
        EXPECT_EQ(d.method->targets.back(), 1.0);
    }
}

// After one step the continuation picks up at 0.25 and runs to TSTOP. If TIME is moved in between,
// the stored state of the integration no longer fits, so no step is taken and a message says why.
TEST(IntegrationDrive, ContinueGoesOnFromTheLastStepButNotAfterTimeWasMoved)
{
    Drive d = makeDrive(Ode::Decay, true, 0.5, 2, 1.0);
    d.model->m_debugLevel = 1;
    EXPECT_EQ(d.step(), IS_STEP);
    // The same method object and bookkeeping: the next step starts at 0.25.
    EXPECT_EQ(d.model->INTEG_CONTINUE(&d.code, &d.message), INTEG_END);
    // The first start belongs to the lone step and the other three to the continuation; a restart
    // would show 0.0 twice.
    expectTimes(d.method->starts, {0.0, 0.25, 0.5, 0.75});
    EXPECT_EQ(d.model->TIME, 1.0);
    // Two integrations: the one INTEG_STEP began and the one INTEG_CONTINUE framed.
    EXPECT_EQ(d.model->getSolver()->transientCount, 2);

    Drive moved = makeDrive(Ode::Decay, true, 0.5, 2, 1.0);
    moved.model->m_debugLevel = 1;
    EXPECT_EQ(moved.step(), IS_STEP);
    // The last step ended at 0.25, so this differs from the time the solver remembers.
    moved.model->TIME = 0.125;
    capturedScreen().clear();
    // The refusal still answers INTEG_END, so the answer alone does not tell that nothing was
    // integrated; the single target and the message do.
    EXPECT_EQ(moved.model->INTEG_CONTINUE(&moved.code, &moved.message), INTEG_END);
    EXPECT_EQ(moved.method->targets.size(), 1u);
    const std::vector<std::string> lines = capturedLogMessages();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Cannot continue integration (TIME has changed from last integration time)"),
              lines.end());
}

TEST(IntegrationDrive, AnIndexWithoutAMethodTakesNoStepAndFails)
{
    struct Case {
        int imethod;
        const char* text;
    };
    for (const Case& c : {Case{4, "Integration method LSODA (IMETHOD=4) is not available"},
                          Case{5, "Integration method LSODA_SPARSE (IMETHOD=5) is not available"}}) {
        const int imethod = c.imethod;
        SCOPED_TRACE(imethod);
        // Builds the model directly, since makeDrive would install a method in place of the real
        // choice by index.
        OdeModel model(1, [](double, const double* x, double* v) { v[0] = -x[0]; }, {1.0});
        model.IMETHOD = imethod;
        // The result is not needed; the call brings the solver into being before CINT and TSTOP
        // are given their values.
        model.getSolver();
        model.CINT = 0.1;
        model.TSTOP = 1.0;
        int code = -1;
        std::string message;
        try {
            model.INTEG(&code, &message);
            // Reached when INTEG returns normally, which is a failure here because the error has
            // to arrive as an exception.
            ADD_FAILURE() << "no error";
        } catch (const ERROR_INFO& e) {
            EXPECT_EQ(e.errorCode(), 244);
            EXPECT_NE(e.msg().find(c.text), std::string::npos) << e.msg();
        }
        // The refusal must come before time is advanced, yet the transient is counted as failed.
        EXPECT_EQ(model.TIME, 0.0);
        EXPECT_EQ(model.CODE_STATUS, INTEG_NOK);
        EXPECT_EQ(model.getSolver()->statistics.transientFailed, 1);

        // The solver stays usable: with DASSL the same transient runs to its end.
        model.IMETHOD = 1;
        EXPECT_EQ(model.INTEG(&code, &message), INTEG_END) << message;
        EXPECT_EQ(model.TIME, 1.0);
        // The tolerance is wider than in the other tests because DASSL computes an approximation,
        // not the closed form.
        EXPECT_NEAR(model.dyn[0], std::exp(-1.0), 1e-4);
    }
}

// Puts a counting method in the slot of each index and asks the solver for a reset. Indices 1, 18,
// 20 and 25 must pass it on; 3, 6, 13 and 26 must not.
TEST(IntegrationDrive, MethodHistoryIsDroppedOnlyForTheMethodsThatKeepOne)
{
    // The reset is the base's (nothing) for the closed-form method, so only the choice by index
    // is visible: a method that keeps a history is reset, the others are not asked.
    class CountingMethod : public ExactMethod {
    public:
        using ExactMethod::ExactMethod;
        void reset() override { ++resets; }
        int resets = 0;
    };
    for (const int imethod : {1, 3, 6, 13, 18, 20, 25, 26}) {
        SCOPED_TRACE(imethod);
        OdeModel model(1, [](double, const double*, double* v) { v[0] = 0.0; }, {0.0});
        INTEG_solver& solver = *model.getSolver();
        auto* method = new CountingMethod(&model, &solver, [](double, double*) {}, true);
        // The old entry is deleted before its slot is overwritten, or it would leak.
        delete (*solver.methodsByIndex)[imethod];
        (*solver.methodsByIndex)[imethod] = method;
        // The current method is replaced as well, since it might still point to the object just
        // deleted.
        solver.currentMethod = method;
        // Besides the slot, this is what changes from round to round, so the choice to reset rests
        // on the index last used and not on the model's IMETHOD.
        solver.lastImethod = imethod;
        solver.resetMethod();
        const bool keepsHistory = imethod == 1 || imethod == 18 || imethod == 20 || imethod == 25;
        EXPECT_EQ(method->resets, keepsHistory ? 1 : 0);
    }
}

// Runs a transient once to its end and once into an injected error, and expects a complete section
// both times: a begin line, a footer with the matching status, a page of its own and a link to it.
TEST(IntegrationDrive, IntegrationLogSectionAndPages)
{
    struct Case {
        const char* what;
        bool fail;
        const char* status;
    };
    const Case cases[] = {{"a normal end", false, "OK"}, {"a failed step", true, "NOK"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        Drive d = makeDrive(Ode::Decay, true, 0.1, 1, 3.0);
        d.model->manager()->errors_setLogIsActive(true, dir.path());
        d.model->manager()->errors_setDestinationPath(dir.path().c_str());
        d.model->setLogProgramme(true);
        d.model->m_debugLevel = 1;
        if (c.fail) {
            // The error is raised after about ten steps of 0.1, so the section is already open and
            // must be closed by the failure path.
            d.model->insideFres = [&d]() {
                if (d.model->TIME > 1.0 && d.model->inInteg)
                    d.model->topClass()->runErrReport(201, 1.0, 1.1, "injected");
            };
        }
        capturedScreen().clear();
        d.integ();
        const std::vector<std::string> lines = capturedScreenLines();
        const std::string begin = "Begin transient-1 (TIME: 0, TSTOP: 3, CINT: 0.1, Method: RK4)";
        const auto at = std::find(lines.begin(), lines.end(), begin);
        ASSERT_NE(at, lines.end());
        // Needed before looking at the line above, as there is none before the first.
        ASSERT_NE(at, lines.begin());
        EXPECT_EQ(*(at - 1), std::string(begin.size(), '='));
        const auto end = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("End of transient-1 (", 0) == 0;
        });
        ASSERT_NE(end, lines.end());
        // The run time differs between runs, so it is replaced by a fixed letter before the footer
        // is compared. The pattern ends at the first "s", the unit after the number.
        const std::string footer = std::regex_replace(*end, std::regex("Runtime: [^s]*s"), "Runtime: Ts");
        EXPECT_EQ(footer.rfind(std::string("End of transient-1 (Status: ") + c.status +
                                   ", Runtime: Ts, Jacob.: ",
                               0),
                  0u)
            << footer;
        EXPECT_EQ(end->find("Iter."), std::string::npos);
        ASSERT_NE(end + 1, lines.end());
        // The rule under the footer is as long as the original line and not the one with the
        // replaced run time, whose length may differ.
        EXPECT_EQ(*(end + 1), std::string(end->size(), '='));

        // The log is closed before the files are read, so that their closing parts have been
        // written.
        d.model->manager()->errors_close();
        const std::string log = testsupport::readFile(dir.path() + "/simulation.log.html");
        EXPECT_NE(log.find("<div data-role=\"collapsible\">\n<h1>transient-1 (TIME: 0, TSTOP: 3, "
                           "CINT: 0.1, Method: RK4)</h1>"),
                  std::string::npos);
        EXPECT_NE(log.find("href=\"./log/simulation_transient-1.log.html\">More details</a>"),
                  std::string::npos);
        const std::string page = dir.path() + "/log/simulation_transient-1.log.html";
        EXPECT_NE(testsupport::readFile(page).find("<a name=\"transient-1\"></a>"), std::string::npos);
        if (testsupport::haveProgram("xmllint")) {
            // Both files have to be well formed on their own, the main log and the separate page.
            for (const std::string& file : {dir.path() + "/simulation.log.html", page}) {
                const testsupport::CommandResult r = testsupport::runCommand(
                    "xmllint --html --noout " + testsupport::shellQuote(file) + " 2>&1");
                EXPECT_EQ(r.exitCode, 0) << file << "\n" << r.output;
            }
        }
    }
}

// The second run continues from the time the first one reached, without a reset, and takes the
// next number. Both stay in the list of calculations.
TEST(IntegrationDrive, IntegrationsAreNumberedAcrossTheRun)
{
    Drive d = makeDrive(Ode::Decay, true, 0.5, 1, 1.0);
    d.model->m_debugLevel = 1;
    EXPECT_EQ(d.integ(), INTEG_END);
    d.model->TSTOP = 2.0;
    EXPECT_EQ(d.integ(), INTEG_END);
    const std::vector<std::string> lines = capturedScreenLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Begin transient-2 (TIME: 1, TSTOP: 2, CINT: 0.5, Method: RK4)"),
              lines.end());
    INTEG_solver& solver = *d.model->getSolver();
    ASSERT_EQ(solver.calculations.size(), 2u);
    EXPECT_EQ(solver.calculations[1].identifier, "transient-2");
    EXPECT_EQ(solver.calculations[1].kind, "transient");
    EXPECT_TRUE(solver.calculations[1].solved);
}

// The assignments are added in reverse order of time, so that finding "second" (0.5) before
// "first" (0.75) shows a listing sorted by time and not by insertion.
TEST(IntegrationDrive, PendingTimeEventsAreListedAndCleared)
{
    Drive d = makeDrive(Ode::Decay, true, 0.5, 1, 1.0);
    double a = 0.0;
    double b = 0.0;
    d.model->addTimedAssignR(0.0, &a, 1.0, 0.75, "first", nullptr);
    d.model->addTimedAssignR(0.0, &b, 2.0, 0.5, "second", nullptr);
    INTEG_solver& solver = *d.model->getSolver();
    std::string text = "old";
    // The function returns the very string it was given, and the old content is replaced rather
    // than extended.
    EXPECT_EQ(&solver.getTimeEvents(text), &text);
    EXPECT_EQ(text, solver.timedAssigns->getEvents(&solver));
    EXPECT_NE(text.find("second"), std::string::npos);
    EXPECT_LT(text.find("second"), text.find("first"));
    solver.clearTimeEvents();
    // The largest double means that no event is pending, so a search for the nearest stop can
    // compare with it without a special case.
    EXPECT_EQ(d.model->nextTimedAssign(), std::numeric_limits<double>::max());
    EXPECT_EQ(solver.getTimeEvents(text), "");
    // Nothing runs any more.
    EXPECT_EQ(d.integ(), INTEG_END);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 0.0);
}

// Saved values are taken over when their number matches the two root functions. Reading them back
// hands them out once and clears the flag, so they stand in for a single evaluation.
TEST(IntegrationDrive, SavedZeroCrossingValuesReplaceTheFirstEvaluation)
{
    // Two root functions (one ">= 0" condition).
    Drive d = makeDrive(Ode::Ramp, true, 1.0, 4, 1.0, {{7, 24, 0.0, 0, nullptr}}, 1);
    d.model->valuesAt = [&d](double, std::size_t) { return d.model->dyn[0] - 0.6; };
    INTEG_solver& solver = *d.model->getSolver();
    std::vector<double> values;
    solver.getPreviousRootValues(values);
    EXPECT_EQ(values.size(), 2u);
    // Three values do not fit two functions, so they are ignored and the flag stays down.
    solver.setPreviousRootValues({1.0, 2.0, 3.0});
    EXPECT_FALSE(solver.rootValuesRestored);
    solver.setPreviousRootValues({-7.0, -8.0});
    EXPECT_TRUE(solver.rootValuesRestored);
    solver.getPreviousRootValues(values);
    EXPECT_EQ(values, (std::vector<double>{-7.0, -8.0}));
    EXPECT_FALSE(solver.rootValuesRestored);
}

TEST(IntegrationDrive, StateSymbolsAreBoundToTheModelsVectors)
{
    OdeModel model(1, [](double, const double*, double* v) { v[0] = 0.0; }, {0.0});
    // Without a symbol table there is nothing to bind.
    EXPECT_FALSE(model.getSolver()->bindStatesToIntegrator());
    // The solver reads the flag from the model, so a change made after the solver exists is seen
    // at once.
    model.perturbedVariableFlag = true;
    EXPECT_TRUE(model.getSolver()->perturbedVariableFlag());
}
