#pragma once
// The one-dimensional root and minimum finders offered to model code (exported): ZBRENT
// (widening [x1, x2] until the function changes sign, then Brent's method), NBRENT (Brent's
// method on the interval as given) and Brent's minimum search, over the engine
// INTEG_rootFinder1DInt, which each object owns together with a log of the engine's messages.
//
// Rules a caller must know:
// - status after a call: 4 found, 2 or 3 (stepwise forms only) evaluate the function at the
//   returned abscissa and call again with its value and the same interval and tolerance, -1 no
//   sign change, -2 not found in 100 iterations, -3 no function object or an error.
// - Stepwise (findRootZBrent, findRootNBrent): start with status 0 (the value is ignored then).
//   Status 0 only empties the log; it does not restart a search still running in the engine.
// - findRootZBrentPtr drives the stepwise ZBRENT over the function object, so it continues a
//   ZBRENT search left running; it returns at once (result 0) for status 1 (status becomes 4)
//   or a negative status, and an error raised by the function object passes through it.
//   findRootNBrentPtr and findMinNBrentPtr run a whole search and abandon any other.
// - Copies have an engine and a log of their own, the search state included.
#include <string>

#include "core/ZELINT_export.h"
#include "nonlinear/INTEG_rootFinder1DInt.h"

class ZELINT_API ROOTFINDER1D {
public:
    // The argument is not used.
    explicit ROOTFINDER1D(void* unused = nullptr);
    ROOTFINDER1D(const ROOTFINDER1D&) = default;
    ROOTFINDER1D& operator=(const ROOTFINDER1D&) = default;
    virtual ~ROOTFINDER1D() = default;

    double findRootZBrent(int& status, const double& fx, const double& x1, const double& x2,
                          const double& tol);
    double findRootNBrent(int& status, const double& fx, const double& x1, const double& x2,
                          const double& tol);
    double findRootZBrentPtr(int& status, INTEG_interfaceRootFinder1dFcn* f, const double& x1,
                             const double& x2, const double& tol);
    double findRootNBrentPtr(int& status, INTEG_interfaceRootFinder1dFcn* f, const double& x1,
                             const double& x2, const double& tol);
    double findMinNBrentPtr(int& status, INTEG_interfaceRootFinder1dFcn* f, const double& x1,
                            const double& x2, const double& tol);
    // The log and a line end on standard output.
    void printLog() const;

    const std::string& log() const { return m_log; }
    const INTEG_rootFinder1DInt& engine() const { return m_engine; }

private:
    using t_step = int (INTEG_rootFinder1DInt::*)(const double&, const double&, double&,
                                                  std::string&, const double&, const double&,
                                                  const int&);
    // One stepwise call of the engine, the log emptied first for status 0.
    double stepwise(t_step step, int& status, const double& fx, const double& x1,
                    const double& x2, const double& tol);
    using t_wholeSearch = int (INTEG_rootFinder1DInt::*)(double&, double&, double&, std::string&,
                                                         INTEG_interfaceRootFinder1dFcn*,
                                                         const double&, const int&);
    // One search of the engine over the function object, the log emptied first.
    double wholeSearch(t_wholeSearch search, int& status, INTEG_interfaceRootFinder1dFcn* f,
                       const double& x1, const double& x2, const double& tol);

    INTEG_rootFinder1DInt m_engine;
    std::string m_log;
};
