// The integration drive: INTEG and its kin step the current integration method through the
// communication intervals, locate the state events of each step, execute them and the due time
// events, report every interval end (by the method's dense output when a step passed it), check
// each step and pace the run against the wall clock.
#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "core/ERROR_INFO.h"
#include "core/TKI_numberText.h"
#include "core/TKI_timing.h"
#include "integrators/INTEG_event_handler.h"
#include "integrators/INTEG_method.h"
#include "integrators/INTEG_root_finder.h"
#include "integrators/INTEG_timed_assign_controller.h"
#include "MVC/MVC_builtinSymbols.h"
#include "kernel/INTEG_simula.h"
#include "kernel/INTEG_timeFunctions.h"
#include "solver/INTEG_solver.h"

namespace {

// Times closer than this are the same point of the integration.
const double kTimeTolerance = 1e-10;
// An interpolated interval end this close to TSTOP is left to the step that reaches TSTOP.
const double kStopTolerance = 1e-12;
// TIME of "not yet": the next integration is a new one; also lastIntegratedTime after a failure.
const double kNoTime = -2147483648.0;

const int kBadStopTimeCode = 217;
const int kBadIntervalCode = 218;
const int kNoMethodCode = 244;
const int kInterpolatedPeriodCode = 781;
const int kFailedStepCode = 201;

// The indices whose methods keep a history that a reset drops.
bool methodKeepsHistory(int imethod)
{
    // Index 10 and 13 are outside, 14 through 25 inside. resetMethod leaves methods outside this
    // set untouched, so a method added under a new index that keeps past steps must be entered
    // here.
    return imethod == 1 || imethod == 2 || imethod == 11 || imethod == 12 ||
           (imethod >= 14 && imethod <= 25);
}

const char* jacobianMethodName(int jmethod)
{
    static const char* const names[] = {"JAC_INT", "JAC_EXT_FD", "JAC_EXT_FDPRL", "JAC_EXT_AD"};
    // JMETHOD counts from 1, the table from 0: value 2 gives "JAC_EXT_FD". An index out of range
    // yields null, on which checkMethodChange logs nothing.
    return jmethod >= 1 && jmethod <= 4 ? names[jmethod - 1] : nullptr;
}

const char* linearSolverName(int lmethod)
{
    static const char* const names[] = {"LS_INT1", "LS_INT2", "LS_EXT_PRL"};
    return lmethod >= 1 && lmethod <= 3 ? names[lmethod - 1] : nullptr;
}

}  // namespace

// --- the statements' operations ------------------------------------------------------------------

t_statusIntegration INTEG_solver::integrate(int* errorCode, std::string* message)
{
    INTEG_simula& model = *owner;
    const double id = model.eCreatePointId();
    // The point taken here must be given back on every way out: the normal end and both handlers
    // call release before they return or throw.
    model.eSetKillpointId(id, true, true);
    const auto release = [&]() { model.eSetKillpointId(id, false, false); };
    t_statusIntegration status = INTEG_BEGIN;
    try {
        while (status != INTEG_END && status != INTEG_NOK) status = integrateCint(errorCode, message);
    } catch (const ERROR_INFO& e) {
        release();
        // An error meant for an outer point is passed on; any other ends here as INTEG_NOK. In the
        // first case newIntegration changes only for a stop, in the second it is set, so that the
        // next call starts afresh.
        if (e.needsPropagateException(id)) {
            if (e.isStop()) newIntegration = true;
            throw;
        }
        newIntegration = true;
        return INTEG_NOK;
    } catch (...) {
        release();
        // Code 1 is turned into the general code for a failed step, with the time in 17 digits so
        // that the exact point can be found again. Other codes and their messages stay as the step
        // left them.
        if (errorCode != nullptr && *errorCode == 1) {
            *errorCode = kFailedStepCode;
            if (message != nullptr)
                *message = "Cannot converge on the integration step at time " +
                           formatReal(model.TIME, 17);
        }
        throw "";
    }
    release();
    return INTEG_END;
}

