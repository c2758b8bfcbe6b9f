// DDASSL beside SUNDIALS IDA on the same residuals at equal scalar tolerances, in one binary:
// Robertson, Akzo Nobel and the 1-D heat equation (n = 100 .. 10,000) with DDASSL's banded,
// dense and sparse iteration matrices beside IDA's band solver and IDA with KLU (its matrix by
// the same three grouped differences as DDASSL's sparse path would need for G alone), and the
// sparse path's set-up and one matrix at n = 100,000. DDASSL runs in the runtime's call mode
// (one step per call, stop time = output time); IDA stops at the same output times. Wall time
// per whole integration, with the counts (steps, residual and matrix evaluations, error-test
// and convergence failures) as counters.
//
// And the DASPK methods with forward sensitivities: DASPK (IMETHOD 6) on Robertson with its
// three rate constants beside IDAS with its dense solver, DASPK_SPARSE (IMETHOD 7) on the heat
// equation (n = 100 .. 10,000) with its coefficient beside IDAS with KLU, both through the
// runtime's driver and the DASPK module, at the same tolerances and output times, for the
// simultaneous (code 0) and the staggered corrector (code 1). Each driver run times its peer in
// the same iteration (bench/dassl_ida/idas_sensitivities.cpp) and prints the ratio of the two
// times as the counter "ratio", with the peer's time and the largest relative difference of the
// final states and sensitivities. IDA's interface is served by IDAS here: one program cannot
// link both.
#include <benchmark/benchmark.h>

#include <ida/ida.h>
#include <ida/ida_ls.h>
#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>
#include <sunlinsol/sunlinsol_klu.h>
#include <sunmatrix/sunmatrix_sparse.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DAE_problems.h"
#include "DAE_sparsity.h"
#include "DASSL_harness.h"
#include "IDA_runner.h"
#include "daenum/DASSL.h"
#include "daenum/DASSL_host.h"
#include "daenum/DASSL_sparseMode.h"
#include "dassl_ida/idas_sensitivities.h"
#include "integrators/INTEG_method.h"
#include "kernel/INTEG_simula.h"
#include "MVC/MVC_symbol_info.h"
#include "solver/INTEG_solver.h"

