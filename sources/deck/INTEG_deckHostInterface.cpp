// The deck's operations that go through the host interface (typed setters and getters, run,
// reset), so that model code and the server mode get exactly a host's rules, and the name checks
// the interface's readers and writers share.
#include <iostream>

#include "MVC/MVC_symbol_info.h"
#include "core/ERROR_INFO.h"
#include "core/TKI_varNames.h"
#include "deck/INTEG_deck.h"
#include "deck/INTEG_deckARP4868.h"
#include "deck/INTEG_deckHostText.h"
#include "kernel/INTEG_simula.h"
#include "kernel/INTEG_startUp.h"
#include "solver/INTEG_solver.h"

namespace {

bool isExperimentName(const std::string& name)
{
    // These names are accepted without a table entry; the comparison is exact, so "time" isn't one
    // of them.
    return name == "TIME" || name == "TSTOP" || name == "CINT";
}

// The entry of the name in the table, null when absent.
MVC_symbol_info* entryOf(const INTEG_deck::t_symbols& table, const std::string& name)
{
    auto found = table.find(name);
    return found != table.end() ? found->second : nullptr;
}

}  // namespace

bool INTEG_deck::deckCheckDirectReadVarAccess(const std::string& name, MVC_symbol_info** symbol)
{
    // Cleared first, so a refused name never leaves an old pointer behind. The argument itself may
    // be null when only the yes or no matters.
    if (symbol != nullptr) *symbol = nullptr;
    // True with a null symbol: callers must not take success as proof of an entry.
    if (isExperimentName(name)) return true;
    MVC_symbol_info* entry = entryOf(outputVars, name);
    // An output entry wins over an input of the same name. Inputs can be read only once
    // outputFileRead is set.
    if (entry == nullptr && outputFileRead) entry = entryOf(inputVars, name);
    if (entry == nullptr) return false;
    if (symbol != nullptr) *symbol = entry;
    return true;
}

bool INTEG_deck::deckCheckDirectWriteVarAccess(const std::string& name, MVC_symbol_info** symbol)
{
    if (symbol != nullptr) *symbol = nullptr;
    if (isExperimentName(name)) return true;
    // Only the input table is searched, so a name found just among the outputs can be read but not
    // written.
    MVC_symbol_info* entry = entryOf(inputVars, name);
    if (entry == nullptr) return false;
    if (symbol != nullptr) *symbol = entry;
    return true;
}

bool INTEG_deck::deckCheckVerboseInputOutput()
{
    return false;
}

// A failed standard output also silences the verbose text.
bool INTEG_deck::verboseShown() const { return verbose && std::cout.good(); }

int INTEG_deck::deckGetSInternal(const std::string& name, std::string& value)
{
    MVC_symbol_info* entry = nullptr;
    if (!deckCheckDirectReadVarAccess(name, &entry)) return 1;
    if (model() == nullptr) return 1;
    // The entry serves only to tell derivative references apart; for those the solver is asked by
    // the base name instead.
    const std::string lookedUp = deckhost::isDerivativeReference(name, entry) ? derivativeBaseName(name, true) : name;
    INTEG_solver* solver = model()->getSolver();
    value = solver->getSymbolValueString(solver->findSymbol(lookedUp), lookedUp, -1);
    return 0;
}

bool INTEG_deck::opSetVarValueI(const std::string& name, int value)
{
    // Done before the setter checks anything, so it takes effect even when the value is then
    // refused.
    if (model() != nullptr) model()->useEquationForBoundaryStr(name, true);
    return deck_API_SAEARP4868_c4868setI_internal(this, name.c_str(), value) == 0;
}

bool INTEG_deck::opSetVarValueD(const std::string& name, double value)
{
    if (model() != nullptr) model()->useEquationForBoundaryStr(name, true);
    return deck_API_SAEARP4868_c4868setD_internal(this, name.c_str(), value) == 0;
}

bool INTEG_deck::opSetVarValueC(const std::string& name, const std::string& value)
{
    if (model() != nullptr) model()->useEquationForBoundaryStr(name, true);
    return deck_API_SAEARP4868_c4868setS_internal(this, name.c_str(), value.c_str()) == 0;
}

bool INTEG_deck::opGetVarValueI(const std::string& name, int& value)
{
    int read = 0;
    const int result = deck_API_SAEARP4868_c4868getI_internal(this, name.c_str(), &read);
    // Assigned on failure as well: the caller's old value is lost, and is 0 if the call wrote
    // nothing.
    value = read;
    return result == 0;
}

bool INTEG_deck::opGetVarValueD(const std::string& name, double& value)
{
    double read = 0.0;
    const int result = deck_API_SAEARP4868_c4868getD_internal(this, name.c_str(), &read);
    value = read;
    return result == 0;
}

bool INTEG_deck::opGetVarValueC(const std::string& name, std::string& value)
{
    // Unlike the numeric getters, a refused name leaves the caller's value untouched, as
    // deckGetSInternal returns before assigning it.
    return deckGetSInternal(name, value) == 0;
}

bool INTEG_deck::opRun()
{
    // A model hosted by a program with a communication object runs as a stand-alone experiment.
    if (m_model != nullptr && m_model->topClass() != nullptr && m_model->topClass()->commFunctor != nullptr) {
        mainLoop(0, nullptr, m_model);
        // False is returned once the loop is back, so on this path it doesn't mean that nothing
        // ran.
        return false;
    }
    // The process deck is run when there is one, even if this is another deck.
    if (processDeck != nullptr) return deck_API_SAEARP4868_c4868run_internal(processDeck) == 0;
    INTEG_simula* own = model();
    if (!initialised || own == nullptr) return false;
    try {
        // Errors of an earlier run are reset before the new one starts.
        own->resetErrorsLog(false);
        own->runExperiment();
        return true;
    } catch (const ERROR_INFO& error) {
        // Known error types are printed and others are swallowed; either way the caller gets
        // false, never an exception.
        std::cerr << error.msg() << std::endl;
    } catch (const char* text) {
        std::cerr << text << std::endl;
    } catch (...) {
    }
    return false;
}

bool INTEG_deck::opReset()
{
    // Acts on this deck, where opRun prefers the process deck.
    return deck_API_SAEARP4868_cResetEngProgram_internal(this, 0, 0, 0) == 0;
}
