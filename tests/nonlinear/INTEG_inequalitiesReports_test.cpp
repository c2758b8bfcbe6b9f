// What an inequality object writes: the table of groups (the console form against a file
// written outside the runtime, the HTML form checked by xmllint), the levels each report mode
// needs, the statistics and global result over several problems, and the problem's section of
// the HTML log with the stamp it leaves with the equation solver.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "inequality_model.h"
#include "test_support.h"

using inequalitytest::Evaluator;
using inequalitytest::Exposed;
using inequalitytest::Point;
using inequalitytest::Problem;
using inequalitytest::Residues;

namespace {

std::string dataFile(const std::string& name)
{
    // TEST_DATA_DIR has to reach this code as a string literal defined by the build; the file name
    // is appended to it after a slash.
    return testsupport::readFile(std::string(TEST_DATA_DIR) + "/" + name);
}

// xmllint's complaints about an HTML file; empty for a clean one.
std::string htmlLint(const std::string& path)
{
    // xmllint reports parse errors on stderr, so without 2>&1 the output would be empty even for a
    // broken page. --noout keeps it from echoing the parsed document. The exit code is ignored,
    // and a missing program would show up as a shell message in the output, which is why callers
    // ask haveProgram first.
    return testsupport::runCommand("xmllint --html --noout " + testsupport::shellQuote(path) + " 2>&1").output;
}

// Two groups in a fixed state: "dom" (dominating, its second inequality enforced, the third
// inactive and named longer than its column) and "sat" (saturated, method 2, frozen, its
// upper limit violated).
void declareFixedState(INTEG_inequalities& o, const std::string& dominatingName = "dom")
{
    // Neither group gets an evaluator: values, limits and results are filled in by hand below, so
    // the printed table does not depend on a solver run. A failing ASSERT here leaves this helper
    // but not the calling test.
    ASSERT_TRUE(o.addGroup(dominatingName, 1, nullptr, false));
    ASSERT_TRUE(o.addInequality(dominatingName, "f1", 2, 1, 0.0));
    ASSERT_TRUE(o.addInequality(dominatingName, "f2", 2, 1, 0.0));
    ASSERT_TRUE(o.addInequality(dominatingName, "f3_with_a_rather_long_name_here", 1, 1, 0.0));
    ASSERT_TRUE(o.addGroup("sat", 2, nullptr, false));
    ASSERT_TRUE(o.addInequality("sat", "x=10", 3, 1, 0.0));
    ASSERT_TRUE(o.addInequality("sat", "upper", 2, 2, 0.0));
    ASSERT_TRUE(o.addInequality("sat", "lower", 1, 3, 0.0));
    ASSERT_TRUE(o.setMethod("sat", 2));

    // The four fields are written together because nothing here recomputes them. A deviation is
    // the difference over the mean of value and limit: 4.0 against 4.5 gives -0.5 / 4.25, and 10.0
    // against 5.0 gives 5.0 / 7.5. For the lower limit the difference is turned round, limit minus
    // value, so 10.0 against 1.0 gives -9.0 / 5.5 and a negative number still means satisfied.
    const auto set = [](INTEG_inequalities::INTEG_inequality& e, double value, double limit, double deviation,
                        bool satisfied) {
        e.value = value;
        e.limit = limit;
        e.deviation = deviation;
        e.satisfied = satisfied;
    };
    INTEG_inequalities::INE_group& dom = o.m_groups[dominatingName];
    // The index counts from zero, so 1 enforces "f2", whose deviation is 0 because its value
    // equals its limit.
    dom.current = 1;
    dom.result = INE_OK;
    set(dom.inequalities[0], 4.0, 4.5, -0.5 / 4.25, true);
    set(dom.inequalities[1], 4.0, 4.0, 0.0, true);
    set(dom.inequalities[2], 1.0, 2.0, 2.0, true);
    dom.inequalities[2].active = false;
    INTEG_inequalities::INE_group& sat = o.m_groups["sat"];
    // The main equation "x=10" stays enforced although the upper limit is violated; together with
    // the INE_NOT_OK result this gives the table a failing group next to a good one.
    sat.current = 0;
    sat.frozen = true;
    sat.result = INE_NOT_OK;
    set(sat.inequalities[0], 10.0, 10.0, 0.0, true);
    set(sat.inequalities[1], 10.0, 5.0, 5.0 / 7.5, false);
    set(sat.inequalities[2], 10.0, 1.0, -9.0 / 5.5, true);
    // Solver info 1 means convergence. Tests that need the titles of an unconverged run overwrite
    // it after calling this helper.
    o.m_lastSolverInfo = 1;
    // Two solved and one failed problem make three finished ones, so a title printed from this
    // state carries the problem number 4.
    o.m_countProblemsOk = 2;
    o.m_countProblemsNok = 1;
    // The HTML titles print this with 17 significant digits, which is why the expected texts read
    // 9.9999999999999995e-07.
    o.setTolerance(1e-6);
}

// A dominating group "g" of one inequality x < 2 (enforced as x = 2). The residue routine asks
// for the group; it hands the solver the group's residue (solvable) or x - 5 (the solver then
// ends at x = 5, where the group does not hold).
struct SmallProblem {
    class Routine : public INTEG_interfaceFresAlg {
    public:
        Routine(SmallProblem& owner, bool misleading) : owner_(owner), misleading_(misleading) {}
        bool isEmpty() override { return false; }
        void callResidues(int*, double* x, double* r, int*) override
        {
            // The evaluator reads its x from the shared point, not from the solver's array, so the
            // trial value has to be stored there before the group is asked for; otherwise the
            // group would be judged at the previous x.
            owner_.problem.point.x = {x[0]};
            // The group is asked for even when its residue is then discarded. A group that is not
            // asked for during a solve ends without a result, and the failure would be an invalid
            // result instead of a violated inequality.
            const double group = owner_.problem.object.getResidueOfGroup("g", 0.0, nullptr);
            // The misleading residue is zero at x = 5. The solver converges there, but 5 against
            // the limit 2 is a deviation of 3 / 3.5, far above any tolerance, so the problem
            // counts as failed.
            r[0] = misleading_ ? x[0] - 5.0 : group;
        }

