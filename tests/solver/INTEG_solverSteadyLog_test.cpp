// The header and footer of steady calculations and of the systems that model code hands to the
// solver: their names, lines, HTML sections and counts; and the drawing script of the charts.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/TKI_enumNames.h"
#include "core/TKI_error_handler.h"
#include "core/TKI_files.h"
#include "solver/INTEG_solver.h"
#include "solver/INTEG_solverLogText.h"
#include "solver_fixture.h"
#include "test_support.h"

using testsupport::SolverModel;

namespace {

using LoggedSolver = testsupport::LoggedSolverModel;

// Calls header and footer back to back on the solver's own stamp, with no solving between, so the
// expected footers show zero errors, iterations and residues. The last argument, false, marks a
// calculation of the solver itself; a `reason` given with a failure appears right after NOK.
void runSteady(INTEG_solver& solver, bool converged = true, const std::string& reason = "")
{
    solver.printSteadyHeader(solver.currentStamp, false);
    solver.printSteadyFooter(solver.currentStamp, converged, reason, false);
}

// Takes the path of a system handed over by model code: the last argument is true and the stamp is
// the caller's, not solver.currentStamp. One stamp must go through both calls, since the header
// names it and the footer reports its measures. It is returned so that a test can set it beside
// what the solver kept in currentStamp.
INTEG_calculation_stamp runExternal(INTEG_solver& solver)
{
    INTEG_calculation_stamp stamp;
    solver.printSteadyHeader(stamp, true);
    solver.printSteadyFooter(stamp, true, "", true);
    return stamp;
}

// The screen lines with the measured run time replaced by "T", which a test cannot fix.
std::vector<std::string> screenLines()
{
    // The pattern runs from "Runtime: " to the first "s" after it, so "Runtime: 1.5e-05s, Jacob.:
    // 0" becomes "Runtime: Ts, Jacob.: 0" and the rest of the line stays comparable.
    std::vector<std::string> lines = capturedScreenLines();
    const std::regex runtime("Runtime: [^s]*s");
    for (std::string& line : lines) line = std::regex_replace(line, runtime, "Runtime: Ts");
    return lines;
}

std::string rule(const std::string& line)
{
    return std::string(line.size(), '=');
}

}  // namespace

