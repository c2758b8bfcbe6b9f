// The Adams-Moulton methods AM1, AM2 and AM4: one Newton solve per step.
#include "integrators/INTEG_adamsMoulton.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/ERROR_INFO.h"
#include "core/TKI_numberText.h"
#include "integrators/INTEG_methodEvaluation.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

const int kAM1 = 8;
const int kAM2 = 9;
const int kAM4 = 10;
// The marker is compared with == in historyAvailable(), so it must be a value that is stored and
// read back exactly. Zero would not do, as a derivative of 0 is an ordinary history entry.
const double kUnavailable = DBL_MIN;
// An absolute time difference: startsFromLastEnd() and interpolate() take two times no further
// apart than this as the same instant.
const double kAtStepStart = 1e-10;
const int kStepFailure = 201;
const int kStepWarning = 242;
const int kConverged = 1;

const char* methodName(int index)
{
    switch (index) {
    case kAM1:
        return "AM1 (Adams-Moulton-order-1)";
    case kAM2:
        return "AM2 (Adams-Moulton-order-2)";
    default:
        return "AM4 (Adams-Moulton-order-4)";
    }
}

// The label of the Adams-Moulton relation of a state named `n`.
std::string relationLabel(int index, const std::string& n)
{
    const std::string d = n + "'";
    switch (index) {
    case kAM1:
        return n + "(t)-" + n + "(t-1)" + "-(&Delta;t*" + d + "(t))";
    case kAM2:
        return n + "(t)-" + n + "(t-1)" + "-0.5*&Delta;t* (" + d + "(t)+" + d + "(t-1))";
    case kAM4:
        return n + "(t)-" + n + "(t-1)-&Delta;t/24* (9*" + d + "(t)+19*" + d + "(t-1)-5*" + d +
               "(t-2)+" + d + "(t-3))";
    default:
        return "Unknown residue";
    }
}

std::size_t atLeastOne(int n)
{
    return n > 0 ? static_cast<std::size_t>(n) : 1;
}

// The model's silent mode and the switch of an integrator's inner solve for one solve, both
// put back however it ends.
class InnerSolveScope {
public:
    // Both old values are read in the initialiser list, before the body changes either of them.
    // With silent false the mode is left as it is, so a model that was already silent stays so.
    InnerSolveScope(INTEG_simula& model, bool silent)
        : m_model(model), m_silent(model.silentMode()), m_inner(model.implicitStepActive)
    {
        m_model.implicitStepActive = true;
        if (silent) m_model.setSilentMode(true);
    }
    ~InnerSolveScope()
    {
        m_model.implicitStepActive = m_inner;
        if (m_model.silentMode() != m_silent) m_model.setSilentMode(m_silent);
    }
    InnerSolveScope(const InnerSolveScope&) = delete;
    InnerSolveScope& operator=(const InnerSolveScope&) = delete;

private:
    INTEG_simula& m_model;
    bool m_silent;
    bool m_inner;
};

}  // namespace

INTEG_adamsMoulton::INTEG_adamsMoulton(INTEG_simula* ownerModel, int index,
                                       INTEG_solver* owningSolver)
    : INTEG_method(ownerModel, index, owningSolver, methodName(index), true)
{
    init();
}

INTEG_method* INTEG_adamsMoulton::create(int index, INTEG_solver* owningSolver,
                                         INTEG_simula* ownerModel)
{
    if (index != kAM1 && index != kAM2 && index != kAM4) return nullptr;
    return new INTEG_adamsMoulton(ownerModel, index, owningSolver);
}

