// The IDAS driver.
#include "integrators/INTEG_idas.h"

#include <algorithm>

#include "MVC/MVC_builtinSymbols.h"
#include "core/TKI_sdlLoader.h"
#include "integrators/INTEG_sparsityInfo.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// configureObject passes these entries to the object by address, and phaseCallback stores the
// value it receives as the solver's residue call mode. Entry 2 therefore has to stay equal to
// kJacobianPhase, which both callbacks test for.
const int kPhases[5] = {0, 1, 2, 3, 4};
const bool kConsistentValues = true;
const int kJacobianPhase = 2;
const int kStopCode = 287;
const char* const kAlgebraicErrorTest = "TR_ENABLE_ALG_ERR_TEST";

INTEG_idas* driverOf(void* user)
{
    return static_cast<INTEG_idas*>(user);
}

// Whether the algebraic unknowns take part in the error test (a model variable of that name,
// true without one).
bool algebraicErrorTest(INTEG_simula& model)
{
    return model.existsVariable(kAlgebraicErrorTest) ? model.getValueBool(kAlgebraicErrorTest) : true;
}

}  // namespace

// The -1 doubles as create's test for an index this driver does not serve, and configureObject
// compares the code with 0 to recognise the dense solver.
int idasLinearSolverCode(int index)
{
    switch (index) {
    case 11: return 0;
    case 12: return 4;
    case 14: return 5;
    case 15: return 6;
    case 18: return 7;
    default: return -1;
    }
}

INTEG_idas::INTEG_idas(INTEG_simula* ownerModel, int index, INTEG_solver* owningSolver)
    : INTEG_method(ownerModel, index, owningSolver, integMethodName(index), false)
{
}

INTEG_idas::~INTEG_idas()
{
    releaseObject(sdlSolver);
}

INTEG_method* INTEG_idas::create(int index, INTEG_solver* owningSolver, INTEG_simula* ownerModel)
{
    if (idasLinearSolverCode(index) < 0 || owningSolver == nullptr || ownerModel == nullptr)
        return nullptr;
    return new INTEG_idas(ownerModel, index, owningSolver);
}

void INTEG_idas::init()
{
    if (configurationDue(*model, sdlSolver)) configure(*this, [this]() { configureObject(); });
}

void INTEG_idas::configureObject()
{
    INTEG_simula& m = *model;
    // A model without states leaves before the wrapper is loaded. The noStates flag then makes
    // restart return early instead of re-initialising an object that was never created.
    noStates = nStates < 1;
    if (noStates) {
        needsInit = false;
        return;
    }
    releaseObject(sdlSolver);
    // A negative count of extra equations adds nothing: 10 unknowns with 3 extra equations give
    // 13, with -1 they give 10.
    problemSize = nStates + std::max(0, m.nExtraEquations);
    linearSolverCode = idasLinearSolverCode(methodIndex);
    if (refusesDenseMatrix(problemSize, linearSolverCode == 0)) {
        needsInit = false;
        return;
    }
    TKI_sdlLoader* loader = loadWrapper(m);
    if (loader == nullptr) return;
    sdlSolver = loader->createIDAS();
    if (sdlSolver == nullptr) {
        m.runErrReport(244, kNoInstance);
        return;
    }
    SDL_idasSolver& s = *sdlSolver;
    // Negative steps from the model become 0. These values are members, so the addresses passed to
    // the setters below outlive this call.
    initialStep = std::max(m.INIT_INTEG_STEP, 0.0);
    maxStep = std::max(m.MAX_INTEG_STEP, 0.0);
    maxOrder = 5;
    rememberConfiguration(m);
    // The chain stops at the first setter that fails and ok guards the later groups, so no further
    // setter runs before lastError is read for report 244.
    bool ok = s.setProblemSize(&problemSize) && s.setModelFunction(&residualCallback) &&
              s.setStartTime(&m.TIME) && s.setStopTime(&m.TSTOP) && s.setVectors(m.dyn, m.der) &&
              s.setUserData(this) && s.setMaxOrder(&maxOrder) && s.setInitialStep(&initialStep) &&
              s.setMaxStep(&maxStep) && s.setJacobianThreshold(m.MT_JAC_THRESHOLD) &&
              s.setLuThreshold(m.MT_LU_THRESHOLD) && s.setLinearSolver(&linearSolverCode) &&
              s.setRelTolerance(&m.REL_ERROR);
    const bool errorTest = algebraicErrorTest(m);
    // The marks are needed in two cases: to compute consistent initial values, and to take the
    // algebraic unknowns out of the error test. With 5 unknowns and 3 derivatives they are 1, 1,
    // 1, 0, 0.
    if (ok && (m.IDAS_FIX_INIT_VAL || !errorTest)) {
        algebraicIds.assign(static_cast<std::size_t>(problemSize), 0.0);
        std::fill(algebraicIds.begin(), algebraicIds.begin() + nDerivatives, 1.0);
        if (m.IDAS_FIX_INIT_VAL) ok = s.setConsistentInitialValues(&kConsistentValues, algebraicIds.data());
        if (ok && !errorTest) ok = s.setAlgebraicIds(algebraicIds.data());
    }
    ok = ok && s.setSparsity(m.sparseNonZeros, &readSparsityPattern, solver, &m) &&
         s.setRetryFunction(&retryCallback) &&
         s.setPhaseFunction(&phaseCallback, &kPhases[0], &kPhases[1], &kPhases[2], &kPhases[3],
                            &kPhases[4]) &&
         s.setStepReductionFunction(&stepReductionCallback);
    ok = ok && applyJacobianSettings(*this, s, problemSize);
    ok = ok && applyOptionalSettings(m, s, nullptr);
    if (!ok) m.runErrReport(244, s.lastError());
    needsInit = false;
}

