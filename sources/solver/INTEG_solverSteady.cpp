// The steady solve of the equation solver: solveSteady (the STEADY statement), the single
// algebraic solve underneath it by the Newton-Raphson or the hybrid Powell method, the solve of
// a system of model code, the event execution with the re-initialisation after events, the
// algebraic boxes after events, and the results a calculation
// publishes (reportPeriodResults, checkAfterStep).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_manager.h"
#include "core/TKI_toolkit.h"
#include "integrators/INTEG_event_handler.h"
#include "integrators/INTEG_method.h"
#include "kernel/INTEG_killpointScope.h"
#include "kernel/INTEG_simula.h"
#include "MVC/MVC_view.h"
#include "nonlinear/HYBRD.h"
#include "nonlinear/INTEG_NewtonRaphson.h"
#include "nonlinear/INTEG_inequalities.h"
#include "nonlinear/INTEG_newtonRecords.h"
#include "solver/INTEG_interfaceFresAlg.h"
#include "solver/INTEG_solver.h"

namespace {

const int kNoSolutionCode = 204;
const int kBoxFailureCode = 288;
// A steady solve re-solves after events at most this many times (the trial counter's limit).
const int kTrialLimit = 25;
// Marks lastReachedTime as not set. prepareIntegration tests for it by equality, while
// solveAlgebraicBoxes only tests for a negative time.
const double kNoReachedTime = -2147483648.0;

// The residue-call mode during event execution.
const int kEventMode = 1;
// Events that keep firing after MAX_ATTEMPTS_TO_CONVERGE iterations.
const int kEventLimitCode = 207;

std::string hybridFailureText(int info)
{
    switch (info) {
    case 2:
        return "iteration is not making good progress as measured by the improvement from the "
               "last 20 iteration trials";
    case 3:
        return "iteration is not making good progress as measured by the improvement from the "
               "last 10 Jacobian evaluations";
    case 4:
        return "iteration is not making good progress";
    case 6:
        return "Maximum number of residues evaluations reached";
    default:
        return "Unknown error during calculation";
    }
}

// Puts the Newton solve and box position of an enclosing solve back when an inner one ends.
class NewtonScope {
public:
    // The constructor reads the solver's fields, so the scope must be created before currentNewton
    // and boxBaseIndex are changed for the inner solve.
    explicit NewtonScope(INTEG_solver& solver)
        : solver_(solver), newton_(solver.currentNewton), base_(solver.boxBaseIndex)
    {
    }
    ~NewtonScope()
    {
        solver_.currentNewton = newton_;
        solver_.boxBaseIndex = base_;
    }
    // A copy would put the same values back a second time, at the end of its own life.
    NewtonScope(const NewtonScope&) = delete;
    NewtonScope& operator=(const NewtonScope&) = delete;

private:
    INTEG_solver& solver_;
    INTEG_NewtonRaphson* newton_;
    int base_;
};

}  // namespace

// --- logging -----------------------------------------------------------------------------------

void INTEG_solver::logSteady(const char* tag, const std::string& text, bool withTime)
{
    // A model that has a main model writes through the main model's manager, but the switches and
    // the debug level below are the owner's own.
    INTEG_topClass* main = owner->mainModel() != nullptr ? owner->mainModel() : owner;
    TKI_manager* target = main->manager();
    if (target == nullptr) return;
    const bool silentArg = owner->silentMode();
    const bool toScreen = owner->traceProgramme();
    const bool toLog = owner->logProgramme();
    const int level = owner->debugLevel();
    // Asked before the stream is built, so a message nobody takes costs no formatting.
    if (!TKI_manager::logEventTakes(tag, silentArg, toScreen, toLog, level)) return;
    std::ostringstream message;
    message << text;
    target->logEvent(owner->pointLogFlag, withTime ? owner->TIME : TKI_NO_LOG_TIME, tag, message,
                     silentArg, toScreen, toLog, level, owner->logPrecision, std::string(), 0);
}

// Asks with the main model's settings, as logReport does, so that solveByNewton can leave a costly
// report unmade.
bool INTEG_solver::reportLogged(const char* tag) const
{
    INTEG_topClass* main = owner->mainModel() != nullptr ? owner->mainModel() : owner;
    TKI_manager* target = main->manager();
    return target != nullptr && target->logDirectTakes(tag, main->logProgramme(), main->m_debugLevel);
}

void INTEG_solver::logReport(const char* tag, const std::string& html)
{
    INTEG_topClass* main = owner->mainModel() != nullptr ? owner->mainModel() : owner;
    TKI_manager* target = main->manager();
    if (target == nullptr) return;
    std::ostringstream message;
    message << html;
    const bool active = main->logProgramme();
    target->logDirect(main->pointLogFlag, TKI_NO_LOG_TIME, tag, message, active,
                      main->m_debugLevel);
}

// --- one algebraic system ------------------------------------------------------------------------

bool INTEG_solver::solveAlgebraicSystem(INTEG_calculation_stamp* stamp, INTEG_interfaceFresAlg* fcn,
                                        int n, double* x, double* r, int* code, int box,
                                        std::string& errorText, bool boxFlag)
{
    const bool savedSteady = owner->inSteady;
    const bool savedInteg = owner->inInteg;
    owner->inSteady = true;
    // solveByNewton copies the error record to the caller's stamp only when this flag was raised
    // during the solve. A flag left over from an earlier solve would pass on an old record.
    currentStamp.result.m_updated = false;
    // The destructor puts both flags back on a normal return and on an exception alike. inInteg is
    // not changed here, but it is restored too, in case the solve changes it.
    struct FlagsBack {
        INTEG_simula* model;
        bool steady, integ;
        ~FlagsBack()
        {
            model->inSteady = steady;
            model->inInteg = integ;
        }
    } flagsBack{owner, savedSteady, savedInteg};

    int ownCode = 0;
    // Lets a caller pass null when it has no use for the code; the methods below can then
    // dereference it freely.
    if (code == nullptr) code = &ownCode;
    // SMETHOD 1 selects Newton-Raphson and 2 the hybrid method. With another value the result is
    // false, and x, r and the code are left as they came.
    if (owner->SMETHOD == 1) return solveByNewton(stamp, fcn, n, x, r, code, box, errorText, boxFlag);
    if (owner->SMETHOD == 2) return solveByHybrid(fcn, n, x, r, code, errorText);
    return false;
}

