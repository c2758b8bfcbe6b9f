#pragma once
// Explicit Euler (IMETHOD 13, "EULER"): one step of x + h·f(t, x) from the current time to the
// requested one on every integrateTo, without error control (a fixed-step method: the solver
// keeps each target within CINT/NSTEPS). Dynamic states follow the formula; algebraic unknowns
// behind them keep what the evaluations left. The shared rules of the one-step methods are in
// INTEG_oneStepMethod.h; Euler adds that the derivatives at the end of a step are the start
// derivatives of the next one (one evaluation per step), and that each evaluation also writes
// the model's derivative vector.
//
// The ODE form (no solver, a right-hand-side callback) serves model code through fixedStep; its
// start derivatives are always evaluated.
#include <string>
#include <vector>

#include "integrators/INTEG_oneStepMethod.h"

class ZELINT_API INTEG_euler : public INTEG_method, public INTEG_oneStepHistory {
public:
    explicit INTEG_euler(PrototypeTag tag) : INTEG_method(tag) {}
    // Solver form "EULER"; init runs at once.
    INTEG_euler(INTEG_simula* model, int index, INTEG_solver* solver);
    // ODE form "EULER" of `size` states; init runs at once.
    INTEG_euler(INTEG_simula* owner, INTEG_interfaceOdeFcn* odeFunction, int size);
    // The work arrays are released with the object.
    ~INTEG_euler() override = default;

    bool integrateTo(double* t, double target, int* status, std::string* reason) override;
    // After events the derivatives handed in no longer belong to the restart time: the next
    // step evaluates its start again.
    void restart(double t) override;
    void interpolate(double t, double* x, double* xdot) override;
    void init() override;
    bool fixedStep(double* t, double h, double* x, double* xdot) override;
    // A new INTEG_euler for 13, null otherwise.
    INTEG_method* create(int index, INTEG_solver* solver, INTEG_simula* model) override;

    // The formula from (t, x) with the derivatives xdot to t + h into out (which may be x);
    // xdot receives the derivatives at the new point.
    void step(double* x, double* xdot, int n, double t, double h, double* out);
    // One evaluation at (t, x) into d, also into the model's derivative vector.
    bool evalDerivatives(double t, double* x, int n, double* d);

    // The state handed to the start evaluation (n + 2 values).
    std::vector<double> stageState;
};

// The prototype of the registry.
INTEG_method* makeEulerPrototype();
