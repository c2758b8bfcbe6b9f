// The residue layer of the model object: fres_root, through which every solver, integrator and
// Jacobian evaluates the model, its forms on the model's own vectors (FRES, FRES_ALG,
// FRES_ARGS), the numerical routines' callback fresst, the repeatability check and the
// evaluation counters' increments.
//
// fres_root runs for every residue call of the system: nothing here allocates on its path, the
// clock is read only while a timing is open (or a time limit is set), and the error filter is a
// try block that costs nothing until something is thrown.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "core/TKI_numberText.h"
#include "core/TKI_timing.h"
#include "kernel/INTEG_simula.h"
#include "MVC/MVC_symbol_info.h"
#include "solver/INTEG_solver.h"

namespace {

const int kNotRepeatableMessage = 234;
const int kInvalidBoxesMessage = 215;
// Value of the solver's residueCallMode that marks a residue call as part of a Jacobian.
const int kJacobianState = 2;
// Residues that differ by more than this, relative to max(|r|, 1), are not repeatable.
const double kRepeatabilityTolerance = 1e-12;

// Both arguments are in nanoseconds: a difference of 2500000 gives 2.5.
double elapsedMilliseconds(std::int64_t start, std::int64_t end)
{
    return static_cast<double>(end - start) / 1e9 * 1000.0;
}

// Puts the model's silent mode back when a report throws past it.
class SilentScope {
public:
    explicit SilentScope(INTEG_simula& model) : model_(model), silent_(model.silentMode())
    {
        model_.setSilentMode(false);
    }
    ~SilentScope() { model_.setSilentMode(silent_); }
    // A copy would put the silent mode back a second time, at the end of its own life.
    SilentScope(const SilentScope&) = delete;
    SilentScope& operator=(const SilentScope&) = delete;

private:
    INTEG_simula& model_;
    bool silent_;
};

}  // namespace

// Evaluates the residues in stages: claim the killpoint, open or close timings, call the model,
// release, then serve the time limit and a pending report. The result is false only when the time
// limit stops the run; an ERROR_INFO that need not propagate is absorbed and the call still goes
// on to the normal exit.
bool INTEG_simula::fres_root(double* t, double* x, double* d, double* r)
{
    noConvergenceSeen = false;
    const double pointId = eCreatePointId();
    // eSetKillpointId's claim and release, without the calls.
    const auto release = [this, pointId]() {
        double& current = rootMainModel()->killpointId;
        if (current == pointId) current = DBL_MIN;
    };
    {
        // DBL_MIN means that no calculation holds the killpoint. A nested call finds the outer id
        // there and leaves it, and its release does nothing because the ids differ; only the
        // outermost claimant frees it.
        double& current = rootMainModel()->killpointId;
        if (current == DBL_MIN) current = pointId;
    }

    INTEG_solver* solver = m_solver != nullptr ? m_solver : getSolver();
    // solveSteady sets externalSolveActive, so residue calls made during an external solve change
    // neither the counters nor the timings.
    const bool counted = !externalSolveActive;
    if (counted) {
        ++residueEvals;
        // Timing runs only while residueTimed is false. The end of a completed call sets it; a
        // call that throws leaves it false, so the next one starts the clock again.
        if (!residueTimed) steadyClockNow(solver->residueTimingStart);
        if (solver->residueCallMode == kJacobianState) {
            // The first call in Jacobian mode opens the timing and, at debug level 3 or more with
            // CJVITG set, checks repeatability. The flag and count are set before that check
            // because repeatable_residues saves and restores them.
            if (!jacobianTimed) {
                steadyClockNow(solver->jacobianTimingStart);
                jacobianTimed = true;
                jacobianCalls = 1;
                if (m_debugLevel >= 3 && CJVITG) repeatable_residues(t, x, d);
            } else {
                ++jacobianCalls;
            }
        } else if (jacobianTimed) {
            // The first counted call outside Jacobian mode closes the timing, so the time includes
            // whatever ran between the Jacobian's calls. With 50 unknowns and 10 calls,
            // jacobianPercent is 20.
            std::int64_t now = 0;
            steadyClockNow(now);
            jacobianTimed = false;
            ++jacobianTimedCount;
            jacobianResidues = nUnknowns;
            jacobianTimeMs = elapsedMilliseconds(solver->jacobianTimingStart, now);
            jacobianPercent = nUnknowns > 0 ? static_cast<double>(jacobianCalls) /
                                                  static_cast<double>(nUnknowns) * 100.0
                                            : 0.0;
        }
    }

    try {
        if (nExtraEquations > 0)
            fres_total(t, x, d, r);
        else
            fres(t, x, d, r);
    } catch (const ERROR_INFO& e) {
        // The filter needs this call's own id to decide whether the error is meant for an
        // enclosing calculation.
        if (e.needsPropagateException(pointId)) {
            release();
            jacPerturbedVar = -1;
            throw;
        }
    } catch (...) {
        release();
        jacPerturbedVar = -1;
        throw;
    }

    release();
    // Each exit clears the perturbed index, so it holds for one evaluation only and must be set
    // again before the next perturbed call.
    jacPerturbedVar = -1;
    if (counted && !residueTimed) {
        std::int64_t now = 0;
        steadyClockNow(now);
        residueTimed = true;
        residueTimeMs = elapsedMilliseconds(solver->residueTimingStart, now);
    }

    // Tested before the report request, which therefore stays pending when the limit is reached.
    if (checkTimeLimit()) return false;
    if (periodReportRequest) {
        // Cleared before reporting: a residue call made from within the report would otherwise
        // start the report again.
        periodReportRequest = false;
        SilentScope loud(*this);
        solver->reportPeriodResults(*t, true);
    }
    return true;
}

