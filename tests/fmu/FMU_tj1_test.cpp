// The TJ1 deck as an FMU, driven by the tests' master: co-simulation and model exchange (fixed and
// variable steps) of the ACCEL case against the same case run as a batch through the ordinary deck
// library's host interface (in a child program), the design point as the outputs after the
// initialisation, an unsolved box as an error, instantiation and its refusals, the state machine's
// refusals, FMU states taken, restored and moved into a fresh instance, the FMU-state calls of a
// long run as one table (statuses, outputs and resident size), and a reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "FMU_master.h"
#include "test_support.h"

namespace {

using fmutest::description;
using fmutest::fmu;

// The design point and the ACCEL case's inputs that have value references (WFLIMCUT keeps its
// default 0.45, IMETHOD RK4 and NSTEPS 10 are the deck's own).
const std::map<std::string, double> kAccelInputs = {{"WFCMD", 0.5}, {"ALT", 0.0},    {"MN", 0.0},
                                                    {"DWFSTEP", 0.1}, {"TSTEP", 0.5}, {"NLIM", 12300.0}};
const char* const kOutputs[] = {"N", "WFA", "FN", "T4", "N'.", "WFA'."};

using Sample = std::vector<double>;

Sample outputsOf(const fmutest::Instance& instance)
{
    Sample values;
    for (const char* name : kOutputs) values.push_back(instance.real(name));
    values.push_back(instance.integer("NLIMHIT"));
    return values;
}

// Steps of 0.1 from the k0-th communication point on, the outputs after each.
std::vector<Sample> step(fmutest::Instance& instance, int k0, int count)
{
    std::vector<Sample> samples;
    for (int k = k0; k < k0 + count; ++k) {
        const double t = fmutest::communicationPoint(k, 0.1);
        EXPECT_EQ(fmu().fmi2DoStep(instance.component(), t, 0.1, fmi2True), fmi2OK) << k;
        samples.push_back(outputsOf(instance));
    }
    return samples;
}

// The batch ACCEL case up to each stop time, run by the child program over the ordinary deck
// library (its host interface is none of the FMU's exports).
std::vector<Sample> batchAccel(const std::vector<double>& stopTimes)
{
    std::string command = testsupport::shellQuote(FMU_TJ1_BATCH);
    for (const double t : stopTimes) {
        char text[32];
        std::snprintf(text, sizeof text, " %.17g", t);
        command += text;
    }
    const testsupport::CommandResult result = testsupport::runCommand(command + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::vector<Sample> rows;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 4, "row ") != 0) continue;
        std::istringstream fields(line.substr(4));
        Sample row;
        for (double value = 0.0; fields >> value;) row.push_back(value);
        rows.push_back(row);
    }
    EXPECT_EQ(rows.size(), stopTimes.size()) << result.output;
    return rows;
}

void expectClose(const Sample& actual, const Sample& expected, double tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance * std::max(1.0, std::fabs(expected[i]))) << i;
}

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

}  // namespace

TEST(Tj1Fmu, CoSimulatedAccelEqualsTheBatchRun)
{
    const fmutest::QuietOutput quiet;
    std::vector<Sample> cosimulated;
    {
        fmutest::Instance engine(fmu(), description(), fmi2CoSimulation);
        ASSERT_TRUE(engine.start(0.0, 3.0, kAccelInputs));
        cosimulated = step(engine, 0, 30);
        EXPECT_EQ(engine.text("ENGSTATE"), "LIMITED");
    }
    // Before the fuel step, on it, while accelerating, at the limiter (about 1.6 s) and at the end.
    const int points[] = {3, 5, 6, 10, 15, 16, 17, 22, 30};
    std::vector<double> stopTimes;
    for (const int k : points) stopTimes.push_back(k * 0.1);
    const std::vector<Sample> batch = batchAccel(stopTimes);
    ASSERT_EQ(batch.size(), std::size(points));
    for (std::size_t i = 0; i < std::size(points); ++i) {
        SCOPED_TRACE(points[i]);
        expectClose(cosimulated[points[i] - 1], batch[i], 1e-9);
    }
    EXPECT_EQ(cosimulated.back().back(), 1.0);
    EXPECT_GT(cosimulated[15][0], cosimulated[4][0]);
}

