// The runtime's FMI 2.0 exports: instantiation and freeing of the instance, and every other call
// forwarded to the instance's operation of the same name behind a guard against a missing
// instance and against exceptions.
#include <cstring>
#include <new>

#include "deck/INTEG_SlimSimulaHelper.h"
#include "deck/INTEG_fmiTexts.h"
#include "deck/ZELINT_deckFmi2.h"

namespace {

// The operation on the instance; fmi2Fatal without an instance or when the operation throws.
template <typename Operation>
fmi2Status forward(fmi2Component c, Operation operation)
{
    // A null handle has no object to bind the reference to, so it is answered here, before the
    // cast.
    if (c == nullptr) return fmi2Fatal;
    try {
        // The handle is an untyped pointer made from an INTEG_SlimSimulaHelper pointer by
        // deckFmi2HelpInstantiate, so the cast back must name exactly that type.
        return operation(*static_cast<INTEG_SlimSimulaHelper*>(c));
    } catch (...) {
        // No exception may cross the C interface, whose caller need not be C++. Whatever was
        // thrown is dropped and only the status tells of it.
        return fmi2Fatal;
    }
}

// Empty, or nothing but blanks.
bool isBlankName(fmi2String name)
{
    // Null counts as blank, and is tested first because the loop below dereferences the pointer.
    if (name == nullptr) return true;
    while (*name == ' ') ++name;
    // Two blanks run on to the terminator and give true; " a" stops at the letter and gives false.
    // Only the space is skipped, so a lone tab counts as a name.
    return *name == '\0';
}

}  // namespace

extern "C" {

// The checks run in a fixed order: callbacks, name, GUID, factory, live instance. Each later one
// relies on the earlier ones, since a refusal is logged through the checked logger and, after the
// name check, under the given name. The unnamed parameters, the resource location and the visible
// flag, are ignored.
fmi2Component deckFmi2HelpInstantiate(fmi2String instanceName, fmi2Type fmuType, fmi2String fmuGUID, fmi2String,
                                      const fmi2CallbackFunctions* functions, fmi2Boolean, fmi2Boolean loggingOn,
                                      fmi2String expectedGUID, deckModelFactory modelFactory)
{
    // Without a logger there is no way to report a refusal, so this one is silent.
    if (functions == nullptr || functions->logger == nullptr) return nullptr;
    // Handed back untouched as the first argument of every logger call, as the host expects.
    const fmi2ComponentEnvironment environment = functions->componentEnvironment;
    if (isBlankName(instanceName)) {
        // The given name may be null or blank here, so a fixed text stands in its place.
        functions->logger(environment, fmitext::kUnknownInstance, fmi2Error, fmitext::kError, fmitext::kInvalidName);
        return nullptr;
    }
    // A null on either side counts as a mismatch and keeps strcmp from reading it. The comparison
    // is exact, so a difference in letter case or in braces refuses the instance.
    if (fmuGUID == nullptr || expectedGUID == nullptr || std::strcmp(fmuGUID, expectedGUID) != 0) {
        // The two GUIDs are variadic arguments of the message; a null one is replaced by empty
        // text because a printf-style logger need not accept null.
        functions->logger(environment, instanceName, fmi2Error, fmitext::kError, fmitext::kWrongGuid,
                          fmuGUID != nullptr ? fmuGUID : "", expectedGUID != nullptr ? expectedGUID : "");
        return nullptr;
    }
    // Checked before the construction, so that a missing factory is logged instead of reaching the
    // constructor.
    if (modelFactory == nullptr) {
        functions->logger(environment, instanceName, fmi2Error, fmitext::kError, fmitext::kUnableToCreate);
        return nullptr;
    }
    // A second instance would take the process deck from under the first one.
    if (INTEG_SlimSimulaHelper::liveInstance != nullptr) {
        // The message also gets the name of the instance already living, so the host can tell
        // which one has to be freed first.
        functions->logger(environment, instanceName, fmi2Error, fmitext::kError, fmitext::kSecondInstance,
                          INTEG_SlimSimulaHelper::liveInstance->instanceName.c_str());
        return nullptr;
    }
    // Running out of memory or a throwing constructor ends as a null handle without a logger
    // message; the language releases the storage when the constructor throws.
    try {
        // Only the exact value fmi2True switches logging on; another nonzero number counts as off.
        // The FMU type is passed on unchecked. The caller owns the object until
        // deckFmi2HelpFreeInstance.
        return new INTEG_SlimSimulaHelper(modelFactory, functions, loggingOn == fmi2True, instanceName, fmuType,
                                          expectedGUID);
    } catch (...) {
        return nullptr;
    }
}

void deckFmi2HelpFreeInstance(fmi2Component c)
{
    // Deleting null does nothing, so no guard is needed. The handle is dead afterwards, and since
    // forward recognises only null, the caller must drop it.
    delete static_cast<INTEG_SlimSimulaHelper*>(c);
}

fmi2Status deckFmi2HelpSetDebugLogging(fmi2Component c, fmi2Boolean loggingOn, size_t nCategories, const fmi2String categories[])
{
    // Capturing by reference is sound here and in the calls below, because forward runs the lambda
    // before it returns and keeps no copy.
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2SetDebugLogging(loggingOn, nCategories, categories); });
}