    private:
        SmallProblem& owner_;
        bool misleading_;
    };

    // The order of these two members matters: the evaluator is constructed from problem.point, so
    // the problem must be declared, and thus built, first.
    Problem problem;
    Evaluator evaluator;

    explicit SmallProblem(int debugLevel, bool logged = true)
        : problem(debugLevel, logged), evaluator(problem.point, [](const Point& p, double* values, double* limits) {
              values[0] = p.x[0];
              limits[0] = 2.0;
          })
    {
        // EXPECT is used because the ASSERT macros return from the function and cannot be used in
        // a constructor.
        EXPECT_TRUE(problem.object.addGroup("g", 1, &evaluator, false));
        EXPECT_TRUE(problem.object.addInequality("g", "x<2", 2, 1, 0.0));
    }
    // Each call is a new problem on the same object, starting again from x = 0, so counters and
    // problem numbers carry on from call to call. The solver's info is dropped; the return value
    // is the object's own verdict, which is false when the solver converged to a point that
    // violates the group.
    bool solve(bool solvable)
    {
        Routine routine(*this, !solvable);
        double x = 0.0, r = 0.0;
        int info = 0;
        return problem.object.nlsolver(&routine, 1, &x, &r, &info, nullptr);
    }
};

}  // namespace

TEST(InequalityReports, SummaryTableOnTheConsoleMatchesItsColumns)
{
    Problem p(1);
    declareFixedState(p.object);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(p.object.printResults(1, 2.5, INE_PRINT_SUMMARY, -1, -1, true));
    // The comparison is exact, spaces and line ends included, so a change to a column width or to
    // the fixed state needs a matching change in the data file.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), dataFile("inequality_summary_table.txt"));
}

