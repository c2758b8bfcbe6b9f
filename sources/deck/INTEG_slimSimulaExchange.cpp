// Model exchange of the FMI instance: states, derivatives and event indicators for the
// importer's integrator, and in event mode the model's discrete behaviour (timed assignments,
// WHEN clauses, ZONE branches) iterated until nothing changes. The model is evaluated once per
// time, states and inputs; the trace lines go to the importer's logger.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <vector>

#include "deck/INTEG_SlimSimulaHelper.h"
#include "deck/INTEG_deck.h"
#include "deck/INTEG_fmiTexts.h"
#include "integrators/INTEG_methodEvaluation.h"

namespace {

const int kInitialDebugLevel = 4;

// Compares a constraint's value with zero by the relation's code: code 21 with v = -0.3 holds,
// code 22 with the same value does not. A code outside 19 to 24 leaves the condition as it was,
// which is why the previous truth is passed in.
bool conditionHolds(int relation, double v, bool previous)
{
    switch (relation) {
    case 19: return v == 0.0;
    case 20: return v != 0.0;
    case 21: return v < 0.0;
    case 22: return v > 0.0;
    case 23: return v <= 0.0;
    case 24: return v >= 0.0;
    default: return previous;
    }
}

// The count messages print with %d, so a size_t above INT_MAX is capped there; a plain cast could
// show a negative count.
int countText(size_t n)
{
    return static_cast<int>(std::min<size_t>(n, INT_MAX));
}

}  // namespace

// --- tables ------------------------------------------------------------------------------------

void INTEG_SlimSimulaHelper::setUpStateNames()
{
    // fmi2SetContinuousStates writes the states through these names, so the list must have one
    // entry per state, in the order of dyn.
    stateNames.clear();
    for (int i = 0; i < model->nStates; ++i) {
        stateNames.push_back(model->getDynamicVarName(i, -1));
        trace(fmitext::kLogAll, fmi2OK, fmitext::kStateLine, stateNames.back().c_str());
    }
}

// Sizes all event memory from the model's own tables and clears it. The other event methods index
// these arrays by the counts set here, so this has to run before them.
void INTEG_SlimSimulaHelper::setUpEventTables()
{
    int conditions = 0, whens = 0, zones = 0, unused = 0;
    const char** whenNames = nullptr;
    const char** zoneNames = nullptr;
    int* offsets = nullptr;
    INTEG_simula::t_initEvent* table = model->initEvents(conditions, whens, zones, unused, whenNames, zoneNames, offsets);
    // With no table the counts fall to zero, which also makes the assign from the null pointer
    // below an empty range.
    if (table == nullptr) conditions = whens = zones = 0;
    constraintCount = std::max(conditions, 0);
    whenCount = std::max(whens, 0);
    // The zone count also indexes model->zoneBranches, so it is held to the model's nZones: 5
    // reported zones with nZones at 3 give 3.
    zoneCount = std::max(std::min(zones, model->nZones), 0);
    constraintTable.assign(table, table + constraintCount);
    whenTexts = whenNames;
    zoneBranchNames = zoneNames;
    zoneBranchOffsets = offsets;
    constraintValues.assign(static_cast<size_t>(constraintCount), 0.0);
    // The model's functions take plain bool pointers, which a vector<bool> could not give. The
    // extra element keeps the array from being empty, and the parentheses set all flags to false.
    constraintConditions.reset(new bool[static_cast<size_t>(constraintCount) + 1]());
    eventIndicators.assign(static_cast<size_t>(constraintCount), 0.0);
    whenConditions.reset(new bool[static_cast<size_t>(whenCount) + 1]());
    whenActive.reset(new bool[static_cast<size_t>(whenCount) + 1]());
    whenExecuted.reset(new bool[static_cast<size_t>(whenCount) + 1]());
    // -1 stands for no branch chosen yet. The first updateZones therefore sees a change in each
    // zone that gets a branch, and reports it as the initial one.
    for (int zone = 0; zone < zoneCount; ++zone) model->zoneBranches[zone] = -1;
    firstWhen = true;
    zoneChanged = false;
    whenPending = false;
    eventIterations = 0;
}

