#pragma once
// Classical fourth-order Runge-Kutta (IMETHOD 3, "RK4 (Runge-Kutta-order-4)"): one step of the
// four-stage formula from the current time to the requested one on every integrateTo, without
// error control (a fixed-step method). Every step evaluates its start again, then three stages
// and the final point: five evaluations per step. The shared rules of the one-step methods are
// in INTEG_oneStepMethod.h.
//
// The ODE form ("Runge-Kutta-4": no solver, a right-hand-side callback) serves model code
// through fixedStep.
#include <string>
#include <vector>

#include "integrators/INTEG_oneStepMethod.h"

class ZELINT_API INTEG_rungeKutta : public INTEG_method, public INTEG_oneStepHistory {
public:
    explicit INTEG_rungeKutta(PrototypeTag tag) : INTEG_method(tag) {}
    // Solver form "RK4 (Runge-Kutta-order-4)"; init runs at once.
    INTEG_rungeKutta(INTEG_simula* model, int index, INTEG_solver* solver);
    // ODE form "Runge-Kutta-4" of `size` states; init runs at once.
    INTEG_rungeKutta(INTEG_simula* owner, INTEG_interfaceOdeFcn* odeFunction, int size);
    ~INTEG_rungeKutta() override = default;

    bool integrateTo(double* t, double target, int* status, std::string* reason) override;
    // Nothing: every step evaluates its start anyway.
    void restart(double) override {}
    void interpolate(double t, double* x, double* xdot) override;
    void init() override;
    bool fixedStep(double* t, double h, double* x, double* xdot) override;
    // A new INTEG_rungeKutta for 3, null otherwise.
    INTEG_method* create(int index, INTEG_solver* solver, INTEG_simula* model) override;

    // The formula from (t, x) with the derivatives xdot to t + h into out (which may be x);
    // xdot receives the derivatives at the new point.
    void step(double* x, double* xdot, int n, double t, double h, double* out);
    bool evalDerivatives(double t, double* x, int n, double* d);

    // Work arrays of n + 2 values: the start state, the derivative scratch, the four slopes and
    // the three stage states.
    std::vector<double> x0, f, k1, k2, k3, k4, x1, x2, x3;
};

// The prototype of the registry.
INTEG_method* makeRungeKuttaPrototype();
