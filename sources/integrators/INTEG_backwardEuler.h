#pragma once
// The backward-Euler methods: the fixed-step implicit Euler integrator behind BACKEULER (21,
// Newton iteration with a dense finite-difference Jacobian), BACKEULER_SPARSE (22, the solver
// wrapper's sparse iteration matrix), BACKEULER_POWELL (23, the step's equations handed to the
// model's nonlinear solver), BACKEULER_EXT (24) and BACKEULER_SPARSE_EXT (25), which hand each
// step to the user plug-in and offer it the services of 21 and 22.
//
// Rules a caller must know:
// - One integrateTo makes exactly one step to the target. The m dynamic states follow
//   y' = f(t, y); the algebraic unknowns behind them are settled in every evaluation of f (the
//   model is asked to solve its boxes).
// - The Newton iteration reuses one Jacobian for max(1, MAXBROYDEN) converging iterations
//   (the count carries over from step to step; a restart rebuilds it) and runs at most MAXITER
//   iterations. A step is accepted only when the implicit-Euler residual y - y(start) - h f(y)
//   at its end is within REL_ERROR and ABS_ERROR (weighted RMS norm at most 1). When it is not,
//   or when the corrections diverge with a kept Jacobian, the step runs again from its start
//   with a Jacobian at every iterate until both the correction and the residual are small (a
//   plain Newton iteration). The residual counts as met also when the Newton update it calls
//   for, through a Jacobian of the iterate, is within the tolerances (residualSolved). A step
//   that fails that too reports 201 and leaves the model at the step's start. The Powell step
//   is accepted on the residual alone.
// - The model's evaluations run in the solver's state 4, the Jacobian's columns in state 2.
// - The dense methods' m x m iteration matrix is refused when it cannot be had (more than the
//   machine's memory, or an allocation that fails): every step then reports 201 naming its size
//   and leaves the model at the step's start; BACKEULER_EXT makes no plug-in instance then.
// - interpolate is the cubic Hermite interpolant of both ends of the last step in
//   θ = (t - t0) / h; the derivatives are evaluated at the point found. Outside the step, or for
//   a step of length 0, it reports the fatal 244.
// - An exception of the model passes on, with the model's states and derivatives back at the
//   step's start.
#include <exception>
#include <string>
#include <vector>

#include "core/SDL_interface.h"
#include "integrators/INTEG_method.h"

class INTEG_backwardEulerPluginLoader;

class ZELINT_API INTEG_backwardEuler : public INTEG_method {
public:
    explicit INTEG_backwardEuler(PrototypeTag tag) : INTEG_method(tag) {}
    // Solver form, named by the method-name table; everything is sized by the first step.
    INTEG_backwardEuler(INTEG_simula* model, int index, INTEG_solver* solver);
    // Deletes the plug-in instance (errors ignored), the sparse object and the vectors.
    ~INTEG_backwardEuler() override;

    bool integrateTo(double* t, double target, int* status, std::string* reason) override;
    void restart(double t) override;
    void interpolate(double t, double* x, double* xdot) override;
    // Empties every vector and drops the sparse object and the plug-in instance.
    void reset() override;
    // Sizes everything for the model's n once (again after reset or a change of n); BACKEULER_EXT
    // methods load the plug-in and create its instance then.
    void init() override;
    // A new integrator for 21 .. 25 with a solver and a model, null otherwise.
    INTEG_method* create(int index, INTEG_solver* solver, INTEG_simula* model) override;

    // The model's derivative results at (t, y) (y copied into the model's states unless it is
    // that array): see the header's opening for the boxes; in the Jacobian's state the model's
    // other values are put back.
    const double* evalDerivatives(double t, double* y);
    // J by forward differences at the model's states (the model's derivatives as f there), then
    // I - h J factored unless jacobianOnly (201 when it is singular).
    void buildDenseJacobian(double h, bool jacobianOnly);
    // work = (I - h J)^-1 work, J rebuilt first with refresh.
    void solveDense(double h, bool refresh);
    // The wrapper's sparse object: created on first use (244 when it cannot be).
    bool createSparseJacobian();
    void prepareSparse(double h, bool jacobianOnly);
    void solveSparse(double h, bool refresh);

