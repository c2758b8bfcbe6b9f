// The saved-state services of the event objects.
#include "integrators/INTEG_eventSupport.h"

#include <ostream>

#include "core/TKI_manager.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

std::string statePartitionName(INTEG_solver* solver)
{
    // A null name must not reach the std::string constructor, so it becomes the empty text.
    const char* name = solver->owner->infoPartitionName(false);
    return name != nullptr ? name : "";
}

void writeStateLine(TKI_manager* manager, const std::string& text)
{
    // The manager must not be null here; saveWhensToFile tests it before calling.
    std::ostream& out = manager->errors_handleCout();
    if (manager->errors_isSplitFuncsActive())
        out << manager->errors_analizeSplit(text);
    else
        out << text;
}