// Evaluates the model together with the extra equations, which own the last nExtraEquations
// entries of each vector. The first callback runs before the model and the second after it; either
// may be null.
bool INTEG_simula::fres_total(double* t, double* x, double* d, double* r)
{
    if (nExtraEquations <= 0) return false;
    INTEG_solver* solver = getSolver();
    solver->inequalityGroupChanged = false;
    // Put back on both the normal and the throwing exit, so a change made to the flag by the
    // callbacks or the model does not outlive this call.
    const bool reinit = eventReinitialisation;
    // With 12 unknowns of which 2 are extra, k is 10 and the callbacks see entries 10 and 11 as
    // their own 0 and 1.
    const int k = nUnknowns - nExtraEquations;
    try {
        if (extraEquationFcn != nullptr) extraEquationFcn->call(t, x + k, d + k, r + k);
        fres(t, x, d, r);
        if (extraEquationFcn2 != nullptr) extraEquationFcn2->call(t, x + k, d + k, r + k);
    } catch (...) {
        eventReinitialisation = reinit;
        throw;
    }
    eventReinitialisation = reinit;
    return true;
}

// Evaluates on the model's own vectors and turns errors into false, except an ERROR_INFO that must
// propagate. After a caught error der is left without the copy from ldr; a false from the time
// limit still makes it.
bool INTEG_simula::FRES(bool copyDerivatives)
{
    bool result = false;
    try {
        copyBack(dyn, der);
        result = fres_root(&TIME, dyn, der, res);
    } catch (const ERROR_INFO& e) {
        if (e.needsPropagateException(DBL_MAX)) throw;
        return false;
    } catch (...) {
        return false;
    }
    if (copyDerivatives && der != nullptr && ldr != nullptr)
        std::copy(ldr, ldr + nStates, der);
    return result;
}

// Works on the caller's vectors without copyBack and lets exceptions through, unlike FRES. The
// derivatives copied into d come from the model's own ldr, so d needs room for nStates values.
bool INTEG_simula::FRES_ARGS(double* t, double* x, double* d, double* r, bool copyDerivatives)
{
    const bool result = fres_root(t, x, d, r);
    if (copyDerivatives && d != nullptr && ldr != nullptr) std::copy(ldr, ldr + nStates, d);
    return result;
}

// Evaluates with chosen nonlinear boxes forced to be solved: n equal to nBoxes takes one flag per
// box, and n = -1 forces them all. The forcing flags and firstFailedBox are put back on each exit
// past the count check, so the forcing lasts for this call only.
bool INTEG_simula::FRES_ALG(int n, int* flags, bool copyDerivatives)
{
    if (n != nBoxes && n != -1) {
        const std::string text = "Using function FRES_ALG() used a non valid number of boxes=" +
                                 std::to_string(n) + ". There are " + std::to_string(nBoxes) +
                                 " boxes";
        topClass()->runErrReport(kInvalidBoxesMessage, text.c_str());
        return false;
    }
    // Boxes are numbered from 1, so 3 boxes need 4 entries, 0 to 3.
    const std::size_t entries = nBoxes >= 0 ? static_cast<std::size_t>(nBoxes) + 1 : 0;
    std::vector<std::int32_t> savedFlags;
    if (forcedBox != nullptr) savedFlags.assign(forcedBox, forcedBox + entries);
    const std::int32_t savedFailedBox = firstFailedBox;
    // solveSteady records a failed box only while this is negative; an older failure left here
    // would hide a new one and spoil the test after FRES.
    firstFailedBox = -1;

    bool result = false;
    try {
        if (n == -1) {
            forceToSolveNonlinearBox(-1, true);
        } else {
            // Flag j belongs to box j + 1. A null flags array turns the forcing off for each box.
            for (int j = 0; j < n; ++j) forceToSolveNonlinearBox(j + 1, flags != nullptr && flags[j] != 0);
        }
        copyBack(dyn, der);
        // With extra equations present, the request for all boxes does not go through FRES: the
        // forcing is taken off again and the solver solves the algebraic boxes itself, if flags is
        // null.
        if (nExtraEquations > 0 && n == -1) {
            forceToSolveNonlinearBox(-1, false);
            result = true;
            if (flags == nullptr) {
                try {
                    result = getSolver()->solveAlgebraicBoxes(TIME);
                } catch (...) {
                    result = false;
                }
            }
        } else {
            try {
                // FRES can return true although a box did not converge, so the box recorded by
                // solveSteady is tested as well.
                result = FRES(false) && firstFailedBox < 0;
            } catch (...) {
                result = false;
            }
        }
    } catch (...) {
        if (forcedBox != nullptr) std::copy(savedFlags.begin(), savedFlags.end(), forcedBox);
        firstFailedBox = savedFailedBox;
        throw;
    }
    if (forcedBox != nullptr) std::copy(savedFlags.begin(), savedFlags.end(), forcedBox);
    firstFailedBox = savedFailedBox;
    if (copyDerivatives && der != nullptr && ldr != nullptr) std::copy(ldr, ldr + nStates, der);
    return result;
}

