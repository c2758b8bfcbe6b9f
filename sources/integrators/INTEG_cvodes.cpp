// The CVODE driver.
#include "integrators/INTEG_cvodes.h"

#include <algorithm>

#include "MVC/MVC_builtinSymbols.h"
#include "core/TKI_sdlLoader.h"
#include "integrators/INTEG_sparsityInfo.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

const int kPhases[5] = {0, 1, 2, 3, 4};
// The phase in which evaluations build a Jacobian. phaseCallback stores the phase as the solver's
// residue call mode, and rightHandSideCallback compares that mode with this value.
const int kJacobianPhase = 2;
const int kStopCode = 287;
const int kAdams = 16;
const int kBdf = 17;
const int kBdfSparse = 19;
const int kDenseSolver = 0;
const int kSparseSolver = 7;

// Valid because configureObject registers this as an INTEG_cvodes pointer. The class has two
// bases, so a pointer to one of them passed as user data could come back with the wrong address.
INTEG_cvodes* driverOf(void* user)
{
    return static_cast<INTEG_cvodes*>(user);
}

}  // namespace

INTEG_cvodes::INTEG_cvodes(INTEG_simula* ownerModel, int index, INTEG_solver* owningSolver)
    : INTEG_method(ownerModel, index, owningSolver, integMethodName(index), false)
{
}

INTEG_cvodes::~INTEG_cvodes()
{
    releaseObject(sdlSolver);
}

INTEG_method* INTEG_cvodes::create(int index, INTEG_solver* owningSolver, INTEG_simula* ownerModel)
{
    // Only the three CVODE methods are accepted, and a null result is the only sign of refusal.
    if ((index != kAdams && index != kBdf && index != kBdfSparse) || owningSolver == nullptr ||
        ownerModel == nullptr)
        return nullptr;
    return new INTEG_cvodes(ownerModel, index, owningSolver);
}

void INTEG_cvodes::init()
{
    if (configurationDue(*model, sdlSolver)) configure(*this, [this]() { configureObject(); });
}

// Builds a new CVODE object and hands it the model's settings. The steps run in order, and an
// early return leaves the object unconfigured; a model without states or a refused dense matrix
// also clears needsInit, since there is nothing left to set up.
void INTEG_cvodes::configureObject()
{
    INTEG_simula& m = *model;
    noStates = nStates < 1;
    if (noStates) {
        needsInit = false;
        return;
    }
    releaseObject(sdlSolver);
    equivalenceList.clear();
    // Methods 16 and 17 use a full matrix, so their size is checked before the wrapper is loaded;
    // the sparse method passes false.
    if (refusesDenseMatrix(nDerivatives, methodIndex != kBdfSparse)) {
        needsInit = false;
        return;
    }
    TKI_sdlLoader* loader = loadWrapper(m);
    if (loader == nullptr) return;
    sdlSolver = methodIndex == kAdams ? loader->createCVODEA() : loader->createCVODEB();
    if (sdlSolver == nullptr) {
        m.runErrReport(244, kNoInstance);
        return;
    }
    if (m.nTransientAlgebraics != 0) {
        m.runErrReport(272);
        return;
    }
    SDL_cvodeSolver& s = *sdlSolver;
    problemSize = nDerivatives;
    linearSolverCode = kDenseSolver;
    // The object is given the addresses of these settings, so they are members and not locals. A
    // negative step from the model becomes 0.
    initialStep = std::max(m.INIT_INTEG_STEP, 0.0);
    maxStep = std::max(m.MAX_INTEG_STEP, 0.0);
    minStep = 0.0;
    rememberConfiguration(m);
    static const int kFirstSolver = kDenseSolver;
    // Each call runs only if the ones before it succeeded, so the error text reported at the end
    // belongs to the first setting that failed.
    bool ok = s.setProblemSize(&problemSize) && s.setModelFunction(&rightHandSideCallback) &&
              s.setStartTime(&m.TIME) && s.setStopTime(&m.TSTOP) && s.setVectors(m.dyn, nullptr);
    // Stability detection concerns the BDF formulas only, so the Adams method leaves it out.
    if (ok && methodIndex != kAdams) ok = s.setStabilityDetection(1);
    ok = ok && s.setUserData(this) && s.setInitialStep(&initialStep) && s.setMaxStep(&maxStep) &&
         s.setMinStep(&minStep) && s.setJacobianThreshold(m.MT_JAC_THRESHOLD) &&
         s.setLuThreshold(m.MT_LU_THRESHOLD) && s.setLinearSolver(&kFirstSolver) &&
         s.setRelTolerance(&m.REL_ERROR) &&
         s.setSparsity(m.sparseNonZeros, &readSparsityPattern, solver, &m);
    // The object starts with the dense solver and gets its final one only after the sparsity
    // pattern is set: method 19 goes from 0 to 7, while 16 and 17 stay at 0.
    linearSolverCode = methodIndex == kBdfSparse ? kSparseSolver : kDenseSolver;
    ok = ok && s.setLinearSolver(&linearSolverCode) && s.setRetryFunction(&retryCallback) &&
         s.setPhaseFunction(&phaseCallback, &kPhases[0], &kPhases[1], &kPhases[2], &kPhases[3],
                            &kPhases[4]) &&
         s.setStepReductionFunction(&stepReductionCallback);
    // Only with this switch does the object write columnCounter itself; otherwise
    // rightHandSideCallback counts the evaluations.
    if (ok && solver->perturbedVariableFlag())
        ok = s.setEquivalenceFunction(&equivalenceCallback, &columnCounter);
    ok = ok && applyJacobianSettings(*this, s, problemSize);
    ok = ok && applyOptionalSettings(m, s, &s);
    if (!ok) m.runErrReport(244, s.lastError());
    // Cleared even when a setting was refused; reset() sets it again.
    needsInit = false;
}

