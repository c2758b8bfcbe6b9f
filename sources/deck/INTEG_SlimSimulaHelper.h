#pragma once
// The thin model over one model object, which is also the FMI 2.0 instance of a deck library
// (deck/ZELINT_deckFmi2.h forwards the FMI calls to it): the thin-model operations
// (INTEG_slimSimulaThin.cpp), the FMI state machine and co-simulation (INTEG_slimSimulaFmi.cpp),
// FMU states (INTEG_slimSimulaStates.cpp), model exchange with its event iteration
// (INTEG_slimSimulaExchange.cpp) and the checks of the importer's reads and writes
// (INTEG_slimSimulaAccess.cpp).
//
// Rules a caller must know:
// - The object owns its model: deleting the object deletes the model (and the model's manager
//   when the model made it). It also owns the process deck it created, and clears the
//   process-wide pointer when that still refers to it.
// - Built by the thin-model constructor, it is no FMI instance (fmiState FMI_THIN): every FMI
//   operation refuses it with fmi2Fatal.
// - One FMI instance lives in a process at a time (liveInstance): each one installs the process
//   deck around its model. FMU states are kept by the model as named buffers ("state<id>").
// - Messages go only to the importer's logger, with the instance name; every outside text
//   (names, model messages, paths) is passed as a "%s" argument, never as the format. So do the
//   lines the runtime prints to standard output elsewhere (the model's screen output, the deck's
//   progress, the event trace): the importer's standard output stays the importer's.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "deck/INTEG_SlimSimula.h"
#include "deck/ZELINT_deckAPI.h"
#include "deck/ZELINT_fmi2.h"
#include "kernel/INTEG_simula.h"

class INTEG_deck;
class TKI_deckVar;

// The FMI state of an instance.
enum t_fmiState : std::int32_t {
    FMI_THIN = 0,
    FMI_INSTANTIATED = 1,
    FMI_EXPERIMENT_SET = 2,
    FMI_INITIALIZATION_MODE = 3,
    FMI_STEP_COMPLETE = 4,
    FMI_STEP_IN_PROGRESS = 5,
    FMI_STEP_FAILED = 6,
    FMI_STEP_CANCELED = 7,
    FMI_TERMINATED = 8,
    FMI_ERROR = 9,
    FMI_FATAL = 10,
    FMI_EVENT_MODE = 11,
    FMI_CONTINUOUS_TIME_MODE = 12
};

// Where the running integration stood when a state was taken: TIME, the solver's marks of the
// integration in progress, the zero-crossing values kept for the next step, the integration
// method's memory (a variable step's size), the event handler's memory and the ZONE branches.
// Setting a state taken in the same instance puts them back, so that the steps after it repeat
// those after the snapshot exactly; a deserialised state has none and starts the integration
// afresh from its values.
struct t_fmuContinuation {
    bool held = false;
    double time = 0.0;
    double lastIntegratedTime = 0.0;
    double lastReachedTime = 0.0;
    double periodEnd = 0.0;
    double stepTarget = 0.0;
    bool newIntegration = true;
    std::vector<double> rootValues;
    // INTEG_method::stepMemory of the method of IMETHOD `method`; -1 while there was none.
    int method = -1;
    std::vector<double> methodMemory;
    // Per condition its truth and the state the model's hooks see, per root function whether
    // it is watched, per WHEN whether it is armed; per ZONE the model's branch.
    std::vector<std::uint8_t> conditionsTrue;
    std::vector<std::uint8_t> conditionStates;
    std::vector<std::uint8_t> rootsEnabled;
    std::vector<std::uint8_t> whensArmed;
    std::vector<std::int32_t> zoneBranches;
};

// Model exchange: the event memory of the instance when a state was taken, which decides
// whether a WHEN fires at the next event: the truth of each condition, whether each WHEN was
// active and executed, and each ZONE's branch. A serialised state carries it: in binary form
// right after the model's fixed part, as one byte (0 or 1) per condition, per WHEN active and
// per WHEN executed, then a 32-bit branch per ZONE (the items of type "event" of
// "fmi_state_info.xml"; the envelope's instance part says that it is there, see
// INTEG_slimSimulaStates.cpp); in textual form as its last line, "@FMI_EVENT_STATE" and the four
// lists. A state without it (one taken in co-simulation) leaves the instance's memory as it is.
struct t_fmuEventMemory {
    bool held = false;
    std::vector<std::uint8_t> conditions;
    std::vector<std::uint8_t> whenActive;
    std::vector<std::uint8_t> whenExecuted;
    std::vector<std::int32_t> zoneBranches;
};

