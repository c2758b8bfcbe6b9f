#pragma once
// The experiment body control of one model's solver: the one call of a stand-alone run that runs
// the experiment body and reports how it went, and the owner of the report manager through which
// views are created by class name.
//
// executeBody, in this order: the deck start (false: "Error: deckBegin()" at DBG1 and nothing
// else), the STOP button before the body, the run's processor time and the counters restarted,
// the body, the end-of-experiment summary, "Total processor time: <s> seconds" (processor time,
// six significant digits) and, with the full performance analysis on, its warning (DBG0), the
// error log closed, the host told that the body ended. The body: for a deck model, run mode 0 or
// 1 the batch deck loop without arguments (its deck then marked as entered from the body and made
// the process deck when there is none), 4 or 5 the experiment body, then the deck end; any other
// run mode only the deck end. For any other model the HDF5 dump view (when wanted), then the
// experiment body.
//
// Nothing leaves executeBody. In the body an ERROR_INFO is logged at DBG0 ("Simulation stopped by
// the user. " + its message for a stop, else the fatal-error text; the code 278, raised without a
// catalogue report, becomes the main model's first error code while that is 0) and so is any
// other exception; the deck end of the body is then skipped and the closing steps still run.
// Outside the body an int ends the run with "Solver numeric exception. Stops simulation." (DBG0),
// a text with that text (DBG1), anything else silently. Lines go to the log of the model's main
// model, without time.
#include <string>

#include "core/ZELINT_export.h"

class INTEG_solver;
class INTEG_topClass;
class RPT_manager;
class TKI_manager;

class ZELINT_API MVC_integControl {
public:
    // Keeps the solver (not owned) and creates the report manager.
    explicit MVC_integControl(INTEG_solver* solver);
    MVC_integControl(const MVC_integControl&) = delete;
    MVC_integControl& operator=(const MVC_integControl&) = delete;
    // Destroys the report manager.
    virtual ~MVC_integControl();
    // The solver's topClass and manager; null without a solver.
    virtual INTEG_topClass* topClass();
    virtual TKI_manager* manager();

    void executeBody();

    INTEG_solver* solver() const { return m_solver; }
    RPT_manager* reportManager() const { return m_reportManager; }

private:
    // The body of step 5, with its own failure handling.
    void runBodyRegion();
    void log(const char* tag, const std::string& text);

    INTEG_solver* m_solver;
    RPT_manager* m_reportManager;
};
