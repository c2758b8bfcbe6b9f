// The transient step-reduction report: when an integration method cuts its step at debug level
// 4 or more, one HTML section in the model's log shows the step settings, the worst variable,
// the internal transient settings, the variables of TR_DBG_VARS and the biggest residues.
// Names, values of texts and equation texts are escaped for HTML.
#include <algorithm>
#include <cfloat>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "MVC/MVC_builtinSymbols.h"
#include "MVC/MVC_symbol_info.h"
#include "core/TKI_htmlLog.h"
#include "core/TKI_manager.h"
#include "core/TKI_numberText.h"
#include "core/TKI_value.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

const int kReportLevel = 4;
const int kUnknownVariable = 202;
const int kWrongType = 209;
const int kRealDigits = 15;
const int kFactorDigits = 5;
// This value stands for a step setting left alone; any other value gets an orange cell.
const double kNoStep = -1.0;
const int kUnchangedResidueCount = 15;
const char* const kAlgebraicErrorTest = "TR_ENABLE_ALG_ERR_TEST";
const char* const kInternalCategory = "INTERNAL_VAR";
// The closing bracket is not part of the mark, since the equation number follows directly.
const char* const kPartitionMark = "IN [";

const char* const kTableOpen =
    "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" summary=\"Biggest residues\">\n";
const char* const kTableClose = "</table>\n";

// Writes the cells of the report; reals with 15 significant digits.
class Section {
public:
    // The precision is set once and stays for the whole report. It acts on numbers streamed as
    // doubles, not on values already turned into text.
    Section() { m_text.precision(kRealDigits); }

    void line(const std::string& text) { m_text << text << "\n"; }
    void openTable() { m_text << kTableOpen; }
    void closeTable() { m_text << kTableClose; }
    void openRow() { m_text << "<tr>"; }
    void closeRow(bool lineEnd) { m_text << "</tr>" << (lineEnd ? "\n" : ""); }
    void header(const char* label) { m_text << "<td nowrap=\"nowrap\"><b>" << label << "</b></td>"; }
    void headerRow(std::initializer_list<const char*> labels, bool lineEnd)
    {
        openRow();
        for (const char* label : labels) header(label);
        closeRow(lineEnd);
    }
    template <class T>
    void plain(const T& value)
    {
        m_text << "<td nowrap=\"nowrap\">" << value << "</td>";
    }
    // The caller decides what deserves the mark; in this report it means that a setting differs
    // from its neutral value. Texts must be escaped before they get here, as no cell function does
    // it.
    template <class T>
    void marked(const T& value, bool mark)
    {
        m_text << "<td " << (mark ? "bgcolor= \"orange\" " : "") << "nowrap=\"nowrap\">" << value
               << "</td>";
    }
    template <class T>
    void bold(const T& value)
    {
        m_text << "<td nowrap=\"nowrap\"><b>" << value << "</b></td>";
    }
    template <class T>
    void yellow(const T& value)
    {
        m_text << "<td bgcolor= \"yellow\" nowrap=\"nowrap\">" << value << "</td>";
    }
    // This gives the live stream itself, which stays owned by the section, so it must not be used
    // after the section is gone.
    std::ostringstream& stream() { return m_text; }

private:
    std::ostringstream m_text;
};

const char* boolText(bool value)
{
    return value ? "TRUE" : "FALSE";
}

// The partition equation number and what follows it, when the text has one.
std::string closureEquation(const std::string& text)
{
    const std::size_t mark = text.find(kPartitionMark);
    if (mark == std::string::npos) return text;
    // The mark's length less one keeps its bracket: in "abc IN [12] x = y" the mark is at 4, the
    // cut is at 4 + 4 - 1 = 7, and the result is "[12] x = y".
    return text.substr(mark + std::string(kPartitionMark).size() - 1);
}

}  // namespace

