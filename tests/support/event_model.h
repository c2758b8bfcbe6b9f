#pragma once
// Models and a drive for the event tests (header only). EventHooks gives a model the event hooks
// of generated code over a table the test fills: the expression value of each condition (or a
// function of time), each WHEN true while one of its conditions is, each ZONE on branch 1 while
// its condition is true and 0 otherwise, and a record of the WHEN bodies run. FakeStepper plays
// the integration drive: it advances TIME to the next stop (a grid time or the next time event),
// evaluates the residues there, runs the due time events and, when one ran, evaluates again.
// WhenModel is such a model with three WHEN clauses in a partition of its own, saving to a folder.
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kernel/INTEG_simula.h"
#include "solver_fixture.h"

namespace testsupport {

template <typename Base>
class EventHooks : public Base {
public:
    using Base::Base;

    void constraints(double* time, double* values, double*, double*) override
    {
        for (std::size_t i = 0; i < conditionValues.size(); ++i)
            values[i] = valuesAt ? valuesAt(*time, i) : conditionValues[i];
    }
    void evalWhen(double*, bool* whenTrue, bool* conditionState) override
    {
        std::fill(whenTrue, whenTrue + this->eventWhens, false);
        for (std::size_t i = 0; i < this->eventRecords.size(); ++i) {
            const auto& record = this->eventRecords[i];
            if (record.kind == 7 && conditionState[i]) whenTrue[record.whenIndex] = true;
        }
    }
    void executeWhen(double* time, int when) override
    {
        executed.push_back({*time, when});
        if (onWhen) onWhen(when);
    }
    void evalZones(double*, int* branches, bool* conditionState) override
    {
        ++zoneEvaluations;
        for (std::size_t k = 0; k < zoneConditions.size(); ++k)
            branches[k] = conditionState[zoneConditions[k]] ? 1 : 0;
    }
    void copyBack(double*, double*) override { ++copyBacks; }

    // Conditions (kind, relation, tolerance, WHEN index) with their initial expression values.
    void describe(const std::vector<INTEG_simula::t_initEvent>& records, int whens,
                  std::vector<int> zoneConditionIndex = {})
    {
        this->describesEvents = true;
        this->eventRecords = records;
        this->eventConditions = static_cast<int>(records.size());
        this->eventWhens = whens;
        this->eventZones = static_cast<int>(zoneConditionIndex.size());
        int roots = 0;
        for (const auto& record : records)
            roots += record.relation == 19 || record.relation == 20 ? 3 : 2;
        this->eventRoots = roots;
        conditionValues.assign(records.size(), 1.0);
        zoneConditions = std::move(zoneConditionIndex);
        if (!zoneConditions.empty()) {
            this->nZones = static_cast<int>(zoneConditions.size());
            this->zoneBranches = INTEG_simula::allocInts(this->nZones);
        }
    }

    std::vector<double> conditionValues;
    // When set, replaces conditionValues: the value of condition i at a time.
    std::function<double(double, std::size_t)> valuesAt;
    // The condition (by index) of each zone.
    std::vector<int> zoneConditions;
    std::vector<std::pair<double, int>> executed;
    std::function<void(int)> onWhen;
    int zoneEvaluations = 0;
    int copyBacks = 0;
};

using EventModel = EventHooks<SolverModel>;

// A model of three WHEN clauses in the partition "engine" whose files go to the folder.
template <class Model = EventModel>
struct WhenModel {
    explicit WhenModel(const TempDir& folder)
    {
        model.describe({{7, 21, 0.1, 0, nullptr}, {7, 21, 0.1, 1, nullptr}, {7, 21, 0.1, 2, nullptr}}, 3);
        model.partitionName = "engine";
        model.setMainModelPtr(&model);
        solver = model.getSolver();
        solver->buildSymbols();
        model.manager()->errors_setDestinationPath((folder.path() + "/").c_str());
        capturedScreen().clear();
    }
    Model model;
    INTEG_solver* solver = nullptr;
};

// The integration drive without integration: see the header comment.
class FakeStepper {
public:
    FakeStepper(INTEG_simula& model, std::function<void()> residues)
        : m_model(model), m_residues(std::move(residues))
    {
    }

    // Evaluates at the current TIME (the start of the run).
    void start() { evaluate(); }
    // Advances to `target`, stopping at every time event on the way.
    void advanceTo(double target)
    {
        int guard = 0;
        while (m_model.TIME < target && ++guard < 100000) {
            m_model.TIME = std::min(target, m_model.nextTimedAssign());
            evaluate();
        }
    }
    // The times at which time events ran, in order.
    const std::vector<double>& eventTimes() const { return m_eventTimes; }

private:
    void evaluate()
    {
        m_residues();
        if (m_model.executeTimedAssign(m_model.TIME)) {
            m_eventTimes.push_back(m_model.TIME);
            m_residues();
        }
    }

    INTEG_simula& m_model;
    std::function<void()> m_residues;
    std::vector<double> m_eventTimes;
};

// The messages of the captured log lines, the "[TIME: ...]" prefix removed.
inline std::vector<std::string> capturedLogMessages()
{
    std::vector<std::string> messages;
    for (std::string line : capturedScreenLines()) {
        if (line.rfind("[TIME: ", 0) == 0) {
            const std::size_t end = line.find("]   ");
            if (end != std::string::npos) line = line.substr(end + 4);
        }
        messages.push_back(line);
    }
    return messages;
}

}  // namespace testsupport