namespace {

struct Case {
    daeproblems::Problem start;
    idarunner::Residual residual;
    std::vector<double> times;
    double rtol, atol;
    int ml = -1, mu = -1;
};

Case robertson()
{
    std::vector<double> times;
    for (int k = 0; k <= 10; ++k) {
        times.push_back(0.4 * std::pow(10.0, k));
    }
    return {daeproblems::robertsonStart(), daeproblems::robertson, times, 1e-8, 1e-14};
}

Case akzo() { return {daeproblems::akzoStart(), daeproblems::akzo, {180.0}, 1e-8, 1e-12}; }

Case heat(int n)
{
    const daeproblems::Heat1D h{n};
    return {h.start(),
            [h](double t, const double* y, const double* yp, double* f) { h.residual(t, y, yp, f); },
            {0.01, 0.05, 0.1}, 1e-6, 1e-8, 1, 1};
}

void setCounts(benchmark::State& state, long nst, long nre, long nje, long netf, long ncfn)
{
    state.counters["NST"] = static_cast<double>(nst);
    state.counters["NRE"] = static_cast<double>(nre);
    state.counters["NJE"] = static_cast<double>(nje);
    state.counters["NETF"] = static_cast<double>(netf);
    state.counters["NCFN"] = static_cast<double>(ncfn);
}

// The iteration matrix DDASSL uses for a case.
enum class Matrix { asCase, dense, sparse };

void runDassl(benchmark::State& state, const Case& c, Matrix matrix = Matrix::asCase)
{
    for (auto _ : state) {
        dasslharness::Options o;
        o.neq = c.start.neq;
        o.banded = matrix == Matrix::asCase && c.ml >= 0;
        o.ml = c.ml;
        o.mu = c.mu;
        o.sparse = matrix == Matrix::sparse;
        dasslharness::Harness h(o, [&c](double t, const double* y, const double* yp, double* f,
                                        int&) { c.residual(t, y, yp, f); });
        if (matrix == Matrix::sparse) {
            const daeproblems::Heat1D heat{c.start.neq};
            h.pattern = dasslharness::SparsePattern::fromRows(heat.patternRows(), heat.differentialRows());
            h.sizeForSparse();
            DDARESET();
        }
        h.y = c.start.y0;
        h.yp = c.start.yp0;
        h.rtol = c.rtol;
        h.atol = c.atol;
        std::vector<std::vector<double>> rows;
        if (h.integrateThrough(c.times, rows) < 0) {
            state.SkipWithError("DDASSL failed");
            return;
        }
        benchmark::DoNotOptimize(rows.data());
        setCounts(state, h.nst(), h.nre(), h.nje(), h.netf(), h.ncfn());
    }
}

void runIda(benchmark::State& state, const Case& c)
{
    for (auto _ : state) {
        const idarunner::Result r = idarunner::run(c.start.neq, c.residual, c.start.y0, c.start.yp0,
                                                   c.times, c.rtol, c.atol, c.ml, c.mu);
        if (!r.ok) {
            state.SkipWithError("IDA failed");
            return;
        }
        benchmark::DoNotOptimize(r.y.data());
        setCounts(state, r.counts.nst, r.counts.nre, r.counts.nje, r.counts.netf, r.counts.ncfn);
    }
}

// IDA with KLU on the heat equation: its matrix J = dF/dY + CJ dF/dY' (tridiagonal inside,
// the identity at the boundaries) by three residual evaluations, one per group of every third
// column, each column moved in y by d and in y' by CJ d.
struct KluHeat {
    daeproblems::Heat1D heat;
    std::vector<double> f0, f1, y1, yp1;
};

int kluResidual(realtype t, N_Vector y, N_Vector yp, N_Vector r, void* user)
{
    static_cast<KluHeat*>(user)->heat.residual(t, NV_DATA_S(y), NV_DATA_S(yp), NV_DATA_S(r));
    return 0;
}

int kluJacobian(realtype t, realtype cj, N_Vector y, N_Vector yp, N_Vector r, SUNMatrix J, void* user,
                N_Vector, N_Vector, N_Vector)
{
    KluHeat& k = *static_cast<KluHeat*>(user);
    const int n = k.heat.n;
    const double* yv = NV_DATA_S(y);
    const double* ypv = NV_DATA_S(yp);
    k.f0.assign(NV_DATA_S(r), NV_DATA_S(r) + n);
    sunindextype* colptrs = SUNSparseMatrix_IndexPointers(J);
    sunindextype* rowvals = SUNSparseMatrix_IndexValues(J);
    realtype* data = SUNSparseMatrix_Data(J);
    // Column j holds rows j-1, j, j+1 that depend on it (the boundary rows only on themselves).
    sunindextype nz = 0;
    std::vector<sunindextype> position(static_cast<std::size_t>(3 * n), -1);
    for (int j = 0; j < n; ++j) {
        colptrs[j] = nz;
        for (int i = std::max(0, j - 1); i <= std::min(n - 1, j + 1); ++i) {
            const bool depends = (i == j) || (i > 0 && i < n - 1);
            if (!depends) continue;
            rowvals[nz] = i;
            position[static_cast<std::size_t>(3 * j + (i - j + 1))] = nz;
            ++nz;
        }
    }
    colptrs[n] = nz;
    const double squr = std::sqrt(std::ldexp(1.0, -52));
    for (int group = 0; group < 3; ++group) {
        k.y1.assign(yv, yv + n);
        k.yp1.assign(ypv, ypv + n);
        for (int j = group; j < n; j += 3) {
            const double d = squr * std::max(std::fabs(yv[j]), 1e-8);
            k.y1[static_cast<std::size_t>(j)] += d;
            k.yp1[static_cast<std::size_t>(j)] += cj * d;
        }
        k.f1.resize(static_cast<std::size_t>(n));
        k.heat.residual(t, k.y1.data(), k.yp1.data(), k.f1.data());
        for (int j = group; j < n; j += 3) {
            const double d = k.y1[static_cast<std::size_t>(j)] - yv[j];
            for (int i = std::max(0, j - 1); i <= std::min(n - 1, j + 1); ++i) {
                const sunindextype at = position[static_cast<std::size_t>(3 * j + (i - j + 1))];
                if (at >= 0) data[at] = (k.f1[static_cast<std::size_t>(i)] - k.f0[static_cast<std::size_t>(i)]) / d;
            }
        }
    }
    return 0;
}

void runIdaKlu(benchmark::State& state, const Case& c)
{
    for (auto _ : state) {
        const int n = c.start.neq;
        KluHeat user{daeproblems::Heat1D{n}, {}, {}, {}, {}};
        SUNContext ctx = nullptr;
        SUNContext_Create(nullptr, &ctx);
        N_Vector y = N_VNew_Serial(n, ctx);
        N_Vector yp = N_VNew_Serial(n, ctx);
        std::copy(c.start.y0.begin(), c.start.y0.end(), NV_DATA_S(y));
        std::copy(c.start.yp0.begin(), c.start.yp0.end(), NV_DATA_S(yp));
        void* mem = IDACreate(ctx);
        IDAInit(mem, kluResidual, 0.0, y, yp);
        IDASStolerances(mem, c.rtol, c.atol);
        IDASetUserData(mem, &user);
        IDASetMaxNumSteps(mem, 100000);
        SUNMatrix A = SUNSparseMatrix(n, n, 3 * n, CSC_MAT, ctx);
        SUNLinearSolver LS = SUNLinSol_KLU(y, A, ctx);
        IDASetLinearSolver(mem, LS, A);
        IDASetJacFn(mem, kluJacobian);
        bool ok = true;
        double t = 0.0;
        for (double tout : c.times) {
            IDASetStopTime(mem, tout);
            if (IDASolve(mem, tout, &t, y, yp, IDA_NORMAL) < 0) ok = false;
        }
        long nst = 0, nre = 0, nje = 0, netf = 0, ncfn = 0;
        IDAGetNumSteps(mem, &nst);
        IDAGetNumResEvals(mem, &nre);
        IDAGetNumJacEvals(mem, &nje);
        IDAGetNumErrTestFails(mem, &netf);
        IDAGetNumNonlinSolvConvFails(mem, &ncfn);
        benchmark::DoNotOptimize(NV_DATA_S(y));
        IDAFree(&mem);
        SUNLinSolFree(LS);
        SUNMatDestroy(A);
        N_VDestroy(y);
        N_VDestroy(yp);
        SUNContext_Free(&ctx);
        if (!ok) {
            state.SkipWithError("IDA with KLU failed");
            return;
        }
        // Each matrix costs the three grouped evaluations besides IDA's own count.
        setCounts(state, nst, nre + 3 * nje, nje, netf, ncfn);
    }
}

// The sparse path's set-up (patterns read and checked, column views, groups) and its first
// matrix, or one matrix alone, for the heat equation at n unknowns.
class SetupHost : public DASSL_host {
public:
    explicit SetupHost(int n) : heat{n}
    {
        pattern = dasslharness::SparsePattern::fromRows(heat.patternRows(), heat.differentialRows());
        const long z = pattern.nnz();
        iwork.assign(static_cast<std::size_t>(25 * z + 4L * pattern.aux() + 29L * n + 62), 0);
        wm.assign(static_cast<std::size_t>(12 * z + n), 0.0);
        rpar.assign(static_cast<std::size_t>(3 * n + 9), 0.0);
        rpar[2] = 0.25;
        ipar.assign(8, 0);
        ipar[3] = 4;
        const daeproblems::Problem start = heat.start();
        y = start.y0;
        yp = start.yp0;
        delta.assign(static_cast<std::size_t>(n), 0.0);
        e.assign(static_cast<std::size_t>(n), 0.0);
        wt.assign(static_cast<std::size_t>(n), 1e-6);
        setCurrentDasslHost(this);
    }
    ~SetupHost() override { setCurrentDasslHost(nullptr); }
    void residual(double t, const double* yy, const double* yyp, double* d, int&, double*, int*) override
    {
        heat.residual(t, yy, yyp, d);
    }
    bool useSparse() override { return true; }
    int sparseNonzeros() override { return pattern.nnz(); }
    int sparseAuxSize() override { return pattern.aux(); }
    int readSparsePattern(int, int, int, int* rcnt, int* rcol, int* drcnt, int* drcol) override
    {
        std::copy(pattern.rcnt.begin(), pattern.rcnt.end(), rcnt);
        std::copy(pattern.rcol.begin(), pattern.rcol.end(), rcol);
        std::copy(pattern.drcnt.begin(), pattern.drcnt.end(), drcnt);
        std::copy(pattern.drcol.begin(), pattern.drcol.end(), drcol);
        return 1;
    }
    int matrix()
    {
        const int n = heat.n;
        const double x = 0.0, cj = 1e3, h = 1e-3, uround = std::ldexp(1.0, -52);
        int ier = 0, ires = 0;
        DDASPJAC(&n, &x, y.data(), yp.data(), delta.data(), &cj, &h, &ier, wt.data(), e.data(),
                 wm.data(), iwork.data(), dasslResidual, &ires, &uround, nullptr, rpar.data(),
                 ipar.data(), nullptr);
        return ier;
    }

