#pragma once
// One integration of the DASPK module over SUNDIALS IDAS: the base problem F(t, y, y', p) = 0 of
// N unknowns and, with NP parameters, its forward sensitivities s_k = dy/dp_k (IDAS's
// simultaneous or staggered corrector, the sensitivities in the error test with tolerances
// IDAS estimates from the states' and the parameters' scales |p_k|), the iteration matrix dense
// by IDAS's own differences or sparse over the caller's pattern by grouped differences and KLU.
// zelwdaspk.cpp reads the caller's DASPK arrays into a set-up and hands each call's routines and
// arrays over again, since the caller may pass others at every call.
//
// Rules a caller must know:
// - Problems live in a process-wide table under a handle that the module keeps in RWORK(10)
//   (find answers the problem of that handle only for the same RWORK); a problem started at an
//   RWORK replaces the one that was there, and at most kLiveProblems are kept, the least
//   recently used going first. One thread.
// - An exception of the caller's routines leaves IDAS as a failure; advance and start rethrow it
//   once IDAS has returned.
#include <idas/idas.h>
#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "zelsdl_pattern.h"

// RES(T, Y, YPRIME, CJ, DELTA, IRES, RPAR, IPAR, SENPAR) and QRES(T, Y, YPRIME, Q, IRES, RPAR,
// IPAR, SENPAR), every argument by address.
using zelwdaspk_residual = int (*)(double*, double*, double*, double*, double*, int*, double*, int*,
                                   double*);
using zelwdaspk_quantity = int (*)(double*, double*, double*, double*, int*, double*, int*, double*);

// The caller's routines and arrays of one call.
struct zelwdaspk_call {
    zelwdaspk_residual res = nullptr;
    double* rpar = nullptr;
    int* ipar = nullptr;
    // The parameters' nominal values (NP of them).
    double* senpar = nullptr;
};

// What a new problem is made of.
struct zelwdaspk_setup {
    int n = 0;
    int np = 0;
    // The first npres parameters enter the residual; the sensitivities of the others (initial
    // values) follow from their start values alone.
    int npres = 0;
    // 0 simultaneous corrector, else staggered.
    int method = 0;
    double rtol = 0.0;
    // One value, or n with vectorTolerances.
    const double* atol = nullptr;
    bool vectorTolerances = false;
    // 0: IDAS's own choice.
    int maxOrder = 0;
    double initialStep = 0.0;
    // 1 differential, -1 algebraic, per unknown; null when the caller gave none.
    const int* ids = nullptr;
    // Consistent values computed at the start (with ids).
    bool computeInitial = false;
    // The sparse iteration matrix over this pattern (the model's sparsity record: entries per
    // row, then the 1-based columns row after row); entries 0 takes the full matrix.
    bool sparse = false;
    int entries = 0;
    const int* rowCounts = nullptr;
    const int* columns = nullptr;
};

// The integrator's counts, as DASSL's IWORK(11..15) and the matrix count of IPAR(2).
struct zelwdaspk_counts {
    long steps = 0;
    long residuals = 0;
    long matrices = 0;
    long errorTestFailures = 0;
    long convergenceFailures = 0;
};

class zelwdaspk_problem {
public:
    static constexpr int kLiveProblems = 16;
    // The cube root of the unit roundoff: the relative increment of central differences, at
    // which their truncation and rounding errors meet near 4e-11 of the quantity's size.
    static constexpr double kCentralIncrement = 6.0554544523933395e-06;

    // A new problem for this RWORK (its handle written to RWORK(10)), or the IDAS flag of the
    // set-up that failed in *flag (null problem). RWORK(8) receives the bytes of the iteration
    // matrix that could not be allocated (IDA_MEM_FAIL), else 0.
    static zelwdaspk_problem* create(double* rwork, const zelwdaspk_setup& setup, int* flag);
    // The problem of RWORK's handle; null when there is none for this RWORK.
    static zelwdaspk_problem* find(const double* rwork);

    zelwdaspk_problem(const zelwdaspk_problem&) = delete;
    zelwdaspk_problem& operator=(const zelwdaspk_problem&) = delete;
    ~zelwdaspk_problem();

    int n() const { return m_setup.n; }
    int np() const { return m_setup.np; }
    int npres() const { return m_setup.npres; }

