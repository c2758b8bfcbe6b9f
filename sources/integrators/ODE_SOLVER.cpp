// The ODE object of model code over the explicit methods' ODE form.
#include "integrators/ODE_SOLVER.h"

#include "integrators/INTEG_euler.h"
#include "integrators/INTEG_rungeKutta.h"
#include "kernel/INTEG_modelCallbacks.h"
#include "kernel/INTEG_simula.h"

namespace {

const int kRungeKutta = 3;
const int kEuler = 13;

// The owner as a model object, when it is one: the methods write its stop-on-bad-operation
// switch. getOwner answers an INTEG_topClass (the first base of every model object).
INTEG_simula* ownerModel(void* owner)
{
    if (owner == nullptr) return nullptr;
    return dynamic_cast<INTEG_simula*>(static_cast<INTEG_topClass*>(owner));
}

}  // namespace

ODE_SOLVER::ODE_SOLVER(void*) : INTEG_topClass(false, false, nullptr, nullptr) {}

ODE_SOLVER::ODE_SOLVER(const ODE_SOLVER& other)
    : INTEG_topClass(other),
      methodKind(other.methodKind),
      odeFunction(other.odeFunction),
      size(other.size),
      owner(other.owner)
{
    buildMethod();
}

ODE_SOLVER& ODE_SOLVER::operator=(const ODE_SOLVER& other)
{
    if (this == &other) return *this;
    releaseMethod();
    INTEG_topClass::operator=(other);
    methodKind = other.methodKind;
    odeFunction = other.odeFunction;
    size = other.size;
    owner = other.owner;
    buildMethod();
    return *this;
}

ODE_SOLVER::~ODE_SOLVER()
{
    releaseMethod();
}

void ODE_SOLVER::releaseMethod()
{
    if (methodKind == kRungeKutta || methodKind == kEuler) delete method;
    method = nullptr;
    methodKind = 0;
}

void ODE_SOLVER::buildMethod()
{
    method = nullptr;
    if (methodKind == kRungeKutta)
        method = new INTEG_rungeKutta(ownerModel(owner), odeFunction, size);
    else if (methodKind == kEuler)
        method = new INTEG_euler(ownerModel(owner), odeFunction, size);
    else
        methodKind = 0;
}

bool ODE_SOLVER::init(int methodIndex, INTEG_interfaceOdeFcn* callback, int count)
{
    releaseMethod();
    odeFunction = callback;
    owner = callback != nullptr ? callback->getOwner() : nullptr;
    size = count;
    // The methods need the owner at every step.
    if (callback == nullptr || owner == nullptr) return false;
    if (methodIndex != kRungeKutta && methodIndex != kEuler) return false;
    methodKind = methodIndex;
    buildMethod();
    return true;
}

bool ODE_SOLVER::integ(double* t, double h, double tEnd, double* x, double* xdot,
                       INTEG_interfaceOdeFcn* callback)
{
    if (odeFunction != nullptr) odeFunction->computeDerivatives(*t, x, xdot);
    if (callback != nullptr && !callback->computeDerivatives(*t, x, xdot)) return false;
    if (tEnd <= *t) return true;
    // A step that does not advance would never reach the end.
    if (!(h > 0.0)) return false;
    do {
        if (method == nullptr || !method->fixedStep(t, h, x, xdot)) return false;
        if (callback != nullptr && !callback->computeDerivatives(*t, x, xdot)) return false;
        if (tEnd < *t + h) h = tEnd - *t;
    } while (*t < tEnd);
    return true;
}

bool ODE_SOLVER::integStep(double* t, double h, double* x, double* xdot)
{
    if (method == nullptr) return false;
    return method->fixedStep(t, h, x, xdot);
}

bool ODE_SOLVER::getDerivs(double t, double* x, double* xdot)
{
    if (odeFunction == nullptr) return false;
    return odeFunction->computeDerivatives(t, x, xdot);
}
