#pragma once
// The Newton-Raphson solver of square systems f(x) = 0 (an algebraic box of a model, the model's
// global system, or a system of model code): the hybrid Powell iteration (dogleg steps in a
// scaled trust region on a QR-factorised forward-difference Jacobian, Broyden rank-one updates of
// the factorisation between Jacobians, scaling by a diagonal that starts at ones) with its own
// departures:
// - difference step of unknown j: max(2^-26, NL_DX_ABS_j, |x_j| * r), r = NL_DX_REL_j when that
//   exceeds 2^-26, else 2^-26;
// - step limits per unknown (NL_STEP_ABS, NL_STEP_REL) that shrink the whole step and make the
//   limiting factor the scaling of the limiting unknown from then on;
// - convergence by TOLTYPE (1 RELTOL, 2 ABSTOL and 3 FRACTOL per residue, 4 RELTOL_DELTA);
// - its own counters, limits and result codes (0 rejected settings, 1 converged, 2 and 3 poor
//   progress, 4 no further improvement, 5 MAXITER, 6 residue evaluations, 7 Jacobians, negative:
//   the code the residue function set);
// - a fresh start of the iteration when an inequality group switches its equation, and an
//   optional snapshot of the model's value vectors around every Jacobian column;
// - one record per iteration (DEBUG_LEVEL above 1) for the HTML trace.
//
// Norms are plain square roots of sums of squares (no overflow-safe scaling); epsmch is 2^-52.
//
// Life: the equation solver (or ESolverNR) builds an object from an INTEG_solver_info, sets
// m_functor (and the debug face), calls solve, reads the counters and asks for the report.
// n is fixed for the object's life; all work storage is allocated by the constructor. A second
// solve on the same object resets the iteration counters, not the residue-evaluation count, and
// appends to the records; restart first makes it behave as the object the constructor left,
// settings kept, so that the equation solver keeps one object per system between its solves. The
// equation solver may be null (no model bookkeeping, no logs, no reports then).
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "nonlinear/INTEG_newtonRecords.h"
#include "nonlinear/INTEG_topSteadyMethods.h"

class INTEG_simula;
class INTEG_solver;

class INTEG_NewtonRaphson : public INTEG_topSteadyMethods {
public:
    // One point with n global unknowns; runs init.
    INTEG_NewtonRaphson(const INTEG_solver_info& info, INTEG_solver* solver);
    INTEG_NewtonRaphson(const INTEG_NewtonRaphson&) = delete;
    INTEG_NewtonRaphson& operator=(const INTEG_NewtonRaphson&) = delete;
    ~INTEG_NewtonRaphson() override;

    // Copies the settings, arrays and names, notes whether the solver has a registered
    // inequality object, zeroes every counter and work array, diag 1.0.
    void init(const INTEG_solver_info& info, const INTEG_mp_info& layout, INTEG_solver* solver);
    // Back to the state init leaves, the settings kept: counters (the residue evaluations
    // included), records, trace, snapshot, functor and debug face as a new object has them, and
    // the work arrays a solve reads before writing them; the others keep what the last solve
    // left, which the next one overwrites before reading.
    void restart();

    // x (n values): the start point on entry, the last accepted point on return; f receives its
    // residues; status the result code. True only with code 1. False with the status unwritten
    // when an evaluation fails.
    bool solve(double* x, double* f, int* status, int box);
    // One evaluation with its bookkeeping (counters, timing, the external-call log).
    bool evalResidues(double* x, double* f) override;

    double getResidueNorm() const { return m_fnormReported; }
    int getIterations() const { return m_iter; }
    int getNumberOfIterations() const { return m_iter; }
    int getResiduesEvals() const { return m_nFEval; }
    int getJacobianEvals() const { return m_nJacEval; }

    // --- texts (INTEG_NewtonRaphsonTexts.cpp) ------------------------------------------------
    // The sentence for a result code.
    std::string resultText(int code) const;
    // Reports 267 through the model's top object with the null rows (unknowns no residue
    // depends on) and null columns (residues that depend on no unknown) of the last Jacobian.
    void reportSingularJacobian(int box, int iteration);

    // --- HTML trace (INTEG_NewtonRaphsonTrace.cpp) --------------------------------------------
    // The one-line result (summaryOnly) or the trace of the last solve, as much as the debug
    // level asks for; a non-empty message replaces the result text. Chart ids go to plotIds
    // (no charts when it is null).
    std::string& htmlReport(std::string& out, int box, bool summaryOnly, const std::string& message,
                            std::vector<std::string>* plotIds);
    // What a full report does beside its text, for a caller that needs no text: the report
    // numbering advanced as the report advances it. reportMakesCharts tells whether the full
    // report may also draw charts (data files and chart ids), which only the report makes.
    void skipReport();
    bool reportMakesCharts();
    // The evolution chart of the unknowns' increments (kind 0) or of the residues (kind 1), with
    // its data file under the log folder; validOnly keeps the accepted iterations only.
    void plotEvolution(const std::string& id, std::ostream& stream, int kind, bool validOnly,
                       std::vector<std::string>* plotIds);

