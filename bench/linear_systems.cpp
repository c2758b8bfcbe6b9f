// Linear systems: the runtime's own dense LU (factorLU + substituteLU) beside LAPACK's dgetrf +
// dgetrs, and the sparse system through the solver wrapper (fill, solveSparse) beside KLU and
// UMFPACK called directly, on the 5-point Laplacian of a grid. Every dense iteration copies the
// matrix first; every sparse one analyses, factors and solves from scratch.
#include <benchmark/benchmark.h>

#include <klu.h>
#include <umfpack.h>

#include <random>
#include <string>
#include <vector>

#include "core/INTEG_topClass.h"
#include "core/TKI_lapack.h"
#include "core/TKI_sdlLoader.h"
#include "solver/INTEG_linearSystem.h"
#include "solver/INTEG_linearSystemSparse.h"

namespace {

// Times dense and sparse linear solves, with the competing solvers fed identical data. The dense
// pair draws its matrix from randomMatrix and solves for a right-hand side of ones, while the
// three sparse benchmarks share one cached grid matrix from laplacian. Inputs are built before the
// timed loop; factors and solutions are made anew inside it. A new sparse competitor should take
// its data from laplacian, and be registered with the same sizes at the end, to stay comparable.
std::vector<double> randomMatrix(int n)
{
    // Seeding with n makes the numbers repeatable: both dense benchmarks get the same matrix for
    // the same size.
    std::mt19937 generator(static_cast<unsigned>(n));
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> a(static_cast<std::size_t>(n) * n);
    for (double& x : a) x = uniform(generator);
    return a;
}

void DenseOwnLu(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> original = randomMatrix(n);
    std::vector<double> a(original.size());
    std::vector<double> b(static_cast<std::size_t>(n));
    std::vector<int> ipiv(static_cast<std::size_t>(n));
    INTEG_linearSystem system(nullptr);
    for (auto _ : state) {
        a = original;
        b.assign(b.size(), 1.0);
        // factorLU has to come first: substituteLU is given the same array, leading size and
        // pivots that this call worked on.
        system.factorLU(a.data(), n, n, ipiv.data());
        system.substituteLU(a.data(), n, n, ipiv.data(), b.data());
        benchmark::DoNotOptimize(b.data());
    }
}

void DenseLapack(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    const std::vector<double> original = randomMatrix(n);
    std::vector<double> a(original.size());
    std::vector<double> b(static_cast<std::size_t>(n));
    std::vector<int> ipiv(static_cast<std::size_t>(n));
    // 'N' solves A·x = b; 'T' would solve with the transpose.
    char trans = 'N';
    int nrhs = 1;
    int info = 0;
    for (auto _ : state) {
        a = original;
        b.assign(b.size(), 1.0);
        dgetrf_(&n, &n, a.data(), &n, ipiv.data(), &info);
        // dgetrs reads the factors and pivots dgetrf left in a and ipiv and overwrites b with the
        // solution, hence the refill of both arrays in each iteration. The trailing 1 is the
        // hidden Fortran length of trans.
        dgetrs_(&trans, &n, &nrhs, a.data(), &n, ipiv.data(), b.data(), &n, &info, 1);
        benchmark::DoNotOptimize(b.data());
    }
}

// The 5-point Laplacian of an nx x ny grid in compressed-column form.
struct t_laplacian {
    int n = 0;
    std::vector<int> colStart;
    std::vector<int> rowIndex;
    // The column of each entry, redundant beside colStart, kept because the wrapper's fill_A takes
    // row, column and value triples.
    std::vector<int> colIndex;
    std::vector<double> values;
    std::vector<double> rhs;
};

// Builds a matrix on the first request for its size and returns the stored one afterwards. The
// result refers into a static vector that a later new size may reallocate, so don't hold it across
// a call with another size.
const t_laplacian& laplacian(int unknowns)
{
    static std::vector<t_laplacian> made;
    for (const t_laplacian& l : made)
        if (l.n == unknowns) return l;
    const int nx = 100;
    // Integer division, so unknowns should be a multiple of 100: 10000 gives ny = 100 and 100000
    // gives ny = 1000. Otherwise n would differ from the request and the lookup above would not
    // find it again.
    const int ny = unknowns / nx;
    t_laplacian l;
    l.n = nx * ny;
    for (int col = 0; col < l.n; ++col) {
        l.colStart.push_back(static_cast<int>(l.values.size()));
        const int x = col % nx;
        const int y = col / nx;
        auto add = [&](int row, double value) {
            l.rowIndex.push_back(row);
            l.colIndex.push_back(col);
            l.values.push_back(value);
        };
        // The five candidates are added in ascending row order, which UMFPACK requires within a
        // column. Neighbours outside the grid are left out: for 10000 unknowns this leaves 5·10000
        // - 2·100 - 2·100 = 49600 entries.
        if (y > 0) add(col - nx, -1.0);
        if (x > 0) add(col - 1, -1.0);
        add(col, 4.0);
        if (x + 1 < nx) add(col + 1, -1.0);
        if (y + 1 < ny) add(col + nx, -1.0);
    }
    // The closing entry, so that column c occupies colStart[c] up to but excluding colStart[c +
    // 1], for the last column too.
    l.colStart.push_back(static_cast<int>(l.values.size()));
    l.rhs.assign(static_cast<std::size_t>(l.n), 1.0);
    made.push_back(std::move(l));
    return made.back();
}

void SparseThroughTheWrapper(benchmark::State& state)
{
    const t_laplacian& l = laplacian(static_cast<int>(state.range(0)));
    INTEG_topClass model;
    model.setMainModel(&model);
    std::string message;
    if (createSdlLoader(message) == nullptr) {
        state.SkipWithError(message.c_str());
        return;
    }
    for (auto _ : state) {
        // Constructed inside the loop so that no analysis or factors carry over from the previous
        // iteration; filling is therefore part of the measured time.
        INTEG_linearSystemSparse system(&model, l.n, static_cast<int>(l.values.size()));
        for (std::size_t k = 0; k < l.values.size(); ++k) system.fill_A(l.rowIndex[k], l.colIndex[k], l.values[k]);
        for (int i = 0; i < l.n; ++i) system.fill_B(i, l.rhs[static_cast<std::size_t>(i)]);
        system.solveSparse();
        benchmark::DoNotOptimize(system.get_X(0));
    }
}

void SparseKlu(benchmark::State& state)
{
    const t_laplacian& l = laplacian(static_cast<int>(state.range(0)));
    // KLU's functions take non-const pointers, so they get copies and the cached matrix stays
    // const.
    std::vector<int> colStart = l.colStart;
    std::vector<int> rowIndex = l.rowIndex;
    std::vector<double> values = l.values;
    std::vector<double> b;
    klu_common common;
    klu_defaults(&common);
    for (auto _ : state) {
        // klu_solve replaces the right-hand side by the solution, so b is refilled before each
        // solve.
        b = l.rhs;
        klu_symbolic* symbolic = klu_analyze(l.n, colStart.data(), rowIndex.data(), &common);
        klu_numeric* numeric = klu_factor(colStart.data(), rowIndex.data(), values.data(), symbolic, &common);
        klu_solve(symbolic, numeric, l.n, 1, b.data(), &common);
        klu_free_numeric(&numeric, &common);
        klu_free_symbolic(&symbolic, &common);
        benchmark::DoNotOptimize(b.data());
    }
}

void SparseUmfpack(benchmark::State& state)
{
    const t_laplacian& l = laplacian(static_cast<int>(state.range(0)));
    std::vector<double> x(static_cast<std::size_t>(l.n));
    for (auto _ : state) {
        void* symbolic = nullptr;
        void* numeric = nullptr;
        umfpack_di_symbolic(l.n, l.n, l.colStart.data(), l.rowIndex.data(), l.values.data(), &symbolic, nullptr, nullptr);
        umfpack_di_numeric(l.colStart.data(), l.rowIndex.data(), l.values.data(), symbolic, &numeric, nullptr, nullptr);
        // UMFPACK_A selects A·x = b. The matrix is passed again beside the factors because the
        // solve uses it for iterative refinement; the result goes to x, so rhs needs no copy.
        umfpack_di_solve(UMFPACK_A, l.colStart.data(), l.rowIndex.data(), l.values.data(), x.data(), l.rhs.data(),
                         numeric, nullptr, nullptr);
        umfpack_di_free_numeric(&numeric);
        umfpack_di_free_symbolic(&symbolic);
        benchmark::DoNotOptimize(x.data());
    }
}

}  // namespace

BENCHMARK(DenseOwnLu)->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK(DenseLapack)->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Arg(128)->Arg(512);
BENCHMARK(SparseThroughTheWrapper)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(SparseKlu)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(SparseUmfpack)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
