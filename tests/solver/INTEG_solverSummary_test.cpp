// The end-of-experiment summary: the banner and the text summary on the screen, and the pages of
// the log folder (structure, tables, errors, performance), checked as well-formed HTML by a tag
// checker on Python's html.parser and by xmllint.
#include <gtest/gtest.h>

#include <dirent.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/TKI_error_handler.h"
#include "core/TKI_files.h"
#include "core/TKI_timing.h"
#include "MVC/MVC_view.h"
#include "solver/INTEG_calculationList.h"
#include "solver/INTEG_solver.h"
#include "solver_fixture.h"
#include "test_support.h"

using testsupport::runCommand;
using testsupport::shellQuote;
using testsupport::SolverModel;

namespace {

// The logging solver with a list of the pages it wrote.
struct SummaryRun : testsupport::LoggedSolverModel {
    std::string page(const std::string& name) const { return logPage(name); }
    // Every page of the "log" folder.
    std::vector<std::string> logPages() const
    {
        // The order is that of readdir, which is not sorted, so callers may count or visit the
        // pages but not rely on their positions. Without a log folder opendir fails and the list
        // is empty.
        std::vector<std::string> pages;
        const std::string folder = dir.path() + "/log";
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* entry = readdir(d)) {
                const std::string name = entry->d_name;
                // The size test comes first because size() - 5 would wrap around for a shorter
                // name. It also skips a file called just ".html".
                if (name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0)
                    pages.push_back(folder + "/" + name);
            }
            closedir(d);
        }
        return pages;
    }
};

// Uses currentStamp for both calls, so case, calculation and point labels set on the solver
// beforehand go with the recorded calculation into the tree and the table.
void steady(INTEG_solver& solver, bool converged = true)
{
    solver.printSteadyHeader(solver.currentStamp, false);
    solver.printSteadyFooter(solver.currentStamp, converged, "", false);
}

// The text between `from` and the next `to` (both included); "" when missing.
std::string between(const std::string& text, const std::string& from, const std::string& to)
{
    const std::size_t start = text.find(from);
    if (start == std::string::npos) return std::string();
    // The search for `to` starts behind `from`, so an end mark that also occurs within `from` is
    // not taken. With "a<b>c</b>", "<b>" and "</b>" the start is 1 and the end 5, and 5 + 4 - 1 =
    // 8 characters come back: "<b>c</b>".
    const std::size_t end = text.find(to, start + from.size());
    if (end == std::string::npos) return std::string();
    return text.substr(start, end + to.size() - start);
}

// Where two long texts part, with a little of each from there.
std::string firstDifference(const std::string& expected, const std::string& actual)
{
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    // Shows up to 80 bytes of common text before the difference: a difference at byte 200 gives
    // bytes 120 to 319. `at` does not pass the end of the shorter text, so both substr calls stay
    // in range even when one text is the beginning of the other.
    const std::size_t from = at > 80 ? at - 80 : 0;
    return "they part at byte " + std::to_string(at) + "\nexpected: ..." +
           expected.substr(from, 200) + "\nactual:   ..." + actual.substr(from, 200);
}

// The fixed start of the screen summary; the cases below list just what follows it.
const char* const kBanner =
    "\n- END OF EXPERIMENT -\n\n*********************\nSimulation statistics\n"
    "*********************\n";

// Makes a solved calculation without running one. `number` is what the tree groups by, and the
// measures keep their defaults, which the table shows as 0. Stamps made this way do not touch the
// statistics, so tests that use them set those by hand.
INTEG_calculation_stamp stampOf(const char* kind, const char* name, int number, int debugLevel)
{
    INTEG_calculation_stamp stamp;
    stamp.kind = kind;
    stamp.identifier = name;
    stamp.number = number;
    stamp.debugLevel = debugLevel;
    stamp.solved = true;
    stamp.result.m_status = STEADY_OK;
    return stamp;
}

}  // namespace