// One FMU state: its identifier and the texts of its serialisation. The model keeps the
// snapshot itself in the buffer named "state<id>".
struct t_fmuState {
    std::uint32_t id = 0;
    // The Base64 form of a textual state between the size query and the serialisation.
    std::string serializedText;
    // A deserialised textual state, restored by the next fmi2SetFMUstate of this record.
    std::string restoreText;
    bool binary = false;
    t_fmuContinuation continuation;
    t_fmuEventMemory events;
};

// What a co-simulation step changes, as it stood before the step: the model's value vectors and
// the continuation, or (when a timed assignment falls due inside the step) a whole snapshot of
// the model in `record`'s buffer; the stop time and the interval.
struct t_fmuStepStart {
    bool whole = false;
    std::vector<double> dyn, der, ldr, unkR;
    std::vector<std::int32_t> unkI;
    std::vector<std::string> unkS;
    t_fmuContinuation continuation;
    t_fmuState record;
    double tstop = 0.0;
    double cint = 0.0;
};

class INTEG_SlimSimulaHelper : public INTEG_SlimSimula {
public:
    // The thin model over `model` (not null: std::logic_error "Invalid model."). For a deck model
    // the run mode becomes 4 and a new deck around it becomes the process deck and starts up.
    explicit INTEG_SlimSimulaHelper(INTEG_simula* model);
    // The FMI instance: the process deck is replaced by a new one around a model from the
    // factory (called with 1, 1, "", "", true and mode 0), marked as a co-simulation deck (run
    // mode 5). Throws std::logic_error "Invalid model." without a factory, without a model or
    // when the deck does not start; nothing is left behind then.
    INTEG_SlimSimulaHelper(deckModelFactory factory, const fmi2CallbackFunctions* functions, bool loggingOn,
                           const char* instanceName, fmi2Type type, const char* guid = nullptr);
    INTEG_SlimSimulaHelper(const INTEG_SlimSimulaHelper&) = delete;
    INTEG_SlimSimulaHelper& operator=(const INTEG_SlimSimulaHelper&) = delete;
    ~INTEG_SlimSimulaHelper() override;

