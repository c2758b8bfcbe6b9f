/*
 * Writes a report file piece by piece as text, HTML, XML or CSV. The constructor opens the file,
 * and openReport settles the format and the separator before the head goes out, because the
 * writers branch on m_format. A table then runs from writeTableOpen through the field names and
 * writeHeaderEnd to rows of beginRow, writeCell and endRow, while writeVariable gives stand-alone
 * lines that end up in writeLine. m_rowStart carries over between calls whether the next text
 * field needs a separator in front. Failed writes stay in the stream state until checkWritten,
 * called from lineBreak and the destructor, reports them.
 */
#include "reports/MVC_reportingFormats.h"

#include <locale>
#include <sstream>

#include "MVC/MVC_model.h"
#include "MVC/MVC_modelDyn.h"
#include "core/INTEG_topClass.h"
#include "core/TKI_dates.h"
#include "core/TKI_files.h"
#include "core/TKI_htmlLog.h"
#include "core/TKI_manager.h"
#include "core/TKI_pathResolution.h"
#include "core/TKI_pathText.h"
#include "xml/TKI_xmlEntityTable.h"

namespace {

// "RUV:99:211:03:98 Cannot open file %s (maybe either it does not exist or it has no write
// permission)\n"
const int kCannotOpen = 211;
// "RUV:99:250:01:98 Error in %s file \"%s\":\n%s \n"
const int kWriteError = 250;
const char* const kWriteErrorKind = "REPORT";

const char* const kDefaultExtension = ".rpt";
const char* const kSeparatorSetting = "DEFAULT_REPORT_SEPARATOR";
const char* const kTestsVariable = "RUNTESTS";

const char* const kRowOpen = "<tr>";
const char* const kRowClose = "</tr>";
const char* const kCellOpen = "<td>";
const char* const kCellClose = "</td>";
const char* const kEmptyCell = "&nbsp;";

const char* const kHtmlHead1 = "<html>\n<head>\n";
const char* const kHtmlHead2 =
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><meta name=\"GENERATOR\">\n";
const char* const kHtmlHead3 = "</head>\n<body>\n\n";
const char* const kXmlDeclaration =
    "<?xml version = \"1.0\" encoding = \"UTF-8\" standalone = \"no\" ?>\n";
const char* const kHtmlDependencies =
    "<table summary = \"Dependencies\" border = \"1\" cellpadding = \"3\" cellspacing = \"0\">";
const char* const kHtmlValues =
    "<table summary = \"Simulation values\" border = \"1\" cellpadding = \"3\" cellspacing = \"0\">";
// Closes the row and the head that writeTableOpen left open for the header cells, and opens the
// body that kHtmlTail closes.
const char* const kHtmlHeaderEnd = "</tr>\n</thead>\n<tbody>\n";
const char* const kHtmlTail = "</tbody>\n</table>\n</body>\n</html>\n";
const char* const kXmlTail = "</reportTable>\n";

bool quotedText(const std::string& text)
{
    // The length test keeps a lone double quote from counting as both the opening and the closing
    // one.
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

std::string doubledQuotes(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '"') out += '"';
    }
    return out;
}

std::string unitsCell(const std::string& units)
{
    return units.empty() ? "(-)" : units;
}

}  // namespace

std::string htmlHeaderCell(const std::string& text)
{
    return "<th><b>" + text + "</b></th>";
}

std::string decodeReportSeparator(const std::string& text)
{
    // A text that does not start with a backslash, or a backslash alone, is a literal separator:
    // ", " stays ", ".
    if (text.size() < 2 || text[0] != '\\') return text;
    switch (text[1]) {
    case 't': return "\t";
    case 'n': return "\n";
    case 'b': return " ";
    case 'r': return "\r";
    default: return text;
    }
}

