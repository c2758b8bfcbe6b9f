// The backward-Euler methods: sizing, the evaluations, the dense and sparse Jacobians, the
// Newton step and the interpolation. The Powell step is in INTEG_backwardEulerPowell.cpp, the
// plug-in's part in INTEG_backwardEulerServices.cpp.
#include "integrators/INTEG_backwardEuler.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

#include "MVC/MVC_builtinSymbols.h"
#include "core/TKI_sdlLoader.h"
#include "integrators/INTEG_backwardEulerPluginLoader.h"
#include "integrators/INTEG_denseStorage.h"
#include "integrators/INTEG_hermite.h"
#include "integrators/INTEG_methodEvaluation.h"
#include "integrators/INTEG_sparsityInfo.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_linearSystem.h"
#include "solver/INTEG_solver.h"

namespace {

// create() accepts the whole range from kDense to kSparseExt, so these numbers have to stay
// consecutive with those two at its ends.
const int kDense = 21;
const int kSparse = 22;
const int kPowell = 23;
const int kDenseExt = 24;
const int kSparseExt = 25;
// evalDerivatives() looks for this mode to know that it runs for a perturbed state, after which
// the model's saved state has to come back.
const int kJacobianState = 2;
// 2^-26, about the square root of the unit roundoff.
const double kRelativeIncrement = 1.4901161193847656e-08;
// Norms are root mean squares of values divided by REL_ERROR * |y| + ABS_ERROR, so 0.1 stands for
// a tenth of the requested tolerance.
const double kConvergedNorm = 0.1;
const double kDivergingRatio = 3.0;
const char* const kIllConditioned = "Unable to converge due to an ill conditioned jacobian.";
const char* const kNoPerturbations = "Unable to get jacobian perturbation threshold!";
const char* const kSparseInitFailed = "Error initializing sparse solver!";
const char* const kSparsePrepareFailed =
    "Unable to prepare left hand side of the system probably due to an ill condition jacobian!";
const char* const kSparseSolveFailed = "Error solving the linear system!";
const char* const kInterpolationText = " step interpolation table.";

std::size_t atLeastOne(int count)
{
    return count > 0 ? static_cast<std::size_t>(count) : 1;
}

// Also decides in init() whether the M by M matrices are allocated; the Powell index belongs to
// neither this group nor the sparse one.
bool isDenseIndex(int index)
{
    return index == kDense || index == kDenseExt;
}

bool isSparseIndex(int index)
{
    return index == kSparse || index == kSparseExt;
}

// The solver's state for a scope.
class SolverStateScope {
public:
    // The previous mode is read before the new one is set, and the destructor writes it back, so
    // scopes can nest and an exception from the model does not leave the solver in Jacobian mode.
    SolverStateScope(INTEG_solver* solver, int state) : m_solver(solver)
    {
        m_saved = solver->getResidueCallMode();
        solver->setResidueCallMode(state);
    }
    ~SolverStateScope() { m_solver->setResidueCallMode(m_saved); }
    SolverStateScope(const SolverStateScope&) = delete;
    SolverStateScope& operator=(const SolverStateScope&) = delete;

private:
    INTEG_solver* m_solver;
    int m_saved = 0;
};

// The derivative callback of the sparse object. An exception of the model is kept for the
// integrator, which passes it on once the object has returned.
bool sparseDerivatives(double t, double* y, double* out, void* user)
{
    if (user == nullptr) return false;
    auto& integrator = *static_cast<INTEG_backwardEuler*>(user);
    try {
        // The result points into the model's own derivative vector, which the next evaluation
        // overwrites, so it is copied out at once.
        const double* f = integrator.evalDerivatives(t, y);
        std::copy(f, f + integrator.nDerivatives, out);
        return true;
    } catch (...) {
        // The first exception is the one kept; a further failing call before the object returns
        // does not replace it.
        if (!integrator.modelException) integrator.modelException = std::current_exception();
        return false;
    }
}

}  // namespace

