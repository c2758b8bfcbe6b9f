#pragma once
// Exported header: the contract between the runtime and the solver wrapper module
// ("zelsdl_<toolset>.so", or a copy of its AVX build). The module exports the six entries
// below by these names with C linkage; the runtime never links against it but binds the entries
// at run time (TKI_sdlLoader). Both sides are built by the same compiler, so the objects the
// entries return are C++ interfaces.
//
// The objects belong to the module: the runtime hands each one back through its own release
// operation, never through delete.
//
// Rules of the integrator objects (SDL_idasSolver, SDL_cvodeSolver) a caller must know:
// - An operation taking a pointer to a value ("const int* n", "const double* rtol") keeps the
//   address and reads the value when it needs it: the problem size, start time, linear solver,
//   orders, steps and limits when the solver is set up (at the first solveTo or reinitAt), the
//   tolerances and the maximum step again at every solveTo. The values must outlive the object.
// - The state vectors given to setVectors are read when the solver is set up and written at
//   the end of every successful solveTo (CVODE: the states only). getValuesAt answers the dense
//   output at any time of the last step.
// - Every callback receives the pointer given to setUserData as its last argument (the phase
//   callback as its first). The model function answers false when it could not evaluate: the
//   step is then retried from the last reached time through the retry callback (at most ten
//   times in a row), and fails when the retry callback answers false.
// - The finite-difference Jacobian is the object's own: one unknown (or, with a sparsity
//   pattern, one group of unknowns sharing no equation) is perturbed per evaluation, the
//   perturbation kept inside the bounds of setPerturbations (0: no bound).
// - The phases of setPhaseFunction: phase1 before the evaluations of a (re)initialisation,
//   phase4 before those of a step and again after a Jacobian's, phase2 before a Jacobian's;
//   phase0 and phase3 are not used. A result of 1 after a Jacobian (the model switched
//   equations during it) makes the object evaluate the Jacobian once more.
// - A failure of any operation answers false; lastError() then tells why.
#include <cstdint>

#define SDL_ENTRY extern "C" __attribute__((visibility("default")))

// --- callbacks -------------------------------------------------------------------------------
// F(t, y, y') into residues (IDAS).
typedef bool (*SDL_residualFcn)(double t, double* y, double* yp, double* residues, void* user);
// ydot = f(t, y) (CVODE).
typedef bool (*SDL_rightHandSideFcn)(double t, double* y, double* ydot, void* user);
// After a failed model evaluation: consistent values at t, written into y (and yp, null for
// CVODE), from which the object starts again.
typedef bool (*SDL_retryFcn)(double t, double* y, double* yp, void* user);
// The object enters the phase whose constant the pointer addresses (one of the five addresses
// given to setPhaseFunction); *result receives 1 when the model switched equations since the
// last call, else 0.
typedef void (*SDL_phaseFcn)(void* user, const int* phase, int* result);
// A step was accepted with the step size multiplied by ratio (< 1) after failed error tests;
// weights and estimated local errors of the count unknowns.
typedef void (*SDL_stepReductionFcn)(double t, double ratio, const double* weights,
                                     const double* errors, int count, void* user);
// The groups of the sparse Jacobian: group[k] (0-based) holds the unknown column[k] (1-based)
// as its first member, for k < count. Answers 1 on success.
typedef int (*SDL_equivalenceFcn)(int count, int* group, int* column, void* user);
// The sparsity record of the model (the runtime's readSparsityPattern): n, the entries of the
// full matrix and of its derivative part (0 asks for the model's own count), the entries per
// row and their 1-based columns, likewise for the derivative part (null when not wanted).
// Answers 1, or -1 when the record does not match.
typedef int (*SDL_sparsityReaderFcn)(int* n, int* entries, int* derivativeEntries,
                                     int* rowCounts, int* columns, int* derivativeRowCounts,
                                     int* derivativeColumns, void* context, void* model);
// out = f(t, y) for the sparse Jacobian object.
typedef bool (*SDL_derivativesFcn)(double t, double* y, double* out, void* user);

// The counts of an integrator object since it was created (re-initialisations included).
struct SDL_statistics {
    long steps = 0;
    // Calls of the model function, the Jacobian's included.
    long modelEvaluations = 0;
    long jacobianEvaluations = 0;
    long nonlinearIterations = 0;
    long errorTestFailures = 0;
    long convergenceFailures = 0;
    long retries = 0;
    double lastStep = 0.0;
    int lastOrder = 0;
};

