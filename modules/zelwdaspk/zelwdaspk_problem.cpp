/*
 * Keeps IDAS problems alive between the calls of a caller who holds nothing but an RWORK array.
 * create builds the vectors, matrix and linear solver and stamps a handle into RWORK, by which
 * find gets the problem back later. start must follow create, because it makes the IDAS memory
 * that configure, step, valuesAt and the counters work on. IDAS calls back through the static
 * functions, and residuals for it and for the differences all pass through evaluate. An exception
 * thrown there waits in m_pending until rethrowPending is called outside IDAS.
 */
#include "zelwdaspk_problem.h"

#include <idas/idas_ls.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunlinsol/sunlinsol_klu.h>
#include <sunmatrix/sunmatrix_dense.h>
#include <sunmatrix/sunmatrix_sparse.h>

#include <algorithm>
#include <cmath>

namespace {

// The module's fixed RWORK entry of a problem's handle, RWORK(10).
const int kHandleEntry = 9;
// RWORK(8): the bytes of an iteration matrix that could not be allocated.
const int kFailedMatrixEntry = 7;
// DASSL's step limit of one call that integrates to TOUT.
const long kStepsToOutput = 500;
// Error-test failures of one step: enough for any step to shrink to the smallest one.
const int kErrorTestFailures = 100;

double* data(N_Vector v) { return N_VGetArrayPointer(v); }

// The table of live problems, the most recently used first.
std::vector<std::unique_ptr<zelwdaspk_problem>>& problems()
{
    static std::vector<std::unique_ptr<zelwdaspk_problem>> table;
    return table;
}

// The last handle given out, a double because it is stored in RWORK as such. The first one given
// is 1, so an RWORK whose entry is 0 matches no problem.
double& lastHandle()
{
    static double handle = 0.0;
    return handle;
}

// IDAS's messages reach nobody: the caller sees the return code (and writes its own text).
void silence(int, const char*, const char*, char*, void*) {}

// The pattern reader of zelsdl_pattern over the set-up's arrays.
int readSetUpPattern(int* n, int* entries, int*, int* rowCounts, int* columns, int*, int*,
                     void* context, void*)
{
    const auto* setup = static_cast<const zelwdaspk_setup*>(context);
    // The copies below run by the set-up's sizes, so buffers of other sizes are refused before
    // anything is written.
    if (*n != setup->n || *entries != setup->entries) return -1;
    std::copy(setup->rowCounts, setup->rowCounts + setup->n, rowCounts);
    std::copy(setup->columns, setup->columns + setup->entries, columns);
    return 1;
}

}  // namespace

// Makes the problem of this RWORK and puts it at the front of the table, which owns it; the
// pointer returned is only borrowed. On failure the answer is null with the reason in flag, and
// the RWORK's former problem is gone all the same.
zelwdaspk_problem* zelwdaspk_problem::create(double* rwork, const zelwdaspk_setup& setup, int* flag)
{
    std::vector<std::unique_ptr<zelwdaspk_problem>>& table = problems();
    // The caller's RWORK belongs to the new problem from now on.
    table.erase(std::remove_if(table.begin(), table.end(),
                               [rwork](const std::unique_ptr<zelwdaspk_problem>& p) { return p->m_rwork == rwork; }),
                table.end());
    std::unique_ptr<zelwdaspk_problem> problem(new zelwdaspk_problem(setup));
    *flag = IDA_SUCCESS;
    rwork[kFailedMatrixEntry] = 0.0;
    // Only a dense matrix that could not be allocated leaves a byte count, and so gives
    // IDA_MEM_FAIL; other failures of the set-up give IDA_LINIT_FAIL.
    if (!problem->makeLinearSolver(&rwork[kFailedMatrixEntry])) {
        *flag = rwork[kFailedMatrixEntry] > 0.0 ? IDA_MEM_FAIL : IDA_LINIT_FAIL;
        return nullptr;
    }
    // A full table drops its last entry, the one unused for longest. The handle in that problem's
    // RWORK then finds nothing, and its caller has to start again.
    if (table.size() >= static_cast<std::size_t>(kLiveProblems)) table.pop_back();
    problem->m_rwork = rwork;
    problem->m_handle = ++lastHandle();
    rwork[kHandleEntry] = problem->m_handle;
    table.insert(table.begin(), std::move(problem));
    return table.front().get();
}