TEST(InequalityReports, HtmlTableIsCleanAndEscapesItsNames)
{
    if (!testsupport::haveProgram("xmllint")) GTEST_SKIP() << "xmllint (libxml2-utils) is needed";
    // The second name holds both characters that HTML needs escaped; the plain one shows that the
    // page is also well formed without them.
    for (const char* const groupName : {"dom", "a<b & c"}) {
        const std::string name = groupName;
        SCOPED_TRACE(name);
        Problem p(1, true);
        declareFixedState(p.object, name);
        // At level 1 the summary goes to the console as well as to the log; it is captured and
        // dropped because this test looks at the log alone.
        testing::internal::CaptureStdout();
        EXPECT_TRUE(p.object.printResults(1, 2.5, INE_PRINT_SUMMARY, -1, -1, true));
        testing::internal::GetCapturedStdout();
        const std::string log = p.log();
        EXPECT_NE(log.find("summary=\"Intermediate results of inequalities\""), std::string::npos);
        EXPECT_NE(log.find("<tr><th colspan=\"10\"><b>Inequality Problem Results</b></th></tr>"), std::string::npos);
        // An enforced inequality is shown as an equality with its own sign in brackets; here that
        // is "f2", a '<' held as '='.
        EXPECT_NE(log.find("<td>= (&lt;)</td>"), std::string::npos);
        EXPECT_NE(log.find("<td><b><font color=\"red\">NOK</font></b></td>"), std::string::npos);
        EXPECT_NE(log.find("<tr bgcolor=\"lightgrey\"><td>#2</td><td>--</td><td>sat</td>"), std::string::npos);
        if (name != "dom") {
            EXPECT_NE(log.find("Group: 'a&lt;b &amp; c', Type:"), std::string::npos);
            // The raw name must not appear anywhere in the log, not just in the group's title.
            EXPECT_EQ(log.find("a<b"), std::string::npos);
        }
        EXPECT_EQ(htmlLint(p.dir.path() + "/simulation.log.html"), "");
    }
}

TEST(InequalityReports, ModesNeedTheirDebugLevels)
{
    // One call and what it should do: the return value, and whether anything reached the console
    // or the log. The return value alone does not tell whether something was written, as several
    // cases return true and write nothing.
    struct Case {
        int kind;
        int mode;
        int level;
        bool result;
        bool console;
        bool log;
    };
    // In the cases of kinds 1 and 2 with modes 1 to 3, the log is written once mode and level add
    // up to at least 4: mode 2 is silent at level 1 (sum 3) and writes at level 2 (sum 4). The
    // console is used by mode 3 only. Mode 4 does not exist and is the one case that returns
    // false.
    const Case cases[] = {
        {3, 3, 4, true, false, false},  // the period report's kind writes nothing at any level
        {1, 4, 4, false, false, false},
        {1, 3, 1, true, true, true},
        {1, 3, 0, true, false, false},
        {1, 2, 1, true, false, false},
        {1, 2, 2, true, false, true},
        {2, 1, 2, true, false, false},
        {2, 1, 3, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " mode " << c.mode << " level " << c.level);
        Problem p(4, true);
        declareFixedState(p.object);
        // The problem is created at the table's highest level and the inequality object's own
        // level is then set to that of the case, since that is the level under test.
        p.object.setDebugLevel(c.level);
        testing::internal::CaptureStdout();
        // The cast lets the invalid mode 4 through to the function, which has to reject it itself.
        EXPECT_EQ(p.object.printResults(c.kind, 0.0, static_cast<INE_PRINT_RESULT>(c.mode), 3, 2, true), c.result);
        EXPECT_EQ(!testing::internal::GetCapturedStdout().empty(), c.console);
        EXPECT_EQ(p.log().find("Intermediate results of inequalities") != std::string::npos, c.log);
    }
}

