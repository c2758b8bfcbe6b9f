// The calculations of an inequality problem: the names its internal steady calculations get
// from the problem, and the table "Internal Results" of them that the problem's page receives
// (which stamps it lists, their cells and links), checked by xmllint.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/TKI_error_handler.h"
#include "nonlinear/INTEG_inequalities.h"
#include "solver/INTEG_solver.h"
#include "solver/INTEG_solverLogText.h"
#include "solver_fixture.h"
#include "test_support.h"

namespace {

using LoggedSolver = testsupport::LoggedSolverModel;

// Builds a solved stamp at debug level 0. The fields not set here keep their constructed defaults,
// which the first expected row of the table test shows as IS_IDLE, zero counts and blank parameter
// and calculation cells.
INTEG_calculation_stamp stampOf(const std::string& kind, const std::string& name, const std::string& caseLabel)
{
    INTEG_calculation_stamp stamp;
    stamp.kind = kind;
    stamp.identifier = name;
    stamp.caseName = caseLabel;
    stamp.solved = true;
    stamp.debugLevel = 0;
    return stamp;
}

// The rows of the table, each from "<tr" to "</tr>".
std::vector<std::string> tableRows(const std::string& log)
{
    std::vector<std::string> rows;
    const std::size_t body = log.find("<tbody class=\"ui-mini\">");
    // When the opening tag is missing, body is npos and this search finds nothing either, so the
    // check below returns an empty list instead of cutting the log at a bad offset.
    const std::size_t end = log.find("</tbody>", body);
    if (body == std::string::npos || end == std::string::npos) return rows;
    const std::string part = log.substr(body, end - body);
    // The match is greedy but cannot cross a line break, so it relies on each row standing on one
    // line of its own; two rows on one line would come back as a single string. The iterator
    // refers to both part and row, so both must stay named locals while the loop runs.
    const std::regex row("<tr bgcolor=[^\n]*</tr>");
    for (auto it = std::sregex_iterator(part.begin(), part.end(), row); it != std::sregex_iterator(); ++it)
        rows.push_back(it->str());
    return rows;
}

}  // namespace

// Sets a problem index of 2 and a count of 5 by hand, then calls header and footer directly. The
// header uses the count as it finds it: the stamp gets number 5, not 6, and both numbers go into
// the name.
TEST(InequalityCalculations, InternalSteadyNamedAfterItsProblem)
{
    LoggedSolver run;
    run.model.m_debugLevel = 1;
    INTEG_inequalities object;
    object.setModel(&run.model);
    object.m_internalSteadyCount = 5;
    run.solver.inequalityProblemIndex = 2;
    // The solver gets a plain pointer to a local object, so the pointer must be cleared before the
    // test ends.
    run.solver.inequalities = &object;

    INTEG_calculation_stamp stamp;
    run.solver.printSteadyHeader(stamp, true);
    EXPECT_EQ(stamp.kind, "steady-internal");
    EXPECT_EQ(stamp.kindNumber, 5);
    EXPECT_EQ(stamp.identifier, "inequality-problem-2-internal-steady-5");
    // The problem keeps a copy of the stamp.
    EXPECT_EQ(object.getCurrInternalSteadyStatus().identifier, stamp.identifier);
    run.solver.printSteadyFooter(stamp, true, "", true);
    // The footer is told the calculation was solved, which raises the internal counter.
    EXPECT_EQ(run.solver.statistics.internalSolved, 1);
    // Counted apart from the external solves; its section starts folded.
    EXPECT_EQ(run.solver.externalSteadyCount, 0);
    EXPECT_NE(capturedScreen().find("Begin inequality-problem-2-internal-steady-5 (TIME: 0"), std::string::npos);

    // Inside a STEADY statement the stamp keeps its empty kind and name, without the prefix.
    run.model.inSteady = true;
    INTEG_calculation_stamp inside;
    run.solver.printSteadyHeader(inside, true);
    EXPECT_EQ(inside.identifier, "");
    run.solver.printSteadyFooter(inside, true, "", true);
    run.model.inSteady = false;
    // The object is declared after run and so is destroyed before it; clearing the pointer keeps
    // the solver from holding a dangling one during its own destruction.
    run.solver.inequalities = nullptr;
}

