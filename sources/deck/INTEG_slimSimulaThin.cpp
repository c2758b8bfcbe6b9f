// The thin-model operations of INTEG_SlimSimulaHelper: each forwards to the model, a deck model's
// variable access filtered by the deck's own records, and none lets an exception out.
#include <stdexcept>

#include "core/INTEG_variable.h"
#include "deck/INTEG_SlimSimulaHelper.h"
#include "deck/INTEG_deck.h"
#include "deck/INTEG_deckARP4868.h"
#include "deck/INTEG_fmiTexts.h"
#include "deckfiles/TKI_deckConfig.h"
#include "deckfiles/TKI_deckVar.h"
#include "kernel/INTEG_startUp.h"
#include "kernel/INTEG_statistics.h"
#include "solver/INTEG_solver.h"

namespace {

// The run mode given to deck models, by the constructor and again by mainLoop. A plain model gets
// -1 in mainLoop instead.
const int kThinRunMode = 4;
// The one code that opens a variable. The filter and getVariableProperties both compare with it,
// so 2, 0 or another code closes that direction.
const int kPublic = 1;
// Report numbers handed to runErrReport when a deck model is asked to save or restore its state.
// The operation itself is then not attempted.
const int kDeckNotAvailableSave = 289;
const int kDeckNotAvailableRestore = 290;

// The operation's result, or `failure` when it throws.
template <typename Result, typename Work>
Result guarded(Result failure, Work work)
{
    // Result is deduced from the failure argument alone, so guarded(0.0, ...) returns double
    // whatever the lambda yields. The handler turns C++ exceptions into that value. Using a null
    // pointer is not an exception, so null tests belong in the work or ahead of it.
    try {
        return work();
    } catch (...) {
        return failure;
    }
}

// The operation run, whatever it throws.
template <typename Work>
void guardedVoid(Work work)
{
    // The exception is dropped without a trace, so an operation built on this cannot tell its
    // caller that it failed.
    try {
        work();
    } catch (...) {
    }
}

// The deck's record of a variable, by its position (from 1) or by its name; null without a deck.
const TKI_deckVar* deckRecord(INTEG_deck* deck, int index)
{
    return deck != nullptr ? deck->deckFindVarByIndex(index) : nullptr;
}

const TKI_deckVar* deckRecord(INTEG_deck* deck, const std::string& name)
{
    return deck != nullptr ? deck->deckFindVarByName(name) : nullptr;
}

// A record that is PUBLIC in one direction (deckInCode to write, deckOutCode to read).
bool isPublic(const TKI_deckVar* record, int TKI_deckVar::*direction)
{
    // The member pointer chooses the field, so one test serves both directions. A null record
    // counts as not public, which makes an unknown variable or an absent deck a refusal rather
    // than a crash.
    return record != nullptr && record->*direction == kPublic;
}

// The words getVariableProperties puts into deckOutput and deckInput. They are string literals, so
// the pointers stay valid for the whole run.
const char* visibilityWord(int code)
{
    switch (code) {
    case 1: return "PUBLIC";
    case 2: return "PRIVATE";
    default: return "NO";
    }
}

}  // namespace

INTEG_SlimSimulaHelper::INTEG_SlimSimulaHelper(INTEG_simula* thinModel) : fmiState(FMI_THIN)
{
    // The constructor does throw: a null model leaves no helper behind, so code after construction
    // can count on the model being set.
    if (thinModel == nullptr) throw std::logic_error(fmitext::kInvalidModel);
    model = thinModel;
    // A plain model gets no INTEG_deck and keeps its run mode. The filter tests this same flag and
    // lets its variables through.
    if (!model->deck) return;
    // The run mode goes on the main model when there is one, otherwise on the given model. It is
    // set before the INTEG_deck is built and initialised.
    INTEG_topClass* main = model->mainModel() != nullptr ? model->mainModel() : model;
    main->runMode = kThinRunMode;
    // The deck's start-up result is the caller's to find out (isDeck, existsVariable).
    ownedDeck.reset(new INTEG_deck(model));
    // A second, non-owning pointer to what ownedDeck holds, valid only as long as ownedDeck keeps
    // that object. It is in place before init() runs; RESET and initSimula pass it on later.
    processDeck = ownedDeck.get();
    ownedDeck->init();
}

