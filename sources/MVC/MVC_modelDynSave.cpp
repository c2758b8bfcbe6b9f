// Saving variables and states: the two dispatchers, the general writer with the layouts of the
// text, CSV, XML and HTML files, and the deck's end-of-run output file.
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "MVC/MVC_bufferTexts.h"
#include "MVC/MVC_modelDyn.h"
#include "MVC/MVC_stateFiles.h"
#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_variableLines.h"
#include "core/TKI_dates.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_htmlLog.h"
#include "core/TKI_manager.h"
#include "core/TKI_numberText.h"
#include "core/TKI_pathText.h"
#include "core/TKI_timing.h"
#include "core/TKI_value.h"
#include "core/TKI_xmlFragments.h"
#include "integrators/INTEG_eventSupport.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"
#include "xml/TKI_xmlWriter.h"

namespace {

const char* const kLogTag = "DBG1";
const char* const kSaveSection = "SAVE_STATE";

// RDIGITS of the model is 17 while its variables are written, and its old value again on every
// way out.
class t_writerDigits {
public:
    explicit t_writerDigits(INTEG_topClass& model) : m_model(model), m_saved(model.digits)
    {
        model.digits = 17;
    }
    ~t_writerDigits() { restore(); }
    t_writerDigits(const t_writerDigits&) = delete;
    t_writerDigits& operator=(const t_writerDigits&) = delete;
    void restore() { m_model.digits = m_saved; }

private:
    INTEG_topClass& m_model;
    int m_saved;
};

// The file the writer opened as the manager's current output: a file the writer leaves
// unfinished (an exception on the way) is abandoned and keeps its old content; only a finished
// writer completes it, or leaves it open for its caller to complete.
class t_currentFile {
public:
    explicit t_currentFile(TKI_manager& manager) : m_manager(manager) {}
    ~t_currentFile()
    {
        if (m_open) m_manager.errors_abandonCout();
    }
    t_currentFile(const t_currentFile&) = delete;
    t_currentFile& operator=(const t_currentFile&) = delete;
    void keepOpen() { m_open = false; }
    // Puts the file in place; false with the reason when it could not be written whole.
    bool complete(std::string& reason)
    {
        m_open = false;
        if (m_manager.errors_closeCout()) return true;
        reason = m_manager.errors_closeError();
        return false;
    }

private:
    TKI_manager& m_manager;
    bool m_open = true;
};

// A save whose file cannot be made (a missing folder, a read-only file system, a name too long):
// 250 with the system's reason, as for a file that cannot be written whole; 2 without a manager,
// which has no file to open.
void reportUnopenedFile(INTEG_topClass& owner, TKI_manager* manager, const std::string& path)
{
    if (manager == nullptr) {
        owner.runErrReport(stateOpenError, path.c_str());
        return;
    }
    owner.runErrReport(stateWriteError, stateWriteErrorKind, path.c_str(), manager->errors_closeError().c_str());
}

bool isTextType(int type)
{
    return type == STRING || type == FILEPATH;
}

std::string htmlCell(const std::string& text)
{
    return text.empty() ? "&nbsp;" : escapeHtmlText(text);
}

std::string htmlTableStart(const char* summary)
{
    return std::string("<table summary = \"") + summary +
           "\" border = \"1\" cellpadding = \"3\" cellspacing = \"0\">";
}

std::string htmlHeader(const std::string& versionReport)
{
    std::string page = "<html>\n<head>\n<title>Simulation status</title>\n"
                       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                       "<meta name=\"GENERATOR\">\n</head>\n<body>\n\n";
    page += htmlTableStart("Model:") + "<tbody><tr><td>\n" + escapeHtmlText(versionReport) +
            "</td></tr></tbody></table>\n";
    page += htmlTableStart("Simulation values") + "<thead><tr>\n";
    for (const char* head : {"NAME", "VALUE", "UNITS"}) page += std::string("<th><b>") + head + " </b></th>\n";
    page += "</tr></thead><tbody>";
    return page;
}

// A save that has no writer: a format code outside 1..8. Warning 241; true.
bool refusedSave(INTEG_topClass& model, const std::string& name, int format)
{
    if (isDocuMode(format)) return false;
    model.runErrReport(stateWarning, stateFormatUnavailableText(stateSaveCaller, format, name).c_str());
    return true;
}

// Format 6, or the extension ".h5" whatever the format code.
bool isHdf5Save(const std::string& name, int format)
{
    return isDocuMode(format) && (format == T_HDF5 || stateFileExtension(name) == docuModeDefaultExtension(T_HDF5));
}
// The lines of a binary state: the WHEN lines followed by all time-event lines when there is a
// WHEN line, else the time-event lines when there is one, else "NULL".
std::vector<std::string> binaryStateLines(std::vector<std::string> whenLines,
                                          std::vector<std::string> eventLines)
{
    auto hasLines = [](const std::vector<std::string>& lines) {
        return !lines.empty() && lines.front() != stateNoLines;
    };
    if (hasLines(whenLines)) {
        whenLines.insert(whenLines.end(), eventLines.begin(), eventLines.end());
        return whenLines;
    }
    if (hasLines(eventLines)) return eventLines;
    return {stateNoLines};
}

// The value text of a saved variable (files and text buffers alike).
std::string savedValueText(const TKI_value& value)
{
    return value.type() == REAL ? formatRealShortest(value.realValue()) : value.inStringFormat(0, true, true);
}

const char* const kHtmlFooter = "</tbody>\n</table>\n</body>\n</html>";

std::string dateTimeStamp()
{
    std::string stamp;
    currentDateTimeStamp(stamp);
    return stamp;
}

}  // namespace