fmi2Status deckFmi2HelpSetupExperiment(fmi2Component c, fmi2Boolean toleranceDefined, fmi2Real tolerance, fmi2Real startTime, fmi2Boolean stopTimeDefined, fmi2Real stopTime)
{
    // Both flags travel with their values: the tolerance and the stop time carry meaning only when
    // their flag is set, and this layer doesn't look at either.
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2SetupExperiment(toleranceDefined, tolerance, startTime, stopTimeDefined, stopTime); });
}

fmi2Status deckFmi2HelpEnterInitializationMode(fmi2Component c)
{
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2EnterInitializationMode(); });
}

fmi2Status deckFmi2HelpExitInitializationMode(fmi2Component c)
{
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2ExitInitializationMode(); });
}

fmi2Status deckFmi2HelpTerminate(fmi2Component c)
{
    // Ends the simulation but not the object: the handle stays valid and must still be freed.
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2Terminate(); });
}

fmi2Status deckFmi2HelpReset(fmi2Component c)
{
    // The instance is kept and the host goes on with the same handle; nothing is constructed anew
    // here.
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2Reset(); });
}

fmi2Status deckFmi2HelpGetReal(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2Real value[])
{
    // The arrays run in parallel, value[i] belonging to vr[i], and both must hold nvr entries.
    // Neither pointers nor count are checked in this layer, which holds for the other getters and
    // setters too.
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2GetReal(vr, nvr, value); });
}

fmi2Status deckFmi2HelpGetInteger(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2Integer value[])
{
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2GetInteger(vr, nvr, value); });
}

fmi2Status deckFmi2HelpGetBoolean(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2Boolean value[])
{
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2GetBoolean(vr, nvr, value); });
}

fmi2Status deckFmi2HelpGetString(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2String value[])
{
    // Only pointers are handed out, so under FMI the host copies the texts it wants to keep before
    // its next call.
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2GetString(vr, nvr, value); });
}

fmi2Status deckFmi2HelpSetReal(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2Real value[])
{
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2SetReal(vr, nvr, value); });
}

fmi2Status deckFmi2HelpSetInteger(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2Integer value[])
{
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2SetInteger(vr, nvr, value); });
}

fmi2Status deckFmi2HelpSetBoolean(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2Boolean value[])
{
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2SetBoolean(vr, nvr, value); });
}

fmi2Status deckFmi2HelpSetString(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2String value[])
{
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2SetString(vr, nvr, value); });
}

fmi2Status deckFmi2HelpGetFMUstate(fmi2Component c, fmi2FMUstate* FMUstate)
{
    // The state goes by pointer so that the operation can write the handle;
    // deckFmi2HelpSetFMUstate takes it by value, since it only has to read it.
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2GetFMUstate(FMUstate); });
}

fmi2Status deckFmi2HelpSetFMUstate(fmi2Component c, fmi2FMUstate FMUstate)
{
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2SetFMUstate(FMUstate); });
}

fmi2Status deckFmi2HelpFreeFMUstate(fmi2Component c, fmi2FMUstate* FMUstate)
{
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2FreeFMUstate(FMUstate); });
}

fmi2Status deckFmi2HelpSerializedFMUstateSize(fmi2Component c, fmi2FMUstate FMUstate, size_t* size)
{
    // Has to come before deckFmi2HelpSerializeFMUstate, as the host allocates the buffer from this
    // size.
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2SerializedFMUstateSize(FMUstate, size); });
}

fmi2Status deckFmi2HelpSerializeFMUstate(fmi2Component c, fmi2FMUstate FMUstate, fmi2Byte serializedState[], size_t size)
{
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2SerializeFMUstate(FMUstate, serializedState, size); });
}

fmi2Status deckFmi2HelpDeSerializeFMUstate(fmi2Component c, const fmi2Byte serializedState[], size_t size, fmi2FMUstate* FMUstate)
{
    // Rebuilds a state handle from the bytes; making it the current state is a separate call,
    // deckFmi2HelpSetFMUstate.
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2DeSerializeFMUstate(serializedState, size, FMUstate); });
}

fmi2Status deckFmi2HelpGetDirectionalDerivative(fmi2Component c, const fmi2ValueReference vUnknown_ref[], size_t nUnknown, const fmi2ValueReference vKnown_ref[], size_t nKnown, const fmi2Real dvKnown[], fmi2Real dvUnknown[])
{
    // The two counts size different arrays: dvKnown has nKnown entries, while dvUnknown, which
    // receives the result, needs room for nUnknown.
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2GetDirectionalDerivative(vUnknown_ref, nUnknown, vKnown_ref, nKnown, dvKnown, dvUnknown); });
}

