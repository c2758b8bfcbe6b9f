#pragma once
// Every text the FMI instance and its thin model hand out: the logger's categories, formats and
// messages, the printed trace lines of model exchange, the status texts and the exception texts.
// Each text lives here only. Formats are printf formats; "%s" takes outside text (an instance
// name, a GUID, a model message, a path), never the text itself as format.
namespace fmitext {

// Logger categories.
constexpr const char* kError = "error";
constexpr const char* kWarning = "warning";
constexpr const char* kFatal = "fatal";
constexpr const char* kErrorCapital = "Error";
constexpr const char* kDiscardCategory = "discard";

// Instantiation.
constexpr const char* kUnknownInstance = "?";
constexpr const char* kInvalidName = "fmi2Instantiate: invalid or empty instance name.";
constexpr const char* kWrongGuid = "fmi2Instantiate: Wrong GUID %s.Expected %s.";
constexpr const char* kUnableToCreate = "fmi2Instantiate: Unable to create model.";
constexpr const char* kSecondInstance =
    "fmi2Instantiate: Only one instance can live in a process; instance %s has not been freed.";
// Exceptions of the constructors and of the reset.
constexpr const char* kInvalidModel = "Invalid model.";
constexpr const char* kUnableToInitialize = "Unable to initialize!";

// Logger categories of the FMI standard, for the lines the runtime prints to standard output
// elsewhere (start-up and progress, the event trace of model exchange).
constexpr const char* kLogAll = "logAll";
constexpr const char* kLogEvents = "logEvents";
constexpr const char* kLogStatusWarning = "logStatusWarning";
// What a printed line that warns holds.
constexpr const char* kWarningMark = "Deck: warning";

// Value references: the function, the reference and (for a known one) the variable's name and
// the types.
constexpr const char* kUnknownReference = "%s: %u is not a value reference of this model.";
constexpr const char* kWrongTypeReference = "%s: the value reference %u is %s, a variable of type %s, not %s.";
// A write the standard does not allow in the instance's state: the function, the name, the
// reference, the state's words and the declaration's words.
constexpr const char* kNotSettable = "%s: %s (value reference %u) cannot be set %s (%s).";
// A read in the initialization mode of a value the initialization computes.
constexpr const char* kNotYetComputed =
    "%s: %s (value reference %u) is computed by the initialization; read it once the initialization mode is left.";
// The words of the messages above: FMI types, the states a write is refused in, and the
// declaration (the description's attribute names and values).
constexpr const char* kTypeReal = "Real";
constexpr const char* kTypeInteger = "Integer";
constexpr const char* kTypeBoolean = "Boolean";
constexpr const char* kTypeString = "String";
constexpr const char* kBeforeInitialization = "before the initialization mode";
constexpr const char* kInInitialization = "in the initialization mode";
constexpr const char* kAfterInitialization = "after the initialization";
constexpr const char* kInEventMode = "in the event mode";
constexpr const char* kInContinuousTimeMode = "in the continuous-time mode";
constexpr const char* kCausalityWord = "causality ";
constexpr const char* kVariabilityWord = "variability ";
constexpr const char* kInitialWord = "initial ";
constexpr const char* kCausalities[] = {"parameter", "input", "output", "local"};
constexpr const char* kVariabilities[] = {"constant", "fixed", "tunable", "discrete", "continuous"};
constexpr const char* kInitials[] = {"", "exact", "approx", "calculated"};

// Co-simulation.
constexpr const char* kStepError = "Step error (%s)\n%s";
// A step whose result is not a number or infinite: the step's start and end, the first such
// variable and its value; the instance stands at the step's start again.
constexpr const char* kStepNotFinite =
    "fmi2DoStep: the step from %.17g to %.17g gives %s = %g; the instance is back at %.17g.";
// A step that needs more internal steps than the instance allows one step (its events count, so
// events piling up at one time end it too): the step's start and end, the bound, where it
// stopped, and the step's start again.
constexpr const char* kStepTooLong =
    "fmi2DoStep: the step from %.17g to %.17g needs more than %d internal steps; it stopped at %.17g and the "
    "instance is back at %.17g.";

// The experiment body's start at the end of the initialisation failed: the RUV code and message.
constexpr const char* kInitialPointError = "Initial point error (%s)\n%s";
// A step the instance refuses before it runs (nothing changes).
constexpr const char* kBadStepSize = "fmi2DoStep: the communication step size %g is not a finite positive number.";
constexpr const char* kBadCommunicationPoint =
    "fmi2DoStep: the communication point %.17g is not the current time %.17g.";
constexpr const char* kStepBeyondStopTime = "fmi2DoStep: the step to %.17g ends beyond the stop time %.17g.";
constexpr const char* kFinishedStep = "Finished step.";
constexpr const char* kRunningStep = "Running step...";
constexpr const char* kDiscard = "Discard";

// The thin model's statement failures.
constexpr const char* kIntegrationFailed = "Unexpected error integrating.";
constexpr const char* kSteadyFailed = "Unexpected error running steady calculation.";
constexpr const char* kExperimentFailed = "Unexpected error running experiment.";

// FMU states: the fatal and the pending text of each operation.
constexpr const char* kGetStateFatal = "[fmi2GetFMUState] A fatal error occurred.";
constexpr const char* kGetStatePending = "State not saved because the current step is being processed.";
constexpr const char* kSetStateFatal = "[fmi2SetFMUState] A fatal error occurred.";
constexpr const char* kSetStatePending = "State not saved because the current step is being processed.";
constexpr const char* kFreeStateFatal = "A fatal error occurred.";
constexpr const char* kFreeStatePending = "State not free because the current step is being processed.";
constexpr const char* kSizeFatal = "[fmi2SerializedFMUstateSize] A fatal error occurred.";
constexpr const char* kSizePending = "[fmi2SerializedFMUstateSize] The current step is being processed.";
constexpr const char* kSerializeFatal = "[fmi2SerializeFMUstate] A fatal error occurred.";
constexpr const char* kSerializePending =
    "[fmi2SerializeFMUstate] State not serialized because the current step is being processed.";
constexpr const char* kDeserializeFatal = "[fmi2DeSerializeFMUstate] A fatal error occurred.";
constexpr const char* kDeserializePending =
    "[fmi2DeSerializeFMUstate] State not deserialized because the current step is being processed.";
// FMU states: the failures.
constexpr const char* kSetNullState = "[fmi2SetFMUState] Impossible to set state: NULL pointer FMUstate";
constexpr const char* kSetInvalidState = "[fmi2SetFMUState] Impossible to set state: invalid state %s";
constexpr const char* kSavedInBinary = "[fmi2SetFMUState] The state is saved in binary, not in textual ";
constexpr const char* kSavedInTextual = "[fmi2SetFMUState] The state is saved in textual, not in binary ";
constexpr const char* kCannotWriteState = "[fmi2SetFMUState] Cannot write deserialized state to file: %s";
constexpr const char* kFreeInvalidState = "Impossible to Free FMU state: invalid state";
constexpr const char* kFreeException = "Impossible to Free FMU state: Unknown exception freeing state";
constexpr const char* kSizeNull = "[fmi2SerializedFMUstateSize] variable 'size' is NULL";
constexpr const char* kSizeInvalidState = "Impossible to get serialized state size: invalid referenced state";
constexpr const char* kSizeNoState = "Impossible to get serialized state size: internal error, no state referenced";
constexpr const char* kSerializeInvalidState = "Impossible to serialize FMU state: invalid referenced state";
constexpr const char* kSerializeTooSmall =
    "Impossible to serialize FMU state: the buffer holds %s bytes, the state needs %s.";
constexpr const char* kDeserializeNull = "Impossible to deserialize FMU state: serializedState NULL pointer";
constexpr const char* kSetStateTooEarly =
    "[fmi2SetFMUState] Impossible to set state: the instance has not left the initialization mode.";
// The reason of a restore that failed without one.
constexpr const char* kUnknownFailure = "an unknown failure";
constexpr const char* kSetStateFailed =
    "[fmi2SetFMUState] Impossible to set state: the model could not take it (%s); the instance is as it was.";
// A serialised state that is none of this instance's model: the bytes given.
constexpr const char* kDeserializeNotAState =
    "Impossible to deserialize FMU state: the %s bytes given are no serialized FMU state.";
constexpr const char* kDeserializeNotWhole =
    "Impossible to deserialize FMU state: the state is not whole (it holds %s of its %s bytes).";
constexpr const char* kDeserializeChanged =
    "Impossible to deserialize FMU state: its bytes do not match their check; the state was changed.";
constexpr const char* kDeserializeOtherModel =
    "Impossible to deserialize FMU state: it is a state of the model %s, not of this model %s.";
constexpr const char* kDeserializeOtherLayout = "Impossible to deserialize FMU state: its layout does not fit this model.";
constexpr const char* kNotBinarySize =
    "The file treated as if containing a binary state is not the expected size. Maybe it is a textual file.";
constexpr const char* kBinarySizedText =
    "The file treated as if containing a textual state is the size of an expected binary file.";
// The file a deserialised textual state is restored through: a fresh name of the execution
// folder ("<stem><n><extension>"), made only when it did not exist.
constexpr const char* kRestoreFileStem = "deserializedState_";
constexpr const char* kRestoreFileExtension = ".txt";
// The model's buffers of FMU states: "state" and the identifier; the instance's own snapshots
// (the start of a step, the state before a restore) under names no identifier gives.
constexpr const char* kStateKeyPrefix = "state";
constexpr const char* kStepStartKey = "state_stepStart";
constexpr const char* kRollbackKey = "state_rollback";
// The last line of a textual model-exchange state: the keyword, then the conditions' truth, the
// WHENs' active and executed flags (each a word of digits 0 and 1) and the ZONE branches (numbers
// separated by commas), "-" for an empty list.
constexpr const char* kEventStateKeyword = "@FMI_EVENT_STATE";
constexpr const char* kEventStateMismatch =
    "Impossible to deserialize FMU state: its event memory does not fit this model.";

// Model exchange: the logger's messages.
constexpr const char* kFatalOccurred = "A fatal error occurred.";
constexpr const char* kEventExecutionFailed = "Some error occurred during the event execution.";
// The model's equations could not be solved at the current time, states and inputs (an
// algebraic box that does not converge): the RUV code and message of the solver's report.
constexpr const char* kEvaluationError = "Model evaluation error (%s)\n%s";
// The model's equations give a value that is not a number or infinite: the function, the time,
// the first such variable and its value.
constexpr const char* kEvaluationNotFinite = "%s: at time %.17g the model gives %s = %g.";
constexpr const char* kEnterEventModeMisuse = "fmi2EnterEventMode can be only called in Event mode or Continuous mode.";
constexpr const char* kNewDiscreteStatesMisuse = "fmi2NewDiscreteStates can be only called in Event mode.";
constexpr const char* kEnterContinuousMisuse = "fmi2EnterContinuousTimeMode can be only called in Event mode.";
constexpr const char* kCompletedStepMisuse =
    "fmi2CompletedIntegratorStep can be only called in Event mode or Continuous mode.";
constexpr const char* kSetTimeMisuse = "fmi2SetTime can be only called in Event mode or Continuous mode.";
constexpr const char* kSetStatesMisuse = "fmi2SetContinuousStates can be only called in Event mode or Continuous mode.";
constexpr const char* kNotInitialised = "%s called in start, end or instantiated mode.\nThe model is not initialized.";
constexpr const char* kSetStatesCount =
    "The number of states in model is %d, but fmi2SetContinuousStates was called with %d state(s)";
constexpr const char* kDerivativesCount =
    "The number of derivatives in model is %d, but fmi2GetDerivatives was called with %d derivative(s)";
constexpr const char* kGetStatesCount =
    "The number of states in model is %d, but fmi2GetContinuousStates was called with %d state(s)";
constexpr const char* kNominalsCount =
    "The number of states in model is %d, but fmi2GetNominalsOfContinuousStates was called with %d state(s)";
constexpr const char* kIndicatorsCount =
    "The number of event indicators in model is %d, but fmi2GetEventIndicators was called with %d indicator(s)";

// Model exchange: the trace lines (to the importer's logger, one message per line, without the
// line end; the formats keep it).
constexpr const char* kStateLine = "v1.0 variable state: %s\n";
constexpr const char* kBoundsLineText = "[INITIAL]  Executing the BOUNDS block of experiment...";
constexpr const char* kResetEventsLineText = "[INITIAL]  Resetting events(detecting active WHEN's)...";
constexpr const char* kInitialBranchLine = "ZONE[%d]: Initial branch is ' %s '\n";
constexpr const char* kInitialWhenLine = "[TIME: %g]  WHEN %d executed; condition: %s\n";
constexpr const char* kInitialNestedWhenLine = "[TIME: %g]  WHEN %d nested executed; condition: %s\n";
constexpr const char* kWhenLine = "[TIME: %g]  WHEN executed; condition: %s\n";
constexpr const char* kNestedWhenLine = "[TIME: %g]  WHEN nested executed; condition: %s\n";
constexpr const char* kBranchLine = "[TIME: %g]  ZONE[%d]: changes to branch (%s)\n";
constexpr const char* kNoConvergenceLine = "[TIME %g]  *** ERROR *** Cannot converge after an event occurs\n";
constexpr const char* kZoneLoopLine = "[TIME %g]  *** ERROR *** Probably a ZONE changes continuously\n";

}  // namespace fmitext
