// The end-of-experiment summary of the solver: the text summary on the output channel and the
// four pages of the log folder (the structure of the run as a tree, the statistics and results as
// tables, the errors and warnings, the performance analysis), and the run statistics handed to
// the report views.
#include <algorithm>
#include <functional>
#include <iostream>
#include <ostream>
#include <vector>

#include "core/TKI_dates.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_files.h"
#include "core/TKI_fstream.h"
#include "core/TKI_htmlLog.h"
#include "core/TKI_manager.h"
#include "core/TKI_numberText.h"
#include "core/TKI_pathText.h"
#include "core/TKI_productIdentity.h"
#include "core/TKI_stringUtils.h"
#include "core/TKI_timing.h"
#include "kernel/INTEG_performanceReport.h"
#include "kernel/INTEG_simula.h"
#include "MVC/MVC_view.h"
#include "solver/INTEG_solver.h"
#include "solver/INTEG_solverLogText.h"
#include "xml/TKI_xmlEntityTable.h"

namespace {

const char* const kTag = "DBG0";
const char* const kNoCalculation = "<p>No calculation registered</p>";
const char* const kSectionBreak = "<br/>";

// The pages of the summary: the base word of the file name and the title.
struct t_summaryPage {
    const char* baseWord;
    const char* title;
};
const t_summaryPage kPages[] = {
    {"summary_tree", "Simulation Summary"},
    {"summary_table", "Simulation Summary"},
    {"errors", "Simulation Errors"},
    {"performance", "Simulation Performance"},
};
const int kPageCount = 4;

// Writes the body of a page into the page's stream.
using t_bodyWriter = std::function<void(std::ostream&)>;

std::string pageFileName(int kind)
{
    if (kind < 0 || kind >= kPageCount) return std::string();
    return std::string(kPages[kind].baseWord) + ".log" + ".html";
}

// The counts of one kind of calculation: all of them and those run in silent mode.
struct t_kindCounts {
    int ok;
    int nok;
    int okSilent;
    int nokSilent;
    int total() const { return ok + nok; }
};

struct t_summaryCounts {
    t_kindCounts steady;
    t_kindCounts external;
    t_kindCounts internal;
    t_kindCounts transient;
    t_kindCounts inequality;
    // The registered calculations ("steady-internal" is not one of them).
    int registered() const
    {
        return steady.total() + external.total() + transient.total() + inequality.total();
    }
};

t_summaryCounts countsOf(const INTEG_statistics& s)
{
    return {{s.steadySolved, s.steadyFailed, s.steadySolvedSilent, s.steadyFailedSilent},
            {s.externalSolved, s.externalFailed, s.externalSolvedSilent, s.externalFailedSilent},
            {s.internalSolved, s.internalFailed, s.internalSolvedSilent, s.internalFailedSilent},
            {s.transientSolved, s.transientFailed, s.transientSolvedSilent,
             s.transientFailedSilent},
            {s.inequalitySolved, s.inequalityFailed, s.inequalitySolvedSilent,
             s.inequalityFailedSilent}};
}

// The kinds of the text summary and of the statistics table, in their order, with the text
// label (padded to 22 characters) and the table label.
struct t_kindRow {
    t_kindCounts t_summaryCounts::*counts;
    const char* textLabel;
    const char* tableLabel;
};
const t_kindRow kKindRows[] = {
    {&t_summaryCounts::steady, "Steady calls          ", "Steady calls"},
    {&t_summaryCounts::external, "External steady calls ", "External steady calls"},
    {&t_summaryCounts::transient, "Transient calls       ", "Transient calls"},
    {&t_summaryCounts::inequality, "Inequality problems   ", "Inequality problems"},
};

std::string silentNote(int count)
{
    return count >= 1 ? " (" + std::to_string(count) + " in-silent)" : std::string();
}

// The note of an inequality-problem count: its silent part and the internal steady calls.
std::string inequalityNote(int count, int silentCount, int internalCalls)
{
    if (count < 1) return std::string();
    std::string note = " (";
    if (silentCount > 0) note += std::to_string(silentCount) + " in-silent, ";
    return note + std::to_string(internalCalls) + " steady-internal calls)";
}

std::string textSummary(const t_summaryCounts& counts, const INTEG_errorList& errors)
{
    std::string text;
    for (const t_kindRow& row : kKindRows) {
        const t_kindCounts& kind = counts.*row.counts;
        if (kind.total() <= 0) continue;
        const bool inequality = row.counts == &t_summaryCounts::inequality;
        const std::string okNote =
            inequality ? inequalityNote(kind.ok, kind.okSilent, counts.internal.ok)
                       : silentNote(kind.okSilent);
        const std::string nokNote =
            inequality ? inequalityNote(kind.nok, kind.nokSilent, counts.internal.nok)
                       : silentNote(kind.nokSilent);
        text += row.textLabel + std::to_string(kind.total()) + " (" + std::to_string(kind.ok) +
                " OK" + okNote + ", " + std::to_string(kind.nok) + " NOK" + nokNote + ")\n";
    }

    // Occurrences by severity class.
    int fatal = 0, killpoint = 0, error = 0, warning = 0;
    for (const ERROR_INFO& record : errors.records()) {
        const int severity = record.severity();
        int& sum = severity >= 99 ? fatal : severity >= 9 ? killpoint : severity == 8 ? error
                                                                                      : warning;
        sum += record.count();
    }
    if (fatal > 0 || killpoint > 0 || error > 0 || warning > 0) {
        text += "\nErrors summary: ";
        const std::pair<const char*, int> sums[] = {
            {" Fatal: ", fatal}, {" Killpoint: ", killpoint}, {" Errors: ", error},
            {" Warnings: ", warning}};
        for (const auto& sum : sums) {
            if (sum.second > 0) text += sum.first + std::to_string(sum.second);
        }
        text += "\n(see log file for more info)\n";
    }
    return text;
}

// Which stamps the structure and the results list: a stamp repeating the kind and name of the
// last one listed is left out, and so are internal calculations unless their debug level is
// negative. Asked once per stamp, in the order of the list.
class t_listedStamps {
public:
    bool take(const INTEG_calculation_stamp& stamp)
    {
        if (m_any && stamp.kind == m_kind && stamp.identifier == m_identifier) return false;
        if ((stamp.kind == calcKindSteadyInternal || stamp.kind == calcKindAlgInternal) &&
            stamp.debugLevel >= 0)
            return false;
        m_any = true;
        m_kind = stamp.kind;
        m_identifier = stamp.identifier;
        return true;
    }

private:
    bool m_any = false;
    std::string m_kind;
    std::string m_identifier;
};

// The name of a calculation linked to its details; the summary's pages lie beside the
// calculation pages, so a page link is the page's file name.
std::string calculationLink(const INTEG_calculation_stamp& stamp, TKI_manager* manager)
{
    return calculationDetailsLink(stamp, stamp.identifier, manager, true);
}

bool endedWell(const ERROR_INFO& result)
{
    return result.m_status == INTEG_END || result.m_status == STEADY_OK || result.m_status == OK;
}

// The list closers of the structure, each followed by a line end.
const char* const kCloseList = "\n  </ul>\n\n";
const char* const kCloseItem = "\n</li>\n\n";
const char* const kCloseFinalList = "\n</ul>\n\n";

// The structure of the run as nested lists: cases, calculation groups, calculations. A group is
// closed before a new one opens and before the case changes, and a case before the next one,
// so that the lists stay balanced whichever labels were given. Written as the list is walked.
void writeStructureSection(std::ostream& out, const INTEG_calculationList& calculations,
                           bool registered, TKI_manager* manager)
{
    out << "<h2>SIMULATION STRUCTURE</h2>\n";
    if (!registered) {
        out << kNoCalculation << "\n" << kSectionBreak << "\n";
        return;
    }

    std::string lastCase;
    int lastNumber = -1;
    bool caseOpen = false;
    bool groupOpen = false;
    out << "<ul>\n";
    t_listedStamps listed;
    for (const INTEG_calculation_stamp& stamp : calculations) {
        if (!listed.take(stamp)) continue;
        std::string html;
        const bool newGroup = stamp.number > lastNumber;
        if (newGroup && groupOpen) {
            html += std::string(kCloseList) + kCloseItem;
            groupOpen = false;
        }
        if (stamp.caseName != lastCase) {
            if (groupOpen) {
                html += std::string(kCloseList) + kCloseItem;
                groupOpen = false;
            }
            if (caseOpen) {
                html += std::string(kCloseList) + kCloseItem;
                caseOpen = false;
            }
            if (!stamp.caseName.empty()) {
                caseOpen = true;
                html += "\n<li>\n" + escapeHtmlText(stamp.caseName) + "\n  <ul>\n\n";
            }
        }
        if (newGroup) {
            groupOpen = true;
            lastNumber = stamp.number;
            html += "\n<li>\n" + escapeHtmlText(stamp.calcName);
            if (!stamp.calcType.empty()) {
                html += " (" + escapeHtmlText(stamp.calcType);
                if (!stamp.parameters.empty())
                    html += ", case-defined parameters: " + escapeHtmlText(stamp.parameters);
                html += ")";
            }
            html += "\n  <ul>\n\n";
        }
        const ERROR_INFO& result = stamp.result;
        const char* colour = !endedWell(result)      ? "\"warning-red\""
                             : result.severity() < 8 ? "\"warning-green\""
                                                     : "\"warning-orange\"";
        const std::string point =
            stamp.pointName.empty() ? std::string(" ") : " " + escapeHtmlText(stamp.pointName);
        html += "<li>" + calculationLink(stamp, manager) + point + " <var " + " class=" + colour +
                "> (" + result.statusStr() + ")</var>" + "</li>\n";
        out << html;
        lastCase = stamp.caseName;
    }
    if (groupOpen) out << kCloseFinalList << kCloseItem;
    if (caseOpen) out << kCloseFinalList << kCloseItem;
    out << "\n</ul>\n" << kSectionBreak << "\n";
}

// The optional columns of the results table, each shown once its label has been given.
struct t_labelColumn {
    bool given;
    const char* head;
    std::string INTEG_calculation_stamp::*value;
};

// The results as a table, one row per listed stamp, written as the list is walked.
void writeResultsSection(std::ostream& out, const INTEG_calculationList& calculations,
                         bool registered, bool deck, const std::vector<t_labelColumn>& columns,
                         TKI_manager* manager)
{
    out << "<h2>SIMULATION RESULTS</h2>\n";
    if (!registered) {
        out << kNoCalculation << "\n" << kSectionBreak << "\n";
        return;
    }
    if (!deck) out << calculationColourLegend();
    out << "<div style=\"width: 100%; height: 100%; overflow: auto\">\n";
    out << "<table border=\"1\" cellspacing=\"0\" cellpadding=\"0\" data-role=\"table\" "
           "data-mode=\"columntoggle\" data-column-btn-text=\"Select columns...\" "
           "class=\"ui-responsive\" id=\"myTable\">\n";
    out << "<thead class=\"ui-mini\">";
    for (const t_labelColumn& column : columns) {
        if (column.given) out << column.head;
    }
    out << calculationResultHeads();
    out << "</thead>\n";
    out << "<tbody class=\"ui-mini\">\n";

    const std::string cell = "<td nowrap=\"nowrap\">";
    int row = 0;
    t_listedStamps listed;
    for (const INTEG_calculation_stamp& stamp : calculations) {
        if (!listed.take(stamp)) continue;
        std::string html = std::string("<tr bgcolor=\"") + (row % 2 == 0 ? "white" : "lightgrey") +
                           "\">";
        for (const t_labelColumn& column : columns) {
            if (!column.given) continue;
            const std::string& value = stamp.*column.value;
            html += cell + (value.empty() ? std::string("&nbsp;") : escapeHtmlText(value)) +
                    "</td>";
        }
        html += cell + calculationLink(stamp, manager) + "</td>";
        html += calculationResultCells(stamp) + "</tr>\n";
        out << html;
        ++row;
    }
    out << "</tbody>\n</table>\n</div>\n" << kSectionBreak << "\n";
}

std::string errorsSection(const INTEG_errorList& errors, bool deck)
{
    std::string html = "<h2>SIMULATION ERRORS AND WARNINGS</h2>\n";
    if (errors.empty())
        return html + "<p>No error produced with current configuration</p>\n" + kSectionBreak +
               "\n";
    // The legend's '&' and '<' are written as entities: the page shows the same text and
    // stays well formed.
    if (!deck)
        html += "<p>Colors: red for FATAL(99) &amp; KILLPOINT(9), orange for ERROR(8), no-color "
                "for WARNINGS(&lt;8)</p>\n";
    html += "<p>NOTE: The error message and TIME correspond to the first error occurrence.</p>\n";
    html += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" summary=\"Final errors\">\n";
    html += "<tr><th nowrap=\"nowrap\"><b>RUV-CODE</b></th><th nowrap=\"nowrap\"><b>COUNTER</b>"
            "</th><th nowrap=\"nowrap\"><b>TIME</b></th><th nowrap=\"nowrap\"><b>MESSAGE</b></th>"
            "</tr>\n";

    // Most severe first; records of one severity keep the order of the list, so that the page
    // is the same for the same run.
    std::vector<const ERROR_INFO*> sorted;
    sorted.reserve(errors.size());
    for (const ERROR_INFO& record : errors.records()) sorted.push_back(&record);
    std::stable_sort(sorted.begin(), sorted.end(), [](const ERROR_INFO* a, const ERROR_INFO* b) {
        return a->severity() > b->severity();
    });
    int row = 0;
    for (const ERROR_INFO* record : sorted) {
        html += std::string("<tr bgcolor=\"") + (row % 2 == 0 ? "white" : "lightgrey") + "\">\n";
        const int severity = record->severity();
        html += severity >= 9   ? "<td nowrap=\"nowrap\" class=\"warning-red-content\">"
                : severity == 8 ? "<td nowrap=\"nowrap\" class=\"warning-orange-content\">"
                                : "<td nowrap=\"nowrap\">";
        html += record->ruvCode() + " </td>";
        html += "<td nowrap=\"nowrap\">" + std::to_string(record->count()) + "</td>";
        html += "<td nowrap=\"nowrap\">" + formatStreamReal(record->time()) + "</td>";
        html += "<td>" + escapeHtmlText(record->msg()) + "</td>";
        html += "</tr>\n";
        ++row;
    }
    html += "</table>\n";
    return html + kSectionBreak + "\n";
}

std::string statisticsSection(const t_summaryCounts& counts)
{
    std::string html = "<h2>SIMULATION STATISTICS</h2>\n";
    if (counts.registered() < 1) return html + kNoCalculation + "\n" + kSectionBreak + "\n";
    html += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" summary=\"Final statistics\">\n";
    html += "<tr><th nowrap=\"nowrap\"><b>TYPE</b></th><th nowrap=\"nowrap\"><b>TOTAL</b></th>"
            "<th nowrap=\"nowrap\"><b>OK (in-silent)</b></th>"
            "<th nowrap=\"nowrap\"><b>NOK (in-silent)</b></th></tr>\n";
    const std::string cell = "<td nowrap=\"nowrap\">";
    for (const t_kindRow& row : kKindRows) {
        const t_kindCounts& kind = counts.*row.counts;
        if (kind.total() <= 0) continue;
        html += "<tr>" + cell + row.tableLabel + "</td>" + cell + std::to_string(kind.total()) +
                "</td>" + cell + std::to_string(kind.ok) + " (" + std::to_string(kind.okSilent) +
                ")</td>" + cell + std::to_string(kind.nok) + " (" +
                std::to_string(kind.nokSilent) + ")</td></tr>\n";
    }
    html += "</table>\n";
    return html + kSectionBreak + "\n";
}

// A link of the navigation bars; highlighted for the page it stands on.
std::string navigationLink(bool current, const std::string& target, const char* text)
{
    return std::string("<a class=") + (current ? "\"qindexHL\"" : "\"qindex\"") + " " +
           htmlExternalLinkAttributes + " href=\"" + target + "\">" + text + "</a>";
}

// One page of the summary around its body, which `writeBody` writes into the page's stream.
void writeSummaryPage(std::ostream& out, int kind, const t_bodyWriter& writeBody)
{
    const char* const css = "./css/";
    std::string page;
    page += "<!DOCTYPE html>\n<html>\n";
    page += "<head>\n";
    page += "<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" />\n";
    page += "<meta http-equiv=\"cache-control\" content=\"max-age=0\" />\n";
    page += "<meta http-equiv=\"cache-control\" content=\"no-cache\" />\n";
    page += "<meta http-equiv=\"expires\" content=\"0\" />\n";
    page += "<meta http-equiv=\"expires\" content=\"Tue, 01 Jan 1980 1:00:00 GMT\" />\n";
    page += "<meta http-equiv=\"pragma\" content=\"no-cache\" />\n";
    page += std::string("<title>") + kPages[kind].title + "</title>\n";
    page += std::string("<link href=\"") + css + "mlog.css" + "\" rel=\"stylesheet\">\n";
    page += std::string("<link href=\"") + css + "jquery.mobile-1.4.1.min.css" +
            "\" rel=\"stylesheet\">\n";
    page += std::string("<script src=\"") + css + "jquery-1.10.2.min.js" + "\"></script>\n";
    page += std::string("<script src=\"") + css + "jquery.mobile-1.4.1.min.js" + "\"></script>\n";
    page += std::string("<script src=\"") + css + "Chart.bundle.js" + "\"></script>\n";
    page += "</head>\n";
    page += "<body>\n";
    page += std::string("<div ") + htmlPageDivisionAttributes + ">\n";
    page += std::string("<div ") + htmlContentDivisionAttributes + ">\n";

    page += "<div class=\"qindex\">\n";
    page += std::string("<a class=\"qindex\" ") + htmlExternalLinkAttributes + " href=\"" + "../" +
            "simulation" + ".log" + ".html" + "\">Simulation Log</a> |\n";
    page += navigationLink(kind == 0 || kind == 1, pageFileName(0), "Summary") + " |\n";
    page += navigationLink(kind == 2, pageFileName(2), "Errors") + " |\n";
    page += navigationLink(kind == 3, pageFileName(3), "Performance") + "\n";
    page += "</div>\n";
    if (kind == 0 || kind == 1) {
        page += "<div class=\"qindex\">\n";
        page += navigationLink(kind == 1, pageFileName(1), "Table View") + " |\n";
        page += navigationLink(kind == 0, pageFileName(0), "Tree View") + "\n";
        page += "</div>\n";
    }

    out << page;
    page.clear();
    writeBody(out);

    std::string date;
    std::string time;
    currentDateAndTime(date, time);
    page += std::string("<p><font size=\"2\">(Document generated automatically with ") +
            getProductName() + " Version: " + getProductVersion() + " Date: " + date +
            " Time: " + time + ")</font></p>\n";
    page += "</div>\n</div>\n</body>\n</html>\n";
    out << page;
}

// Writes the page of the kind into <destination path>/log (made when missing), its body written
// by `writeBody`.
void writeSummaryPageFile(TKI_manager* runManager, int kind, const t_bodyWriter& writeBody)
{
    const std::string fileName = pageFileName(kind);
    if (fileName.empty() || runManager == nullptr) return;

    const std::string destination = runManager->destinationPath();
    std::string folder = destination.empty() ? std::string(htmlLogSubfolderName)
                                             : destination + "/" + htmlLogSubfolderName;
    normalizePathSeparators(folder, true);
    createDirectoryPath(folder);
    if (!directoryExists(folder)) return;

    const std::string path = folder + "/" + fileName;
    TKI_ofstream file(path, TKI_modeOut | TKI_modeTrunc);
    if (!file.is_open() || file.fail()) {
        std::cout << "Error: cannot open file " << path << " for writing results." << "\n";
        return;
    }
    writeSummaryPage(file, kind, writeBody);
    file.close();
}

}  // namespace

