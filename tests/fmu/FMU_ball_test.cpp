// The bouncing-ball deck as an FMU, driven by the tests' master: co-simulation in steps of 0.01
// against the closed form and the reference's first impact, model exchange with the master's own
// RK4 and event location against the closed form, rollbacks by FMU states across the first
// impact in both, the model-exchange calls out of their place, the end at the stop time, a reset
// run that repeats the first, and the timed assignment of K in both forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "FMU_master.h"
#include "test_support.h"

namespace {

using fmutest::description;
using fmutest::fmu;

// The time of the reference's first WHEN row.
double referenceFirstImpact()
{
    std::ifstream in(std::string(DECKS_SOURCE_DIR) + "/reference/results/ball_events.csv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        const std::size_t comma = line.find(',');
        if (line.compare(comma + 1, 6, "WHEN 1") == 0) return std::stod(line.substr(0, comma));
    }
    ADD_FAILURE() << "ball_events.csv has no WHEN row";
    return 0.0;
}

// The n-th impact (from 1) of the ball dropped from H 10 m under G 9.81 with restitution 0.8:
// t1 = sqrt(2 H / G), then each flight lasts 2 e^k t1.
double closedFormImpact(int n)
{
    const double t1 = std::sqrt(2.0 * 10.0 / 9.81);
    double t = t1;
    for (int k = 1; k < n; ++k) t += 2.0 * std::pow(0.8, k) * t1;
    return t;
}

struct Trajectory {
    double worstX = 0.0;
    std::vector<double> times;
    std::vector<std::vector<double>> states;
};

void record(double t, const std::vector<double>& x, void* data)
{
    auto& trajectory = *static_cast<Trajectory*>(data);
    // The states are H, V, X in the Derivatives' order.
    trajectory.worstX = std::max(trajectory.worstX, std::fabs(x.at(2) - std::exp(-t)));
    trajectory.times.push_back(t);
    trajectory.states.push_back(x);
}

std::vector<double> impactsOf(const fmutest::ExchangeRun& run)
{
    std::vector<double> impacts;
    for (const fmutest::Event& e : run.events)
        if (e.statesChanged) impacts.push_back(e.time);
    return impacts;
}

}  // namespace

TEST(BallFmu, CoSimulationInStepsOfAHundredth)
{
    const fmutest::QuietOutput quiet;
    std::vector<double> impacts;
    double worstX = 0.0;
    {
        fmutest::Instance ball(fmu(), description(), fmi2CoSimulation);
        ASSERT_TRUE(ball.start(0.0, 4.0));
        int bounces = 0;
        for (int k = 0; k < 400; ++k) {
            ASSERT_EQ(fmu().fmi2DoStep(ball.component(), k * 0.01, 0.01, fmi2True), fmi2OK) << k;
            worstX = std::max(worstX, std::fabs(ball.real("X") - std::exp(-(k + 1) * 0.01)));
            const int now = ball.integer("NBOUNCE");
            if (now > bounces) impacts.push_back(ball.real("TLAST"));
            bounces = now;
        }
        EXPECT_EQ(fmu().fmi2Terminate(ball.component()), fmi2OK);
    }
    EXPECT_LT(worstX, 1e-6);
    ASSERT_EQ(impacts.size(), 2u);
    EXPECT_NEAR(impacts[0], referenceFirstImpact(), 1e-6);
    EXPECT_NEAR(impacts[0], 1.4278431229270643, 1e-6);
    EXPECT_NEAR(impacts[1], closedFormImpact(2), 1e-6);
}

