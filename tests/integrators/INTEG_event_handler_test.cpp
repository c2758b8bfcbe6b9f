// The event handler over models with event hooks: hysteresis of the relational conditions, WHEN
// firing and execution, zone switching and the saved WHEN states.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "event_model.h"
#include "integrators/INTEG_event_handler.h"
#include "solver/INTEG_solver.h"

using testsupport::capturedLogMessages;
using testsupport::EventModel;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The handler's root-function values for the model's current condition values.
std::vector<double> rootValuesOf(INTEG_event_handler& handler, EventModel& model)
{
    std::vector<double> values(static_cast<std::size_t>(handler.nRoots));
    handler.evalRootFunctions(model.TIME, model.dyn, model.der, values.data());
    return values;
}


// One WHEN condition of each relation 19 to 24, in that order.
std::vector<INTEG_simula::t_initEvent> everyRelation(double tolerance)
{
    std::vector<INTEG_simula::t_initEvent> records;
    for (int relation = 19; relation <= 24; ++relation)
        records.push_back({7, relation, tolerance, 0, nullptr});
    return records;
}

}  // namespace

TEST(EventHandler, HysteresisOfTheSixRelations)
{
    struct Case {
        int relation;
        double tolerance;
        std::vector<double> values;
        // The truth after each value, and whether the step turned it true.
        std::vector<bool> truth;
        std::vector<bool> turned;
    };
    const Case cases[] = {
        // "< 0" with a band of 0.5: -0.3 is not enough, -0.5 is; true until the value is >= 0.
        {21, 0.5, {-0.3, -0.5, -0.2, -0.01, 0.0, -0.4}, {false, true, true, true, false, false},
         {false, true, false, false, false, false}},
        // "> 0", "<= 0", ">= 0": the band lies on the other side.
        {22, 0.5, {0.3, 0.5, 0.01, 0.0}, {false, true, true, false}, {false, true, false, false}},
        {23, 0.5, {0.1, 0.0, 0.4, 0.5}, {false, true, true, false}, {false, true, false, false}},
        {24, 0.5, {-0.1, 0.0, -0.4, -0.5}, {false, true, true, false}, {false, true, false, false}},
        // "= 0" and "!= 0" with the model's tolerance 0: a band of +-1e-7.
        {19, 0.0, {2e-7, 9e-8, -1e-7, -1.1e-7, kNaN}, {false, true, true, false, false},
         {false, true, false, false, false}},
        {20, 0.0, {9e-8, 2e-7, -1e-7, kNaN}, {false, true, false, true},
         {false, true, false, true}},
        // A NaN changes nothing for 21 to 24, in either state.
        {21, 0.5, {kNaN, -1.0, kNaN, 1.0, kNaN}, {false, true, true, false, false},
         {false, true, false, false, false}},
        {24, 0.5, {kNaN, 1.0, kNaN}, {false, true, true}, {false, true, false}},
        // A root function resting on zero: "< 0" at 0 never turns true, "= 0" resting at 0
        // turns true once.
        {21, 0.5, {0.0, 0.0, 0.0}, {false, false, false}, {false, false, false}},
        {19, 0.5, {0.0, 0.0, 0.0}, {true, true, true}, {true, false, false}},
        // Another relation keeps its truth.
        {25, 0.5, {-1.0, 1.0}, {false, false}, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("relation " + std::to_string(c.relation) + ", tolerance " +
                     std::to_string(c.tolerance));
        EventModel model;
        model.describe({{7, c.relation, c.tolerance, 0, nullptr}}, 1);
        INTEG_event_handler& handler = *model.getSolver()->eventHandler;
        const double band = c.tolerance == 0.0 ? 1e-7 : c.tolerance;
        EXPECT_EQ(handler.conditions[0].tolerance, band);
        // Both root functions start enabled; from the first change of truth on, the one that
        // can end the current state is the enabled one.
        bool changed = false;
        for (std::size_t k = 0; k < c.values.size(); ++k) {
            SCOPED_TRACE("value " + std::to_string(k));
            model.conditionValues[0] = c.values[k];
            const std::vector<double> roots = rootValuesOf(handler, model);
            EXPECT_EQ(handler.updateCondition(0, roots.data()), c.turned[k]);
            EXPECT_EQ(handler.conditions[0].isTrue, c.truth[k]);
            changed = changed || c.truth[k];
            if (c.relation >= 21 && c.relation <= 24 && changed) {
                EXPECT_EQ(handler.rootEnabled[0], !c.truth[k]);
                EXPECT_EQ(handler.rootEnabled[1], c.truth[k]);
            }
        }
    }
}

TEST(EventHandler, RootFunctionsOfEachRelation)
{
    // Value a = 2, tolerance h = 0.5; one condition per relation, numbered consecutively.
    EventModel model;
    std::vector<INTEG_simula::t_initEvent> records = everyRelation(0.5);
    records.push_back({7, 30, 0.5, 0, nullptr});
    model.describe(records, 1);
    model.conditionValues.assign(7, 2.0);
    INTEG_event_handler& handler = *model.getSolver()->eventHandler;
    EXPECT_EQ(rootValuesOf(handler, model),
              (std::vector<double>{2.5, 2.0, 1.5, 1.5, 2.0, 2.5, 2.5, 2.0, 1.5, 2.0, 2.0, 1.5,
                                   2.0, 2.5, 2.0, 2.0}));
    EXPECT_EQ(handler.conditionOfRoot(5)->relation, 20);
    EXPECT_EQ(handler.conditionOfRoot(6)->relation, 21);
    EXPECT_EQ(handler.conditionOfRoot(16), nullptr);
}

TEST(EventHandler, AWhenThatStaysTrueFiresOnce)
{
    EventModel model;
    model.describe({{7, 21, 0.5, 0, nullptr}}, 1);
    INTEG_solver& solver = *model.getSolver();
    INTEG_event_handler& handler = *solver.eventHandler;
    std::vector<double> saved(2);
    // One step end: the handler is asked, and the firing WHENs run.
    const auto stepEnd = [&](double a) {
        model.conditionValues[0] = a;
        std::vector<double> roots = rootValuesOf(handler, model);
        if (handler.detectEvents(model.TIME, roots.data()))
            handler.executeWhens(model.TIME, saved.data(), roots.data(), model.dyn, model.der);
    };
    model.TIME = 1.0;
    stepEnd(-1.0);
    EXPECT_EQ(model.executed.size(), 1u);
    EXPECT_EQ(model.copyBacks, 1);
    // Still true: spent, it does not fire again.
    for (double t : {2.0, 3.0}) {
        model.TIME = t;
        stepEnd(-1.0);
    }
    EXPECT_EQ(model.executed.size(), 1u);
    EXPECT_FALSE(handler.whenArmed[0]);
    // False once (inside the band it stays true), then true again: it fires again.
    model.TIME = 4.0;
    stepEnd(-0.2);
    EXPECT_EQ(model.executed.size(), 1u);
    stepEnd(0.1);
    EXPECT_TRUE(handler.whenArmed[0]);
    model.TIME = 5.0;
    stepEnd(-0.6);
    ASSERT_EQ(model.executed.size(), 2u);
    EXPECT_EQ(model.executed[1], std::make_pair(5.0, 0));
}

TEST(EventHandler, SimultaneousWhensRunInIndexOrderOnePerPass)
{
    static const char* texts[] = {"A < 0", "B > 0", "C < 0"};
    EventModel model;
    model.m_debugLevel = 2;
    model.describe({{7, 21, 0.1, 0, nullptr}, {7, 22, 0.1, 1, nullptr}, {7, 21, 0.1, 2, nullptr}},
                   3);
    model.eventWhenTexts = texts;
    INTEG_solver& solver = *model.getSolver();
    INTEG_event_handler& handler = *solver.eventHandler;
    // WHENs 3 and 2 become true together; the body of WHEN 2 makes WHEN 1 true.
    model.onWhen = [&model](int w) {
        if (w == 1) model.conditionValues[0] = -1.0;
    };
    model.eventReinitialisation = true;
    model.conditionValues = {1.0, 1.0, -1.0};
    std::vector<double> roots = rootValuesOf(handler, model);
    std::vector<double> saved(roots.size());
    capturedScreen().clear();
    ASSERT_TRUE(handler.detectEvents(7.0, roots.data()));
    handler.executeWhens(7.0, saved.data(), roots.data(), model.dyn, model.der);
    EXPECT_EQ(model.executed,
              (std::vector<std::pair<double, int>>{{7.0, 1}, {7.0, 0}, {7.0, 2}}));
    EXPECT_EQ(capturedLogMessages(),
              (std::vector<std::string>{"WHEN 2 executed; condition: B > 0",
                                        "WHEN 1 nested executed; condition: A < 0",
                                        "WHEN 3 nested executed; condition: C < 0"}));
    EXPECT_EQ(model.copyBacks, 3);
    // The saved values are those before the last body ran; the flag is back.
    EXPECT_EQ(saved[0], -1.0 + 0.1);
    EXPECT_TRUE(model.eventReinitialisation);
    EXPECT_FALSE(handler.whenArmed[0] || handler.whenArmed[1] || handler.whenArmed[2]);
}

TEST(EventHandler, WhensThatKeepEachOtherFiringStopAtTheLimit)
{
    struct Case {
        int limit;
        std::size_t runs;
        bool reported;
    };
    // Every body flips the other WHEN's condition, so some WHEN always fires.
    for (const Case& c : {Case{4, 4u, true}, Case{0, 1u, false}, Case{-3, 1u, false}}) {
        SCOPED_TRACE("limit " + std::to_string(c.limit));
        EventModel model;
        model.describe({{7, 21, 0.1, 0, nullptr}, {7, 21, 0.1, 1, nullptr}}, 2);
        model.MAX_ATTEMPTS_TO_CONVERGE = c.limit;
        model.onWhen = [&model](int w) {
            model.conditionValues[static_cast<std::size_t>(w)] = 1.0;
            model.conditionValues[static_cast<std::size_t>(1 - w)] = -1.0;
        };
        INTEG_event_handler& handler = *model.getSolver()->eventHandler;
        model.conditionValues = {-1.0, 1.0};
        std::vector<double> roots = rootValuesOf(handler, model);
        std::vector<double> saved(roots.size());
        ASSERT_TRUE(handler.evalWhens(0.0, roots.data()));
        model.results.clear();
        handler.executeWhens(0.0, saved.data(), roots.data(), model.dyn, model.der);
        EXPECT_EQ(model.executed.size(), c.runs);
        ASSERT_EQ(model.results.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(model.results[0].message,
                      "Cannot converge after an event occurs. Number of allowed iterations "
                      "exceeded (4)\n");
        }
    }
}

TEST(EventHandler, ZonesSwitchBranchesAndSkipZonesWithoutOne)
{
    // Three zones with a branch each at the start; the names of a zone start at the offset entry
    // of its place among the zones that have a branch. Once the first zone has none (-1), the
    // second is the first zone with a branch and reads its names from the first entry.
    static const char* names[] = {"A0", "A1", "B0", "B1", "C0", "C1"};
    static int offsets[] = {0, 2, 4};
    EventModel model;
    model.m_debugLevel = 2;
    model.describe({{6, 24, 0.1, 0, nullptr}, {6, 24, 0.1, 0, nullptr}, {6, 21, 0.1, 0, nullptr}},
                   0, {0, 1, 2});
    model.eventZoneTexts = names;
    model.eventZoneOffsets = offsets;
    INTEG_event_handler& handler = *model.getSolver()->eventHandler;

    // Initial branches: written into the model by its hook, logged without time.
    model.conditionValues = {1.0, -1.0, 1.0};
    std::vector<double> roots = rootValuesOf(handler, model);
    capturedScreen().clear();
    handler.initZones(roots.data());
    EXPECT_EQ(model.zoneBranches[0], 1);
    EXPECT_EQ(model.zoneBranches[1], 0);
    model.zoneBranches[0] = -1;
    EXPECT_EQ(capturedScreenLines(),
              (std::vector<std::string>{"ZONE[1]: Initial branch is ' A1 ' ",
                                        "ZONE[2]: Initial branch is ' B0 ' ",
                                        "ZONE[3]: Initial branch is ' C0 ' "}));

    // Zones 1 and 2 change their conditions: only zone 2 switches, named from the first entry.
    model.conditionValues = {-1.0, 1.0, 1.0};
    roots = rootValuesOf(handler, model);
    capturedScreen().clear();
    EXPECT_TRUE(handler.evalZones(3.0, roots.data()));
    EXPECT_EQ(model.zoneBranches[0], -1);
    EXPECT_EQ(model.zoneBranches[1], 1);
    EXPECT_EQ(model.zoneBranches[2], 0);
    EXPECT_EQ(capturedLogMessages(), std::vector<std::string>{"ZONE[2]: changes to branch (A1)"});
    // Nothing changes: no switch, no line.
    capturedScreen().clear();
    EXPECT_FALSE(handler.evalZones(4.0, roots.data()));
    EXPECT_FALSE(handler.detectEvents(4.0, roots.data()));
    EXPECT_TRUE(capturedScreen().empty());
}

TEST(EventHandler, AZoneThatNeverHasABranchTakesNoOffsetEntry)
{
    // The first of three zones never has a branch; the offsets hold one entry for each of the
    // two others, so no name is read past them.
    class FirstZoneWithoutBranch : public EventModel {
    public:
        void evalZones(double* time, int* branches, bool* conditionState) override
        {
            EventModel::evalZones(time, branches, conditionState);
            branches[0] = -1;
        }
    };
    static const char* names[] = {"B0", "B1", "C0", "C1"};
    std::vector<int> offsets = {0, 2};
    FirstZoneWithoutBranch model;
    model.m_debugLevel = 2;
    model.describe({{6, 24, 0.1, 0, nullptr}, {6, 24, 0.1, 0, nullptr}, {6, 24, 0.1, 0, nullptr}},
                   0, {0, 1, 2});
    model.eventZoneTexts = names;
    model.eventZoneOffsets = offsets.data();
    INTEG_event_handler& handler = *model.getSolver()->eventHandler;

    model.conditionValues = {1.0, -1.0, 1.0};
    std::vector<double> roots = rootValuesOf(handler, model);
    capturedScreen().clear();
    handler.initZones(roots.data());
    EXPECT_EQ(capturedScreenLines(),
              (std::vector<std::string>{"ZONE[2]: Initial branch is ' B0 ' ",
                                        "ZONE[3]: Initial branch is ' C1 ' "}));

    model.conditionValues = {1.0, 1.0, -1.0};
    roots = rootValuesOf(handler, model);
    capturedScreen().clear();
    EXPECT_TRUE(handler.evalZones(2.0, roots.data()));
    EXPECT_EQ(model.zoneBranches[0], -1);
    EXPECT_EQ(capturedLogMessages(), (std::vector<std::string>{"ZONE[2]: changes to branch (B1)",
                                                               "ZONE[3]: changes to branch (C0)"}));
}

TEST(EventHandler, InitZonesSetsTheTruthAndTheEnabledRootsFromTheValues)
{
    EventModel model;
    model.describe(everyRelation(0.5), 1);
    INTEG_event_handler& handler = *model.getSolver()->eventHandler;
    struct Case {
        double value;
        std::vector<bool> truth;
    };
    // The initial truth is the test for turning true: a value inside a band starts false.
    const Case cases[] = {
        {0.0, {true, false, false, false, true, true}},
        {-0.3, {true, false, false, false, true, false}},
        {-0.6, {false, true, true, false, true, false}},
        {0.6, {false, true, false, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("value " + std::to_string(c.value));
        model.conditionValues.assign(6, c.value);
        const std::vector<double> roots = rootValuesOf(handler, model);
        handler.initZones(roots.data());
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(handler.conditions[i].isTrue, c.truth[static_cast<std::size_t>(i)]) << i;
            EXPECT_EQ(handler.conditionState[i], c.truth[static_cast<std::size_t>(i)]) << i;
        }
        // 19 and 20 keep all three root functions; 21 to 24 enable the one that ends the state.
        for (int i = 2; i < 6; ++i) {
            const auto& condition = handler.conditions[i];
            EXPECT_EQ(handler.rootEnabled[condition.firstRoot], !condition.isTrue) << i;
            EXPECT_EQ(handler.rootEnabled[condition.secondRoot], condition.isTrue) << i;
        }
    }
}

TEST(EventHandler, SpentWhensAreSavedAndStaySpentAfterARestore)
{
    EventModel model;
    model.describe({{7, 21, 0.1, 0, nullptr}, {7, 21, 0.1, 1, nullptr}, {7, 21, 0.1, 2, nullptr}},
                   3);
    model.partitionName = "engine";
    INTEG_solver& solver = *model.getSolver();
    INTEG_event_handler& handler = *solver.eventHandler;
    EXPECT_EQ(handler.saveWhens(), std::vector<std::string>{"NULL"});
    EXPECT_EQ(handler.saveWhensToFile(), 0);

    // WHENs 1 and 3 run and stay true.
    model.conditionValues = {-1.0, 1.0, -1.0};
    std::vector<double> roots = rootValuesOf(handler, model);
    std::vector<double> saved(roots.size());
    ASSERT_TRUE(handler.evalWhens(2.0, roots.data()));
    handler.executeWhens(2.0, saved.data(), roots.data(), model.dyn, model.der);
    const std::vector<std::string> lines = handler.saveWhens();
    EXPECT_EQ(lines, (std::vector<std::string>{"@WHEN_INACTIVE engine 1", "@WHEN_INACTIVE engine 3"}));
    // The file form writes the same lines to the manager's current output and counts them.
    ASSERT_TRUE(model.manager()->errors_initCoutStream("state"));
    EXPECT_EQ(handler.saveWhensToFile(), 2);
    EXPECT_EQ(model.manager()->errors_str(), "@WHEN_INACTIVE engine 1\n@WHEN_INACTIVE engine 3\n");

    // The restore: the model reset, the saved numbers handed back, the events reset at the
    // restored time. The conditions hold, yet neither WHEN runs; WHEN 2 is free.
    EventModel restored;
    restored.describe({{7, 21, 0.1, 0, nullptr}, {7, 21, 0.1, 1, nullptr}, {7, 21, 0.1, 2, nullptr}},
                      3);
    restored.partitionName = "engine";
    INTEG_solver& second = *restored.getSolver();
    INTEG_event_handler& again = *second.eventHandler;
    restored.TIME = 2.0;
    for (int number : {1, 3}) EXPECT_TRUE(second.deactivateWhen(number));
    for (int number : {0, 4, -1}) EXPECT_FALSE(second.deactivateWhen(number));
    restored.conditionValues = {-1.0, 1.0, -1.0};
    again.reset();
    roots = rootValuesOf(again, restored);
    again.initZones(roots.data());
    EXPECT_FALSE(again.evalWhens(2.0, roots.data()));
    EXPECT_TRUE(restored.executed.empty());
    EXPECT_EQ(again.saveWhens(), lines);
    // The mark was used up: the next reset arms every WHEN again.
    again.reset();
    again.initZones(roots.data());
    EXPECT_TRUE(again.evalWhens(2.0, roots.data()));
}

TEST(EventHandler, AModelWithoutEvents)
{
    EventModel model;
    INTEG_event_handler& handler = *model.getSolver()->eventHandler;
    EXPECT_EQ(handler.nConditions + handler.nWhens + handler.nZones + handler.nRoots, 0);
    EXPECT_FALSE(handler.detectEvents(0.0, nullptr));
    EXPECT_FALSE(handler.evalZones(0.0, nullptr));
    handler.initZones(nullptr);
    EXPECT_EQ(handler.saveWhens(), std::vector<std::string>{"NULL"});
    EXPECT_EQ(handler.saveWhensToFile(), 0);
    EXPECT_FALSE(handler.restoreWhens(0.0, 1));
}