const char* const INTEG_backwardEuler::kNoConvergence =
    "Convergence failed.\nTry increasing NSTEPS value and/or relaxing REL_ERROR and ABS_ERROR "
    "values.";

INTEG_backwardEuler::INTEG_backwardEuler(INTEG_simula* ownerModel, int index, INTEG_solver* owningSolver)
    : INTEG_method(ownerModel, index, owningSolver, integMethodName(index), true)
{
    reset();
}

INTEG_backwardEuler::~INTEG_backwardEuler()
{
    deletePluginInstance();
    dropSparseJacobian();
}

INTEG_method* INTEG_backwardEuler::create(int index, INTEG_solver* owningSolver, INTEG_simula* ownerModel)
{
    if (index < kDense || index > kSparseExt || owningSolver == nullptr || ownerModel == nullptr)
        return nullptr;
    return new INTEG_backwardEuler(ownerModel, index, owningSolver);
}

// The object comes from the loader and is given back by release(), not by delete. Setting the
// pointer to null makes a second call harmless and lets createSparseJacobian() build a new one.
void INTEG_backwardEuler::dropSparseJacobian()
{
    if (sparseJacobian != nullptr) sparseJacobian->release();
    sparseJacobian = nullptr;
}

// Emptying startStates is what makes the next init() size everything again, since init() judges by
// that vector's length whether there is work to do.
void INTEG_backwardEuler::reset()
{
    for (std::vector<double>* v : {&correction, &work, &iterationMatrix, &startStates,
                                   &startDerivatives, &endStates, &endDerivatives, &weights,
                                   &pluginJacobian, &minPerturbation, &maxPerturbation})
        v->clear();
    pivots.clear();
    stepStartTime = stepEndTime = 0.0;
    stateBytes = derivativeBytes = 0;
    iterationLimit = 0;
    reuseLimit = stepsSinceRefresh = 0;
    dropSparseJacobian();
    deletePluginInstance();
}

void INTEG_backwardEuler::init()
{
    // integrateTo() calls init() at each step, so the usual case has to return here; going on
    // would throw away the kept Jacobian and its reuse count.
    if (startStates.size() == static_cast<std::size_t>(nStates)) return;
    const std::size_t m = atLeastOne(nDerivatives);
    const std::size_t n = atLeastOne(nStates);
    stateBytes = nStates > 0 ? static_cast<std::size_t>(nStates) * sizeof(double) : 0;
    derivativeBytes = nDerivatives > 0 ? static_cast<std::size_t>(nDerivatives) * sizeof(double) : 0;
    correction.assign(m, 0.0);
    work.assign(m, 0.0);
    storageRefusal.clear();
    iterationMatrix.clear();
    pluginJacobian.clear();
    if (isDenseIndex(methodIndex)) {
        // Two matrices of M * M doubles are needed: for 1000 derivatives that is 8 million bytes
        // each. A refusal, or a failed allocation below, is kept as text and not thrown;
        // integrateTo() then reports it and fails before any matrix is touched.
        storageRefusal = densestorage::refusalIfTooLarge(nDerivatives);
        try {
            if (storageRefusal.empty()) {
                iterationMatrix.assign(m * m, 0.0);
                pluginJacobian.assign(m * m, 0.0);
            }
        } catch (const std::bad_alloc&) {
            iterationMatrix.clear();
            pluginJacobian.clear();
            storageRefusal = densestorage::refusal(nDerivatives);
        }
        pivots.assign(m, 0);
    }
    // The sparse object was handed pointers to the perturbation vectors, which are assigned anew
    // further down, so it is dropped first.
    if (isSparseIndex(methodIndex)) dropSparseJacobian();
    startStates.assign(n, 0.0);
    endStates.assign(n, 0.0);
    startDerivatives.assign(m, 0.0);
    endDerivatives.assign(m, 0.0);
    stepStartTime = stepEndTime = 0.0;
    iterationLimit = model->MAXITER;
    weights.assign(m, 0.0);
    minPerturbation.assign(m, 0.0);
    maxPerturbation.assign(m, 0.0);
    // Fills the lower and upper bounds of the increments used for the Jacobian; an entry that
    // stays 0 means no bound.
    if (!solver->getJacobianInfo(minPerturbation.data(), maxPerturbation.data(), nullptr, nullptr))
        model->runErrReport(244, kNoPerturbations);
    // A reuseLimit of 0 tells integrateTo() to read MAXBROYDEN and to force a Jacobian at the next
    // iteration.
    reuseLimit = stepsSinceRefresh = 0;
    if ((methodIndex == kDenseExt || methodIndex == kSparseExt) && storageRefusal.empty()) createPluginInstance();
}

