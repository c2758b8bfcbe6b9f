// The number texts and the writers of the solver's logs.
#include "solver/INTEG_solverLogText.h"

#include <sstream>

#include "core/INTEG_topClass.h"
#include "core/TKI_manager.h"
#include "core/TKI_numberText.h"

namespace {

const int kNotMeasured = -1;
const int kDigits = 4;
const int kStreamDigits = 6;

// The manager that receives the text, or null.
TKI_manager* targetManager(INTEG_topClass& model, INTEG_topClass*& main)
{
    main = model.mainModel();
    return main != nullptr ? main->manager() : nullptr;
}

}  // namespace

std::string formatRealOrNA(double value)
{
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

bool& calculationLogFlag(INTEG_topClass& model)
{
    INTEG_topClass* main = model.mainModel();
    return main != nullptr ? main->pointLogFlag : model.pointLogFlag;
}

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