bool INTEG_cvodes::integrateTo(double* t, double target, int* status, std::string* reason)
{
    // A stop noted during an earlier call must not make retryCallback refuse in this one.
    stopRequested = false;
    // When the base class reports the call as done, the CVODE object is not touched.
    if (INTEG_method::integrateTo(t, target, status, reason)) return true;
    *status = 0;
    init();
    return integrateObject(*this, sdlSolver, t, target, status, reason, true);
}

void INTEG_cvodes::restart(double t)
{
    // A fresh configuration already takes its start from the model's time and states, so
    // reinitialising the object as well is not needed.
    if (configurationDue(*model, sdlSolver)) {
        init();
        return;
    }
    reinitObject(*this, sdlSolver, t, nullptr);
}

void INTEG_cvodes::interpolate(double t, double* x, double* xdot)
{
    interpolateObject(*this, sdlSolver, t, x, xdot);
}

// --- callbacks ---------------------------------------------------------------------------------

bool INTEG_cvodes::rightHandSideCallback(double t, double* y, double* ydot, void* user)
{
    if (user == nullptr) return false;
    INTEG_cvodes& driver = *driverOf(user);
    INTEG_simula& m = *driver.model;
    const int states = driver.nDerivatives;
    try {
        m.saveState(true);
        std::fill(ydot, ydot + states, 0.0);
        std::fill(m.res, m.res + states, 0.0);
        // While a Jacobian is built, the model is told which column is perturbed. Without
        // equivalences the running column counts from 1. With them columnCounter indexes the list:
        // for a list of 4 and 7, counter 1 gives 7, and counter 2 lies outside and gives -1.
        if (driver.solver->getResidueCallMode() == kJacobianPhase) {
            if (driver.solver->perturbedVariableFlag()) {
                if (driver.equivalenceList.empty()) {
                    m.eSetJacPerturbedVar(++driver.runningColumn);
                } else {
                    const std::size_t k = static_cast<std::size_t>(driver.columnCounter);
                    m.eSetJacPerturbedVar(k < driver.equivalenceList.size() ? driver.equivalenceList[k] : -1);
                }
            } else {
                ++driver.columnCounter;
            }
        }
        double* x = driver.statesFor(m, y, states, driver.fullStates, m.dyn);
        double* d = driver.statesFor(m, ydot, states, driver.fullDerivatives, m.der);
        double time = t;
        m.fres_root(&time, x, d, m.res);
        // The result is read from m.ldr, where the evaluation leaves the derivatives, and not from
        // the residuals.
        std::copy(m.ldr, m.ldr + states, ydot);
        // -1 stands for no perturbed column. Every way out resets it, so a later ordinary
        // evaluation is not taken for part of a Jacobian.
        m.eSetJacPerturbedVar(-1);
        m.restoreState(true, true);
        return true;
    } catch (const ERROR_INFO& error) {
        // Returning false alone looks like an ordinary failed evaluation; the flag is what makes
        // retryCallback give up after a stop.
        if (error.errorCode() == kStopCode || error.isStop()) driver.stopRequested = true;
        m.eSetJacPerturbedVar(-1);
        return false;
    } catch (...) {
        m.eSetJacPerturbedVar(-1);
        return false;
    }
}