int MVC_modelDyn::saveVars(const std::string& name, const std::string& pattern,
                           std::vector<std::string> whenLines,
                           std::vector<std::string> eventLines, int format, bool keepOpen,
                           bool dump)
{
    const t_profilerSection section(kSaveSection, owner->perfFlag());
    if (isHdf5Save(name, format)) {
        saveVarsHDF5(name, pattern);
        return 0;
    }
    if (refusedSave(*owner, name, format)) return 0;
    if (format == T_MEMORY_BIN) {
        std::vector<std::string> lines = binaryStateLines(std::move(whenLines), std::move(eventLines));
        const auto held = binaryBuffers.find(name);
        if (held != binaryBuffers.end())
            held->second.assignFromModel(binaryStateModel(), std::move(lines));
        else
            binaryBuffers.emplace(name, MVC_binaryState(binaryStateModel(), std::move(lines)));
        return 0;
    }
    if (format == T_TEXT && dump) {
        saveDump(name);
        return 0;
    }
    std::set<std::string> names;
    if (auto* solver = dynamic_cast<INTEG_solver*>(this)) {
        for (const std::string& matching : solver->getVariablesMatching(pattern)) names.insert(matching);
    }
    return writeVars(name, names, whenLines, eventLines, format, keepOpen);
}

void MVC_modelDyn::saveVarsList(const std::string& name, const std::vector<std::string>& names,
                                int format)
{
    const t_profilerSection section(kSaveSection, owner->perfFlag());
    if (isHdf5Save(name, format)) {
        std::string list;
        for (const std::string& variable : names) list += (list.empty() ? "" : " ") + variable;
        saveVarsHDF5(name, list);
        return;
    }
    if (refusedSave(*owner, name, format)) return;
    writeVars(name, std::set<std::string>(names.begin(), names.end()), {}, {}, format, false);
}

void MVC_modelDyn::saveDump(const std::string& name)
{
    std::ostringstream text;
    const int count = writeVarsText(text, -1, true, true);
    // Named as a text state file is restored: a name without extension gets ".txt".
    std::string path = name;
    normalizePathSeparators(path, true);
    if (stateFileExtension(path).empty()) path += docuModeDefaultExtension(T_TEXT);
    TKI_manager* manager = owner->manager();
    if (manager == nullptr || !manager->errors_initCoutReplacing(path.c_str())) {
        reportUnopenedFile(*owner, manager, path);
        return;
    }
    t_currentFile file(*manager);
    writeStateLine(manager, text.str() + stateEndLineText(static_cast<std::size_t>(count), true) + "\n");
    std::string reason;
    if (!file.complete(reason)) {
        owner->runErrReport(stateWriteError, stateWriteErrorKind, path.c_str(), reason.c_str());
        return;
    }
    owner->logLine(kLogTag, dumpSavedText(path, count));
}

