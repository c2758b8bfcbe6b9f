// The event handler: reading the model's event description, the tables and their reset, the
// evaluation with hysteresis, WHEN execution, zone switching and the saved WHEN states.
#include "integrators/INTEG_event_handler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "MVC/MVC_stateFiles.h"
#include "core/INTEG_topClass.h"
#include "core/TKI_manager.h"
#include "core/TKI_numberText.h"
#include "integrators/INTEG_eventSupport.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// The tolerance of a condition the model gives as 0.
const double kDefaultTolerance = 1e-7;
// Conditions of kind 7 feed the WHEN clauses and need a valid whenIndex; those of kind 6 feed the
// zones. evalWhens and evalZones each update their own kind only, while initZones sets the state
// of all conditions.
const int kWhenCondition = 7;
const int kRelationEqual = 19;
const int kRelationNotEqual = 20;

// Relations 19 and 20 watch a band around zero and take three root functions, the others two. The
// check of the description and registerCondition both count through this function, so the total
// that is checked is the total that is handed out.
int rootsOfRelation(int relation)
{
    return relation == kRelationEqual || relation == kRelationNotEqual ? 3 : 2;
}

// Why the description cannot be built without writing outside its tables; empty when it can.
std::string inconsistency(const INTEG_simula::t_initEvent* records, int conditions, int whens,
                          int zones, int roots)
{
    // Negative counts and missing records are refused first, because the loop below reads the
    // records and the constructor sizes its arrays by these counts.
    if (conditions < 0 || whens < 0 || zones < 0 || roots < 0)
        return "The event description of the model is not valid: a count is negative "
               "(conditions " + formatInt(conditions) + ", WHEN clauses " + formatInt(whens) +
               ", zones " + formatInt(zones) + ", root functions " + formatInt(roots) + ")";
    if (conditions > 0 && records == nullptr)
        return "The event description of the model is not valid: it counts " +
               formatInt(conditions) + " conditions and gives none";
    // A 64-bit sum cannot overflow here: even the largest int number of conditions with three
    // roots each stays near 6.4e9.
    long long given = 0;
    for (int i = 0; i < conditions; ++i) {
        given += rootsOfRelation(records[i].relation);
        // evalWhens later writes whenArmed at this index without a test, so a bad index has to be
        // caught here. The index counts from 0, while the condition number in the text counts from
        // 1.
        const int when = records[i].whenIndex;
        if (records[i].kind == kWhenCondition && (when < 0 || when >= whens))
            return "The event description of the model is not valid: condition " +
                   formatInt(i + 1) + " belongs to WHEN index " + formatInt(when) +
                   ", the model has " + formatInt(whens) + " WHEN clauses";
    }
    // Equality guarantees that every root number handed out by registerCondition lies below
    // nRoots, the size of rootEnabled. Relations 21, 19 and 22, for example, need 2 + 3 + 2 = 7.
    if (given != roots)
        return "The event description of the model is not valid: it counts " + formatInt(roots) +
               " root functions, its conditions give " + std::to_string(given);
    return std::string();
}

// Plain arrays are used because the model takes the flag tables as bool pointers, which
// std::vector<bool> cannot give. The new elements start uninitialised, hence the fill. A count of
// 0 gives a non-null array without entries.
template <typename T>
std::unique_ptr<T[]> filledArray(int count, T value)
{
    std::unique_ptr<T[]> array(new T[static_cast<std::size_t>(count)]);
    std::fill(array.get(), array.get() + count, value);
    return array;
}

}  // namespace

