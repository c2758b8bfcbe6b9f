#pragma once
// The IDAS driver (IMETHOD 11 "IDAS", 12 "IDASPGMR", 14 "IDASPBCG", 15 "IDASPTFQMR", 18
// "IDAS_SPARSE"): the model's transient F(t, y, y') = 0 handed to the solver wrapper's IDAS
// object, one internal step of it per integrateTo.
//
// Rules a caller must know:
// - Nothing is loaded or created until the first integrateTo or restart; a model without
//   states never loads the wrapper. The object is created again after reset, after a failed
//   step and when the model's vectors moved.
// - The unknowns are the method's n (states, then transient algebraics), followed by model
//   code's extra unknowns, which IDAS treats as algebraic unknowns.
// - A failed step reports 201 with the object's reason (a stop of the model ends it with a
//   cleared ERROR_INFO instead); the model's TIME stays at the step's start.
// - The solver state the model sees during the solve is the object's phase (2 for Jacobian
//   columns, 1 for consistent initial values, 4 otherwise); it is put back afterwards.
#include <string>
#include <vector>

#include "core/SDL_interface.h"
#include "integrators/INTEG_method.h"
#include "integrators/INTEG_sundialsDriver.h"

class ZELINT_API INTEG_idas : public INTEG_method, public INTEG_sundialsDriver {
public:
    explicit INTEG_idas(PrototypeTag tag) : INTEG_method(tag) {}
    // Solver form, named by the method-name table; the object comes with the first step.
    INTEG_idas(INTEG_simula* model, int index, INTEG_solver* solver);
    // Releases the object.
    ~INTEG_idas() override;

    bool integrateTo(double* t, double target, int* status, std::string* reason) override;
    // Re-initialises the object at t from the model's states and its derivative results, which
    // become its derivatives (creates the object when due); 244 with the object's reason when
    // that fails.
    void restart(double t) override;
    // Dense output of the last step; 244 with the object's reason when it fails.
    void interpolate(double t, double* x, double* xdot) override;
    void reset() override { needsInit = true; }
    // (Re)creates and configures the object when it is due; nothing otherwise.
    void init() override;
    // A new INTEG_idas for 11, 12, 14, 15 and 18 with a solver and a model, null otherwise.
    INTEG_method* create(int index, INTEG_solver* solver, INTEG_simula* model) override;

    // The wrapper's object; null before the first configuration.
    SDL_idasSolver* sdlSolver = nullptr;
    // 1.0 for the dynamic unknowns, 0.0 for the algebraic ones.
    std::vector<double> algebraicIds;

    // The callbacks the object calls with this driver as `user`.
    static bool residualCallback(double t, double* y, double* yp, double* r, void* user);
    static bool retryCallback(double t, double* y, double* yp, void* user);
    static void phaseCallback(void* user, const int* phase, int* result);
    static void stepReductionCallback(double t, double ratio, const double* weights,
                                      const double* errors, int count, void* user);

private:
    void configureObject();
};

// The prototype of the registry.
INTEG_method* makeIdasPrototype();
// The linear-solver code the wrapper's object gets for an IDAS index (0 dense, 4 SPGMR,
// 5 SPBCGS, 6 SPTFQMR, 7 sparse); -1 for another index.
int idasLinearSolverCode(int index);
