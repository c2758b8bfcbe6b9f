// The FMI instance over the TJ1 model in the test's own process (through the runtime's exports):
// the state machine as one table, instantiation without a factory or a model, the process deck
// the instance installs and leaves, where a step starts, a failed step and a failed reset, FMU
// states in binary form, their records and their form, and model exchange's event iteration (a
// WHEN fires once per rise of its condition, a second one nested; a flipping ZONE keeps it from
// settling).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "GEN_testDecks.h"
#include "core/TKI_base64.h"
#include "core/TKI_manager.h"
#include "deck/INTEG_SlimSimulaHelper.h"
#include "deck/INTEG_deck.h"
#include "deck/INTEG_fmuStateBytes.h"
#include "deck/ZELINT_deckFmi2.h"
#include "deckfiles/TKI_deckFileStore.h"
#include "solver/INTEG_solver.h"
#include "tj1_model.h"

namespace {

void anchorOfTheFmiTests() {}

// The model of the flipping-ZONE test: while `flipping` is set its ZONE takes the other branch on
// every evaluation.
class FlippingTurbojet : public TJ1_model {
public:
    using TJ1_model::TJ1_model;
    void evalZones(double* time, int* branches, bool* conditions) override
    {
        if (flipping) branches[0] = branches[0] == 0 ? 1 : 0;
        else TJ1_model::evalZones(time, branches, conditions);
    }
    static bool flipping;
};
bool FlippingTurbojet::flipping = false;

// A deck library's factory over the model class: the model made, its cardpack loaded (the store
// is empty at every test's start), the model or null.
template <class Model>
void* factoryOf(bool ownManager, bool deck, const char* name, const char* dir, bool load, int mode)
{
    auto* model = new Model(ownManager, deck, name, dir);
    void* made = model->createThinModel(load, mode, &anchorOfTheFmiTests);
    if (made == nullptr) {
        TKI_manager* manager = model->ownsManager ? model->m_manager : nullptr;
        delete model;
        delete manager;
    }
    return made;
}

// A factory that has no model to give.
void* noModel(bool, bool, const char*, const char*, bool, int)
{
    return nullptr;
}

// The factory of the failed-reset test: its first call gives a model, every later one none.
int s_factoryCalls = 0;
void* oneModelOnly(bool ownManager, bool deck, const char* name, const char* dir, bool load, int mode)
{
    return ++s_factoryCalls == 1 ? factoryOf<TJ1_model>(ownManager, deck, name, dir, load, mode) : nullptr;
}

struct Logged {
    std::string instance;
    fmi2Status status;
    std::string category;
    std::string text;
};
std::vector<Logged> s_logged;
// The lines the runtime prints elsewhere, which an instance hands to its logger under the
// standard's categories (start-up, progress, the event trace), apart from its own messages.
std::vector<Logged> s_traced;
// Called back from inside the logger (the step's error), with the instance.
std::function<void()> s_inLogger;

void logger(fmi2ComponentEnvironment, fmi2String instance, fmi2Status status, fmi2String category,
            fmi2String message, ...)
{
    char text[2048];
    va_list arguments;
    va_start(arguments, message);
    std::vsnprintf(text, sizeof text, message, arguments);
    va_end(arguments);
    const std::string kind = category;
    if (kind == "logAll" || kind == "logEvents" || kind == "logStatusWarning") {
        s_traced.push_back({instance, status, category, text});
        return;
    }
    s_logged.push_back({instance, status, category, text});
    if (s_inLogger) s_inLogger();
}

// The lines the logger took as trace from position `mark` on, one per line.
std::string tracedSince(std::size_t mark)
{
    std::string text;
    for (std::size_t k = mark; k < s_traced.size(); ++k) text += s_traced[k].text + "\n";
    return text;
}

const fmi2CallbackFunctions kCallbacks = {&logger, nullptr, nullptr, nullptr, nullptr};

class FmiInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        TKI_deckFileStore::clear();
        s_logged.clear();
        s_traced.clear();
        s_inLogger = nullptr;
        FlippingTurbojet::flipping = false;
    }
    void TearDown() override
    {
        s_inLogger = nullptr;
        deckFmi2HelpFreeInstance(instance);
        instance = nullptr;
        TKI_deckFileStore::clear();
    }

    INTEG_SlimSimulaHelper* make(fmi2Type type = fmi2CoSimulation, deckModelFactory factory = &factoryOf<TJ1_model>)
    {
        testing::internal::CaptureStdout();
        instance = static_cast<INTEG_SlimSimulaHelper*>(deckFmi2HelpInstantiate(
            "unit", type, tesk_tj1::kFmiGuid, "", &kCallbacks, fmi2False, fmi2True, tesk_tj1::kFmiGuid, factory));
        startUpOutput = testing::internal::GetCapturedStdout();
        return instance;
    }

    // Set-up, initialisation and its end, with the standard output they print.
    bool start(double stop = 3.0)
    {
        testing::internal::CaptureStdout();
        const bool ok = deckFmi2HelpSetupExperiment(instance, fmi2False, 0.0, 0.0, fmi2True, stop) == fmi2OK &&
                        deckFmi2HelpEnterInitializationMode(instance) == fmi2OK &&
                        deckFmi2HelpExitInitializationMode(instance) == fmi2OK;
        printed = testing::internal::GetCapturedStdout();
        return ok;
    }

    // A fresh model by a reset, started as by start().
    bool restart()
    {
        testing::internal::CaptureStdout();
        const fmi2Status reset = deckFmi2HelpReset(instance);
        testing::internal::GetCapturedStdout();
        return reset == fmi2OK && start();
    }

    fmi2ValueReference reference(const std::string& name) { return instance->getVarIndex(name); }

    // The bytes of the state as the instance serialises it.
    std::vector<fmi2Byte> serialized(fmi2FMUstate state)
    {
        size_t size = 0;
        EXPECT_EQ(deckFmi2HelpSerializedFMUstateSize(instance, state, &size), fmi2OK);
        std::vector<fmi2Byte> bytes(size);
        EXPECT_EQ(deckFmi2HelpSerializeFMUstate(instance, state, bytes.data(), size), fmi2OK);
        return bytes;
    }

    INTEG_SlimSimulaHelper* instance = nullptr;
    std::string startUpOutput;
    std::string printed;
};

}  // namespace

