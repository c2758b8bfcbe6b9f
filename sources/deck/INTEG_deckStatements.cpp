// The deck's start-up, its experiment statements over the model and the checks of a run's
// results.
#include <cmath>
#include <string>

#include "deck/INTEG_deck.h"
#include "kernel/INTEG_simula.h"
#include "MVC/MVC_symbol_info.h"
#include "kernel/INTEG_startUp.h"
#include "solver/INTEG_solver.h"

// Binds the deck to its model and prepares it for running. The initialised flag is set only after
// the last step that can fail, so an early return leaves it unchanged.
bool INTEG_deck::init()
{
    lastMessage.clear();
    if (m_model == nullptr) return false;
    // The deck flags go on the main model when there is one, otherwise on the deck's own model.
    INTEG_topClass* main = m_model->mainModel() != nullptr ? m_model->mainModel() : m_model;
    main->deck = true;
    main->deckDirectoryFiles = false;
    currentCase = -1;
    m_model->commFunctor = nullptr;
    m_model->commRefreshFunction = nullptr;
    if (!initSimula(m_model, nullptr, false, true, this)) return false;
    if (!m_model->solverExists()) return false;
    // Borrowed from the solver, not copied; the variable cache later links its symbols to the
    // entries of this table.
    deckVarMap = m_model->getSolver()->deckVarMapAddress();
    outputNameWidth = calcOutputCaseWidthName();
    initialised = true;
    outputFileRead = false;
    return true;
}

namespace {

// A guarded statement of the model; its code and message are dropped.
int runGuarded(INTEG_simula* model, t_statusIntegration (INTEG_simula::*statement)(int*, std::string*))
{
    // The guarded statements require both outputs, so locals receive them and only the status is
    // returned.
    int code = 0;
    std::string message;
    return (model->*statement)(&code, &message);
}

}  // namespace

// If resetErrors fails the statement is not run and 0 is returned; the three statements below
// follow the same rule.
int INTEG_deck::INTEG() { return resetErrors() ? runGuarded(m_model, &INTEG_simula::INTEG_SAFE) : 0; }

int INTEG_deck::INTEG_STEP() { return resetErrors() ? runGuarded(m_model, &INTEG_simula::INTEG_STEP_SAFE) : 0; }

int INTEG_deck::INTEG_CINT() { return resetErrors() ? runGuarded(m_model, &INTEG_simula::INTEG_CINT_SAFE) : 0; }

int INTEG_deck::STEADY() { return resetErrors() ? runGuarded(m_model, &INTEG_simula::STEADY_SAFE) : 0; }

bool INTEG_deck::checkErrors(int& first, int& second, std::string* firstText, std::string* secondText)
{
    if (m_model == nullptr) return false;
    m_model->checkErrors(first, second, firstText, secondText);
    return true;
}

bool INTEG_deck::reportRunBadNumbers()
{
    if (m_model == nullptr) return false;
    std::string badOutput;
    for (const auto& entry : outputVars) {
        MVC_symbol_info* symbol = entry.second;
        // The value is read below as a double, which holds only for REAL variables.
        if (symbol == nullptr || symbol->deckVarType() != REAL) continue;
        try {
            const double* value = static_cast<const double*>(symbol->deckVarValueAddress());
            if (value != nullptr && !std::isfinite(*value)) {
                badOutput = entry.first;
                // One name is enough for the report, so the search stops at the first NaN or
                // infinite output in the order of the table.
                break;
            }
        } catch (...) {
        }
    }
    // Called even when all outputs were finite; the name is then empty.
    return m_model->reportRunBadNumberAsError(badOutput);
}

void INTEG_deck::noteCaseErrors()
{
    if (m_model == nullptr) return;
    ERROR_INFO worst = m_model->mostSevereError();
    // Strictly greater, so among errors of equal rank the earliest one noted is kept.
    if (worst.ruvNumber() > caseWorstError.ruvNumber()) caseWorstError = std::move(worst);
}