bool INTEG_solver::solveByNewton(INTEG_calculation_stamp* stamp, INTEG_interfaceFresAlg* fcn, int n,
                                 double* x, double* r, int* code, int box, std::string& errorText,
                                 bool boxFlag)
{
    // The system's Newton solver as fillSolverInfo's record builds it, kept from its last solve
    // while that record would be the same.
    const INTEG_newtonSetups::Lease lease = newtonSetups.acquire(*this, box, n, boxFlag);
    // The solver belongs to the lease, so the lease has to stay alive until the last use of this
    // reference.
    INTEG_NewtonRaphson& newton = lease.newton();
    // The owner's evaluation counters start at zero for this solve and get these earlier values
    // back once the solve has returned, converged or not. On an exception resetCounters is called
    // instead.
    const int j0 = owner->jacobianEvals;
    const int r0 = owner->residueEvals;
    owner->jacobianEvals = 0;
    owner->residueEvals = 0;
    const int i0 = owner->iterations;

    // A solve started inside another (model code's system inside fres) must leave the outer
    // solve's Newton and box position as they were.
    const NewtonScope scope(*this);
    currentNewton = &newton;
    newton.m_functor = fcn;
    // The base is the position of the box's first residue in the whole model. The global system,
    // an unlisted box and a box with offset -1 all keep 0.
    boxBaseIndex = 0;
    if (box >= 0) {
        for (const t_residueBox& entry : residueBoxes) {
            if (entry.boxNumber == box) {
                if (entry.residueOffset != -1) boxBaseIndex = entry.residueOffset;
                break;
            }
        }
    }
    newton.setDebugInfoNewton(this, box);

    const auto takeCounts = [&]() {
        stamp->validIterations = newton.getIterations();
        stamp->jacobians = newton.getJacobianEvals();
        stamp->residues = newton.getResiduesEvals();
        stamp->largestError = newton.getResidueNorm();
    };
    // solveSteady passes currentStamp itself, where a copy would be pointless; solveExternalSystem
    // passes its own stamp, which needs one. Clearing the flag keeps the record from being
    // transferred twice.
    const auto transferRecord = [&]() {
        if (currentStamp.result.m_updated) {
            currentStamp.result.m_updated = false;
            if (stamp != &currentStamp) stamp->result = currentStamp.result;
        }
    };

    // The full report goes into the stamp and to the log at `tag`; it is made only when the
    // stamp is read after the solve, the log takes it or it draws charts. Otherwise only its
    // number is taken, so that the reports that are made keep theirs.
    const auto reportWanted = [&](const char* tag) {
        return stamp != unreadStamp || reportLogged(tag) || newton.reportMakesCharts();
    };
    const auto stampReport = [&](bool wanted, const std::string& message, std::string& full) {
        if (!wanted) {
            newton.skipReport();
            return;
        }
        newton.htmlReport(full, box, false, message, &pendingCharts);
        stamp->furtherText = full;
    };
    const auto fullReport = [&](const char* tag) {
        const bool wanted = reportWanted(tag);
        std::string full;
        stampReport(wanted, std::string(), full);
        if (wanted) logReport(tag, full);
    };

    // An exception inside the solve is recorded, then passed on.
    const auto failedByException = [&]() {
        transferRecord();
        errorText = "Cannot converge, a numerical exception occured";
        takeCounts();
        const bool wanted = reportWanted("DBG3");
        std::string full;
        stampReport(wanted, currentStamp.result.msg(), full);
        owner->resetCounters();
        if (wanted) logReport("DBG3", full);
    };

    bool converged = false;
    try {
        converged = newton.solve(x, r, code, box);
    } catch (const ERROR_INFO& e) {
        // An error that asks to propagate even against DBL_MAX is thrown on untouched: no counts
        // are taken, no report is made and errorText stays as it was.
        if (e.needsPropagateException(DBL_MAX)) throw;
        failedByException();
        throw;
    } catch (...) {
        failedByException();
        throw;
    }

    if (!converged) owner->noConvergenceSeen = true;
    transferRecord();
    takeCounts();
    owner->jacobianEvals = j0;
    owner->residueEvals = r0;
    // The counter ends at the value before the solve plus the solve's iterations (the start
    // value counted once).
    owner->iterations = i0 + newton.getIterations();

    // A silent solve ends here with its counts taken, but without errorText, a report or an error
    // message, so its caller has only the result and the code to go by.
    if (owner->silentMode()) return converged;
    if (!converged) {
        // This replaces the whole result of the stamp, status included. Both callers therefore set
        // STEADY_NOK after the failed solve has returned, not before it.
        ERROR_INFO record(9, kNoSolutionCode, 32, 98, "", "", owner->eKillpointId());
        record.m_count = 1;
        stamp->result = record;
        std::string reason;
        newton.htmlReport(reason, box, true, std::string(), &pendingCharts);
        errorText = reason;
        fullReport("DBG1");
        // A negative box is the global system and is reported with code 204, but only when there
        // are no inequalities. A box failure is reported with code 288 and the box number in any
        // case.
        if (box < 0) {
            if (inequalities == nullptr)
                owner->topClass()->runErrReport(kNoSolutionCode, "global algebraic system",
                                                errorText.c_str());
        } else {
            owner->topClass()->runErrReport(kBoxFailureCode, box, errorText.c_str());
        }
    } else {
        const int level = owner->m_debugLevel;
        if (isDebugTagActive("DBG3", &level)) fullReport("DBG3");
    }
    return converged;
}

