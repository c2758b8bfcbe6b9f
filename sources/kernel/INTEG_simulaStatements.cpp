// The experiment statements: each prepares the model's and the solver's per-statement state,
// hands the work to one operation of the solver and reports the worst error of its run.
#include <algorithm>
#include <cmath>
#include <limits>

#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// Marks the statement kind as running and puts back both flags when the statement ends, also
// when an exception leaves it.
class StatementFlags {
public:
    // The members take their values from the model in the initialiser list, before the body
    // overwrites the flags, so a statement started inside another one unwinds to the outer one's
    // values. While the guard's own values stand, exactly one of the two flags is true.
    StatementFlags(INTEG_simula& model, bool steady)
        : m_model(model), m_steady(model.inSteady), m_integ(model.inInteg)
    {
        model.inSteady = steady;
        model.inInteg = !steady;
    }
    ~StatementFlags()
    {
        m_model.inSteady = m_steady;
        m_model.inInteg = m_integ;
    }
    StatementFlags(const StatementFlags&) = delete;
    StatementFlags& operator=(const StatementFlags&) = delete;

private:
    INTEG_simula& m_model;
    bool m_steady;
    bool m_integ;
};

// forceStopCint switched on for a statement's duration.
class ForcedStopAtCint {
public:
    // The old value is kept instead of assuming false, so a model whose flag was already on still
    // has it on afterwards.
    explicit ForcedStopAtCint(INTEG_simula& model) : m_model(model), m_saved(model.forceStopCint)
    {
        model.forceStopCint = true;
    }
    ~ForcedStopAtCint() { m_model.forceStopCint = m_saved; }
    ForcedStopAtCint(const ForcedStopAtCint&) = delete;
    ForcedStopAtCint& operator=(const ForcedStopAtCint&) = delete;

private:
    INTEG_simula& m_model;
    bool m_saved;
};

// The end of the communication interval: TIME + cint, or TSTOP when that is nearer or equal
// within the double-precision epsilon.
void setIntervalEnd(INTEG_simula& model, INTEG_solver& solver, double cint)
{
    // With TIME = 0.5, cint = 0.25 and TSTOP = 1.0 the period ends at 0.75; at TIME = 0.9 the sum
    // is 1.15 and the minimum cuts it to 1.0.
    const double end = model.TIME + cint;
    if (std::fabs(model.TSTOP - end) < std::numeric_limits<double>::epsilon())
        solver.periodEnd = model.TSTOP;
    else
        solver.periodEnd = std::min(model.TSTOP, end);
}

// The silent mode on around a statement; off afterwards, whatever it was before.
template <typename Statement>
t_statusIntegration silently(INTEG_simula& model, Statement statement)
{
    // The guard object is built after the mode is switched on, and its destructor runs once the
    // statement has returned or thrown. Everything the statement does, including its final error
    // query, is therefore still silent.
    model.setSilentMode(true);
    struct SilentOff {
        INTEG_simula& model;
        ~SilentOff() { model.setSilentMode(false); }
    } off{model};
    return statement();
}

}  // namespace

// Both arguments may be null here: a missing code is replaced by a local one, so the solver has
// somewhere to write, and the text is copied out only when a message was given.
t_statusIntegration INTEG_simula::STEADY(int* code, std::string* message)
{
    INTEG_solver* solver = getSolver();
    // The log is cleared before the solver starts, so that errors of an earlier statement do not
    // mix with those of this run.
    solver->clearErrorsLog(true);
    StatementFlags flags(*this, true);
    int ownCode = 0;
    int* usedCode = code != nullptr ? code : &ownCode;
    std::string text;
    const auto result = static_cast<t_statusIntegration>(solver->solveSteady(usedCode, text, false));
    if (message != nullptr) *message = text;
    // A failed run whose code is still 0 or 1 takes its code from the solver's error information.
    // Any other code stays as solveSteady left it, together with the text copied above.
    if (result == STEADY_NOK && (*usedCode == 0 || *usedCode == 1))
        solver->getCurrentErrorInfo(usedCode, message);
    return result;
}

t_statusIntegration INTEG_simula::STATIONARY(int* code, std::string* message)
{
    return STEADY(code, message);
}

