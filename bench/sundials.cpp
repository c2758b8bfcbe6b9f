// The SUNDIALS drivers through the solver wrapper beside SUNDIALS called directly, on the stiff
// problems of the DAE tests at REL_ERROR 1e-6, ABS_ERROR 1e-10: Robertson (to 4e10; IDAS_SPARSE
// on its DAE form, CVODE_BDF_SPARSE on its ODE form), HIRES (to 321.8122) and pollution (to 60)
// with both methods, each with the sparsity record generated code would carry, beside IDA and
// CVODES with their dense solvers and own difference quotients. Each reports the accepted
// steps, the model evaluations and the Jacobians; the drivers pay the residue layer at every
// evaluation and the wrapper's callbacks. And BACKEULER_SPARSE on pollution: its steps, its
// sparse iteration matrix (grouped differences, KLU factor) and solve, beside KLU's own factor
// and solve of the same I - h J.
#include <benchmark/benchmark.h>

#include <klu.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CVODE_runner.h"
#include "DAE_problems.h"
#include "DAE_sparsity.h"
#include "IDA_runner.h"
#include "integrators/INTEG_backwardEuler.h"
#include "integrators/INTEG_method.h"
#include "integrators/INTEG_sundialsDriver.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

const double kRelTolerance = 1e-6;
const double kAbsTolerance = 1e-10;

enum Problem { robertsonDae, robertsonOde, hires, pollution };

const char* problemName(int p)
{
    switch (p) {
    case robertsonDae: return "Robertson DAE";
    case robertsonOde: return "Robertson";
    case hires: return "HIRES";
    default: return "pollution";
    }
}

daeproblems::Problem startOf(int p)
{
    if (p == hires) return daeproblems::hiresStart();
    if (p == pollution) return daeproblems::pollutionStart();
    return daeproblems::robertsonStart();
}

void rates(int p, const double* y, double* d)
{
    if (p == hires)
        daeproblems::hiresRates(y, d);
    else if (p == pollution)
        daeproblems::pollutionRates(y, d);
    else
        daeproblems::robertsonRates(y, d);
}

std::vector<double> outputTimes(int p)
{
    if (p == hires) return {321.8122};
    if (p == pollution) return {60.0};
    return {40.0, 4e5, 4e10};
}

// The problem as generated code writes a model: the rates into ldr, the residues d - ldr (the
// DAE form's conservation (y1 - 1) + y2 + y3), the sparsity record handed out by gsi.
class StiffModel : public INTEG_simula {
public:
    explicit StiffModel(int problem) : m_problem(problem)
    {
        const daeproblems::Problem start = startOf(problem);
        nUnknowns = start.neq;
        nStates = problem == robertsonDae ? 2 : start.neq;
        nTransientAlgebraics = nUnknowns - nStates;
        dyn = allocReals(nUnknowns);
        der = allocReals(nUnknowns);
        ldr = allocReals(nUnknowns);
        res = allocReals(nUnknowns);
        frozenStates = allocInts(nStates);
        const daeproblems::Pattern pattern =
            problem == robertsonDae
                ? daeproblems::Pattern{{0, 1, 2}, {0, 1, 2}, {0, 1, 2}}
                : daeproblems::probedPattern([problem](const double* y, double* d) { rates(problem, y, d); },
                                             start.y0);
        m_record = daeproblems::sparsityRecordText(pattern, nStates, &sparseNonZeros, &sparseAuxSize);
        for (std::size_t at = 0; at < m_record.size(); at += kPiece) m_pieces.push_back(m_record.c_str() + at);
        getSolver();
    }
    void start()
    {
        const daeproblems::Problem s = startOf(m_problem);
        TIME = 0.0;
        std::copy(s.y0.begin(), s.y0.end(), dyn);
        std::copy(s.yp0.begin(), s.yp0.end(), der);
        REL_ERROR = kRelTolerance;
        ABS_ERROR = kAbsTolerance;
    }
    void fres(double*, double* x, double* d, double* r) override
    {
        rates(m_problem, x, ldr);
        for (int i = 0; i < nStates; ++i) r[i] = d[i] - ldr[i];
        if (m_problem == robertsonDae) r[2] = (x[0] - 1.0) + x[1] + x[2];
    }
    bool gsi(unsigned* length, unsigned* chunkLength, const char*** chunks) override
    {
        *length = static_cast<unsigned>(m_record.size());
        *chunkLength = kPiece;
        *chunks = m_pieces.data();
        return true;
    }

private:
    static constexpr unsigned kPiece = 64;
    int m_problem;
    std::string m_record;
    std::vector<const char*> m_pieces;
};