// Solves the system with HYBRD1, where code 1 means success and any other code is turned into a
// text. Unlike solveByNewton it fills no stamp: only the iteration count goes back to the owner.
bool INTEG_solver::solveByHybrid(INTEG_interfaceFresAlg* fcn, int n, double* x, double* r, int* code,
                                 std::string& errorText)
{
    double tol = owner->TOLERANCE;
    int lwa = static_cast<int>(hybrdWorkSize(n));
    // At least one element, so that data() points to real storage even if the computed size is 0.
    std::vector<double> work(static_cast<std::size_t>(std::max(lwa, 1)), 0.0);
    int nprint = owner->silentMode() ? 0 : owner->m_debugLevel;
    int iterations = 0;
    owner->wHYBRD1(fcn, &n, x, r, &tol, code, work.data(), &lwa, &nprint, &hybrdMonitor,
                   &iterations);
    owner->setIterations(iterations);
    if (*code == 1) return true;
    errorText = hybridFailureText(*code);
    return false;
}

void INTEG_solver::hybrdMonitor(int* iteration, double* maxError)
{
    // The callback receives no model, so it finds it through s_current, which solveSteady sets
    // before each solve.
    INTEG_simula* model = INTEG_simula::s_current;
    if (model == nullptr || model->manager() == nullptr) return;
    std::ostringstream text;
    text << "Iteration " << *iteration << ", MAXIMUM ERROR: " << *maxError;
    model->logLine("DBG2", text.str());
}

// --- the steady calculation ----------------------------------------------------------------------

void INTEG_solver::fillUnknowns(double* x)
{
    // The unknown of a frozen state is its derivative, the state itself being held; for a free
    // state it is the value. With 2 states, 3 unknowns and only state 0 frozen, x becomes der[0],
    // dyn[1], dyn[2].
    for (int i = owner->nStates - 1; i >= 0; --i) {
        if (owner->frozenStates != nullptr && owner->frozenStates[i] == 1) {
            x[i] = owner->der[i];
        } else {
            x[i] = owner->dyn[i];
            // A steady state has no change in time, so the derivative of a free state is fixed at
            // zero for the residues.
            owner->der[i] = 0.0;
        }
    }
    for (int i = owner->nStates; i < owner->nUnknowns; ++i) x[i] = owner->dyn[i];
}

void INTEG_solver::storeUnknowns(const double* x)
{
    // The inverse of fillUnknowns. Both must use the same frozenStates, or a derivative would be
    // written into a state; the flags may therefore not change between the two calls.
    for (int i = 0; i < owner->nStates; ++i) {
        if (owner->frozenStates != nullptr && owner->frozenStates[i] == 1)
            owner->der[i] = x[i];
        else
            owner->dyn[i] = x[i];
    }
    for (int i = owner->nStates; i < owner->nUnknowns; ++i) owner->dyn[i] = x[i];
}

