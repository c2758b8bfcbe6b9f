// Transients through the drive with the runtime's own methods: the values and statuses of RK4
// on x' = -x, the experiment statements of the transient family, the change of method between
// statements, bad numbers met by a step and the pacing against the wall clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/ERROR_INFO.h"
#include "drive_model.h"
#include "integrators/INTEG_method.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

using drivetest::OdeModel;
using drivetest::RecordingView;
using testsupport::capturedLogMessages;

namespace {

// x' = -x from 1 with the method of `imethod`; the solver is set up, a recording view attached.
struct Decay {
    std::unique_ptr<OdeModel> model;
    RecordingView* view = nullptr;
    // Starts at -1, so the 1 that the tests expect after a successful statement must have been
    // written by the statement itself.
    int code = -1;
    std::string message;

    // The step used by the fixed-step runs is cint / nsteps: with 1.0 and 4 it is 0.25, so tstop
    // 3.0 is reached after 12 steps.
    Decay(int imethod, double cint, int nsteps, double tstop)
        : model(std::make_unique<OdeModel>(
              1, [](double, const double* x, double* v) { v[0] = -x[0]; }, std::vector<double>{1.0}))
    {
        model->IMETHOD = imethod;
        INTEG_solver* solver = model->getSolver();
        view = new RecordingView(solver, model.get());
        model->dyn[0] = 1.0;
        model->CINT = cint;
        model->NSTEPS = nsteps;
        model->TSTOP = tstop;
        // Intermediate steps are reported too, not just communication times; the status sequences
        // and times checked through the view rely on this.
        model->REPORT_MODE = IS_STEP;
    }
};

// One RK4 step of x' = -x: x times the Taylor polynomial of exp(-h) to degree 4.
double rk4Factor(double h)
{
    // For h = 0.25 this gives about 0.7788086 against exp(-0.25) = 0.7788008. The tests compare
    // with this factor rather than the exponential, so they can demand agreement to 1e-14 whatever
    // the method's truncation error.
    return 1.0 - h + h * h / 2.0 - h * h * h / 6.0 + h * h * h * h / 24.0;
}

// Compares whole messages as capturedLogMessages returns them; a message that merely contains the
// text is not counted.
std::size_t countLines(const std::string& text)
{
    const std::vector<std::string> lines = capturedLogMessages();
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), text));
}

}  // namespace

TEST(Transient, RungeKuttaStepsOfTheDecayAndTheirStatuses)
{
    Decay d(3, 1.0, 4, 3.0);
    EXPECT_EQ(d.model->INTEG(&d.code, &d.message), INTEG_END);
    // Thirteen reports: the initial one (2), then the 12 steps. A step that lands on a
    // communication time is reported once, as 4 instead of 3, and the one that lands on TSTOP as 5
    // instead of 4.
    EXPECT_EQ(d.view->statuses(), (std::vector<int>{2, 3, 3, 3, 4, 3, 3, 3, 4, 3, 3, 3, 5}));
    const double g = rk4Factor(0.25);
    for (std::size_t j = 0; j < d.view->reports.size(); ++j) {
        SCOPED_TRACE(j);
        // Report j comes after j steps, so report 4 must hold time 1.0 and the fourth power of the
        // factor. Report 0 is the untouched initial state, time 0 and x = 1.
        EXPECT_NEAR(d.view->reports[j].time, 0.25 * static_cast<double>(j), 1e-14);
        EXPECT_NEAR(d.view->reports[j].x0, std::pow(g, static_cast<double>(j)), 1e-14);
    }
    EXPECT_EQ(d.code, 1);
}

