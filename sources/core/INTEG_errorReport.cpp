// The error reports of INTEG_topClass: runErrReport (a catalogued message by its number) and
// reportModelError (explicit RUV numbers, header and message). A report is shown on the screen
// and in the HTML log of the main model's manager, recorded through setValidityResult and, when
// fatal or at a kill point, thrown as an ERROR_INFO.
#include <cfloat>
#include <cstdarg>
#include <sstream>
#include <string>

#include "core/ERROR_INFO.h"
#include "core/INTEG_topClass.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_error_handler.h"
#include "core/TKI_htmlLog.h"
#include "core/TKI_manager.h"
#include "core/TKI_messageCatalogue.h"
#include "core/TKI_numberText.h"
#include "core/TKI_stringUtils.h"

namespace {

const int kSeverityFatal = 99;
const int kSeverityKillpoint = 9;
const int kSeverityError = 8;

// The catalogue number of the range-violation message, whose first argument (the variable's
// name) becomes the secondary identifier.
const int kRangeViolationCode = 257;

// Assertion messages: note, warning and error (silenced by the warning switch), fatal and kill
// point.
const int kAssertionNote = 212;
const int kAssertionError = 214;
const int kAssertionKillpoint = 216;

// What stands for an entry the catalogue lacks.
const int kUnknownSeverity = 1;
const int kUnknownLevel = 2;
const char* const kUnknownBanner = "ERROR";
const char* const kUnknownMessage = "Error code unknown\n";

const char* const kEmptyMessage = "Cannot prepare error message\n";
const char* const kReportTag = "DBG0";
const char* const kTimePrefix = "[TIME: ";
const char* const kTimeSuffix = "] ";
const char* const kLineEnd = "\n";

// ERROR_INFO status of a fatal report (IS_IDLE).
const int kFatalStatus = 1;

// The HTML block of a report; header and message are text, not markup.
std::string htmlBlock(int severity, const std::string& header, const std::string& message)
{
    std::string block = "<div ";
    block += htmlCollapsibleAttributes;
    block += " ";
    block += severity > kSeverityError ? htmlSevereThemeAttributes : htmlDefaultThemeAttributes;
    block += ">\n<h1>";
    block += escapeHtmlText(header);
    block += "</h1>\n<p>";
    block += escapeHtmlText(message);
    block += "</p>\n</div>\n";
    return block;
}

// One screen line of a report, for the main model `model`.
void screenLine(TKI_manager* manager, INTEG_topClass* model, bool toScreen,
                const std::string& text)
{
    std::ostringstream line;
    line << text;
    const bool silent = model->silent;
    const bool toLog = false;
    manager->logEvent(model->pointLogFlag, TKI_NO_LOG_TIME, kReportTag, line, silent, toScreen,
                      toLog, model->debugLevel(), model->logPrecision, std::string(), 0);
}

// Shows a report: three screen lines (a blank line, the header with the time prefix when
// `withTime`, the message) and the HTML block, through the manager of `object`'s main model.
void showReport(INTEG_topClass* object, int severity, bool withTime, const std::string& header,
                const std::string& message)
{
    INTEG_topClass* top = object->topClass();
    const bool toScreen = severity >= kSeverityError || (top != nullptr && top->traceProgramme());

    INTEG_topClass* model = object->mainModel();
    if (model == nullptr)
        return;
    TKI_manager* manager = model->manager();
    if (manager == nullptr)
        return;

    if (model->mainModel() != nullptr) {
        std::string headerLine;
        if (withTime) {
            headerLine = kTimePrefix + formatReal(model->modelTime(), 17, -1.0, true) +
                         kTimeSuffix;
        }
        headerLine += header;
        screenLine(manager, model, toScreen, kLineEnd);
        screenLine(manager, model, toScreen, headerLine);
        screenLine(manager, model, toScreen, message);
    }

    std::ostringstream block;
    block << htmlBlock(severity, header, message);
    const bool active = true;
    manager->logDirect(model->pointLogFlag, TKI_NO_LOG_TIME, kReportTag, block, active,
                       model->debugLevel());
}

}  // namespace

