#include "zelsdl_cvode.h"

#include <cvodes/cvodes_ls.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunlinsol/sunlinsol_klu.h>
#include <sunlinsol/sunlinsol_spbcgs.h>
#include <sunlinsol/sunlinsol_spgmr.h>
#include <sunlinsol/sunlinsol_sptfqmr.h>
#include <sunmatrix/sunmatrix_dense.h>
#include <sunmatrix/sunmatrix_sparse.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "zelsdl_differences.h"

namespace {

const int kMaxRetries = 10;
// CVODE's factor of the smallest increment of its difference quotients.
const double kMinIncrementFactor = 1000.0;

double* data(N_Vector v)
{
    return N_VGetArrayPointer(v);
}

}  // namespace

zelsdl_cvode::~zelsdl_cvode()
{
    freeMemory();
}

void zelsdl_cvode::freeMemory()
{
    if (m_memory != nullptr) CVodeFree(&m_memory);
    if (m_linearSolver != nullptr) SUNLinSolFree(m_linearSolver);
    if (m_matrix != nullptr) SUNMatDestroy(m_matrix);
    for (N_Vector* v : {&m_y, &m_weights}) {
        if (*v != nullptr) N_VDestroy(*v);
        *v = nullptr;
    }
    m_linearSolver = nullptr;
    m_matrix = nullptr;
}

bool zelsdl_cvode::setModelFunction(SDL_rightHandSideFcn rightHandSide)
{
    if (rightHandSide == nullptr) return fail("null argument given to setModelFunction");
    m_rightHandSide = rightHandSide;
    return true;
}

bool zelsdl_cvode::setMinStep(const double* h)
{
    if (h == nullptr) return fail("null argument given to setMinStep");
    m_minStep = h;
    return true;
}

bool zelsdl_cvode::setStabilityDetection(int on)
{
    m_stabilityDetection = on != 0 ? 1 : 0;
    if (m_memory != nullptr && m_formulas == CV_BDF) CVodeSetStabLimDet(m_memory, m_stabilityDetection);
    return true;
}

bool zelsdl_cvode::setEquivalenceFunction(SDL_equivalenceFcn equivalence, int* counter)
{
    if (equivalence == nullptr || counter == nullptr)
        return fail("null argument given to setEquivalenceFunction");
    m_equivalence = equivalence;
    m_counter = counter;
    return true;
}

void zelsdl_cvode::errorHandler(int code, const char*, const char* function, char* message, void* self)
{
    // Warnings (positive codes) are no failures to tell.
    if (code > 0) return;
    auto* object = static_cast<zelsdl_cvode*>(self);
    object->m_solverMessage = std::string(function != nullptr ? function : "CVODES") + ": " +
                              (message != nullptr ? message : "");
}

bool zelsdl_cvode::failWith(const char* operation, int flag)
{
    std::string text = m_solverMessage;
    if (text.empty()) {
        char* name = CVodeGetReturnFlagName(flag);
        text = std::string(operation) + " failed with " + (name != nullptr ? name : "an error");
        std::free(name);
    }
    return fail(text);
}

bool zelsdl_cvode::evaluate(double t, N_Vector y, N_Vector ydot)
{
    ++m_modelEvaluations;
    bool ok = false;
    try {
        ok = m_rightHandSide(t, data(y), data(ydot), m_settings.user);
    } catch (...) {
        ok = false;
    }
    if (!ok) m_modelFailed = true;
    return ok;
}

int zelsdl_cvode::rightHandSideFunction(realtype t, N_Vector y, N_Vector ydot, void* self)
{
    return static_cast<zelsdl_cvode*>(self)->evaluate(t, y, ydot) ? 0 : -1;
}

