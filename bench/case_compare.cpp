// Case-blind comparisons of ASCII names: startsWithIgnoreCase / endsWithIgnoreCase (through the
// UTF-8 case copies) against strncasecmp on the same texts.
#include <benchmark/benchmark.h>

#include <strings.h>

#include <cstring>
#include <string>

#include "core/TKI_stringUtils.h"

namespace {

// The suffix and the prefix differ from the file name only in case, so every benchmark here times
// a full match: 8 characters for the suffix, 15 for the prefix. A text with an early mismatch
// would let strncasecmp stop sooner.
const std::string kFileName = "Models/Engines/TurboFan_HighBypass/Config.CNF.XML";
const std::string kSuffix = ".cnf.xml";
const std::string kPrefix = "models/engines/";

void BM_endsWithIgnoreCase(benchmark::State& state)
{
    for (auto _ : state) {
        bool match = endsWithIgnoreCase(kFileName, kSuffix);
        // Marks the result as used; without it the compiler could drop a comparison it can see
        // through.
        benchmark::DoNotOptimize(match);
    }
}
BENCHMARK(BM_endsWithIgnoreCase);

void BM_strncasecmpSuffix(benchmark::State& state)
{
    for (auto _ : state) {
        // The length test must come first, because the unsigned subtraction would wrap for a name
        // shorter than the suffix. Here 49 - 8 = 41, where ".CNF.XML" begins.
        bool match = kFileName.size() >= kSuffix.size() &&
                     strncasecmp(kFileName.c_str() + kFileName.size() - kSuffix.size(),
                                 kSuffix.c_str(), kSuffix.size()) == 0;
        benchmark::DoNotOptimize(match);
    }
}
BENCHMARK(BM_strncasecmpSuffix);

void BM_startsWithIgnoreCase(benchmark::State& state)
{
    for (auto _ : state) {
        bool match = startsWithIgnoreCase(kFileName, kPrefix, false);
        benchmark::DoNotOptimize(match);
    }
}
BENCHMARK(BM_startsWithIgnoreCase);

void BM_startsWithIgnoreCaseAsPaths(benchmark::State& state)
{
    for (auto _ : state) {
        // Only the last argument differs from the benchmark above, so the gap between the two is
        // the cost of that flag.
        bool match = startsWithIgnoreCase(kFileName, kPrefix, true);
        benchmark::DoNotOptimize(match);
    }
}
BENCHMARK(BM_startsWithIgnoreCaseAsPaths);

void BM_strncasecmpPrefix(benchmark::State& state)
{
    for (auto _ : state) {
        bool match = kFileName.size() >= kPrefix.size() &&
                     strncasecmp(kFileName.c_str(), kPrefix.c_str(), kPrefix.size()) == 0;
        benchmark::DoNotOptimize(match);
    }
}
BENCHMARK(BM_strncasecmpPrefix);

}  // namespace
