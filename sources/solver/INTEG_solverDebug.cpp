// The solver's diagnostic output for the numerical methods: the variables the Newton solver
// traces, the residue log of external residue calls and Jacobians, and the names of the
// current calculation and of the residue-call mode. Everything goes to the model's plain-text
// log as "DBG0" without a time.
#include <sstream>
#include <string>
#include <vector>

#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_symbol_prop.h"
#include "core/TKI_manager.h"
#include "core/TKI_numberText.h"
#include "kernel/INTEG_simula.h"
#include "nonlinear/INTEG_inequalities.h"
#include "solver/INTEG_solver.h"

namespace {

const std::size_t kMaxTracedVariables = 25;
const int kCategoryDynamic = 2;
const int kCategoryAlgebraic = 4;
const int kJacobianCallMode = 2;
const char kLogTag[] = "DBG0";

// Names the calculations that have none; advanced at each request.
int s_unnamedCalculations = 0;

const std::string& starLine()
{
    static const std::string line(78, '*');
    return line;
}

}  // namespace

// --- the traced variables ------------------------------------------------------------------

void INTEG_solver::getDebugVariableNames(std::vector<std::string>& names, int box)
{
    names.clear();
    if (!newtonDebugVariables) newtonDebugVariables = std::make_unique<std::map<std::string, MVC_symbol_info*>>();
    // The choice is made once and kept until debugVariablesSelected is cleared elsewhere. It
    // covers all boxes; the box argument only filters the kept map below, so calls for different
    // boxes share one selection.
    if (!debugVariablesSelected) {
        newtonDebugVariables->clear();
        for (std::size_t i = 0; i < varNames.size(); ++i) {
            MVC_symbol_info* symbol = findSymbol(varNames[i]);
            if (symbol == nullptr) continue;
            // The limit counts variables already chosen, not names looked at, so names that are
            // refused further down don't use up places.
            if (newtonDebugVariables->size() >= kMaxTracedVariables) break;
            MVC_symbol_prop* prop = i < varProps.size() ? varProps[i] : nullptr;
            // The property normally sits at the same index as the name. When varProps is shorter
            // or holds null there, it is looked up by name instead, and a variable that still has
            // none is not traced.
            if (prop == nullptr) {
                bool found = false;
                bool byPrefix = false;
                prop = findSymbolProp(varNames[i], found, byPrefix);
            }
            if (prop == nullptr || !prop->traced()) continue;
            const int category = symbol->category();
            if (category == kCategoryDynamic || category == kCategoryAlgebraic) continue;
            (*newtonDebugVariables)[varNames[i]] = symbol;
        }
        debugVariablesSelected = true;
    }
    // The map yields the names in sorted order, not in the order of varNames.
    // getDebugVariableValues walks the same map with the same box test, so entry i of both lists
    // belongs to one variable. A box below 1 selects all boxes.
    for (const auto& entry : *newtonDebugVariables) {
        if (box < 1 || entry.second->boxNumber() == box) names.push_back(entry.first);
    }
}

void INTEG_solver::getDebugVariableValues(std::vector<TKI_value>& values, int box)
{
    // Values exist only after getDebugVariableNames has built the map. They are appended to what
    // the vector already holds, so a caller that pairs them with the names must pass it in empty.
    if (!newtonDebugVariables) return;
    for (const auto& entry : *newtonDebugVariables) {
        if (box < 1 || entry.second->boxNumber() == box) values.push_back(entry.second->value());
    }
}

// --- the residue log -----------------------------------------------------------------------

bool INTEG_solver::residuesLogWanted(bool count)
{
    // Cleared before any early return, so that printJacobianMatrix stays silent after a call that
    // was not logged. It is set again only when this call passes every filter and the settings ask
    // for Jacobians.
    residuesLogJacobian = false;
    const EResiduesLogInfo& settings = residuesLog;
    // This test comes before the count: with Jacobian output off, residue calls made for a
    // Jacobian don't advance the call number.
    if (residueCallMode == kJacobianCallMode && !settings.jacobianFlag()) return false;
    // Counted even while the log is inactive, so the numbers tell the position in the whole run.
    // The printers that follow a residue call pass false and thus stay under the number of the
    // call they belong to.
    if (count) ++residuesCallCount;
    if (!residuesLogActive) return false;
    // A bound below 1 is no bound. With first 3 and last 5, calls 3, 4 and 5 are logged; with
    // first 3 and last 0, all from the third on. The time window works alike, with negative times
    // as "no bound".
    if (settings.firstCall() >= 1 && residuesCallCount < settings.firstCall()) return false;
    if (settings.lastCall() >= 1 && residuesCallCount > settings.lastCall()) return false;
    const double time = owner->TIME;
    if (settings.startTime() >= 0.0 && time < settings.startTime()) return false;
    if (settings.endTime() >= 0.0 && time > settings.endTime()) return false;
    // The version report goes out once, ahead of the first call that passes the filters, so a log
    // that catches nothing stays empty.
    if (residuesLogHeaderPending) {
        residuesLogHeaderPending = false;
        std::ostringstream header;
        header << owner->versionReport() << '\n';
        logText(header);
    }
    if (settings.jacobianFlag()) residuesLogJacobian = true;
    return true;
}