// Co-simulation in steps of 0.1 with a rollback before the first impact: a state taken at 1.0 s,
// the steps to 2.0 s, the state set back and the same steps again. Every output after each step
// is what it was the first time: the adaptive method goes on from the state with the step size
// it had there.
TEST(BallFmu, CoSimulationRollbackRepeatsTheSteps)
{
    const fmutest::QuietOutput quiet;
    fmutest::Instance ball(fmu(), description(), fmi2CoSimulation);
    const fmi2Component c = ball.component();
    ASSERT_TRUE(ball.start(0.0, 4.0));
    const auto steps = [&](int from, int to) {
        std::vector<std::string> outputs;
        for (int k = from; k < to; ++k) {
            EXPECT_EQ(fmu().fmi2DoStep(c, fmutest::communicationPoint(k, 0.1), 0.1, fmi2True), fmi2OK) << k;
            std::ostringstream row;
            row.precision(17);
            row << ball.real("H") << " " << ball.real("V") << " " << ball.real("X") << " " << ball.integer("NBOUNCE")
                << " " << ball.real("TLAST") << " " << ball.text("DIR");
            outputs.push_back(row.str());
        }
        return outputs;
    };
    steps(0, 10);
    fmi2FMUstate state = nullptr;
    ASSERT_EQ(fmu().fmi2GetFMUstate(c, &state), fmi2OK);
    const std::vector<std::string> ahead = steps(10, 20);
    ASSERT_EQ(ball.integer("NBOUNCE"), 1);
    ASSERT_EQ(fmu().fmi2SetFMUstate(c, state), fmi2OK);
    EXPECT_EQ(steps(10, 20), ahead);
    EXPECT_NEAR(ball.real("TLAST"), closedFormImpact(1), 1e-6);
    EXPECT_EQ(fmu().fmi2FreeFMUstate(c, &state), fmi2OK);
}

TEST(BallFmu, ModelExchangeImpactsFollowTheClosedForm)
{
    const fmutest::QuietOutput quiet;
    Trajectory trajectory;
    fmutest::ExchangeRun run;
    int bounces = 0;
    {
        fmutest::Instance ball(fmu(), description(), fmi2ModelExchange);
        ASSERT_TRUE(ball.start(0.0, 6.5));
        run = fmutest::runModelExchange(ball, description(), 0.0, 0.01, 6.5, &record, &trajectory);
        bounces = ball.integer("NBOUNCE");
    }
    const std::vector<double> impacts = impactsOf(run);
    ASSERT_EQ(impacts.size(), 3u);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(impacts[n - 1], closedFormImpact(n), 1e-6);
    }
    EXPECT_EQ(bounces, 3);
    EXPECT_LT(trajectory.worstX, 1e-6);
    // The apexes are events too, which change no state.
    EXPECT_GT(run.events.size(), impacts.size());
    ASSERT_FALSE(run.indicators.empty());
    for (const double z : run.indicators) ASSERT_TRUE(z == 1.0 || z == -1.0) << z;
}