    daeproblems::Heat1D heat;
    dasslharness::SparsePattern pattern;
    std::vector<int> iwork, ipar;
    std::vector<double> wm, rpar, y, yp, delta, e, wt;
};

void BM_SparseSetupAndFirstMatrix(benchmark::State& state)
{
    SetupHost host(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        DDARESET();
        benchmark::DoNotOptimize(host.matrix());
    }
    state.counters["NG"] = daenum::dasslSparseGroupCount(1) + daenum::dasslSparseGroupCount(2);
}

void BM_SparseMatrixAlone(benchmark::State& state)
{
    SetupHost host(static_cast<int>(state.range(0)));
    DDARESET();
    host.matrix();
    for (auto _ : state) benchmark::DoNotOptimize(host.matrix());
}

void BM_Robertson_DDASSL(benchmark::State& s) { runDassl(s, robertson()); }
void BM_Robertson_IDA(benchmark::State& s) { runIda(s, robertson()); }
void BM_AkzoNobel_DDASSL(benchmark::State& s) { runDassl(s, akzo()); }
void BM_AkzoNobel_IDA(benchmark::State& s) { runIda(s, akzo()); }
void BM_Heat1D_DDASSL(benchmark::State& s) { runDassl(s, heat(static_cast<int>(s.range(0)))); }
void BM_Heat1D_IDA(benchmark::State& s) { runIda(s, heat(static_cast<int>(s.range(0)))); }

BENCHMARK(BM_Robertson_DDASSL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Robertson_IDA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AkzoNobel_DDASSL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AkzoNobel_IDA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Heat1D_DDASSL)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Heat1D_IDA)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Heat1D_DDASSL_Dense(benchmark::State& s) { runDassl(s, heat(static_cast<int>(s.range(0))), Matrix::dense); }
void BM_Heat1D_DDASSL_Sparse(benchmark::State& s) { runDassl(s, heat(static_cast<int>(s.range(0))), Matrix::sparse); }
void BM_Heat1D_IDA_KLU(benchmark::State& s) { runIdaKlu(s, heat(static_cast<int>(s.range(0)))); }