bool zelsdl_cvode::setUp(double t0, const double* y0)
{
    freeMemory();
    m_n = size();
    if (m_n < 1) return fail("the problem size is not set");
    if (m_rightHandSide == nullptr) return fail("the right-hand side is not set");
    if (m_settings.relTolerance == nullptr || (m_settings.absTolerance == nullptr && m_settings.absTolerances.empty()))
        return fail("the tolerances are not set");
    if (y0 == nullptr) return fail("the vectors are not set");
    m_solverMessage.clear();
    m_y = N_VNew_Serial(m_n, m_context);
    m_weights = N_VNew_Serial(m_n, m_context);
    std::copy(y0, y0 + m_n, data(m_y));
    m_memory = CVodeCreate(m_formulas, m_context);
    if (m_memory == nullptr) return fail("CVodeCreate failed");
    CVodeSetErrHandlerFn(m_memory, &errorHandler, this);
    int flag = CVodeInit(m_memory, &rightHandSideFunction, t0, m_y);
    if (flag != CV_SUCCESS) return failWith("CVodeInit", flag);
    CVodeSetUserData(m_memory, this);

    m_relTolerance = *m_settings.relTolerance;
    if (!m_settings.absTolerances.empty()) {
        N_Vector atol = N_VNew_Serial(m_n, m_context);
        std::copy(m_settings.absTolerances.begin(), m_settings.absTolerances.end(), data(atol));
        flag = CVodeSVtolerances(m_memory, m_relTolerance, atol);
        N_VDestroy(atol);
    } else {
        m_absTolerance = *m_settings.absTolerance;
        flag = CVodeSStolerances(m_memory, m_relTolerance, m_absTolerance);
    }
    if (flag != CV_SUCCESS) return failWith("CVodeSStolerances", flag);

    if (positive(m_settings.maxOrder) > 0) CVodeSetMaxOrd(m_memory, positive(m_settings.maxOrder));
    if (positive(m_settings.initialStep) > 0.0) CVodeSetInitStep(m_memory, positive(m_settings.initialStep));
    if (positive(m_minStep) > 0.0) CVodeSetMinStep(m_memory, positive(m_minStep));
    m_maxStep = positive(m_settings.maxStep);
    CVodeSetMaxStep(m_memory, m_maxStep);
    if (positive(m_settings.maxErrorTestFails) > 0)
        CVodeSetMaxErrTestFails(m_memory, positive(m_settings.maxErrorTestFails));
    if (positive(m_settings.maxNonlinearIterations) > 0)
        CVodeSetMaxNonlinIters(m_memory, positive(m_settings.maxNonlinearIterations));
    if (positive(m_settings.maxConvergenceFails) > 0)
        CVodeSetMaxConvFails(m_memory, positive(m_settings.maxConvergenceFails));
    if (positive(m_settings.nonlinearConvergenceCoefficient) > 0.0)
        CVodeSetNonlinConvCoef(m_memory, positive(m_settings.nonlinearConvergenceCoefficient));
    if (m_formulas == CV_BDF && m_stabilityDetection >= 0)
        CVodeSetStabLimDet(m_memory, m_stabilityDetection);
    if (std::any_of(m_settings.constraints.begin(), m_settings.constraints.end(),
                    [](double c) { return c != 0.0; })) {
        N_Vector codes = N_VNew_Serial(m_n, m_context);
        std::copy(m_settings.constraints.begin(), m_settings.constraints.end(), data(codes));
        flag = CVodeSetConstraints(m_memory, codes);
        N_VDestroy(codes);
        if (flag != CV_SUCCESS) return failWith("CVodeSetConstraints", flag);
    }
    if (!attachLinearSolver()) return false;

    m_goodTime = t0;
    m_goodY.assign(y0, y0 + m_n);
    return true;
}