// --- evaluations -------------------------------------------------------------------------------

const double* INTEG_backwardEuler::evalDerivatives(double t, double* y)
{
    INTEG_simula& m = *model;
    if (y != m.dyn) std::copy(y, y + nStates, m.dyn);
    // TIME is changed for the evaluation alone and comes back on each way out, exceptions
    // included.
    struct TimeBack {
        INTEG_simula& model;
        double time;
        ~TimeBack() { model.TIME = time; }
    } timeBack{m, m.TIME};
    m.TIME = t;
    clearAlgebraicsFailure();
    double time = t;
    if (m.nBoxes > 0 || m.nTransientAlgebraics > 0 || m.nExtraEquations > 0) {
        INTEG_boxRequestScope boxes(*this);
        if (m.nExtraEquations > 0)
            evaluateWithExtraEquations(m, t);
        else
            m.fres_root(&time, m.dyn, m.der, m.res);
        // The box requests are released before the check, so that they are already over if the
        // check raises the recorded failure.
        boxes.release();
        checkAlgebraicsFailure(t);
    } else {
        m.fres_root(&time, m.dyn, m.der, m.res);
    }
    // Undoes what evaluating a perturbed state changed in the model, using the state saved by
    // buildDenseJacobian() or prepareSparse(). Without it one column's perturbation would carry
    // over into the next.
    if (solver->getResidueCallMode() == kJacobianState) m.restoreState(true, false);
    return m.ldr;
}

// Builds df/dy by forward differences, one evaluation per column, and then turns it into the
// factored matrix I - h J unless jacobianOnly is set. der must hold the derivatives at the current
// dyn, as they are the base of the differences, and the weights must be filled, because init()
// leaves them at 0 and they are divided by below.
void INTEG_backwardEuler::buildDenseJacobian(double h, bool jacobianOnly)
{
    INTEG_simula& m = *model;
    const int M = nDerivatives;
    {
        SolverStateScope jacobianState(solver, kJacobianState);
        m.saveState(true);
        double* y = m.dyn;
        const double t = pluginInstance != nullptr ? m.TIME : stepEndTime;
        for (int i = 0; i < M; ++i) {
            // The increment is normally the error tolerance of the state. With y = 2, REL_ERROR =
            // 1e-4 and ABS_ERROR = 1e-6, 1 / weight is 2.01e-4, far above the relative floor of
            // about 3e-8. The upper bound is applied last, so it wins over the lower one.
            double delta = std::max(std::fabs(y[i]) * kRelativeIncrement, 1.0 / weights[i]);
            if (minPerturbation[i] > 0.0 && delta < minPerturbation[i]) delta = minPerturbation[i];
            if (maxPerturbation[i] > 0.0 && delta > maxPerturbation[i]) delta = maxPerturbation[i];
            const double saved = y[i];
            // The shift that survives rounding in saved + delta, which can differ from delta;
            // dividing by it keeps that rounding error out of the quotient.
            const double step = (saved + delta) - saved;
            y[i] = saved + delta;
            const double* f = nullptr;
            try {
                f = evalDerivatives(t, y);
            } catch (...) {
                // y is the model's own state vector, so the perturbed entry has to be put back
                // before the exception leaves.
                y[i] = saved;
                throw;
            }
            y[i] = saved;
            // Columns are stored one after another: the effect of state i on derivative j is at i
            // * M + j, the order the factorisation below receives.
            double* column = iterationMatrix.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(M);
            for (int j = 0; j < M; ++j) column[j] = (f[j] - m.der[j]) / step;
        }
        // The plug-in's copy is taken while the matrix is still the plain df/dy, before the lines
        // below scale and factor it in place.
        if (pluginInstance != nullptr && isDenseIndex(methodIndex))
            std::copy(iterationMatrix.begin(), iterationMatrix.end(), pluginJacobian.begin());
    }
    m.jacobianEvals += 1;
    if (jacobianOnly) return;
    // For one state with h = 0.1 and J = -50 this gives 5, and the diagonal step makes it 1 + 5 =
    // 6. Diagonal entries are M + 1 apart: 0, 4 and 8 for M = 3.
    for (std::size_t k = 0; k < iterationMatrix.size(); ++k) iterationMatrix[k] = -h * iterationMatrix[k];
    for (int i = 0; i < M; ++i) iterationMatrix[static_cast<std::size_t>(i) * static_cast<std::size_t>(M + 1)] += 1.0;
    INTEG_linearSystem system(&m);
    if (system.factorLU(iterationMatrix.data(), M, M, pivots.data()) != 0)
        m.runErrReport(201, stepStartTime, stepEndTime, kIllConditioned);
}

