// The FMI instance: its construction over a model from the deck library's factory, the state
// machine, variable access by value reference and the co-simulation step.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "core/ERROR_INFO.h"
#include "core/TKI_manager.h"
#include "core/TKI_stringUtils.h"
#include "deck/INTEG_SlimSimulaHelper.h"
#include "deck/INTEG_deck.h"
#include "deck/INTEG_fmiTexts.h"
#include "integrators/INTEG_workBound.h"
#include "solver/INTEG_solver.h"

namespace {

const int kCoSimulationRunMode = 5;
// The internal steps one communication step may take, its events among them (an integration
// method's stability or events piling up at one time may ask for more than any master waits for):
// the methods' own bound. The drive checks it before a step and a method after it, so a step
// that reaches it is discarded back to its start rather than failed.
const int kMaxInternalSteps = static_cast<int>(INTEG_workBound::kStepsPerOutput);
// A step fails on an error of the model from the kill-point severity up.
const int kStepFailureSeverity = 9;
const char* const kTimeInput = "time_input_0";
const char* const kFirstDerivativeSuffix = "_der1";
const char* const kSecondDerivativeSuffix = "_der2";
const std::size_t kInputNameTail = 5;

bool servesGetters(t_fmiState state)
{
    switch (state) {
    case FMI_INITIALIZATION_MODE:
    case FMI_STEP_COMPLETE:
    case FMI_STEP_FAILED:
    case FMI_STEP_CANCELED:
    case FMI_TERMINATED:
    case FMI_ERROR:
    case FMI_EVENT_MODE:
    case FMI_CONTINUOUS_TIME_MODE: return true;
    default: return false;
    }
}

bool servesSetters(t_fmiState state)
{
    switch (state) {
    case FMI_INSTANTIATED:
    case FMI_EXPERIMENT_SET:
    case FMI_INITIALIZATION_MODE:
    case FMI_STEP_COMPLETE:
    case FMI_EVENT_MODE:
    case FMI_CONTINUOUS_TIME_MODE: return true;
    default: return false;
    }
}

bool refusedAsFatal(t_fmiState state)
{
    return state == FMI_THIN || state == FMI_FATAL;
}

// Two times that differ by a few units in the last place of their magnitude: the master's sum of
// its steps and the instance's end of the last one.
bool sameTime(double a, double b)
{
    return std::fabs(a - b) <= 4.0 * DBL_EPSILON * std::max(std::fabs(a), std::fabs(b));
}

// A step's end that a master's sum of steps puts beyond the stop time by its rounding only.
bool withinStopTime(double end, double stop)
{
    return end - stop <= 1e-9 * std::max(1.0, std::fabs(stop));
}

// The solver's bound on the steps of one communication step, for one scope, however it ends.
class StepLimit {
public:
    explicit StepLimit(INTEG_solver& solver) : m_solver(solver)
    {
        solver.stepLimit = kMaxInternalSteps;
        solver.stepsTaken = 0;
        solver.stepLimitReached = false;
    }
    ~StepLimit() { m_solver.stepLimit = 0; }
    StepLimit(const StepLimit&) = delete;
    StepLimit& operator=(const StepLimit&) = delete;

private:
    INTEG_solver& m_solver;
};

// The solver's integration statements held for one scope, however it ends.
class IntegrationHold {
public:
    explicit IntegrationHold(INTEG_solver& solver) : m_solver(solver), m_previous(solver.integrationHeld)
    {
        solver.integrationHeld = true;
    }
    ~IntegrationHold() { m_solver.integrationHeld = m_previous; }
    IntegrationHold(const IntegrationHold&) = delete;
    IntegrationHold& operator=(const IntegrationHold&) = delete;

private:
    INTEG_solver& m_solver;
    bool m_previous;
};

}  // namespace

INTEG_SlimSimulaHelper* INTEG_SlimSimulaHelper::liveInstance = nullptr;

