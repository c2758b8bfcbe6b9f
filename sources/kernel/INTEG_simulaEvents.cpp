// The model object's events, in-memory state copies, freezing, boundary and post-process laws
// and the statements that schedule timed assignments.
#include <algorithm>
#include <cstdint>

#include "MVC/MVC_symbol_info.h"
#include "core/INTEG_variable.h"
#include "integrators/INTEG_timed_assign_controller.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// Gives model code its run-time statements: events, state copies, freezing, boundary laws and
// timed assignments. Freezing and boundary choices are kept as flags in the model's own arrays,
// reached either by an address or by a name that the solver looks up. Timed assignments live in
// the solver's controller, which creates the entry that the methods here then fill with a typed
// value. State copies go to backup vectors in the model, so a restore has an effect only after a
// save.
const char* const kTag1 = "DBG1";
// The category of boundary variables.
const int kBoundaryCategory = 1;

// The position of a state value in the model's unknowns, -1 for an address outside the states.
int stateIndexOf(const INTEG_simula& model, const double* address)
{
    if (model.dyn == nullptr || address == nullptr) return -1;
    // Subtracts integers because the difference of pointers into unrelated arrays is undefined in
    // C++, and the caller may pass any address.
    const std::intptr_t offset =
        reinterpret_cast<std::intptr_t>(address) - reinterpret_cast<std::intptr_t>(model.dyn);
    // Must come before the division, which truncates towards zero: an address 4 bytes before dyn
    // would give -4 / 8 = 0 and pass for the first state.
    if (offset < 0) return -1;
    const std::intptr_t index = offset / static_cast<std::intptr_t>(sizeof(double));
    // With 4 states, byte offset 24 gives index 3, while offset 32 gives 4 and is refused, even if
    // dyn holds further unknowns there.
    return index < model.nStates ? static_cast<int>(index) : -1;
}

template <typename T>
void copyInto(std::vector<T>& backup, const T* values, int count)
{
    // An absent or empty array leaves the earlier backup as it was instead of clearing it.
    if (values == nullptr || count <= 0) return;
    backup.assign(values, values + count);
}

template <typename T>
void restoreFrom(const std::vector<T>& backup, T* values, int count)
{
    if (values == nullptr || count <= 0 || backup.empty()) return;
    // Copies no more than the shorter of the two, so a count that has changed since the save reads
    // or writes past neither end.
    std::copy(backup.begin(), backup.begin() + std::min<std::size_t>(backup.size(), count), values);
}

// Texts of one name-based freeze operation.
struct t_freezeTexts {
    // The variable's name goes between the two texts, hence the spaces at their inner ends.
    const char* prefix;
    const char* notAState;
};

const t_freezeTexts kFreezeTexts = {"Using FREEZE_DYNAMIC() detected that variable ",
                                    " is not a valid dynamic variable to be frozen"};
const t_freezeTexts kUnfreezeTexts = {"Using UNFREEZE_DYNAMIC() detected that variable ",
                                      " is not a valid dynamic variable to be unfrozen"};
const t_freezeTexts kIsFrozenTexts = {"Using ISFROZEN_DYNAMIC() detected that variable ",
                                      " is not a valid dynamic variable to be unfrozen"};

}  // namespace

// --- events ------------------------------------------------------------------------------------

void INTEG_simula::CLEAR_EVENTS()
{
    logLineAt(kTag1, TIME, "Clearing all events ");
    signalRecords.clear();
    // Tolerates a missing solver or controller, so events can be cleared before either exists.
    if (m_solver != nullptr && m_solver->timedAssigns != nullptr) m_solver->timedAssigns->clear();
}

void INTEG_simula::clearEventMaps()
{
    CLEAR_EVENTS();
}

std::string INTEG_simula::GET_EVENTS()
{
    INTEG_solver* solver = getSolver();
    return solver->timedAssigns->getEvents(solver);
}

void INTEG_simula::EXEC_EVENTS()
{
    getSolver()->execEvents(TIME);
}

void INTEG_simula::RESET_EVENTS()
{
    getSolver()->resetEvents();
}

bool INTEG_simula::eEvalExpr(const std::string& expression, double* value, std::string* error)
{
    double result = 0.0;
    std::string reason;
    const bool evaluated = getSolver()->evalExpression(expression, result, reason);
    // The value is written even on failure, so a caller has to look at the returned flag before
    // using it; the error text is touched only on failure.
    if (value != nullptr) *value = result;
    if (error != nullptr && !evaluated) *error = reason;
    return evaluated;
}

// --- in-memory state copies --------------------------------------------------------------------

void INTEG_simula::saveState(bool skipUnknowns)
{
    if (!skipUnknowns) {
        // dyn is copied over all the unknowns but the derivatives only over the states, because
        // the states are just the leading part of dyn.
        copyInto(dynBackup, dyn, nUnknowns);
        copyInto(derBackup, der, nStates);
        copyInto(ldrBackup, ldr, nStates);
    }
    copyInto(unkRBackup, unkR, nUnkR);
    copyInto(unkIBackup, unkI, nUnkI);
    if (unkS != nullptr && nUnkS > 0) {
        unkSBackup.resize(static_cast<std::size_t>(nUnkS));
        for (int i = 0; i < nUnkS; ++i) {
            // The backup still holds the strings of the last save, so only those that have changed
            // since are copied again.
            if (unkSBackup[static_cast<std::size_t>(i)] != unkS[i]) unkSBackup[static_cast<std::size_t>(i)] = unkS[i];
        }
    }
}