t_statusIntegration INTEG_solver::integrateFromTo(double tstop, double cint, int* errorCode,
                                                  std::string* message)
{
    // Both values are written into the model and stay there after the run; a later integrate or
    // integrateContinue sees them.
    owner->TSTOP = tstop;
    owner->CINT = cint;
    return integrate(errorCode, message);
}

t_statusIntegration INTEG_solver::integrateContinue(int* errorCode, std::string* message)
{
    if (integrationHeld) return INTEG_END;
    // The comparison is exact on purpose of continuity: the method goes on from the point its last
    // step reached, so a TIME changed since then, however little, is refused.
    if (owner->TIME != lastReachedTime) {
        logSteady("DBG1", "", false);
        logSteady("DBG1", "Cannot continue integration (TIME has changed from last integration time)",
                  true);
        return INTEG_END;
    }
    printIntegHeader(currentStamp);
    // With newIntegration false, stepOnce skips its opening branches. What they would have done
    // and is still needed, the header and the first interval end, is therefore done here. At TIME
    // 4 with CINT 2 and TSTOP 5 the interval ends at 5.
    newIntegration = false;
    periodEnd = std::min(owner->TSTOP, owner->TIME + owner->CINT);
    return integrate(errorCode, message);
}

bool INTEG_solver::checkEndOfIntegration()
{
    // Only exact equality counts as a run of no length. A TSTOP that differs by less than the
    // drive's tolerance is dealt with later in stepOnce.
    if (owner->TIME != owner->TSTOP) return false;
    // A run of no length where the last calculation left the model goes on from there, as a
    // run that integrates would: the events started there already, and starting them again
    // would run once more a WHEN whose condition holds.
    if (owner->TIME != lastIntegratedTime) {
        // The events are started first, so that the check and the report below show the model
        // after them.
        restartEvents();
        markEventsStartedAtTime();
    }
    currentStamp.result.m_status = INTEG_BEGIN;
    checkAfterStep(owner->TIME);
    reportPeriodResults(owner->TIME, false);
    return true;
}

void INTEG_solver::interpolate(double t, double* states, double* derivatives)
{
    if (currentMethod != nullptr) currentMethod->interpolate(t, states, derivatives);
}

void INTEG_solver::resetMethod()
{
    // lastImethod is the index currentMethod was created for, which the model's IMETHOD need not
    // be any more when the user has just changed it.
    if (currentMethod != nullptr && methodKeepsHistory(lastImethod)) currentMethod->reset();
}

void INTEG_solver::collectSparsityInfo()
{
    if (currentMethod != nullptr) currentMethod->collectSparsityInfo();
}

// --- one step ------------------------------------------------------------------------------------

t_statusIntegration INTEG_solver::integrateStep(int* errorCode, std::string* message)
{
    if (integrationHeld) return INTEG_END;
    // Gives the code below a place to write the error code, since failStep and failStepByException
    // store through the pointer without a test.
    int ownWord = 1;
    if (errorCode == nullptr) errorCode = &ownWord;
    INTEG_simula& model = *owner;
    const double id = model.eCreatePointId();
    model.eSetKillpointId(id, true, false);
    model.resetJacFlag();
    try {
        return stepOnce(id, errorCode, message);
    } catch (const ERROR_INFO& e) {
        // The failure is recorded before deciding who handles it, so stamp, report and footer are
        // complete even when the error travels on. When it ends here, the caller sees INTEG_END
        // and finds the failure in the error code and in the stamp's INTEG_NOK.
        failStep(e, id, errorCode, message);
        if (e.needsPropagateException(id)) throw;
        return INTEG_END;
    } catch (...) {
        failStepByException(id, errorCode, message);
        throw "";
    }
}

void INTEG_solver::releaseStepKillpoint(double pointId)
{
    owner->eSetKillpointId(pointId, false, false);
}