INTEG_SlimSimulaHelper::INTEG_SlimSimulaHelper(deckModelFactory factory, const fmi2CallbackFunctions* functions,
                                               bool logging, const char* name, fmi2Type type, const char* fmuGuid)
    : modelFactory(factory), fmiState(FMI_INSTANTIATED), fmuType(type), callbacks(functions)
{
    if (modelFactory == nullptr) throw std::logic_error(fmitext::kInvalidModel);
    if (processDeck != nullptr) {
        processDeck->destroy();
        processDeck = nullptr;
    }
    // The start-up's lines reach the logger, under this instance's name, from the model's first
    // line on.
    loggingOn = logging && callbacks != nullptr && callbacks->logger != nullptr;
    if (name != nullptr) instanceName = name;
    if (fmuGuid != nullptr) guid = fmuGuid;
    liveInstance = this;
    try {
        createModel();
        ownedDeck.reset(new INTEG_deck(model));
        processDeck = ownedDeck.get();
        binaryStates = false;
        nextStateId = 1;
        fmuStates.clear();
        if (!ownedDeck->init()) throw std::logic_error(fmitext::kInvalidModel);
        if (fmuType == fmi2ModelExchange) {
            setUpStateNames();
            setUpEventTables();
        }
    } catch (...) {
        if (processDeck == ownedDeck.get()) processDeck = nullptr;
        deleteModel();
        liveInstance = nullptr;
        throw;
    }
}

INTEG_SlimSimulaHelper::~INTEG_SlimSimulaHelper()
{
    // The deck must not outlive its model as the process deck: a later deck entry would reach
    // the deleted model through it.
    if (ownedDeck != nullptr && processDeck == ownedDeck.get()) processDeck = nullptr;
    try {
        deleteModel();
    } catch (...) {
        model = nullptr;
    }
    ownedDeck.reset();
    if (liveInstance == this) liveInstance = nullptr;
}

namespace {

// The runtime's screen output of the live instance's model, which is the importer's standard
// output: sent to the importer's logger instead.
bool toLogger(const char* text, bool)
{
    INTEG_SlimSimulaHelper* instance = INTEG_SlimSimulaHelper::liveInstance;
    if (instance == nullptr || text == nullptr) return true;
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) instance->traceOutput(line);
    return true;
}

}  // namespace

void INTEG_SlimSimulaHelper::createModel()
{
    model = static_cast<INTEG_simula*>(modelFactory(true, true, "", "", true, 0));
    if (model == nullptr) throw std::logic_error(fmitext::kInvalidModel);
    model->setMainModel(model);
    model->setMainModelPtr(model);
    model->deck = true;
    model->deckDirectoryFiles = false;
    model->runMode = kCoSimulationRunMode;
    model->outputSetFunction(&toLogger);
}

void INTEG_SlimSimulaHelper::traceOutput(const std::string& line)
{
    // A line that warns (the deck's "Deck: warning, ...") is a warning of the standard's kind.
    const bool warns = line.find(fmitext::kWarningMark) != std::string::npos;
    traceLine(warns ? fmitext::kLogStatusWarning : fmitext::kLogAll, line, warns ? fmi2Warning : fmi2OK);
}

void INTEG_SlimSimulaHelper::trace(const char* category, fmi2Status status, const char* format, ...)
{
    if (!loggingOn && status == fmi2OK) return;
    va_list arguments;
    va_start(arguments, format);
    std::string line = formatStringV(format, arguments, false);
    va_end(arguments);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty()) traceLine(category, line, status);
}

void INTEG_SlimSimulaHelper::traceLine(const char* category, const std::string& line, fmi2Status status)
{
    if (!loggingOn && status == fmi2OK) return;
    log(status, category, "%s", line.c_str());
}

void INTEG_SlimSimulaHelper::deleteModel()
{
    if (model == nullptr) return;
    INTEG_simula* deleted = model;
    model = nullptr;
    TKI_manager* manager = deleted->ownsManager ? deleted->m_manager : nullptr;
    delete deleted;
    delete manager;
}