// Asks the model for its description, checks it before anything is sized by it, and then numbers
// the root functions in the order of the records. The text and name tables are not copied; only
// the pointers to them are kept.
INTEG_event_handler::INTEG_event_handler(INTEG_solver* owningSolver) : solver(owningSolver)
{
    INTEG_simula* model = solver->owner;
    int conditionCount = 0;
    int whenCount = 0;
    int zoneCount = 0;
    int rootCount = 0;
    const char** whenTexts = nullptr;
    const char** branchNames = nullptr;
    int* nameOffsets = nullptr;
    const INTEG_simula::t_initEvent* records = model->initEvents(
        conditionCount, whenCount, zoneCount, rootCount, whenTexts, branchNames, nameOffsets);

    const std::string reason =
        inconsistency(records, conditionCount, whenCount, zoneCount, rootCount);
    if (!reason.empty()) {
        // A fatal report: it ends the set-up on a started model; otherwise the model runs
        // without events.
        model->runErrReport(244, reason.c_str());
        // With all counts at 0 the rest of the constructor runs unchanged: no condition is
        // registered, and detectEvents then finds nothing to evaluate.
        conditionCount = whenCount = zoneCount = rootCount = 0;
        records = nullptr;
        whenTexts = branchNames = nullptr;
        nameOffsets = nullptr;
    }

    nConditions = conditionCount;
    nWhens = whenCount;
    nZones = zoneCount;
    nRoots = rootCount;
    whenConditionTexts = whenTexts;
    zoneBranchNames = branchNames;
    zoneNameOffset = nameOffsets;

    if (nConditions > 0) {
        conditions.reset(new t_condition[static_cast<std::size_t>(nConditions)]);
        conditionValues = filledArray(nConditions, 0.0);
    }
    if (nZones > 0) zoneNewBranch = filledArray(nZones, 0);
    int nextRoot = 0;
    for (int i = 0; i < nConditions; ++i) {
        const INTEG_simula::t_initEvent& record = records[i];
        registerCondition(i, record.kind, record.relation, record.tolerance, &nextRoot,
                          record.whenIndex, record.data);
    }
    rootEnabled = filledArray(nRoots, true);
    whenFires = filledArray(nWhens, false);
    whenArmed = filledArray(nWhens, true);
    whenRestoreMark = filledArray(nWhens, true);
    conditionState = filledArray(nConditions, false);
    reset();
}

INTEG_event_handler::~INTEG_event_handler() = default;

INTEG_topClass* INTEG_event_handler::topClass()
{
    return solver->topClass();
}

TKI_manager* INTEG_event_handler::manager()
{
    return solver->manager();
}

// Leaves isTrue of the conditions and whenRestoreMark alone. initZones computes the first anew and
// uses up the second, so a restoreWhens made before a reset is still honoured.
void INTEG_event_handler::reset()
{
    std::fill(rootEnabled.get(), rootEnabled.get() + nRoots, true);
    std::fill(whenFires.get(), whenFires.get() + nWhens, false);
    std::fill(whenArmed.get(), whenArmed.get() + nWhens, true);
    std::fill(conditionState.get(), conditionState.get() + nConditions, false);
    // Unlike the flag tables, these two arrays exist only when their count is above 0.
    if (conditionValues) std::fill(conditionValues.get(), conditionValues.get() + nConditions, 0.0);
    if (zoneNewBranch) std::fill(zoneNewBranch.get(), zoneNewBranch.get() + nZones, 0);
}

// Root numbers continue from the previous condition through nextRoot. A relation 21 followed by a
// relation 19 gets roots 0 and 1, then 2, 3 and 4; a condition with two roots has thirdRoot = -1.
void INTEG_event_handler::registerCondition(int i, int kind, int relation, double tolerance,
                                            int* nextRoot, int whenIndex, void*)
{
    t_condition& condition = conditions[static_cast<std::size_t>(i)];
    condition.kind = kind;
    condition.relation = relation;
    // With a zero width the levels for turning true and turning false would coincide, and the
    // hysteresis would be lost.
    condition.tolerance = tolerance == 0.0 ? kDefaultTolerance : tolerance;
    condition.whenIndex = whenIndex;
    condition.isTrue = false;
    condition.firstRoot = *nextRoot;
    condition.secondRoot = *nextRoot + 1;
    condition.thirdRoot = rootsOfRelation(relation) == 3 ? *nextRoot + 2 : -1;
    if (!rootToCondition) rootToCondition = std::make_unique<std::map<int, int>>();
    const int roots = rootsOfRelation(relation);
    // The reverse table lets conditionOfRoot go from a root number back to its condition.
    for (int k = 0; k < roots; ++k) (*rootToCondition)[*nextRoot + k] = i;
    *nextRoot += roots;
}