// A static callback with no argument for the model, so it finds it through s_current; with none
// set it returns and leaves r untouched.
void INTEG_simula::fresst(int*, double* u, double* r, int* flag)
{
    INTEG_simula* model = s_current;
    if (model == nullptr) return;
    double* const dyn = model->dyn;
    double* const der = model->der;
    const std::int32_t* const frozen = model->frozenStates;
    const int states = model->nStates, unknowns = model->nUnknowns;
    for (int i = states - 1; i >= 0; --i) {
        // For a frozen state the routine's unknown is the derivative, not the value. With frozen =
        // {0, 1, 0} and u = {4, 5, 6}, dyn[0] becomes 4, der[1] becomes 5 and dyn[2] becomes 6.
        if (frozen != nullptr && frozen[i] != 0)
            der[i] = u[i];
        else
            dyn[i] = u[i];
    }
    // The unknowns after the states have no derivative to solve for and go straight into dyn.
    for (int i = std::max(states, 0); i < unknowns; ++i) dyn[i] = u[i];
    model->fres_root(&model->TIME, model->dyn, model->der, r);
    if (flag != nullptr && *flag == 0) model->getSolver()->reportNoConvergenceSteady();
}

// Evaluates the residues twice at the same point and reports each one that differs, which points
// to a model whose result depends on something kept between calls. The saved vectors are put back
// before comparing.
void INTEG_simula::repeatable_residues(double* t, double* x, double* d)
{
    INTEG_solver* solver = getSolver();
    // Mode 0 keeps the two evaluations out of the Jacobian branch of fres_root; there, with
    // jacobianTimed cleared below, they would start this check again without end.
    const INTEG_residueCallModeScope mode(solver, 0);
    if (!CJVITG || nUnknowns <= 0) return;

    const std::size_t n = static_cast<std::size_t>(nUnknowns);
    std::vector<double> first(n, 0.0), second(n, 0.0);
    // The model state the two evaluations may change.
    const std::vector<double> savedDyn(dyn, dyn + n);
    const std::vector<double> savedDer(der, der + n);
    // Without ldr, der only supplies a valid range to copy; that copy is never written back.
    const std::vector<double> savedLdr(ldr != nullptr ? ldr : der, (ldr != nullptr ? ldr : der) + n);
    const std::vector<double> savedUnkR(unkR, unkR + std::max(nUnkR, 0));
    const std::vector<std::int32_t> savedUnkI(unkI, unkI + std::max(nUnkI, 0));
    // The two evaluations must not close the Jacobian whose first call this is: its timing
    // would end there and the next call of the Jacobian would open it, and check, again.
    const bool jacobianOpen = jacobianTimed;
    const std::int32_t calls = jacobianCalls;
    jacobianTimed = false;
    fres_root(t, x, d, first.data());
    fres_root(t, x, d, second.data());
    jacobianTimed = jacobianOpen;
    jacobianCalls = calls;
    std::copy(savedDyn.begin(), savedDyn.end(), dyn);
    std::copy(savedDer.begin(), savedDer.end(), der);
    if (ldr != nullptr) std::copy(savedLdr.begin(), savedLdr.end(), ldr);
    std::copy(savedUnkR.begin(), savedUnkR.end(), unkR);
    std::copy(savedUnkI.begin(), savedUnkI.end(), unkI);

    for (std::size_t i = 0; i < n; ++i) {
        // Residues of 1000 and 1000.000001 differ by 1e-9 relative and are reported; a difference
        // of 1e-14 between residues near 1e-5 is divided by 1 and passes.
        const double scale = std::max(std::fabs(second[i]), 1.0);
        // A NaN difference fails the comparison and is passed over as well.
        if (!(std::fabs(second[i] - first[i]) / scale > kRepeatabilityTolerance)) continue;
        std::string text = solver->getVarNameInVector("ldr", static_cast<int>(i));
        if (text.empty()) text = solver->getVarNameInVector("dyn", static_cast<int>(i));
        const std::string time = formatReal(*t, 17);
        topClass()->runErrReport(kNotRepeatableMessage, time.c_str(), text.c_str());
    }
}

