// The experiment body control: the log of a run, the STOP button during and before the body, the
// failures inside and outside the body, the deck start that fails, the run modes of a deck model
// and the report manager it owns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "MVC/INTEG_interfaceComm.h"
#include "MVC/MVC_integControl.h"
#include "deck/INTEG_deck.h"
#include "kernel/INTEG_startUp.h"
#include "reports/RPT_manager.h"
#include "simula_fixture.h"
#include "solver/INTEG_solver.h"

using testsupport::TestSimula;

namespace {

// A solver whose deck start, deck end and summary the tests steer.
class BodySolver : public INTEG_solver {
public:
    using INTEG_solver::INTEG_solver;
    // The counter goes up before the answer is given, so a refused start counts as well. A false
    // answer makes the control log its deckBegin() error and skip both the body and the summary.
    bool deckBegin() override
    {
        ++begins;
        return beginAnswer;
    }
    bool deckEnd() override
    {
        ++ends;
        return true;
    }
    void printCounters() override
    {
        ++summaries;
        // Both throws come before the base call, so a failing summary is counted but prints
        // nothing of its own. The literal is thrown as const char* and the 7 as int, because the
        // control answers each type with a different line.
        if (summaryThrowsText) throw "summary text failure";
        if (summaryThrowsInt) throw 7;
        INTEG_solver::printCounters();
    }
    bool beginAnswer = true;
    bool summaryThrowsText = false;
    bool summaryThrowsInt = false;
    int begins = 0;
    int ends = 0;
    int summaries = 0;
};

class BodyModel : public TestSimula {
public:
    BodyModel()
    {
        // One object under two pointers: the base works through m_solver, while the tests reach
        // the counters and switches through the typed solver.
        m_solver = solver = new BodySolver(this);
        solver->initSolver();
        setMainModelPtr(this);
    }
    void runExperiment() override
    {
        ++runs;
        // An empty body is a run that does nothing; without the check, calling the empty
        // std::function would throw std::bad_function_call and look like a failure of the body.
        if (body) body(*this);
    }