// work holds the right-hand side on entry and the solution on return. Without refresh the factors
// and pivots of the last build are used, so one must have been made before; the first iteration
// after init() or restart() sees to that.
void INTEG_backwardEuler::solveDense(double h, bool refresh)
{
    if (refresh) buildDenseJacobian(h, false);
    INTEG_linearSystem system(model);
    system.substituteLU(iterationMatrix.data(), nDerivatives, nDerivatives, pivots.data(), work.data());
}

// The object is made at the first sparse solve and then kept. After a failed init() it is dropped
// again, so a later call starts over instead of using a half-prepared one.
bool INTEG_backwardEuler::createSparseJacobian()
{
    if (sparseJacobian != nullptr) return true;
    INTEG_simula& m = *model;
    std::string message;
    TKI_sdlLoader* loader = createSdlLoader(message, &m);
    if (loader == nullptr) {
        m.runErrReport(244, message.c_str());
        return false;
    }
    sparseJacobian = loader->createSJC();
    if (sparseJacobian == nullptr ||
        !sparseJacobian->init(nDerivatives, 0, m.sparseNonZeros, &readSparsityPattern, solver, &m,
                              m.MT_JAC_THRESHOLD, m.MT_LU_THRESHOLD, &sparseDerivatives, this,
                              minPerturbation.data(), maxPerturbation.data(), 0, 0, false)) {
        dropSparseJacobian();
        m.runErrReport(244, kSparseInitFailed);
        return false;
    }
    return true;
}

void INTEG_backwardEuler::prepareSparse(double h, bool jacobianOnly)
{
    INTEG_simula& m = *model;
    bool prepared = false;
    {
        SolverStateScope jacobianState(solver, kJacobianState);
        m.saveState(true);
        // Cleared first because sparseDerivatives() stores an exception only into an empty slot;
        // an old one would hide the new one.
        modelException = nullptr;
        prepared = sparseJacobian->prepare(stepEndTime, m.dyn, m.der, weights.data(), 0, h, 1.0,
                                           jacobianOnly);
    }
    m.jacobianEvals += 1;
    // Handled after the scope has closed, so the solver is back in its previous mode, and before
    // the check of prepared, so the model's own error is passed on rather than the general
    // message.
    if (modelException) {
        const std::exception_ptr error = modelException;
        modelException = nullptr;
        std::rethrow_exception(error);
    }
    if (!prepared) m.runErrReport(244, kSparsePrepareFailed);
}

void INTEG_backwardEuler::solveSparse(double h, bool refresh)
{
    if (!createSparseJacobian()) return;
    if (refresh) prepareSparse(h, false);
    if (!sparseJacobian->solve(work.data())) model->runErrReport(244, kSparseSolveFailed);
}