// --- deck filter -------------------------------------------------------------------------------

INTEG_deck* INTEG_SlimSimulaHelper::filterDeck()
{
    // The filter takes its deck from the solver, not from processDeck. Until the solver exists the
    // result is null, and a deck model then refuses reads and writes alike. The solverExists test
    // must come before getSolver.
    if (model == nullptr || !model->solverExists()) return nullptr;
    return model->getSolver()->deck;
}

bool INTEG_SlimSimulaHelper::mayWrite(const int& index)
{
    // Decided in order: no model refuses, a plain model allows without a lookup, and a deck model
    // allows only when the record's deckInCode is 1. With deckInCode 2, setValueReal returns false
    // and the model's setter is not called.
    return model != nullptr && (!model->deck || isPublic(deckRecord(filterDeck(), index), &TKI_deckVar::deckInCode));
}

bool INTEG_SlimSimulaHelper::mayWrite(const std::string& name)
{
    return model != nullptr && (!model->deck || isPublic(deckRecord(filterDeck(), name), &TKI_deckVar::deckInCode));
}

bool INTEG_SlimSimulaHelper::mayRead(const int& index)
{
    // Reading depends on deckOutCode and is independent of writing. A variable with deckInCode 1
    // and deckOutCode 2 can be set, yet reading it back gives the fallback value.
    return model != nullptr && (!model->deck || isPublic(deckRecord(filterDeck(), index), &TKI_deckVar::deckOutCode));
}

bool INTEG_SlimSimulaHelper::mayRead(const std::string& name)
{
    return model != nullptr && (!model->deck || isPublic(deckRecord(filterDeck(), name), &TKI_deckVar::deckOutCode));
}

// --- statements ----------------------------------------------------------------------------------

t_statusIntegration INTEG_SlimSimulaHelper::INTEG(int& status, std::string& message)
{
    // When the model throws, only the message and the return value are set here. The status
    // argument keeps whatever it held at that moment, so callers should judge by the return value.
    try {
        return model->INTEG_SAFE(&status, &message);
    } catch (...) {
        message = fmitext::kIntegrationFailed;
        return INTEG_NOK;
    }
}

t_statusIntegration INTEG_SlimSimulaHelper::INTEG_STEP(int& status, std::string& message)
{
    try {
        return model->INTEG_STEP_SAFE(&status, &message);
    } catch (...) {
        message = fmitext::kIntegrationFailed;
        return INTEG_NOK;
    }
}

t_statusIntegration INTEG_SlimSimulaHelper::INTEG_CINT(int& status, std::string& message)
{
    try {
        return model->INTEG_CINT_SAFE(&status, &message);
    } catch (...) {
        message = fmitext::kIntegrationFailed;
        return INTEG_NOK;
    }
}

t_statusIntegration INTEG_SlimSimulaHelper::STEADY(int& status, std::string& message)
{
    // Steady runs have their own failure value, STEADY_NOK, so a caller must not test this result
    // against INTEG_NOK.
    try {
        return model->STEADY_SAFE(&status, &message);
    } catch (...) {
        message = fmitext::kSteadyFailed;
        return STEADY_NOK;
    }
}

bool INTEG_SlimSimulaHelper::runExperiment(int& status, std::string& message)
{
    try {
        return model->runExperiment_SAFE(&status, &message);
    } catch (...) {
        message = fmitext::kExperimentFailed;
        return false;
    }
}

// --- names and indices ---------------------------------------------------------------------------

int INTEG_SlimSimulaHelper::getNumberVars()
{
    // For a deck the count is the number of entries in the deck's index table, which may differ
    // from the model's own count. With 12 entries the valid positions are 1 to 12. The cast keeps
    // both returns of the lambda at one type, as its deduced return type requires.
    return guarded(0, [&] {
        if (!model->deck) return model->getNumberVars();
        return static_cast<int>(model->getSolver()->deckConfigAddress()->varsByIndex.size());
    });
}