fmi2Status INTEG_SlimSimulaHelper::refuse()
{
    if (refusedAsFatal(fmiState)) return fmi2Fatal;
    fmiState = FMI_ERROR;
    return fmi2Error;
}

bool INTEG_SlimSimulaHelper::isBinaryStateForced()
{
    return model != nullptr && model->FMI_FORCE_BINARY_STATE;
}

// --- set-up, initialisation, end -------------------------------------------------------------------

fmi2Status INTEG_SlimSimulaHelper::fmi2SetDebugLogging(fmi2Boolean, size_t, const fmi2String[])
{
    if (refusedAsFatal(fmiState)) {
        fmiState = FMI_FATAL;
        return fmi2Fatal;
    }
    return fmi2Discard;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2SetupExperiment(fmi2Boolean toleranceDefined, fmi2Real tolerance,
                                                       fmi2Real startTime, fmi2Boolean stopTimeDefined,
                                                       fmi2Real stopTime)
{
    if (refusedAsFatal(fmiState)) {
        fmiState = FMI_FATAL;
        return fmi2Fatal;
    }
    if (fmiState != FMI_INSTANTIATED && fmiState != FMI_EXPERIMENT_SET) return refuse();
    toleranceGiven = toleranceDefined != fmi2False;
    givenTolerance = tolerance;
    applyTolerance();
    model->TIME = startTime;
    model->TSTOP = stopTimeDefined ? stopTime : DBL_MAX;
    evaluated = false;
    fmiState = FMI_EXPERIMENT_SET;
    return fmi2OK;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2EnterInitializationMode()
{
    if (refusedAsFatal(fmiState)) {
        fmiState = FMI_FATAL;
        return fmi2Fatal;
    }
    if (fmiState != FMI_EXPERIMENT_SET) return refuse();
    if (fmuType == fmi2ModelExchange && initializeModelExchange() != fmi2OK) return fmi2Error;
    fmiState = FMI_INITIALIZATION_MODE;
    return fmi2OK;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2ExitInitializationMode()
{
    if (refusedAsFatal(fmiState)) {
        fmiState = FMI_FATAL;
        return fmi2Fatal;
    }
    if (fmiState != FMI_INITIALIZATION_MODE) return refuse();
    // The outputs are valid once the initialisation has ended: the initial point is solved
    // here, not inside the first step.
    if (runInitialPoint() != fmi2OK) return fmi2Error;
    if (fmuType == fmi2ModelExchange && settleInitialPoint() != fmi2OK) return fmi2Error;
    fmiState = fmuType == fmi2ModelExchange ? FMI_EVENT_MODE : FMI_STEP_COMPLETE;
    return fmi2OK;
}

void INTEG_SlimSimulaHelper::applyTolerance()
{
    // The master's tolerance is the accuracy it asks of the integration, never that of the
    // algebraic solutions (the design point, the boxes: TOLERANCE stays the deck's) and never a
    // bound on the solvers' steps.
    if (!toleranceGiven) return;
    model->REL_ERROR = givenTolerance;
    model->ABS_ERROR = givenTolerance;
}

ERROR_INFO INTEG_SlimSimulaHelper::worstRunError()
{
    const int worst = model->getErrorIndexWithMaxSeverity(true);
    return worst >= 1 ? model->getErrorInfo(worst, true) : ERROR_INFO();
}

bool INTEG_SlimSimulaHelper::runEndingError(ERROR_INFO& error)
{
    error = worstRunError();
    return error.severity() >= kStepFailureSeverity;
}

fmi2Status INTEG_SlimSimulaHelper::runInitialPoint()
{
    const IntegrationHold hold(*model->getSolver());
    int code = 0;
    std::string message;
    const bool ran = runExperiment(code, message);
    ERROR_INFO error;
    const bool severe = runEndingError(error);
    if (ran && !severe) return fmi2OK;
    if (severe)
        log(fmi2Error, fmitext::kError, fmitext::kInitialPointError, error.ruvCode().c_str(), error.msg().c_str());
    else
        log(fmi2Error, fmitext::kError, fmitext::kInitialPointError, "", message.c_str());
    return fmi2Error;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2Terminate()
{
    if (refusedAsFatal(fmiState)) {
        fmiState = FMI_FATAL;
        return fmi2Fatal;
    }
    if (fmuType == fmi2ModelExchange) {
        if (fmiState == FMI_ERROR) return fmi2Error;
    } else if (fmiState != FMI_STEP_COMPLETE && fmiState != FMI_STEP_FAILED) {
        return refuse();
    }
    fmiState = FMI_TERMINATED;
    return fmi2OK;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2Reset()
{
    if (refusedAsFatal(fmiState)) return fmi2Fatal;
    if (fmiState == FMI_STEP_IN_PROGRESS) return refuse();
    try {
        deleteModel();
        savedRootValues.clear();
        evaluated = false;
        statesChangedByEvent = false;
        timeFromNextStep = false;
        writesBeforeInitialisation.clear();
        lastSolvedAlgebraics.clear();
        stepStartAlgebraics.clear();
        createModel();
        // The process deck stays the same object, pointed at the new model: its variable map is
        // set again by the start-up below.
        if (ownedDeck == nullptr) ownedDeck.reset(new INTEG_deck(model));
        else *ownedDeck = INTEG_deck(model);
        processDeck = ownedDeck.get();
        if (!initSimula(std::string(), false, true)) throw std::logic_error(fmitext::kUnableToInitialize);
        if (fmuType == fmi2ModelExchange) setUpEventTables();
        // The integration the states were taken in went with the old model.
        for (auto& entry : fmuStates) entry.second.continuation = t_fmuContinuation();
    } catch (...) {
        fmiState = FMI_FATAL;
        if (ownedDeck != nullptr && processDeck == ownedDeck.get()) processDeck = nullptr;
        try {
            deleteModel();
        } catch (...) {
            model = nullptr;
        }
        return fmi2Fatal;
    }
    fmiState = FMI_INSTANTIATED;
    return fmi2OK;
}

// --- values by value reference ---------------------------------------------------------------------

template <typename Value, typename Read>
fmi2Status INTEG_SlimSimulaHelper::getValues(const char* function, t_fmiType type, const fmi2ValueReference vr[],
                                             size_t nvr, Value value[], Read read)
{
    if (refusedAsFatal(fmiState)) return fmi2Fatal;
    if (fmiState == FMI_STEP_IN_PROGRESS) return fmi2Pending;
    if (!servesGetters(fmiState)) return refuse();
    if (vr == nullptr || value == nullptr) return fmi2Discard;
    const fmi2Status checked = checkReferences(function, vr, nvr, type, false);
    if (checked != fmi2OK) return checked;
    // In model exchange the values read belong to the current time, states and inputs.
    if (fmuType == fmi2ModelExchange && (fmiState == FMI_INITIALIZATION_MODE || fmiState == FMI_EVENT_MODE ||
                                         fmiState == FMI_CONTINUOUS_TIME_MODE)) {
        const fmi2Status evaluation = evaluateModel(function);
        if (evaluation != fmi2OK) return evaluation;
    }
    for (size_t i = nvr; i-- > 0;) {
        const int index = static_cast<int>(vr[i]);
        value[i] = read(index, i);
    }
    return fmi2OK;
}

template <typename Value, typename Write>
fmi2Status INTEG_SlimSimulaHelper::setValues(const char* function, t_fmiType type, const fmi2ValueReference vr[],
                                             size_t nvr, const Value value[], Write write)
{
    if (refusedAsFatal(fmiState)) return fmi2Fatal;
    if (!servesSetters(fmiState)) return refuse();
    if (vr == nullptr || value == nullptr) return fmi2Discard;
    const fmi2Status checked = checkReferences(function, vr, nvr, type, true);
    if (checked != fmi2OK) return checked;
    evaluated = false;
    bool all = nvr > 0;
    for (size_t i = nvr; i-- > 0;) {
        const int index = static_cast<int>(vr[i]);
        if (!write(index, value[i])) all = false;
    }
    if (fmuType == fmi2ModelExchange && (fmiState == FMI_INSTANTIATED || fmiState == FMI_EXPERIMENT_SET)) {
        // Texts are kept as copies: the importer's pointers need not outlive the call.
        using Kept = std::conditional_t<std::is_same_v<Value, fmi2String>, std::string, Value>;
        for (size_t i = nvr; i-- > 0;) {
            if constexpr (std::is_same_v<Value, fmi2String>) {
                if (value[i] == nullptr) continue;
            }
            writesBeforeInitialisation.push_back([write, index = static_cast<int>(vr[i]), kept = Kept(value[i])] {
                if constexpr (std::is_same_v<Value, fmi2String>) write(index, kept.c_str());
                else write(index, kept);
            });
        }
    }
    return all ? fmi2OK : fmi2Discard;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2GetReal(const fmi2ValueReference vr[], size_t nvr, fmi2Real value[])
{
    return getValues("fmi2GetReal", t_fmiType::real, vr, nvr, value,
                     [this](int index, size_t) { return getValueReal(index); });
}

fmi2Status INTEG_SlimSimulaHelper::fmi2GetInteger(const fmi2ValueReference vr[], size_t nvr, fmi2Integer value[])
{
    return getValues("fmi2GetInteger", t_fmiType::integer, vr, nvr, value,
                     [this](int index, size_t) { return getValueInt(index); });
}

fmi2Status INTEG_SlimSimulaHelper::fmi2GetBoolean(const fmi2ValueReference vr[], size_t nvr, fmi2Boolean value[])
{
    // A Boolean is one of the two values the standard names, whatever else its storage holds.
    return getValues("fmi2GetBoolean", t_fmiType::boolean, vr, nvr, value,
                     [this](int index, size_t) -> fmi2Boolean { return getValueInt(index) != 0 ? fmi2True : fmi2False; });
}

fmi2Status INTEG_SlimSimulaHelper::fmi2GetString(const fmi2ValueReference vr[], size_t nvr, fmi2String value[])
{
    if (servesGetters(fmiState) && vr != nullptr && value != nullptr && stringResults.size() < nvr)
        stringResults.resize(nvr);
    return getValues("fmi2GetString", t_fmiType::string, vr, nvr, value, [this](int index, size_t i) -> fmi2String {
        stringResults[i] = getValueString(index);
        return stringResults[i].c_str();
    });
}

fmi2Status INTEG_SlimSimulaHelper::fmi2SetReal(const fmi2ValueReference vr[], size_t nvr, const fmi2Real value[])
{
    return setValues("fmi2SetReal", t_fmiType::real, vr, nvr, value,
                     [this](int index, fmi2Real v) { return setValueReal(index, v); });
}

fmi2Status INTEG_SlimSimulaHelper::fmi2SetInteger(const fmi2ValueReference vr[], size_t nvr,
                                                  const fmi2Integer value[])
{
    return setValues("fmi2SetInteger", t_fmiType::integer, vr, nvr, value,
                     [this](int index, fmi2Integer v) { return setValueInt(index, v); });
}

fmi2Status INTEG_SlimSimulaHelper::fmi2SetBoolean(const fmi2ValueReference vr[], size_t nvr,
                                                  const fmi2Boolean value[])
{
    return setValues("fmi2SetBoolean", t_fmiType::boolean, vr, nvr, value,
                     [this](int index, fmi2Boolean v) { return setValueBool(index, v != 0); });
}

fmi2Status INTEG_SlimSimulaHelper::fmi2SetString(const fmi2ValueReference vr[], size_t nvr, const fmi2String value[])
{
    return setValues("fmi2SetString", t_fmiType::string, vr, nvr, value, [this](int index, fmi2String v) {
        return v != nullptr && setValueString(index, std::string(v));
    });
}

fmi2Status INTEG_SlimSimulaHelper::fmi2GetDirectionalDerivative(const fmi2ValueReference[], size_t,
                                                                const fmi2ValueReference[], size_t,
                                                                const fmi2Real[], fmi2Real[])
{
    return refuse();
}

// --- input and output derivatives ---------------------------------------------------------------

fmi2Status INTEG_SlimSimulaHelper::derivativeStateCheck()
{
    if (refusedAsFatal(fmiState)) return fmi2Fatal;
    if (fmiState == FMI_STEP_IN_PROGRESS || fmiState > FMI_CONTINUOUS_TIME_MODE) return refuse();
    return fmi2OK;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2SetRealInputDerivatives(const fmi2ValueReference vr[], size_t nvr,
                                                               const fmi2Integer order[], const fmi2Real value[])
{
    const fmi2Status check = derivativeStateCheck();
    if (check != fmi2OK) return check;
    if (vr == nullptr || order == nullptr || value == nullptr) return fmi2Fatal;
    setValueReal(std::string(kTimeInput), model->TIME);
    for (size_t i = nvr; i-- > 0;) {
        if (order[i] != 1 && order[i] != 2) continue;
        // The variable the value reference names (the index the value operations take).
        const std::string name = model->getVarName(static_cast<int>(vr[i]));
        if (name.size() < kInputNameTail) return fmi2Fatal;
        const std::string target = name.substr(0, name.size() - kInputNameTail) +
                                   (order[i] == 1 ? kFirstDerivativeSuffix : kSecondDerivativeSuffix);
        setValueReal(target, value[i]);
    }
    return fmi2OK;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2GetRealOutputDerivatives(const fmi2ValueReference vr[], size_t nvr,
                                                                const fmi2Integer order[], fmi2Real value[])
{
    if (model != nullptr) {
        const double t = model->TIME;
        if ((derivativeStartTime == 0.0 && derivativeLastTime == 0.0) || t < derivativeLastTime)
            derivativeStartTime = t;
        derivativeLastTime = t;
    }
    const fmi2Status check = derivativeStateCheck();
    if (check != fmi2OK) return check;
    if (vr == nullptr || order == nullptr || value == nullptr) return fmi2Fatal;
    const double h = model->CINT;
    const double t = model->TIME;
    const bool estimated = h > 0.0 && t > derivativeStartTime + 2.0 * h;
    // A request longer than every earlier one gets history positions of its own.
    if (outputHistory.size() < nvr) outputHistory.resize(nvr, 0.0);
    // The history position of the last request position with the same reference and order.
    const auto lastPosition = [&](size_t i, fmi2Integer wanted) -> double {
        for (size_t j = nvr; j-- > 0;)
            if (vr[j] == vr[i] && order[j] == wanted) return outputHistory[j];
        return 0.0;
    };
    for (size_t i = nvr; i-- > 0;) {
        if (order[i] != 1 && order[i] != 2) continue;
        const double previous = order[i] == 2 ? outputHistory[i] : lastPosition(i, 2);
        const double v = getValueReal(static_cast<int>(vr[i]));
        if (order[i] == 1) {
            value[i] = estimated ? (v - previous) / h : 0.0;
        } else {
            const double firstDerivative = lastPosition(i, 1);
            value[i] = estimated ? ((v - previous) / h - firstDerivative) / h : 0.0;
        }
    }
    for (size_t i = nvr; i-- > 0;) {
        if (order[i] != 1) continue;
        const double v = getValueReal(static_cast<int>(vr[i]));
        double previous = 0.0;
        bool found = false;
        for (size_t j = nvr; j-- > 0;) {
            if (vr[j] != vr[i] || order[j] != 2) continue;
            if (!found) previous = outputHistory[j];
            found = true;
            outputHistory[j] = v;
        }
        if (h > 0.0) outputHistory[i] = (v - previous) / h;
    }
    return fmi2OK;
}

// --- the co-simulation step -----------------------------------------------------------------------

fmi2Status INTEG_SlimSimulaHelper::fmi2DoStep(fmi2Real currentCommunicationPoint, fmi2Real communicationStepSize,
                                              fmi2Boolean)
{
    if (fmiState != FMI_STEP_COMPLETE) return refuse();
    // A step the instance cannot take as asked is refused before anything changes: the model
    // would integrate from another time, by a number that is none, or stop short of the step's
    // end while answering that it got there.
    const double t = currentCommunicationPoint, h = communicationStepSize, end = t + h;
    const double start = timeFromNextStep ? t : model->TIME;
    if (!std::isfinite(t) || !sameTime(start, t)) {
        log(fmi2Error, fmitext::kError, fmitext::kBadCommunicationPoint, t, model->TIME);
        return fmi2Error;
    }
    // A step too small to move the time is none either.
    if (!std::isfinite(h) || !(h > 0.0) || !std::isfinite(end) || !(end > t)) {
        log(fmi2Error, fmitext::kError, fmitext::kBadStepSize, h);
        return fmi2Error;
    }
    const bool stopAhead = model->TSTOP > start;
    if (stopAhead && end > model->TSTOP && !withinStopTime(end, model->TSTOP)) {
        log(fmi2Error, fmitext::kError, fmitext::kStepBeyondStopTime, end, model->TSTOP);
        return fmi2Error;
    }
    takeStepStart(end);
    fmiState = FMI_STEP_IN_PROGRESS;
    timeFromNextStep = false;
    // The step runs from the master's point to the master's end, exactly.
    model->TIME = t;
    model->CINT = h;
    if (model->TSTOP <= model->TIME || (stopAhead && end > model->TSTOP)) model->TSTOP = end;
    INTEG_solver* solver = model->getSolver();
    solver->setPreviousRootValues(savedRootValues);

    int code = 0;
    std::string message;
    bool ran = false;
    {
        const StepLimit limit(*solver);
        ran = runExperiment(code, message);
    }
    if (!ran) {
        putStepStart();
        fmiState = FMI_STEP_FAILED;
        return fmi2Error;
    }
    ERROR_INFO error;
    if (runEndingError(error)) {
        if (loggingOn)
            log(fmi2Error, fmitext::kError, fmitext::kStepError, error.ruvCode().c_str(), error.msg().c_str());
        putStepStart();
        fmiState = FMI_STEP_FAILED;
        return fmi2Error;
    }
    // A step that stopped short of its end, and a result that is no number, are refused as the
    // standard's discarded step: the instance is where the step started (its last good point), so
    // the master may retry a shorter step.
    if (solver->stepLimitReached) {
        const double reached = model->TIME;
        putStepStart();
        fmiState = FMI_STEP_COMPLETE;
        log(fmi2Discard, fmitext::kDiscardCategory, fmitext::kStepTooLong, t, end, kMaxInternalSteps, reached, t);
        return fmi2Discard;
    }
    std::string name;
    double value = 0.0;
    if (firstNotFinite(name, value)) {
        putStepStart();
        fmiState = FMI_STEP_COMPLETE;
        log(fmi2Discard, fmitext::kDiscardCategory, fmitext::kStepNotFinite, t, end, name.c_str(), value, t);
        return fmi2Discard;
    }
    solver->getPreviousRootValues(savedRootValues);
    fmiState = FMI_STEP_COMPLETE;
    return fmi2OK;
}

void INTEG_SlimSimulaHelper::takeStepStart(double stepEnd)
{
    t_fmuStepStart& at = stepStart;
    at.whole = model->nextTimedAssign() <= stepEnd;
    if (at.whole) {
        saveSnapshot(fmitext::kStepStartKey, at.record);
    } else {
        at.dyn.assign(model->dyn, model->dyn + model->nUnknowns);
        at.der.assign(model->der, model->der + model->nUnknowns);
        at.ldr.assign(model->ldr, model->ldr + model->nUnknowns);
        at.unkR.assign(model->unkR, model->unkR + model->nUnkR);
        at.unkI.assign(model->unkI, model->unkI + model->nUnkI);
        at.unkS.assign(model->unkS, model->unkS + model->nUnkS);
        at.continuation = takeContinuation();
    }
    at.tstop = model->TSTOP;
    at.cint = model->CINT;
}

void INTEG_SlimSimulaHelper::putStepStart()
{
    const t_fmuStepStart& at = stepStart;
    if (at.whole) {
        restoreSnapshot(fmitext::kStepStartKey, at.record);
    } else {
        std::copy(at.dyn.begin(), at.dyn.end(), model->dyn);
        std::copy(at.der.begin(), at.der.end(), model->der);
        std::copy(at.ldr.begin(), at.ldr.end(), model->ldr);
        std::copy(at.unkR.begin(), at.unkR.end(), model->unkR);
        std::copy(at.unkI.begin(), at.unkI.end(), model->unkI);
        std::copy(at.unkS.begin(), at.unkS.end(), model->unkS);
        putContinuation(at.continuation);
    }
    model->TSTOP = at.tstop;
    model->CINT = at.cint;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2CancelStep()
{
    if (fmiState != FMI_STEP_IN_PROGRESS) return refuse();
    fmiState = FMI_STEP_CANCELED;
    return fmi2OK;
}

// --- status queries --------------------------------------------------------------------------------

fmi2Status INTEG_SlimSimulaHelper::fmi2GetStatus(const fmi2StatusKind s, fmi2Status* value)
{
    if (refusedAsFatal(fmiState)) return fmi2Fatal;
    if (value == nullptr) return refuse();
    const bool doStep = s == fmi2DoStepStatus;
    switch (fmiState) {
    case FMI_STEP_COMPLETE:
    case FMI_TERMINATED: *value = doStep ? fmi2OK : fmi2Discard; break;
    case FMI_STEP_IN_PROGRESS: *value = doStep ? fmi2Pending : fmi2Discard; break;
    case FMI_STEP_FAILED: *value = doStep ? fmi2Error : fmi2Discard; break;
    default: return refuse();
    }
    return doStep ? fmi2OK : fmi2Discard;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2GetIntegerStatus(const fmi2StatusKind s, fmi2Integer* value)
{
    if (refusedAsFatal(fmiState)) return fmi2Fatal;
    if (value == nullptr) return refuse();
    fmi2Status status = fmi2OK;
    const fmi2Status result = fmi2GetStatus(s, &status);
    *value = status;
    return result;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2GetRealStatus(const fmi2StatusKind s, fmi2Real* value)
{
    if (refusedAsFatal(fmiState)) return fmi2Fatal;
    if (value == nullptr) return refuse();
    if (fmiState != FMI_STEP_COMPLETE && fmiState != FMI_STEP_FAILED && fmiState != FMI_TERMINATED) return refuse();
    if (s == fmi2LastSuccessfulTime) {
        *value = model->TIME;
        return fmi2OK;
    }
    *value = 0.0;
    return fmi2Discard;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2GetBooleanStatus(const fmi2StatusKind s, fmi2Boolean* value)
{
    if (refusedAsFatal(fmiState)) return fmi2Fatal;
    if (value == nullptr) return refuse();
    if (fmiState == FMI_STEP_COMPLETE || fmiState == FMI_STEP_FAILED) *value = fmi2False;
    else if (fmiState == FMI_TERMINATED) *value = fmi2True;
    else return refuse();
    return s == fmi2Terminated ? fmi2OK : fmi2Discard;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2GetStringStatus(const fmi2StatusKind s, fmi2String* value)
{
    if (refusedAsFatal(fmiState)) return fmi2Fatal;
    if (value == nullptr) return refuse();
    if (stringResults.empty()) stringResults.emplace_back();
    const bool pending = s == fmi2PendingStatus;
    if (fmiState == FMI_STEP_COMPLETE || fmiState == FMI_STEP_FAILED || fmiState == FMI_TERMINATED)
        stringResults[0] = pending ? fmitext::kFinishedStep : fmitext::kDiscard;
    else if (fmiState == FMI_STEP_IN_PROGRESS)
        stringResults[0] = pending ? fmitext::kRunningStep : fmitext::kDiscard;
    else
        return refuse();
    *value = stringResults[0].c_str();
    return pending ? fmi2OK : fmi2Discard;
}