// Address and handle must both agree: the address alone could be memory used anew for another
// problem, the handle alone a copy of the RWORK.
zelwdaspk_problem* zelwdaspk_problem::find(const double* rwork)
{
    std::vector<std::unique_ptr<zelwdaspk_problem>>& table = problems();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i]->m_rwork != rwork || table[i]->m_handle != rwork[kHandleEntry]) continue;
        // Moves entry i to the front and keeps the order of the others: A B C with i = 2 becomes C
        // A B.
        std::rotate(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(i),
                    table.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return table.front().get();
    }
    return nullptr;
}

zelwdaspk_problem::zelwdaspk_problem(const zelwdaspk_setup& setup) : m_setup(setup)
{
    const int n = setup.n;
    // The length fixed here, 1 or n, is also the number of tolerances configure reads from its
    // caller at later calls.
    m_atol.assign(setup.atol, setup.atol + (setup.vectorTolerances ? n : 1));
    if (setup.ids != nullptr) m_ids.assign(setup.ids, setup.ids + n);
    // The copies in m_atol and m_ids serve from here on, so the caller's arrays need not outlive
    // the call. The pattern's pointers stay until makeLinearSolver has read them.
    m_setup.atol = nullptr;
    m_setup.ids = nullptr;
    SUNContext_Create(nullptr, &m_context);
    m_y = N_VNew_Serial(n, m_context);
    m_yp = N_VNew_Serial(n, m_context);
    m_weights = N_VNew_Serial(n, m_context);
    m_work = N_VNew_Serial(n, m_context);
    if (setup.np > 0) {
        m_yS = N_VCloneVectorArray(setup.np, m_y);
        m_ypS = N_VCloneVectorArray(setup.np, m_y);
    }
    m_parameters.assign(static_cast<std::size_t>(std::max(setup.np, 1)), 0.0);
}

zelwdaspk_problem::~zelwdaspk_problem()
{
    release();
}

// IDAS's memory goes first, as it refers to the solver and the matrix, and the context last, as
// the other objects were created in it.
void zelwdaspk_problem::release()
{
    if (m_memory != nullptr) IDAFree(&m_memory);
    if (m_linearSolver != nullptr) SUNLinSolFree(m_linearSolver);
    if (m_matrix != nullptr) SUNMatDestroy(m_matrix);
    m_linearSolver = nullptr;
    m_matrix = nullptr;
    if (m_yS != nullptr) N_VDestroyVectorArray(m_yS, m_setup.np);
    if (m_ypS != nullptr) N_VDestroyVectorArray(m_ypS, m_setup.np);
    m_yS = m_ypS = nullptr;
    for (N_Vector* v : {&m_y, &m_yp, &m_weights, &m_work}) {
        if (*v != nullptr) N_VDestroy(*v);
        *v = nullptr;
    }
    if (m_context != nullptr) SUNContext_Free(&m_context);
}

bool zelwdaspk_problem::makeLinearSolver(double* failedBytes)
{
    const int n = m_setup.n;
    *failedBytes = 0.0;
    if (!m_setup.sparse) {
        // IDAS's dense solver reads a matrix that could not be allocated as a valid one.
        m_matrix = SUNDenseMatrix(n, n, m_context);
        // The size is reported in bytes through RWORK: 1000 unknowns make 1000 * 1000 * 8 =
        // 8000000. It is computed in double, where n * n cannot overflow an int.
        if (m_matrix == nullptr) {
            *failedBytes = static_cast<double>(n) * static_cast<double>(n) * sizeof(double);
            return false;
        }
        m_linearSolver = SUNLinSol_Dense(m_y, m_matrix, m_context);
    } else {
        std::string note;
        m_pattern = buildPattern(n, m_setup.entries, readSetUpPattern, &m_setup, nullptr, note);
        // Compressed by columns, because sparseMatrix writes column starts and row indices into
        // it.
        m_matrix = SUNSparseMatrix(n, n, m_pattern.entries(), CSC_MAT, m_context);
        if (m_matrix == nullptr) return false;
        m_linearSolver = SUNLinSol_KLU(m_y, m_matrix, m_context);
    }
    if (m_linearSolver == nullptr) return false;
    // The sensitivities' derivative matrices have the iteration matrix's pattern.
    if (m_setup.np > 0) m_columns = m_setup.sparse ? m_pattern : fullPattern(n);
    // The caller's pattern arrays are not kept.
    m_setup.rowCounts = m_setup.columns = nullptr;
    return true;
}

