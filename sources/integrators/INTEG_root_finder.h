#pragma once
// The locator of zero crossings inside one integration step: the earliest time in the step at
// which an enabled root function of the event handler crosses zero, with every root function
// that crosses there. One per equation solver, created by initSolver right after the event
// handler; its value arrays are sized once, by the handler's root-function count.
#include <memory>
#include <set>

class INTEG_solver;
class INTEG_topClass;
class TKI_manager;

class INTEG_root_finder {
public:
    // Takes the root-function count from the solver's event handler (which must exist), sizes
    // the arrays and gives each root function the square of its condition's tolerance.
    explicit INTEG_root_finder(INTEG_solver* solver);
    INTEG_root_finder(const INTEG_root_finder&) = delete;
    INTEG_root_finder& operator=(const INTEG_root_finder&) = delete;

    // --- virtual operations, in slot order ----------------------------------------------------
    virtual ~INTEG_root_finder();
    // The solver's; null without a solver.
    virtual INTEG_topClass* topClass();
    virtual TKI_manager* manager();

    // The smallest power of two eps with 1 + eps/2 == 1 (2^-52 for IEEE doubles).
    static double machineEpsilon();

    // --- the search ---------------------------------------------------------------------------
    // The earliest zero crossing of an enabled root function between t0 and t1 (the model as the
    // method left it at t1). valuesAtT0 are the caller's values at t0; valuesAtT1 receives the
    // values at t1, or at the crossing when one is marked (values within their band set to
    // exactly 0). crossed[i] = 1 for each function that crosses at *tOut. With findEvents false a
    // crossing is taken at t1 without a search. Answers the number of functions marked; 0: no
    // event in the step, and the model is back at t1. Otherwise the model holds the variables of
    // the last trial time, which the caller accepts or replaces by its saved state.
    int locateRoot(int n, double t0, double t1, double* tOut, double* valuesAtT0,
                   double* valuesAtT1, int* crossed, bool findEvents);
    // The model interpolated at t (states and derivatives from the current method, then one
    // residue evaluation), and every root-function value into dst; nothing without root
    // functions.
    void evaluateAt(double t, double* dst);
    // Compares the values `from` (earlier) with `to` (later) over the enabled functions: a
    // function starting within its band is skipped; one ending within it counts and is zeroed in
    // `zeroed`; a strict sign change counts and competes for selectedRoot by the share of the
    // interval after its linear crossing (the earliest wins, the lower index on a tie; crossings
    // within the band of the best join tiedRoots). *onlyZeros: some function reached zero and
    // none changed sign strictly. Answers the count.
    int scanCrossings(int n, const double* from, const double* to, bool* strictCrossing,
                      double* zeroed, bool* onlyZeros);
    // Brent's zero finder on the selected function between a and b. *status: 0, 1 when the ends
    // do not bracket a sign change (the search goes on), 2 when the evaluations ran out.
    double brentSearch(double a, double b, double tol, int* status);
    // The selected function's value at t (all values into trialValues).
    double selectedValueAt(double t);
    bool isTied(int root) const;
    // A tied function that has not quite changed sign at the candidate: atStart and atEnd of
    // opposite signs, atCandidate not yet of the sign opposite to atStart, and -atCandidate
    // strictly between them.
    static bool flipsAtCandidate(double atStart, double atEnd, double atCandidate);

    // --- members, in this order -----------------------------------------------------------------
    INTEG_solver* solver;
    // The root function that drives the search; -1 when none.
    int selectedRoot = -1;
    // Root functions found to cross together with the selected one.
    std::set<int> tiedRoots;
    double eps;
    // Root-function values at the latest trial of Brent's method, at the candidate time and at
    // the left end of the bracket; absent without root functions.
    std::unique_ptr<double[]> trialValues;
    std::unique_ptr<double[]> candidateValues;
    std::unique_ptr<double[]> leftValues;
    // Per root function: the square of its condition's tolerance.
    std::unique_ptr<double[]> rootTolerance;
};
