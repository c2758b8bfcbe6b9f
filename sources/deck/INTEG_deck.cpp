// The deck object: construction, the variable handles, the dynamic-value operations, the
// experiment variables, destroy, statistics and paths.
#include "deck/INTEG_deck.h"

#include <algorithm>

#include "MVC/MVC_symbol_info.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_fstream.h"
#include "core/TKI_manager.h"
#include "core/TKI_pathText.h"
#include "core/TKI_varNames.h"
#include "deck/INTEG_deckDirectoryFiles.h"
#include "deck/INTEG_deckHostText.h"
#include "deckfiles/TKI_deckInputFile.h"
#include "deckfiles/TKI_deckVar.h"
#include "kernel/INTEG_functions.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

// Implements the part of the deck that hands out variable handles from the name tables, reads and
// writes state values, and forwards experiment settings, state files and shutdown to the model.
// The tables are only read here, so they must be filled before handles are asked for.
// dynAndDerInfo has to succeed before the state getters and setter work: it stores the handles in
// state order in dynVars and derVars and raises dynDerReady, which the others test. Position i in
// their value vectors therefore means state i. destroy detaches the model, after which operations
// that need one answer false or null.
INTEG_deck* processDeck = nullptr;
bool deckManagedFlag = false;

namespace {

// What a value access that failed reads and writes.
const double kFailedValue = -3.0;

}  // namespace

INTEG_deck::INTEG_deck(INTEG_simula* model) : m_model(model) {}

INTEG_deck::INTEG_deck(const INTEG_deck& other) = default;

INTEG_deck& INTEG_deck::operator=(const INTEG_deck& other) = default;

// The process-wide pointer is cleared only when it names this object, so deleting a copy leaves
// the registered deck in place, while deleting the registered one leaves no dangling pointer.
INTEG_deck::~INTEG_deck()
{
    if (processDeck == this) processDeck = nullptr;
}

// --- variable handles -------------------------------------------------------------------------

INTEG_deck_intf_var* INTEG_deck::getVarPtr(const std::string& name)
{
    const auto found = inputVars.find(name);
    return found == inputVars.end() ? nullptr : found->second;
}

namespace {

// Walks the map, so the handles come out in key order. Whatever the caller had in out is dropped,
// and the handles stay owned by whoever owns the table's entries.
bool handlesOf(const INTEG_deck::t_symbols& table, INTEG_deck::t_vars& out)
{
    out.clear();
    out.reserve(table.size());
    for (const auto& entry : table) out.push_back(entry.second);
    return true;
}

}  // namespace

bool INTEG_deck::getVarsInputOutput(t_vars& out) { return handlesOf(publicVars, out); }

bool INTEG_deck::getVarsInput(t_vars& out) { return handlesOf(inputVars, out); }

bool INTEG_deck::getVarsOutput(t_vars& out) { return handlesOf(outputVars, out); }

bool INTEG_deck::checkBoundaryWithLaw(const std::string& name) { return boundaryLawInputs.count(name) != 0; }

// --- states and derivatives -------------------------------------------------------------------

bool INTEG_deck::dynAndDerInfo(t_vars& dyn, t_vars& der, std::string& message)
{
    dyn.clear();
    message.clear();
    // Without a model the count is 0, so a deck with no DYNAMIC inputs and no DERIVATIVE outputs
    // passes both count checks; the ordering step below then refuses the missing model.
    const int states = m_model == nullptr ? 0 : m_model->nStates;

    t_vars inputs;
    if (!getVarsInput(inputs)) {
        message = "It was not possible to get input variables.";
        return false;
    }
    t_vars dynamic;
    for (INTEG_deck_intf_var* var : inputs)
        if (var->deckVarCategory() == DYNAMIC) dynamic.push_back(var);
    // Counts must match exactly, because each state needs its own handle. With 3 states and 2
    // public DYNAMIC inputs the call stops here; a surplus is refused with the same message.
    if (static_cast<int>(dynamic.size()) != states) {
        message = "There are DYNAMIC variables which are not defined as PUBLIC INPUT.";
        return false;
    }

    t_vars outputs;
    if (!getVarsOutput(outputs)) {
        message = "It was not possible to get output variables.";
        return false;
    }
    t_vars derivatives;
    for (INTEG_deck_intf_var* var : outputs)
        if (var->deckVarCategory() == DERIVATIVE) derivatives.push_back(var);
    if (static_cast<int>(derivatives.size()) != states) {
        message = "There are DERIVATIVE variables which are not defined as PUBLIC OUTPUT.";
        return false;
    }

    // The ordering goes into local lists, so a failure in either half leaves the dynVars and
    // derVars of an earlier success intact and still matching each other.
    t_vars orderedDyn;
    if (!getVarsDynInPartitionOrder(dynamic, orderedDyn)) {
        message = "There was a problem getting DYNAMIC sorted variable list.";
        return false;
    }
    t_vars orderedDer;
    if (!getVarsDerInPartitionOrder(derivatives, orderedDer)) {
        message = "There was a problem getting DERIVATIVE sorted variable list.";
        return false;
    }
    dynVars = orderedDyn;
    derVars = orderedDer;
    dyn = dynVars;
    der = derVars;
    // Set only after both lists are stored, since the value calls rely on this flag alone to know
    // that the lists are in state order.
    dynDerReady = true;
    return true;
}

