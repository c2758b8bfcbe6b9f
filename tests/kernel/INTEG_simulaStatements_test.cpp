/*
 * Drives the transient and steady statements of a simulation model and checks what they answer:
 * the status, the code and message written through the caller's pointers, and the state left on
 * the model. In most tests a StatementModel carries a scripted solver, whose steady, integration,
 * continuation and step hooks stand in for the numerical work and note what they saw while
 * running. A hook must be set before the statement that calls it, and it stays set for the
 * statements after it. The last test replaces the script with the real steady solve on a model of
 * one unknown, and takes its expected code and text from a second model solved directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"
#include "statement_fixture.h"

using testsupport::ScriptedSolver;
using testsupport::StatementModel;

TEST(IntegSimulaStatements, SteadyReportsTheSolveOrTheWorstErrorOfItsRun)
{
    struct Case {
        const char* what;
        // The reports filed during the solve: severity, code.
        std::vector<std::pair<int, int>> reports;
        t_statusIntegration result;
        int codeLeft;
        const char* textLeft;
        int code;
        const char* message;
    };
    // A code other than 0 and 1 left by the solve stands with its text, so 204 is kept although
    // 205 was reported. With 0 or 1 left and the solve failed, the worst report of the run is
    // taken instead: severity decides first, then the larger code. Thus 203 at severity 9 beats
    // 205 at severity 8, and 204 at severity 8 beats 300 at severity 7.
    const Case cases[] = {
        {"a solution", {}, STEADY_OK, 1, "", 1, ""},
        {"a solution with a note keeps the solve's code", {{1, 500}}, STEADY_OK, 1, "", 1, ""},
        {"the solve's own failure", {{8, 205}}, STEADY_NOK, 204, "no solution", 204, "no solution"},
        {"a failure with the code at 1 and nothing recorded", {}, STEADY_NOK, 1, "", 1, ""},
        {"two errors: the larger code", {{8, 204}, {8, 205}}, STEADY_NOK, 1, "", 205, "report 205"},
        {"a later kill point wins", {{8, 204}, {8, 205}, {9, 203}}, STEADY_NOK, 0, "", 203,
         "report 203"},
        {"a later warning does not", {{8, 204}, {7, 300}}, STEADY_NOK, 1, "", 204, "report 204"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatementModel model;
        // Reported before the statement: not part of its run.
        model.solver->record(99, 999, 1, "before");
        // The script captures the model and the case by reference, which holds because both live
        // until the end of this pass of the loop.
        model.solver->steady = [&](int* code, std::string* text) {
            for (const auto& report : c.reports)
                model.solver->record(report.first, report.second, 1,
                                     "report " + std::to_string(report.second));
            *code = c.codeLeft;
            *text = c.textLeft;
            return c.result;
        };
        // No case expects -7 or "old", so the checks below also prove that both outputs are
        // written when the answer is 1 and an empty text.
        int code = -7;
        std::string message = "old";
        EXPECT_EQ(model.STEADY(&code, &message), c.result);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(message, c.message);
        EXPECT_FALSE(model.solver->quietSeen);
        // The list of all errors keeps what was reported before.
        EXPECT_EQ(model.numberOfErrors(false), static_cast<int>(c.reports.size()) + 1);
    }
}

TEST(IntegSimulaStatements, SteadyRunsWithoutCodeOrMessageAndMarksItselfRunning)
{
    // The model starts as if a transient were running. During the solve inInteg must read false
    // and inSteady true, and afterwards both must be back at the values they had before the call,
    // not simply cleared.
    StatementModel model;
    model.inInteg = true;
    model.solver->steady = [](int* code, std::string* text) {
        // The script writes through both pointers, so the statement has to supply storage of its
        // own when the caller passes null.
        EXPECT_NE(code, nullptr);
        *code = 204;
        *text = "no solution";
        return STEADY_NOK;
    };
    EXPECT_EQ(model.STEADY(nullptr, nullptr), STEADY_NOK);
    EXPECT_TRUE(model.solver->inSteadySeen);
    EXPECT_FALSE(model.solver->inIntegSeen);
    EXPECT_FALSE(model.inSteady);
    EXPECT_TRUE(model.inInteg);

    // The flags are put back when an exception leaves the statement.
    model.solver->steady = [](int*, std::string*) -> t_statusIntegration {
        // The lambda names its return type because a body that only throws would be deduced as
        // returning void. The exception reaching the caller also shows that STATIONARY runs the
        // same steady hook as STEADY.
        throw std::runtime_error("leaves");
    };
    EXPECT_THROW(model.STATIONARY(nullptr, nullptr), std::runtime_error);
    EXPECT_FALSE(model.inSteady);
    EXPECT_TRUE(model.inInteg);
}

TEST(IntegSimulaStatements, SilentFormsLeaveTheModelNotSilent)
{
    StatementModel model;
    bool silentInside = false;
    model.solver->steady = [&](int*, std::string*) {
        silentInside = model.silentMode();
        return STEADY_OK;
    };
    model.solver->integration = [&](int*, std::string*) {
        silentInside = model.silentMode();
        return INTEG_END;
    };
    int code = 0;
    // Silent mode is on before the call and off after it, so the silent forms do not put back the
    // earlier setting: they end with silence switched off.
    model.setSilentMode(true);
    EXPECT_EQ(model.STEADY_SILENT(&code, nullptr), STEADY_OK);
    EXPECT_TRUE(silentInside);
    EXPECT_FALSE(model.silentMode());

    // Reset, so that the next check cannot pass on the value left by the steady run.
    silentInside = false;
    model.setSilentMode(true);
    EXPECT_EQ(model.INTEG_SILENT(&code, nullptr), INTEG_END);
    EXPECT_TRUE(silentInside);
    EXPECT_FALSE(model.silentMode());
}

TEST(IntegSimulaStatements, TransientStatementsReportTheWorstErrorOfTheirRun)
{
    StatementModel model;
    int code = -1;
    std::string message = "old";
    // Nothing reported: INTEG_END, 1 and no text, whatever the operation wrote.
    model.solver->integration = [](int* code, std::string* text) {
        *code = 77;
        *text = "overwritten";
        return INTEG_END;
    };
    // Here the 77 and its text are dropped, unlike in STEADY, where a code such as 204 written by
    // the solve is kept. A transient statement takes its answer from the reports of its run.
    EXPECT_EQ(model.INTEG(&code, &message), INTEG_END);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(message, "");
    EXPECT_TRUE(model.solver->inIntegSeen);
    EXPECT_FALSE(model.solver->inSteadySeen);
    EXPECT_FALSE(model.inInteg);

    // One warning of the run gives its code and message.
    model.solver->integration = [&](int*, std::string*) {
        model.solver->record(7, 218, 1, "interval changed");
        return INTEG_END;
    };
    EXPECT_EQ(model.INTEG(&code, &message), INTEG_END);
    EXPECT_EQ(code, 218);
    EXPECT_EQ(message, "interval changed");

    model.solver->continuation = [](int*, std::string*) { return INTEG_END; };
    EXPECT_EQ(model.INTEG_CONTINUE(&code, nullptr), INTEG_END);
    // With a null message the continuation gets the address of the shared static string, so the
    // pointers are compared and not the texts.
    EXPECT_EQ(model.solver->continueText, &INTEG_simula::s_dummyString);
    // The 218 of the previous run is still on the model but does not belong to this one, so the
    // code returns to 1.
    EXPECT_EQ(code, 1);
}

TEST(IntegSimulaStatements, IntervalEndIsSetAroundTheCommunicationStatements)
{
    StatementModel model;
    model.TIME = 0.0;
    int code = 0;
    model.solver->integration = [&](int*, std::string*) {
        model.TIME = 10.0;
        return INTEG_END;
    };
    EXPECT_EQ(model.INTEG_TO(10.0, 1.0, &code, nullptr), INTEG_END);
    EXPECT_EQ(model.TSTOP, 10.0);
    EXPECT_EQ(model.CINT, 1.0);
    // The interval end is set twice. Before the run it is TIME + CINT = 0 + 1 = 1; after it, with
    // TIME moved to 10 by the script, 10 + 1 is cut to TSTOP = 10.
    EXPECT_EQ(model.solver->periodEndSeen, 1.0);
    EXPECT_EQ(model.solver->periodEnd, 10.0);

    struct Case {
        double time;
        double cint;
        double tstop;
        double end;
    };
    // The end is the smaller of TIME + CINT and TSTOP: 9.5 + 1 = 10.5 becomes 10, while 2 + 1 = 3
    // stays. In doubles 0.7 + 0.1 lies just under 0.8, and the exact comparison below needs it
    // moved onto TSTOP.
    const Case cases[] = {
        {9.5, 1.0, 10.0, 10.0},   // beyond TSTOP
        {2.0, 1.0, 10.0, 3.0},    // inside
        {0.7, 0.1, 0.8, 0.8},     // TIME + CINT falls short of TSTOP by less than the epsilon
        {0.0, 2.0, 10.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        model.TIME = c.time;
        model.CINT = c.cint;
        model.TSTOP = c.tstop;
        double endBefore = -1.0;
        model.solver->step = [&](int*, std::string*) {
            // Read inside the step, because the value after the statement could be one set once
            // the step was over.
            endBefore = model.solver->periodEnd;
            return IS_CINT;
        };
        EXPECT_EQ(model.INTEG_CINT_EVENT(&code, nullptr), IS_CINT);
        EXPECT_EQ(endBefore, c.end);
    }
}

TEST(IntegSimulaStatements, StepAndIntervalForceTheStopAtCommunicationPointsForTheirDuration)
{
    StatementModel model;
    int code = 0;
    std::vector<t_statusIntegration> steps = {IS_STEP, IS_EVENT, IS_CINT};
    std::size_t next = 0;
    // The script has three answers and no bounds check, so next must go back to 0 before each
    // statement.
    model.solver->step = [&](int*, std::string*) { return steps[next++]; };

    model.eSetConfig(CFG_FORCE_STOP_CINT, false);
    EXPECT_EQ(model.INTEG_CINT(&code, nullptr), IS_CINT);
    // IS_STEP and IS_EVENT do not end INTEG_CINT, which goes on until the third answer, IS_CINT.
    EXPECT_EQ(model.solver->stepCalls, 3);
    EXPECT_TRUE(model.solver->forceStopCintSeen);
    EXPECT_FALSE(model.eGetConfig(CFG_FORCE_STOP_CINT));

    next = 0;
    EXPECT_EQ(model.INTEG_STEP(&code, nullptr), IS_STEP);
    EXPECT_TRUE(model.solver->forceStopCintSeen);
    EXPECT_FALSE(model.eGetConfig(CFG_FORCE_STOP_CINT));

    // The interval-or-event form stops at the event and leaves the switch alone.
    next = 0;
    EXPECT_EQ(model.INTEG_CINT_EVENT(&code, nullptr), IS_EVENT);
    // The earlier statements left this true, so false shows that the step noted the switch anew
    // and found it off.
    EXPECT_FALSE(model.solver->forceStopCintSeen);
}

TEST(IntegSimulaStatements, TransientStatementsOnTheModelLayerDefaultsEndAtOnce)
{
    testsupport::TestSimula model;
    int code = -1;
    std::string message = "old";
    EXPECT_EQ(model.INTEG(&code, &message), INTEG_END);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(message, "");
    EXPECT_EQ(model.INTEG_STEP(&code, &message), INTEG_END);
    EXPECT_EQ(model.INTEG_CONTINUE(&code, &message), INTEG_END);
}

namespace {

// A model of one unknown x whose residue is x*x - c and whose experiment body is one STEADY
// statement; what the statement answered is kept.
class SquareRootModel : public testsupport::TestSimula {
public:
    explicit SquareRootModel(double c) : m_c(c)
    {
        nUnknowns = 1;
        dyn = allocReals(1);
        der = allocReals(1);
        ldr = allocReals(1);
        res = allocReals(1);
        m_debugLevel = 0;
    }
    // With c = 2 the residue at the start x = 1 is -1 and vanishes at the square root of 2. With c
    // = -1 it is x*x + 1, at least 1 for any real x, so no solve can succeed.
    void fres(double*, double* x, double*, double* r) override { r[0] = x[0] * x[0] - m_c; }
    void runExperiment() override
    {
        ++experimentRuns;
        status = STEADY(&code, &message);
    }

    t_statusIntegration status = INTEG_NOK;
    int code = -1;
    std::string message = "old";

private:
    double m_c;
};

}  // namespace

// The statement run from the experiment body through the real steady solve. A failed solve
// answers STEADY_NOK with the code and text the solve left (the same as a direct solve of a twin
// model gives), and the failure is the error 204 of the calculation stamp; Newton-Raphson also
// reports it into the run's list of errors, with the solve's text as its reason.
TEST(IntegSimulaStatements, SteadyFromTheExperimentBodySolvesTheModel)
{
    struct Case {
        const char* what;
        double c;
        int smethod;
        t_statusIntegration status;
        // Errors in the run's list (all errors): 0 or one, 204.
        int reported;
    };
    const Case cases[] = {
        {"x*x = 2 by Newton-Raphson", 2.0, 1, STEADY_OK, 0},
        {"x*x = 2 by the hybrid method", 2.0, 2, STEADY_OK, 0},
        {"x*x = -1 by Newton-Raphson", -1.0, 1, STEADY_NOK, 1},
        {"x*x = -1 by the hybrid method", -1.0, 2, STEADY_NOK, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SquareRootModel model(c.c);
        model.SMETHOD = c.smethod;
        model.dyn[0] = 1.0;
        model.getSolver();
        int code = -1;
        std::string message = "old";
        // A failed STEADY does not fail the experiment: the safe run still returns true with code
        // 1, and the failure shows only in what the body kept.
        EXPECT_TRUE(model.runExperiment_SAFE(&code, &message));
        EXPECT_EQ(code, 1);
        EXPECT_EQ(model.experimentRuns, 1);
        EXPECT_EQ(model.status, c.status);
        EXPECT_EQ(model.numberOfErrors(false), c.reported);
        if (c.status == STEADY_OK) {
            EXPECT_EQ(model.code, 1);
            EXPECT_EQ(model.message, "");
            EXPECT_NEAR(model.dyn[0], std::sqrt(2.0), model.TOLERANCE);
            EXPECT_EQ(model.CODE_STATUS, STEADY_OK);
            continue;
        }
        // The twin needs the same c, method and starting value as the model, since its direct
        // solve supplies the expected code and text.
        SquareRootModel twin(c.c);
        twin.SMETHOD = c.smethod;
        twin.dyn[0] = 1.0;
        int solveCode = -1;
        std::string solveText;
        EXPECT_EQ(twin.getSolver()->solveSteady(&solveCode, solveText, false), STEADY_NOK);
        // A code of 0 or 1 would let STEADY answer with the worst report instead, and the
        // comparison with the twin would no longer hold.
        EXPECT_NE(solveCode, 0);
        EXPECT_NE(solveCode, 1);
        EXPECT_FALSE(solveText.empty());
        EXPECT_EQ(model.code, solveCode);
        EXPECT_EQ(model.message, solveText);
        EXPECT_EQ(model.getSolver()->calcStamp().result.errorCode(), 204);
        if (c.reported > 0) {
            const ERROR_INFO worst =
                model.getErrorInfo(model.getErrorIndexWithMaxSeverity(true), true);
            EXPECT_EQ(worst.errorCode(), 204);
            EXPECT_NE(worst.msg().find(solveText), std::string::npos) << worst.msg();
        }
    }
}