void counters(benchmark::State& state, double steps, double evaluations, double jacobians)
{
    state.counters["steps"] = steps;
    state.counters["evaluations"] = evaluations;
    state.counters["jacobians"] = jacobians;
}

// IMETHOD 18 or 19 over the problem, every output time reached by one-step calls.
void BM_Driver(benchmark::State& state)
{
    const int imethod = static_cast<int>(state.range(0));
    const int problem = static_cast<int>(state.range(1));
    state.SetLabel(std::string(imethod == 18 ? "IDAS_SPARSE " : "CVODE_BDF_SPARSE ") + problemName(problem));
    StiffModel model(problem);
    SDL_statistics statistics;
    for (auto _ : state) {
        model.start();
        std::unique_ptr<INTEG_method> method(baseMethodExemplar().create(imethod, model.getSolver(), &model));
        for (double tout : outputTimes(problem)) {
            while (model.TIME < tout) {
                int status = 0;
                std::string reason;
                if (!method->integrateTo(&model.TIME, tout, &status, &reason)) {
                    state.SkipWithError(reason.c_str());
                    return;
                }
            }
        }
        statistics = dynamic_cast<INTEG_sundialsDriver&>(*method).statistics;
        benchmark::DoNotOptimize(model.dyn[0]);
    }
    counters(state, static_cast<double>(statistics.steps), static_cast<double>(statistics.modelEvaluations),
             static_cast<double>(statistics.jacobianEvaluations));
}

// IDA called directly on the residual form.
void BM_DirectIda(benchmark::State& state)
{
    const int problem = static_cast<int>(state.range(0));
    state.SetLabel(std::string("IDA ") + problemName(problem));
    const daeproblems::Problem start = startOf(problem);
    const auto residual = [problem](double t, const double* y, const double* yp, double* f) {
        if (problem == robertsonDae) {
            daeproblems::robertson(t, y, yp, f);
            return;
        }
        double d[20];
        rates(problem, y, d);
        for (int i = 0; i < startOf(problem).neq; ++i) f[i] = yp[i] - d[i];
    };
    idarunner::Result result;
    for (auto _ : state) {
        result = idarunner::run(start.neq, residual, start.y0, start.yp0, outputTimes(problem),
                                kRelTolerance, kAbsTolerance);
        benchmark::DoNotOptimize(result.y.data());
    }
    counters(state, static_cast<double>(result.counts.nst),
             static_cast<double>(result.counts.nre + result.counts.nreDQ), static_cast<double>(result.counts.nje));
}

// CVODES called directly (BDF, stability limit detection as the drivers set it).
void BM_DirectCvodes(benchmark::State& state)
{
    const int problem = static_cast<int>(state.range(0));
    state.SetLabel(std::string("CVODES ") + problemName(problem));
    const daeproblems::Problem start = startOf(problem);
    cvoderunner::Result result;
    for (auto _ : state) {
        result = cvoderunner::run(
            start.neq, [problem](double, const double* y, double* d) { rates(problem, y, d); }, start.y0,
            outputTimes(problem), kRelTolerance, kAbsTolerance, CV_BDF, true);
        benchmark::DoNotOptimize(result.y.data());
    }
    counters(state, static_cast<double>(result.counts.nst),
             static_cast<double>(result.counts.nfe + result.counts.nfeDQ), static_cast<double>(result.counts.nje));
}

BENCHMARK(BM_Driver)
    ->Args({18, robertsonDae})
    ->Args({19, robertsonOde})
    ->Args({18, hires})
    ->Args({19, hires})
    ->Args({18, pollution})
    ->Args({19, pollution})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectIda)->Arg(robertsonDae)->Arg(hires)->Arg(pollution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectCvodes)->Arg(robertsonOde)->Arg(hires)->Arg(pollution)->Unit(benchmark::kMillisecond);

