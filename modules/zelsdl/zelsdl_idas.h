#pragma once
// The wrapper's IDAS object: F(t, y, y') = 0 by IDAS (serial vectors), one internal step per
// solveTo (IDA_ONE_STEP with the stop time at the target), dense output through IDAGetDky,
// re-initialisation through IDAReInit, and the linear solvers of SDL_interface.h, the dense and
// the sparse one with this object's grouped finite-difference Jacobian.
#include <idas/idas.h>
#include <nvector/nvector_serial.h>
#include <sundials/sundials_linearsolver.h>
#include <sundials/sundials_matrix.h>

#include <string>
#include <vector>

#include "zelsdl_pattern.h"
#include "zelsdl_solverBase.h"

class zelsdl_idas final : public zelsdl_solverBase<SDL_idasSolver> {
public:
    zelsdl_idas() = default;

    bool setModelFunction(SDL_residualFcn residual) override;
    bool setAlgebraicIds(const double* ids) override;
    bool setConsistentInitialValues(const bool* on, const double* ids) override;
    bool solveTo(const double* target, double* t) override;
    bool getValuesAt(const double* t, double* y, double* yp) override;
    bool reinitAt(const double* t, double* y, double* yp) override;
    bool getStatistics(SDL_statistics* out) override;

private:
    ~zelsdl_idas() override;

    // Creates the IDAS memory at t0 from y0, yp0 and applies every setting.
    bool setUp(double t0, const double* y0, const double* yp0);
    bool attachLinearSolver();
    void freeMemory();
    // Adds the counts of the current memory to the base (before a re-initialisation).
    void keepCounts();
    // IDAReInit at t from the values in m_y, m_yp.
    bool restartAt(double t);
    void refreshSettings();
    bool failWith(const char* operation, int flag);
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
    static void errorHandler(int code, const char* module, const char* function, char* message,
                             void* self);

    SDL_residualFcn m_residual = nullptr;
    std::vector<double> m_ids;
    const bool* m_consistent = nullptr;
    std::vector<double> m_consistentIds;

    int m_n = 0;
    void* m_memory = nullptr;
    N_Vector m_y = nullptr;
    N_Vector m_yp = nullptr;
    N_Vector m_weights = nullptr;
    SUNMatrix m_matrix = nullptr;
    SUNLinearSolver m_linearSolver = nullptr;
    zelsdl_pattern m_pattern;
    std::vector<double> m_entries;
    // The last point reached (or started from), with its values.
    double m_goodTime = 0.0;
    std::vector<double> m_goodY;
    std::vector<double> m_goodYp;
    bool m_needsConsistentValues = false;
    bool m_modelFailed = false;
    // Work of the Jacobian groups: the perturbed values and their increments.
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