// --- the step ----------------------------------------------------------------------------------

void INTEG_backwardEuler::restoreStart(double t)
{
    INTEG_simula& m = *model;
    std::copy(startStates.begin(), startStates.begin() + nStates, m.dyn);
    std::copy(startDerivatives.begin(), startDerivatives.begin() + nDerivatives, m.der);
    stepStartTime = stepEndTime = t;
}

bool INTEG_backwardEuler::integrateTo(double* t, double target, int* status, std::string* reason)
{
    if (INTEG_method::integrateTo(t, target, status, reason)) return true;
    *status = 0;
    init();
    if (!storageRefusal.empty()) {
        if (reason != nullptr) *reason = storageRefusal;
        model->runErrReport(201, *t, target, storageRefusal.c_str());
        return false;
    }
    if (pluginInstance != nullptr) return pluginStep(t, target, status, reason);
    INTEG_simula& m = *model;
    // The start is saved before any evaluation changes the model; the Newton iterations build each
    // iterate on it, and a failed step returns to it.
    std::copy(m.dyn, m.dyn + nStates, startStates.begin());
    std::copy(m.der, m.der + nDerivatives, startDerivatives.begin());
    stepStartTime = *t;
    stepEndTime = target;
    // Setting the count equal to the limit makes the first iteration build a Jacobian. The limit
    // is at least 1, as 0 means not yet set.
    if (reuseLimit == 0) reuseLimit = stepsSinceRefresh = std::max(1, m.MAXBROYDEN);
    // Without dynamic states there is nothing to iterate on, and the norms of the Newton path
    // would divide by M = 0. One evaluation at the target completes the step.
    if (nDerivatives < 1) {
        INTEG_methodEvaluationScope evaluations(solver);
        evalDerivatives(target, m.dyn);
        std::copy(m.dyn, m.dyn + nStates, endStates.begin());
        *status = 1;
        *t = target;
        return true;
    }
    if (methodIndex == kPowell) return powellStep(t, target, status, reason);
    return newtonStep(t, target, status, reason);
}

bool INTEG_backwardEuler::newtonStep(double* t, double tout, int* status, std::string* reason)
{
    INTEG_simula& m = *model;
    const int M = nDerivatives;
    const double t0 = *t;
    const double h = tout - t0;
    bool accepted = false;
    try {
        INTEG_methodEvaluationScope evaluations(solver);
        // The iteration ends on the size of its corrections, which a poor Jacobian can make small
        // far from a solution, so the residual has a say as well before the step is accepted.
        accepted = newtonIterations(tout, h, false) && residualSolved(h, true);
        if (!accepted) {
            // A kept Jacobian can lead the corrections to a point that only looks converged (at
            // a start where it misses the fast reactions, any point whose correction is small)
            // or away to another root: the step starts again with a Jacobian at every iterate.
            std::copy(startStates.begin(), startStates.begin() + nStates, m.dyn);
            std::copy(startDerivatives.begin(), startDerivatives.begin() + M, m.der);
            accepted = newtonIterations(tout, h, true) && residualSolved(h, false);
        }
    } catch (...) {
        // Whatever the model throws, the caller finds the states and derivatives of the step
        // start, and *t has not moved.
        restoreStart(t0);
        throw;
    }
    if (accepted) {
        *status = 1;
        *t = tout;
        std::copy(m.dyn, m.dyn + nStates, endStates.begin());
        std::copy(m.der, m.der + M, endDerivatives.begin());
        return true;
    }
    restoreStart(t0);
    if (reason != nullptr) *reason = kNoConvergence;
    m.runErrReport(201, t0, tout, kNoConvergence);
    return false;
}

