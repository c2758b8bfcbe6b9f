#pragma once
// The integration method that drives DDASSL, as the DASSL routines see it. The plain callbacks of
// DASSL.h (dasslResidual, dasslSetSolverState, ...) act on the one host that is current for the
// process: an integrator makes itself current before it calls DDASSL and clears the pointer when
// it goes away. With no current host every callback does what the routines expect of "no
// integrator": the residual leaves DELTA alone, dasslUseSparse answers 0, dasslSetSolverState
// leaves its flag unwritten, the sparse path's counts are 0 and its pattern cannot be read (-1),
// and everything else does nothing.
//
// Only the residual is required; the other members default to what an integrator without the
// corresponding feature does (no inequality flag, no reports, message lines discarded).

class DASSL_host {
public:
    virtual ~DASSL_host() = default;

    // F(t, y, y') into delta; may set ires to -1 (illegal point) or -2 (stop). Arrays 0-based.
    virtual void residual(double t, const double* y, const double* yprime, double* delta,
                          int& ires, double* rpar, int* ipar) = 0;

    virtual bool useSparse() { return false; }

    // Stores the solver status code; returns whether the inequality flag was set since the
    // last call and clears it.
    virtual bool setSolverState(double t, int code);

    virtual void reportStepReduction(double t, double r, const int* ipar);
    virtual void jacobianHook(double t, const double* y, const double* yprime);
    virtual void saveState() {}
    virtual void restoreState() {}
    // The dense n x n iteration matrix, column after column.
    virtual void collectSparsity(int n, const double* pd);
    // col and row are 1-based.
    virtual void reportJacobianNonlinearity(double x, int col, int row, double measure);
    // One composed message line (not terminated). The system's integrators discard them.
    virtual void printMessage(const char* text, int length);
    // The sparse path's pattern: its two counts and its reader (dasslReadSparsePattern of
    // DASSL.h; 1-based columns). Without a pattern: 0, 0 and -1.
    virtual int sparseNonzeros() { return 0; }
    virtual int sparseAuxSize() { return 0; }
    virtual int readSparsePattern(int n, int nnz, int aux, int* rcnt, int* rcol, int* drcnt,
                                  int* drcol);
};

// The host the callbacks act on (null: none).
DASSL_host* currentDasslHost();
void setCurrentDasslHost(DASSL_host* host);
