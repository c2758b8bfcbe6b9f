// The report statements of the model object and its delay functions.
#include <sstream>
#include <string>

#include "MVC/MVC_integControl.h"
#include "core/TKI_manager.h"
#include "core/TKI_pathText.h"
#include "core/TKI_stringUtils.h"
#include "kernel/INTEG_functions.h"
#include "kernel/INTEG_simula.h"
#include "reports/RPT_dumpH5.h"
#include "reports/RPT_plot.h"
#include "reports/RPT_stationary.h"
#include "reports/RPT_table.h"
#include "solver/INTEG_solver.h"

namespace {

// "RUV:7:934:01:98 Cannot find any REPORT with name %s\n"
const int kUnknownReport = 934;
// EXPERIMENT_VAR, and the code of the experiment constants (no category of its own).
const int kExperimentVariable = 10;
const int kExperimentConstant = 28;

// Not a separator to print: REPORT_TABLE takes this word as a request for the solver's
// listSeparator.
const char* const kRegistrySeparator = "reg";
const char* const kCsvExtension = ".csv";
const char* const kHdf5Extension = ".h5";

// A view the model refused (its name is taken) is the creator's to delete.
void keepIfAttached(MVC_model& model, MVC_view* view)
{
    // Compares addresses, not just presence: when the name was already taken, the lookup gives the
    // earlier view, which differs from this one, and only the new one is deleted.
    if (model.findView(view->name()) != view) delete view;
}

// Writes past the usual log calls, straight to the manager; without a manager the text is dropped.
void logHtml(INTEG_simula& model, const std::string& text)
{
    TKI_manager* manager = model.manager();
    if (manager == nullptr) return;
    // The log flag and debug level come from the main model, or from this model if it has none,
    // while the time stamp stays this model's own.
    INTEG_topClass* mainModel = model.mainModel() != nullptr ? model.mainModel() : &model;
    std::ostringstream html;
    html << text;
    const bool active = true;
    manager->logDirect(mainModel->pointLogFlag, model.TIME, "DBG0", html, active, mainModel->debugLevel());
}

}  // namespace

// Built on the first call and then kept, so later calls return the same controller.
MVC_integControl* INTEG_simula::getCtrl()
{
    if (m_ctrl == nullptr) m_ctrl = new MVC_integControl(getSolver());
    return m_ctrl;
}

void INTEG_simula::PLOT(const char* name, const char* variables)
{
    INTEG_solver* solver = getSolver();
    keepIfAttached(*solver, new RPT_plot(solver, name, variables));
}

// The expanded path is the report's key. A repeated call with the same file only switches the
// existing view back on: its variables, digits and flags are ignored.
void INTEG_simula::REPORT_LIST(const std::string& file, const std::string& variables, bool withoutAliases,
                               int digits, bool writeVersionInfo, bool inModelOrder, bool stampColumns)
{
    const std::string name = INTEG_functions::expandFilePath(this, file);
    INTEG_solver* solver = getSolver();
    if (MVC_view* view = solver->findView(name)) {
        view->setActive(true);
        return;
    }
    const std::string list = solver->expandCategoryReferences(variables);
    keepIfAttached(*solver, new RPT_stationary(solver, name.c_str(), list.c_str(), withoutAliases, digits,
                                               writeVersionInfo, inModelOrder, stampColumns));
}

