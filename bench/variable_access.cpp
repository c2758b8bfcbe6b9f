// The model object's read of a real by name, getValueReal(name), on a model of 10,000
// variables (through the solver's look-up of the name and the variable's type), beside a plain
// hash look-up of the name that gives the address of the value.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_variables.h"
#include "core/TKI_enumNames.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

const int kVariables = 10000;

struct AccessModel {
    AccessModel()
    {
        model.nUnkR = kVariables;
        model.unkR = INTEG_simula::allocReals(kVariables);
        INTEG_solver* solver = model.getSolver();
        for (int i = 0; i < kVariables; ++i) {
            const std::string name = benchVariableName(i);
            model.unkR[i] = i;
            addBenchVariable(*solver, i, ALGEBRAIC, &model.unkR[i]);
            plain.emplace(name, &model.unkR[i]);
            names.push_back(name);
        }
        std::shuffle(names.begin(), names.end(), std::mt19937(5));
    }
    INTEG_simula model;
    std::unordered_map<std::string, double*> plain;
    std::vector<std::string> names;
};

AccessModel& accessModel()
{
    static AccessModel m;
    return m;
}

void BM_GetValueRealByName(benchmark::State& state)
{
    AccessModel& m = accessModel();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.model.getValueReal(m.names[i]));
        if (++i == m.names.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PlainHashRead(benchmark::State& state)
{
    AccessModel& m = accessModel();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto found = m.plain.find(m.names[i]);
        benchmark::DoNotOptimize(found != m.plain.end() ? *found->second : 0.0);
        if (++i == m.names.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_GetValueRealByName);
BENCHMARK(BM_PlainHashRead);
