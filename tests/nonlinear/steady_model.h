#pragma once
// A model for the steady-solve tests (header only): n algebraic unknowns, the first `states` of
// them states, whose residues are a function the test gives (a frozen state's unknown is its
// derivative), and a STEADY run through the solver.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"
#include "solver_fixture.h"

namespace steadytest {

// A model of n algebraic unknowns (the first `states` of them states) whose residues are the
// given function.
class SystemModel : public testsupport::SolverModel {
public:
    using Function = std::function<void(int n, const double* x, double* r)>;

    SystemModel(int n, Function f, int states = 0) : f_(std::move(f))
    {
        nUnknowns = n;
        nStates = states;
        dyn = allocReals(n);
        der = allocReals(n);
        ldr = allocReals(n);
        res = allocReals(n);
        if (states > 0) frozenStates = allocInts(states);
        m_debugLevel = 0;
    }
    void fres(double*, double* x, double* d, double* r) override
    {
        ++evaluations;
        // a frozen state's unknown is its derivative
        std::vector<double> u(x, x + nUnknowns);
        for (int i = 0; i < nStates; ++i)
            if (frozenStates[i] == 1) u[static_cast<std::size_t>(i)] = d[i];
        f_(nUnknowns, u.data(), r);
        if (inside) inside();
    }
    int evaluations = 0;
    std::function<void()> inside;

private:
    Function f_;
};

struct SteadyRun {
    int status = -1, code = -1;
    std::string text;
};

inline SteadyRun steady(SystemModel& model, bool silent = false)
{
    SteadyRun run;
    run.status = model.getSolver()->solveSteady(&run.code, run.text, silent);
    return run;
}

}  // namespace steadytest