int MVC_modelDyn::writeVars(const std::string& name, const std::set<std::string>& names,
                            const std::vector<std::string>& whenLines,
                            const std::vector<std::string>& eventLines, int format, bool keepOpen)
{
    std::string path = name;
    normalizePathSeparators(path, true);
    if (format == T_MEMORY) {
        MVC_memoryBuffer buffer;
        int count = 0;
        for (const std::string& variable : names) {
            MVC_symbol_info* symbol = findSymbol(variable);
            if (symbol == nullptr || symbol->type() == ENUM_DECL) continue;
            buffer.addVariable(variable, savedValueText(symbol->value()), symbol->units(), symbol->type());
            ++count;
        }
        buffer.addStateLines(whenLines, stateWhenKeyword);
        buffer.addStateLines(eventLines, stateTimeEventKeyword);
        memoryBuffers[path] = std::move(buffer);
        owner->logLine(kLogTag, stateSavedText(path, count, format));
        return count;
    }
    t_writerDigits digits(*owner);
    resolveFileFormat(stateSaveCaller, path, format);
    const bool hasLayout = format == T_TEXT || format == T_CSV || format == T_XML || format == T_HTML;
    if (!hasLayout)
        owner->runErrReport(stateWarning, stateFormatWithoutLayoutText(format, path).c_str());
    TKI_manager* manager = owner->manager();
    if (manager == nullptr || !manager->errors_initCoutReplacing(path.c_str())) {
        digits.restore();
        reportUnopenedFile(*owner, manager, path);
        return 0;
    }
    t_currentFile file(*manager);
    switch (format) {
    case T_TEXT:
        writeStateLine(manager, stateTextSnapshotHeader + owner->getExperimentName() + "\n" +
                                    stateTextDateHeader + dateTimeStamp() + "\n");
        break;
    case T_CSV:
        writeStateLine(manager, "NAME" + listSeparator + "VALUE" + listSeparator + "UNITS\n");
        break;
    case T_XML:
        writeStateLine(manager, xmlDeclaration() + xmlBeginTag(stateXmlRoot) +
                                    xmlAttribute("version", stateXmlVersion) +
                                    xmlAttribute("cdate", xmlAttributeValueText(dateTimeStamp())) +
                                    ">\n");
        break;
    case T_HTML:
        writeStateLine(manager, htmlHeader(owner->versionReport()));
        break;
    default:
        break;
    }
    int count = 0;
    for (const std::string& variable : names) {
        MVC_symbol_info* symbol = findSymbol(variable);
        if (symbol == nullptr || symbol->type() == ENUM_DECL) continue;
        TKI_value value = symbol->value();
        // A text keeps its tabs and line ends in XML, where they are written as character
        // references; the line forms have blanks in their place.
        const char* text = format == T_XML && isTextType(symbol->type()) ? symbol->valueText() : nullptr;
        if (text != nullptr) value = TKI_value(std::string(text));
        writeVariable(variable, value, symbol->type(), symbol->category(), symbol->units(), format);
        ++count;
    }
    if (format == T_XML) writeStateLine(manager, xmlEndTag(stateXmlRoot) + "\n");
    if (format == T_HTML) writeStateLine(manager, kHtmlFooter);
    const bool counted = format == T_TEXT || format == T_CSV;
    if (counted && !keepOpen)
        writeStateLine(manager, stateEndLineText(static_cast<std::size_t>(count), format == T_TEXT) + "\n");
    digits.restore();
    if (keepOpen) {
        file.keepOpen();
    } else {
        std::string reason;
        if (!file.complete(reason)) {
            owner->runErrReport(stateWriteError, stateWriteErrorKind, path.c_str(), reason.c_str());
            return 0;
        }
    }
    owner->logLine(kLogTag, stateSavedText(path, count, format));
    return count;
}

void MVC_modelDyn::writeVariable(const std::string& name, const TKI_value& value, int type,
                                 int category, const std::string& units, int format)
{
    TKI_manager* manager = owner->manager();
    if (manager == nullptr) return;
    const std::string text = savedValueText(value);
    switch (format) {
    case T_TEXT: {
        std::string line = name + " = " + (isTextType(type) ? quotedValueText(text) : text);
        if (!units.empty()) line += "\t(" + units + ")";
        writeStateLine(manager, line + "\n");
        break;
    }
    case T_CSV: {
        const bool quote = isTextType(type) && valueNeedsQuotes(text, listSeparator);
        const std::string shown = quote ? quotedValueText(text) : text.empty() ? "0" : text;
        writeStateLine(manager, name + listSeparator + shown + listSeparator +
                                    (units.empty() ? "-" : units) + "\n");
        break;
    }
    case T_XML: {
        std::string element = " <" + std::string(stateXmlVariable) +
                              xmlAttribute("name", xmlAttributeValueText(name)) +
                              xmlAttribute("value", xmlAttributeValueText(text));
        if (!units.empty()) element += xmlAttribute("units", xmlAttributeValueText(units));
        element += xmlAttribute("category", varCategoryName(static_cast<unsigned>(category)));
        writeStateLine(manager, element + xmlTagClose(true) + "\n");
        break;
    }
    case T_HTML:
        writeStateLine(manager, "<tr><td>" + escapeHtmlText(name) + "</td><td>" + htmlCell(text) +
                                    "</td><td>" + htmlCell(units) + "</td></tr>\n");
        break;
    default:
        break;
    }
}

bool MVC_modelDyn::deckEnd()
{
    INTEG_topClass* main = owner->mainModel() != nullptr ? owner->mainModel() : owner;
    if (main->runMode != 2) return true;
    // The names the symbols are registered under: a deck name may be another written form
    // ("N'." for the derivative N'), which the pattern of SAVE_VARS would not match.
    std::string names;
    for (const auto& entry : deckConfig.vars) {
        if (entry.second.deckOutCode != 1) continue;
        MVC_symbol_info* symbol = findSymbol(entry.first);
        names += (symbol != nullptr ? symbol->name() : entry.first) + " ";
    }
    owner->SAVE_VARS(stateBlackboxFile, names, T_TEXT);
    return true;
}
