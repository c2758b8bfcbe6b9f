// The backward-Euler plug-in's side of INTEG_backwardEuler: its instance, its step, restart
// and interpolation, and the service routines it calls back.
#include <algorithm>
#include <exception>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "core/TKI_productIdentity.h"
#include "integrators/INTEG_backwardEuler.h"
#include "integrators/INTEG_backwardEulerPluginLoader.h"
#include "integrators/INTEG_hermite.h"
#include "integrators/INTEG_methodEvaluation.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// Methods 24 and 25 share this plug-in code. 25 selects the sparse storage in
// createPluginInstance, and pluginDenseJacobian refuses every method but 24.
const int kDenseExt = 24;
const int kSparseExt = 25;
const int kServiceFailed = 99;
const char* const kUnexpectedStepError = "Unexpected error in user defined backward euler solver";
const char* const kCreationException = "Detected exception loading the solver.";
const char* const kHermiteText = "User backward Euler interpolation table.";
const char* const kSupport = "For support contact the developer of the following binary file:\n";

// The user pointer is the integrator that createPluginInstance passed as this. A null one throws,
// which service turns into 99, so this must be called inside a service body.
INTEG_backwardEuler& integratorOf(void* user)
{
    if (user == nullptr) throw std::logic_error("Invalid args");
    return *static_cast<INTEG_backwardEuler*>(user);
}

// Runs a service routine's body: 0, or 99 for a null argument or anything thrown.
template <class Body>
int service(Body&& body)
{
    // The service routines have C linkage and are called by the plug-in, so no exception may leave
    // them. A body that returns false gives the same 99 as one that throws, and the plug-in cannot
    // tell the two apart.
    try {
        return body() ? 0 : kServiceFailed;
    } catch (...) {
        return kServiceFailed;
    }
}

// Throws rather than returns, so it too belongs inside a service body, ahead of the first write to
// the model or the integrator.
void requireArguments(std::initializer_list<const void*> arguments)
{
    for (const void* argument : arguments)
        if (argument == nullptr) throw std::logic_error("Invalid args");
}

// The copies both prepare routines make: the model's states, derivatives and derivative
// results, and the weights.
void takeOver(INTEG_backwardEuler& integrator, const double* states, const double* derivatives,
              const double* weights)
{
    // Only the first M entries are replaced; algebraic unknowns behind the states in m.dyn keep
    // their values. The derivatives go to both m.der and m.ldr, so the two agree before a Jacobian
    // is built.
    INTEG_simula& m = *integrator.model;
    const int M = integrator.nDerivatives;
    std::copy(states, states + M, m.dyn);
    std::copy(derivatives, derivatives + M, m.der);
    std::copy(derivatives, derivatives + M, m.ldr);
    std::copy(weights, weights + M, integrator.weights.begin());
}

}  // namespace

// Loads the plug-in, replaces the old instance and reports the outcome: 242 as a warning that a
// user solver is active, 244 as an error. The caller learns of a failure from the report and from
// pluginInstance being null. When the loader itself is missing, the method returns before touching
// an earlier instance.
void INTEG_backwardEuler::createPluginInstance()
{
    INTEG_simula& m = *model;
    std::string loadError;
    INTEG_backwardEulerPluginLoader* loader = getBackwardEulerPlugin(loadError);
    if (loader == nullptr) {
        const std::string text = "Error: you are using a user defined " + name + " solver.\n" +
                                 loadError + "\n";
        m.runErrReport(244, text.c_str());
        return;
    }
    // Must come before pluginLoader is reassigned, because the old instance has to be deleted
    // through the loader that created it.
    deletePluginInstance();
    pluginLoader = loader;
    const bool sparse = methodIndex == kSparseExt;
    const int M = nDerivatives;
    // The number of Jacobian values promised to the plug-in: 3 states give 9 dense entries, while
    // the sparse method uses the model's nonzero count. pluginSparseJacobian later refuses a
    // matrix with more entries than this.
    pluginJacobianSize = sparse ? m.sparseNonZeros : M * M;
    std::string exceptionText;
    try {
        // The plug-in gets this as its user pointer and hands it back in every service call, so
        // the integrator must stay at the same address while the instance lives.
        pluginInstance = loader->createInstance(
            m.TIME, M, m.dyn, m.REL_ERROR, m.ABS_ERROR, m.MAXITER, m.MAXBROYDEN, sparse,
            pluginJacobianSize, m.externalSolverReals, m.externalSolverRealCount,
            m.externalSolverIntegers, m.externalSolverIntegerCount, m.externalSolverFurtherReals,
            &pluginDerivatives,
            &pluginPrepareDense, &pluginPrepareSparse, &pluginSolveDense, &pluginSolveSparse,
            &pluginDenseJacobian, &pluginSparseJacobian, &pluginHermite, this);
    } catch (const std::exception& error) {
        pluginInstance = nullptr;
        exceptionText = error.what();
    } catch (...) {
        pluginInstance = nullptr;
        exceptionText = kCreationException;
    }
    const std::string path = loader->modulePath();
    const std::string product = getProductName();
    // A null instance counts as a failure even when nothing was thrown; the error text below then
    // has an empty exception line.
    if (pluginInstance != nullptr) {
        const std::string text = "Warning: you are using an user defined " + name + " solver.\n" +
                                 kSupport + path + "\nTo revert to " + product +
                                 " default solver, change IMETHOD variable.\n";
        m.runErrReport(242, text.c_str());
        return;
    }
    const std::string text =
        "Error: you are using an user defined " + name +
        " solver. The .dll exists but the loading process failed. Check if the file is corrupt "
        "and if it is ready for this program version.\n" +
        exceptionText + "\n" + kSupport + path + "\nTo revert to " + product +
        " default solver, change IMETHOD variable, or rename or delete:\n" + path;
    m.runErrReport(244, text.c_str());
}