    // IDAS initialised at t from y and yp (NEQ = n (np + 1) values each: the states, then a block
    // of n per parameter), the consistent values computed when the set-up asks for them (written
    // back into y and yp), `tout` giving the direction. The IDAS flag.
    int start(const zelwdaspk_call& call, double t, double* y, double* yp, double tout);
    // Tolerances, the stop time (null: none), the largest step (0: none) and the smallest one.
    int configure(double rtol, const double* atol, const double* stopTime, double maxStep, double minStep);
    // One internal step (oneStep) or steps until tout; the IDAS flag, the time the solver
    // reached in *reached. The caller's routines are the call's.
    int step(const zelwdaspk_call& call, double tout, bool oneStep, double* reached);
    // y and yp (with their sensitivity blocks) at t inside the last step (t is held to it).
    void valuesAt(double t, double* y, double* yp);
    // The time reached, the step taken last and the one planned next, the orders.
    double reachedTime() const;
    double lastStep() const;
    double nextStep() const;
    int lastOrder() const;
    int nextOrder() const;
    zelwdaspk_counts counts() const;
    // The unknown (0-based) of the largest weighted local error of the last step.
    int worstUnknown() const;
    // The error weights 1/(rtol |y_i| + atol_i) of the states.
    const double* errorWeights();
    // The steps taken since the output time last changed or was reached.
    long stepsTowardOutput = 0;
    double outputTime = 0.0;

    // The residual of the call at (t, y, yp) with the parameters `parameters` into r: 0, 1 for
    // a point the caller refuses (IRES -1), -1 to stop (IRES -2, or an exception kept for the
    // caller).
    int evaluate(double t, double* y, double* yp, double* r, double* parameters);
    void rethrowPending();

private:
    explicit zelwdaspk_problem(const zelwdaspk_setup& setup);
    void release();
    // False when the matrix or the linear solver cannot be had (the bytes of the dense matrix
    // that could not be allocated in *failedBytes, else 0).
    bool makeLinearSolver(double* failedBytes);

    // The states, their derivatives and the sensitivity blocks as IDAS holds them into the
    // caller's NEQ entries of y and yp.
    void copyOut(double* y, double* yp) const;
    // IDAS's consistent sensitivities and their derivatives at the start (into the blocks of y
    // and yp), IDAS started again from the states as given; the blocks as given when IDAS cannot
    // compute them.
    int consistentSensitivities(double t, double* y, double* yp, double tout);

    static int residualFunction(realtype t, N_Vector y, N_Vector yp, N_Vector r, void* self);
    static int sensitivityResidualFunction(int np, realtype t, N_Vector y, N_Vector yp, N_Vector r,
                                           N_Vector* yS, N_Vector* ypS, N_Vector* rS, void* self,
                                           N_Vector, N_Vector, N_Vector);
    static int sparseJacobianFunction(realtype t, realtype cj, N_Vector y, N_Vector yp, N_Vector r,
                                      SUNMatrix J, void* self, N_Vector tmp1, N_Vector tmp2,
                                      N_Vector tmp3);
    // zelwdaspk_differences.cpp: the sensitivity residuals dF/dy s_k + dF/dy' s'_k + dF/dp_k
    // from dF/dy, dF/dy' and dF/dp at (t, y, y') (derivativesAt), and the sparse iteration
    // matrix by grouped differences.
    int sensitivityResiduals(double t, N_Vector y, N_Vector yp, N_Vector* yS, N_Vector* ypS,
                             N_Vector* rS);
    // dF/dy and dF/dy' over the pattern's column groups, each column by central differences
    // with an increment of its own unknown's size, and dF/dp_k by central differences of the
    // parameter; kept for the next call at the same point (the staggered corrector asks again
    // and again at one point).
    int derivativesAt(double t, const double* y, const double* yp);
    int sparseMatrix(double t, double cj, N_Vector y, N_Vector yp, N_Vector r, SUNMatrix J,
                     N_Vector work);

    zelwdaspk_setup m_setup;
    std::vector<double> m_atol;
    std::vector<int> m_ids;
    zelwdaspk_call m_call;
    double m_handle = 0.0;
    const double* m_rwork = nullptr;
    SUNContext m_context = nullptr;
    void* m_memory = nullptr;
    N_Vector m_y = nullptr;
    N_Vector m_yp = nullptr;
    N_Vector m_weights = nullptr;
    N_Vector m_work = nullptr;
    N_Vector* m_yS = nullptr;
    N_Vector* m_ypS = nullptr;
    SUNMatrix m_matrix = nullptr;
    SUNLinearSolver m_linearSolver = nullptr;
    zelsdl_pattern m_pattern;
    std::vector<double> m_scales;
    std::vector<double> m_parameters;
    std::vector<double> m_saved;
    std::vector<double> m_increments;
    // The columns of dF/dy and dF/dy' (the iteration matrix's pattern, or the full matrix in the
    // dense form) with their values, dF/dp_k (n per parameter in the residual), the point they
    // belong to, and the work of their differences.
    zelsdl_pattern m_columns;
    std::vector<double> m_dFdy, m_dFdyp, m_dFdp;
    bool m_haveDerivatives = false;
    double m_derivativesTime = 0.0;
    std::vector<double> m_derivativesY, m_derivativesYp;
    std::vector<double> m_movedY, m_movedYp, m_plus, m_minus;
    double m_rtol = 0.0;
    long m_residuals = 0;
    std::exception_ptr m_pending;
};
