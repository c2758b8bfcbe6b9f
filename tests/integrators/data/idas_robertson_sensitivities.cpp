// Reference program of the sensitivity tests: Robertson's DAE form (y3 algebraic, its residue
// (y1 - 1) + y2 + y3) with its forward sensitivities to k1 = 0.04, k2 = 1e4 and k3 = 3e7 by
// SUNDIALS IDAS alone (the simultaneous or the staggered corrector, the sensitivity residuals
// dF/dy s + dF/dy' s' + dF/dk written out, parameter scales |k|, error control on the
// sensitivities). IDAS's own difference quotients of the sensitivity residuals would not do:
// at rtol 1e-8, atol 1e-12 their rounding keeps its corrector from converging.
// Arguments: simultaneous|staggered rtol atol t1 [t2 ...]. Prints per time one line: t, y1 y2
// y3, then dy/dk1, dy/dk2, dy/dk3 (three components each), with 17 significant digits; exit code
// 1 on any failure.
#include <idas/idas.h>
#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int kStates = 3;
const int kParameters = 3;

int residual(realtype, N_Vector yy, N_Vector yp, N_Vector rr, void* user)
{
    const realtype* p = static_cast<const realtype*>(user);
    const realtype* y = N_VGetArrayPointer(yy);
    const realtype* d = N_VGetArrayPointer(yp);
    realtype* r = N_VGetArrayPointer(rr);
    r[0] = d[0] - (-p[0] * y[0] + p[1] * y[1] * y[2]);
    r[1] = d[1] - (p[0] * y[0] - p[1] * y[1] * y[2] - p[2] * y[1] * y[1]);
    r[2] = (y[0] - 1.0) + y[1] + y[2];
    return 0;
}

// Robertson's F_y s + F_y' s' + F_k for each parameter k: the rates' derivatives along s, and
// their derivatives by k1, k2, k3.
int sensitivityResidual(int parameters, realtype, N_Vector yy, N_Vector, N_Vector, N_Vector* yS, N_Vector* ypS,
                        N_Vector* rS, void* user, N_Vector, N_Vector, N_Vector)
{
    const realtype* p = static_cast<const realtype*>(user);
    const realtype* y = N_VGetArrayPointer(yy);
    const realtype rateByK[2][kParameters] = {{-y[0], y[1] * y[2], 0.0}, {y[0], -y[1] * y[2], -y[1] * y[1]}};
    for (int k = 0; k < parameters; ++k) {
        const realtype* s = N_VGetArrayPointer(yS[k]);
        const realtype* d = N_VGetArrayPointer(ypS[k]);
        realtype* r = N_VGetArrayPointer(rS[k]);
        const realtype along = p[1] * (s[1] * y[2] + y[1] * s[2]);
        r[0] = d[0] - (-p[0] * s[0] + along) - rateByK[0][k];
        r[1] = d[1] - (p[0] * s[0] - along - 2.0 * p[2] * y[1] * s[1]) - rateByK[1][k];
        r[2] = s[0] + s[1] + s[2];
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) return 1;
    const std::string method = argv[1];
    if (method != "simultaneous" && method != "staggered") return 1;
    const realtype rtol = std::atof(argv[2]);
    const realtype atol = std::atof(argv[3]);
    SUNContext context = nullptr;
    if (SUNContext_Create(nullptr, &context) != 0) return 1;
    std::vector<realtype> p = {0.04, 1.0e4, 3.0e7};
    std::vector<realtype> pbar = p;

    N_Vector y = N_VNew_Serial(kStates, context);
    N_Vector yp = N_VNew_Serial(kStates, context);
    N_Vector id = N_VNew_Serial(kStates, context);
    realtype* yv = N_VGetArrayPointer(y);
    realtype* ypv = N_VGetArrayPointer(yp);
    yv[0] = 1.0;
    yv[1] = 0.0;
    yv[2] = 0.0;
    ypv[0] = -0.04;
    ypv[1] = 0.04;
    ypv[2] = 0.0;
    realtype* idv = N_VGetArrayPointer(id);
    idv[0] = idv[1] = 1.0;
    idv[2] = 0.0;

    void* ida = IDACreate(context);
    if (IDAInit(ida, residual, 0.0, y, yp) != 0) return 1;
    if (IDASStolerances(ida, rtol, atol) != 0) return 1;
    if (IDASetUserData(ida, p.data()) != 0) return 1;
    if (IDASetId(ida, id) != 0) return 1;
    if (IDASetMaxNumSteps(ida, 100000) != 0) return 1;
    SUNMatrix a = SUNDenseMatrix(kStates, kStates, context);
    SUNLinearSolver ls = SUNLinSol_Dense(y, a, context);
    if (IDASetLinearSolver(ida, ls, a) != 0) return 1;

    // s(0) = 0; s'(0) from the residual's parameter derivative at the start: dF/dk1 is y1 in
    // the first row and -y1 in the second, dF/dk2 and dF/dk3 vanish with y2 = y3 = 0.
    N_Vector* s = N_VCloneVectorArray(kParameters, y);
    N_Vector* sp = N_VCloneVectorArray(kParameters, y);
    for (int k = 0; k < kParameters; ++k) {
        N_VConst(0.0, s[k]);
        N_VConst(0.0, sp[k]);
    }
    N_VGetArrayPointer(sp[0])[0] = -1.0;
    N_VGetArrayPointer(sp[0])[1] = 1.0;
    const int ism = method == "simultaneous" ? IDA_SIMULTANEOUS : IDA_STAGGERED;
    if (IDASensInit(ida, kParameters, ism, sensitivityResidual, s, sp) != 0) return 1;
    if (IDASetSensParams(ida, p.data(), pbar.data(), nullptr) != 0) return 1;
    if (IDASensEEtolerances(ida) != 0) return 1;
    if (IDASetSensErrCon(ida, SUNTRUE) != 0) return 1;

    realtype t = 0.0;
    for (int arg = 4; arg < argc; ++arg) {
        const realtype tout = std::atof(argv[arg]);
        // Stopping at each output time, as the integration drive's calls do.
        if (IDASetStopTime(ida, tout) != 0) return 1;
        if (IDASolve(ida, tout, &t, y, yp, IDA_NORMAL) < 0) return 1;
        if (IDAGetSens(ida, &t, s) != 0) return 1;
        std::printf("%.17g", static_cast<double>(tout));
        for (int i = 0; i < kStates; ++i) std::printf(" %.17g", static_cast<double>(yv[i]));
        for (int k = 0; k < kParameters; ++k)
            for (int i = 0; i < kStates; ++i)
                std::printf(" %.17g", static_cast<double>(N_VGetArrayPointer(s[k])[i]));
        std::printf("\n");
    }
    N_VDestroyVectorArray(s, kParameters);
    N_VDestroyVectorArray(sp, kParameters);
    IDAFree(&ida);
    SUNLinSolFree(ls);
    SUNMatDestroy(a);
    N_VDestroy(y);
    N_VDestroy(yp);
    N_VDestroy(id);
    SUNContext_Free(&context);
    return 0;
}
