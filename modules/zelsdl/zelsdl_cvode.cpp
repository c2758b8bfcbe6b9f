/*
 * Integrates y' = f(t, y) with CVODE from SUNDIALS, one internal step per solveTo call. The
 * setters keep what the caller gives; the first solveTo or reinitAt then builds the solver through
 * setUp. During a step CVODE calls back through static functions into evaluate, which runs the
 * model, and jacobian, which estimates df/dy by differences. After a successful step the time and
 * state are kept in m_goodTime and m_goodY. When the model fails in a later step, solveTo goes
 * back to that point, lets the retry callback change the state, and restarts CVODE there.
 */
#include "zelsdl_cvode.h"

#include <cvodes/cvodes_ls.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "zelsdl_differences.h"

namespace {

// Limit for one solveTo call: ten failed attempts may each be followed by a retry, and the
// eleventh failure is reported.
const int kMaxRetries = 10;
// CVODE's factor of the smallest increment of its difference quotients.
const double kMinIncrementFactor = 1000.0;

double* data(N_Vector v)
{
    return zelsdlData(v);
}

}  // namespace

zelsdl_cvode::~zelsdl_cvode()
{
    freeMemory();
}

void zelsdl_cvode::freeMemory()
{
    // The CVODE memory goes first because it refers to the linear solver and matrix freed next.
    // CVodeFree also sets m_memory to null, which solveTo and reinitAt take as the sign to run
    // setUp.
    if (m_memory != nullptr) CVodeFree(&m_memory);
    freeLinearSolver();
    for (N_Vector* v : {&m_y, &m_weights}) {
        if (*v != nullptr) N_VDestroy(*v);
        *v = nullptr;
    }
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
    // The pointer is kept, not the number. setUp reads it later, so the caller's variable has to
    // live until then.
    m_minStep = h;
    return true;
}

bool zelsdl_cvode::setStabilityDetection(int on)
{
    m_stabilityDetection = on != 0 ? 1 : 0;
    // Stability limit detection exists for the BDF formulas only. Without solver memory the choice
    // just waits for setUp.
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

bool zelsdl_cvode::evaluate(double t, N_Vector y, N_Vector ydot)
{
    ++m_modelEvaluations;
    bool ok = false;
    // A C++ exception must not travel through CVODE's C code, so it counts as a failed evaluation.
    try {
        ok = m_rightHandSide(t, data(y), data(ydot), m_settings.user);
    } catch (...) {
        ok = false;
    }
    // Lets solveTo tell a model failure, which may be retried, from a failure of the solver
    // itself.
    if (!ok) m_modelFailed = true;
    return ok;
}

int zelsdl_cvode::rightHandSideFunction(realtype t, N_Vector y, N_Vector ydot, void* self)
{
    // CVODE takes a negative result as unrecoverable and gives up the step at once; a positive one
    // would make it try a smaller step. The retry is thus left to solveTo.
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
    // The handler gets the address of the zelsdl_integrator base, which may differ from that of
    // the whole object. The user data set below is the zelsdl_cvode address, as
    // rightHandSideFunction and jacobianFunction cast it back to that type.
    CVodeSetErrHandlerFn(m_memory, &errorHandler, static_cast<zelsdl_integrator*>(this));
    int flag = CVodeInit(m_memory, &rightHandSideFunction, t0, m_y);
    if (flag != CV_SUCCESS) return failWith("CVodeInit", flag);
    CVodeSetUserData(m_memory, this);

    if (!applySettings(true)) return false;

    // From here on an option is passed only when its value is above zero; otherwise CVODE's
    // default stays.
    if (positive(m_settings.maxOrder) > 0) CVodeSetMaxOrd(m_memory, positive(m_settings.maxOrder));
    if (positive(m_settings.initialStep) > 0.0) CVodeSetInitStep(m_memory, positive(m_settings.initialStep));
    if (positive(m_minStep) > 0.0) CVodeSetMinStep(m_memory, positive(m_minStep));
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
        // CVODE has made its own copy of the constraints, so the vector can go before the flag is
        // tested.
        N_VDestroy(codes);
        if (flag != CV_SUCCESS) return failWith("CVodeSetConstraints", flag);
    }
    if (!createLinearSolver(m_y)) return false;
    // Tells the model how the Jacobian columns are grouped: group numbers count from 0, columns
    // from 1. Groups starting at columns 0 and 4 are reported as groups 0, 1 with columns 1, 5. An
    // exception from the callback is dropped and the setup goes on.
    if (m_equivalence != nullptr && m_pattern.fromRecord) {
        std::vector<int> groups, columns;
        for (std::size_t g = 0; g < m_pattern.groups.size(); ++g) {
            groups.push_back(static_cast<int>(g));
            columns.push_back(m_pattern.groups[g].front() + 1);
        }
        try {
            m_equivalence(static_cast<int>(groups.size()), groups.data(), columns.data(), m_settings.user);
        } catch (...) {
        }
    }
    flag = CVodeSetLinearSolver(m_memory, m_linearSolver, m_matrix);
    if (flag != CVLS_SUCCESS) return failWith("CVodeSetLinearSolver", flag);
    if (m_matrix != nullptr) CVodeSetJacFn(m_memory, &jacobianFunction);

    // The start counts as a good point, so a failure in the very first step has a state to return
    // to.
    m_goodTime = t0;
    m_goodY.assign(y0, y0 + m_n);
    return true;
}

