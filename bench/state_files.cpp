// Saving and restoring the whole state of a model of 100,000 REAL variables as a text file
// (SAVE_STATE and RESTORE_STATE), beside a loop that writes the same values with std::to_chars and
// reads them back with std::from_chars: the cost of the file, the symbol look-ups and the line
// syntax over the bare number conversions.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_variables.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_manager.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

const int kVariables = 100000;

// Values over many magnitudes, so that the texts have all lengths.
double valueOf(std::mt19937_64& random)
{
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    return mantissa(random) * std::pow(10.0, exponent(random));
}

struct StateModel {
    StateModel()
        : manager(new TKI_manager(false, "benchStates", nullptr, nullptr)),
          folder(std::filesystem::temp_directory_path() / "zelint-bench-states")
    {
        std::filesystem::create_directories(folder);
        model.setManager(manager.get());
        model.setMainModel(&model);
        model.setMainModelPtr(&model);
        model.m_debugLevel = 0;
        manager->errors_setDestinationPath((folder.string() + "/").c_str());
        model.nUnkR = kVariables;
        model.unkR = INTEG_simula::allocReals(kVariables);
        INTEG_solver* solver = model.getSolver();
        std::mt19937_64 random(11);
        for (int i = 0; i < kVariables; ++i) {
            model.unkR[i] = valueOf(random);
            addBenchVariable(*solver, i, ALGEBRAIC, &model.unkR[i]);
        }
        solver->buildSymbols();
    }
    ~StateModel()
    {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    std::unique_ptr<TKI_manager> manager;
    std::filesystem::path folder;
    INTEG_simula model;
};

StateModel& stateModel()
{
    static StateModel m;
    return m;
}

void BM_SaveStateText(benchmark::State& state)
{
    StateModel& m = stateModel();
    for (auto _ : state) m.model.SAVE_STATE("state", 1, false);
    state.SetItemsProcessed(state.iterations() * kVariables);
}

void BM_RestoreStateText(benchmark::State& state)
{
    StateModel& m = stateModel();
    m.model.SAVE_STATE("state", 1, false);
    for (auto _ : state) m.model.RESTORE_STATE("state", 1, -1);
    state.SetItemsProcessed(state.iterations() * kVariables);
}

// The same values to text and back, in memory, with nothing else.
void BM_ToCharsFromCharsLoop(benchmark::State& state)
{
    StateModel& m = stateModel();
    std::vector<double> values(m.model.unkR, m.model.unkR + kVariables);
    std::string text;
    for (auto _ : state) {
        text.clear();
        char buffer[32];
        for (double value : values) {
            const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
            text.append(buffer, written.ptr);
            text += '\n';
        }
        const char* at = text.data();
        const char* end = at + text.size();
        for (double& value : values) {
            const auto read = std::from_chars(at, end, value);
            at = read.ptr + 1;
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * kVariables);
}

}  // namespace

BENCHMARK(BM_SaveStateText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreStateText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToCharsFromCharsLoop)->Unit(benchmark::kMillisecond);