// Each operation in each of the thirteen states (set directly), with its result and the state it
// leaves: "." for the state it found. A step the instance cannot take as asked is refused in
// FMI_STEP_COMPLETE before anything changes (the state, the time, the values), with its message;
// every other refusal is silent.
TEST_F(FmiInstance, TheStateMachineAsOneTable)
{
    ASSERT_NE(make(), nullptr);
    ASSERT_TRUE(start());
    const fmi2ValueReference n = reference("N");
    fmi2ValueReference wfcmd = reference("WFCMD");
    double value = 0.0;
    fmi2Integer order = 1;
    fmi2Status status = fmi2OK;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* operation;
        std::function<fmi2Status()> call;
        // Per state 0 .. 12: the result, and the state afterwards.
        const char* results;
        const char* states;
        // What the logger hears in FMI_STEP_COMPLETE; null: nothing.
        const char* message = nullptr;
    };
    const auto step = [&](double t, double h) {
        return [&, t, h] { return deckFmi2HelpDoStep(instance, t, h, fmi2True); };
    };
    const char* const refusedStepResults = "4333333333433";
    const char* const refusedStepStates = ".999.99999.99";
    const Row rows[] = {
        {"fmi2SetupExperiment", [&] { return deckFmi2HelpSetupExperiment(instance, fmi2False, 0, 0, fmi2True, 3); },
         "4003333333433", "A229999999A99"},
        {"fmi2EnterInitializationMode", [&] { return deckFmi2HelpEnterInitializationMode(instance); },
         "4303333333433", "A939999999A99"},
        {"fmi2ExitInitializationMode", [&] { return deckFmi2HelpExitInitializationMode(instance); },
         "4330333333433", "A994999999A99"},
        {"fmi2GetReal", [&] { return deckFmi2HelpGetReal(instance, &wfcmd, 1, &value); }, "4330050000400",
         ".99.........."},
        {"fmi2SetReal", [&] { return deckFmi2HelpSetReal(instance, &wfcmd, 1, &value); }, "4000033333400",
         ".....99999..."},
        {"fmi2GetRealOutputDerivatives",
         [&] { return deckFmi2HelpGetRealOutputDerivatives(instance, &n, 1, &order, &value); }, "4000030000400",
         ".....9......."},
        {"fmi2DoStep", [&] { return deckFmi2HelpDoStep(instance, 0.0, 0.1, fmi2True); }, "4333033333433",
         ".999499999.99"},
        {"fmi2DoStep by NaN", step(0.0, nan), refusedStepResults, refusedStepStates,
         "fmi2DoStep: the communication step size nan is not a finite positive number."},
        {"fmi2DoStep by infinity", step(0.0, inf), refusedStepResults, refusedStepStates,
         "fmi2DoStep: the communication step size inf is not a finite positive number."},
        {"fmi2DoStep by 0", step(0.0, 0.0), refusedStepResults, refusedStepStates,
         "fmi2DoStep: the communication step size 0 is not a finite positive number."},
        {"fmi2DoStep backwards", step(0.0, -0.1), refusedStepResults, refusedStepStates,
         "fmi2DoStep: the communication step size -0.1 is not a finite positive number."},
        {"fmi2DoStep beyond the stop time", step(0.0, 1e300), refusedStepResults, refusedStepStates,
         "fmi2DoStep: the step to 1.0000000000000001e+300 ends beyond the stop time 3."},
        {"fmi2DoStep from another time", step(0.5, 0.1), refusedStepResults, refusedStepStates,
         "fmi2DoStep: the communication point 0.5 is not the current time 0."},
        {"fmi2DoStep from NaN", step(nan, 0.1), refusedStepResults, refusedStepStates,
         "fmi2DoStep: the communication point nan is not the current time 0."},
        {"fmi2CancelStep", [&] { return deckFmi2HelpCancelStep(instance); }, "4333303333433", ".999979999.99"},
        {"fmi2Terminate", [&] { return deckFmi2HelpTerminate(instance); }, "4333030333433", "A999898999A99"},
        {"fmi2GetStatus", [&] { return deckFmi2HelpGetStatus(instance, fmi2DoStepStatus, &status); },
         "4333000303433", ".999...9.9.99"},
        {"fmi2SetDebugLogging", [&] { return deckFmi2HelpSetDebugLogging(instance, fmi2True, 0, nullptr); },
         "4222222222422", "A.........A.."},
        {"fmi2GetDirectionalDerivative",
         [&] { return deckFmi2HelpGetDirectionalDerivative(instance, &n, 1, &n, 1, &value, &value); },
         "4333333333433", ".999999999.99"},
        {"fmi2Reset", [&] { return deckFmi2HelpReset(instance); }, "4000030000400", ".111191111.11"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        ASSERT_EQ(std::strlen(row.results), 13u);
        ASSERT_EQ(std::strlen(row.states), 13u);
        for (int state = 0; state <= 12; ++state) {
            SCOPED_TRACE(state);
            // A fresh model for every step and reset, set up so that a step can run.
            if (std::strncmp(row.operation, "fmi2DoStep", 10) == 0 || std::strcmp(row.operation, "fmi2Reset") == 0) {
                instance->fmiState = FMI_STEP_COMPLETE;
                testing::internal::CaptureStdout();
                const bool reset = deckFmi2HelpReset(instance) == fmi2OK;
                testing::internal::GetCapturedStdout();
                ASSERT_TRUE(reset);
                ASSERT_TRUE(start());
            }
            instance->fmiState = static_cast<t_fmiState>(state);
            const INTEG_simula& m = *instance->model;
            const auto values = [&] {
                std::vector<double> all = {m.TIME, m.TSTOP, m.CINT};
                all.insert(all.end(), m.dyn, m.dyn + m.nUnknowns);
                all.insert(all.end(), m.unkR, m.unkR + m.nUnkR);
                return all;
            };
            const std::vector<double> before = values();
            s_logged.clear();
            testing::internal::CaptureStdout();
            const fmi2Status result = row.call();
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(result, row.results[state] - '0');
            const char after = row.states[state];
            const int expected = after == '.' ? state : after == 'A' ? FMI_FATAL : after - '0';
            EXPECT_EQ(instance->fmiState, expected);
            if (row.message != nullptr && state == FMI_STEP_COMPLETE) {
                EXPECT_EQ(values(), before);
                ASSERT_EQ(s_logged.size(), 1u);
                EXPECT_EQ(s_logged[0].status, fmi2Error);
                EXPECT_EQ(s_logged[0].category, "error");
                EXPECT_EQ(s_logged[0].text, row.message);
                // The instance goes on as if the refused call had not been made.
                double last = -1.0;
                EXPECT_EQ(deckFmi2HelpGetRealStatus(instance, fmi2LastSuccessfulTime, &last), fmi2OK);
                EXPECT_EQ(last, 0.0);
                testing::internal::CaptureStdout();
                EXPECT_EQ(deckFmi2HelpDoStep(instance, 0.0, 0.1, fmi2True), fmi2OK);
                testing::internal::GetCapturedStdout();
                EXPECT_TRUE(std::isfinite(m.dyn[0]));
                EXPECT_NEAR(m.TIME, 0.1, 1e-15);
            } else {
                EXPECT_TRUE(s_logged.empty());
            }
        }
    }
}

