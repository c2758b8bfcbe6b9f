// The DAE integrator's dense LU (DGEFA + DGESL, column-oriented over BLAS level 1) beside
// LAPACK's blocked dgetrf + dgetrs on the same random matrices, n = 50 .. 1,000: one
// factorisation and one solve per iteration.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "daenum/DASSL.h"

extern "C" {
// These are Fortran entry points, so scalars go by address. dgetrs_ also takes the length of its
// character argument as a trailing value, which is why the call below ends with 1 for "N".
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetrs_(const char* trans, const int* n, const int* nrhs, const double* a, const int* lda,
             const int* ipiv, double* b, const int* ldb, int* info, std::size_t transLength);
}

namespace {

std::vector<double> randomMatrix(int n)
{
    // Seeding with n gives both benchmarks the same matrix at each size, so their times can be
    // compared directly.
    std::mt19937 rng(static_cast<unsigned>(n));
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> a(static_cast<std::size_t>(n) * n);
    for (double& v : a) {
        v = u(rng);
    }
    return a;
}

void BM_DGEFA_DGESL(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> a0 = randomMatrix(n);
    std::vector<double> a(a0.size());
    std::vector<int> ipvt(static_cast<std::size_t>(n));
    std::vector<double> b(static_cast<std::size_t>(n));
    // Job 0 makes DGESL solve A x = b; a nonzero job would solve the transposed system.
    const int job = 0;
    for (auto _ : state) {
        // Factorising overwrites a with its factors and solving overwrites b with the solution, so
        // both are restored on each pass. The copy is timed, but it costs n² against the
        // factorisation's n³ and is the same in both benchmarks.
        a = a0;
        std::fill(b.begin(), b.end(), 1.0);
        int info = 0;
        DGEFA(a.data(), &n, &n, ipvt.data(), &info);
        DGESL(a.data(), &n, &n, ipvt.data(), b.data(), &job);
        benchmark::DoNotOptimize(b.data());
    }
}

void BM_dgetrf_dgetrs(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> a0 = randomMatrix(n);
    std::vector<double> a(a0.size());
    std::vector<int> ipiv(static_cast<std::size_t>(n));
    std::vector<double> b(static_cast<std::size_t>(n));
    const int one = 1;
    for (auto _ : state) {
        a = a0;
        std::fill(b.begin(), b.end(), 1.0);
        int info = 0;
        // The matrix is stored without padding, so n is also the leading dimension. The factors
        // and pivots left here are what dgetrs_ reads next, so the two calls cannot be reordered.
        dgetrf_(&n, &n, a.data(), &n, ipiv.data(), &info);
        dgetrs_("N", &n, &one, a.data(), &n, ipiv.data(), b.data(), &n, &info, 1);
        benchmark::DoNotOptimize(b.data());
    }
}

BENCHMARK(BM_DGEFA_DGESL)->Arg(50)->Arg(100)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_dgetrf_dgetrs)->Arg(50)->Arg(100)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