bool zelsdl_cvode::attachLinearSolver()
{
    const int code = m_settings.linearSolver != nullptr ? *m_settings.linearSolver : 0;
    switch (code) {
    case 0:
        m_matrix = SUNDenseMatrix(m_n, m_n, m_context);
        m_linearSolver = SUNLinSol_Dense(m_y, m_matrix, m_context);
        break;
    case 4:
        m_linearSolver = SUNLinSol_SPGMR(m_y, SUN_PREC_NONE, 0, m_context);
        break;
    case 5:
        m_linearSolver = SUNLinSol_SPBCGS(m_y, SUN_PREC_NONE, 0, m_context);
        break;
    case 6:
        m_linearSolver = SUNLinSol_SPTFQMR(m_y, SUN_PREC_NONE, 0, m_context);
        break;
    case 7: {
        std::string note;
        m_pattern = buildPattern(m_n, m_settings.sparsityEntries, m_settings.sparsityReader,
                                 m_settings.sparsityContext, m_settings.sparsityModel, note);
        m_matrix = SUNSparseMatrix(m_n, m_n, m_pattern.entries(), CSC_MAT, m_context);
        m_linearSolver = SUNLinSol_KLU(m_y, m_matrix, m_context);
        m_entries.assign(static_cast<std::size_t>(m_pattern.entries()), 0.0);
        if (m_equivalence != nullptr) {
            std::vector<int> groups, columns;
            for (std::size_t g = 0; g < m_pattern.groups.size(); ++g) {
                groups.push_back(static_cast<int>(g));
                columns.push_back(m_pattern.groups[g].front() + 1);
            }
            try {
                m_equivalence(static_cast<int>(groups.size()), groups.data(), columns.data(),
                              m_settings.user);
            } catch (...) {
            }
        }
        break;
    }
    default:
        return fail("unknown linear solver code " + std::to_string(code));
    }
    if (m_linearSolver == nullptr) return fail("the linear solver could not be created");
    const int flag = CVodeSetLinearSolver(m_memory, m_linearSolver, m_matrix);
    if (flag != CVLS_SUCCESS) return failWith("CVodeSetLinearSolver", flag);
    if (m_matrix != nullptr) CVodeSetJacFn(m_memory, &jacobianFunction);
    return true;
}

void zelsdl_cvode::keepCounts()
{
    if (m_memory == nullptr) return;
    long value = 0;
    CVodeGetNumSteps(m_memory, &value);
    m_base.steps += value;
    CVodeGetNumNonlinSolvIters(m_memory, &value);
    m_base.nonlinearIterations += value;
    CVodeGetNumErrTestFails(m_memory, &value);
    m_base.errorTestFailures += value;
    CVodeGetNumNonlinSolvConvFails(m_memory, &value);
    m_base.convergenceFailures += value;
}

bool zelsdl_cvode::restartAt(double t)
{
    keepCounts();
    m_solverMessage.clear();
    const int flag = CVodeReInit(m_memory, t, m_y);
    if (flag != CV_SUCCESS) return failWith("CVodeReInit", flag);
    m_goodTime = t;
    m_goodY.assign(data(m_y), data(m_y) + m_n);
    return true;
}

void zelsdl_cvode::refreshSettings()
{
    const double rtol = *m_settings.relTolerance;
    if (m_settings.absTolerances.empty()) {
        const double atol = *m_settings.absTolerance;
        if (rtol != m_relTolerance || atol != m_absTolerance) {
            CVodeSStolerances(m_memory, rtol, atol);
            m_absTolerance = atol;
        }
    } else if (rtol != m_relTolerance) {
        N_Vector atol = N_VNew_Serial(m_n, m_context);
        std::copy(m_settings.absTolerances.begin(), m_settings.absTolerances.end(), data(atol));
        CVodeSVtolerances(m_memory, rtol, atol);
        N_VDestroy(atol);
    }
    m_relTolerance = rtol;
    const double maxStep = positive(m_settings.maxStep);
    if (maxStep != m_maxStep) {
        CVodeSetMaxStep(m_memory, maxStep);
        m_maxStep = maxStep;
    }
}

