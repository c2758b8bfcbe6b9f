/*
 * Drives the reset of a model and checks the order of its steps, the lines it prints and the flags
 * it leaves behind. The fixture lists the steps in calls as they run, and functions hooked into
 * the INIT blocks let a test throw, report an error or start a second reset midway. Two pieces of
 * state matter throughout: initActive tells whether the components' blocks are still due, and the
 * kill point, DBL_MIN while free, ties an error to the run that holds it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "kernel/INTEG_modelCallbacks.h"
#include "solver/INTEG_solver.h"
#include "solver_fixture.h"

using testsupport::SolverModel;

namespace {

// Adds its own name to the model's list of calls, so its place among the reset's steps can be
// checked, and keeps the value of unkR[0] at that moment. It holds the model by reference, so the
// model must outlive it.
class RecordingCall : public INTEG_interfaceGenericFcn {
public:
    explicit RecordingCall(SolverModel& model) : m_model(model) {}
    void call() override
    {
        m_model.calls.push_back("callAfterReset");
        valueSeen = m_model.unkR != nullptr ? m_model.unkR[0] : -1.0;
    }
    double valueSeen = -1.0;

private:
    SolverModel& m_model;
};

}  // namespace

TEST(ResetStatements, ResetRunsEveryStepInOrderAndTheCallAfterResetSeesTheDefaults)
{
    SolverModel model;
    model.nUnkR = 1;
    model.unkR = INTEG_simula::allocReals(1);
    model.unkRDefaults = INTEG_simula::allocReals(1);
    // The default 42 differs from the current 7, so seeing 42 in the callback proves that the
    // defaults were restored before it.
    model.unkRDefaults[0] = 42.0;
    model.unkR[0] = 7.0;
    RecordingCall afterReset(model);
    model.setCallAfterReset(&afterReset);
    model.solveAlgebraicBoxesRequest = true;

    // Through the dynamic model, as the deck and the experiment control reach it.
    MVC_model& dynamicModel = *model.getSolver();
    // The blocks are switched off first, and initBlocks is still expected below: the reset makes
    // them due again by itself. Calls and screen are cleared afterwards, to leave out what the
    // preparation recorded.
    model.SET_INIT_ACTIVE(false);
    model.calls.clear();
    capturedScreen().clear();
    dynamicModel.RESET();

    // The events reset of the solver ends it with the bounds block.
    const std::vector<std::string> calls = {"initDefaults", "callAfterReset",
                                            "initInternalModels", "initDefaultsExp",
                                            "initBlocks", "evalBoundsExp"};
    EXPECT_EQ(model.calls, calls);
    EXPECT_EQ(afterReset.valueSeen, 42.0);
    EXPECT_EQ(model.blockArguments, (std::vector<void*>{model.dyn, model.der, &model.TIME}));
    EXPECT_FALSE(model.initActive);
    EXPECT_FALSE(model.solveAlgebraicBoxesRequest);
    const std::vector<std::string> lines = {
        "Begin model reset...",
        "[INITIAL] Resetting variables to the initial values...",
        "[INITIAL] Executing the INIT block of experiment...",
        "[INITIAL] Executing the INIT blocks of components...",
        "Set component's INIT block execution flag to FALSE",
        "End of model reset"};
    EXPECT_EQ(capturedScreenLines(), lines);

    model.unsetCallAfterReset();
    model.calls.clear();
    model.RESET();
    EXPECT_EQ(model.calls.size(), 5u);
}

TEST(ResetStatements, WhatTheComponentsInitBlocksRaise)
{
    struct Case {
        const char* what;
        // Raised by the block; `ownId` is the kill point of the block's own run.
        std::function<void(double ownId)> raise;
        bool passesOn;
    };
    // An error of severity 8 is absorbed, and so is a kill point carrying the id of the blocks'
    // own run. With id + 1.0 it belongs to another calculation and must leave the reset, as must a
    // fatal error, a stop or a foreign exception.
    const Case cases[] = {
        {"an error of severity 8",
         [](double id) { throw ERROR_INFO(8, 300, 1, 98, "X", "error", id); }, false},
        {"a kill point of its own run",
         [](double id) { throw ERROR_INFO(9, 300, 1, 98, "X", "kill", id); }, false},
        {"a kill point of another calculation",
         [](double id) { throw ERROR_INFO(9, 300, 1, 98, "X", "kill", id + 1.0); }, true},
        {"a fatal error", [](double id) { throw ERROR_INFO(99, 244, 1, 98, "X", "fatal", id); },
         true},
        {"a stop", [](double) { throw ERROR_INFO(true, "Button STOP activated"); }, true},
        {"another exception", [](double) { throw std::runtime_error("not an error record"); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SolverModel model;
        model.m_debugLevel = 2;
        // The id is asked for inside the block, because it is DBL_MIN again once the reset is
        // over.
        model.insideInitBlocks = [&model, &c] { c.raise(model.eKillpointId()); };
        capturedScreen().clear();
        bool passedOn = false;
        try {
            model.RESET();
        } catch (...) {
            passedOn = true;
        }
        EXPECT_EQ(passedOn, c.passesOn);
        const std::vector<std::string> lines = capturedScreenLines();
        const auto has = [&lines](const std::string& line) {
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        };
        EXPECT_EQ(has("RESET() fails, probably cannot be satisfy initially the residues"),
                  c.passesOn);
        EXPECT_EQ(has("End of model reset"), !c.passesOn);
        // The blocks stay due after a failure that passed on; the kill point is free again.
        EXPECT_EQ(model.initActive, c.passesOn);
        EXPECT_NE(model.blockKillpoint, DBL_MIN);
        EXPECT_EQ(model.killpointId, DBL_MIN);
    }
}

// Code 244 leaves the reset as an ERROR_INFO and can be read from the solver afterwards. Code 242
// throws nothing, so the reset runs to its end and marks the blocks as done.
TEST(ResetStatements, AFatalReportOfAComponentsInitBlockEndsTheReset)
{
    SolverModel model;
    model.getSolver();
    model.insideInitBlocks = [&model] { model.runErrReport(244, "the INIT block failed"); };
    EXPECT_THROW(model.RESET(), ERROR_INFO);
    EXPECT_EQ(model.getSolver()->getErrorInfo(1, false).errorCode(), 244);

    SolverModel warned;
    warned.insideInitBlocks = [&warned] { warned.runErrReport(242, "only a warning"); };
    EXPECT_NO_THROW(warned.RESET());
    EXPECT_FALSE(warned.initActive);
}

TEST(ResetStatements, InitBlocksRunOncePerActivation)
{
    SolverModel model;
    model.m_debugLevel = 2;
    // A new model has its blocks due, so this runs them and switches them off. The second call
    // with false only prints a line, while true runs them regardless of the flag.
    model.EXEC_INIT(false);
    EXPECT_EQ(model.calls, std::vector<std::string>{"initBlocks"});
    capturedScreen().clear();
    model.EXEC_INIT(false);
    EXPECT_EQ(model.calls.size(), 1u);
    EXPECT_EQ(capturedScreenLines(),
              std::vector<std::string>{
                  "[INITIAL] INIT block of components wasn't executed because it is "
                  "deactivated..."});
    model.EXEC_INIT(true);
    EXPECT_EQ(model.calls.size(), 2u);
    capturedScreen().clear();
    model.SET_INIT_ACTIVE(true);
    EXPECT_EQ(capturedScreenLines(),
              std::vector<std::string>{"Set component's INIT block execution flag to TRUE"});
    EXPECT_TRUE(model.initActive);
}

TEST(ResetStatements, AResetFromInsideTheExperimentsInitBlockSkipsThatBlock)
{
    SolverModel model;
    bool nested = false;
    model.insideInitExp = [&] {
        // Guards against endless recursion should the nested reset enter this block again.
        if (nested) return;
        nested = true;
        model.RESET();
    };
    model.RESET();
    // The nested reset leaves out initDefaultsExp too, and the outer one still runs the
    // components' blocks after it, so initBlocks stands twice.
    const std::vector<std::string> calls = {
        "initDefaults", "initInternalModels", "initDefaultsExp",
        "initDefaults", "initInternalModels", "initBlocks",  // the nested reset
        "initBlocks"};
    EXPECT_EQ(model.calls, calls);
    EXPECT_FALSE(model.initExpRunning);

    // The guard is cleared when the experiment's INIT block fails.
    SolverModel failing;
    failing.insideInitExp = [] { throw std::runtime_error("INIT failed"); };
    EXPECT_THROW(failing.EXEC_INIT_EXP(), std::runtime_error);
    EXPECT_FALSE(failing.initExpRunning);
}

TEST(ResetStatements, TheBlocksOfASubModelRunUnderTheMainModelsKillPoint)
{
    SolverModel main;
    double seen = 0.0;
    struct Sub : INTEG_simula {
        double* seen = nullptr;
        void initBlocks(double*, double*, double*) override { *seen = eKillpointId(); }
    } subModel;
    subModel.setMainModel(&main);
    subModel.seen = &seen;

    subModel.initComponents();
    EXPECT_NE(seen, DBL_MIN);
    EXPECT_EQ(main.killpointId, DBL_MIN);
    EXPECT_EQ(subModel.killpointId, DBL_MIN);

    // An outer calculation holds the kill point: the blocks run under it and leave it held.
    main.killpointId = 5.0;
    // 5.0 is not DBL_MIN, so the kill point counts as taken. The sub-model reports the main
    // model's 5.0 and neither replaces nor frees it.
    subModel.EXEC_INIT(true);
    EXPECT_EQ(seen, 5.0);
    EXPECT_EQ(main.killpointId, 5.0);
}