// Nine stamps go in and four rows come out. A listed stamp has the exact case label, a name that
// starts with the problem's name in either letter case and then goes on as an internal steady of
// that same problem, and is not a repeat of one already listed.
TEST(InequalityCalculations, TableListsThisProblemsCalculationsOfTheCase)
{
    LoggedSolver run;
    run.model.m_debugLevel = 1;
    INTEG_solver& solver = run.solver;
    const std::string kind = "steady-internal";
    INTEG_calculation_stamp failed = stampOf(kind, "inequality-problem-1-internal-steady-4", "C1");
    failed.solved = false;
    // The four numbers of the error come back in the RUV-CODE cell as 9:204:32:98, while m_status,
    // set separately below, supplies the STATUS cell: 11 is shown as STEADY_NOK.
    failed.result = ERROR_INFO(9, 204, 32, 98, "Inequality Solver", "Cannot find solution.", DBL_MIN);
    failed.result.m_status = 11;
    failed.largestError = 0.125;
    // Negative values stand for figures that are not known: the run time and the Jacobian count of
    // -1 are expected as NA, while the 7 and 12 set beside them are printed as they are.
    failed.runTime = -1.0;
    failed.validIterations = 7;
    failed.jacobians = -1;
    failed.residues = 12;
    // A negative level is printed as SILENT_MODE, just like level 0, but it also turns the
    // identifier into a link within the same page.
    failed.debugLevel = -1;
    INTEG_calculation_stamp warned = stampOf(kind, "inequality-problem-1-internal-steady-5", "C1");
    // The third number is a single digit so that padding shows: 1 becomes 01 in 8:244:01:98. The
    // stamp stays solved, so severity 8 gives an orange cell rather than a red one.
    warned.result = ERROR_INFO(8, 244, 1, 98, "", "error", DBL_MIN);
    warned.result.m_status = 8;
    warned.debugLevel = 2;
    // The angle brackets check that cell text is escaped; unescaped, they would be read as a tag.
    warned.parameters = "P<1>";
    warned.calcName = "calc";
    warned.calcType = "type";
    warned.pointName = "point";
    // The order matters, since rows follow the order of this vector. The repeated name comes after
    // two stamps that are skipped, so the test also covers duplicates that are not neighbours.
    solver.calculations = {
        stampOf(kind, "inequality-problem-1-internal-steady-1", "C1"),
        // Another case label, even by letter case only.
        stampOf(kind, "inequality-problem-1-internal-steady-2", "c1"),
        // The prefix in other letters.
        stampOf(kind, "INEQUALITY-Problem-1-internal-steady-3", "C1"),
        // The problem itself, and another problem whose number starts alike.
        stampOf("inequality-problem", "inequality-problem-1", "C1"),
        stampOf(kind, "inequality-problem-10-internal-steady-1", "C1"),
        // The same kind and name as the last one listed, after stamps that are not listed.
        stampOf(kind, "INEQUALITY-Problem-1-internal-steady-3", "C1"),
        failed,
        warned,
        stampOf("steady", "steady-1", "C1"),
    };
    // The second argument is the name of the problem, used to pick the calculations whose names
    // start with it.
    solver.printCalculationsTable("C1", "inequality-problem-1");
    const std::string log = run.simulationLog();
    // The whole head is searched as one string, so the order of the columns, their priorities and
    // the line breaks all count.
    EXPECT_NE(log.find(
                  "<h2>Internal Results</h2>\n<p class=\"ui-mini\">Colors</p>\n<ul class=\"ui-mini\">\n"
                  "<li>Green background means solving process was OK. Issues with severity up to WARNING are "
                  "allowed</li>\n<li>Orange background means solving process was OK but it may be errors with "
                  "ERROR severity</li>\n<li>Red background means solving process was NOT OK</li>\n</ul><div "
                  "style=\"width: 100%; height: 100%; overflow: auto\">\n<table border=\"1\" cellspacing=\"0\" "
                  "cellpadding=\"0\" data-role=\"table\" data-mode=\"columntoggle\" data-column-btn-text=\"Select "
                  "columns...\" class=\"ui-responsive\" id=\"Inequality\">\n<thead class=\"ui-mini\"><th "
                  "data-priority=\"1\">CASE</th><th data-priority=\"2\">CASE-PARAM</th><th "
                  "data-priority=\"3\">CALC</th><th data-priority=\"4\">CALC-TYPE</th><th "
                  "data-priority=\"5\">CALC-POINT</th><th>ID</th><th>STATUS</th><th>RUV-CODE</th><th "
                  "data-priority=\"6\">MAX-ERROR</th><th data-priority=\"7\">RUNTIME(s)</th><th "
                  "data-priority=\"8\">VALID-ITER</th><th data-priority=\"9\">JACOBIANS</th><th "
                  "data-priority=\"10\">RESIDUES</th><th data-priority=\"11\">DEBUG-LEVEL</th></thead>\n<tbody "
                  "class=\"ui-mini\">\n"),
              std::string::npos);
    const std::string td = "<td nowrap=\"nowrap\">";
    const std::string empty = td + "&nbsp;</td>";
    // Backgrounds alternate by row written, not by position in the vector: the second row is the
    // third stamp and is still grey. Counting stamps instead would make the first three rows
    // white.
    const std::vector<std::string> expected = {
        "<tr bgcolor=\"white\">" + td + "C1</td>" + empty + empty + empty + empty + td +
            "inequality-problem-1-internal-steady-1</td><td nowrap=\"nowrap\" class=\"warning-green-content\">IS_IDLE"
            "</td>" + td + "0</td>" + td + "0</td>" + td + "0</td>" + td + "0</td>" + td + "0</td>" + td + "0</td>" +
            td + "SILENT_MODE</td></tr>",
        "<tr bgcolor=\"lightgrey\">" + td + "C1</td>" + empty + empty + empty + empty + td +
            "INEQUALITY-Problem-1-internal-steady-3</td><td nowrap=\"nowrap\" "
            "class=\"warning-green-content\">IS_IDLE</td>" + td + "0</td>" + td + "0</td>" + td + "0</td>" + td +
            "0</td>" + td + "0</td>" + td + "0</td>" + td + "SILENT_MODE</td></tr>",
        // Below debug level 0 the identifier links to its anchor.
        "<tr bgcolor=\"white\">" + td + "C1</td>" + empty + empty + empty + empty + td +
            "<a rel=\"external\" data-ajax='false' href=\"#inequality-problem-1-internal-steady-4\">"
            "inequality-problem-1-internal-steady-4</a></td><td nowrap=\"nowrap\" "
            "class=\"warning-red-content\">STEADY_NOK</td>" + td + "9:204:32:98</td>" + td + "0.125</td>" + td +
            "NA</td>" + td + "7</td>" + td + "NA</td>" + td + "12</td>" + td + "SILENT_MODE</td></tr>",
        // Above 0 without a recorded page: the bare identifier.
        "<tr bgcolor=\"lightgrey\">" + td + "C1</td>" + td + "P&lt;1&gt;</td>" + td + "calc</td>" + td +
            "type</td>" + td + "point</td>" + td +
            "inequality-problem-1-internal-steady-5</td><td nowrap=\"nowrap\" "
            "class=\"warning-orange-content\">STEADY_OK</td>" + td + "8:244:01:98</td>" + td + "0</td>" + td +
            "0</td>" + td + "0</td>" + td + "0</td>" + td + "0</td>" + td + "2</td></tr>",
    };
    // Comparing whole vectors checks the number and order of the rows as well as their text, so a
    // stamp listed by mistake fails here.
    EXPECT_EQ(tableRows(log), expected);
    if (testsupport::haveProgram("xmllint")) {
        // The error stream is merged into the output, so the empty text expected below means that
        // xmllint had no complaint. Without the program on the machine this check is skipped.
        const testsupport::CommandResult lint = testsupport::runCommand(
            "xmllint --html --noout " + testsupport::shellQuote(run.dir.path() + "/simulation.log.html") + " 2>&1");
        EXPECT_EQ(lint.output, "");
    }
}