// The layout of z set here is shared by unknownsFromModel(), unknownsToModel(), amResidual() and
// the name arrays, so they have to change together. With n = 5, m = 3 and one extra equation,
// systemSize is 9: states at 0 to 2, their derivatives at 3 to 5, the algebraic unknowns (j = 3,
// 4) at m + j = 6 and 7, and the extra one at m + n = 8.
void INTEG_adamsMoulton::init()
{
    const int n = nStates;
    const int m = nDerivatives;
    nExtra = model != nullptr ? std::max(model->nExtraEquations, 0) : 0;
    systemSize = n + m + nExtra;
    nDynamic = m;
    const std::size_t system = atLeastOne(systemSize);
    startUnknowns.assign(system, 0.0);
    unknowns.assign(system, 0.0);
    residuals.assign(system, 0.0);
    evalState.assign(atLeastOne(n), 0.0);
    evalRates.assign(atLeastOne(n), 0.0);
    evalResidues.assign(atLeastOne(n), 0.0);
    // Has to follow the three assign calls above, which cut the evaluation arrays back to n
    // entries, while amResidual() copies the model's full nUnknowns into them.
    coverModelUnknowns();
    savedState.assign(atLeastOne(n), 0.0);
    savedDerivatives.assign(atLeastOne(n), 0.0);
    for (std::vector<double>& entry : history) entry.assign(atLeastOne(n), kUnavailable);
    // The unknowns have just been zeroed, so they no longer describe the end of a step and
    // startsFromLastEnd() must not compare against them.
    endDerivativesCurrent = false;

    unknownNames.assign(static_cast<std::size_t>(std::max(systemSize, 0)), std::string());
    equationNames.assign(unknownNames.size(), std::string());
    if (solver == nullptr) return;
    for (int i = 0; i < m; ++i) {
        const std::string state = solver->getDynamicVarName(i, -1);
        unknownNames[static_cast<std::size_t>(i)] = state;
        unknownNames[static_cast<std::size_t>(m + i)] = state + "'";
        equationNames[static_cast<std::size_t>(i)] = relationLabel(methodIndex, state);
        equationNames[static_cast<std::size_t>(m + i)] = "Residue(" + state + "'(t+1))";
    }
    for (int j = m; j < n; ++j) {
        unknownNames[static_cast<std::size_t>(m + j)] = solver->getDynamicVarName(j, -1);
        equationNames[static_cast<std::size_t>(m + j)] = solver->getDynamicEquation(j, -1);
    }
    const int k = firstExtra();
    for (int e = 0; e < nExtra; ++e) {
        unknownNames[static_cast<std::size_t>(m + n + e)] = solver->getDynamicVarName(k + e, -1);
        equationNames[static_cast<std::size_t>(m + n + e)] = solver->getDynamicEquation(k + e, -1);
    }
}

// The extra unknowns are the last nExtra of the model's vector, and the result is kept from
// falling inside the method's own states. With nUnknowns = 9, nExtra = 2 and nStates = 5 the first
// one is at 7, not at 5.
int INTEG_adamsMoulton::firstExtra() const
{
    if (model == nullptr) return nStates;
    return std::max(model->nUnknowns - nExtra, nStates);
}

void INTEG_adamsMoulton::unknownsFromModel(double* z) const
{
    const INTEG_simula& owner = *model;
    const int n = nStates;
    const int m = nDynamic;
    for (int i = 0; i < m; ++i) {
        z[i] = owner.dyn[i];
        z[m + i] = owner.der[i];
    }
    for (int j = m; j < n; ++j) z[m + j] = owner.dyn[j];
    const int k = firstExtra();
    for (int e = 0; e < nExtra; ++e) z[m + n + e] = owner.dyn[k + e];
}

void INTEG_adamsMoulton::unknownsToModel(const double* z)
{
    INTEG_simula& owner = *model;
    const int n = nStates;
    const int m = nDynamic;
    for (int i = 0; i < m; ++i) {
        owner.dyn[i] = z[i];
        owner.der[i] = z[m + i];
    }
    for (int j = m; j < n; ++j) owner.dyn[j] = z[m + j];
    const int k = firstExtra();
    for (int e = 0; e < nExtra; ++e) owner.dyn[k + e] = z[m + n + e];
}

// The states are compared exactly, without a tolerance: any change made between two steps, however
// small, makes the stored derivatives stale. A NaN differs from itself and so also leads to a new
// evaluation. The extra unknowns are not compared.
bool INTEG_adamsMoulton::startsFromLastEnd(double t) const
{
    if (!endDerivativesCurrent || std::fabs(t - endTime) > kAtStepStart) return false;
    const INTEG_simula& owner = *model;
    const int n = nStates;
    const int m = nDynamic;
    for (int i = 0; i < m; ++i)
        if (owner.dyn[i] != unknowns[i] || owner.der[i] != unknowns[m + i]) return false;
    for (int j = m; j < n; ++j)
        if (owner.dyn[j] != unknowns[m + j]) return false;
    return true;
}

// The model leaves its computed derivatives in ldr, so they are copied into der, from where
// integrateTo() takes both the saved start derivatives and the newest history entry.
void INTEG_adamsMoulton::evaluateStartDerivatives(double t)
{
    INTEG_simula& owner = *model;
    INTEG_methodEvaluationScope evaluations(solver);
    double time = t;
    owner.fres_root(&time, owner.dyn, owner.der, owner.res);
    std::copy(owner.ldr, owner.ldr + nDynamic, owner.der);
}

// Called again at each residue evaluation because nUnknowns can grow after init(). The arrays are
// enlarged here and not shrunk, so pointers into them must not be kept across a call.
void INTEG_adamsMoulton::coverModelUnknowns()
{
    if (model == nullptr) return;
    const std::size_t needed = atLeastOne(std::max(model->nUnknowns, nStates));
    if (evalState.size() >= needed) return;
    evalState.resize(needed, 0.0);
    evalRates.resize(needed, 0.0);
    evalResidues.resize(needed, 0.0);
}

