// The evaluation of the right-hand side shared by the explicit one-step methods.
#include "integrators/INTEG_oneStepMethod.h"

#include "kernel/INTEG_modelCallbacks.h"

namespace {

// The extra equations are solved by the model's evaluation on its own vectors: the stage state
// goes there first and comes back with the solved algebraic values. The evaluation shows its
// messages (silent mode off).
void evaluateStageWithExtraEquations(INTEG_simula& model, int n, int m, double t, double* x,
                                     double* d)
{
    model.setSilentMode(false);
    if (x != model.dyn) std::copy(x, x + n, model.dyn);
    std::copy(d, d + m, model.der);
    if (!evaluateWithExtraEquations(model, t)) std::copy(d, d + m, model.der);
    model.setSilentMode(false);
    std::copy(model.ldr, model.ldr + m, d);
    if (x != model.dyn) std::copy(model.dyn, model.dyn + n, x);
}

}  // namespace

namespace oneStep {

void allocate(INTEG_method& method, INTEG_oneStepHistory& history)
{
    const std::size_t n = method.nStates > 0 ? static_cast<std::size_t>(method.nStates) : 1;
    history.savedState.assign(n, 0.0);
    history.savedDerivatives.assign(n, 0.0);
    delete[] method.evalWork;
    method.evalWork = nullptr;
    method.evalWork = new double[2 * n]();
}

bool evalDerivatives(INTEG_method& method, double t, double* x, double* d, bool copyIntoModel)
{
    if (method.odeFunction != nullptr) return method.odeFunction->computeDerivatives(t, x, d);
    INTEG_simula& model = *method.model;
    const int n = method.nStates;
    const int m = method.nDerivatives;
    method.clearAlgebraicsFailure();
    std::copy(d, d + m, method.evalWork);
    INTEG_boxRequestScope boxes(method);
    if (model.nExtraEquations <= 0) {
        double time = t;
        model.fres_root(&time, x, method.evalWork, method.evalWork + n);
        std::copy(model.ldr, model.ldr + m, d);
        if (copyIntoModel && d != model.der) std::copy(d, d + m, model.der);
    } else {
        evaluateStageWithExtraEquations(model, n, m, t, x, d);
    }
    boxes.release();
    method.checkAlgebraicsFailure(t);
    return true;
}

}  // namespace oneStep