// A dense matrix of 10,000 unknowns needs 800 MB and 3e11 operations per factorisation: the
// dense runs stop at 1,000.
BENCHMARK(BM_Heat1D_DDASSL_Dense)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Heat1D_DDASSL_Sparse)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Heat1D_IDA_KLU)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SparseSetupAndFirstMatrix)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SparseMatrixAlone)->Arg(100000)->Unit(benchmark::kMillisecond);

// --- DASPK and DASPK_SPARSE with sensitivities -------------------------------------------------

using sensitivitybench::Heat;
using sensitivitybench::PeerResult;
using sensitivitybench::Robertson;

// A problem of the sensitivity benchmarks as generated code writes a model: the rates into ldr,
// the residues d - ldr (and Robertson's conservation), the parameters as symbols the solver
// knows, the sparsity record handed out by gsi.
class SensitivityModel : public INTEG_simula {
public:
    SensitivityModel(int unknowns, int states, const std::vector<std::vector<int>>& pattern,
                     const std::vector<std::string>& names, const std::vector<double>& values)
        : m_names(names), m_values(values)
    {
        nUnknowns = unknowns;
        nStates = states;
        nTransientAlgebraics = unknowns - states;
        dyn = allocReals(unknowns);
        der = allocReals(unknowns);
        ldr = allocReals(unknowns);
        res = allocReals(unknowns);
        frozenStates = allocInts(states);
        daeproblems::Pattern rows(pattern.size());
        for (std::size_t r = 0; r < pattern.size(); ++r) rows[r].insert(pattern[r].begin(), pattern[r].end());
        m_record = daeproblems::sparsityRecordText(rows, states, &sparseNonZeros, &sparseAuxSize);
        for (std::size_t at = 0; at < m_record.size(); at += kPiece) m_pieces.push_back(m_record.c_str() + at);
        INTEG_solver* solver = getSolver();
        for (std::size_t k = 0; k < names.size(); ++k)
            solver->symbolMap[names[k]] = new MVC_symbol_info(names[k], this, "", REAL, DATA_VAR, &m_values[k], "unkR",
                                                              static_cast<int>(k), -1e300, 1e300, false, nullptr, -1);
    }
    // The start, the tolerances and the sensitivities of every parameter with the code.
    void start(const std::vector<double>& y0, const std::vector<double>& yp0, double rtol, double atol, int code)
    {
        TIME = 0.0;
        std::copy(y0.begin(), y0.end(), dyn);
        std::copy(yp0.begin(), yp0.end(), der);
        REL_ERROR = rtol;
        ABS_ERROR = atol;
        getSolver()->addSensitivityInfo(static_cast<int>(m_names.size()), m_names.data(), 0, nullptr, -1, nullptr, 0,
                                        code);
    }
    bool gsi(unsigned* length, unsigned* chunkLength, const char*** chunks) override
    {
        *length = static_cast<unsigned>(m_record.size());
        *chunkLength = kPiece;
        *chunks = m_pieces.data();
        return true;
    }
    long evaluations = 0;

protected:
    const double* parameters() const { return m_values.data(); }

private:
    static constexpr unsigned kPiece = 64;
    std::vector<std::string> m_names;
    std::vector<double> m_values;
    std::string m_record;
    std::vector<const char*> m_pieces;
};

