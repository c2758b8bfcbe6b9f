#pragma once
// An FMI 2.0 master for the tests, written from the standard: it unzips an FMU into a fresh
// temporary folder as a user would, loads its binaries/linux64/<modelIdentifier>.so by hand,
// reads its modelDescription.xml (attributes only, as the master needs them), and drives
// instances by co-simulation or by model exchange, either with its own fixed-step RK4
// integrator, whose state events (a sign change of an event indicator) are bisected to 1e-10 in
// time, or with Debian's SUNDIALS CVODE at variable steps. It shares no code with the runtime:
// only the FMI declarations (deck/ZELINT_fmi2.h) are included.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "deck/ZELINT_fmi2.h"

namespace fmutest {

// Standard output captured (the library's start-up and trace lines) for one scope; shown on the
// error stream when the test has failed, since the failures were printed into it.
struct QuietOutput {
    QuietOutput() { testing::internal::CaptureStdout(); }
    ~QuietOutput()
    {
        const std::string text = testing::internal::GetCapturedStdout();
        if (testing::Test::HasFailure()) std::fprintf(stderr, "%s", text.c_str());
    }
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;
};

// One ScalarVariable of the description.
struct Variable {
    std::string name;
    fmi2ValueReference reference = 0;
    std::string causality, variability, initial;
    std::string type;  // Real, Integer, Boolean, String
    std::string start;
    bool hasStart = false;
    int derivative = 0;  // the state's index (from 1) for a derivative
};

struct Description {
    std::string guid, modelIdentifier;
    int eventIndicators = 0;
    std::vector<Variable> variables;  // in document order (index = position + 1)
    std::vector<int> derivatives;     // ModelStructure/Derivatives, in order
    // The value reference of a name; fails the test for an unknown name.
    fmi2ValueReference reference(const std::string& name) const;
};

// Reads the description's attributes; throws std::runtime_error for a file it cannot read.
Description readDescription(const std::string& path);

// The FMU library and its functions, looked up by their standard names.
struct Library {
    void* handle = nullptr;
#define FMU_FUNCTION(name) name##TYPE* name = nullptr
    FMU_FUNCTION(fmi2GetTypesPlatform);
    FMU_FUNCTION(fmi2GetVersion);
    FMU_FUNCTION(fmi2SetDebugLogging);
    FMU_FUNCTION(fmi2Instantiate);
    FMU_FUNCTION(fmi2FreeInstance);
    FMU_FUNCTION(fmi2SetupExperiment);
    FMU_FUNCTION(fmi2EnterInitializationMode);
    FMU_FUNCTION(fmi2ExitInitializationMode);
    FMU_FUNCTION(fmi2Terminate);
    FMU_FUNCTION(fmi2Reset);
    FMU_FUNCTION(fmi2GetReal);
    FMU_FUNCTION(fmi2GetInteger);
    FMU_FUNCTION(fmi2GetBoolean);
    FMU_FUNCTION(fmi2GetString);
    FMU_FUNCTION(fmi2SetReal);
    FMU_FUNCTION(fmi2SetInteger);
    FMU_FUNCTION(fmi2SetBoolean);
    FMU_FUNCTION(fmi2SetString);
    FMU_FUNCTION(fmi2GetFMUstate);
    FMU_FUNCTION(fmi2SetFMUstate);
    FMU_FUNCTION(fmi2FreeFMUstate);
    FMU_FUNCTION(fmi2SerializedFMUstateSize);
    FMU_FUNCTION(fmi2SerializeFMUstate);
    FMU_FUNCTION(fmi2DeSerializeFMUstate);
    FMU_FUNCTION(fmi2GetDirectionalDerivative);
    FMU_FUNCTION(fmi2EnterEventMode);
    FMU_FUNCTION(fmi2NewDiscreteStates);
    FMU_FUNCTION(fmi2EnterContinuousTimeMode);
    FMU_FUNCTION(fmi2CompletedIntegratorStep);
    FMU_FUNCTION(fmi2SetTime);
    FMU_FUNCTION(fmi2SetContinuousStates);
    FMU_FUNCTION(fmi2GetDerivatives);
    FMU_FUNCTION(fmi2GetEventIndicators);
    FMU_FUNCTION(fmi2GetContinuousStates);
    FMU_FUNCTION(fmi2GetNominalsOfContinuousStates);
    FMU_FUNCTION(fmi2SetRealInputDerivatives);
    FMU_FUNCTION(fmi2GetRealOutputDerivatives);
    FMU_FUNCTION(fmi2DoStep);
    FMU_FUNCTION(fmi2CancelStep);
    FMU_FUNCTION(fmi2GetStatus);
    FMU_FUNCTION(fmi2GetRealStatus);
    FMU_FUNCTION(fmi2GetIntegerStatus);
    FMU_FUNCTION(fmi2GetBooleanStatus);
    FMU_FUNCTION(fmi2GetStringStatus);
#undef FMU_FUNCTION
    // Any other symbol of the library or of what it loaded; null when there is none.
    void* symbol(const char* name) const;
};

// The FMU archive unzipped into a fresh temporary folder of its own (by Debian's Python), once per
// archive and process; the folder goes with the process. Throws std::runtime_error when the
// archive cannot be unzipped.
const std::string& unpacked(const std::string& archive);

// The path with its links resolved; the path as it is when it does not resolve.
std::string realPath(const std::string& path);
// The build tree (FMU_BUILD_TREE) resolved, and whether a path lies below a folder.
const std::string& buildTree();
bool under(const std::string& path, const std::string& folder);

// The library of the unzipped FMU in `folder` (loaded once per process and never unloaded);
// throws std::runtime_error when it cannot be loaded or lacks a function.
const Library& library(const std::string& folder, const std::string& modelIdentifier);

// An unzipped FMU: its folder, library and description.
struct Unit {
    std::string folder;
    const Library* library = nullptr;
    Description description;
};
// The FMU of an archive, unzipped, loaded and read once per process.
const Unit& unit(const std::string& archive, const std::string& modelIdentifier);
// The FMU of an archive unzipped into a fresh temporary folder on every call, and its library
// loaded from there (a copy of its own, with nothing of an earlier call's); the folders and
// libraries stay until the process ends.
const Unit& freshUnit(const std::string& archive, const std::string& modelIdentifier);

#ifdef FMU_FILE
// The FMU a test program is built for (FMU_FILE, FMU_IDENTIFIER): its library and its
// description, each read once, and the folder it was unzipped into.
const Library& fmu();
const Description& description();
const std::string& fmuFolder();
#endif

// What the logger received.
struct Message {
    std::string instance;
    fmi2Status status;
    std::string category;
    std::string text;  // the format filled with its arguments
};

// The messages of every instance made with callbacks(); cleared by the tests as they need.
std::vector<Message>& messages();
// Callbacks with the collecting logger (and the standard allocation functions).
const fmi2CallbackFunctions* callbacks();

// One instance; freed with the object.
class Instance {
public:
    Instance(const Library& library, const Description& description, fmi2Type type,
             const std::string& name = "instance");
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    fmi2Component component() const { return m_component; }
    const Library& fmi() const { return m_library; }
    // Values by name.
    double real(const std::string& name) const;
    int integer(const std::string& name) const;
    std::string text(const std::string& name) const;
    fmi2Status setReal(const std::string& name, double value) const;
    // Set-up (with a tolerance when it is above 0), initialisation mode entered and left (inputs
    // given in between); false when a call failed.
    bool start(double startTime, double stopTime, const std::map<std::string, double>& inputs = {},
               double tolerance = 0.0);

private:
    const Library& m_library;
    const Description& m_description;
    fmi2Component m_component = nullptr;
};

// The communication point after k steps of h, added up as a master adds them.
double communicationPoint(int k, double h);

// Every variable of the description read by its value reference, as "name=value" (reals to 17
// digits, booleans 0 or 1), in the description's order; a read that fails the test.
std::vector<std::string> valuesOf(const Library& library, const Description& description, fmi2Component c);

// Co-simulation from 0 in `steps` steps of h with `inputs` given in initialisation mode, once as it
// is and once for each tunable parameter of the description with its new value from `changes` set
// after `at` steps: the rows before are the unchanged run's, a later row differs (beside the
// parameter itself). `changes` must name every tunable parameter of the description.
void expectTunablesTakeEffect(const Library& library, const Description& description,
                              const std::map<std::string, double>& inputs, const std::map<std::string, double>& changes,
                              int steps, double h, int at);

// A state event or time event the model-exchange driver handled.
struct Event {
    double time;
    bool statesChanged;
};

// An input the master changes during a model-exchange run: at `time` the run stops, enters event
// mode, sets the input to `value` (a discontinuity) and settles the events there.
struct InputStep {
    double time;
    std::string name;
    double value;
};

// Model exchange by the classical RK4 in steps of h from startTime (the instance's start) to
// stopTime, after the instance has left initialisation mode; a
// step whose end changes the sign of an indicator is bisected to 1e-10 and the event is taken at
// the first time the new sign holds. `sample` receives (time, states) after every step and event;
// every indicator value read goes to `indicators`. With `resume` the run goes on from startTime
// in continuous-time mode (where an earlier run ended, or a state set back there), without an
// event iteration first and without a time event ahead. The input steps, in time order, are time
// events of the master's own.
struct ExchangeRun {
    std::vector<Event> events;
    std::vector<double> indicators;
    int steps = 0;
};
ExchangeRun runModelExchange(Instance& instance, const Description& description, double startTime, double h,
                             double stopTime,
                             void (*sample)(double time, const std::vector<double>& states, void* data) = nullptr,
                             void* data = nullptr, bool resume = false,
                             const std::vector<InputStep>& inputSteps = {});

// Model exchange by SUNDIALS CVODE (BDF, Newton with the dense solver and CVODE's own
// difference-quotient Jacobian) at the scalar tolerances, from startTime (the instance's start,
// after it has left initialisation mode) to the last output time: state events by CVODE's root
// finding on the event indicators (the event taken where CVODE places the sign change), time
// events as stop times, CVODE restarted after every event. `sample` receives (time, states) at
// each output time, where the instance holds that time and those states. A refused call ends
// the run with a test failure. The input steps, in time order, are handled as time events.
ExchangeRun runModelExchangeVariableStep(Instance& instance, const Description& description, double startTime,
                                         const std::vector<double>& outputTimes, double rtol, double atol,
                                         void (*sample)(double time, const std::vector<double>& states,
                                                        void* data),
                                         void* data, const std::vector<InputStep>& inputSteps = {});

// The same run in pieces, for masters that drive several instances in turn: advance() goes on
// from where the last call stopped to `until` (at most the stop time); the first call settles the
// events of initialisation. The instance must outlive the driver.
class ExchangeDriver {
public:
    ExchangeDriver(Instance& instance, const Description& description, double startTime, double h, double stopTime,
                   void (*sample)(double time, const std::vector<double>& states, void* data) = nullptr,
                   void* data = nullptr, const std::vector<InputStep>& inputSteps = {});
    ~ExchangeDriver();
    ExchangeDriver(const ExchangeDriver&) = delete;
    ExchangeDriver& operator=(const ExchangeDriver&) = delete;
    void advance(double until);
    // Before the first advance: the run goes on from the instance's continuous-time mode instead
    // of settling the events of initialisation first.
    void resume();
    bool finished() const;
    double time() const;
    const ExchangeRun& run() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace fmutest