    // Raised from outside while a residue evaluation runs (an inequality group switched its
    // enforced equation): the iteration starts afresh from the current point.
    bool m_equationsChanged = false;

private:
    // --- the iteration ------------------------------------------------------------------------
    bool checkControls() const;
    bool calcJacobian(double* x, double* f);
    void factorQR();
    void computeQtf(const double* f);
    void packR();
    void formQ();
    void rankOneUpdate();
    void rotateMatrix();
    void rotateVector();
    bool dogleg(double delta);
    void limitStep(const double* x);
    void testConvergence(const double* f, double fnorm, double xnorm, double delta, bool initial);
    void reinitialise(const double* f, double& delta);
    void recordIteration(int box, const double* x, const double* f, int kind, double delta,
                         double xnorm, bool accepted);
    void saveModelSnapshot();
    void restoreModelSnapshot();
    // Evaluation with the solver's state code set to `code` around it (restored afterwards).
    bool evalWithState(double* x, double* f, int code);
    int solverState() const;
    void setSolverState(int code);
    // The per-solve state of init.
    void resetState();
    // The model of the equation solver; null without one.
    INTEG_simula* model() const;
    double scaledNorm(const double* v) const;

    // --- the trace ----------------------------------------------------------------------------
    bool chartsAllowed();
    int includedRecords() const;
    bool unknownFrozen(int j) const;
    void traceUnknownTable(const std::string& anchor, std::vector<std::string>* plotIds,
                           bool allValid);
    void traceResidueTable(const std::string& anchor, const std::string& reportId,
                           std::vector<std::string>* plotIds, bool allValid);
    void traceJacobians(const std::string& reportId);
    std::string residueHeaders(const std::string& reportId) const;
    std::string nameText(const std::vector<std::string>& names, int index) const;

public:
    // --- settings -----------------------------------------------------------------------------
    int m_n = 0;
    int m_debugLevel = 0;
    int m_maxIter = 0;
    // max(MAXFEVAL, 200 (n + 1)).
    int m_maxFEval = 0;
    int m_maxJacEval = 0;
    int m_maxBroyden = 0;
    int m_tolType = 0;
    double m_tolerance = 0.0;
    std::vector<int> m_resType;
    std::vector<double> m_resTol;
    std::vector<std::string> m_resNames;
    std::vector<double> m_dxAbs;
    std::vector<double> m_dxRel;
    std::vector<double> m_stepAbs;
    std::vector<double> m_stepRel;
    std::vector<std::string> m_unkNames;
    bool m_saveModelState = true;
    int m_nPoints = 1;
    int m_nGlobalUnknowns = 0;
    std::vector<int> m_pointUnknowns;
    std::vector<int> m_pointEquations;
    // Not owned; may be null.
    INTEG_solver* m_solver = nullptr;
    bool m_inequalitiesActive = false;

    // --- per-solve state ----------------------------------------------------------------------
    int m_box = 0;
    // The caller's arrays (not owned): the current point and its residues.
    double* m_x = nullptr;
    double* m_f = nullptr;
    std::vector<double> m_x0;
    std::vector<double> m_xPrev;
    std::vector<double> m_dxLast;
    std::vector<double> m_fPrev;
    double m_fnorm = 0.0;
    double m_fnormReported = 0.0;
    double m_fnormOld = 0.0;
    double m_convRatio = 1.0;
    int m_iter = 0;
    int m_validIter = 0;
    int m_nFEval = 0;
    int m_nJacEval = 0;
    int m_nBroyden = 0;
    int m_iterJac = 0;
    int m_iterBroyden = 0;
    // Column j (n values from j * n) holds d f_i / d x_j; after the factorisation, Q.
    std::vector<double> m_fjac;
    std::vector<double> m_fjacCopy;
    // R packed by rows, n (n + 1) / 2 values; row i starts at m_rowStarts[i].
    std::vector<double> m_r;
    std::vector<std::size_t> m_rowStarts;
    std::vector<double> m_qtf;
    std::vector<double> m_diag;
    std::vector<double> m_columnNorms;
    std::vector<double> m_rDiagonal;
    std::vector<double> m_qColumnNorms;
    bool m_jacFresh = false;
    std::vector<double> m_step;
    std::vector<double> m_xn;
    std::vector<double> m_fn;
    std::vector<double> m_predicted;
    std::vector<double> m_diagX;
    std::vector<double> m_diagStep;
    std::vector<double> m_updateU;
    std::vector<double> m_updateV;
    std::vector<double> m_updateW;
    std::vector<double> m_jacX;
    std::vector<double> m_jacF;
    std::vector<double> m_doglegWork1;
    std::vector<double> m_doglegWork2;
    // The cosines and sines of the last update's rotations (those of v, then those of w; cos,
    // cos, sin, sin each), decoded by rotateMatrix for rotateVector.
    std::vector<double> m_rotations;
    double m_stepScale = 1.0;
    int m_stepLimiter = -1;
    bool m_converged = false;
    std::vector<bool> m_resConverged;
    std::vector<bool> m_nullRow;
    std::vector<bool> m_nullColumn;
    int m_iflag = 0;
    int m_info = -1;
    std::vector<INTEG_debug_info> m_records;
    std::ostringstream m_trace;

    // The copies of the model's value vectors (dyn, der, ldr, unkR, unkI, unkS), made at first
    // use.
    struct t_modelSnapshot {
        bool taken = false;
        std::vector<double> dyn, der, ldr, unkR;
        std::vector<std::int32_t> unkI;
        std::vector<std::string> unkS;
    } m_modelSnapshot;
    // A snapshot is due: the model's vectors are what it is to hold, and it is taken before they
    // can change (the next evaluation) or are needed (the next Jacobian); one that nothing needs
    // before the solve ends is never taken.
    bool m_snapshotDue = false;
    // No evaluation since the snapshot was taken or restored: the model holds its values, and a
    // restore would change nothing.
    bool m_modelAtSnapshot = false;
};