// Rollbacks across the first impact (1.428 s), as a master makes them that rejects a macro step
// over an event: a state taken at 1.0 s, the step to 1.5 s taken (the ball below the floor, the
// impact handled there), the state set back and the run to 2.0 s; the state set back once more
// and the same run; the state's bytes set in a fresh instance and the same run. Each run meets
// the impact at the closed-form time, and the three are one run.
TEST(BallFmu, ModelExchangeStateSetBackAcrossAnImpact)
{
    const fmutest::QuietOutput quiet;
    Trajectory ahead, again, moved;
    std::vector<std::vector<double>> impacts;
    std::vector<fmi2Byte> bytes;
    {
        fmutest::Instance ball(fmu(), description(), fmi2ModelExchange);
        const fmi2Component c = ball.component();
        ASSERT_TRUE(ball.start(0.0, 6.5));
        fmutest::runModelExchange(ball, description(), 0.0, 0.01, 1.0);
        fmi2FMUstate state = nullptr;
        ASSERT_EQ(fmu().fmi2GetFMUstate(c, &state), fmi2OK);
        size_t size = 0;
        ASSERT_EQ(fmu().fmi2SerializedFMUstateSize(c, state, &size), fmi2OK);
        bytes.resize(size);
        ASSERT_EQ(fmu().fmi2SerializeFMUstate(c, state, bytes.data(), size), fmi2OK);

        // The rejected macro step: at 1.5 s the ball would be 1.04 m below the floor.
        const std::vector<double> below = {10.0 - 0.5 * 9.81 * 1.5 * 1.5, -9.81 * 1.5, std::exp(-1.5)};
        std::vector<double> indicators(2);
        ASSERT_EQ(fmu().fmi2SetTime(c, 1.5), fmi2OK);
        ASSERT_EQ(fmu().fmi2SetContinuousStates(c, below.data(), below.size()), fmi2OK);
        ASSERT_EQ(fmu().fmi2GetEventIndicators(c, indicators.data(), indicators.size()), fmi2OK);
        ASSERT_EQ(indicators[0], 1.0);
        ASSERT_EQ(fmu().fmi2EnterEventMode(c), fmi2OK);
        fmi2EventInfo info{};
        ASSERT_EQ(fmu().fmi2NewDiscreteStates(c, &info), fmi2OK);
        ASSERT_EQ(fmu().fmi2EnterContinuousTimeMode(c), fmi2OK);
        ASSERT_EQ(ball.integer("NBOUNCE"), 1);

        for (Trajectory* run : {&ahead, &again}) {
            ASSERT_EQ(fmu().fmi2SetFMUstate(c, state), fmi2OK);
            EXPECT_EQ(ball.integer("NBOUNCE"), 0);
            impacts.push_back(
                impactsOf(fmutest::runModelExchange(ball, description(), 1.0, 0.01, 2.0, &record, run, true)));
        }
        EXPECT_EQ(fmu().fmi2FreeFMUstate(c, &state), fmi2OK);
    }
    {
        fmutest::Instance fresh(fmu(), description(), fmi2ModelExchange);
        const fmi2Component c = fresh.component();
        ASSERT_TRUE(fresh.start(0.0, 6.5));
        fmi2EventInfo info{};
        ASSERT_EQ(fmu().fmi2NewDiscreteStates(c, &info), fmi2OK);
        ASSERT_EQ(fmu().fmi2EnterContinuousTimeMode(c), fmi2OK);
        fmi2FMUstate state = nullptr;
        ASSERT_EQ(fmu().fmi2DeSerializeFMUstate(c, bytes.data(), bytes.size(), &state), fmi2OK);
        ASSERT_EQ(fmu().fmi2SetFMUstate(c, state), fmi2OK);
        impacts.push_back(
            impactsOf(fmutest::runModelExchange(fresh, description(), 1.0, 0.01, 2.0, &record, &moved, true)));
    }
    for (std::size_t run = 0; run < impacts.size(); ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(impacts[run].size(), 1u);
        EXPECT_NEAR(impacts[run][0], closedFormImpact(1), 1e-6);
    }
    ASSERT_GT(ahead.times.size(), 100u);
    EXPECT_GT(ahead.states.back()[0], 0.0);
    EXPECT_EQ(again.times, ahead.times);
    EXPECT_EQ(again.states, ahead.states);
    EXPECT_EQ(moved.times, ahead.times);
    EXPECT_EQ(moved.states, ahead.states);
}

TEST(BallFmu, AResetInstanceRepeatsItsFirstRun)
{
    const fmutest::QuietOutput quiet;
    Trajectory first, second;
    {
        fmutest::Instance ball(fmu(), description(), fmi2ModelExchange);
        ASSERT_TRUE(ball.start(0.0, 3.0));
        fmutest::runModelExchange(ball, description(), 0.0, 0.01, 3.0, &record, &first);
        EXPECT_LT(ball.real("H"), 10.0);
        ASSERT_EQ(fmu().fmi2Reset(ball.component()), fmi2OK);
        ASSERT_TRUE(ball.start(0.0, 3.0));
        EXPECT_EQ(ball.real("H"), 10.0);
        fmutest::runModelExchange(ball, description(), 0.0, 0.01, 3.0, &record, &second);
    }
    ASSERT_GT(first.times.size(), 300u);
    EXPECT_EQ(second.times, first.times);
    EXPECT_EQ(second.states, first.states);
}

