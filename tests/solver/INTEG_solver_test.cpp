/*
 * Checks what getSolver() leaves behind on a model: the solver's start values, the order of the
 * set-up hooks, the chart library lookup and the event tables copied from the model's description.
 * The solver tests fill a model's fields before the first getSolver() call, because that call
 * builds the solver and later calls return the same one. They then read the public fields of the
 * solver, its event handler and its root finder. Further tests cover refused descriptions, release
 * and reuse of a model, and the residue functor, which needs no model.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "core/TKI_error_handler.h"
#include "core/TKI_manager.h"
#include "integrators/INTEG_event_handler.h"
#include "integrators/INTEG_method.h"
#include "integrators/INTEG_root_finder.h"
#include "integrators/INTEG_timed_assign_controller.h"
#include "solver/INTEG_interfaceFresAlg.h"
#include "solver/INTEG_solver.h"
#include "solver_fixture.h"

using testsupport::SolverModel;

namespace {

// Matches a whole captured line, not a part of one. The capture also holds earlier output, so a
// test clears it before the action it wants to observe.
bool screenHasLine(const std::string& text)
{
    const std::vector<std::string> lines = capturedScreenLines();
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

}  // namespace

TEST(SolverSetUp, GetSolverCreatesOnceAndRunsTheSetUpThenTheThreeHooks)
{
    SolverModel model;
    // Each value differs from the one expected after the set-up, so a field the set-up forgot to
    // reset shows up below.
    model.TIME = 4.0;
    model.TSTOP = 9.0;
    model.CINT = 0.5;
    model.NSTEPS = 7;
    model.FOLLOW_RT = true;
    model.FOLLOW_RT_FACTOR = 3.0;
    model.initActive = false;
    capturedScreen().clear();

    INTEG_solver* solver = model.getSolver();
    ASSERT_NE(solver, nullptr);
    EXPECT_TRUE(model.solverExists());
    // The second call must neither build nor set up again: a repeated set-up would also append to
    // model.calls, which is compared in full further down.
    EXPECT_EQ(model.getSolver(), solver);

    EXPECT_EQ(model.TIME, 0.0);
    EXPECT_EQ(model.TSTOP, 0.0);
    EXPECT_EQ(model.CINT, 0.0);
    EXPECT_EQ(model.NSTEPS, 1);
    EXPECT_FALSE(model.FOLLOW_RT);
    EXPECT_EQ(model.FOLLOW_RT_FACTOR, 1.0);
    EXPECT_EQ(model.boundsTime, 0.0);
    // The components' INIT blocks are due again: the set-up runs no INIT block of components.
    EXPECT_TRUE(model.initActive);
    // The vector comparison fixes order and number alike. initInternalModels is expected twice,
    // once near the start and once as the last call.
    const std::vector<std::string> expected = {
        "initDefaults",  "initInternalModels", "initDefaultsExp",   "libraryGlobals",
        "evalBoundsExp", "initDelays",         "initDelaysExpt",    "initInternalModels"};
    EXPECT_EQ(model.calls, expected);
    EXPECT_TRUE(screenHasLine("[INITIAL] Executing the BOUNDS block of experiment..."));

    // These start values are assigned rather than computed, and each is exactly representable as a
    // double, so plain equality is right here.
    EXPECT_EQ(solver->periodEnd, -1.0);
    EXPECT_EQ(solver->stepTarget, -1.0);
    EXPECT_EQ(solver->lastIntegratedTime, -2147483648.0);
    EXPECT_EQ(solver->lastReachedTime, -2147483648.0);
    EXPECT_EQ(solver->lastSteadyTime, -1.0);
    EXPECT_TRUE(solver->newIntegration);
    // DBL_MIN is the smallest positive normalized double, not the most negative one, so this start
    // value lies just above zero.
    EXPECT_EQ(solver->lastPeriodEndTime, DBL_MIN);
    EXPECT_EQ(solver->sensitivityMethod, -1);
    EXPECT_EQ(solver->residueCallMode, 0);
    // The ASSERTs end the test on a null pointer, before timedAssigns is dereferenced below.
    ASSERT_NE(solver->eventHandler, nullptr);
    ASSERT_NE(solver->rootFinder, nullptr);
    ASSERT_NE(solver->timedAssigns, nullptr);
    EXPECT_TRUE(solver->timedAssigns->eventsByTime.empty());
    // The pointer is tested before empty() is called, so a missing container is a failed
    // expectation and not a crash.
    EXPECT_TRUE(solver->jacobianSettings && solver->jacobianSettings->empty());
    EXPECT_TRUE(solver->residueSettings && solver->residueSettings->empty());
    EXPECT_TRUE(solver->newtonDebugVariables && solver->newtonDebugVariables->empty());
    EXPECT_EQ(solver->getCalcName(), "");
}

// An exception thrown by the BOUNDS block must stay inside getSolver(), and the calls that follow
// the block must still be made.
TEST(SolverSetUp, AFailingBoundsBlockIsDroppedAndTheSetUpCompletes)
{
    SolverModel model;
    model.boundsThrows = true;
    model.manager()->setInstallationDir("/opt/zelint");
    INTEG_solver* solver = model.getSolver();
    ASSERT_NE(solver, nullptr);
    EXPECT_EQ(model.calls.back(), "initInternalModels");
    // initInternalModels also runs before the BOUNDS block, so a second witness is sought: in a
    // full set-up initDelaysExpt comes only after that block.
    EXPECT_NE(std::find(model.calls.begin(), model.calls.end(), "initDelaysExpt"),
              model.calls.end());
    EXPECT_TRUE(solver->chartsAvailable);

    // Nor does an ERROR_INFO escape it.
    struct FatalBounds : SolverModel {
        // The same code 244 does leave getSolver() when an event description is refused. Raised
        // from the BOUNDS block, it must not.
        void evalBoundsExp(double) override { runErrReport(244, "bounds"); }
    } fatalBounds;
    EXPECT_NO_THROW(fatalBounds.getSolver());
    EXPECT_TRUE(fatalBounds.solverExists());
}

TEST(SolverSetUp, TheChartLibraryIsTheInstallationsUnlessTheModelIsADeck)
{
    struct Case {
        const char* installation;
        bool deckModel;
        bool available;
        const char* path;
    };
    // The third case shows the path being normalized: backslashes become slashes, and the trailing
    // separator does not lead to a double one. The last case has an installation folder, yet a
    // deck model still gets no library.
    const Case cases[] = {
        {nullptr, false, false, ""},
        {"/opt/zelint", false, true, "/opt/zelint/3rdparty/chartjs/Chart.js"},
        {"C:\\Programs\\zelint\\", false, true, "C:/Programs/zelint/3rdparty/chartjs/Chart.js"},
        {"/opt/zelint", true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installation != nullptr ? c.installation : "(none)");
        SolverModel model;
        // Folder and deck flag are set before getSolver(), since chartsAvailable is already read
        // from the fresh solver.
        if (c.installation != nullptr) model.manager()->setInstallationDir(c.installation);
        model.deck = c.deckModel;
        INTEG_solver* solver = model.getSolver();
        EXPECT_EQ(solver->chartsAvailable, c.available);
        // A non-empty start value shows that an unsuccessful lookup clears the caller's string
        // instead of leaving it alone.
        std::string path = "previous";
        EXPECT_EQ(solver->getChartLibraryFile(path), c.available);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(solver->locateChartLibrary(), c.available);
    }
}

TEST(SolverSetUp, AModelWithoutAManagerHasNoChartLibrary)
{
    // A bare INTEG_simula is used because SolverModel comes with a manager. The lookup has to cope
    // with having no manager to ask for an installation folder.
    INTEG_simula model;
    INTEG_solver* solver = model.getSolver();
    EXPECT_FALSE(solver->chartsAvailable);
}

TEST(SolverEvents, TheEventObjectsAreBuiltFromTheModelsDescription)
{
    SolverModel model;
    model.describeWhensAndZone();
    INTEG_solver* solver = model.getSolver();
    const INTEG_event_handler& handler = *solver->eventHandler;
    EXPECT_EQ(handler.nConditions, 3);
    EXPECT_EQ(handler.nWhens, 2);
    EXPECT_EQ(handler.nZones, 1);
    // The three conditions take 2 + 3 + 2 root functions, as the relation of the second one needs
    // three.
    EXPECT_EQ(handler.nRoots, 7);
    // This compares pointers, so the handler must refer to the model's own table of texts and not
    // to a copy. The model therefore has to keep that table alive as long as the handler uses it.
    EXPECT_EQ(handler.whenConditionTexts, model.eventWhenTexts);
    EXPECT_EQ(handler.zoneBranchNames, model.eventZoneTexts);
    EXPECT_EQ(handler.zoneNameOffset, model.eventZoneOffsets);

    // Root functions are numbered consecutively, three for "= 0"; a tolerance of 0 is 1e-7.
    struct Expected {
        int kind, relation, first, second, third, when;
        double tolerance;
    };
    // The columns follow the struct above. The first condition takes roots 0 and 1, the second 2
    // to 4, so the third starts at 5; -1 marks an unused third root.
    const Expected expected[] = {{7, 21, 0, 1, -1, 0, 0.5}, {7, 19, 2, 3, 4, 1, 1e-7},
                                 {6, 24, 5, 6, -1, 0, 1e-4}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const INTEG_event_handler::t_condition& condition = handler.conditions[i];
        EXPECT_EQ(condition.kind, expected[i].kind);
        EXPECT_EQ(condition.relation, expected[i].relation);
        EXPECT_EQ(condition.firstRoot, expected[i].first);
        EXPECT_EQ(condition.secondRoot, expected[i].second);
        EXPECT_EQ(condition.thirdRoot, expected[i].third);
        EXPECT_EQ(condition.whenIndex, expected[i].when);
        EXPECT_EQ(condition.tolerance, expected[i].tolerance);
        EXPECT_FALSE(condition.isTrue);
        EXPECT_EQ(handler.conditionValues[i], 0.0);
        EXPECT_FALSE(handler.conditionState[i]);
    }
    // The reverse of the numbering above, indexed by root: roots 0 and 1 lead to condition 0,
    // roots 2 to 4 to condition 1, roots 5 and 6 to condition 2.
    const int owners[] = {0, 0, 1, 1, 1, 2, 2};
    for (int root = 0; root < 7; ++root) {
        SCOPED_TRACE(root);
        // Addresses are compared, so the result must be the element in the handler's own array.
        EXPECT_EQ(handler.conditionOfRoot(root), &handler.conditions[owners[root]]);
        EXPECT_TRUE(handler.rootEnabled[root]);
        // The root finder works with the square of the condition's tolerance: 0.5 gives 0.25 and
        // 1e-4 gives 1e-8. The comparison allows for rounding in the product.
        EXPECT_DOUBLE_EQ(solver->rootFinder->rootTolerance[root],
                         handler.conditions[owners[root]].tolerance *
                             handler.conditions[owners[root]].tolerance);
    }
    // Valid roots are 0 to 6, so the first index past the end must give null.
    EXPECT_EQ(handler.conditionOfRoot(7), nullptr);
    for (int w = 0; w < 2; ++w) {
        // At the start no WHEN fires, but both are armed, so each can fire once its condition
        // becomes true.
        EXPECT_FALSE(handler.whenFires[w]);
        EXPECT_TRUE(handler.whenArmed[w]);
        EXPECT_TRUE(handler.whenRestoreMark[w]);
    }
    EXPECT_EQ(handler.zoneNewBranch[0], 0);
    EXPECT_EQ(solver->rootFinder->selectedRoot, -1);
    // 0x1p-52 is the distance from 1.0 to the next larger double.
    EXPECT_EQ(solver->rootFinder->eps, 0x1p-52);
    EXPECT_NE(solver->rootValues, nullptr);
    EXPECT_NE(solver->previousRootValues, nullptr);
    EXPECT_NE(solver->rootCrossings, nullptr);
}

TEST(SolverEvents, AModelWithoutEventsGetsEmptyTables)
{
    SolverModel model;
    INTEG_solver* solver = model.getSolver();
    const INTEG_event_handler& handler = *solver->eventHandler;
    EXPECT_EQ(handler.nConditions + handler.nWhens + handler.nZones + handler.nRoots, 0);
    // Without events the tables are null pointers, not empty allocations, so code that walks them
    // must go by the counts first.
    EXPECT_EQ(handler.conditions, nullptr);
    EXPECT_EQ(handler.rootToCondition, nullptr);
    // Root 0 is already out of range here; the lookup must notice that before it touches the null
    // rootToCondition.
    EXPECT_EQ(handler.conditionOfRoot(0), nullptr);
    EXPECT_EQ(solver->rootFinder->rootTolerance, nullptr);
    EXPECT_EQ(solver->rootFinder->trialValues, nullptr);
}

// Each case spoils one detail of a valid description. getSolver() must then report it as an
// ERROR_INFO and leave the model without a solver.
TEST(SolverEvents, AnInconsistentDescriptionIsRefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char* what;
        std::function<void(SolverModel&)> spoil;
        const char* message;
    };
    // The messages count conditions from 1 but WHEN indices from 0: spoiling eventRecords[1] is
    // reported as condition 2, and with two WHEN clauses index 2 is already too high.
    const Case cases[] = {
        {"one root function too few", [](SolverModel& m) { m.eventRoots = 6; },
         "it counts 6 root functions, its conditions give 7"},
        {"one root function too many", [](SolverModel& m) { m.eventRoots = 8; },
         "it counts 8 root functions, its conditions give 7"},
        {"a WHEN index at the count", [](SolverModel& m) { m.eventRecords[1].whenIndex = 2; },
         "condition 2 belongs to WHEN index 2, the model has 2 WHEN clauses"},
        {"a negative WHEN index", [](SolverModel& m) { m.eventRecords[0].whenIndex = -1; },
         "condition 1 belongs to WHEN index -1"},
        {"no records", [](SolverModel& m) { m.eventRecords.clear(); },
         "it counts 3 conditions and gives none"},
        {"a negative count", [](SolverModel& m) { m.eventZones = -1; }, "a count is negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SolverModel model;
        model.describeWhensAndZone();
        c.spoil(model);
        try {
            model.getSolver();
            // ADD_FAILURE records the failure without leaving the loop, so the remaining cases
            // still run.
            ADD_FAILURE() << "the description was accepted";
        } catch (const ERROR_INFO& error) {
            EXPECT_EQ(error.errorCode(), 244);
            EXPECT_EQ(error.severity(), 99);
            // Only a part of the message is compared, as the text around it is not fixed by this
            // test.
            EXPECT_NE(error.msg().find(c.message), std::string::npos) << error.msg();
        }
        EXPECT_FALSE(model.solverExists());
    }
    // A ZONE condition's WHEN index is not a WHEN's: a model with ZONEs only is accepted.
    SolverModel zonesOnly;
    zonesOnly.describeWhensAndZone();
    // Index 5 would be refused for a WHEN condition, as the model now has no WHEN clauses. The
    // single condition takes two root functions, hence the 2 set below.
    zonesOnly.eventRecords = {{6, 24, 0.0, 5, nullptr}};
    zonesOnly.eventConditions = 1;
    zonesOnly.eventWhens = 0;
    zonesOnly.eventRoots = 2;
    EXPECT_EQ(zonesOnly.getSolver()->eventHandler->nRoots, 2);
}

TEST(SolverEvents, ARefusedDescriptionOnAModelThatDoesNotThrowGivesNoEvents)
{
    // Without a main model the fatal report returns: the model runs without events.
    SolverModel model;
    model.setMainModel(nullptr);
    model.describeWhensAndZone();
    // The conditions give 7 root functions, so 9 makes the description inconsistent.
    model.eventRoots = 9;
    INTEG_solver* solver = model.getSolver();
    EXPECT_EQ(solver->eventHandler->nConditions, 0);
    EXPECT_EQ(solver->eventHandler->nRoots, 0);
    // The refusal leaves no half-filled handler: the texts stay unset along with the counts.
    EXPECT_EQ(solver->eventHandler->whenConditionTexts, nullptr);
}

TEST(SolverLifeCycle, ConstructGetSolverDestroyTwiceAndDestructWithAndWithoutEvents)
{
    for (bool events : {true, false}) {
        SCOPED_TRACE(events ? "WHENs and a ZONE" : "no events");
        // Allocated with new so that the destructor runs at a chosen point, after the model has
        // been released and used again.
        auto* model = new SolverModel;
        if (events) model->describeWhensAndZone();
        model->nUnknowns = 3;
        model->nStates = 2;
        model->dyn = INTEG_simula::allocReals(3);
        model->der = INTEG_simula::allocReals(3);
        model->frozenStates = INTEG_simula::allocInts(2);
        INTEG_solver* solver = model->getSolver();
        solver->setValidityResult(7, 300, 1, 98, "X", "a warning");
        // The test keeps no pointer to this object, so freeing it falls to whatever releases
        // eventsByTime.
        solver->timedAssigns->eventsByTime.emplace(1.0, new t_timedAssign());
        EXPECT_TRUE(model->destroy());
        EXPECT_FALSE(model->solverExists());
        EXPECT_EQ(model->dyn, nullptr);
        // Releasing an already released model must be harmless and report success again.
        EXPECT_TRUE(model->destroy());
        // The model is used again after a release: getSolver builds a new solver.
        EXPECT_NE(model->getSolver(), nullptr);
        // The solver built after the release is still there, so the destructor has to cope without
        // a destroy() call just before it.
        delete model;
    }
}

TEST(SolverDebugFace, NoVariableIsTracedYet)
{
    SolverModel model;
    INTEG_solver* solver = model.getSolver();
    INTEG_debugInfoNewton& face = *solver;
    // The stale entry shows that the call empties the caller's vector rather than appending to it.
    std::vector<std::string> names = {"stale"};
    face.getDebugVariableNames(names, -1);
    EXPECT_TRUE(names.empty());
    std::vector<TKI_value> values;
    face.getDebugVariableValues(values, 0);
    EXPECT_TRUE(values.empty());
}

namespace {

// Each function writes a residue of its own, 4, 5 plus the extra real, or 6 for the plain function
// below, so the value of r tells which one ran.
struct ResidueTarget {
    void four(int*, double*, double* r, int*) { r[0] = 4.0; }
    void withReal(int*, double*, double* r, int*, double extra) { r[0] = 5.0 + extra; }
};

void plainResidues(int*, double*, double* r, int* flag)
{
    // Unlike the member functions this one also sets the flag, which shows that the caller's flag
    // pointer is handed through.
    r[0] = 6.0;
    *flag = -3;
}

}  // namespace

TEST(ResidueFunctor, CallsWhatIsBoundAndNothingOtherwise)
{
    ResidueTarget target;
    struct Case {
        const char* what;
        INTEG_functorFresAlg<ResidueTarget> functor;
        bool empty;
        double residue;
        int flag;
    };
    // With both members bound, the one taking a real wins: the case expects 5.0, which also means
    // that the extra real passed is 0.
    INTEG_functorFresAlg<ResidueTarget> both(&target, &ResidueTarget::four);
    both.memberWithReal = &ResidueTarget::withReal;
    // A set object rules out the plain function even when no member is bound, so this functor
    // counts as empty and calls nothing.
    INTEG_functorFresAlg<ResidueTarget> objectOnly;
    objectOnly.object = &target;
    objectOnly.plainFunction = &plainResidues;
    const Case cases[] = {
        {"member", INTEG_functorFresAlg<ResidueTarget>(&target, &ResidueTarget::four), false, 4.0, 0},
        {"member with a real", INTEG_functorFresAlg<ResidueTarget>(&target, &ResidueTarget::withReal),
         false, 5.0, 0},
        {"both members", both, false, 5.0, 0},
        {"plain function", INTEG_functorFresAlg<ResidueTarget>(&plainResidues), false, 6.0, -3},
        {"object without member", objectOnly, true, -1.0, 0},
        {"nothing", INTEG_functorFresAlg<ResidueTarget>(), true, -1.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The table is const while the interface reference is not, so the call goes through a
        // copy, which must carry the bindings along.
        INTEG_functorFresAlg<ResidueTarget> functor = c.functor;
        INTEG_interfaceFresAlg& face = functor;
        EXPECT_EQ(face.isEmpty(), c.empty);
        int n = 1, flag = 0;
        // No target writes -1, so an unchanged r proves that nothing was called.
        double x = 0.0, r = -1.0;
        face.callResidues(&n, &x, &r, &flag);
        EXPECT_EQ(r, c.residue);
        EXPECT_EQ(flag, c.flag);
    }
}