// Null for a number that belongs to no condition, which includes every number while none is
// registered.
const INTEG_event_handler::t_condition* INTEG_event_handler::conditionOfRoot(int root) const
{
    if (!rootToCondition) return nullptr;
    const auto found = rootToCondition->find(root);
    return found != rootToCondition->end() ? &conditions[static_cast<std::size_t>(found->second)]
                                           : nullptr;
}

// --- evaluation --------------------------------------------------------------------------------

namespace {

const char* const kTag2 = "DBG2";
const int kZoneCondition = 6;

// Relations whose true state enables the second root function instead of the first.
bool switchesRoots(int relation)
{
    return relation >= 21 && relation <= 24;
}

// The branch name of a zone for the log lines: the model's names table at the branch plus the
// offset entry `position`, the zone's place among the zones that have a branch (a zone without
// one takes no entry); empty when the model gives no names.
std::string branchName(const char** names, const int* offsets, int position, int branch)
{
    if (names == nullptr || offsets == nullptr) return std::string();
    const char* name = names[branch + offsets[position]];
    return name != nullptr ? name : "";
}

}  // namespace

// Spreads the condition's value a over its root functions so that each crosses zero at one
// threshold. With h = 0.1, relation 21 gives a + 0.1 and a: it turns true at -0.1 and false again
// at 0. Relation 19 gives a + 0.1, a and a - 0.1, the two edges of the band and its middle.
void INTEG_event_handler::conditionRootValues(int i, double* dst, double a)
{
    const t_condition& condition = conditions[static_cast<std::size_t>(i)];
    const double h = condition.tolerance;
    switch (condition.relation) {
    case 19:
    case 21:
        dst[condition.firstRoot] = a + h;
        break;
    case 20:
    case 22:
        dst[condition.firstRoot] = a - h;
        break;
    default:
        dst[condition.firstRoot] = a;
        break;
    }
    const bool threeRoots = condition.relation == kRelationEqual || condition.relation == kRelationNotEqual;
    dst[condition.secondRoot] = threeRoots ? a : a + conditionOffset(i);
    if (threeRoots) dst[condition.thirdRoot] = a + conditionOffset(i);
}

// The shift of the condition's last root. Relation 23 turns false at a = h, so its second root is
// a - h; relation 24 turns false at a = -h and uses a + h. Relations 21 and 22 carry the shift in
// their first root and need none here.
double INTEG_event_handler::conditionOffset(int i) const
{
    const t_condition& condition = conditions[static_cast<std::size_t>(i)];
    switch (condition.relation) {
    case 20:
    case 24:
        return condition.tolerance;
    case 19:
    case 23:
        return -condition.tolerance;
    default:
        return 0.0;
    }
}

// dst must hold nRoots values. The model fills one value per condition, and each is then spread
// over the two or three entries of that condition.
void INTEG_event_handler::evalRootFunctions(double t, double* x, double* v, double* dst)
{
    double time = t;
    solver->owner->constraints(&time, conditionValues.get(), x, v);
    for (int i = 0; i < nConditions; ++i) conditionRootValues(i, dst, conditionValues[static_cast<std::size_t>(i)]);
}

// Returns true only when the condition goes from false to true; a change to false is stored but
// not reported. Between the thresholds neither flag is set and the state stays. For relation 22
// with h = 0.1, a value of 0.05 stays false on the way up from 0, becomes true at 0.1, and is
// still true at 0.05 on the way down until 0 is reached.
bool INTEG_event_handler::updateCondition(int i, const double* rootValues)
{
    t_condition& condition = conditions[static_cast<std::size_t>(i)];
    const double h = condition.tolerance;
    const double first = rootValues[condition.firstRoot];
    const double second = rootValues[condition.secondRoot];
    // NaN is outside the band.
    const bool inBand = std::fabs(second) <= h;
    bool turnsTrue = false;
    bool turnsFalse = false;
    switch (condition.relation) {
    case 19:
        turnsTrue = inBand;
        turnsFalse = !inBand;
        break;
    case 20:
        turnsTrue = !inBand;
        turnsFalse = inBand;
        break;
    case 21:
    case 23:
        // A NaN fails both comparisons, so relations 21 to 24 then keep their state.
        turnsTrue = first <= 0.0;
        turnsFalse = second >= 0.0;
        break;
    case 22:
    case 24:
        turnsTrue = first >= 0.0;
        turnsFalse = second <= 0.0;
        break;
    default:
        return false;
    }
    if (!condition.isTrue && turnsTrue) {
        condition.isTrue = true;
        // Only the root of the next possible change stays enabled: the second one while the
        // condition is true, the first one while it is false. Relations 19 and 20 keep all three,
        // since the band can be left on either side.
        if (switchesRoots(condition.relation)) {
            rootEnabled[static_cast<std::size_t>(condition.firstRoot)] = false;
            rootEnabled[static_cast<std::size_t>(condition.secondRoot)] = true;
        }
        return true;
    }
    if (condition.isTrue && turnsFalse) {
        condition.isTrue = false;
        if (switchesRoots(condition.relation)) {
            rootEnabled[static_cast<std::size_t>(condition.firstRoot)] = true;
            rootEnabled[static_cast<std::size_t>(condition.secondRoot)] = false;
        }
    }
    return false;
}