TEST(BallFmu, NewDiscreteStatesAtTheStopTimeEndsTheRun)
{
    const fmutest::QuietOutput quiet;
    {
        fmutest::Instance ball(fmu(), description(), fmi2ModelExchange);
        ASSERT_TRUE(ball.start(0.0, 2.0));
        const fmi2Component c = ball.component();
        fmi2EventInfo info{};
        info.nextEventTimeDefined = fmi2True;
        info.nextEventTime = 7.0;
        ASSERT_EQ(fmu().fmi2NewDiscreteStates(c, &info), fmi2OK);
        EXPECT_FALSE(info.terminateSimulation);
        EXPECT_FALSE(info.newDiscreteStatesNeeded);
        EXPECT_FALSE(info.nextEventTimeDefined);
        EXPECT_EQ(info.nextEventTime, 0.0);
        ASSERT_EQ(fmu().fmi2EnterContinuousTimeMode(c), fmi2OK);
        ASSERT_EQ(fmu().fmi2SetTime(c, 2.0), fmi2OK);
        ASSERT_EQ(fmu().fmi2EnterEventMode(c), fmi2OK);
        ASSERT_EQ(fmu().fmi2NewDiscreteStates(c, &info), fmi2OK);
        EXPECT_TRUE(info.terminateSimulation);
        EXPECT_EQ(fmu().fmi2Terminate(c), fmi2OK);
    }
}

// Each call out of its place or with the wrong count, in the order given, with its status and
// message; none of them moves the instance out of its mode (the last rows still work).
TEST(BallFmu, ModelExchangeCallsOutOfPlace)
{
    const fmutest::QuietOutput quiet;
    {
        fmutest::Instance ball(fmu(), description(), fmi2ModelExchange);
        const fmi2Component c = ball.component();
        std::vector<double> buffer(4, -7.0);
        fmi2EventInfo info{};
        fmi2Boolean flag = fmi2False;
        struct Row {
            const char* what;
            std::function<fmi2Status()> call;
            fmi2Status status;
            const char* message;
        };
        const Row beforeSetUp[] = {
            {"derivatives before the set-up", [&] { return fmu().fmi2GetDerivatives(c, buffer.data(), 3); }, fmi2Warning,
             "fmi2GetDerivatives called in start, end or instantiated mode.\nThe model is not initialized."},
            {"states before the set-up", [&] { return fmu().fmi2GetContinuousStates(c, buffer.data(), 3); }, fmi2Warning,
             "fmi2GetContinuousStates called in start, end or instantiated mode.\nThe model is not initialized."},
        };
        const Row inEventMode[] = {
            {"states set in event mode", [&] { return fmu().fmi2SetContinuousStates(c, buffer.data(), 3); }, fmi2Warning,
             "fmi2SetContinuousStates can be only called in Event mode or Continuous mode."},
            {"a completed step in event mode",
             [&] { return fmu().fmi2CompletedIntegratorStep(c, fmi2True, &flag, &flag); }, fmi2Warning,
             "fmi2CompletedIntegratorStep can be only called in Event mode or Continuous mode."},
            {"two derivatives of three", [&] { return fmu().fmi2GetDerivatives(c, buffer.data(), 2); }, fmi2Fatal,
             "The number of derivatives in model is 3, but fmi2GetDerivatives was called with 2 derivative(s)"},
            {"four states of three", [&] { return fmu().fmi2GetContinuousStates(c, buffer.data(), 4); }, fmi2Fatal,
             "The number of states in model is 3, but fmi2GetContinuousStates was called with 4 state(s)"},
            {"two nominals of three", [&] { return fmu().fmi2GetNominalsOfContinuousStates(c, buffer.data(), 2); },
             fmi2Fatal, "The number of states in model is 3, but fmi2GetNominalsOfContinuousStates was called with 2 state(s)"},
            {"three indicators of two", [&] { return fmu().fmi2GetEventIndicators(c, buffer.data(), 3); }, fmi2Error,
             "The number of event indicators in model is 2, but fmi2GetEventIndicators was called with 3 indicator(s)"},
        };
        const Row inContinuousMode[] = {
            {"continuous mode entered twice", [&] { return fmu().fmi2EnterContinuousTimeMode(c); }, fmi2Warning,
             "fmi2EnterContinuousTimeMode can be only called in Event mode."},
            {"discrete states in continuous mode", [&] { return fmu().fmi2NewDiscreteStates(c, &info); }, fmi2Warning,
             "fmi2NewDiscreteStates can be only called in Event mode."},
            {"two states of three set", [&] { return fmu().fmi2SetContinuousStates(c, buffer.data(), 2); }, fmi2Fatal,
             "The number of states in model is 3, but fmi2SetContinuousStates was called with 2 state(s)"},
        };
        const auto play = [&](const Row* rows, std::size_t count) {
            for (std::size_t k = 0; k < count; ++k) {
                SCOPED_TRACE(rows[k].what);
                fmutest::messages().clear();
                std::fill(buffer.begin(), buffer.end(), -7.0);
                EXPECT_EQ(rows[k].call(), rows[k].status);
                ASSERT_EQ(fmutest::messages().size(), 1u);
                EXPECT_EQ(fmutest::messages()[0].text, rows[k].message);
                EXPECT_EQ(fmutest::messages()[0].instance, "instance");
                EXPECT_EQ(fmutest::messages()[0].status, rows[k].status);
                EXPECT_EQ(fmutest::messages()[0].category, rows[k].status == fmi2Fatal ? "fatal"
                                                           : rows[k].status == fmi2Error ? "error"
                                                                                         : "warning");
                // Nothing was copied.
                EXPECT_EQ(buffer, std::vector<double>(4, -7.0));
            }
        };
        play(beforeSetUp, std::size(beforeSetUp));
        ASSERT_TRUE(ball.start(0.0, 1.0));
        play(inEventMode, std::size(inEventMode));
        std::vector<double> nominals(3, 0.0);
        EXPECT_EQ(fmu().fmi2GetNominalsOfContinuousStates(c, nominals.data(), 3), fmi2OK);
        EXPECT_EQ(nominals, std::vector<double>(3, 1.0));
        ASSERT_EQ(fmu().fmi2EnterContinuousTimeMode(c), fmi2OK);
        play(inContinuousMode, std::size(inContinuousMode));
        std::vector<double> x = {10.0, 0.0, 1.0};
        EXPECT_EQ(fmu().fmi2SetContinuousStates(c, x.data(), 3), fmi2OK);
        EXPECT_EQ(fmu().fmi2GetDerivatives(c, x.data(), 3), fmi2OK);
        EXPECT_EQ(x, (std::vector<double>{0.0, -9.81, -1.0}));
    }
}

