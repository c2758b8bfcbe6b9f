// Explicit Euler.
#include "integrators/INTEG_euler.h"

namespace {
const int kEulerIndex = 13;
const char* const kEulerName = "EULER";
}  // namespace

INTEG_euler::INTEG_euler(INTEG_simula* ownerModel, int index, INTEG_solver* owningSolver)
    : INTEG_method(ownerModel, index, owningSolver, kEulerName, true)
{
    init();
}

INTEG_euler::INTEG_euler(INTEG_simula* owner, INTEG_interfaceOdeFcn* function, int size)
    : INTEG_method(owner, kEulerIndex, function, size, kEulerName)
{
    init();
}

INTEG_method* INTEG_euler::create(int index, INTEG_solver* owningSolver, INTEG_simula* ownerModel)
{
    if (index != kEulerIndex) return nullptr;
    return new INTEG_euler(ownerModel, index, owningSolver);
}

void INTEG_euler::init()
{
    oneStep::allocate(*this, *this);
    // A negative count is taken as 0 before the cast, which would otherwise turn it into a huge
    // size.
    stageState.assign(static_cast<std::size_t>(nStates > 0 ? nStates : 0) + 2, 0.0);
}

bool INTEG_euler::integrateTo(double* t, double target, int* status, std::string* reason)
{
    return oneStep::integrateTo(*this, t, target, status, reason);
}

void INTEG_euler::restart(double)
{
    derivativesCurrent = false;
}

void INTEG_euler::interpolate(double t, double* x, double* xdot)
{
    oneStep::interpolate(*this, t, x, xdot);
}

bool INTEG_euler::fixedStep(double* t, double h, double* x, double* xdot)
{
    return oneStep::fixedStep(*this, t, h, x, xdot);
}

bool INTEG_euler::evalDerivatives(double t, double* x, int, double* d)
{
    return oneStep::evalDerivatives(*this, t, x, d, true);
}

void INTEG_euler::step(double* x, double* xdot, int n, double t, double h, double* out)
{
    const int m = nDerivatives;
    double* stage = stageState.data();
    std::copy(x, x + n, stage);
    // The evaluation at the end of the previous step usually left xdot valid for t, so the start
    // is evaluated only when it is not. It works on the copy, which leaves x unchanged for the
    // formula.
    if (!oneStep::derivativesCurrentAt(*this, t)) evalDerivatives(t, stage, n, xdot);
    // With x = 1, xdot = -2 and h = 0.1 the result is 0.8. Each x[i] is read before out[i] is
    // written and x is not read again, so out may be x.
    for (int i = 0; i < m; ++i) out[i] = x[i] + h * xdot[i];
    for (int i = m; i < n; ++i) out[i] = stage[i];
    // The scope starts after the start evaluation, so it covers only the one at the new point.
    INTEG_stopOnBadOperationScope stop(*this);
    evalDerivatives(t + h, out, n, xdot);
}

INTEG_method* makeEulerPrototype()
{
    return new INTEG_euler(Exemplar::PrototypeTag{});
}