std::string INTEG_SlimSimulaHelper::getVarName(const int& index)
{
    return guarded(std::string(), [&] {
        if (!model->deck) return model->getVarName(index);
        // The lookup counts from 0 while callers count from 1, so index 1 asks for entry 0. It
        // also fills a record, which is not used here.
        INTEG_deck* deck = filterDeck();
        std::string name;
        TKI_deckVar record;
        // Outside 1 .. count the position finds nothing and the name stays empty.
        if (deck == nullptr || !deck->deckGetVarsItemByIndex(index - 1, name, record)) return std::string();
        return name;
    });
}

int INTEG_SlimSimulaHelper::getVarIndex(const std::string& name)
{
    // The fallback -1 stands for an exception. For a name it does not know, the model's own answer
    // is passed on unchanged.
    return guarded(-1, [&] { return model->getVarIndex(name); });
}

bool INTEG_SlimSimulaHelper::existsVariable(const std::string& name)
{
    // In a deck a variable exists when it has a record, whatever its codes. A PRIVATE variable is
    // therefore reported as existing even though its value cannot be read.
    return guarded(false, [&] {
        if (!model->deck) return model->existsVariable(name);
        return deckRecord(filterDeck(), name) != nullptr;
    });
}

MDL_e_type INTEG_SlimSimulaHelper::getVarType(const std::string& name)
{
    // The existence test comes first, so a name the deck has no record of gives UNKNOWN_TYPE even
    // if the model knows it. Read permission is not needed to learn a type.
    return guarded(UNKNOWN_TYPE, [&] {
        return existsVariable(name) ? static_cast<MDL_e_type>(model->getVarType(name)) : UNKNOWN_TYPE;
    });
}

MDL_var_type INTEG_SlimSimulaHelper::getVarCategory(const std::string& name)
{
    return guarded(NO_VAR_TYPE, [&] {
        return existsVariable(name) ? static_cast<MDL_var_type>(model->getVarCategory(name)) : NO_VAR_TYPE;
    });
}

// --- values --------------------------------------------------------------------------------------

double INTEG_SlimSimulaHelper::getValueReal(const int& index)
{
    // A refused read, an exception and a stored zero all give 0.0. A caller that must tell them
    // apart can look at outputAllowed from getVariableProperties. The other getters follow the
    // same pattern with 0, false or an empty string.
    return guarded(0.0, [&] { return mayRead(index) ? model->getValueReal(index) : 0.0; });
}

double INTEG_SlimSimulaHelper::getValueReal(const std::string& name)
{
    return guarded(0.0, [&] { return mayRead(name) ? model->getValueReal(name) : 0.0; });
}

bool INTEG_SlimSimulaHelper::setValueReal(const int& index, const double& value)
{
    // The && stops at a refusal, so the model's setter is not reached. False can mean refused by
    // the deck, rejected by the model or ended by an exception; the other setters answer the same
    // way.
    return guarded(false, [&] { return mayWrite(index) && model->setValueReal(index, value); });
}

bool INTEG_SlimSimulaHelper::setValueReal(const std::string& name, const double& value)
{
    return guarded(false, [&] { return mayWrite(name) && model->setValueReal(name, value); });
}

int INTEG_SlimSimulaHelper::getValueInt(const int& index)
{
    return guarded(0, [&] { return mayRead(index) ? model->getValueInt(index) : 0; });
}

int INTEG_SlimSimulaHelper::getValueInt(const std::string& name)
{
    return guarded(0, [&] { return mayRead(name) ? model->getValueInt(name) : 0; });
}

bool INTEG_SlimSimulaHelper::setValueInt(const int& index, const int& value)
{
    return guarded(false, [&] { return mayWrite(index) && model->setValueInt(index, value); });
}

bool INTEG_SlimSimulaHelper::setValueInt(const std::string& name, const int& value)
{
    return guarded(false, [&] { return mayWrite(name) && model->setValueInt(name, value); });
}

bool INTEG_SlimSimulaHelper::getValueBool(const int& index)
{
    // By index the value is read as an integer and only its low byte decides. 256 is 0x100, its
    // low byte is 0 and the result is false, while 257 gives true.
    return guarded(false, [&] { return mayRead(index) && (model->getValueInt(index) & 0xFF) != 0; });
}

bool INTEG_SlimSimulaHelper::getValueBool(const std::string& name)
{
    return guarded(false, [&] { return mayRead(name) && model->getValueBool(name); });
}