// Solves the global system, stores the solution, and solves again for as long as the new point
// makes events fire. The return value is the status, STEADY_OK or STEADY_NOK. The silent form,
// used by solveAlgebraicBoxes, leaves out the preparation, the header and footer and the
// publishing of results.
int INTEG_solver::solveSteady(int* code, std::string& errorText, bool silent)
{
    // Lives for the whole calculation, because the handler for ERROR_INFO compares the error with
    // this point's id.
    const INTEG_killpointScope point(*owner);

    *code = 1;
    owner->CODE_STATUS = IS_IDLE;
    owner->CODE_RUV.clear();
    owner->CODE_ERROR = 0;
    currentStamp.result.clear();
    lastReachedTime = kNoReachedTime;

    // The derivatives an error puts back (a frozen state's derivative is an unknown here).
    const std::vector<double> derivativesAtStart(
        owner->der, owner->der + (owner->der != nullptr ? std::max(owner->nStates, 0) : 0));
    std::vector<double> x, r;
    bool converged = false;
    try {
        if (!silent) printSteadyHeader(currentStamp, false);
        currentStamp.result.m_status = STEADY_OK;
        // The silent call must skip this: prepareIntegration can reach execEvents,
        // reinitAfterEvent and solveAlgebraicBoxes, which calls solveSteady again, so preparing
        // there would start the same chain anew.
        if (!silent) prepareIntegration();
        lastSteadyTime = owner->TIME;

        // Without unknowns there is nothing to solve, but the checks, the footer and the published
        // results still follow. The status stays STEADY_OK unless the preparation left a record
        // with a severity above 8.
        if (owner->nUnknowns == 0) {
            if (currentStamp.result.severity() > 8) currentStamp.result.m_status = STEADY_NOK;
            currentStamp.jacobians = 0;
            currentStamp.validIterations = 0;
            currentStamp.residues = 0;
            currentStamp.largestError = 0.0;
            if (!silent) {
                checkAfterStep(owner->TIME);
                printSteadyFooter(currentStamp, true, "(no algebraics to solve)", false);
                reportPeriodResults(owner->TIME, true);
            }
            return currentStamp.result.m_status;
        }

        const std::size_t n = static_cast<std::size_t>(owner->nUnknowns);
        x.assign(n, 0.0);
        r.assign(n, 0.0);
        int trial = 1;
        while (trial < kTrialLimit) {
            // Filled anew in each round, because execEvents may have moved the states and
            // derivatives since the last solution.
            fillUnknowns(x.data());
            INTEG_simula::s_current = owner;
            INTEG_functorFresAlg<INTEG_simula> functor(owner, &INTEG_simula::fresstMember);
            // Box -1 stands for the global system, so the box base index stays 0 and a failure is
            // reported as one of the global system.
            converged = solveAlgebraicSystem(&currentStamp, &functor, owner->nUnknowns, x.data(),
                                             r.data(), code, -1, errorText, true);
            owner->copyDynToUnkR(owner->unkR);
            if (!converged) {
                logSteady("DBG2", "NOK, a solution is not found", true);
                currentStamp.result.m_errorCode = kNoSolutionCode;
                currentStamp.result.m_status = STEADY_NOK;
                owner->endReportNoConvergence(*code, kNoSolutionCode, -1);
                break;
            }
            currentStamp.result.m_status = STEADY_OK;
            // The solution has to be in dyn and der before the event test, since the root
            // functions are evaluated on those arrays and not on x.
            storeUnknowns(x.data());
            ++trial;
            if (!eventsPendingAfterSolve()) break;
            execEvents(owner->TIME);
            logSteady("DBG1", "New call to the solver needed", true);
        }
        if (trial == kTrialLimit)
            logSteady("DBG1",
                      "Iteration limit reached when calculating a steady state: " +
                          std::to_string(kTrialLimit) + " trials done",
                      true);

        if (converged && owner->eActivateExtraResCall()) extraEvaluation();

        lastIntegratedTime = owner->TIME;
        owner->initActive = false;
        lastReachedTime = kNoReachedTime;
        if (!silent) {
            checkAfterStep(owner->TIME);
            printSteadyFooter(currentStamp, converged, std::string(), false);
            reportPeriodResults(owner->TIME, true);
        }
    } catch (const ERROR_INFO& e) {
        // A solve with frozen states writes derivatives, and fillUnknowns sets those of free
        // states to zero, so the values saved at the start are copied back before the error is
        // recorded.
        if (owner->der != nullptr)
            std::copy(derivativesAtStart.begin(), derivativesAtStart.end(), owner->der);
        // The assignment overwrites the status as well, which is why STEADY_NOK is set after it.
        currentStamp.result = e;
        currentStamp.result.m_status = STEADY_NOK;
        if (!silent) {
            printSteadyFooter(currentStamp, false, std::string(), false);
            reportPeriodResults(owner->TIME, true);
        }
        if (e.needsPropagateException(point.id())) throw;
        return currentStamp.result.m_status;
    } catch (const INTEG_simula::EXCEPT_residues&) {
        // Unlike the other two handlers, this one passes the exception on in every case, after the
        // footer and the results are out.
        currentStamp.result.m_status = STEADY_NOK;
        if (!silent) {
            printSteadyFooter(currentStamp, false, std::string(), false);
            reportPeriodResults(owner->TIME, false);
        }
        throw;
    } catch (...) {
        currentStamp.result.m_status = STEADY_NOK;
        if (!silent) {
            printSteadyFooter(currentStamp, false, std::string(), false);
            reportPeriodResults(owner->TIME, false);
        }
        // An unknown exception ends as a plain STEADY_NOK unless the record holds a stop or a
        // severity above 9.
        if (currentStamp.result.isStop() || currentStamp.result.severity() > 9) throw;
        return currentStamp.result.m_status;
    }
    return currentStamp.result.m_status;
}

void INTEG_solver::extraEvaluation()
{
    // Runs the residues once more at the solution in the extra evaluation mode. When a box fails,
    // the call is repeated only while the failing code keeps rising: codes 1, 3, 3 give three
    // calls and then the end. The strict rise keeps one failing box from repeating forever.
    const INTEG_residueCallModeScope mode(this, extraEvaluationMode);
    int largest = -1;
    for (;;) {
        try {
            owner->fres_root(&owner->TIME, owner->dyn, owner->der, owner->res);
            break;
        } catch (const INTEG_simula::EXCEPT_residues& e) {
            if (e.code <= largest) break;
            largest = e.code;
        }
    }
}

// Keeps the root values of the previous point before computing those of the solution, so that a
// later executeWhens has a before and an after to compare. It changes the root arrays, so calling
// it twice at one point loses the earlier values.
bool INTEG_solver::eventsPendingAfterSolve()
{
    const int roots = eventHandler->nRoots;
    std::copy(rootValues.get(), rootValues.get() + roots, previousRootValues.get());
    eventHandler->evalRootFunctions(owner->TIME, owner->dyn, owner->der, rootValues.get());
    return eventHandler->detectEvents(owner->TIME, rootValues.get());
}

// The copy back runs only when a timed assignment was executed, and the result tells the event
// loop that another round is needed.
bool INTEG_solver::executeDueTimeEvents(double t)
{
    if (!owner->executeTimedAssign(t)) return false;
    owner->copyBack(owner->dyn, owner->der);
    return true;
}

