#pragma once
// The Newton-Raphson solver offered to model code: the code hands over its residue system, a
// start point and an array for the residues, and receives the solution and a result code (those
// of INTEG_NewtonRaphson: 1 converged, 0 rejected settings, 2 to 7 not converged, negative the
// code the residue function set).
//
// The constructor ignores its argument: model code attaches its model with setMainModel before
// solving, and a solve without a main model answers false with the status untouched. The
// settings are those of the main model's equation solver for the global system (box -1), with
// the model snapshot kept around Jacobian columns. The Newton object of the last solve (its
// counters and records) lives until the next solve, reset or destruction.
#include "core/INTEG_topClass.h"
#include "core/ZELINT_export.h"
#include "kernel/INTEG_functions.h"

class INTEG_interfaceFresAlg;
class INTEG_NewtonRaphson;

class ZELINT_API ESolverNR : public INTEG_topClass, public INTEG_functions {
public:
    explicit ESolverNR(void* unused = nullptr);
    ESolverNR(const ESolverNR&) = delete;
    ESolverNR& operator=(const ESolverNR&) = delete;
    ~ESolverNR() override;

    // Releases the Newton object of the last solve.
    void reset();
    // Solves the n residues of fcn from x (the solution on return, f its residues); status
    // receives the result code. True only when converged.
    bool solve(INTEG_interfaceFresAlg* fcn, int n, double* x, double* f, int* status);

    INTEG_NewtonRaphson* m_newton = nullptr;
};
