// The report of a bad numerical operation: a guarded function of the model's function library
// (square root or logarithm of a negative number, asin or acos beyond +-1, a failed power, a
// division by zero) found an argument without a valid result. The object's error action for bad
// operations decides whether the event is fatal, a kill point, an error, a warning or only
// recorded.
#include <cstdio>
#include <string>

#include "core/INTEG_topClass.h"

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

struct t_actionReport {
    int action;
    int severity;
    const char* word;
    int level;
};

const t_actionReport kActionReports[] = {
    {SEV_FATAL, 99, "FATAL", 3},
    {SEV_KILLPOINT, 9, "KILLPOINT", 2},
    {SEV_ERROR, 8, "ERROR", 1},
    {SEV_WARNING, 7, "WARNING", 1},
};

// "***  <word> level <level> (code RUV:<severity>:<c>:11:98)  ***" with the code shown: the
// operation's code for 941 to 944, 917 for any other.
std::string header(const t_actionReport& report, int code)
{
    const int shown = code >= kFirstOperationCode && code <= kLastOperationCode ? code
                                                                                 : kDivisionCode;
    char text[96];
    std::snprintf(text, sizeof text, "***  %s level %d (code RUV:%d:%03d:%02d:%02d)  ***",
                  report.word, report.level, report.severity, shown, kCategory, kSource);
    return text;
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
        reportModelError(recordedCode, report.severity, kCategory, kSource, formulaText,
                         header(report, code).c_str(), text.c_str());
        return;
    }
    setValidityResult(kNoteSeverity, code, kCategory, kSource, formulaText, text.c_str());
}