// Repeats the cycle of running the WHEN blocks, re-initialising and testing again until nothing
// fires. Each pass can trigger further events, because the re-initialisation moves the algebraic
// variables that the conditions depend on.
void INTEG_solver::execEvents(double t)
{
    const INTEG_residueCallModeScope mode(this, kEventMode);
    executeDueTimeEvents(t);
    for (int iteration = 0;; ++iteration) {
        // The counter starts at 0 and the test is strict, so a limit of 10 allows 11 rounds before
        // the error is reported.
        if (iteration > owner->MAX_ATTEMPTS_TO_CONVERGE) {
            logSteady("DBG1", "*** ERROR *** Cannot converge after an event occurs", true);
            logSteady("DBG1", "*** ERROR *** Probably a ZONE changes continuously", true);
            owner->topClass()->runErrReport(kEventLimitCode, owner->MAX_ATTEMPTS_TO_CONVERGE);
            // The report returned: the events keep firing, so the iteration stops here and the
            // calculation goes on with the state reached.
            break;
        }
        // Needs both root arrays as the last evaluation left them; reinitAfterEvent overwrites
        // both, so the order of these two calls matters.
        eventHandler->executeWhens(t, previousRootValues.get(), rootValues.get(), owner->dyn,
                                   owner->der);
        reinitAfterEvent(t);
        const bool timeEvent = executeDueTimeEvents(t);
        const bool whenFires = eventHandler->nWhens > 0 && eventHandler->evalWhens(t, rootValues.get());
        // Zones are evaluated only when no WHEN fires. If one does, the next round runs anyway and
        // the zones are looked at after it.
        const bool zoneChanged =
            !whenFires && eventHandler->nZones > 0 && eventHandler->evalZones(t, rootValues.get());
        if (!whenFires && !zoneChanged && !timeEvent) break;
    }
}

// Rebuilds the event state from nothing at the current time and returns whether a time event, a
// WHEN or a zone acted, which restartAtRestoredPoint uses to decide whether execEvents is needed.
bool INTEG_solver::resetEvents()
{
    logSteady("DBG2", "[INITIAL] Resetting events (detecting active WHEN's)...", false);
    const INTEG_residueCallModeScope mode(this, kEventMode);
    if (owner->NSTEPS < 1) owner->NSTEPS = 1;
    const int roots = eventHandler->nRoots;
    // Old root values and crossings would make the first comparison see a change that belongs to
    // an earlier calculation.
    std::fill(rootValues.get(), rootValues.get() + roots, 0.0);
    std::fill(previousRootValues.get(), previousRootValues.get() + roots, 0.0);
    std::fill(rootCrossings.get(), rootCrossings.get() + roots, 0);
    eventHandler->reset();
    lastSteadyTime = -1.0;

    const double t = owner->TIME;
    owner->evalBoundsExp(t);
    owner->eventsInitialised = false;
    // The zones take their starting state from these roots, so the evaluation has to come before
    // initZones.
    eventHandler->evalRootFunctions(t, owner->dyn, owner->der, previousRootValues.get());
    eventHandler->initZones(previousRootValues.get());

    owner->saveState(false);
    {
        const INTEG_killpointScope point(*owner);
        owner->FRES(false);
    }

    // Time events go first because their assignments can change the root values that are evaluated
    // next for the WHEN conditions.
    bool executed = executeDueTimeEvents(t);
    eventHandler->evalRootFunctions(t, owner->dyn, owner->der, rootValues.get());
    if (eventHandler->evalWhens(t, rootValues.get())) {
        eventHandler->executeWhens(t, previousRootValues.get(), rootValues.get(), owner->dyn,
                                   owner->der);
        executed = true;
        // The blocks may have changed variables, so the roots from before them become the previous
        // ones and a fresh set is computed for the zones.
        std::copy(rootValues.get(), rootValues.get() + roots, previousRootValues.get());
        eventHandler->evalRootFunctions(t, owner->dyn, owner->der, rootValues.get());
    }
    // The call stands on the left of the || so that the zones are evaluated even when something
    // has already been executed; the same holds for the time events below.
    executed = eventHandler->evalZones(t, rootValues.get()) || executed;

    executed = executeDueTimeEvents(t) || executed;
    // Leaves previousRootValues at the final point, the base against which the next comparison is
    // made.
    eventHandler->evalRootFunctions(t, owner->dyn, owner->der, previousRootValues.get());
    owner->eventsInitialised = true;
    return executed;
}

void INTEG_solver::restartEvents()
{
    // The initialisation has to come first, since resetEvents evaluates bounds, roots and zones on
    // the values it leaves in the model.
    owner->EXEC_INIT(false);
    resetEvents();
    execEvents(owner->TIME);
    owner->initActive = false;
    owner->integrationStart = false;
}

void INTEG_solver::restartAtRestoredPoint()
{
    // Copies of the restored values are taken before EXEC_INIT, which may overwrite them. The
    // comparison afterwards is exact, so even a change in the last digit counts as a change.
    const double t = owner->TIME;
    const std::vector<double> states(owner->dyn, owner->dyn + std::max(owner->nUnknowns, 0));
    const std::vector<double> derivatives(owner->der, owner->der + std::max(owner->nStates, 0));
    owner->EXEC_INIT(false);
    const bool initChanged = !std::equal(states.begin(), states.end(), owner->dyn) ||
                             !std::equal(derivatives.begin(), derivatives.end(), owner->der);
    // resetEvents stands first so that it runs in every case. Only when no event acted and the
    // initialisation changed nothing is execEvents skipped, which keeps the restored point as it
    // is; the integration method is then restarted directly.
    if (resetEvents() || initChanged) {
        execEvents(t);
    } else {
        checkMethodChange();
        if (currentMethod != nullptr) currentMethod->restart(t);
    }
    owner->initActive = false;
    owner->integrationStart = false;
}

