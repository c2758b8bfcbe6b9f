// The structure statements of an experiment body: the order of the log lines of nested cases,
// calculations and points, the record a user calculation leaves, the HTML blocks (checked by
// xmllint, names shown as text), and the branches handed to the views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MVC/INTEG_interfaceComm.h"
#include "MVC/MVC_view.h"
#include "core/ERROR_INFO.h"
#include "kernel/INTEG_calculation_stamp.h"
#include "solver/INTEG_solver.h"
#include "solver_fixture.h"
#include "test_support.h"

using testsupport::LoggedSolverModel;

namespace {

// Last argument of the structure statements: with kReport a statement writes its begin or end
// texts, with kQuiet it only updates the stored names.
const bool kReport = true;
const bool kQuiet = false;

// The structure lines on the screen, in order (the empty lines of their texts dropped).
std::vector<std::string> structureLines()
{
    // Works on everything captured since the screen was last cleared. Calling rfind with position
    // 0 can match only at the start of the line, so other output that merely contains "Begin "
    // further on is dropped.
    std::vector<std::string> lines;
    for (const std::string& line : capturedScreenLines())
        if (line.rfind("Begin ", 0) == 0 || line.rfind("End of ", 0) == 0) lines.push_back(line);
    return lines;
}

// Copies the stamps out of the solver's list, so the result stays as it is when later statements
// register more.
std::vector<INTEG_calculation_stamp> registered(INTEG_solver& solver)
{
    std::vector<INTEG_calculation_stamp> stamps;
    const auto& list = solver.calcStampList();
    for (std::size_t i = 0; i < list.size(); ++i) stamps.push_back(list[i]);
    return stamps;
}

int count(const std::string& text, const std::string& part)
{
    int n = 0;
    // The search resumes one character after each hit, so overlapping occurrences count too: "aa"
    // is found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A view that keeps what each period report hands it.
class BranchView : public MVC_view {
public:
    BranchView(MVC_model* model, const char* name) : MVC_view(model, name, nullptr, false, false, false) {}
    // A null stamp is recorded as -1 and an empty name, which keeps both vectors the same length:
    // entry i of each belongs to the same call.
    void update(double, INTEG_calculation_stamp* stamp) override
    {
        statuses.push_back(stamp != nullptr ? stamp->result.m_status : -1);
        names.push_back(stamp != nullptr ? stamp->fullName : std::string());
    }
    void beginPeriod(INTEG_calculation_stamp*, double, double, double, std::string label) override
    {
        periods.push_back(label);
    }
    std::vector<int> statuses;
    std::vector<std::string> names;
    std::vector<std::string> periods;
};

// Stands in for the user interface the model polls. Only stopPressed can answer anything but 0,
// and a test changes that answer through pressed while the model holds a pointer to the object.
class StopButton : public INTEG_interfaceComm {
public:
    int stopPressedAtStart(int) override { return 0; }
    int stopPressed(INTEG_calculation_stamp*) override { return pressed; }
    int bodyEnded(int) override { return 0; }
    int pressed = 0;
};

}  // namespace

TEST(CalculationStructure, NestingIsClosedFromTheInsideOut)
{
    LoggedSolverModel run;
    INTEG_simula& model = run.model;
    model.CASE_BEGIN("C1", kReport);
    model.CALC_BEGIN("A", "design", "", kReport);
    model.POINT_BEGIN("P1", kReport);
    // No POINT_END is called here: beginning P2 closes P1, because two points cannot be open side
    // by side.
    model.POINT_BEGIN("P2", kReport);
    // A new calculation closes what is open from its own level down, first point P2 and then
    // calculation A, while case C1 stays open.
    model.CALC_BEGIN("B", "offdesign", "M=0.8", kReport);
    model.POINT_BEGIN("P3", kReport);
    // The same rule one level up: P3, B and C1 are closed in that order before C2 begins.
    model.CASE_BEGIN("C2", kReport);
    model.CASE_END(kReport);
    // Calculation A was given empty parameters, so its lines show the description alone; B's lines
    // carry ", parameters: M=0.8" at both begin and end.
    const std::vector<std::string> expected = {
        "Begin case \"C1\"...",
        "Begin calculation \"A\" (design)...",
        "Begin point \"P1\"",
        "End of point \"P1\"",
        "Begin point \"P2\"",
        "End of point \"P2\"",
        "End of calculation \"A\" (design)",
        "Begin calculation \"B\" (offdesign, parameters: M=0.8)...",
        "Begin point \"P3\"",
        "End of point \"P3\"",
        "End of calculation \"B\" (offdesign, parameters: M=0.8)",
        "End of case \"C1\"",
        "Begin case \"C2\"...",
        "End of case \"C2\"",
    };
    EXPECT_EQ(structureLines(), expected);

    // Each user calculation left its record, numbered from 0; the case of the second is the one
    // open when it ended.
    const std::vector<INTEG_calculation_stamp> stamps = registered(run.solver);
    // An assertion rather than an expectation, because the lines below index the first two
    // elements.
    ASSERT_EQ(stamps.size(), 2u);
    EXPECT_EQ(stamps[0].number, 0);
    EXPECT_EQ(stamps[0].fullName, "A-design");
    EXPECT_EQ(stamps[0].caseName, "C1");
    EXPECT_EQ(stamps[1].number, 1);
    EXPECT_EQ(stamps[1].fullName, "B-offdesign");
    EXPECT_EQ(stamps[1].identifier, "offdesign");
    EXPECT_EQ(stamps[1].parameters, "M=0.8");
    // No solve ran inside B, so its record carries plain OK and not the status of a solve.
    EXPECT_EQ(stamps[1].result.m_status, OK);
    EXPECT_TRUE(stamps[1].solved);
    EXPECT_EQ(stamps[1].debugLevel, 1);
    // The counter holds the number of the last calculation, not how many there were: two
    // calculations leave it at 1.
    EXPECT_EQ(run.solver.calcCounter, 1);
    EXPECT_TRUE(run.solver.caseName.empty());
    EXPECT_TRUE(run.solver.calcName.empty());
}

TEST(CalculationStructure, EmptyNamesAndQuietStatements)
{
    LoggedSolverModel run;
    INTEG_simula& model = run.model;
    // An empty name writes its begin texts; its end writes and registers nothing, but the number
    // advances.
    model.CALC_BEGIN("", "T", "", kReport);
    model.CALC_END(kReport);
    EXPECT_EQ(structureLines(), std::vector<std::string>{"Begin calculation \"\" (T)..."});
    EXPECT_TRUE(registered(run.solver).empty());
    EXPECT_EQ(run.solver.calcCounter, 0);
    // These flags outlast CALC_END and tell which texts of the begin were non-empty: the name ""
    // leaves its flag false, the description "T" sets its own.
    EXPECT_FALSE(run.solver.calcNameGiven);
    EXPECT_TRUE(run.solver.calcDescriptionGiven);

    // Quiet statements store their names and write nothing; the quiet end of a named
    // calculation registers nothing either.
    capturedScreen().clear();
    model.NEW_CASE("K");
    EXPECT_EQ(run.solver.caseName, "K");
    EXPECT_TRUE(run.solver.caseNameGiven);
    model.CALC_BEGIN("N", "T", "", kQuiet);
    model.POINT_BEGIN("P", kQuiet);
    EXPECT_EQ(run.solver.calcName, "N");
    EXPECT_TRUE(run.solver.pointNameGiven);
    // A quiet CASE_BEGIN still closes the open calculation N and point P: their names are emptied,
    // yet no line is written and no stamp registered.
    model.CASE_BEGIN("L", kQuiet);
    EXPECT_EQ(run.solver.caseName, "L");
    EXPECT_TRUE(run.solver.calcName.empty());
    EXPECT_TRUE(run.solver.pointName.empty());
    EXPECT_TRUE(structureLines().empty());
    EXPECT_TRUE(registered(run.solver).empty());
    EXPECT_FALSE(run.solver.calcParametersGiven);
}

TEST(CalculationStructure, AUserCalculationKeepsTheRecordOfTheSolveThatRanInside)
{
    struct Case {
        const char* what;
        bool steadyInside;
        int debugLevel;
        // Full names of the stamps expected after CALC_END; an empty list means that nothing may
        // be registered.
        std::vector<std::string> fullNames;
    };
    // With a solve inside, the single record is named after the solve, "N-steady-1", and CALC_END
    // adds no "N-T" beside it. Debug level 0 suppresses the record in both situations.
    const Case cases[] = {
        {"a steady solve inside", true, 1, {"N-steady-1"}},
        {"no solve inside", false, 1, {"N-T"}},
        {"DEBUG_LEVEL 0 with a solve", true, 0, {}},
        {"DEBUG_LEVEL 0 without", false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh model for each row, so every registered stamp must have number 0.
        LoggedSolverModel run;
        run.model.m_debugLevel = c.debugLevel;
        run.model.CALC_BEGIN("N", "T", "", kReport);
        if (c.steadyInside) {
            EXPECT_EQ(run.model.STEADY(nullptr, nullptr), STEADY_OK);
        }
        run.model.CALC_END(kReport);
        std::vector<std::string> names;
        for (const INTEG_calculation_stamp& stamp : registered(run.solver)) {
            names.push_back(stamp.fullName);
            EXPECT_EQ(stamp.number, 0);
            EXPECT_EQ(stamp.result.m_status, c.steadyInside ? STEADY_OK : OK);
        }
        // For the rows with debug level 0 the loop above has nothing to visit, so this comparison
        // is what checks them.
        EXPECT_EQ(names, c.fullNames);
    }
}

TEST(CalculationStructure, HtmlBlocksAreWellFormedAndShowNamesAsText)
{
    LoggedSolverModel run;
    INTEG_simula& model = run.model;
    const std::string label = "<img src=x>";
    model.CASE_BEGIN(label, kReport);
    model.CALC_BEGIN("A&B", label, "M=\"0.8\"", kReport);
    model.POINT_BEGIN(label, kReport);
    // One CASE_END closes the point, the calculation and the case, so three blocks must be ended
    // here.
    model.CASE_END(kReport);
    model.CALC_BEGIN("plain", "design", "", kReport);
    model.CALC_END(kReport);
    const std::string log = run.simulationLog();

    // The raw label must not appear anywhere in the log. The headings below show <, > and &
    // replaced by entities, while double quotes stay as they are.
    EXPECT_EQ(log.find("<img"), std::string::npos) << log;
    EXPECT_NE(log.find("<h1>Case \"&lt;img src=x&gt;\"</h1>"), std::string::npos) << log;
    EXPECT_NE(log.find("<h1>Calculation \"A&amp;B\" (&lt;img src=x&gt;, parameters: M=\"0.8\")</h1>"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("<h1>Point \"&lt;img src=x&gt;\"</h1>"), std::string::npos) << log;
    // Texts without special characters are written as they are.
    EXPECT_NE(log.find("<div data-role=\"collapsible\">\n<h1>Calculation \"plain\" (design)</h1>"),
              std::string::npos)
        << log;
    // One block each for the case, the calculation "A&B", the point and the calculation "plain".
    EXPECT_EQ(count(log, "<div data-role=\"collapsible\">"), 4);

    // The skip leaves the test at this point, so it comes after the text checks, which need no
    // external program.
    if (!testsupport::haveProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    const std::string page = run.dir.file("simulation.log.html");
    // Standard error is merged into the output, so a message from xmllint fails the empty-output
    // check even if the exit code is 0.
    const testsupport::CommandResult check =
        testsupport::runCommand("xmllint --html --noout " + testsupport::shellQuote(page) + " 2>&1");
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(check.output, "");
}

TEST(CalculationStructure, BranchesReachEveryViewAlsoWhileSilent)
{
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "not silent");
        LoggedSolverModel run;
        auto* view = new BranchView(&run.solver, "branches");
        run.model.silent = silent;
        run.model.NEW_BRANCH("hot");
        run.model.USE_BRANCH("cold");
        // NEW_BRANCH arrives with status BRANCH_TYPE and USE_BRANCH with BRANCH_USE, one update
        // each and in call order.
        EXPECT_EQ(view->statuses, (std::vector<int>{BRANCH_TYPE, BRANCH_USE}));
        EXPECT_EQ(view->names, (std::vector<std::string>{"hot", "cold"}));
        // The solver's current stamp is overwritten by each branch statement, so it describes the
        // last one.
        EXPECT_EQ(run.solver.calcStamp().fullName, "cold");
        EXPECT_EQ(run.solver.calcStamp().result.m_status, BRANCH_USE);
    }
}

TEST(CalculationStructure, AStopPressedDuringABranchLeavesTheStatement)
{
    LoggedSolverModel run;
    StopButton button;
    ASSERT_TRUE(run.model.commSetFunctor(static_cast<INTEG_interfaceComm*>(&button)));
    // Passes with the button released, which shows that the exception below comes from the press
    // and not from having a button attached.
    run.model.NEW_BRANCH("first");
    button.pressed = 1;
    try {
        run.model.NEW_BRANCH("second");
        ADD_FAILURE() << "a pressed STOP must leave the statement";
    } catch (const ERROR_INFO& error) {
        EXPECT_TRUE(error.isStop());
        EXPECT_EQ(error.msg(), "Button STOP activated");
    }
    // The button is declared after the model's fixture and so is destroyed before it; detaching it
    // keeps the model from holding a dangling pointer.
    ASSERT_TRUE(run.model.commSetFunctor(nullptr));
}
