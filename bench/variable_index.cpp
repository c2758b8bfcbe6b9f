// The variable index of a model: index to symbol (getSymbolByIndex) and name to index
// (getVarIndex), with and without a selection, beside a plain hash look-up of the name. The
// selection holds every tenth variable; turning a full index into a selected position must not
// grow with the model. The plain look-up has the names as registered, getVarIndex a quarter of
// them in the "__" form.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "MVC/MVC_model.h"
#include "MVC/MVC_symbol_info.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_value.h"

namespace {

class BenchModel : public MVC_model {};

struct IndexedModel {
    explicit IndexedModel(int count) : values(static_cast<std::size_t>(count), 0.0)
    {
        // A quarter of the names are asked in the "__" form that generated code writes.
        const char* components[] = {"Engine.Fan", "Engine.Hpc", "Engine.Burner", "Engine.Lpt"};
        for (int i = 0; i < count; ++i) {
            const std::string tail = ".T" + std::to_string(i % 10) + "[" + std::to_string(i) + "]";
            const std::string name = components[i % 4] + tail;
            auto* entry = new MVC_symbol_info(name, nullptr, "K", REAL, ALGEBRAIC,
                                              &values[static_cast<std::size_t>(i)], "unkR", i, 0.0,
                                              0.0, true, nullptr, -1);
            model.symbolMap.emplace(name, entry);
            plain.emplace(name, entry);
            names.push_back(i % 4 == 2 ? "Engine__Burner" + tail : name);
            registered.push_back(name);
        }
        model.buildSymbols();
        for (int full = 1; full <= count; full += 10) model.selection.append(full);
        std::shuffle(names.begin(), names.end(), std::mt19937(7));
        std::shuffle(registered.begin(), registered.end(), std::mt19937(7));
        for (std::size_t i = 0; i < 4096; ++i)
            positions.push_back(static_cast<int>((i * 2654435761u) % static_cast<unsigned>(count)) + 1);
    }

    std::vector<double> values;
    BenchModel model;
    std::unordered_map<std::string, MVC_symbol_info*> plain;
    std::vector<std::string> names;
    std::vector<std::string> registered;
    std::vector<int> positions;
};

IndexedModel& modelOf(int count)
{
    static std::unordered_map<int, std::unique_ptr<IndexedModel>> models;
    std::unique_ptr<IndexedModel>& model = models[count];
    if (!model) model = std::make_unique<IndexedModel>(count);
    return *model;
}

void BM_GetSymbolByIndex(benchmark::State& state)
{
    IndexedModel& m = modelOf(static_cast<int>(state.range(0)));
    m.model.selectionActive = state.range(1) != 0;
    const int limit = m.model.selectionActive ? static_cast<int>(m.model.selection.size())
                                              : static_cast<int>(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) {
        const int index = (m.positions[i++ & 4095] - 1) % limit + 1;
        benchmark::DoNotOptimize(m.model.getSymbolByIndex(index));
    }
    m.model.selectionActive = false;
    state.SetItemsProcessed(state.iterations());
}

void BM_GetVarIndex(benchmark::State& state)
{
    IndexedModel& m = modelOf(static_cast<int>(state.range(0)));
    m.model.selectionActive = state.range(1) != 0;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.model.getVarIndex(m.names[i++ % m.names.size()]));
    }
    m.model.selectionActive = false;
    state.SetItemsProcessed(state.iterations());
}

void BM_PlainHashLookup(benchmark::State& state)
{
    IndexedModel& m = modelOf(static_cast<int>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.plain.find(m.registered[i++ % m.registered.size()]));
    }
    state.SetItemsProcessed(state.iterations());
}

// Arguments: model size, selection in force (1) or not (0).
BENCHMARK(BM_GetSymbolByIndex)->ArgsProduct({{1000, 100000}, {0, 1}});
BENCHMARK(BM_GetVarIndex)->ArgsProduct({{1000, 100000}, {0, 1}});
BENCHMARK(BM_PlainHashLookup)->Arg(1000)->Arg(100000);

}  // namespace