bool INTEG_SlimSimulaHelper::setValueBool(const int& index, const bool& value)
{
    return guarded(false, [&] { return mayWrite(index) && model->setValueBool(index, value); });
}

bool INTEG_SlimSimulaHelper::setValueBool(const std::string& name, const bool& value)
{
    return guarded(false, [&] { return mayWrite(name) && model->setValueBool(name, value); });
}

std::string INTEG_SlimSimulaHelper::getValueString(const int& index)
{
    // Text by index comes from the solver's symbol access, whereas text by name comes from the
    // model.
    return guarded(std::string(), [&] {
        return mayRead(index) ? model->getSolver()->getSymbolValueStringByIndex(index) : std::string();
    });
}

std::string INTEG_SlimSimulaHelper::getValueString(const std::string& name)
{
    return guarded(std::string(), [&] { return mayRead(name) ? model->getValueString(name) : std::string(); });
}

bool INTEG_SlimSimulaHelper::setValueString(const int& index, const std::string& value)
{
    return guarded(false, [&] { return mayWrite(index) && model->setValueString(index, value); });
}

bool INTEG_SlimSimulaHelper::setValueString(const std::string& name, const std::string& value)
{
    // By name, this makes the same model call as setValueAsString. By index the two differ: this
    // one uses the model's setValueString, the other goes to the solver.
    return guarded(false, [&] { return mayWrite(name) && model->setValueAsString(name, value); });
}

std::string INTEG_SlimSimulaHelper::getValueEnum(const int& index)
{
    return guarded(std::string(), [&] { return mayRead(index) ? model->getValueEnum(index) : std::string(); });
}

std::string INTEG_SlimSimulaHelper::getValueEnum(const std::string& name)
{
    return guarded(std::string(), [&] { return mayRead(name) ? model->getValueEnum(name) : std::string(); });
}

bool INTEG_SlimSimulaHelper::setValueEnum(const int& index, const std::string& literal)
{
    return guarded(false, [&] { return mayWrite(index) && model->setValueEnum(index, literal); });
}

bool INTEG_SlimSimulaHelper::setValueEnum(const std::string& name, const std::string& literal)
{
    return guarded(false, [&] { return mayWrite(name) && model->setValueEnum(name, literal); });
}

std::string INTEG_SlimSimulaHelper::getValueAsString(const int& index)
{
    // No filter or guard is needed here, because getValueString applies both.
    return getValueString(index);
}

std::string INTEG_SlimSimulaHelper::getValueAsString(const std::string& name)
{
    return guarded(std::string(), [&] { return mayRead(name) ? model->getValueAsString(name) : std::string(); });
}

bool INTEG_SlimSimulaHelper::setValueAsString(const int& index, const std::string& text)
{
    return guarded(false, [&] {
        // The permission test also shields the solver: getSolver is not called for a refused
        // index.
        return mayWrite(index) && model->getSolver()->setSymbolValueFromStringByIndex(index, text);
    });
}

bool INTEG_SlimSimulaHelper::setValueAsString(const std::string& name, const std::string& text)
{
    return guarded(false, [&] { return mayWrite(name) && model->setValueAsString(name, text); });
}

// --- statements on the model as a whole -------------------------------------------------------------

void INTEG_SlimSimulaHelper::RESET()
{
    // A deck is reset through its own program reset, on the INTEG_deck built by the constructor,
    // and the model's RESET is then not called. The result of the deck call is not passed on.
    guardedVoid([&] {
        if (model->deck) deck_API_SAEARP4868_cResetEngProgram_internal(processDeck, 0, 0, 0);
        else model->RESET();
    });
}

void INTEG_SlimSimulaHelper::SAVE_STATE(const std::string& name, const int& format)
{
    // For a deck the name and format are ignored and report 289 is raised instead. The caller gets
    // no return value, so that report is the only sign that nothing was saved.
    guardedVoid([&] {
        if (model->deck) model->runErrReport(kDeckNotAvailableSave);
        else model->SAVE_STATE(name, format, false);
    });
}

void INTEG_SlimSimulaHelper::RESTORE_STATE(const std::string& name, const int& format, const int& point)
{
    // The counterpart of SAVE_STATE: a deck gets report 290, and its state stays as it was.
    guardedVoid([&] {
        if (model->deck) model->runErrReport(kDeckNotAvailableRestore);
        else model->RESTORE_STATE(name, format, point);
    });
}