// --- evaluation ----------------------------------------------------------------------------------

void INTEG_SlimSimulaHelper::evaluateConditions()
{
    if (constraintCount == 0) return;
    model->constraints(&model->TIME, constraintValues.data(), model->dyn, nullptr);
    for (int i = 0; i < constraintCount; ++i) {
        constraintConditions[i] = conditionHolds(constraintTable[i].relation, constraintValues[i], constraintConditions[i]);
        // The indicator is the condition's truth as 1 or -1, not the distance to the crossing. Its
        // sign flips where the condition does, but its size says nothing about how near that point
        // is.
        eventIndicators[i] = constraintConditions[i] ? 1.0 : -1.0;
    }
}

// Solves the algebraic unknowns at the current time, states and inputs, and checks the result.
// Without `force` an evaluation that still holds is reused, so whatever changes an input of the
// model must clear `evaluated`. `failure` is the status the caller wants for a point that cannot
// be evaluated, and also picks the log category.
fmi2Status INTEG_SlimSimulaHelper::evaluateModel(const char* function, bool force, fmi2Status failure)
{
    if (evaluated && !force) return fmi2OK;
    const char* category = failure == fmi2Discard ? fmitext::kDiscardCategory : fmitext::kError;
    evaluated = false;
    // The algebraic unknowns follow the states in dyn: with 5 unknowns and 2 states they are the 3
    // values from dyn[2] on. A remembered vector of another size, such as the empty one before the
    // first solve, is not used as a start.
    double* algebraics = model->dyn + model->nStates;
    const auto count = static_cast<std::size_t>(std::max(model->nUnknowns - model->nStates, 0));
    // The boxes start from where they were last solved, never from what a failed solve left.
    if (lastSolvedAlgebraics.size() == count) std::copy(lastSolvedAlgebraics.begin(), lastSolvedAlgebraics.end(), algebraics);
    // The run's list then holds this evaluation's reports only.
    model->resetErrorsLog(true);
    bool solved = model->FRES_ALG(-1, nullptr, true);
    if (!solved && count > 0 && stepStartAlgebraics.size() == count) {
        // Once more from where the importer's step started, as a co-simulation step would, and
        // without a step limit relative to each unknown: such a limit never moves an unknown
        // across zero, where a box's solution may lie (a compressor map's lowest line).
        std::copy(stepStartAlgebraics.begin(), stepStartAlgebraics.end(), algebraics);
        // The scope object lives to the end of this block, so it covers the second attempt only.
        const INTEG_stepSystemScope unlimited(*model);
        model->resetErrorsLog(true);
        solved = model->FRES_ALG(-1, nullptr, true);
    }
    if (!solved) {
        // The error is taken while the list still holds the failed attempt's reports. The
        // algebraic unknowns then go back to the last solved values, so that getters do not show
        // what the failed solve left.
        const ERROR_INFO error = worstRunError();
        if (lastSolvedAlgebraics.size() == count)
            std::copy(lastSolvedAlgebraics.begin(), lastSolvedAlgebraics.end(), algebraics);
        log(failure, category, fmitext::kEvaluationError, error.ruvCode().c_str(), error.msg().c_str());
        return failure;
    }
    lastSolvedAlgebraics.assign(algebraics, algebraics + count);
    std::string name;
    double value = 0.0;
    if (firstNotFinite(name, value)) {
        log(failure, category, fmitext::kEvaluationNotFinite, function, model->TIME, name.c_str(), value);
        return failure;
    }
    // Set only after the solve and the check of the values have both passed; after a failure the
    // next caller solves again.
    evaluated = true;
    return fmi2OK;
}

