// The UTF-8 search of model code beside the byte search of the standard string, on 1 KB and
// 100 KB of mixed-script text with the needle near the end.
#include "kernel/INTEG_functions.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Two-, three- and four-byte characters among ASCII ones, then the needle.
std::string haystack(std::size_t bytes)
{
    std::string text;
    while (text.size() < bytes) text += "Compressor engine stage ñ€ 日本 😀; ";
    return text + "needle";
}

void BM_stdFind(benchmark::State& state)
{
    std::string text = haystack(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // The text may have changed: the search cannot be hoisted out of the loop.
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(text.find("needle", 0));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_stdFind)->Arg(1 << 10)->Arg(100 << 10);

void BM_utf8Find(benchmark::State& state)
{
    INTEG_functions library(nullptr);
    std::string text = haystack(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(library.string_utf8_find(text, "needle", 1));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_utf8Find)->Arg(1 << 10)->Arg(100 << 10);

}  // namespace