// Finds or creates a report by its expanded path, as REPORT_LIST does, but settles the column
// separator first and lets the extension choose the kind of view.
void INTEG_simula::REPORT_TABLE(const std::string& file, const std::string& variables, bool withoutAliases,
                                int digits, bool writeVersionInfo, bool inModelOrder,
                                const std::string& separator, bool unitsRow, bool stampColumns)
{
    const std::string name = expandFilePath(file);
    INTEG_solver* solver = getSolver();
    if (MVC_view* view = solver->findView(name)) {
        view->setActive(true);
        return;
    }
    const std::string list = solver->expandCategoryReferences(variables);
    std::string chosen = separator;
    // With extension .csv, both "" and "reg" give listSeparator. With another extension, "" gives
    // defaultReportSeparator() and "reg" gives listSeparator. An explicit separator such as ";" is
    // kept in both cases.
    if (pathExtension(file) == kCsvExtension) {
        if (separator.empty() || separator == kRegistrySeparator) chosen = solver->listSeparator;
    } else if (separator.empty()) {
        chosen = defaultReportSeparator();
    } else if (separator == kRegistrySeparator) {
        chosen = solver->listSeparator;
    }
    // An HDF5 report takes only the name and the list; separator, digits, units row and the other
    // options have no effect on it.
    if (endsWithIgnoreCase(name, kHdf5Extension)) {
        keepIfAttached(*solver, new RPT_dumpH5(solver, name.c_str(), list.c_str(), false, false));
        return;
    }
    keepIfAttached(*solver, new RPT_table(solver, name.c_str(), list.c_str(), withoutAliases, digits,
                                          writeVersionInfo, inModelOrder, chosen.c_str(), unitsRow, stampColumns));
}

void INTEG_simula::SET_REPORT_ACTIVE(const std::string& name, bool active)
{
    // A name starting with '#' is used as it stands, since expanding it as a path would change the
    // key. If it is unknown, no error is reported, unlike an unknown file name.
    const bool viewName = !name.empty() && name[0] == '#';
    const std::string key = viewName ? name : INTEG_functions::expandFilePath(this, name);
    if (!getSolver()->setReportActive(key, active) && !viewName) runErrReport(kUnknownReport, name.c_str());
}

void INTEG_simula::LOG_STATUS(int id)
{
    logHtml(*this, "<h1><b><p>LOG STATUS ID: " + std::to_string(id) + "</p></b></h1>");
    getSolver()->logStatus();
    logHtml(*this, "<h1><b><p>END OF LOG STATUS ID: " + std::to_string(id) + "</p></b></h1>");
}

void INTEG_simula::printDbgInfoForModel(int box, bool header, std::ostringstream*)
{
    getSolver()->printDbgInfoForModel(box, header);
}

void INTEG_simula::ADD_EXPT_VAR(const char* name, const char* type, const char* units, void* address)
{
    getSolver()->addSymbol(name, type, units, address, kExperimentVariable);
}

void INTEG_simula::ADD_EXPT_CTE(const char* name, const char* type, const char* units, void* address)
{
    getSolver()->addSymbol(name, type, units, address, kExperimentConstant);
}

bool INTEG_simula::DBG(const std::string&, int)
{
    return true;
}

void INTEG_simula::lockSemaphore(const std::string&) {}

void INTEG_simula::unlockSemaphore(const std::string&) {}

double INTEG_simula::delay(const std::string& name, double time, double delayTime, double value)
{
    // A zero or negative delay gives back the present value, and the solver's delay evaluation is
    // not called.
    if (delayTime <= 0.0) return value;
    return getSolver()->evalDelay(name, time, delayTime, value);
}

double INTEG_simula::delayed(const std::string& name, double time, double delayTime, double value)
{
    return delay(name, time, delayTime, value);
}

void INTEG_simula::initDelayVariable(const std::string& name)
{
    getSolver()->initDelayVariable(name);
}

void INTEG_functions::REPORT_REFRESH()
{
    // The cast gives null when there is no main model or it is not an INTEG_simula; the refresh is
    // then skipped.
    auto* model = dynamic_cast<INTEG_simula*>(mainModelPtr());
    if (model == nullptr) return;
    INTEG_solver* solver = model->getSolver();
    INTEG_calculation_stamp& stamp = solver->calcStamp();
    // The stamp is the solver's own, held by reference, so it has to be marked before the report
    // call and keeps the mark afterwards.
    stamp.result.m_status = IS_MANUAL_REFRESH;
    stamp.fullName = "manualRefresh";
    solver->reportPeriodResults(model->TIME, false);
}
