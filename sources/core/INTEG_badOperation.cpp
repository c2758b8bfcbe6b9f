// The report of a bad numerical operation: a guarded function of the model's function library
// (square root or logarithm of a negative number, asin or acos beyond +-1, a failed power, a
// division by zero) found an argument without a valid result. The object's error action for bad
// operations decides whether the event is fatal, a kill point, an error, a warning or only
// recorded.
#include <string>

#include "core/INTEG_topClass.h"
#include "core/TKI_enumNames.h"

namespace {

const int kDivisionCode = 917;
const int kFirstOperationCode = 941;
const int kLastOperationCode = 944;
// The code a fatal bad operation is recorded and thrown with.
const int kFatalCode = 244;
const int kCategory = 11;
const int kSource = 98;
const int kNoteSeverity = 1;

const char* const kPowOperation = "pow";
// What stands before the code text in a header.
const char* const kCodePrefix = "RUV:";

// How each error action reports: the severity of the report and the level its header shows.
struct t_actionReport {
    int action;
    int severity;
    int level;
};

const t_actionReport kActionReports[] = {
    {SEV_FATAL, 99, 3},
    {SEV_KILLPOINT, 9, 2},
    {SEV_ERROR, 8, 1},
    {SEV_WARNING, 7, 1},
};

// The code a header shows: the operation's own for 941 to 944, 917 for any other.
int shownCode(int code)
{
    return code >= kFirstOperationCode && code <= kLastOperationCode ? code : kDivisionCode;
}

std::string message(const std::string& operation, int code, const std::string& formula,
                    const char* numbers, bool formulaIsWhole)
{
    const std::string numbersText = numbers != nullptr ? numbers : "";
    std::string text = "Bad-numerical-operation(" + operation + "): ";
    if (code == kDivisionCode) {
        text += "Invalid division by zero detected when making \"" + numbersText +
                "\". Source code formula uses the denominator \"" + formula + "\"";
    } else if (operation == kPowOperation || formulaIsWhole) {
        text += "Invalid arithmetic operation detected  when making \"" + numbersText +
                "\". Source code formula was written as \"" + formula + "\"";
    } else {
        text += "Invalid arithmetic operation detected  when making \"" + numbersText +
                "\". Source code formula was written as \"" + operation + "(" + formula + ")\"";
    }
    return text;
}

}  // namespace

void INTEG_topClass::issueFloatReport(const std::string& operation, int code, const char* formula,
                                      const char* numbers, bool formulaIsWhole)
{
    if (!mustStopWhenBadOperation())
        return;

    const std::string formulaText = formula != nullptr ? formula : "";
    const std::string text = message(operation, code, formulaText, numbers, formulaIsWhole);

    if (INTEG_topClass* top = topClass()) {
        if (INTEG_topClass* model = top->mainModel())
            model->firstErrorCode = code;
    }

    for (const t_actionReport& report : kActionReports) {
        if (report.action != badOperAction)
            continue;
        const int recordedCode = report.action == SEV_FATAL ? kFatalCode : code;
        const std::string header =
            reportHeader(bannerWord(report.severity), report.level,
                         kCodePrefix + formatErrorCode(report.severity, shownCode(code),
                                                       kCategory, kSource));
        reportModelError(recordedCode, report.severity, kCategory, kSource, formulaText,
                         header.c_str(), text.c_str());
        return;
    }
    setValidityResult(kNoteSeverity, code, kCategory, kSource, formulaText, text.c_str());
}
