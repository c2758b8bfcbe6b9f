// Bad-number detection: the first NaN or infinity of the model's vectors, reported under the
// severity the experiment gives bad numbers.
#include <cmath>
#include <string>

#include "core/TKI_numberText.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

const int kBadNumberCode = 979;
const int kBadNumberCategory = 23;
const int kBadNumberSource = 98;
// The severity from which a report makes a run fail.
const int kErrorSeverity = 8;

// How each configured severity is reported. The banners are fixed texts: their words, levels
// and category digits do not follow the reported severity and category.
struct t_badNumberReport {
    int action;
    int severity;
    const char* banner;
    // The main model's last error code becomes 979 first.
    bool recordsCode;
};
const t_badNumberReport kBadNumberReports[] = {
    {SEV_NONE, 1, "***  ERROR level 2 (code RUV:1:979:01:98)  ***", true},
    {SEV_WARNING, 7, "***  ERROR level 2 (code RUV:7:979:01:98)  ***", true},
    {SEV_ERROR, 8, "***  KILLPOINT level 2 (code RUV:8:979:01:98)  ***", true},
    {SEV_KILLPOINT, 9, "***  KILLPOINT level 2 (code RUV:9:979:01:98)  ***", false},
    {SEV_FATAL, 99, "***  FATAL level 3 (code RUV:99:979:01:98)  ***", false},
};

// The first bad entry of the first `count` values, or -1.
int firstBadNumber(const double* values, int count)
{
    if (values == nullptr) return -1;
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) return i;
    }
    return -1;
}

// The first entry of the list that records a bad number; null when none does.
const ERROR_INFO* recordedBadNumber(const INTEG_errorList& errors)
{
    for (const ERROR_INFO& error : errors.records()) {
        if (error.errorCode() == kBadNumberCode && error.category() == kBadNumberCategory) return &error;
    }
    return nullptr;
}

}  // namespace

bool INTEG_simula::firstBadState(std::string& name)
{
    const struct {
        const double* values;
        int count;
        const char* kind;
    } named[] = {{dyn, nUnknowns, "dyn"}, {der, nStates, "der"}};
    for (const auto& vector : named) {
        const int at = firstBadNumber(vector.values, vector.count);
        if (at < 0) continue;
        name = getSolver()->getVarNameByKind(vector.kind, at, true);
        return true;
    }
    return false;
}

bool INTEG_simula::checkForNAN(std::string& name)
{
    if (firstBadState(name)) return true;
    const int variable = firstBadNumber(unkR, nUnkR);
    if (variable >= 0) {
        name = getSolver()->getVarNameByKind("unkR", variable, true);
        return true;
    }
    const int residue = firstBadNumber(res, nUnknowns);
    if (residue < 0) return false;
    name = "residue[" + std::to_string(residue + 1) + "]";
    return true;
}

std::string INTEG_simula::badNumberMessage(const std::string& name, double time)
{
    return "Detected a bad number (eg NaN) (variable name: \"" + name + "\") at time " + formatReal(time, 17);
}

void INTEG_simula::reportBadNumber(int action, const std::string& message)
{
    for (const t_badNumberReport& report : kBadNumberReports) {
        if (report.action != action) continue;
        INTEG_topClass* mainModel = m_mainModel != nullptr ? m_mainModel : this;
        if (report.recordsCode) mainModel->firstErrorCode = kBadNumberCode;
        reportModelError(kBadNumberCode, report.severity, kBadNumberCategory, kBadNumberSource, "",
                         report.banner, message.c_str());
        break;
    }
}

bool INTEG_simula::reportsIfNanDetected(double time)
{
    if (!warnProgramme()) return true;
    if (nanInfAction == SEV_DISABLE) return false;
    std::string name;
    if (!checkForNAN(name)) return false;
    reportBadNumber(nanInfAction, badNumberMessage(name, time));
    return true;
}

bool INTEG_simula::reportRunBadNumberAsError(const std::string& badOutput)
{
    if (!warnProgramme() || nanInfAction == SEV_DISABLE || !solverExists()) return false;
    std::string message;
    if (const ERROR_INFO* recorded = recordedBadNumber(getSolver()->allErrors)) {
        if (recorded->severity() >= kErrorSeverity) return false;
        message = recorded->msg();
    } else {
        std::string name;
        if (!firstBadState(name)) name = badOutput;
        if (name.empty()) return false;
        message = badNumberMessage(name, TIME);
    }
    reportBadNumber(SEV_ERROR, message);
    return true;
}