// Appends n equations after the model's own unknowns. A negative n is refused, and n = 0 succeeds
// without touching extra equations already there.
bool INTEG_simula::addExtraEquationsToPartition(int n, double* values, INTEG_interfaceExtraEqtFcn* before,
                                                INTEG_interfaceExtraEqtFcn* after, std::string* names,
                                                std::string* texts)
{
    if (n < 0) return false;
    if (n == 0) return true;
    // An earlier set is removed first, so that oldCount is the model's own number and the sets do
    // not pile up.
    if (nExtraEquations > 0) cleanExtraEquationsToPartition();
    INTEG_solver* solver = getSolver();
    extraEquationFcn = before;
    extraEquationFcn2 = after;
    const int oldCount = nUnknowns;
    const int newCount = oldCount + n;
    // Must run while nUnknowns still holds the old count: regrowUnknownVectors uses it as the
    // length of the old blocks when it moves the addresses into them.
    regrowUnknownVectors(newCount, oldCount, std::max(nStates, 0));
    if (values != nullptr) std::copy(values, values + n, dyn + oldCount);

    nExtraEquations = n;
    nUnknowns = newCount;
    if (solver->currentMethod != nullptr && IMETHOD == 1) solver->reinitDasslMethod();
    // Empty strings stand in for a names or texts array the caller left null.
    const std::vector<std::string> none(static_cast<std::size_t>(n));
    solver->setExtraEquationNames(true, n, names != nullptr ? names : none.data(),
                                  texts != nullptr ? texts : none.data());
    return true;
}

// Only the counts and callbacks go; the vectors keep their grown length. The subtraction has to
// come before the count is zeroed, and a call with no extra equations takes off 0.
bool INTEG_simula::cleanExtraEquationsToPartition()
{
    nUnknowns -= nExtraEquations;
    nExtraEquations = 0;
    extraEquationFcn = nullptr;
    extraEquationFcn2 = nullptr;
    getSolver()->setExtraEquationNames(false, 0, nullptr, nullptr);
    return true;
}

bool INTEG_simula::solveSteady(INTEG_interfaceFresAlg* system, int n, double* x, double* r,
                               int* code, int box, std::string* message)
{
    // The destructor restores both flags on return and on a throw, and the saved values keep
    // nested solves right.
    struct FlagsBack {
        INTEG_simula& model;
        bool external, second;
        ~FlagsBack()
        {
            model.externalSolveActive = external;
            model.secondSolveActive = second;
        }
    } flagsBack{*this, externalSolveActive, secondSolveActive};
    externalSolveActive = true;
    std::string text;
    bool converged = false;
    try {
        converged = getSolver()->solveExternalSystem(system, n, x, r, code, box, text);
    } catch (const ERROR_INFO& e) {
        // An error that need not propagate counts as no convergence; message is then left as it
        // was.
        if (e.needsPropagateException(DBL_MAX)) throw;
        return false;
    }
    if (message != nullptr) *message = text;
    // Keeps the first failure only, and only for a box whose forcing flag is 1. The bounds on box
    // are tested before it indexes forcedBox. FRES_ALG reads the result.
    if (!converged && firstFailedBox < 0 && box > 0 && forcedBox != nullptr && box <= nBoxes &&
        forcedBox[box] == 1)
        firstFailedBox = box;
    return converged;
}

void INTEG_simula::checkRanges()
{
    if (warnProgramme()) getSolver()->checkRanges();
}

// Reading moves the mark: with 120 iterations at the last call and 150 now it returns 30, and 0 if
// asked again at once. Two callers would therefore share the increments between them.
int INTEG_simula::getIterationsIncr()
{
    const int increment = iterations - iterationsMark;
    iterationsMark = iterations;
    return increment;
}

// Has its own mark, apart from the iterations'. The count includes the two evaluations of each
// repeatability check but not those made during an external solve.
int INTEG_simula::getResiduesEvalsIncr()
{
    const int increment = residueEvals - residueEvalsMark;
    residueEvalsMark = residueEvals;
    return increment;
}

int INTEG_simula::getJacobianEvalsIncr()
{
    const int increment = jacobianEvals - jacobianEvalsMark;
    jacobianEvalsMark = jacobianEvals;
    return increment;
}
