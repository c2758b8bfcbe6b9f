// The event handler: reading the model's event description, the tables and their reset.
#include "integrators/INTEG_event_handler.h"

#include <algorithm>
#include <string>

#include "core/TKI_numberText.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// The tolerance of a condition the model gives as 0.
const double kDefaultTolerance = 1e-7;
const int kWhenCondition = 7;
const int kRelationEqual = 19;
const int kRelationNotEqual = 20;

int rootsOfRelation(int relation)
{
    return relation == kRelationEqual || relation == kRelationNotEqual ? 3 : 2;
}

// Why the description cannot be built without writing outside its tables; empty when it can.
std::string inconsistency(const INTEG_simula::t_initEvent* records, int conditions, int whens,
                          int zones, int roots)
{
    if (conditions < 0 || whens < 0 || zones < 0 || roots < 0)
        return "The event description of the model is not valid: a count is negative "
               "(conditions " + formatInt(conditions) + ", WHEN clauses " + formatInt(whens) +
               ", zones " + formatInt(zones) + ", root functions " + formatInt(roots) + ")";
    if (conditions > 0 && records == nullptr)
        return "The event description of the model is not valid: it counts " +
               formatInt(conditions) + " conditions and gives none";
    long long given = 0;
    for (int i = 0; i < conditions; ++i) {
        given += rootsOfRelation(records[i].relation);
        const int when = records[i].whenIndex;
        if (records[i].kind == kWhenCondition && (when < 0 || when >= whens))
            return "The event description of the model is not valid: condition " +
                   formatInt(i + 1) + " belongs to WHEN index " + formatInt(when) +
                   ", the model has " + formatInt(whens) + " WHEN clauses";
    }
    if (given != roots)
        return "The event description of the model is not valid: it counts " + formatInt(roots) +
               " root functions, its conditions give " + std::to_string(given);
    return std::string();
}

template <typename T>
std::unique_ptr<T[]> filledArray(int count, T value)
{
    std::unique_ptr<T[]> array(new T[static_cast<std::size_t>(count)]);
    std::fill(array.get(), array.get() + count, value);
    return array;
}

}  // namespace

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

void INTEG_event_handler::reset()
{
    std::fill(rootEnabled.get(), rootEnabled.get() + nRoots, true);
    std::fill(whenFires.get(), whenFires.get() + nWhens, false);
    std::fill(whenArmed.get(), whenArmed.get() + nWhens, true);
    std::fill(conditionState.get(), conditionState.get() + nConditions, false);
    if (conditionValues) std::fill(conditionValues.get(), conditionValues.get() + nConditions, 0.0);
    if (zoneNewBranch) std::fill(zoneNewBranch.get(), zoneNewBranch.get() + nZones, 0);
}

void INTEG_event_handler::registerCondition(int i, int kind, int relation, double tolerance,
                                            int* nextRoot, int whenIndex, void*)
{
    t_condition& condition = conditions[static_cast<std::size_t>(i)];
    condition.kind = kind;
    condition.relation = relation;
    condition.tolerance = tolerance == 0.0 ? kDefaultTolerance : tolerance;
    condition.whenIndex = whenIndex;
    condition.isTrue = false;
    condition.firstRoot = *nextRoot;
    condition.secondRoot = *nextRoot + 1;
    condition.thirdRoot = rootsOfRelation(relation) == 3 ? *nextRoot + 2 : -1;
    if (!rootToCondition) rootToCondition = std::make_unique<std::map<int, int>>();
    const int roots = rootsOfRelation(relation);
    for (int k = 0; k < roots; ++k) (*rootToCondition)[*nextRoot + k] = i;
    *nextRoot += roots;
}

const INTEG_event_handler::t_condition* INTEG_event_handler::conditionOfRoot(int root) const
{
    if (!rootToCondition) return nullptr;
    const auto found = rootToCondition->find(root);
    return found != rootToCondition->end() ? &conditions[static_cast<std::size_t>(found->second)]
                                           : nullptr;
}