t_statusIntegration INTEG_simula::STEADY_SILENT(int* code, std::string* message)
{
    return silently(*this, [&] { return STEADY(code, message); });
}

// Unlike in STEADY, code must point to an int, because 1 is stored through it before the run. The
// text filled by integrate is dropped; the caller's code and message go through
// getCurrentErrorInfo whatever the result.
t_statusIntegration INTEG_simula::INTEG(int* code, std::string* message)
{
    INTEG_solver* solver = getSolver();
    solver->clearErrorsLog(true);
    StatementFlags flags(*this, false);
    *code = 1;
    std::string text;
    const t_statusIntegration result = solver->integrate(code, &text);
    solver->getCurrentErrorInfo(code, message);
    return result;
}

t_statusIntegration INTEG_simula::INTEG_TO(double tstop, double cint, int* code,
                                           std::string* message)
{
    // Both assignments outlast the statement: a later INTEG or INTEG_CINT on this model starts
    // from these values.
    TSTOP = tstop;
    CINT = cint;
    *code = 1;
    INTEG_solver* solver = getSolver();
    setIntervalEnd(*this, *solver, cint);
    const t_statusIntegration result = INTEG(code, message);
    // TIME may have moved during the run, so the end is computed anew. From TIME = 0 with tstop =
    // 10 and cint = 2 it is 2 before the run; once TIME is 10 the sum 12 is cut to 10.
    setIntervalEnd(*this, *solver, cint);
    return result;
}

t_statusIntegration INTEG_simula::INTEG_SILENT(int* code, std::string* message)
{
    return silently(*this, [&] { return INTEG(code, message); });
}

// This statement does not set periodEnd itself, so the solver starts with the one it already
// holds.
t_statusIntegration INTEG_simula::INTEG_CONTINUE(int* code, std::string* message)
{
    INTEG_solver* solver = getSolver();
    solver->clearErrorsLog(true);
    StatementFlags flags(*this, false);
    *code = 1;
    const t_statusIntegration result = solver->integrateContinue(code, &s_dummyString);
    solver->getCurrentErrorInfo(code, message);
    return result;
}

t_statusIntegration INTEG_simula::INTEG_CINT(int* code, std::string* message)
{
    INTEG_solver* solver = getSolver();
    solver->clearErrorsLog(true);
    StatementFlags flags(*this, false);
    *code = 1;
    // The interval is copied before the run, so both computations of the end use the same length
    // even when the run changes CINT.
    const double cint = CINT;
    setIntervalEnd(*this, *solver, cint);
    t_statusIntegration result;
    {
        // The inner block limits the forced stop to the solver call; the flag is back before the
        // next interval end and the error information are worked out.
        ForcedStopAtCint forced(*this);
        std::string text;
        result = solver->integrateCint(code, &text);
    }
    setIntervalEnd(*this, *solver, cint);
    solver->getCurrentErrorInfo(code, message);
    return result;
}

// The same sequence as INTEG_CINT, but forceStopCint keeps the value the model already has.
t_statusIntegration INTEG_simula::INTEG_CINT_EVENT(int* code, std::string* message)
{
    INTEG_solver* solver = getSolver();
    solver->clearErrorsLog(true);
    StatementFlags flags(*this, false);
    const double cint = CINT;
    setIntervalEnd(*this, *solver, cint);
    *code = 1;
    std::string text;
    const t_statusIntegration result = solver->integrateCintEvent(code, &text);
    setIntervalEnd(*this, *solver, cint);
    solver->getCurrentErrorInfo(code, message);
    return result;
}

t_statusIntegration INTEG_simula::INTEG_STEP(int* code, std::string* message)
{
    INTEG_solver* solver = getSolver();
    solver->clearErrorsLog(true);
    StatementFlags flags(*this, false);
    *code = 1;
    t_statusIntegration result;
    {
        // The stop is forced as in INTEG_CINT, while periodEnd is not recomputed on either side of
        // the step.
        ForcedStopAtCint forced(*this);
        std::string text;
        result = solver->integrateStep(code, &text);
    }
    solver->getCurrentErrorInfo(code, message);
    return result;
}
