// The checked mathematical functions of model code beside the plain ones, over 10^7 values
// inside the domain: the cost of the domain test (meant to stay within a few per cent).
#include "kernel/INTEG_functions.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

const std::size_t kValues = 10000000;

// The same arguments for the checked and the plain form of a function.
const std::vector<double>& arguments(double low, double high, unsigned seed)
{
    // One vector of 80 MB serves every benchmark and is refilled when the range changes, so a
    // returned reference shows the new values after a call with another range. The seed is not
    // part of the comparison.
    static std::vector<double> values;
    static double lastLow = 0.0, lastHigh = 0.0;
    // The empty test covers the first call, when both remembered limits are still 0.0.
    if (values.empty() || lastLow != low || lastHigh != high) {
        std::mt19937_64 engine(seed);
        std::uniform_real_distribution<double> draw(low, high);
        values.resize(kValues);
        for (double& v : values) v = draw(engine);
        lastLow = low;
        lastHigh = high;
    }
    return values;
}

// Taking the callable as its own type lets the compiler inline the lambda, so no indirect call is
// added to either form.
template <typename F>
void run(benchmark::State& state, double low, double high, F f)
{
    // Drawn before the timed loop, so filling the vector is not measured.
    const std::vector<double>& x = arguments(low, high, 7);
    for (auto _ : state) {
        double sum = 0.0;
        // Summing makes each result count, so no call can be dropped as unused.
        for (const double v : x) sum += f(v);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * x.size()));
}

INTEG_functions library(nullptr);

// Each pair uses the same range, inside the function's domain: exp stays far below overflow (e^50
// is about 5e21), and log starts at 1e-6 because zero has no logarithm.
void BM_exp(benchmark::State& s) { run(s, -50.0, 50.0, [](double v) { return std::exp(v); }); }
void BM_checkedExp(benchmark::State& s) { run(s, -50.0, 50.0, [](double v) { return library._exp(v, "x"); }); }
void BM_pow(benchmark::State& s) { run(s, 0.0, 100.0, [](double v) { return std::pow(v, 1.4); }); }
void BM_checkedPow(benchmark::State& s) { run(s, 0.0, 100.0, [](double v) { return library._pow(v, 1.4, "x"); }); }
void BM_sqrt(benchmark::State& s) { run(s, 0.0, 1e6, [](double v) { return std::sqrt(v); }); }
void BM_checkedSqrt(benchmark::State& s) { run(s, 0.0, 1e6, [](double v) { return library._sqrt(v, "x"); }); }
void BM_log(benchmark::State& s) { run(s, 1e-6, 1e6, [](double v) { return std::log(v); }); }
void BM_checkedLog(benchmark::State& s) { run(s, 1e-6, 1e6, [](double v) { return library._log(v, "x"); }); }

// Registered in pairs, so in this order the checked form reuses the values drawn for the plain
// one.
BENCHMARK(BM_exp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_checkedExp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_checkedPow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sqrt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_checkedSqrt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_log)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_checkedLog)->Unit(benchmark::kMillisecond);

}  // namespace