TEST_F(FmiInstance, InstantiationWithoutAFactoryOrWithoutAModel)
{
    EXPECT_EQ(deckFmi2HelpInstantiate("unit", fmi2CoSimulation, tesk_tj1::kFmiGuid, "", &kCallbacks, fmi2False,
                                      fmi2False, tesk_tj1::kFmiGuid, nullptr),
              nullptr);
    ASSERT_EQ(s_logged.size(), 1u);
    EXPECT_EQ(s_logged[0].instance, "unit");
    EXPECT_EQ(s_logged[0].status, fmi2Error);
    EXPECT_EQ(s_logged[0].category, "error");
    EXPECT_EQ(s_logged[0].text, "fmi2Instantiate: Unable to create model.");
    // A factory that gives no model: no instance, and nothing said.
    s_logged.clear();
    EXPECT_EQ(make(fmi2CoSimulation, &noModel), nullptr);
    EXPECT_TRUE(s_logged.empty());
    EXPECT_EQ(INTEG_SlimSimulaHelper::liveInstance, nullptr);
    // The next instance is made as usual.
    EXPECT_NE(make(), nullptr);
    EXPECT_EQ(INTEG_SlimSimulaHelper::liveInstance, instance);
}

// The instance replaces the process deck with one around its model, points it at the new model
// at a reset, and leaves no process deck behind that would refer to a deleted model.
TEST_F(FmiInstance, TheProcessDeckFollowsTheInstancesModel)
{
    gentest::DeckModel hostModel(&tesk_tj1::setUpModel, gentest::tj1Deck());
    INTEG_deck hostDeck(&hostModel);
    processDeck = &hostDeck;
    ASSERT_NE(make(), nullptr);
    EXPECT_EQ(hostDeck.model(), nullptr);
    ASSERT_NE(processDeck, nullptr);
    EXPECT_NE(processDeck, &hostDeck);
    EXPECT_EQ(processDeck->model(), instance->model);
    EXPECT_EQ(instance->model->runMode, 5);
    EXPECT_TRUE(instance->model->deck);

    INTEG_deck* const deck = processDeck;
    testing::internal::CaptureStdout();
    ASSERT_EQ(deckFmi2HelpReset(instance), fmi2OK);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(instance->model, nullptr);
    EXPECT_EQ(processDeck, deck);
    EXPECT_EQ(processDeck->model(), instance->model);
    EXPECT_EQ(processDeck->deckVarMap, &instance->model->getSolver()->deckConfigAddress()->vars);
    EXPECT_EQ(instance->model->getSolver()->deck, processDeck);

    deckFmi2HelpFreeInstance(instance);
    instance = nullptr;
    EXPECT_EQ(processDeck, nullptr);
    EXPECT_EQ(INTEG_SlimSimulaHelper::liveInstance, nullptr);
}

// A step whose model reports a fatal error: the logger hears of it while the step is still
// pending (what the importer asks then is answered as pending), and the step fails.
TEST_F(FmiInstance, AFailedStepIsReportedWhileItIsPending)
{
    ASSERT_NE(make(), nullptr);
    ASSERT_TRUE(start());
    ASSERT_TRUE(instance->setValueInt(std::string("XFAIL"), 1));
    const fmi2ValueReference n = reference("N");
    std::vector<fmi2Status> duringStep;
    fmi2Status pendingStatus = fmi2OK;
    fmi2String pendingText = nullptr;
    bool asked = false;
    s_inLogger = [&] {
        if (asked) return;
        asked = true;
        double value = 0.0;
        fmi2FMUstate state = nullptr;
        duringStep.push_back(deckFmi2HelpGetReal(instance, &n, 1, &value));
        duringStep.push_back(deckFmi2HelpGetStatus(instance, fmi2DoStepStatus, &pendingStatus));
        duringStep.push_back(deckFmi2HelpGetStringStatus(instance, fmi2PendingStatus, &pendingText));
        duringStep.push_back(deckFmi2HelpGetFMUstate(instance, &state));
        duringStep.push_back(deckFmi2HelpDoStep(instance, 0.0, 0.1, fmi2True));
    };
    testing::internal::CaptureStdout();
    EXPECT_EQ(deckFmi2HelpDoStep(instance, 0.0, 0.1, fmi2True), fmi2Error);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(instance->fmiState, FMI_STEP_FAILED);
    EXPECT_EQ(duringStep, (std::vector<fmi2Status>{fmi2Pending, fmi2OK, fmi2OK, fmi2Pending, fmi2Error}));
    EXPECT_EQ(pendingStatus, fmi2Pending);
    EXPECT_STREQ(pendingText, "Running step...");
    ASSERT_GE(s_logged.size(), 2u);
    EXPECT_EQ(s_logged[0].status, fmi2Error);
    EXPECT_EQ(s_logged[0].category, "error");
    EXPECT_EQ(s_logged[0].text, "Step error (99:244:01:98)\nTJ1 fixture: injected fatal error\n");
    EXPECT_EQ(s_logged[1].status, fmi2Pending);
    EXPECT_EQ(s_logged[1].text, "State not saved because the current step is being processed.");

    fmi2Status status = fmi2OK;
    EXPECT_EQ(deckFmi2HelpGetStatus(instance, fmi2DoStepStatus, &status), fmi2OK);
    EXPECT_EQ(status, fmi2Error);
    EXPECT_EQ(deckFmi2HelpTerminate(instance), fmi2OK);
}

