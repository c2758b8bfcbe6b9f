/*
 * Advances an implicit system F(t, y, y') = 0 one step at a time. The setters only store their
 * input; the first solveTo or reinitAt builds the IDAS memory from it. IDAS calls back through
 * static functions that find the object in the user data and run the model. The last good point
 * (time, y, y') ties the parts together: a step updates it, a failed model evaluation restarts
 * from it, and getValuesAt answers from it or interpolates.
 */
#include "zelsdl_idas.h"

#include <idas/idas_ls.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "zelsdl_differences.h"

namespace {

const int kMaxRetries = 10;

double* data(N_Vector v)
{
    return zelsdlData(v);
}

}  // namespace

zelsdl_idas::~zelsdl_idas()
{
    freeMemory();
}

void zelsdl_idas::freeMemory()
{
    if (m_memory != nullptr) IDAFree(&m_memory);
    freeLinearSolver();
    for (N_Vector* v : {&m_y, &m_yp, &m_weights}) {
        if (*v != nullptr) N_VDestroy(*v);
        *v = nullptr;
    }
}

bool zelsdl_idas::setModelFunction(SDL_residualFcn residual)
{
    if (residual == nullptr) return fail("null argument given to setModelFunction");
    m_residual = residual;
    return true;
}

bool zelsdl_idas::setAlgebraicIds(const double* ids)
{
    if (ids == nullptr) return fail("null argument given to setAlgebraicIds");
    if (size() < 1) return fail("the problem size must be set before the algebraic ids");
    m_ids.assign(ids, ids + size());
    return true;
}

// The flag is kept as a pointer and read again at set-up and at restarts, so it must stay alive,
// while the ids are copied.
bool zelsdl_idas::setConsistentInitialValues(const bool* on, const double* ids)
{
    if (on == nullptr || ids == nullptr) return fail("null argument given to setConsistentInitialValues");
    if (size() < 1) return fail("the problem size must be set before the algebraic ids");
    m_consistent = on;
    m_consistentIds.assign(ids, ids + size());
    return true;
}

// Exceptions stop here because they must not unwind through the C frames of IDAS. Failed calls are
// counted too, and m_modelFailed stays set until solveTo clears it before an attempt.
bool zelsdl_idas::evaluate(double t, N_Vector y, N_Vector yp, N_Vector r)
{
    ++m_modelEvaluations;
    bool ok = false;
    try {
        ok = m_residual(t, data(y), data(yp), data(r), m_settings.user);
    } catch (...) {
        ok = false;
    }
    if (!ok) m_modelFailed = true;
    return ok;
}

int zelsdl_idas::residualFunction(realtype t, N_Vector y, N_Vector yp, N_Vector r, void* self)
{
    // A negative return ends IDASolve at once, where a positive one would make IDAS try a smaller
    // step; solveTo then decides on a retry.
    return static_cast<zelsdl_idas*>(self)->evaluate(t, y, yp, r) ? 0 : -1;
}

