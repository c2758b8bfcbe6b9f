#pragma once
// The ODE object of model code (exported): integrates a small system of its own, apart from the
// model's transient, with the explicit RK4 (IMETHOD 3) or Euler (13) method in its ODE form,
// the right-hand side given by an INTEG_interfaceOdeFcn, in fixed steps of the caller's size.
// No tolerance, error control or event handling takes part; results are booleans only, and
// nothing is reported.
//
// Rules a caller must know:
// - init(index, callback, size) builds the method (a second init replaces the first one) and
//   is refused (false, no method) for another index, without a callback, or when the callback
//   names no owner (getOwner null). The owner's stop-on-bad-operation switch is set around the
//   final evaluation of every step when the owner is a model object.
// - integ(t, h, tEnd, x, xdot, callback) evaluates the init callback at the start, then the
//   argument callback (false when it fails), and steps from *t to tEnd with steps of h, the
//   last one shortened to end there; after each step the argument callback, when given, is
//   called and a false answer stops with false. A step h that is not positive is refused.
// - A copy builds its own method of the same index; the callback and the owner are shared.
#include <cstdint>

#include "core/INTEG_topClass.h"
#include "core/ZELINT_export.h"

class INTEG_interfaceOdeFcn;
class INTEG_method;

class ZELINT_API ODE_SOLVER : public INTEG_topClass {
public:
    // The argument is not used.
    explicit ODE_SOLVER(void* unused = nullptr);
    ODE_SOLVER(const ODE_SOLVER& other);
    ODE_SOLVER& operator=(const ODE_SOLVER& other);
    // Destroys the method.
    ~ODE_SOLVER() override;

    bool init(int methodIndex, INTEG_interfaceOdeFcn* callback, int size);
    bool integ(double* t, double h, double tEnd, double* x, double* xdot,
               INTEG_interfaceOdeFcn* callback);
    // One step of h: x and xdot updated in place, *t advanced by h; false without a method.
    bool integStep(double* t, double h, double* x, double* xdot);
    // The init callback's derivatives at (t, x); false without a callback.
    bool getDerivs(double t, double* x, double* xdot);

    // --- fields, in this order ------------------------------------------------------------------
    // 0 (no method), 3 (RK4) or 13 (EULER).
    std::int32_t methodKind = 0;
    // Owned.
    INTEG_method* method = nullptr;
    // Borrowed.
    INTEG_interfaceOdeFcn* odeFunction = nullptr;
    std::int32_t size = -1;
    // What the callback's getOwner answered.
    void* owner = nullptr;

private:
    void releaseMethod();
    // The method of methodKind over odeFunction, owner and size; none for another kind.
    void buildMethod();
};