class RobertsonModel : public SensitivityModel {
public:
    explicit RobertsonModel(const Robertson& p)
        : SensitivityModel(3, 2, {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}}, {"K1", "K2", "K3"}, p.parameters)
    {
    }
    void fres(double*, double* x, double* d, double* r) override
    {
        ++evaluations;
        Robertson::rates(parameters(), x, ldr);
        r[0] = d[0] - ldr[0];
        r[1] = d[1] - ldr[1];
        r[2] = (x[0] - 1.0) + x[1] + x[2];
    }
};

class HeatModel : public SensitivityModel {
public:
    explicit HeatModel(const Heat& p)
        : SensitivityModel(p.n, p.n, p.patternRows(), {"C"}, {p.coefficient()}), m_problem(p)
    {
    }
    void fres(double*, double* x, double* d, double* r) override
    {
        ++evaluations;
        m_problem.rates(parameters()[0], x, ldr);
        for (int i = 0; i < m_problem.n; ++i) r[i] = d[i] - ldr[i];
    }

private:
    Heat m_problem;
};

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The driver's runs, each beside one of its peer (timed apart), with the ratio of the times.
template <class Problem, class Model, class Peer>
void runDaspk(benchmark::State& state, const Problem& problem, int imethod, int code, Peer peer)
{
    Model model(problem);
    const int n = static_cast<int>(problem.y0().size());
    double driverTime = 0.0, peerTime = 0.0, difference = 0.0;
    long steps = 0;
    PeerResult reference;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        model.start(problem.y0(), problem.yp0(), problem.rtol, problem.atol, code);
        model.evaluations = 0;
        std::unique_ptr<INTEG_method> method(baseMethodExemplar().create(imethod, model.getSolver(), &model));
        for (double tout : problem.times) {
            while (model.TIME < tout) {
                int status = 0;
                std::string reason;
                if (!method->integrateTo(&model.TIME, tout, &status, &reason) || status != 0) {
                    state.SkipWithError(("DASPK failed: " + reason).c_str());
                    return;
                }
                ++steps;
            }
        }
        driverTime += seconds(std::chrono::steady_clock::now() - started);
        state.PauseTiming();
        const auto peerStarted = std::chrono::steady_clock::now();
        reference = peer(problem, code == 0 ? 1 : 2);
        peerTime += seconds(std::chrono::steady_clock::now() - peerStarted);
        state.ResumeTiming();
        if (!reference.ok) {
            state.SkipWithError("IDAS failed");
            return;
        }
        // Block by block, relative to the block's largest value.
        difference = 0.0;
        for (std::size_t b = 0; b * static_cast<std::size_t>(n) < reference.last.size(); ++b) {
            double scale = 0.0, largest = 0.0;
            for (int i = 0; i < n; ++i) {
                const std::size_t at = b * static_cast<std::size_t>(n) + static_cast<std::size_t>(i);
                scale = std::max(scale, std::fabs(reference.last[at]));
                largest = std::max(largest, std::fabs(model.dyn[at] - reference.last[at]));
            }
            difference = std::max(difference, largest / scale);
        }
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ratio"] = peerTime > 0.0 ? driverTime / peerTime : 0.0;
    state.counters["peer_ms"] = 1e3 * peerTime / runs;
    state.counters["difference"] = difference;
    state.counters["NST"] = static_cast<double>(steps) / runs;
    state.counters["NRE"] = static_cast<double>(model.evaluations);
    state.counters["peer_NST"] = static_cast<double>(reference.steps);
    state.counters["peer_NRE"] = static_cast<double>(reference.residuals);
}