// --- BACKEULER_SPARSE --------------------------------------------------------------------------

const double kStep = 0.01;

// 100 steps of 0.01 from the start of pollution.
void BM_BackwardEulerSparseSteps(benchmark::State& state)
{
    StiffModel model(pollution);
    for (auto _ : state) {
        model.start();
        std::unique_ptr<INTEG_method> method(baseMethodExemplar().create(22, model.getSolver(), &model));
        for (int k = 1; k <= 100; ++k) {
            int status = 0;
            std::string reason;
            if (!method->integrateTo(&model.TIME, k * kStep, &status, &reason)) {
                state.SkipWithError(reason.c_str());
                return;
            }
        }
        benchmark::DoNotOptimize(model.dyn[0]);
    }
    state.counters["steps"] = 100;
}
BENCHMARK(BM_BackwardEulerSparseSteps)->Unit(benchmark::kMillisecond);

// The integrator after one step of pollution, its sparse object prepared.
struct PreparedIntegrator {
    StiffModel model{pollution};
    std::unique_ptr<INTEG_method> method;
    INTEG_backwardEuler* integrator = nullptr;

    PreparedIntegrator()
    {
        model.start();
        method.reset(baseMethodExemplar().create(22, model.getSolver(), &model));
        integrator = static_cast<INTEG_backwardEuler*>(method.get());
        int status = 0;
        std::string reason;
        method->integrateTo(&model.TIME, kStep, &status, &reason);
    }
};

// The runtime's Newton linear algebra: the iteration matrix (grouped differences and KLU's
// factorisation behind the wrapper) and one solve.
void BM_SparseIterationMatrixAndSolve(benchmark::State& state)
{
    PreparedIntegrator p;
    const long before = p.model.residueEvals;
    long prepares = 0;
    for (auto _ : state) {
        std::fill(p.integrator->work.begin(), p.integrator->work.end(), 1.0);
        p.integrator->solveSparse(kStep, true);
        ++prepares;
        benchmark::DoNotOptimize(p.integrator->work.data());
    }
    state.counters["evaluations_per_matrix"] =
        static_cast<double>(p.model.residueEvals - before) / static_cast<double>(std::max(prepares, 1L));
}
BENCHMARK(BM_SparseIterationMatrixAndSolve);

// KLU called directly on the same I - h J: analysis, factorisation and one solve.
void BM_KluFactorAndSolve(benchmark::State& state)
{
    PreparedIntegrator p;
    const int n = p.integrator->nDerivatives;
    std::vector<int> starts(static_cast<std::size_t>(n) + 1);
    const double* jacobian = nullptr;
    int entries = 0;
    p.integrator->sparseJacobian->currentMatrix(nullptr, starts.data(), nullptr, &jacobian, &entries);
    std::vector<int> rows(static_cast<std::size_t>(entries));
    p.integrator->sparseJacobian->currentMatrix(nullptr, starts.data(), rows.data(), &jacobian, &entries);
    std::vector<double> matrix(jacobian, jacobian + entries);
    for (double& v : matrix) v = -kStep * v;
    for (int j = 0; j < n; ++j)
        for (int e = starts[j]; e < starts[j + 1]; ++e)
            if (rows[e] == j) matrix[e] += 1.0;
    klu_common common;
    klu_defaults(&common);
    std::vector<double> b(static_cast<std::size_t>(n));
    for (auto _ : state) {
        std::fill(b.begin(), b.end(), 1.0);
        klu_symbolic* symbolic = klu_analyze(n, starts.data(), rows.data(), &common);
        klu_numeric* numeric = klu_factor(starts.data(), rows.data(), matrix.data(), symbolic, &common);
        klu_solve(symbolic, numeric, n, 1, b.data(), &common);
        klu_free_numeric(&numeric, &common);
        klu_free_symbolic(&symbolic, &common);
        benchmark::DoNotOptimize(b.data());
    }
    state.counters["entries"] = entries;
}
BENCHMARK(BM_KluFactorAndSolve);

}  // namespace