bool INTEG_deck::getVarsDynInPartitionOrder(const t_vars& candidates, t_vars& out)
{
    if (m_model == nullptr) return false;
    out.clear();
    try {
        INTEG_solver* solver = m_model->getSolver();
        auto symbolNumber = [solver](const std::string& name) {
            MVC_symbol_info* symbol = solver->findSymbol(name);
            return symbol == nullptr ? -1 : symbol->ordinal();
        };
        // The outer loop runs over the states, which is what gives out its order; the candidates
        // arrive in name order. A candidate matches through the model's variable index or through
        // the solver's symbol ordinal, and the first match ends the search for that state.
        for (int i = 0; i < m_model->nStates; ++i) {
            const std::string state = m_model->getDynamicVarName(i, -1);
            const int index = m_model->getVarIndex(state);
            const int number = symbolNumber(state);
            for (INTEG_deck_intf_var* candidate : candidates) {
                const std::string& name = candidate->deckVarRecord().name;
                if (m_model->getVarIndex(name) == index || symbolNumber(name) == number) {
                    out.push_back(candidate);
                    break;
                }
            }
        }
    } catch (...) {
        return false;
    }
    // Each state adds at most one handle, so equal sizes mean that none was missed. With 3 states
    // and one unmatched, out holds 2 entries and the answer is false; the caller then discards the
    // partial list.
    return static_cast<int>(out.size()) == m_model->nStates;
}

bool INTEG_deck::getVarsDerInPartitionOrder(const t_vars& candidates, t_vars& out)
{
    if (m_model == nullptr) return false;
    out.clear();
    try {
        for (int i = 0; i < m_model->nStates; ++i) {
            const std::string derivative = m_model->getDynamicVarName(i, -1) + "'";
            // Address of slot i of the model's derivative vector. It identifies a derivative
            // output whose own name says nothing about its state.
            const void* derivativeAddress = m_model->der == nullptr ? nullptr : m_model->der + i;
            for (INTEG_deck_intf_var* candidate : candidates) {
                const std::string& name = candidate->deckVarRecord().name;
                bool matches;
                // A name ending in a dot is matched by text, against the state name followed by an
                // apostrophe. Other names are matched by storage: the variable must live exactly
                // in slot i.
                if (endsWithDot(name)) {
                    matches = derivativeBaseName(name, true) == derivative;
                } else {
                    const void* address = m_model->getVarAddress(name);
                    // The null test keeps a name without an address from matching when the model
                    // has no derivative vector, where both pointers would be null.
                    matches = address != nullptr && address == derivativeAddress;
                }
                if (matches) {
                    out.push_back(candidate);
                    break;
                }
            }
        }
    } catch (...) {
        return false;
    }
    return static_cast<int>(out.size()) == m_model->nStates;
}

namespace {

// The value of a handle; kFailedValue when its access throws or it has no storage.
double readValue(INTEG_deck_intf_var* var)
{
    try {
        const double* address = static_cast<const double*>(var->deckVarValueAddress());
        return address == nullptr ? kFailedValue : *address;
    } catch (...) {
        return kFailedValue;
    }
}

// Adds one value per handle even when a read fails, so later values keep their state position.
void valuesOf(const INTEG_deck::t_vars& vars, std::vector<double>& values)
{
    values.clear();
    for (INTEG_deck_intf_var* var : vars) values.push_back(readValue(var));
}

}  // namespace

bool INTEG_deck::getDerVarValues(std::vector<double>& values)
{
    if (m_model == nullptr || !dynDerReady) return false;
    valuesOf(derVars, values);
    return true;
}

bool INTEG_deck::getDynVarValues(std::vector<double>& values)
{
    if (m_model == nullptr || !dynDerReady) return false;
    valuesOf(dynVars, values);
    return true;
}

bool INTEG_deck::setDynVarValues(const std::vector<double>& values)
{
    if (m_model == nullptr || !dynDerReady) return false;
    if (static_cast<long>(values.size()) != static_cast<long>(m_model->nStates)) return false;
    // nStates is read now, whereas dynVars was ordered earlier; the smaller size keeps the index
    // inside both vectors.
    const std::size_t count = std::min(values.size(), dynVars.size());
    for (std::size_t i = 0; i < count; ++i) {
        // Declared outside the try so the handler can see how far the step got: if the address
        // lookup itself threw, it is still null and nothing is written. A handle without storage
        // is skipped, and the call still answers true.
        double* address = nullptr;
        try {
            address = static_cast<double*>(dynVars[i]->deckVarValueAddress());
            if (address != nullptr) *address = values[i];
        } catch (...) {
            if (address != nullptr) *address = kFailedValue;
        }
    }
    return true;
}

