// The equation solver's error lists and calculation stamps, and its small read and write
// operations on its own state.
#include <cstring>
#include <limits>

#include "core/TKI_enumNames.h"
#include "integrators/INTEG_method.h"
#include "kernel/INTEG_simula.h"
#include "nonlinear/INTEG_NewtonRaphson.h"
#include "solver/INTEG_solver.h"

namespace {

// Reports of this source carry catalogue codes; some codes name the calculation that failed.
const int kCatalogueSource = 98;
const int kCannotSolveAlgebraic = 204;
const int kIntegrationCodes[] = {201, 207, 218};
// From this severity on a report of another source marks the running statement as failed.
const int kFailingSeverity = 9;

// The integration method IMETHOD 1 (DASSL), whose work storage follows the equation count.
const int kDasslMethod = 1;

// Reports of source 98 are judged by their code alone, whatever their severity. Reports of another
// source count only from severity 9, and then by what is running. The steady flag is tested first,
// so it decides when both flags are set.
int statusOfReport(const INTEG_simula& model, int severity, int errorCode, int source)
{
    if (source == kCatalogueSource) {
        if (errorCode == kCannotSolveAlgebraic) return STEADY_NOK;
        for (int code : kIntegrationCodes) {
            if (errorCode == code) return INTEG_NOK;
        }
        return IS_IDLE;
    }
    if (severity >= kFailingSeverity) {
        if (model.inSteady) return STEADY_NOK;
        if (model.inInteg) return INTEG_NOK;
    }
    return IS_IDLE;
}

}  // namespace

// --- error lists ------------------------------------------------------------------------------

void INTEG_solver::setValidityResult(int severity, int errorCode, int category, int source,
                                     const std::string& secondaryId, const char* message)
{
    // Done before anything else because std::strlen further down needs a real string.
    if (message == nullptr) message = "";
    // Worked out once, so that a new record and the stamp of the current calculation agree on the
    // status.
    const int status = statusOfReport(*owner, severity, errorCode, source);
    // The record is built only when a list does not hold one of this code and id yet.
    const auto makeRecord = [&]() {
        ERROR_INFO record(severity, errorCode, category, source, secondaryId, message,
                          owner->eKillpointId());
        record.m_status = status;
        record.m_time = owner->TIME;
        return record;
    };
    // Both lists are offered the report before the stamp is looked at, so even a report too mild
    // to change the stamp is filed.
    allErrors.file(severity, errorCode, secondaryId, makeRecord);
    runErrors.file(severity, errorCode, secondaryId, makeRecord);

    ERROR_INFO& stamp = currentStamp.result;
    // The stamp keeps the worst report so far, and the first among equals: after severities 5, 9
    // and 9 it describes the second report.
    if (severity <= stamp.m_severity) return;
    stamp.m_updated = true;
    stamp.m_severity = severity;
    // A negative number means the report has no such value, and the stamp keeps its earlier one.
    if (errorCode >= 0) stamp.m_errorCode = errorCode;
    if (category >= 0) stamp.m_category = category;
    if (source >= 0) stamp.m_source = source;
    // The first failure status stays, so a later and more severe report cannot turn a failed
    // steady into a failed integration.
    if (stamp.m_status == IS_IDLE && status != IS_IDLE) stamp.m_status = status;
    // A text of fewer than two characters counts as no message. The old text is then cleared so
    // that it does not stand beside the new severity and code.
    if (std::strlen(message) >= 2)
        stamp.m_msg = message;
    else
        stamp.m_msg.clear();
}

// Gives the worst error of the current run, with its code and message through the optional
// pointers.
ERROR_INFO INTEG_solver::getCurrentErrorInfo(int* code, std::string* message)
{
    const std::uint64_t position = runErrors.maxIndex();
    // The position is checked against the list size, which also covers an empty list, and against
    // the int range, because getErrorInfo takes a number counted from 1.
    if (position < runErrors.size() &&
        position + 1 <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
        ERROR_INFO record = getErrorInfo(static_cast<int>(position) + 1, true);
        if (code != nullptr) *code = record.errorCode();
        if (message != nullptr) *message = record.msg();
        return record;
    }
    // Without an error the code is 1, not 0, and the record is a default one.
    if (code != nullptr) *code = 1;
    if (message != nullptr) message->clear();
    return ERROR_INFO();
}

