#pragma once
// The CVODE driver (IMETHOD 16 "CVODE_AM", 17 "CVODE_BDF", 19 "CVODE_BDF_SPARSE"): the
// model's m states y' = f(t, y) handed to the solver wrapper's CVODE object (Adams formulas for
// 16, BDF for the others), one internal step of it per integrateTo.
//
// Rules a caller must know:
// - A model with algebraic unknowns in the transient is refused with the fatal 272 (a DAE needs
//   IDAS or DASSL). Nothing is loaded until the first integrateTo or restart, and nothing for a
//   model without states.
// - Every evaluation of f saves the model's other values and puts them back afterwards, so the
//   model's explicit variables are those of the step's final evaluation; after each step the
//   model's states and derivatives are the object's dense output at the reached time.
// - While a Jacobian is evaluated the model learns the column it perturbs (its
//   jacPerturbedVar): with its equivalence switch (perturbedVariableFlag) the running column
//   from 1, or the equivalence that sparseGetEquiv gives for the perturbed group.
// - Failures and the solver state as for INTEG_idas.
#include <string>
#include <vector>

#include "core/SDL_interface.h"
#include "integrators/INTEG_method.h"
#include "integrators/INTEG_sundialsDriver.h"

class ZELINT_API INTEG_cvodes : public INTEG_method, public INTEG_sundialsDriver {
public:
    explicit INTEG_cvodes(PrototypeTag tag) : INTEG_method(tag) {}
    INTEG_cvodes(INTEG_simula* model, int index, INTEG_solver* solver);
    ~INTEG_cvodes() override;

    bool integrateTo(double* t, double target, int* status, std::string* reason) override;
    void restart(double t) override;
    void interpolate(double t, double* x, double* xdot) override;
    void reset() override { needsInit = true; }
    void init() override;
    // A new INTEG_cvodes for 16, 17 and 19 with a solver and a model, null otherwise.
    INTEG_method* create(int index, INTEG_solver* solver, INTEG_simula* model) override;

    SDL_cvodeSolver* sdlSolver = nullptr;
    // The model's equivalences of the sparse Jacobian's groups, by group.
    std::vector<std::int32_t> equivalenceList;
    // The group being evaluated, written by the object; the running column of a Jacobian.
    std::int32_t columnCounter = 0;
    std::int32_t runningColumn = 0;

    static bool rightHandSideCallback(double t, double* y, double* ydot, void* user);
    static bool retryCallback(double t, double* y, double* yp, void* user);
    static void phaseCallback(void* user, const int* phase, int* result);
    static void stepReductionCallback(double t, double ratio, const double* weights,
                                      const double* errors, int count, void* user);
    static int equivalenceCallback(int count, int* group, int* column, void* user);

private:
    void configureObject();
};

INTEG_method* makeCvodesPrototype();
