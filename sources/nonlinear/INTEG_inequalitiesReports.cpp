// What an inequality object writes about its problems: the section of the HTML log that frames
// each problem and the stamp it leaves with the equation solver, the table of groups and
// inequalities, the statistics and the global result.
#include <cfloat>
#include <limits>

#include "core/TKI_error_handler.h"
#include "core/TKI_htmlLog.h"
#include "core/TKI_manager.h"
#include "core/TKI_numberText.h"
#include "core/TKI_pathText.h"
#include "core/TKI_timing.h"
#include "kernel/INTEG_simula.h"
#include "nonlinear/INTEG_inequalities.h"
#include "nonlinear/INTEG_inequalitiesTexts.h"
#include "solver/INTEG_solver.h"
#include "solver/INTEG_solverLogText.h"
#include "xml/TKI_xmlEntityTable.h"

namespace {

// Group type whose first inequality is a main condition and the others its limits; the reports use
// it to name the type and its usual method.
const int kSaturated = 2;
// Statuses written into the result of a problem's stamp. The solver keeps a constant of the same
// name with another value for the status of a group, so the two must not be mixed.
const int kSolvedStatus = 8;
const int kFailedStatus = 11;
const char* const kNoDetails = "No details available";
// Added by printIneqHeader to the section on the problem's own page only; the section in the main
// log is opened without it.
const char* const kUnfolded = "data-collapsed=\"false\"";

// Start columns of the fields of a row of the text table.
const int kColumns[] = {0, 5, 10, 23, 32, 57, 64, 79, 86, 99};
// Titles, start columns and the fields array of printResults run in parallel, so a new column has
// to be added to the three in the same position. The HTML cells and their colspan of 10 follow the
// same order.
const char* const kColumnTitles[] = {"N.",   "Sel.",  "Group", "Status", "Name",
                                     "Type", "Val Y", "Sign",  "Val Z",  "Deviation"};
// Bounds the loops over kColumns, kColumnTitles and fields; a value above their length would read
// past the end of the arrays.
const int kFieldCount = 10;

// The rule is as long as the line in bytes: "Begin X-3" has nine characters and gets nine equal
// signs. It serves both the frame of a problem and the titles of the tables.
std::string ruleFor(const std::string& line)
{
    return std::string(line.size(), '=');
}

// Leaves its div open, since the text of the problem comes inside it; printIneqFooter writes the
// closing tag. The attributes are appended as they come, so a caller that passes some must put the
// leading space itself.
std::string sectionOpening(const std::string& attributes, const std::string& name)
{
    return std::string("<div ") + htmlCollapsibleAttributes + attributes + ">\n<h1>" +
           escapeHtmlText(name) + "</h1>";
}

// Types other than upper and lower show as "--", as happens with a main condition that is no
// limit.
const char* typeCell(int type)
{
    switch (type) {
    case T_Upper:
        return "Upper";
    case T_Lower:
        return "Lower";
    default:
        return "--";
    }
}

// The relation of an inequality as the tables show it; the enforced one as an equality.
std::string signCell(int sign, bool enforced, bool html)
{
    // Only the less-than sign is escaped, because it would open a tag; a bare greater-than sign is
    // valid in HTML text. An enforced S_Lower inequality gives "= (<)" in the text table and "=
    // (&lt;)" in the HTML one.
    const char* lower = html ? "&lt;" : "<";
    const std::string relation = sign == S_Greater ? ">" : sign == S_Lower ? lower : "=";
    return enforced ? "= (" + relation + ")" : relation;
}

}  // namespace

// --- the section of a problem ------------------------------------------------------------------

