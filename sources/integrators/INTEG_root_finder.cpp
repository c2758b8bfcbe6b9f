// The zero-crossing locator: construction and its arrays.
#include "integrators/INTEG_root_finder.h"

#include "integrators/INTEG_event_handler.h"
#include "solver/INTEG_solver.h"

namespace {

// The band of a root function whose condition is not known (the default tolerance, squared).
const double kDefaultTolerance = 1e-7;

}  // namespace

INTEG_root_finder::INTEG_root_finder(INTEG_solver* owningSolver)
    : solver(owningSolver), eps(machineEpsilon())
{
    const INTEG_event_handler& handler = *solver->eventHandler;
    const int roots = handler.nRoots;
    if (roots == 0) return;
    const std::size_t size = static_cast<std::size_t>(roots);
    trialValues.reset(new double[size]());
    candidateValues.reset(new double[size]());
    leftValues.reset(new double[size]());
    rootTolerance.reset(new double[size]);
    for (int i = 0; i < roots; ++i) {
        const INTEG_event_handler::t_condition* condition = handler.conditionOfRoot(i);
        const double tolerance = condition != nullptr ? condition->tolerance : kDefaultTolerance;
        rootTolerance[static_cast<std::size_t>(i)] = tolerance * tolerance;
    }
}

INTEG_root_finder::~INTEG_root_finder() = default;

INTEG_topClass* INTEG_root_finder::topClass()
{
    return solver != nullptr ? solver->topClass() : nullptr;
}

TKI_manager* INTEG_root_finder::manager()
{
    return solver != nullptr ? solver->manager() : nullptr;
}

double INTEG_root_finder::machineEpsilon()
{
    volatile double x = 1.0;
    while (1.0 + x != 1.0) x = x / 2.0;
    return 2.0 * x;
}
