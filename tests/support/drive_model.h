#pragma once
// Models, a method and a view for the integration-drive tests (header only).
// - OdeModel: n states x' = f(t, x) given by the test (r = x'd - f, the computed derivatives in
//   ldr), with the event hooks of event_model.h over conditions the test describes.
// - ExactMethod: an integration method that knows the solution in closed form: a step lands on
//   the exact state at its target and its dense output is exact, so a test sees the drive alone.
//   It is put in place of the method of the model's IMETHOD.
// - RecordingView: a report view that records what each update saw.
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "MVC/MVC_view.h"
#include "event_model.h"
#include "integrators/INTEG_method.h"
#include "kernel/INTEG_calculation_stamp.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace drivetest {

class OdeModel : public testsupport::EventHooks<testsupport::SolverModel> {
public:
    using Rhs = std::function<void(double t, const double* x, double* dxdt)>;

    OdeModel(int n, Rhs rhs, std::vector<double> initial) : m_rhs(std::move(rhs))
    {
        nUnknowns = n;
        nStates = n;
        dyn = allocReals(n);
        der = allocReals(n);
        ldr = allocReals(n);
        res = allocReals(n);
        frozenStates = allocInts(n);
        for (int i = 0; i < n; ++i) dyn[i] = initial[static_cast<std::size_t>(i)];
        m_debugLevel = 0;
    }
    void fres(double* time, double* x, double* d, double* r) override
    {
        ++residueEvaluations;
        residueTimes.push_back(*time);
        m_rhs(*time, x, ldr);
        for (int i = 0; i < nUnknowns; ++i) r[i] = d[i] - ldr[i];
        if (insideFres) insideFres();
    }

private:
    Rhs m_rhs;
};

class ExactMethod : public INTEG_method {
public:
    // solution(t, x) writes the exact states at t.
    using Solution = std::function<void(double t, double* x)>;

    ExactMethod(INTEG_simula* model, INTEG_solver* solver, Solution solution, bool fixedStep)
        : INTEG_method(model, model->IMETHOD, solver, "EXACT", fixedStep),
          m_solution(std::move(solution))
    {
    }
    bool integrateTo(double* t, double target, int* status, std::string*) override
    {
        targets.push_back(target);
        starts.push_back(*t);
        *status = 1;
        if (maxStep > 0.0) target = std::min(target, *t + maxStep);
        *t = target;
        m_solution(target, model->dyn);
        model->fres_root(t, model->dyn, model->der, model->res);
        for (int i = 0; i < model->nStates; ++i) model->der[i] = model->ldr[i];
        if (afterStep) afterStep();
        return true;
    }
    void interpolate(double t, double* x, double* xdot) override
    {
        ++interpolations;
        m_solution(t, x);
        std::vector<double> r(static_cast<std::size_t>(model->nUnknowns));
        double time = t;
        model->fres(&time, x, xdot, r.data());
        for (int i = 0; i < model->nStates; ++i) xdot[i] = model->ldr[i];
    }
    void restart(double t) override { restarts.push_back(t); }

    std::vector<double> targets;
    std::vector<double> starts;
    std::vector<double> restarts;
    // A variable-step method's own limit on its step; none when not positive.
    double maxStep = 0.0;
    int interpolations = 0;
    std::function<void()> afterStep;

private:
    Solution m_solution;
};

// Puts the method in place of the one of the model's IMETHOD; the solver owns it afterwards.
inline ExactMethod* installExactMethod(INTEG_simula& model, ExactMethod::Solution solution,
                                       bool fixedStep)
{
    INTEG_solver& solver = *model.getSolver();
    auto* method = new ExactMethod(&model, &solver, std::move(solution), fixedStep);
    INTEG_method*& slot = (*solver.methodsByIndex)[model.IMETHOD];
    delete slot;
    slot = method;
    solver.currentMethod = method;
    solver.lastImethod = model.IMETHOD;
    solver.lastJmethod = model.JMETHOD;
    solver.lastLmethod = model.LMETHOD;
    solver.methodStateCount = model.nStates + model.nTransientAlgebraics;
    return method;
}

struct Report {
    int status;
    double time;
    double x0;
    int jacobians;
    int iterations;
    int residues;
};

class RecordingView : public MVC_view {
public:
    RecordingView(MVC_model* solver, INTEG_simula* model)
        : MVC_view(solver, "#RECORD", nullptr, false, false, false), m_model(model)
    {
    }
    void update(double, INTEG_calculation_stamp* stamp) override
    {
        reports.push_back({stamp->result.m_status, m_model->TIME, m_model->nStates > 0 ? m_model->dyn[0] : 0.0,
                           stamp->jacobians, stamp->validIterations, stamp->residues});
    }
    void beginPeriod(INTEG_calculation_stamp*, double, double, double, std::string label) override
    {
        periodLabels.push_back(label);
    }
    std::vector<int> statuses() const
    {
        std::vector<int> result;
        for (const Report& r : reports) result.push_back(r.status);
        return result;
    }

    std::vector<Report> reports;
    std::vector<std::string> periodLabels;

private:
    INTEG_simula* m_model;
};

}  // namespace drivetest