// Solves y = y0 + h f(y) for correction = y - y0, starting from the model's current states with a
// correction of 0, so dyn must hold the start states on entry. On return dyn, der and correction
// belong to the same iterate, which residualNorm() relies on.
bool INTEG_backwardEuler::newtonIterations(double tout, double h, bool freshJacobians)
{
    INTEG_simula& m = *model;
    const int M = nDerivatives;
    const auto weightsFrom = [&](const double* y) {
        for (int k = 0; k < M; ++k) weights[k] = 1.0 / (std::fabs(y[k]) * m.REL_ERROR + m.ABS_ERROR);
    };
    weightsFrom(startStates.data());
    std::fill(correction.begin(), correction.end(), 0.0);
    const double* f = evalDerivatives(tout, m.dyn);
    std::copy(f, f + M, m.der);
    // These start values give c * rate = 2, above kConvergedNorm, so at least one iteration runs
    // when the limit allows it. The residual test in goOn(), which needs a factored matrix, is
    // therefore not reached before one exists.
    double c = 2.0;
    double cPrevious = 2.0;
    double rate = 1.0;
    bool converging = false;
    int j = 0;
    // With a Jacobian at every iterate the iteration also goes on until the residual is met
    // (a NaN norm ends it either way).
    const auto goOn = [&]() {
        if (c * rate > kConvergedNorm) return true;
        return freshJacobians && c * rate <= kConvergedNorm && !residualSolved(h, false);
    };
    while (j < iterationLimit && goOn()) {
        weightsFrom(m.dyn);
        // The right-hand side is the negative residual of the step's equation; the solve below
        // replaces it with the change to the correction.
        for (int k = 0; k < M; ++k) work[k] = h * m.der[k] - correction[k];
        const bool refresh = freshJacobians || stepsSinceRefresh >= reuseLimit;
        if (methodIndex == kDense)
            solveDense(h, refresh);
        else if (methodIndex == kSparse)
            solveSparse(h, refresh);
        // A NaN is not taken over, so the next ratio is still formed with the last usable norm.
        if (!std::isnan(c)) cPrevious = c;
        double sum = 0.0;
        for (int k = 0; k < M; ++k) {
            correction[k] += work[k];
            m.dyn[k] = startStates[k] + correction[k];
            sum += (weights[k] * work[k]) * (weights[k] * work[k]);
        }
        c = std::sqrt(sum / M);
        if (j > 0) {
            const double ratio = c / cPrevious;
            // The rate estimates how much of the error an iteration leaves, and it may fall to no
            // less than 0.3 of its last value. When c goes from 0.5 to 0.05 with rate 1, the ratio
            // is 0.1 but the rate becomes 0.3, and c * rate = 0.015 ends the iteration.
            rate = std::max(ratio, 0.3 * rate);
            if (!std::isnan(ratio)) converging = ratio < kDivergingRatio;
            if (!freshJacobians) {
                // Diverging with a kept Jacobian, the iterate has left the step's answer behind
                // and may settle on another root of the step's equations (Robertson's with a
                // negative concentration): the step starts again instead.
                if (!(ratio < kDivergingRatio)) return false;
                // With a limit of 2, a Jacobian built at j = 0 also serves j = 1 and j = 2, and j
                // = 3 builds the next. The first iteration of a step adds nothing to the count, so
                // a Jacobian can last over several steps.
                stepsSinceRefresh = stepsSinceRefresh < reuseLimit ? stepsSinceRefresh + 1 : 0;
            }
        }
        if (freshJacobians || (j == 0 && stepsSinceRefresh >= reuseLimit)) stepsSinceRefresh = 0;
        // der has to follow each new iterate, since the next right-hand side, the Jacobian's base
        // values and the residual are all taken from it.
        f = evalDerivatives(tout, m.dyn);
        std::copy(f, f + M, m.der);
        ++j;
    }
    // Running out of iterations is not yet a failure while the corrections were not diverging;
    // newtonStep() still puts such an iterate to residualSolved().
    return c * rate <= kConvergedNorm || (converging && j >= iterationLimit);
}