// A WHEN that is found false is armed for its next turn to true. Firing does not disarm it;
// executeWhens does that after running it, so a WHEN that fired but has not run yet fires again at
// the next evaluation.
bool INTEG_event_handler::armWhen(int w, bool isTrue)
{
    const bool fires = whenArmed[static_cast<std::size_t>(w)] && isTrue;
    if (!isTrue) whenArmed[static_cast<std::size_t>(w)] = true;
    return fires;
}

bool INTEG_event_handler::evalWhenConditions(double t)
{
    double time = t;
    solver->owner->evalWhen(&time, whenFires.get(), conditionState.get());
    bool any = false;
    for (int w = 0; w < nWhens; ++w) {
        // The entry holds the plain truth from the model before this line and the decision to fire
        // after it. The loop does not stop at the first hit, because every WHEN needs its arming
        // brought up to date.
        whenFires[static_cast<std::size_t>(w)] = armWhen(w, whenFires[static_cast<std::size_t>(w)]);
        any = any || whenFires[static_cast<std::size_t>(w)];
    }
    return any;
}

bool INTEG_event_handler::evalWhens(double t, const double* rootValues)
{
    for (int i = 0; i < nConditions; ++i) {
        t_condition& condition = conditions[static_cast<std::size_t>(i)];
        if (condition.kind != kWhenCondition) continue;
        if (updateCondition(i, rootValues)) {
            conditionState[static_cast<std::size_t>(i)] = true;
            // A condition that turns true arms its WHEN even if the whole clause never became
            // false. If a clause "A or B" has already run for A, B turning true makes it fire once
            // more.
            whenArmed[static_cast<std::size_t>(condition.whenIndex)] = true;
        } else {
            conditionState[static_cast<std::size_t>(i)] = condition.isTrue;
        }
    }
    return evalWhenConditions(t);
}

// Updates the zone conditions, asks the model for the branches they select and stores the changed
// ones in the model at once. The result tells whether at least one zone switched.
bool INTEG_event_handler::evalZones(double t, const double* rootValues)
{
    if (nZones == 0) return false;
    for (int i = 0; i < nConditions; ++i) {
        if (conditions[static_cast<std::size_t>(i)].kind != kZoneCondition) continue;
        updateCondition(i, rootValues);
        conditionState[static_cast<std::size_t>(i)] = conditions[static_cast<std::size_t>(i)].isTrue;
    }
    INTEG_simula* model = solver->owner;
    double time = t;
    // The branches go to a separate array first, so that they can be compared with those the model
    // still holds.
    model->evalZones(&time, zoneNewBranch.get(), conditionState.get());
    bool changed = false;
    int position = 0;
    for (int k = 0; k < nZones; ++k) {
        // A zone the model keeps no branch for counts as one without branch.
        if (model->zoneBranches == nullptr || k >= model->nZones) continue;
        std::int32_t& branch = model->zoneBranches[k];
        if (branch == -1) continue;
        // The position advances before the test for a change, because unchanged zones also take an
        // entry in the offset table. With branches -1, 2 and 0 the second zone has position 0 and
        // the third has position 1.
        const int namePosition = position++;
        const int newBranch = zoneNewBranch[static_cast<std::size_t>(k)];
        if (newBranch == branch) continue;
        branch = newBranch;
        changed = true;
        model->logLineAt(kTag2, t,
                         "ZONE[" + std::to_string(k + 1) + "]: changes to branch (" +
                             branchName(zoneBranchNames, zoneNameOffset, namePosition, newBranch) +
                             ")");
    }
    return changed;
}

