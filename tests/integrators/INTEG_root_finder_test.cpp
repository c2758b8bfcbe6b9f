// The zero-crossing search inside one step: the earliest crossing located on the method's dense
// output, the functions marked, the functions that start on zero, ties, and the search switched
// off.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "drive_model.h"
#include "integrators/INTEG_event_handler.h"
#include "integrators/INTEG_root_finder.h"
#include "solver/INTEG_solver.h"

using drivetest::OdeModel;

namespace {

// x' = 1 from x = 0: x = t. Each condition is a ">= 0" WHEN condition whose value the case
// gives as a function of x.
struct Search {
    int marked = 0;
    double tOut = -1.0;
    std::vector<double> atEnd;
    std::vector<int> crossed;
    int selected = -1;
    int interpolations = 0;
};

Search searchStep(const std::vector<std::function<double(double)>>& conditions, double t0,
                  double t1, bool findEvents, bool firstRootsOnly = false)
{
    OdeModel model(1, [](double, const double*, double* d) { d[0] = 1.0; }, {t0});
    std::vector<INTEG_simula::t_initEvent> records;
    for (std::size_t i = 0; i < conditions.size(); ++i) records.push_back({7, 24, 0.0, 0, nullptr});
    if (!conditions.empty()) model.describe(records, 1);
    model.valuesAt = [&](double, std::size_t i) { return conditions[i](model.dyn[0]); };
    drivetest::ExactMethod* method = drivetest::installExactMethod(
        model, [](double t, double* x) { x[0] = t; }, false);
    INTEG_solver& solver = *model.getSolver();
    model.TIME = t0;
    model.dyn[0] = t0;
    INTEG_event_handler& handler = *solver.eventHandler;
    const int n = handler.nRoots;
    std::vector<double> atStart(static_cast<std::size_t>(n));
    Search s;
    s.atEnd.assign(static_cast<std::size_t>(n), 0.0);
    s.crossed.assign(static_cast<std::size_t>(n), -1);
    handler.evalRootFunctions(t0, model.dyn, model.ldr, atStart.data());
    handler.initZones(atStart.data());
    if (firstRootsOnly) {
        for (int i = 0; i < n; ++i) handler.rootEnabled[static_cast<std::size_t>(i)] = i % 2 == 0;
    }
    // The method's step from t0 to t1.
    int status = 0;
    std::string reason;
    double time = t0;
    method->integrateTo(&time, t1, &status, &reason);
    model.TIME = time;
    s.marked = solver.rootFinder->locateRoot(n, t0, t1, &s.tOut, atStart.data(), s.atEnd.data(),
                                             s.crossed.data(), findEvents);
    s.selected = solver.rootFinder->selectedRoot;
    s.interpolations = method->interpolations;
    return s;
}

}  // namespace