void INTEG_solver::printExternalResiduesCall(int n, const double* unknowns,
                                             const std::string* names)
{
    if (!residuesLogWanted(true)) return;
    std::string calcName;
    nameInternalCalc(calcName);
    std::ostringstream text;
    text << "\n\n" << starLine() << '\n';
    text << "RESIDUES_CALL#" << residuesCallCount << ": EXTERNAL RESIDUES CALL (nlsolver()) (TIME: "
         << owner->TIME << ")\n";
    text << "LOCATION: nldsolver-Residude-Initial (" << calcName << ") \n";
    text << "SOLVER STATUS: " << solverStatusName() << '\n';
    text << "TIME: " << owner->TIME << '\n';
    text << starLine() << '\n';
    if (residuesLog.inputFlag(0)) {
        text << "EXTERNAL JACOBIAN VARIABLES (EJ) (initial values)\n";
        std::ostringstream values;
        // Only the values use the model's digits; they have a stream of their own so that the
        // times in the surrounding text keep the default precision. Emptying it with str() leaves
        // the precision set.
        values.precision(owner->digits);
        for (int i = 1; i <= n; ++i) {
            values.str(std::string());
            values << unknowns[i - 1];
            text << "EJ-" << i << ": ";
            if (names != nullptr)
                text << names[i - 1];
            else
                text << "UNKNOWN[" << i << "]";
            text << " = " << values.str() << '\n';
        }
    }
    logText(text);
}

void INTEG_solver::printExternalResiduesOutput(int n, const double* residues, const std::string*)
{
    if (!residuesLogWanted(false)) return;
    std::ostringstream text;
    text << "----------  OUTPUT EXTERNAL RESIDUES CALL: ----------\n";
    if (residuesLog.outputFlag(1)) {
        // Settings below 1 digit fall back on the model's digits, and a threshold that is not
        // positive is passed on as -1.
        const int digits = residuesLog.digits() < 1 ? owner->digits : residuesLog.digits();
        const double threshold = residuesLog.threshold() > 0.0 ? residuesLog.threshold() : -1.0;
        text << "RESIDUES:\n";
        for (int i = 1; i <= n; ++i)
            text << "ER-Residue[" << i << "] = " << formatReal(residues[i - 1], digits, threshold) << '\n';
    }
    logText(text);
}

void INTEG_solver::printJacobianMatrix(const std::string* matrix)
{
    // Relies on the last residuesLogWanted call: the matrix is printed only if that residue call
    // was itself logged with the Jacobian flag set.
    if (!residuesLogActive || !residuesLogJacobian || matrix == nullptr) return;
    std::ostringstream head;
    head << "\n" << starLine() << '\n';
    head << "JACOBIAN MATRIX EVALUATION (TIME: " << owner->TIME << ")\n";
    head << starLine() << '\n';
    logText(head);
    std::ostringstream body;
    body << *matrix;
    logText(body);
}

void INTEG_solver::printDbgInfoForModel(int box, bool header)
{
    // The header flag doubles as the count flag: the call before the residues takes a new number,
    // the one after them reuses it.
    if (!residuesLogWanted(header)) return;
    std::ostringstream text;
    if (header) {
        std::string calcName;
        nameInternalCalc(calcName);
        text << "\n" << starLine() << '\n';
        text << "RESIDUES_CALL#" << residuesCallCount << ": INTERNAL RESIDUES CALL (FRES()) IN ";
        if (box < 0)
            text << "GLOBAL MODEL";
        else
            text << "BOX " << box;
        text << " (TIME: " << owner->TIME << ")\n";
        text << "LOCATION: " << calcName << '\n';
        text << "SOLVER STATUS: " << solverStatusName() << '\n';
        text << starLine() << '\n';
    }
    // Before the call (the header) its inputs, after it its outputs.
    writeVarsText(text, box, header, false);
    logText(text);
}

void INTEG_solver::logText(std::ostringstream& text)
{
    TKI_manager* logManager = manager();
    if (logManager == nullptr) return;
    const bool unused = false;
    logManager->logDirectAscii(false, TKI_NO_LOG_TIME, kLogTag, text, unused, 0);
}

// --- names -----------------------------------------------------------------------------------

bool INTEG_solver::nameInternalCalc(std::string& name)
{
    // While an inequality problem is attached, its current internal calculation gives the name;
    // otherwise the solver's own stamp does.
    name = inequalities != nullptr ? inequalities->getCurrInternalSteadyStatus().calcName
                                   : currentStamp.calcName;
    // The counter is shared by all solvers and moves at each request, so one unnamed calculation
    // can appear as "internal-1" and then "internal-2". The log printers ask only after
    // residuesLogWanted has agreed, so calls they suppress use no number.
    if (name.empty()) name = "internal-" + std::to_string(++s_unnamedCalculations);
    return true;
}

std::string INTEG_solver::solverStatusName() const
{
    switch (residueCallMode) {
    case 0: return "ST_MISC";
    case 1: return "ST_INIT";
    case 2: return "ST_JACOBIAN";
    case 3: return "ST_INCR";
    case 4: return "ST_FINAL";
    default: return "ST_UNKNOWN";
    }
}