    // --- members, in this order -----------------------------------------------------------------
    double stepEndTime = 0.0;
    // Δ = y - y(start) and the Newton right-hand side (m each).
    std::vector<double> correction;
    std::vector<double> work;
    // J, then I - h J and its factors (dense methods), m x m column after column.
    std::vector<double> iterationMatrix;
    std::vector<int> pivots;
    std::vector<double> startStates;
    std::vector<double> startDerivatives;
    std::vector<double> endStates;
    std::vector<double> endDerivatives;
    double stepStartTime = 0.0;
    std::size_t stateBytes = 0;
    std::size_t derivativeBytes = 0;
    int iterationLimit = 0;
    // max(1, MAXBROYDEN) once a step has set it (0: not yet), and the Newton iterations since
    // the Jacobian was rebuilt.
    int reuseLimit = 0;
    int stepsSinceRefresh = 0;
    std::vector<double> weights;
    SDL_sparseJacobian* sparseJacobian = nullptr;
    // The dense Jacobian as the plug-in reads it.
    std::vector<double> pluginJacobian;
    std::vector<double> minPerturbation;
    std::vector<double> maxPerturbation;
    void* pluginInstance = nullptr;
    INTEG_backwardEulerPluginLoader* pluginLoader = nullptr;
    // The storage size the plug-in was given for the sparse Jacobian.
    int pluginJacobianSize = 0;
    // An exception of the model inside the sparse object's evaluations, passed on afterwards.
    std::exception_ptr modelException;
    // Not empty when init refused the dense methods' iteration matrix (INTEG_denseStorage.h):
    // every step then reports 201 with it.
    std::string storageRefusal;

private:
    bool newtonStep(double* t, double tout, int* status, std::string* reason);
    // The Newton iteration of the step from its start (the model's states) to tout: true when
    // it converged by its corrections (freshJacobians: a Jacobian at every iterate, and the
    // residual met as well). The model's states and derivatives hold the last iterate.
    bool newtonIterations(double tout, double h, bool freshJacobians);
    // The implicit-Euler residual Δ - h f(y) of the correction Δ and the model's derivatives
    // f(y), as a weighted RMS norm with the weights 1 / (|y| REL_ERROR + ABS_ERROR) of the
    // model's states: 1 is the tolerances themselves, the most an accepted step may keep.
    double residualNorm(double h) const;
    bool residualMet(double h) const;
    // The residual met, or the Newton update it calls for within a tenth of the tolerances in
    // the weights of the model's states, as an iteration's convergence is judged: in a stiff
    // step the rounding of the states, magnified by h |lambda|, keeps the residual itself above
    // the tolerances although the step is solved. The update goes through a Jacobian built at
    // the iterate (refresh: after iterations with a kept Jacobian, which can settle where the
    // update of a fresh one is large), else through the factors of the last iterate.
    bool residualSolved(double h, bool refresh);
    static constexpr double kResidualNorm = 1.0;
    bool powellStep(double* t, double tout, int* status, std::string* reason);
    bool pluginStep(double* t, double tout, int* status, std::string* reason);
    void pluginInterpolate(double t, double* x, double* xdot);
    void createPluginInstance();
    void deletePluginInstance();
    void dropSparseJacobian();
    // The model's states and derivatives back at the step's start, both step times at t.
    void restoreStart(double t);
    // The reason of a step that did not converge (the Newton and the Powell variants).
    static const char* const kNoConvergence;

public:
    // The residual of the Powell step over the current Powell integrator: y becomes the model's
    // states, F = (y - y(start)) - h f(t_end, y), and f the model's derivatives; *flag -1
    // without a current integrator.
    static void powellResidual(int* n, double* y, double* f, int* flag);
};

// The integrator whose Powell step is running (null outside one); its residual works on it.
INTEG_backwardEuler* currentPowellIntegrator();

// The prototype of the registry.
INTEG_method* makeBackwardEulerPrototype();

// The service routines handed to the plug-in (INTEG_backwardEulerServices.cpp); the user
// pointer is the integrator.
extern "C" {
int pluginDerivatives(double t, const double* states, double* derivatives, void* user);
int pluginPrepareDense(double t, double h, const double* states, const double* derivatives,
                       const double* weights, void* user, bool jacobianOnly, bool refresh);
int pluginPrepareSparse(double t, double h, const double* states, const double* derivatives,
                        const double* weights, void* user, bool jacobianOnly, bool refresh);
int pluginSolveDense(double h, double* vector, bool refresh, void* user);
int pluginSolveSparse(double h, double* vector, bool refresh, void* user);
int pluginDenseJacobian(double t, void* handle, double* matrix, void* user);
int pluginSparseJacobian(double t, void* handle, int* columnStarts, int* rowIndices,
                         double* values, void* user);
int pluginHermite(double x, double t0, double t1, const double* y0, const double* y1,
                  const double* yp0, const double* yp1, int count, double* out, void* user);
}
