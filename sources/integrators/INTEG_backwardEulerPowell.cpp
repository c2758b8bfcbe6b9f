// The Powell step of BACKEULER_POWELL: the step's implicit equations Δ - h f(y(start) + Δ) = 0
// handed to the model's nonlinear solver (nlsolver) in silent mode.
#include <algorithm>
#include <string>
#include <vector>

#include "integrators/INTEG_backwardEuler.h"
#include "integrators/INTEG_methodEvaluation.h"
#include "kernel/INTEG_calculation_stamp.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_interfaceFresAlg.h"
#include "solver/INTEG_solver.h"

namespace {

// Process-wide: the integrator whose Powell step runs; saved and put back around each step.
INTEG_backwardEuler* g_powellIntegrator = nullptr;

// What a Powell step changes outside the integrator, put back however it ends: the current
// Powell integrator, the model's silent mode and its implicit-step switch, the solver's
// calculation stamp.
class PowellStepScope {
public:
    PowellStepScope(INTEG_backwardEuler& integrator, INTEG_simula& model, INTEG_solver& solver)
        : m_model(model),
          m_solver(solver),
          m_stamp(solver.calcStamp()),
          m_silent(model.silentMode()),
          m_inner(model.implicitStepActive),
          m_previous(g_powellIntegrator)
    {
        g_powellIntegrator = &integrator;
        m_model.setSilentMode(true);
        m_model.implicitStepActive = true;
    }
    ~PowellStepScope()
    {
        m_model.implicitStepActive = m_inner;
        if (m_model.silentMode() != m_silent) m_model.setSilentMode(m_silent);
        g_powellIntegrator = m_previous;
        m_solver.setCalcStamp(m_stamp);
    }
    PowellStepScope(const PowellStepScope&) = delete;
    PowellStepScope& operator=(const PowellStepScope&) = delete;

private:
    INTEG_simula& m_model;
    INTEG_solver& m_solver;
    INTEG_calculation_stamp m_stamp;
    bool m_silent;
    bool m_inner;
    INTEG_backwardEuler* m_previous;
};

}  // namespace

INTEG_backwardEuler* currentPowellIntegrator()
{
    return g_powellIntegrator;
}

void INTEG_backwardEuler::powellResidual(int* n, double* delta, double* f, int* flag)
{
    INTEG_backwardEuler* integrator = g_powellIntegrator;
    if (integrator == nullptr) {
        if (flag != nullptr) *flag = -1;
        return;
    }
    INTEG_simula& m = *integrator->model;
    const int M = *n;
    for (int k = 0; k < M; ++k) m.dyn[k] = integrator->startStates[k] + delta[k];
    const double* rates = integrator->evalDerivatives(integrator->stepEndTime, m.dyn);
    const double h = integrator->stepEndTime - integrator->stepStartTime;
    for (int k = 0; k < M; ++k) {
        f[k] = delta[k] - h * rates[k];
        m.der[k] = rates[k];
    }
}

bool INTEG_backwardEuler::powellStep(double* t, double tout, int* status, std::string* reason)
{
    INTEG_simula& m = *model;
    const int M = nDerivatives;
    const double t0 = *t;
    const double h = tout - t0;
    bool converged = false;
    std::string text;
    try {
        PowellStepScope scope(*this, m, *solver);
        INTEG_methodEvaluationScope evaluations(solver);
        for (int k = 0; k < M; ++k) correction[k] = h * startDerivatives[k];
        INTEG_functorFresAlg<INTEG_backwardEuler> residual(&powellResidual);
        int size = M;
        int flag = 0;
        powellResidual(&size, correction.data(), work.data(), &flag);
        converged = m.nlsolver(&residual, M, correction.data(), work.data(), status, &text);
        // The solve's counts, kept in its calculation stamp, go to the model's counters.
        const INTEG_calculation_stamp& solve = solver->calcStamp();
        m.residueEvals += solve.residues;
        m.jacobianEvals += solve.jacobians;
        if (converged) {
            for (int k = 0; k < M; ++k) m.dyn[k] = startStates[k] + correction[k];
            const double* f = evalDerivatives(tout, m.dyn);
            std::copy(f, f + M, m.der);
        }
    } catch (...) {
        restoreStart(t0);
        throw;
    }
    if (converged) {
        *status = 1;
        *t = tout;
        std::copy(m.dyn, m.dyn + nStates, endStates.begin());
        std::copy(m.der, m.der + M, endDerivatives.begin());
        return true;
    }
    *status = 0;
    restoreStart(t0);
    // A failed step is reported as the Newton variant's is: left silent, the same target would
    // be tried again and again.
    if (text.empty()) text = kNoConvergence;
    if (reason != nullptr) *reason = text;
    m.runErrReport(201, t0, tout, text.c_str());
    return false;
}
