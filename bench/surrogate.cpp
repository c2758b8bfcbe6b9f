// Time per point of the surrogate libraries, single-point (one point per call) and batch (100
// per call), beside BLAS DGEMV: on the collapsed linear form (100 points as one 100 x 12
// product, which is all the model amounts to), and on the output layer as the libraries compute
// it (one 1097 x 12 product per point, then the weighted sum). The collapsed coefficients are
// taken from the single-point library itself, one call per input and one for the factor.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <random>
#include <vector>

extern "C" {
void dgemv_(const char* trans, const int* m, const int* n, const double* alpha, const double* a,
            const int* lda, const double* x, const int* incx, const double* beta, double* y,
            const int* incy, unsigned long transLength);
double ddot_(const int* n, const double* x, const int* incx, const double* y, const int* incy);
}

namespace {

using Evaluate = void (*)(double, const double*, double*, double*, double*, double*);

constexpr int inputCount = 12;
constexpr int slotCount = 100;
constexpr double factor = 1.25;

Evaluate load(const char* path)
{
    void* handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);  // kept loaded for the program's life
    return handle ? reinterpret_cast<Evaluate>(::dlsym(handle, "morvel")) : nullptr;
}

std::vector<double> inputs(int points)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> spread(-2.0, 2.0);
    std::vector<double> x(static_cast<std::size_t>(points) * inputCount);
    for (double& v : x) v = spread(random);
    return x;
}

void BM_SinglePoint(benchmark::State& state)
{
    Evaluate morvel = load(MORVEL_SINGLE_LIBRARY);
    if (!morvel) {
        state.SkipWithError("the single-point library cannot be loaded");
        return;
    }
    const std::vector<double> x = inputs(1);
    double first, second, output, work[inputCount];
    for (auto _ : state) {
        morvel(factor, x.data(), &first, &second, &output, work);
        benchmark::DoNotOptimize(output);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SinglePoint);

void BM_Batch(benchmark::State& state)
{
    Evaluate morvel = load(MORVEL_BATCH_LIBRARY);
    if (!morvel) {
        state.SkipWithError("the batch library cannot be loaded");
        return;
    }
    const std::vector<double> x = inputs(slotCount);
    std::vector<double> first(slotCount), second(slotCount), output(slotCount), work(slotCount * inputCount);
    for (auto _ : state) {
        morvel(factor, x.data(), first.data(), second.data(), output.data(), work.data());
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations() * slotCount);
}
BENCHMARK(BM_Batch);

void BM_CollapsedDgemv(benchmark::State& state)
{
    Evaluate morvel = load(MORVEL_SINGLE_LIBRARY);
    if (!morvel) {
        state.SkipWithError("the single-point library cannot be loaded");
        return;
    }
    // The model's output is linear: one call per unit input and one for the factor give its
    // coefficients (scaled by S, which stays in them).
    double coefficients[inputCount], factorCoefficient, first, second, work[inputCount];
    std::vector<double> unit(inputCount, 0.0);
    for (int k = 0; k < inputCount; ++k) {
        unit.assign(inputCount, 0.0);
        unit[k] = 1.0;
        morvel(0.0, unit.data(), &first, &second, &coefficients[k], work);
    }
    unit.assign(inputCount, 0.0);
    morvel(1.0, unit.data(), &first, &second, &factorCoefficient, work);

    // Points as the rows of a 100 x 12 matrix: column-major, the transpose of the inputs' layout.
    const std::vector<double> x = inputs(slotCount);
    std::vector<double> output(slotCount);
    const int m = inputCount, n = slotCount, one = 1;
    const double alpha = 1.0, beta = 1.0;
    for (auto _ : state) {
        output.assign(slotCount, factor * factorCoefficient);
        dgemv_("T", &m, &n, &alpha, x.data(), &m, coefficients, &one, &beta, output.data(), &one, 1);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations() * slotCount);
}
BENCHMARK(BM_CollapsedDgemv);

void BM_OutputLayerDgemv(benchmark::State& state)
{
    // Stored points and weights of the same size as the model's; only the work counts here.
    constexpr int points = 1097;
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> spread(-1000.0, 1000.0), weight(1e-5, 3e-3);
    std::vector<double> stored(static_cast<std::size_t>(points) * inputCount), weights(points);
    for (double& v : stored) v = spread(random);
    for (double& v : weights) v = weight(random);
    std::vector<double> hidden = inputs(1), sums(points);
    const int m = points, n = inputCount, one = 1;
    const double alpha = 1.0, beta = 0.0;
    for (auto _ : state) {
        // stored holds coordinate k of point i at points * k + i: a column-major 1097 x 12 matrix.
        dgemv_("N", &m, &n, &alpha, stored.data(), &m, hidden.data(), &one, &beta, sums.data(), &one, 1);
        double total = ddot_(&m, sums.data(), &one, weights.data(), &one);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OutputLayerDgemv);

}  // namespace