bool zelsdl_cvode::solveTo(const double* target, double* t)
{
    if (target == nullptr || t == nullptr) return fail("null argument given to solveTo");
    m_lastError.clear();
    if (m_memory == nullptr) {
        const double t0 = m_settings.startTime != nullptr ? *m_settings.startTime : *t;
        if (!setUp(t0, m_settings.y)) return false;
    }
    refreshSettings();

    double reached = m_goodTime;
    double planned = 0.0;
    long failedTestsBefore = 0;
    for (int retries = 0;; ++retries) {
        CVodeSetStopTime(m_memory, *target);
        CVodeGetCurrentStep(m_memory, &planned);
        CVodeGetNumErrTestFails(m_memory, &failedTestsBefore);
        m_modelFailed = false;
        m_solverMessage.clear();
        announce(zelsdlPhaseStep);
        const int flag = CVode(m_memory, *target, m_y, &reached, CV_ONE_STEP);
        if (flag >= 0) break;
        if (!m_modelFailed || m_settings.retry == nullptr || retries >= kMaxRetries)
            return failWith("CVode", flag);
        std::copy(m_goodY.begin(), m_goodY.end(), data(m_y));
        bool retried = false;
        try {
            retried = m_settings.retry(m_goodTime, data(m_y), nullptr, m_settings.user);
        } catch (...) {
            retried = false;
        }
        if (!retried)
            return fail("the model could not be evaluated after time " + std::to_string(m_goodTime) +
                        " and could not be re-initialised there");
        ++m_retries;
        if (!restartAt(m_goodTime)) return false;
    }

    *t = reached;
    m_goodTime = reached;
    m_goodY.assign(data(m_y), data(m_y) + m_n);
    if (m_settings.y != nullptr) std::copy(m_goodY.begin(), m_goodY.end(), m_settings.y);

    long failedTests = 0;
    CVodeGetNumErrTestFails(m_memory, &failedTests);
    if (failedTests > failedTestsBefore && m_settings.stepReduction != nullptr && planned != 0.0) {
        double used = 0.0;
        CVodeGetLastStep(m_memory, &used);
        N_Vector errors = N_VNew_Serial(m_n, m_context);
        CVodeGetErrWeights(m_memory, m_weights);
        CVodeGetEstLocalErrors(m_memory, errors);
        try {
            m_settings.stepReduction(reached, used / planned, data(m_weights), data(errors), m_n,
                                     m_settings.user);
        } catch (...) {
        }
        N_VDestroy(errors);
    }
    return true;
}

bool zelsdl_cvode::getValuesAt(const double* t, double* y, double* yp)
{
    if (t == nullptr) return fail("null argument given to getValuesAt");
    if (m_memory == nullptr) {
        if (*t != m_goodTime || m_goodY.empty()) return fail("no step has been taken yet");
        if (y != nullptr) std::copy(m_goodY.begin(), m_goodY.end(), y);
        return yp == nullptr || fail("no step has been taken yet");
    }
    m_solverMessage.clear();
    N_Vector out = N_VNew_Serial(m_n, m_context);
    int flag = CV_SUCCESS;
    if (y != nullptr && (flag = CVodeGetDky(m_memory, *t, 0, out)) == CV_SUCCESS)
        std::copy(data(out), data(out) + m_n, y);
    if (flag == CV_SUCCESS && yp != nullptr && (flag = CVodeGetDky(m_memory, *t, 1, out)) == CV_SUCCESS)
        std::copy(data(out), data(out) + m_n, yp);
    N_VDestroy(out);
    return flag == CV_SUCCESS || failWith("CVodeGetDky", flag);
}

bool zelsdl_cvode::reinitAt(const double* t, double* y, double*)
{
    if (t == nullptr || y == nullptr) return fail("null argument given to reinitAt");
    m_lastError.clear();
    if (m_memory == nullptr) return setUp(*t, y);
    std::copy(y, y + m_n, data(m_y));
    return restartAt(*t);
}

bool zelsdl_cvode::getStatistics(SDL_statistics* out)
{
    if (out == nullptr) return fail("null argument given to getStatistics");
    *out = m_base;
    if (m_memory != nullptr) {
        long value = 0;
        CVodeGetNumSteps(m_memory, &value);
        out->steps += value;
        CVodeGetNumNonlinSolvIters(m_memory, &value);
        out->nonlinearIterations += value;
        CVodeGetNumErrTestFails(m_memory, &value);
        out->errorTestFailures += value;
        CVodeGetNumNonlinSolvConvFails(m_memory, &value);
        out->convergenceFailures += value;
        CVodeGetLastStep(m_memory, &out->lastStep);
        CVodeGetLastOrder(m_memory, &out->lastOrder);
    }
    out->modelEvaluations = m_modelEvaluations;
    out->jacobianEvaluations = m_jacobians;
    out->retries = m_retries;
    return true;
}

// --- the finite-difference Jacobian df/dy -----------------------------------------------------