TEST(EndOfExperimentSummary, TextSummaryOnTheScreen)
{
    struct Case {
        const char* what;
        INTEG_statistics counts;
        // The position in the list also gives the code, 300 for the first and 301 for the second,
        // so reports of different entries are not merged into one record.
        std::vector<int> severities;  // one error record each; the first is reported 3 times
        const char* text;
    };
    // Steady calls come to 2 + 1 = 3: the silent one is among the 2 solved and is shown in
    // brackets, not added. The transient line does the same on its failed side.
    INTEG_statistics mixed;
    mixed.steadySolved = 2;
    mixed.steadySolvedSilent = 1;
    mixed.steadyFailed = 1;
    mixed.transientFailed = 1;
    mixed.transientFailedSilent = 1;
    mixed.externalSolved = 4;
    INTEG_statistics inequalities;
    inequalities.inequalitySolved = 2;
    inequalities.inequalitySolvedSilent = 1;
    // Steady-internal calls have no line of their own: they show up inside the brackets of the
    // inequality problems.
    inequalities.internalSolved = 3;
    INTEG_statistics inequalitiesFailed;
    inequalitiesFailed.inequalityFailed = 1;
    inequalitiesFailed.internalFailed = 2;
    // Internal calls alone do not count as a registered calculation. The summary then ends at that
    // message, and the error reported in this case is not mentioned on the screen.
    INTEG_statistics internalOnly;
    internalOnly.internalSolved = 5;
    // The errors line counts occurrences, not records. Severities 8, 99, 1, 9 with the first given
    // three times make Errors: 3 and one each of the others; 0 three times and 7 once make
    // Warnings: 4. Classes without an entry are left out.
    const Case cases[] = {
        {"nothing registered", {}, {}, "No calculation registered\n\n"},
        {"only internal calculations", internalOnly, {8}, "No calculation registered\n\n"},
        {"steady, external and transient calls", mixed, {},
         "Steady calls          3 (2 OK (1 in-silent), 1 NOK)\n"
         "External steady calls 4 (4 OK, 0 NOK)\n"
         "Transient calls       1 (0 OK, 1 NOK (1 in-silent))\n\n"},
        {"inequality problems", inequalities, {},
         "Inequality problems   2 (2 OK (1 in-silent, 3 steady-internal calls), 0 NOK)\n\n"},
        {"failed inequality problems", inequalitiesFailed, {},
         "Inequality problems   1 (0 OK, 1 NOK (2 steady-internal calls))\n\n"},
        {"errors of every class", mixed, {8, 99, 1, 9},
         "Steady calls          3 (2 OK (1 in-silent), 1 NOK)\n"
         "External steady calls 4 (4 OK, 0 NOK)\n"
         "Transient calls       1 (0 OK, 1 NOK (1 in-silent))\n"
         "\nErrors summary:  Fatal: 1 Killpoint: 1 Errors: 3 Warnings: 1\n"
         "(see log file for more info)\n\n"},
        {"only warnings", mixed, {0, 7},
         "Steady calls          3 (2 OK (1 in-silent), 1 NOK)\n"
         "External steady calls 4 (4 OK, 0 NOK)\n"
         "Transient calls       1 (0 OK, 1 NOK (1 in-silent))\n"
         "\nErrors summary:  Warnings: 4\n(see log file for more info)\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SolverModel model;
        INTEG_solver& solver = *model.getSolver();
        solver.statistics = c.counts;
        for (std::size_t i = 0; i < c.severities.size(); ++i) {
            const int repeats = i == 0 ? 3 : 1;
            for (int r = 0; r < repeats; ++r)
                solver.setValidityResult(c.severities[i], 300 + static_cast<int>(i), 1, 98, "id",
                                         "message");
        }
        // Level 3 and an open page flag are what the summary has to put back: it ends with the
        // flag off and the level at 1.
        model.m_debugLevel = 3;
        model.pointLogFlag = true;
        // Emptied after the reports, so that nothing they may have shown is compared with the
        // summary.
        capturedScreen().clear();
        solver.printEndOfExperimentSummary();
        EXPECT_EQ(capturedScreen(), std::string(kBanner) + c.text);
        EXPECT_FALSE(model.pointLogFlag);
        EXPECT_EQ(model.m_debugLevel, 1);
    }
}

TEST(EndOfExperimentSummary, SilentModeShowsAndWritesNothing)
{
    SummaryRun run;
    // A calculation is made before silent mode starts, so there is something to show and the
    // silence is not due to an empty list.
    steady(run.solver);
    run.model.setSilentMode(true);
    run.model.m_debugLevel = 2;
    capturedScreen().clear();
    run.solver.printEndOfExperimentSummary();
    EXPECT_EQ(capturedScreen(), "");
    EXPECT_EQ(run.page("summary_tree.log.html"), "");
    EXPECT_EQ(run.page("performance.log.html"), "");
    // The level goes back to 1 in silent mode too, although nothing was written.
    EXPECT_EQ(run.model.m_debugLevel, 1);
}

TEST(EndOfExperimentSummary, WellFormedPagesWithErrorsBySeverityAndLabelsAsText)
{
    SummaryRun run;
    INTEG_solver& solver = run.solver;
    // The labels hold characters with a meaning in HTML: a script element here, an ampersand in
    // the calculation name and quotes in the point name. They pass through the real header and
    // footer, so the calculation pages are tested with them as well as the summary pages.
    solver.caseName = "Case <script>alert(1)</script>";
    solver.caseNameGiven = true;
    solver.calcName = "Cruise & climb";
    solver.calcNameGiven = true;
    solver.calcCounter = 0;
    steady(solver);
    steady(solver, false);
    // A new counter value starts a new calculation group in the tree, so "Descent" does not join
    // the two runs before it.
    solver.calcCounter = 1;
    solver.calcName = "Descent";
    solver.pointName = "P\"1\"";
    solver.pointNameGiven = true;
    steady(solver);
    INTEG_calculation_stamp external;
    solver.printSteadyHeader(external, true);
    solver.printSteadyFooter(external, true, "", true);

    // Severities 8, 99, 1, 9 and another 8, in this order; the first reported three times.
    struct Report {
        int severity, code;
        const char* id;
        const char* message;
    };
    // The three reports with code 301 and id "a" become one record with count 3. The record keeps
    // the first message, so "again" must not appear in the row expected below.
    const Report reports[] = {{8, 301, "a", "first <error>"}, {8, 301, "a", "again"},
                              {8, 301, "a", "again"},         {99, 302, "b", "fatal"},
                              {1, 303, "c", "warning"},        {9, 304, "d", "kill point"},
                              {8, 305, "e", "second error"}};
    for (const Report& r : reports) {
        run.model.TIME = 0.5;
        solver.setValidityResult(r.severity, r.code, 1, 98, r.id, r.message);
    }
    // Two real-time samples for the chart of the performance page.
    solver.chartsAvailable = true;
    clockTimerClear();
    for (int i = 0; i < 2; ++i) {
        int slot = -1;
        clockTimerStart(slot, 1.0);
        clockTimerStop(slot);
    }
    globalElapsedSeconds();
    solver.printEndOfExperimentSummary();
    // The error handler is closed before the pages are read back and given to the outside
    // checkers.
    run.model.manager()->errors_close();

    const std::vector<std::string> pages = run.logPages();
    for (const char* name : {"summary_tree", "summary_table", "errors", "performance"}) {
        EXPECT_NE(run.page(std::string(name) + ".log.html"), "") << name;
    }
    ASSERT_GE(pages.size(), 7u);  // with the pages of steady-1 ... external-steady-1
    // The paths are quoted because they pass through a shell. Both checkers get the same list, so
    // every page of the folder is looked at by each.
    std::string arguments;
    for (const std::string& page : pages) arguments += " " + shellQuote(page);
    const auto tags = runCommand(std::string(testsupport::debianPython()) + " " +
                                 shellQuote(std::string(TEST_DATA_DIR) + "/check_html_tags.py") +
                                 arguments + " 2>&1");
    // The exit code alone would not tell whether the checker really went through the pages, so its
    // closing word is compared too.
    EXPECT_EQ(tags.exitCode, 0) << tags.output;
    EXPECT_EQ(tags.output, "balanced\n");
    // xmllint's HTML 4 parser knows no canvas element (the chart of the performance page): that
    // is the one complaint allowed.
    const auto lint = runCommand("xmllint --html --noout" + arguments + " 2>&1");
    // The exit code is 0 even though one complaint is expected, so it cannot stand for a clean
    // result; the messages have to be read line by line.
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    std::istringstream lines(lint.output);
    std::string line;
    int canvasComplaints = 0;
    while (std::getline(lines, line)) {
        // xmllint also prints the offending source line and a marker under it; just the lines with
        // the message itself are judged.
        if (line.find("HTML parser error") == std::string::npos) continue;
        if (line.find("Tag canvas invalid") != std::string::npos)
            ++canvasComplaints;
        else
            ADD_FAILURE() << line;
    }
    // The count must be exactly one: none would mean that the performance page came out without
    // its chart.
    EXPECT_EQ(canvasComplaints, 1) << lint.output;

    // Errors, most severe first, equal severities in list order, each with its colour.
    const std::string errors = run.page("errors.log.html");
    // The order is 99, 9, 8, 8, 1, with 301 before 305 because it was reported first. The
    // background alternates by row and has nothing to do with the severity. Red marks 99 and 9,
    // orange marks 8, and the warning has no class. Class and family numbers are shown with two
    // digits, so 1 becomes 01.
    const std::string rows =
        "<tr bgcolor=\"white\">\n<td nowrap=\"nowrap\" class=\"warning-red-content\">"
        "99:302:01:98 </td><td nowrap=\"nowrap\">1</td><td nowrap=\"nowrap\">0.5</td>"
        "<td>fatal</td></tr>\n"
        "<tr bgcolor=\"lightgrey\">\n<td nowrap=\"nowrap\" class=\"warning-red-content\">"
        "9:304:01:98 </td><td nowrap=\"nowrap\">1</td><td nowrap=\"nowrap\">0.5</td>"
        "<td>kill point</td></tr>\n"
        "<tr bgcolor=\"white\">\n<td nowrap=\"nowrap\" class=\"warning-orange-content\">"
        "8:301:01:98 </td><td nowrap=\"nowrap\">3</td><td nowrap=\"nowrap\">0.5</td>"
        "<td>first &lt;error&gt;</td></tr>\n"
        "<tr bgcolor=\"lightgrey\">\n<td nowrap=\"nowrap\" class=\"warning-orange-content\">"
        "8:305:01:98 </td><td nowrap=\"nowrap\">1</td><td nowrap=\"nowrap\">0.5</td>"
        "<td>second error</td></tr>\n"
        "<tr bgcolor=\"white\">\n<td nowrap=\"nowrap\">1:303:01:98 </td>"
        "<td nowrap=\"nowrap\">1</td><td nowrap=\"nowrap\">0.5</td><td>warning</td></tr>\n"
        "</table>\n";
    EXPECT_NE(errors.find(rows), std::string::npos) << errors;
    EXPECT_NE(errors.find("<p>NOTE: The error message and TIME correspond to the first error "
                          "occurrence.</p>\n"),
              std::string::npos);

    // Labels from input show as text, on every page and in every attribute.
    for (const std::string& page : pages) {
        const std::string html = testsupport::readFile(page);
        EXPECT_EQ(html.find("<script>alert"), std::string::npos) << page;
        EXPECT_EQ(html.find("<error>"), std::string::npos) << page;
    }
    const std::string tree = run.page("summary_tree.log.html");
    EXPECT_NE(tree.find("Case &lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos) << tree;
    EXPECT_NE(tree.find("Cruise &amp; climb"), std::string::npos);
    EXPECT_NE(run.page("performance.log.html").find("<canvas id=\"canvas_rt_deadline\">"),
              std::string::npos);
    // Errors: 4 adds the three reports of code 301 to the one of 305, while the page shows them as
    // two rows.
    const std::string screenEnd =
        "\nErrors summary:  Fatal: 1 Killpoint: 1 Errors: 4 Warnings: 1\n"
        "(see log file for more info)\n\n";
    const std::string screen = capturedScreen();
    // Stops the test if the screen text is too short, since the subtraction in the next line would
    // wrap around.
    ASSERT_GT(screen.size(), screenEnd.size());
    EXPECT_EQ(screen.substr(screen.size() - screenEnd.size()), screenEnd);
}

TEST(EndOfExperimentSummary, TheStructureTree)
{
    SummaryRun run;
    INTEG_solver& solver = run.solver;
    // The labels change between the runs to build three shapes: a case with two calculations, a
    // second calculation with a point name, and a calculation without a case.
    solver.caseName = "C1";
    solver.calcName = "K1";
    solver.calcDescription = "design";
    solver.calcParameters = "M=0.8";
    solver.calcCounter = 0;
    steady(solver);
    steady(solver, false);
    solver.calcCounter = 1;
    solver.calcName = "K2";
    // calcParameters still holds "M=0.8", yet K2 is expected without brackets: the parameters are
    // shown along with a description and not alone.
    solver.calcDescription = "";
    solver.pointName = "P1";
    steady(solver);
    // An empty case name ends the list of C1, and K3 then stands at the top level of the tree.
    solver.caseName = "";
    solver.calcCounter = 2;
    solver.calcName = "K3";
    solver.pointName = "";
    run.model.m_debugLevel = 0;  // a calculation without its own page
    steady(solver);
    run.model.m_debugLevel = 1;
    // Recorded at DEBUG_LEVEL 0 it would not be listed: recorded by hand.
    solver.calculations.push_back(solver.currentStamp);
    solver.printEndOfExperimentSummary();

    const std::string link = "<a rel=\"external\" data-ajax='false' href=\"";
    // Group ends matter as much as the entries: K1 and K2 close inside C1, C1 closes before K3
    // begins, and K3's own list ends with less indentation. steady-4 has no link because it ran at
    // level 0 and has no page.
    const std::string expected =
        "<h2>SIMULATION STRUCTURE</h2>\n<ul>\n"
        "\n<li>\nC1\n  <ul>\n\n"
        "\n<li>\nK1 (design, case-defined parameters: M=0.8)\n  <ul>\n\n"
        "<li>" + link + "simulation_steady-1.log.html\">steady-1</a>  <var  "
        "class=\"warning-green\"> (STEADY_OK)</var></li>\n"
        "<li>" + link + "simulation_steady-2.log.html\">steady-2</a>  <var  "
        "class=\"warning-red\"> (STEADY_NOK)</var></li>\n"
        "\n  </ul>\n\n\n</li>\n\n"
        "\n<li>\nK2\n  <ul>\n\n"
        "<li>" + link + "simulation_steady-3.log.html\">steady-3</a> P1 <var  "
        "class=\"warning-green\"> (STEADY_OK)</var></li>\n"
        "\n  </ul>\n\n\n</li>\n\n"
        "\n  </ul>\n\n\n</li>\n\n"
        "\n<li>\nK3\n  <ul>\n\n"
        "<li>steady-4  <var  class=\"warning-green\"> (STEADY_OK)</var></li>\n"
        "\n</ul>\n\n\n</li>\n\n"
        "\n</ul>\n<br/>\n";
    EXPECT_EQ(between(run.page("summary_tree.log.html"), "<h2>SIMULATION STRUCTURE</h2>",
                      "<br/>\n"),
              expected);
}

TEST(EndOfExperimentSummary, TheResultsTable)
{
    SummaryRun run;
    INTEG_solver& solver = run.solver;
    // The stamps below go straight into the list, past the footer that would count them, so the
    // statistics get their one steady call by hand.
    solver.statistics.steadySolved = 1;
    // These two flags bring in the CASE and CALC-POINT columns; stamps without such a label fill
    // the cell with a non-breaking space.
    solver.caseNameGiven = true;
    solver.pointNameGiven = true;
    // Debug level 0 is shown as SILENT_MODE. The two measures set to -1 come out as NA, while the
    // 3 and 7 are printed as numbers.
    INTEG_calculation_stamp first = stampOf("steady", "steady-1", 0, 0);
    first.caseName = "C<1>";
    first.largestError = -1.0;
    first.validIterations = -1;
    first.jacobians = 3;
    first.residues = 7;
    first.runTime = 0.25;
    // Solved but with severity 8: the status text stays STEADY_OK and the cell turns orange. The
    // negative debug level makes the name a link to an anchor on the page and still reads
    // SILENT_MODE.
    INTEG_calculation_stamp orange = stampOf("steady", "steady-2", 0, -1);
    orange.result.m_severity = 8;
    orange.pointName = "P";
    // The red cell comes with the failed status. At the positive level 2 the name is plain text
    // and the level itself is printed.
    INTEG_calculation_stamp failed = stampOf("steady", "steady-3", 1, 2);
    failed.solved = false;
    failed.result.m_status = STEADY_NOK;
    // Six stamps give four rows. The repeated one is dropped, and an internal calculation is
    // listed at level -1 but not at level 2. The row colours alternate over the rows shown, so a
    // dropped stamp does not disturb them.
    solver.calculations = {
        first,
        first,  // the same kind and name again: left out
        orange,
        stampOf("steady-internal", "internal-steady-1", 1, 2),  // left out
        stampOf("steady-internal", "internal-steady-2", 1, -1),  // shown
        failed,
    };
    solver.printEndOfExperimentSummary();
    // Starts at "<thead" without its closing bracket, so the attributes and the column titles are
    // compared along with the rows.
    const std::string table = between(run.page("summary_table.log.html"), "<thead",
                                      "</tbody>\n");
    const std::string cell = "<td nowrap=\"nowrap\">";
    const std::string anchor = "<a rel=\"external\" data-ajax='false' href=\"#";
    const std::string expected =
        "<thead class=\"ui-mini\"><th data-priority=\"1\">CASE</th>"
        "<th data-priority=\"5\">CALC-POINT</th><th>ID</th><th>STATUS</th><th>RUV-CODE</th>"
        "<th data-priority=\"6\">MAX-ERROR</th><th data-priority=\"7\">RUNTIME(s)</th>"
        "<th data-priority=\"8\">VALID-ITER</th><th data-priority=\"9\">JACOBIANS</th>"
        "<th data-priority=\"10\">RESIDUES</th><th data-priority=\"11\">DEBUG-LEVEL</th>"
        "</thead>\n<tbody class=\"ui-mini\">\n"
        "<tr bgcolor=\"white\">" + cell + "C&lt;1&gt;</td>" + cell + "&nbsp;</td>" + cell +
        "steady-1</td><td nowrap=\"nowrap\" class=\"warning-green-content\">STEADY_OK</td>" +
        cell + "0</td>" + cell + "NA</td>" + cell + "0.25</td>" + cell +
        "NA</td>" + cell + "3</td>" + cell + "7</td>" + cell + "SILENT_MODE</td></tr>\n"
        "<tr bgcolor=\"lightgrey\">" + cell + "&nbsp;</td>" + cell + "P</td>" + cell + anchor +
        "steady-2\">steady-2</a></td><td nowrap=\"nowrap\" class=\"warning-orange-content\">"
        "STEADY_OK</td>" + cell + "8:000:00:0</td>" + cell + "0</td>" + cell + "0</td>" +
        cell + "0</td>" + cell + "0</td>" + cell + "0</td>" + cell + "SILENT_MODE</td></tr>\n"
        "<tr bgcolor=\"white\">" + cell + "&nbsp;</td>" + cell + "&nbsp;</td>" + cell + anchor +
        "internal-steady-2\">internal-steady-2</a></td>"
        "<td nowrap=\"nowrap\" class=\"warning-green-content\">STEADY_OK</td>" + cell +
        "0</td>" + cell + "0</td>" + cell + "0</td>" + cell + "0</td>" + cell +
        "0</td>" + cell + "0</td>" + cell + "SILENT_MODE</td></tr>\n"
        "<tr bgcolor=\"lightgrey\">" + cell + "&nbsp;</td>" + cell + "&nbsp;</td>" + cell +
        "steady-3</td><td nowrap=\"nowrap\" class=\"warning-red-content\">STEADY_NOK</td>" +
        cell + "0</td>" + cell + "0</td>" + cell + "0</td>" + cell + "0</td>" +
        cell + "0</td>" + cell + "0</td>" + cell + "2</td></tr>\n"
        "</tbody>\n";
    EXPECT_EQ(table, expected);
    const std::string page = run.page("summary_table.log.html");
    // The statistics come first, then the colour legend of the results.
    EXPECT_LT(page.find("<h2>SIMULATION STATISTICS</h2>"), page.find("<h2>SIMULATION RESULTS"));
    // The columns are total, solved and failed; the number in brackets is the silent share, here
    // 0.
    EXPECT_NE(page.find("<tr><td nowrap=\"nowrap\">Steady calls</td><td nowrap=\"nowrap\">1</td>"
                        "<td nowrap=\"nowrap\">1 (0)</td><td nowrap=\"nowrap\">0 (0)</td></tr>\n"),
              std::string::npos);
    EXPECT_NE(page.find("<p class=\"ui-mini\">Colors</p>"), std::string::npos);
}

TEST(EndOfExperimentSummary, PagesWithoutCalculationsOrErrorsAndInDeckMode)
{
    SummaryRun run;
    run.solver.printEndOfExperimentSummary();
    const char* const none = "<p>No calculation registered</p>\n<br/>\n";
    EXPECT_NE(run.page("summary_tree.log.html").find(std::string("<h2>SIMULATION STRUCTURE</h2>\n") +
                                                     none),
              std::string::npos);
    const std::string table = run.page("summary_table.log.html");
    // The message stands twice on the table page, once for the statistics and once for the
    // results.
    EXPECT_NE(table.find(std::string("<h2>SIMULATION STATISTICS</h2>\n") + none +
                         "<h2>SIMULATION RESULTS</h2>\n" + none),
              std::string::npos)
        << table;
    EXPECT_NE(run.page("errors.log.html")
                  .find("<h2>SIMULATION ERRORS AND WARNINGS</h2>\n<p>No error produced with "
                        "current configuration</p>\n<br/>\n"),
              std::string::npos);

    // Deck mode: no colour legends.
    SummaryRun deck;
    deck.model.deck = true;
    steady(deck.solver);
    deck.solver.setValidityResult(8, 301, 1, 98, "a", "error");
    deck.solver.printEndOfExperimentSummary();
    EXPECT_EQ(deck.page("summary_table.log.html").find("Colors"), std::string::npos);
    EXPECT_EQ(deck.page("errors.log.html").find("Colors"), std::string::npos);
    // The error itself must still be listed; otherwise a page without content would pass the check
    // on the legend.
    EXPECT_NE(deck.page("errors.log.html").find("8:301:01:98"), std::string::npos);
}

TEST(SimulationSummaryPage, HeadNavigationAndFooter)
{
    SummaryRun run;
    // Kind 2 is the errors page. The body is placed as it is between the navigation bar and the
    // footer, so the caller has to hand over finished HTML.
    run.solver.printSimulationSummary(2, "<p>body</p>\n");
    const std::string page = run.page("errors.log.html");
    const std::string head =
        "<!DOCTYPE html>\n<html>\n<head>\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" />\n"
        "<meta http-equiv=\"cache-control\" content=\"max-age=0\" />\n"
        "<meta http-equiv=\"cache-control\" content=\"no-cache\" />\n"
        "<meta http-equiv=\"expires\" content=\"0\" />\n"
        "<meta http-equiv=\"expires\" content=\"Tue, 01 Jan 1980 1:00:00 GMT\" />\n"
        "<meta http-equiv=\"pragma\" content=\"no-cache\" />\n"
        "<title>Simulation Errors</title>\n"
        "<link href=\"./css/mlog.css\" rel=\"stylesheet\">\n"
        "<link href=\"./css/jquery.mobile-1.4.1.min.css\" rel=\"stylesheet\">\n"
        "<script src=\"./css/jquery-1.10.2.min.js\"></script>\n"
        "<script src=\"./css/jquery.mobile-1.4.1.min.js\"></script>\n"
        "<script src=\"./css/Chart.bundle.js\"></script>\n"
        "</head>\n<body>\n<div data-role=\"page\">\n<div data-role=\"main\" class=\"ui-content\">\n"
        "<div class=\"qindex\">\n"
        "<a class=\"qindex\" rel=\"external\" data-ajax='false' href=\"../simulation.log.html\">"
        "Simulation Log</a> |\n"
        "<a class=\"qindex\" rel=\"external\" data-ajax='false' href=\"summary_tree.log.html\">"
        "Summary</a> |\n"
        "<a class=\"qindexHL\" rel=\"external\" data-ajax='false' href=\"errors.log.html\">"
        "Errors</a> |\n"
        "<a class=\"qindex\" rel=\"external\" data-ajax='false' href=\"performance.log.html\">"
        "Performance</a>\n</div>\n<p>body</p>\n"
        "<p><font size=\"2\">(Document generated automatically with ";
    // The comparison ends at "automatically with" because the text after it is not fixed by this
    // test; the closing tags are checked from the other end of the page.
    EXPECT_EQ(page.substr(0, head.size()), head);
    const std::string end = ")</font></p>\n</div>\n</div>\n</body>\n</html>\n";
    ASSERT_GT(page.size(), end.size());
    EXPECT_EQ(page.substr(page.size() - end.size()), end);

    // The summary pages have the second bar, with their own view highlighted.
    run.solver.printSimulationSummary(1, "");
    EXPECT_NE(run.page("summary_table.log.html")
                  .find("<title>Simulation Summary</title>"),
              std::string::npos);
    // The table is a view of the summary: the upper bar highlights Summary, which links to the
    // tree, and the lower bar highlights Table View.
    EXPECT_NE(run.page("summary_table.log.html")
                  .find("<a class=\"qindexHL\" rel=\"external\" data-ajax='false' "
                        "href=\"summary_tree.log.html\">Summary</a> |\n"
                        "<a class=\"qindex\" rel=\"external\" data-ajax='false' "
                        "href=\"errors.log.html\">Errors</a> |\n"
                        "<a class=\"qindex\" rel=\"external\" data-ajax='false' "
                        "href=\"performance.log.html\">Performance</a>\n</div>\n"
                        "<div class=\"qindex\">\n"
                        "<a class=\"qindexHL\" rel=\"external\" data-ajax='false' "
                        "href=\"summary_table.log.html\">Table View</a> |\n"
                        "<a class=\"qindex\" rel=\"external\" data-ajax='false' "
                        "href=\"summary_tree.log.html\">Tree View</a>\n</div>\n"),
              std::string::npos);

    // A kind without a page writes nothing.
    run.solver.printSimulationSummary(4, "x");
    // The two pages are errors and summary_table from the calls above; kind 4 added none.
    EXPECT_EQ(run.logPages().size(), 2u);
}

TEST(SimulationSummaryPage, AFolderOrPageThatCannotBeMade)
{
    // The destination is a file: no folder, no page, no message.
    SummaryRun run;
    testsupport::writeFile(run.dir.file("file"), "x");
    // With a plain file as the destination, the log folder below it cannot be created.
    run.model.manager()->errors_setDestinationPath(run.dir.file("file").c_str());
    // The message goes to the standard output and not to the captured screen of the model, so it
    // is caught with the test library's own capture.
    testing::internal::CaptureStdout();
    run.solver.printSimulationSummary(0, "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // The page's name is taken by a folder: the message on the standard output.
    run.model.manager()->errors_setDestinationPath(run.dir.path().c_str());
    // A folder with the page's name makes opening the file fail although the log folder itself
    // exists, which leads to the other failure path.
    ASSERT_TRUE(createDirectoryPath(run.dir.path() + "/log/errors.log.html"));
    testing::internal::CaptureStdout();
    run.solver.printSimulationSummary(2, "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: cannot open file " + run.dir.path() +
                  "/log/errors.log.html for writing results.\n");
}

namespace {

// A view that keeps the counters it is handed at the end of the experiment.
class CountersView : public MVC_view {
public:
    CountersView(MVC_model* model, const char* name)
        : MVC_view(model, name, nullptr, false, false, false)
    {
    }
    void update(double, INTEG_calculation_stamp*) override {}
    void storeCounters(const INTEG_statistics& counters) override
    {
        // One entry is added per call, so the length of the list tells how often the view was
        // given counters and the value tells which counters they were.
        stored.push_back(counters.steadySolved);
        // The summary has been written by then.
        summaryShown = capturedScreen().find("- END OF EXPERIMENT -") != std::string::npos;
    }
    std::vector<int> stored;
    bool summaryShown = false;
};

}  // namespace

TEST(EndOfExperimentSummary, TheEndOfTheExperimentThroughTheModelLayerAndTheModel)
{
    SummaryRun run;
    steady(run.solver);
    // Views attach themselves to the model and are destroyed with it.
    auto* first = new CountersView(&run.solver, "first");
    // Two views show that the counters go to every attached view and not just to the first.
    auto* second = new CountersView(&run.solver, "second");
    // The model layer's end of the experiment: the summary, then the counters to every view.
    MVC_modelDyn& layer = run.solver;
    // Without this a banner left from before could set summaryShown and hide a wrong order of
    // summary and counters.
    capturedScreen().clear();
    layer.printCounters();
    EXPECT_EQ(first->stored, std::vector<int>{1});
    EXPECT_EQ(second->stored, std::vector<int>{1});
    EXPECT_TRUE(first->summaryShown);
    EXPECT_NE(run.page("summary_tree.log.html"), "");

    // The model object's statement: the summary only.
    capturedScreen().clear();
    // Called on the model object instead of the layer, the same name writes the summary but passes
    // no counters on; the length of `stored` stays 1.
    run.model.printCounters();
    EXPECT_NE(capturedScreen().find("- END OF EXPERIMENT -"), std::string::npos);
    EXPECT_EQ(first->stored.size(), 1u);
}

TEST(EndOfExperimentSummary, PagesOfARunLongerThanTheCalculationsKeptInMemory)
{
    // Stamps over more than two blocks of the list: groups of 100 calculations in one case, a
    // stamp repeated across the first block boundary, and two internal calculations (one
    // hidden, one shown by its negative debug level).
    const int count = 2 * static_cast<int>(INTEG_calculationList::defaultBlockSize) + 500;
    SummaryRun run;
    INTEG_solver& solver = run.solver;
    solver.statistics.steadySolved = count;
    solver.caseNameGiven = true;
    solver.calcNameGiven = true;
    // This is the index of the first stamp in the second block. Its twin is the last stamp of the
    // first block, so leaving it out depends on remembering a name across the boundary.
    const int repeated = static_cast<int>(INTEG_calculationList::defaultBlockSize);
    const int hidden = 2000;
    const int shown = 2001;
    // A copy kept apart from the solver's list, so that the expected pages are not built through
    // the list under test.
    std::vector<INTEG_calculation_stamp> stamps;
    for (int k = 0; k < count; ++k) {
        const std::string name = "steady-" + std::to_string(k + 1);
        // Integer division makes the groups: calculations 0 to 99 get number 0 and name K0, and
        // calculation 250 gets number 2 and name K2.
        INTEG_calculation_stamp stamp = stampOf("steady", name.c_str(), k / 100, 0);
        // Takes over kind and name of the stamp before it. The residues are set anew below and may
        // differ, which does not matter: a repeat is recognised by kind and name.
        if (k == repeated) stamp = stamps.back();
        if (k == hidden) stamp = stampOf("steady-internal", "internal-steady-1", k / 100, 2);
        if (k == shown) stamp = stampOf("steady-internal", "internal-steady-2", k / 100, -1);
        stamp.caseName = "C1";
        stamp.calcName = "K" + std::to_string(k / 100);
        stamp.residues = k % 5;
        stamps.push_back(stamp);
        solver.calculations.push_back(stamp);
    }
    solver.printEndOfExperimentSummary();

    const std::string cell = "<td nowrap=\"nowrap\">";
    std::string rows;
    std::string tree = "<h2>SIMULATION STRUCTURE</h2>\n<ul>\n\n<li>\nC1\n  <ul>\n\n";
    // Counts the rows really shown. The colour must follow it and not k, because two stamps are
    // skipped and the alternation would otherwise slip.
    int row = 0;
    // -1 stands for no open group, so the first group is opened without closing one before it.
    int group = -1;
    for (int k = 0; k < count; ++k) {
        if (k == repeated || k == hidden) continue;
        const INTEG_calculation_stamp& stamp = stamps[static_cast<std::size_t>(k)];
        // Just the internal calculation with the negative level becomes a link; the others have
        // level 0 and show their plain name. Table and tree use the same text.
        const std::string link =
            k == shown ? "<a rel=\"external\" data-ajax='false' href=\"#internal-steady-2\">"
                         "internal-steady-2</a>"
                       : stamp.identifier;
        rows += std::string("<tr bgcolor=\"") + (row % 2 == 0 ? "white" : "lightgrey") + "\">" +
                cell + "C1</td>" + cell + stamp.calcName + "</td>" + cell + link + "</td>" +
                "<td nowrap=\"nowrap\" class=\"warning-green-content\">STEADY_OK</td>" + cell +
                "0</td>" + cell + "0</td>" + cell + "0</td>" + cell + "0</td>" + cell + "0</td>" +
                cell + std::to_string(k % 5) + "</td>" + cell + "SILENT_MODE</td></tr>\n";
        ++row;
        // A change of number closes the open list and starts the next. The last group is left open
        // by the loop and closed after it, together with the case and the whole tree.
        if (stamp.number != group) {
            if (group >= 0) tree += "\n  </ul>\n\n\n</li>\n\n";
            tree += "\n<li>\n" + stamp.calcName + "\n  <ul>\n\n";
            group = stamp.number;
        }
        tree += "<li>" + link + "  <var  class=\"warning-green\"> (STEADY_OK)</var></li>\n";
    }
    tree += "\n</ul>\n\n\n</li>\n\n\n</ul>\n\n\n</li>\n\n\n</ul>\n<br/>\n";

    const std::string table = between(run.page("summary_table.log.html"),
                                      "<tbody class=\"ui-mini\">\n", "</tbody>\n");
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts in full, thousands of
    // rows long; firstDifference shows just the place where they part.
    EXPECT_TRUE(table == "<tbody class=\"ui-mini\">\n" + rows + "</tbody>\n")
        << firstDifference("<tbody class=\"ui-mini\">\n" + rows + "</tbody>\n", table);
    const std::string structure = between(run.page("summary_tree.log.html"),
                                          "<h2>SIMULATION STRUCTURE</h2>", "<br/>\n");
    EXPECT_TRUE(structure == tree) << firstDifference(tree, structure);
}
