// Wildcard matching: a typical selection over a model's variable names, and patterns with many
// stars on long texts, which must grow linearly with the text length.
#include "core/TKI_wildcard.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> modelNames(int count)
{
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    const char* components[] = {"Engine.Fan", "Engine.Hpc", "Engine.Burner", "Engine.Lpt"};
    for (int i = 0; i < count; ++i) {
        names.push_back(std::string(components[i % 4]) + ".T" + std::to_string(i % 10) + "[" +
                        std::to_string(i) + "]");
    }
    return names;
}

void BM_SelectNames(benchmark::State& state)
{
    const std::vector<std::string> names = modelNames(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            selectNamesMatchingPatterns("Engine.Fan.*;*.T<3-5>[1?];*Burner*", ';', names, true));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SelectNames)->Arg(1000)->Arg(10000);

void BM_ManyStarsNoMatch(benchmark::State& state)
{
    const std::string text(static_cast<std::size_t>(state.range(0)), 'a');
    for (auto _ : state) {
        benchmark::DoNotOptimize(wildcardMatch(text.c_str(), "*a*a*a*a*a*a*a*a*b"));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ManyStarsNoMatch)->Range(64, 1 << 16);

}  // namespace
