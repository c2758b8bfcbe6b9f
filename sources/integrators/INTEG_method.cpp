// The integration method's base: its constructors and the default bodies of its operations.
#include "integrators/INTEG_method.h"

#include "core/TKI_numberText.h"
#include "integrators/INTEG_methodEvaluation.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// Gives an integration method its sizes and tolerances and supplies the fallback behaviour that
// concrete methods build on. The base integrateTo settles the cases that need no formula and
// answers false when there are states to advance, the signal for a derived method to go on. An
// algebraic failure travels as a flag on the model: it is cleared before an evaluation and checked
// after it.
const double kDefaultTolerance = 1e-6;
const int kDefaultMaxOrder = 5;

// A model tolerance below 0 means "not set": the method takes the default and writes it back.
double toleranceFrom(double& modelValue)
{
    // The negated comparison also catches NaN, which a plain test for below zero would let
    // through. Zero passes: -1 becomes 1e-6 in the model and the method, 0 stays 0.
    if (!(modelValue >= 0.0)) modelValue = kDefaultTolerance;
    return modelValue;
}

}  // namespace

INTEG_method::INTEG_method(INTEG_simula* ownerModel, int index, INTEG_solver* owningSolver,
                           const std::string& methodName, bool fixedStep)
    : solver(owningSolver),
      model(ownerModel),
      name(methodName),
      fixedStepMethod(fixedStep),
      methodIndex(index)
{
    if (model == nullptr) return;
    // With 3 states and 2 transient algebraics nStates is 5 and nDerivatives 3: entries 0 to 2 are
    // dynamic, 3 and 4 algebraic.
    nStates = model->nStates + model->nTransientAlgebraics;
    nDerivatives = model->nStates;
    relTolerance = toleranceFrom(model->REL_ERROR);
    absTolerance = toleranceFrom(model->ABS_ERROR);
}

INTEG_method::INTEG_method(INTEG_simula* owner, int index, INTEG_interfaceOdeFcn* function,
                           int size, const std::string& methodName)
    : model(owner),
      name(methodName),
      nStates(size),
      nDerivatives(size),
      methodIndex(index),
      odeFunction(function)
{
}

INTEG_method::~INTEG_method()
{
    delete[] intWork;
    delete[] realWork;
    delete[] evalWork;
}

bool INTEG_method::integrateTo(double* t, double target, int* status, std::string*)
{
    if (*t == target) {
        *status = 1;
        return true;
    }
    // Neither *t nor *status has been written yet, so the derived method starts from the caller's
    // values.
    if (nStates != 0) return false;
    *status = 1;
    *t = target;
    if (model != nullptr) model->fres_root(t, model->dyn, model->der, model->res);
    return true;
}

void INTEG_method::clearAlgebraicsFailure()
{
    if (model != nullptr) model->algebraicsNotSolved = false;
}

bool INTEG_method::checkAlgebraicsFailure(double t)
{
    // The flag is only read here and stays set until clearAlgebraicsFailure runs before another
    // evaluation.
    if (model == nullptr || !model->algebraicsNotSolved) return true;
    const std::string text =
        name +
        " transient solver  cannot solve some internal algebraics during the integration step "
        "at time " +
        formatReal(t, 17);
    if (model->stopWhenAlgebraicFails()) {
        model->runErrReport(201, t, t, text.c_str());
        return false;
    }
    model->runErrReport(242, text.c_str());
    return true;
}

INTEG_topClass* INTEG_method::topClass()
{
    return solver != nullptr ? solver->topClass() : nullptr;
}

TKI_manager* INTEG_method::manager()
{
    return solver != nullptr ? solver->manager() : nullptr;
}

void INTEG_method::init()
{
    maxOrder = kDefaultMaxOrder;
    relTolerance = kDefaultTolerance;
    absTolerance = kDefaultTolerance;
}

bool INTEG_method::hasStatesToIntegrate()
{
    return nStates > nDerivatives || (model != nullptr && model->nExtraEquations > 0);
}

void INTEG_method::setSolveAlgebraicBoxes(bool on)
{
    if (model != nullptr) model->solveAlgebraicBoxesRequest = on;
}

bool INTEG_method::setStopOnBadOperation(bool on)
{
    if (model == nullptr) return false;
    const bool previous = model->allBadOper;
    model->allBadOper = on;
    return previous;
}

bool INTEG_method::evaluateAtReachedTime(double* t, double* x, double* xdot, double* r)
{
    // The tests run left to right, so the model is not asked when debugSwitch is set. Skipping the
    // evaluation still counts as success.
    if (model == nullptr || model->debugSwitch || !model->eActivateExtraResCall()) return true;
    INTEG_methodEvaluationScope evaluations(solver);
    model->fres_root(t, x, xdot, r);
    return true;
}
