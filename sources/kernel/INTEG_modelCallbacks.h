#pragma once
// The callback interfaces that generated model code implements and hands to its model object.
// The runtime calls each through the operations after the first; the first (the destructor) is
// never called by the runtime, which does not own the objects.
#include "core/ZELINT_export.h"

// The bounds law: computes the model's boundaries at a time; the model's default evalBoundsExp
// hook calls it when one is set.
class ZELINT_API INTEG_interfaceBoundLawFcn {
public:
    virtual ~INTEG_interfaceBoundLawFcn() = default;
    virtual void evalBounds(double time) = 0;
};

// A function without arguments: the function called after a reset, and the post-process law.
class ZELINT_API INTEG_interfaceGenericFcn {
public:
    virtual ~INTEG_interfaceGenericFcn() = default;
    virtual void call() = 0;
};

// The functions of the extra equations of the partition: called before and after the model's
// fres with the time and the vectors from the first extra equation on.
class ZELINT_API INTEG_interfaceExtraEqtFcn {
public:
    virtual ~INTEG_interfaceExtraEqtFcn() = default;
    virtual void call(double* time, double* x, double* d, double* r) = 0;
};

// A residue norm of model code; it replaces the built-in one (residue index from 1, tolerance
// type, left side, right side, scale).
class ZELINT_API INTEG_interfaceEvalResNorm {
public:
    virtual ~INTEG_interfaceEvalResNorm() = default;
    virtual double evalNorm(int residue, int toleranceType, double left, double right,
                            double scale) = 0;
};

// A piece of model code run under a time limit (INTEG_simula::runWithTimeLimit).
class ZELINT_API INTEG_interfaceRunTimeLimitFcn {
public:
    virtual ~INTEG_interfaceRunTimeLimitFcn() = default;
    virtual void call() = 0;
};

// The right-hand side of a small ODE system of model code, integrated apart from the model's
// transient (the ODE form of the explicit methods). getOwner answers the object (model or
// component, an INTEG_topClass) that owns the equations; computeDerivatives fills xdot at (t, x)
// and answers whether it could.
class ZELINT_API INTEG_interfaceOdeFcn {
public:
    virtual ~INTEG_interfaceOdeFcn() = default;
    virtual void* getOwner() = 0;
    virtual bool computeDerivatives(double t, double* x, double* xdot) = 0;
};