bool INTEG_SlimSimulaHelper::FREEZE_DYNAMIC(const std::string& name)
{
    // Freezing and unfreezing count as writes, so in a deck both need deckInCode 1. A variable
    // that is only readable cannot be frozen.
    return guarded(false, [&] { return mayWrite(name) && model->FREEZE_DYNAMIC(name); });
}

bool INTEG_SlimSimulaHelper::UNFREEZE_DYNAMIC(const std::string& name)
{
    return guarded(false, [&] { return mayWrite(name) && model->UNFREEZE_DYNAMIC(name); });
}

bool INTEG_SlimSimulaHelper::useEquationForBoundaryStr(const std::string& name, const bool& use)
{
    return guarded(false, [&] { return model->useEquationForBoundaryStr(name, use); });
}

bool INTEG_SlimSimulaHelper::getConvergenceStatistics(INTEG_statistics* statistics)
{
    // The model takes a reference, so the pointer is tested before it is dereferenced; the guard
    // would not catch a null one.
    return guarded(false, [&] { return statistics != nullptr && model->getConvergenceStatistics(*statistics); });
}

std::string INTEG_SlimSimulaHelper::versionReport()
{
    return guarded(std::string(), [&] { return model->versionReport(); });
}

bool INTEG_SlimSimulaHelper::getVariableProperties(const int& index, INTEG_variable* variable)
{
    return guarded(false, [&] {
        if (variable == nullptr) return false;
        *variable = INTEG_variable();
        // The target has just been reset, so nothing from an earlier call survives when a caller
        // reuses one object. A plain model's answer is complete at this point, while a deck's is
        // narrowed below.
        if (!model->getVariableProperties(index, *variable)) return false;
        if (!model->deck) return true;
        const TKI_deckVar* record = deckRecord(filterDeck(), index);
        // The model may know an index for which the deck has no record. The target is cleared
        // again so that the caller does not see the name or settings of a variable outside the
        // deck.
        if (record == nullptr) {
            *variable = INTEG_variable();
            return false;
        }
        // The index reported is the position the caller asked for, which is also the one used for
        // the deck lookup.
        variable->index = index;
        // The deck can only take read access away. Model true with deckOutCode 2 becomes false,
        // and model false stays false even with code 1.
        variable->outputAllowed = variable->outputAllowed && record->deckOutCode == kPublic;
        // Write access, unlike read access, is replaced by the deck's decision. With deckInCode 1
        // the variable is settable whatever the model said.
        variable->settable = record->deckInCode == kPublic;
        // The words keep a distinction the flags lose: codes 2 and 0 both close the direction, but
        // read PRIVATE and NO. For a plain model these two fields stay as the model left them.
        variable->deckOutput = visibilityWord(record->deckOutCode);
        variable->deckInput = visibilityWord(record->deckInCode);
        return true;
    });
}

std::string INTEG_SlimSimulaHelper::getVariableNameByIndex(const int& index, bool& notFound,
                                                           INTEG_variable* variable)
{
    // A null variable counts as not found, because getVariableProperties refuses it. A caller that
    // wants only the name must still supply an object.
    const bool found = getVariableProperties(index, variable);
    notFound = !found;
    return found && variable != nullptr ? variable->name : std::string();
}

// --- experiment variables -------------------------------------------------------------------------