// Makes the algebraic part of the model consistent again after an event, either by solving the
// extra equations with frozen states or by one residue evaluation. It then brings the roots up to
// date and, inside an integration, restarts the method at this time.
void INTEG_solver::reinitAfterEvent(double t)
{
    // The switch never outlives the re-initialisation, also when an error leaves it.
    struct ThrowSwitchOff {
        INTEG_simula& model;
        ~ThrowSwitchOff() { model.throwOnBoxFailure = false; }
    } switchOff{*owner};
    const int roots = eventHandler->nRoots;
    // Shifts the current roots to the previous ones and evaluates new ones, so it must be called
    // after the model values have changed and only once for each change.
    const auto rootsAgain = [&]() {
        std::copy(rootValues.get(), rootValues.get() + roots, previousRootValues.get());
        eventHandler->evalRootFunctions(t, owner->dyn, owner->der, rootValues.get());
    };

    // Drives the retries: a failure with a higher code than before allows another attempt, a
    // repeated or lower one ends the loop. Failing codes 2, 3, 3 give three attempts. Starting
    // from -1 lets a first failure with code 0 or higher be tried again.
    int largestFailingBox = -1;
    owner->throwOnBoxFailure = true;
    owner->saveState(false);
    eventHandler->evalRootFunctions(t, owner->dyn, owner->der, previousRootValues.get());
    bool again = true;
    while (again) {
        // Set again for each attempt, because the handler below switches it off.
        owner->useAlgebraicBoxes = owner->boxMode ? 1 : 0;
        try {
            if (owner->nExtraEquations > 0 && owner->useAlgebraicBoxes != 0) {
                solveAlgebraicBoxes(t);
            } else {
                double time = t;
                owner->fres_root(&time, owner->dyn, owner->der, owner->res);
            }
            owner->throwOnBoxFailure = false;
            again = false;
        } catch (const INTEG_simula::EXCEPT_residues& e) {
            if (e.code > largestFailingBox) {
                logSteady("DBG2",
                          "Convergence problems detected solving internal algebraic boxes, try "
                          "again...",
                          true);
                largestFailingBox = e.code;
            } else {
                logSteady("DBG2",
                          "Convergence problems detected solving internal algebraic boxes, now "
                          "try the global equations system",
                          true);
                owner->throwOnBoxFailure = false;
                again = false;
            }
            owner->useAlgebraicBoxes = 0;
            rootsAgain();
            // A failed attempt can still have moved the variables, so the zones are brought up to
            // date before the next one.
            eventHandler->evalZones(t, rootValues.get());
        }
    }
    owner->useAlgebraicBoxes = 0;
    rootsAgain();
    // Makes both arrays equal, so that the values before the event are no longer taken as the
    // earlier side of a comparison.
    std::copy(rootValues.get(), rootValues.get() + roots, previousRootValues.get());
    // The event breaks the continuity on which a method's stored past rests, so the method starts
    // again from the new values. Outside an integration there is no step in progress to restart.
    if (owner->inInteg) {
        checkMethodChange();
        if (currentMethod != nullptr) currentMethod->restart(t);
    }
    owner->copyBackPending = false;
    owner->eventReinitialisation = false;
}

// Records that the events were handled at the current time. Clearing copyBackPending keeps
// prepareIntegration from running execEvents a second time for the same point.
void INTEG_solver::markEventsStartedAtTime()
{
    owner->copyBackPending = false;
    owner->integrationStart = false;
    stepTarget = owner->TIME;
    lastIntegratedTime = owner->TIME;
    newIntegration = true;
    lastReachedTime = kNoReachedTime;
}

void INTEG_solver::prepareIntegration()
{
    // Nothing may refer to the Newton solve or the box position of an earlier calculation.
    currentNewton = nullptr;
    boxBaseIndex = 0;
    // Only the first calculation after a restore starts from the restored values as they are.
    const bool restored = restoredPoint;
    restoredPoint = false;
    // The start is repeated when the time was moved since the last calculation, when no time has
    // been reached yet, or while the initial section is still active. Otherwise the calculation
    // carries on from where the last one ended.
    if (owner->TIME != lastIntegratedTime || lastReachedTime == kNoReachedTime || owner->initActive) {
        bool reinitialised = false;
        // An integration whose time has not moved does not initialise again, even if the outer
        // condition holds for another reason.
        if (owner->inInteg && owner->TIME != lastIntegratedTime) {
            if (restored) restartAtRestoredPoint();
            else restartEvents();
            reinitialised = true;
        } else if (owner->inSteady) {
            // A STEADY statement always comes here (solveSteady has just cleared
            // lastReachedTime). This is no repeated work: the residues of reinitAfterEvent solve
            // the model's algebraic boxes, which moves the unknowns the solve starts from.
            owner->EXEC_INIT(false);
            resetEvents();
            execEvents(owner->TIME);
            reinitialised = true;
        }
        // Comes after the event work, so that lastIntegratedTime and stepTarget take the time at
        // which the events were really handled.
        if (reinitialised) markEventsStartedAtTime();
    }
    // A pending copy back means that values were changed from outside the solver's arrays; they
    // are taken over first, and the events then run on the new values.
    if (owner->copyBackPending) {
        owner->copyBack(owner->dyn, owner->der);
        execEvents(owner->TIME);
        lastIntegratedTime = owner->TIME;
        owner->copyBackPending = false;
    }
    if (owner->NSTEPS < 1) owner->NSTEPS = 1;
}

// --- systems of model code and the boxes after events --------------------------------------------

