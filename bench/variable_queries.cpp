// The property records of every variable, getVariables, on a model of 10,000 variables (each
// record is found by name, filled from the symbol and its property record), and the selection
// of names by a wildcard pattern, getVariablesMatching, over the same model.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_variables.h"
#include "core/INTEG_variable.h"
#include "core/TKI_enumNames.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

const int kVariables = 10000;

struct QueryModel {
    QueryModel()
    {
        model.nUnkR = kVariables;
        model.unkR = INTEG_simula::allocReals(kVariables);
        INTEG_solver* solver = model.getSolver();
        for (int i = 0; i < kVariables; ++i) {
            model.unkR[i] = 0.5 * i;
            addBenchVariable(*solver, i, i % 3 == 0 ? BOUNDARY : ALGEBRAIC, &model.unkR[i]);
        }
        solver->buildSymbols();
    }
    INTEG_simula model;
};

QueryModel& queryModel()
{
    static QueryModel m;
    return m;
}

void BM_GetVariables(benchmark::State& state)
{
    QueryModel& m = queryModel();
    std::vector<INTEG_variable> records;
    int states = 0;
    for (auto _ : state) {
        m.model.getVariables(&records, &states, nullptr);
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["records"] = static_cast<double>(records.size());
}
BENCHMARK(BM_GetVariables)->Unit(benchmark::kMillisecond);

void BM_GetVariablesMatching(benchmark::State& state)
{
    QueryModel& m = queryModel();
    std::size_t found = 0;
    for (auto _ : state) {
        const std::vector<std::string> names =
            m.model.getSolver()->getVariablesMatching("C1?.V* #T_BOUNDARY");
        found = names.size();
        benchmark::DoNotOptimize(names.data());
    }
    state.counters["names"] = static_cast<double>(found);
}
BENCHMARK(BM_GetVariablesMatching)->Unit(benchmark::kMillisecond);

}  // namespace
