// The solver's state save: the model's variables with the WHEN and time-event lines that only
// the solver's event objects know.
#include <string>
#include <vector>

#include "MVC/MVC_stateFiles.h"
#include "core/TKI_manager.h"
#include "integrators/INTEG_eventSupport.h"
#include "integrators/INTEG_event_handler.h"
#include "integrators/INTEG_timed_assign_controller.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

void INTEG_solver::saveState(const std::string& file, int format, bool events, bool flag)
{
    std::vector<std::string> whenLines{stateNoLines};
    std::vector<std::string> eventLines{stateNoLines};
    if (format == T_MEMORY) {
        if (eventHandler != nullptr) whenLines = eventHandler->saveWhens();
        if (timedAssigns != nullptr) eventLines = timedAssigns->saveEvents(this);
        flag = false;
    }
    TKI_manager* output = manager();
    TKI_ofstream* before = output != nullptr ? output->errors_currentOfstream() : nullptr;
    const int variables = saveVars(file, "*", whenLines, eventLines, format, events, flag);
    if (!events || output == nullptr) return;
    // The writer leaves the state file current only when it opened and wrote it.
    TKI_ofstream* stateFile = output->errors_currentOfstream();
    if (stateFile == nullptr || stateFile == before) return;
    int whens = 0;
    int timeEvents = 0;
    try {
        if (eventHandler != nullptr) whens = eventHandler->saveWhensToFile();
        if (timedAssigns != nullptr) timeEvents = timedAssigns->saveEventsToFile(this);
        // The file ends with its end line, which counts the state lines too.
        const auto lines = static_cast<std::size_t>(variables + whens + timeEvents);
        writeStateLine(output, stateEndLineText(lines, true) + "\n");
    } catch (...) {
        // An unfinished state file keeps the old content of the file.
        output->errors_abandonCout();
        throw;
    }
    const std::string name = output->errors_currentOfstreamFileName();
    if (!output->errors_closeCout()) {
        const std::string reason = output->errors_closeError();
        owner->runErrReport(stateWriteError, stateWriteErrorKind, name.c_str(), reason.c_str());
        return;
    }
    owner->logLine("DBG1", stateSavedEventsText(file, whens, timeEvents));
}