t_statusIntegration INTEG_solver::stepOnce(double pointId, int* errorCode, std::string* message)
{
    INTEG_simula& model = *owner;
    // The wall-clock base is set anew when pacing is switched on or a new integration begins, not
    // on later steps, because the whole run is measured from that one base.
    if (!model.FOLLOW_RT) {
        realTimeActive = false;
    } else if (!realTimeActive || newIntegration) {
        resetRealTimeBase();
        realTimeStart = model.TIME;
        model.rtPausedSeconds = 0.0;
        realTimeActive = true;
    }
    currentStamp.result.clear();

    if (newIntegration) {
        model.TIMEP = model.TIME;
        model.LAST_INTEG_STEP = 0.0;
        printIntegHeader(currentStamp);
        model.integrationStart = true;
    }
    // Comes before prepareIntegration, so a run of no length reports its point and its end without
    // preparing a step.
    if (checkEndOfIntegration()) {
        endIntegration(pointId, true);
        return INTEG_END;
    }
    prepareIntegration();
    if (newIntegration) {
        if (model.TSTOP <= model.TIME) {
            // TSTOP = TIME (within the drive's tolerance) leaves nothing to integrate.
            if (model.TSTOP < model.TIME - kTimeTolerance) refuseStopBeforeTime();
            releaseStepKillpoint(pointId);
            resetMethod();
            return INTEG_END;
        }
        // An interval longer than the run, or not positive, is reported and replaced by the whole
        // run: TIME 0, TSTOP 10 and CINT 25 leave CINT at 10. The model's own CINT is changed, so
        // it stays so afterwards.
        if (model.CINT > model.TSTOP - model.TIME || model.CINT <= 0.0) {
            model.topClass()->runErrReport(kBadIntervalCode, model.CINT);
            model.CINT = model.TSTOP - model.TIME;
        }
        periodEnd = std::min(model.TSTOP, model.TIME + model.CINT);
        newIntegration = false;
        // newIntegration is already false when beginStep runs. This value, which TIME does not
        // equal, is what makes beginStep still take the step as a starting one and report the
        // initial point.
        lastReachedTime = kNoTime;
    }
    if (!beginStep()) {
        endIntegration(pointId, false);
        return INTEG_END;
    }
    // Tested before counting, so a limit of 3 lets three steps through and ends the run at the
    // fourth attempt. A limit of 0 or less means none.
    if (stepLimit > 0 && stepsTaken >= stepLimit) {
        stepLimitReached = true;
        endIntegration(pointId, true);
        return INTEG_END;
    }
    ++stepsTaken;

    // The event search needs the root functions at the start of the step to see a sign change. If
    // they were restored from outside they are used as they are, for this one step; the flag is
    // dropped right after.
    if (!rootValuesRestored)
        eventHandler->evalRootFunctions(model.TIME, model.dyn, model.ldr, previousRootValues.get());
    rootValuesRestored = false;
    // Kept because advanceMethod moves TIME; locateEvent needs both ends of the step.
    const double t0 = model.TIME;
    model.TIMEP = model.TIME;
    advanceMethod();
    (void)errorCode;
    (void)message;

    currentStamp.jacobians = model.getJacobianEvalsIncr();
    currentStamp.residues = model.getResiduesEvalsIncr();
    currentStamp.solved = true;

    // Must stand between the step and the search: locateEvent restores this state when a root it
    // tried turns out to be no event.
    model.saveState(false);
    const bool located = locateEvent(t0);

    // Taken after the search, since a located event moves TIME back into the step. The next step
    // and the step length then count from the event, not from where the method had arrived.
    lastReachedTime = lastIntegratedTime = model.TIME;
    model.LAST_INTEG_STEP = model.TIME - model.TIMEP;

    t_statusIntegration status = IS_STEP;
    // A time event within the tolerance counts as due, so a step that stops 1e-11 short of it
    // still runs it here.
    if (located || timedAssigns->nextTimedAssign() <= model.TIME + kTimeTolerance) {
        // Interval ends passed before the event are reported first, while the states are still
        // those of the step; execEvents may change them.
        reportInterpolatedPeriods();
        currentStamp.result.m_status = IS_EVENT;
        checkAfterStep(model.TIME);
        // The event point is reported twice: here with the values before the events, and at the
        // end of the step with the values after them.
        reportPeriodResults(model.TIME, false);
        execEvents(model.TIME);
        status = IS_EVENT;
        // When the event falls on the interval's end, the end is moved onto TIME exactly, so that
        // the test below closes the interval in this same step.
        if (std::fabs(periodEnd - model.TIME) <= kTimeTolerance) periodEnd = model.TIME;
    }

    model.copyDynToUnkR(model.unkR);
    // Serves steps without an event. After one, the earlier call has already moved
    // lastPeriodEndTime past the ends before TIME, so none is reported twice.
    reportInterpolatedPeriods();

    bool ended = false;
    if (std::fabs(model.TIME - periodEnd) < kTimeTolerance ||
        std::fabs(model.TIME - model.TSTOP) < kTimeTolerance) {
        // The next end is set as soon as one is reached. With TSTOP 5 and CINT 2 the ends are 2, 4
        // and then 5, the last interval being cut to the stop time.
        periodEnd = std::min(model.TSTOP, model.TIME + model.CINT);
        if (std::fabs(model.TIME - model.TSTOP) <= kTimeTolerance || model.TIME > model.TSTOP) {
            // The tiny rest is removed so that TIME equals TSTOP exactly; checkEndOfIntegration
            // and integrateContinue compare without a tolerance.
            model.TIME = lastReachedTime = lastIntegratedTime = model.TSTOP;
            status = INTEG_END;
        } else {
            status = IS_CINT;
        }
        // The origin from which reportInterpolatedPeriods counts the next interval ends, so it
        // must move with each end reached by a step.
        lastPeriodEndTime = model.TIME;
        ++periodCount;
        logSteady("DBG1", "Integration period " + std::to_string(periodCount), true);
        if (status == INTEG_END) {
            resetMethod();
            ended = true;
        }
    }

    currentStamp.result.m_status = status;
    checkAfterStep(model.TIME);
    reportPeriodResults(model.TIME, false);

    if (ended) {
        newIntegration = true;
        currentStamp.result.m_status = INTEG_END;
        finishIntegStamp(currentStamp, true);
        const INTEG_calculation_stamp copy = currentStamp;
        printIntegFooter(copy);
    }
    // Released before the wait, so the point is not held while the run is being paced.
    releaseStepKillpoint(pointId);
    followRealTime();
    return status;
}

