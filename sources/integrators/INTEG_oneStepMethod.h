#pragma once
// What the two explicit one-step methods (EULER and RK4) share: the record of the last step,
// the evaluation of the right-hand side, and the step to a target and the interpolation inside
// the last step, both written over the method's own formula step(x, xdot, n, t, h, out).
//
// Rules a caller must know:
// - The computed derivatives of an evaluation are those the model's fres hook leaves in its
//   evaluated-derivatives vector (ldr); the residues are not used. In the ODE form the callback
//   computes them instead and nothing else runs.
// - Every evaluation of the solver form asks the model to solve its algebraic boxes and reports
//   an algebraic failure through checkAlgebraicsFailure (242, or 201 when the model stops).
// - integrateTo takes exactly one step to the target and always succeeds; an exception of the
//   model passes on, with the model's states and derivatives put back at the step's start.
//   Interpolation re-runs one step of the right length from the saved start of the last step.
//   Both run the model's evaluations in the solver's state 4.
// - The derivatives handed to a step are reused at its start only when they belong to that
//   time: the target of the last step, and no restart since (a restart follows events, which
//   may change the model without changing the time).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "integrators/INTEG_method.h"
#include "integrators/INTEG_methodEvaluation.h"
#include "kernel/INTEG_simula.h"

// The last step: its start time and the state and derivatives there, and the time for which the
// derivatives handed to the next step are current.
struct ZELINT_API INTEG_oneStepHistory {
    double stepStartTime = -1.0;
    double derivativeTime = -1.0;
    // derivativeTime holds the target of a finished step (cleared by a restart).
    bool derivativesCurrent = false;
    std::vector<double> savedState;
    std::vector<double> savedDerivatives;
};

namespace oneStep {

// Sizes the history for the method's n (max(n, 1) entries each, zero-filled) and the method's
// evalWork (2n values: derivative part, then residue part).
void allocate(INTEG_method& method, INTEG_oneStepHistory& history);

// One evaluation of the right-hand side at (t, x): d receives the m derivatives (x may receive
// new algebraic values). copyIntoModel also writes them into the model's derivative vector.
// The ODE form answers the callback's result; the solver form answers true.
bool evalDerivatives(INTEG_method& method, double t, double* x, double* d, bool copyIntoModel);

// Whether the derivatives handed to a step starting at t belong to t.
inline bool derivativesCurrentAt(const INTEG_oneStepHistory& history, double t)
{
    return history.derivativesCurrent && std::fabs(t - history.derivativeTime) <= 1e-10;
}

// One step from *t to the target on the model's own state and derivative vectors. Method is a
// class deriving from INTEG_method and INTEG_oneStepHistory with the member
// step(x, xdot, n, t, h, out).
template <class Method>
bool integrateTo(Method& method, double* t, double target, int* status, std::string* reason)
{
    *status = 1;
    if (method.INTEG_method::integrateTo(t, target, status, reason)) return true;
    INTEG_simula& model = *method.model;
    method.absTolerance = model.ABS_ERROR;
    method.relTolerance = model.REL_ERROR;
    const int n = method.nStates;
    method.stepStartTime = *t;
    std::copy(model.dyn, model.dyn + n, method.savedState.begin());
    std::copy(model.der, model.der + method.nDerivatives, method.savedDerivatives.begin());
    try {
        INTEG_methodEvaluationScope evaluations(method.solver);
        method.step(model.dyn, model.der, n, *t, target - *t, model.dyn);
    } catch (...) {
        // A failed step leaves the model where it started, as *t says.
        std::copy(method.savedState.begin(), method.savedState.begin() + n, model.dyn);
        std::copy(method.savedDerivatives.begin(),
                  method.savedDerivatives.begin() + method.nDerivatives, model.der);
        throw;
    }
    method.derivativeTime = target;
    method.derivativesCurrent = true;
    *t = target;
    return true;
}

// States and derivatives at t inside the last step.
template <class Method>
void interpolate(Method& method, double t, double* x, double* xdot)
{
    const int n = method.nStates;
    std::copy(method.savedState.begin(), method.savedState.begin() + n, x);
    std::copy(method.savedDerivatives.begin(),
              method.savedDerivatives.begin() + method.nDerivatives, xdot);
    if (std::fabs(t - method.stepStartTime) <= 1e-10) return;
    INTEG_methodEvaluationScope evaluations(method.solver);
    method.step(x, xdot, n, method.stepStartTime, t - method.stepStartTime, x);
}

// One step of length h from *t on the caller's arrays; *t advances by h.
template <class Method>
bool fixedStep(Method& method, double* t, double h, double* x, double* xdot)
{
    {
        INTEG_methodEvaluationScope evaluations(method.solver);
        method.step(x, xdot, method.nStates, *t, h, x);
    }
    *t += h;
    return true;
}

}  // namespace oneStep
