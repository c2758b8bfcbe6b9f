// Writing and reading reals: formatReal / parseReal against snprintf / strtod and
// std::to_chars / std::from_chars on the same random values.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/TKI_numberText.h"

namespace {

// Times three ways of writing a double as text and three ways of reading one back, all over a
// shared set of 4096 inputs. The values come once from a fixed seed and the texts once from those
// values, on the first call, which each benchmark makes before its timed loop so that set-up stays
// out of the figures. A masked counter walks the set round and round, and DoNotOptimize keeps the
// compiler from dropping unused results.
const std::vector<double>& sampleValues()
{
    static const std::vector<double> values = [] {
        std::mt19937_64 random(42);
        std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
        std::uniform_int_distribution<int> exponent(-30, 30);
        std::vector<double> v;
        // The count is a power of two and must match the 4095 mask in the loops: step 4096 & 4095
        // gives 0 and starts over, while a shorter set would be read past its end.
        for (int i = 0; i < 4096; ++i)
            v.push_back(std::ldexp(mantissa(random), exponent(random)));
        return v;
    }();
    return values;
}

const std::vector<std::string>& sampleTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (double x : sampleValues())
            t.push_back(formatReal(x, 17, -1, false));
        return t;
    }();
    return texts;
}

void BM_formatReal(benchmark::State& state)
{
    const auto& values = sampleValues();
    std::size_t i = 0;
    for (auto _ : state) {
        std::string text = formatReal(values[i++ & 4095], 17, -1, true);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_formatReal);

void BM_snprintf_g17(benchmark::State& state)
{
    const auto& values = sampleValues();
    std::size_t i = 0;
    // The longest %.17g text of a double has 24 characters, such as -1.2345678901234567e-300, so
    // 64 holds it with its terminator.
    char buffer[64];
    for (auto _ : state) {
        std::snprintf(buffer, sizeof buffer, "%.17g", values[i++ & 4095]);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_snprintf_g17);

void BM_toChars_g17(benchmark::State& state)
{
    const auto& values = sampleValues();
    std::size_t i = 0;
    char buffer[64];
    for (auto _ : state) {
        auto r = std::to_chars(buffer, buffer + sizeof buffer, values[i++ & 4095],
                               std::chars_format::general, 17);
        benchmark::DoNotOptimize(r.ptr);
    }
}
BENCHMARK(BM_toChars_g17);

void BM_parseReal(benchmark::State& state)
{
    const auto& texts = sampleTexts();
    std::size_t i = 0;
    double value = 0.0;
    for (auto _ : state) {
        bool ok = parseReal(texts[i++ & 4095].c_str(), value);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_parseReal);

void BM_strtod(benchmark::State& state)
{
    const auto& texts = sampleTexts();
    std::size_t i = 0;
    for (auto _ : state) {
        char* end = nullptr;
        double value = std::strtod(texts[i++ & 4095].c_str(), &end);
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(end);
    }
}
BENCHMARK(BM_strtod);

void BM_fromChars(benchmark::State& state)
{
    const auto& texts = sampleTexts();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& t = texts[i++ & 4095];
        double value = 0.0;
        // The range ends at the string's size, so no terminator is needed; on failure value keeps
        // the 0.0 set above.
        auto r = std::from_chars(t.data(), t.data() + t.size(), value);
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(r.ptr);
    }
}
BENCHMARK(BM_fromChars);

}  // namespace
