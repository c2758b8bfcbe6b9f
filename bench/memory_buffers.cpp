// The FMU state of a model of 10,000 states kept in memory: the binary state taken (SAVE_STATE
// into a binary buffer, its size and its bytes) and given back (the bytes set under a name and
// restored into the model), beside memcpy of the same bytes, and the text path the FMI entry
// points take without binary states (SAVE_STATE into a text buffer and its FMI text; RESTORE_STATE
// of the text buffer). The binary bytes also carry the derivatives and their saved copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_variables.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_manager.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

const int kStates = 10000;

struct BufferModel {
    BufferModel() : manager(new TKI_manager(false, "benchBuffers", nullptr, nullptr))
    {
        model.setManager(manager.get());
        model.setMainModel(&model);
        model.setMainModelPtr(&model);
        model.m_debugLevel = 0;
        model.nUnknowns = kStates;
        model.nStates = kStates;
        model.dyn = INTEG_simula::allocReals(kStates);
        model.der = INTEG_simula::allocReals(kStates);
        model.ldr = INTEG_simula::allocReals(kStates);
        model.res = INTEG_simula::allocReals(kStates);
        INTEG_solver* solver = model.getSolver();
        for (int i = 0; i < kStates; ++i) {
            model.dyn[i] = 1.0 / (i + 3.0);
            model.der[i] = -model.dyn[i];
            model.ldr[i] = model.der[i];
            addBenchVariable(*solver, i, DYNAMIC, &model.dyn[i], "dyn");
        }
        solver->buildSymbols();
        model.SAVE_STATE("binary", 8, false);
        bytes.resize(model.getMemoryBufferFMIBinSize("binary"));
        model.getMemoryBufferFMIBin("binary", bytes.data());
    }
    std::unique_ptr<TKI_manager> manager;
    INTEG_simula model;
    std::vector<char> bytes;
};

BufferModel& bufferModel()
{
    static BufferModel m;
    return m;
}

void BM_BinaryStateGet(benchmark::State& state)
{
    BufferModel& m = bufferModel();
    std::vector<char> out(m.bytes.size());
    for (auto _ : state) {
        m.model.SAVE_STATE("taken", 8, false);
        out.resize(m.model.getMemoryBufferFMIBinSize("taken"));
        m.model.getMemoryBufferFMIBin("taken", out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(m.bytes.size()));
}

void BM_BinaryStateSet(benchmark::State& state)
{
    BufferModel& m = bufferModel();
    for (auto _ : state) {
        m.model.setMemoryBufferFMIBin("given", m.bytes.data(), m.bytes.size());
        m.model.RESTORE_STATE("given", 8, -1);
        benchmark::DoNotOptimize(m.model.dyn);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(m.bytes.size()));
}

// The floor of both: the same bytes copied once.
void BM_MemcpyOfTheSameBytes(benchmark::State& state)
{
    BufferModel& m = bufferModel();
    std::vector<char> out(m.bytes.size());
    for (auto _ : state) {
        std::memcpy(out.data(), m.bytes.data(), m.bytes.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(m.bytes.size()));
}

void BM_TextStateGet(benchmark::State& state)
{
    BufferModel& m = bufferModel();
    for (auto _ : state) {
        m.model.SAVE_STATE("text", 4, false);
        const std::string text = m.model.getMemoryBufferFMI("text");
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kStates);
}

void BM_TextStateSet(benchmark::State& state)
{
    BufferModel& m = bufferModel();
    m.model.SAVE_STATE("text", 4, false);
    for (auto _ : state) {
        m.model.RESTORE_STATE("text", 4, -1);
        benchmark::DoNotOptimize(m.model.dyn);
    }
    state.SetItemsProcessed(state.iterations() * kStates);
}

}  // namespace

BENCHMARK(BM_BinaryStateGet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BinaryStateSet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyOfTheSameBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextStateGet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextStateSet)->Unit(benchmark::kMicrosecond);
