#pragma once
// Embedded Runge-Kutta-Fehlberg 4(5) (IMETHOD 20, "RK45"), the explicit variable-step method:
// each integrateTo takes exactly one accepted step of at most the remaining distance to the
// target (the solver calls again until the target is reached). The step is accepted when the
// weighted RMS norm of the difference between the fifth- and fourth-order values is at most 1,
// the weights 1 / (|y0| REL_ERROR + ABS_ERROR); the fourth-order value is kept. After every
// attempt the next step is 0.9 h (1 / error)^(1/4), 1.5 h after an exact step; a norm that is
// not a finite number retries with 2.2e-16 / attempt. 500 attempts without success report 201,
// and so do more than INTEG_workBound::kStepsPerOutput accepted steps toward one target (the
// method is then at the end of the last of them). The setting MAX_INTEG_STEP is not read.
//
// Rules a caller must know:
// - Only a solver form exists (create answers 20 only with both a solver and a model), and the
//   arrays are sized by the first integrateTo, not by create.
// - The start derivatives are those of the end of the last accepted step when the step starts
//   there with the state it ended with and no restart since; otherwise the method evaluates them
//   (the derivative vector handed in may belong to another state after events or a reset).
// - interpolate is the cubic Hermite interpolant of both ends of the last accepted step in
//   θ = (t - t0) / h, and the derivatives are evaluated at the point found; at t0 and t1 the
//   stored ends come back without evaluation. Outside [t0, t1], or for a step of length 0, it
//   reports the fatal 244 "RK45 step interpolation table.".
// - All evaluations run in the solver's state 4; an exception of the model passes on with the
//   model's states back at the step's start.
#include <string>
#include <vector>

#include "integrators/INTEG_method.h"
#include "integrators/INTEG_workBound.h"

class ZELINT_API INTEG_rk45 : public INTEG_method {
public:
    explicit INTEG_rk45(PrototypeTag tag) : INTEG_method(tag) {}
    // Solver form "RK45" (variable step); init is left to the first step.
    INTEG_rk45(INTEG_simula* model, int index, INTEG_solver* solver);
    ~INTEG_rk45() override = default;

    // One accepted step (see the header's opening); false after the 201 report.
    bool integrateTo(double* t, double target, int* status, std::string* reason) override;
    // The next step starts at t from INIT_INTEG_STEP again.
    void restart(double t) override;
    void interpolate(double t, double* x, double* xdot) override;
    // Empties the arrays, so that the next step runs a full init.
    void reset() override;
    // Sizes the arrays for the model's m when they are not (zero-filled), from the model's TIME
    // and INIT_INTEG_STEP; nothing when they are.
    void init() override;
    // A new INTEG_rk45 for 20 with a solver and a model, null otherwise.
    INTEG_method* create(int index, INTEG_solver* solver, INTEG_simula* model) override;
    // The next step's size and the ends of the last accepted step, with its time marks.
    std::vector<double> stepMemory() const override;
    void setStepMemory(const std::vector<double>& memory) override;

    // The step the next attempt takes after one of step h and error norm `error` (attempt
    // counted from 1): safetyFactor h (1 / error)^(1/4), 1.5 h for a norm of 0; a norm that is
    // not a finite number gives 2.2e-16 / attempt and counts as 2, which `error` receives.
    double nextStepAfter(double h, double& error, int attempt) const;
    // One model evaluation at (t, S): the model's computed derivatives (m values).
    const double* evaluate(double t, double* S);

    // The stage slopes k1..k6 (h times the derivatives), max(m, 1) each.
    std::vector<double> slopes[6];
    // y0, f0, y1, f1: the ends of the last accepted step (states max(n, 1), derivatives
    // max(m, 1)).
    std::vector<double> startState;
    std::vector<double> startDerivatives;
    std::vector<double> endState;
    std::vector<double> endDerivatives;
    double startTime = 0.0;
    double endTime = 0.0;
    std::vector<double> errorWeights;
    double nextStep = 0.0;
    double safetyFactor = 0.0;
    std::int32_t maxAttempts = 0;
    // endDerivatives belong to endState at endTime and nothing has restarted the method since.
    bool endDerivativesCurrent = false;
    // The accepted steps toward the current target; past the bound the step reports 201.
    INTEG_workBound workBound;

private:
    // Whether the step from t can start from the end derivatives of the last step.
    bool startsFromLastEnd(double t) const;
    // The step-reduction report after an accepted step of h that followed one of `previous`.
    void reportStepReduction(double time, double previous, double h, int worst, double worstError);
};

// The prototype of the registry.
INTEG_method* makeRk45Prototype();
