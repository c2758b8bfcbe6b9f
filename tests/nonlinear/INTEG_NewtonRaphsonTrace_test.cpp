// The Newton solver's HTML trace: what each debug level shows, pages that an outside HTML
// parser accepts, names escaped, the evolution charts with their data files (confined to the
// log folder whatever the calculation is called) and the limit of 50 unknowns, and a second
// report that does not repeat the first.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/TKI_manager.h"
#include "newton_system.h"
#include "nonlinear/INTEG_NewtonRaphson.h"
#include "solver_fixture.h"
#include "test_support.h"

namespace {

using newtontest::RecordingResidues;
using Vector = std::vector<double>;
namespace fs = std::filesystem;

// Component i depends on x_i alone and is 0 at x_i = i + 1. From the start 2 (i + 1) used below
// its value is 3 (i + 1)^2, so 3 and 12 for n = 2. With n = 0 nothing is written.
void squares(int n, const double* x, double* f)
{
    for (int i = 0; i < n; ++i) f[i] = x[i] * x[i] - (i + 1.0) * (i + 1.0);
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int count(const std::string& text, const std::string& snippet)
{
    int found = 0;
    for (std::size_t at = text.find(snippet); at != std::string::npos; at = text.find(snippet, at + 1)) ++found;
    return found;
}

// A solved system of n squares from x_i = 2 (i + 1) at the given debug level.
class TracedSolve {
public:
    // The solve runs inside the constructor, so whatever the model has to provide (debug level,
    // log, chart switch, calculation name) must be set before the object is made. The caller keeps
    // the model; without one the solver pointer is null.
    TracedSolve(int n, int debugLevel, testsupport::SolverModel* model = nullptr)
    {
        INTEG_solver* solver = model != nullptr ? model->getSolver() : nullptr;
        INTEG_solver_info info;
        newtontest::fillDefaults(info, n);
        info.debugLevel = debugLevel;
        // The first unknown and the first equation get names full of markup characters, so the
        // parser check also meets them in the pages of other tests. An empty system has no element
        // 0 to name.
        if (n > 0) {
            info.unkNames[0] = "A<B>&\"C\"";
            info.resNames[0] = "R1 = A < B && C > \"0\"";
        }
        newton = std::make_unique<INTEG_NewtonRaphson>(info, solver);
        residues = std::make_unique<RecordingResidues>(squares);
        // The solver gets a plain pointer, so the residues object is held in the class beside it
        // rather than as a local of the constructor.
        newton->m_functor = residues.get();
        x.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = 2.0 * (i + 1);
        f.assign(x.size(), 0.0);
        newton->solve(x.data(), f.data(), &status, -1);
    }
    std::string report(int box = -1, std::vector<std::string>* plotIds = nullptr, const std::string& message = "")
    {
        std::string out;
        return newton->htmlReport(out, box, false, message, plotIds);
    }

    std::unique_ptr<INTEG_NewtonRaphson> newton;
    std::unique_ptr<RecordingResidues> residues;
    Vector x, f;
    int status = -9;
};

// The messages of xmllint's HTML parser on the page around the fragment; empty when it is
// accepted.
std::string htmlProblems(const std::string& fragment)
{
    testsupport::TempDir dir;
    // The report is a fragment, so it is set in the body of a minimal page before it is parsed.
    const std::string page = "<!DOCTYPE html>\n<html><head><title>trace</title></head><body>\n" + fragment +
                             "\n</body></html>\n";
    testsupport::writeFile(dir.file("trace.html"), page);
    // Parser messages and the exit code are folded into one output. Acceptance means exactly
    // "exit=0" and nothing else, so a warning with exit code 0 still counts as a problem, and so
    // does a parser that cannot be started.
    const auto result = testsupport::runCommand("xmllint --html --noout " + testsupport::shellQuote(dir.file("trace.html")) +
                                                " 2>&1; echo exit=$?");
    return result.output == "exit=0\n" ? std::string() : result.output;
}

TEST(NewtonTrace, WhatEachDebugLevelShows)
{
    struct Case {
        int level;
        std::vector<std::string> present, absent;
    };
    // Each level is pinned from both sides: what it adds, and what must wait for a higher level.
    // The canvas is absent even at level 3 because these solves have no model behind them.
    const std::vector<Case> cases = {
        {0, {}, {"<p>", "Statistics"}},
        {1,
         {"<p>Convergence reached.</p>", "<h2>Statistics</h2>", "<td nowrap=\"nowrap\"><b>Number of unknowns</b></td>"},
         {"Solver parameters", "GLOBAL ITERATION", "Unknown tracing table", "Calculated Jacobian Matrix"}},
        {2,
         {"GLOBAL ITERATION, TIME: ", "<h2>Solver parameters</h2>", "<h2>Unknown variables</h2>",
          "<h2>Residue equations</h2>", "Unknown tracing table", "Increment of unknowns", "Convergence process table",
          "Global convergence criteria (TOLTYPE)</b></td><td nowrap=\"nowrap\">RELTOL"},
         {"Calculated Jacobian Matrix", "JACOBIAN (J)", "<canvas"}},
        {3, {"<h3>Calculated Jacobian Matrix</h3>", "JACOBIAN (J)", "Calculated Jacobian matrix (J)"}, {"<canvas"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        TracedSolve solve(3, c.level);
        ASSERT_EQ(solve.status, 1);
        const std::string page = solve.report();
        if (c.level == 0) {
            EXPECT_TRUE(page.empty());
        }
        for (const auto& snippet : c.present) EXPECT_NE(page.find(snippet), std::string::npos) << snippet;
        for (const auto& snippet : c.absent) EXPECT_EQ(page.find(snippet), std::string::npos) << snippet;
        if (c.level >= 1) {
            // Level 1 prints the result message once; from level 2 on the page carries it twice.
            EXPECT_EQ(count(page, "<p>Convergence reached.</p>"), c.level >= 2 ? 2 : 1);
            EXPECT_EQ(htmlProblems(page), "");
        }
    }
}

TEST(NewtonTrace, CallersMessageAndSummary)
{
    TracedSolve solve(2, 2);
    // A message from the caller takes both places that the result text has at level 2.
    EXPECT_EQ(count(solve.report(-1, nullptr, "box 4 failed"), "<p>box 4 failed</p>"), 2);
    std::string out;
    // With true as third argument the method returns just the message line: the solver's own
    // result text when the caller's message is empty, otherwise the caller's words unchanged.
    EXPECT_EQ(solve.newton->htmlReport(out, -1, true, "", nullptr), "Convergence reached.");
    EXPECT_EQ(solve.newton->htmlReport(out, -1, true, "own words", nullptr), "own words");
}

TEST(NewtonTrace, NamesAndExpressionsAreEscaped)
{
    // Level 3 is used because it adds the Jacobian tables to the page, so more places than the
    // level 2 tables are searched for raw names.
    TracedSolve solve(2, 3);
    const std::string page = solve.report();
    EXPECT_EQ(page.find("A<B>"), std::string::npos);
    EXPECT_EQ(page.find("A < B &&"), std::string::npos);
    // The expected text stops before the quotes of the name, so the test leaves open how those are
    // written. The two checks above show that the raw forms appear nowhere.
    EXPECT_NE(page.find("<b>A&lt;B&gt;&amp;"), std::string::npos);
    EXPECT_EQ(htmlProblems(page), "");
}

TEST(NewtonTrace, EmptySystemAndBoxHeadings)
{
    // With no unknowns and no model the report shrinks to one heading, with the placeholder method
    // name and time 0.
    TracedSolve empty(0, 2);
    const std::string page = empty.report();
    EXPECT_EQ(page, "<br><br><hr size=\"2\"/><h2><b>(UNKNOWN_METHOD, EMPTY NON-LINEAR PROBLEM. NO UNKNOWNS FOUND, "
                    "TIME: 0) </b></h2><hr size=\"2\"/>");

    testsupport::SolverModel model;
    model.SMETHOD = 1;
    TracedSolve boxed(2, 2, &model);
    // The time is changed after the solve and still shows in the heading, so the report reads the
    // model when it is written, not when the system was solved.
    model.TIME = 2.5;
    EXPECT_NE(boxed.report(3).find("(NR, BOX 3 ITERATION, TIME: 2.5) </b></h2>"), std::string::npos);
    // box 0 is the global system here
    const std::string global = boxed.report(0);
    EXPECT_NE(global.find("(NR, GLOBAL ITERATION, TIME: 2.5) "), std::string::npos);
    EXPECT_NE(global.find("href=\"#Residue-1-"), std::string::npos);
}

TEST(NewtonTrace, SecondReportDoesNotRepeatTheFirst)
{
    // Both reports come from the same solved object. If the second were added to text kept from
    // the first, the Statistics heading would be counted twice and the sizes would differ.
    TracedSolve solve(2, 2);
    const std::string first = solve.report();
    const std::string second = solve.report();
    EXPECT_EQ(count(second, "<h2>Statistics</h2>"), 1);
    EXPECT_EQ(first.size(), second.size());
}

TEST(NewtonTrace, OneIterationHasNoIncrementsTable)
{
    INTEG_solver_info info;
    newtontest::fillDefaults(info, 1, 1e-6);
    info.debugLevel = 2;
    INTEG_NewtonRaphson newton(info, nullptr);
    // The residue is linear with root 2. The start 2.1 gives f = 0.3, and a difference quotient of
    // a straight line is its slope 3 up to rounding, so one step of -0.1 ends the solve.
    RecordingResidues residues([](int, const double* x, double* f) { f[0] = 3.0 * x[0] - 6.0; });
    newton.m_functor = &residues;
    double x = 2.1, f = 0.0;
    int status = 0;
    newton.solve(&x, &f, &status, -1);
    ASSERT_EQ(newton.getIterations(), 1);
    std::string out;
    newton.htmlReport(out, -1, false, "", nullptr);
    EXPECT_EQ(out.find("Increment of unknowns"), std::string::npos);
    EXPECT_NE(out.find("Convergence process table"), std::string::npos);
}

// A model whose solves may draw charts into a temporary destination folder.
class ChartModel {
public:
    // These four settings are the ground state for charts; ChartsNeedEveryCondition takes three of
    // them away one at a time. The folder is declared before the model, so it is created first and
    // removed last.
    ChartModel()
    {
        model.m_debugLevel = 4;
        model.setLogProgramme(true);
        model.getSolver()->chartsAvailable = true;
        model.manager()->errors_setDestinationPath(dir.path().c_str());
    }
    testsupport::TempDir dir;
    testsupport::SolverModel model;
};

TEST(NewtonTrace, ChartsWithTheirDataFiles)
{
    ChartModel charts;
    charts.model.getSolver()->calcStamp().calcName = "point-7";
    TracedSolve solve(3, 2, &charts.model);
    std::vector<std::string> ids;
    const std::string page = solve.report(-1, &ids);
    // The hyphen of "point-7" becomes an underscore in the ids, while the data file keeps it. A
    // change to one naming rule must not be carried over to the other.
    EXPECT_EQ(ids, (std::vector<std::string>{"point_7_global_unknown_delta_evolution", "point_7_global_residue_evolution"}));
    EXPECT_NE(page.find("<canvas id=\"canvas_point_7_global_residue_evolution\"></canvas>"), std::string::npos);
    EXPECT_NE(page.find("window.open(\"./log_data/plot_point-7-global-residue-evolution_data.dat\", '_blank');"),
              std::string::npos);
    const std::string data =
        testsupport::readFile(charts.dir.path() + "/log/log_data/plot_point-7-global-residue-evolution_data.dat");
    // Searching backwards from position 0 is a starts-with test: a comment line with the plot
    // name, then a row that begins with 0 and a tab.
    EXPECT_EQ(data.rfind("#point-7-global-residue-evolution\n0\t", 0), 0u) << data;
    // One row per trace record plus the name line, so 6 records would give 7 line ends.
    EXPECT_EQ(count(data, "\n"), static_cast<int>(solve.newton->m_records.size()) + 1);
}

TEST(NewtonTrace, HostileCalculationNameStaysInTheLogFolder)
{
    ChartModel charts;
    // The name tries to climb two folders, to end a quoted script string and to open a tag, all at
    // once.
    charts.model.getSolver()->calcStamp().calcName = "../../escape\"'<x>";
    TracedSolve solve(2, 2, &charts.model);
    std::vector<std::string> ids;
    const std::string page = solve.report(-1, &ids);
    ASSERT_EQ(ids.size(), 2u);
    const std::regex identifier("[A-Za-z0-9_]+");
    for (const auto& id : ids) EXPECT_TRUE(std::regex_match(id, identifier)) << id;
    // every data file lies directly in log/log_data, nothing was written above the folder
    int files = 0;
    // The walk covers the whole temporary folder, so a file that climbed out of log_data but
    // stayed below the root is found too. Two files are expected, one for each chart.
    for (const auto& entry : fs::recursive_directory_iterator(charts.dir.path())) {
        if (!entry.is_regular_file()) continue;
        ++files;
        EXPECT_EQ(entry.path().parent_path(), fs::path(charts.dir.path()) / "log" / "log_data");
        EXPECT_TRUE(std::regex_match(entry.path().filename().string(), std::regex("plot_[A-Za-z0-9_-]+_data\\.dat")))
            << entry.path();
    }
    EXPECT_EQ(files, 2);
    EXPECT_FALSE(fs::exists(fs::path(charts.dir.path()).parent_path() / "escape"));
    EXPECT_EQ(page.find("escape\"'"), std::string::npos);
}

TEST(NewtonTrace, MoreThanFiftyUnknownsGiveNoChart)
{
    ChartModel charts;
    TracedSolve wide(51, 2, &charts.model);
    // More than one iteration is required first, so that a very short solve cannot be the reason
    // for the missing charts.
    ASSERT_GT(wide.newton->getIterations(), 1);
    std::vector<std::string> ids;
    const std::string page = wide.report(-1, &ids);
    EXPECT_TRUE(ids.empty());
    EXPECT_NE(page.find("<p>Warning: unknown evolution plot no generated, too many unknowns (limit to plot is 50)</p>"),
              std::string::npos);
    EXPECT_NE(page.find("<p>Warning: residue evolution plot no generated, too many unknowns (limit to plot is 50)</p>"),
              std::string::npos);
    EXPECT_EQ(page.find("<canvas"), std::string::npos);

    // The limit is inclusive: 50 unknowns still give both charts.
    TracedSolve fifty(50, 2, &charts.model);
    ids.clear();
    fifty.report(-1, &ids);
    EXPECT_EQ(ids.size(), 2u);
}

TEST(NewtonTrace, ChartsNeedEveryCondition)
{
    struct Case {
        const char* what;
        std::function<void(testsupport::SolverModel&)> change;
    };
    const std::vector<Case> cases = {
        {"model debug level 3", [](testsupport::SolverModel& m) { m.m_debugLevel = 3; }},
        {"log off", [](testsupport::SolverModel& m) { m.setLogProgramme(false); }},
        {"chart switch off", [](testsupport::SolverModel& m) { m.getSolver()->chartsAvailable = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh model with all conditions met, so one change cannot leak
        // into the next. The change must come before TracedSolve, which solves at once.
        ChartModel charts;
        c.change(charts.model);
        TracedSolve solve(2, 2, &charts.model);
        std::vector<std::string> ids;
        const std::string page = solve.report(-1, &ids);
        EXPECT_TRUE(ids.empty());
        EXPECT_EQ(page.find("<canvas"), std::string::npos);
    }
}

}  // namespace
