// The guarded forms of the experiment statements, which turn every exception into a result, a
// code and a message, and time-limited execution, checked cooperatively at the end of every
// residue evaluation.
#include "core/ERROR_INFO.h"
#include "core/TKI_timing.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

const char* const kIntegrationFailure = "Unknown exception when integrating the model";
const char* const kSteadyFailure =
    "Unknown exception when calculating a steady state (probably a numeric exception)";
const char* const kExperimentFailure = "Unknown exception when running the simulation";
const char* const kStoppedByUser = "Simulation stopped by the user. ";
const int kUnknownExceptionCode = 201;

// Catalogue 285 "Time limited execution cannot be carried out. Reason:\n%s\n\n" and its reasons;
// 286 "Maximum execution time was reached.", a kill point.
const int kTimeLimitRefused = 285;
const int kTimeLimitReached = 286;
const char* const kInvalidLimit = "Invalid time limit. Please input a positive time limit in seconds.";
const char* const kNestedLimit = "Time limited execution can't be nested. Please check your code.";
const char* const kInvalidFunction = "Invalid function argument.";
// The code and texts of STEADY_TIME_LIMIT's failures.
const int kTimeLimitCode = 10;
const char* const kTimeLimitText = "Time limit was reached";
const char* const kUnexpectedSteadyError = "Unexpected error running STEADY calculation.";

std::int64_t steadyNanoseconds()
{
    std::int64_t nanoseconds = 0;
    steadyClockNow(nanoseconds);
    return nanoseconds;
}

const std::int64_t kNanosecondsPerSecond = 1000000000;

// Runs `work` and turns what it throws into code, message and false; true when it returned.
template <typename Work>
bool guarded(INTEG_simula& model, int* code, std::string* message, const char* fixedText,
             Work work)
{
    try {
        work();
        return true;
    } catch (const ERROR_INFO& error) {
        if (code != nullptr) *code = error.errorCode();
        if (message != nullptr) *message = error.msg();
        if (error.isStop()) model.logLine("DBG0", kStoppedByUser + error.msg());
    } catch (...) {
        if (code != nullptr) *code = kUnknownExceptionCode;
        if (message != nullptr) *message = fixedText;
    }
    return false;
}

// An integration statement under the guard: INTEG_NOK at once for a null code.
t_statusIntegration guardedIntegration(INTEG_simula& model, int* code, std::string* message,
                                       t_statusIntegration (INTEG_simula::*statement)(int*,
                                                                                      std::string*))
{
    if (code == nullptr) return INTEG_NOK;
    *code = 1;
    t_statusIntegration result = INTEG_NOK;
    guarded(model, code, message, kIntegrationFailure,
            [&] { result = (model.*statement)(code, message); });
    return result;
}

// Refuses a time limit of less than a second or one that would nest (285 with the reason);
// otherwise starts it. True when it was started.
bool startTimeLimit(INTEG_simula& model, int seconds)
{
    if (seconds <= 0) {
        model.runErrReport(kTimeLimitRefused, kInvalidLimit);
        return false;
    }
    if (model.timeLimitSeconds > 0.0) {
        model.runErrReport(kTimeLimitRefused, kNestedLimit);
        return false;
    }
    model.timeLimitSeconds = seconds;
    model.timedOut = false;
    model.timeLimitStart = steadyNanoseconds();
    return true;
}

void endTimeLimit(INTEG_simula& model)
{
    model.timeLimitSeconds = 0.0;
    model.timedOut = false;
}

}  // namespace

t_statusIntegration INTEG_simula::INTEG_STEP_SAFE(int* code, std::string* message)
{
    return guardedIntegration(*this, code, message, &INTEG_simula::INTEG_STEP);
}

t_statusIntegration INTEG_simula::INTEG_CINT_SAFE(int* code, std::string* message)
{
    return guardedIntegration(*this, code, message, &INTEG_simula::INTEG_CINT);
}

t_statusIntegration INTEG_simula::INTEG_SAFE(int* code, std::string* message)
{
    return guardedIntegration(*this, code, message, &INTEG_simula::INTEG);
}

t_statusIntegration INTEG_simula::STEADY_SAFE(int* code, std::string* message)
{
    if (code == nullptr) return STEADY_NOK;
    *code = 1;
    t_statusIntegration result = STEADY_NOK;
    guarded(*this, code, message, kSteadyFailure, [&] { result = STEADY(code, message); });
    if (result == STEADY_NOK && (*code == 0 || *code == 1) && m_solver != nullptr)
        m_solver->getCurrentErrorInfo(code, message);
    return result;
}

bool INTEG_simula::runExperiment_SAFE(int* code, std::string* message)
{
    if (m_solver == nullptr) {
        if (code != nullptr) *code = kUnknownExceptionCode;
        return false;
    }
    const bool ran = guarded(*this, code, message, kExperimentFailure, [&] {
        m_solver->clearErrorsLog(false);
        m_solver->runBody();
    });
    if (ran && code != nullptr) *code = 1;
    return ran;
}

t_statusIntegration INTEG_simula::STEADY_TIME_LIMIT(int* code, std::string* message, int seconds)
{
    getSolver()->clearErrorsLog(true);
    if (code != nullptr) *code = 0;
    if (message != nullptr) message->clear();
    if (!startTimeLimit(*this, seconds)) return STEADY_NOK;

    t_statusIntegration result = STEADY_NOK;
    try {
        result = STEADY(code, message);
        if (timedOut) {
            if (code != nullptr) *code = kTimeLimitCode;
            if (message != nullptr) *message = kTimeLimitText;
            result = STEADY_NOK;
        }
    } catch (const ERROR_INFO& error) {
        if (code != nullptr) *code = kTimeLimitCode;
        if (message != nullptr) *message = error.msg();
        result = STEADY_NOK;
    } catch (...) {
        if (code != nullptr) *code = kTimeLimitCode;
        if (message != nullptr) *message = kUnexpectedSteadyError;
        result = STEADY_NOK;
    }
    endTimeLimit(*this);
    return result;
}

t_statusIntegration INTEG_simula::STEADY_TL(int seconds)
{
    int code = 0;
    std::string message;
    return STEADY_TIME_LIMIT(&code, &message, seconds);
}

int INTEG_simula::runWithTimeLimit(INTEG_interfaceRunTimeLimitFcn* f, int seconds)
{
    // The function is checked after the limit itself.
    if (seconds > 0 && timeLimitSeconds <= 0.0 && f == nullptr) {
        runErrReport(kTimeLimitRefused, kInvalidFunction);
        return 0;
    }
    if (!startTimeLimit(*this, seconds)) return 0;
    int result = 0;
    try {
        f->call();
        result = timedOut ? 0 : 1;
    } catch (...) {
        result = 0;
    }
    endTimeLimit(*this);
    return result;
}

bool INTEG_simula::checkTimeLimit()
{
    if (timeLimitSeconds <= 0.0) return false;
    // Whole seconds passed since the start (both instants cut to their second).
    const std::int64_t passed =
        steadyNanoseconds() / kNanosecondsPerSecond - timeLimitStart / kNanosecondsPerSecond;
    if (static_cast<double>(passed) <= timeLimitSeconds) return false;
    timedOut = true;
    setSilentMode(false);
    topClass()->runErrReport(kTimeLimitReached);
    return true;
}