// The view's name doubles as the path of the report: the base is built with it first, and the body
// then opens m_name.
MVC_reportingFormats::MVC_reportingFormats(MVC_model* model, const char* name, const char* variableList,
                                           bool inModelOrder, bool withoutAliases, int digits,
                                           bool writeVersionInfo, const char* separator, bool unitsRow,
                                           bool stampColumns)
    : MVC_view(model, name != nullptr ? name : "", variableList, inModelOrder, true, withoutAliases),
      m_writeVersionInfo(writeVersionInfo),
      m_stampColumns(stampColumns),
      m_digits(digits),
      m_unitsRow(unitsRow)
{
    // The classic locale also keeps digit grouping out of integers: an id of 12345 is never
    // written as 12,345, whatever the global locale says.
    m_stream.imbue(std::locale::classic());
    // A view the model refused (its name is taken) must not truncate the file of the one it holds.
    if (model == nullptr || model->findView(m_name) != this) {
        // The stream was never opened, so this state makes isOk false and turns the writers'
        // output into nothing, and the destructor returns at once.
        m_stream.setstate(std::ios::failbit);
        return;
    }
    try {
        openReport(m_name, separator != nullptr ? separator : "");
    } catch (...) {
        // A fatal report of the open leaves no half-built view registered in the model.
        model->detachView(m_name);
        // When a constructor throws, the destructor of its class does not run, so the view has to
        // be detached before the exception goes on.
        throw;
    }
}

MVC_reportingFormats::~MVC_reportingFormats()
{
    if (!m_stream.is_open()) return;
    if (m_format == FORMAT_HTML) m_stream << kHtmlTail;
    else if (m_format == FORMAT_XML) m_stream << kXmlTail;
    // The check follows the close because buffered bytes may reach the file as late as that, and
    // so may the failure to write them.
    m_stream.close();
    try {
        checkWritten();
    } catch (...) {
        // A fatal report is in the model's error list already; a destructor cannot pass it on.
    }
}

bool MVC_reportingFormats::isOk() const
{
    return m_stream.is_open() && !m_stream.fail();
}

bool MVC_reportingFormats::openReport(const std::string& path, const std::string& separator)
{
    std::string resolved = path;
    // A dot in a directory does not count: "runs.1/out" is expanded, "runs.1/out.txt" is taken as
    // it stands.
    if (!resolved.empty() && pathFileName(resolved).find('.') == std::string::npos)
        resolved = expandPathWithExtension(manager(), resolved.c_str(), kDefaultExtension);
    m_filePath = resolved;
    m_stream.open(m_filePath, TKI_modeOut | TKI_modeTrunc);
    if (!m_stream.is_open()) {
        // Set before the report, which may throw, so that the stream is already marked as failed
        // however this call ends.
        m_stream.setstate(std::ios::failbit);
        if (INTEG_topClass* top = topClass()) top->runErrReport(kCannotOpen, m_filePath.c_str());
        return false;
    }
    // From here on checkWritten may report. A failed open never gets this far, so it is not
    // reported a second time as a write error.
    m_opened = true;

    // The order of the tests decides when several match: "out.htm.csv" becomes HTML. The separator
    // choice below and the head both depend on the result.
    if (m_filePath.find(".htm") != std::string::npos) m_format = FORMAT_HTML;
    else if (m_filePath.find(".xml") != std::string::npos) m_format = FORMAT_XML;
    else if (m_filePath.find(".csv") != std::string::npos) m_format = FORMAT_CSV;
    else m_format = FORMAT_TEXT;

    // A separator passed in is used as it stands. Decoding applies to the setting below, so a
    // backslash followed by t arrives as a tab from there but stays two characters when given
    // here.
    if (!separator.empty()) {
        m_separator = separator;
    } else if (m_format == FORMAT_CSV) {
        auto* dynamic = dynamic_cast<MVC_modelDyn*>(model());
        m_separator = dynamic != nullptr ? dynamic->listSeparator : getLocaleListSeparator();
    } else {
        INTEG_topClass* top = topClass();
        // The setting is read from the manager of the main model, not from that of the model being
        // reported. If a link in this chain is missing, the setting counts as empty and the
        // default separator applies.
        INTEG_topClass* mainModel = top != nullptr ? top->mainModel() : nullptr;
        TKI_manager* mainManager = mainModel != nullptr ? mainModel->manager() : nullptr;
        const std::string setting = mainManager != nullptr ? mainManager->settings_getSetting(kSeparatorSetting) : "";
        m_separator = decodeReportSeparator(setting);
        if (m_separator.empty()) m_separator = m_defaultSeparator;
    }

    writeHead(m_filePath);
    std::string unused;
    // What matters is whether the variable exists, so its value is fetched and ignored.
    if (m_writeVersionInfo && !getEnvVar(kTestsVariable, unused)) {
        INTEG_topClass* top = topClass();
        writeDependencies(top != nullptr ? top->versionReport() : std::string());
    }
    return true;
}