// --- the integrator objects --------------------------------------------------------------------
// Linear solver codes: 0 dense with the object's Jacobian, 4 SPGMR, 5 SPBCGS, 6 SPTFQMR (IDAS;
// matrix-free, no preconditioner), 7 sparse (KLU) with the object's Jacobian over the model's
// sparsity pattern (the full matrix when the model has none).
class SDL_solver {
public:
    virtual bool setUserData(void* user) = 0;
    // IDAS: the unknowns n; CVODE: the states m.
    virtual bool setProblemSize(const int* n) = 0;
    virtual bool setStartTime(const double* t) = 0;
    // Kept; the stop time of every solveTo is its target.
    virtual bool setStopTime(const double* t) = 0;
    // The model's states and derivatives (CVODE: derivatives null).
    virtual bool setVectors(double* y, double* yp) = 0;
    virtual bool setLinearSolver(const int* code) = 0;
    virtual bool setRelTolerance(const double* rtol) = 0;
    // One absolute tolerance for every unknown, or (copied now) one per unknown.
    virtual bool setScalarAbsTolerance(const double* atol) = 0;
    virtual bool setAbsTolerances(const double* atol) = 0;
    virtual bool setMaxOrder(const int* order) = 0;
    // 0: the solver's own choice, for the steps and the limits below alike.
    virtual bool setInitialStep(const double* h) = 0;
    virtual bool setMaxStep(const double* h) = 0;
    virtual bool setMaxErrorTestFails(const int* n) = 0;
    virtual bool setMaxNonlinearIterations(const int* n) = 0;
    virtual bool setMaxConvergenceFails(const int* n) = 0;
    virtual bool setNonlinearConvergenceCoefficient(const double* c) = 0;
    // Per unknown (copied now): 0 none, 1 >= 0, -1 <= 0, 2 > 0, -2 < 0.
    virtual bool setConstraints(const double* codes) = 0;
    // The sparsity record (entries: the model's count of pattern entries, 0 when it has none).
    virtual bool setSparsity(int entries, SDL_sparsityReaderFcn reader, void* context,
                             void* model) = 0;
    virtual bool setRetryFunction(SDL_retryFcn retry) = 0;
    virtual bool setPhaseFunction(SDL_phaseFcn phase, const int* phase0, const int* phase1,
                                  const int* phase2, const int* phase3, const int* phase4) = 0;
    virtual bool setStepReductionFunction(SDL_stepReductionFcn stepReduction) = 0;
    // Sizes from which a parallel factorisation and Jacobian would pay; kept (this build is
    // serial).
    virtual bool setLuThreshold(int size) = 0;
    virtual bool setJacobianThreshold(int size) = 0;
    // Per unknown (copied now): the smallest and largest perturbation, 0 for no bound.
    virtual bool setPerturbations(const double* minimum, const double* maximum) = 0;
    // One internal step towards *target, never past it; *t receives the time reached.
    virtual bool solveTo(const double* target, double* t) = 0;
    // States and derivatives at *t inside the last step (CVODE: yp may be null).
    virtual bool getValuesAt(const double* t, double* y, double* yp) = 0;
    // Starts again at *t from these values (after events).
    virtual bool reinitAt(const double* t, double* y, double* yp) = 0;
    virtual bool getStatistics(SDL_statistics* out) = 0;
    // The text of the last failure; "" when none. Valid until the next call on the object.
    virtual const char* lastError() const = 0;
    // Destroys the object.
    virtual void release() = 0;

protected:
    virtual ~SDL_solver() = default;
};

// IDAS: F(t, y, y') = 0.
class SDL_idasSolver : public SDL_solver {
public:
    virtual bool setModelFunction(SDL_residualFcn residual) = 0;
    // Per unknown (copied now): 1.0 dynamic, 0.0 algebraic; the algebraic unknowns are left out
    // of the error test.
    virtual bool setAlgebraicIds(const double* ids) = 0;
    // When *on at set-up and after every reinitAt: the algebraic unknowns and the derivatives of
    // the dynamic ones made consistent with the dynamic values (ids as setAlgebraicIds).
    virtual bool setConsistentInitialValues(const bool* on, const double* ids) = 0;

protected:
    ~SDL_idasSolver() override = default;
};

