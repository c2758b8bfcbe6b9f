#pragma once
// The residue function of a nonlinear system as the solvers see it: the steady solve, the
// Newton and hybrid Powell solvers and the implicit integrators call callResidues(n, x, r,
// flag), which stores the n residues at x in r. The callee may set *flag negative to ask the
// solver to stop.
//
// INTEG_functorFresAlg<T> binds either an object of T with one of two member functions (the
// second takes a trailing real, passed as 0.0, and wins when both are set) or a plain function.
// With nothing callable bound, callResidues does nothing and isEmpty() is true.
#include "core/ZELINT_export.h"

class ZELINT_API INTEG_interfaceFresAlg {
public:
    // True when nothing callable is bound.
    virtual bool isEmpty() = 0;
    virtual void callResidues(int* n, double* x, double* r, int* flag) = 0;
    virtual ~INTEG_interfaceFresAlg() = default;
};

template <class T>
class INTEG_functorFresAlg : public INTEG_interfaceFresAlg {
public:
    using t_member = void (T::*)(int*, double*, double*, int*);
    using t_memberWithReal = void (T::*)(int*, double*, double*, int*, double);
    using t_function = void (*)(int*, double*, double*, int*);

    INTEG_functorFresAlg() = default;
    INTEG_functorFresAlg(T* bound, t_member function) : object(bound), member(function) {}
    INTEG_functorFresAlg(T* bound, t_memberWithReal function)
        : object(bound), memberWithReal(function)
    {
    }
    explicit INTEG_functorFresAlg(t_function function) : plainFunction(function) {}

    bool isEmpty() override
    {
        if (object != nullptr) return member == nullptr && memberWithReal == nullptr;
        return plainFunction == nullptr;
    }

    void callResidues(int* n, double* x, double* r, int* flag) override
    {
        if (object != nullptr) {
            if (memberWithReal != nullptr)
                (object->*memberWithReal)(n, x, r, flag, 0.0);
            else if (member != nullptr)
                (object->*member)(n, x, r, flag);
        } else if (plainFunction != nullptr) {
            plainFunction(n, x, r, flag);
        }
    }

    // In this order: the bound object (may be null), its two member-function forms, the plain
    // function.
    T* object = nullptr;
    t_member member = nullptr;
    t_memberWithReal memberWithReal = nullptr;
    t_function plainFunction = nullptr;
};