void MVC_reportingFormats::writeHead(const std::string& path)
{
    if (m_format == FORMAT_HTML) {
        m_stream << kHtmlHead1 << "<title>" << escapeHtmlText(path) << "</title>\n" << kHtmlHead2 << kHtmlHead3;
    } else if (m_format == FORMAT_XML) {
        std::string stamp;
        currentDateTimeStamp(stamp);
        m_stream << kXmlDeclaration << "<reportTable version = \"1.0\" cdate = \"" << stamp << "\">\n";
    }
}

void MVC_reportingFormats::writeDependencies(const std::string& text)
{
    if (m_format == FORMAT_HTML) {
        m_stream << kHtmlDependencies << "<tbody><tr>\n"
                 << htmlHeaderCell("SIMULATION INFO") << kRowOpen << kCellOpen << escapeHtmlText(text)
                 << kCellClose << "</tr>\n</tbody></table>\n";
    } else if (m_format == FORMAT_XML) {
        m_stream << "<dependencies text=\"" << escapeXmlMarkup(text) << "\"/>\n";
    } else {
        m_stream << text;
        lineBreak();
    }
}

void MVC_reportingFormats::writeTableOpen()
{
    // The HTML row stays open here: writeFieldName puts its cells into it and writeHeaderEnd
    // closes it.
    if (m_format == FORMAT_HTML) m_stream << kHtmlValues << "\n<thead>\n<tr>\n";
    else if (m_format == FORMAT_XML) m_stream << "\n<header>\n";
}

void MVC_reportingFormats::writeFieldName(const std::string& name, const std::string& units, int id,
                                          const std::string& type)
{
    const std::string unitsText = units.empty() ? std::string() : "(" + units + ")";
    // Stored even when empty, so that the units row has one entry for each column, in the order of
    // the header.
    m_columnUnits.push_back(unitsText);
    if (m_format == FORMAT_HTML) {
        // With a units row the header shows the bare name. Without one the units are joined to it,
        // so "T" with "K" becomes "T(K)".
        m_stream << htmlHeaderCell(escapeHtmlText(m_unitsRow ? name : name + unitsText));
        lineBreak();
    } else if (m_format == FORMAT_XML) {
        m_stream << "<fieldName name=\"" << escapeXmlMarkup(name) << "\" units=\""
                 << escapeXmlMarkup(units.empty() ? "-" : units) << "\" id = \"" << id << "\" type=\""
                 << escapeXmlMarkup(type) << "\"/>\n";
    } else {
        fieldSeparator();
        const std::string field = m_unitsRow ? name : name + unitsText;
        // The units count towards quoting just when they are part of this field. With the
        // separator "," and no units row, the name "a,b" with units "K" is written as "a,b(K)" in
        // double quotes; without the quotes a reader would split it into two columns.
        const bool separated = !m_separator.empty() &&
                               (name.find(m_separator) != std::string::npos ||
                                (!m_unitsRow && unitsText.find(m_separator) != std::string::npos));
        m_stream << (separated ? "\"" + (m_format == FORMAT_CSV ? doubledQuotes(field) : field) + "\"" : field);
    }
}

void MVC_reportingFormats::writeHeaderEnd()
{
    if (m_format == FORMAT_HTML) m_stream << kHtmlHeaderEnd;
    else if (m_format == FORMAT_XML) m_stream << "</header>\n";
    // The first field of the next line must not get a separator in front.
    m_rowStart = true;
}

void MVC_reportingFormats::writeUnitsRow()
{
    // XML already carries the units as an attribute of each fieldName element.
    if (m_format == FORMAT_XML) return;
    lineBreak();
    if (m_format == FORMAT_HTML) {
        for (const std::string& units : m_columnUnits) m_stream << htmlHeaderCell(escapeHtmlText(unitsCell(units)));
        return;
    }
    // In the text formats m_rowStart must be true on entry, as writeHeaderEnd leaves it, or the
    // units would begin with a separator and shift by one column. Columns without units show
    // "(-)".
    for (const std::string& units : m_columnUnits) {
        fieldSeparator();
        m_stream << quotedWhenSeparated(unitsCell(units));
    }
    m_rowStart = false;
}

