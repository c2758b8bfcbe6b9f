// The model's error list: the queries over the solver's two lists, their condensed RUV values
// for a deck case, and the alias information of a variable.
#include "MVC/MVC_symbol_info.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// Bad numerical operations are reported under this category; checkErrors keeps them apart.
const int kBadOperationCategory = 11;

// The positions of the most severe entry outside category 11 and of category 11 (the first of
// equal severities; position 0 when a group has no entry of positive severity).
struct t_worstEntries {
    std::size_t other = 0;
    std::size_t badOperation = 0;
};

t_worstEntries worstEntries(const INTEG_errorList& errors)
{
    t_worstEntries worst;
    int otherSeverity = 0;
    int badOperationSeverity = 0;
    for (std::size_t i = 0; i < errors.size(); ++i) {
        const ERROR_INFO& error = errors[i];
        if (error.category() == kBadOperationCategory) {
            if (error.severity() > badOperationSeverity) {
                worst.badOperation = i;
                badOperationSeverity = error.severity();
            }
        } else if (error.severity() > otherSeverity) {
            worst.other = i;
            otherSeverity = error.severity();
        }
    }
    return worst;
}

}  // namespace

int INTEG_simula::numberOfErrors(bool current)
{
    return m_solver != nullptr ? m_solver->numberOfErrors(current) : 0;
}

ERROR_INFO INTEG_simula::getErrorInfo(int index, bool current)
{
    return m_solver != nullptr ? m_solver->getErrorInfo(index, current) : ERROR_INFO();
}

int INTEG_simula::getErrorIndexWithMaxSeverity(bool current)
{
    return m_solver != nullptr ? m_solver->getErrorIndexWithMaxSeverity(current) : -1;
}

void INTEG_simula::checkErrors(int& firstRuv, int& secondRuv, std::string* firstMessage,
                               std::string* secondMessage)
{
    firstRuv = 0;
    secondRuv = 0;
    if (firstMessage != nullptr) firstMessage->clear();
    if (secondMessage != nullptr) secondMessage->clear();
    if (m_solver == nullptr || m_solver->allErrors.empty()) return;

    const INTEG_errorList& errors = m_solver->allErrors;
    const t_worstEntries worst = worstEntries(errors);
    firstRuv = errors[worst.other].ruvNumber();
    secondRuv = errors[worst.badOperation].ruvNumber();
    if (firstMessage != nullptr) *firstMessage = errors[worst.other].msg();
    if (secondMessage != nullptr) *secondMessage = errors[worst.badOperation].msg();
}

ERROR_INFO INTEG_simula::mostSevereError()
{
    if (m_solver == nullptr || m_solver->allErrors.empty()) return ERROR_INFO();
    const INTEG_errorList& errors = m_solver->allErrors;
    const t_worstEntries worst = worstEntries(errors);
    const ERROR_INFO& other = errors[worst.other];
    const ERROR_INFO& badOperation = errors[worst.badOperation];
    return badOperation.ruvNumber() > other.ruvNumber() ? badOperation : other;
}

std::string INTEG_simula::getExtra(const std::string& name)
{
    MVC_symbol_info* symbol = getSolver()->findSymbol(name);
    if (symbol == nullptr) return std::string();
    std::string text = std::string("isAlias:") + (symbol->isAlias() ? "t" : "f");
    const std::string alias = symbol->aliasName(name);
    if (!alias.empty()) text += " aliasName:" + alias;
    return text;
}
