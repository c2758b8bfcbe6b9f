/* The FMI 2.0 interface of a deck library as plain C: the platform types, the status and kind
 * codes, the importer's callbacks, the event record of model exchange and the functions an
 * importer finds in the library by their standard names (fmi2Instantiate ... fmi2GetStringStatus),
 * with a pointer type for each (<name>TYPE), as an importer that loads the library by hand needs.
 *
 * Rules an importer must know:
 * - fmi2Component is the instance that fmi2Instantiate returns; it is freed by fmi2FreeInstance
 *   only. Every other function returns an fmi2Status and works on one instance.
 * - Texts are zero-terminated UTF-8; a text handed out by the instance stays valid until the next
 *   call on that instance that hands out texts of the same kind.
 * - fmi2Boolean is an int: fmi2False (0) or fmi2True (1).
 */
#ifndef ZELINT_FMI2_H
#define ZELINT_FMI2_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* --- platform types ---------------------------------------------------------------------- */
typedef void* fmi2Component;
typedef void* fmi2ComponentEnvironment;
typedef void* fmi2FMUstate;
typedef unsigned int fmi2ValueReference;
typedef double fmi2Real;
typedef int fmi2Integer;
typedef int fmi2Boolean;
typedef char fmi2Char;
typedef const fmi2Char* fmi2String;
typedef char fmi2Byte;

#define fmi2True 1
#define fmi2False 0

/* --- codes --------------------------------------------------------------------------------- */
typedef enum {
    fmi2OK = 0,
    fmi2Warning = 1,
    fmi2Discard = 2,
    fmi2Error = 3,
    fmi2Fatal = 4,
    fmi2Pending = 5
} fmi2Status;

typedef enum {
    fmi2ModelExchange = 0,
    fmi2CoSimulation = 1
} fmi2Type;

typedef enum {
    fmi2DoStepStatus = 0,
    fmi2PendingStatus = 1,
    fmi2LastSuccessfulTime = 2,
    fmi2Terminated = 3
} fmi2StatusKind;

/* --- the importer's callbacks -------------------------------------------------------------
 * The logger's message is a printf format that the further arguments fill. */
typedef void (*fmi2CallbackLogger)(fmi2ComponentEnvironment componentEnvironment, fmi2String instanceName,
                                   fmi2Status status, fmi2String category, fmi2String message, ...);
typedef void* (*fmi2CallbackAllocateMemory)(size_t nobj, size_t size);
typedef void (*fmi2CallbackFreeMemory)(void* obj);
typedef void (*fmi2StepFinished)(fmi2ComponentEnvironment componentEnvironment, fmi2Status status);

typedef struct {
    const fmi2CallbackLogger logger;
    const fmi2CallbackAllocateMemory allocateMemory;
    const fmi2CallbackFreeMemory freeMemory;
    const fmi2StepFinished stepFinished;
    const fmi2ComponentEnvironment componentEnvironment;
} fmi2CallbackFunctions;

/* What fmi2NewDiscreteStates tells the importer after an event. */
typedef struct {
    fmi2Boolean newDiscreteStatesNeeded;
    fmi2Boolean terminateSimulation;
    fmi2Boolean nominalsOfContinuousStatesChanged;
    fmi2Boolean valuesOfContinuousStatesChanged;
    fmi2Boolean nextEventTimeDefined;
    fmi2Real nextEventTime;
} fmi2EventInfo;

/* --- the functions, each with its pointer type --------------------------------------------- */
/* The library that defines them (the deck library) defines ZELINT_FMI2_EXPORT as its export
 * attribute before it includes this header. */
#ifndef ZELINT_FMI2_EXPORT
#define ZELINT_FMI2_EXPORT
#endif
#define ZELINT_FMI2_FUNCTION(result, name, arguments) \
    typedef result name##TYPE arguments;              \
    ZELINT_FMI2_EXPORT result name arguments

/* Both answer fixed texts: "default" and "2.0". */
ZELINT_FMI2_FUNCTION(const char*, fmi2GetTypesPlatform, (void));
ZELINT_FMI2_FUNCTION(const char*, fmi2GetVersion, (void));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2SetDebugLogging,
                     (fmi2Component c, fmi2Boolean loggingOn, size_t nCategories, const fmi2String categories[]));

/* Creation and destruction: null when the instance cannot be made (the logger says why). */
ZELINT_FMI2_FUNCTION(fmi2Component, fmi2Instantiate,
                     (fmi2String instanceName, fmi2Type fmuType, fmi2String fmuGUID, fmi2String fmuResourceLocation,
                      const fmi2CallbackFunctions* functions, fmi2Boolean visible, fmi2Boolean loggingOn));