bool INTEG_adamsMoulton::historyAvailable(int k, int i) const
{
    return history[k][static_cast<std::size_t>(i)] != kUnavailable;
}

void INTEG_adamsMoulton::markHistoryUnavailable()
{
    for (std::vector<double>& entry : history) std::fill(entry.begin(), entry.end(), kUnavailable);
}

// Besides clearing the entries it sets historyReset, which the next integrateTo() consumes: on a
// model with extra equations that step then does not record its start derivative either.
void INTEG_adamsMoulton::restart(double)
{
    for (std::vector<double>& entry : history)
        std::fill(entry.begin(), entry.begin() + std::max(nDerivatives, 0), kUnavailable);
    historyReset = true;
    endDerivativesCurrent = false;
}

void INTEG_adamsMoulton::amResidual(int*, double* z, double* res, int*)
{
    INTEG_simula& owner = *model;
    const int n = nStates;
    const int m = nDynamic;
    const double h = nextTime - prevTime;
    coverModelUnknowns();
    unknownsToModel(z);
    // The model is evaluated on copies, so whatever it writes into the vectors it is given does
    // not alter the z values just placed in dyn and der.
    std::copy(owner.dyn, owner.dyn + owner.nUnknowns, evalState.begin());
    std::copy(owner.der, owner.der + owner.nUnknowns, evalRates.begin());
    double time = nextTime;
    owner.fres_root(&time, evalState.data(), evalRates.data(), evalResidues.data());
    // From here the first m rates are the derivatives the model computed for this z, not the
    // derivative unknowns z[m + i]. The relations below use these as f1.
    std::copy(owner.ldr, owner.ldr + m, evalRates.begin());

    // When the active inequalities change during the solve, the derivatives of earlier steps
    // belong to other equations. Dropping them here makes this evaluation and the remaining ones
    // of the step fall through to the implicit Euler relation.
    if (solver != nullptr && solver->inequalityGroupChanged) {
        markHistoryUnavailable();
        solver->inequalityGroupChanged = false;
    }
    for (int i = 0; i < m; ++i) {
        const double x = z[i];
        const double start = startUnknowns[i];
        const double f1 = evalRates[i];
        // The choice is made for each state from what its history holds. AM4 needs all three
        // entries; with f_n alone, or f_n and f_n-1, it takes the trapezoidal relation, and
        // without f_n the Euler one.
        if (methodIndex == kAM1 || !historyAvailable(0, i)) {
            res[i] = x - start - h * f1;
        } else if (methodIndex == kAM2 || !historyAvailable(1, i) || !historyAvailable(2, i)) {
            res[i] = x - start - h / 2.0 * (history[0][i] + f1);
        } else if (methodIndex == kAM4) {
            // The weights 9 + 19 - 5 + 1 add up to 24, so a constant derivative is integrated
            // exactly: with f = 2 everywhere and h = 0.1 the sum is 48, and x - start must be 0.1
            // * 48 / 24 = 0.2.
            res[i] = x - start -
                     h * (9.0 * f1 + 19.0 * history[0][i] - 5.0 * history[1][i] + history[2][i]) /
                         24.0;
        } else {
            res[i] = kUnavailable;
        }
    }
    std::copy(evalResidues.begin(), evalResidues.begin() + n, res + m);
    const int k = firstExtra();
    for (int e = 0; e < nExtra; ++e) res[m + n + e] = evalResidues[static_cast<std::size_t>(k + e)];
}

// The model's vectors supply both the fixed start values of the relations and the first Newton
// guess, so they must hold the state at prevTime when this is called.
bool INTEG_adamsMoulton::solveStep(int* status)
{
    INTEG_simula& owner = *model;
    unknownsFromModel(startUnknowns.data());
    std::copy(startUnknowns.begin(), startUnknowns.begin() + systemSize, unknowns.begin());

    INTEG_solver* stampOwner = owner.getSolver();
    INTEG_calculation_stamp remembered = stampOwner->calcStamp();
    bool converged = false;
    try {
        std::string message;
        // Declared inside the try block so that its destructor has already put the model's mode
        // and inner-solve switch back when a catch handler below runs.
        InnerSolveScope inner(owner, owner.debugLevel() <= 2);
        const INTEG_stepSystemScope stepSystem(owner);
        converged = owner.nldsolver(&system, systemSize, unknowns.data(), residuals.data(), status,
                                    equationNames.data(), unknownNames.data(), &message);
    } catch (const ERROR_INFO& e) {
        stampOwner->setCalcStamp(remembered);
        unknownsToModel(unknowns.data());
        if (e.needsPropagateException(DBL_MAX)) throw;
        return false;
    } catch (...) {
        stampOwner->setCalcStamp(remembered);
        unknownsToModel(unknowns.data());
        return false;
    }
    // The inner solve leaves no trace in the stamp but its error record.
    const ERROR_INFO& current = stampOwner->calcStamp().result;
    // An error that was already on record before the solve is kept; the one from the solve is
    // taken over only when there was none.
    if (remembered.result.errorCode() == 0 && current.errorCode() != 0) remembered.result = current;
    stampOwner->setCalcStamp(remembered);
    unknownsToModel(unknowns.data());
    return *status == kConverged && converged;
}

