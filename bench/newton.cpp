// The Newton-Raphson solver on Broyden's tridiagonal function (n = 50, 200, 500, from x = -1)
// beside cminpack's hybrd in the same binary, with the residue evaluations and Jacobians of
// each solve as counters.
#include <benchmark/benchmark.h>
#include <cminpack.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "nonlinear/INTEG_NewtonRaphson.h"
#include "nonlinear/INTEG_newtonRecords.h"
#include "solver/INTEG_interfaceFresAlg.h"

namespace {

// Compares two nonlinear solvers on one residue function, which both reach through thin adapters:
// a functor object for the runtime's solver and a C callback for hybrd. Both start from -1 with a
// tolerance of 1e-10 and an evaluation limit of 200·(n + 1). A solve that does not report
// convergence throws, so no time is shown for it. The counters hold the last iteration's counts.
void broydenTridiagonal(int n, const double* x, double* f)
{
    for (int k = 0; k < n; ++k) {
        // Missing neighbours count as zero. At the start x = -1 an inner row gives -5 + 1 + 2 + 1
        // = -1, the first -5 - 0 + 2 + 1 = -2 and the last -5 + 1 - 0 + 1 = -3.
        const double left = k > 0 ? x[k - 1] : 0.0, right = k < n - 1 ? x[k + 1] : 0.0;
        f[k] = (3.0 - 2.0 * x[k]) * x[k] - left - 2.0 * right + 1.0;
    }
}

class Residues : public INTEG_interfaceFresAlg {
public:
    bool isEmpty() override { return false; }
    void callResidues(int* n, double* x, double* r, int*) override { broydenTridiagonal(*n, x, r); }
};

void fillInfo(INTEG_solver_info& info, int n)
{
    info.n = n;
    info.maxIter = 10000;
    info.maxFEval = 200 * (n + 1);
    info.maxJacEval = 60;
    info.maxBroyden = 60;
    info.tolType = 1;
    info.tolerance = 1e-10;
    // Must precede the loop, which writes into the per-unknown arrays.
    info.allocateArrays(n);
    for (int i = 0; i < n; ++i) {
        info.resType[i] = 2;
        info.resTol[i] = 1e-10;
        info.resScale[i] = 1.0;
        info.dxAbs[i] = 1.5e-8;
        info.dxRel[i] = 1.5e-8;
        info.stepAbs[i] = 1.7976931348623157e308;
        info.stepRel[i] = 1.7976931348623157e308;
    }
    info.saveModelState = false;
}

void Newton(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    INTEG_solver_info info;
    fillInfo(info, n);
    Residues residues;
    int evaluations = 0, jacobians = 0;
    for (auto _ : state) {
        // A new solver for each solve, so the counts read below belong to one solve; info is
        // filled once and reused.
        INTEG_NewtonRaphson newton(info, nullptr);
        newton.m_functor = &residues;
        std::vector<double> x(static_cast<std::size_t>(n), -1.0), f(x.size());
        int status = 0;
        newton.solve(x.data(), f.data(), &status, -1);
        if (status != 1) throw std::runtime_error("Newton did not converge");
        evaluations = newton.getResiduesEvals();
        jacobians = newton.getJacobianEvals();
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["residues"] = evaluations;
    state.counters["jacobians"] = jacobians;
}

// Residue calls made for Jacobian columns; global because the callback gets no user data here, and
// reset before each solve.
int g_jacobianColumns = 0;

int cminpackResidues(void*, int n, const double* x, double* f, int iflag)
{
    // cminpack passes iflag 2 when it differences a Jacobian column and 1 for a plain evaluation.
    if (iflag == 2) ++g_jacobianColumns;
    broydenTridiagonal(n, x, f);
    return 0;
}

void CminpackHybrd(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto nn = static_cast<std::size_t>(n);
    // The packed upper triangle of R: 1275 values for n = 50.
    const int lr = n * (n + 1) / 2;
    int evaluations = 0, jacobians = 0;
    for (auto _ : state) {
        std::vector<double> x(nn, -1.0), fvec(nn), diag(nn, 1.0), fjac(nn * nn), r(static_cast<std::size_t>(lr)),
            qtf(nn), w1(nn), w2(nn), w3(nn), w4(nn);
        int nfev = 0;
        g_jacobianColumns = 0;
        // Both bandwidths of n - 1 make the Jacobian dense, and mode 2 takes the scaling from
        // diag, here ones. nfev also includes the calls spent on Jacobian columns.
        const int info = hybrd(cminpackResidues, nullptr, n, x.data(), fvec.data(), 1e-10, 200 * (n + 1), n - 1,
                               n - 1, 0.0, diag.data(), 2, 100.0, 0, &nfev, fjac.data(), n, r.data(), lr, qtf.data(),
                               w1.data(), w2.data(), w3.data(), w4.data());
        if (info != 1) throw std::runtime_error("hybrd did not converge");
        evaluations = nfev;
        // A dense difference Jacobian costs n calls, so 100 column calls at n = 50 are 2
        // Jacobians.
        jacobians = g_jacobianColumns / n;
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["residues"] = evaluations;
    state.counters["jacobians"] = jacobians;
}

}  // namespace

BENCHMARK(Newton)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(CminpackHybrd)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);