// Does nothing to the plug-in when there is no instance or loader, so it can be called repeatedly.
// An exception from the plug-in is swallowed and the pointer is cleared regardless, so a failed
// deletion is not tried again.
void INTEG_backwardEuler::deletePluginInstance()
{
    if (pluginInstance != nullptr && pluginLoader != nullptr) {
        try {
            pluginLoader->deleteInstance(pluginInstance);
        } catch (...) {
        }
    }
    pluginInstance = nullptr;
}

bool INTEG_backwardEuler::pluginStep(double* t, double tout, int* status, std::string* reason)
{
    INTEG_simula& m = *model;
    // The plug-in receives t itself and may move it, so the start is kept for the failure report.
    const double t0 = *t;
    // The algebraic unknowns of the interpolation come from the step's start.
    std::copy(m.dyn, m.dyn + nStates, startStates.begin());
    std::string text;
    try {
        INTEG_methodEvaluationScope evaluations(solver);
        const int code = pluginLoader->step(pluginInstance, t, tout);
        // A failure keeps the plug-in's own code; success is the status 1 of every method.
        *status = code == 0 ? 1 : code;
        // The model is evaluated at the time the plug-in left in t, so its states, derivatives and
        // residuals belong to the reached point.
        if (code == 0) {
            evaluateAtReachedTime(t, m.dyn, m.der, m.res);
            return true;
        }
        // Asked for inside the try block: if fetching the text throws, the status becomes 99 and
        // the handler's text is reported instead.
        text = pluginLoader->getLastError(pluginInstance);
    } catch (const std::exception& error) {
        *status = kServiceFailed;
        text = error.what();
    } catch (...) {
        *status = kServiceFailed;
        text = kUnexpectedStepError;
    }
    if (reason != nullptr) *reason = text;
    m.runErrReport(201, t0, tout, text.c_str());
    return false;
}

// Interpolates through the plug-in, which supplies the values of the states. Any nonzero code or
// exception is reported with 244, and the algebraic part of x is then left unwritten.
void INTEG_backwardEuler::pluginInterpolate(double t, double* x, double* xdot)
{
    int code = 0;
    std::string text;
    try {
        INTEG_methodEvaluationScope evaluations(solver);
        code = pluginLoader->interpolate(pluginInstance, t, x, xdot);
        if (code != 0) text = pluginLoader->getLastError(pluginInstance);
    } catch (const std::exception& error) {
        code = kServiceFailed;
        text = error.what();
    } catch (...) {
        code = kServiceFailed;
        text = kUnexpectedStepError;
    }
    if (code != 0) {
        model->runErrReport(244, text.c_str());
        return;
    }
    // The algebraic unknowns are held at the values pluginStep saved at the step's start. With 3
    // states and 5 unknowns, x[3] and x[4] are filled here, so x needs room for nStates values. A
    // null x skips this.
    if (x != nullptr)
        std::copy(startStates.begin() + nDerivatives, startStates.begin() + nStates, x + nDerivatives);
}

// --- the service routines ------------------------------------------------------------------------