TEST(Tj1Fmu, InstantiationRefusals)
{
    const fmutest::Library& f = fmu();
    const std::string guid = description().guid;
    struct Case {
        const char* what;
        const char* name;
        const char* guid;
        const char* messageInstance;
        std::string message;
    };
    const Case cases[] = {
        {"three blanks", "   ", guid.c_str(), "?", "fmi2Instantiate: invalid or empty instance name."},
        {"no name", nullptr, guid.c_str(), "?", "fmi2Instantiate: invalid or empty instance name."},
        {"another GUID", "engine", "{00000000-0000-0000-0000-000000000000}", "engine",
         "fmi2Instantiate: Wrong GUID {00000000-0000-0000-0000-000000000000}.Expected " + guid + "."},
        {"no GUID", "engine", nullptr, "engine", "fmi2Instantiate: Wrong GUID .Expected " + guid + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fmutest::messages().clear();
        EXPECT_EQ(f.fmi2Instantiate(c.name, fmi2CoSimulation, c.guid, "", fmutest::callbacks(), fmi2False, fmi2False),
                  nullptr);
        ASSERT_EQ(fmutest::messages().size(), 1u);
        EXPECT_EQ(fmutest::messages()[0].instance, c.messageInstance);
        EXPECT_EQ(fmutest::messages()[0].status, fmi2Error);
        EXPECT_EQ(fmutest::messages()[0].category, "error");
        EXPECT_EQ(fmutest::messages()[0].text, c.message);
    }
    // Without callbacks, or without a logger among them, nothing is made and nothing said.
    fmutest::messages().clear();
    EXPECT_EQ(f.fmi2Instantiate("engine", fmi2CoSimulation, guid.c_str(), "", nullptr, fmi2False, fmi2False), nullptr);
    const fmi2CallbackFunctions silent = {nullptr, nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(f.fmi2Instantiate("engine", fmi2CoSimulation, guid.c_str(), "", &silent, fmi2False, fmi2False), nullptr);
    EXPECT_TRUE(fmutest::messages().empty());
}

TEST(Tj1Fmu, ASecondLiveInstanceIsRefusedAndTheFirstStillSteps)
{
    const fmutest::QuietOutput quiet;
    {
        fmutest::Instance first(fmu(), description(), fmi2CoSimulation, "first");
        ASSERT_TRUE(first.start(0.0, 1.0, kAccelInputs));
        fmutest::messages().clear();
        EXPECT_EQ(fmu().fmi2Instantiate("second", fmi2CoSimulation, description().guid.c_str(), "",
                                        fmutest::callbacks(), fmi2False, fmi2False),
                  nullptr);
        ASSERT_EQ(fmutest::messages().size(), 1u);
        EXPECT_EQ(fmutest::messages()[0].instance, "second");
        EXPECT_EQ(fmutest::messages()[0].text,
                  "fmi2Instantiate: Only one instance can live in a process; instance first has not been freed.");
        const std::vector<Sample> steps = step(first, 0, 3);
        EXPECT_NEAR(steps.back()[0], 11939.338065589085, 1e-6);
    }
    // Once the first is freed another one can be made.
    { fmutest::Instance again(fmu(), description(), fmi2CoSimulation, "again"); }
}

TEST(Tj1Fmu, EveryForwardedCallRefusesANullInstance)
{
    const fmutest::Library& f = fmu();
    fmi2ValueReference vr = 1;
    fmi2Real real = 0.0;
    fmi2Integer integer = 0;
    fmi2Boolean boolean = 0;
    fmi2String text = nullptr;
    fmi2FMUstate state = nullptr;
    size_t size = 0;
    fmi2Byte byte = 0;
    fmi2Status status = fmi2OK;
    fmi2EventInfo info{};
    const std::function<fmi2Status()> calls[] = {
        [&] { return f.fmi2SetDebugLogging(nullptr, fmi2True, 0, nullptr); },
        [&] { return f.fmi2SetupExperiment(nullptr, fmi2False, 0.0, 0.0, fmi2False, 0.0); },
        [&] { return f.fmi2EnterInitializationMode(nullptr); },
        [&] { return f.fmi2ExitInitializationMode(nullptr); },
        [&] { return f.fmi2Terminate(nullptr); },
        [&] { return f.fmi2Reset(nullptr); },
        [&] { return f.fmi2GetReal(nullptr, &vr, 1, &real); },
        [&] { return f.fmi2GetInteger(nullptr, &vr, 1, &integer); },
        [&] { return f.fmi2GetBoolean(nullptr, &vr, 1, &boolean); },
        [&] { return f.fmi2GetString(nullptr, &vr, 1, &text); },
        [&] { return f.fmi2SetReal(nullptr, &vr, 1, &real); },
        [&] { return f.fmi2SetInteger(nullptr, &vr, 1, &integer); },
        [&] { return f.fmi2SetBoolean(nullptr, &vr, 1, &boolean); },
        [&] { return f.fmi2SetString(nullptr, &vr, 1, &text); },
        [&] { return f.fmi2GetFMUstate(nullptr, &state); },
        [&] { return f.fmi2SetFMUstate(nullptr, state); },
        [&] { return f.fmi2FreeFMUstate(nullptr, &state); },
        [&] { return f.fmi2SerializedFMUstateSize(nullptr, state, &size); },
        [&] { return f.fmi2SerializeFMUstate(nullptr, state, &byte, 1); },
        [&] { return f.fmi2DeSerializeFMUstate(nullptr, &byte, 1, &state); },
        [&] { return f.fmi2GetDirectionalDerivative(nullptr, &vr, 1, &vr, 1, &real, &real); },
        [&] { return f.fmi2SetRealInputDerivatives(nullptr, &vr, 1, &integer, &real); },
        [&] { return f.fmi2GetRealOutputDerivatives(nullptr, &vr, 1, &integer, &real); },
        [&] { return f.fmi2DoStep(nullptr, 0.0, 0.1, fmi2True); },
        [&] { return f.fmi2CancelStep(nullptr); },
        [&] { return f.fmi2GetStatus(nullptr, fmi2DoStepStatus, &status); },
        [&] { return f.fmi2GetRealStatus(nullptr, fmi2LastSuccessfulTime, &real); },
        [&] { return f.fmi2GetIntegerStatus(nullptr, fmi2DoStepStatus, &integer); },
        [&] { return f.fmi2GetBooleanStatus(nullptr, fmi2Terminated, &boolean); },
        [&] { return f.fmi2GetStringStatus(nullptr, fmi2PendingStatus, &text); },
        [&] { return f.fmi2EnterEventMode(nullptr); },
        [&] { return f.fmi2NewDiscreteStates(nullptr, &info); },
        [&] { return f.fmi2EnterContinuousTimeMode(nullptr); },
        [&] { return f.fmi2CompletedIntegratorStep(nullptr, fmi2True, &boolean, &boolean); },
        [&] { return f.fmi2SetTime(nullptr, 1.0); },
        [&] { return f.fmi2SetContinuousStates(nullptr, &real, 1); },
        [&] { return f.fmi2GetDerivatives(nullptr, &real, 1); },
        [&] { return f.fmi2GetEventIndicators(nullptr, &real, 1); },
        [&] { return f.fmi2GetContinuousStates(nullptr, &real, 1); },
        [&] { return f.fmi2GetNominalsOfContinuousStates(nullptr, &real, 1); },
    };
    ASSERT_EQ(std::size(calls), 40u);
    fmutest::messages().clear();
    for (std::size_t k = 0; k < std::size(calls); ++k) EXPECT_EQ(calls[k](), fmi2Fatal) << k;
    f.fmi2FreeInstance(nullptr);
    EXPECT_TRUE(fmutest::messages().empty());
}

// The refusals of the state machine that an importer meets, in the order played.
TEST(Tj1Fmu, StateMachineRefusals)
{
    const fmutest::QuietOutput quiet;
    {
        fmutest::Instance engine(fmu(), description(), fmi2CoSimulation);
        const fmi2Component c = engine.component();
        const fmi2ValueReference fn = description().reference("FN");
        double value = -1.0;
        fmutest::messages().clear();
        EXPECT_EQ(fmu().fmi2SetDebugLogging(c, fmi2True, 0, nullptr), fmi2Discard);
        ASSERT_EQ(fmu().fmi2SetupExperiment(c, fmi2False, 0.0, 0.0, fmi2True, 1.0), fmi2OK);
        // A getter right after the set-up is an error, and the instance is then in its error
        // state, which serves getters but nothing of the run.
        EXPECT_EQ(fmu().fmi2GetReal(c, &fn, 1, &value), fmi2Error);
        EXPECT_EQ(value, -1.0);
        EXPECT_EQ(fmu().fmi2GetReal(c, &fn, 1, &value), fmi2OK);
        EXPECT_EQ(fmu().fmi2EnterInitializationMode(c), fmi2Error);
        EXPECT_EQ(fmu().fmi2DoStep(c, 0.0, 0.1, fmi2True), fmi2Error);
        EXPECT_EQ(fmu().fmi2GetDirectionalDerivative(c, &fn, 1, &fn, 1, &value, &value), fmi2Error);
        EXPECT_EQ(fmu().fmi2SetDebugLogging(c, fmi2False, 0, nullptr), fmi2Discard);
        EXPECT_TRUE(fmutest::messages().empty());

        // From the reset on the run goes as usual.
        ASSERT_EQ(fmu().fmi2Reset(c), fmi2OK);
        ASSERT_TRUE(engine.start(0.0, 1.0, kAccelInputs));
        step(engine, 0, 1);
        const double thrust = engine.real("FN");
        EXPECT_EQ(fmu().fmi2SetReal(c, &fn, 0, &value), fmi2Discard);
        value = 99.0;
        // An output is the model's: the master's write is refused, with the reason.
        fmutest::messages().clear();
        EXPECT_EQ(fmu().fmi2SetReal(c, &fn, 1, &value), fmi2Error);
        ASSERT_EQ(fmutest::messages().size(), 1u);
        EXPECT_EQ(fmutest::messages()[0].text, "fmi2SetReal: FN (value reference 4) cannot be set after the "
                                               "initialization (causality output, variability continuous, initial "
                                               "calculated).");
        EXPECT_EQ(engine.real("FN"), thrust);
        EXPECT_EQ(fmu().fmi2SetReal(c, nullptr, 1, &value), fmi2Discard);

        fmi2Status status = fmi2Fatal;
        EXPECT_EQ(fmu().fmi2GetStatus(c, fmi2DoStepStatus, &status), fmi2OK);
        EXPECT_EQ(status, fmi2OK);
        double last = 0.0;
        EXPECT_EQ(fmu().fmi2GetRealStatus(c, fmi2LastSuccessfulTime, &last), fmi2OK);
        EXPECT_NEAR(last, 0.1, 1e-12);
        fmi2String text = nullptr;
        EXPECT_EQ(fmu().fmi2GetStringStatus(c, fmi2PendingStatus, &text), fmi2OK);
        EXPECT_STREQ(text, "Finished step.");
        fmi2Boolean terminated = fmi2True;
        EXPECT_EQ(fmu().fmi2GetBooleanStatus(c, fmi2Terminated, &terminated), fmi2OK);
        EXPECT_EQ(terminated, fmi2False);
        EXPECT_EQ(fmu().fmi2Terminate(c), fmi2OK);
        EXPECT_EQ(fmu().fmi2GetBooleanStatus(c, fmi2Terminated, &terminated), fmi2OK);
        EXPECT_EQ(terminated, fmi2True);
        EXPECT_EQ(fmu().fmi2CancelStep(c), fmi2Error);
        EXPECT_EQ(fmu().fmi2DoStep(c, 0.1, 0.1, fmi2True), fmi2Error);
    }
}

TEST(Tj1Fmu, AStateTakenAndSetRepeatsTheSameSteps)
{
    const fmutest::QuietOutput quiet;
    {
        fmutest::Instance engine(fmu(), description(), fmi2CoSimulation);
        ASSERT_TRUE(engine.start(0.0, 3.0, kAccelInputs));
        const fmi2Component c = engine.component();
        // Taken before the first step (which solves the design point first).
        fmi2FMUstate start = nullptr;
        ASSERT_EQ(fmu().fmi2GetFMUstate(c, &start), fmi2OK);
        const std::vector<Sample> fromStart = step(engine, 0, 6);
        ASSERT_EQ(fmu().fmi2SetFMUstate(c, start), fmi2OK);
        EXPECT_EQ(step(engine, 0, 6), fromStart);
        EXPECT_EQ(fmu().fmi2FreeFMUstate(c, &start), fmi2OK);
        fmi2FMUstate first = nullptr, second = nullptr;
        ASSERT_EQ(fmu().fmi2GetFMUstate(c, &first), fmi2OK);
        ASSERT_NE(first, nullptr);
        const std::vector<Sample> ahead = step(engine, 6, 3);
        ASSERT_EQ(fmu().fmi2SetFMUstate(c, first), fmi2OK);
        const std::vector<Sample> again = step(engine, 6, 3);
        EXPECT_EQ(again, ahead);
        EXPECT_NE(again[0], again[2]);

        // Another state with a null handle is another record; the first handle taken again is
        // the same record, its snapshot replaced.
        ASSERT_EQ(fmu().fmi2GetFMUstate(c, &second), fmi2OK);
        EXPECT_NE(second, first);
        fmi2FMUstate same = first;
        ASSERT_EQ(fmu().fmi2GetFMUstate(c, &same), fmi2OK);
        EXPECT_EQ(same, first);
        EXPECT_EQ(fmu().fmi2FreeFMUstate(c, &second), fmi2OK);
        EXPECT_EQ(second, nullptr);
        EXPECT_EQ(fmu().fmi2FreeFMUstate(c, &second), fmi2OK);
        EXPECT_EQ(fmu().fmi2FreeFMUstate(c, &first), fmi2OK);
    }
}

TEST(Tj1Fmu, ASerializedStateGoesOnInAFreshInstance)
{
    testsupport::CurrentFolder folder;
    const std::vector<std::string> before = folderEntries(".");
    const fmutest::QuietOutput quiet;
    std::vector<char> bytes;
    std::vector<Sample> ahead;
    {
        fmutest::Instance engine(fmu(), description(), fmi2CoSimulation, "first");
        ASSERT_TRUE(engine.start(0.0, 3.0, kAccelInputs));
        step(engine, 0, 6);
        const fmi2Component c = engine.component();
        fmi2FMUstate state = nullptr;
        ASSERT_EQ(fmu().fmi2GetFMUstate(c, &state), fmi2OK);
        size_t size = 0;
        ASSERT_EQ(fmu().fmi2SerializedFMUstateSize(c, state, &size), fmi2OK);
        ASSERT_GT(size, 100u);
        bytes.assign(size + 8, '#');
        // Too small a buffer is refused and left alone.
        fmutest::messages().clear();
        EXPECT_EQ(fmu().fmi2SerializeFMUstate(c, state, bytes.data(), size - 1), fmi2Error);
        EXPECT_EQ(bytes[0], '#');
        ASSERT_EQ(fmutest::messages().size(), 1u);
        EXPECT_EQ(fmutest::messages()[0].text, "Impossible to serialize FMU state: the buffer holds " +
                                                   std::to_string(size - 1) + " bytes, the state needs " +
                                                   std::to_string(size) + ".");
        EXPECT_EQ(fmu().fmi2SerializeFMUstate(c, nullptr, bytes.data(), size), fmi2Error);
        // Without a fresh size query the text is prepared again; nothing beyond the size is written.
        ASSERT_EQ(fmu().fmi2SerializeFMUstate(c, state, bytes.data(), size), fmi2OK);
        EXPECT_EQ(bytes[size - 1], '\0');
        EXPECT_EQ(bytes[size], '#');
        EXPECT_EQ(std::strlen(bytes.data()), size - 1);
        ahead = step(engine, 6, 3);
    }
    {
        fmutest::Instance fresh(fmu(), description(), fmi2CoSimulation, "fresh");
        ASSERT_TRUE(fresh.start(0.0, 3.0, kAccelInputs));
        fmi2FMUstate state = nullptr;
        ASSERT_EQ(fmu().fmi2DeSerializeFMUstate(fresh.component(), bytes.data(), bytes.size(), &state), fmi2OK);
        ASSERT_EQ(fmu().fmi2SetFMUstate(fresh.component(), state), fmi2OK);
        EXPECT_EQ(folderEntries("."), before);
        // The fresh instance starts its integration at the state's values as they are, so its
        // steps are those of the first instance.
        EXPECT_EQ(step(fresh, 6, 3), ahead);
    }
}

// Output derivatives by finite differences over the communication steps: a first call with one
// position, then calls with more positions, whose first and second derivatives follow the
// speed's own differences once two steps lie behind the first call.
TEST(Tj1Fmu, OutputDerivativesFollowTheStepsDifferences)
{
    const fmutest::QuietOutput quiet;
    fmutest::Instance engine(fmu(), description(), fmi2CoSimulation);
    ASSERT_TRUE(engine.start(0.0, 3.0, kAccelInputs));
    const fmi2Component c = engine.component();
    const fmi2ValueReference n = description().reference("N");
    const double h = 0.1;
    step(engine, 0, 5);
    std::vector<double> speeds = {engine.real("N")};
    {
        const fmi2Integer order = 1;
        double value = -1.0;
        ASSERT_EQ(fmu().fmi2GetRealOutputDerivatives(c, &n, 1, &order, &value), fmi2OK);
        EXPECT_EQ(value, 0.0);  // no step behind the first call yet
    }
    const fmi2ValueReference references[] = {n, n, n};
    const fmi2Integer orders[] = {2, 1, 3};
    for (int k = 5; k < 10; ++k) {
        SCOPED_TRACE(k);
        step(engine, k, 1);
        speeds.push_back(engine.real("N"));
        double values[] = {-1.0, -1.0, -7.0};
        ASSERT_EQ(fmu().fmi2GetRealOutputDerivatives(c, references, 3, orders, values), fmi2OK);
        EXPECT_EQ(values[2], -7.0);  // an order beyond 2 is left alone
        const std::size_t m = speeds.size() - 1;
        if (m < 3) continue;
        const double first = (speeds[m] - speeds[m - 1]) / h;
        const double before = (speeds[m - 1] - speeds[m - 2]) / h;
        EXPECT_NEAR(values[1], first, 1e-9 * std::max(1.0, std::fabs(first)));
        EXPECT_NEAR(values[0], (first - before) / h, 1e-7 * std::max(1.0, std::fabs(first)));
    }
    EXPECT_GT(speeds.back() - speeds.front(), 1.0);  // the fuel step moves the spool
}

namespace {

// The first row of the reference computation's ACCEL case (the design point at t = 0), by
// column name.
std::map<std::string, double> referenceDesignPoint()
{
    std::vector<std::string> names;
    const std::vector<std::vector<std::string>> rows =
        testsupport::readCsv(std::string(DECKS_SOURCE_DIR) + "/reference/results/tj1_accel.csv", names);
    const std::vector<std::string> values = rows.empty() ? std::vector<std::string>() : rows.front();
    std::map<std::string, double> row;
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
        row[names[i]] = std::strtod(values[i].c_str(), nullptr);
    return row;
}

// The outputs that a model-exchange run reads where it stands.
struct ExchangeSamples {
    const fmutest::Instance* instance = nullptr;
    std::vector<double> times;
    std::vector<Sample> samples;
};

void sampleOutputs(double t, const std::vector<double>&, void* data)
{
    auto& run = *static_cast<ExchangeSamples*>(data);
    run.times.push_back(t);
    run.samples.push_back(outputsOf(*run.instance));
}

const double kSampleTimes[] = {0.5, 1.0, 2.0, 3.0};

}  // namespace

// Right after the initialisation the outputs are the design point that the experiment solves
// before it integrates, in co-simulation and in model exchange (also with a tight tolerance from
// the master): the reference's first ACCEL row, the derivatives zero.
TEST(Tj1Fmu, TheOutputsAfterTheInitialisationAreTheDesignPoint)
{
    const std::map<std::string, double> reference = referenceDesignPoint();
    struct Case {
        const char* what;
        fmi2Type type;
        double tolerance;
    };
    const Case cases[] = {{"co-simulation", fmi2CoSimulation, 0.0},
                          {"model exchange", fmi2ModelExchange, 0.0},
                          {"model exchange with the tolerance 1e-10", fmi2ModelExchange, 1e-10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fmutest::QuietOutput quiet;
        fmutest::Instance engine(fmu(), description(), c.type);
        ASSERT_TRUE(engine.start(0.0, 3.0, kAccelInputs, c.tolerance));
        for (const char* name : {"N", "WFA", "FN", "T4"}) {
            SCOPED_TRACE(name);
            const double expected = reference.at(name);
            EXPECT_NEAR(engine.real(name), expected, 1e-9 * std::fabs(expected));
        }
        EXPECT_NEAR(engine.real("N'."), 0.0, 1e-6);
        EXPECT_NEAR(engine.real("WFA'."), 0.0, 1e-12);
        if (c.type == fmi2ModelExchange) {
            std::vector<double> x(2), dx(2, -1.0);
            ASSERT_EQ(fmu().fmi2GetContinuousStates(engine.component(), x.data(), 2), fmi2OK);
            EXPECT_EQ(x[0], engine.real("N"));
            EXPECT_EQ(x[1], engine.real("WFA"));
            ASSERT_EQ(fmu().fmi2GetDerivatives(engine.component(), dx.data(), 2), fmi2OK);
            EXPECT_NEAR(dx[0], 0.0, 1e-6);
            EXPECT_NEAR(dx[1], 0.0, 1e-12);
        }
    }
}

// The ACCEL case by model exchange, integrated by the master's fixed-step RK4 (the deck's own
// step of 0.01) and by CVODE at variable steps with the tolerance 1e-10 given to the FMU, against
// the batch run and co-simulation: the deck's configured values (XJ, A8) hold in model exchange
// too, and a tight tolerance leaves the turbine box solvable.
TEST(Tj1Fmu, ModelExchangeAccelAgreesWithTheBatchRunAndCoSimulation)
{
    const fmutest::QuietOutput quiet;
    std::vector<Sample> cosimulated;
    {
        fmutest::Instance engine(fmu(), description(), fmi2CoSimulation);
        ASSERT_TRUE(engine.start(0.0, 3.0, kAccelInputs));
        const std::vector<Sample> steps = step(engine, 0, 30);
        for (const double t : kSampleTimes)
            cosimulated.push_back(steps[static_cast<std::size_t>(std::lround(t * 10)) - 1]);
    }
    // Fixed steps: one run up to each sampling time, which the run's last step then meets.
    std::vector<Sample> fixedStep;
    for (const double t : kSampleTimes) {
        fmutest::Instance engine(fmu(), description(), fmi2ModelExchange);
        ASSERT_TRUE(engine.start(0.0, t, kAccelInputs));
        fmutest::runModelExchange(engine, description(), 0.0, 0.01, t);
        fixedStep.push_back(outputsOf(engine));
    }
    ExchangeSamples variableStep;
    {
        fmutest::Instance engine(fmu(), description(), fmi2ModelExchange);
        ASSERT_TRUE(engine.start(0.0, 3.0, kAccelInputs, 1e-10));
        variableStep.instance = &engine;
        const std::vector<double> outputs(std::begin(kSampleTimes), std::end(kSampleTimes));
        fmutest::runModelExchangeVariableStep(engine, description(), 0.0, outputs, 1e-10, 1e-10, &sampleOutputs,
                                              &variableStep);
    }
    ASSERT_EQ(variableStep.times, std::vector<double>(std::begin(kSampleTimes), std::end(kSampleTimes)));
    const std::vector<Sample> batchRows =
        batchAccel(std::vector<double>(std::begin(kSampleTimes), std::end(kSampleTimes)));
    ASSERT_EQ(batchRows.size(), std::size(kSampleTimes));
    for (std::size_t k = 0; k < std::size(kSampleTimes); ++k) {
        SCOPED_TRACE(kSampleTimes[k]);
        const Sample& batch = batchRows[k];
        for (const auto& [what, sample] : {std::pair<const char*, const Sample*>{"co-simulation", &cosimulated[k]},
                                           {"fixed steps", &fixedStep[k]},
                                           {"variable steps", &variableStep.samples[k]}}) {
            SCOPED_TRACE(what);
            ASSERT_EQ(sample->size(), batch.size());
            // The states and the outputs that follow them (the derivatives jump at the fuel
            // step, which lies on the first sampling time).
            for (std::size_t i = 0; i < 4; ++i)
                EXPECT_NEAR((*sample)[i], batch[i], 1e-6 * std::fabs(batch[i])) << kOutputs[i];
            EXPECT_EQ(sample->back(), batch.back()) << "NLIMHIT";
        }
    }
}

// A box that does not converge (a negative fuel flow leaves the turbine and the nozzle no match)
// is discarded by every getter that needs the model solved (the standard's answer to a model's
// own solver failing, after which an integrator may shorten its step), with the solver's report;
// nothing is copied, and states where the box has a solution are served again.
TEST(Tj1Fmu, AnUnsolvedBoxIsDiscardedByTheGettersThatNeedIt)
{
    const fmutest::QuietOutput quiet;
    fmutest::Instance engine(fmu(), description(), fmi2ModelExchange);
    ASSERT_TRUE(engine.start(0.0, 3.0, kAccelInputs));
    const fmi2Component c = engine.component();
    fmi2EventInfo info{};
    ASSERT_EQ(fmu().fmi2NewDiscreteStates(c, &info), fmi2OK);
    ASSERT_EQ(fmu().fmi2EnterContinuousTimeMode(c), fmi2OK);
    std::vector<double> design(2);
    ASSERT_EQ(fmu().fmi2GetContinuousStates(c, design.data(), 2), fmi2OK);
    const std::vector<double> unsolvable = {design[0], -0.5};
    const fmi2ValueReference fn = description().reference("FN");
    std::vector<double> buffer(3, -7.0);
    fmi2Boolean flag = fmi2False;
    struct Row {
        const char* what;
        std::function<fmi2Status()> call;
    };
    const Row rows[] = {
        {"derivatives", [&] { return fmu().fmi2GetDerivatives(c, buffer.data(), 2); }},
        {"event indicators", [&] { return fmu().fmi2GetEventIndicators(c, buffer.data(), 3); }},
        {"an output", [&] { return fmu().fmi2GetReal(c, &fn, 1, buffer.data()); }},
        {"a completed step", [&] { return fmu().fmi2CompletedIntegratorStep(c, fmi2True, &flag, &flag); }},
    };
    const std::string report =
        "Model evaluation error (7:288:32:98)\nCannot solve internal algebraic box number 1. Reason: ";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(fmu().fmi2SetContinuousStates(c, unsolvable.data(), 2), fmi2OK);
        fmutest::messages().clear();
        std::fill(buffer.begin(), buffer.end(), -7.0);
        EXPECT_EQ(row.call(), fmi2Discard);
        EXPECT_EQ(buffer, std::vector<double>(3, -7.0));
        ASSERT_EQ(fmutest::messages().size(), 1u);
        EXPECT_EQ(fmutest::messages()[0].status, fmi2Discard);
        EXPECT_EQ(fmutest::messages()[0].category, "discard");
        EXPECT_EQ(fmutest::messages()[0].text.substr(0, report.size()), report);
    }
    ASSERT_EQ(fmu().fmi2SetContinuousStates(c, design.data(), 2), fmi2OK);
    ASSERT_EQ(fmu().fmi2GetDerivatives(c, buffer.data(), 2), fmi2OK);
    EXPECT_NEAR(buffer[0], 0.0, 1e-6);
    EXPECT_NEAR(engine.real("FN"), referenceDesignPoint().at("FN"), 1e-9 * 16.4);
}

// The inertia, the fuel step's size and time and the limiter's speed, set between steps before
// the fuel step: each changes the run from then on.
TEST(Tj1Fmu, TunableParametersTakeEffectBetweenSteps)
{
    const fmutest::QuietOutput quiet;
    fmutest::expectTunablesTakeEffect(fmu(), description(), kAccelInputs,
                                      {{"XJ", 6.0}, {"DWFSTEP", 0.05}, {"TSTEP", 0.8}, {"NLIM", 12100.0}}, 30, 0.1, 3);
}

// The FMU-state calls of an importer that keeps one rollback state per step, each row with its
// statuses and messages, repeated as a long run repeats them: the outputs stay as they were, and
// so does the resident size of the process (a freed state leaves nothing behind, its text
// included).
TEST(Tj1Fmu, FmuStateCallsAsOneTable)
{
    const fmutest::QuietOutput quiet;
    fmutest::Instance engine(fmu(), description(), fmi2CoSimulation);
    ASSERT_TRUE(engine.start(0.0, 3.0, kAccelInputs));
    step(engine, 0, 3);
    const fmi2Component c = engine.component();
    const Sample outputs = outputsOf(engine);
    const fmutest::Library& f = fmu();
    struct Row {
        const char* what;
        int repetitions;
        std::function<std::vector<fmi2Status>()> calls;
        std::vector<fmi2Status> statuses;
        const char* message;  // of the last call; null for none
    };
    const Row rows[] = {
        {"a state taken and freed", 100000,
         [&] {
             fmi2FMUstate state = nullptr;
             const fmi2Status got = f.fmi2GetFMUstate(c, &state);
             const fmi2Status freed = f.fmi2FreeFMUstate(c, &state);
             return std::vector<fmi2Status>{got, freed, state == nullptr ? fmi2OK : fmi2Error};
         },
         {fmi2OK, fmi2OK, fmi2OK}, nullptr},
        {"a state taken, serialised and freed", 10000,
         [&] {
             fmi2FMUstate state = nullptr;
             size_t size = 0;
             const fmi2Status got = f.fmi2GetFMUstate(c, &state);
             const fmi2Status sized = f.fmi2SerializedFMUstateSize(c, state, &size);
             std::vector<fmi2Byte> bytes(size);
             const fmi2Status serialised = f.fmi2SerializeFMUstate(c, state, bytes.data(), size);
             const fmi2Status freed = f.fmi2FreeFMUstate(c, &state);
             fmi2FMUstate moved = nullptr;
             const fmi2Status read = f.fmi2DeSerializeFMUstate(c, bytes.data(), size, &moved);
             const fmi2Status movedFreed = f.fmi2FreeFMUstate(c, &moved);
             return std::vector<fmi2Status>{got, sized, serialised, freed, read, movedFreed};
         },
         {fmi2OK, fmi2OK, fmi2OK, fmi2OK, fmi2OK, fmi2OK}, nullptr},
        {"no state freed", 1,
         [&] {
             fmi2FMUstate none = nullptr;
             return std::vector<fmi2Status>{f.fmi2FreeFMUstate(c, &none), f.fmi2FreeFMUstate(c, nullptr)};
         },
         {fmi2OK, fmi2OK}, nullptr},
        {"a freed state freed and set again", 1,
         [&] {
             fmi2FMUstate state = nullptr;
             const fmi2Status got = f.fmi2GetFMUstate(c, &state);
             fmi2FMUstate copy = state;
             const fmi2Status freed = f.fmi2FreeFMUstate(c, &state);
             const fmi2Status set = f.fmi2SetFMUstate(c, copy);
             return std::vector<fmi2Status>{got, freed, set, f.fmi2FreeFMUstate(c, &copy)};
         },
         {fmi2OK, fmi2OK, fmi2Warning, fmi2Warning}, "Impossible to Free FMU state: invalid state"},
    };
    const long pageKb = ::sysconf(_SC_PAGESIZE) / 1024;
    const auto residentKb = [&] {
        std::ifstream statm("/proc/self/statm");
        long size = 0, resident = 0;
        statm >> size >> resident;
        return resident * pageKb;
    };
    // Generous: what 10^5 states of 17.5 kB each would leave is a hundred times more. Under
    // AddressSanitizer freed memory waits in its quarantine, so the resident size tells nothing.
#ifdef FMU_SANITIZED
    const long boundKb = std::numeric_limits<long>::max() / 2;
#else
    const long boundKb = 16 * 1024;
#endif
    // The first rounds settle the allocator's pools.
    for (int k = 0; k < 200; ++k) rows[0].calls();
    const long startKb = residentKb();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (int k = 0; k < row.repetitions; ++k) {
            fmutest::messages().clear();
            const std::vector<fmi2Status> statuses = row.calls();
            if (statuses != row.statuses) {
                ADD_FAILURE() << "repetition " << k;
                EXPECT_EQ(statuses, row.statuses);
                break;
            }
            if (row.message != nullptr) {
                ASSERT_FALSE(fmutest::messages().empty());
                EXPECT_EQ(fmutest::messages().back().text, row.message);
            } else if (!fmutest::messages().empty()) {
                ADD_FAILURE() << fmutest::messages().back().text;
                break;
            }
            // A leak of this size is seen long before the end (and before it grows dangerous).
            if (k % 1000 == 999 && residentKb() - startKb > boundKb) {
                ADD_FAILURE() << "the resident size grew by " << residentKb() - startKb << " kB in " << k + 1
                              << " repetitions";
                break;
            }
        }
        EXPECT_EQ(outputsOf(engine), outputs);
    }
    EXPECT_LT(residentKb() - startKb, boundKb);
    // The run goes on from where it was.
    EXPECT_NEAR(step(engine, 3, 1).back()[0], 11939.338065589085, 1e-6);
}

// A fuel cut from the design point to idle (WFCMD 0.5 to 0.15 at 0.2 s) as an input step of the
// master: model exchange by CVODE at 1e-10 and by the master's RK4 at 1e-2 and 1e-3 follows it to
// 3 s as co-simulation does and as the reference computation does, through the turbine box's
// solution below the compressor map's lowest line (BETA < 0, from 0.47 s to 0.85 s) and the
// nozzle's unchoking on the way down.
TEST(Tj1Fmu, ModelExchangeFollowsAFuelCutToIdleAsCoSimulationDoes)
{
    const fmutest::QuietOutput quiet;
    const std::map<std::string, double> design = {{"WFCMD", 0.5}, {"ALT", 0.0}, {"MN", 0.0}};
    const std::vector<fmutest::InputStep> cut = {{0.2, "WFCMD", 0.15}};
    std::vector<std::string> names;
    const std::vector<std::vector<std::string>> rows =
        testsupport::readCsv(std::string(DECKS_SOURCE_DIR) + "/reference/results/tj1_cut.csv", names);
    ASSERT_FALSE(rows.empty());
    std::map<std::string, double> reference;
    for (std::size_t i = 0; i < names.size() && i < rows.back().size(); ++i)
        reference[names[i]] = std::strtod(rows.back()[i].c_str(), nullptr);
    ASSERT_EQ(reference.at("TIME"), 3.0);
    Sample cosimulated;
    {
        fmutest::Instance engine(fmu(), description(), fmi2CoSimulation);
        ASSERT_TRUE(engine.start(0.0, 3.0, design));
        for (int k = 0; k < 300; ++k) {
            if (k == 20) {
                ASSERT_EQ(engine.setReal("WFCMD", 0.15), fmi2OK);
            }
            ASSERT_EQ(fmu().fmi2DoStep(engine.component(), fmutest::communicationPoint(k, 0.01), 0.01, fmi2True),
                      fmi2OK)
                << k;
        }
        cosimulated = outputsOf(engine);
    }
    struct Run {
        const char* what;
        double h;  // 0: CVODE
    };
    for (const Run& run : {Run{"CVODE at 1e-10", 0.0}, Run{"RK4 at 1e-2", 1e-2}, Run{"RK4 at 1e-3", 1e-3}}) {
        SCOPED_TRACE(run.what);
        fmutest::Instance engine(fmu(), description(), fmi2ModelExchange);
        ASSERT_TRUE(engine.start(0.0, 3.0, design, run.h == 0.0 ? 1e-10 : 0.0));
        if (run.h == 0.0)
            fmutest::runModelExchangeVariableStep(engine, description(), 0.0, {3.0}, 1e-10, 1e-10, nullptr, nullptr,
                                                  cut);
        else
            fmutest::runModelExchange(engine, description(), 0.0, run.h, 3.0, nullptr, nullptr, false, cut);
        const Sample exchanged = outputsOf(engine);
        for (std::size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(kOutputs[i]);
            EXPECT_NEAR(exchanged[i], cosimulated[i], 1e-4 * std::fabs(cosimulated[i]));
            EXPECT_NEAR(exchanged[i], reference.at(kOutputs[i]), 1e-7 * std::fabs(reference.at(kOutputs[i])));
        }
    }
}

// A long co-simulation in steps of 0.01, its communication points summed up as a master sums
// them and the master's tolerance 1e-12 given: every step is taken, to the stop time at 1000 s,
// and the instance's time is the master's last point.
TEST(Tj1Fmu, CoSimulationReachesTheEndOfAThousandSecondsInHundredths)
{
    const fmutest::QuietOutput quiet;
    // The sanitizers change no arithmetic, only its speed: their trees take a tenth of the steps.
#ifdef FMU_SANITIZED
    const int steps = 10000;
#else
    const int steps = 100000;
#endif
    const double end = steps * 0.01;
    fmutest::Instance engine(fmu(), description(), fmi2CoSimulation);
    ASSERT_TRUE(engine.start(0.0, end, kAccelInputs, 1e-12));
    double t = 0.0;
    for (int k = 0; k < steps; ++k) {
        ASSERT_EQ(fmu().fmi2DoStep(engine.component(), t, 0.01, fmi2True), fmi2OK) << k << " at " << t;
        t += 0.01;
    }
    double last = -1.0;
    EXPECT_EQ(fmu().fmi2GetRealStatus(engine.component(), fmi2LastSuccessfulTime, &last), fmi2OK);
    EXPECT_EQ(last, t);
    EXPECT_NEAR(t, end, 1e-9);
    // Long settled at the limiter's speed.
    EXPECT_NEAR(engine.real("N'."), 0.0, 1e-6);
}
