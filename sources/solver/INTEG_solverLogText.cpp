// The number texts and the writers of the solver's logs.
#include "solver/INTEG_solverLogText.h"

#include <sstream>

#include "core/INTEG_topClass.h"
#include "core/TKI_manager.h"
#include "core/TKI_numberText.h"
#include "kernel/INTEG_calculation_stamp.h"

namespace {

const int kNotMeasured = -1;
const int kDigits = 4;
const int kStreamDigits = 6;

// The manager that receives the text, or null.
TKI_manager* targetManager(INTEG_topClass& model, INTEG_topClass*& main)
{
    // The main model is handed out as well because the writers read their switches from it. It can
    // be non-null while the manager is null, so callers test the manager, which also rules out a
    // null main model.
    main = model.mainModel();
    return main != nullptr ? main->manager() : nullptr;
}

}  // namespace

std::string formatRealOrNA(double value)
{
    // The exact comparison is reliable because -1 has an exact double value; a result merely close
    // to -1 is printed as a number.
    if (value == static_cast<double>(kNotMeasured)) return "NA";
    return formatReal(value, kDigits, -1.0, true);
}

std::string formatIntOrNA(int value)
{
    if (value == kNotMeasured) return "NA";
    return formatInt(value);
}

std::string formatStreamReal(double value)
{
    return formatReal(value, kStreamDigits, -1.0, false);
}

// Returns a reference, so setting the flag through it redirects the later log calls that read it
// from the same main model.
bool& calculationLogFlag(INTEG_topClass& model)
{
    INTEG_topClass* main = model.mainModel();
    return main != nullptr ? main->pointLogFlag : model.pointLogFlag;
}

// The model decides only whether it traces; silence, debug level and digits are those of the main
// model. Nothing goes to the log.
void showSolverText(INTEG_topClass& model, const char* tag, const std::string& text)
{
    INTEG_topClass* main = nullptr;
    TKI_manager* manager = targetManager(model, main);
    if (manager == nullptr) return;
    std::ostringstream message;
    message << text;
    const bool silent = main->silentMode();
    const bool toScreen = model.traceProgramme();
    const bool toLog = false;
    manager->logEvent(main->pointLogFlag, TKI_NO_LOG_TIME, tag, message, silent, toScreen, toLog,
                      main->debugLevel(), main->digits, std::string(), 0);
}

// The text is not escaped here, so variable names or messages placed in it must be escaped
// beforehand if they may contain markup characters.
void logSolverHtml(INTEG_topClass& model, const char* tag, const std::string& text)
{
    INTEG_topClass* main = nullptr;
    TKI_manager* manager = targetManager(model, main);
    if (manager == nullptr) return;
    std::ostringstream message;
    message << text;
    const bool active = main->logProgramme();
    manager->logDirect(main->pointLogFlag, TKI_NO_LOG_TIME, tag, message, active,
                       main->debugLevel());
}

// Here the main model only supplies the manager. The switches are the model's own, so a component
// can log while its main model does not.
void showAndLogSolverText(INTEG_topClass& model, const char* tag, const std::string& text)
{
    INTEG_topClass* main = nullptr;
    TKI_manager* manager = targetManager(model, main);
    if (manager == nullptr) return;
    std::ostringstream message;
    message << text;
    const bool silent = model.silentMode();
    const bool toScreen = model.traceProgramme();
    const bool toLog = model.logProgramme();
    manager->logEvent(model.pointLogFlag, TKI_NO_LOG_TIME, tag, message, silent, toScreen, toLog,
                      model.debugLevel(), model.digits, std::string(), 0);
}

std::string calculationColourLegend()
{
    return "<p class=\"ui-mini\">Colors</p>\n"
           "<ul class=\"ui-mini\">\n"
           "<li>Green background means solving process was OK. Issues with severity up to "
           "WARNING are allowed</li>\n"
           "<li>Orange background means solving process was OK but it may be errors with ERROR "
           "severity</li>\n"
           "<li>Red background means solving process was NOT OK</li>\n"
           "</ul>";
}

// The order must match calculationResultCells: after ID come status and RUV code, then the six
// values of its array. A column added in one place has to be added in the other.
std::string calculationResultHeads()
{
    return "<th>ID</th><th>STATUS</th><th>RUV-CODE</th><th data-priority=\"6\">MAX-ERROR</th>"
           "<th data-priority=\"7\">RUNTIME(s)</th><th data-priority=\"8\">VALID-ITER</th>"
           "<th data-priority=\"9\">JACOBIANS</th><th data-priority=\"10\">RESIDUES</th>"
           "<th data-priority=\"11\">DEBUG-LEVEL</th>";
}

std::string calculationResultCells(const INTEG_calculation_stamp& stamp)
{
    const std::string cell = "<td nowrap=\"nowrap\">";
    const ERROR_INFO& result = stamp.result;
    // An unsolved calculation is red even if its severity is low. For a solved one the limit is 8:
    // severity 7 is green and severity 8 orange.
    const char* statusClass = !stamp.solved             ? "warning-red-content"
                              : result.severity() >= 8 ? "warning-orange-content"
                                                       : "warning-green-content";
    std::string html = std::string("<td nowrap=\"nowrap\" class=\"") + statusClass + "\">" +
                       result.statusStr() + "</td>";
    html += cell + result.ruvCode() + "</td>";
    const std::string values[] = {
        formatRealOrNA(stamp.largestError), formatRealOrNA(stamp.runTime),
        formatIntOrNA(stamp.validIterations), formatIntOrNA(stamp.jacobians),
        formatIntOrNA(stamp.residues),
        stamp.debugLevel < 1 ? std::string("SILENT_MODE") : formatInt(stamp.debugLevel)};
    // The status and RUV code cells are already written, so these six complete the eight cells
    // that follow the ID.
    for (const std::string& value : values) html += cell + value + "</td>";
    return html;
}
