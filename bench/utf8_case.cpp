// Throughput of the Unicode case copies on ASCII names and on mixed-script text.
#include "core/TKI_utf8.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Appends whole units, so a multi-byte character is never cut, and the result may exceed the size
// asked for: 16 bytes of a 24-byte unit give 24. The unit must not be empty, or the loop would not
// end.
std::string repeated(const std::string& unit, std::size_t bytes)
{
    std::string s;
    while (s.size() < bytes)
        s += unit;
    return s;
}

void BM_utf8ToLowerAscii(benchmark::State& state)
{
    const std::string text = repeated("Engine.Compressor.Stage_", static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(utf8ToLower(text));
    // Uses the real text length, since 256 requested bytes become 264.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_utf8ToLowerAscii)->Arg(16)->Arg(256)->Arg(4096);

void BM_utf8ToLowerMixed(benchmark::State& state)
{
    // Latin-1, Greek, Cyrillic, Georgian and a four-byte letter.
    const std::string text = repeated("Ab\xC3\x84\xCE\xA3\xD0\x96\xE1\xB2\x90\xF0\x90\x90\x80 ",
                                      static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(utf8ToLower(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
// The mixed unit is 16 bytes long, so these sizes are met exactly.
BENCHMARK(BM_utf8ToLowerMixed)->Arg(16)->Arg(256)->Arg(4096);

}  // namespace