void INTEG_solver::printEndOfExperimentSummary()
{
    INTEG_simula& model = *owner;
    model.pointLogFlag = false;
    calculationLogFlag(model) = false;
    model.setDebugLevel(1);

    showAndLogSolverText(model, kTag, "");
    showAndLogSolverText(model, kTag, "- END OF EXPERIMENT -");
    showAndLogSolverText(model, kTag, "");

    const t_summaryCounts counts = countsOf(statistics);
    const bool registered = counts.registered() >= 1;
    TKI_manager* runManager = model.manager();
    const std::string text = textSummary(counts, allErrors);

    // The pages that list the calculations are written while the list is walked: a run of a
    // million calculations writes large pages, never a large text in memory.
    if (model.logProgramme()) {
        const std::vector<t_labelColumn> columns = {
            {caseNameGiven, "<th data-priority=\"1\">CASE</th>", &INTEG_calculation_stamp::caseName},
            {calcParametersGiven, "<th data-priority=\"2\">CASE-PARAM</th>",
             &INTEG_calculation_stamp::parameters},
            {calcNameGiven, "<th data-priority=\"3\">CALC</th>", &INTEG_calculation_stamp::calcName},
            {calcDescriptionGiven, "<th data-priority=\"4\">CALC-TYPE</th>",
             &INTEG_calculation_stamp::calcType},
            {pointNameGiven, "<th data-priority=\"5\">CALC-POINT</th>",
             &INTEG_calculation_stamp::pointName},
        };
        const bool deck = model.deck;
        writeSummaryPageFile(runManager, 0, [&](std::ostream& out) {
            writeStructureSection(out, calculations, registered, runManager);
        });
        writeSummaryPageFile(runManager, 1, [&](std::ostream& out) {
            out << statisticsSection(counts);
            writeResultsSection(out, calculations, registered, deck, columns, runManager);
        });
        printSimulationSummary(2, errorsSection(allErrors, deck));
    }
    if (model.traceProgramme()) {
        const std::string title = "Simulation statistics";
        std::string underline;
        repeatString(static_cast<int>(title.size()), underline, "*");
        showSolverText(model, kTag, underline);
        showSolverText(model, kTag, title);
        showSolverText(model, kTag, underline);
        showSolverText(model, kTag, registered ? text : std::string("No calculation registered\n"));
    }
    if (model.logProgramme()) {
        globalElapsedSeconds();
        std::string performance;
        printPerformanceAnalysis(performance, chartsAvailable);
        printSimulationSummary(3, performance);
    }
}

void INTEG_solver::printSimulationSummary(const int& kind, std::string body)
{
    writeSummaryPageFile(owner->manager(), kind, [&body](std::ostream& out) { out << body; });
}

void INTEG_solver::printCountersH5()
{
    if (!views) return;
    for (auto& entry : *views) {
        if (entry.second != nullptr) entry.second->storeCounters(statistics);
    }
}