void INTEG_simula::restoreState(bool skipUnknowns, bool skipIntegers)
{
    if (!skipUnknowns) {
        restoreFrom(dynBackup, dyn, nUnknowns);
        restoreFrom(derBackup, der, nStates);
        restoreFrom(ldrBackup, ldr, nStates);
    }
    restoreFrom(unkRBackup, unkR, nUnkR);
    // Skipping the integers skips the strings as well; the reals above have been restored by then.
    if (skipIntegers) return;
    restoreFrom(unkIBackup, unkI, nUnkI);
    restoreFrom(unkSBackup, unkS, nUnkS);
}

// --- freezing ----------------------------------------------------------------------------------

void INTEG_simula::FREEZE(double* address)
{
    const int index = stateIndexOf(*this, address);
    // An address that is not a state is ignored silently, whereas FREEZE_DYNAMIC reports a wrong
    // name.
    if (index >= 0 && frozenStates != nullptr) frozenStates[index] = 1;
}

void INTEG_simula::UNFREEZE(double* address)
{
    const int index = stateIndexOf(*this, address);
    if (index >= 0 && frozenStates != nullptr) frozenStates[index] = 0;
}

bool INTEG_simula::ISFROZEN(double* address)
{
    const int index = stateIndexOf(*this, address);
    return index >= 0 && frozenStates != nullptr && frozenStates[index] == 1;
}

int INTEG_simula::FREEZE_DYNAMICS()
{
    int changed = 0;
    for (int i = 0; frozenStates != nullptr && i < nStates; ++i) {
        // States that are already frozen are not counted: flags 0, 1, 0 give 2, and a second call
        // gives 0. Without a flag array the loop does not run and the result is 0.
        if (frozenStates[i] != 0) continue;
        frozenStates[i] = 1;
        ++changed;
    }
    return changed;
}

int INTEG_simula::UNFREEZE_DYNAMICS()
{
    int changed = 0;
    for (int i = 0; frozenStates != nullptr && i < nStates; ++i) {
        // Counts only the states that this call releases, mirroring FREEZE_DYNAMICS.
        if (frozenStates[i] != 1) continue;
        frozenStates[i] = 0;
        ++changed;
    }
    return changed;
}

namespace {

// The state index of a name, or -1 after the fatal report 244 with the operation's texts.
int stateIndexOfName(INTEG_simula& model, const std::string& name, const t_freezeTexts& texts)
{
    MVC_symbol_info* symbol = model.getSolver()->findSymbol(name);
    if (symbol == nullptr) {
        model.runErrReport(244, (texts.prefix + name + " cannot be found").c_str());
        return -1;
    }
    const int index = symbol->storageIndex();
    // Being stored in dyn is not enough: entries from nStates onwards are unknowns without a
    // freeze flag, and their index would run past the states.
    if (symbol->storageArray() != "dyn" || index < 0 || index >= model.nStates) {
        model.runErrReport(244, (texts.prefix + name + texts.notAState).c_str());
        return -1;
    }
    return index;
}

}  // namespace

bool INTEG_simula::FREEZE_DYNAMIC(const std::string& name)
{
    const int index = stateIndexOfName(*this, name, kFreezeTexts);
    // The reason has already been reported by the lookup, so the caller only needs the false.
    if (index < 0) return false;
    if (frozenStates != nullptr) frozenStates[index] = 1;
    return true;
}

bool INTEG_simula::UNFREEZE_DYNAMIC(const std::string& name)
{
    const int index = stateIndexOfName(*this, name, kUnfreezeTexts);
    if (index < 0) return false;
    if (frozenStates != nullptr) frozenStates[index] = 0;
    return true;
}

bool INTEG_simula::ISFROZEN_DYNAMIC(const std::string& name)
{
    const int index = stateIndexOfName(*this, name, kIsFrozenTexts);
    // False can mean a state that is not frozen or a name that was refused; only the second case
    // produces a report.
    return index >= 0 && frozenStates != nullptr && frozenStates[index] == 1;
}

// --- boundary and post-process laws ------------------------------------------------------------

void INTEG_simula::setBoundsLawDefault()
{
    boundsLaw = nullptr;
    // Zero is the value useEquationForBoundaryStr writes for using the equation, so this puts all
    // boundaries back on their equations. The maximum keeps a negative count from forming a
    // reversed range.
    if (boundLawSelections != nullptr)
        std::fill(boundLawSelections, boundLawSelections + std::max(nBoundLawSelections, 0), 0);
}

