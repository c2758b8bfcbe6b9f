// The Powell step of BACKEULER_POWELL: the step's implicit equations y - y(start) - h f(y) = 0
// for the states y at the step's end, handed to the model's nonlinear solver (nlsolver) in
// silent mode and without the model's relative step limit.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "integrators/INTEG_backwardEuler.h"
#include "integrators/INTEG_methodEvaluation.h"
#include "kernel/INTEG_calculation_stamp.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_interfaceFresAlg.h"
#include "solver/INTEG_solver.h"

namespace {

// The solves of one step at most (the first and those that go on from its root).
const int kPowellSolves = 10;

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

void INTEG_backwardEuler::powellResidual(int* n, double* y, double* f, int* flag)
{
    INTEG_backwardEuler* integrator = g_powellIntegrator;
    if (integrator == nullptr) {
        if (flag != nullptr) *flag = -1;
        return;
    }
    INTEG_simula& m = *integrator->model;
    const int M = *n;
    std::copy(y, y + M, m.dyn);
    const double* rates = integrator->evalDerivatives(integrator->stepEndTime, m.dyn);
    const double h = integrator->stepEndTime - integrator->stepStartTime;
    for (int k = 0; k < M; ++k) {
        f[k] = (y[k] - integrator->startStates[k]) - h * rates[k];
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
        const INTEG_stepSystemScope stepSystem(m);
        // The unknowns are the states at the step's end (endStates), started from an explicit
        // Euler step: the solver's relative convergence test then weighs the residual against
        // the states, which a steady start (no change over the step) leaves reachable.
        for (int k = 0; k < M; ++k) endStates[k] = startStates[k] + h * startDerivatives[k];
        INTEG_functorFresAlg<INTEG_backwardEuler> residual(&powellResidual);
        int size = M;
        int flag = 0;
        // The solver stops at its own tolerance on these residuals, which need not be the
        // step's: while its root misses the step's tolerances and each solve brings it closer,
        // it goes on from the point reached, with a Jacobian built there.
        double previous = HUGE_VAL;
        for (int solve = 0; solve < kPowellSolves; ++solve) {
            if (solve > 0) text.clear();
            powellResidual(&size, endStates.data(), work.data(), &flag);
            const bool solved = m.nlsolver(&residual, M, endStates.data(), work.data(), status, &text);
            // The solve's counts, kept in its calculation stamp, go to the model's counters.
            const INTEG_calculation_stamp& counts = solver->calcStamp();
            m.residueEvals += counts.residues;
            m.jacobianEvals += counts.jacobians;
            // The solver's last point counts when it meets the step's tolerances, also when the
            // solver gave up short of its own.
            std::copy(endStates.begin(), endStates.begin() + M, m.dyn);
            for (int k = 0; k < M; ++k) correction[k] = endStates[k] - startStates[k];
            const double* f = evalDerivatives(tout, m.dyn);
            std::copy(f, f + M, m.der);
            const double norm = residualNorm(h);
            converged = norm <= kResidualNorm;
            if (converged || !solved || !(norm < previous)) break;
            previous = norm;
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