void INTEG_solver::advanceMethod()
{
    INTEG_simula& model = *owner;
    if (currentMethod == nullptr) {
        const char* name = integMethodName(model.IMETHOD);
        const std::string text = "Integration method " +
                                 std::string(name != nullptr ? name : "UNKNOWN_METHOD") +
                                 " (IMETHOD=" + std::to_string(model.IMETHOD) +
                                 ") is not available";
        model.topClass()->runErrReport(kNoMethodCode, text.c_str());
        // Without a method there is no step to take, whether or not the report stopped the run.
        ERROR_INFO error(99, kNoMethodCode, 1, 98, "", text, model.eKillpointId());
        throw error;
    }
    // The method is given the nearer of the step target and the next time event. With a target of
    // 10 and an event at 7.5 it runs to 7.5, so that the event acts before anything behind it is
    // integrated.
    const double tNext = timedAssigns->nextTimedAssign();
    int status = 0;
    std::string reason;
    currentMethod->integrateTo(&model.TIME, std::min(stepTarget, tNext), &status, &reason);
}

void INTEG_solver::refuseStopBeforeTime()
{
    INTEG_simula& model = *owner;
    model.topClass()->runErrReport(kBadStopTimeCode, model.TIME, model.TSTOP);
    // The step fails whether or not the report raised it: with the record the report filed.
    ERROR_INFO recorded = getErrorInfo(numberOfErrors(true), true);
    recorded.m_killpointId = model.eKillpointId();
    throw recorded;
}

