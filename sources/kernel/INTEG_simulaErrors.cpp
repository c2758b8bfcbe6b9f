// The model's error list: the queries over the solver's two lists, their condensed RUV values
// for a deck case, and the alias information of a variable.
#include <cstdint>

#include "MVC/MVC_symbol_info.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// Bad numerical operations are reported under this category; checkErrors keeps them apart.
const int kBadOperationCategory = 11;

// severity*10000000 + code*10000 + category*100 + source, in unsigned arithmetic so that values
// outside the fields' usual ranges wrap instead of overflowing.
int integerRuv(const ERROR_INFO& error)
{
    const std::uint32_t value = static_cast<std::uint32_t>(error.severity()) * 10000000u +
                                static_cast<std::uint32_t>(error.errorCode()) * 10000u +
                                static_cast<std::uint32_t>(error.category()) * 100u +
                                static_cast<std::uint32_t>(error.source());
    return static_cast<int>(value);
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
    std::size_t other = 0;
    std::size_t badOperation = 0;
    int otherSeverity = 0;
    int badOperationSeverity = 0;
    for (std::size_t i = 0; i < errors.size(); ++i) {
        const ERROR_INFO& error = errors[i];
        if (error.category() == kBadOperationCategory) {
            if (error.severity() > badOperationSeverity) {
                badOperation = i;
                badOperationSeverity = error.severity();
            }
        } else if (error.severity() > otherSeverity) {
            other = i;
            otherSeverity = error.severity();
        }
    }
    firstRuv = integerRuv(errors[other]);
    secondRuv = integerRuv(errors[badOperation]);
    if (firstMessage != nullptr) *firstMessage = errors[other].msg();
    if (secondMessage != nullptr) *secondMessage = errors[badOperation].msg();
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
