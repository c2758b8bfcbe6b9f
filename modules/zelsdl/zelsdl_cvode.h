#pragma once
// The wrapper's CVODE objects: y' = f(t, y) by CVODES with Adams or BDF formulas (Newton
// iteration), one internal step per solveTo (CV_ONE_STEP with the stop time at the target),
// dense output through CVodeGetDky, re-initialisation through CVodeReInit, and the linear
// solvers of SDL_interface.h, the dense and the sparse one with this object's grouped
// finite-difference Jacobian.
#include <cvodes/cvodes.h>
#include <nvector/nvector_serial.h>
#include <sundials/sundials_linearsolver.h>
#include <sundials/sundials_matrix.h>

#include <string>
#include <vector>

#include "zelsdl_pattern.h"
#include "zelsdl_solverBase.h"

class zelsdl_cvode final : public zelsdl_solverBase<SDL_cvodeSolver> {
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
    bool getStatistics(SDL_statistics* out) override;

private:
    ~zelsdl_cvode() override;

    bool setUp(double t0, const double* y0);
    bool attachLinearSolver();
    void freeMemory();
    void keepCounts();
    bool restartAt(double t);
    void refreshSettings();
    bool failWith(const char* operation, int flag);
    bool evaluate(double t, N_Vector y, N_Vector ydot);
    bool jacobianGroup(int group, const std::vector<int>& columns, double t, N_Vector y,
                       N_Vector fy, N_Vector work, double minIncrement, double* values, bool dense);
    bool jacobian(double t, N_Vector y, N_Vector fy, SUNMatrix J, N_Vector work);

    static int rightHandSideFunction(realtype t, N_Vector y, N_Vector ydot, void* self);
    static int jacobianFunction(realtype t, N_Vector y, N_Vector fy, SUNMatrix J, void* self,
                                N_Vector work1, N_Vector work2, N_Vector work3);
    static void errorHandler(int code, const char* module, const char* function, char* message,
                             void* self);

    int m_formulas;
    SDL_rightHandSideFcn m_rightHandSide = nullptr;
    const double* m_minStep = nullptr;
    int m_stabilityDetection = -1;
    SDL_equivalenceFcn m_equivalence = nullptr;
    int* m_counter = nullptr;

    int m_n = 0;
    void* m_memory = nullptr;
    N_Vector m_y = nullptr;
    N_Vector m_weights = nullptr;
    SUNMatrix m_matrix = nullptr;
    SUNLinearSolver m_linearSolver = nullptr;
    zelsdl_pattern m_pattern;
    std::vector<double> m_entries;
    double m_goodTime = 0.0;
    std::vector<double> m_goodY;
    bool m_modelFailed = false;
    std::vector<double> m_saved;
    std::vector<double> m_increments;
    double m_relTolerance = -1.0;
    double m_absTolerance = -1.0;
    double m_maxStep = -1.0;
    long m_modelEvaluations = 0;
    long m_jacobians = 0;
    long m_retries = 0;
    std::string m_solverMessage;
};