// Starts a row, or goes on with the open one when newRow is false. XML ignores newRow and opens a
// timeStamp element for each call, which endRow closes.
void MVC_reportingFormats::beginRow(int group, double time, bool newRow)
{
    if (m_format == FORMAT_HTML) {
        if (newRow) m_stream << "<tr>\n";
    } else if (m_format == FORMAT_XML) {
        m_stream << "<timeStamp group=\"" << group << "\" time = \"" << time << "\">\n";
    } else if (newRow) {
        // In the text formats the line feed comes before the row, since endRow writes none. A row
        // therefore starts on a fresh line after a header or a previous row that was left without
        // one.
        m_stream << '\n';
        m_rowStart = true;
    }
}

void MVC_reportingFormats::writeCell(int value, int id)
{
    writeCell(TKI_value(value), id);
}

void MVC_reportingFormats::writeCell(double value, int id)
{
    writeCell(TKI_value(value), id);
}

// The text formats stream the value directly. HTML and XML first turn it into a string with
// rendered, because its characters have to be escaped.
void MVC_reportingFormats::writeCell(const TKI_value& value, int id)
{
    if (m_format == FORMAT_HTML) {
        m_stream << kCellOpen << escapeHtmlText(rendered(value)) << kCellClose;
        lineBreak();
    } else if (m_format == FORMAT_XML) {
        m_stream << "<var id=\"" << id << "\" v= \"" << escapeXmlMarkup(rendered(value)) << "\"/>\n";
    } else {
        fieldSeparator();
        writeValueToStream(m_stream, value);
    }
}

void MVC_reportingFormats::writeCell(const std::string& value, int id)
{
    if (m_format == FORMAT_HTML) {
        m_stream << kCellOpen;
        // An empty text and a quoted empty text both become a non-breaking space, so the cell is
        // not blank markup. A quoted 0 loses its quotes, while other quoted texts keep them.
        if (value.empty() || value == "\"\"") m_stream << kEmptyCell;
        else if (value == "\"0\"") m_stream << "0";
        else m_stream << escapeHtmlText(value);
        m_stream << kCellClose;
        lineBreak();
    } else if (m_format == FORMAT_XML) {
        m_stream << "<var id=\"" << id << "\" v=" << xmlTextAttribute(value) << "/>\n";
    } else {
        fieldSeparator();
        m_stream << textField(value);
    }
}

void MVC_reportingFormats::endRow(bool closeRow)
{
    if (m_format == FORMAT_HTML) {
        if (closeRow) m_stream << "</tr>\n";
    } else if (m_format == FORMAT_XML) {
        m_stream << "</timeStamp>\n";
    }
    m_rowStart = true;
}

void MVC_reportingFormats::writeVariable(const std::string& name, bool value, const std::string& units)
{
    const std::string text = value ? "1" : "0";
    writeLine(name, text, "\"" + text + "\"", units);
}

void MVC_reportingFormats::writeVariable(const std::string& name, const std::string& value,
                                         const std::string& units)
{
    // Both written forms are prepared here, and writeLine picks the one its format needs.
    writeLine(name, textField(value), xmlTextAttribute(value), units);
}

void MVC_reportingFormats::writeVariable(const std::string& name, int value, const std::string& units)
{
    writeVariable(name, TKI_value(value), units);
}

void MVC_reportingFormats::writeVariable(const std::string& name, double value, const std::string& units)
{
    writeVariable(name, TKI_value(value), units);
}

void MVC_reportingFormats::writeVariable(const std::string& name, const TKI_value& value,
                                         const std::string& units)
{
    const std::string text = rendered(value);
    writeLine(name, text, "\"" + escapeXmlMarkup(text) + "\"", units);
}