bool zelsdl_idas::setUp(double t0, const double* y0, const double* yp0)
{
    freeMemory();
    m_n = size();
    if (m_n < 1) return fail("the problem size is not set");
    if (m_residual == nullptr) return fail("the residual function is not set");
    if (m_settings.relTolerance == nullptr || (m_settings.absTolerance == nullptr && m_settings.absTolerances.empty()))
        return fail("the tolerances are not set");
    if (y0 == nullptr || yp0 == nullptr) return fail("the vectors are not set");
    m_solverMessage.clear();
    m_y = N_VNew_Serial(m_n, m_context);
    m_yp = N_VNew_Serial(m_n, m_context);
    m_weights = N_VNew_Serial(m_n, m_context);
    std::copy(y0, y0 + m_n, data(m_y));
    std::copy(yp0, yp0 + m_n, data(m_yp));
    m_memory = IDACreate(m_context);
    if (m_memory == nullptr) return fail("IDACreate failed");
    // errorHandler casts its pointer back to zelsdl_integrator, so exactly that base pointer must
    // be handed over.
    IDASetErrHandlerFn(m_memory, &errorHandler, static_cast<zelsdl_integrator*>(this));
    int flag = IDAInit(m_memory, &residualFunction, t0, m_y, m_yp);
    if (flag != IDA_SUCCESS) return failWith("IDAInit", flag);
    IDASetUserData(m_memory, this);

    if (!applySettings(true)) return false;

    // Only values above zero are passed on, otherwise IDAS keeps its defaults. These limits are
    // read at set-up only, unlike the tolerances and the maximum step, which solveTo applies again
    // when they change.
    if (positive(m_settings.maxOrder) > 0) IDASetMaxOrd(m_memory, positive(m_settings.maxOrder));
    if (positive(m_settings.initialStep) > 0.0) IDASetInitStep(m_memory, positive(m_settings.initialStep));
    if (positive(m_settings.maxErrorTestFails) > 0)
        IDASetMaxErrTestFails(m_memory, positive(m_settings.maxErrorTestFails));
    if (positive(m_settings.maxNonlinearIterations) > 0)
        IDASetMaxNonlinIters(m_memory, positive(m_settings.maxNonlinearIterations));
    if (positive(m_settings.maxConvergenceFails) > 0)
        IDASetMaxConvFails(m_memory, positive(m_settings.maxConvergenceFails));
    if (positive(m_settings.nonlinearConvergenceCoefficient) > 0.0)
        IDASetNonlinConvCoef(m_memory, positive(m_settings.nonlinearConvergenceCoefficient));

    // The ids given for consistent initial values win over those of setAlgebraicIds, as IDAS holds
    // a single id vector. IDASetId copies it, so the temporary can be destroyed.
    const std::vector<double>& ids = !m_consistentIds.empty() ? m_consistentIds : m_ids;
    if (!ids.empty()) {
        N_Vector id = N_VNew_Serial(m_n, m_context);
        std::copy(ids.begin(), ids.end(), data(id));
        IDASetId(m_memory, id);
        N_VDestroy(id);
    }
    if (!m_ids.empty()) IDASetSuppressAlg(m_memory, SUNTRUE);
    if (std::any_of(m_settings.constraints.begin(), m_settings.constraints.end(),
                    [](double c) { return c != 0.0; })) {
        N_Vector codes = N_VNew_Serial(m_n, m_context);
        std::copy(m_settings.constraints.begin(), m_settings.constraints.end(), data(codes));
        flag = IDASetConstraints(m_memory, codes);
        N_VDestroy(codes);
        if (flag != IDA_SUCCESS) return failWith("IDASetConstraints", flag);
    }
    if (!createLinearSolver(m_y)) return false;
    flag = IDASetLinearSolver(m_memory, m_linearSolver, m_matrix);
    if (flag != IDALS_SUCCESS) return failWith("IDASetLinearSolver", flag);
    // The matrix-free solvers (codes 4 to 6) leave m_matrix null, and IDAS then forms
    // Jacobian-vector products by its own differences.
    if (m_matrix != nullptr) IDASetJacFn(m_memory, &jacobianFunction);

    m_goodTime = t0;
    m_goodY.assign(y0, y0 + m_n);
    m_goodYp.assign(yp0, yp0 + m_n);
    m_needsConsistentValues = m_consistent != nullptr && *m_consistent;
    return true;
}

bool zelsdl_idas::restartAt(double t)
{
    // IDAReInit zeroes the counters, so they are added to the base first: 40 steps before and 5
    // after a restart are reported as 45.
    keepCounts();
    m_solverMessage.clear();
    const int flag = IDAReInit(m_memory, t, m_y, m_yp);
    if (flag != IDA_SUCCESS) return failWith("IDAReInit", flag);
    keepGoodPoint(t);
    m_needsConsistentValues = m_consistent != nullptr && *m_consistent;
    return true;
}

void zelsdl_idas::keepGoodPoint(double t)
{
    m_goodTime = t;
    m_goodY.assign(data(m_y), data(m_y) + m_n);
    m_goodYp.assign(data(m_yp), data(m_yp) + m_n);
}