bool INTEG_inequalities::printIneqHeader(INTEG_calculation_stamp& stamp, const std::string&)
{
    try {
        // Without a model or a solver there is nothing to number the problem with, so the stamp
        // stays as it was passed and the timing section is not begun.
        if (m_model == nullptr) return false;
        INTEG_solver* solver = m_model->getSolver();
        if (solver == nullptr) return false;
        solver->pendingCharts.clear();

        stamp.kind = calcKindInequalityProblem;
        // The index is raised before it is used: with 4 problems counted so far, this one becomes
        // number 5 and its identifier ends in "-5". The full name is generated last, once kind,
        // number, labels and identifier are in the stamp.
        stamp.kindNumber = ++solver->inequalityProblemIndex;
        solver->copyCalculationLabels(stamp);
        stamp.identifier = std::string(calcKindInequalityProblem) + "-" +
                           std::to_string(stamp.kindNumber);
        stamp.fullName = stamp.genFullCalcName();
        // Begun before the test of the logging flags, because printIneqFooter ends the section
        // before its own test; the pair must match in runs that write no log too.
        quantifyBegin(ineText::timingSection());

        INTEG_topClass* top = topClass();
        // The stamp is complete at this point, so a run with neither trace nor log still reports
        // success and skips only the writing.
        if (!top->traceProgramme() && !top->logProgramme()) return true;
        const std::string& name = stamp.identifier;
        currentCalcLogName = name;
        // While the flag is false the text goes to the main log; it is raised further down, once
        // the main log has its frame, to send what follows to the problem's own page.
        top->pointLogFlag = false;
        // At debug level 0 the problem gets no page of its own, so an anchor with its name marks
        // the place in the main log instead.
        if (top->debugLevel() < 1) {
            std::string anchor = "<a name=\"" + escapeXmlMarkup(name) + "\"></a>";
            logDirect(anchor);
        }
        const std::string begin = "Begin " + name;
        const bool trace = top->traceProgramme();
        // The rule stands above the begin line here and below the end line in printIneqFooter, so
        // the two pairs enclose the output of the problem.
        logEventDetailed(ruleFor(begin), trace, false, 0);
        logEventDetailed(begin, trace, false, 1);
        std::string section = sectionOpening("", name);
        logDirect(section);
        if (top->debugLevel() > 0) {
            // From here the flag stays raised on purpose: the messages of the solving passes land
            // on the page until printIneqFooter lowers it. The page needs a section opening of its
            // own, as the first one was written to the main log.
            top->pointLogFlag = true;
            std::string page = sectionOpening(std::string(" ") + kUnfolded, name);
            logDirect(page);
        }
        return true;
    } catch (...) {
        return false;
    }
}