// --- experiment variables -----------------------------------------------------------------------

bool INTEG_deck::opSetTIME(double value)
{
    if (m_model == nullptr) return false;
    m_model->TIME = value;
    return true;
}

bool INTEG_deck::opSetTSTOP(double value)
{
    if (m_model == nullptr) return false;
    m_model->TSTOP = value;
    return true;
}

bool INTEG_deck::opSetCINT(double value)
{
    if (m_model == nullptr) return false;
    m_model->CINT = value;
    return true;
}

bool INTEG_deck::opGetTIME(double& out)
{
    if (m_model == nullptr) return false;
    // TIME is looked up in the symbol table, whereas opSetTIME writes the model's member and TSTOP
    // and CINT are read from theirs.
    out = deckhost::symbolTableReal(*m_model, "TIME");
    return true;
}

bool INTEG_deck::opGetTSTOP(double& out)
{
    if (m_model == nullptr) return false;
    out = m_model->TSTOP;
    return true;
}

bool INTEG_deck::opGetCINT(double& out)
{
    if (m_model == nullptr) return false;
    out = m_model->CINT;
    return true;
}

// --- model hooks ------------------------------------------------------------------------------

bool INTEG_deck::setObjComm(void* comm)
{
    if (m_model == nullptr) return false;
    return m_model->commSetFunctor(comm);
}

bool INTEG_deck::destroy()
{
    try {
        if (processDeck == this) {
            // Closed only by the registered deck, because a copy holds the same stream pointer and
            // must not end the output of the deck still in use.
            if (outputFile != nullptr) outputFile->close();
            processDeck = nullptr;
        }
        if (m_model != nullptr) {
            m_model->destroy();
            // Cleared straight after the model's hook so that a second destroy skips it. If the
            // hook throws, the pointer stays set and the steps below are not reached.
            m_model = nullptr;
        }
        if (customerFile != nullptr) {
            // Copies of this deck hold the same pointer, so they must not use the customer file
            // after this.
            delete customerFile;
            customerFile = nullptr;
        }
        caseOutput.clear();
    } catch (...) {
        return false;
    }
    return true;
}

INTEG_deck_intf_statistics* INTEG_deck::opGetStatistics()
{
    if (m_model == nullptr) return nullptr;
    // Shared by all decks: each call overwrites the code and text of the one before, even if that
    // was for another model. Copy the text if it must outlive the next call.
    static INTEG_deck_statistics shared;
    shared.code = m_model->CODE_ERROR;
    shared.ruv = m_model->CODE_RUV;
    return &shared;
}

bool INTEG_deck::opSetInhibitExpOutputs(bool inhibit)
{
    // Tested before the model, so a request that inhibits nothing succeeds even on a deck without
    // one.
    if (!inhibit) return true;
    if (m_model == nullptr) return false;
    m_model->setTraceProgramme(false);
    m_model->setLogProgramme(false);
    m_model->setPprProgramme(false);
    m_model->setPprH5Programme(false);
    return true;
}

bool INTEG_deck::RESTORE_STATE(const std::string& name, bool fromDisk)
{
    if (m_model == nullptr) return false;
    // Must stay a named local: the permission has to last through RESTORE_VARS, and its destructor
    // ends it on return.
    const t_deckDirectoryFiles permission(*m_model, fromDisk);
    const t_restoreResult restored = m_model->RESTORE_VARS(name, "*", 1, -1);
    // A file that was accepted but set 0 variables also counts as a failure.
    return !restored.refused && restored.set > 0;
}

bool INTEG_deck::SAVE_STATE(const std::string& name)
{
    if (m_model == nullptr) return false;
    m_model->SAVE_STATE(name, 1, false);
    return true;
}

bool INTEG_deck::resetErrors()
{
    if (m_model == nullptr) return false;
    m_model->getSolver()->clearErrorsLog(false);
    return true;
}

// --- paths and widths -------------------------------------------------------------------------

std::string INTEG_deck::deckCalculateFullPathForFile(const std::string& name)
{
    // The name needs at least one character beyond "@" and a second one: "@ab" is expanded, while
    // "@a" is handled below like an ordinary name.
    if (name.size() > 2 && name[0] == '@') return INTEG_functions::expandFilePath(m_model, name);
    std::string folder;
    if (m_model != nullptr && m_model->manager() != nullptr) folder = m_model->manager()->destinationPath();
    // Plain concatenation, so the folder text has to bring its own separator: "out/" and "a.xml"
    // give "out/a.xml". Without a model, manager or folder the name is returned unchanged.
    if (!isAbsolutePath(name) && !folder.empty()) return folder + name;
    return name;
}

int INTEG_deck::calcOutputCaseWidthName()
{
    // Starting at 8 sets the minimum and also covers an empty table. A longest name of 5
    // characters gives 8 + 2 = 10; one of 12 gives 14.
    std::size_t longest = 8;
    for (const auto& entry : publicVars) longest = std::max(longest, entry.first.size());
    return static_cast<int>(longest) + 2;
}