bool INTEG_idas::integrateTo(double* t, double target, int* status, std::string* reason)
{
    // residualCallback raises this flag and retryCallback reads it. Clearing it here keeps a stop
    // from an earlier call from blocking the retries of this one.
    stopRequested = false;
    if (INTEG_method::integrateTo(t, target, status, reason)) return true;
    *status = 0;
    // reset only sets needsInit, so a due object is created here, just before the step that needs
    // it.
    init();
    return integrateObject(*this, sdlSolver, t, target, status, reason, false);
}

void INTEG_idas::restart(double t)
{
    // A configuration that is due hands TIME, dyn and der to the new object itself, so no
    // re-initialisation follows it.
    if (configurationDue(*model, sdlSolver)) {
        init();
        return;
    }
    if (noStates || sdlSolver == nullptr) return;
    // The re-initialisation after events evaluated the model at its new state: its derivative
    // results, not the derivatives from before the events, start IDAS consistently.
    std::copy(model->ldr, model->ldr + nDerivatives, model->der);
    reinitObject(*this, sdlSolver, t, model->der);
}

void INTEG_idas::interpolate(double t, double* x, double* xdot)
{
    interpolateObject(*this, sdlSolver, t, x, xdot);
}

// --- callbacks ---------------------------------------------------------------------------------

bool INTEG_idas::residualCallback(double t, double* y, double* yp, double* r, void* user)
{
    if (user == nullptr) return false;
    INTEG_idas& driver = *driverOf(user);
    INTEG_simula& m = *driver.model;
    const int n = driver.problemSize;
    try {
        std::fill(r, r + n, 0.0);
        double* x = driver.statesFor(m, y, n, driver.fullStates, m.dyn);
        double* d = driver.statesFor(m, yp, n, driver.fullDerivatives, m.der);
        // When the model has more unknowns than IDAS solves for, it writes its residues to a
        // separate buffer and only the first n return to r. With 12 unknowns and n = 10, residues
        // 0 to 9 are copied.
        double* residues = m.nUnknowns > n ? driver.statesFor(m, r, n, driver.fullResidues, nullptr) : r;
        double time = t;
        const bool ok = m.fres_root(&time, x, d, residues);
        if (residues != r) std::copy(residues, residues + n, r);
        // This undoes what the evaluation changed in the model, going back to the state
        // phaseCallback saved on entering the Jacobian phase, so that one column's evaluation does
        // not influence the next.
        if (driver.solver->getResidueCallMode() == kJacobianPhase) m.restoreState(true, true);
        return ok;
    } catch (const ERROR_INFO& error) {
        // The stop is recorded because the return value alone cannot tell it from an ordinary
        // failed evaluation. Exceptions end here and do not pass through the wrapper.
        if (error.errorCode() == kStopCode || error.isStop()) driver.stopRequested = true;
        return false;
    } catch (...) {
        return false;
    }
}

bool INTEG_idas::retryCallback(double t, double* y, double* yp, void* user)
{
    if (user == nullptr) return false;
    INTEG_idas& driver = *driverOf(user);
    // A stop of the model is no failure to retry.
    if (driver.stopRequested) return false;
    INTEG_simula& m = *driver.model;
    const int n = driver.problemSize;
    const int states = driver.nDerivatives;
    try {
        // The report runs inside the try block, so if it throws, the retry is given up.
        m.runErrReport(293, driver.name.c_str());
        std::fill(m.res, m.res + states, 0.0);
        std::copy(y, y + n, m.dyn);
        std::copy(yp, yp + states, m.der);
        // The model is re-initialised from IDAS's current values, placed in dyn and der above. The
        // resulting states and derivative results then go back into y and yp, and der is set to
        // match. Entries of yp beyond the derivatives stay untouched.
        driver.solver->reinitAfterEvent(t);
        std::copy(m.dyn, m.dyn + n, y);
        std::copy(m.ldr, m.ldr + states, yp);
        std::copy(m.ldr, m.ldr + states, m.der);
        return true;
    } catch (...) {
        return false;
    }
}

void INTEG_idas::phaseCallback(void* user, const int* phase, int* result)
{
    if (user == nullptr || phase == nullptr || result == nullptr) return;
    INTEG_idas& driver = *driverOf(user);
    INTEG_solver& solver = *driver.solver;
    solver.setResidueCallMode(*phase);
    if (*phase == kJacobianPhase) {
        driver.model->eSetJacPerturbedVar(-1);
        try {
            // The state saved here is the one residualCallback restores after each Jacobian
            // evaluation. An exception from the save is swallowed, so the phase change still
            // completes.
            driver.model->saveState(true);
        } catch (...) {
        }
    }
    *result = solver.inequalityGroupChanged ? 1 : 0;
    solver.inequalityGroupChanged = false;
}

void INTEG_idas::stepReductionCallback(double t, double ratio, const double* weights,
                                       const double* errors, int count, void* user)
{
    if (user == nullptr) return;
    reportStepReduction(*driverOf(user), t, ratio, weights, errors, count);
}

INTEG_method* makeIdasPrototype()
{
    // The prototype has neither model nor solver; its create makes the working drivers.
    return new INTEG_idas(Exemplar::PrototypeTag{});
}
