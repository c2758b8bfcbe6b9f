// The views that record nothing to files: the plot views and their STOP checks, the delay lines
// against numpy.interp on a recorded sine, their resets, and the report manager's factories.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "MVC/INTEG_interfaceComm.h"
#include "MVC/MVC_symbol_info.h"
#include "plant_model.h"
#include "report_model.h"
#include "reports/RPT_delay.h"
#include "reports/RPT_manager.h"
#include "reports/RPT_plot.h"
#include "reports/RPT_stationary.h"
#include "reports/RPT_table.h"
#include "reports/RPT_tableDeck.h"
#include "screen_capture.h"
#include "test_support.h"

using reporttest::NoVersionBlock;
using reporttest::ReportModel;
using testsupport::TempDir;

namespace {

// The host's STOP button: pressed or not, with the number of times it was asked.
class StopButton : public INTEG_interfaceComm {
public:
    int stopPressedAtStart(int) override { return pressedAtStart ? 1 : 0; }
    int stopPressed(INTEG_calculation_stamp*) override
    {
        ++asked;
        return pressed ? 1 : 0;
    }
    int bodyEnded(int) override
    {
        ++ended;
        return 0;
    }
    void install(INTEG_topClass& model) { model.commSetFunctor(static_cast<void*>(static_cast<INTEG_interfaceComm*>(this))); }

    bool pressed = false;
    bool pressedAtStart = false;
    int asked = 0;
    int ended = 0;
};

bool s_refreshAnswer = false;
int s_refreshCalls = 0;
bool refresh()
{
    ++s_refreshCalls;
    return s_refreshAnswer;
}

INTEG_calculation_stamp stampOf(const char* kind, bool forced = false)
{
    INTEG_calculation_stamp stamp;
    stamp.kind = kind;
    stamp.forcedReport = forced;
    return stamp;
}

// Whether the update raised the STOP error: its flag and message checked.
bool raisesStop(MVC_view& view, INTEG_calculation_stamp stamp)
{
    try {
        view.update(0.0, &stamp);
    } catch (const ERROR_INFO& error) {
        EXPECT_TRUE(error.isStop());
        EXPECT_EQ(error.msg(), "Button STOP activated");
        return true;
    }
    return false;
}

}  // namespace

TEST(PlotView, ProgrammaticViewStopsWhenTheRefreshAnswersTrue)
{
    ReportModel model;
    INTEG_solver& solver = model.solver();
    auto* view = new RPT_plot(&solver, "#PROGRAMATIC", "");
    EXPECT_FALSE(raisesStop(*view, stampOf("steady")));  // no refresh function
    model.commSetRefreshFunction(&refresh);
    s_refreshCalls = 0;
    s_refreshAnswer = false;
    EXPECT_FALSE(raisesStop(*view, stampOf("steady")));
    EXPECT_EQ(s_refreshCalls, 1);
    s_refreshAnswer = true;
    EXPECT_TRUE(raisesStop(*view, stampOf("alg-internal")));
    EXPECT_EQ(s_refreshCalls, 2);
    // Internal steady calculations and stamps that carry a stop already are left alone.
    EXPECT_FALSE(raisesStop(*view, stampOf("steady-internal")));
    INTEG_calculation_stamp stopped = stampOf("steady");
    stopped.result = ERROR_INFO(true, "stopped before");
    EXPECT_FALSE(raisesStop(*view, stopped));
    EXPECT_EQ(s_refreshCalls, 2);
    // Another name does nothing.
    auto* other = new RPT_plot(&solver, "plot1", "x");
    EXPECT_FALSE(raisesStop(*other, stampOf("steady")));
    EXPECT_EQ(s_refreshCalls, 2);
}

TEST(PlotView, MonitorAsksTheHostButNotForAlgebraicBoxesUnlessForced)
{
    ReportModel model;
    INTEG_solver& solver = model.solver();
    StopButton button;
    button.install(model);
    auto* view = new RPT_plot(&solver, "#MONITOR", "");
    struct Case {
        const char* kind;
        bool forced;
        int asked;
    };
    const Case cases[] = {
        {"steady", false, 1}, {"transient", false, 1}, {"alg-internal", false, 0},
        {"alg-internal", true, 1}, {"steady-internal", false, 0}, {"steady-internal", true, 0},
    };
    for (bool pressed : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.kind) + (c.forced ? " forced" : "") + (pressed ? " pressed" : ""));
            button.pressed = pressed;
            button.asked = 0;
            EXPECT_EQ(raisesStop(*view, stampOf(c.kind, c.forced)), pressed && c.asked == 1);
            EXPECT_EQ(button.asked, c.asked);
        }
    }
}

