#pragma once
// What the integration methods share around their own evaluations of the model: the solver's
// state 4 for the evaluations, the stop-on-bad-operation switch of a step's final evaluation,
// the request to solve the algebraic boxes, the settings of an implicit step's own system, and
// the evaluation of a model that carries extra equations. Each scope puts back what it changed however it ends, exceptions included.
#include <cstdint>

#include "integrators/INTEG_method.h"

class INTEG_simula;
class INTEG_solver;

// The solver's state 4 (the method's own evaluations); nothing without a solver.
class INTEG_methodEvaluationScope {
public:
    explicit INTEG_methodEvaluationScope(INTEG_solver* solver);
    ~INTEG_methodEvaluationScope();
    INTEG_methodEvaluationScope(const INTEG_methodEvaluationScope&) = delete;
    INTEG_methodEvaluationScope& operator=(const INTEG_methodEvaluationScope&) = delete;

private:
    INTEG_solver* m_solver;
    int m_saved = 0;
};

// The model stops on bad operations; the former setting comes back.
class INTEG_stopOnBadOperationScope {
public:
    explicit INTEG_stopOnBadOperationScope(INTEG_method& method)
        : m_method(method), m_previous(method.setStopOnBadOperation(true))
    {
    }
    ~INTEG_stopOnBadOperationScope() { m_method.setStopOnBadOperation(m_previous); }
    INTEG_stopOnBadOperationScope(const INTEG_stopOnBadOperationScope&) = delete;
    INTEG_stopOnBadOperationScope& operator=(const INTEG_stopOnBadOperationScope&) = delete;

private:
    INTEG_method& m_method;
    bool m_previous;
};

// The model is asked to solve its algebraic boxes; the request ends with the scope or earlier,
// by release.
class INTEG_boxRequestScope {
public:
    explicit INTEG_boxRequestScope(INTEG_method& method) : m_method(&method)
    {
        method.setSolveAlgebraicBoxes(true);
    }
    ~INTEG_boxRequestScope() { release(); }
    void release()
    {
        if (m_method != nullptr) m_method->setSolveAlgebraicBoxes(false);
        m_method = nullptr;
    }
    INTEG_boxRequestScope(const INTEG_boxRequestScope&) = delete;
    INTEG_boxRequestScope& operator=(const INTEG_boxRequestScope&) = delete;

private:
    INTEG_method* m_method;
};

// An implicit step's own system is solved by the model's nonlinear solver as a plain Newton
// iteration: a Jacobian at every iteration (MAXBROYDEN 0) and no relative step limit
// (NL_STEP_REL); both settings come back with the scope. Rank-one updates between Jacobians
// carry a stiff step to another root of its equations (Robertson's, with a negative
// concentration) that meets every residual test; a limit relative to each unknown never moves
// an unknown across zero, nor far from near zero, as a step must when a state or a derivative
// changes sign (a derivative does at every extremum of its state). Limits that model code sets
// for single variables still apply.
class INTEG_stepSystemScope {
public:
    explicit INTEG_stepSystemScope(INTEG_simula& model);
    ~INTEG_stepSystemScope();
    INTEG_stepSystemScope(const INTEG_stepSystemScope&) = delete;
    INTEG_stepSystemScope& operator=(const INTEG_stepSystemScope&) = delete;

private:
    INTEG_simula& m_model;
    double m_stepRel;
    std::int32_t m_broyden;
};

// A model with extra equations solves them in its own evaluation on its own vectors
// (FRES_ALG over every box) at t: with its box setting (useAlgebraicBoxes) cleared and TIME = t,
// both put back afterwards. A failure sets the model's flag that the internal algebraics were
// not solved and answers false.
bool evaluateWithExtraEquations(INTEG_simula& model, double t);

// Whether a step reduction is reported: the model's debug level is above 2 and the setting
// "WARN_STEP_REDUCT" of its manager is not FALSE (any case).
bool stepReductionReportsWanted(INTEG_simula& model);
