/*
 * Checks how the model's guarded and time-limited calls turn exceptions, refused arguments and
 * expired limits into a status, a code and a message. Lambdas scripted into the model's solver
 * stand for the steady solve, the integration and the single step, so a test decides what a call
 * meets inside. A table pairs four guarded forms with the solver operation each one runs, and the
 * first two tests send the same situations through all of them. Outcomes are read from the return
 * value, from the code and message passed by pointer, and from traces on the model such as its
 * results list, its flags and the captured screen.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/ERROR_INFO.h"
#include "kernel/INTEG_simula.h"
#include "screen_capture.h"
#include "statement_fixture.h"

using testsupport::ScriptedSolver;
using testsupport::StatementModel;

namespace {

using Thrower = std::function<void()>;

// The guarded forms and what each runs.
struct GuardedForm {
    const char* name;
    // One shared signature lets a single loop call the forms through a member pointer, as
    // (model.*form.form)(&code, &message).
    t_statusIntegration (INTEG_simula::*form)(int*, std::string*);
    // Expected both after an exception and when the code pointer is null.
    t_statusIntegration failure;
    const char* fixedText;
    // Points the statement's solver operation at the thrower.
    void (*arm)(ScriptedSolver&, Thrower);
};

const char* const kIntegrating = "Unknown exception when integrating the model";
const GuardedForm kForms[] = {
    {"STEADY_SAFE", &INTEG_simula::STEADY_SAFE, STEADY_NOK,
     "Unknown exception when calculating a steady state (probably a numeric exception)",
     [](ScriptedSolver& s, Thrower t) {
         // The throw leaves before the return, so a form that answered STEADY_OK here would show
         // that the exception never happened.
         s.steady = [t](int*, std::string*) { t(); return STEADY_OK; };
     }},
    {"INTEG_SAFE", &INTEG_simula::INTEG_SAFE, INTEG_NOK, kIntegrating,
     [](ScriptedSolver& s, Thrower t) {
         s.integration = [t](int*, std::string*) { t(); return INTEG_END; };
     }},
    {"INTEG_STEP_SAFE", &INTEG_simula::INTEG_STEP_SAFE, INTEG_NOK, kIntegrating,
     [](ScriptedSolver& s, Thrower t) {
         s.step = [t](int*, std::string*) { t(); return IS_STEP; };
     }},
    {"INTEG_CINT_SAFE", &INTEG_simula::INTEG_CINT_SAFE, INTEG_NOK, kIntegrating,
     [](ScriptedSolver& s, Thrower t) {
         // This form is armed through the same step operation as INTEG_STEP_SAFE; there is no
         // separate solver operation for it.
         s.step = [t](int*, std::string*) { t(); return IS_CINT; };
     }},
};

// The second argument is the code the tests expect back, 257. The stop flag is set afterwards, so
// both variants carry the same code and text and differ in m_stop alone.
ERROR_INFO fatalError(bool stop)
{
    ERROR_INFO error(99, 257, 51, 98, "x", "range of x violated", 0.0);
    error.m_stop = stop;
    return error;
}

}  // namespace

// Runs 4 forms against 4 exceptions, each pair on a new model so that flags or records of one pair
// cannot influence the next.
TEST(IntegSimulaGuarded, EveryExceptionBecomesTheFormsFailureWithCodeAndMessage)
{
    struct Throw {
        const char* what;
        Thrower thrower;
        int code;
        // Null: the form's fixed text.
        const char* message;
    };
    // An ERROR_INFO brings its own code and text. The other three end in 201 with the form's text,
    // so the "numeric" of the runtime_error is not passed on.
    const Throw throws[] = {
        {"an ERROR_INFO", [] { throw fatalError(false); }, 257, "range of x violated"},
        {"a text exception", [] { throw std::string(); }, 201, nullptr},
        {"a standard exception", [] { throw std::runtime_error("numeric"); }, 201, nullptr},
        {"an unknown exception", [] { throw 42; }, 201, nullptr},
    };
    for (const GuardedForm& form : kForms) {
        for (const Throw& t : throws) {
            SCOPED_TRACE(std::string(form.name) + " / " + t.what);
            StatementModel model;
            form.arm(*model.solver, t.thrower);
            // The start values match no expected result, so an output that the form leaves
            // unwritten fails the comparison.
            int code = -1;
            std::string message = "old";
            EXPECT_EQ((model.*form.form)(&code, &message), form.failure);
            EXPECT_EQ(code, t.code);
            EXPECT_EQ(message, t.message != nullptr ? t.message : form.fixedText);
            // Both flags must be down on the exception path as well, not just after a normal
            // return.
            EXPECT_FALSE(model.inSteady || model.inInteg);
        }
    }
}

TEST(IntegSimulaGuarded, NullCodeRunsNothingAndResultsPassThrough)
{
    for (const GuardedForm& form : kForms) {
        SCOPED_TRACE(form.name);
        StatementModel model;
        std::string message = "old";
        EXPECT_EQ((model.*form.form)(nullptr, &message), form.failure);
        // Adding the three counters covers whichever operation the form would have run, so the
        // loop needs no case per form.
        EXPECT_EQ(model.solver->steadyCalls + model.solver->integrateCalls +
                      model.solver->stepCalls,
                  0);
        EXPECT_EQ(message, "old");
    }

    StatementModel model;
    int code = 0;
    model.solver->steady = [](int*, std::string*) { return STEADY_OK; };
    // A null message is accepted, unlike a null code, and success turns the 0 passed in into 1.
    EXPECT_EQ(model.STEADY_SAFE(&code, nullptr), STEADY_OK);
    EXPECT_EQ(code, 1);
    // A failed solve that left the code at 1 gives the worst error of the run.
    model.solver->steady = [&](int*, std::string*) {
        // The lambda never writes its own code and text arguments, so 204 and "no solution" can
        // reach the caller only through this record.
        model.solver->record(8, 204, 1, "no solution");
        return STEADY_NOK;
    };
    std::string message;
    EXPECT_EQ(model.STEADY_SAFE(&code, &message), STEADY_NOK);
    EXPECT_EQ(code, 204);
    EXPECT_EQ(message, "no solution");
}

TEST(IntegSimulaGuarded, AStopIsLoggedAsStoppedByTheUser)
{
    StatementModel model;
    // The return type has to be written out: a body that only throws would be deduced as void,
    // which does not fit the solver's function type.
    model.solver->integration = [](int*, std::string*) -> t_statusIntegration {
        throw fatalError(true);
    };
    capturedScreen().clear();
    int code = 0;
    std::string message;
    EXPECT_EQ(model.INTEG_SAFE(&code, &message), INTEG_NOK);
    EXPECT_EQ(code, 257);
    EXPECT_NE(capturedScreen().find("Simulation stopped by the user. range of x violated"),
              std::string::npos);

    // Without clearing, the search below would find the text logged by the first call.
    capturedScreen().clear();
    model.solver->integration = [](int*, std::string*) -> t_statusIntegration {
        throw fatalError(false);
    };
    EXPECT_EQ(model.INTEG_SAFE(&code, &message), INTEG_NOK);
    EXPECT_EQ(capturedScreen().find("Simulation stopped by the user."), std::string::npos);
}

TEST(IntegSimulaGuarded, RunExperimentSafe)
{
    // Before the solver exists: false, 201, the message untouched.
    testsupport::TestSimula bare;
    int code = 0;
    std::string message = "old";
    EXPECT_FALSE(bare.runExperiment_SAFE(&code, &message));
    EXPECT_EQ(code, 201);
    EXPECT_EQ(message, "old");
    EXPECT_EQ(bare.experimentRuns, 0);

    StatementModel model;
    // Leaves a record behind so that the zero count after the run proves that a new experiment
    // starts with an empty error list.
    model.solver->record(8, 204, 1, "earlier run");
    EXPECT_TRUE(model.runExperiment_SAFE(&code, &message));
    EXPECT_EQ(code, 1);
    EXPECT_EQ(model.experimentRuns, 1);
    EXPECT_EQ(model.numberOfErrors(false), 0);

    model.experimentThrows = true;
    EXPECT_FALSE(model.runExperiment_SAFE(&code, &message));
    EXPECT_EQ(code, 201);
    EXPECT_EQ(message, "Unknown exception when running the simulation");
}

namespace {

// Wraps a lambda as the object that runWithTimeLimit calls.
class Function : public INTEG_interfaceRunTimeLimitFcn {
public:
    explicit Function(std::function<void()> body) : m_body(std::move(body)) {}
    void call() override { m_body(); }

private:
    std::function<void()> m_body;
};

// A steady solve that evaluates the residues until an evaluation fails (at most `limit` times).
void solveUntilResiduesFail(StatementModel& model, int limit)
{
    // The limit is captured by value because the lambda outlives this function; the model is
    // captured by reference and must outlive its use.
    model.solver->steady = [&model, limit](int* code, std::string* text) {
        double time = 0.0;
        for (int i = 0; i < limit; ++i) {
            if (!model.fres_root(&time, nullptr, nullptr, nullptr)) {
                *code = 204;
                *text = "no solution";
                // This is the solve's own account. In the time limit test the caller is expected
                // to replace it with code 10 and "Time limit was reached".
                return STEADY_NOK;
            }
        }
        return STEADY_OK;
    };
}

// Code and text part must match within the same entry; other entries may be present.
bool reported(const StatementModel& model, int code, const std::string& part)
{
    for (const auto& result : model.results)
        if (result.code == code && result.message.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(IntegSimulaGuarded, RefusedTimeLimitsReport285)
{
    StatementModel model;
    int code = -1;
    std::string message = "old";
    // Zero is not a positive limit. The refusal returns code 0 and an empty message, and the
    // reason appears in the results under 285.
    EXPECT_EQ(model.STEADY_TIME_LIMIT(&code, &message, 0), STEADY_NOK);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(message, "");
    EXPECT_EQ(model.solver->steadyCalls, 0);
    EXPECT_TRUE(reported(model, 285, "Invalid time limit. Please input a positive time limit in seconds."));

    EXPECT_EQ(model.runWithTimeLimit(nullptr, 5), 0);
    EXPECT_TRUE(reported(model, 285, "Invalid function argument."));
    Function nothing([] {});
    EXPECT_EQ(model.runWithTimeLimit(&nothing, -1), 0);

    // Nested inside a limited function: refused, and the outer execution goes on.
    t_statusIntegration inner = STEADY_OK;
    // The inner status starts as STEADY_OK, so the refusal has to overwrite it to be seen.
    Function nested([&] { inner = model.STEADY_TIME_LIMIT(&code, &message, 5); });
    EXPECT_EQ(model.runWithTimeLimit(&nested, 5), 1);
    EXPECT_EQ(inner, STEADY_NOK);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(reported(model, 285, "Time limited execution can't be nested. Please check your code."));
    EXPECT_EQ(model.timeLimitSeconds, 0.0);
}

// Exceptions of the function do not escape: they give 0, as a refused call does, and leave
// timedOut false because no limit expired.
TEST(IntegSimulaGuarded, RunWithTimeLimitAnswersWhetherTheFunctionFinishedInTime)
{
    StatementModel model;
    Function quick([] {});
    EXPECT_EQ(model.runWithTimeLimit(&quick, 5), 1);
    Function throws([] { throw std::runtime_error("model code failed"); });
    EXPECT_EQ(model.runWithTimeLimit(&throws, 5), 0);
    Function throwsError([] { throw ERROR_INFO(99, 287, 1, 98, "", "stop", 0.0); });
    EXPECT_EQ(model.runWithTimeLimit(&throwsError, 5), 0);
    EXPECT_EQ(model.timeLimitSeconds, 0.0);
    EXPECT_FALSE(model.timedOut);
}

TEST(IntegSimulaGuarded, SteadyThatOutrunsItsLimitEndsWithCode10AndTheNextCallIsAccepted)
{
    StatementModel model;
    // Each residue evaluation takes 50 ms; the solve would need 60 s.
    model.insideFres = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
    solveUntilResiduesFail(model, 1200);
    int code = -1;
    std::string message;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(model.STEADY_TIME_LIMIT(&code, &message, 1), STEADY_NOK);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(code, 10);
    EXPECT_EQ(message, "Time limit was reached");
    // More than one whole second on the clock: between one and three seconds of real time.
    EXPECT_GT(elapsed, std::chrono::seconds(1));
    // Leaves slack for a slow machine while staying far below the 60 s of an uninterrupted solve.
    EXPECT_LT(elapsed, std::chrono::seconds(4));
    EXPECT_TRUE(reported(model, 286, "Maximum execution time was reached."));
    EXPECT_EQ(model.timeLimitSeconds, 0.0);
    EXPECT_FALSE(model.timedOut);

    // The limit is gone: the residues evaluate again and a new limited call is accepted.
    model.insideFres = nullptr;
    solveUntilResiduesFail(model, 3);
    EXPECT_EQ(model.STEADY_TIME_LIMIT(&code, &message, 1), STEADY_OK);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(model.STEADY_TL(1), STEADY_OK);
}

// An exception gives the same code 10 as an expired limit, so the message is what tells them
// apart: the ERROR_INFO's own text, or a fixed one for an unknown exception.
TEST(IntegSimulaGuarded, ExceptionsOfALimitedSteadyGiveCode10)
{
    StatementModel model;
    int code = 0;
    std::string message;
    model.solver->steady = [](int*, std::string*) -> t_statusIntegration {
        throw ERROR_INFO(99, 287, 1, 98, "", "stopped", 0.0);
    };
    EXPECT_EQ(model.STEADY_TIME_LIMIT(&code, &message, 5), STEADY_NOK);
    EXPECT_EQ(code, 10);
    EXPECT_EQ(message, "stopped");
    model.solver->steady = [](int*, std::string*) -> t_statusIntegration { throw 1; };
    EXPECT_EQ(model.STEADY_TIME_LIMIT(&code, &message, 5), STEADY_NOK);
    EXPECT_EQ(code, 10);
    EXPECT_EQ(message, "Unexpected error running STEADY calculation.");
    EXPECT_EQ(model.timeLimitSeconds, 0.0);
}

TEST(IntegSimulaGuarded, GetThisIsTheModelItself)
{
    StatementModel model;
    EXPECT_EQ(&model.getThis(), &model);
}