// y and yp hold np + 1 blocks of n, the states first. Answers IDA_SUCCESS or IDAS's flag;
// consistent values, where computed, are written back into y and yp.
int zelwdaspk_problem::start(const zelwdaspk_call& call, double t, double* y, double* yp, double tout)
{
    const int n = m_setup.n;
    const int np = m_setup.np;
    m_call = call;
    std::copy(y, y + n, data(m_y));
    std::copy(yp, yp + n, data(m_yp));
    for (int k = 0; k < np; ++k) {
        // With n = 3, the block of k = 0 is y[3] to y[5] and that of k = 1 is y[6] to y[8].
        std::copy(y + (k + 1) * n, y + (k + 2) * n, data(m_yS[k]));
        std::copy(yp + (k + 1) * n, yp + (k + 2) * n, data(m_ypS[k]));
    }
    m_memory = IDACreate(m_context);
    if (m_memory == nullptr) return IDA_MEM_FAIL;
    IDASetErrHandlerFn(m_memory, silence, nullptr);
    int flag = IDAInit(m_memory, residualFunction, t, m_y, m_yp);
    if (flag != IDA_SUCCESS) return flag;
    IDASetUserData(m_memory, this);
    // No legal relative tolerance is negative, so the configure call below sees a change and hands
    // IDAS its first tolerances.
    m_rtol = -1.0;
    IDASetMaxNumSteps(m_memory, kStepsToOutput);
    // DASSL goes on shrinking a step that fails its error test until the smallest step; IDAS
    // would give up after 10 failures, before a start from stale derivatives gets through.
    IDASetMaxErrTestFails(m_memory, kErrorTestFailures);
    if (m_setup.maxOrder > 0) IDASetMaxOrd(m_memory, m_setup.maxOrder);
    if (m_setup.initialStep != 0.0) IDASetInitStep(m_memory, m_setup.initialStep);
    if (!m_ids.empty()) {
        // IDAS expects 1 for a differential unknown and 0 for an algebraic one; a positive id
        // counts as differential.
        for (int i = 0; i < n; ++i) data(m_work)[i] = m_ids[static_cast<std::size_t>(i)] > 0 ? 1.0 : 0.0;
        // The algebraic unknowns stay in the error test: leaving them out costs Robertson's states
        // and sensitivities two to three digits at the tolerance asked.
        IDASetId(m_memory, m_work);
    }
    flag = IDASetLinearSolver(m_memory, m_linearSolver, m_matrix);
    if (flag != IDALS_SUCCESS) return IDA_LINIT_FAIL;
    // IDAS has difference quotients of its own for dense and banded matrices only, so a sparse one
    // needs this function.
    if (m_setup.sparse) IDASetJacFn(m_memory, sparseJacobianFunction);
    if (np > 0) {
        flag = IDASensInit(m_memory, np, m_setup.method == 0 ? IDA_SIMULTANEOUS : IDA_STAGGERED,
                           sensitivityResidualFunction, m_yS, m_ypS);
        if (flag != IDA_SUCCESS) return flag;
        // The parameters' scales: their nominal values (1 for a parameter at 0).
        m_scales.resize(static_cast<std::size_t>(np));
        for (int k = 0; k < np; ++k) m_scales[static_cast<std::size_t>(k)] = call.senpar[k] != 0.0 ? std::fabs(call.senpar[k]) : 1.0;
        IDASetSensParams(m_memory, nullptr, m_scales.data(), nullptr);
        // IDAS derives the sensitivities' tolerances from those of the states and the scales: an
        // atol of 1e-8 with a scale of 0.04 becomes 1e-8 / 0.04 = 2.5e-7.
        IDASensEEtolerances(m_memory);
        IDASetSensErrCon(m_memory, SUNTRUE);
    }
    // The tolerances must be in place before IDACalcIC. The step bounds are left open here; the
    // caller's own come with the next configure.
    flag = configure(std::max(m_setup.rtol, 0.0), m_atol.data(), nullptr, 0.0, 0.0);
    if (flag != IDA_SUCCESS) return flag;
    // Consistent values: all of them when the caller asks; else, with sensitivities, those of
    // the sensitivities' derivatives (which the caller cannot know), the states as given.
    if (m_setup.computeInitial && !m_ids.empty()) {
        // Keeps the differential states and solves for the algebraic ones and the differential
        // derivatives; tout only tells IDAS the direction and scale of time.
        flag = IDACalcIC(m_memory, IDA_YA_YDP_INIT, tout);
        rethrowPending();
        if (flag < 0) return flag;
        IDAGetConsistentIC(m_memory, m_y, m_yp);
        if (np > 0) IDAGetSensConsistentIC(m_memory, m_yS, m_ypS);
        copyOut(y, yp);
    } else if (np > 0 && !m_ids.empty()) {
        flag = consistentSensitivities(t, y, yp, tout);
        if (flag != IDA_SUCCESS) return flag;
    }
    outputTime = tout;
    stepsTowardOutput = 0;
    return IDA_SUCCESS;
}