void BM_Robertson_DASPK_Sensitivities(benchmark::State& s)
{
    runDaspk<Robertson, RobertsonModel>(s, Robertson{}, 6, static_cast<int>(s.range(0)), sensitivitybench::idasRobertson);
}
void BM_Heat1D_DASPK_SPARSE_Sensitivities(benchmark::State& s)
{
    runDaspk<Heat, HeatModel>(s, Heat{static_cast<int>(s.range(0))}, 7, static_cast<int>(s.range(1)),
                              sensitivitybench::idasKluHeat);
}

// The peers alone, for the listing.
void BM_Robertson_IDAS_Sensitivities(benchmark::State& s)
{
    for (auto _ : s) benchmark::DoNotOptimize(sensitivitybench::idasRobertson(Robertson{}, static_cast<int>(s.range(0)) == 0 ? 1 : 2));
}
void BM_Heat1D_IDAS_KLU_Sensitivities(benchmark::State& s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(sensitivitybench::idasKluHeat(Heat{static_cast<int>(s.range(0))}, static_cast<int>(s.range(1)) == 0 ? 1 : 2));
}

BENCHMARK(BM_Robertson_DASPK_Sensitivities)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Robertson_IDAS_Sensitivities)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Heat1D_DASPK_SPARSE_Sensitivities)
    ->Args({100, 0})->Args({1000, 0})->Args({10000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Heat1D_IDAS_KLU_Sensitivities)
    ->Args({100, 0})->Args({1000, 0})->Args({10000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);

}  // namespace