    // --- the thin-model operations (INTEG_SlimSimula, in its order) ----------------------------
    t_statusIntegration INTEG(int& status, std::string& message) override;
    t_statusIntegration INTEG_STEP(int& status, std::string& message) override;
    t_statusIntegration INTEG_CINT(int& status, std::string& message) override;
    t_statusIntegration STEADY(int& status, std::string& message) override;
    int getNumberVars() override;
    std::string getVarName(const int& index) override;
    int getVarIndex(const std::string& name) override;
    bool existsVariable(const std::string& name) override;
    MDL_e_type getVarType(const std::string& name) override;
    MDL_var_type getVarCategory(const std::string& name) override;
    double getValueReal(const int& index) override;
    double getValueReal(const std::string& name) override;
    bool setValueReal(const int& index, const double& value) override;
    bool setValueReal(const std::string& name, const double& value) override;
    int getValueInt(const int& index) override;
    int getValueInt(const std::string& name) override;
    bool setValueInt(const int& index, const int& value) override;
    bool setValueInt(const std::string& name, const int& value) override;
    bool getValueBool(const int& index) override;
    bool getValueBool(const std::string& name) override;
    bool setValueBool(const int& index, const bool& value) override;
    bool setValueBool(const std::string& name, const bool& value) override;
    std::string getValueString(const int& index) override;
    std::string getValueString(const std::string& name) override;
    bool setValueString(const int& index, const std::string& value) override;
    bool setValueString(const std::string& name, const std::string& value) override;
    std::string getValueEnum(const int& index) override;
    std::string getValueEnum(const std::string& name) override;
    bool setValueEnum(const int& index, const std::string& literal) override;
    bool setValueEnum(const std::string& name, const std::string& literal) override;
    void RESET() override;
    void SAVE_STATE(const std::string& name, const int& format) override;
    void RESTORE_STATE(const std::string& name, const int& format, const int& point) override;
    bool FREEZE_DYNAMIC(const std::string& name) override;
    bool UNFREEZE_DYNAMIC(const std::string& name) override;
    bool useEquationForBoundaryStr(const std::string& name, const bool& use) override;
    bool runExperiment(int& status, std::string& message) override;
    std::string getValueAsString(const int& index) override;
    std::string getValueAsString(const std::string& name) override;
    bool setValueAsString(const int& index, const std::string& text) override;
    bool setValueAsString(const std::string& name, const std::string& text) override;
    bool getConvergenceStatistics(INTEG_statistics* statistics) override;
    std::string versionReport() override;
    bool getVariableProperties(const int& index, INTEG_variable* variable) override;
    std::string getVariableNameByIndex(const int& index, bool& notFound, INTEG_variable* variable) override;
    void setTIME(const double& value) override;
    double getTIME() override;
    void setTSTOP(const double& value) override;
    double getTSTOP() override;
    void setCINT(const double& value) override;
    double getCINT() override;
    void setIMETHOD(const int& value) override;
    int getIMETHOD() override;
    void setSMETHOD(const int& value) override;
    int getSMETHOD() override;
    void setJMETHOD(const int& value) override;
    int getJMETHOD() override;
    void setLMETHOD(const int& value) override;
    int getLMETHOD() override;
    void setABS_ERROR(const double& value) override;
    double getABS_ERROR() override;
    void setREL_ERROR(const double& value) override;
    double getREL_ERROR() override;
    void setREPORT_MODE(const int& value) override;
    int getREPORT_MODE() override;
    int getTOLTYPE() override;
    void setTOLTYPE(const int& value) override;
    double getTOLERANCE() override;
    void setTOLERANCE(const double& value) override;
    bool commSetFunctor(void* functor) override;
    bool outputSetFunction(bool (*function)(const char* text, bool flag)) override;
    bool outputSetFunctor(void* functor) override;
    bool commSetRefreshFunction(bool (*function)()) override;
    int getNSTEPS() override;
    void setNSTEPS(const int& value) override;
    int mainLoop(int argc, char** argv) override;
    bool initSimula(const std::string& experimentName, bool clearProgrammeFlags, bool unused) override;
    bool initSimulaPlotView() override;
    void reservedOperation() override;
    void setReportPeriodRequest(bool request) override;
    bool pauseRT() override;
    bool resumeRT() override;
    bool traceProgramme() override;
    void setTraceProgramme(bool on) override;
    bool logProgramme() override;
    void setLogProgramme(bool on) override;
    bool warnProgramme() override;
    void setWarnProgramme(bool on) override;
    bool pprProgramme() override;
    void setPprProgramme(bool on) override;
    bool isDeck() override;
    void REPORT_TABLE(const std::string& file, const std::string& variables, bool withoutAliases, int digits,
                      bool writeVersionInfo, bool inModelOrder, const std::string& separator) override;
    bool gcs(unsigned* length, unsigned* chunkLength, const char*** chunks) override;
    bool checkErrors(int& first, int& second, std::string* firstText, std::string* secondText) override;

    // --- added here, in slot order -------------------------------------------------------------
    // The model's FMI_FORCE_BINARY_STATE.
    virtual bool isBinaryStateForced();

