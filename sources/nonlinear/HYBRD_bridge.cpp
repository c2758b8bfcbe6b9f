// The residue bridge of the hybrid Powell solver.
#include "nonlinear/HYBRD_bridge.h"

#include "solver/INTEG_interfaceFresAlg.h"

INTEG_interfaceFresAlg* s_hybrdResidueInterface = nullptr;

void hybrdResidueBridge(int* n, double* x, double* fvec, int* iflag)
{
    // Without an interface, fvec and iflag stay untouched.
    if (s_hybrdResidueInterface != nullptr) s_hybrdResidueInterface->callResidues(n, x, fvec, iflag);
}

HYBRD_residueScope::HYBRD_residueScope(INTEG_interfaceFresAlg* fcn)
    : previous_(s_hybrdResidueInterface)
{
    s_hybrdResidueInterface = fcn;
}

HYBRD_residueScope::~HYBRD_residueScope()
{
    // Restoring the saved value rather than null lets scopes nest: an inner solve hands the outer
    // one its interface back.
    s_hybrdResidueInterface = previous_;
}
