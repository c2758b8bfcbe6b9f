#pragma once
// The records that carry data into and out of the Newton-Raphson solver:
// - INTEG_solver_info: the settings and names of one system to solve, filled by the equation
//   solver (INTEG_solver::fillSolverInfo) and read once by the Newton constructor. It owns its
//   nine arrays of n elements (absent until the filler allocates them).
// - INTEG_mp_info: the multipoint layout of the unknowns; the Newton solver accepts it only when
//   the global unknowns plus the points' unknowns make n and the points' equations make n.
// - INTEG_debug_info: one iteration as the HTML trace shows it. Plain value: copies are deep.
//
// Jacobians are held column by column: column j holds the derivatives of every residue with
// respect to unknown j (what the trace calls the "row" of unknown j).
#include <memory>
#include <string>
#include <vector>

#include "core/TKI_value.h"

class INTEG_solver_info {
public:
    // Every array absent, saveModelState true; the scalars are the filler's.
    INTEG_solver_info() = default;
    INTEG_solver_info(const INTEG_solver_info&) = delete;
    INTEG_solver_info& operator=(const INTEG_solver_info&) = delete;
    virtual ~INTEG_solver_info() = default;

    // Replaces the nine arrays by arrays of `count` zeros (empty texts); none for count < 1.
    void allocateArrays(int count);

    // Unknowns, equal to the number of residues.
    int n = 0;
    int debugLevel = 0;
    int maxIter = 0;
    int maxFEval = 0;
    int maxJacEval = 0;
    int maxBroyden = 0;
    // 1 RELTOL, 2 ABSTOL, 3 FRACTOL, 4 RELTOL_DELTA.
    int tolType = 0;
    double tolerance = 0.0;
    // Per residue: the normalisation mode (a tolerance type), the local tolerance and the scale
    // (the scale is the equation solver's; the Newton solver does not read it).
    std::unique_ptr<int[]> resType;
    std::unique_ptr<double[]> resTol;
    std::unique_ptr<double[]> resScale;
    // Per unknown: NL_DX_ABS, NL_DX_REL, NL_STEP_ABS, NL_STEP_REL.
    std::unique_ptr<double[]> dxAbs;
    std::unique_ptr<double[]> dxRel;
    std::unique_ptr<double[]> stepAbs;
    std::unique_ptr<double[]> stepRel;
    // The residue expressions and the unknown names.
    std::unique_ptr<std::string[]> resNames;
    std::unique_ptr<std::string[]> unkNames;
    // Keep a snapshot of the model's value vectors around Jacobian columns.
    bool saveModelState = true;
};

class INTEG_mp_info {
public:
    // One point: n global unknowns, no unknowns of its own, n equations.
    explicit INTEG_mp_info(int n);
    virtual ~INTEG_mp_info() = default;

    int nPoints = 1;
    int nGlobalUnknowns = 0;
    std::vector<int> pointUnknowns;
    std::vector<int> pointEquations;
};

class INTEG_debug_info {
public:
    // Copies every input: `jacobian` holds n columns of n values one after the other, x, f and
    // resConverged n values each.
    INTEG_debug_info(int n, int iteration, int validIteration, int valid, const double* jacobian,
                     const double* x, const double* f, double fnorm, double convRatio,
                     double delta, double xnorm, const std::vector<bool>& resConverged, int converged,
                     int kind, double stepScale, int stepLimiter,
                     const std::vector<TKI_value>& debugValues);
    INTEG_debug_info(const INTEG_debug_info&) = default;
    INTEG_debug_info& operator=(const INTEG_debug_info&) = default;
    virtual ~INTEG_debug_info() = default;

    // Replaces the Jacobian by the n columns given (one after the other) and sets kind 1.
    void setJacobian(int n, const double* jacobian);

    int iteration;
    int validIteration;
    // 1 when the recorded step was accepted (the start record is valid).
    int valid;
    std::vector<std::vector<double>> jacobian;
    // The point recorded (the trial point; the start point in the first record).
    std::vector<double> x;
    // The unknowns' increments from the start, filled by the trace.
    std::vector<double> deltaUnk;
    std::vector<double> f;
    // The residue norm of the last accepted point.
    double fnorm;
    double convRatio;
    // The trust-region radius (0 in the start record) and the scaled norm of the unknowns.
    double delta;
    double xnorm;
    std::vector<bool> resConverged;
    int converged;
    // 0 the start point without Jacobian, 1 after a fresh Jacobian, 2 after a rank-one update.
    int kind;
    std::vector<TKI_value> debugValues;
    // The factor the step limits applied (1.0 none) and the unknown that limited it (-1 none).
    double stepScale;
    int stepLimiter;
};