    // The FMI operations (arguments of the FMI 2.0 functions of the same names, without the
    // instance). Common pattern: FMI_THIN or FMI_FATAL give fmi2Fatal; a state an operation does
    // not serve gives fmi2Error and FMI_ERROR, silently.
    virtual fmi2Status fmi2SetDebugLogging(fmi2Boolean loggingOn, size_t nCategories,
                                           const fmi2String categories[]);
    virtual fmi2Status fmi2SetupExperiment(fmi2Boolean toleranceDefined, fmi2Real tolerance, fmi2Real startTime,
                                           fmi2Boolean stopTimeDefined, fmi2Real stopTime);
    virtual fmi2Status fmi2EnterInitializationMode();
    // The initial point solved (runInitialPoint), so that the outputs are valid from here on.
    virtual fmi2Status fmi2ExitInitializationMode();
    virtual fmi2Status fmi2Terminate();
    // A new model from the factory, started up over the process deck (which is pointed at it);
    // a failure leaves the instance FMI_FATAL without a model.
    virtual fmi2Status fmi2Reset();
    // Values by value reference, read and written from the last element to the first; every
    // element of a setter is tried. For an FMU model (its table of FMI variables) every reference
    // is checked first: one that is no variable of the function's type, a write the standard does
    // not allow in the instance's state, and a read in the initialization mode of a value the
    // initialization computes give fmi2Error with a message naming it, and nothing is read or
    // written. A Boolean is read as fmi2True or fmi2False.
    virtual fmi2Status fmi2GetReal(const fmi2ValueReference vr[], size_t nvr, fmi2Real value[]);
    virtual fmi2Status fmi2GetInteger(const fmi2ValueReference vr[], size_t nvr, fmi2Integer value[]);
    virtual fmi2Status fmi2GetBoolean(const fmi2ValueReference vr[], size_t nvr, fmi2Boolean value[]);
    // The texts stay valid until the next fmi2GetString or fmi2GetStringStatus.
    virtual fmi2Status fmi2GetString(const fmi2ValueReference vr[], size_t nvr, fmi2String value[]);
    virtual fmi2Status fmi2SetReal(const fmi2ValueReference vr[], size_t nvr, const fmi2Real value[]);
    virtual fmi2Status fmi2SetInteger(const fmi2ValueReference vr[], size_t nvr, const fmi2Integer value[]);
    virtual fmi2Status fmi2SetBoolean(const fmi2ValueReference vr[], size_t nvr, const fmi2Boolean value[]);
    virtual fmi2Status fmi2SetString(const fmi2ValueReference vr[], size_t nvr, const fmi2String value[]);
    // FMU states (INTEG_slimSimulaStates.cpp). A serialised state carries the model's GUID,
    // its layout, where the running integration stood and a check of its bytes (see
    // deck/INTEG_fmuStateBytes.h); bytes that are no whole, unchanged state of this model are
    // refused with fmi2Error and a message, changing nothing. A state is set only once the
    // initialization mode has been left, and a restore the model cannot take leaves the instance
    // as it was (fmi2Error).
    virtual fmi2Status fmi2GetFMUstate(fmi2FMUstate* FMUstate);
    virtual fmi2Status fmi2SetFMUstate(fmi2FMUstate FMUstate);
    virtual fmi2Status fmi2FreeFMUstate(fmi2FMUstate* FMUstate);
    virtual fmi2Status fmi2SerializedFMUstateSize(fmi2FMUstate FMUstate, size_t* size);
    virtual fmi2Status fmi2SerializeFMUstate(fmi2FMUstate FMUstate, fmi2Byte serializedState[], size_t size);
    virtual fmi2Status fmi2DeSerializeFMUstate(const fmi2Byte serializedState[], size_t size, fmi2FMUstate* FMUstate);
    // Not offered.
    virtual fmi2Status fmi2GetDirectionalDerivative(const fmi2ValueReference vUnknown_ref[], size_t nUnknown,
                                                    const fmi2ValueReference vKnown_ref[], size_t nKnown,
                                                    const fmi2Real dvKnown[], fmi2Real dvUnknown[]);
    // Input derivatives go to the model's variables "<name less 5 characters>_der1" and "_der2"
    // and "time_input_0"; output derivatives are finite differences over communication steps.
    virtual fmi2Status fmi2SetRealInputDerivatives(const fmi2ValueReference vr[], size_t nvr,
                                                   const fmi2Integer order[], const fmi2Real value[]);
    virtual fmi2Status fmi2GetRealOutputDerivatives(const fmi2ValueReference vr[], size_t nvr,
                                                    const fmi2Integer order[], fmi2Real value[]);
    // One run of the model's experiment body with CINT = the step, ending at exactly the
    // communication point plus the step. Refused with fmi2Error and a message, changing nothing,
    // for a step size that is not finite and positive, a communication point that is not TIME
    // (within a few units in the last place of the time, whatever the tolerance) and a step
    // ending beyond a stop time still ahead. A step whose states, derivatives or real variables
    // end not finite, or that needs more internal steps than one step may take (events piling
    // up at one time among them), puts the instance back where the step started and answers
    // fmi2Discard with a message: the master may retry a shorter step from there.
    virtual fmi2Status fmi2DoStep(fmi2Real currentCommunicationPoint, fmi2Real communicationStepSize,
                                  fmi2Boolean noSetFMUStatePriorToCurrentPoint);
    virtual fmi2Status fmi2CancelStep();
    virtual fmi2Status fmi2GetStatus(const fmi2StatusKind s, fmi2Status* value);
    virtual fmi2Status fmi2GetRealStatus(const fmi2StatusKind s, fmi2Real* value);
    virtual fmi2Status fmi2GetIntegerStatus(const fmi2StatusKind s, fmi2Integer* value);
    virtual fmi2Status fmi2GetBooleanStatus(const fmi2StatusKind s, fmi2Boolean* value);
    virtual fmi2Status fmi2GetStringStatus(const fmi2StatusKind s, fmi2String* value);
    // Model exchange (INTEG_slimSimulaExchange.cpp). Misuse warns (fmi2Warning) and leaves the
    // state alone. An evaluation whose algebraic boxes cannot be solved, or whose states,
    // derivatives or real variables are not finite, answers fmi2Discard (the integrator may
    // shorten its step) with a message and copies nothing; the event operations answer
    // fmi2Error for it.
    virtual fmi2Status fmi2EnterEventMode();
    virtual fmi2Status fmi2NewDiscreteStates(fmi2EventInfo* eventInfo);
    virtual fmi2Status fmi2EnterContinuousTimeMode();
    virtual fmi2Status fmi2CompletedIntegratorStep(fmi2Boolean noSetFMUStatePriorToCurrentPoint,
                                                   fmi2Boolean* enterEventMode, fmi2Boolean* terminateSimulation);
    virtual fmi2Status fmi2SetTime(fmi2Real time);
    virtual fmi2Status fmi2SetContinuousStates(const fmi2Real x[], size_t nx);
    virtual fmi2Status fmi2GetDerivatives(fmi2Real derivatives[], size_t nx);
    // At most the model's condition count of indicators (more: nothing copied, fmi2Error).
    virtual fmi2Status fmi2GetEventIndicators(fmi2Real eventIndicators[], size_t ni);
    virtual fmi2Status fmi2GetContinuousStates(fmi2Real x[], size_t nx);
    virtual fmi2Status fmi2GetNominalsOfContinuousStates(fmi2Real x_nominal[], size_t nx);

