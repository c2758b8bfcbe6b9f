// The sensitivity matrix report: the structural analysis of a dense matrix (null and equal rows
// and columns, each row's extreme magnitudes) and its three renderings, an HTML fragment for the
// HTML log (also written as a page of the log folder), and a text table for the trace.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/INTEG_topClass.h"
#include "core/TKI_files.h"
#include "core/TKI_htmlLog.h"
#include "core/TKI_manager.h"
#include "core/TKI_stringUtils.h"
#include "kernel/INTEG_functions.h"
#include "solver/INTEG_solverLogText.h"
#include "xml/TKI_xmlEntityTable.h"

namespace {

// Turns a dense matrix into a report for the model's log and trace. The entry point checks its
// arguments, builds one report object, whose constructor runs the structural analysis when both
// reference arrays are given, and then asks it for HTML, text or both, as the model's switches
// say. The analysis fills counters, extremes, group numbers and warnings, which the renderers only
// read. The report keeps the caller's pointers without copying, so the arrays must stay alive
// until rendering ends. Without the analysis its vectors stay empty and must not be indexed.
const char* const kTag = "DBG1";
const char* const kPageName = "sensitivity_study.log.html";
// A comment that contains this text gets the warning class in html().
const char* const kSingularMark = "det(M) = 0";

// Cell backgrounds. colour() returns one of these pointers itself and callers compare it with
// kNotCalculated by address, so a colour has to be passed on as the constant, not as a copy of its
// text.
const char* const kNonZero = "lightgrey";
const char* const kZero = "white";
const char* const kRowLargest = "#7AB9E1";
const char* const kRowSmallest = "#CFEBFD";
const char* const kEqual = "orange";
const char* const kNull = "red";
const char* const kNotCalculated = "black";

// The order matters: overview() prints entries 0 to 3 as plain colours and 4 to 6 as the ones that
// point out problems, so a new entry needs the loop bounds there adjusted.
const char* const kLegend[] = {
    "Grey background means that a given point value is not null.",
    "White background means that a given point value is null.",
    "Blue background means the highest value in absolute value for a given row.",
    "Light-blue background means the minimum value in absolute value for a given row.",
    "Orange background means that a row or column is equal to others (see number within cell).",
    "Red background means that row or column is null.",
    "Black background means that a given point cannot be calculated.",
};

const char* const kDivision = "<div style=\"width: 100%; height: 100%; overflow: auto\">\n";
// Ends inside the summary attribute: the code that uses it appends the summary text, the closing
// quote and the bracket.
const char* const kTableStart = "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" summary=\"";
const char* const kHeadCell = "<th nowrap=\"nowrap\"><b>";
const char* const kHeadCellEnd = "</b></th>";
const char* const kCell = "<td nowrap=\"nowrap\">";
const char* const kCellEnd = "</td>";

// Call it after escaping, otherwise the inserted break tags would be escaped too and show up as
// text.
std::string lineBreaks(const std::string& text)
{
    return replaceAllSubstrings(text, "\n", "<br/>");
}

// A residue expression with its parts (separated by ';') on lines of their own, each escaped.
std::string expressionParts(const std::string& expression)
{
    std::string html;
    std::size_t start = 0;
    // The split works on the raw text and escapes each part afterwards, since HTML entities end in
    // a semicolon that would be taken for a separator. "a;b" gives a, a break and b; a trailing
    // semicolon leaves an empty last part.
    for (std::size_t end = expression.find(';'); end != std::string::npos; end = expression.find(';', start)) {
        html += escapeHtmlText(expression.substr(start, end - start)) + "<br/>";
        start = end + 1;
    }
    return html + escapeHtmlText(expression.substr(start));
}

std::string number(int n)
{
    return std::to_string(n);
}

// The text goes in as it is, so the caller must escape whatever comes from a name or an
// expression.
std::string colouredCell(const char* colour, const std::string& text)
{
    return std::string("<td nowrap=\"nowrap\" bgcolor=\"") + colour + "\">" + text + kCellEnd;
}

// A value as the model prints it: its RDIGITS significant digits, general notation.
std::string printed(double value, int digits)
{
    return INTEG_functions::realToString(nullptr, value, digits);
}

// The compact form of pattern mode: exact zeros short, everything else (NaN too) in "e" form.
std::string compact(double value)
{
    // The test also holds for negative zero. 1234.5 gives 1.2e+03 padded to 16 characters, while a
    // zero is padded to 11.
    return value == 0.0 ? formatString("%11.1g", value) : formatString("%16.1e", value);
}

std::string rightAligned(const std::string& text, std::size_t width)
{
    // Text that already fills the width is returned whole, not cut.
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

class SensitivityReport {
public:
    // The validity array counts only with useValidity set; a null m_validity later means that all
    // elements are calculated. One reference array alone leaves the analysis off.
    SensitivityReport(int rows, int columns, const double* matrix, bool useValidity,
                      const int* validity, const std::string* rowNames,
                      const std::string* columnNames, const double* residueReferences,
                      const double* variableReferences, int digits)
        : m_rows(rows), m_columns(columns), m_matrix(matrix),
          m_validity(useValidity ? validity : nullptr), m_rowNames(rowNames),
          m_columnNames(columnNames), m_residueReferences(residueReferences),
          m_variableReferences(variableReferences),
          m_analysis(residueReferences != nullptr && variableReferences != nullptr),
          m_digits(digits)
    {
        if (m_analysis) analyse();
    }

    const std::string& warnings() const { return m_warnings; }

    std::string html(const std::string& title, const std::string& comment,
                     const std::string& corner, bool pattern) const;
    std::string text(const std::string& title, const std::string& comment,
                     const std::string& corner, bool pattern) const;

private:
    // Row-major storage: with 3 columns, element (2, 1) is at 1 + 2 * 3 = 7. The product is formed
    // in size_t, so a large matrix does not overflow int.
    double at(int i, int j) const { return m_matrix[static_cast<std::size_t>(j) + static_cast<std::size_t>(i) * m_columns]; }
    bool calculated(int i, int j) const
    {
        return m_validity == nullptr ||
               m_validity[static_cast<std::size_t>(j) + static_cast<std::size_t>(i) * m_columns] != 0;
    }
    // Meaningful once analyse() has been through the whole row; a column's count is complete only
    // after the last row.
    bool rowNull(int i) const { return m_rowZeros[i] == m_columns; }
    bool columnNull(int j) const { return m_columnZeros[j] == m_rows; }
    // Reads the group vectors, which are empty without the analysis, so m_analysis must hold
    // before the call.
    bool grouped(int i, int j) const { return m_rowGroup[i] != 0 || m_columnGroup[j] != 0; }

    void analyse();
    bool rowsEqual(int a, int b) const;
    bool columnsEqual(int a, int b) const;
    // The background of an element in pattern mode with the analysis; the overview marks equal
    // groups on non-zero elements only.
    const char* colour(int i, int j, bool overview) const;
    // With the analysis this is the label that variablesTable() uses, r3 for i = 2; without it
    // that table is left out and the row name itself is the label.
    std::string rowLabel(int i) const { return m_analysis ? "r" + number(i + 1) : m_rowNames[i]; }
    std::string groupLabel(int i, int j) const;
    std::string numericCell(int i, int j) const;
    std::string cornerCell(const std::string& corner) const;
    std::string overview(const std::string& title, const std::string& corner, bool pattern) const;
    std::string variablesTable() const;
    std::string detailedMatrix(const std::string& title, const std::string& corner, bool pattern) const;

    int m_rows;
    int m_columns;
    const double* m_matrix;
    const int* m_validity;
    const std::string* m_rowNames;
    const std::string* m_columnNames;
    const double* m_residueReferences;
    const double* m_variableReferences;
    bool m_analysis;
    int m_digits;

    std::vector<int> m_rowZeros;
    std::vector<int> m_columnZeros;
    // Column index of the row's largest and smallest non-zero magnitude. A null row keeps 0 in
    // both, so the null test has to overrule them.
    std::vector<int> m_rowLargest;
    std::vector<int> m_rowSmallest;
    // The 1-based number of the first member of the group of equal rows, or 0 for no group. With
    // rows 1, 3 and 4 equal, all three hold 1.
    std::vector<int> m_rowGroup;
    std::vector<int> m_columnGroup;
    std::string m_warnings;
};

// The pass over the rows gathers zero counts, extremes and row groups. Columns are compared in a
// second loop, because their zero counts are complete only after the last row.
void SensitivityReport::analyse()
{
    const auto rows = static_cast<std::size_t>(m_rows);
    const auto columns = static_cast<std::size_t>(m_columns);
    m_rowZeros.assign(rows, 0);
    m_columnZeros.assign(columns, 0);
    m_rowLargest.assign(rows, 0);
    m_rowSmallest.assign(rows, 0);
    m_rowGroup.assign(rows, 0);
    m_columnGroup.assign(columns, 0);

    for (int i = 0; i < m_rows; ++i) {
        bool any = false;
        double largest = 0.0, smallest = 0.0;
        for (int j = 0; j < m_columns; ++j) {
            const double v = at(i, j);
            if (v == 0.0) {
                // The count reaches m_columns only at the last element of a null row, so the
                // warning is added once. The column test below works the same way with m_rows.
                if (++m_rowZeros[i] == m_columns)
                    m_warnings += "WARNING: Row " + number(i + 1) + " is null\n";
                if (++m_columnZeros[j] == m_rows)
                    m_warnings += "WARNING: Column " + number(j + 1) + " is null\n";
                // Zeros stay out of the extremes, so the smallest magnitude is that of a non-zero
                // element.
                continue;
            }
            const double magnitude = std::fabs(v);
            // Strict comparisons keep the first of equal magnitudes: for the row 0, -5, 2, 2 the
            // largest is at index 1 and the smallest at index 2.
            if (!any || magnitude > largest) {
                largest = magnitude;
                m_rowLargest[i] = j;
            }
            if (!any || magnitude < smallest) {
                smallest = magnitude;
                m_rowSmallest[i] = j;
            }
            any = true;
        }
        // A null row has its own warning and does not join a group of equal rows.
        if (rowNull(i)) continue;
        for (int k = i + 1; k < m_rows; ++k) {
            // Skipping grouped rows keeps pairs from repeating: with rows 1, 3 and 4 equal, the
            // warnings name 1 and 3, then 1 and 4, but not 3 and 4. It also keeps a later member
            // from overwriting the group's number.
            if (m_rowGroup[k] != 0 || !rowsEqual(i, k)) continue;
            m_rowGroup[i] = m_rowGroup[k] = i + 1;
            m_warnings += "WARNING: Rows " + number(i + 1) + " and " + number(k + 1) + " are equal\n";
        }
    }
    for (int j = 0; j < m_columns; ++j) {
        if (columnNull(j)) continue;
        for (int k = j + 1; k < m_columns; ++k) {
            if (m_columnGroup[k] != 0 || !columnsEqual(j, k)) continue;
            m_columnGroup[j] = m_columnGroup[k] = j + 1;
            m_warnings +=
                "WARNING: Columns " + number(j + 1) + " and " + number(k + 1) + " are equal\n";
        }
    }
}

// Both comparisons stop at the first difference.
bool SensitivityReport::rowsEqual(int a, int b) const
{
    // NaN differs from itself, so a row that holds one equals no other row; 0.0 and -0.0 count as
    // equal.
    for (int j = 0; j < m_columns; ++j)
        if (!(at(a, j) == at(b, j))) return false;
    return true;
}

bool SensitivityReport::columnsEqual(int a, int b) const
{
    for (int i = 0; i < m_rows; ++i)
        if (!(at(i, a) == at(i, b))) return false;
    return true;
}

// Later tests overrule earlier ones: null beats an equal group, which beats the largest, the
// smallest and the plain zero or non-zero colour. An element that is not calculated is black
// whatever the rest would say.
const char* SensitivityReport::colour(int i, int j, bool overview) const
{
    if (!calculated(i, j)) return kNotCalculated;
    // Has to come before the lookups below, since the analysis vectors are empty in this case.
    if (!m_analysis) return kZero;
    const bool nonZero = !(at(i, j) == 0.0);
    const char* c = nonZero ? kNonZero : kZero;
    // In a row with a single non-zero element both indices are the same, and the largest wins.
    if (j == m_rowLargest[i])
        c = kRowLargest;
    else if (j == m_rowSmallest[i])
        c = kRowSmallest;
    if (grouped(i, j) && (nonZero || !overview)) c = kEqual;
    // Comes last because a null row has 0 as its largest index, so its first element has just been
    // given the blue of a largest value.
    if (rowNull(i) || columnNull(j)) c = kNull;
    return c;
}

// Groups are named by their first member: an element in row group 1 and column group 2 reads "r1 /
// v2".
std::string SensitivityReport::groupLabel(int i, int j) const
{
    const int row = m_rowGroup[i], column = m_columnGroup[j];
    if (row != 0 && column != 0) return "r" + number(row) + " / v" + number(column);
    if (row != 0) return "r" + number(row);
    if (column != 0) return "v" + number(column);
    return "&nbsp;";
}

std::string SensitivityReport::numericCell(int i, int j) const
{
    if (!calculated(i, j)) return std::string(kCell) + "NOK" + kCellEnd;
    return kCell + printed(at(i, j), m_digits) + kCellEnd;
}

std::string SensitivityReport::cornerCell(const std::string& corner) const
{
    return kHeadCell + (corner.empty() ? std::string(" ") : escapeHtmlText(corner)) + kHeadCellEnd;
}

// Heads rows and columns with the r and v numbers that variablesTable() explains. Pattern mode
// shows colours and group labels without values; otherwise the cells hold the printed numbers.
std::string SensitivityReport::overview(const std::string& title, const std::string& corner,
                                        bool pattern) const
{
    std::string html = "<h3>Overview</h3>\n";
    html += kDivision;
    // The suffix tells this table's summary from that of detailedMatrix(), which uses the title
    // alone.
    html += kTableStart + escapeXmlMarkup(title) + "_summary\">\n";
    html += "<tr>" + cornerCell(corner);
    for (int j = 0; j < m_columns; ++j) html += kHeadCell + ("v" + number(j + 1)) + kHeadCellEnd;
    html += "</tr>\n";
    for (int i = 0; i < m_rows; ++i) {
        html += "<tr><td nowrap=\"nowrap\"><b>r" + number(i + 1) + "</b></td>";
        for (int j = 0; j < m_columns; ++j) {
            if (!pattern) {
                html += numericCell(i, j);
                continue;
            }
            const char* c = colour(i, j, true);
            std::string text = "&nbsp;";
            if (c == kNotCalculated)
                text = "NOK";
            else if (grouped(i, j) && !(at(i, j) == 0.0))
                text = groupLabel(i, j);
            html += colouredCell(c, text);
        }
        html += "</tr>\n";
    }
    html += "</table>\n</div>\n<p>Colors:</p>\n<ul>\n";
    for (int k = 0; k < 4; ++k) html += std::string("<li>") + kLegend[k] + "</li>\n";
    html += "</ul>\n<p>Colors that point out problems:</p>\n<ul>\n";
    for (int k = 4; k < 7; ++k) html += std::string("<li>") + kLegend[k] + "</li>\n";
    html += "</ul>\n<br/>\n";
    return html;
}

// Needs the analysis, as it reads both reference arrays and the group vectors. There is one line
// per column: with 3 columns and 2 rows, the third line has a variable and three empty residue
// cells.
std::string SensitivityReport::variablesTable() const
{
    std::string html = "<h3>Variables and residue expressions</h3>\n";
    html += kDivision;
    html += std::string(kTableStart) + "vars and res\">\n<tr>\n";
    for (const char* head : {"Var", "Var Name", "Var Reference", "Residue", "Residue Reference",
                             "Residue Expression"})
        html += kHeadCell + std::string(head) + kHeadCellEnd + "\n";
    html += "</tr>\n";
    for (int k = 0; k < m_columns; ++k) {
        const char* variable = m_columnGroup[k] != 0 ? kEqual : kZero;
        html += "<tr>";
        html += colouredCell(variable, "<b>v" + number(k + 1) + "</b>");
        html += colouredCell(variable, escapeHtmlText(m_columnNames[k]));
        html += colouredCell(variable, compact(m_variableReferences[k]));
        // Variable k is paired with residue k; past the last row the residue cells stay empty.
        if (k < m_rows) {
            const char* residue = rowNull(k) ? kNull : m_rowGroup[k] != 0 ? kEqual : kZero;
            html += colouredCell(residue, "<b>r" + number(k + 1) + "</b>");
            html += colouredCell(residue, compact(m_residueReferences[k]));
            html += colouredCell(residue, expressionParts(m_rowNames[k]));
        } else {
            for (int empty = 0; empty < 3; ++empty) html += colouredCell(kZero, "");
        }
        html += "</tr>";
    }
    html += "</table>\n</div>\n";
    return html;
}

// Works with or without the analysis. In pattern mode each calculated cell holds the compact value
// on its colour, which is white when there is no analysis.
std::string SensitivityReport::detailedMatrix(const std::string& title, const std::string& corner,
                                              bool pattern) const
{
    std::string html = "<h3>Detailed matrix</h3>\n";
    html += kDivision;
    html += kTableStart + escapeXmlMarkup(title) + "\">\n";
    html += "<tr>" + cornerCell(corner);
    for (int j = 0; j < m_columns; ++j) html += kHeadCell + escapeHtmlText(m_columnNames[j]) + kHeadCellEnd;
    html += "</tr>\n";
    for (int i = 0; i < m_rows; ++i) {
        html += "<tr><td nowrap=\"nowrap\"><b>" + escapeHtmlText(rowLabel(i)) + "</b></td>";
        for (int j = 0; j < m_columns; ++j) {
            if (!pattern) {
                html += numericCell(i, j);
                continue;
            }
            const char* c = colour(i, j, false);
            html += colouredCell(c, c == kNotCalculated ? std::string("NOK") : compact(at(i, j)));
        }
        html += "</tr>\n";
    }
    html += "</table>\n</div>\n";
    return html;
}

std::string SensitivityReport::html(const std::string& title, const std::string& comment,
                                    const std::string& corner, bool pattern) const
{
    std::string html;
    if (!title.empty()) html += "<h2>" + escapeHtmlText(title) + "</h2>\n";
    if (!comment.empty()) {
        const char* attribute =
            comment.find(kSingularMark) != std::string::npos ? " class=\"warning-red\"" : "";
        html += std::string("<p") + attribute + ">" + lineBreaks(escapeHtmlText(comment)) + "</p>\n";
    }
    // Needs no escaping: the warnings are made of fixed words and numbers.
    if (!m_warnings.empty()) html += "<p>" + lineBreaks(m_warnings) + "</p>\n";
    // Both parts read the analysis vectors, so they are left out when the analysis did not run.
    if (m_analysis) {
        html += overview(title, corner, pattern);
        html += variablesTable();
    }
    html += detailedMatrix(title, corner, pattern);
    return html;
}

// Measures the labels and names first, then writes the header and rows with those widths. Colours,
// the overview and the variables table have no counterpart here; null and equal rows show up only
// through the warnings.
std::string SensitivityReport::text(const std::string& title, const std::string& comment,
                                    const std::string& corner, bool pattern) const
{
    std::string text;
    if (!title.empty()) {
        // Four more stars than the title has characters, for the "* " and " *" around it.
        const std::string stars(title.size() + 4, '*');
        text += "\n\n" + stars + "\n* " + title + " *\n" + stars + "\n\n";
    }
    if (!comment.empty()) text += comment + "\n\n";
    if (!m_warnings.empty()) text += m_warnings + "\n";

    std::size_t labelWidth = std::max<std::size_t>(10, corner.size());
    for (int i = 0; i < m_rows; ++i) labelWidth = std::max(labelWidth, rowLabel(i).size());
    // Two characters for the " |" and one blank in front. Labels of up to 10 characters give a
    // width of 13, so "r1 |" is preceded by 9 blanks.
    labelWidth += 3;
    // compact() pads to 16 characters at most, so a pattern cell fits even the minimum width of 20
    // + 3.
    std::size_t columnWidth = pattern ? 20 : 15;
    for (int j = 0; j < m_columns; ++j) columnWidth = std::max(columnWidth, m_columnNames[j].size());
    columnWidth += 3;

    std::string header = rightAligned((corner.empty() ? std::string(" ") : corner) + " |", labelWidth);
    for (int j = 0; j < m_columns; ++j) header += rightAligned(m_columnNames[j], columnWidth);
    header += "\n";
    text += header + std::string(header.size(), '-') + "\n";
    for (int i = 0; i < m_rows; ++i) {
        text += rightAligned(rowLabel(i) + " |", labelWidth);
        for (int j = 0; j < m_columns; ++j) {
            const std::string cell = !calculated(i, j) ? std::string("NOK")
                                     : pattern        ? compact(at(i, j))
                                                      : printed(at(i, j), m_digits);
            text += rightAligned(cell, columnWidth);
        }
        text += "\n";
    }
    return text + "\n";
}

// The page of the last report in the log folder under the destination.
void writePage(TKI_manager& manager, const std::string& html, const std::string& title)
{
    // Leaves before any folder is created when the log is not active.
    if (!manager.errors_logIsActive()) return;
    const std::string destination = manager.destinationPath();
    // An empty destination gives a path relative to the working directory.
    const std::string folder =
        destination.empty() ? std::string(htmlLogSubfolderName) : destination + "/" + htmlLogSubfolderName;
    createDirectoryPath(folder);
    const std::string path = folder + "/" + kPageName;
    manager.errors_createLogAux(path.c_str(), html.c_str(), escapeHtmlText(title).c_str());
}

}  // namespace

// Returns false for unusable arguments or an exception; a missing model is no error and gives true
// with nothing written. The HTML log and the trace have separate switches, so either, both or
// neither may be produced.
bool INTEG_functions::matPrintSensitivity(int rows, int columns, double* matrix, bool useValidity,
                                          int* validity, std::string* rowNames,
                                          std::string* columnNames, double* residueReferences,
                                          double* variableReferences, std::string title,
                                          std::string comment, std::string cornerLabel,
                                          bool patternMode)
{
    // The reference arrays are not tested here, because a null one is allowed and turns the
    // analysis off.
    if (rows < 1 || columns < 1 || matrix == nullptr || rowNames == nullptr || columnNames == nullptr)
        return false;
    // An exception from building or writing the report does not reach the caller; output written
    // before it stays.
    try {
        INTEG_topClass* model = mainModelPtr();
        if (model == nullptr) return true;
        const SensitivityReport report(rows, columns, matrix, useValidity, validity, rowNames,
                                       columnNames, residueReferences, variableReferences,
                                       model->digits);
        if (model->logProgramme()) {
            const std::string html = report.html(title, comment, cornerLabel, patternMode);
            logSolverHtml(*model, kTag, html);
            TKI_manager* manager = model->manager();
            // Only the separate page depends on the deck and the manager; the log entry above has
            // been made already.
            if (!deckIsEnabled() && manager != nullptr) writePage(*manager, html, title);
        }
        if (model->traceProgramme())
            showSolverText(*model, kTag, report.text(title, comment, cornerLabel, patternMode));
        return true;
    } catch (...) {
        return false;
    }
}

// The two null reference arrays switch the analysis off. The report then has the title, the
// comment and the detailed matrix, with row names as labels and no warnings.
bool INTEG_functions::matPrint(int rows, int columns, double* matrix, bool useValidity,
                               int* validity, std::string* rowNames, std::string* columnNames,
                               std::string title, std::string comment, std::string cornerLabel,
                               bool patternMode)
{
    return matPrintSensitivity(rows, columns, matrix, useValidity, validity, rowNames, columnNames,
                               nullptr, nullptr, std::move(title), std::move(comment),
                               std::move(cornerLabel), patternMode);
}
