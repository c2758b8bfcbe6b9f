#pragma once
// The engine of the one-dimensional finders of model code (ROOTFINDER1D): Brent's root search
// in two forms (ZBRENT, which first widens [x1, x2] until the function changes sign, and NBRENT,
// with inverse quadratic interpolation, secant and bisection steps) and Brent's minimum search
// (golden section and parabolic interpolation). Each returns the engine state and replaces the
// message with its latest text.
//
// Rules a caller must know:
// - The stepwise forms (stepZBrent, stepNBrent) keep the search in the engine between calls:
//   each call answers the next abscissa in `result` with state 2 (a new lower end) or 3 (a new
//   upper end or the next iterate), and the caller calls again with f there as `value`, until
//   the state is 1 (found) or negative. The first call of a search ignores `value`. A call
//   starts a new search when the last one ended (state below 2) or the other stepwise method
//   was running.
// - The callback forms (solveNBrentPtr, solveMinNBrentPtr) run a whole search in one call and
//   reset the engine first; they evaluate the function object only, and NBRENT's may evaluate
//   it several times at the same point, so f must answer the same value for the same argument.
// - ZBRENT widens equal ends to (1 - w)·x1 - w and (1 + w)·x2 + w with w = 1000·eps, so that
//   x1 = x2 = 0 becomes a true interval; the minimum search takes its ends in either order;
//   NBRENT interpolates whenever the trial point lies between (3a + b)/4 and b, on either side
//   of b.
// - States: 0 none started, 1 found, 2 and 3 evaluate and call again, -1 no sign change on the
//   interval, -2 the iteration limit reached, -3 no function object or an error in the search.
#include <string>

#include "core/ZELINT_export.h"

// A scalar function of model code. The first operation is not called by the finders.
class ZELINT_API INTEG_interfaceRootFinder1dFcn {
public:
    virtual ~INTEG_interfaceRootFinder1dFcn() = default;
    virtual double evalFunction(double x) = 0;
};

class ZELINT_API INTEG_rootFinder1DInt {
public:
    INTEG_rootFinder1DInt() = default;
    // Copies every field, a search in progress included.
    INTEG_rootFinder1DInt(const INTEG_rootFinder1DInt&) = default;
    INTEG_rootFinder1DInt& operator=(const INTEG_rootFinder1DInt&) = default;

    // --- operations, in slot order -------------------------------------------------------------
    virtual ~INTEG_rootFinder1DInt() = default;
    virtual int stepZBrent(const double& x1, const double& x2, double& result, std::string& message,
                           const double& value, const double& tol, const int& maxIter);
    virtual int solveNBrentPtr(double& x1, double& x2, double& result, std::string& message,
                               INTEG_interfaceRootFinder1dFcn* f, const double& tol,
                               const int& maxIter);
    virtual int stepNBrent(const double& x1, const double& x2, double& result, std::string& message,
                           const double& value, const double& tol, const int& maxIter);
    virtual int solveMinNBrentPtr(double& x1, double& x2, double& result, std::string& message,
                                  INTEG_interfaceRootFinder1dFcn* f, const double& tol,
                                  const int& maxIter);
    // No search: every number 0, the flag false, no method.
    virtual void reset();

    int getStatus() const { return status; }
    // Stored only when it lies in -3..3.
    void setStatus(int value);

    // --- fields, in this order ------------------------------------------------------------------
    // Growth factor of the ZBRENT bracket, relative precision of the tolerances, most widenings.
    double factor = 1.6;
    double eps = 3e-8;
    int maxTries = 20;
    int status = 0;
    // The step of the running stepwise search.
    int phase = 0;
    // Widenings while ZBRENT brackets, iterations afterwards.
    int count = 0;
    double fa = 0.0;
    double fb = 0.0;
    double fc = 0.0;
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    // ZBRENT: the step before last and the last step. Stepwise NBRENT: the trial point and the
    // point before c.
    double e = 0.0;
    double d = 0.0;
    // ZBRENT: convergence is not accepted in this call. NBRENT: the last step was a bisection.
    bool flag = false;
    // "ZBRENT" or "NBRENT" while a stepwise search runs.
    std::string method;

private:
    // The state, the abscissa in the result and the text in the message; answers the state.
    int answer(int state, double at, const std::string& text, double& result,
               std::string& message);
    // The stepwise form needs a new search.
    bool startsNewSearch(const char* own) const;
    // One stepwise ZBRENT iteration from phase 3 on; `entered` is false in the call that found
    // the bracket.
    int zbrentIteration(double& result, std::string& message, const double& value,
                        const double& tol, const int& maxIter, bool entered);
    // The trial point of NBRENT from (a, fa), (b, fb), (c, fc) and d, and its bisection test
    // (which updates the flag).
    double nbrentTrial(double tol);
    // NBRENT keeps the end with the smaller value in b; a trial point s with value fs replaces
    // the end on its side of the sign change.
    void keepBestAtB();
    void takeTrial(double s, double fs);
};