    // The live FMI instance of the process; null when there is none. Its model's screen output
    // (the manager's output channel) reaches traceOutput.
    static INTEG_SlimSimulaHelper* liveInstance;
    // One line of the model's screen output, to the logger (see traceLine): a line that warns as
    // a warning.
    void traceOutput(const std::string& line);

    // --- data, in this order -------------------------------------------------------------------
    INTEG_simula* model = nullptr;
    deckModelFactory modelFactory = nullptr;
    t_fmiState fmiState = FMI_INSTANTIATED;
    std::vector<std::string> stringResults;
    std::vector<double> savedRootValues;
    std::int32_t fmuType = fmi2CoSimulation;
    double derivativeStartTime = 0.0;
    double derivativeLastTime = 0.0;
    // Per request position of fmi2GetRealOutputDerivatives; grows to the largest request.
    std::vector<double> outputHistory;
    const fmi2CallbackFunctions* callbacks = nullptr;
    bool loggingOn = false;
    std::string instanceName;

    // The event tables of model exchange, from the model's initEvents (the texts stay the
    // model's); rebuilt at fmi2Reset.
    int constraintCount = 0;
    int whenCount = 0;
    int zoneCount = 0;
    std::vector<INTEG_simula::t_initEvent> constraintTable;
    const char** whenTexts = nullptr;
    const char** zoneBranchNames = nullptr;
    const int* zoneBranchOffsets = nullptr;
    std::vector<double> constraintValues;
    std::unique_ptr<bool[]> constraintConditions;
    std::vector<double> eventIndicators;
    std::unique_ptr<bool[]> whenConditions;
    std::unique_ptr<bool[]> whenActive;
    std::unique_ptr<bool[]> whenExecuted;
    bool firstWhen = true;
    bool zoneChanged = false;
    bool whenPending = false;
    int eventIterations = 0;
    int maxEventIterations = 5000;

    std::vector<std::string> stateNames;
    std::uint32_t nextStateId = 1;
    std::map<std::string, t_fmuState> fmuStates;
    bool binaryStates = false;