bool INTEG_event_handler::detectEvents(double t, const double* rootValues)
{
    // Both results are computed before they are combined; a single expression with || would skip
    // the zones whenever a WHEN fired.
    const bool fired = nWhens > 0 && evalWhens(t, rootValues);
    const bool changed = nZones > 0 && evalZones(t, rootValues);
    return fired || changed;
}

// Runs one firing WHEN per pass, the lowest index first, and evaluates everything again after it,
// since its actions may change other conditions. If WHEN 1 and WHEN 3 fire together, the first
// pass runs and disarms WHEN 1; WHEN 3 is still armed and, if still true, runs in the second pass.
// The loop ends when nothing fires or the limit is reached.
void INTEG_event_handler::executeWhens(double t, double* savedRootValues, double* rootValues,
                                       double* copyBackFirst, double* copyBackSecond)
{
    INTEG_simula* model = solver->owner;
    const bool reinitialisation = model->eventReinitialisation;
    const int limit = model->MAX_ATTEMPTS_TO_CONVERGE;
    int passes = 0;
    bool nested = false;
    bool fired = false;
    do {
        ++passes;
        // Cleared for each pass and set back to the caller's value after the loop.
        model->eventReinitialisation = false;
        const bool* firstFiring = std::find(whenFires.get(), whenFires.get() + nWhens, true);
        if (firstFiring != whenFires.get() + nWhens) {
            const int w = static_cast<int>(firstFiring - whenFires.get());
            const char* text = whenConditionTexts != nullptr ? whenConditionTexts[w] : nullptr;
            model->logLineAt(kTag2, t,
                             "WHEN " + std::to_string(w + 1) + (nested ? " nested executed" : " executed") +
                                 "; condition: " + (text != nullptr ? text : ""));
            double time = t;
            model->executeWhen(&time, w);
            // Without this the WHEN would fire again in the evaluation below for as long as its
            // clause stays true.
            whenArmed[static_cast<std::size_t>(w)] = false;
            nested = true;
            model->copyBack(copyBackFirst, copyBackSecond);
            // savedRootValues receives the values from before this WHEN ran, and rootValues those
            // computed from the model's vectors after it. The copy must therefore come before
            // evalRootFunctions.
            std::copy(rootValues, rootValues + nRoots, savedRootValues);
            evalRootFunctions(t, model->dyn, model->der, rootValues);
            // Zones follow before the WHENs are evaluated again, so the next WHEN already runs
            // with the new branches.
            if (nZones > 0) evalZones(t, rootValues);
        }
        fired = evalWhens(t, rootValues);
    } while (fired && passes < limit);
    model->eventReinitialisation = reinitialisation;
    // Reached with fired still set only when the passes ran out. A limit of 0 still allows one
    // pass and gives no report.
    if (fired && limit > 0) topClass()->runErrReport(207, limit);
}