extern "C" {

int pluginDerivatives(double t, const double* states, double* derivatives, void* user)
{
    return service([&]() {
        requireArguments({states, derivatives});
        INTEG_backwardEuler& integrator = integratorOf(user);
        INTEG_simula& m = *integrator.model;
        // The states go into the model first, since the evaluation works on m.dyn. After the call
        // the model therefore holds the plug-in's trial states, not those of an accepted step.
        std::copy(states, states + integrator.nDerivatives, m.dyn);
        const double* f = integrator.evalDerivatives(t, m.dyn);
        std::copy(f, f + integrator.nDerivatives, derivatives);
        return true;
    });
}

int pluginPrepareDense(double t, double h, const double* states, const double* derivatives,
                       const double* weights, void* user, bool jacobianOnly, bool refresh)
{
    return service([&]() {
        requireArguments({states, derivatives, weights});
        INTEG_backwardEuler& integrator = integratorOf(user);
        // The Jacobian belongs to the end of the step: t = 2 and h = 0.5 give 2.5.
        integrator.stepEndTime = t + h;
        takeOver(integrator, states, derivatives, weights);
        // The condition amounts to jacobianOnly or refresh. With both false, only the states,
        // derivatives and weights are taken over and the existing matrix stays in use.
        if (jacobianOnly || jacobianOnly != refresh) integrator.buildDenseJacobian(h, jacobianOnly);
        return true;
    });
}

int pluginPrepareSparse(double t, double h, const double* states, const double* derivatives,
                        const double* weights, void* user, bool jacobianOnly, bool refresh)
{
    return service([&]() {
        requireArguments({states, derivatives, weights});
        INTEG_backwardEuler& integrator = integratorOf(user);
        integrator.stepEndTime = t;
        takeOver(integrator, states, derivatives, weights);
        // The Jacobian object must exist before prepareSparse uses it; if it cannot be created,
        // the plug-in gets 99.
        if (!integrator.createSparseJacobian()) return false;
        if (jacobianOnly || jacobianOnly != refresh) integrator.prepareSparse(h, jacobianOnly);
        return true;
    });
}

// Solves in place: vector carries the input in and the result out, by way of the integrator's work
// array, whose earlier contents are lost. If solveDense throws, vector keeps its input.
int pluginSolveDense(double h, double* vector, bool refresh, void* user)
{
    return service([&]() {
        requireArguments({vector});
        INTEG_backwardEuler& integrator = integratorOf(user);
        std::copy(vector, vector + integrator.nDerivatives, integrator.work.begin());
        integrator.solveDense(h, refresh);
        std::copy(integrator.work.begin(), integrator.work.begin() + integrator.nDerivatives, vector);
        return true;
    });
}

// The sparse counterpart of pluginSolveDense, with the same exchange through work.
int pluginSolveSparse(double h, double* vector, bool refresh, void* user)
{
    return service([&]() {
        requireArguments({vector});
        INTEG_backwardEuler& integrator = integratorOf(user);
        std::copy(vector, vector + integrator.nDerivatives, integrator.work.begin());
        integrator.solveSparse(h, refresh);
        std::copy(integrator.work.begin(), integrator.work.begin() + integrator.nDerivatives, vector);
        return true;
    });
}

int pluginDenseJacobian(double, void* handle, double* matrix, void* user)
{
    return service([&]() {
        requireArguments({handle, matrix});
        INTEG_backwardEuler& integrator = integratorOf(user);
        // pluginInstance stays null until createInstance has returned, so a request made while the
        // instance is still being created is refused with 99.
        if (integrator.methodIndex != kDenseExt || integrator.pluginInstance == nullptr) return false;
        // Copies the whole stored Jacobian, so matrix must have room for all of pluginJacobian.
        std::copy(integrator.pluginJacobian.begin(), integrator.pluginJacobian.end(), matrix);
        return true;
    });
}

int pluginSparseJacobian(double, void* handle, int* columnStarts, int* rowIndices,
                         double* values, void* user)
{
    return service([&]() {
        requireArguments({handle, columnStarts, rowIndices, values});
        INTEG_backwardEuler& integrator = integratorOf(user);
        if (integrator.sparseJacobian == nullptr) return false;
        const int n = integrator.nDerivatives;
        // Column starts need one entry more than there are columns, the last marking the end: 3
        // columns take 4.
        std::vector<int> starts(static_cast<std::size_t>(n) + 1);
        // A negative size would turn into a huge unsigned length, so it is raised to 0.
        std::vector<int> rows(static_cast<std::size_t>(std::max(integrator.pluginJacobianSize, 0)));
        const double* entries = nullptr;
        int count = 0;
        // The entries are copied only when they fit the storage the plug-in was promised.
        if (!integrator.sparseJacobian->currentMatrix(handle, starts.data(), nullptr, &entries, &count))
            return false;
        // The first call asked only for the starts and the count. Checking the count here keeps
        // the second call from writing row indices past the end of rows.
        if (count > integrator.pluginJacobianSize) return false;
        if (!integrator.sparseJacobian->currentMatrix(handle, starts.data(), rows.data(), &entries, &count))
            return false;
        // The plug-in's arrays are written only after both calls have succeeded, so a refusal
        // leaves them unchanged.
        std::copy(starts.begin(), starts.end(), columnStarts);
        std::copy(rows.begin(), rows.begin() + count, rowIndices);
        std::copy(entries, entries + count, values);
        return true;
    });
}

int pluginHermite(double x, double t0, double t1, const double* y0, const double* y1,
                  const double* yp0, const double* yp1, int count, double* out, void* user)
{
    return service([&]() {
        requireArguments({y0, y1, yp0, yp1, out});
        INTEG_backwardEuler& integrator = integratorOf(user);
        // Hermite interpolation scales by the interval's width, so an interval of zero length has
        // no answer; it is reported and refused with 99.
        if (t1 == t0) {
            integrator.model->runErrReport(244, kHermiteText);
            return false;
        }
        // The argument order changes here: the plug-in passes both values and then both slopes,
        // while hermiteInterpolate takes value and slope point by point.
        hermiteInterpolate(x, t0, t1, y0, yp0, y1, yp1, count, out);
        return true;
    });
}

}  // extern "C"