bool zelsdl_cvode::jacobianGroup(int group, const std::vector<int>& columns, double t, N_Vector y,
                                 N_Vector fy, N_Vector work, double minIncrement, double* values,
                                 bool dense)
{
    double* Y = data(y);
    const double* w = data(m_weights);
    const double srur = std::sqrt(DBL_EPSILON);
    m_saved.resize(columns.size());
    m_increments.resize(columns.size());
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const int j = columns[k];
        const double yj = Y[j];
        // CVODE's own increment: sqrt(uround) times y_j, at least the smallest increment over
        // the weight of y_j.
        double inc = std::max(srur * std::fabs(yj), minIncrement / w[j]);
        inc = boundedIncrement(inc, j, m_settings.minPerturbation, m_settings.maxPerturbation);
        inc = constrainedIncrement(yj, inc, j, m_settings.constraints);
        inc = (yj + inc) - yj;
        m_saved[k] = yj;
        m_increments[k] = inc;
        Y[j] += inc;
    }
    if (m_counter != nullptr && group >= 0) *m_counter = group;
    const bool ok = evaluate(t, y, work);
    for (std::size_t k = 0; k < columns.size(); ++k) Y[columns[k]] = m_saved[k];
    if (!ok) return false;
    const double* F = data(work);
    const double* F0 = data(fy);
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const int j = columns[k];
        const double inverse = 1.0 / m_increments[k];
        if (dense) {
            double* column = values + static_cast<std::size_t>(j) * static_cast<std::size_t>(m_n);
            for (int i = 0; i < m_n; ++i) column[i] = inverse * F[i] - inverse * F0[i];
        } else {
            for (int e = m_pattern.starts[j]; e < m_pattern.starts[j + 1]; ++e) {
                const int i = m_pattern.rows[e];
                values[e] = inverse * F[i] - inverse * F0[i];
            }
        }
    }
    return true;
}

bool zelsdl_cvode::jacobian(double t, N_Vector y, N_Vector fy, SUNMatrix J, N_Vector work)
{
    CVodeGetErrWeights(m_memory, m_weights);
    double h = 0.0;
    CVodeGetCurrentStep(m_memory, &h);
    const double fnorm = N_VWrmsNorm(fy, m_weights);
    const double minIncrement =
        fnorm != 0.0 ? kMinIncrementFactor * std::fabs(h) * DBL_EPSILON * m_n * fnorm : 1.0;
    const bool dense = SUNMatGetID(J) == SUNMATRIX_DENSE;
    for (int pass = 0; pass < 2; ++pass) {
        ++m_jacobians;
        announce(zelsdlPhaseJacobian);
        bool ok = true;
        if (dense) {
            double* values = SUNDenseMatrix_Data(J);
            std::vector<int> column(1);
            for (int j = 0; j < m_n && ok; ++j) {
                column[0] = j;
                ok = jacobianGroup(-1, column, t, y, fy, work, minIncrement, values, true);
            }
        } else {
            for (std::size_t g = 0; g < m_pattern.groups.size() && ok; ++g)
                ok = jacobianGroup(static_cast<int>(g), m_pattern.groups[g], t, y, fy, work,
                                   minIncrement, m_entries.data(), false);
        }
        const bool switched = announce(zelsdlPhaseStep) == 1;
        if (!ok) return false;
        if (!switched) break;
    }
    if (!dense) {
        sunindextype* starts = SUNSparseMatrix_IndexPointers(J);
        sunindextype* rows = SUNSparseMatrix_IndexValues(J);
        double* values = SUNSparseMatrix_Data(J);
        for (int j = 0; j <= m_n; ++j) starts[j] = m_pattern.starts[j];
        for (int e = 0; e < m_pattern.entries(); ++e) {
            rows[e] = m_pattern.rows[e];
            values[e] = m_entries[e];
        }
    }
    return true;
}

int zelsdl_cvode::jacobianFunction(realtype t, N_Vector y, N_Vector fy, SUNMatrix J, void* self,
                                   N_Vector work1, N_Vector, N_Vector)
{
    return static_cast<zelsdl_cvode*>(self)->jacobian(t, y, fy, J, work1) ? 0 : -1;
}