TEST(PlotView, FactoryAndStatement)
{
    ReportModel model;
    INTEG_solver& solver = model.solver();
    EXPECT_EQ(createPlotView("RPT_plo", &solver, "p", ""), nullptr);
    MVC_view* view = createPlotView("RPT_plot", &solver, "p", "x");
    ASSERT_NE(dynamic_cast<RPT_plot*>(view), nullptr);
    ASSERT_NE(view->variables(), nullptr);
    EXPECT_EQ(view->variables()->size(), 1u);
    // The statement keeps the first view of a name.
    model.PLOT("p", "x y");
    EXPECT_EQ(solver.findView("p"), view);
    model.PLOT("q", "x y");
    ASSERT_NE(dynamic_cast<RPT_plot*>(solver.findView("q")), nullptr);
    EXPECT_EQ(solver.findView("q")->variables()->size(), 2u);
}

// A sine recorded every 0.01 over [0, 10], asked at 1,000 random (t, d) against numpy.interp on
// the recorded points (which holds the first value before them, as the line does).
TEST(DelayLine, RandomQueriesEqualNumpyInterp)
{
    ReportModel model;
    INTEG_solver& solver = model.solver();
    MVC_symbol_info* x = solver.findSymbol("x");
    RPT_delay line(&solver, x, "x_DELAYED_");
    std::ostringstream samples;
    samples.precision(17);
    for (int k = 0; k <= 1000; ++k) {
        const double t = k * 0.01;
        *static_cast<double*>(x->valueAddress()) = std::sin(t);
        INTEG_calculation_stamp stamp;
        stamp.result.m_status = k == 0 ? 2 : 3;
        line.update(t, &stamp);
        samples << t << ' ' << std::sin(t) << '\n';
    }
    ASSERT_EQ(line.history().size(), 1001u);

    std::mt19937 random(7);
    std::uniform_real_distribution<double> times(0.0, 10.0);
    std::uniform_real_distribution<double> delays(1e-6, 11.0);
    std::ostringstream queries;
    queries.precision(17);
    std::vector<double> answers;
    for (int i = 0; i < 1000; ++i) {
        const double t = times(random);
        const double d = delays(random);
        answers.push_back(line.delayedValue(t, d, std::sin(t)));
        queries << t - d << '\n';
    }
    TempDir folder;
    testsupport::writeFile(folder.file("samples.txt"), samples.str());
    testsupport::writeFile(folder.file("queries.txt"), queries.str());
    const char* const script = R"(
import sys, numpy
samples = numpy.loadtxt(sys.argv[1])
queries = numpy.loadtxt(sys.argv[2])
for v in numpy.interp(queries, samples[:, 0], samples[:, 1]):
    print('%.17g' % v)
)";
    const auto run = reporttest::runPython(script, {folder.file("samples.txt"), folder.file("queries.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::istringstream expected(run.output);
    int before = 0;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        double reference = 0.0;
        ASSERT_TRUE(expected >> reference) << i;
        EXPECT_NEAR(answers[i], reference, 1e-12) << i;
        if (reference == 0.0) ++before;
    }
    // A good share of the queries lie before the history and answer its first value.
    EXPECT_GT(before, 100);
}

TEST(DelayLine, EndsCacheAndRestarts)
{
    ReportModel model;
    INTEG_solver& solver = model.solver();
    MVC_symbol_info* x = solver.findSymbol("x");
    double& value = *static_cast<double*>(x->valueAddress());
    RPT_delay line(&solver, x, "x_DELAYED_");
    EXPECT_EQ(line.reportClass(), 3);
    EXPECT_TRUE(line.alwaysUpdate());
    // Without history: the variable's value now.
    value = 4.0;
    EXPECT_EQ(line.delayedValue(1.0, 0.5, 9.0), 4.0);

    INTEG_calculation_stamp step;
    step.result.m_status = 3;
    for (int k = 0; k <= 10; ++k) {
        value = 10.0 * k;
        line.update(k * 1.0, &step);
    }
    struct Query {
        double t, d, now, answer;
    };
    const Query queries[] = {
        {10.0, 0.0, 123.0, 100.0},  // delay 0 right after an update: the recorded value
        {3.0, 5.0, 0.0, 0.0},       // before the history: its first value
        {4.5, 0.25, 0.0, 42.5},     // between two records
        {12.0, 1.0, 200.0, 150.0},  // beyond the history: towards the value now
        {10.5, 10.5, 0.0, 0.0},
        {7.0, 0.0, 0.0, 70.0},
        {2.25, 1.0, 0.0, 12.5},     // backwards from the last search
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(q.t - q.d);
        EXPECT_DOUBLE_EQ(line.delayedValue(q.t, q.d, q.now), q.answer);
    }
    // The same query time again answers from the cache, whatever the value now.
    EXPECT_DOUBLE_EQ(line.delayedValue(12.0, 1.0, 200.0), 150.0);
    EXPECT_DOUBLE_EQ(line.delayedValue(12.0, 1.0, 400.0), 150.0);
    EXPECT_DOUBLE_EQ(line.delayedValue(12.5, 1.0, 400.0), 280.0);

    // A period that starts less than 0.01 before the last record keeps the history ...
    INTEG_calculation_stamp begin;
    begin.result.m_status = 2;
    line.update(9.995, &begin);
    EXPECT_EQ(line.history().size(), 12u);
    // ... one that starts 0.01 or more before it starts a new one.
    value = -1.0;
    line.update(9.98, &begin);
    ASSERT_EQ(line.history().size(), 1u);
    EXPECT_EQ(line.history().front(), std::make_pair(9.98, -1.0));
    // The query answered from the old history is answered again from the new one.
    EXPECT_DOUBLE_EQ(line.delayedValue(12.5, 1.0, -1.0), -1.0);
    // Any other status never empties it.
    line.update(1.0, &step);
    EXPECT_EQ(line.history().size(), 2u);
}

TEST(DelayLine, SolverLinesFollowTheReportsAndResetWithTheModel)
{
    ReportModel model;
    INTEG_solver& solver = model.solver();
    model.initDelayVariable("x");
    RPT_delay* line = solver.delayLine("x");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(solver.findView("x_DELAYED_"), line);
    model.initDelayVariable("x");
    EXPECT_EQ(solver.delayLine("x"), line);

    // Updated at every report, also in silent mode and with the views switched off.
    model.setSilentMode(true);
    solver.setReportActive("#ALL", false);
    for (int k = 0; k <= 4; ++k) {
        model.TIME = k;
        solver.setValueAsString("x", std::to_string(2 * k), false, true);
        solver.calcStamp().result.m_status = k == 0 ? 2 : 3;
        solver.reportPeriodResults(model.TIME, false);
    }
    model.setSilentMode(false);
    EXPECT_EQ(line->history().size(), 5u);
    EXPECT_DOUBLE_EQ(model.delay("x", 4.0, 1.5, 8.0), 5.0);
    EXPECT_DOUBLE_EQ(model.delayed("x", 4.0, 2.5, 8.0), 3.0);
    EXPECT_EQ(model.delay("x", 4.0, 0.0, 77.0), 77.0);
    EXPECT_EQ(model.delay("x", 4.0, -1.0, 77.0), 77.0);
    EXPECT_EQ(model.delay("y", 4.0, 1.0, 66.0), 66.0);  // no line

    capturedScreen().clear();
    model.m_debugLevel = 1;
    model.RESET();
    EXPECT_TRUE(line->history().empty());
    EXPECT_NE(capturedScreen().find("[INITIAL] Resetting delay history for variable x"), std::string::npos)
        << capturedScreen();

    // A line deleted as a view is gone for the delay functions too.
    solver.deleteView("x_DELAYED_");
    EXPECT_EQ(solver.delayLine("x"), nullptr);
    EXPECT_EQ(model.delay("x", 4.0, 1.0, 55.0), 55.0);
    model.RESET();
}

TEST(DelayLine, ArraysGetALinePerElementAndUnknownNamesAreReported)
{
    testsupport::PlantModel model;
    model.math = false;
    INTEG_solver& solver = model.solver();
    model.initDelayVariable("V");
    for (const char* element : {"V[1]", "V[2]", "V[3]"}) {
        SCOPED_TRACE(element);
        ASSERT_NE(solver.delayLine(element), nullptr);
        EXPECT_EQ(solver.findView(std::string(element) + "_DELAYED_"), solver.delayLine(element));
    }
    model.results.clear();
    model.initDelayVariable("NOPE");
    EXPECT_EQ(solver.delayLine("NOPE"), nullptr);
    EXPECT_EQ(solver.findView("NOPE_DELAYED_"), nullptr);
    ASSERT_EQ(model.results.size(), 1u);
    EXPECT_EQ(model.results[0].code, 202);
}

TEST(ReportManager, FactoriesInOrderAndByExactName)
{
    NoVersionBlock noVersion;
    TempDir folder;
    ReportModel model;
    INTEG_solver& solver = model.solver();
    RPT_manager manager;
    const std::vector<RPT_viewFactory> expected = {&createTableView, &createTableDeckView, &createStationaryView,
                                                   &createPlotView};
    EXPECT_EQ(manager.factories(), expected);

    const std::string table = folder.file("t.rpt");
    const std::string steady = folder.file("s.rpt");
    EXPECT_NE(dynamic_cast<RPT_table*>(manager.createView("RPT_table", &solver, table.c_str(), "x")), nullptr);
    EXPECT_NE(dynamic_cast<RPT_stationary*>(manager.createView("RPT_stationary", &solver, steady.c_str(), "x")),
              nullptr);
    EXPECT_NE(dynamic_cast<RPT_plot*>(manager.createView("RPT_plot", &solver, "#MONITOR", "")), nullptr);
    // A model without a deck: the deck output view exists and writes nothing.
    const std::string deck = folder.file("deck_output.txt");
    EXPECT_NE(dynamic_cast<RPT_tableDeck*>(manager.createView("RPT_tableDeck", &solver, deck.c_str(), nullptr)),
              nullptr);
    EXPECT_FALSE(std::ifstream(deck).good());
    EXPECT_EQ(manager.createView("RPT_dumpH5", &solver, "x.h5", "x"), nullptr);
    // A name the model holds keeps its view.
    MVC_view* first = solver.findView("#MONITOR");
    EXPECT_EQ(manager.createView("RPT_plot", &solver, "#MONITOR", "x"), nullptr);
    EXPECT_EQ(solver.findView("#MONITOR"), first);
}
