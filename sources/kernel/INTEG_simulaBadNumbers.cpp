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

}  // namespace

bool INTEG_simula::checkForNAN(std::string& name)
{
    const struct {
        const double* values;
        int count;
        const char* kind;
    } named[] = {{dyn, nUnknowns, "dyn"}, {der, nStates, "der"}, {unkR, nUnkR, "unkR"}};
    for (const auto& vector : named) {
        const int at = firstBadNumber(vector.values, vector.count);
        if (at < 0) continue;
        name = getSolver()->getVarNameByKind(vector.kind, at, true);
        return true;
    }
    const int residue = firstBadNumber(res, nUnknowns);
    if (residue < 0) return false;
    name = "residue[" + std::to_string(residue + 1) + "]";
    return true;
}

bool INTEG_simula::reportsIfNanDetected(double time)
{
    if (!warnProgramme()) return true;
    if (nanInfAction == SEV_DISABLE) return false;
    std::string name;
    if (!checkForNAN(name)) return false;
    const std::string message = "Detected a bad number (eg NaN) (variable name: \"" + name +
                                "\") at time " + formatReal(time, 17);
    for (const t_badNumberReport& report : kBadNumberReports) {
        if (report.action != nanInfAction) continue;
        INTEG_topClass* mainModel = m_mainModel != nullptr ? m_mainModel : this;
        if (report.recordsCode) mainModel->firstErrorCode = kBadNumberCode;
        reportModelError(kBadNumberCode, report.severity, kBadNumberCategory, kBadNumberSource, "",
                         report.banner, message.c_str());
        break;
    }
    return true;
}
