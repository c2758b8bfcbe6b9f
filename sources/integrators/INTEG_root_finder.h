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
    // (The search, locateRoot with its scan, Brent's method and the tie rule, joins here with the
    // transient.)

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