bool INTEG_solver::locateEvent(double t0)
{
    INTEG_simula& model = *owner;
    const int roots = eventHandler->nRoots;
    double start = t0;
    for (;;) {
        double tRoot = model.TIME;
        const int marked = rootFinder->locateRoot(roots, start, model.TIME, &tRoot,
                                                  previousRootValues.get(), rootValues.get(),
                                                  rootCrossings.get(), model.FIND_EVENTS);
        // No root left in the remaining stretch: the step stands as the method made it.
        if (marked == 0) return false;
        // A root of the function is only a candidate, and the event handler decides whether it is
        // an event. Say a step runs from 0 to 1 with roots at 0.3 and 0.8: if the first is
        // refused, the search goes on from 0.3 and TIME ends at 0.8.
        if (eventHandler->detectEvents(tRoot, rootValues.get())) {
            model.TIME = tRoot;
            return true;
        }
        // The values at the refused root become the start values of the next search, together with
        // start below. Both must move as a pair, or the same crossing would be found again.
        std::copy(rootValues.get(), rootValues.get() + roots, previousRootValues.get());
        // Trying the root may have moved the model to it, so the end-of-step state saved by
        // stepOnce is brought back before searching on.
        model.restoreState(false, false);
        start = tRoot;
    }
}

void INTEG_solver::endIntegration(double pointId, bool stopPacing)
{
    newIntegration = true;
    // Callers pass false to leave the pacing state alone; newIntegration makes the next step set a
    // new base anyway if pacing is on.
    if (stopPacing) realTimeActive = false;
    currentStamp.result.m_status = INTEG_END;
    finishIntegStamp(currentStamp, true);
    // Taken before the report, so the footer prints the stamp as it was finished, whatever
    // reporting does to currentStamp.
    const INTEG_calculation_stamp copy = currentStamp;
    reportPeriodResults(owner->TIME, false);
    printIntegFooter(copy);
    releaseStepKillpoint(pointId);
    resetMethod();
}

void INTEG_solver::failStep(const ERROR_INFO& error, double pointId, int* errorCode,
                            std::string* message)
{
    // No TIME of a run matches this value, so a later run of no length restarts the events instead
    // of relying on the model the failed step left.
    lastIntegratedTime = kNoTime;
    resetMethod();
    // The assignment replaces the whole result, status included, so the status has to be set after
    // it.
    currentStamp.result = error;
    currentStamp.result.m_status = INTEG_NOK;
    finishIntegStamp(currentStamp, false);
    *errorCode = error.errorCode();
    // An error without text leaves the caller's message as it was.
    if (message != nullptr && !error.msg().empty()) *message = error.msg();
    const INTEG_calculation_stamp copy = currentStamp;
    reportPeriodResults(owner->TIME, false);
    printIntegFooter(copy);
    owner->cleanExtraEquationsToPartition();
    releaseStepKillpoint(pointId);
    // When the error goes on to an outer point, the integration counts as interrupted and
    // newIntegration is left alone, unless the error is a stop. integrate applies the same rule.
    if (!error.needsPropagateException(pointId) || error.isStop()) newIntegration = true;
}

void INTEG_solver::failStepByException(double pointId, int* errorCode, std::string* message)
{
    resetMethod();
    lastIntegratedTime = kNoTime;
    // Nothing is left to integrate after an exception of unknown type: the next step finds TIME
    // equal to TSTOP and ends in checkEndOfIntegration.
    owner->TSTOP = owner->TIME;
    currentStamp.result.m_status = INTEG_NOK;
    *errorCode = currentStamp.result.errorCode();
    // The exception itself carries no readable data here, so code and text come from what the
    // stamp's result holds at this moment.
    if (message != nullptr) *message = currentStamp.result.msg();
    finishIntegStamp(currentStamp, false);
    const INTEG_calculation_stamp copy = currentStamp;
    reportPeriodResults(owner->TIME, false);
    printIntegFooter(copy);
    owner->cleanExtraEquationsToPartition();
    releaseStepKillpoint(pointId);
}

// --- the parts of a step -------------------------------------------------------------------------