void zelwdaspk_problem::copyOut(double* y, double* yp) const
{
    const int n = m_setup.n;
    std::copy(data(m_y), data(m_y) + n, y);
    std::copy(data(m_yp), data(m_yp) + n, yp);
    for (int k = 0; k < m_setup.np; ++k) {
        std::copy(data(m_yS[k]), data(m_yS[k]) + n, y + (k + 1) * n);
        std::copy(data(m_ypS[k]), data(m_ypS[k]) + n, yp + (k + 1) * n);
    }
}

// Lets IDAS compute consistent values for everything, keeps only the sensitivity blocks of the
// result, and starts IDAS again from the caller's states. A failed computation is no error: the
// blocks then stay as given.
int zelwdaspk_problem::consistentSensitivities(double t, double* y, double* yp, double tout)
{
    const int n = m_setup.n;
    const int np = m_setup.np;
    const int flag = IDACalcIC(m_memory, IDA_YA_YDP_INIT, tout);
    rethrowPending();
    if (flag >= 0) IDAGetSensConsistentIC(m_memory, m_yS, m_ypS);
    for (int k = 0; k < np; ++k) {
        if (flag >= 0) {
            std::copy(data(m_yS[k]), data(m_yS[k]) + n, y + (k + 1) * n);
            std::copy(data(m_ypS[k]), data(m_ypS[k]) + n, yp + (k + 1) * n);
        } else {
            // Not to be had: the blocks as they came.
            std::copy(y + (k + 1) * n, y + (k + 2) * n, data(m_yS[k]));
            std::copy(yp + (k + 1) * n, yp + (k + 2) * n, data(m_ypS[k]));
        }
    }
    // The states start from the caller's values, whatever the computation made of them.
    std::copy(y, y + n, data(m_y));
    std::copy(yp, yp + n, data(m_yp));
    // IDAReInit resets the states alone, so the sensitivities need IDASensReInit as well, with the
    // same method as at IDASensInit. Options set before stay in force.
    const int again = IDAReInit(m_memory, t, m_y, m_yp);
    if (again != IDA_SUCCESS) return again;
    m_haveDerivatives = false;
    return IDASensReInit(m_memory, m_setup.method == 0 ? IDA_SIMULTANEOUS : IDA_STAGGERED, m_yS, m_ypS);
}