const char* INTEG_topClass::bannerWord(int severity)
{
    if (severity == kSeverityFatal)
        return "FATAL";
    if (severity == kSeverityKillpoint)
        return "KILLPOINT";
    if (severity == kSeverityError)
        return "ERROR";
    if (severity > 0)
        return "WARNING";
    return "NOTE";
}

std::string INTEG_topClass::reportHeader(const char* word, int level, const std::string& codeText)
{
    return std::string("***  ") + word + " level " + std::to_string(level) + " (code " +
           codeText + ")  ***";
}

bool INTEG_topClass::runErrReport(int code, ...)
{
    const TKI_messageEntry* entry = findMessage(code);
    if (entry == nullptr) {
        // Shown whatever the debug level; nothing is recorded or thrown.
        const std::string header =
            reportHeader(kUnknownBanner, kUnknownLevel, std::to_string(code));
        showReport(this, kUnknownSeverity, false, header, kUnknownMessage);
        return false;
    }

    std::string codeText;
    std::string format;
    int severity = 0;
    int category = 0;
    int source = 0;
    splitMessageCode(entry->text, codeText, format, severity, category, source);

    const std::string header = reportHeader(bannerWord(severity), entry->level, codeText);

    va_list arguments;
    va_start(arguments, code);
    std::string secondaryId;
    if (code == kRangeViolationCode) {
        va_list first;
        va_copy(first, arguments);
        const char* name = va_arg(first, const char*);
        va_end(first);
        if (name != nullptr)
            secondaryId = name;
    }
    // Quiet: a message that cannot be formatted gets its own text below.
    std::string message = formatStringV(format.c_str(), arguments, false);
    va_end(arguments);
    if (message.empty())
        message = kEmptyMessage;

    return reportModelError(code, severity, category, source, secondaryId, header.c_str(),
                            message.c_str());
}

bool INTEG_topClass::reportModelError(int code, int severity, int category, int source,
                                      const std::string& secondaryId, const char* header,
                                      const char* message)
{
    const bool assertion = code >= kAssertionNote && code <= kAssertionKillpoint;
    if (!warnFlag && code >= kAssertionNote && code <= kAssertionError)
        return false;
    // Switching assertion checks off silences the assertion reports only.
    if (warnFlag && !checkAssertions && assertion)
        return true;

    if (INTEG_topClass* top = topClass()) {
        INTEG_topClass* model = top->mainModel();
        if (model != nullptr && model->firstErrorCode == 0)
            model->firstErrorCode = code;
    }

    if (severity == kSeverityFatal) {
        silent = false;
        if (m_debugLevel < 1)
            m_debugLevel = 1;
    }

    const std::string headerText = header != nullptr ? header : "";
    const std::string messageText = message != nullptr ? message : "";

    if (m_debugLevel > 0) {
        TKI_manager* logManager = m_mainModel != nullptr ? m_mainModel->manager() : nullptr;
        pointLogFlag = m_debugLevel >= 1 && logManager != nullptr &&
                       logManager->errors() != nullptr && logManager->errors()->isPointLogOpen();
        showReport(this, severity, true, headerText, messageText);
    }

    const bool mayThrow = m_mainModel != nullptr && m_mainModel->isMathModel() != 0.0;

    if (severity == kSeverityFatal) {
        setValidityResult(kSeverityFatal, code, category, source, secondaryId,
                          messageText.c_str());
        ERROR_INFO error(kSeverityFatal, code, category, source, secondaryId, messageText,
                         eKillpointId());
        error.m_status = kFatalStatus;
        error.m_stop = false;
        error.m_time = 0.0;
        if (mayThrow)
            throw error;
        return false;
    }
    if (severity == kSeverityKillpoint) {
        setValidityResult(kSeverityKillpoint, code, category, source, secondaryId,
                          messageText.c_str());
        ERROR_INFO error(kSeverityKillpoint, code, category, source, secondaryId, messageText,
                         eKillpointId());
        const double killpoint = error.eKillpointId();
        if (mayThrow && killpoint != DBL_MIN && killpoint != DBL_MAX)
            throw error;
        return false;
    }
    setValidityResult(severity, code, category, source, secondaryId, messageText.c_str());
    return true;
}
