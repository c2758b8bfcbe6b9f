// The exports every deck library has beside the runtime's (tesk_deck.h): the model factory that
// the runtime's deck entry points are given, the host initialisation over it, the release of
// the models it keeps, and the FMI 2.0 functions (the deck as an FMU).
#include <vector>

// The FMI 2.0 functions are this library's exports.
#define ZELINT_FMI2_EXPORT __attribute__((visibility("default")))
#include "deck/ZELINT_deckFmi2.h"
// The deck's generated header (for its FMU GUID), named by the build.
#include TESK_DECK_IDS

#include "core/TKI_manager.h"
#include "deck/INTEG_deck.h"
#include "deck/INTEG_deckAS4191Tables.h"
#include "deck/ZELINT_deckAPI.h"
#include "tesk_deck.h"
#include "tesk_model.h"

namespace {

// The models of the host and batch paths, which their callers never delete.
std::vector<INTEG_simula*>& keptModels()
{
    // The vector is built on first use, so no initialisation order between source files matters.
    // It holds plain pointers: its own destruction frees none of the models, which go only through
    // deleteModel.
    static std::vector<INTEG_simula*> models;
    return models;
}

// A borrowed pointer, not an owner: the factory sets it once a model is prepared, and deleteModel
// clears it when that same model goes.
INTEG_simula* s_lastModel = nullptr;

// The texts the library answers itself.
const char* const kFmiTypesPlatform = "default";
// Both texts have static storage, so the pointers given to a caller stay valid while the library
// is loaded and must not be freed.
const char* const kFmiVersion = "2.0";

// The model and, when it created it, its manager (a model deletes neither).
void deleteModel(INTEG_simula* model)
{
    // Read the manager out first: ownsManager and m_manager are members of the model and are gone
    // after its deletion. A manager that the model only uses gives null here.
    TKI_manager* manager = model->ownsManager ? model->m_manager : nullptr;
    // Only the last model's own deletion clears the pointer; deleting an older model leaves it as
    // it is.
    if (s_lastModel == model) s_lastModel = nullptr;
    // The model goes before its manager, so its destructor never runs with a manager that has
    // already been freed. Deleting a null manager does nothing, so a model with a shared manager
    // needs no separate branch.
    delete model;
    delete manager;
}

}  // namespace

INTEG_simula* teskLastModel()
{
    // There is no fall-back to an earlier model: when A and then B were made, deleting B gives
    // null here, not A, while deleting A still gives B.
    return s_lastModel;
}