void INTEG_inequalities::printIneqFooter(INTEG_calculation_stamp& stamp, bool solved,
                                         const std::string& reason)
{
    // The outcome is settled before the footer is written, so an exception raised while reporting
    // is swallowed and cannot turn a solved problem into a failed one.
    try {
        stamp.solved = solved;
        quantifyEnd(ineText::timingSection());
        INTEG_topClass* top = topClass();
        INTEG_solver* solver = m_model != nullptr ? m_model->getSolver() : nullptr;
        // Without a solver there is no list to file the stamp in. The flag is still lowered, so
        // that later messages do not go to the page of this problem.
        if (solver == nullptr) {
            top->pointLogFlag = false;
            return;
        }

        stamp.debugLevel = top->silentMode() ? 0 : top->debugLevel();
        // The result of the solver's current stamp is the starting point, and its status is then
        // replaced, because convergence of the last pass alone does not mean that the inequalities
        // hold.
        stamp.result = solver->currentStamp.result;
        stamp.result.m_status = solved ? kSolvedStatus : kFailedStatus;

        // The counts of the problem are those of its internal steady calculations, the last
        // ones of the list.
        int validIterations = 0, jacobians = 0, residues = 0;
        double runTime = 0.0;
        // Starting from the lowest double lets the first real error replace it, even a negative
        // one. If no internal calculation is found, the stamp keeps this lowest value.
        double largestError = std::numeric_limits<double>::lowest();
        const INTEG_calculationList& list = solver->calcStampList();
        // The walk goes backwards and stops at the first stamp of another kind. With a list ending
        // in steady, internal, internal, the two last are added up and the steady one ends the
        // walk. Testing before the decrement keeps the unsigned position from wrapping on an empty
        // list.
        for (std::size_t position = list.size(); position-- > 0;) {
            const INTEG_calculation_stamp internal = list[position];
            if (internal.kind != calcKindSteadyInternal) break;
            validIterations += internal.validIterations;
            jacobians += internal.jacobians;
            residues += internal.residues;
            runTime += internal.runTime;
            if (internal.largestError > largestError) largestError = internal.largestError;
        }
        stamp.validIterations = validIterations;
        stamp.jacobians = jacobians;
        stamp.residues = residues;
        stamp.runTime = runTime;
        stamp.largestError = largestError;

        // The whole result is replaced here, including the status set above, which is why the
        // failed status is assigned a second time after it.
        if (!solved) {
            stamp.result = ERROR_INFO(9, 204, 32, 98, ineText::failedStampLocation(),
                                      ineText::failedStampMessage(), ERROR_INFO::noKillpoint);
            stamp.result.m_status = kFailedStatus;
        }

        // Counting and filing come before the test of the logging flags, so a problem is recorded
        // in the solver even when nothing is written about it.
        solver->countCalculationKind(calcKindInequalityProblem, solved, m_model->silentMode());
        solver->registerCalcStamp(stamp);
        solver->setCalcStamp(stamp);
        // A problem without any error files nothing: an empty record would stand in the lists
        // as an error of the run.
        const ERROR_INFO& result = stamp.result;
        if (result.errorCode() != 0 || result.severity() != 0)
            solver->setValidityResult(result.severity(), result.errorCode(), result.category(),
                                      result.source(), result.secondaryId(), result.m_msg.c_str());

        if (!top->traceProgramme() && !top->logProgramme()) {
            top->pointLogFlag = false;
            return;
        }
        const std::string& name = stamp.identifier;
        // The reason is joined to "NOK" without a separator, so a caller must pass it with its own
        // leading punctuation or space; an empty one gives "(Status: NOK)".
        const std::string end =
            "End of " + name + " (Status: " + (solved ? std::string("OK") : "NOK" + reason) + ")";
        TKI_manager* manager = top->manager();
        std::string file;
        // A link makes sense only when the problem has a page, so silent runs and debug level 0
        // leave the file name empty and the text falls back to kNoDetails.
        if (!top->silentMode() && top->debugLevel() >= 1 && manager != nullptr &&
            manager->errors() != nullptr) {
            std::string second;
            manager->errors()->getLogFileInfo(name, file, second);
            // Keeps the bare file name, because the link is relative: the log subfolder is put in
            // front of it below.
            file = pathFileName(file);
        }
        const std::string link =
            file.empty() ? std::string(kNoDetails)
                         : std::string("<a ") + htmlExternalLinkAttributes + " href=\"./" +
                               htmlLogSubfolderName + "/" + escapeXmlMarkup(file) +
                               "\">More details</a>";

        const bool trace = top->traceProgramme();
        // The closing lines belong to the main log, where the begin lines were written, so the
        // flag is lowered before them.
        top->pointLogFlag = false;
        logEventDetailed(end, trace, false, 1);
        logEventDetailed(ruleFor(end), trace, false, 0);
        std::string linkText = "\n" + link + "\n";
        logDirect(linkText);
        // Closes the section of the main log; the same text is used again below for the section of
        // the page, which printIneqHeader opened only above debug level 0.
        std::string close = "\n</div>\n";
        logDirect(close);
        if (top->debugLevel() > 0) {
            // Back to the page for the table of calculations, the end of its section and the
            // scripts of its charts. The order matters: the table has to be inside the div and the
            // script after it.
            top->pointLogFlag = true;
            solver->printCalculationsTable(stamp.caseName, name);
            logDirect(close);
            solver->writeChartScript();
        }
        // Comes after the last text for the page, since it closes the point that page belongs to;
        // the flag is then lowered for whatever is logged next.
        if (manager != nullptr) manager->errors_closePoint();
        top->pointLogFlag = false;
    } catch (...) {
    }
}

// --- the table of groups -------------------------------------------------------------------------