int zelwdaspk_problem::configure(double rtol, const double* atol, const double* stopTime, double maxStep,
                                 double minStep)
{
    // Tolerances go to IDAS only when they differ from the last ones.
    const bool changed = rtol != m_rtol || !std::equal(m_atol.begin(), m_atol.end(), atol);
    if (changed) {
        m_rtol = rtol;
        m_atol.assign(atol, atol + m_atol.size());
        int flag = IDA_SUCCESS;
        if (m_setup.vectorTolerances) {
            // m_work is only a carrier: IDAS takes a copy of the vector, so it may be overwritten
            // afterwards.
            std::copy(m_atol.begin(), m_atol.end(), data(m_work));
            flag = IDASVtolerances(m_memory, rtol, m_work);
        } else {
            flag = IDASStolerances(m_memory, rtol, m_atol[0]);
        }
        if (flag != IDA_SUCCESS) return flag;
    }
    // IDAS forgets a stop time once it has returned at it, so it is given again at each call. One
    // that already lies behind the time reached is refused.
    if (stopTime != nullptr) {
        const int flag = IDASetStopTime(m_memory, *stopTime);
        if (flag != IDA_SUCCESS) return flag;
    }
    // For IDAS a bound of 0 means no bound, for the largest step as for the smallest.
    IDASetMaxStep(m_memory, maxStep > 0.0 ? maxStep : 0.0);
    IDASetMinStep(m_memory, minStep > 0.0 ? minStep : 0.0);
    return IDA_SUCCESS;
}

int zelwdaspk_problem::step(const zelwdaspk_call& call, double tout, bool oneStep, double* reached)
{
    // The callbacks read the caller's routine and arrays from m_call, so it must be renewed before
    // IDASolve runs. The caller of step should call rethrowPending next, before judging the flag.
    m_call = call;
    const int flag = IDASolve(m_memory, tout, reached, m_y, m_yp, oneStep ? IDA_ONE_STEP : IDA_NORMAL);
    return flag;
}

void zelwdaspk_problem::rethrowPending()
{
    if (!m_pending) return;
    std::exception_ptr pending = m_pending;
    // Cleared before the throw, since evaluate refuses to work while an exception is pending.
    m_pending = nullptr;
    std::rethrow_exception(pending);
}

void zelwdaspk_problem::valuesAt(double t, double* y, double* yp)
{
    long steps = 0;
    IDAGetNumSteps(m_memory, &steps);
    if (steps == 0) {
        // Before the first step the start (the consistent values once computed) is all there is.
        copyOut(y, yp);
        return;
    }
    const int n = m_setup.n;
    const int np = m_setup.np;
    // IDAS interpolates inside the last step only.
    const double tn = reachedTime();
    const double hu = lastStep();
    // Clamped to the last step in either direction. With tn = 5 and hu = 0.5, t = 4.2 becomes 4.5;
    // going backward with tn = 1 and hu = -0.5, t = 2 becomes 1.5.
    t = hu > 0.0 ? std::min(std::max(t, tn - hu), tn) : std::max(std::min(t, tn - hu), tn);
    for (int k = 0; k <= 1; ++k) {
        double* out = k == 0 ? y : yp;
        // k is the order of the derivative, 0 for values and 1 for y'. Where IDAS refuses, the
        // caller's entries stay as they were.
        if (IDAGetDky(m_memory, t, k, m_work) == IDA_SUCCESS) std::copy(data(m_work), data(m_work) + n, out);
        if (np == 0) continue;
        N_Vector* blocks = k == 0 ? m_yS : m_ypS;
        if (IDAGetSensDky(m_memory, t, k, blocks) != IDA_SUCCESS) continue;
        for (int b = 0; b < np; ++b) std::copy(data(blocks[b]), data(blocks[b]) + n, out + (b + 1) * n);
    }
}

double zelwdaspk_problem::reachedTime() const
{
    double t = 0.0;
    IDAGetCurrentTime(m_memory, &t);
    return t;
}

double zelwdaspk_problem::lastStep() const
{
    double h = 0.0;
    IDAGetLastStep(m_memory, &h);
    return h;
}

double zelwdaspk_problem::nextStep() const
{
    double h = 0.0;
    IDAGetCurrentStep(m_memory, &h);
    return h;
}

int zelwdaspk_problem::lastOrder() const
{
    int k = 0;
    IDAGetLastOrder(m_memory, &k);
    return k;
}

int zelwdaspk_problem::nextOrder() const
{
    int k = 0;
    IDAGetCurrentOrder(m_memory, &k);
    return k;
}

