// The log operations of the run-time manager: the model's log messages (logEvent) filtered by
// silent mode and debug tag and routed to the HTML log and the screen, and the direct writers of
// the HTML and plain-text logs.
#include "core/TKI_logEvents.h"

#include <locale>

#include "core/TKI_error_handler.h"
#include "core/TKI_htmlLog.h"
#include "core/TKI_manager.h"
#include "core/TKI_toolkit.h"

namespace {

const char* const kTimePrefix = "[TIME: ";
const char* const kTimeSuffix = "]   ";
const char* const kLineEnd = "\n";
const char* const kWriteKind = "WRITE";
const char* const kEmptyHtmlLine = "<br />";

struct t_headingTags {
    const char* open;
    const char* close;
};

// The tags around a message of heading style 1 to 3; the closing tags stand in this order.
t_headingTags headingTags(int style)
{
    switch (style) {
    case 1:
        return {"<h1><b>", "</h1></b>"};
    case 2:
        return {"<h2><b>", "</h2></b>"};
    case 3:
        return {"<h3><b>", "</h3></b>"};
    default:
        return {"", ""};
    }
}

}  // namespace

std::string textToHtmlParagraphs(const std::string& text)
{
    std::string html;
    if (text.empty())
        return html;
    html.reserve(text.size() + 16);
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart) {
            html += "<p>";
            lineStart = false;
        }
        if (c == '\n') {
            html += "</p>";
            lineStart = true;
        } else {
            html += c;
        }
    }
    if (text.back() != '\n')
        html += "</p>";
    return html;
}

bool TKI_manager::logEventTakes(const char* tag, bool silent, bool toScreen, bool toLog, int debugLevel)
{
    return !silent && (toScreen || toLog) && isDebugTagActive(tag, &debugLevel);
}

bool TKI_manager::logEvent(bool pointLog, double time, const char* tag,
                           std::ostringstream& message, const bool& silent, const bool& toScreen,
                           const bool& toLog, int debugLevel, int precision, std::string kind,
                           int headingStyle)
{
    // Solvers call this in their loops: a message that is filtered out must cost nothing more
    // than these tests.
    if (!logEventTakes(tag, silent, toScreen, toLog, debugLevel))
        return true;

    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(precision);
    if (time != TKI_NO_LOG_TIME)
        text << kTimePrefix << time << kTimeSuffix;
    text << message.str();

    if (toLog)
        log(pointLog, time, tag, text, headingStyle);
    if (toScreen) {
        if (kind != kWriteKind)
            text << kLineEnd;
        outputs_send(text);
    }
    return true;
}

bool TKI_manager::log(bool pointLog, double time, const char* tag, std::ostringstream& text,
                      int headingStyle)
{
    const std::string plain = text.str();
    std::string html;
    if (plain.empty() || plain == kLineEnd) {
        html = kEmptyHtmlLine;
    } else {
        // Messages carry names and texts from input files: they are shown as text, never read
        // as markup.
        const t_headingTags tags = headingTags(headingStyle);
        html = tags.open;
        html += textToHtmlParagraphs(escapeHtmlText(plain));
        html += tags.close;
    }
    if (m_errors == nullptr)
        return false;
    return m_errors->writeHtmlLog(pointLog, time, tag, html.c_str());
}

bool TKI_manager::logDirect(bool pointLog, double time, const char* tag,
                            std::ostringstream& message, const bool& active, int debugLevel)
{
    if (!active || !isDebugTagActive(tag, &debugLevel))
        return true;
    // The callers hand in HTML on purpose: the text is written as it stands.
    if (m_errors != nullptr)
        m_errors->writeHtmlLog(pointLog, time, tag, message.str().c_str());
    return true;
}

bool TKI_manager::logDirectTakes(const char* tag, bool active, int debugLevel) const
{
    return active && isDebugTagActive(tag, &debugLevel) && m_errors != nullptr && m_errors->htmlLogTakes();
}

bool TKI_manager::logDirectAscii(bool pointLog, double time, const char* tag,
                                 std::ostringstream& message, const bool&, int)
{
    if (m_errors != nullptr)
        m_errors->writeTextLog(pointLog, time, tag, message.str().c_str());
    return true;
}