TEST(InequalityReports, TitleLinesOfIterationsAndChanges)
{
    Problem p(3, true);
    declareFixedState(p.object);
    p.object.setDebugLevel(3);
    p.object.m_lastSolverInfo = -9;
    // The last argument tells a valid iteration from an invalid one, and the two numbers before it
    // are the iteration and the valid iteration.
    EXPECT_TRUE(p.object.printResults(1, 0.5, INE_PRINT_DETAILED, 4, 3, false));
    // With -1 as the iteration, the title leaves out its "Iter:" part and goes straight from the
    // status to "Valid Iter: 3".
    EXPECT_TRUE(p.object.printResults(1, 0.5, INE_PRINT_DETAILED, -1, 3, true));
    EXPECT_TRUE(p.object.printResults(2, 0.5, INE_PRINT_DETAILED, 4, 4, false));
    // An unknown kind is reported as "unknown" and still returns true, unlike an unknown mode.
    EXPECT_TRUE(p.object.printResults(7, 0.5, INE_PRINT_DETAILED, 4, 4, false));
    // Anything but 1 counts as no convergence here, and the info now appears in the title, which
    // the iteration titles do not show.
    p.object.m_lastSolverInfo = 2;
    EXPECT_TRUE(p.object.printResults(1, 0.5, INE_PRINT_NORMAL, -1, -1, false));
    const std::string log = p.log();
    // Problem 4: the three solved ones and the one in progress.
    EXPECT_NE(log.find("<tr><td colspan=\"10\"><b>Inequality solver. Problem: 4, Status: <b><font color=\"red\">NOT "
                       "VALID ITERATION</font></b>, Iter: 4, Valid Iter: 3, Tolerance: 9.9999999999999995e-07, "
                       "TIME: 0.5</b></td></tr>"),
              std::string::npos);
    EXPECT_NE(log.find("Problem: 4, Status: <b><font color=\"green\">VALID ITERATION</font></b>, Valid Iter: 3, "
                       "Tolerance:"),
              std::string::npos);
    EXPECT_NE(log.find("<b>Inequality solver. Status: <font color=\"orange\">CHANGE DETECTED</font>, TIME: 0.5</b>"),
              std::string::npos);
    EXPECT_NE(log.find("<b>Inequality solver. Status: unknown, TIME: 0.5</b>"), std::string::npos);
    // Without convergence the normal and summary titles turn red.
    EXPECT_NE(log.find("<font color=\"red\">Inequality solver. Problem: 4, Info: 2, Tolerance: "
                       "9.9999999999999995e-07, TIME: 0.5</font></td></tr>"),
              std::string::npos);
    EXPECT_NE(log.find("Msg: inequality problem is NOT OK and without convergence"), std::string::npos);
}