bool zelsdl_cvode::restartAt(double t)
{
    // CVodeReInit sets CVODE's counters back to zero, so the counts are kept first. It restarts
    // from m_y, which the caller must have filled.
    keepCounts();
    m_solverMessage.clear();
    const int flag = CVodeReInit(m_memory, t, m_y);
    if (flag != CV_SUCCESS) return failWith("CVodeReInit", flag);
    m_goodTime = t;
    m_goodY.assign(data(m_y), data(m_y) + m_n);
    return true;
}

bool zelsdl_cvode::solveTo(const double* target, double* t)
{
    if (target == nullptr || t == nullptr) return fail("null argument given to solveTo");
    m_lastError.clear();
    if (m_memory == nullptr) {
        const double t0 = m_settings.startTime != nullptr ? *m_settings.startTime : *t;
        if (!setUp(t0, m_settings.y)) return false;
    }
    if (!applySettings(false)) return false;

    double reached = m_goodTime;
    double planned = 0.0;
    long failedTestsBefore = 0;
    for (int retries = 0;; ++retries) {
        // In one-step mode the target does not bound the step, so the stop time keeps CVODE from
        // passing it. A step may also end short: with target 1.0 the call can return 0.3, and the
        // caller calls again.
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
        // The failed step may have left m_y changed. The callback edits the restored state in
        // place, and restartAt then starts from it and keeps it as the new good state.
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

    reportStepReduction(reached, planned, failedTestsBefore);
    return true;
}

bool zelsdl_cvode::getValuesAt(const double* t, double* y, double* yp)
{
    if (t == nullptr) return fail("null argument given to getValuesAt");
    // Without solver memory nothing can be interpolated: only y at exactly the kept time can be
    // given, and no derivative.
    if (m_memory == nullptr) {
        if (*t != m_goodTime || m_goodY.empty()) return fail("no step has been taken yet");
        if (y != nullptr) std::copy(m_goodY.begin(), m_goodY.end(), y);
        return yp == nullptr || fail("no step has been taken yet");
    }
    m_solverMessage.clear();
    N_Vector out = N_VNew_Serial(m_n, m_context);
    int flag = CV_SUCCESS;
    // CVodeGetDky interpolates within the last step, order 0 for y and order 1 for its derivative;
    // a time outside that step gives an error flag.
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
        // Rounds the increment to what the addition really changes, so the quotient divides by the
        // true difference. At yj = 1e16, where doubles are 2 apart, 3 becomes 4.
        inc = (yj + inc) - yj;
        m_saved[k] = yj;
        m_increments[k] = inc;
        // All columns of the group are shifted before one evaluation, which gives separate
        // quotients only if no row depends on two of them.
        Y[j] += inc;
    }
    if (m_counter != nullptr && group >= 0) *m_counter = group;
    const bool ok = evaluate(t, y, work);
    // The vector belongs to CVODE, so the exact old values go back before the result is tested,
    // also after a failure.
    for (std::size_t k = 0; k < columns.size(); ++k) Y[columns[k]] = m_saved[k];
    if (!ok) return false;
    const double* F = data(work);
    const double* F0 = data(fy);
    storeQuotients(columns, F, F0, values, dense);
    return true;
}

bool zelsdl_cvode::jacobian(double t, N_Vector y, N_Vector fy, SUNMatrix J, N_Vector work)
{
    CVodeGetErrWeights(m_memory, m_weights);
    double h = 0.0;
    CVodeGetCurrentStep(m_memory, &h);
    const double fnorm = N_VWrmsNorm(fy, m_weights);
    // This floor, divided by the weight, keeps the increment above zero when y_j is 0. With h =
    // 0.01, two unknowns and a norm of 5 it is about 2.2e-14; a zero norm gives 1.0, so the floor
    // is then one over the weight.
    const double minIncrement =
        fnorm != 0.0 ? kMinIncrementFactor * std::fabs(h) * DBL_EPSILON * m_n * fnorm : 1.0;
    const auto group = [&](int g, const std::vector<int>& columns, double* values, bool dense) {
        return jacobianGroup(g, columns, t, y, fy, work, minIncrement, values, dense);
    };
    return estimateJacobian(J, group);
}

int zelsdl_cvode::jacobianFunction(realtype t, N_Vector y, N_Vector fy, SUNMatrix J, void* self,
                                   N_Vector work1, N_Vector, N_Vector)
{
    return static_cast<zelsdl_cvode*>(self)->jacobian(t, y, fy, J, work1) ? 0 : -1;
}