// The caller gives worst as a position counted from 0, the same numbering as res and dyn. The
// sections are collected in one Section object and reach the log only at the end, so a return or
// exception on the way leaves no partial report.
void INTEG_simula::reportTransientReduction(double time, double factor, int worst,
                                            double normalizedError)
{
    if (m_debugLevel < kReportLevel) return;
    INTEG_solver* solver = getSolver();
    // A negative count becomes 0; without this the cast for reserve would turn it into a huge
    // size.
    const int residues = std::max(nUnknowns, 0);

    // By decreasing magnitude; equal magnitudes keep the order of their positions.
    std::vector<std::pair<int, double>> ranked;
    ranked.reserve(static_cast<std::size_t>(residues));
    // Each residue is paired with its position before sorting, because the position is needed
    // later for the name, value, type and equation of the row.
    for (int p = 0; p < residues; ++p) ranked.emplace_back(p, res[p]);
    // The sign is ignored for the order but kept for display: residues 0.1, -3 and 3 at positions
    // 0, 1 and 2 are ranked 1, 2, 0.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const std::pair<int, double>& x, const std::pair<int, double>& y) {
                         return std::fabs(x.second) > std::fabs(y.second);
                     });
    // The limit is clamped at both ends: -1 lists nothing, and 15 with 6 unknowns lists 6, so the
    // loop below never reads past the ranking.
    const int listed = TR_DBG_MAX_RESI < 0 ? 0 : std::min(TR_DBG_MAX_RESI, residues);

    Section html;
    html.line("<h3>Step reduction detected in transient</h3>");
    html.openTable();
    html.headerRow({"TIME", "LAST_INTEG_STEP", "Step reduction factor", "IMETHOD", "ABS_ERROR",
                    "REL_ERROR", "MAX_INTEG_STEP", "INIT_INTEG_STEP"},
                   false);
    html.openRow();
    html.plain(time);
    html.plain(LAST_INTEG_STEP);
    // The factor is formatted to text first, so it shows 5 digits instead of the stream's 15.
    html.plain(formatReal(factor, kFactorDigits));
    // A method number without a name gives null, which must not be streamed.
    const char* method = integMethodName(IMETHOD);
    html.plain(method != nullptr ? method : "UNKNOWN_METHOD");
    html.plain(ABS_ERROR);
    html.plain(REL_ERROR);
    html.marked(MAX_INTEG_STEP, MAX_INTEG_STEP != kNoStep);
    html.marked(INIT_INTEG_STEP, INIT_INTEG_STEP != kNoStep);
    html.closeRow(true);
    html.closeTable();

    const std::string worstName = getDynamicVarName(worst, -1);
    // This small positive number stays in the cell when the symbol is missing or is neither real
    // nor integer. Such a case is reported, but the rest of the section is still written.
    double worstValue = DBL_MIN;
    if (MVC_symbol_info* symbol = solver->findSymbol(worstName)) {
        if (symbol->type() == REAL || symbol->type() == INTEGER)
            worstValue = symbol->valueAsReal();
        else
            runErrReport(kWrongType, worstName.c_str());
    } else {
        runErrReport(kUnknownVariable, worstName.c_str());
    }
    html.line("<h3>Worst variable</h3>");
    html.openTable();
    html.headerRow({"Variable", "Value", "Normalized error"}, false);
    html.openRow();
    html.plain(escapeHtmlText(worstName));
    html.plain(worstValue);
    html.plain(normalizedError);
    html.closeRow(true);
    html.closeTable();

    // The variable need not exist in the model, so its existence is tested before it is read. When
    // absent the test counts as enabled, and the cell turns orange only for an explicit FALSE.
    const bool algebraicErrorTest =
        existsVariable(kAlgebraicErrorTest) ? getValueBool(kAlgebraicErrorTest) : true;
    html.line("<h3>Internal transient variables</h3>");
    html.openTable();
    html.headerRow({"TR_DBG_MAX_RESI", "TR_DBG_VARS", "TR_MAX_ORDER", "TR_MAX_CONV_FAILS",
                    "TR_MAX_NON_LIN_ITERS", "TR_MAX_ERR_TEST_FAILS", "TR_NON_LIN_CONV_COEF",
                    kAlgebraicErrorTest},
                   false);
    html.openRow();
    html.marked(TR_DBG_MAX_RESI, TR_DBG_MAX_RESI != kUnchangedResidueCount);
    html.marked(escapeHtmlText(TR_DBG_VARS), !TR_DBG_VARS.empty());
    html.marked(TR_MAX_ORDER, TR_MAX_ORDER != 0);
    html.marked(TR_MAX_CONV_FAILS, TR_MAX_CONV_FAILS != 0);
    html.marked(TR_MAX_NON_LIN_ITERS, TR_MAX_NON_LIN_ITERS != 0);
    html.marked(TR_MAX_ERR_TEST_FAILS, TR_MAX_ERR_TEST_FAILS != 0);
    html.marked(TR_NON_LIN_CONV_COEF, TR_NON_LIN_CONV_COEF != 0.0);
    html.marked(boolText(algebraicErrorTest), !algebraicErrorTest);
    html.closeRow(true);
    html.closeTable();

    // The section is left out when the text is empty or matches no variable.
    if (!TR_DBG_VARS.empty()) {
        const std::vector<std::string> names = solver->getVariablesMatching(TR_DBG_VARS);
        if (!names.empty()) {
            html.line("<h3>Variables requested by the user with variable TR_DBG_VARS= \"" +
                      escapeHtmlText(TR_DBG_VARS) + "\"</h3>");
            html.openTable();
            html.headerRow({"Name", "Value", "Category"}, true);
            for (const std::string& name : names) {
                const std::string category = getVarCategoryStr(name);
                // Internal variables are skipped one by one after the header is written, so a
                // selection matching only those leaves a table with just its header.
                if (category == kInternalCategory) continue;
                html.openRow();
                html.plain(escapeHtmlText(name));
                MVC_symbol_info* symbol = solver->findSymbol(name);
                // A name without a symbol gets UNKNOWN_TYPE instead of a null access, and so ends
                // in the last branch.
                const int type = symbol != nullptr ? symbol->type() : UNKNOWN_TYPE;
                if (type == REAL) {
                    html.plain(getValueReal(name));
                } else if (type == INTEGER) {
                    html.plain(getValueInt(name));
                } else if (type == STRING || type == FILEPATH) {
                    html.plain(escapeHtmlText(getValueString(name)));
                } else if (type == BOOLEAN) {
                    html.plain(boolText(getValueBool(name)));
                } else {
                    // Types not handled above are read as enumeration literals; a null literal is
                    // shown as an empty cell.
                    const char* literal = getValueEnumAsCharPtr(name);
                    html.plain(escapeHtmlText(literal != nullptr ? literal : ""));
                }
                html.plain(escapeHtmlText(category));
                html.closeRow(true);
            }
            html.closeTable();
        }
    }

    // The heading quotes the setting as it stands, not the number of rows, which also depends on
    // the Jacobian size printed beside it.
    html.line("<h3> Biggest " + std::to_string(TR_DBG_MAX_RESI) +
              " residues. Use TR_DBG_MAX_RESI to change the number (Jacobian size= " +
              std::to_string(residues) + ")</h3>");
    html.openTable();
    html.headerRow({"#", "JacPos", "Variable", "Type", "Value", "Residue",
                    "[equation number in partition] Closure equation"},
                   true);
    // One function writes the rows of the ranking and the extra row, so both have the same
    // columns. The position is printed from 1 while the arrays are read from 0: p = 0 appears as
    // JacPos 1.
    const auto row = [&](int number, int p, double residue) {
        html.openRow();
        html.plain(number);
        html.plain(p + 1);
        const std::string name = escapeHtmlText(getDynamicVarName(p, -1));
        if (p == worst)
            html.yellow(name);
        else
            html.plain(name);
        // The states take the first nStates positions: with nStates = 2, positions 0 and 1 are
        // dynamic and the rest algebraic.
        html.plain(p < nStates ? "Dynamic" : "Algebraic");
        html.plain(dyn[p]);
        html.bold(residue);
        html.plain(escapeHtmlText(closureEquation(getDynamicEquation(p, -1))));
        html.closeRow(true);
    };
    // This remembers whether the ranking has already shown the worst variable, to avoid a
    // duplicate row. If 15 rows are listed and it ranks 40th, it follows as number 16, which is
    // the row number and not its rank. With nothing listed no row is added, and a position outside
    // the residues is ignored before res is read.
    bool worstShown = false;
    for (int k = 0; k < listed; ++k) {
        row(k + 1, ranked[static_cast<std::size_t>(k)].first,
            ranked[static_cast<std::size_t>(k)].second);
        worstShown = worstShown || ranked[static_cast<std::size_t>(k)].first == worst;
    }
    // The worst variable stays in view: one row more when the list left it out.
    if (listed > 0 && !worstShown && listed < residues && worst >= 0 && worst < residues)
        row(listed + 1, worst, res[worst]);
    html.closeTable();

    // Without a manager the finished text is dropped. Otherwise one call passes the whole report,
    // so its tables stay together in the log.
    if (TKI_manager* target = manager()) {
        const bool active = logProgramme();
        target->logDirect(pointLogFlag, TKI_NO_LOG_TIME, "DBG1", html.stream(), active,
                          debugLevel());
    }
}
