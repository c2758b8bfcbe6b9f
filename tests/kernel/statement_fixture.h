#pragma once
// A model whose solver answers the experiment statements from scripts the test sets: the steady
// solve and the integration operations are replaced, every call is counted and the state of the
// model seen inside is kept. The solver is installed in place of the one getSolver would make.
#include <functional>
#include <string>

#include "kernel/INTEG_simula.h"
#include "simula_fixture.h"
#include "solver/INTEG_solver.h"

namespace testsupport {

class ScriptedSolver : public INTEG_solver {
public:
    using Script = std::function<t_statusIntegration(int* code, std::string* text)>;
    explicit ScriptedSolver(INTEG_simula* model) : INTEG_solver(model), m_model(model) {}

    int solveSteady(int* code, std::string& text, bool silent) override
    {
        ++steadyCalls;
        quietSeen = silent;
        seen();
        if (code != nullptr) *code = 1;
        return steady ? steady(code, &text) : STEADY_OK;
    }
    t_statusIntegration integrate(int* code, std::string* text) override
    {
        ++integrateCalls;
        seen();
        periodEndSeen = periodEnd;
        return integration ? integration(code, text) : INTEG_END;
    }
    t_statusIntegration integrateStep(int* code, std::string* text) override
    {
        ++stepCalls;
        seen();
        return step ? step(code, text) : INTEG_END;
    }
    t_statusIntegration integrateContinue(int* code, std::string* text) override
    {
        ++continueCalls;
        seen();
        continueText = text;
        return continuation ? continuation(code, text) : INTEG_END;
    }
    // Files one report as the reporting machinery does.
    void record(int severity, int code, int category, const std::string& message)
    {
        setValidityResult(severity, code, category, 98, "", message.c_str());
    }

    Script steady;
    Script integration;
    Script step;
    Script continuation;
    int steadyCalls = 0;
    int integrateCalls = 0;
    int stepCalls = 0;
    int continueCalls = 0;
    bool quietSeen = true;
    bool inSteadySeen = false;
    bool inIntegSeen = false;
    bool forceStopCintSeen = false;
    double periodEndSeen = -1.0;
    std::string* continueText = nullptr;

private:
    void seen()
    {
        inSteadySeen = m_model->inSteady;
        inIntegSeen = m_model->inInteg;
        forceStopCintSeen = m_model->forceStopCint;
    }
    INTEG_simula* m_model;
};

class StatementModel : public TestSimula {
public:
    StatementModel()
    {
        m_solver = solver = new ScriptedSolver(this);
        solver->initSolver();
    }
    void fres(double*, double*, double*, double*) override
    {
        ++residueEvaluations;
        if (insideFres) insideFres();
    }

    ScriptedSolver* solver;
    int residueEvaluations = 0;
    std::function<void()> insideFres;
};

}  // namespace testsupport