fmi2Status deckFmi2HelpSetRealInputDerivatives(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2Integer order[], const fmi2Real value[])
{
    // Three parallel arrays of nvr entries: order[i] says which derivative of the input vr[i] the
    // number value[i] is.
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2SetRealInputDerivatives(vr, nvr, order, value); });
}

fmi2Status deckFmi2HelpGetRealOutputDerivatives(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2Integer order[], fmi2Real value[])
{
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2GetRealOutputDerivatives(vr, nvr, order, value); });
}

fmi2Status deckFmi2HelpDoStep(fmi2Component c, fmi2Real currentCommunicationPoint, fmi2Real communicationStepSize, fmi2Boolean noSetFMUStatePriorToCurrentPoint)
{
    // The step runs from the given point over the given size, so a point of 0.5 and a size of 0.1
    // aim at 0.6. An exception thrown during the step reaches the host as fmi2Fatal, not as a step
    // to be retried.
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2DoStep(currentCommunicationPoint, communicationStepSize, noSetFMUStatePriorToCurrentPoint); });
}

fmi2Status deckFmi2HelpCancelStep(fmi2Component c)
{
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2CancelStep(); });
}

fmi2Status deckFmi2HelpGetStatus(fmi2Component c, const fmi2StatusKind s, fmi2Status* value)
{
    // Two statuses are in play: the one returned tells whether the query worked, the one asked for
    // arrives in value. Without an instance, value isn't written.
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2GetStatus(s, value); });
}

fmi2Status deckFmi2HelpGetRealStatus(fmi2Component c, const fmi2StatusKind s, fmi2Real* value)
{
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2GetRealStatus(s, value); });
}

fmi2Status deckFmi2HelpGetIntegerStatus(fmi2Component c, const fmi2StatusKind s, fmi2Integer* value)
{
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2GetIntegerStatus(s, value); });
}

fmi2Status deckFmi2HelpGetBooleanStatus(fmi2Component c, const fmi2StatusKind s, fmi2Boolean* value)
{
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2GetBooleanStatus(s, value); });
}

fmi2Status deckFmi2HelpGetStringStatus(fmi2Component c, const fmi2StatusKind s, fmi2String* value)
{
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2GetStringStatus(s, value); });
}

fmi2Status deckFmi2HelpEnterEventMode(fmi2Component c)
{
    // From here on come the calls of model exchange. No check against the FMU type given at
    // instantiation is made here; the instance gets them whatever it was.
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2EnterEventMode(); });
}

fmi2Status deckFmi2HelpNewDiscreteStates(fmi2Component c, fmi2EventInfo* eventInfo)
{
    // The result is in eventInfo, which stays as the host left it when there is no instance; the
    // status has to be looked at first.
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2NewDiscreteStates(eventInfo); });
}

fmi2Status deckFmi2HelpEnterContinuousTimeMode(fmi2Component c)
{
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2EnterContinuousTimeMode(); });
}

fmi2Status deckFmi2HelpCompletedIntegratorStep(fmi2Component c, fmi2Boolean noSetFMUStatePriorToCurrentPoint, fmi2Boolean* enterEventMode, fmi2Boolean* terminateSimulation)
{
    // Two answers besides the status: whether the host must enter event mode, and whether it must
    // end the simulation.
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2CompletedIntegratorStep(noSetFMUStatePriorToCurrentPoint, enterEventMode, terminateSimulation); });
}

fmi2Status deckFmi2HelpSetTime(fmi2Component c, fmi2Real time)
{
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2SetTime(time); });
}

fmi2Status deckFmi2HelpSetContinuousStates(fmi2Component c, const fmi2Real x[], size_t nx)
{
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2SetContinuousStates(x, nx); });
}

fmi2Status deckFmi2HelpGetDerivatives(fmi2Component c, fmi2Real derivatives[], size_t nx)
{
    // The length nx comes from the host and is passed on unverified, as in the other calls on
    // state vectors.
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2GetDerivatives(derivatives, nx); });
}

fmi2Status deckFmi2HelpGetEventIndicators(fmi2Component c, fmi2Real eventIndicators[], size_t ni)
{
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2GetEventIndicators(eventIndicators, ni); });
}

fmi2Status deckFmi2HelpGetContinuousStates(fmi2Component c, fmi2Real x[], size_t nx)
{
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2GetContinuousStates(x, nx); });
}

fmi2Status deckFmi2HelpGetNominalsOfContinuousStates(fmi2Component c, fmi2Real x_nominal[], size_t nx)
{
    return forward(c, [&](INTEG_SlimSimulaHelper& instance) { return instance.fmi2GetNominalsOfContinuousStates(x_nominal, nx); });
}

}  // extern "C"