bool INTEG_solver::solveExternalSystem(INTEG_interfaceFresAlg* fcn, int n, double* x, double* r,
                                       int* code, int box, std::string& errorText)
{
    // The three result codes are cleared for each system, so that a failure of an earlier one is
    // not read as belonging to this one.
    owner->CODE_STATUS = IS_IDLE;
    owner->CODE_RUV.clear();
    owner->CODE_ERROR = 0;
    INTEG_calculation_stamp stamp;
    // Positive numbers are boxes inside a running calculation. Zero and negative numbers count as
    // top level and get a header, a footer, checks and published results of their own.
    const bool boxFlag = box > 0;
    const bool topLevel = box <= 0;
    // Below the top level the stamp ends with this call.
    struct UnreadStampScope {
        INTEG_solver& solver;
        const INTEG_calculation_stamp* saved;
        ~UnreadStampScope() { solver.unreadStamp = saved; }
    } unreadScope{*this, unreadStamp};
    // solveByNewton compares its stamp with this pointer and leaves the report unmade when nobody
    // will read it. The stamp is local, so the scope above must put the old pointer back before
    // the stamp is gone.
    if (!topLevel) unreadStamp = &stamp;
    // A forced box passes its exception on to the caller instead of returning false. The array is
    // indexed by the box number itself, so its entries 1 to nBoxes are the ones read.
    const auto forced = [&]() {
        return box > 0 && owner->forcedBox != nullptr && box <= owner->nBoxes &&
               owner->forcedBox[box] != 0;
    };
    if (topLevel) printSteadyHeader(stamp, true);
    stamp.result.m_status = STEADY_OK;
    bool result = false;
    // Closes only what the top level opened. During an active implicit step the results are held
    // back, as on the normal way out below.
    const auto closeFailed = [&]() {
        if (!topLevel) return;
        printSteadyFooter(stamp, false, std::string(), true);
        if (!owner->implicitStepActive) reportPeriodResults(owner->TIME, false);
    };
    try {
        const bool converged = solveAlgebraicSystem(&stamp, fcn, n, x, r, code, box, errorText, boxFlag);
        if (converged) {
            // As in extraEvaluation, the residues run once more at the solution in the extra mode,
            // here through the caller's own function. Inner boxes and systems with inequalities
            // leave it out.
            if (topLevel && inequalities == nullptr && owner->eActivateExtraResCall()) {
                const INTEG_residueCallModeScope mode(this, extraEvaluationMode);
                int flag = 1;
                fcn->callResidues(&n, x, r, &flag);
            }
            result = true;
        } else {
            stamp.result.m_status = STEADY_NOK;
        }
    } catch (const ERROR_INFO& e) {
        stamp.result.m_status = STEADY_NOK;
        // Only the status and the severity are carried over from the caught error.
        stamp.result.m_severity = e.severity();
        closeFailed();
        if (e.needsPropagateException(DBL_MAX) || forced()) throw;
        return false;
    } catch (...) {
        stamp.result.m_status = STEADY_NOK;
        closeFailed();
        if (stamp.result.isStop() || stamp.result.severity() > 9 || forced()) throw;
        return false;
    }
    if (topLevel) {
        checkAfterStep(owner->TIME);
        printSteadyFooter(stamp, result, std::string(), true);
        if (!owner->implicitStepActive) reportPeriodResults(owner->TIME, true);
    }
    return result;
}

// Finds which states the extra equations depend on by nudging one state at a time and watching the
// extra residues. The model's values, derivatives and residues are copied before and written back
// after, so the caller sees no change in them.
bool INTEG_solver::probeExtraEquationStates(double t, std::set<int>& states)
{
    if (owner->nExtraEquations <= 0) return false;
    const int n = owner->nUnknowns;
    INTEG_alg_info_backup& backup = algInfoBackup;
    // The arrays are kept between calls and only replaced when the number of unknowns differs, so
    // repeated events do not allocate each time.
    if (backup.count != n) {
        delete[] backup.values;
        delete[] backup.derivatives;
        delete[] backup.residues;
        backup.values = new double[static_cast<std::size_t>(n)];
        backup.derivatives = new double[static_cast<std::size_t>(n)];
        backup.residues = new double[static_cast<std::size_t>(n)];
        backup.count = n;
    }
    std::copy(owner->dyn, owner->dyn + n, backup.values);
    std::copy(owner->der, owner->der + n, backup.derivatives);
    std::copy(owner->res, owner->res + n, backup.residues);
    // The extra equations take the last places among the unknowns: with 10 unknowns and 3 extra
    // equations, e is 7 and the entries 7 to 9 belong to them.
    const int e = owner->nUnknowns - owner->nExtraEquations;
    INTEG_interfaceExtraEqtFcn* extra = owner->extraEquationFcn2;
    // The reference residues are written into the backup itself, so that they match the present
    // values and not an older evaluation. They are also what ends up in the model's residues at
    // the end.
    if (extra != nullptr) extra->call(&t, owner->dyn + e, owner->der + e, backup.residues + e);
    const bool savedProbing = probingExtraEquations;
    probingExtraEquations = true;
    for (int i = 0; i < owner->nStates && extra != nullptr; ++i) {
        const double value = owner->dyn[i];
        owner->dyn[i] = value + 1e-6;
        extra->call(&t, owner->dyn + e, owner->der + e, owner->res + e);
        for (int j = e; j < owner->nUnknowns; ++j) {
            // Any difference counts, however small, and the first one is enough to add the state.
            if (std::fabs(owner->res[j] - backup.residues[j]) > 0.0) {
                states.insert(i);
                break;
            }
        }
        // Each state goes back to its exact value before the next is moved, so that a change can
        // be traced to one state alone.
        owner->dyn[i] = value;
    }
    probingExtraEquations = savedProbing;
    std::copy(backup.values, backup.values + n, owner->dyn);
    std::copy(backup.derivatives, backup.derivatives + n, owner->der);
    std::copy(backup.residues, backup.residues + n, owner->res);
    return !states.empty();
}

