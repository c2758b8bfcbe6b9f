// The finders of model code over their engine: the status mapping, the log and the callback
// loop of ZBRENT.
#include "nonlinear/ROOTFINDER1D.h"

#include <iostream>

namespace {

const int kIterationLimit = 100;
const int kEngineFound = 1;
const int kReportedFound = 4;
const int kError = -3;
const char* const kMissingFunction = "Invalid pointer to function f.";
const char* const kEscaped = "\nInvalid function pointer!";

int reported(int state)
{
    // Only the engine's 1 changes, to 4; the requests 2 and 3 and the failures -1 and -2 pass
    // through with their own numbers.
    return state == kEngineFound ? kReportedFound : state;
}

bool asksForValue(int state)
{
    // Both states ask for f at the abscissa just returned, so a loop on this test ends as soon as
    // the engine reports a root or a failure.
    return state == 2 || state == 3;
}

}  // namespace

ROOTFINDER1D::ROOTFINDER1D(void*) {}

double ROOTFINDER1D::findRootZBrent(int& status, const double& fx, const double& x1,
                                    const double& x2, const double& tol)
{
    return stepwise(&INTEG_rootFinder1DInt::stepZBrent, status, fx, x1, x2, tol);
}

double ROOTFINDER1D::findRootNBrent(int& status, const double& fx, const double& x1,
                                    const double& x2, const double& tol)
{
    return stepwise(&INTEG_rootFinder1DInt::stepNBrent, status, fx, x1, x2, tol);
}

double ROOTFINDER1D::stepwise(t_step step, int& status, const double& fx, const double& x1,
                              const double& x2, const double& tol)
{
    // Calls made with status 2 or 3 belong to a search under way, so their messages gather in one
    // log until a call with 0 empties it.
    if (status == 0) m_log.clear();
    double result = 0.0;
    std::string message;
    // The engine keeps the search between calls, so one object must serve all steps of a search.
    const int state = (m_engine.*step)(x1, x2, result, message, fx, tol, kIterationLimit);
    m_log += "\n" + message;
    status = reported(state);
    return result;
}

double ROOTFINDER1D::findRootZBrentPtr(int& status, INTEG_interfaceRootFinder1dFcn* f,
                                       const double& x1, const double& x2, const double& tol)
{
    if (status == 0) m_log.clear();
    // Tested after the log is emptied: with status 0 the log then holds this message alone,
    // otherwise it is appended to what was there.
    if (f == nullptr) {
        m_log += kMissingFunction;
        status = kError;
        return 0.0;
    }
    // Only 1 and negative values return early; 0, 2, 3 and 4 all go on to the engine.
    if (status == kEngineFound) {
        status = kReportedFound;
        return 0.0;
    }
    if (status < 0) return 0.0;
    double result = 0.0;
    std::string message;
    double value = 0.0;
    int state = m_engine.stepZBrent(x1, x2, result, message, value, tol, kIterationLimit);
    while (asksForValue(state)) {
        // While the state is 2 or 3, result is the abscissa to evaluate; once the loop ends it is
        // the value returned. An exception from f leaves status as the caller passed it and the
        // search unfinished in the engine.
        value = f->evalFunction(result);
        state = m_engine.stepZBrent(x1, x2, result, message, value, tol, kIterationLimit);
    }
    status = reported(state);
    return result;
}

double ROOTFINDER1D::findRootNBrentPtr(int& status, INTEG_interfaceRootFinder1dFcn* f,
                                       const double& x1, const double& x2, const double& tol)
{
    return wholeSearch(&INTEG_rootFinder1DInt::solveNBrentPtr, status, f, x1, x2, tol);
}

double ROOTFINDER1D::findMinNBrentPtr(int& status, INTEG_interfaceRootFinder1dFcn* f,
                                      const double& x1, const double& x2, const double& tol)
{
    return wholeSearch(&INTEG_rootFinder1DInt::solveMinNBrentPtr, status, f, x1, x2, tol);
}

double ROOTFINDER1D::wholeSearch(t_wholeSearch search, int& status,
                                 INTEG_interfaceRootFinder1dFcn* f, const double& x1,
                                 const double& x2, const double& tol)
{
    m_log.clear();
    // The engine may swap its ends; the caller's stay as they are.
    double lower = x1;
    double upper = x2;
    double result = 0.0;
    try {
        std::string message;
        const int state = (m_engine.*search)(lower, upper, result, message, f, tol, kIterationLimit);
        m_log += "\n" + message;
        status = reported(state);
    } catch (...) {
        // An exception skips the lines that log the engine's message and set the state, so status
        // becomes -3 here. The return value is then whatever the engine had stored in result, or 0
        // if it had stored nothing.
        status = kError;
        m_log += kEscaped;
    }
    return result;
}

void ROOTFINDER1D::printLog() const
{
    std::cout << m_log << std::endl;
}