void INTEG_SlimSimulaHelper::markStepStart()
{
    // Records the start point for the second attempt in evaluateModel. Without a valid evaluation
    // the earlier start point is kept.
    if (evaluated) stepStartAlgebraics = lastSolvedAlgebraics;
}

// Picks the WHENs whose condition has become true: it holds now, did not hold when the last event
// settled, and the WHEN has not run yet. A condition that merely stays true does not fire again.
void INTEG_SlimSimulaHelper::computeFire(std::vector<char>& fire)
{
    fire.resize(static_cast<size_t>(whenCount));
    for (int i = 0; i < whenCount; ++i) fire[i] = whenConditions[i] && !whenActive[i] && !whenExecuted[i];
}

// Lets the model choose each zone's branch from the current conditions, so evaluateConditions must
// have run just before. It only ever raises zoneChanged; iterateEvents clears the flag at the
// start of each pass.
void INTEG_SlimSimulaHelper::updateZones(bool initial)
{
    const std::vector<int> before(model->zoneBranches, model->zoneBranches + zoneCount);
    model->evalZones(&model->TIME, model->zoneBranches, constraintConditions.get());
    for (int zone = 0; zone < zoneCount; ++zone) {
        const int branch = model->zoneBranches[zone];
        if (branch == before[zone]) continue;
        const char* name = "";
        if (branch >= 0 && zoneBranchNames != nullptr && zoneBranchOffsets != nullptr)
            name = zoneBranchNames[zoneBranchOffsets[zone] + branch];
        if (initial) trace(fmitext::kLogEvents, fmi2OK, fmitext::kInitialBranchLine, zone + 1, name);
        else trace(fmitext::kLogEvents, fmi2OK, fmitext::kBranchLine, model->TIME, zone + 1, name);
        zoneChanged = true;
    }
}

void INTEG_SlimSimulaHelper::reportNoConvergence()
{
    trace(fmitext::kError, fmi2Error, fmitext::kNoConvergenceLine, model->TIME);
    trace(fmitext::kError, fmi2Error, fmitext::kZoneLoopLine, model->TIME);
}

// --- initialisation and event iteration -------------------------------------------------------

fmi2Status INTEG_SlimSimulaHelper::initializeModelExchange()
{
    evaluated = false;
    // Copied before the reset, so the comparison at the end tells whether the whole initialisation
    // has moved the states from what the importer could have read.
    const std::vector<double> before(model->dyn, model->dyn + model->nStates);
    const double t = model->TIME;
    model->setDebugLevel(kInitialDebugLevel);
    model->RESET_VARIABLES();
    // The reset took the code's defaults: the deck's configured values come back as at a case
    // reset, then the set-up's tolerance and the importer's start values over them.
    if (ownedDeck != nullptr) ownedDeck->deckReloadCardpack();
    applyTolerance();
    // The stored writes are replayed over the values just reloaded, in the order they were made,
    // so that the last write to a variable wins. The list is then emptied so that a later
    // initialisation does not repeat them.
    for (const auto& write : writesBeforeInitialisation) write();
    writesBeforeInitialisation.clear();
    model->EXEC_INIT_EXP();
    traceLine(fmitext::kLogAll, fmitext::kBoundsLineText);
    model->evalBoundsExp(t);
    model->initDefaultsExp();
    if (!executeInitialWhens()) return fmi2Error;
    model->EXEC_INIT(true);
    traceLine(fmitext::kLogAll, fmitext::kResetEventsLineText);
    // The conditions must be fresh before the zones choose their branches, and the branches must
    // be chosen before the solve that follows, since the equations may depend on them.
    evaluateConditions();
    if (zoneCount > 0) updateZones(true);
    model->FRES_ALG(-1, nullptr, true);
    const bool settled = iterateEvents();
    if (!settled) return fmi2Error;
    statesChangedByEvent = !std::equal(before.begin(), before.end(), model->dyn);
    return fmi2OK;
}