// A reset whose factory has no model left: the instance is fatal, without a model, and every
// call but freeing refuses it; the thin getters answer their defaults.
TEST_F(FmiInstance, AFailedResetLeavesAFatalInstanceWithoutAModel)
{
    s_factoryCalls = 0;
    ASSERT_NE(make(fmi2CoSimulation, &oneModelOnly), nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(deckFmi2HelpReset(instance), fmi2Fatal);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(instance->fmiState, FMI_FATAL);
    EXPECT_EQ(instance->model, nullptr);
    EXPECT_EQ(processDeck, nullptr);
    EXPECT_EQ(instance->getIMETHOD(), 1);
    EXPECT_EQ(instance->getREPORT_MODE(), 10);
    EXPECT_EQ(instance->getABS_ERROR(), 0.0);
    EXPECT_EQ(instance->getTOLTYPE(), 1);
    EXPECT_FALSE(instance->isDeck());
    const fmi2ValueReference vr = 1;
    double value = 0.0;
    EXPECT_EQ(deckFmi2HelpGetReal(instance, &vr, 1, &value), fmi2Fatal);
    EXPECT_EQ(deckFmi2HelpDoStep(instance, 0.0, 0.1, fmi2True), fmi2Fatal);
    EXPECT_EQ(deckFmi2HelpReset(instance), fmi2Fatal);
    EXPECT_EQ(deckFmi2HelpGetDerivatives(instance, &value, 1), fmi2Fatal);
    s_logged.clear();
    fmi2FMUstate state = nullptr;
    EXPECT_EQ(deckFmi2HelpFreeFMUstate(instance, &state), fmi2OK);
    EXPECT_EQ(deckFmi2HelpGetFMUstate(instance, &state), fmi2Fatal);
    ASSERT_EQ(s_logged.size(), 1u);
    EXPECT_EQ(s_logged[0].category, "fatal");
    EXPECT_EQ(s_logged[0].text, "[fmi2GetFMUState] A fatal error occurred.");
}

namespace {

const char* const kStepOutputs[] = {"N", "FN", "T4", "WFA"};

// Steps of 0.1 from the k0-th communication point on, the outputs after each.
std::vector<std::vector<double>> stepsOf(INTEG_SlimSimulaHelper* instance, int k0, int count)
{
    std::vector<std::vector<double>> samples;
    for (int k = k0; k < k0 + count; ++k) {
        double t = 0.0;
        for (int i = 0; i < k; ++i) t += 0.1;
        testing::internal::CaptureStdout();
        const fmi2Status status = deckFmi2HelpDoStep(instance, t, 0.1, fmi2True);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, fmi2OK) << k;
        if (status != fmi2OK) break;
        std::vector<double> values;
        for (const char* name : kStepOutputs) {
            const fmi2ValueReference vr = static_cast<fmi2ValueReference>(instance->getVarIndex(name));
            double value = 0.0;
            EXPECT_EQ(deckFmi2HelpGetReal(instance, &vr, 1, &value), fmi2OK) << name;
            values.push_back(value);
        }
        samples.push_back(values);
    }
    return samples;
}

}  // namespace

// With FMI_FORCE_BINARY_STATE the state is the model's byte layout: two gets with null handles
// are two records, the bytes (with the spent fuel-step WHEN among their state lines) move into a
// fresh instance, whose steps repeat the first instance's, and a size that is neither the
// layout's nor the layout followed by whole lines is refused.
TEST_F(FmiInstance, BinaryStatesMoveIntoAFreshInstance)
{
    const auto startEngine = [&] {
        instance->model->FMI_FORCE_BINARY_STATE = true;
        if (!start()) return false;
        // The ACCEL case: a fuel step at 0.5.
        const std::pair<const char*, double> inputs[] = {{"WFCMD", 0.5}, {"DWFSTEP", 0.1}, {"TSTEP", 0.5},
                                                         {"NLIM", 12300.0}};
        for (const auto& input : inputs) {
            const fmi2ValueReference vr = reference(input.first);
            if (deckFmi2HelpSetReal(instance, &vr, 1, &input.second) != fmi2OK) return false;
        }
        return true;
    };
    ASSERT_NE(make(), nullptr);
    ASSERT_TRUE(startEngine());
    stepsOf(instance, 0, 6);
    fmi2FMUstate first = nullptr, second = nullptr;
    ASSERT_EQ(deckFmi2HelpGetFMUstate(instance, &first), fmi2OK);
    ASSERT_EQ(deckFmi2HelpGetFMUstate(instance, &second), fmi2OK);
    ASSERT_NE(first, second);
    std::vector<std::string> keys;
    for (const auto& entry : instance->fmuStates) keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"state1", "state2"}));
    size_t size = 0;
    ASSERT_EQ(deckFmi2HelpSerializedFMUstateSize(instance, first, &size), fmi2OK);
    ASSERT_GT(size, 8u);
    std::vector<fmi2Byte> bytes(size + 1, '#');
    ASSERT_EQ(deckFmi2HelpSerializeFMUstate(instance, first, bytes.data(), size), fmi2OK);
    EXPECT_EQ(bytes[size], '#');
    const std::vector<std::vector<double>> ahead = stepsOf(instance, 6, 3);
    ASSERT_EQ(ahead.size(), 3u);
    EXPECT_NE(ahead[0], ahead[2]);
    deckFmi2HelpFreeInstance(instance);
    instance = nullptr;

    ASSERT_NE(make(), nullptr);
    ASSERT_TRUE(startEngine());
    s_logged.clear();
    fmi2FMUstate moved = nullptr;
    EXPECT_EQ(deckFmi2HelpDeSerializeFMUstate(instance, bytes.data(), size + 1, &moved), fmi2Error);
    EXPECT_EQ(moved, nullptr);
    ASSERT_EQ(s_logged.size(), 1u);
    EXPECT_EQ(s_logged[0].status, fmi2Error);
    EXPECT_EQ(s_logged[0].text, "Impossible to deserialize FMU state: the state is not whole (it holds " +
                                    std::to_string(size + 1) + " of its " + std::to_string(size) + " bytes).");
    ASSERT_EQ(deckFmi2HelpDeSerializeFMUstate(instance, bytes.data(), size, &moved), fmi2OK);
    ASSERT_NE(moved, nullptr);
    ASSERT_EQ(deckFmi2HelpSetFMUstate(instance, moved), fmi2OK);
    EXPECT_EQ(stepsOf(instance, 6, 3), ahead);
}

