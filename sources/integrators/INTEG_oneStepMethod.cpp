// The evaluation of the right-hand side shared by the explicit one-step methods.
#include "integrators/INTEG_oneStepMethod.h"

#include "kernel/INTEG_modelCallbacks.h"
#include "solver/INTEG_solver.h"

namespace {

// The model's request to solve its algebraic boxes for the evaluations of a scope: on at the
// start, off at the end (early, by release, or however the scope ends).
class BoxRequestScope {
public:
    explicit BoxRequestScope(INTEG_method& method) : m_method(&method)
    {
        method.setSolveAlgebraicBoxes(true);
    }
    ~BoxRequestScope() { release(); }
    void release()
    {
        if (m_method != nullptr) m_method->setSolveAlgebraicBoxes(false);
        m_method = nullptr;
    }
    BoxRequestScope(const BoxRequestScope&) = delete;
    BoxRequestScope& operator=(const BoxRequestScope&) = delete;

private:
    INTEG_method* m_method;
};

// The extra equations are solved by the model's own evaluation (FRES_ALG) on its own vectors,
// with its box setting cleared and its TIME at t; setting and TIME come back however it ends.
void evaluateWithExtraEquations(INTEG_simula& model, int n, int m, double t, double* x, double* d)
{
    struct Restore {
        INTEG_simula& model;
        std::int32_t boxes;
        double time;
        ~Restore()
        {
            model.useAlgebraicBoxes = boxes;
            model.TIME = time;
        }
    } restore{model, model.useAlgebraicBoxes, model.TIME};
    model.useAlgebraicBoxes = 0;
    model.setSilentMode(false);
    if (x != model.dyn) std::copy(x, x + n, model.dyn);
    std::copy(d, d + m, model.der);
    model.TIME = t;
    if (!model.FRES_ALG(-1, nullptr, false)) {
        std::copy(d, d + m, model.der);
        model.algebraicsNotSolved = true;
    }
    model.setSilentMode(false);
    std::copy(model.ldr, model.ldr + m, d);
    if (x != model.dyn) std::copy(model.dyn, model.dyn + n, x);
}

}  // namespace

INTEG_methodEvaluationScope::INTEG_methodEvaluationScope(INTEG_solver* solver) : m_solver(solver)
{
    if (m_solver == nullptr) return;
    m_saved = m_solver->getResidueCallMode();
    m_solver->setResidueCallMode(INTEG_solver::extraEvaluationMode);
}

INTEG_methodEvaluationScope::~INTEG_methodEvaluationScope()
{
    if (m_solver != nullptr) m_solver->setResidueCallMode(m_saved);
}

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
    BoxRequestScope boxes(method);
    if (model.nExtraEquations <= 0) {
        double time = t;
        model.fres_root(&time, x, method.evalWork, method.evalWork + n);
        std::copy(model.ldr, model.ldr + m, d);
        if (copyIntoModel && d != model.der) std::copy(d, d + m, model.der);
    } else {
        evaluateWithExtraEquations(model, n, m, t, x, d);
    }
    boxes.release();
    method.checkAlgebraicsFailure(t);
    return true;
}

}  // namespace oneStep