// Sets every condition from the root values alone, without regard to its earlier state, then the
// arming of the WHENs and the model's starting branches. Unlike updateCondition it reports no
// change, so a condition that is true at the start is not treated as having just turned true.
void INTEG_event_handler::initZones(const double* rootValues)
{
    for (int i = 0; i < nConditions; ++i) {
        t_condition& condition = conditions[static_cast<std::size_t>(i)];
        const double h = condition.tolerance;
        const double first = rootValues[condition.firstRoot];
        const double second = rootValues[condition.secondRoot];
        condition.isTrue = false;
        switch (condition.relation) {
        case 19:
            condition.isTrue = std::fabs(second) <= h;
            break;
        case 20:
            condition.isTrue = std::fabs(second) > h;
            break;
        case 21:
        case 23:
        case 22:
        case 24: {
            const bool below = condition.relation == 21 || condition.relation == 23;
            // Only the first root decides, so a start between the two thresholds counts as false:
            // relation 21 with h = 0.1 and a = -0.05 has a first root of 0.05.
            condition.isTrue = below ? first <= 0.0 : first >= 0.0;
            // Both flags are written whatever they were, so the enabled root matches the state
            // before updateCondition begins to swap them.
            rootEnabled[static_cast<std::size_t>(condition.firstRoot)] = !condition.isTrue;
            rootEnabled[static_cast<std::size_t>(condition.secondRoot)] = condition.isTrue;
            break;
        }
        default:
            break;
        }
    }
    for (int w = 0; w < nWhens; ++w) {
        // A mark set to false by restoreWhens starts its WHEN disarmed, so a clause that had
        // already run in the saved state does not run again while it stays true. The mark is used
        // once and then returns to true, which is why restoreWhens has to come before this call.
        if (!whenRestoreMark[static_cast<std::size_t>(w)]) {
            whenArmed[static_cast<std::size_t>(w)] = false;
            whenRestoreMark[static_cast<std::size_t>(w)] = true;
        } else {
            whenArmed[static_cast<std::size_t>(w)] = true;
        }
    }
    for (int i = 0; i < nConditions; ++i)
        conditionState[static_cast<std::size_t>(i)] = conditions[static_cast<std::size_t>(i)].isTrue;

    INTEG_simula* model = solver->owner;
    double time = 0.0;
    // The first branches go straight into the model's array, as there are no earlier ones to
    // compare them with.
    model->evalZones(&time, model->zoneBranches, conditionState.get());
    int position = 0;
    for (int k = 0; k < nZones; ++k) {
        if (model->zoneBranches == nullptr || k >= model->nZones) continue;
        const int branch = model->zoneBranches[k];
        if (branch == -1) continue;
        // The line is made only for a log that takes it; the branch names are counted either way.
        if (!model->logLineWanted(kTag2)) {
            ++position;
            continue;
        }
        model->logLineAt(kTag2, TKI_NO_LOG_TIME,
                         "ZONE[" + std::to_string(k + 1) + "]: Initial branch is ' " +
                             branchName(zoneBranchNames, zoneNameOffset, position++, branch) +
                             " ' ");
    }
}

// --- saved WHEN states -------------------------------------------------------------------------

namespace {

// The number counts from 1, as restoreWhens expects it.
std::string whenLine(const std::string& partition, int number)
{
    return std::string(stateWhenKeyword) + " " + partition + " " + std::to_string(number);
}

}  // namespace

// Only disarmed WHENs are saved, since armed is the default on restoring. If nothing is disarmed,
// the list holds the single entry stateNoLines and is never empty.
std::vector<std::string> INTEG_event_handler::saveWhens()
{
    const std::string partition = statePartitionName(solver);
    std::vector<std::string> lines;
    for (int w = 0; w < nWhens; ++w) {
        if (!whenArmed[static_cast<std::size_t>(w)])
            lines.push_back(whenLine(partition, w + 1));
    }
    if (lines.empty()) lines.push_back(stateNoLines);
    return lines;
}

// Writes the same lines as saveWhens, each ended by a newline, but no substitute entry when there
// are none. The count includes every disarmed WHEN even without a manager to write to.
int INTEG_event_handler::saveWhensToFile()
{
    const std::string partition = statePartitionName(solver);
    TKI_manager* target = manager();
    int count = 0;
    for (int w = 0; w < nWhens; ++w) {
        if (whenArmed[static_cast<std::size_t>(w)]) continue;
        ++count;
        if (target != nullptr)
            writeStateLine(target, whenLine(partition, w + 1) + "\n");
    }
    return count;
}

// Takes the number from a saved line and refuses one outside 1 to nWhens. Number 3 clears the mark
// at index 2; the WHEN itself stays as it is until initZones reads the mark.
bool INTEG_event_handler::restoreWhens(double t, int number)
{
    if (number < 1 || number > nWhens) return false;
    whenRestoreMark[static_cast<std::size_t>(number - 1)] = false;
    solver->owner->logLineAt(kTag2, t,
                             "Deactivated WHEN number " + std::to_string(number) + " from a RESTORE_STATE()");
    return true;
}