bool INTEG_solver::beginStep()
{
    INTEG_simula& model = *owner;
    // Has to come first, because the choice between fixed and free steps below reads
    // currentMethod, which this call may replace.
    checkMethodChange();
    // A TIME that differs from the point last reached also counts as a start: the fixed grid is
    // laid anew and the point is reported as a beginning.
    const bool starting = newIntegration || model.TIME != lastReachedTime;
    const bool fixedStep = currentMethod != nullptr && currentMethod->fixedStepMethod;
    if (fixedStep) {
        const int steps = model.NSTEPS > 0 ? model.NSTEPS : 1;
        // From TIME 2 with CINT 1 and NSTEPS 4, h is 0.25 and the targets are 2.25, 2.5, 2.75 and
        // then the interval's end itself.
        const double h = model.CINT / steps;
        // The targets lie on the interval's own grid, its start plus a multiple of h, and the
        // last one is the interval's end: a sum of steps would fall behind both.
        if (starting || periodEnd != fixedGridEnd || model.TIME < fixedGridStart) {
            fixedGridStart = model.TIME;
            fixedGridEnd = periodEnd;
            fixedGridIndex = 0;
            // Puts the target at the present time, so the test below advances to the first grid
            // point at once.
            stepTarget = model.TIME;
        }
        // A step that stopped short of its target (an event, a time event) leaves the target
        // where it was, so that no step is longer than h.
        if (model.TIME >= stepTarget - kTimeTolerance) {
            ++fixedGridIndex;
            stepTarget = fixedGridIndex >= steps && periodEnd != -1.0 ? periodEnd
                                                                       : fixedGridStart + fixedGridIndex * h;
        }
        // Cuts the grid when the interval is shorter than CINT. With h 0.5 and only 0.75 left to
        // the end, the targets are 0.5 and 0.75 after the start, not 1.0.
        if (periodEnd != -1.0) stepTarget = std::min(stepTarget, periodEnd);
    } else {
        // Unless stops at the interval ends are forced, the method may run on towards TSTOP in
        // steps of its own, and the ends it passes are filled in by reportInterpolatedPeriods.
        stepTarget = model.forceStopCint ? periodEnd : model.TSTOP;
    }
    if (model.TIME >= model.TSTOP && !model.initActive) {
        if (model.TSTOP < model.TIME - kTimeTolerance) refuseStopBeforeTime();
        return false;
    }
    if (model.CINT <= 0.0 && !model.initActive) {
        model.topClass()->runErrReport(kBadIntervalCode, model.CINT);
        return false;
    }
    // Placed after the refusals, so a run that cannot begin reports no initial point. The point
    // also becomes the origin of the interval ends.
    if (starting) {
        currentStamp.result.m_status = INTEG_BEGIN;
        checkAfterStep(model.TIME);
        reportPeriodResults(model.TIME, false);
        lastPeriodEndTime = model.TIME;
    }
    return model.TIME < model.TSTOP;
}

void INTEG_solver::checkMethodChange()
{
    INTEG_simula& model = *owner;
    const int states = model.nStates + model.nTransientAlgebraics;
    // A method object is kept only while the number of states it was created for holds; transient
    // algebraics count as states here.
    const bool sameCount = currentMethod == nullptr || methodStateCount == states;
    if (model.IMETHOD != lastImethod || !sameCount) {
        // The Jacobian and linear solver indices are taken over along with the method, so the
        // tests further down log them only when they change on their own.
        lastImethod = model.IMETHOD;
        lastJmethod = model.JMETHOD;
        lastLmethod = model.LMETHOD;
        // methodsByIndex holds the method objects. An earlier one under the same index is deleted
        // before its successor is stored; if only the state count changed, that is currentMethod
        // itself, which must not be used until it is assigned below.
        auto found = methodsByIndex->find(lastImethod);
        if (found != methodsByIndex->end()) {
            delete found->second;
            methodsByIndex->erase(found);
        }
        // May give null for an index it has no method for; advanceMethod then reports the missing
        // method and throws.
        currentMethod = baseMethodExemplar().create(lastImethod, this, owner);
        (*methodsByIndex)[lastImethod] = currentMethod;
        methodStateCount = states;
        if (currentMethod != nullptr)
            logSteady("DBG1", "Integration method (IMETHOD) changed to: " + currentMethod->name, true);
    }
    if (model.JMETHOD != lastJmethod) {
        lastJmethod = model.JMETHOD;
        if (const char* name = jacobianMethodName(lastJmethod))
            logSteady("DBG1", std::string("Jacobian method (JMETHOD) changed to: ") + name, true);
    }
    if (model.LMETHOD != lastLmethod) {
        lastLmethod = model.LMETHOD;
        if (const char* name = linearSolverName(lastLmethod))
            logSteady("DBG1", std::string("Linear box solver (LMETHOD) changed to: ") + name, true);
    }
}