// K is stepped to K2 at TK2 by a timed assignment that the experiment registers: in model
// exchange it is the instance's time event (announced after the initialisation, run in event
// mode), so K is 2 after TK2 = 2.5 as in co-simulation, and X follows the reference's kstep run.
TEST(BallFmu, ATimedAssignmentRunsInModelExchangeAsInCoSimulation)
{
    const fmutest::QuietOutput quiet;
    // X in the reference's row at 3 s.
    double referenceX = 0.0;
    {
        std::vector<std::string> header;
        const std::vector<std::vector<std::string>> rows =
            testsupport::readCsv(std::string(DECKS_SOURCE_DIR) + "/reference/results/ball_kstep.csv", header);
        const auto x = static_cast<std::size_t>(std::find(header.begin(), header.end(), "X") - header.begin());
        for (const std::vector<std::string>& row : rows)
            if (!row.empty() && row[0] == "3" && x < row.size()) referenceX = std::stod(row[x]);
    }
    ASSERT_NEAR(referenceX, std::exp(-3.5), 1e-9);
    double cosimulatedX = 0.0, cosimulatedK = 0.0;
    {
        fmutest::Instance ball(fmu(), description(), fmi2CoSimulation);
        ASSERT_TRUE(ball.start(0.0, 3.0, {{"TK2", 2.5}}));
        for (int k = 0; k < 300; ++k)
            ASSERT_EQ(fmu().fmi2DoStep(ball.component(), k * 0.01, 0.01, fmi2True), fmi2OK) << k;
        cosimulatedX = ball.real("X");
        cosimulatedK = ball.real("K");
    }
    {
        fmutest::Instance ball(fmu(), description(), fmi2ModelExchange);
        ASSERT_TRUE(ball.start(0.0, 3.0, {{"TK2", 2.5}}));
        fmi2EventInfo info{};
        ASSERT_EQ(fmu().fmi2NewDiscreteStates(ball.component(), &info), fmi2OK);
        EXPECT_TRUE(info.nextEventTimeDefined);
        EXPECT_EQ(info.nextEventTime, 2.5);
        Trajectory trajectory;
        const fmutest::ExchangeRun run =
            fmutest::runModelExchange(ball, description(), 0.0, 0.01, 3.0, &record, &trajectory);
        EXPECT_EQ(ball.real("K"), 2.0);
        EXPECT_TRUE(std::any_of(run.events.begin(), run.events.end(),
                                [](const fmutest::Event& e) { return e.time == 2.5 && !e.statesChanged; }));
        ASSERT_FALSE(trajectory.states.empty());
        EXPECT_EQ(trajectory.times.back(), 3.0);
        EXPECT_NEAR(trajectory.states.back().at(2), referenceX, 1e-6);
        // No second time event once the assignment is spent.
        ASSERT_EQ(fmu().fmi2EnterEventMode(ball.component()), fmi2OK);
        ASSERT_EQ(fmu().fmi2NewDiscreteStates(ball.component(), &info), fmi2OK);
        EXPECT_FALSE(info.nextEventTimeDefined);
    }
    EXPECT_EQ(cosimulatedK, 2.0);
    EXPECT_NEAR(cosimulatedX, referenceX, 1e-6);
}