    BodySolver* solver;
    int runs = 0;
    std::function<void(BodyModel&)> body;
};

// The two flags are separate because the control asks at two moments: pressedAtStart prevents the
// run, pressed interrupts one that has begun.
class StopButton : public INTEG_interfaceComm {
public:
    int stopPressedAtStart(int) override { return pressedAtStart ? 1 : 0; }
    int stopPressed(INTEG_calculation_stamp*) override { return pressed ? 1 : 0; }
    int bodyEnded(int) override
    {
        ++ended;
        return 0;
    }
    bool pressed = false;
    bool pressedAtStart = false;
    int ended = 0;
};

// Matches the whole line exactly, so a longer line that merely contains the text does not count.
bool has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool hasProcessorTime(const std::vector<std::string>& lines)
{
    const std::string head = "Total processor time: ";
    const std::string tail = " seconds";
    for (const std::string& line : lines) {
        // The time differs from run to run, so only the text around it is compared. The head has
        // 22 characters and the tail 8, so a line needs at least 31: "Total processor time: 0.5
        // seconds" has 33 and passes. The size test comes first because it also keeps the unsigned
        // subtraction below from wrapping on short lines.
        if (line.size() > head.size() + tail.size() && line.compare(0, head.size(), head) == 0 &&
            line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            return true;
    }
    return false;
}

const char* const kFatal =
    "Simulation stopped. A fatal error was detected, check the previous error messages.";

std::vector<std::string> runBody(BodyModel& model)
{
    // Only the screen is cleared, so the lines belong to this run alone; the counters of the model
    // and its solver keep adding up over repeated calls.
    capturedScreen().clear();
    model.getCtrl()->executeBody();
    return capturedScreenLines();
}

}  // namespace

TEST(ExperimentBodyControl, RunsTheBodyBetweenItsLogLines)
{
    BodyModel model;
    const auto lines = runBody(model);
    EXPECT_EQ(model.runs, 1);
    EXPECT_EQ(model.solver->begins, 1);
    EXPECT_EQ(model.solver->summaries, 1);
    EXPECT_EQ(model.solver->ends, 0);
    const auto begin = std::find(lines.begin(), lines.end(), "Begin execution of experiment BODY...");
    const auto end = std::find(lines.begin(), lines.end(), "End execution of experiment BODY");
    // Fatal assertions, since the order of the two positions means something only when both lines
    // were found.
    ASSERT_NE(begin, lines.end());
    ASSERT_NE(end, lines.end());
    EXPECT_LT(begin, end);
    EXPECT_TRUE(hasProcessorTime(lines));
    EXPECT_EQ(model.getCtrl(), model.getCtrl());
    EXPECT_EQ(model.getCtrl()->solver(), model.solver);
    EXPECT_EQ(model.getCtrl()->topClass(), &model);
    EXPECT_EQ(model.getCtrl()->reportManager()->factories().size(), 4u);
}

TEST(ExperimentBodyControl, StopDuringTheBodyIsLoggedAndTheRunStillEnds)
{
    BodyModel model;
    StopButton button;
    // The cast to the interface comes first because a void* must be cast back to the same type it
    // was made from.
    model.commSetFunctor(static_cast<void*>(static_cast<INTEG_interfaceComm*>(&button)));
    initSimulaPlotView(&model);
    // The body reports a point: the monitor asks the host, which has STOP pressed.
    model.body = [](BodyModel& m) { m.REPORT_REFRESH(); };
    button.pressed = true;
    const auto lines = runBody(model);
    EXPECT_TRUE(has(lines, "Simulation stopped by the user. Button STOP activated"));
    EXPECT_FALSE(has(lines, "End execution of experiment BODY"));
    EXPECT_TRUE(hasProcessorTime(lines));
    EXPECT_EQ(button.ended, 1);
    // STOP pressed before the body: nothing runs and nothing is logged.
    button.pressedAtStart = true;
    // The counts are still those of the first run: the body was not entered again and the host got
    // no second bodyEnded.
    const auto before = runBody(model);
    EXPECT_EQ(model.runs, 1);
    EXPECT_FALSE(hasProcessorTime(before));
    EXPECT_EQ(button.ended, 1);
}

TEST(ExperimentBodyControl, DeckBeginThatFailsLogsOnlyItsLine)
{
    BodyModel model;
    model.solver->beginAnswer = false;
    const auto lines = runBody(model);
    // Comparing the whole log also proves that no begin line, end line or processor time was
    // written.
    EXPECT_EQ(lines, std::vector<std::string>({"Error: deckBegin()"}));
    EXPECT_EQ(model.runs, 0);
    EXPECT_EQ(model.solver->summaries, 0);
}

TEST(ExperimentBodyControl, FailuresInTheBody)
{
    struct Case {
        const char* what;
        std::function<void(BodyModel&)> body;
        int firstCode;     // before the run
        int expectedCode;  // after it
        const char* line;
    };
    // An error 278 is recorded as the first error code only while that is 0: 0 becomes 278, but an
    // earlier 244 stays. An error 244 thrown by the body leaves the 0 as it was.
    const Case cases[] = {
        {"matrix error", [](BodyModel&) { throw ERROR_INFO(99, 278, 1, 98, "", "matrix", DBL_MIN); }, 0, 278, kFatal},
        {"matrix error after another", [](BodyModel&) { throw ERROR_INFO(99, 278, 1, 98, "", "matrix", DBL_MIN); },
         244, 244, kFatal},
        {"other error", [](BodyModel&) { throw ERROR_INFO(99, 244, 1, 98, "", "fatal", DBL_MIN); }, 0, 0, kFatal},
        {"user stop", [](BodyModel&) { throw ERROR_INFO(true, "by the host"); }, 0, 0,
         "Simulation stopped by the user. by the host"},
        {"standard exception", [](BodyModel&) { throw std::runtime_error("x"); }, 0, 0, kFatal},
        {"int", [](BodyModel&) { throw 3; }, 0, 0, kFatal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new model for each case, so the summary count and the first error code do not carry
        // over.
        BodyModel model;
        model.body = c.body;
        model.firstErrorCode = c.firstCode;
        const auto lines = runBody(model);
        EXPECT_EQ(model.firstErrorCode, c.expectedCode);
        EXPECT_TRUE(has(lines, c.line)) << capturedScreen();
        EXPECT_TRUE(hasProcessorTime(lines));
        EXPECT_EQ(model.solver->summaries, 1);
    }
}

// Here the body succeeds and the summary throws. The exception does not leave executeBody: a text
// is logged as it stands, an int gives a fixed line, and in both cases the processor time is
// missing.
TEST(ExperimentBodyControl, FailuresOutsideTheBodyEndIt)
{
    BodyModel text;
    text.solver->summaryThrowsText = true;
    auto lines = runBody(text);
    EXPECT_TRUE(has(lines, "summary text failure"));
    EXPECT_FALSE(hasProcessorTime(lines));

    BodyModel number;
    number.solver->summaryThrowsInt = true;
    lines = runBody(number);
    EXPECT_TRUE(has(lines, "Solver numeric exception. Stops simulation."));
    EXPECT_FALSE(hasProcessorTime(lines));
}

TEST(ExperimentBodyControl, RunModesOfADeckModel)
{
    struct Case {
        int runMode;
        int runs;
        int ends;
        bool batch;
    };
    // Modes 0 and 1 skip the body and hand the deck over through processDeck, 2 and 3 do neither,
    // 4 and 5 run the body. The deck is ended once in each mode.
    const Case cases[] = {{0, 0, 1, true},  {1, 0, 1, true},  {2, 0, 1, false},
                          {3, 0, 1, false}, {4, 1, 1, false}, {5, 1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runMode);
        BodyModel model;
        INTEG_deck deck(&model);
        model.solver->deck = &deck;
        model.deck = true;
        model.runMode = c.runMode;
        INTEG_deck* before = processDeck;
        // Starting from null, the later comparison with this deck shows that the run itself set
        // the global.
        processDeck = nullptr;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const auto lines = runBody(model);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(model.runs, c.runs);
        EXPECT_EQ(model.solver->ends, c.ends);
        EXPECT_EQ(deck.fromExperimentBody, c.batch);
        EXPECT_EQ(processDeck == &deck, c.batch);
        EXPECT_EQ(has(lines, "Begin execution of experiment BODY..."), c.runs == 1);
        // The time and the summary are expected even in the modes that never enter the body.
        EXPECT_TRUE(hasProcessorTime(lines));
        EXPECT_EQ(model.solver->summaries, 1);
        // The deck is local to this iteration, so the global must not keep pointing at it. The
        // checks above are non-fatal, so a failed one does not skip this line.
        processDeck = before;
    }
}
