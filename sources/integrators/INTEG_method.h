#pragma once
// The integration method: one object advances the transient of one model. The equation solver
// owns the method of its model, chooses it by IMETHOD (1 "DASSL" .. 25 "BACKEULER_SPARSE_EXT")
// and drives it through the operations below; the concrete classes derive from INTEG_method and
// keep its operations in this order.
//
// Methods are found through a process-wide prototype registry: one prototype of each method
// class, linked into a list whose head is the base exemplar (a plain INTEG_method that belongs
// to the runtime and answers no index). create() on the base exemplar asks each prototype in
// list order (the last created first) and answers the first method it makes, or null when no
// class owns the index (LSODA 4 and 5, 0, negative or above 25, and every index whose class is
// not built in).
//
// Rules a caller must know:
// - createMethodExemplars() counts one user more and, when the list holds no prototype, creates
//   them; releaseMethodExemplars() counts one user less and, at zero or below, destroys the
//   prototypes it created (the base exemplar stays). The equation solver calls each once in its
//   life.
// - A concrete class overrides create() and answers a new method for its own indices only; a
//   prototype is made with the prototype constructor, which links it at the head of the list.
// - A method belongs to whoever obtained it from create() and never outlives its solver and
//   model.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ZELINT_export.h"

class INTEG_interfaceOdeFcn;
class INTEG_simula;
class INTEG_solver;
class INTEG_topClass;
class TKI_manager;

// The base of the registry; it has no fields.
class ZELINT_API Exemplar {
public:
    // The tag of the prototype constructors.
    struct PrototypeTag {};
    virtual ~Exemplar() = default;
};

class ZELINT_API INTEG_method : public Exemplar {
public:
    // The derived quantity of a sensitivity request: computes it from two arrays.
    using t_derivedQuantityFcn = void (*)(double*, double*);

    // Solver form: a method of IMETHOD `index` for the model, with the model's transient sizes
    // (nStates = states + transient algebraics, nDerivatives = states). The tolerances come from
    // REL_ERROR and ABS_ERROR; a negative one becomes 1e-6, in the model too.
    INTEG_method(INTEG_simula* model, int index, INTEG_solver* solver, const std::string& name,
                 bool fixedStep);
    // ODE form: no solver; `size` states, all dynamic; tolerances 1e-6.
    INTEG_method(INTEG_simula* owner, int index, INTEG_interfaceOdeFcn* odeFunction, int size,
                 const std::string& name);
    // Prototype form: no model work, an empty name; linked at the head of the prototype list.
    explicit INTEG_method(PrototypeTag);
    INTEG_method(const INTEG_method&) = delete;
    INTEG_method& operator=(const INTEG_method&) = delete;