fmi2Status INTEG_SlimSimulaHelper::settleInitialPoint()
{
    // The values set in initialisation mode and the experiment body's start may have moved the
    // conditions: zones, WHENs and due timed assignments are settled at the initial point.
    evaluated = false;
    evaluateConditions();
    if (zoneCount > 0) updateZones(true);
    // An initial point the model cannot evaluate ends the initialisation: no step can follow.
    const fmi2Status evaluation = evaluateModel("fmi2ExitInitializationMode", true, fmi2Error);
    // Events are iterated only from a point that could be evaluated. The two failures are told
    // apart below because evaluateModel has already logged its own, while unsettled events still
    // need a message.
    const bool settled = evaluation == fmi2OK && iterateEvents();
    if (evaluation != fmi2OK) return fmi2Error;
    if (!settled) {
        log(fmi2Error, fmitext::kError, fmitext::kEventExecutionFailed);
        return fmi2Error;
    }
    if (settledPointFails("fmi2ExitInitializationMode")) return fmi2Error;
    markStepStart();
    // The importer reads the states after the initialisation in any case.
    statesChangedByEvent = false;
    return fmi2OK;
}

// Runs the WHENs that hold at the start, at most one per pass in index order, and renews the
// conditions after each. With two WHENs that hold and stay true, the first pass runs WHEN 1 and
// leaves WHEN 2 pending, the second runs WHEN 2, and then nothing is pending.
bool INTEG_SlimSimulaHelper::executeInitialWhens()
{
    firstWhen = true;
    whenPending = false;
    eventIterations = 0;
    std::vector<char> fire;
    evaluateConditions();
    model->evalWhen(&model->TIME, whenConditions.get(), constraintConditions.get());
    computeFire(fire);
    for (;;) {
        evaluateConditions();
        for (int i = 0; i < whenCount; ++i) {
            if (!fire[i] || whenExecuted[i]) continue;
            trace(fmitext::kLogEvents, fmi2OK, firstWhen ? fmitext::kInitialWhenLine : fmitext::kInitialNestedWhenLine,
                  model->TIME, i + 1, whenTexts != nullptr ? whenTexts[i] : "");
            model->executeWhen(&model->TIME, i);
            evaluateConditions();
            whenExecuted[i] = true;
            firstWhen = false;
            break;
        }
        evaluateConditions();
        model->evalWhen(&model->TIME, whenConditions.get(), constraintConditions.get());
        whenPending = false;
        for (int i = 0; i < whenCount; ++i) {
            // A condition that has fallen clears its WHEN's memory, so the WHEN can run again
            // within this loop if the condition returns. iterateEvents differs here: it keeps the
            // flags until the event has settled.
            if (!whenConditions[i]) {
                whenActive[i] = false;
                whenExecuted[i] = false;
                continue;
            }
            if (!whenActive[i] && !whenExecuted[i]) fire[i] = true;
            whenActive[i] = true;
        }
        for (int i = 0; i < whenCount; ++i) whenPending = whenPending || (whenActive[i] && !whenExecuted[i]);
        // The limit is tested before the settled test: passes up to maxEventIterations may
        // succeed, and one more fails even if it would have settled. This ends WHENs that keep
        // triggering each other.
        if (++eventIterations > maxEventIterations) {
            reportNoConvergence();
            return false;
        }
        if (!whenPending) {
            // The initial WHENs leave no memory behind. In the iterateEvents that follows, a
            // condition that still holds counts as newly true and its WHEN runs there too.
            std::fill(whenActive.get(), whenActive.get() + whenCount, false);
            std::fill(whenExecuted.get(), whenExecuted.get() + whenCount, false);
            return true;
        }
    }
}

