#pragma once
// Exported header: the contract between the runtime and a user backward-Euler plug-in
// ("zeluserbackeuler_x64.so", methods BACKEULER_EXT 24 and BACKEULER_SPARSE_EXT 25). The
// plug-in exports the six beu* entries below with C linkage; the runtime binds them at run time
// and hands the plug-in the eight service routines, each of which receives the integrator as
// its trailing user argument.
//
// Rules a plug-in must know:
// - The instance that beuCreateInstance answers (null: failure) belongs to the runtime, which
//   deletes it through beuDeleteInstance. beuStep and beuInterp answer 0 on success; otherwise
//   beuGetLastError tells why (the text stays valid until the next call on the instance).
// - Vectors hold the m dynamic states; `states` of beuCreateInstance is the model's own state
//   vector, which beuStep leaves at the accepted step's end.
// - The service routines answer 0 on success and 99 for a null argument or a failure inside.
//   prepare(t, h, y, f, w, user, jacobianOnly, refresh) makes y, f and the weights w the
//   model's; with refresh (or jacobianOnly) it evaluates the Jacobian J at them and, unless
//   jacobianOnly, factors I - h J. solve(h, b, refresh, user) overwrites b with
//   (I - h J)^-1 b (refactoring first with refresh). hermite interpolates the cubic through
//   (t0, y0, y'0) and (t1, y1, y'1) at x for count values.
#include "core/ZELINT_export.h"

extern "C" {

typedef int (*beuDerivativesFcn)(double t, const double* states, double* derivatives, void* user);
typedef int (*beuPrepareFcn)(double t, double h, const double* states, const double* derivatives,
                             const double* weights, void* user, bool jacobianOnly, bool refresh);
typedef int (*beuSolveFcn)(double h, double* vector, bool refresh, void* user);
// The dense Jacobian (m x m, column after column) of the last prepare of a BACKEULER_EXT
// integrator; handle must not be null.
typedef int (*beuDenseJacobianFcn)(double t, void* handle, double* matrix, void* user);
// The sparse Jacobian of a BACKEULER_SPARSE_EXT integrator in compressed columns: m + 1 column
// starts, then row indices (0-based) and values, as many as the storage size the plug-in was
// given (a matrix with more entries answers 99).
typedef int (*beuSparseJacobianFcn)(double t, void* handle, int* columnStarts, int* rowIndices,
                                    double* values, void* user);
typedef int (*beuHermiteFcn)(double x, double t0, double t1, const double* y0, const double* y1,
                             const double* yp0, const double* yp1, int count, double* out,
                             void* user);

// The entries. jacobianSize: the storage the sparse Jacobian needs (the model's count of
// pattern entries), m * m for the dense one. The five external-solver values are those model
// code gave with setExternalSolverInfo, unchanged.
typedef void* (*beuCreateInstanceFcn)(double time, int m, double* states, double relTolerance,
                                      double absTolerance, int maxIterations, int maxBroyden,
                                      bool sparse, int jacobianSize, double* reals, int realCount,
                                      int* integers, int integerCount, double* furtherReals,
                                      beuDerivativesFcn derivatives, beuPrepareFcn prepareDense,
                                      beuPrepareFcn prepareSparse, beuSolveFcn solveDense,
                                      beuSolveFcn solveSparse, beuDenseJacobianFcn denseJacobian,
                                      beuSparseJacobianFcn sparseJacobian, beuHermiteFcn hermite,
                                      void* user);
typedef void (*beuDeleteInstanceFcn)(void* instance);
typedef const char* (*beuGetLastErrorFcn)(void* instance);
typedef int (*beuStepFcn)(void* instance, double* t, double tout);
typedef int (*beuInterpFcn)(void* instance, double t, double* states, double* derivatives);
typedef void (*beuRestartFcn)(void* instance, double t, double* states);

}  // extern "C"
