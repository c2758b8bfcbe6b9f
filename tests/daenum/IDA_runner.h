#pragma once
// A reference DAE integration with SUNDIALS IDA (serial vectors, dense or band direct solver
// with IDA's own difference-quotient Jacobian), written directly against libsundials-ida, for
// comparing solutions and counts with DDASSL at equal scalar tolerances. Stops exactly at every
// output time (stop time = output time), as the runtime's DASSL method does.
#include <ida/ida.h>
#include <ida/ida_ls.h>
#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>
#include <sunlinsol/sunlinsol_band.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_band.h>
#include <sunmatrix/sunmatrix_dense.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace idarunner {

using Residual = std::function<void(double t, const double* y, const double* yp, double* f)>;

struct Counts {
    long nst = 0;   // steps
    long nre = 0;   // residual evaluations (not those of the difference-quotient Jacobian)
    long nreDQ = 0; // those of the difference-quotient Jacobian
    long nje = 0;   // Jacobian evaluations
    long netf = 0;  // error-test failures
    long ncfn = 0;  // nonlinear convergence failures
};

struct Result {
    bool ok = true;
    int flag = 0;
    std::vector<std::vector<double>> y;  // the solution at every output time
    Counts counts;
};

// bandwidths < 0: dense.
inline Result run(int neq, const Residual& residual, const std::vector<double>& y0,
                  const std::vector<double>& yp0, const std::vector<double>& outputTimes,
                  double rtol, double atol, int ml = -1, int mu = -1, long maxSteps = 100000)
{
    struct Data {
        const Residual* residual;
    } data{&residual};
    SUNContext ctx = nullptr;
    if (SUNContext_Create(nullptr, &ctx) != 0) {
        throw std::runtime_error("SUNContext_Create failed");
    }
    N_Vector yy = N_VNew_Serial(neq, ctx);
    N_Vector yyp = N_VNew_Serial(neq, ctx);
    for (int i = 0; i < neq; ++i) {
        NV_Ith_S(yy, i) = y0[static_cast<std::size_t>(i)];
        NV_Ith_S(yyp, i) = yp0[static_cast<std::size_t>(i)];
    }
    void* mem = IDACreate(ctx);
    auto res = [](realtype t, N_Vector y, N_Vector yp, N_Vector r, void* user) -> int {
        (*static_cast<Data*>(user)->residual)(t, NV_DATA_S(y), NV_DATA_S(yp), NV_DATA_S(r));
        return 0;
    };
    IDAInit(mem, res, 0.0, yy, yyp);
    IDASStolerances(mem, rtol, atol);
    IDASetUserData(mem, &data);
    IDASetMaxNumSteps(mem, maxSteps);
    SUNMatrix A = ml >= 0 ? SUNBandMatrix(neq, mu, ml, ctx) : SUNDenseMatrix(neq, neq, ctx);
    SUNLinearSolver LS = ml >= 0 ? SUNLinSol_Band(yy, A, ctx) : SUNLinSol_Dense(yy, A, ctx);
    IDASetLinearSolver(mem, LS, A);

    Result result;
    double t = 0.0;
    for (double tout : outputTimes) {
        IDASetStopTime(mem, tout);
        const int flag = IDASolve(mem, tout, &t, yy, yyp, IDA_NORMAL);
        if (flag < 0) {
            result.ok = false;
            result.flag = flag;
            break;
        }
        result.y.emplace_back(NV_DATA_S(yy), NV_DATA_S(yy) + neq);
    }
    IDAGetNumSteps(mem, &result.counts.nst);
    IDAGetNumResEvals(mem, &result.counts.nre);
    IDAGetNumLinResEvals(mem, &result.counts.nreDQ);
    IDAGetNumJacEvals(mem, &result.counts.nje);
    IDAGetNumErrTestFails(mem, &result.counts.netf);
    IDAGetNumNonlinSolvConvFails(mem, &result.counts.ncfn);

    IDAFree(&mem);
    SUNLinSolFree(LS);
    SUNMatDestroy(A);
    N_VDestroy(yy);
    N_VDestroy(yyp);
    SUNContext_Free(&ctx);
    return result;
}

}  // namespace idarunner