bool INTEG_simula::useEquationForBoundaryStr(const std::string& name, bool use)
{
    // An empty name gets its own report, since the general message would have no variable to show.
    // This also covers an empty name handed on by useEquationForBoundary.
    if (name.empty()) {
        runErrReport(214, "In function useEquationForBoundary(), variable not found");
        return false;
    }
    const std::string prefix = "In function useEquationForBoundary(). Variable " + name;
    MVC_symbol_info* symbol = getSolver()->findSymbol(name);
    if (symbol == nullptr) {
        runErrReport(214, (prefix + " not found").c_str());
        return false;
    }
    // Tested before the index is read, because the boundary number is only wanted for a boundary
    // variable; this case has its own report number, 213.
    if (symbol->category() != kBoundaryCategory) {
        runErrReport(213, (prefix + " is not a boundary").c_str());
        return false;
    }
    // An index beyond the model's use flags would write outside them: it is as wrong as a
    // negative one.
    const int index = symbol->boundaryINumber();
    if (index < 0 || boundLawSelections == nullptr || index >= nBoundLawSelections) {
        runErrReport(214, (prefix + " has a wrong index").c_str());
        return false;
    }
    // 0 keeps the boundary's equation and -1 turns it off; setBoundsLawDefault undoes the latter.
    boundLawSelections[index] = use ? 0 : -1;
    return true;
}

bool INTEG_simula::useEquationForBoundary(double* address, bool use)
{
    return useEquationForBoundaryStr(getSolver()->getVarNameByAddress(address), use);
}

void INTEG_simula::varHasEquationInBoundBlock(const std::string& name)
{
    MVC_symbol_info* symbol = getSolver()->findSymbol(name);
    // Raises the symbol's law number by one at each call, so repeated calls for one name add up.
    // An unknown name is passed over without a report.
    if (symbol != nullptr) symbol->setBoundLawNumber(symbol->boundLawNumber() + 1);
}

void INTEG_simula::ePostprocessCall()
{
    // The post-process law is optional; without one the call does nothing.
    if (postProcessLaw != nullptr) postProcessLaw->call();
}

// --- timed assignments -------------------------------------------------------------------------

namespace {

// A null or empty expression means none.
const char* expressionOrNull(const char* expression)
{
    // Folds the empty string into null, so the controller sees a single form for an assignment
    // without an expression.
    return expression != nullptr && expression[0] != '\0' ? expression : nullptr;
}

}  // namespace

void INTEG_simula::addTimedAssignR(double now, double* target, double value, double time,
                                   const char* id, const char* expression)
{
    t_timedAssign* event = getSolver()->timedAssigns->addTimedAssign(
        this, now, target, time, false, id, expressionOrNull(expression));
    // The controller may return no entry; there is then nothing to fill, and the caller is not
    // told.
    if (event == nullptr) return;
    // The type tells which field carries the value: 0 for value.real, 1 for value.integer and 2
    // for stringValue. Both have to be set together, here and in the other variants.
    event->type = 0;
    event->value.real = value;
}

void INTEG_simula::addTimedAssignI(double now, std::int32_t* target, std::int32_t value,
                                   double time, const char* id, const char* expression)
{
    t_timedAssign* event = getSolver()->timedAssigns->addTimedAssign(
        this, now, target, time, false, id, expressionOrNull(expression));
    if (event == nullptr) return;
    event->type = 1;
    event->value.integer = value;
}

void INTEG_simula::addTimedAssignS(double now, std::string* target, std::string value,
                                   double time, const char* id, const char* expression)
{
    t_timedAssign* event = getSolver()->timedAssigns->addTimedAssign(
        this, now, target, time, false, id, expressionOrNull(expression));
    if (event == nullptr) return;
    event->type = 2;
    // The string was taken by value, so it can be moved into the entry without a second copy.
    event->stringValue = std::move(value);
}

void INTEG_simula::addUniqueTimedAssignR(double now, double* target, double value, double time,
                                         const char* id)
{
    t_timedAssign* event =
        getSolver()->timedAssigns->addTimedAssign(this, now, target, time, true, id, nullptr);
    if (event == nullptr) return;
    event->type = 0;
    event->value.real = value;
}

void INTEG_simula::addUniqueTimedAssignI(double now, std::int32_t* target, std::int32_t value,
                                         double time, const char* id)
{
    t_timedAssign* event =
        getSolver()->timedAssigns->addTimedAssign(this, now, target, time, true, id, nullptr);
    if (event == nullptr) return;
    event->type = 1;
    event->value.integer = value;
}

void INTEG_simula::addUniqueTimedAssignS(double now, std::string* target, std::string value,
                                         double time, const char* id)
{
    t_timedAssign* event =
        getSolver()->timedAssigns->addTimedAssign(this, now, target, time, true, id, nullptr);
    if (event == nullptr) return;
    event->type = 2;
    event->stringValue = std::move(value);
}

bool INTEG_simula::executeTimedAssign(double time)
{
    INTEG_solver* solver = getSolver();
    // The solver is passed along as well, since the controller is handed it on each call here, as
    // in GET_EVENTS.
    return solver->timedAssigns->executeTimedAssign(solver, time);
}

double INTEG_simula::nextTimedAssign()
{
    return getSolver()->timedAssigns->nextTimedAssign();
}