// Without a startTime setting, *t is the start time on the first call. It receives the time
// reached, which may fall short of *target, and is left unchanged on failure.
bool zelsdl_idas::solveTo(const double* target, double* t)
{
    if (target == nullptr || t == nullptr) return fail("null argument given to solveTo");
    m_lastError.clear();
    if (m_memory == nullptr) {
        const double t0 = m_settings.startTime != nullptr ? *m_settings.startTime : *t;
        if (!setUp(t0, m_settings.y, m_settings.yp)) return false;
    }
    if (!applySettings(false)) return false;
    m_solverMessage.clear();
    if (m_needsConsistentValues) {
        announce(zelsdlPhaseSetUp);
        // Corrects the algebraic parts of y and the differential parts of y' at the current time;
        // *target only gives the direction and scale of the first step.
        const int flag = IDACalcIC(m_memory, IDA_YA_YDP_INIT, *target);
        if (flag != IDA_SUCCESS) return failWith("IDACalcIC", flag);
        IDAGetConsistentIC(m_memory, m_y, m_yp);
        keepGoodPoint(m_goodTime);
        m_needsConsistentValues = false;
    }

    double reached = m_goodTime;
    double planned = 0.0;
    long failedTestsBefore = 0;
    for (int retries = 0;; ++retries) {
        // Set before each attempt, because IDAS drops a stop time once it is reached and could
        // then step past the target.
        IDASetStopTime(m_memory, *target);
        // Both values are read anew in each attempt, as a restart resets them. If a step planned
        // as 0.1 ends as 0.025 after a failed error test, reportStepReduction passes on the ratio
        // 0.25.
        IDAGetCurrentStep(m_memory, &planned);
        IDAGetNumErrTestFails(m_memory, &failedTestsBefore);
        m_modelFailed = false;
        m_solverMessage.clear();
        announce(zelsdlPhaseStep);
        const int flag = IDASolve(m_memory, *target, &reached, m_y, m_yp, IDA_ONE_STEP);
        if (flag >= 0) break;
        // Only a failure of the model leads to a restart; other IDAS failures go straight to the
        // caller. Counting from 0, one call makes at most 10 restarts and 11 attempts.
        if (!m_modelFailed || m_settings.retry == nullptr || retries >= kMaxRetries)
            return failWith("IDASolve", flag);
        // From the last point reached, with values the model makes consistent there.
        std::copy(m_goodY.begin(), m_goodY.end(), data(m_y));
        std::copy(m_goodYp.begin(), m_goodYp.end(), data(m_yp));
        bool retried = false;
        try {
            retried = m_settings.retry(m_goodTime, data(m_y), data(m_yp), m_settings.user);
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
    keepGoodPoint(reached);
    if (m_settings.y != nullptr) std::copy(m_goodY.begin(), m_goodY.end(), m_settings.y);
    if (m_settings.yp != nullptr) std::copy(m_goodYp.begin(), m_goodYp.end(), m_settings.yp);
    reportStepReduction(reached, planned, failedTestsBefore);
    return true;
}

bool zelsdl_idas::getValuesAt(const double* t, double* y, double* yp)
{
    if (t == nullptr) return fail("null argument given to getValuesAt");
    if (*t == m_goodTime && !m_goodY.empty()) {
        if (y != nullptr) std::copy(m_goodY.begin(), m_goodY.end(), y);
        if (yp != nullptr) std::copy(m_goodYp.begin(), m_goodYp.end(), yp);
        return true;
    }
    if (m_memory == nullptr) return fail("no step has been taken yet");
    // IDAGetDky extrapolates past the reached time without a word.
    double used = 0.0;
    IDAGetLastStep(m_memory, &used);
    // Room for rounding: after a step of 0.1 ending at 1 it is about 2.4e-14, so 1 + 1e-14 passes
    // and 1.001 is refused. The sign of the step makes the test hold for backward integration too.
    const double fuzz = 100.0 * DBL_EPSILON * (std::fabs(m_goodTime) + std::fabs(used));
    if ((*t - m_goodTime) * (used < 0.0 ? -1.0 : 1.0) > fuzz)
        return fail("time " + std::to_string(*t) + " lies after the last step, which ended at " +
                    std::to_string(m_goodTime));
    m_solverMessage.clear();
    N_Vector out = N_VNew_Serial(m_n, m_context);
    int flag = IDA_SUCCESS;
    if (y != nullptr && (flag = IDAGetDky(m_memory, *t, 0, out)) == IDA_SUCCESS)
        std::copy(data(out), data(out) + m_n, y);
    if (flag == IDA_SUCCESS && yp != nullptr && (flag = IDAGetDky(m_memory, *t, 1, out)) == IDA_SUCCESS)
        std::copy(data(out), data(out) + m_n, yp);
    N_VDestroy(out);
    return flag == IDA_SUCCESS || failWith("IDAGetDky", flag);
}

bool zelsdl_idas::reinitAt(const double* t, double* y, double* yp)
{
    if (t == nullptr || y == nullptr || yp == nullptr) return fail("null argument given to reinitAt");
    m_lastError.clear();
    if (m_memory == nullptr) return setUp(*t, y, yp);
    std::copy(y, y + m_n, data(m_y));
    std::copy(yp, yp + m_n, data(m_yp));
    return restartAt(*t);
}

// --- the finite-difference Jacobian dF/dy + cj dF/dy' ---------------------------------------

bool zelsdl_idas::jacobianGroup(const std::vector<int>& columns, double t, double cj, N_Vector y,
                                N_Vector yp, N_Vector r, N_Vector work, double* values, bool dense)
{
    // All columns of the group are moved together and cost one model evaluation, which works only
    // if no two of them have an entry in the same row.
    double* Y = data(y);
    double* YP = data(yp);
    double h = 0.0;
    IDAGetCurrentStep(m_memory, &h);
    const double* w = data(m_weights);
    const double srur = std::sqrt(DBL_EPSILON);
    std::vector<double>& saved = m_saved;
    std::vector<double>& increments = m_increments;
    saved.resize(2 * columns.size());
    increments.resize(columns.size());
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const int j = columns[k];
        const double yj = Y[j], ypj = YP[j];
        // IDAS's own increment: sqrt(uround) times the size of y_j or h y'_j, at least the
        // tolerance of y_j, with the sign of h y'_j.
        double inc = std::max(srur * std::max(std::fabs(yj), std::fabs(h * ypj)), 1.0 / w[j]);
        // With y_j = 0, h y'_j = -0.5 and a tolerance of 1e-6, the increment is -1e-6 here;
        // without bounds, constraint code 1 (y >= 0) then turns it to +1e-6.
        if (h * ypj < 0.0) inc = -inc;
        inc = boundedIncrement(inc, j, m_settings.minPerturbation, m_settings.maxPerturbation);
        inc = constrainedIncrement(yj, inc, j, m_settings.constraints);
        inc = (yj + inc) - yj;
        saved[2 * k] = yj;
        saved[2 * k + 1] = ypj;
        increments[k] = inc;
        Y[j] += inc;
        // Moving y' by cj times the increment yields both parts of the Jacobian from one
        // evaluation: for F = y' + 3y, cj = 10 and inc = 0.001, F changes by 0.013, and the
        // quotient is 13 = 3 + 10.
        YP[j] += cj * inc;
    }
    const bool ok = evaluate(t, y, yp, work);
    // The saved values are put back because subtracting the increments could leave rounding errors
    // in the vectors of IDAS. This comes before the test of ok, so a failed evaluation restores
    // them too.
    for (std::size_t k = 0; k < columns.size(); ++k) {
        Y[columns[k]] = saved[2 * k];
        YP[columns[k]] = saved[2 * k + 1];
    }
    if (!ok) return false;
    const double* F = data(work);
    const double* R = data(r);
    storeQuotients(columns, F, R, values, dense);
    return true;
}

bool zelsdl_idas::jacobian(double t, double cj, N_Vector y, N_Vector yp, N_Vector r, SUNMatrix J,
                           N_Vector work)
{
    IDAGetErrWeights(m_memory, m_weights);
    const auto group = [&](int, const std::vector<int>& columns, double* values, bool dense) {
        return jacobianGroup(columns, t, cj, y, yp, r, work, values, dense);
    };
    return estimateJacobian(J, group);
}

int zelsdl_idas::jacobianFunction(realtype t, realtype cj, N_Vector y, N_Vector yp, N_Vector r,
                                  SUNMatrix J, void* self, N_Vector work1, N_Vector, N_Vector)
{
    // work1 takes the perturbed residual, so that r stays intact as the base of the quotients.
    return static_cast<zelsdl_idas*>(self)->jacobian(t, cj, y, yp, r, J, work1) ? 0 : -1;
}