// n counts from 1. A number outside the list gives a default record, so the caller cannot tell
// this from the result's type.
ERROR_INFO INTEG_solver::getErrorInfo(int n, bool current)
{
    const INTEG_errorList& list = current ? runErrors : allErrors;
    if (n < 1 || static_cast<std::size_t>(n) > list.size()) return ERROR_INFO();
    return list[static_cast<std::size_t>(n) - 1];
}

// The result counts from 1 and can be passed straight to getErrorInfo with the same list choice.
// An empty list gives -1.
int INTEG_solver::getErrorIndexWithMaxSeverity(bool current)
{
    const INTEG_errorList& list = current ? runErrors : allErrors;
    if (list.empty()) return -1;
    return static_cast<int>(list.maxIndex()) + 1;
}

int INTEG_solver::numberOfErrors(bool current)
{
    return static_cast<int>((current ? runErrors : allErrors).size());
}

void INTEG_solver::clearErrorsLog(bool runOnly)
{
    // The run's list is emptied in either case; runOnly protects only the list of all errors.
    runErrors.clear();
    if (!runOnly) allErrors.clear();
}

// --- calculation stamps ----------------------------------------------------------------------

void INTEG_solver::registerCalcStamp(const INTEG_calculation_stamp& stamp)
{
    // Stamps are kept only at a debug level above 0, so in a silent run the list does not grow.
    if (owner->m_debugLevel > 0) calculations.push_back(stamp);
}

// --- other state -------------------------------------------------------------------------------

bool INTEG_solver::getConvergenceStatistics(INTEG_statistics& out)
{
    out = statistics;
    return true;
}

void INTEG_solver::markInequalityGroupSolved()
{
    // The change is noted in the running Newton solver, if there is one, and in the solver itself,
    // where it is kept even without one.
    if (currentNewton != nullptr) currentNewton->m_equationsChanged = true;
    inequalityGroupChanged = true;
}

int INTEG_solver::newtonIterations()
{
    return currentNewton != nullptr ? currentNewton->getIterations() : -1;
}

// The value and the returned type belong together: both come from the residue's own setting, or
// both are the defaults, 1.0 and the model's TOLTYPE.
int INTEG_solver::getResidueInfo(int residue, double& value)
{
    if (residueSettings) {
        const auto found = residueSettings->find(residue);
        if (found != residueSettings->end()) {
            value = found->second.tolerance;
            return found->second.toleranceType;
        }
    }
    value = 1.0;
    return owner->TOLTYPE;
}

bool INTEG_solver::getSensitivityGradients(int quantity, void (*function)(double*, double*),
                                           double* const first, double* const second)
{
    if (currentMethod == nullptr) return false;
    return currentMethod->getSensitivityGradients(quantity, function, first, second);
}

void INTEG_solver::reinitDasslMethod()
{
    if (currentMethod != nullptr && owner->IMETHOD == kDasslMethod) currentMethod->init();
}

bool INTEG_solver::getSensitivityInfo(int& entries, int& parameters, int& option, int& unknowns,
                                      double*& data, int& states, int& method)
{
    entries = static_cast<int>(sensitivityParams.size());
    // The entries after the initial ones are the parameters: 7 entries with an initial count of 3
    // give 4.
    parameters = entries - sensitivityInitialCount;
    option = sensitivityOption;
    unknowns = owner->nUnknowns;
    // The caller receives the solver's pointer, not a copy of the data.
    data = sensitivityData;
    states = owner->nStates;
    method = sensitivityMethod;
    return true;
}