bool INTEG_cvodes::retryCallback(double t, double* y, double*, void* user)
{
    if (user == nullptr) return false;
    INTEG_cvodes& driver = *driverOf(user);
    if (driver.stopRequested) return false;
    INTEG_simula& m = *driver.model;
    const int states = driver.nDerivatives;
    try {
        m.runErrReport(293, driver.name.c_str());
        std::copy(y, y + states, m.dyn);
        std::fill(m.der, m.der + states, 0.0);
        std::fill(m.res, m.res + states, 0.0);
        double time = t;
        // The model is evaluated at the point to restart from, so that its derivatives are current
        // before reinitAfterEvent runs.
        m.fres_root(&time, m.dyn, m.der, m.res);
        std::copy(m.ldr, m.ldr + states, m.der);
        driver.solver->reinitAfterEvent(t);
        // reinitAfterEvent works on the model and may change its states, so y is filled from the
        // model afterwards and not before.
        std::copy(m.dyn, m.dyn + states, y);
        std::copy(m.ldr, m.ldr + states, m.der);
        return true;
    } catch (...) {
        return false;
    }
}

void INTEG_cvodes::phaseCallback(void* user, const int* phase, int* result)
{
    if (user == nullptr || phase == nullptr || result == nullptr) return;
    INTEG_cvodes& driver = *driverOf(user);
    INTEG_solver& solver = *driver.solver;
    solver.setResidueCallMode(*phase);
    if (*phase == kJacobianPhase) {
        driver.model->eSetJacPerturbedVar(-1);
        driver.columnCounter = 0;
    }
    // Reset at every phase change, so the first perturbed evaluation of a Jacobian gets column 1.
    driver.runningColumn = 0;
    *result = solver.inequalityGroupChanged ? 1 : 0;
    // Cleared once it has been passed on, so one change of the inequality group is signalled to
    // the object a single time.
    solver.inequalityGroupChanged = false;
}

void INTEG_cvodes::stepReductionCallback(double t, double ratio, const double* weights,
                                         const double* errors, int count, void* user)
{
    if (user == nullptr) return;
    reportStepReduction(*driverOf(user), t, ratio, weights, errors, count);
}

int INTEG_cvodes::equivalenceCallback(int count, int* group, int* column, void* user)
{
    if (user == nullptr) return 0;
    INTEG_cvodes& driver = *driverOf(user);
    try {
        // Rebuilt from scratch with one entry per group, in group order, because
        // rightHandSideCallback uses the group number as index. An exception gives 0, the failure
        // result.
        driver.equivalenceList.clear();
        for (int i = 0; i < count; ++i)
            driver.equivalenceList.push_back(driver.model->sparseGetEquiv(group[i], &column[i]));
        return 1;
    } catch (...) {
        return 0;
    }
}

INTEG_method* makeCvodesPrototype()
{
    // The prototype has no model or solver; its create makes the drivers that integrate.
    return new INTEG_cvodes(Exemplar::PrototypeTag{});
}
