#pragma once
// The wrapper's IDAS object: F(t, y, y') = 0 by IDAS (serial vectors), one internal step per
// solveTo (IDA_ONE_STEP with the stop time at the target), dense output through IDAGetDky,
// re-initialisation through IDAReInit, and the linear solvers of SDL_interface.h, the dense and
// the sparse one with this object's grouped finite-difference Jacobian.
#include <idas/idas.h>

#include <vector>

#include "zelsdl_integrator.h"

// IDAS's functions as zelsdl_integrator names them.
struct zelsdl_idasApi {
    static constexpr const char* name = "IDAS";
    static char* flagName(int flag) { return IDAGetReturnFlagName(flag); }
    static int scalarTolerances(void* m, double rtol, double atol) { return IDASStolerances(m, rtol, atol); }
    static int vectorTolerances(void* m, double rtol, N_Vector atol) { return IDASVtolerances(m, rtol, atol); }
    static int setMaxStep(void* m, double h) { return IDASetMaxStep(m, h); }
    static int steps(void* m, long* v) { return IDAGetNumSteps(m, v); }
    static int nonlinearIterations(void* m, long* v) { return IDAGetNumNonlinSolvIters(m, v); }
    static int errorTestFailures(void* m, long* v) { return IDAGetNumErrTestFails(m, v); }
    static int convergenceFailures(void* m, long* v) { return IDAGetNumNonlinSolvConvFails(m, v); }
    static int lastStep(void* m, double* h) { return IDAGetLastStep(m, h); }
    static int lastOrder(void* m, int* q) { return IDAGetLastOrder(m, q); }
    static int currentStep(void* m, double* h) { return IDAGetCurrentStep(m, h); }
    static int errorWeights(void* m, N_Vector w) { return IDAGetErrWeights(m, w); }
    static int localErrors(void* m, N_Vector e) { return IDAGetEstLocalErrors(m, e); }
};

class zelsdl_idas final : public zelsdl_integrator<SDL_idasSolver, zelsdl_idasApi> {
public:
    zelsdl_idas() = default;

    bool setModelFunction(SDL_residualFcn residual) override;
    bool setAlgebraicIds(const double* ids) override;
    bool setConsistentInitialValues(const bool* on, const double* ids) override;
    bool solveTo(const double* target, double* t) override;
    bool getValuesAt(const double* t, double* y, double* yp) override;
    bool reinitAt(const double* t, double* y, double* yp) override;

private:
    ~zelsdl_idas() override;

    // Creates the IDAS memory at t0 from y0, yp0 and applies every setting.
    bool setUp(double t0, const double* y0, const double* yp0);
    void freeMemory();
    // IDAReInit at t from the values in m_y, m_yp.
    bool restartAt(double t);
    // The point reached (or started from) becomes the good one.
    void keepGoodPoint(double t);
    // The model function on IDAS's vectors; false (and m_modelFailed) when it failed.
    bool evaluate(double t, N_Vector y, N_Vector yp, N_Vector r);
    // The columns of one group of the Jacobian into values (dense: column-major n x n; sparse:
    // the pattern's entries).
    bool jacobianGroup(const std::vector<int>& columns, double t, double cj, N_Vector y,
                       N_Vector yp, N_Vector r, N_Vector work, double* values, bool dense);
    bool jacobian(double t, double cj, N_Vector y, N_Vector yp, N_Vector r, SUNMatrix J,
                  N_Vector work);

    static int residualFunction(realtype t, N_Vector y, N_Vector yp, N_Vector r, void* self);
    static int jacobianFunction(realtype t, realtype cj, N_Vector y, N_Vector yp, N_Vector r,
                                SUNMatrix J, void* self, N_Vector work1, N_Vector work2,
                                N_Vector work3);

    SDL_residualFcn m_residual = nullptr;
    std::vector<double> m_ids;
    const bool* m_consistent = nullptr;
    std::vector<double> m_consistentIds;

    N_Vector m_y = nullptr;
    N_Vector m_yp = nullptr;
    std::vector<double> m_goodYp;
    bool m_needsConsistentValues = false;
};