// G is read at every evaluation and E at every impact: set between steps, each changes the run
// from then on (E at the first impact, 1.43 s).
TEST(BallFmu, TunableParametersTakeEffectBetweenSteps)
{
    const fmutest::QuietOutput quiet;
    fmutest::expectTunablesTakeEffect(fmu(), description(), {}, {{"G", 5.0}, {"E", 0.5}}, 20, 0.1, 3);
}

// A co-simulation state serialised after 1 s and set in an instance of another copy of the FMU
// (unzipped and loaded afresh, as another process would): the steps after it, across the first
// impact, are the first instance's to the last bit, the adaptive method's step size included.
TEST(BallFmu, ASerializedStateGoesOnBitForBitInAnotherCopy)
{
    const fmutest::QuietOutput quiet;
    const auto steps = [](const fmutest::Library& f, const fmutest::Instance& ball, int from, int to) {
        std::vector<std::string> rows;
        for (int k = from; k < to; ++k) {
            EXPECT_EQ(f.fmi2DoStep(ball.component(), fmutest::communicationPoint(k, 0.1), 0.1, fmi2True), fmi2OK) << k;
            char row[160];
            std::snprintf(row, sizeof row, "%.17g %.17g %.17g %d %.17g", ball.real("H"), ball.real("V"),
                          ball.real("X"), ball.integer("NBOUNCE"), ball.real("TLAST"));
            rows.push_back(row);
        }
        return rows;
    };
    std::vector<fmi2Byte> bytes;
    std::vector<std::string> ahead;
    {
        fmutest::Instance ball(fmu(), description(), fmi2CoSimulation);
        ASSERT_TRUE(ball.start(0.0, 4.0));
        steps(fmu(), ball, 0, 10);
        fmi2FMUstate state = nullptr;
        size_t size = 0;
        ASSERT_EQ(fmu().fmi2GetFMUstate(ball.component(), &state), fmi2OK);
        ASSERT_EQ(fmu().fmi2SerializedFMUstateSize(ball.component(), state, &size), fmi2OK);
        bytes.resize(size);
        ASSERT_EQ(fmu().fmi2SerializeFMUstate(ball.component(), state, bytes.data(), size), fmi2OK);
        ahead = steps(fmu(), ball, 10, 20);
    }
    const fmutest::Unit& other = fmutest::freshUnit(FMU_FILE, FMU_IDENTIFIER);
    fmutest::Instance moved(*other.library, other.description, fmi2CoSimulation);
    ASSERT_TRUE(moved.start(0.0, 4.0));
    fmi2FMUstate state = nullptr;
    ASSERT_EQ(other.library->fmi2DeSerializeFMUstate(moved.component(), bytes.data(), bytes.size(), &state), fmi2OK);
    ASSERT_EQ(other.library->fmi2SetFMUstate(moved.component(), state), fmi2OK);
    EXPECT_EQ(steps(*other.library, moved, 10, 20), ahead);
    EXPECT_EQ(moved.integer("NBOUNCE"), 1);
}