extern "C" {

// The address by which the runtime finds the folder of this library ("deck.dat" beside it).
static void tesk_anchor(void) {}

// Works in three steps: construct the model, prepare it, and only then record it. A failure in
// either of the first two gives null and leaves neither keptModels nor s_lastModel changed.
void* tesk_model_factory(bool ownManager, bool deck, const char* name, const char* installDir, bool load,
                         int mode)
{
    INTEG_simula* model = nullptr;
    // A construction failure becomes a null result, because this function has C linkage and its
    // callers test a pointer. Nothing needs deleting in the handler, as model has not been
    // assigned yet.
    try {
        model = teskNewModel(ownManager, deck, name, installDir);
    } catch (...) {
        return nullptr;
    }
    // The result can be another object than the model, depending on mode, so both pointers are
    // held: made for the caller, model for the bookkeeping and the deletion. The anchor must be a
    // function of this library, since its address is what identifies the library's folder.
    void* made = model->createThinModel(load, mode, &tesk_anchor);
    if (made == nullptr) {
        // The model has not been recorded anywhere yet, so deleting it here leaves no dangling
        // entry behind.
        deleteModel(model);
        return nullptr;
    }
    // A null name is the only mark of a model that stays with the library. Recording a named model
    // here too would have it deleted twice, once by its owner and once by the release.
    if (name == nullptr) keptModels().push_back(model);
    s_lastModel = model;
    return made;
}

int deckInitARP4868(void)
{
    // The deck's own entry: a deck it made is kept (managed), so a later initialisation is
    // refused instead of replacing it.
    deckManagedFlag = true;
    // The flag is set before this call so that it already holds while the initialisation runs. The
    // runtime gets the factory as a function pointer and makes the model through it.
    return deck_API_SAEARP4868_c4868initProg(&tesk_model_factory, 0, 0);
}

int deckInitAS4191(void)
{
    // Set ahead of the call for the same reason as in deckInitARP4868; the two entries differ only
    // in the runtime function they start.
    deckManagedFlag = true;
    return deck_API_SAEAS4191_cInitializeProgramOnlyFortran(&tesk_model_factory);
}

void tesk_fixture_release_models(void)
{
    std::vector<INTEG_simula*> models;
    // The swap empties the kept list before the first deletion. A second call therefore finds
    // nothing to delete, and models made afterwards start a new list.
    models.swap(keptModels());
    // The models go in the order they were made; if the last made model is among them, deleteModel
    // also resets teskLastModel to null.
    for (INTEG_simula* model : models) deleteModel(model);
}


// --- the deck as an FMU: the two fixed texts, instantiation with this deck's GUID and factory, and
// every other function forwarded to the runtime -------------------------------------------------

const char* fmi2GetTypesPlatform(void)
{
    return kFmiTypesPlatform;
}

const char* fmi2GetVersion(void)
{
    return kFmiVersion;
}

fmi2Component fmi2Instantiate(fmi2String instanceName, fmi2Type fmuType, fmi2String fmuGUID,
                              fmi2String fmuResourceLocation, const fmi2CallbackFunctions* functions,
                              fmi2Boolean visible, fmi2Boolean loggingOn)
{
    // Two GUIDs go to the runtime: the one the caller passes and the one generated for this deck.
    // With the factory they are what ties the shared source to one deck; the namespace is chosen
    // at build time.
    return deckFmi2HelpInstantiate(instanceName, fmuType, fmuGUID, fmuResourceLocation, functions, visible, loggingOn,
                                   TESK_DECK_NAMESPACE::kFmiGuid, &tesk_model_factory);
}

// The component is the handle that fmi2Instantiate returned, and it must not be used after this
// call. There is no status to return, so a caller learns nothing about the outcome here.
void fmi2FreeInstance(fmi2Component c)
{
    deckFmi2HelpFreeInstance(c);
}

fmi2Status fmi2SetDebugLogging(fmi2Component c, fmi2Boolean loggingOn, size_t nCategories, const fmi2String categories[])
{
    return deckFmi2HelpSetDebugLogging(c, loggingOn, nCategories, categories);
}

fmi2Status fmi2SetupExperiment(fmi2Component c, fmi2Boolean toleranceDefined, fmi2Real tolerance, fmi2Real startTime, fmi2Boolean stopTimeDefined, fmi2Real stopTime)
{
    return deckFmi2HelpSetupExperiment(c, toleranceDefined, tolerance, startTime, stopTimeDefined, stopTime);
}

fmi2Status fmi2EnterInitializationMode(fmi2Component c)
{
    return deckFmi2HelpEnterInitializationMode(c);
}

fmi2Status fmi2ExitInitializationMode(fmi2Component c)
{
    return deckFmi2HelpExitInitializationMode(c);
}

fmi2Status fmi2Terminate(fmi2Component c)
{
    return deckFmi2HelpTerminate(c);
}

fmi2Status fmi2Reset(fmi2Component c)
{
    return deckFmi2HelpReset(c);
}

// In the get and set functions vr and value are parallel arrays of nvr entries: value[i] belongs
// to the variable with reference vr[i].
fmi2Status fmi2GetReal(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2Real value[])
{
    return deckFmi2HelpGetReal(c, vr, nvr, value);
}

fmi2Status fmi2GetInteger(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2Integer value[])
{
    return deckFmi2HelpGetInteger(c, vr, nvr, value);
}

fmi2Status fmi2GetBoolean(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2Boolean value[])
{
    return deckFmi2HelpGetBoolean(c, vr, nvr, value);
}

// The entries written are pointers, not characters, so a caller that needs a text for longer
// should copy it.
fmi2Status fmi2GetString(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2String value[])
{
    return deckFmi2HelpGetString(c, vr, nvr, value);
}

fmi2Status fmi2SetReal(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2Real value[])
{
    return deckFmi2HelpSetReal(c, vr, nvr, value);
}

fmi2Status fmi2SetInteger(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2Integer value[])
{
    return deckFmi2HelpSetInteger(c, vr, nvr, value);
}

fmi2Status fmi2SetBoolean(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2Boolean value[])
{
    return deckFmi2HelpSetBoolean(c, vr, nvr, value);
}

fmi2Status fmi2SetString(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2String value[])
{
    return deckFmi2HelpSetString(c, vr, nvr, value);
}

// The state handle is passed by address because the runtime may write it, whereas fmi2SetFMUstate
// takes it by value and only reads it.
fmi2Status fmi2GetFMUstate(fmi2Component c, fmi2FMUstate* FMUstate)
{
    return deckFmi2HelpGetFMUstate(c, FMUstate);
}

fmi2Status fmi2SetFMUstate(fmi2Component c, fmi2FMUstate FMUstate)
{
    return deckFmi2HelpSetFMUstate(c, FMUstate);
}

fmi2Status fmi2FreeFMUstate(fmi2Component c, fmi2FMUstate* FMUstate)
{
    return deckFmi2HelpFreeFMUstate(c, FMUstate);
}

fmi2Status fmi2SerializedFMUstateSize(fmi2Component c, fmi2FMUstate FMUstate, size_t* size)
{
    return deckFmi2HelpSerializedFMUstateSize(c, FMUstate, size);
}

// The caller first asks fmi2SerializedFMUstateSize for the size, provides a buffer of that many
// bytes and passes the same size here.
fmi2Status fmi2SerializeFMUstate(fmi2Component c, fmi2FMUstate FMUstate, fmi2Byte serializedState[], size_t size)
{
    return deckFmi2HelpSerializeFMUstate(c, FMUstate, serializedState, size);
}

fmi2Status fmi2DeSerializeFMUstate(fmi2Component c, const fmi2Byte serializedState[], size_t size, fmi2FMUstate* FMUstate)
{
    return deckFmi2HelpDeSerializeFMUstate(c, serializedState, size, FMUstate);
}

// The arrays go in pairs: dvKnown has nKnown entries matching vKnown_ref, and dvUnknown receives
// nUnknown entries matching vUnknown_ref.
fmi2Status fmi2GetDirectionalDerivative(fmi2Component c, const fmi2ValueReference vUnknown_ref[], size_t nUnknown, const fmi2ValueReference vKnown_ref[], size_t nKnown, const fmi2Real dvKnown[], fmi2Real dvUnknown[])
{
    return deckFmi2HelpGetDirectionalDerivative(c, vUnknown_ref, nUnknown, vKnown_ref, nKnown, dvKnown, dvUnknown);
}

fmi2Status fmi2SetRealInputDerivatives(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2Integer order[], const fmi2Real value[])
{
    return deckFmi2HelpSetRealInputDerivatives(c, vr, nvr, order, value);
}

fmi2Status fmi2GetRealOutputDerivatives(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2Integer order[], fmi2Real value[])
{
    return deckFmi2HelpGetRealOutputDerivatives(c, vr, nvr, order, value);
}

fmi2Status fmi2DoStep(fmi2Component c, fmi2Real currentCommunicationPoint, fmi2Real communicationStepSize, fmi2Boolean noSetFMUStatePriorToCurrentPoint)
{
    return deckFmi2HelpDoStep(c, currentCommunicationPoint, communicationStepSize, noSetFMUStatePriorToCurrentPoint);
}

fmi2Status fmi2CancelStep(fmi2Component c)
{
    return deckFmi2HelpCancelStep(c);
}

fmi2Status fmi2GetStatus(fmi2Component c, const fmi2StatusKind s, fmi2Status* value)
{
    return deckFmi2HelpGetStatus(c, s, value);
}

fmi2Status fmi2GetRealStatus(fmi2Component c, const fmi2StatusKind s, fmi2Real* value)
{
    return deckFmi2HelpGetRealStatus(c, s, value);
}

fmi2Status fmi2GetIntegerStatus(fmi2Component c, const fmi2StatusKind s, fmi2Integer* value)
{
    return deckFmi2HelpGetIntegerStatus(c, s, value);
}

fmi2Status fmi2GetBooleanStatus(fmi2Component c, const fmi2StatusKind s, fmi2Boolean* value)
{
    return deckFmi2HelpGetBooleanStatus(c, s, value);
}

fmi2Status fmi2GetStringStatus(fmi2Component c, const fmi2StatusKind s, fmi2String* value)
{
    return deckFmi2HelpGetStringStatus(c, s, value);
}

// From here to the end come the functions of FMI model exchange, where the host integrates;
// fmi2DoStep and its neighbours above belong to co-simulation. Both sets are exported, and the
// fmuType given at instantiation tells which one the host will use.
fmi2Status fmi2EnterEventMode(fmi2Component c)
{
    return deckFmi2HelpEnterEventMode(c);
}

fmi2Status fmi2NewDiscreteStates(fmi2Component c, fmi2EventInfo* eventInfo)
{
    return deckFmi2HelpNewDiscreteStates(c, eventInfo);
}

fmi2Status fmi2EnterContinuousTimeMode(fmi2Component c)
{
    return deckFmi2HelpEnterContinuousTimeMode(c);
}

fmi2Status fmi2CompletedIntegratorStep(fmi2Component c, fmi2Boolean noSetFMUStatePriorToCurrentPoint, fmi2Boolean* enterEventMode, fmi2Boolean* terminateSimulation)
{
    return deckFmi2HelpCompletedIntegratorStep(c, noSetFMUStatePriorToCurrentPoint, enterEventMode, terminateSimulation);
}

fmi2Status fmi2SetTime(fmi2Component c, fmi2Real time)
{
    return deckFmi2HelpSetTime(c, time);
}

// The caller's nx goes through unchanged here and in the other array functions below; this layer
// keeps no state count of its own.
fmi2Status fmi2SetContinuousStates(fmi2Component c, const fmi2Real x[], size_t nx)
{
    return deckFmi2HelpSetContinuousStates(c, x, nx);
}

fmi2Status fmi2GetDerivatives(fmi2Component c, fmi2Real derivatives[], size_t nx)
{
    return deckFmi2HelpGetDerivatives(c, derivatives, nx);
}

fmi2Status fmi2GetEventIndicators(fmi2Component c, fmi2Real eventIndicators[], size_t ni)
{
    return deckFmi2HelpGetEventIndicators(c, eventIndicators, ni);
}

fmi2Status fmi2GetContinuousStates(fmi2Component c, fmi2Real x[], size_t nx)
{
    return deckFmi2HelpGetContinuousStates(c, x, nx);
}

fmi2Status fmi2GetNominalsOfContinuousStates(fmi2Component c, fmi2Real x_nominal[], size_t nx)
{
    return deckFmi2HelpGetNominalsOfContinuousStates(c, x_nominal, nx);
}

}  // extern "C"