ZELINT_FMI2_FUNCTION(void, fmi2FreeInstance, (fmi2Component c));

/* Set-up and end of a run. */
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2SetupExperiment,
                     (fmi2Component c, fmi2Boolean toleranceDefined, fmi2Real tolerance, fmi2Real startTime,
                      fmi2Boolean stopTimeDefined, fmi2Real stopTime));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2EnterInitializationMode, (fmi2Component c));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2ExitInitializationMode, (fmi2Component c));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2Terminate, (fmi2Component c));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2Reset, (fmi2Component c));

/* Values by value reference. */
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2GetReal,
                     (fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2Real value[]));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2GetInteger,
                     (fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2Integer value[]));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2GetBoolean,
                     (fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2Boolean value[]));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2GetString,
                     (fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2String value[]));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2SetReal,
                     (fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2Real value[]));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2SetInteger,
                     (fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2Integer value[]));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2SetBoolean,
                     (fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2Boolean value[]));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2SetString,
                     (fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2String value[]));

/* FMU states. */
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2GetFMUstate, (fmi2Component c, fmi2FMUstate* FMUstate));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2SetFMUstate, (fmi2Component c, fmi2FMUstate FMUstate));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2FreeFMUstate, (fmi2Component c, fmi2FMUstate* FMUstate));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2SerializedFMUstateSize, (fmi2Component c, fmi2FMUstate FMUstate, size_t* size));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2SerializeFMUstate,
                     (fmi2Component c, fmi2FMUstate FMUstate, fmi2Byte serializedState[], size_t size));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2DeSerializeFMUstate,
                     (fmi2Component c, const fmi2Byte serializedState[], size_t size, fmi2FMUstate* FMUstate));

ZELINT_FMI2_FUNCTION(fmi2Status, fmi2GetDirectionalDerivative,
                     (fmi2Component c, const fmi2ValueReference vUnknown_ref[], size_t nUnknown,
                      const fmi2ValueReference vKnown_ref[], size_t nKnown, const fmi2Real dvKnown[],
                      fmi2Real dvUnknown[]));

/* Model exchange. */
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2EnterEventMode, (fmi2Component c));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2NewDiscreteStates, (fmi2Component c, fmi2EventInfo* eventInfo));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2EnterContinuousTimeMode, (fmi2Component c));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2CompletedIntegratorStep,
                     (fmi2Component c, fmi2Boolean noSetFMUStatePriorToCurrentPoint, fmi2Boolean* enterEventMode,
                      fmi2Boolean* terminateSimulation));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2SetTime, (fmi2Component c, fmi2Real time));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2SetContinuousStates, (fmi2Component c, const fmi2Real x[], size_t nx));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2GetDerivatives, (fmi2Component c, fmi2Real derivatives[], size_t nx));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2GetEventIndicators, (fmi2Component c, fmi2Real eventIndicators[], size_t ni));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2GetContinuousStates, (fmi2Component c, fmi2Real x[], size_t nx));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2GetNominalsOfContinuousStates,
                     (fmi2Component c, fmi2Real x_nominal[], size_t nx));

/* Co-simulation. */
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2SetRealInputDerivatives,
                     (fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2Integer order[],
                      const fmi2Real value[]));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2GetRealOutputDerivatives,
                     (fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2Integer order[],
                      fmi2Real value[]));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2DoStep,
                     (fmi2Component c, fmi2Real currentCommunicationPoint, fmi2Real communicationStepSize,
                      fmi2Boolean noSetFMUStatePriorToCurrentPoint));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2CancelStep, (fmi2Component c));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2GetStatus, (fmi2Component c, const fmi2StatusKind s, fmi2Status* value));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2GetRealStatus, (fmi2Component c, const fmi2StatusKind s, fmi2Real* value));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2GetIntegerStatus,
                     (fmi2Component c, const fmi2StatusKind s, fmi2Integer* value));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2GetBooleanStatus,
                     (fmi2Component c, const fmi2StatusKind s, fmi2Boolean* value));
ZELINT_FMI2_FUNCTION(fmi2Status, fmi2GetStringStatus, (fmi2Component c, const fmi2StatusKind s, fmi2String* value));

#undef ZELINT_FMI2_FUNCTION

#ifdef __cplusplus
}
#endif

#endif
