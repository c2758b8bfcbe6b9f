/* The runtime half of a deck library's FMI 2.0 interface: one export per FMI 2.0 function but the
 * two fixed texts (fmi2GetTypesPlatform, fmi2GetVersion), which the deck library answers itself.
 * The deck library's fmi2<Name> calls deckFmi2Help<Name> with the same arguments; instantiation
 * also takes the GUID the library was generated with and its model factory.
 *
 * Rules a deck library must know:
 * - Every export but the two below returns fmi2Fatal for a null instance and when the instance's
 *   operation throws; otherwise the operation's status.
 * - deckFmi2HelpInstantiate returns null, and says why through the importer's logger, for a
 *   blank or missing instance name (under the name "?"), a GUID that is not the expected one, a
 *   missing factory, and while another instance of the process has not been freed (each
 *   instance replaces the process deck). Other failures return null silently.
 * - deckFmi2HelpFreeInstance deletes the instance and its model; null does nothing.
 */
#ifndef ZELINT_DECKFMI2_H
#define ZELINT_DECKFMI2_H

#include "core/ZELINT_export.h"
#include "deck/ZELINT_deckAPI.h"
#include "deck/ZELINT_fmi2.h"

#ifdef __cplusplus
extern "C" {
#endif

ZELINT_API fmi2Component deckFmi2HelpInstantiate(fmi2String instanceName, fmi2Type fmuType, fmi2String fmuGUID,
                                                 fmi2String fmuResourceLocation,
                                                 const fmi2CallbackFunctions* functions, fmi2Boolean visible,
                                                 fmi2Boolean loggingOn, fmi2String expectedGUID,
                                                 deckModelFactory modelFactory);
ZELINT_API void deckFmi2HelpFreeInstance(fmi2Component c);

ZELINT_API fmi2Status deckFmi2HelpSetDebugLogging(fmi2Component c, fmi2Boolean loggingOn, size_t nCategories,
                                                  const fmi2String categories[]);
ZELINT_API fmi2Status deckFmi2HelpSetupExperiment(fmi2Component c, fmi2Boolean toleranceDefined, fmi2Real tolerance,
                                                  fmi2Real startTime, fmi2Boolean stopTimeDefined,
                                                  fmi2Real stopTime);
ZELINT_API fmi2Status deckFmi2HelpEnterInitializationMode(fmi2Component c);
ZELINT_API fmi2Status deckFmi2HelpExitInitializationMode(fmi2Component c);
ZELINT_API fmi2Status deckFmi2HelpTerminate(fmi2Component c);
ZELINT_API fmi2Status deckFmi2HelpReset(fmi2Component c);
ZELINT_API fmi2Status deckFmi2HelpGetReal(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                          fmi2Real value[]);
ZELINT_API fmi2Status deckFmi2HelpGetInteger(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                             fmi2Integer value[]);
ZELINT_API fmi2Status deckFmi2HelpGetBoolean(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                             fmi2Boolean value[]);
ZELINT_API fmi2Status deckFmi2HelpGetString(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                            fmi2String value[]);
ZELINT_API fmi2Status deckFmi2HelpSetReal(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                          const fmi2Real value[]);
ZELINT_API fmi2Status deckFmi2HelpSetInteger(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                             const fmi2Integer value[]);
ZELINT_API fmi2Status deckFmi2HelpSetBoolean(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                             const fmi2Boolean value[]);
ZELINT_API fmi2Status deckFmi2HelpSetString(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                            const fmi2String value[]);
ZELINT_API fmi2Status deckFmi2HelpGetFMUstate(fmi2Component c, fmi2FMUstate* FMUstate);
ZELINT_API fmi2Status deckFmi2HelpSetFMUstate(fmi2Component c, fmi2FMUstate FMUstate);
ZELINT_API fmi2Status deckFmi2HelpFreeFMUstate(fmi2Component c, fmi2FMUstate* FMUstate);
ZELINT_API fmi2Status deckFmi2HelpSerializedFMUstateSize(fmi2Component c, fmi2FMUstate FMUstate, size_t* size);
ZELINT_API fmi2Status deckFmi2HelpSerializeFMUstate(fmi2Component c, fmi2FMUstate FMUstate,
                                                    fmi2Byte serializedState[], size_t size);
ZELINT_API fmi2Status deckFmi2HelpDeSerializeFMUstate(fmi2Component c, const fmi2Byte serializedState[], size_t size,
                                                      fmi2FMUstate* FMUstate);
ZELINT_API fmi2Status deckFmi2HelpGetDirectionalDerivative(fmi2Component c, const fmi2ValueReference vUnknown_ref[],
                                                           size_t nUnknown, const fmi2ValueReference vKnown_ref[],
                                                           size_t nKnown, const fmi2Real dvKnown[],
                                                           fmi2Real dvUnknown[]);
ZELINT_API fmi2Status deckFmi2HelpSetRealInputDerivatives(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                                          const fmi2Integer order[], const fmi2Real value[]);
ZELINT_API fmi2Status deckFmi2HelpGetRealOutputDerivatives(fmi2Component c, const fmi2ValueReference vr[],
                                                           size_t nvr, const fmi2Integer order[], fmi2Real value[]);
ZELINT_API fmi2Status deckFmi2HelpDoStep(fmi2Component c, fmi2Real currentCommunicationPoint,
                                         fmi2Real communicationStepSize, fmi2Boolean noSetFMUStatePriorToCurrentPoint);
ZELINT_API fmi2Status deckFmi2HelpCancelStep(fmi2Component c);
ZELINT_API fmi2Status deckFmi2HelpGetStatus(fmi2Component c, const fmi2StatusKind s, fmi2Status* value);
ZELINT_API fmi2Status deckFmi2HelpGetRealStatus(fmi2Component c, const fmi2StatusKind s, fmi2Real* value);
ZELINT_API fmi2Status deckFmi2HelpGetIntegerStatus(fmi2Component c, const fmi2StatusKind s, fmi2Integer* value);
ZELINT_API fmi2Status deckFmi2HelpGetBooleanStatus(fmi2Component c, const fmi2StatusKind s, fmi2Boolean* value);
ZELINT_API fmi2Status deckFmi2HelpGetStringStatus(fmi2Component c, const fmi2StatusKind s, fmi2String* value);
ZELINT_API fmi2Status deckFmi2HelpEnterEventMode(fmi2Component c);
ZELINT_API fmi2Status deckFmi2HelpNewDiscreteStates(fmi2Component c, fmi2EventInfo* eventInfo);
ZELINT_API fmi2Status deckFmi2HelpEnterContinuousTimeMode(fmi2Component c);
ZELINT_API fmi2Status deckFmi2HelpCompletedIntegratorStep(fmi2Component c, fmi2Boolean noSetFMUStatePriorToCurrentPoint,
                                                          fmi2Boolean* enterEventMode,
                                                          fmi2Boolean* terminateSimulation);
ZELINT_API fmi2Status deckFmi2HelpSetTime(fmi2Component c, fmi2Real time);
ZELINT_API fmi2Status deckFmi2HelpSetContinuousStates(fmi2Component c, const fmi2Real x[], size_t nx);
ZELINT_API fmi2Status deckFmi2HelpGetDerivatives(fmi2Component c, fmi2Real derivatives[], size_t nx);
ZELINT_API fmi2Status deckFmi2HelpGetEventIndicators(fmi2Component c, fmi2Real eventIndicators[], size_t ni);
ZELINT_API fmi2Status deckFmi2HelpGetContinuousStates(fmi2Component c, fmi2Real x[], size_t nx);
ZELINT_API fmi2Status deckFmi2HelpGetNominalsOfContinuousStates(fmi2Component c, fmi2Real x_nominal[], size_t nx);

#ifdef __cplusplus
}
#endif

#endif
