// The solver and manager services of the event objects.
#include "integrators/INTEG_eventSupport.h"

#include <ostream>

#include "MVC/MVC_symbol_info.h"
#include "core/TKI_manager.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

const char* const kVarNotFoundName = "VarNotFound";

bool evaluateEventExpression(INTEG_solver* solver, const std::string& expression, double& value,
                             std::string& error)
{
    error.clear();
    return solver->evalExpression(expression, value);
}

std::string eventTargetName(INTEG_solver* solver, const void* address)
{
    MVC_symbol_info* symbol = solver->findSymbolByAddress(address);
    return symbol != nullptr ? symbol->name() : kVarNotFoundName;
}

std::string statePartitionName(INTEG_solver* solver)
{
    const char* name = solver->owner->infoPartitionName(false);
    return name != nullptr ? name : "";
}

void writeStateLine(TKI_manager* manager, const std::string& text)
{
    std::ostream& out = manager->errors_handleCout();
    if (manager->errors_isSplitFuncsActive())
        out << manager->errors_analizeSplit(text);
    else
        out << text;
}
