// What the IDAS and CVODE drivers share.
#include "integrators/INTEG_sundialsDriver.h"

#include <algorithm>
#include <cmath>

#include "core/TKI_numberText.h"
#include "core/TKI_sdlLoader.h"
#include "integrators/INTEG_denseStorage.h"
#include "integrators/INTEG_methodEvaluation.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {
const char* const kNoJacobianSettings =
    "Unable to get jacobian perturbation threshold or constraints!";
}  // namespace

const char* const INTEG_sundialsDriver::kNoInstance = "Error creating solver instance!";

// The plain build is loaded first even when AVX is wanted: without it the answer is null, and with
// it a failed AVX load costs a warning and the plain loader is returned.
TKI_sdlLoader* INTEG_sundialsDriver::loadWrapper(INTEG_simula& model)
{
    std::string message;
    TKI_sdlLoader* loader = createSdlLoader(message, &model);
    if (loader == nullptr) {
        model.runErrReport(244, message.c_str());
        return nullptr;
    }
    if (model.MT_VECTOR_ENABLE) {
        std::string avxMessage;
        if (TKI_sdlLoader* avx = createSdlLoaderAvx(avxMessage, &model)) return avx;
        model.runErrReport(242, avxMessage.c_str());
    }
    return loader;
}

bool INTEG_sundialsDriver::refusesDenseMatrix(int n, bool dense)
{
    // Each call overwrites the text, so a refusal from an earlier configuration does not outlast a
    // change to a smaller or non-dense matrix.
    storageRefusal = dense ? densestorage::refusalIfTooLarge(n) : std::string();
    return !storageRefusal.empty();
}

bool INTEG_sundialsDriver::configurationStale(const INTEG_simula& model) const
{
    // The vectors are compared by address, not by content, because the object keeps the addresses
    // it was configured with.
    return model.dyn != configuredStates || model.der != configuredDerivatives ||
           model.nExtraEquations != configuredExtraEquations;
}

void INTEG_sundialsDriver::rememberConfiguration(const INTEG_simula& model)
{
    // A new configuration starts the count of steps toward the output time afresh.
    workBound.restart();
    configuredStates = model.dyn;
    configuredDerivatives = model.der;
    configuredExtraEquations = model.nExtraEquations;
}

bool INTEG_sundialsDriver::configurationDue(const INTEG_simula& model, const SDL_solver* object)
{
    // A missing object does not set needsInit here, so a configuration that failed is not repeated
    // merely because the model's vectors moved. While a solve is running the answer is false, but
    // a needsInit already set is kept and takes effect at the next call outside it.
    if (!solving && !needsInit && object != nullptr && configurationStale(model)) needsInit = true;
    return needsInit && !solving;
}

bool INTEG_sundialsDriver::integrateObject(INTEG_method& method, SDL_solver* object, double* t,
                                           double target, int* status, std::string* reason, bool cvode)
{
    // The qualified name bypasses virtual dispatch, so the base behaviour runs and a driver's own
    // integrateTo that led here is not entered again.
    if (noStates) return method.INTEG_method::integrateTo(t, target, status, reason);
    // Must come before the test for a missing object: a refusal leaves no object either, and that
    // test would return false without a report or reason.
    if (!storageRefusal.empty()) {
        if (reason != nullptr) *reason = storageRefusal;
        method.model->runErrReport(201, *t, *t, storageRefusal.c_str());
        return false;
    }
    // A configuration that failed has been reported already.
    if (object == nullptr || needsInit) return false;
    return step(method, *object, t, target, status, reason, cvode);
}

void INTEG_sundialsDriver::reinitObject(INTEG_method& method, SDL_solver* object, double t,
                                        double* derivatives)
{
    if (noStates || object == nullptr) return;
    // Steps taken before the re-initialisation no longer count against the bound.
    workBound.restart();
    if (!object->reinitAt(&t, method.model->dyn, derivatives))
        method.model->runErrReport(244, object->lastError());
}

void INTEG_sundialsDriver::interpolateObject(INTEG_method& method, SDL_solver* object, double t,
                                             double* x, double* xdot)
{
    if (noStates || object == nullptr) return;
    if (!object->getValuesAt(&t, x, xdot)) method.model->runErrReport(244, object->lastError());
}