// Solves the extra equations at a fixed point in the states. With all states frozen, solveSteady
// treats their derivatives as unknowns next to the algebraics, so an event cannot make the states
// themselves jump here. Exceptions end as false; the flags are put back after either outcome.
bool INTEG_solver::solveAlgebraicBoxes(double t)
{
    if (lastReachedTime < 0.0) solvingBoxes = true;
    std::set<int> states;
    probeExtraEquationStates(t, states);
    for (int i = 0; i < owner->nStates && owner->frozenStates != nullptr; ++i) owner->frozenStates[i] = 1;
    // Off for the length of the inner solve, which treats the model as one global system;
    // afterwards boxMode decides again.
    owner->useAlgebraicBoxes = 0;
    bool result = false;
    try {
        int code = 0;
        std::string text;
        // Silent, because this is a step inside a running calculation and must not publish results
        // or print a header of its own.
        result = solveSteady(&code, text, true) != STEADY_NOK;
    } catch (...) {
        result = false;
    }
    owner->useAlgebraicBoxes = owner->boxMode ? 1 : 0;
    for (int i = 0; i < owner->nStates && owner->frozenStates != nullptr; ++i) owner->frozenStates[i] = 0;
    probingExtraEquations = false;
    solvingBoxes = false;
    return result;
}

// --- publishing results --------------------------------------------------------------------------

void INTEG_solver::reportPeriodResults(double time, bool forceRefresh)
{
    currentStamp.forcedReport = forceRefresh;
    owner->residueTimed = false;
    if (owner->m_debugLevel > 0 && inequalities != nullptr)
        inequalities->printResults(3, time, INE_PRINT_DETAILED, -1, -1, true);
    // Read before the post-process law runs, so that the status published in CODE_STATUS is the
    // one the calculation ended with, whatever the law does.
    const int status = currentStamp.result.m_status;
    if (owner->postProcessLaw != nullptr) owner->postProcessLaw->call();
    owner->CODE_STATUS = status;

    ERROR_INFO error;
    // Step, communication and event reports carry the record of the current stamp. The other
    // statuses show the most severe error collected so far, and index -1 is passed when there is
    // none.
    if (status == IS_STEP || status == IS_CINT || status == IS_EVENT) {
        error = currentStamp.result;
    } else {
        const int index = getErrorIndexWithMaxSeverity(true);
        error = index >= 1 ? getErrorInfo(index, true) : getErrorInfo(-1, true);
    }
    owner->CODE_ERROR = error.errorCode();
    owner->CODE_RUV = error.ruvCode();

    if (views != nullptr) {
        // In silent mode only views marked for constant update are served in the loop; the two
        // branch statuses are exempt and reach the views as usual.
        const bool quiet = owner->silentMode() && status != BRANCH_TYPE && status != BRANCH_USE;
        for (auto& entry : *views) {
            MVC_view* view = entry.second;
            if (view == nullptr) continue;
            if (quiet) {
                if (view->alwaysUpdate()) view->update(time, &currentStamp);
                continue;
            }
            if (view->alwaysUpdate()) {
                view->update(time, &currentStamp);
            } else if (view->active()) {
                if (!viewSelected(*view, status)) continue;
                // A status that opens or completes a calculation starts a new period in the view
                // before the data is sent. The two groups differ only in the title passed: the
                // calculation's name or the stamp's identifier.
                if (status == INTEG_BEGIN || status == STEADY_BEGIN || status == STEADY_OK ||
                    status == STEADY_NOK)
                    view->beginPeriod(&currentStamp, owner->TIME, owner->TSTOP, owner->CINT,
                                      currentStamp.calcName);
                else if (status == BRANCH_TYPE || status == IS_MANUAL_REFRESH || status == BRANCH_USE)
                    view->beginPeriod(&currentStamp, owner->TIME, owner->TSTOP, owner->CINT,
                                      currentStamp.identifier);
                view->update(time, &currentStamp);
            } else if (entry.first == "#MONITOR") {
                // An inactive monitor is still refreshed. The forced flag is raised for this
                // update only and put back, so that the views after it in the map see the caller's
                // choice.
                const bool saved = currentStamp.forcedReport;
                currentStamp.forcedReport = true;
                view->update(time, &currentStamp);
                currentStamp.forcedReport = saved;
            }
        }
        // The quiet loop passes over a monitor that is not marked for constant update, so it gets
        // its refresh here, except when running as a deck.
        if (quiet && !owner->deck) {
            MVC_view* monitor = findView("#MONITOR");
            if (monitor != nullptr) {
                const bool saved = currentStamp.forcedReport;
                currentStamp.forcedReport = true;
                monitor->update(time, &currentStamp);
                currentStamp.forcedReport = saved;
            }
        }
    }
    // During an integration each report starts with an empty record. A steady calculation keeps
    // its own, because solveSteady returns the status from it after this call.
    if (owner->inInteg) currentStamp.result.clear();
    currentStamp.forcedReport = false;
}

// REPORT_MODE uses the same constants as the status and acts as a filter: IS_STEP lets everything
// through, IS_EVENT drops plain steps, and IS_CINT drops events and SATISFY_RES as well. A view of
// report class 3 passes under any mode.
bool INTEG_solver::viewSelected(MVC_view& view, int status) const
{
    if (view.reportClass() == 3) return true;
    switch (owner->REPORT_MODE) {
    case IS_STEP:
        return true;
    case IS_CINT:
        return status != IS_STEP && status != SATISFY_RES && status != IS_EVENT;
    case IS_EVENT:
        return status != IS_STEP;
    case IS_MANUAL_REFRESH:
        return status == IS_MANUAL_REFRESH;
    default:
        return false;
    }
}

void INTEG_solver::checkAfterStep(double time)
{
    // This switch stands above the three below it: with warnings off, neither assertions nor
    // ranges nor NaN values are checked, whatever their own settings say.
    if (!owner->warnProgramme()) return;
    if (owner->configCheckAssertions()) owner->checkAsserts(&time);
    if (owner->configCheckRanges()) checkRanges();
    if (owner->configCheckNanInf()) owner->reportsIfNanDetected(time);
}