// A state moves into a fresh instance whole in either form, its texts included (in the binary form
// a tab and a line end too; the textual form has blanks for them), and without a warning.
TEST_F(FmiInstance, AStateMovesIntoAFreshInstanceWithItsTexts)
{
    const std::string text = "limited \"by\"\tNLIM\n";
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "textual");
        ASSERT_NE(make(), nullptr);
        instance->model->FMI_FORCE_BINARY_STATE = binary;
        ASSERT_TRUE(start());
        instance->model->setValueString("ENGSTATE", text);
        const int modeBefore = instance->model->getValueInt("XMODE");
        fmi2FMUstate state = nullptr;
        ASSERT_EQ(deckFmi2HelpGetFMUstate(instance, &state), fmi2OK);
        const std::vector<fmi2Byte> bytes = serialized(state);
        ASSERT_FALSE(bytes.empty());
        deckFmi2HelpFreeInstance(instance);
        instance = nullptr;

        ASSERT_NE(make(), nullptr);
        instance->model->FMI_FORCE_BINARY_STATE = binary;
        ASSERT_TRUE(start());
        instance->model->setValueString("ENGSTATE", "NORMAL");
        instance->model->setValueInt("XMODE", modeBefore + 5);
        s_logged.clear();
        fmi2FMUstate moved = nullptr;
        ASSERT_EQ(deckFmi2HelpDeSerializeFMUstate(instance, bytes.data(), bytes.size(), &moved), fmi2OK);
        testing::internal::CaptureStdout();
        ASSERT_EQ(deckFmi2HelpSetFMUstate(instance, moved), fmi2OK);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(instance->model->getValueString("ENGSTATE"), binary ? text : "limited \"by\" NLIM ");
        // XMODE stands last in the state's text.
        EXPECT_EQ(instance->model->getValueInt("XMODE"), modeBefore);
        EXPECT_EQ(s_logged.size(), 0u) << s_logged.front().text;
        deckFmi2HelpFreeInstance(instance);
        instance = nullptr;
    }
}

// A ZONE that takes the other branch on every evaluation: the event iteration gives up once its
// passes exceed the limit, says why, and the event mode call fails.
TEST_F(FmiInstance, AFlippingZoneStopsTheEventIteration)
{
    ASSERT_NE(make(fmi2ModelExchange, &factoryOf<FlippingTurbojet>), nullptr);
    ASSERT_TRUE(start());
    FlippingTurbojet::flipping = true;
    const std::size_t mark = s_traced.size();
    const fmi2Status status = deckFmi2HelpEnterEventMode(instance);
    const std::string output = tracedSince(mark);
    FlippingTurbojet::flipping = false;
    EXPECT_EQ(status, fmi2Error);
    EXPECT_EQ(instance->fmiState, FMI_EVENT_MODE);
    size_t branchLines = 0;
    for (size_t at = output.find("ZONE[1]: changes to branch"); at != std::string::npos;
         at = output.find("ZONE[1]: changes to branch", at + 1))
        ++branchLines;
    EXPECT_EQ(branchLines, 5001u);
    // The two lines say why, the message what failed.
    ASSERT_EQ(s_logged.size(), 3u);
    EXPECT_EQ(s_logged[0].text, "[TIME 0]  *** ERROR *** Cannot converge after an event occurs");
    EXPECT_EQ(s_logged[1].text, "[TIME 0]  *** ERROR *** Probably a ZONE changes continuously");
    EXPECT_EQ(s_logged[1].status, fmi2Error);
    EXPECT_EQ(s_logged[2].status, fmi2Error);
    EXPECT_EQ(s_logged[2].category, "error");
    EXPECT_EQ(s_logged[2].text, "Some error occurred during the event execution.");
}