bool INTEG_inequalities::printResults(int kind, const double& time, INE_PRINT_RESULT mode,
                                      int iteration, int validIterations, bool valid)
{
    try {
        // Kind 3 prints nothing and counts as success. Kind 1 gives the state of a problem, kind 2
        // a change of the enforced inequality, and other values an unknown status.
        if (kind == 3) return true;
        int level = 0;
        switch (mode) {
        case INE_PRINT_DETAILED:
            level = 3;
            break;
        case INE_PRINT_NORMAL:
            level = 2;
            break;
        case INE_PRINT_SUMMARY:
            level = 1;
            break;
        default:
            return false;
        }
        // Too low a debug level is no failure. At level 2 a detailed table, which needs 3, is
        // skipped with true, while normal and summary tables are printed.
        if (debugLevel() < level) return true;

        // The same fallback as in compareValues, so the printed tolerance is the one the
        // inequalities were tested with.
        const double tolerance =
            m_tolerance >= 0.0 ? m_tolerance : (m_model != nullptr ? m_model->getSteadyTolerance() : 1e-6);
        const std::string tol = num2str(tolerance);
        const std::string t = formatReal(time, 17, -1.0, true);
        // ineSolver counts a problem before it prints the summary, but the other tables appear
        // while the problem is still open. With 4 finished problems a detailed table adds 1 and
        // shows 5, and the summary written after the count also shows 5.
        const int problem =
            m_countProblemsOk + m_countProblemsNok + (mode != INE_PRINT_SUMMARY ? 1 : 0);
        // The value -9 marks that no solver result is available, as while the solver is still
        // running; the field is then left out.
        const std::string info =
            m_lastSolverInfo != -9 ? ", Info: " + num2str(m_lastSolverInfo) : std::string();

        // P collects the plain text and L the HTML of the same table. Nothing is sent until both
        // are finished, so an invalid group found halfway leaves no broken table in the log.
        std::string P;
        std::string L;
        const std::string title = ineText::resultsTitle();
        if (mode == INE_PRINT_SUMMARY) P += "\n" + ruleFor(title) + "\n" + title + "\n" + ruleFor(title);
        P += "\nInequality solver. Problem: " + num2str(problem) +
             (validIterations != -1 ? ", Valid Iter: " + num2str(validIterations) : std::string()) +
             info + ", Tolerance: " + tol + ", TIME: " + t + "\n";

        L += "<br><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" summary=\"Intermediate "
             "results of inequalities\">\n";
        if (mode == INE_PRINT_SUMMARY) L += "<tr><th colspan=\"10\"><b>" + title + "</b></th></tr>";
        L += "<tr><td colspan=\"10\">";
        // Decides between two opening tags; the same flag picks the matching closing tag after the
        // message, so it must not change in between.
        const bool red = m_lastSolverInfo != 1 && (mode == INE_PRINT_NORMAL || mode == INE_PRINT_SUMMARY);
        L += red ? "<font color=\"red\">" : "<b>";
        if (kind == 1) {
            L += "Inequality solver. Problem: " + num2str(problem);
            // A count of -1 means that the caller has no iterations to show, as in the summary of
            // ineSolver; status and iteration are dropped together with it.
            if (validIterations != -1) {
                L += ", Status: ";
                L += valid ? "<b><font color=\"green\">VALID ITERATION"
                           : "<b><font color=\"red\">NOT VALID ITERATION";
                L += "</font></b>";
                if (iteration >= 0) L += ", Iter: " + num2str(iteration);
                L += ", Valid Iter: " + num2str(validIterations);
            }
            L += info + ", Tolerance: " + tol + ", TIME: " + t;
        } else if (kind == 2) {
            L += "Inequality solver. Status: <font color=\"orange\">CHANGE DETECTED</font>, TIME: " + t;
        } else {
            L += "Inequality solver. Status: unknown, TIME: " + t;
        }
        L += red ? "</font>" : "</b>";
        L += "</td></tr>\n";

        bool first = true;
        for (const auto& entry : m_groups) {
            const INE_group& group = entry.second;
            // A result outside the known range stops the report: the table built so far is
            // discarded and only the error text is written.
            if (group.result < INE_UNSET || group.result > INE_IN_NEWTON || group.result == 0) {
                const std::string text = ineText::invalidResults(group.result);
                msg(text, level);
                html(text, level, false);
                return false;
            }
            // A method is named only when it differs from the usual one of the group type,
            // DIRECT_CHANGE_RESIDUE for saturated groups and CHANGE_RESIDUE for the others.
            const int defaultMethod = group.type == kSaturated ? DIRECT_CHANGE_RESIDUE : CHANGE_RESIDUE;
            std::string line = "Group: '";
            std::string lineEnd = "', Type: ";
            lineEnd += group.type == kSaturated ? " 'saturated', " : " 'dominating', ";
            if (group.method != defaultMethod)
                lineEnd += "Method: '" + getMethodString(group.method) + "', ";
            // Positions are stored from 0 and shown from 1, so current 0 prints "#1". With the NCP
            // method one residue stands for the whole group, and that residue is printed in place
            // of an active inequality.
            if (group.method != NCP_RESIDUE) lineEnd += "Active: #" + num2str(group.current + 1);
            if (group.frozen) lineEnd += " (frozen)";
            if (group.method == NCP_RESIDUE) lineEnd += ", NCP. Res: " + num2str(group.ncpResidue);
            lineEnd += ineText::resultMessage(group.result, m_lastSolverInfo == 1);

            if (first) {
                L += "<tr>";
                for (const char* column : kColumnTitles) L += std::string("<th><b>") + column + "</b></th>";
                L += "</tr>\n";
            }
            P += line + group.name + lineEnd + "\n";
            L += "<tr><td colspan=\"10\"><b>" + line + escapeHtmlText(group.name) + lineEnd +
                 "</b></td></tr>\n";
            // The text table puts its column titles below the line of the first group, whereas the
            // HTML table has them above it; later groups repeat neither.
            if (first) {
                std::string titles;
                for (int k = 0; k < kFieldCount; ++k) {
                    tabString(titles, kColumns[k]);
                    titles += kColumnTitles[k];
                }
                P += titles + "\n";
            }
            first = false;

            for (std::size_t i = 0; i < group.inequalities.size(); ++i) {
                const INTEG_inequality& inequality = group.inequalities[i];
                const bool enforced = static_cast<int>(i) == group.current;
                const std::string number = "#" + num2str(static_cast<int>(i) + 1);
                // The mark is left out for the NCP method, which enforces no single inequality,
                // although the sign column still shows the current one as an equality.
                const std::string selected = enforced && group.method != NCP_RESIDUE ? "**" : "--";
                // Being deactivated goes before the satisfied flag, because the test marks a
                // deactivated inequality as satisfied and "OK" would hide that it was not
                // compared.
                const std::string status =
                    !inequality.active ? "Deactivated" : inequality.satisfied ? "OK" : "NOK";
                const std::string value = num2str(inequality.value);
                const std::string limit = num2str(inequality.limit);
                const std::string deviation = num2str(inequality.deviation);

                const std::string fields[] = {number,
                                              selected,
                                              group.name,
                                              status,
                                              inequality.name,
                                              typeCell(inequality.type),
                                              value,
                                              signCell(inequality.sign, enforced, false),
                                              limit,
                                              deviation};
                std::string row;
                for (int k = 0; k < kFieldCount; ++k) {
                    tabString(row, kColumns[k]);
                    row += fields[k];
                }
                P += row + "\n";

                const std::string statusCell =
                    !inequality.active ? "<td>Deactivated</td>"
                    : inequality.satisfied ? "<td><b><font color=\"green\">OK</font></b></td>"
                                           : "<td><b><font color=\"red\">NOK</font></b></td>";
                // Rows alternate by position within the group, starting with white. Names are
                // escaped because they are free text.
                L += std::string("<tr bgcolor=\"") + (i % 2 == 0 ? "white" : "lightgrey") + "\">" +
                     "<td>" + number + "</td><td>" + selected + "</td><td>" +
                     escapeHtmlText(group.name) + "</td>" + statusCell + "<td>" +
                     escapeHtmlText(inequality.name) + "</td><td>" + typeCell(inequality.type) +
                     "</td><td>" + value + "</td><td>" + signCell(inequality.sign, enforced, true) +
                     "</td><td>" + limit + "</td><td>" + deviation + "</td></tr>\n";
            }
        }
        P += "\n";
        L += "</table><br>\n";
        msg(P, level);
        html(L, level, false);
        return true;
    } catch (...) {
        msg(ineText::printResultsName(), 0);
        return false;
    }
}

