#pragma once
// The hybrid Powell solver works on a plain residue routine; a system given as a residue
// interface reaches it through the bridge below, which forwards every evaluation to the
// process-wide interface of the running solve. Whoever calls HYBRD1 with the bridge sets the
// pointer before and clears it after (the model object's wHYBRD1, which the steady solve uses);
// one such solve runs at a time.
class INTEG_interfaceFresAlg;

// The residue interface of the running hybrid Powell solve; null outside a solve.
extern INTEG_interfaceFresAlg* s_hybrdResidueInterface;

// Calls callResidues(n, x, fvec, iflag) of s_hybrdResidueInterface; nothing when it is null.
void hybrdResidueBridge(int* n, double* x, double* fvec, int* iflag);

// Sets s_hybrdResidueInterface for its life and puts the previous value back at its end (also
// when an exception passes).
class HYBRD_residueScope {
public:
    explicit HYBRD_residueScope(INTEG_interfaceFresAlg* fcn);
    ~HYBRD_residueScope();
    HYBRD_residueScope(const HYBRD_residueScope&) = delete;
    HYBRD_residueScope& operator=(const HYBRD_residueScope&) = delete;

private:
    INTEG_interfaceFresAlg* previous_;
};