TEST(RootFinder, CrossingsInOneStep)
{
    struct Case {
        const char* what;
        std::vector<std::function<double(double)>> conditions;
        bool findEvents;
        bool firstRootsOnly;
        int marked;
        // The event time expected (unused without an event), within this bound.
        double time;
        double bound;
        // The root functions marked.
        std::vector<int> crossed;
    };
    const std::vector<Case> cases = {
        {"no crossing", {[](double x) { return x + 5.0; }}, true, false, 0, 0.0, 0.0, {0, 0}},
        {"a linear crossing", {[](double x) { return x - 0.3; }}, true, false, 1, 0.3, 1e-12,
         {1, 0}},
        {"a crossing of a curved function", {[](double x) { return x * x - 0.5; }}, true, false,
         1, std::sqrt(0.5), 1e-12, {1, 0}},
        // Starting on zero, it cannot cross in this step, even though it changes sign at 0.5.
        {"resting on zero at the step's start", {[](double x) { return x * (x - 0.5); }}, true,
         true, 0, 0.0, 0.0, {0, 0}},
        {"reaching zero at the step's end without a sign change",
         {[](double x) { return x - 1.0; }}, true, false, 1, 1.0, 0.0, {1, 0}},
        {"two crossing at one time", {[](double x) { return x - 0.3; },
                                      [](double x) { return 2.0 * x - 0.6; }},
         true, false, 2, 0.3, 1e-12, {1, 0, 1, 0}},
        {"the search off: taken at the step's end", {[](double x) { return x - 0.3; }}, false,
         false, 1, 1.0, 0.0, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Search s = searchStep(c.conditions, 0.0, 1.0, c.findEvents, c.firstRootsOnly);
        EXPECT_EQ(s.marked, c.marked);
        EXPECT_EQ(s.crossed, c.crossed);
        if (c.marked == 0) continue;
        EXPECT_NEAR(s.tOut, c.time, c.bound);
        // The crossing is taken at or just after the zero, never before it.
        EXPECT_GE(s.tOut, c.time - 1e-15);
        for (std::size_t i = 0; i < c.crossed.size() && c.findEvents; ++i) {
            if (c.crossed[i] == 1) {
                EXPECT_LE(std::fabs(s.atEnd[i]), 1e-12) << i;
            }
        }
    }
}

TEST(RootFinder, TheEarliestCrossingIsSelectedAndTheLowerIndexWinsATie)
{
    struct Case {
        const char* what;
        std::vector<double> from, to;
        int count;
        int selected;
        std::set<int> tied;
        bool onlyZeros;
    };
    const std::vector<Case> cases = {
        // Linear crossings at 0.25 and 0.75 of the step.
        {"the earlier of two crossings", {-1.0, -3.0}, {3.0, 1.0}, 2, 0, {0}, false},
        {"the earlier one has the higher index", {-3.0, -1.0}, {1.0, 3.0}, 2, 1, {1}, false},
        {"a tie", {-1.0, -2.0}, {1.0, 2.0}, 2, 0, {0, 1}, false},
        {"one starts on zero", {0.0, -1.0}, {1.0, 1.0}, 1, 1, {1}, false},
        {"one reaches zero", {-1.0, 1.0}, {0.0, 2.0}, 1, -1, {}, true},
        {"none", {-1.0, 1.0}, {-2.0, 2.0}, 0, -1, {}, false},
    };
    OdeModel model(1, [](double, const double*, double* d) { d[0] = 1.0; }, {0.0});
    model.describe({{7, 24, 0.0, 0, nullptr}}, 1);
    INTEG_solver& solver = *model.getSolver();
    INTEG_root_finder& finder = *solver.rootFinder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> zeroed = {9.0, 9.0};
        bool strict = false;
        bool onlyZeros = false;
        EXPECT_EQ(finder.scanCrossings(2, c.from.data(), c.to.data(), &strict, zeroed.data(),
                                       &onlyZeros),
                  c.count);
        EXPECT_EQ(finder.selectedRoot, c.selected);
        EXPECT_EQ(finder.tiedRoots, c.tied);
        EXPECT_EQ(strict, c.selected >= 0);
        EXPECT_EQ(onlyZeros, c.onlyZeros);
    }
}

TEST(RootFinder, NoSearchWithoutACrossingOrWhenItIsOff)
{
    // The model stays as the method left it: no trial time is interpolated.
    EXPECT_EQ(searchStep({[](double x) { return x + 5.0; }}, 0.0, 1.0, true).interpolations, 0);
    EXPECT_EQ(searchStep({[](double x) { return x - 0.3; }}, 0.0, 1.0, false).interpolations, 0);
    EXPECT_GT(searchStep({[](double x) { return x - 0.3; }}, 0.0, 1.0, true).interpolations, 0);
}

TEST(RootFinder, AModelWithoutRootFunctions)
{
    const Search s = searchStep({}, 0.0, 1.0, true);
    EXPECT_EQ(s.marked, 0);
    EXPECT_EQ(s.interpolations, 0);
}

TEST(RootFinder, FarFromTheTimeOrigin)
{
    // At t = 1e4 the time tolerance grows with |t| (100 machine epsilons of it).
    const Search s = searchStep({[](double x) { return x - 10000.123456789; }}, 10000.0, 10001.0, true);
    EXPECT_EQ(s.marked, 1);
    EXPECT_NEAR(s.tOut, 10000.123456789, 1e-9);
}

TEST(RootFinder, TieTestOfAFunctionThatHasNotQuiteChangedSign)
{
    struct Case {
        double atStart, atEnd, atCandidate;
        bool flips;
    };
    const Case cases[] = {
        {1.0, -1.0, 1e-9, true},    // still positive, about to cross
        {1.0, -1.0, -1e-9, false},  // crossed already
        {1.0, -1.0, 2.0, false},    // outside the bracket's values
        {-1.0, 1.0, -1e-9, true},
        {-1.0, 1.0, 1e-9, false},
        {1.0, 2.0, 1e-9, false},    // no sign change over the step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.atStart) + " " + std::to_string(c.atEnd) + " " +
                     std::to_string(c.atCandidate));
        EXPECT_EQ(INTEG_root_finder::flipsAtCandidate(c.atStart, c.atEnd, c.atCandidate), c.flips);
    }
}
