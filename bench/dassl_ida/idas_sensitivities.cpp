/*
 * Solves a Robertson or heat problem with IDAS and returns the final states, their parameter
 * sensitivities and the cost counts. Both entry points fill a data struct and hand it to one
 * shared run, which passes it to IDAS as user data. The parameter vector in that struct is the
 * shared state: the residual callbacks read it on every call, while run and IDAS shift its entries
 * to form difference quotients. It must therefore keep its address and size until the solver is
 * freed.
 */
#include "idas_sensitivities.h"

#include <idas/idas.h>
#include <idas/idas_ls.h>
#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunlinsol/sunlinsol_klu.h>
#include <sunmatrix/sunmatrix_dense.h>
#include <sunmatrix/sunmatrix_sparse.h>

#include <algorithm>
#include <cmath>

namespace sensitivitybench {

namespace {

struct RobertsonData {
    const Robertson* problem;
    std::vector<double> p;
};

int robertsonResidual(realtype, N_Vector y, N_Vector yp, N_Vector r, void* user)
{
    auto* d = static_cast<RobertsonData*>(user);
    Robertson::residual(d->p.data(), NV_DATA_S(y), NV_DATA_S(yp), NV_DATA_S(r));
    return 0;
}

struct HeatData {
    const Heat* problem;
    std::vector<double> p;
    std::vector<double> y1, yp1, f1;
};

int heatResidual(realtype, N_Vector y, N_Vector yp, N_Vector r, void* user)
{
    auto* d = static_cast<HeatData*>(user);
    // The coefficient comes from p[0], not from problem->coefficient(), so that a shifted
    // parameter reaches the residual.
    d->problem->residual(d->p[0], NV_DATA_S(y), NV_DATA_S(yp), NV_DATA_S(r));
    return 0;
}

// J = dF/du + cj dF/du' by three residual evaluations, one per group of every third column.
int heatJacobian(realtype, realtype cj, N_Vector y, N_Vector yp, N_Vector r, SUNMatrix J, void* user, N_Vector,
                 N_Vector, N_Vector)
{
    auto* d = static_cast<HeatData*>(user);
    const int n = d->problem->n;
    const double* u = NV_DATA_S(y);
    const double* up = NV_DATA_S(yp);
    const double* f0 = NV_DATA_S(r);
    sunindextype* starts = SUNSparseMatrix_IndexPointers(J);
    sunindextype* rows = SUNSparseMatrix_IndexValues(J);
    double* values = SUNSparseMatrix_Data(J);
    sunindextype at = 0;
    // Compressed columns: column j holds rows j - 1 to j + 1, cut at the ends. For n = 4 starts
    // becomes 0, 2, 5, 8, 10, which fits the 3n entries reserved in run.
    for (int j = 0; j < n; ++j) {
        starts[j] = at;
        for (int i = std::max(j - 1, 0); i <= std::min(j + 1, n - 1); ++i) rows[at++] = i;
    }
    starts[n] = at;
    const double squr = std::sqrt(std::ldexp(1.0, -52));
    d->f1.resize(static_cast<std::size_t>(n));
    // Columns three apart share no row, so one evaluation serves a whole group. With n = 5, group
    // 0 shifts columns 0 and 3, which touch rows 0-1 and 2-4.
    for (int group = 0; group < 3; ++group) {
        d->y1.assign(u, u + n);
        d->yp1.assign(up, up + n);
        for (int j = group; j < n; j += 3) {
            const double inc = squr * std::max(std::fabs(u[j]), 1e-8);
            d->y1[static_cast<std::size_t>(j)] += inc;
            // Shifting u' by cj times the step of u makes the one quotient contain both terms of
            // J.
            d->yp1[static_cast<std::size_t>(j)] += cj * inc;
        }
        d->problem->residual(d->p[0], d->y1.data(), d->yp1.data(), d->f1.data());
        for (int j = group; j < n; j += 3) {
            // Taken back from the stored sum, so the divisor is the step actually made after
            // rounding. The 1e-8 floor above keeps it nonzero where u[j] is 0.
            const double inc = d->y1[static_cast<std::size_t>(j)] - u[j];
            for (sunindextype e = starts[j]; e < starts[j + 1]; ++e)
                values[e] = (d->f1[static_cast<std::size_t>(rows[e])] - f0[rows[e]]) / inc;
        }
    }
    return 0;
}

// The whole run: set-up with the residual and the start, the sensitivities with their
// consistent start (s = 0, s' = -dF/dp), steps to every output time.
template <class Problem, class Data>
PeerResult run(const Problem& problem, Data& data, int ism, IDAResFn residual, bool klu,
               const std::vector<double>& ids)
{
    PeerResult result;
    const int n = static_cast<int>(problem.y0().size());
    const int np = static_cast<int>(data.p.size());
    SUNContext ctx = nullptr;
    SUNContext_Create(nullptr, &ctx);
    N_Vector y = N_VNew_Serial(n, ctx);
    N_Vector yp = N_VNew_Serial(n, ctx);
    N_Vector id = N_VNew_Serial(n, ctx);
    const std::vector<double> y0 = problem.y0(), yp0 = problem.yp0();
    std::copy(y0.begin(), y0.end(), NV_DATA_S(y));
    std::copy(yp0.begin(), yp0.end(), NV_DATA_S(yp));
    std::copy(ids.begin(), ids.end(), NV_DATA_S(id));
    void* mem = IDACreate(ctx);
    IDAInit(mem, residual, 0.0, y, yp);
    IDASStolerances(mem, problem.rtol, problem.atol);
    IDASetUserData(mem, &data);
    IDASetId(mem, id);
    IDASetMaxNumSteps(mem, 100000);
    SUNMatrix A = klu ? SUNSparseMatrix(n, n, 3 * n, CSC_MAT, ctx) : SUNDenseMatrix(n, n, ctx);
    SUNLinearSolver LS = klu ? SUNLinSol_KLU(y, A, ctx) : SUNLinSol_Dense(y, A, ctx);
    IDASetLinearSolver(mem, LS, A);
    // IDAS has its own difference quotient for a dense matrix but none for a sparse one, so KLU
    // needs this callback.
    if (klu) IDASetJacFn(mem, heatJacobian);

    N_Vector* s = N_VCloneVectorArray(np, y);
    N_Vector* sp = N_VCloneVectorArray(np, y);
    N_Vector plus = N_VNew_Serial(n, ctx), minus = N_VNew_Serial(n, ctx);
    std::vector<double> pbar(data.p);
    for (int k = 0; k < np; ++k) {
        N_VConst(0.0, s[k]);
        const double nominal = data.p[static_cast<std::size_t>(k)];
        // The step is relative, so each parameter must be nonzero: 0.04 gives h = 4e-8.
        const double h = 1e-6 * std::fabs(nominal);
        data.p[static_cast<std::size_t>(k)] = nominal + h;
        residual(0.0, y, yp, plus, &data);
        data.p[static_cast<std::size_t>(k)] = nominal - h;
        residual(0.0, y, yp, minus, &data);
        data.p[static_cast<std::size_t>(k)] = nominal;
        // Differential rows have the form y' - f, so s' is minus the central difference. For
        // Robertson's first parameter this gives -1, 1 and, in the algebraic row, 0.
        for (int i = 0; i < n; ++i)
            NV_DATA_S(sp[k])[i] = ids[static_cast<std::size_t>(i)] > 0.0 ? -(NV_DATA_S(plus)[i] - NV_DATA_S(minus)[i]) / (2.0 * h) : 0.0;
    }
    IDASensInit(mem, np, ism, nullptr, s, sp);
    // IDAS gets the live parameters to shift, and pbar as a separate copy so the scales stay
    // fixed.
    IDASetSensParams(mem, data.p.data(), pbar.data(), nullptr);
    IDASensEEtolerances(mem);
    IDASetSensErrCon(mem, SUNTRUE);

    result.ok = true;
    double t = 0.0;
    for (double tout : problem.times) {
        IDASetStopTime(mem, tout);
        // Reaching the stop time returns a positive code, so only negative values count as
        // failure; last then stays empty.
        if (IDASolve(mem, tout, &t, y, yp, IDA_NORMAL) < 0) {
            result.ok = false;
            break;
        }
    }
    if (result.ok) {
        IDAGetSens(mem, &t, s);
        result.last.assign(NV_DATA_S(y), NV_DATA_S(y) + n);
        for (int k = 0; k < np; ++k) result.last.insert(result.last.end(), NV_DATA_S(s[k]), NV_DATA_S(s[k]) + n);
    }
    long nre = 0, nreLs = 0, nreS = 0;
    IDAGetNumSteps(mem, &result.steps);
    IDAGetNumResEvals(mem, &nre);
    IDAGetNumLinResEvals(mem, &nreLs);
    IDAGetSensNumResEvals(mem, &nreS);
    long nje = 0;
    IDAGetNumJacEvals(mem, &nje);
    // The grouped matrix costs three evaluations that IDAS does not count.
    result.residuals = nre + nreLs + nreS + (klu ? 3 * nje : 0);
    N_VDestroyVectorArray(s, np);
    N_VDestroyVectorArray(sp, np);
    N_VDestroy(plus);
    N_VDestroy(minus);
    IDAFree(&mem);
    SUNLinSolFree(LS);
    SUNMatDestroy(A);
    N_VDestroy(y);
    N_VDestroy(yp);
    N_VDestroy(id);
    // The context goes last because the vectors, matrix and solvers were created on it.
    SUNContext_Free(&ctx);
    return result;
}

}  // namespace

PeerResult idasRobertson(const Robertson& problem, int ism)
{
    RobertsonData data{&problem, problem.parameters};
    // The 0 marks the third equation, the sum constraint, as algebraic.
    return run(problem, data, ism, robertsonResidual, false, {1.0, 1.0, 0.0});
}

PeerResult idasKluHeat(const Heat& problem, int ism)
{
    HeatData data{&problem, {problem.coefficient()}, {}, {}, {}};
    return run(problem, data, ism, heatResidual, true, std::vector<double>(static_cast<std::size_t>(problem.n), 1.0));
}

}  // namespace sensitivitybench