// --- statistics and the global result -------------------------------------------------------------

bool INTEG_inequalities::printStatistics(std::string& text, bool& tablePrinted,
                                         std::string& logTable)
{
    try {
        // The statistics concern the whole run, so they must not go to the page of the last
        // problem.
        topClass()->pointLogFlag = false;
        const std::string title = ineText::statisticsTitle();
        const int ok = m_countProblemsOk;
        const int nok = m_countProblemsNok;
        // The check counters are raised by getNextEqualityAsMain, once per call: the first when
        // the group had no violation, the second when it had one.
        const int checksOk = m_countNoChange;
        const int checksNok = m_countViolated;
        const int calls = m_countGroupResidueCalls;
        // Replaces what the caller had in the text, while the HTML is appended to a table already
        // opened. With 3 solved and 1 failed problem the first line reads "Inequality problems: 4
        // (3 OK, 1 NOK)".
        text = "\n" + ruleFor(title) + "\n" + title + "\n" + ruleFor(title) + "\n" +
               "Inequality problems: " + num2str(ok + nok) + " (" + num2str(ok) + " OK, " +
               num2str(nok) + " NOK)\n" + "    Internal checks: " + num2str(checksOk + checksNok) +
               " (" + num2str(checksOk) + " OK, " + num2str(checksNok) + " NOK)\n" +
               "Calls to solveGroup: " + num2str(calls) + "\n" + "\n";
        // Tells printGlobalResults that the table is still open, so that it adds its row there.
        tablePrinted = true;
        logTable += "<tr><th colspan=\"4\"><font color=\"blue\">" + title + "</font></th></tr>\n";
        logTable += "<tr><td><b>Total problems OK:</b></td><td>";
        // Colour is used only for a count of at least 1, so a zero does not stand out as a success
        // or a failure.
        logTable += ok >= 1 ? "<b><font color=\"green\">" + num2str(ok) + "</font></b>" : num2str(ok);
        logTable += "</td><td><b>Total problems NOK:</b></td><td>";
        logTable += nok >= 1 ? "<b><font color=\"red\">" + num2str(nok) + "</font></b></td>\n"
                             : num2str(nok) + "</td>\n";
        logTable += "</tr><tr><td>Total internal checks OK:</td><td>" + num2str(checksOk) +
                    "</td><td>Total internal checks NOK:</td><td>" + num2str(checksNok) +
                    "</td>\n</tr><tr><td colspan=\"3\">Times called to solveGroup:</td><td>" +
                    num2str(calls) + "</td>\n</tr>";
        return true;
    } catch (...) {
        return false;
    }
}

bool INTEG_inequalities::printGlobalResults(std::string& text, bool& tablePrinted,
                                            std::string& logTable, std::string& status)
{
    try {
        const int ok = m_countProblemsOk;
        const int nok = m_countProblemsNok;
        const std::string global = ineText::globalResult(nok, ok + nok);
        // Sends the statistics and the global result in one message; printStatistics only prepared
        // its text.
        msg(text + "\n" + global + "\n\n", 1);
        // With the statistics before it, the result is a row across their four columns. Otherwise
        // a table of its own is started, and the same closing tags below serve both cases.
        logTable += tablePrinted ? "<tr><th colspan=\"4\">"
                                 : "\n\n<br><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                                   "summary=\"Global inequality result\">\n<tr><th>";
        logTable += nok != 0 ? "<b><font color=\"red\">" + global + "</font></b>\n"
                             : "<b><font color=\"green\">" + global + " </font></b>\n";
        logTable += "</th></tr></table><br>";
        // One failed problem is enough for a global NOK; with no problem counted as failed the
        // status is "OK", even if none was solved.
        status = nok != 0 ? "NOK" : "OK";
        html(logTable, 1, false);
        return true;
    } catch (...) {
        return false;
    }
}