// Records a page for a calculation first and prints the table afterwards. With a debug level above
// 0 and a recorded page, the identifier must link to that page's file; the last row of the test
// above has the level but no page, and stays bare.
TEST(InequalityCalculations, RecordedPageLinkedAsTheLogWriterRecordedIt)
{
    LoggedSolver run;
    run.model.m_debugLevel = 1;
    // A page recorded for the calculation, opened by the first text written for it.
    currentCalcLogName = "inequality-problem-3-internal-steady-1";
    // The flag is raised around the write so that the text goes to the calculation's own page, and
    // lowered again before the table is printed.
    run.model.pointLogFlag = true;
    logSolverHtml(run.model, "DBG1", "<p>page</p>");
    // Closes the page before the table is asked to link to it.
    run.model.manager()->errors_closePoint();
    run.model.pointLogFlag = false;
    // The empty case label is matched by the empty label passed to the table below.
    INTEG_calculation_stamp stamp = stampOf("steady-internal", "inequality-problem-3-internal-steady-1", "");
    stamp.debugLevel = 1;
    run.solver.calculations = {stamp};
    run.solver.printCalculationsTable("", "inequality-problem-3");
    const std::vector<std::string> rows = tableRows(run.simulationLog());
    // Stops the test here if the row is missing, since indexing an empty vector below would be
    // undefined.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].find("<a rel=\"external\" data-ajax='false' "
                           "href=\"log/simulation_inequality-problem-3-internal-steady-1.log.html\">"
                           "inequality-problem-3-internal-steady-1</a>"),
              std::string::npos)
        << rows[0];
    // The last cell holds the debug level as a number, because 1 is above 0.
    EXPECT_NE(rows[0].find("<td nowrap=\"nowrap\">1</td></tr>"), std::string::npos);
}

// Either condition alone must suppress the table, so each variant switches off one and leaves the
// other on: variant 0 has debug level 0, variant 1 has level 1 but no log.
TEST(InequalityCalculations, NothingWrittenWithoutLogOrAtDebugLevelZero)
{
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        LoggedSolver run;
        run.model.m_debugLevel = variant == 0 ? 0 : 1;
        if (variant == 1) run.model.setLogProgramme(false);
        // This name does belong to problem "p", so the missing table comes from the switched-off
        // setting and not from a lack of rows.
        run.solver.calculations = {stampOf("steady-internal", "p-1", "")};
        run.solver.printCalculationsTable("", "p");
        EXPECT_EQ(run.simulationLog().find("Internal Results"), std::string::npos);
    }
    // No calculation of the problem: the head without rows.
    LoggedSolver run;
    run.model.m_debugLevel = 1;
    run.solver.printCalculationsTable("", "inequality-problem-1");
    const std::string log = run.simulationLog();
    // The body closes right after it opens, yet the table and its surrounding block are still
    // completed.
    EXPECT_NE(log.find("<tbody class=\"ui-mini\">\n</tbody>\n</table>\n</div>\n"), std::string::npos);
}