void INTEG_SlimSimulaHelper::setTIME(const double& value) { if (model != nullptr) model->TIME = value; }
// The experiment variables are plain members of the model, read and written without the deck
// filter or a range check. Without a model a setter does nothing and a getter returns a fixed
// fallback, 0.0 for the real-valued ones.
double INTEG_SlimSimulaHelper::getTIME() { return model != nullptr ? model->TIME : 0.0; }
void INTEG_SlimSimulaHelper::setTSTOP(const double& value) { if (model != nullptr) model->TSTOP = value; }
double INTEG_SlimSimulaHelper::getTSTOP() { return model != nullptr ? model->TSTOP : 0.0; }
void INTEG_SlimSimulaHelper::setCINT(const double& value) { if (model != nullptr) model->CINT = value; }
double INTEG_SlimSimulaHelper::getCINT() { return model != nullptr ? model->CINT : 0.0; }
void INTEG_SlimSimulaHelper::setIMETHOD(const int& value) { if (model != nullptr) model->IMETHOD = value; }
// The method selectors and TOLTYPE fall back to 1 rather than 0 when there is no model.
int INTEG_SlimSimulaHelper::getIMETHOD() { return model != nullptr ? model->IMETHOD : 1; }
void INTEG_SlimSimulaHelper::setSMETHOD(const int& value) { if (model != nullptr) model->SMETHOD = value; }
int INTEG_SlimSimulaHelper::getSMETHOD() { return model != nullptr ? model->SMETHOD : 1; }
void INTEG_SlimSimulaHelper::setJMETHOD(const int& value) { if (model != nullptr) model->JMETHOD = value; }
int INTEG_SlimSimulaHelper::getJMETHOD() { return model != nullptr ? model->JMETHOD : 1; }
void INTEG_SlimSimulaHelper::setLMETHOD(const int& value) { if (model != nullptr) model->LMETHOD = value; }
int INTEG_SlimSimulaHelper::getLMETHOD() { return model != nullptr ? model->LMETHOD : 1; }
void INTEG_SlimSimulaHelper::setABS_ERROR(const double& value) { if (model != nullptr) model->ABS_ERROR = value; }
double INTEG_SlimSimulaHelper::getABS_ERROR() { return model != nullptr ? model->ABS_ERROR : 0.0; }
void INTEG_SlimSimulaHelper::setREL_ERROR(const double& value) { if (model != nullptr) model->REL_ERROR = value; }
double INTEG_SlimSimulaHelper::getREL_ERROR() { return model != nullptr ? model->REL_ERROR : 0.0; }
void INTEG_SlimSimulaHelper::setREPORT_MODE(const int& value) { if (model != nullptr) model->REPORT_MODE = value; }
// The fallback here is 10, unlike the 1 of the method selectors.
int INTEG_SlimSimulaHelper::getREPORT_MODE() { return model != nullptr ? model->REPORT_MODE : 10; }
int INTEG_SlimSimulaHelper::getTOLTYPE() { return model != nullptr ? model->TOLTYPE : 1; }
void INTEG_SlimSimulaHelper::setTOLTYPE(const int& value) { if (model != nullptr) model->TOLTYPE = value; }
double INTEG_SlimSimulaHelper::getTOLERANCE() { return model != nullptr ? model->TOLERANCE : 0.0; }
void INTEG_SlimSimulaHelper::setTOLERANCE(const double& value) { if (model != nullptr) model->TOLERANCE = value; }
int INTEG_SlimSimulaHelper::getNSTEPS() { return model != nullptr ? model->NSTEPS : 0; }
void INTEG_SlimSimulaHelper::setNSTEPS(const int& value) { if (model != nullptr) model->NSTEPS = value; }

// --- hooks, start-up and flags -------------------------------------------------------------------

bool INTEG_SlimSimulaHelper::commSetFunctor(void* functor)
{
    // The result is true even if the model threw, so it does not confirm that the functor was
    // installed. The output hooks below return the model's own answer instead.
    guardedVoid([&] { model->commSetFunctor(functor); });
    return true;
}

bool INTEG_SlimSimulaHelper::outputSetFunction(bool (*function)(const char* text, bool flag))
{
    return guarded(false, [&] { return model->outputSetFunction(function); });
}

bool INTEG_SlimSimulaHelper::outputSetFunctor(void* functor)
{
    return guarded(false, [&] { return model->outputSetFunctor(functor); });
}

bool INTEG_SlimSimulaHelper::commSetRefreshFunction(bool (*function)())
{
    // As with commSetFunctor, an exception is swallowed and the result is still true.
    guardedVoid([&] { model->commSetRefreshFunction(function); });
    return true;
}

int INTEG_SlimSimulaHelper::mainLoop(int argc, char** argv)
{
    return guarded(0, [&] {
        // The run mode is set again on each call, to 4 for a deck and -1 for a plain model, so a
        // value assigned earlier does not last. It must be set before the loop starts.
        model->runMode = model->deck ? kThinRunMode : -1;
        // The leading :: is required, since the member of the same name would otherwise hide the
        // free function.
        return ::mainLoop(argc, argv, model);
    });
}