// Settles the discrete behaviour at the current time. Each pass runs at most one WHEN, lets the
// zones choose, solves again and looks for newly true conditions, until no zone changes and no
// WHEN is pending. The executed flag stays set until the end, so a WHEN runs at most once per
// call.
bool INTEG_SlimSimulaHelper::iterateEvents()
{
    firstWhen = true;
    whenPending = false;
    eventIterations = 0;
    // Timed assignments that are due come first, with a solve after them, so that the conditions
    // are judged on the assigned values.
    if (model->executeTimedAssign(model->TIME)) model->FRES_ALG(-1, nullptr, true);
    std::vector<char> fire;
    evaluateConditions();
    model->evalWhen(&model->TIME, whenConditions.get(), constraintConditions.get());
    computeFire(fire);
    for (;;) {
        zoneChanged = false;
        evaluateConditions();
        for (int i = 0; i < whenCount; ++i) {
            if (!fire[i]) continue;
            trace(fmitext::kLogEvents, fmi2OK, firstWhen ? fmitext::kWhenLine : fmitext::kNestedWhenLine, model->TIME,
                  whenTexts != nullptr ? whenTexts[i] : "");
            model->executeWhen(&model->TIME, i);
            evaluateConditions();
            whenExecuted[i] = true;
            firstWhen = false;
            break;
        }
        if (zoneCount > 0) updateZones(false);
        // A WHEN or a new branch may have changed the equations, so the unknowns are solved again
        // before the conditions are read for the next pass.
        model->FRES_ALG(-1, nullptr, true);
        evaluateConditions();
        model->evalWhen(&model->TIME, whenConditions.get(), constraintConditions.get());
        computeFire(fire);
        whenPending = false;
        for (int i = 0; i < whenCount; ++i) whenPending = whenPending || (fire[i] && !whenExecuted[i]);
        if (++eventIterations > maxEventIterations) {
            reportNoConvergence();
            return false;
        }
        // A zone change alone also asks for another pass, because the new branch may turn further
        // conditions.
        if (!zoneChanged && !whenPending) {
            for (int i = 0; i < whenCount; ++i) {
                // This is the memory the next event compares with. If a condition holds at events
                // A and B, falsifies at C and holds at D, its WHEN runs at A and D: B finds it
                // active, and C clears both flags.
                whenActive[i] = whenConditions[i];
                if (!whenConditions[i]) whenExecuted[i] = false;
            }
            // A box left unsolved here is reported by the next getter, which solves again.
            evaluated = model->FRES_ALG(-1, nullptr, true);
            return true;
        }
    }
}

// --- the operations ------------------------------------------------------------------------------

fmi2Status INTEG_SlimSimulaHelper::exchangeRefusal(const char* misuseText)
{
    if (fmiState == FMI_FATAL) {
        log(fmi2Fatal, fmitext::kFatal, fmitext::kFatalOccurred);
        return fmi2Fatal;
    }
    log(fmi2Warning, fmitext::kWarning, misuseText);
    return fmi2Warning;
}

