#pragma once
// The implicit fixed-step Adams-Moulton methods: AM1 (IMETHOD 8, the implicit Euler relation),
// AM2 (9, the trapezoidal relation) and AM4 (10, the three-step fourth-order relation). Each
// integrateTo takes one step from the current time to the target by one Newton solve of the
// model (INTEG_simula::nldsolver): the unknowns z are the m dynamic states, their m derivatives
// and the n - m algebraic unknowns at the new time; the equations are the m Adams-Moulton
// relations followed by the model's n residues.
//
// Rules a caller must know:
// - The derivatives at the three previous step starts (f_n, f_n-1, f_n-2) are the model's
//   derivative vector at each step start. It is taken as it is when the step starts where the
//   last converged step ended, with the state it ended with and no restart since; otherwise
//   (the first step, after events, a state set in between) the model is evaluated at the start
//   and its derivatives go into the derivative vector first. While fewer are available a lower
//   relation is taken: right after construction or restart() the next step is trapezoidal
//   (AM2, AM4) and AM4 reaches its own relation on the third step; a restart on a model with
//   extra equations makes the next step implicit Euler.
// - The extra equations that model code appends to the partition are algebraic equations of
//   the step: their unknowns follow the algebraic ones in z and their residues the model's.
// - A Newton failure never stops the step: it reports 242 (201 when the model stops on
//   algebraic failures) with the method's name, and the time still moves to the target with
//   the Newton solver's last iterate. Fatal errors, kill points of another point and stops pass
//   on; any other error of the solve counts as not converged, and the solver's calculation
//   stamp comes back as it was, with the solve's error record added.
// - Outside debug mode (DEBUG_LEVEL 2 or less) the inner solve runs with the model silent. It
//   is always a plain Newton iteration, with a Jacobian at every iteration and without the
//   model's relative step limit (INTEG_stepSystemScope): the derivatives among the unknowns
//   change sign at every extremum of their states.
// - interpolate(t) inside the last step solves the step again from its saved start over
//   t - t_n with the step's relation and answers the model's states and derivatives there (the
//   model's vectors then hold them); the next step then starts without history.
#include <cstdint>
#include <string>
#include <vector>

#include "integrators/INTEG_method.h"
#include "solver/INTEG_interfaceFresAlg.h"

class ZELINT_API INTEG_adamsMoulton : public INTEG_method {
public:
    explicit INTEG_adamsMoulton(PrototypeTag tag) : INTEG_method(tag) {}
    // Solver form for 8, 9 or 10 (fixed step); init runs at once.
    INTEG_adamsMoulton(INTEG_simula* model, int index, INTEG_solver* solver);
    ~INTEG_adamsMoulton() override = default;

    // One implicit step to the target; always true (see the header's opening).
    bool integrateTo(double* t, double target, int* status, std::string* reason) override;
    // The history becomes unavailable.
    void restart(double t) override;
    void interpolate(double t, double* x, double* xdot) override;
    // Sizes the arrays for the method's n and m and the model's extra equations, marks the
    // history unavailable and builds the names of the Newton unknowns and equations.
    void init() override;
    // A new INTEG_adamsMoulton for 8, 9 and 10, null otherwise.
    INTEG_method* create(int index, INTEG_solver* solver, INTEG_simula* model) override;

    // The Newton solve of the step from the model's vectors at prevTime to nextTime; z goes back
    // into the model whatever the outcome. True when it converged with status 1.
    bool solveStep(int* status);
    // The residues of the Newton system at z (the solver calls it through `system`).
    void amResidual(int* n, double* z, double* res, int* flag);
    // Whether history entry k (0: f_n, 1: f_n-1, 2: f_n-2) of state i is available.
    bool historyAvailable(int k, int i) const;

    // --- fields, in this order ------------------------------------------------------------------
    // n + m (+ the extra unknowns), -1 until init; m, 0 until init.
    std::int32_t systemSize = -1;
    std::int32_t nDynamic = 0;
    // The current step runs from prevTime to nextTime.
    double prevTime = 0.0;
    double nextTime = 0.0;
    bool historyReset = true;
    // The Newton unknowns at the step start (z0), the unknowns (start in, solution out) and the
    // residues of the solve.
    std::vector<double> startUnknowns;
    std::vector<double> unknowns;
    std::vector<double> residuals;
    // One model evaluation: states, derivatives (computed ones after it), residues. They cover
    // the model's whole unknown vector (extra equations included).
    std::vector<double> evalState;
    std::vector<double> evalRates;
    std::vector<double> evalResidues;
    // The model's states and derivatives at the start of the last step.
    std::vector<double> savedState;
    std::vector<double> savedDerivatives;
    // f_n, f_n-1, f_n-2; an unavailable entry holds the smallest positive normal double.
    std::vector<double> history[3];
    std::vector<std::string> unknownNames;
    std::vector<std::string> equationNames;
    // An interpolation re-solved the step: the next step starts without history.
    bool historyDropped = false;
    // The extra unknowns in z (the model's nExtraEquations when the arrays were sized).
    std::int32_t nExtra = 0;
    // The derivative vector belongs to the state z holds at endTime (a converged step).
    bool endDerivativesCurrent = false;
    double endTime = 0.0;
    INTEG_functorFresAlg<INTEG_adamsMoulton> system{this, &INTEG_adamsMoulton::amResidual};

private:
    void markHistoryUnavailable();
    // The evaluation arrays cover at least the model's current unknown vector.
    void coverModelUnknowns();
    // The position of the first extra unknown in the model's vectors.
    int firstExtra() const;
    // Whether the derivative vector handed to a step starting at t belongs to its start.
    bool startsFromLastEnd(double t) const;
    // The model's derivatives at its state at t go into its derivative vector.
    void evaluateStartDerivatives(double t);
    // z from the model's vectors, and back.
    void unknownsFromModel(double* z) const;
    void unknownsToModel(const double* z);
};

// The prototype of the registry.
INTEG_method* makeAdamsMoultonPrototype();