    // --- operations, in slot order -------------------------------------------------------------
    // Frees the three work arrays.
    ~INTEG_method() override;
    // Advances *t towards target. Here: at the target already, *status = 1 and true; a model
    // with states, false and nothing changed (the concrete class takes over); a model without
    // states, *status = 1, *t = target, the residues evaluated once there, true.
    virtual bool integrateTo(double* t, double target, int* status, std::string* reason);
    virtual void restart(double /*t*/) {}
    // States and derivatives at t inside the last step.
    virtual void interpolate(double /*t*/, double* /*states*/, double* /*derivatives*/) {}
    virtual void setRelTolerance(double tolerance) { relTolerance = tolerance; }
    virtual void setAbsTolerance(double tolerance) { absTolerance = tolerance; }
    virtual void setMaxStep(double) {}
    virtual void setInitialStep(double) {}
    // Drops the method's history.
    virtual void reset() {}
    virtual void collectSparsityInfo() {}
    // Clears the model's flag that internal algebraics were not solved.
    virtual void clearAlgebraicsFailure();
    // True while that flag is clear. Otherwise reports "<name> transient solver  cannot solve
    // some internal algebraics during the integration step at time <t>" as 201 (false) when the
    // model stops on algebraic failures, else as 242 (true).
    virtual bool checkAlgebraicsFailure(double t);
    // False here.
    virtual bool getSensitivityGradients(int, t_derivedQuantityFcn, double* const, double* const)
    {
        return false;
    }
    // The solver's topClass and manager (null without a solver: the ODE form).
    virtual INTEG_topClass* topClass();
    virtual TKI_manager* manager();
    // (Re)creates the work storage; here maxOrder 5 and both tolerances 1e-6.
    virtual void init();
    // nStates > nDerivatives, or the model has extra dynamic equations.
    virtual bool hasStatesToIntegrate();
    // Sets the model's request to solve its algebraic boxes.
    virtual void setSolveAlgebraicBoxes(bool on);
    // Writes the model's stop-on-bad-operation switch (allBadOper); answers its former value.
    virtual bool setStopOnBadOperation(bool on);
    // One fixed step of size h; false here.
    virtual bool fixedStep(double* /*t*/, double /*h*/, double* /*x*/, double* /*xdot*/)
    {
        return false;
    }
    // On the base exemplar: the factory (see the header's opening). A concrete class answers a
    // new method for its own indices and null otherwise.
    virtual INTEG_method* create(int index, INTEG_solver* solver, INTEG_simula* model);
    // What the next step takes from the steps before it beyond the model's values (a variable
    // step's size, the ends of the last step), as numbers, and that memory given back: the FMU
    // state of a running co-simulation keeps it, so that the steps after the state is set are
    // those after it was taken. Here none; a memory the method cannot take changes nothing.
    virtual std::vector<double> stepMemory() const { return {}; }
    virtual void setStepMemory(const std::vector<double>& /*memory*/) {}

    // After a successful step: when the model asks for an extra residue evaluation after each
    // converged solve (and setDebugLevel(9998) has not switched it off), evaluates the residues
    // at *t with the solver state 4, then restores the state. True.
    bool evaluateAtReachedTime(double* t, double* x, double* xdot, double* r);

    // --- fields, in this order ------------------------------------------------------------------
    INTEG_solver* solver = nullptr;
    INTEG_simula* model = nullptr;
    std::string name;
    // n and m: the state vector holds n values, the first m of them dynamic.
    std::int32_t nStates = 0;
    std::int32_t nDerivatives = 0;
    double relTolerance = 1e-6;
    double absTolerance = 1e-6;
    // Work arrays of the DASSL-family drivers; owned.
    double* realWork = nullptr;
    std::int32_t realWorkLength = 0;
    std::int32_t* intWork = nullptr;
    std::int32_t intWorkLength = 0;
    // Model-evaluation work: 2n values, derivative part first (explicit methods); the real
    // parameters of the DASSL-family drivers. Owned.
    double* evalWork = nullptr;
    std::int32_t intParams[10] = {};
    std::int32_t maxOrder = 5;
    bool fixedStepMethod = false;
    std::int32_t methodIndex = 0;
    // The right-hand side of the ODE form; not owned.
    INTEG_interfaceOdeFcn* odeFunction = nullptr;
    // The link of the prototype list.
    INTEG_method* nextPrototype = nullptr;
};

// --- the registry (INTEG_methodRegistry.cpp) ----------------------------------------------------
// Makes one prototype (with the prototype constructor).
using t_methodPrototypeMaker = INTEG_method* (*)();

ZELINT_API void createMethodExemplars();
// The remaining count of users, 0 when it fell to zero or below (the prototypes are gone then).
ZELINT_API int releaseMethodExemplars();
// createMethodExemplars over a given table of makers, in creation order (null entries are
// skipped); the runtime's own call passes the table of its method classes.
int createMethodExemplarsFrom(const t_methodPrototypeMaker* makers, int count);
// The base exemplar, on which create() is called.
INTEG_method& baseMethodExemplar();
// The head of the prototype list (the last prototype linked).
INTEG_method* methodPrototypeList();
// The current count of users.
int methodExemplarUsers();
