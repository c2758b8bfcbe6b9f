#pragma once
// A reference ODE integration with SUNDIALS CVODES (serial vectors, Newton iteration with the
// dense direct solver and CVODE's own difference-quotient Jacobian), written directly against
// libsundials-cvodes, for comparing solutions and counts with the runtime's methods at equal
// scalar tolerances. Stops exactly at every output time (stop time = output time).
#include <cvodes/cvodes.h>
#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace cvoderunner {

// ydot = f(t, y).
using RightHandSide = std::function<void(double t, const double* y, double* ydot)>;

struct Counts {
    long nst = 0;   // steps
    long nfe = 0;   // right-hand side evaluations (not those of the difference quotients)
    long nfeDQ = 0; // those of the difference quotients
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

// formulas: CV_BDF or CV_ADAMS; BDF's stability limit detection on or off.
inline Result run(int n, const RightHandSide& f, const std::vector<double>& y0,
                  const std::vector<double>& outputTimes, double rtol, double atol,
                  int formulas = CV_BDF, bool stabilityLimitDetection = false)
{
    struct Data {
        const RightHandSide* f;
    } data{&f};
    SUNContext ctx = nullptr;
    if (SUNContext_Create(nullptr, &ctx) != 0) throw std::runtime_error("SUNContext_Create failed");
    N_Vector y = N_VNew_Serial(n, ctx);
    for (int i = 0; i < n; ++i) NV_Ith_S(y, i) = y0[static_cast<std::size_t>(i)];
    void* mem = CVodeCreate(formulas, ctx);
    auto rhs = [](realtype t, N_Vector yy, N_Vector ydot, void* user) -> int {
        (*static_cast<Data*>(user)->f)(t, NV_DATA_S(yy), NV_DATA_S(ydot));
        return 0;
    };
    CVodeInit(mem, rhs, 0.0, y);
    CVodeSStolerances(mem, rtol, atol);
    CVodeSetUserData(mem, &data);
    CVodeSetMaxNumSteps(mem, 1000000);
    if (formulas == CV_BDF) CVodeSetStabLimDet(mem, stabilityLimitDetection ? SUNTRUE : SUNFALSE);
    SUNMatrix A = SUNDenseMatrix(n, n, ctx);
    SUNLinearSolver LS = SUNLinSol_Dense(y, A, ctx);
    CVodeSetLinearSolver(mem, LS, A);

    Result result;
    double t = 0.0;
    for (double tout : outputTimes) {
        CVodeSetStopTime(mem, tout);
        const int flag = CVode(mem, tout, y, &t, CV_NORMAL);
        if (flag < 0) {
            result.ok = false;
            result.flag = flag;
            break;
        }
        result.y.emplace_back(NV_DATA_S(y), NV_DATA_S(y) + n);
    }
    CVodeGetNumSteps(mem, &result.counts.nst);
    CVodeGetNumRhsEvals(mem, &result.counts.nfe);
    CVodeGetNumLinRhsEvals(mem, &result.counts.nfeDQ);
    CVodeGetNumJacEvals(mem, &result.counts.nje);
    CVodeGetNumErrTestFails(mem, &result.counts.netf);
    CVodeGetNumNonlinSolvConvFails(mem, &result.counts.ncfn);

    CVodeFree(&mem);
    SUNLinSolFree(LS);
    SUNMatDestroy(A);
    N_VDestroy(y);
    SUNContext_Free(&ctx);
    return result;
}

}  // namespace cvoderunner