    // The process deck this object made; owned.
    std::unique_ptr<INTEG_deck> ownedDeck;
    // Model exchange: the model has been evaluated at the current time, states and inputs.
    bool evaluated = false;
    // The last event iteration changed a continuous state (fmi2NewDiscreteStates tells it).
    bool statesChangedByEvent = false;
    // Model exchange: the importer's writes before initialisation, made again after the
    // initialisation has reset the model's variables (the standard lets an importer set start
    // values then). Dropped at fmi2Reset.
    std::vector<std::function<void()>> writesBeforeInitialisation;
    // The tolerance fmi2SetupExperiment was given, if any: model exchange's initialisation puts
    // it back after the cardpack's values.
    bool toleranceGiven = false;
    double givenTolerance = 0.0;
    // Co-simulation: a state was set that does not hold the time it was taken at, so the next
    // step's communication point is the time.
    bool timeFromNextStep = false;
    // The FMU's GUID, given at instantiation; serialised states carry it.
    std::string guid;
    // The start of the running co-simulation step.
    t_fmuStepStart stepStart;
    // Model exchange: the algebraic unknowns (the unknowns after the states) of the last
    // evaluation that solved them, and of the last point the integration was completed at (the
    // start of the importer's next step, where a co-simulation step would start from).
    std::vector<double> lastSolvedAlgebraics;
    std::vector<double> stepStartAlgebraics;

private:
    // --- thin-model helpers (INTEG_slimSimulaThin.cpp) ---
    // The deck the model's solver refers to; null for a model that is no deck or has none.
    INTEG_deck* filterDeck();
    // For a deck model, the PUBLIC-input (PUBLIC-output) test of the record at the index or of
    // the name; true for a model that is no deck.
    bool mayWrite(const int& index);
    bool mayWrite(const std::string& name);
    bool mayRead(const int& index);
    bool mayRead(const std::string& name);

    // --- value-reference checks (INTEG_slimSimulaAccess.cpp) ---
    // The declaration of a value reference of an FMU model; null for one that is none.
    const t_fmiVariable* declarationOf(fmi2ValueReference vr) const;
    // Every reference of a read or write of `type` by `function` checked (see fmi2GetReal);
    // fmi2OK, or fmi2Error after the message of the first refused one. A model without a table
    // of FMI variables is not checked.
    fmi2Status checkReferences(const char* function, const fmi2ValueReference vr[], size_t nvr, t_fmiType type,
                               bool write);
    // Whether the standard lets the importer set the variable in the current state; `when` the
    // words of the state otherwise.
    bool settableNow(const t_fmiVariable& variable, const char*& when) const;
    // The first of the states, derivatives and FMI real variables that is not finite: its name
    // and value; false when all are.
    bool firstNotFinite(std::string& name, double& value);

    // --- FMI helpers (INTEG_slimSimulaFmi.cpp) ---
    // A message to the importer's logger (when it has one): the fixed format, with outside text
    // only among the arguments.
    template <typename... Arguments>
    void log(fmi2Status status, const char* category, const char* format, Arguments... arguments)
    {
        if (callbacks == nullptr || callbacks->logger == nullptr) return;
        callbacks->logger(callbacks->componentEnvironment, instanceName.c_str(), status, category, format,
                          arguments...);
    }
    // A new model from the factory, its own main model, marked as a co-simulation deck model.
    void createModel();
    // Deletes the model (through its virtual destructor) and the manager it made.
    void deleteModel();
    // The common refusal: fmi2Fatal in FMI_THIN and FMI_FATAL, else FMI_ERROR and fmi2Error.
    fmi2Status refuse();
    // The common getter and setter frames (the states they serve, then one call per element).
    template <typename Value, typename Read>
    fmi2Status getValues(const char* function, t_fmiType type, const fmi2ValueReference vr[], size_t nvr,
                         Value value[], Read read);
    template <typename Value, typename Write>
    fmi2Status setValues(const char* function, t_fmiType type, const fmi2ValueReference vr[], size_t nvr,
                         const Value value[], Write write);
    // The states the derivative operations serve; fmi2OK when served.
    fmi2Status derivativeStateCheck();
    // The set-up's tolerance to the model: the accuracy asked of the integration and of the
    // algebraic solutions (REL_ERROR, ABS_ERROR, TOLERANCE).
    void applyTolerance();
    // The most severe error of the model's last run; an empty record when there is none.
    ERROR_INFO worstRunError();
    // That error when it ends the run (severity from KILLPOINT up); false when there is none.
    bool runEndingError(ERROR_INFO& error);
    // The end of the initialisation: the experiment body runs with its integration held, so
    // that what it does before integrating (a design point solved, timed assignments
    // registered) makes the initial point; fmi2Error, with the error logged, when it fails.
    fmi2Status runInitialPoint();
    // What a co-simulation step changes, taken before it (a whole model state when a timed
    // assignment falls due inside the step), and put back after a refused step.
    void takeStepStart(double stepEnd);
    void putStepStart();
    // A line the runtime prints to standard output elsewhere, sent to the importer's logger
    // instead: with status fmi2OK only while logging is on, any other status always; `category`
    // as the standard names it. trace formats the line first (a printf format of the fixed
    // texts, outside text only among the arguments; numbers in the "C" locale, as
    // every other text of the runtime).
    void traceLine(const char* category, const std::string& line, fmi2Status status = fmi2OK);
    void trace(const char* category, fmi2Status status, const char* format, ...)
        __attribute__((format(printf, 4, 5)));

