// The dynamic model's look-up of a name under its written forms, on models of 1,000 and 100,000
// variables, beside a plain hash look-up of the registered names:
// - exact: the registered name ("C17.V123");
// - "__": generated code's form of it ("C17__V123");
// - derivative: the derivative of a state asked through an alias of the state ("m.S123'"),
//   resolved once and then answered from the look-up's own cache;
// - miss: a name that no written form reaches (every step runs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "MVC/MVC_modelDyn.h"
#include "MVC/MVC_symbol_info.h"
#include "bench_variables.h"
#include "core/TKI_enumNames.h"
#include "kernel/INTEG_simula.h"

namespace {

// Times findSymbol over lists of names, each list holding one written form, against a plain hash
// map with the same record pointers. A LookupModel is built once per size and shared by the
// benchmarks of that size, so what the look-up has cached carries over from one to the next. The
// timed loops walk a shuffled list and wrap at its end; construction stays outside the timing.
struct LookupModel {
    explicit LookupModel(int count)
        : values(static_cast<std::size_t>(count), 0.0), states(static_cast<std::size_t>(count / 10))
    {
        dyn = std::make_unique<MVC_modelDyn>(&model);
        for (int i = 0; i < count; ++i) {
            const std::string name = benchVariableName(i);
            // Entries are registered with the address of an element, so values and states have
            // their full size from the start and are never resized; a reallocation would leave
            // those addresses dangling.
            addBenchVariable(*dyn, i, ALGEBRAIC, &values[static_cast<std::size_t>(i)]);
            plain.emplace(name, dyn->symbolMap.at(name));
            exact.push_back(name);
            // For i = 123, i % 97 is 26, giving C26__V123 here and the miss C26.W123.
            underscored.push_back("C" + std::to_string(i % 97) + "__V" + std::to_string(i));
            misses.push_back("C" + std::to_string(i % 97) + ".W" + std::to_string(i));
        }
        for (std::size_t i = 0; i < states.size(); ++i) {
            const std::string state = "S" + std::to_string(i);
            t_symbolEntry record;
            record.typeText = "REAL";
            record.storageIndex = static_cast<int>(i);
            record.name = state.c_str();
            record.storageArray = "dyn";
            record.category = DYNAMIC;
            dyn->addSymbolEntry(record, &states[i]);
            // The record is reused: type text and index stay, only name, array and category
            // change.
            const std::string derivative = state + "'";
            record.name = derivative.c_str();
            record.storageArray = "der";
            record.category = DERIVATIVE;
            dyn->addSymbolEntry(record, &states[i]);
            // Only the state gets an alias: m.S5 shares the record of S5, while m.S5' is not
            // registered here, so findSymbol has to reach it through the alias.
            dyn->symbolMap.emplace("m." + state, dyn->symbolMap.at(state));
            derivatives.push_back("m." + state + "'");
        }
        // A fresh generator with the same seed per list gives exact, underscored and misses, which
        // are equally long, the same permutation.
        for (auto* names : {&exact, &underscored, &misses, &derivatives})
            std::shuffle(names->begin(), names->end(), std::mt19937(11));
        // The derivative forms are resolved once before they are timed.
        for (const std::string& name : derivatives) dyn->findSymbol(name);
    }

    INTEG_simula model;
    std::vector<double> values;
    std::vector<double> states;
    std::unique_ptr<MVC_modelDyn> dyn;
    std::unordered_map<std::string, MVC_symbol_info*> plain;
    std::vector<std::string> exact;
    std::vector<std::string> underscored;
    std::vector<std::string> misses;
    std::vector<std::string> derivatives;
};

LookupModel& modelOf(int count)
{
    static std::unordered_map<int, std::unique_ptr<LookupModel>> models;
    // A reference to the map's slot, null for a new size, so the assignment below stores the model
    // for later runs.
    std::unique_ptr<LookupModel>& model = models[count];
    if (!model) model = std::make_unique<LookupModel>(count);
    return *model;
}

// Needs a non-empty list, as asked[0] is read before the wrap test; derivatives holds count / 10
// names, so count must be at least 10.
void lookUp(benchmark::State& state, std::vector<std::string> LookupModel::*names)
{
    LookupModel& m = modelOf(static_cast<int>(state.range(0)));
    const std::vector<std::string>& asked = m.*names;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.dyn->findSymbol(asked[i]));
        if (++i == asked.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FindSymbolExact(benchmark::State& state) { lookUp(state, &LookupModel::exact); }
void BM_FindSymbolUnderscores(benchmark::State& state) { lookUp(state, &LookupModel::underscored); }
void BM_FindSymbolAliasedDerivative(benchmark::State& state)
{
    lookUp(state, &LookupModel::derivatives);
}
void BM_FindSymbolMiss(benchmark::State& state) { lookUp(state, &LookupModel::misses); }

void BM_PlainHashExact(benchmark::State& state)
{
    LookupModel& m = modelOf(static_cast<int>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        // Asks the same names in the same order as BM_FindSymbolExact.
        const auto found = m.plain.find(m.exact[i]);
        benchmark::DoNotOptimize(found != m.plain.end() ? found->second : nullptr);
        if (++i == m.exact.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_FindSymbolExact)->Arg(1000)->Arg(100000);
BENCHMARK(BM_FindSymbolUnderscores)->Arg(1000)->Arg(100000);
BENCHMARK(BM_FindSymbolAliasedDerivative)->Arg(1000)->Arg(100000);
BENCHMARK(BM_FindSymbolMiss)->Arg(1000)->Arg(100000);
BENCHMARK(BM_PlainHashExact)->Arg(1000)->Arg(100000);
