// The calculations table of an inequality problem: its internal calculations with their status
// and counts, in the problem's own page.
#include <string>

#include "core/TKI_htmlLog.h"
#include "core/TKI_manager.h"
#include "core/TKI_numberText.h"
#include "core/TKI_stringUtils.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"
#include "solver/INTEG_solverLogText.h"
#include "xml/TKI_xmlEntityTable.h"

namespace {

const char* const kTag = "DBG1";
const char* const kCell = "<td nowrap=\"nowrap\">";

// The identifier of a calculation linked to its details (the page as the log writer recorded it).
std::string identifierCell(const INTEG_calculation_stamp& stamp, TKI_manager* manager)
{
    // A stamp without an identifier is shown under its kind and number: kind "STEADY" with
    // kindNumber 3 gives "STEADY 3".
    const std::string identifier =
        !stamp.identifier.empty() ? stamp.identifier : stamp.kind + " " + formatInt(stamp.kindNumber);
    return calculationDetailsLink(stamp, identifier, manager, false);
}

std::string labelCell(const std::string& value)
{
    // An empty value becomes a non-breaking space so that the cell still shows its borders. Other
    // values are escaped, since names and parameters may hold characters such as "<" that would
    // break the table.
    return kCell + (value.empty() ? std::string("&nbsp;") : escapeHtmlText(value)) + "</td>";
}

}  // namespace

void INTEG_solver::printCalculationsTable(const std::string& caseLabel, const std::string& prefix)
{
    INTEG_simula& model = *owner;
    if (!model.logProgramme() || model.m_debugLevel < 1) return;
    INTEG_topClass* main = model.mainModel();
    TKI_manager* manager = main != nullptr ? main->manager() : nullptr;

    std::string text = "<h2>Internal Results</h2>\n";
    text += calculationColourLegend();
    text += "<div style=\"width: 100%; height: 100%; overflow: auto\">\n";
    text += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"0\" data-role=\"table\" "
            "data-mode=\"columntoggle\" data-column-btn-text=\"Select columns...\" "
            "class=\"ui-responsive\" id=\"Inequality\">\n";
    text += "<thead class=\"ui-mini\"><th data-priority=\"1\">CASE</th>"
            "<th data-priority=\"2\">CASE-PARAM</th><th data-priority=\"3\">CALC</th>"
            "<th data-priority=\"4\">CALC-TYPE</th><th data-priority=\"5\">CALC-POINT</th>";
    text += calculationResultHeads() + "</thead>\n";
    text += "<tbody class=\"ui-mini\">\n";

    // The dash belongs to the match: prefix "P1" takes "P1-3" but not "P10-3".
    const std::string start = prefix + "-";
    int row = 0;
    bool printed = false;
    std::string lastKind;
    std::string lastName;
    for (const INTEG_calculation_stamp& stamp : calculations) {
        // Only the row printed last is compared, because a stamp refused by the filter below
        // leaves lastKind and lastName alone. Repeats in a run collapse to their first stamp; the
        // same calculation appearing again after a different printed one gets a second row.
        if (printed && stamp.kind == lastKind && stamp.identifier == lastName) continue;
        if (!startsWithIgnoreCase(stamp.identifier, start) || stamp.caseName != caseLabel) continue;
        // The shade follows the printed rows, not the position in calculations, so skipped stamps
        // don't disturb the alternation.
        text += std::string("<tr bgcolor=\"") + (row % 2 == 0 ? "white" : "lightgrey") + "\">";
        text += labelCell(stamp.caseName) + labelCell(stamp.parameters) + labelCell(stamp.calcName) +
                labelCell(stamp.calcType) + labelCell(stamp.pointName);
        text += kCell + identifierCell(stamp, manager) + "</td>";
        text += calculationResultCells(stamp) + "</tr>\n";
        ++row;
        printed = true;
        lastKind = stamp.kind;
        lastName = stamp.identifier;
    }
    text += "</tbody>\n</table>\n</div>\n";
    // The text goes out in one piece and also when no stamp matched; the page then shows the heads
    // over an empty body.
    logSolverHtml(model, kTag, text);
}