TEST(Transient, TheStatementsWithARealMethod)
{
    const double g = rk4Factor(0.25);
    struct Case {
        const char* what;
        std::function<t_statusIntegration(INTEG_simula&, int*, std::string*)> statement;
        t_statusIntegration answer;
        double time;
        // Steps of 0.25 taken (negative: of 0.125).
        int steps;
    };
    // All cases start with CINT 1.0, NSTEPS 4 and TSTOP 2.0. Statements that run to TSTOP
    // therefore take 2.0 / 0.25 = 8 steps and answer INTEG_END, while those that return at the
    // first communication time take 4 and answer IS_CINT.
    const std::vector<Case> cases = {
        {"INTEG", [](INTEG_simula& m, int* c, std::string* t) { return m.INTEG(c, t); }, INTEG_END,
         2.0, 8},
        // CINT 0.5 with NSTEPS 4: eight steps of 0.125.
        {"INTEG_TO", [](INTEG_simula& m, int* c, std::string* t) { return m.INTEG_TO(1.0, 0.5, c, t); },
         INTEG_END, 1.0, -8},
        {"INTEG_CINT", [](INTEG_simula& m, int* c, std::string* t) { return m.INTEG_CINT(c, t); },
         IS_CINT, 1.0, 4},
        {"INTEG_CINT_EVENT",
         [](INTEG_simula& m, int* c, std::string* t) { return m.INTEG_CINT_EVENT(c, t); }, IS_CINT,
         1.0, 4},
        {"INTEG_STEP", [](INTEG_simula& m, int* c, std::string* t) { return m.INTEG_STEP(c, t); },
         IS_STEP, 0.25, 1},
        {"INTEG_STEP then INTEG_CONTINUE",
         [](INTEG_simula& m, int* c, std::string* t) {
             // The answer of this first step is dropped; only that of INTEG_CONTINUE is compared.
             // It goes on from 0.25 with the 7 steps left, so the total is again 8.
             m.INTEG_STEP(c, t);
             return m.INTEG_CONTINUE(c, t);
         },
         INTEG_END, 2.0, 8},
        {"INTEG_SILENT", [](INTEG_simula& m, int* c, std::string* t) { return m.INTEG_SILENT(c, t); },
         INTEG_END, 2.0, 8},
        {"INTEG_SAFE", [](INTEG_simula& m, int* c, std::string* t) { return m.INTEG_SAFE(c, t); },
         INTEG_END, 2.0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new model for each statement, so every case starts from time 0 and x = 1 and the
        // expected step counts do not depend on the order of the table.
        Decay d(3, 1.0, 4, 2.0);
        EXPECT_EQ(c.statement(*d.model, &d.code, &d.message), c.answer);
        EXPECT_EQ(d.code, 1);
        EXPECT_NEAR(d.model->TIME, c.time, 1e-14);
        // The sign of steps only selects the step size; its absolute value is the exponent. For
        // INTEG_TO, -8 means rk4Factor(0.125) to the power 8.
        const double factor = c.steps < 0 ? rk4Factor(0.125) : g;
        EXPECT_NEAR(d.model->dyn[0], std::pow(factor, std::abs(c.steps)), 1e-14);
        // Both flags must be down again once the statement returns, including after INTEG_SILENT.
        EXPECT_FALSE(d.model->silentMode());
        EXPECT_FALSE(d.model->inInteg);
    }
}

TEST(Transient, EulerAndTheEmbeddedMethodOnTheDecay)
{
    // Euler: (1 - h) per step; RK45 within its tolerances of exp(-t).
    Decay euler(13, 1.0, 4, 2.0);
    EXPECT_EQ(euler.model->INTEG(&euler.code, &euler.message), INTEG_END);
    // Eight steps of 0.25 give 0.75^8, about 0.1001, far from exp(-2), about 0.1353. The check is
    // against Euler's own recurrence, not the exact solution.
    EXPECT_NEAR(euler.model->dyn[0], std::pow(0.75, 8), 1e-14);
    Decay rk45(20, 0.1, 1, 2.0);
    rk45.model->REL_ERROR = 1e-10;
    rk45.model->ABS_ERROR = 1e-10;
    EXPECT_EQ(rk45.model->INTEG(&rk45.code, &rk45.message), INTEG_END);
    EXPECT_NEAR(rk45.model->dyn[0], std::exp(-2.0), 1e-8);
    // Every communication time reported, at the exact times.
    std::vector<double> ends;
    // Reports of intermediate steps are left out. The last communication time coincides with TSTOP
    // and carries INTEG_END, so both statuses are needed to reach 2.0 / 0.1 = 20 entries.
    for (const drivetest::Report& r : rk45.view->reports)
        if (r.status == IS_CINT || r.status == INTEG_END) ends.push_back(r.time);
    // Stops the test on a wrong count, since the loop below pairs entry k with time 0.1 * (k + 1).
    ASSERT_EQ(ends.size(), 20u);
    for (std::size_t k = 0; k < ends.size(); ++k)
        EXPECT_NEAR(ends[k], 0.1 * static_cast<double>(k + 1), 1e-12) << k;
}

TEST(Transient, ChangingTheMethodBetweenStatementsMakesANewObject)
{
    Decay d(3, 1.0, 4, 1.0);
    d.model->m_debugLevel = 1;
    INTEG_solver& solver = *d.model->getSolver();
    EXPECT_EQ(d.model->INTEG_STEP(&d.code, &d.message), IS_STEP);
    // Kept to check later that the switch to Euler leaves this object registered under index 3.
    INTEG_method* rk4 = solver.currentMethod;
    ASSERT_NE(rk4, nullptr);
    d.model->IMETHOD = 13;
    capturedScreen().clear();
    EXPECT_EQ(d.model->INTEG_STEP(&d.code, &d.message), IS_STEP);
    EXPECT_EQ(solver.currentMethod->name, "EULER");
    EXPECT_EQ(countLines("Integration method (IMETHOD) changed to: EULER"), 1u);
    EXPECT_EQ((*solver.methodsByIndex)[3], rk4);
    // Back to RK4: yet another object for it.
    d.model->IMETHOD = 3;
    // The screen is not cleared before this step; the two change messages name different methods,
    // so each can still be counted once.
    EXPECT_EQ(d.model->INTEG_STEP(&d.code, &d.message), IS_STEP);
    EXPECT_EQ(solver.currentMethod->methodIndex, 3);
    EXPECT_EQ(countLines("Integration method (IMETHOD) changed to: RK4 (Runge-Kutta-order-4)"), 1u);
}

TEST(Transient, ABadNumberMetByAStepIsReportedUnderItsSeverity)
{
    struct Case {
        int action;
        const char* banner;
        bool stops;
    };
    // The word in the banner does not follow the name of the action: SEV_WARNING shows as ERROR,
    // and both SEV_ERROR and SEV_KILLPOINT show as KILLPOINT. Only the last one ends the run.
    const Case cases[] = {
        {SEV_WARNING, "***  ERROR level 2 (code RUV:7:979:01:98)  ***", false},
        {SEV_ERROR, "***  KILLPOINT level 2 (code RUV:8:979:01:98)  ***", false},
        {SEV_KILLPOINT, "***  KILLPOINT level 2 (code RUV:9:979:01:98)  ***", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        OdeModel model(
            1, [](double t, const double* x, double* v) {
                // The strict comparison keeps the derivative finite at exactly t = 0.5, so the
                // first bad time expected is 0.75, the next communication time.
                v[0] = t > 0.5 ? std::numeric_limits<double>::quiet_NaN() : -x[0];
            },
            {1.0});
        model.IMETHOD = 13;
        model.getSolver();
        model.nanInfAction = c.action;
        model.CINT = 0.25;
        model.TSTOP = 1.0;
        model.m_debugLevel = 1;
        capturedScreen().clear();
        int code = -1;
        std::string message;
        const t_statusIntegration answer = model.INTEG(&code, &message);
        EXPECT_NE(capturedScreen().find(c.banner), std::string::npos) << capturedScreen();
        // The message is searched in two pieces, before and after the variable name, so the test
        // does not depend on how that variable is called.
        EXPECT_NE(capturedScreen().find("Detected a bad number (eg NaN) (variable name: \""),
                  std::string::npos);
        EXPECT_NE(capturedScreen().find("\") at time 0.75"), std::string::npos);
        // The code is 979 even when the run goes on to TSTOP and answers INTEG_END; the answer and
        // the final time tell whether it stopped.
        EXPECT_EQ(code, 979);
        EXPECT_EQ(answer, c.stops ? INTEG_NOK : INTEG_END);
        EXPECT_EQ(model.TIME, c.stops ? 0.75 : 1.0);
    }
}

TEST(Transient, FollowingRealTime)
{
    {
        SCOPED_TRACE("a run of 0.5 s paced at factor 1");
        Decay d(13, 0.1, 1, 0.5);
        d.model->FOLLOW_RT = true;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(d.model->INTEG(&d.code, &d.message), INTEG_END);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Only a lower bound: pacing must not finish early, but a loaded machine may take longer.
        EXPECT_GE(seconds, 0.5);
    }
    {
        SCOPED_TRACE("a negative factor: one text, paced at 1");
        Decay d(13, 0.1, 1, 0.2);
        d.model->FOLLOW_RT = true;
        d.model->FOLLOW_RT_FACTOR = -2.0;
        d.model->m_debugLevel = 1;
        capturedScreen().clear();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(d.model->INTEG(&d.code, &d.message), INTEG_END);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_GE(seconds, 0.2);
        // The reset is written back to the model's own variable, and the message appears once
        // although the run takes two steps.
        EXPECT_EQ(d.model->FOLLOW_RT_FACTOR, 1.0);
        EXPECT_EQ(countLines("ERROR, the variable FOLLOW_RT_FACTOR (value=-2) cannot be negative. "
                             "Resetting to 1.0"),
                  1u);
    }
    {
        SCOPED_TRACE("a model slower than real time for a while");
        Decay d(13, 0.05, 1, 0.5);
        d.model->FOLLOW_RT = true;
        d.model->m_debugLevel = 1;
        // The steps up to 0.1 take 0.15 s each, the later ones nothing.
        d.model->insideFres = [&d]() {
            // Evaluations outside an integration statement and those at time 0 are not delayed.
            // The 1e-9 keeps the step to 0.1 included if the summed time lands slightly above it.
            if (d.model->inInteg && d.model->TIME > 0.0 && d.model->TIME <= 0.1 + 1e-9)
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
        };
        capturedScreen().clear();
        EXPECT_EQ(d.model->INTEG(&d.code, &d.message), INTEG_END);
        // After two delayed steps about 0.3 s have passed for 0.1 s simulated, a lag of some 0.2 s
        // that the remaining 0.4 s can absorb. Losing and regaining real time are each logged
        // once, not at every late step.
        EXPECT_EQ(countLines("Cannot reach real time"), 1u);
        EXPECT_EQ(countLines("Real time reached again"), 1u);
    }
}