zelwdaspk_counts zelwdaspk_problem::counts() const
{
    zelwdaspk_counts c;
    IDAGetNumSteps(m_memory, &c.steps);
    // The module's own count, which includes the evaluations made for difference quotients.
    c.residuals = m_residuals;
    IDAGetNumJacEvals(m_memory, &c.matrices);
    IDAGetNumErrTestFails(m_memory, &c.errorTestFailures);
    IDAGetNumNonlinSolvConvFails(m_memory, &c.convergenceFailures);
    if (m_setup.np > 0 && m_setup.method != 0) {
        // The staggered corrector counts the sensitivities' own failures apart.
        long more = 0;
        if (IDAGetSensNumErrTestFails(m_memory, &more) == IDA_SUCCESS) c.errorTestFailures += more;
        if (IDAGetSensNumNonlinSolvConvFails(m_memory, &more) == IDA_SUCCESS) c.convergenceFailures += more;
    }
    return c;
}

// The index from 0 of the state whose estimated local error is largest against its tolerance.
// Errors of 1e-6 and 1e-9 with weights 1e3 and 1e8 give 1e-3 and 0.1, so the answer is 1.
// Sensitivities are not looked at, and 0 also stands for no estimate.
int zelwdaspk_problem::worstUnknown() const
{
    if (IDAGetEstLocalErrors(m_memory, m_work) != IDA_SUCCESS || IDAGetErrWeights(m_memory, m_weights) != IDA_SUCCESS)
        return 0;
    const double* e = data(m_work);
    const double* w = data(m_weights);
    int worst = 0;
    for (int i = 1; i < m_setup.n; ++i)
        if (std::fabs(e[i] * w[i]) > std::fabs(e[worst] * w[worst])) worst = i;
    return worst;
}

// Each weight is 1 / (rtol |y_i| + atol_i), so its inverse is the tolerance of that state. The
// pointer leads into m_weights, which the next call overwrites.
const double* zelwdaspk_problem::errorWeights()
{
    IDAGetErrWeights(m_memory, m_weights);
    return data(m_weights);
}

// Calls the caller's residual and turns its outcome into IDAS's terms: 0 for success, 1 for a
// failure IDAS may retry with a smaller step, -1 for one that ends the integration.
int zelwdaspk_problem::evaluate(double t, double* y, double* yp, double* r, double* parameters)
{
    // After an exception the caller's routine is not entered again until rethrowPending has
    // delivered it.
    if (m_pending) return -1;
    double time = t;
    double cj = 0.0;
    int ires = 0;
    try {
        m_call.res(&time, y, yp, &cj, r, &ires, m_call.rpar, m_call.ipar, parameters);
    } catch (...) {
        // IDAS is C: nothing may unwind through it. The caller gets the exception back once IDAS
        // has given up.
        m_pending = std::current_exception();
        return -1;
    }
    ++m_residuals;
    // IRES = -2 asks to stop; another negative value, such as -1, only refuses these values. Zero
    // and positive values count as success.
    if (ires == -2) return -1;
    return ires < 0 ? 1 : 0;
}

int zelwdaspk_problem::residualFunction(realtype t, N_Vector y, N_Vector yp, N_Vector r, void* self)
{
    auto* p = static_cast<zelwdaspk_problem*>(self);
    return p->evaluate(t, data(y), data(yp), data(r), p->m_call.senpar);
}

int zelwdaspk_problem::sensitivityResidualFunction(int, realtype t, N_Vector y, N_Vector yp, N_Vector,
                                                   N_Vector* yS, N_Vector* ypS, N_Vector* rS, void* self,
                                                   N_Vector, N_Vector, N_Vector)
{
    return static_cast<zelwdaspk_problem*>(self)->sensitivityResiduals(t, y, yp, yS, ypS, rS);
}

int zelwdaspk_problem::sparseJacobianFunction(realtype t, realtype cj, N_Vector y, N_Vector yp, N_Vector r,
                                              SUNMatrix J, void* self, N_Vector tmp1, N_Vector, N_Vector)
{
    // tmp1 is scratch space of IDAS, lent for this call, and holds the moved residuals.
    return static_cast<zelwdaspk_problem*>(self)->sparseMatrix(t, cj, y, yp, r, J, tmp1);
}
