#pragma once
// A model of an ODE system for the integration-method tests: `states` dynamic states followed
// by `algebraics` algebraic unknowns, with its right-hand side and its algebraic solution given
// by the test. Its fres hook works as generated code does: the computed derivatives go into ldr
// (never into the derivative argument), the residues are d - ldr for the states and the
// algebraic equations for the rest, and the algebraic unknowns of x are solved only when the
// evaluation asks for the boxes. Each evaluation records its time, the solver state and the
// stop-on-bad-operation switch it ran under. The solver exists from construction on (its set-up
// puts TIME back to 0), so a test sets TIME and the state afterwards.
#include <functional>
#include <vector>

#include "solver_fixture.h"

namespace testsupport {

class OdeModel : public SolverModel {
public:
    // f(t, x, out): the derivatives of the states at (t, x).
    using Rhs = std::function<void(double, const double*, double*)>;
    // a(t, x, out): the algebraic residues; solve(t, x): sets the algebraic unknowns of x.
    using Algebraic = std::function<void(double, const double*, double*)>;
    using Solve = std::function<void(double, double*)>;

    explicit OdeModel(int states, int algebraics = 0)
    {
        nStates = states;
        nTransientAlgebraics = algebraics;
        nUnknowns = states + algebraics;
        dyn = allocReals(nUnknowns);
        der = allocReals(nUnknowns);
        ldr = allocReals(nUnknowns);
        res = allocReals(nUnknowns);
        frozenStates = allocInts(nStates);
        getSolver();
    }

    void fres(double* time, double* x, double* d, double* r) override
    {
        SolverModel::fres(time, x, d, r);
        modes.push_back(m_solver != nullptr ? m_solver->getResidueCallMode() : -1);
        stopsOnBadOperation.push_back(allBadOper);
        if (solveAlgebraicBoxesRequest && solve) solve(*time, x);
        rhs(*time, x, ldr);
        for (int i = 0; i < nStates; ++i) r[i] = d[i] - ldr[i];
        if (algebraic) algebraic(*time, x, r + nStates);
    }

    // The derivatives of the states at (t, x), as the model computes them.
    std::vector<double> derivativesAt(double t, const double* x)
    {
        std::vector<double> out(static_cast<std::size_t>(nUnknowns > 0 ? nUnknowns : 1));
        rhs(t, x, out.data());
        out.resize(static_cast<std::size_t>(nStates));
        return out;
    }
    // The state vector as a copy.
    std::vector<double> state() const { return std::vector<double>(dyn, dyn + nUnknowns); }
    void setState(const std::vector<double>& values)
    {
        std::copy(values.begin(), values.end(), dyn);
    }
    // The derivative vector set to the model's derivatives at the current state.
    void makeDerivativesConsistent()
    {
        const std::vector<double> f = derivativesAt(TIME, dyn);
        std::copy(f.begin(), f.end(), der);
    }
    void forgetEvaluations()
    {
        residueEvaluations = 0;
        residueTimes.clear();
        modes.clear();
        stopsOnBadOperation.clear();
    }

    Rhs rhs = [](double, const double*, double*) {};
    Algebraic algebraic;
    Solve solve;
    std::vector<int> modes;
    std::vector<bool> stopsOnBadOperation;
};

}  // namespace testsupport
