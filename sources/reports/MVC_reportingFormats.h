#pragma once
// The report file under the table and stationary views: it opens the file, picks the format from
// the path, the field separator, and writes every piece of the file in that format. The views
// decide what goes in and when; this class decides how it looks.
//
// Formats, searched for in the whole path, case-sensitively: ".htm" HTML (2), else ".xml" XML (3),
// else ".csv" CSV (5), else plain text (1). A path whose file part has no '.' is expanded through
// the manager and gets ".rpt". Separator: the one given; else, for CSV, the model's list
// separator (MVC_modelDyn::listSeparator, ';' where the locale's decimal point is ','); else the
// decoded setting "DEFAULT_REPORT_SEPARATOR"; else a TAB.
//
// Rules a caller must know:
// - Reals are written in the stream's general format with the stream's precision; the views set
//   it before every row or block (digits, or the model's RDIGITS for -1). Numbers always use '.'.
// - Every line break flushes the file, so the file on disk is complete up to the last line.
// - Texts keep their characters in the text formats; XML escapes '&', '<', '>' and '"' in names,
//   values, units and the version text (a value in double quotes still gives the attribute its
//   quotes), HTML escapes '&', '<' and '>' of inserted text. A CSV field in double quotes has its
//   inner quotes doubled.
// - A file that cannot be opened is reported (211, fatal: the report may throw) and leaves a view
//   whose writers write nothing and whose isOk is false. A view whose name the model holds
//   already is not attached and leaves the file alone (isOk false); its creator deletes it.
// - The file is written in place as the run goes (a reader sees every finished line). The first
//   write that fails (a full disk, a file size limit) is reported once, as 250 with "REPORT", the
//   file name and the system's reason (fatal: the report may throw, except from the destructor,
//   where it is only recorded); nothing more is written to the file then, and isOk is false.
// - The version block (the model's version report) is left out while the environment variable
//   "RUNTESTS" is set, even to an empty value.
#include <string>
#include <vector>

#include "MVC/MVC_view.h"
#include "core/TKI_fstream.h"
#include "core/TKI_value.h"
#include "core/ZELINT_export.h"

class MVC_model;

class ZELINT_API MVC_reportingFormats : public MVC_view {
public:
    enum t_reportFormat : int {
        FORMAT_TEXT = 1,
        FORMAT_HTML = 2,
        FORMAT_XML = 3,
        FORMAT_CSV = 5
    };

    // The view base over the model's variable names (candidateOrder = inModelOrder, ownNamesOnly
    // = withoutAliases), then openReport(name, separator). Null texts count as empty.
    MVC_reportingFormats(MVC_model* model, const char* name, const char* variableList,
                         bool inModelOrder, bool withoutAliases, int digits, bool writeVersionInfo,
                         const char* separator, bool unitsRow, bool stampColumns);
    // The tail of the format, then the file closed; nothing for a file that never opened.
    ~MVC_reportingFormats() override;

    // Whether the report stream is open and has no error state.
    bool isOk() const;
    bool outputOk() override { return isOk(); }

    // Opens the file (see above), writes the head and the version block; false, after 211, when
    // the file cannot be opened.
    bool openReport(const std::string& path, const std::string& separator);
    void writeHead(const std::string& path);
    void writeDependencies(const std::string& text);
    void writeTableOpen();
    // One header field; its units ("(" units ")", or empty) are kept for the units row.
    void writeFieldName(const std::string& name, const std::string& units, int id,
                        const std::string& type);
    void writeHeaderEnd();
    void writeUnitsRow();
    void beginRow(int group, double time, bool newRow);
    void writeCell(int value, int id);
    void writeCell(double value, int id);
    void writeCell(const TKI_value& value, int id);
    // A text cell: a quoted text ("\"...\"") stands for a text value, an empty one for none.
    void writeCell(const std::string& value, int id);
    void writeCell(const char* value, int id) { writeCell(std::string(value != nullptr ? value : ""), id); }
    void endRow(bool closeRow);
    // One name-value-units line; nothing for an empty name.
    void writeVariable(const std::string& name, bool value, const std::string& units);
    void writeVariable(const std::string& name, const std::string& value, const std::string& units);
    void writeVariable(const std::string& name, const char* value, const std::string& units)
    {
        writeVariable(name, std::string(value != nullptr ? value : ""), units);
    }
    void writeVariable(const std::string& name, int value, const std::string& units);
    void writeVariable(const std::string& name, double value, const std::string& units);
    void writeVariable(const std::string& name, const TKI_value& value, const std::string& units);

    int format() const { return m_format; }
    const std::string& separator() const { return m_separator; }
    const std::string& filePath() const { return m_filePath; }
    int rowCounter() const { return m_rowCounter; }

protected:
    // The precision of the next row or block: digits, or the model's RDIGITS for -1.
    void setRowPrecision();
    // A line feed, then the file flushed and checked.
    void lineBreak();
    // Reports the first failed write of the file, once (see above).
    void checkWritten();
    bool textFormat() const { return m_format == FORMAT_TEXT || m_format == FORMAT_CSV; }
    // The separator unless the line has no field yet.
    void fieldSeparator();
    // The text in double quotes (CSV: its quotes doubled) when it holds the separator.
    std::string quotedWhenSeparated(const std::string& text) const;
    // A text value in double quotes as a field of the format: CSV doubles its inner quotes.
    std::string textField(const std::string& text) const;
    // The value as the stream would write it, for the formats that escape it.
    std::string rendered(const TKI_value& value) const;
    // The value attribute of a text cell or line in XML (with its quotes).
    static std::string xmlTextAttribute(const std::string& text);
    // The name-value-units line with the value already in its written form.
    void writeLine(const std::string& name, const std::string& textValue,
                   const std::string& xmlValue, const std::string& units);

    TKI_ofstream m_stream;
    std::string m_filePath;
    int m_format = FORMAT_TEXT;
    std::string m_separator;
    bool m_writeVersionInfo;
    bool m_stampColumns;
    int m_digits;
    int m_rowCounter = 0;
    bool m_unitsRow;
    bool m_rowStart = true;
    std::vector<std::string> m_columnUnits;
    std::string m_defaultSeparator = "\t";
    bool m_opened = false;
    bool m_writeReported = false;
};

// "<th><b>" + text + "</b></th>".
ZELINT_API std::string htmlHeaderCell(const std::string& text);
// A separator setting: "\t", "\n", "\b" (a blank) and "\r" in their escaped two-character form
// give that character (anything after the second character is ignored); any other text is
// returned as it is.
ZELINT_API std::string decodeReportSeparator(const std::string& text);
