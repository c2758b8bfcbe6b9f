// The signal functions and time tables of the model object, driven by a fake stepper that stops
// at every time event as the integration drive does, against numpy references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "event_model.h"
#include "integrators/INTEG_timed_assign_controller.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"
#include "tables/INTEG_table.h"
#include "test_support.h"

using testsupport::FakeStepper;
using testsupport::SolverModel;

namespace {

// Makes a one-dimensional table: the second and third axes get length 0 and no abscissae, and y
// holds one value for each entry of x.
INTEG_table timeTable(std::vector<double> x, std::vector<double> y)
{
    return INTEG_table(static_cast<int>(x.size()), x.data(), 0, nullptr, 0, nullptr, y.data(),
                       "T");
}

// The numpy references of tests/kernel/data/signals.py at the given times.
std::vector<std::vector<double>> references(const std::vector<double>& times)
{
    std::ostringstream input;
    // 17 significant digits carry a double through text unchanged, so the script works with
    // exactly the times the stepper is sent to.
    input.precision(17);
    for (double t : times) input << t << "\n";
    const testsupport::CommandResult result = testsupport::runCommand(
        std::string(testsupport::debianPython()) + " " + TEST_DATA_DIR + "/signals.py",
        input.str());
    // A failed run does not stop the test here. The caller's check that there are as many rows as
    // times does, before any row is indexed.
    EXPECT_EQ(result.exitCode, 0) << "Debian's python3-numpy is installed by scripts/install-deps";
    std::vector<std::vector<double>> rows;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<double> row;
        double value = 0.0;
        while (fields >> value) row.push_back(value);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST(Signals, AgreeWithNumpyAlongAStepperThatStopsAtTheirEvents)
{
    SolverModel model;
    INTEG_table table = timeTable({0.0, 10.0, 20.0}, {1.0, 2.0, 3.0});
    INTEG_table periodic = timeTable({0.0, 2.0, 5.0, 8.0}, {1.0, 4.0, -2.0, 1.0});
    std::vector<double> values(8);
    // The callback evaluates the eight signals at the model's current time. Each has its own
    // number because a signal keeps its window and output in a record under that number; two
    // signals sharing one would overwrite each other's state.
    FakeStepper stepper(model, [&] {
        const double t = model.TIME;
        values = {model.step(t, 5.0, 1),
                  model.ramp(t, 3.0, 2),
                  model.pulse(t, 10.0, 2.0, 3),
                  model.square(t, 4.0, 4),
                  model.timeTableStep(t, &table, 5),
                  model.timeTableInterp(t, &table, 6),
                  model.periodTimeTableStep(t, &periodic, 8.0, 7),
                  model.periodTimeTableInterp(t, &periodic, 8.0, 8)};
    });
    // Grid times that lie on no edge of any signal.
    std::vector<double> times;
    // The grid ends at 0.013 + 0.37 * 127 = 47.003, beyond the last edge checked below, so the
    // stepper has to pass all of those edges.
    for (int k = 0; k < 128; ++k) times.push_back(0.013 + 0.37 * k);
    const std::vector<std::vector<double>> expected = references(times);
    ASSERT_EQ(expected.size(), times.size());

    stepper.start();
    const char* names[] = {"step",          "ramp",          "pulse",           "square",
                           "timeTableStep", "timeTableInterp", "periodTimeTableStep",
                           "periodTimeTableInterp"};
    for (std::size_t k = 0; k < times.size(); ++k) {
        stepper.advanceTo(times[k]);
        ASSERT_EQ(model.TIME, times[k]);
        for (std::size_t s = 0; s < 8; ++s)
            EXPECT_NEAR(values[s], expected[k][s], 1e-12) << names[s] << " at " << times[k];
    }
    // The stepper stopped at every edge: spot checks of the event times it ran.
    const std::vector<double>& stops = stepper.eventTimes();
    // The later edges show that events are scheduled again period after period: the pulse of
    // period 10 rises at 40 and falls at 42, and the periodic table of period 8 has its point 5
    // again at 2 * 8 + 5 = 21 and 5 * 8 + 5 = 45.
    for (double edge : {2.0, 3.0, 4.0, 5.0, 10.0, 12.0, 16.0, 20.0, 21.0, 40.0, 42.0, 45.0})
        EXPECT_NE(std::find(stops.begin(), stops.end(), edge), stops.end()) << edge;
}

TEST(Signals, TheStepperLandsExactlyOnTheEdgesOfAPulse)
{
    SolverModel model;
    std::vector<double> seen;
    double value = 0.0;
    FakeStepper stepper(model, [&] {
        value = model.pulse(model.TIME, 10.0, 2.0, 42);
        seen.push_back(value);
    });
    stepper.start();
    EXPECT_EQ(value, 1.0);
    stepper.advanceTo(15.0);
    // Stops at 2, 10 and 12 exactly (and at the target); at each edge the call before the event
    // gives the old level and the call after it the new one.
    EXPECT_EQ(stepper.eventTimes(), (std::vector<double>{2.0, 10.0, 12.0}));
    // One call at the start gives 1. The stops at 2, 10 and 12 add two calls each, 1 then 0, 0
    // then 1, and 1 then 0. The call at the target 15 gives the last 0, eight values in all.
    EXPECT_EQ(seen, (std::vector<double>{1.0, 1.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0}));
    // 20 is the start of the next period. Only one edge ahead is scheduled, and it is set when the
    // one at 12 has been handled.
    EXPECT_EQ(model.nextTimedAssign(), 20.0);
}

TEST(Signals, FirstCallsOnFreshRecords)
{
    SolverModel model;
    struct Case {
        const char* what;
        double t;
        std::function<double(double)> call;
        double expected;
    };
    // Raised before each call, so that every case starts on a record of its own and none sees the
    // window left by the case before it.
    int id = 100;
    // The ramp gives the time since its last period start: 7.5 - 6 = 1.5, and for -1 the period
    // starts at -3, which gives 2. Negative times round down in the pulse too: -9.5 lies 0.5 after
    // -10, inside the width of 2, while -7.5 lies 2.5 after it. Exactly on an edge the old level
    // still holds.
    const Case cases[] = {
        {"ramp(7.5, 3)", 7.5, [&](double t) { return model.ramp(t, 3.0, ++id); }, 1.5},
        {"ramp(-1, 3)", -1.0, [&](double t) { return model.ramp(t, 3.0, ++id); }, 2.0},
        {"pulse(2, 10, 2) on the edge", 2.0, [&](double t) { return model.pulse(t, 10.0, 2.0, ++id); }, 1.0},
        {"pulse(2.5, 10, 2)", 2.5, [&](double t) { return model.pulse(t, 10.0, 2.0, ++id); }, 0.0},
        {"pulse(-7.5, 10, 2)", -7.5, [&](double t) { return model.pulse(t, 10.0, 2.0, ++id); }, 0.0},
        {"pulse(-9.5, 10, 2)", -9.5, [&](double t) { return model.pulse(t, 10.0, 2.0, ++id); }, 1.0},
        {"square(2, 4) on the edge", 2.0, [&](double t) { return model.square(t, 4.0, ++id); }, 1.0},
        {"square(3, 4)", 3.0, [&](double t) { return model.square(t, 4.0, ++id); }, 0.0},
        {"step(5, 5) on the edge", 5.0, [&](double t) { return model.step(t, 5.0, ++id); }, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model.TIME = c.t;
        EXPECT_EQ(c.call(c.t), c.expected);
    }
}

TEST(Signals, AStepWhoseTimeHasPassedTurnsOnAtTheNextCall)
{
    SolverModel model;
    model.TIME = 7.0;
    // A first call returns the off level even though 7 is past the step time of 5. It also leaves
    // the record from which the second call, at the same time, turns the step on.
    EXPECT_EQ(model.step(7.0, 5.0, 1), 0.0);
    // The event at 5 lies in the past: nothing was scheduled.
    EXPECT_EQ(model.getSolver()->timedAssigns->eventsByTime.size(), 0u);
    EXPECT_EQ(model.step(7.0, 5.0, 1), 1.0);
    model.TIME = 8.0;
    EXPECT_EQ(model.step(8.0, 5.0, 1), 1.0);
}

TEST(Signals, AStepTimeMovedAheadIsScheduledAgain)
{
    SolverModel model;
    EXPECT_EQ(model.step(0.0, 5.0, 1), 0.0);
    model.TIME = 1.0;
    // The same number with a later step time replaces the pending event. One entry left in the
    // queue, at 8, shows that the one at 5 was taken out and not merely joined by a second.
    EXPECT_EQ(model.step(1.0, 8.0, 1), 0.0);
    EXPECT_EQ(model.nextTimedAssign(), 8.0);
    EXPECT_EQ(model.getSolver()->timedAssigns->eventsByTime.size(), 1u);
}

TEST(Signals, APulseAsWideAsItsPeriodReports221)
{
    SolverModel model;
    // A valid call first, so that there is a record with output 1 to compare with. The rejected
    // call returns 0 but must leave that record as it is.
    model.pulse(0.0, 10.0, 2.0, 7);
    const INTEG_simula::t_signalRecord before = model.signalRecords[7];
    model.results.clear();
    EXPECT_EQ(model.pulse(1.0, 10.0, 10.0, 7), 0.0);
    ASSERT_EQ(model.results.size(), 1u);
    EXPECT_EQ(model.results[0].code, 221);
    EXPECT_EQ(model.results[0].message, "Pulse width must be less than pulse period\n");
    EXPECT_EQ(model.signalRecords[7].hi, before.hi);
    EXPECT_EQ(model.signalRecords[7].output, before.output);
    // On a started model it is a kill point: the report ends the calculation.
    model.killpointId = model.eCreatePointId();
    EXPECT_THROW(model.pulse(1.0, 10.0, 12.0, 7), ERROR_INFO);
}

TEST(Signals, TimeTablesAlongTheStepper)
{
    SolverModel model;
    INTEG_table table = timeTable({0.0, 10.0, 20.0}, {1.0, 2.0, 3.0});
    double stepValue = 0.0;
    double interpValue = 0.0;
    FakeStepper stepper(model, [&] {
        stepValue = model.timeTableStep(model.TIME, &table, 1);
        interpValue = model.timeTableInterp(model.TIME, &table, 2);
    });
    stepper.start();
    struct Stop {
        double t;
        double step;
        double interp;
    };
    // Both functions see the same table. At 10 and 20 the step value is already the new one,
    // because the last call at a stop comes after the event. At 30 the step holds 3, while the
    // interpolation continues the last line: 3 + 0.1 * 10 = 4.
    for (const Stop& s : {Stop{5.0, 1.0, 1.5}, Stop{10.0, 2.0, 2.0}, Stop{15.0, 2.0, 2.5},
                          Stop{20.0, 3.0, 3.0}, Stop{30.0, 3.0, 4.0}}) {
        stepper.advanceTo(s.t);
        EXPECT_EQ(stepValue, s.step) << s.t;
        EXPECT_EQ(interpValue, s.interp) << s.t;
    }
    EXPECT_EQ(stepper.eventTimes(), (std::vector<double>{10.0, 20.0}));
    // Before the table: the first value held, the line through the first two points.
    model.TIME = -5.0;
    // Numbers 3 and 4 are unused so far, so these are first calls, free of the windows reached at
    // 30. The first line continued back to -5 gives 1 - 0.1 * 5 = 0.5.
    EXPECT_EQ(model.timeTableStep(-5.0, &table, 3), 1.0);
    EXPECT_EQ(model.timeTableInterp(-5.0, &table, 4), 0.5);
}

TEST(Signals, TablesThatAreNoTimeTablesReport222)
{
    SolverModel model;
    std::vector<double> x = {0.0, 1.0};
    std::vector<double> v = {1, 2, 3, 4};
    INTEG_table twoD(2, x.data(), 2, x.data(), 0, nullptr, v.data(), "T2");
    INTEG_table equalFirst = timeTable({3.0, 3.0, 4.0}, {1.0, 2.0, 3.0});
    INTEG_table onePoint = timeTable({3.0}, {1.0});
    INTEG_table empty;
    struct Case {
        const char* what;
        INTEG_table* table;
    };
    for (const Case& c : {Case{"two-dimensional", &twoD}, Case{"equal first abscissae", &equalFirst},
                          Case{"one point", &onePoint}, Case{"empty", &empty}, Case{"none", nullptr}}) {
        SCOPED_TRACE(c.what);
        // The results are emptied for each table so that the count of 4 below means one report
        // from each of the four functions.
        model.results.clear();
        EXPECT_EQ(model.timeTableStep(1.0, c.table, 1), 0.0);
        EXPECT_EQ(model.timeTableInterp(1.0, c.table, 1), 0.0);
        EXPECT_EQ(model.periodTimeTableStep(1.0, c.table, 5.0, 1), 0.0);
        EXPECT_EQ(model.periodTimeTableInterp(1.0, c.table, 5.0, 1), 0.0);
        ASSERT_EQ(model.results.size(), 4u);
        EXPECT_EQ(model.results[0].code, 222);
        EXPECT_EQ(model.results[0].message,
                  "Trying to interpolate in an empty table (perhaps it is read afterwards).\n");
    }
    // A rejected table must not create a record, which is also why the four functions can share
    // number 1 here.
    EXPECT_TRUE(model.signalRecords.empty());
}

TEST(Signals, ClearEventsStartsEverySignalAfresh)
{
    SolverModel model;
    // The message about clearing the events is expected at this debug level.
    model.m_debugLevel = 1;
    FakeStepper stepper(model, [&] { model.pulse(model.TIME, 10.0, 2.0, 5); });
    stepper.start();
    stepper.advanceTo(3.0);
    EXPECT_EQ(model.signalRecords[5].output, 0);
    // Drops whatever the stepping logged, so that the message list compared below holds only what
    // CLEAR_EVENTS writes.
    capturedScreen().clear();
    model.CLEAR_EVENTS();
    EXPECT_EQ(testsupport::capturedLogMessages(), std::vector<std::string>{"Clearing all events "});
    EXPECT_TRUE(model.signalRecords.empty());
    EXPECT_EQ(model.nextTimedAssign(), DBL_MAX);
    // As on its first call: the window from the period start, the event at its end.
    model.TIME = 1.0;
    // Time 1 lies before the time 3 reached earlier. With the old record the pulse would still be
    // in its off window; with a new one it is on, and its falling edge is scheduled at 2.
    EXPECT_EQ(model.pulse(1.0, 10.0, 2.0, 5), 1.0);
    EXPECT_EQ(model.nextTimedAssign(), 2.0);
}