// With name "T", value "25" and units "K", plain text gives "T= 25", a tab and "(K)", while CSV
// with ";" gives "T;25;(K)". xmlValue must arrive escaped and with its quotes, because it goes
// into the XML line unchanged. textValue is escaped here for HTML.
void MVC_reportingFormats::writeLine(const std::string& name, const std::string& textValue,
                                     const std::string& xmlValue, const std::string& units)
{
    if (name.empty()) return;
    if (m_format == FORMAT_HTML) {
        // A text value shows as the text formats write it, its quotes included.
        m_stream << kRowOpen << kCellOpen << escapeHtmlText(name) << kCellClose << kCellOpen
                 << escapeHtmlText(textValue) << kCellClose << kCellOpen
                 << (units.empty() ? std::string(kEmptyCell) : escapeHtmlText(units)) << kCellClose << kRowClose;
        lineBreak();
        return;
    }
    if (m_format == FORMAT_XML) {
        m_stream << "<var name=\"" << escapeXmlMarkup(name) << "\" v= " << xmlValue << " units= \""
                 << escapeXmlMarkup(units) << "\"/>\n";
        return;
    }
    m_stream << quotedWhenSeparated(name);
    // In plain text a name that starts with "--" is followed directly by its value, without the
    // equals sign.
    if (m_format == FORMAT_CSV) m_stream << m_separator;
    else if (!(name.size() >= 2 && name.compare(0, 2, "--") == 0)) m_stream << "= ";
    m_stream << textValue;
    // CSV writes this separator even without units, so a line keeps its three fields: "T;25;".
    if (m_format == FORMAT_CSV) m_stream << m_separator;
    else if (!units.empty()) m_stream << '\t';
    if (!units.empty()) {
        const bool separated = !m_separator.empty() && units.find(m_separator) != std::string::npos;
        const std::string field = "(" + units + ")";
        m_stream << (separated ? "\"" + (m_format == FORMAT_CSV ? doubledQuotes(field) : field) + "\"" : field);
    }
    lineBreak();
}

void MVC_reportingFormats::setRowPrecision()
{
    int precision = m_digits;
    if (precision == -1) {
        INTEG_topClass* top = topClass();
        // Without a top class to ask for its digits, 9 is used.
        precision = top != nullptr ? top->digits : 9;
    }
    m_stream.precision(precision);
}

void MVC_reportingFormats::lineBreak()
{
    m_stream << '\n';
    // The flush has to come before the check: until then a failed write may still be hidden in the
    // buffer.
    m_stream.flush();
    checkWritten();
}

void MVC_reportingFormats::checkWritten()
{
    if (!m_opened || m_writeReported || !m_stream.fail()) return;
    // Set before the report, which may throw; otherwise the next line break or the destructor
    // would report the same failure again.
    m_writeReported = true;
    const std::string reason = m_stream.writeFailureText();
    if (INTEG_topClass* top = topClass())
        top->runErrReport(kWriteError, kWriteErrorKind, m_filePath.c_str(), reason.c_str());
}

void MVC_reportingFormats::fieldSeparator()
{
    if (!m_rowStart) m_stream << m_separator;
    m_rowStart = false;
}

std::string MVC_reportingFormats::quotedWhenSeparated(const std::string& text) const
{
    // An empty separator is ruled out first, because find would match it in any text and quote
    // everything.
    if (m_separator.empty() || text.find(m_separator) == std::string::npos) return text;
    return "\"" + (m_format == FORMAT_CSV ? doubledQuotes(text) : text) + "\"";
}

std::string MVC_reportingFormats::textField(const std::string& text) const
{
    if (m_format != FORMAT_CSV || !quotedText(text)) return text;
    // The outer quotes come off before the doubling and go back on afterwards, so just the inner
    // ones are doubled: "a"b" becomes "a""b".
    return "\"" + doubledQuotes(text.substr(1, text.size() - 2)) + "\"";
}

std::string MVC_reportingFormats::rendered(const TKI_value& value) const
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    // Taking over the precision of m_stream, as set by setRowPrecision, gives the same digits as a
    // direct write to the file.
    text.precision(m_stream.precision());
    writeValueToStream(text, value);
    return text.str();
}

std::string MVC_reportingFormats::xmlTextAttribute(const std::string& text)
{
    // The outer quotes of a text value are dropped before escaping, or they would end up inside
    // the attribute as entities. A quoted on and a bare on therefore give the same attribute.
    if (quotedText(text)) return "\"" + escapeXmlMarkup(text.substr(1, text.size() - 2)) + "\"";
    return "\"" + escapeXmlMarkup(text) + "\"";
}