bool INTEG_sundialsDriver::applyJacobianSettings(INTEG_method& method, SDL_solver& object, int n)
{
    INTEG_simula& model = *method.model;
    const std::size_t count = static_cast<std::size_t>(n);
    // The arrays get defaults for all n unknowns before the solver fills in its part.
    perturbationA.assign(count, 0.0);
    perturbationB.assign(count, 0.0);
    constraints.assign(count, 0.0);
    absTolerances.assign(count, model.ABS_ERROR);
    // The solver's arrays are sized for the states; the extra unknowns keep the defaults.
    if (!method.solver->getJacobianInfo(perturbationA.data(), perturbationB.data(),
                                        constraints.data(), absTolerances.data())) {
        model.runErrReport(244, kNoJacobianSettings);
        return true;
    }
    if (!object.setPerturbations(perturbationA.data(), perturbationB.data())) return false;
    // Constraints are handed over when at least one is not zero; an all-zero array is not passed
    // to the object.
    if (std::any_of(constraints.begin(), constraints.end(), [](double c) { return c != 0.0; }) &&
        !object.setConstraints(constraints.data()))
        return false;

    std::string changed;
    for (int i = 0; i < n; ++i) {
        // Exact comparison works because the array was filled with this very value, so an
        // untouched entry is still identical to it.
        if (absTolerances[static_cast<std::size_t>(i)] == model.ABS_ERROR) continue;
        changed += method.solver->getDynamicVarName(i, -1) + "(" +
                   formatReal(absTolerances[static_cast<std::size_t>(i)]) + ") ";
    }
    // With no tolerance changed, the object receives the address of the model's ABS_ERROR itself
    // instead of the per-state array.
    if (changed.empty()) return object.setScalarAbsTolerance(&model.ABS_ERROR);
    if (!object.setAbsTolerances(absTolerances.data())) return false;
    const std::string text = "The user changed some absolute tolerance (default is ABS_ERROR=" +
                             formatReal(model.ABS_ERROR, 17) +
                             ") for some variable of the Jacobian.\nThe changed tolerances are: " +
                             changed;
    model.runErrReport(241, text.c_str());
    return true;
}

// Each setting is tried only while ok still holds, so the first refused one ends the sequence and
// gives false. Values outside the tested range are not passed on, which leaves the object's own
// setting in place.
bool INTEG_sundialsDriver::applyOptionalSettings(INTEG_simula& model, SDL_solver& object,
                                                 SDL_cvodeSolver* cvode)
{
    bool ok = true;
    if (ok && model.TR_MAX_ORDER > 0) ok = object.setMaxOrder(&model.TR_MAX_ORDER);
    if (ok && model.TR_MAX_CONV_FAILS > 0) ok = object.setMaxConvergenceFails(&model.TR_MAX_CONV_FAILS);
    if (ok && model.TR_MAX_NON_LIN_ITERS > 0)
        ok = object.setMaxNonlinearIterations(&model.TR_MAX_NON_LIN_ITERS);
    // Tested with >= 0 unlike the others, since 0 is itself a value to hand over here; a negative
    // one means not set.
    if (ok && cvode != nullptr && model.TR_STABILITY_DETECTION >= 0)
        ok = cvode->setStabilityDetection(model.TR_STABILITY_DETECTION);
    if (ok && model.TR_MAX_ERR_TEST_FAILS > 0)
        ok = object.setMaxErrorTestFails(&model.TR_MAX_ERR_TEST_FAILS);
    if (ok && model.TR_NON_LIN_CONV_COEF > 0.0)
        ok = object.setNonlinearConvergenceCoefficient(&model.TR_NON_LIN_CONV_COEF);
    return ok;
}

// Finds the index with the largest squared product of the two arrays. For a = {2, 1, 3} and b =
// {0.5, 2, -1} the products are 1, 2 and -3, the squares 1, 4 and 9, so index 2 is reported with
// 9. A ratio of 0.25 is reported as a reduction by 4. All exceptions are absorbed, so a report
// that throws does not interrupt the caller.
void INTEG_sundialsDriver::reportStepReduction(INTEG_method& method, double time, double ratio,
                                               const double* a, const double* b, int count)
{
    try {
        INTEG_simula& model = *method.model;
        if (a == nullptr || b == nullptr || count <= 0 || !stepReductionReportsWanted(model)) return;
        int worst = count - 1;
        // Starts below any square, so an element is chosen even when all products are zero. The
        // loop runs backwards with a strict comparison, so of equal values the highest index wins.
        double largest = -1.0;
        for (int i = count - 1; i >= 0; --i) {
            const double product = a[i] * b[i];
            const double square = product * product;
            if (square > largest) {
                largest = square;
                worst = i;
            }
        }
        const std::string timeText = formatReal(time, 17, -1.0, false);
        const std::string name = method.solver->getDynamicVarName(worst, -1);
        model.runErrReport(235, timeText.c_str(), 1.0 / ratio, name.c_str(), largest);
        if (model.debugLevel() > 3) model.reportTransientReduction(time, 1.0 / ratio, worst, largest);
    } catch (...) {
    }
}

