#pragma once
// The callback interfaces that generated model code implements and hands to its model object.
// The runtime calls each through its second virtual operation; the first (the destructor) is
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

// The interfaces of the extra equations (INTEG_interfaceExtraEqtFcn) and the residue norm
// (INTEG_interfaceEvalResNorm) join here with the operations that call them.
class INTEG_interfaceEvalResNorm;
class INTEG_interfaceExtraEqtFcn;