void INTEG_solver::reportInterpolatedPeriods()
{
    INTEG_simula& model = *owner;
    // The comparison includes equality: an interval end the step hit exactly is closed by
    // stepOnce, not here.
    if (model.forceStopCint || model.CINT <= 0.0 || lastPeriodEndTime + model.CINT >= model.TIME)
        return;
    model.saveState(false);
    const double reached = model.TIME;
    const int jacobians = currentStamp.jacobians;
    const int iterations = currentStamp.validIterations;
    const int residues = currentStamp.residues;
    bool reported = false;
    // With the last end at 2, CINT 1 and TIME 4.5, this reports 3 and 4 and leaves
    // lastPeriodEndTime at 4. It stops at an end that coincides with TSTOP, which the step
    // reaching TSTOP reports.
    for (double d = lastPeriodEndTime + model.CINT;
         reached > d && std::fabs(d - model.TSTOP) >= kStopTolerance; d += model.CINT) {
        // An interpolated point cost no solver work of its own, so its counts are set to -1; the
        // step's real counts are put back after the loop for the report that follows.
        currentStamp.jacobians = -1;
        currentStamp.validIterations = -1;
        currentStamp.residues = -1;
        interpolate(d, model.dyn, model.der);
        double time = d;
        // The model is evaluated at the interpolated states before the check and the report, so
        // that both work on point d rather than on the end of the step.
        model.fres_root(&time, model.dyn, model.der, model.res);
        model.TIME = d;
        currentStamp.result.m_status = IS_CINT;
        checkAfterStep(d);
        reportPeriodResults(d, false);
        lastPeriodEndTime = d;
        ++periodCount;
        logSteady("DBG1", "Integration period " + std::to_string(periodCount), true);
        if (model.m_debugLevel > 3)
            model.eRunErrReport(kInterpolatedPeriodCode,
                                "Integration period computed through interpolation.\n");
        reported = true;
    }
    if (reported) {
        currentStamp.jacobians = jacobians;
        currentStamp.validIterations = iterations;
        currentStamp.residues = residues;
    }
    // The loop has overwritten states, derivatives and TIME; all must return to the end of the
    // step, from which the integration goes on.
    model.restoreState(false, false);
    model.TIME = reached;
}

void INTEG_solver::followRealTime()
{
    INTEG_simula& model = *owner;
    if (!model.FOLLOW_RT) return;
    if (model.FOLLOW_RT_FACTOR < 0.0) {
        std::ostringstream text;
        text << "ERROR, the variable FOLLOW_RT_FACTOR (value=" << model.FOLLOW_RT_FACTOR
             << ") cannot be negative. Resetting to 1.0";
        logSteady("DBG1", text.str(), true);
        model.FOLLOW_RT_FACTOR = 1.0;
    }
    const bool waited =
        waitForTime(model.TIME / model.FOLLOW_RT_FACTOR, realTimeStart, model.rtPausedSeconds);
    // Only a change between keeping pace and lagging is logged, so a run that stays behind gives
    // one message and not one per step.
    if (waited && !realTimeInSync) {
        logSteady("DBG1", "Real time reached again", true);
        realTimeInSync = true;
    } else if (!waited && realTimeInSync) {
        logSteady("DBG1", "Cannot reach real time", true);
        realTimeInSync = false;
    }
}
