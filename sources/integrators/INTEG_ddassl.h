#pragma once
// The DASSL integration methods: "DASSL" (IMETHOD 1, dense iteration matrix by differences) and
// "DASSL_SPARSE" (IMETHOD 2, the sparse path over the model's sparsity record). The driver owns
// the DAE routine's arrays (INFO, RWORK, IWORK, RPAR, IPAR), copies the model's tolerances and
// settings into them before every call, calls DDASSL once per integrateTo (one internal step or
// up to the target, which is TSTOP), retries a step that failed with IDID -6, -7 or -12 from a
// start moved forward by the routine's minimum step (at most 10 times in a row), and reports any
// other failure as 201 with the text of its IDID. It serves the callbacks of DASSL.h as the
// current DASSL_host. A run of more than INTEG_workBound::kStepsPerOutput steps toward one output
// time fails as IDID -1 (a large amount of work).
//
// Rules a caller must know:
// - The routines keep state between calls, so one driver drives them at a time: the driver
//   that enters integrateTo becomes the current host (the routines' cached mode and sparse
//   layout are forgotten whenever the current host changes), and a driver being destroyed
//   clears the pointer when it points to it.
// - The model's state and derivative vectors are the routine's Y and YPRIME: the solution is
//   written straight into them. An exception of the model passes on with both vectors and the
//   time as they were at the call, and the next call starts the routine afresh.
// - status is left as the caller set it unless the step fails (it then holds IDID); the method
//   always answers true.
// - The solver's state code follows the routine's phases during the call (1 first evaluation of
//   a step, 2 iteration matrix, 3 corrector, 4 the final evaluation) and is back as it was after.
// - The work arrays are sized for the mode: the dense matrix's NEQ^2 entries in dense mode,
//   what the sparse path lays out (by NNZ and AUX) in sparse mode, and LRW declares what RWORK
//   holds. Arrays that cannot be allocated (more entries than an int counts, a dense matrix
//   larger than the machine's memory, or no memory) are not allocated: every call then reports
//   IDID -33 with the entries they need.
// - With collectSparsityInfo (dense mode), every iteration matrix adds its pattern to the
//   process-wide store; the first DASSL driver destroyed afterwards writes the sparsity files
//   into its model's experiment folder, with its own model's dynamic states.
#include <cstdint>
#include <string>
#include <vector>

#include "daenum/DASSL_host.h"
#include "integrators/INTEG_method.h"
#include "integrators/INTEG_workBound.h"

class ZELINT_API INTEG_ddassl : public INTEG_method, public DASSL_host {
public:
    explicit INTEG_ddassl(PrototypeTag tag) : INTEG_method(tag) {}
    // Solver form; init runs at once, then INFO(11) = 0, INFO(3) = 1, INFO(4) = 1.
    INTEG_ddassl(INTEG_simula* model, int index, INTEG_solver* solver, const std::string& name,
                 bool sparse);
    // Writes the sparsity files when a pattern was collected, clears the current host when it
    // is this driver; the base frees the arrays.
    ~INTEG_ddassl() override;

    bool integrateTo(double* t, double target, int* status, std::string* reason) override;
    // INFO(1) = 0, then the model's INIT_INTEG_STEP and MAX_INTEG_STEP applied.
    void restart(double t) override;
    // DDATRP inside the last step; nothing without unknowns.
    void interpolate(double t, double* states, double* derivatives) override;
    // h > 0: INFO(7) = 1, RWORK(2) = h; else INFO(7) = 0, RWORK(2) = 0.
    void setMaxStep(double h) override;
    // h > 0: INFO(8) = 1, RWORK(3) = h; else INFO(8) = 0 (RWORK(3) stays).
    void setInitialStep(double h) override;
    void reset() override;
    // IPAR(6) = 1: every dense iteration matrix goes to the pattern store.
    void collectSparsityInfo() override;
    // Sizes the arrays for the model's unknowns and sparsity counts (old contents kept as far as
    // both hold, the rest zeroed; none when they cannot be allocated), clears INFO, IDID and the
    // counters and restarts.
    void init() override;
    // 1: a dense driver "DASSL", 2: a sparse one "DASSL_SPARSE"; null otherwise and without a
    // solver or a model.
    INTEG_method* create(int index, INTEG_solver* solver, INTEG_simula* model) override;
    // The time the routine reached, RWORK(4).
    virtual double reachedTime();

    // Two newlines, "DASSL solver message: ", the text of the IDID and two newlines; -2 quotes
    // the tolerances as the routine left them.
    static std::string messageForIdid(int idid, double rtol, double atol);

    // --- DASSL_host -------------------------------------------------------------------------
    void residual(double t, const double* y, const double* yprime, double* delta, int& ires,
                  double* rpar, int* ipar) override;
    bool useSparse() override { return sparse; }
    bool setSolverState(double t, int code) override;
    void reportStepReduction(double t, double r, const int* ipar) override;
    void saveState() override;
    void restoreState() override;
    void collectSparsity(int n, const double* pd) override;
    void reportJacobianNonlinearity(double x, int col, int row, double measure) override;
    int sparseNonzeros() override;
    int sparseAuxSize() override;
    int readSparsePattern(int n, int nnz, int aux, int* rcnt, int* rcol, int* drcnt,
                          int* drcol) override;

    // --- fields, in this order ------------------------------------------------------------------
    bool sparse = false;
    std::int32_t INFO[15] = {};
    std::int32_t IDID = 0;
    std::int32_t rworkCapacity = 0;
    std::int32_t rparCapacity = 0;
    std::int32_t retryCount = 0;
    // NEQ and the sparsity counts the arrays were sized for.
    std::int32_t neq = 0;
    std::int32_t sizedNonzeros = 0;
    std::int32_t sizedAuxSize = 0;
    // The steps toward the current output time (INTEG_workBound.h): past the bound a call fails
    // as the routine's IDID -1 does.
    INTEG_workBound workBound;

private:
    // One DDASSL call on the model's vectors; the counter and state code afterwards.
    void callRoutine(double* t, double tout);
    // The failure report of step 8.
    void reportFailure(double entry, double* t, int* status, std::string* reason);
    // The "DBG1" lines of a run stopped by the work bound: the steps, tout and the worst
    // variable (IPAR(1)) with its value and derivative.
    void reportLongRun(double tout);
    // The model's vectors and time at the entry of integrateTo, for an exception.
    std::vector<double> entryStates;
    std::vector<double> entryDerivatives;
};

// The prototype of the registry.
INTEG_method* makeDdasslPrototype();