// Each equation's residual is measured in units of its state's tolerance at the current iterate. A
// NaN in it makes the comparison in residualMet() false, so it counts as not met.
double INTEG_backwardEuler::residualNorm(double h) const
{
    const INTEG_simula& m = *model;
    const int M = nDerivatives;
    double sum = 0.0;
    for (int k = 0; k < M; ++k) {
        const double r = (correction[k] - h * m.der[k]) / (std::fabs(m.dyn[k]) * m.REL_ERROR + m.ABS_ERROR);
        sum += r * r;
    }
    return std::sqrt(sum / M);
}

bool INTEG_backwardEuler::residualMet(double h) const
{
    return residualNorm(h) <= kResidualNorm;
}

// A stiff system can show a large residual very close to its solution. With h = 0.1 and J = -1e6
// the matrix is 100001, so a residual of 100 tolerances asks for a change of only 0.001 and the
// iterate passes. That change is judged but not applied: work is overwritten, while dyn and
// correction stay as they are.
bool INTEG_backwardEuler::residualSolved(double h, bool refresh)
{
    if (residualMet(h)) return true;
    const INTEG_simula& m = *model;
    const int M = nDerivatives;
    // The update the residual calls for: (I - h J) delta = h f(y) - correction.
    for (int k = 0; k < M; ++k) work[k] = h * m.der[k] - correction[k];
    if (methodIndex == kDense)
        solveDense(h, refresh);
    else if (methodIndex == kSparse)
        solveSparse(h, refresh);
    // A Jacobian built here serves the next iterations as one built by them would.
    if (refresh) stepsSinceRefresh = 0;
    double sum = 0.0;
    for (int k = 0; k < M; ++k) {
        const double d = work[k] / (std::fabs(m.dyn[k]) * m.REL_ERROR + m.ABS_ERROR);
        sum += d * d;
    }
    return std::sqrt(sum / M) <= kConvergedNorm;
}

void INTEG_backwardEuler::restart(double t)
{
    if (pluginInstance != nullptr) {
        try {
            pluginLoader->restart(pluginInstance, t, model->dyn);
        } catch (...) {
        }
        return;
    }
    // Equal times leave nothing to interpolate, and the zeroed limit makes the next step read
    // MAXBROYDEN again and build a new Jacobian, as the kept one belongs to the time before the
    // restart.
    stepStartTime = stepEndTime = t;
    reuseLimit = stepsSinceRefresh = 0;
}

void INTEG_backwardEuler::interpolate(double t, double* x, double* xdot)
{
    if (pluginInstance != nullptr) {
        pluginInterpolate(t, x, xdot);
        return;
    }
    const double a = stepStartTime;
    const double b = stepEndTime;
    // The times coincide after restart() and after a failed step, so such a request is reported
    // and x and xdot are left untouched.
    if (a == b || t < a || t > b || x == nullptr || xdot == nullptr) {
        model->runErrReport(244, (name + kInterpolationText).c_str());
        return;
    }
    const int n = nStates;
    const int m = nDerivatives;
    // At the exact ends the stored vectors are answered without evaluating the model, which keeps
    // its present state.
    if (t == a || t == b) {
        const bool atStart = t == a;
        const std::vector<double>& states = atStart ? startStates : endStates;
        const std::vector<double>& derivatives = atStart ? startDerivatives : endDerivatives;
        std::copy(states.begin(), states.begin() + n, x);
        std::copy(derivatives.begin(), derivatives.begin() + m, xdot);
        return;
    }
    hermiteInterpolate(t, a, b, startStates.data(), startDerivatives.data(), endStates.data(),
                       endDerivatives.data(), m, x);
    // The polynomial covers the m dynamic states; the remaining entries of x take their values
    // from the step start.
    std::copy(startStates.begin() + m, startStates.begin() + n, x + m);
    INTEG_methodEvaluationScope evaluations(solver);
    // The derivatives come from the model at the interpolated state, not from the slope of the
    // polynomial. The evaluation leaves x in the model's dyn, so the model no longer holds the end
    // of the step afterwards.
    const double* f = evalDerivatives(t, x);
    std::copy(f, f + m, xdot);
}

INTEG_method* makeBackwardEulerPrototype()
{
    return new INTEG_backwardEuler(Exemplar::PrototypeTag{});
}