bool INTEG_SlimSimulaHelper::initSimula(const std::string& experimentName, bool clearProgrammeFlags, bool unused)
{
    return guarded(false, [&] {
        // The deck built by the constructor goes along to start-up. The experiment name is passed
        // as a pointer into the caller's string, which is guaranteed only while that string lives
        // unchanged.
        return ::initSimula(model, experimentName.c_str(), clearProgrammeFlags, unused, processDeck);
    });
}

bool INTEG_SlimSimulaHelper::initSimulaPlotView()
{
    return guarded(false, [&] { return ::initSimulaPlotView(model); });
}

// Calling this changes nothing in the model or the helper.
void INTEG_SlimSimulaHelper::reservedOperation() {}

void INTEG_SlimSimulaHelper::setReportPeriodRequest(bool request)
{
    // This only records the request on the model; no report is produced during the call.
    if (model != nullptr) model->periodReportRequest = request;
}

bool INTEG_SlimSimulaHelper::pauseRT()
{
    // The null test stands ahead of the guard, which handles exceptions only.
    if (model == nullptr) return false;
    return guarded(false, [&] {
        // True means that the call returned without throwing. Nothing the model may report about
        // the pause itself is passed on, and resumeRT works the same way.
        model->pauseRT();
        return true;
    });
}

bool INTEG_SlimSimulaHelper::resumeRT()
{
    if (model == nullptr) return false;
    return guarded(false, [&] {
        model->resumeRT();
        return true;
    });
}

// The four programme flags live in the model, not in the helper. Without a model they read as
// false and setting them has no effect.
bool INTEG_SlimSimulaHelper::traceProgramme() { return model != nullptr && model->traceProgramme(); }
void INTEG_SlimSimulaHelper::setTraceProgramme(bool on) { if (model != nullptr) model->setTraceProgramme(on); }
bool INTEG_SlimSimulaHelper::logProgramme() { return model != nullptr && model->logProgramme(); }
void INTEG_SlimSimulaHelper::setLogProgramme(bool on) { if (model != nullptr) model->setLogProgramme(on); }
bool INTEG_SlimSimulaHelper::warnProgramme() { return model != nullptr && model->warnProgramme(); }
void INTEG_SlimSimulaHelper::setWarnProgramme(bool on) { if (model != nullptr) model->setWarnProgramme(on); }
bool INTEG_SlimSimulaHelper::pprProgramme() { return model != nullptr && model->pprProgramme(); }
void INTEG_SlimSimulaHelper::setPprProgramme(bool on) { if (model != nullptr) model->setPprProgramme(on); }

// This reads the model's own flag, the one the filter also tests, and does not consult
// processDeck.
bool INTEG_SlimSimulaHelper::isDeck() { return model != nullptr && model->deck; }

void INTEG_SlimSimulaHelper::REPORT_TABLE(const std::string& file, const std::string& variables, bool withoutAliases,
                                          int digits, bool writeVersionInfo, bool inModelOrder,
                                          const std::string& separator)
{
    if (model == nullptr) return;
    guardedVoid([&] {
        // The last two arguments are fixed here and cannot be chosen by the caller. With no return
        // value, a table that failed to be written goes unnoticed at this level.
        model->REPORT_TABLE(file, variables, withoutAliases, digits, writeVersionInfo, inModelOrder, separator,
                            false, true);
    });
}

bool INTEG_SlimSimulaHelper::gcs(unsigned* length, unsigned* chunkLength, const char*** chunks)
{
    if (model == nullptr) return false;
    // The three output pointers go straight to the model. Without a model they are left untouched,
    // so their contents may be used only after a true result.
    return guarded(false, [&] { return model->gcs(length, chunkLength, chunks); });
}

bool INTEG_SlimSimulaHelper::checkErrors(int& first, int& second, std::string* firstText, std::string* secondText)
{
    if (model == nullptr) return false;
    return guarded(false, [&] {
        // True says only that the check ran to its end, not that there were no errors. The
        // findings are in the arguments, which stay unwritten when there is no model.
        model->checkErrors(first, second, firstText, secondText);
        return true;
    });
}