fmi2Status INTEG_SlimSimulaHelper::notInitialised(const char* function)
{
    if (fmiState == FMI_FATAL) {
        log(fmi2Fatal, fmitext::kFatal, fmitext::kFatalOccurred);
        return fmi2Fatal;
    }
    log(fmi2Warning, fmitext::kWarning, fmitext::kNotInitialised, function);
    return fmi2Warning;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2EnterEventMode()
{
    if (fmiState != FMI_EVENT_MODE && fmiState != FMI_CONTINUOUS_TIME_MODE)
        return exchangeRefusal(fmitext::kEnterEventModeMisuse);
    // The mode changes before the events are run, so an instance whose events do not settle is
    // left in event mode.
    fmiState = FMI_EVENT_MODE;
    const std::vector<double> before(model->dyn, model->dyn + model->nStates);
    evaluated = false;
    evaluateConditions();
    const bool settled = iterateEvents();
    // The comparison is exact and is made before the failure test, so fmi2NewDiscreteStates can
    // report moved states even after events that did not settle.
    statesChangedByEvent = !std::equal(before.begin(), before.end(), model->dyn);
    if (!settled) {
        log(fmi2Error, fmitext::kError, fmitext::kEventExecutionFailed);
        return fmi2Error;
    }
    if (settledPointFails("fmi2EnterEventMode")) return fmi2Error;
    markStepStart();
    return fmi2OK;
}

bool INTEG_SlimSimulaHelper::settledPointFails(const char* function)
{
    // The events' last evaluation again: its boxes solved, its values numbers; no shorter step
    // of the importer's helps an event, so anything else is an error.
    if (evaluated) lastSolvedAlgebraics.assign(model->dyn + model->nStates, model->dyn + model->nUnknowns);
    return evaluateModel(function, true, fmi2Error) != fmi2OK;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2NewDiscreteStates(fmi2EventInfo* eventInfo)
{
    if (fmiState != FMI_EVENT_MODE) return exchangeRefusal(fmitext::kNewDiscreteStatesMisuse);
    if (eventInfo == nullptr) return fmi2Error;
    // No further round is asked for, because entering the event mode has already iterated the
    // events until they settled.
    eventInfo->newDiscreteStatesNeeded = fmi2False;
    eventInfo->terminateSimulation = model->TIME == model->TSTOP ? fmi2True : fmi2False;
    eventInfo->nominalsOfContinuousStatesChanged = fmi2False;
    // The importer reads the states again only when told: an event that moved them says so.
    eventInfo->valuesOfContinuousStatesChanged = statesChangedByEvent ? fmi2True : fmi2False;
    // DBL_MAX is the model's sign that no timed assignment lies ahead; the importer then gets an
    // undefined flag and a time of 0.0 in its place.
    const double next = model->nextTimedAssign();
    eventInfo->nextEventTimeDefined = next != DBL_MAX ? fmi2True : fmi2False;
    eventInfo->nextEventTime = next != DBL_MAX ? next : 0.0;
    return fmi2OK;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2EnterContinuousTimeMode()
{
    if (fmiState != FMI_EVENT_MODE) return exchangeRefusal(fmitext::kEnterContinuousMisuse);
    fmiState = FMI_CONTINUOUS_TIME_MODE;
    // A state change belongs to the event phase that made it; cleared here, it is not reported
    // again later.
    statesChangedByEvent = false;
    return fmi2OK;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2CompletedIntegratorStep(fmi2Boolean, fmi2Boolean* enterEventMode,
                                                               fmi2Boolean* terminateSimulation)
{
    if (fmiState != FMI_CONTINUOUS_TIME_MODE) return exchangeRefusal(fmitext::kCompletedStepMisuse);
    // Neither an event nor an end is requested from here; the call serves to evaluate the accepted
    // point. Both pointers may be null.
    if (enterEventMode != nullptr) *enterEventMode = fmi2False;
    if (terminateSimulation != nullptr) *terminateSimulation = fmi2False;
    const fmi2Status evaluation = evaluateModel("fmi2CompletedIntegratorStep");
    // The importer's next step starts here.
    if (evaluation == fmi2OK) markStepStart();
    return evaluation;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2SetTime(fmi2Real time)
{
    if (fmiState != FMI_EVENT_MODE && fmiState != FMI_CONTINUOUS_TIME_MODE)
        return exchangeRefusal(fmitext::kSetTimeMisuse);
    // Setting the same time again keeps the evaluation, which spares a solve.
    if (model->TIME != time) evaluated = false;
    model->TIME = time;
    return fmi2OK;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2SetContinuousStates(const fmi2Real x[], size_t nx)
{
    if (fmiState != FMI_CONTINUOUS_TIME_MODE) return exchangeRefusal(fmitext::kSetStatesMisuse);
    if (nx != static_cast<size_t>(model->nStates)) {
        log(fmi2Fatal, fmitext::kFatal, fmitext::kSetStatesCount, model->nStates, countText(nx));
        return fmi2Fatal;
    }
    // The names are the way to write the states, so a list of another length is refused before any
    // state is touched.
    if (nx != stateNames.size() || (nx > 0 && x == nullptr)) return fmi2Fatal;
    // Cleared before the first write, so derivatives and indicators asked for next are computed
    // from the new states.
    evaluated = false;
    for (size_t i = 0; i < nx; ++i) model->setValueReal(stateNames[i], x[i]);
    return fmi2OK;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2GetDerivatives(fmi2Real derivatives[], size_t nx)
{
    // The states are compared by the order of their enumerators: whatever comes before
    // FMI_EXPERIMENT_SET counts as not initialised. A new state must be placed in that enumeration
    // with this test and those of the other getters in mind.
    if (fmiState < FMI_EXPERIMENT_SET || fmiState == FMI_FATAL) return notInitialised("fmi2GetDerivatives");
    if (nx != static_cast<size_t>(model->nStates)) {
        log(fmi2Fatal, fmitext::kFatal, fmitext::kDerivativesCount, model->nStates, countText(nx));
        return fmi2Fatal;
    }
    if (nx > 0 && derivatives == nullptr) return fmi2Error;
    const fmi2Status evaluation = evaluateModel("fmi2GetDerivatives");
    if (evaluation != fmi2OK) return evaluation;
    std::copy(model->der, model->der + nx, derivatives);
    return fmi2OK;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2GetEventIndicators(fmi2Real indicators[], size_t ni)
{
    if (fmiState < FMI_EXPERIMENT_SET || fmiState == FMI_FATAL) return notInitialised("fmi2GetEventIndicators");
    // No indicator beyond the model's conditions exists to be copied.
    if (ni > static_cast<size_t>(constraintCount)) {
        log(fmi2Error, fmitext::kError, fmitext::kIndicatorsCount, constraintCount, countText(ni));
        return fmi2Error;
    }
    if (ni > 0 && indicators == nullptr) return fmi2Error;
    const fmi2Status evaluation = evaluateModel("fmi2GetEventIndicators");
    if (evaluation != fmi2OK) return evaluation;
    // evaluateModel does not renew the conditions, so they are computed here from the point just
    // solved. A request for fewer indicators than there are conditions gets the first ones.
    evaluateConditions();
    std::copy(eventIndicators.begin(), eventIndicators.begin() + static_cast<std::ptrdiff_t>(ni), indicators);
    return fmi2OK;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2GetContinuousStates(fmi2Real x[], size_t nx)
{
    if (fmiState < FMI_EXPERIMENT_SET || fmiState == FMI_FATAL) return notInitialised("fmi2GetContinuousStates");
    if (nx != static_cast<size_t>(model->nStates)) {
        log(fmi2Fatal, fmitext::kFatal, fmitext::kGetStatesCount, model->nStates, countText(nx));
        return fmi2Fatal;
    }
    if (nx > 0 && x == nullptr) return fmi2Error;
    // No evaluation is needed: the states are the leading entries of dyn and are what the model is
    // solved from, not a result of the solve.
    std::copy(model->dyn, model->dyn + nx, x);
    return fmi2OK;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2GetNominalsOfContinuousStates(fmi2Real x_nominal[], size_t nx)
{
    if (fmiState < FMI_EXPERIMENT_SET || fmiState == FMI_FATAL)
        return notInitialised("fmi2GetNominalsOfContinuousStates");
    if (nx != static_cast<size_t>(model->nStates)) {
        log(fmi2Fatal, fmitext::kFatal, fmitext::kNominalsCount, model->nStates, countText(nx));
        return fmi2Fatal;
    }
    if (nx > 0 && x_nominal == nullptr) return fmi2Error;
    // 1.0 is the nominal value the FMI standard gives for a state whose nominal is unknown. It
    // stays the same for all states, in line with fmi2NewDiscreteStates reporting no change of
    // nominals.
    std::fill(x_nominal, x_nominal + nx, 1.0);
    return fmi2OK;
}