// Where a step starts: the master's communication point, when it lies within a few units in the
// last place of the model's TIME; a point further away is refused and changes nothing, whatever
// TOLERANCE says. A stop time already reached moves to the step's end. Values in powers of two,
// so that the differences are exact.
TEST_F(FmiInstance, AStepStartsAtTheMastersPointWithinAFewUnitsInTheLastPlace)
{
    const double h = 0.125, tolerance = 0.0078125;
    struct Case {
        const char* what;
        double point;    // after two steps the model's TIME is 0.25
        double tStop;    // set before the third step
        fmi2Status status;
        double endTime;  // TIME after it
        double endStop;  // TSTOP after it
    };
    const Case cases[] = {
        {"the point a unit in the last place away", std::nextafter(0.25, 1.0), 3.0, fmi2OK, 0.375, 3.0},
        {"the point within the tolerance", 0.25 + tolerance, 3.0, fmi2Error, 0.25, 3.0},
        {"the stop time reached", 0.25, 0.25, fmi2OK, 0.375, 0.375},
        {"the stop time reached, the point beyond", 0.25 + 2 * tolerance, 0.25, fmi2Error, 0.25, 0.25},
    };
    ASSERT_NE(make(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(restart());
        instance->model->TOLERANCE = tolerance;
        testing::internal::CaptureStdout();
        const bool stepped = deckFmi2HelpDoStep(instance, 0.0, h, fmi2True) == fmi2OK &&
                             deckFmi2HelpDoStep(instance, h, h, fmi2True) == fmi2OK;
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(stepped);
        ASSERT_DOUBLE_EQ(instance->model->TIME, 0.25);
        instance->model->TSTOP = c.tStop;
        testing::internal::CaptureStdout();
        const fmi2Status status = deckFmi2HelpDoStep(instance, c.point, h, fmi2True);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(instance->fmiState, FMI_STEP_COMPLETE);
        EXPECT_NEAR(instance->model->TIME, c.endTime, 1e-12);
        EXPECT_EQ(instance->model->TSTOP, c.endStop);
    }
}

// A state is set back only in the form it was taken in: switching FMI_FORCE_BINARY_STATE in
// between restores nothing.
TEST_F(FmiInstance, AStateIsSetOnlyInTheFormItWasTakenIn)
{
    struct Case {
        bool takenBinary;
        const char* text;
    };
    const Case cases[] = {{true, "[fmi2SetFMUState] The state is saved in binary, not in textual "},
                          {false, "[fmi2SetFMUState] The state is saved in textual, not in binary "}};
    ASSERT_NE(make(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(restart());
        instance->model->FMI_FORCE_BINARY_STATE = c.takenBinary;
        fmi2FMUstate state = nullptr;
        ASSERT_EQ(deckFmi2HelpGetFMUstate(instance, &state), fmi2OK);
        ASSERT_EQ(stepsOf(instance, 0, 1).size(), 1u);
        const double time = instance->model->TIME;
        instance->model->FMI_FORCE_BINARY_STATE = !c.takenBinary;
        s_logged.clear();
        EXPECT_EQ(deckFmi2HelpSetFMUstate(instance, state), fmi2Warning);
        ASSERT_EQ(s_logged.size(), 1u);
        EXPECT_EQ(s_logged[0].status, fmi2Warning);
        EXPECT_EQ(s_logged[0].text, c.text);
        EXPECT_EQ(instance->model->TIME, time);
        EXPECT_EQ(deckFmi2HelpFreeFMUstate(instance, &state), fmi2OK);
    }
}

namespace {

// The lines of a trace that say a WHEN ran.
std::vector<std::string> whenLines(const std::string& trace)
{
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < trace.size()) {
        size_t end = trace.find('\n', from);
        if (end == std::string::npos) end = trace.size();
        const std::string line = trace.substr(from, end - from);
        if (line.rfind("[TIME", 0) == 0 && line.find("WHEN") != std::string::npos) lines.push_back(line);
        from = end + 1;
    }
    return lines;
}

}  // namespace

// Model exchange: a WHEN fires when its condition becomes true, a second one at the same event in
// the next pass as nested; a condition that stays true fires nothing more until it has been
// false at a settled event.
TEST_F(FmiInstance, AWhenFiresOncePerRiseOfItsCondition)
{
    ASSERT_NE(make(fmi2ModelExchange), nullptr);
    const fmi2ValueReference tstep = reference("TSTEP"), nlim = reference("NLIM"), hits = reference("NLIMHIT");
    const auto set = [&](fmi2ValueReference vr, double value) {
        return deckFmi2HelpSetReal(instance, &vr, 1, &value) == fmi2OK;
    };
    ASSERT_TRUE(set(tstep, 1.0));
    ASSERT_TRUE(set(nlim, 1e6));
    const std::size_t started = s_traced.size();
    ASSERT_TRUE(start());
    EXPECT_TRUE(whenLines(tracedSince(started)).empty());
    // One event at `time`: its WHEN lines, and the limiter's count after it.
    const auto event = [&](double time, std::vector<std::string>& lines, int& count) {
        fmi2EventInfo info{};
        if (deckFmi2HelpNewDiscreteStates(instance, &info) != fmi2OK) return false;
        if (deckFmi2HelpEnterContinuousTimeMode(instance) != fmi2OK) return false;
        if (deckFmi2HelpSetTime(instance, time) != fmi2OK) return false;
        const std::size_t mark = s_traced.size();
        const fmi2Status status = deckFmi2HelpEnterEventMode(instance);
        lines = whenLines(tracedSince(mark));
        return status == fmi2OK && deckFmi2HelpGetInteger(instance, &hits, 1, &count) == fmi2OK;
    };
    struct Step {
        const char* what;
        double time;
        double limit;
        std::vector<std::string> lines;
        int hits;
    };
    const Step steps[] = {
        {"both rise", 1.0, 1000.0,
         {"[TIME: 1]  WHEN executed; condition: TIME >= TSTEP", "[TIME: 1]  WHEN nested executed; condition: N >= NLIM"},
         1},
        {"both stay true", 1.1, 1000.0, {}, 1},
        {"the limit falls", 1.2, 1e6, {}, 1},
        {"the limit rises again", 1.3, 1000.0, {"[TIME: 1.3]  WHEN executed; condition: N >= NLIM"}, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(set(nlim, s.limit));
        std::vector<std::string> lines;
        int count = -1;
        ASSERT_TRUE(event(s.time, lines, count));
        EXPECT_EQ(lines, s.lines);
        EXPECT_EQ(count, s.hits);
    }
}

// Model exchange: an FMU state holds the event memory (the conditions' truth, the WHENs' flags,
// the ZONE's branch), in both forms. A state taken before the fuel step's event, set back after
// it, lets the event fire again, in the instance and in a fresh one the bytes move into; the
// model's part of the binary bytes carries the memory where the layout's description says. A
// state whose part has no memory (one taken in co-simulation) reads and leaves the memory alone;
// one whose memory does not fit is refused.
TEST_F(FmiInstance, AModelExchangeStateHoldsTheEventMemory)
{
    const char* const fired = "[TIME: 1]  WHEN executed; condition: TIME >= TSTEP";
    // The instance started with the fuel step at 1 s and the limiter out of reach, at 0.5 s in
    // continuous-time mode.
    const auto startEngine = [&](bool binary) {
        if (make(fmi2ModelExchange) == nullptr) return false;
        const double values[] = {1.0, 1e6};
        const fmi2ValueReference references[] = {reference("TSTEP"), reference("NLIM")};
        instance->model->FMI_FORCE_BINARY_STATE = binary;
        fmi2EventInfo info{};
        return deckFmi2HelpSetReal(instance, references, 2, values) == fmi2OK && start() &&
               deckFmi2HelpNewDiscreteStates(instance, &info) == fmi2OK &&
               deckFmi2HelpEnterContinuousTimeMode(instance) == fmi2OK && deckFmi2HelpSetTime(instance, 0.5) == fmi2OK;
    };
    // The event at 1 s: the WHEN lines it printed; back in continuous-time mode.
    const auto eventAtOne = [&] {
        const std::size_t mark = s_traced.size();
        const bool entered =
            deckFmi2HelpSetTime(instance, 1.0) == fmi2OK && deckFmi2HelpEnterEventMode(instance) == fmi2OK;
        const std::vector<std::string> lines = whenLines(tracedSince(mark));
        fmi2EventInfo info{};
        EXPECT_TRUE(entered && deckFmi2HelpNewDiscreteStates(instance, &info) == fmi2OK &&
                    deckFmi2HelpEnterContinuousTimeMode(instance) == fmi2OK);
        return lines;
    };
    // The binary layout's description of a TJ1 model, and the offset of an item in it.
    std::string layout;
    {
        gentest::Managed<TJ1_model> plain;
        plain.getSolver();
        plain.FMI_FORCE_BINARY_STATE = true;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(plain.getSolver()->generateFMIBinaryStateInfo(layout));
        testing::internal::GetCapturedStdout();
    }
    const auto offsetOf = [&](const std::string& id) -> std::size_t {
        const std::size_t item = layout.find("type=\"event\" id=\"" + id + "\"");
        EXPECT_NE(item, std::string::npos) << id << "\n" << layout;
        const std::size_t at = layout.find("offset=\"", item) + 8;
        return item == std::string::npos ? 0 : std::stoul(layout.substr(at));
    };
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "textual");
        ASSERT_TRUE(startEngine(binary));
        fmi2FMUstate state = nullptr;
        ASSERT_EQ(deckFmi2HelpGetFMUstate(instance, &state), fmi2OK);
        const std::vector<fmi2Byte> bytes = serialized(state);
        const size_t size = bytes.size();
        ASSERT_GT(size, 0u);
        EXPECT_EQ(eventAtOne(), std::vector<std::string>{fired});
        EXPECT_TRUE(instance->whenActive[0]);
        const std::vector<std::string> again = eventAtOne();
        EXPECT_TRUE(again.empty()) << again.front();
        ASSERT_EQ(deckFmi2HelpSetFMUstate(instance, state), fmi2OK);
        EXPECT_FALSE(instance->whenActive[0]);
        EXPECT_EQ(eventAtOne(), std::vector<std::string>{fired});

        // The model's part of the state inside its envelope, and the same envelope around the
        // part without the memory (as a state taken in co-simulation) and with a memory of other
        // counts.
        fmustate::t_envelope envelope;
        fmustate::t_sizes sizes;
        ASSERT_EQ(binary ? fmustate::fromBytes(bytes.data(), size, envelope, sizes)
                         : fmustate::fromText(bytes.data(), size, envelope, sizes),
                  fmustate::t_refusal::none);
        const std::string part = envelope.modelPart;
        // (The instance part's first byte says whether the model's part carries the memory.)
        const auto wrapped = [&](const std::string& other, bool withMemory) {
            fmustate::t_envelope changed = envelope;
            changed.modelPart = other;
            if (binary) changed.instancePart[0] = withMemory ? '\1' : '\0';
            std::string b = binary ? fmustate::toBytes(changed) : fmustate::toText(changed);
            if (!binary) b += '\0';
            return std::vector<fmi2Byte>(b.begin(), b.end());
        };
        std::string earlierPart = part, misfitPart = part;
        const std::size_t memoryBytes = 3 + 2 * 2 + 4;
        if (binary) {
            const std::size_t fixed = instance->model->getMemoryBufferFMIBinSize(std::string());
            // After the memory the model's text ENGSTATE, after the item that counts the texts:
            // each a 64-bit length and the text with its NUL.
            const std::string textsItem = "@STRING_VALUES 1";
            const std::size_t textBytes = 8 + textsItem.size() + 1 + 8 + std::string("NORMAL").size() + 1;
            EXPECT_EQ(part.size(), fixed + memoryBytes + textBytes);
            EXPECT_EQ(std::string(&part[fixed + memoryBytes + 8]), textsItem);
            EXPECT_EQ(offsetOf("condition[1]"), fixed);
            EXPECT_EQ(part[offsetOf("condition[1]")], 0);
            EXPECT_EQ(part[offsetOf("whenActive[1]")], 0);
            EXPECT_EQ(part[offsetOf("whenExecuted[2]")], 0);
            std::int32_t branch = -2;
            std::memcpy(&branch, &part[offsetOf("zoneBranch[1]")], sizeof branch);
            EXPECT_EQ(branch, instance->model->zoneBranches[0]);
            earlierPart.erase(fixed, memoryBytes);
            misfitPart[offsetOf("whenActive[1]")] = 2;
        } else {
            const std::size_t line = part.rfind("\n@FMI_EVENT_STATE ");
            ASSERT_NE(line, std::string::npos) << part;
            // At 0.5 s the nozzle is choked (the third condition) and neither WHEN has run.
            EXPECT_EQ(part.substr(line + 1, 27), "@FMI_EVENT_STATE 001 00 00 ");
            earlierPart = part.substr(0, line) + '\0';
            misfitPart = part.substr(0, line) + "\n@FMI_EVENT_STATE 01 00 00 0" + '\0';
        }
        const std::vector<fmi2Byte> earlier = wrapped(earlierPart, false), misfit = wrapped(misfitPart, true);
        // Into a fresh instance: the bytes as taken fire the event again; the earlier form reads
        // and leaves the spent WHEN spent.
        deckFmi2HelpFreeInstance(instance);
        instance = nullptr;
        ASSERT_TRUE(startEngine(binary));
        fmi2FMUstate moved = nullptr;
        ASSERT_EQ(deckFmi2HelpDeSerializeFMUstate(instance, bytes.data(), bytes.size(), &moved), fmi2OK);
        EXPECT_EQ(eventAtOne(), std::vector<std::string>{fired});
        ASSERT_EQ(deckFmi2HelpSetFMUstate(instance, moved), fmi2OK);
        EXPECT_EQ(eventAtOne(), std::vector<std::string>{fired});
        ASSERT_EQ(deckFmi2HelpDeSerializeFMUstate(instance, earlier.data(), earlier.size(), &moved), fmi2OK);
        ASSERT_EQ(deckFmi2HelpSetFMUstate(instance, moved), fmi2OK);
        EXPECT_TRUE(instance->whenActive[0]);
        EXPECT_TRUE(eventAtOne().empty());
        s_logged.clear();
        fmi2FMUstate refused = nullptr;
        EXPECT_EQ(deckFmi2HelpDeSerializeFMUstate(instance, misfit.data(), misfit.size(), &refused), fmi2Error);
        EXPECT_EQ(refused, nullptr);
        ASSERT_EQ(s_logged.size(), 1u);
        EXPECT_EQ(s_logged[0].text, binary ? "Impossible to deserialize FMU state: its layout does not fit this model."
                                           : "Impossible to deserialize FMU state: its event memory does not fit this model.");
        deckFmi2HelpFreeInstance(instance);
        instance = nullptr;
    }
}