void INTEG_sundialsDriver::addCounts(INTEG_simula& model, SDL_solver& object)
{
    // The earlier counts are kept because the model gets the difference: nonlinear iterations
    // going from 120 to 135 hand over 15. When the statistics cannot be had, the model's counts
    // are left alone.
    const SDL_statistics before = statistics;
    if (!object.getStatistics(&statistics)) return;
    model.setIterations(static_cast<int>(statistics.nonlinearIterations - before.nonlinearIterations));
    model.jacobianEvals += static_cast<std::int32_t>(statistics.jacobianEvaluations - before.jacobianEvaluations);
}

bool INTEG_sundialsDriver::step(INTEG_method& method, SDL_solver& object, double* t,
                                double target, int* status, std::string* reason, bool cvode)
{
    INTEG_simula& model = *method.model;
    // solveTo receives t by pointer, so the starting time is saved for the reports of a failure.
    const double start = *t;
    bool ok = false;
    {
        // The phases the object announces set the solver's state for the evaluations only.
        const INTEG_residueCallModeScope mode(method.solver, method.solver->getResidueCallMode());
        // The destructor clears the flag even when solveTo throws. If it stayed set,
        // configurationDue would answer false from then on and the object would never be
        // recreated.
        struct Solving {
            bool& flag;
            ~Solving() { flag = false; }
        } solvingNow{solving};
        solving = true;
        ok = object.solveTo(&target, t);
    }
    // Counted once, before any report that may throw.
    addCounts(model, object);
    // Checked after a successful solveTo: too many steps toward the same target turn the success
    // into a failure.
    if (ok && !workBound.step(target, *t)) {
        *status = 0;
        // Makes the next configurationDue ask for a new object; until then integrateObject returns
        // false.
        needsInit = true;
        const std::string why = method.name + ": At t = " + formatReal(*t, 17) + ", " +
                                std::to_string(INTEG_workBound::kStepsPerOutput) +
                                " steps taken before reaching tout = " + formatReal(target, 17) + ".";
        if (reason != nullptr) *reason = why;
        model.runErrReport(201, start, *t, why.c_str());
        return false;
    }
    if (ok) {
        *status = 1;
        // For CVODE the states and derivatives are fetched into the model's vectors here, before
        // the evaluation below uses them.
        if (cvode && !object.getValuesAt(t, model.dyn, model.der))
            model.runErrReport(244, object.lastError());
        // Clears the residues of earlier evaluations before the array is passed on.
        std::fill(model.res, model.res + method.nDerivatives, 0.0);
        method.evaluateAtReachedTime(t, model.dyn, model.der, model.res);
    } else {
        *status = 0;
        needsInit = true;
        // A stop of the model leaves as an exception and without report 201; status and needsInit
        // are set beforehand, so both hold when it is caught.
        if (stopRequested) throw ERROR_INFO();
        const std::string why = object.lastError();
        if (reason != nullptr) *reason = why;
        model.runErrReport(201, start, *t, why.c_str());
    }
    return ok;
}

// Kept out of the configure template because the header just forward-declares INTEG_simula and
// cannot call its members.
void INTEG_sundialsDriver::reportConfigurationError(INTEG_method& method, const std::string& text)
{
    method.model->runErrReport(244, text.c_str());
}

// With n = 4 and nUnknowns = 6 the result holds y[0] to y[3] followed by own[4] and own[5]. When y
// is returned directly, writes through the pointer reach the object's array; otherwise they reach
// the work copy. The pointer into work is valid until that vector is next resized.
double* INTEG_sundialsDriver::statesFor(INTEG_simula& model, double* y, int n,
                                        std::vector<double>& work, const double* own)
{
    if (model.nUnknowns <= n) return y;
    work.resize(static_cast<std::size_t>(model.nUnknowns));
    std::copy(y, y + n, work.begin());
    if (own != nullptr) std::copy(own + n, own + model.nUnknowns, work.begin() + n);
    return work.data();
}