    // --- FMU-state helpers (INTEG_slimSimulaStates.cpp) ---
    // The common check of the FMU-state operations after binaryStates is refreshed; fmi2OK when
    // the operation may go on.
    fmi2Status stateOperationCheck(const char* fatalText, const char* pendingText, bool checkRange);
    // The record the handle points to, found by its key; null when there is none.
    t_fmuState* findRecord(fmi2FMUstate handle);
    t_fmuState& newRecord();
    // Restores a deserialised textual state through a private file of the execution folder.
    fmi2Status restoreText(const t_fmuState& record);
    // The continuation of the running integration (t_fmuContinuation), and back into the solver.
    t_fmuContinuation takeContinuation();
    void putContinuation(const t_fmuContinuation& point);
    // A whole snapshot of the model under `key` (as fmi2GetFMUstate takes one) and back.
    void saveSnapshot(const std::string& key, t_fmuState& record);
    void restoreSnapshot(const std::string& key, const t_fmuState& record);
    // The model's layout as a serialised state names it: nUnknowns, nStates, nUnkR, nUnkI,
    // nUnkS, nZones, the counts of its event conditions, WHENs and ZONEs (initEvents) and its
    // binary state's fixed size.
    std::vector<std::uint64_t> stateLayout();
    // The bytes of the event memory in a binary state of this model (t_fmuEventMemory).
    std::size_t eventMemorySize();
    // The serialised bytes of a record (the binary form, or the textual form's text before its
    // Base64 encoding).
    std::string serializedBytes(const t_fmuState& record);
    // A deserialisation refused: fmi2Error after the message (a format of up to two "%s").
    fmi2Status refuseBytes(const char* format, const std::string& first, const std::string& second);
    // The event memory of model exchange (none in co-simulation), and back into the tables.
    t_fmuEventMemory takeEventMemory();
    void putEventMemory(const t_fmuEventMemory& memory);
    // A record's state as it is serialised (see t_fmuEventMemory): the binary bytes, and the
    // text before its Base64 encoding (empty when the model has no text buffer for it).
    std::string binaryStateBytes(const t_fmuState& record);
    std::string textualStateText(const t_fmuState& record);

    // --- model-exchange helpers (INTEG_slimSimulaExchange.cpp) ---
    // The event tables and the state names from the model.
    void setUpEventTables();
    void setUpStateNames();
    // The conditions' values, truth values and indicators at TIME.
    void evaluateConditions();
    // Every box solved and the derivatives computed at TIME, once per time, states and inputs;
    // the boxes start from their last solution and, when that fails, once more from the start
    // of the importer's step without a relative step limit. A box that does not converge (the
    // solver's report logged), or a value that is not finite (named, for `function`), gives
    // `failure` (fmi2Discard, or fmi2Error where no shorter step helps) and the next call tries
    // again.
    fmi2Status evaluateModel(const char* function, bool force = false, fmi2Status failure = fmi2Discard);
    // The algebraic unknowns of the point the importer's next step starts from.
    void markStepStart();
    // After the events are settled: their point evaluated again; true (after the message) when
    // it cannot be.
    bool settledPointFails(const char* function);
    // The model-exchange start of fmi2EnterInitializationMode; fmi2OK or fmi2Error.
    fmi2Status initializeModelExchange();
    // Model exchange at the end of the initialisation, after the initial point: the zones,
    // the model and the events settled there.
    fmi2Status settleInitialPoint();
    bool executeInitialWhens();
    bool iterateEvents();
    // A ZONE pass: the branches from the conditions, each change printed with `initial`'s text.
    void updateZones(bool initial);
    // The fire flags of the WHENs from their conditions.
    void computeFire(std::vector<char>& fire);
    // Prints the two lines of a non-converging event iteration.
    void reportNoConvergence();
    // The shared refusal of the model-exchange operations.
    fmi2Status exchangeRefusal(const char* misuseText);
    fmi2Status notInitialised(const char* function);
};