// Start values an importer sets before the initialisation (after instantiation and after the
// set-up) outlive it, also in model exchange, whose initialisation resets the model's variables.
TEST_F(FmiInstance, ValuesSetBeforeTheInitialisationOutliveIt)
{
    struct Case {
        fmi2Type type;
        const char* what;
    };
    for (const Case& c : {Case{fmi2ModelExchange, "model exchange"}, Case{fmi2CoSimulation, "co-simulation"}}) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(make(c.type), nullptr);
        const fmi2ValueReference nlim = reference("NLIM"), tstep = reference("TSTEP");
        const double limit = 1000.0, stepTime = 0.25;
        ASSERT_EQ(deckFmi2HelpSetReal(instance, &nlim, 1, &limit), fmi2OK);
        ASSERT_EQ(deckFmi2HelpSetupExperiment(instance, fmi2False, 0.0, 0.0, fmi2True, 3.0), fmi2OK);
        ASSERT_EQ(deckFmi2HelpSetReal(instance, &tstep, 1, &stepTime), fmi2OK);
        testing::internal::CaptureStdout();
        const bool started = deckFmi2HelpEnterInitializationMode(instance) == fmi2OK &&
                             deckFmi2HelpExitInitializationMode(instance) == fmi2OK;
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(started);
        const fmi2ValueReference references[] = {nlim, tstep};
        double values[] = {0.0, 0.0};
        EXPECT_EQ(deckFmi2HelpGetReal(instance, references, 2, values), fmi2OK);
        EXPECT_EQ(values[0], limit);
        EXPECT_EQ(values[1], stepTime);
        deckFmi2HelpFreeInstance(instance);
        instance = nullptr;
    }
}