// CVODE: y' = f(t, y), by Adams (SDL_CreateCVODEA) or BDF (SDL_CreateCVODEB) formulas.
class SDL_cvodeSolver : public SDL_solver {
public:
    virtual bool setModelFunction(SDL_rightHandSideFcn rightHandSide) = 0;
    virtual bool setMinStep(const double* h) = 0;
    // BDF's stability limit detection (not 0: on).
    virtual bool setStabilityDetection(int on) = 0;
    // Before each evaluation of a sparse Jacobian the object writes the number of the group it
    // perturbs to *counter, and hands the groups to the callback whenever it forms them.
    virtual bool setEquivalenceFunction(SDL_equivalenceFcn equivalence, int* counter) = 0;

protected:
    ~SDL_cvodeSolver() override = default;
};

// The sparse iteration matrix c I - h J of y' = f(t, y), J estimated by grouped finite
// differences over the model's sparsity pattern (the full matrix without one), factored and
// solved by KLU.
class SDL_sparseJacobian {
public:
    // n unknowns; the sparsity record as SDL_solver::setSparsity says; the thresholds as there;
    // f through derivatives (user handed back); perturbation bounds per unknown (copied now,
    // 0 for none, null for no bounds). The arguments marked reserved take 0 (false).
    virtual bool init(int n, int reserved1, int entries, SDL_sparsityReaderFcn reader,
                      void* context, void* model, int jacobianThreshold, int luThreshold,
                      SDL_derivativesFcn derivatives, void* user, const double* minPerturbation,
                      const double* maxPerturbation, int reserved2, int reserved3,
                      bool reserved4) = 0;
    // J at (t, y) with f(t, y) = f, the perturbation of unknown i max(|y_i| 2^-26, 1 /
    // weights[i]) inside its bounds; then c I - h J factored, unless jacobianOnly.
    virtual bool prepare(double t, double* y, const double* f, const double* weights,
                         int reserved, double h, double c, bool jacobianOnly) = 0;
    // x = (c I - h J)^-1 b, in place.
    virtual bool solve(double* b) = 0;
    // The last J in compressed columns: columnStarts (n + 1) and rowIndices (entries, 0-based;
    // not written when null) are written, *values points to the entries (valid until the next
    // prepare), *entries receives their count. False before the first prepare. The handle is
    // not read.
    virtual bool currentMatrix(void* handle, int* columnStarts, int* rowIndices,
                               const double** values, int* entries) = 0;
    virtual const char* lastError() const = 0;
    virtual void release() = 0;

protected:
    virtual ~SDL_sparseJacobian() = default;
};

// A sparse linear system A x = b, A of order n in compressed-column form, solved in four steps
// in this order: setup, setMatrix, solve, complete. Each step answers false on failure, and
// lastError() then tells why. The arrays stay the caller's and must live until complete().
class SDL_lsSparse {
public:
    // n unknowns; nnz entries of A.
    virtual bool setup(int n, int nnz) = 0;
    // A: values[k] at row rowIndex[k] (0-based) of column colIndex[k]; the entries of column j
    // are k = colStart[j] .. colStart[j + 1] - 1, and colStart[n] is the number of entries.
    // rhs holds b; after solve() it holds x.
    virtual bool setMatrix(const double* values, double* rhs, const int* colIndex,
                           const int* colStart, const int* rowIndex) = 0;
    virtual bool solve() = 0;
    // Frees what the steps before kept (factors, work space).
    virtual bool complete() = 0;
    // The text of the last failure; "" when none. Valid until the next call on the object.
    virtual const char* lastError() const = 0;
    // Destroys the object.
    virtual void release() = 0;

protected:
    virtual ~SDL_lsSparse() = default;
};

SDL_ENTRY SDL_idasSolver* SDL_CreateIDAS();
SDL_ENTRY SDL_cvodeSolver* SDL_CreateCVODEA();
SDL_ENTRY SDL_cvodeSolver* SDL_CreateCVODEB();
SDL_ENTRY SDL_sparseJacobian* SDL_CreateSJC();
// The size in bytes of the AVX build stored at the end of this module's file; 0 when there is
// none, negative when the processor lacks AVX.
SDL_ENTRY std::int64_t SDL_getVectorizedSize();
SDL_ENTRY SDL_lsSparse* SDL_CreatelsSparse();