bool INTEG_adamsMoulton::integrateTo(double* t, double target, int* status, std::string* reason)
{
    if (INTEG_method::integrateTo(t, target, status, reason)) return true;
    INTEG_simula& owner = *model;
    const int n = nStates;
    const int m = nDerivatives;
    // Extra equations added or removed since the arrays were sized.
    if (std::max(owner.nExtraEquations, 0) != nExtra) init();
    // Has to come before the copies below: the derivative vector it may refresh is saved for
    // interpolate() and becomes f_n in the history.
    if (!startsFromLastEnd(*t)) evaluateStartDerivatives(*t);
    // Cleared before the solve and set again only after convergence, so a failed or interrupted
    // step makes the next one evaluate its start.
    endDerivativesCurrent = false;
    prevTime = *t;
    nextTime = target;
    std::copy(owner.dyn, owner.dyn + n, savedState.begin());
    std::copy(owner.der, owner.der + m, savedDerivatives.begin());
    // Clearing comes before the shift, so f_n of the step now starting is still recorded and
    // entries from before the interpolation are not.
    if (historyDropped) {
        markHistoryUnavailable();
        historyDropped = false;
    }
    if (!(historyReset && owner.nExtraEquations > 0)) {
        // The swaps move buffers instead of copying: entries (a, b, c) become (a, c, b) and then
        // (c, a, b). The oldest buffer c ends up in front, where f_n overwrites it.
        history[2].swap(history[1]);
        history[1].swap(history[0]);
        std::copy(owner.der, owner.der + m, history[0].begin());
    }
    historyReset = false;

    if (solveStep(status)) {
        *t = target;
        endTime = target;
        endDerivativesCurrent = true;
        return true;
    }
    // The text is built while *t still holds the start time; it is moved to the target after the
    // report.
    const std::string text = name + " solver cannot converge on the integration step from time " +
                             formatReal(*t, 17) + " to time " + formatReal(target, 17);
    if (owner.stopWhenAlgebraicFails())
        owner.runErrReport(kStepFailure, *t, target, text.c_str());
    else
        owner.runErrReport(kStepWarning, text.c_str());
    *t = target;
    return true;
}

void INTEG_adamsMoulton::interpolate(double t, double* x, double* xdot)
{
    const int n = nStates;
    const int m = nDerivatives;
    if (n == 0 || model == nullptr) return;
    // At the step start the saved vectors are the answer, so the model's vectors and the history
    // stay as they are.
    if (std::fabs(t - prevTime) <= kAtStepStart) {
        std::copy(savedState.begin(), savedState.begin() + n, x);
        std::copy(savedDerivatives.begin(), savedDerivatives.begin() + m, xdot);
        return;
    }
    INTEG_simula& owner = *model;
    std::copy(savedState.begin(), savedState.begin() + n, owner.dyn);
    std::copy(savedDerivatives.begin(), savedDerivatives.begin() + m, owner.der);
    const double stepEnd = nextTime;
    // Puts the step end back even when solveStep() throws. With a step from 2.0 to 2.1 and t =
    // 2.04, nextTime is 2.04 during the solve, which makes h in amResidual() 0.04.
    struct StepEndBack {
        double& field;
        double value;
        ~StepEndBack() { field = value; }
    } stepEndBack{nextTime, stepEnd};
    nextTime = t;
    int status = 0;
    solveStep(&status);
    // The caller may pass the model's own vectors, and std::copy must not be given a destination
    // that starts inside its source range.
    if (x != owner.dyn) std::copy(owner.dyn, owner.dyn + n, x);
    if (xdot != owner.der) std::copy(owner.der, owner.der + m, xdot);
    historyDropped = true;
    endDerivativesCurrent = false;
}

INTEG_method* makeAdamsMoultonPrototype()
{
    return new INTEG_adamsMoulton(Exemplar::PrototypeTag{});
}