// A restore the model cannot take (the binary snapshot gone from the model behind the instance's
// back) is refused with the model's reason and undone: the instance is where it was, and its
// steps go on as if the state had not been asked for.
TEST_F(FmiInstance, ARestoreTheModelCannotTakeLeavesTheInstanceAsItWas)
{
    ASSERT_NE(make(), nullptr);
    instance->model->FMI_FORCE_BINARY_STATE = true;
    ASSERT_TRUE(start());
    stepsOf(instance, 0, 3);
    fmi2FMUstate state = nullptr;
    ASSERT_EQ(deckFmi2HelpGetFMUstate(instance, &state), fmi2OK);
    const std::vector<std::vector<double>> ahead = stepsOf(instance, 3, 2);
    testing::internal::CaptureStdout();
    instance->model->DELETE_STATE_BIN("state1");
    testing::internal::GetCapturedStdout();
    s_logged.clear();
    EXPECT_EQ(deckFmi2HelpSetFMUstate(instance, state), fmi2Error);
    ASSERT_EQ(s_logged.size(), 1u);
    EXPECT_EQ(s_logged[0].status, fmi2Error);
    EXPECT_EQ(s_logged[0].text.rfind("[fmi2SetFMUState] Impossible to set state: the model could not take it (", 0),
              0u)
        << s_logged[0].text;
    EXPECT_NE(s_logged[0].text.find("state1 not found); the instance is as it was."), std::string::npos)
        << s_logged[0].text;
    EXPECT_EQ(instance->fmiState, FMI_STEP_COMPLETE);
    EXPECT_NEAR(instance->model->TIME, 0.5, 1e-12);
    // The instance with the same two steps behind it, taken without the refused call.
    const std::vector<std::vector<double>> on = stepsOf(instance, 5, 2);
    deckFmi2HelpFreeInstance(instance);
    instance = nullptr;
    ASSERT_NE(make(), nullptr);
    instance->model->FMI_FORCE_BINARY_STATE = true;
    ASSERT_TRUE(start());
    stepsOf(instance, 0, 3);
    EXPECT_EQ(stepsOf(instance, 3, 2), ahead);
    EXPECT_EQ(stepsOf(instance, 5, 2), on);
    EXPECT_EQ(ahead.size(), 2u);
}

// A handle that held a deserialised state and is given again to fmi2GetFMUstate holds the new
// snapshot alone: setting it later puts the instance at the point of that get, not at the state
// once deserialised into it.
TEST_F(FmiInstance, AHandleTakenAgainHoldsOnlyTheNewState)
{
    ASSERT_NE(make(), nullptr);
    ASSERT_TRUE(start());
    // A fuel step at 0.5 s, so that the engine moves after it.
    const std::pair<const char*, double> inputs[] = {{"WFCMD", 0.5}, {"DWFSTEP", 0.1}, {"TSTEP", 0.5},
                                                     {"NLIM", 12300.0}};
    for (const auto& input : inputs) {
        const fmi2ValueReference vr = reference(input.first);
        ASSERT_EQ(deckFmi2HelpSetReal(instance, &vr, 1, &input.second), fmi2OK) << input.first;
    }
    stepsOf(instance, 0, 3);
    fmi2FMUstate early = nullptr;
    ASSERT_EQ(deckFmi2HelpGetFMUstate(instance, &early), fmi2OK);
    const std::vector<fmi2Byte> bytes = serialized(early);
    fmi2FMUstate handle = nullptr;
    ASSERT_EQ(deckFmi2HelpDeSerializeFMUstate(instance, bytes.data(), bytes.size(), &handle), fmi2OK);
    stepsOf(instance, 3, 3);
    ASSERT_EQ(deckFmi2HelpGetFMUstate(instance, &handle), fmi2OK);
    const std::vector<std::vector<double>> after = stepsOf(instance, 6, 2);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NE(after[0], after[1]);
    testing::internal::CaptureStdout();
    ASSERT_EQ(deckFmi2HelpSetFMUstate(instance, handle), fmi2OK);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(stepsOf(instance, 6, 2), after);
    // The handle's serialisation is the new state's too.
    EXPECT_NE(serialized(handle), bytes);
}
