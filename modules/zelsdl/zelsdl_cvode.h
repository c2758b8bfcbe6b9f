#pragma once
// The wrapper's CVODE objects: y' = f(t, y) by CVODES with Adams or BDF formulas (Newton
// iteration), one internal step per solveTo (CV_ONE_STEP with the stop time at the target),
// dense output through CVodeGetDky, re-initialisation through CVodeReInit, and the linear
// solvers of SDL_interface.h, the dense and the sparse one with this object's grouped
// finite-difference Jacobian.
#include <cvodes/cvodes.h>

#include <vector>

#include "zelsdl_integrator.h"

// CVODES's functions as zelsdl_integrator names them.
struct zelsdl_cvodeApi {
    static constexpr const char* name = "CVODES";
    static char* flagName(int flag) { return CVodeGetReturnFlagName(flag); }
    static int scalarTolerances(void* m, double rtol, double atol) { return CVodeSStolerances(m, rtol, atol); }
    static int vectorTolerances(void* m, double rtol, N_Vector atol) { return CVodeSVtolerances(m, rtol, atol); }
    static int setMaxStep(void* m, double h) { return CVodeSetMaxStep(m, h); }
    static int steps(void* m, long* v) { return CVodeGetNumSteps(m, v); }
    static int nonlinearIterations(void* m, long* v) { return CVodeGetNumNonlinSolvIters(m, v); }
    static int errorTestFailures(void* m, long* v) { return CVodeGetNumErrTestFails(m, v); }
    static int convergenceFailures(void* m, long* v) { return CVodeGetNumNonlinSolvConvFails(m, v); }
    static int lastStep(void* m, double* h) { return CVodeGetLastStep(m, h); }
    static int lastOrder(void* m, int* q) { return CVodeGetLastOrder(m, q); }
    static int currentStep(void* m, double* h) { return CVodeGetCurrentStep(m, h); }
    static int errorWeights(void* m, N_Vector w) { return CVodeGetErrWeights(m, w); }
    static int localErrors(void* m, N_Vector e) { return CVodeGetEstLocalErrors(m, e); }
};

class zelsdl_cvode final : public zelsdl_integrator<SDL_cvodeSolver, zelsdl_cvodeApi> {
public:
    // CV_ADAMS or CV_BDF.
    explicit zelsdl_cvode(int formulas) : m_formulas(formulas) {}

    bool setModelFunction(SDL_rightHandSideFcn rightHandSide) override;
    bool setMinStep(const double* h) override;
    bool setStabilityDetection(int on) override;
    bool setEquivalenceFunction(SDL_equivalenceFcn equivalence, int* counter) override;
    bool solveTo(const double* target, double* t) override;
    bool getValuesAt(const double* t, double* y, double* yp) override;
    bool reinitAt(const double* t, double* y, double* yp) override;

private:
    ~zelsdl_cvode() override;

    bool setUp(double t0, const double* y0);
    void freeMemory();
    bool restartAt(double t);
    bool evaluate(double t, N_Vector y, N_Vector ydot);
    bool jacobianGroup(int group, const std::vector<int>& columns, double t, N_Vector y,
                       N_Vector fy, N_Vector work, double minIncrement, double* values, bool dense);
    bool jacobian(double t, N_Vector y, N_Vector fy, SUNMatrix J, N_Vector work);

    static int rightHandSideFunction(realtype t, N_Vector y, N_Vector ydot, void* self);
    static int jacobianFunction(realtype t, N_Vector y, N_Vector fy, SUNMatrix J, void* self,
                                N_Vector work1, N_Vector work2, N_Vector work3);

    int m_formulas;
    SDL_rightHandSideFcn m_rightHandSide = nullptr;
    const double* m_minStep = nullptr;
    int m_stabilityDetection = -1;
    SDL_equivalenceFcn m_equivalence = nullptr;
    int* m_counter = nullptr;

    N_Vector m_y = nullptr;
};