TEST(SteadyLog, HeaderAndFooterLinesWithTheirRules)
{
    // A plain function pointer is enough for setUp because the lambdas below capture nothing. It
    // runs after the model is made and before the header, since the header is what reads the
    // settings and the time.
    struct Case {
        const char* what;
        void (*setUp)(SolverModel&, INTEG_solver&);
        bool external;
        bool converged;
        const char* reason;
        const char* begin;
        const char* end;
    };
    // The names end in 1 because every case gets a new model, whose counters start from zero. A
    // changed numbering rule would therefore show here in the names as well as in the counting
    // test below.
    const Case cases[] = {
        {"the defaults", [](SolverModel&, INTEG_solver&) {}, false, true, "",
         "Begin steady-1 (TIME: 0, Method: NR, TOLTYPE: RELTOL, TOLERANCE: 1e-06)",
         "End of steady-1 (Status: OK, Max-Error: 0, Runtime: Ts, Jacob.: 0, Iter.: 0, "
         "Residues: 0)"},
        {"other settings and the time of the last re-initialisation",
         [](SolverModel& m, INTEG_solver& s) {
             m.SMETHOD = 2;
             m.TOLTYPE = 4;
             m.TOLERANCE = 0.00025;
             m.TIME = 7.5;
             // With both times set the header prints lastSteadyTime, 2.125, and not the model's
             // TIME of 7.5.
             s.lastSteadyTime = 2.125;
         },
         false, true, "",
         "Begin steady-1 (TIME: 2.125, Method: MINPACK, TOLTYPE: RELTOL_DELTA, TOLERANCE: 0.00025)",
         "End of steady-1 (Status: OK, Max-Error: 0, Runtime: Ts, Jacob.: 0, Iter.: 0, "
         "Residues: 0)"},
        {"settings out of range and TIME before any re-initialisation",
         [](SolverModel& m, INTEG_solver&) {
             // Values outside the known methods and tolerance types must not stop the log: the
             // header prints an UNKNOWN_ name in their place.
             m.SMETHOD = 3;
             m.TOLTYPE = 0;
             // lastSteadyTime is left alone here, so the header takes TIME. It is printed with six
             // significant digits: 1234567 becomes 1.23457e+06.
             m.TIME = 1234567.0;
         },
         false, true, "",
         "Begin steady-1 (TIME: 1.23457e+06, Method: UNKNOWN_METHOD, TOLTYPE: UNKNOWN_TOLERANCE, "
         "TOLERANCE: 1e-06)",
         "End of steady-1 (Status: OK, Max-Error: 0, Runtime: Ts, Jacob.: 0, Iter.: 0, "
         "Residues: 0)"},
        {"a failed solve without algebraics", [](SolverModel&, INTEG_solver&) {}, false, false,
         "(no algebraics to solve)",
         "Begin steady-1 (TIME: 0, Method: NR, TOLTYPE: RELTOL, TOLERANCE: 1e-06)",
         "End of steady-1 (Status: NOK(no algebraics to solve), Max-Error: 0, Runtime: Ts, "
         "Jacob.: 0, Iter.: 0, Residues: 0)"},
        {"an external system at top level", [](SolverModel&, INTEG_solver&) {}, true, true, "",
         "Begin external-steady-1 (TIME: 0, Method: NR, TOLTYPE: RELTOL, TOLERANCE: 1e-06)",
         "End of external-steady-1 (Status: OK, Max-Error: 0, Runtime: Ts, Jacob.: 0, Iter.: 0, "
         "Residues: 0)"},
        {"an external system inside an integration",
         [](SolverModel& m, INTEG_solver&) {
             // inInteg changes two things for an external call: the name becomes internal-alg-1,
             // and the header adds the integration method after the time, here DASSL for IMETHOD
             // 1.
             m.inInteg = true;
             m.IMETHOD = 1;
         },
         true, true, "",
         "Begin internal-alg-1 (TIME: 0, DASSL integration, Method: NR, TOLTYPE: RELTOL, "
         "TOLERANCE: 1e-06)",
         "End of internal-alg-1 (Status: OK, Max-Error: 0, Runtime: Ts, Jacob.: 0, Iter.: 0, "
         "Residues: 0)"},
        {"an integration method out of range",
         [](SolverModel& m, INTEG_solver&) {
             m.inInteg = true;
             m.IMETHOD = 99;
         },
         true, true, "",
         "Begin internal-alg-1 (TIME: 0, UNKNOWN_METHOD integration, Method: NR, TOLTYPE: "
         "RELTOL, TOLERANCE: 1e-06)",
         "End of internal-alg-1 (Status: OK, Max-Error: 0, Runtime: Ts, Jacob.: 0, Iter.: 0, "
         "Residues: 0)"},
        {"an external system inside a STEADY statement: no name",
         [](SolverModel& m, INTEG_solver&) { m.inSteady = true; }, true, true, "",
         "Begin  (TIME: 0, Method: NR, TOLTYPE: RELTOL, TOLERANCE: 1e-06)",
         "End of  (Status: OK, Max-Error: 0, Runtime: Ts, Jacob.: 0, Iter.: 0, Residues: 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SolverModel model;
        INTEG_solver& solver = *model.getSolver();
        c.setUp(model, solver);
        // The screen buffer is common to all models, so it is emptied after the setup; the four
        // lines checked below then come from the header and footer alone.
        capturedScreen().clear();
        if (c.external) {
            INTEG_calculation_stamp stamp;
            solver.printSteadyHeader(stamp, true);
            solver.printSteadyFooter(stamp, c.converged, c.reason, true);
        } else {
            solver.printSteadyHeader(solver.currentStamp, false);
            solver.printSteadyFooter(solver.currentStamp, c.converged, c.reason, false);
        }
        // The unaltered lines are kept beside those of screenLines(): the rules must match the
        // length of the real line, which varies with the run time, while the texts are compared
        // with "T" in its place.
        const std::vector<std::string> lines = capturedScreenLines();
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(screenLines()[1], c.begin);
        EXPECT_EQ(screenLines()[2], c.end);
        // The rules are as long as the lines really written (with the measured run time).
        EXPECT_EQ(lines[0], rule(lines[1]));
        EXPECT_EQ(lines[3], rule(lines[2]));
    }
}

TEST(SteadyLog, NumbersKindsAndCountsOfEachSituation)
{
    SolverModel model;
    INTEG_solver& solver = *model.getSolver();
    runSteady(solver);
    // A failed calculation uses up a number like a solved one, so the run after it is steady-3.
    runSteady(solver, false, "");
    runSteady(solver);
    EXPECT_EQ(solver.currentStamp.identifier, "steady-3");
    EXPECT_EQ(solver.currentStamp.kind, "steady");
    EXPECT_EQ(solver.currentStamp.kindNumber, 3);

    const INTEG_calculation_stamp external = runExternal(solver);
    EXPECT_EQ(external.identifier, "external-steady-1");
    // The kind differs from the name's prefix: the name says external-steady, the kind
    // steady-extern, and the statistics go by the kind. The result is in currentStamp although the
    // calls were made with a stamp of their own.
    EXPECT_EQ(solver.currentStamp.kind, "steady-extern");
    EXPECT_EQ(solver.currentStamp.result.m_status, STEADY_OK);
    EXPECT_TRUE(solver.currentStamp.solved);

    // The same call as before now gets another name, kind and counter. Internal systems are
    // numbered apart from the external ones, so the second is internal-alg-2 even though one
    // external system ran earlier.
    model.inInteg = true;
    runExternal(solver);
    runExternal(solver);
    EXPECT_EQ(solver.currentStamp.identifier, "internal-alg-2");
    EXPECT_EQ(solver.currentStamp.kind, "alg-internal");
    // An internal algebraic system keeps its integration's page as the target.
    EXPECT_TRUE(model.pointLogFlag);
    model.inInteg = false;

    model.inSteady = true;
    runExternal(solver);
    // Within a STEADY statement the system gets neither name nor kind, and none of the three
    // counters below moves for it.
    EXPECT_EQ(solver.currentStamp.identifier, "");
    EXPECT_EQ(solver.currentStamp.kind, "");
    model.inSteady = false;

    EXPECT_EQ(solver.steadyCount, 3);
    EXPECT_EQ(solver.externalSteadyCount, 1);
    EXPECT_EQ(solver.internalAlgCount, 2);
    const INTEG_statistics& s = solver.statistics;
    // Three steady runs with the second failed give 2 solved and 1 failed, while steadyCount above
    // says 3.
    EXPECT_EQ(s.steadySolved, 2);
    EXPECT_EQ(s.steadyFailed, 1);
    EXPECT_EQ(s.externalSolved, 1);
    // The two internal-alg systems leave no trace in the statistics, although internalAlgCount has
    // reached 2: their kind, alg-internal, is not one that is counted.
    EXPECT_EQ(s.internalSolved + s.internalFailed + s.transientSolved + s.inequalitySolved, 0);
    EXPECT_EQ(s.steadySolvedSilent + s.steadyFailedSilent + s.externalSolvedSilent, 0);
    // Every calculation is recorded at DEBUG_LEVEL 1, in order.
    std::vector<std::string> names;
    for (const INTEG_calculation_stamp& stamp : solver.calculations)
        names.push_back(stamp.identifier);
    // Seven calls give seven records. The last is the nameless system, which is recorded even
    // though it is not counted.
    EXPECT_EQ(names, (std::vector<std::string>{"steady-1", "steady-2", "steady-3",
                                               "external-steady-1", "internal-alg-1",
                                               "internal-alg-2", ""}));
    EXPECT_EQ(solver.calculations[1].result.m_status, STEADY_NOK);
    EXPECT_EQ(solver.calculations[0].debugLevel, 1);
}

TEST(SteadyLog, TheFooterKeepsTheWorstErrorAndTheMeasuresOfTheStamp)
{
    SolverModel model;
    INTEG_solver& solver = *model.getSolver();
    INTEG_calculation_stamp stamp;
    solver.printSteadyHeader(stamp, true);
    // A severe report during the solve reaches the current stamp only.
    solver.setValidityResult(9, 204, 32, 98, "box", "no solution");
    // -1 marks a measure as not available and prints as NA; the 12 and 40 set below print as they
    // are.
    stamp.largestError = -1.0;
    stamp.jacobians = -1;
    stamp.validIterations = 12;
    stamp.residues = 40;
    // Drops the two lines of the header, so that the End line and its rule are the two that
    // remain.
    capturedScreen().clear();
    solver.printSteadyFooter(stamp, false, "", true);
    // Code 204 arrived between header and footer and sits in currentStamp, while the caller's
    // stamp knows nothing of it. The footer must keep it when it takes over the caller's measures;
    // the status beside it comes from the `converged` argument.
    EXPECT_EQ(solver.currentStamp.result.errorCode(), 204);
    EXPECT_EQ(solver.currentStamp.result.m_status, STEADY_NOK);
    EXPECT_EQ(solver.statistics.externalFailed, 1);
    ASSERT_EQ(screenLines().size(), 2u);
    EXPECT_EQ(screenLines()[0],
              "End of external-steady-1 (Status: NOK, Max-Error: NA, Runtime: Ts, Jacob.: NA, "
              "Iter.: 12, Residues: 40)");
}

TEST(SteadyLog, NothingWrittenAtDebugLevelZeroYetCountedAndStamped)
{
    LoggedSolver run;
    // Level 0 turns off the output and the recording in `calculations`, but the naming and the
    // statistics go on. The checks below keep the two halves apart.
    run.model.m_debugLevel = 0;
    runSteady(run.solver);
    runExternal(run.solver);
    EXPECT_EQ(capturedScreen(), "");
    // An empty text from logPage stands here for a page that was not written.
    EXPECT_EQ(run.logPage("simulation_steady-1.log.html"), "");
    EXPECT_EQ(run.simulationLog().find("steady-1"), std::string::npos);
    EXPECT_EQ(run.solver.statistics.steadySolved, 1);
    EXPECT_EQ(run.solver.statistics.externalSolved, 1);
    EXPECT_EQ(run.solver.currentStamp.identifier, "external-steady-1");
    EXPECT_EQ(run.solver.currentStamp.debugLevel, 0);
    EXPECT_TRUE(run.solver.calculations.empty());
}

TEST(SteadyLog, SilentModeCountsTwiceAndWritesNothing)
{
    LoggedSolver run;
    run.model.setSilentMode(true);
    // Set beforehand, so that the check after the runs shows a footer clearing the flag even in
    // silent mode.
    run.model.pointLogFlag = true;
    runSteady(run.solver);
    runSteady(run.solver, false);
    runExternal(run.solver);
    EXPECT_EQ(capturedScreen(), "");
    EXPECT_FALSE(run.model.pointLogFlag);
    const INTEG_statistics& s = run.solver.statistics;
    // The silent counters are a part of the plain ones, not an addition to them: one solved and
    // one failed steady run give 1 and 1 in both pairs.
    EXPECT_EQ(s.steadySolved, 1);
    EXPECT_EQ(s.steadyFailed, 1);
    EXPECT_EQ(s.steadySolvedSilent, 1);
    EXPECT_EQ(s.steadyFailedSilent, 1);
    EXPECT_EQ(s.externalSolved, 1);
    EXPECT_EQ(s.externalSolvedSilent, 1);
    // DEBUG_LEVEL is still 1: the calculations are recorded, with the silent debug level 0.
    ASSERT_EQ(run.solver.calculations.size(), 3u);
    EXPECT_EQ(run.solver.calculations[0].debugLevel, 0);
    EXPECT_EQ(run.logPage("simulation_steady-1.log.html"), "");

    // Inside an integration the internal system's footer leaves the page flag as it is.
    run.model.inInteg = true;
    run.model.pointLogFlag = true;
    runExternal(run.solver);
    // The internal system shares the page of the integration around it. Were the flag cleared
    // here, the rest of the integration's log would no longer reach that page.
    EXPECT_TRUE(run.model.pointLogFlag);
}

TEST(SteadyLog, CountingByKind)
{
    SolverModel model;
    INTEG_solver& solver = *model.getSolver();
    struct Case {
        const char* kind;
        bool solved;
        bool silent;
        // Pointers to members let a row name the counters that must rise by one; nullptr means
        // that no such counter may change.
        std::int32_t INTEG_statistics::*counter;
        std::int32_t INTEG_statistics::*silentCounter;
    };
    // The kind has to match exactly: "steady " with a trailing blank and "Steady" with a capital
    // are counted nowhere, and neither is alg-internal.
    const Case cases[] = {
        {"steady", true, false, &INTEG_statistics::steadySolved, nullptr},
        {"steady", false, true, &INTEG_statistics::steadyFailed,
         &INTEG_statistics::steadyFailedSilent},
        {"steady-extern", false, false, &INTEG_statistics::externalFailed, nullptr},
        {"steady-internal", true, true, &INTEG_statistics::internalSolved,
         &INTEG_statistics::internalSolvedSilent},
        {"transient", true, false, &INTEG_statistics::transientSolved, nullptr},
        {"inequality-problem", false, true, &INTEG_statistics::inequalityFailed,
         &INTEG_statistics::inequalityFailedSilent},
        {"alg-internal", true, true, nullptr, nullptr},
        {"", true, false, nullptr, nullptr},
        {"steady ", true, false, nullptr, nullptr},
        {"Steady", true, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.kind + "\"");
        solver.statistics = INTEG_statistics();
        // The return value does not tell whether the kind was known: it is true for the rows
        // without a counter as well.
        EXPECT_TRUE(solver.countCalculationKind(c.kind, c.solved, c.silent));
        INTEG_statistics expected;
        if (c.counter != nullptr) expected.*c.counter = 1;
        if (c.silentCounter != nullptr) expected.*c.silentCounter = 1;
        // Comparing the whole structure also catches a counter that rose by mistake, which a check
        // of the named counters would miss.
        EXPECT_EQ(std::memcmp(&solver.statistics, &expected, sizeof expected), 0);
    }
}

TEST(SteadyLog, SectionsOfTheSimulationLogAndOfTheCalculationPage)
{
    LoggedSolver run;
    runSteady(run.solver);
    // The footer has closed the page, but currentCalcLogName keeps its last name, as the next
    // check shows.
    EXPECT_FALSE(run.model.pointLogFlag);
    EXPECT_EQ(currentCalcLogName, "steady-1");
    const std::string body =
        "steady-1 (TIME: 0, Method: NR, TOLTYPE: RELTOL, TOLERANCE: 1e-06)";
    const std::string page = run.logPage("simulation_steady-1.log.html");
    // On its own page the section starts unfolded and ends straight after the heading, since
    // nothing was logged between header and footer.
    EXPECT_NE(page.find("<a name=\"steady-1\"></a><div data-role=\"collapsible\" "
                        "data-collapsed=\"false\">\n<h1>" +
                        body + "</h1>\n</div>\n"),
              std::string::npos)
        << page;
    const std::string log = run.simulationLog();
    // The simulation log gets the same heading in a folded section, with a link to the page in
    // place of the details.
    EXPECT_NE(log.find("<div data-role=\"collapsible\">\n<h1>" + body +
                       "</h1>\n<a rel=\"external\" href=\"./log/simulation_steady-1.log.html\">"
                       "More details</a>\n\n</div>\n"),
              std::string::npos)
        << log;
}

TEST(SteadyLog, AnInternalSystemNestsFoldedInTheIntegrationPageAndLeavesItOpen)
{
    LoggedSolver run;
    run.model.inInteg = true;
    // The integration's header has opened its page.
    currentCalcLogName = "transient-1";
    run.model.pointLogFlag = true;
    const auto toPage = [&run](const char* text) {
        std::ostringstream message;
        message << text;
        run.model.manager()->logDirect(true, TKI_NO_LOG_TIME, "DBG1", message, true, 1);
    };
    toPage("<p>integration</p>");
    runExternal(run.solver);
    EXPECT_TRUE(run.model.pointLogFlag);
    toPage("<p>after</p>");
    // The internal footer left the page open, so the test closes it in place of the integration's
    // own footer.
    run.model.manager()->errors_closePoint();
    const std::string page = run.logPage("simulation_transient-1.log.html");
    EXPECT_NE(page.find("<p>integration</p><div data-role=\"collapsible\">\n<h1>internal-alg-1 "
                        "(TIME: 0, "),
              std::string::npos)
        << page;
    // The internal section must be closed before the integration goes on; otherwise "after" would
    // end up folded inside it.
    EXPECT_NE(page.find(")</h1>\n</div>\n<p>after</p>"), std::string::npos) << page;
    EXPECT_EQ(run.logPage("simulation_internal-alg-1.log.html"), "");
    // Nothing of it in the simulation log.
    EXPECT_EQ(run.simulationLog().find("internal-alg-1"), std::string::npos);
}

TEST(SteadyLog, NoDetailsWithoutARecordedPage)
{
    // Logging on, tracing off; the header ran below DEBUG_LEVEL 1, so no page was recorded.
    LoggedSolver run;
    run.model.setTraceProgramme(false);
    run.model.m_debugLevel = 0;
    run.solver.printSteadyHeader(run.solver.currentStamp, false);
    // Raising the level between the two calls makes the footer write its section although the
    // header left no page to link to.
    run.model.m_debugLevel = 1;
    run.solver.printSteadyFooter(run.solver.currentStamp, true, "", false);
    EXPECT_EQ(capturedScreen(), "");
    EXPECT_NE(run.simulationLog().find("\nNo details available\n\n</div>\n"), std::string::npos);
}

TEST(SteadyLog, NamesFromInputAreEscapedInThePages)
{
    LoggedSolver run;
    run.model.inSteady = true;
    INTEG_calculation_stamp stamp;
    // A header inside a STEADY statement keeps the stamp's own name.
    stamp.identifier = "<b>\"n\"";
    run.solver.printSteadyHeader(stamp, true);
    run.solver.printSteadyFooter(stamp, true, "", true);
    run.model.manager()->errors_closePoint();
    const std::string log = run.simulationLog();
    EXPECT_EQ(log.find("<b>\"n\""), std::string::npos);
    // The angle brackets are replaced by entities while the quotes stay, as they do no harm in the
    // text of a heading.
    EXPECT_NE(log.find("<h1>&lt;b&gt;\"n\" (TIME: "), std::string::npos) << log;
}

TEST(ChartScript, WrittenOnceIntoTheCalculationPage)
{
    LoggedSolver run;
    // Level 4 is needed for the script; the next test shows that level 3 is not enough.
    run.model.m_debugLevel = 4;
    run.solver.chartsAvailable = true;
    run.solver.printSteadyHeader(run.solver.currentStamp, false);
    // The Newton solver's report draws two charts.
    run.solver.pendingCharts = {"A", "B"};
    run.solver.printSteadyFooter(run.solver.currentStamp, true, "", false);
    EXPECT_TRUE(run.solver.pendingCharts.empty());
    // Both charts share one window.onload function. A second assignment to onload would replace
    // the first, and chart A would not be drawn.
    const std::string script =
        "<script>\n"
        "window.onload = function() {\n"
        "var ctx_A = document.getElementById(\"canvas_A\").getContext(\"2d\");\n"
        "window.myLine_A = new Chart(ctx_A, config_A);\n"
        "var ctx_B = document.getElementById(\"canvas_B\").getContext(\"2d\");\n"
        "window.myLine_B = new Chart(ctx_B, config_B);\n"
        "};\n"
        "</script>\n";
    const std::string page = run.logPage("simulation_steady-1.log.html");
    // Before the section closes.
    EXPECT_NE(page.find("</h1>" + script + "\n</div>\n"), std::string::npos) << page;
    EXPECT_EQ(run.simulationLog().find("window.onload"), std::string::npos);
}

TEST(ChartScript, NotWrittenAndTheIdsKept)
{
    struct Case {
        const char* what;
        void (*setUp)(LoggedSolver&);
    };
    // The loop sets up a state in which the script would be written, and each row takes away one
    // condition, so a failure points at the condition that is not looked at.
    const Case cases[] = {
        {"DEBUG_LEVEL 3", [](LoggedSolver& r) { r.model.m_debugLevel = 3; }},
        {"a deck model", [](LoggedSolver& r) { r.model.deck = true; }},
        {"no chart library", [](LoggedSolver& r) { r.solver.chartsAvailable = false; }},
        {"logging off", [](LoggedSolver& r) { r.model.setLogProgramme(false); }},
        {"silent", [](LoggedSolver& r) { r.model.setSilentMode(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoggedSolver run;
        run.model.m_debugLevel = 4;
        run.solver.chartsAvailable = true;
        c.setUp(run);
        // The page is named and switched on by hand because no header has run yet; a script
        // written by mistake would land in simulation_charts.log.html.
        currentCalcLogName = "charts";
        run.model.pointLogFlag = true;
        run.solver.pendingCharts = {"A", "B"};
        run.solver.writeChartScript();
        // Ids are used up by writing, not by the call: when nothing is written they stay.
        EXPECT_EQ(run.solver.pendingCharts, (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(run.logPage("simulation_charts.log.html"), "");
        // The next steady header forgets them.
        run.solver.printSteadyHeader(run.solver.currentStamp, false);
        EXPECT_TRUE(run.solver.pendingCharts.empty());
    }

    // Nothing to draw: nothing written.
    LoggedSolver run;
    run.model.m_debugLevel = 4;
    run.solver.chartsAvailable = true;
    currentCalcLogName = "charts";
    run.model.pointLogFlag = true;
    run.solver.writeChartScript();
    EXPECT_EQ(run.logPage("simulation_charts.log.html"), "");
}

TEST(SolverLogNumbers, NotAvailableAndFourDigits)
{
    // Exactly -1 means not available; -1.5 is an ordinary number. Four significant digits turn
    // 123456 into 1.235e+05 and hide the rounding error of 0.1 + 0.2.
    const struct {
        double value;
        const char* text;
    } reals[] = {{-1.0, "NA"}, {-1.5, "-1.5"}, {0.0, "0"}, {3.14159, "3.142"},
                 {1e-9, "1e-09"}, {123456.0, "1.235e+05"}, {0.1 + 0.2, "0.3"}};
    for (const auto& r : reals) EXPECT_EQ(formatRealOrNA(r.value), r.text) << r.value;
    const struct {
        int value;
        const char* text;
    } ints[] = {{-1, "NA"}, {-2, "-2"}, {0, "0"}, {2147483647, "2147483647"}};
    for (const auto& i : ints) EXPECT_EQ(formatIntOrNA(i.value), i.text) << i.value;
}