TEST(InequalityReports, InvalidGroupResultStopsTheTable)
{
    Problem p(1, true);
    declareFixedState(p.object);
    // Spoiling one group is enough to refuse the whole table, although "sat" still has a proper
    // result.
    p.object.m_groups["dom"].result = static_cast<INE_RESULT>(0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(p.object.printResults(1, 0.0, INE_PRINT_SUMMARY, -1, -1, true));
    // The 0 in the message is the group's result, not the solver's info, which the fixed state
    // sets to 1. The exact match also shows that no part of the table was printed before the
    // check.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n  ** Invalid results (info =0)**\n");
    EXPECT_EQ(p.log().find("Intermediate results of inequalities"), std::string::npos);
}

TEST(InequalityReports, StatisticsAndGlobalResultOverTheObjectsLife)
{
    SmallProblem s(1);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(s.solve(true));
    const std::string firstConsole = testing::internal::GetCapturedStdout();
    // The global result is written after every problem, so it reads OK here and turns to NOK only
    // once the third problem has failed.
    EXPECT_NE(firstConsole.find("  Global inequality problem: OK\n\n"), std::string::npos);
    EXPECT_TRUE(s.solve(true));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(s.solve(false));
    const std::string console = testing::internal::GetCapturedStdout();
    // The text stops before the number of internal checks, because that depends on how many
    // evaluations the solver needs.
    const std::string statistics = "\n============================\nInequality solver statistics\n"
                                   "============================\nInequality problems: 3 (2 OK, 1 NOK)\n"
                                   "    Internal checks: ";
    EXPECT_NE(console.find(statistics), std::string::npos) << console;
    EXPECT_NE(console.find("\nCalls to solveGroup: "), std::string::npos);
    EXPECT_NE(console.find("\n  Global inequality problem: NOK (Errors in 1 of 3 )\n\n"), std::string::npos);
    // Failed problems are numbered too: two solved and one failed give 3.
    EXPECT_EQ(s.problem.object.getIndexOfProblem(), 3);

    const std::string log = s.problem.log();
    EXPECT_NE(log.find("summary=\"Final statistics of inequalities\">\n<tr><th colspan=\"4\"><font "
                       "color=\"blue\">Inequality solver statistics</font></th></tr>\n<tr><td><b>Total problems "
                       "OK:</b></td><td><b><font color=\"green\">2</font></b></td><td><b>Total problems "
                       "NOK:</b></td><td><b><font color=\"red\">1</font></b></td>\n"),
              std::string::npos);
    EXPECT_NE(log.find("<tr><th colspan=\"4\"><b><font color=\"red\">  Global inequality problem: NOK (Errors in 1 "
                       "of 3 )</font></b>\n</th></tr></table><br>"),
              std::string::npos);
    // The log keeps the reports of all three problems, so the green line of the earlier ones is
    // still there beside the red one.
    EXPECT_NE(log.find("<b><font color=\"green\">  Global inequality problem: OK </font></b>"), std::string::npos);
}

TEST(InequalityReports, ProblemSectionAndItsStamp)
{
    SmallProblem s(1);
    INTEG_solver& solver = s.problem.solver();
    // Both names must be set before solving, as the stamps take them over: "design" becomes the
    // front part of the full name "design-inequality-problem-1".
    solver.calcName = "design";
    solver.caseName = "case A";
    EXPECT_TRUE(s.solve(true));
    EXPECT_FALSE(s.solve(false));

    // The screen shows the begin and end lines framed by rules.
    const std::string screen = capturedScreen();
    EXPECT_NE(screen.find("==========================\nBegin inequality-problem-1\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("End of inequality-problem-1 (Status: OK)\n========================================\n"),
              std::string::npos);
    EXPECT_NE(screen.find("End of inequality-problem-2 (Status: NOK)\n"), std::string::npos);

    const std::string log = s.problem.log();
    EXPECT_NE(log.find("<div data-role=\"collapsible\">\n<h1>inequality-problem-1</h1>"), std::string::npos);
    // The main log holds just a link for the details; they are written to a page of the problem's
    // own, whose section starts expanded.
    EXPECT_NE(log.find("\n<a rel=\"external\" data-ajax='false' href=\"./log/simulation_inequality-problem-1.log.html\">"
                       "More details</a>\n\n</div>\n"),
              std::string::npos);
    const std::string page = s.problem.page("simulation_inequality-problem-1.log.html");
    EXPECT_NE(page.find("<div data-role=\"collapsible\" data-collapsed=\"false\">\n<h1>inequality-problem-1</h1>"),
              std::string::npos);
    // Its internal steady calculations are listed in its page, named after it.
    EXPECT_NE(page.find("<h2>Internal Results</h2>"), std::string::npos);
    EXPECT_NE(page.find(">inequality-problem-1-internal-steady-1</td>"), std::string::npos);
    // Without xmllint only these two checks are left out; the rest of the test still runs, so it
    // is not skipped as a whole.
    if (testsupport::haveProgram("xmllint")) {
        EXPECT_EQ(htmlLint(s.problem.dir.path() + "/simulation.log.html"), "");
        EXPECT_EQ(htmlLint(s.problem.dir.path() + "/log/simulation_inequality-problem-1.log.html"), "");
    }

    // The stamps: the problem after its internal calculations, solved (8) and not (11).
    std::vector<INTEG_calculation_stamp> problems;
    std::vector<std::string> internals;
    // The list mixes the problems with the steady calculations run inside them, so the two kinds
    // are sorted out before they are checked.
    for (const INTEG_calculation_stamp& stamp : solver.calcStampList()) {
        if (stamp.kind == "inequality-problem") problems.push_back(stamp);
        if (stamp.kind == "steady-internal") internals.push_back(stamp.identifier);
    }
    // These are ASSERTs because the lines below index both vectors, which would be undefined on
    // missing entries.
    ASSERT_EQ(problems.size(), 2u);
    ASSERT_FALSE(internals.empty());
    EXPECT_EQ(internals.front(), "inequality-problem-1-internal-steady-1");
    EXPECT_EQ(problems[0].identifier, "inequality-problem-1");
    EXPECT_EQ(problems[0].fullName, "design-inequality-problem-1");
    EXPECT_EQ(problems[0].caseName, "case A");
    EXPECT_EQ(problems[0].kindNumber, 1);
    EXPECT_TRUE(problems[0].solved);
    EXPECT_EQ(problems[0].result.m_status, 8);
    EXPECT_EQ(problems[0].debugLevel, 1);
    // The number of residue calls depends on the solver's path, so only a lower bound is checked.
    EXPECT_GE(problems[0].residues, 1);
    EXPECT_EQ(problems[1].result.m_status, 11);
    // The second number of the code is the error code, the same 204 that the solver reports as its
    // current error below.
    EXPECT_EQ(problems[1].result.ruvCode(), "9:204:32:98");
    EXPECT_EQ(problems[1].result.msg(), "Cannot find solution.");
    // The solver's current stamp is that of the last problem, even though it failed.
    EXPECT_EQ(solver.calcStamp().identifier, "inequality-problem-2");
    EXPECT_EQ(solver.statistics.inequalitySolved, 1);
    EXPECT_EQ(solver.statistics.inequalityFailed, 1);
    // The unsolved problem's record is the run's error; the solved one filed none.
    EXPECT_EQ(solver.getCurrentErrorInfo(nullptr, nullptr).errorCode(), 204);
    EXPECT_EQ(solver.numberOfErrors(true), 1);
}

TEST(InequalityReports, NothingRegisteredAtDebugLevelZero)
{
    SmallProblem s(0);
    EXPECT_TRUE(s.solve(true));
    INTEG_solver& solver = s.problem.solver();
    // Level 0 keeps the stamp out of the list and the section out of the log, but the solver's
    // counters and its current stamp are still updated.
    EXPECT_EQ(solver.calcStampList().size(), 0u);
    EXPECT_EQ(solver.statistics.inequalitySolved, 1);
    EXPECT_EQ(solver.calcStamp().identifier, "inequality-problem-1");
    EXPECT_EQ(s.problem.log().find("inequality-problem-1"), std::string::npos);
}

TEST(InequalityReports, ProblemWithoutGroupsIsClosedToo)
{
    Problem p(1, true);
    // With an empty list of groups the single equation is x - 3, so the object has no inequality
    // to enforce and the solver's own convergence decides.
    Residues residues(p.object, p.point, {}, 1, [](const double* x, double* r) { r[0] = x[0] - 3.0; });
    double x = 0.0, r = 0.0;
    int info = 0;
    EXPECT_TRUE(p.object.nlsolver(&residues, 1, &x, &r, &info, nullptr));
    EXPECT_NEAR(x, 3.0, 1e-9);
    INTEG_solver& solver = p.solver();
    EXPECT_EQ(solver.statistics.inequalitySolved, 1);
    EXPECT_EQ(solver.calcStamp().identifier, "inequality-problem-1");
    const std::string log = p.log();
    EXPECT_NE(log.find("<h1>inequality-problem-1</h1>"), std::string::npos);
    // The section is closed: its details link follows.
    EXPECT_NE(log.find("href=\"./log/simulation_inequality-problem-1.log.html\">More details</a>"), std::string::npos);
    // No groups, no statistics.
    EXPECT_EQ(log.find("Inequality solver statistics"), std::string::npos);
}

TEST(InequalityReports, HeaderWithoutModelWritesNothing)
{
    // This object was never given a model, so it has neither a log nor a solver to write to.
    INTEG_inequalities unbound;
    INTEG_calculation_stamp stamp;
    // The header refuses and leaves the stamp as it was, with an empty identifier.
    EXPECT_FALSE(unbound.printIneqHeader(stamp, ""));
    EXPECT_TRUE(stamp.identifier.empty());
    EXPECT_EQ(unbound.getIndexOfProblem(), 0);
    // The footer must cope with the missing model as well; it still records the outcome it is
    // given in the stamp.
    unbound.printIneqFooter(stamp, true, "");
    EXPECT_TRUE(stamp.solved);
}
