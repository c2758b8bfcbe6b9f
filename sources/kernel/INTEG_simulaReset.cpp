// The initialisation and reset statements of the model object: RESET, RESET_VARIABLES,
// EXEC_INIT_EXP, EXEC_INIT, SET_INIT_ACTIVE and the components' INIT blocks.
#include "core/ERROR_INFO.h"
#include "kernel/INTEG_killpointScope.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

const char* const kTag1 = "DBG1";
const char* const kTag2 = "DBG2";


}  // namespace

void INTEG_simula::RESET()
{
    logLine(kTag1, "Begin model reset...");
    try {
        RESET_VARIABLES();
        EXEC_INIT_EXP();
        EXEC_INIT(true);
        solveAlgebraicBoxesRequest = false;
        // A model without a solver has no event state yet: its solver starts the events afresh.
        if (solverExists()) getSolver()->resetEvents();
    } catch (...) {
        logLine(kTag2, "RESET() fails, probably cannot be satisfy initially the residues");
        throw;
    }
    logLine(kTag1, "Set component's INIT block execution flag to FALSE");
    logLine(kTag1, "End of model reset");
}

void INTEG_simula::RESET_VARIABLES()
{
    logLine(kTag1, "[INITIAL] Resetting variables to the initial values...");
    initDefaults();
    if (m_solver != nullptr) {
        m_solver->resetDelayHistories();
        m_solver->restoredPoint = false;
    }
    if (callAfterReset != nullptr) callAfterReset->call();
    initInternalModels(m_mainModelPtr);
}

void INTEG_simula::EXEC_INIT_EXP()
{
    if (initExpRunning) return;
    logLine(kTag1, "[INITIAL] Executing the INIT block of experiment...");
    initExpRunning = true;
    try {
        initDefaultsExp();
    } catch (...) {
        initExpRunning = false;
        throw;
    }
    initExpRunning = false;
}

void INTEG_simula::EXEC_INIT(bool force)
{
    if (force) initActive = true;
    if (initActive) logLine(kTag1, "[INITIAL] Executing the INIT blocks of components...");
    initComponents();
}

void INTEG_simula::SET_INIT_ACTIVE(bool active)
{
    logLine(kTag2, std::string("Set component's INIT block execution flag to ") +
                       (active ? "TRUE" : "FALSE"));
    initActive = active;
}

void INTEG_simula::initComponents()
{
    if (!initActive) {
        logLine(kTag2,
                "[INITIAL] INIT block of components wasn't executed because it is deactivated...");
        return;
    }
    {
        const INTEG_killpointScope killpoint(*this);
        try {
            initBlocks(dyn, der, &TIME);
        } catch (const ERROR_INFO& error) {
            // Recorded in the error lists when it was reported; only what must reach an
            // enclosing calculation goes on.
            if (error.needsPropagateException(killpoint.id())) throw;
        }
    }
    initActive = false;
}
