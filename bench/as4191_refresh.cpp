// setD and getD of the host interface on a deck of 10,000 variables (all of them inputs and
// outputs) with 0, 50 and 500 of them mapped to exchange-table slots: a set stores the value and
// then refreshes every mapped slot; a get first takes the variable's slot and then reads it.
// Beside them the plain form without a deck: a hash look-up of the name and a store or a read
// through the address.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_variables.h"
#include "core/TKI_enumNames.h"
#include "deck/INTEG_deck.h"
#include "deck/INTEG_deckARP4868.h"
#include "deck/INTEG_deckAS4191Mappings.h"
#include "deckfiles/TKI_deckVar.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

const int kVariables = 10000;
const char* const kKeys[] = {"VARIN.VRITAB", "VAROUT.VROTAB", "EXPIN.EXITAB", "EXPOUT.EXOTAB"};

struct MappedModel {
    explicit MappedModel(int mappings) : deck(&model)
    {
        model.nUnkR = kVariables;
        model.unkR = INTEG_simula::allocReals(kVariables);
        INTEG_solver* solver = model.getSolver();
        for (int i = 0; i < kVariables; ++i) {
            model.unkR[i] = i;
            addBenchVariable(*solver, i, ALGEBRAIC, &model.unkR[i]);
            plain.emplace(benchVariableName(i), &model.unkR[i]);
        }
        // The deck as its start-up leaves it: every variable a public input and output.
        for (int i = 0; i < kVariables; ++i) {
            const std::string name = benchVariableName(i);
            MVC_symbol_info* symbol = solver->findSymbol(name);
            deck.inputVars.emplace(name, symbol);
            deck.outputVars.emplace(name, symbol);
        }
        deck.deckVarMap = &deckVars;
        deck.initialised = true;
        // Mapped variables, each in a slot of its own of the four larger tables; the variables
        // set and read are mapped ones when there are mappings.
        for (int m = 0; m < mappings; ++m) {
            const std::string name = benchVariableName(m * (kVariables / mappings));
            if (m < 200)
                deck.deckSAEAS4191RegisterMapping(name, kKeys[m / 100], m % 100, false);
            else
                deck.deckSAEAS4191RegisterMapping(name, kKeys[2 + m % 2], (m - 200) / 2, false);
            if (m % std::max(1, mappings / 64) == 0) names.push_back(name);
        }
        if (mappings == 0)
            for (int i = 0; i < 64; ++i) names.push_back(benchVariableName(i * (kVariables / 64)));
        std::shuffle(names.begin(), names.end(), std::mt19937(5));
    }
    INTEG_simula model;
    INTEG_deck deck;
    std::map<std::string, TKI_deckVar> deckVars;
    std::unordered_map<std::string, double*> plain;
    std::vector<std::string> names;
};

MappedModel& mappedModel(int mappings)
{
    static std::unique_ptr<MappedModel> models[3];
    const int at = mappings == 0 ? 0 : mappings == 50 ? 1 : 2;
    if (!models[at]) models[at] = std::make_unique<MappedModel>(mappings);
    return *models[at];
}

void BM_SetD(benchmark::State& state)
{
    MappedModel& m = mappedModel(static_cast<int>(state.range(0)));
    std::size_t i = 0;
    double value = 0.5;
    for (auto _ : state) {
        if (deck_API_SAEARP4868_c4868setD_internal(&m.deck, m.names[i].c_str(), value) != 0) {
            state.SkipWithError("setD refused");
            break;
        }
        if (++i == m.names.size()) i = 0;
        value += 1.0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_GetD(benchmark::State& state)
{
    MappedModel& m = mappedModel(static_cast<int>(state.range(0)));
    std::size_t i = 0;
    double value = 0;
    for (auto _ : state) {
        if (deck_API_SAEARP4868_c4868getD_internal(&m.deck, m.names[i].c_str(), &value) != 0) {
            state.SkipWithError("getD refused");
            break;
        }
        benchmark::DoNotOptimize(value);
        if (++i == m.names.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PlainMapStore(benchmark::State& state)
{
    MappedModel& m = mappedModel(0);
    std::size_t i = 0;
    double value = 0.5;
    for (auto _ : state) {
        const auto found = m.plain.find(m.names[i]);
        if (found != m.plain.end()) *found->second = value;
        benchmark::ClobberMemory();
        if (++i == m.names.size()) i = 0;
        value += 1.0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PlainMapRead(benchmark::State& state)
{
    MappedModel& m = mappedModel(0);
    std::size_t i = 0;
    for (auto _ : state) {
        const auto found = m.plain.find(m.names[i]);
        benchmark::DoNotOptimize(found != m.plain.end() ? *found->second : 0.0);
        if (++i == m.names.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_SetD)->Arg(0)->Arg(50)->Arg(500);
BENCHMARK(BM_GetD)->Arg(0)->Arg(50)->Arg(500);
BENCHMARK(BM_PlainMapStore);
BENCHMARK(BM_PlainMapRead);
