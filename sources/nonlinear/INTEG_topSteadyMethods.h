#pragma once
// The base of the steady methods: the residue system a method solves and the face through which
// it asks its owner for the variables it traces.
//
// The creator sets m_functor after construction (not owned); the debug face is optional (not
// owned) and fills m_debugVarNames, the names of the traced variables of the box solved.
#include <string>
#include <vector>

class INTEG_debugInfoNewton;
class INTEG_interfaceFresAlg;
class TKI_value;

class INTEG_topSteadyMethods {
public:
    INTEG_topSteadyMethods() = default;
    INTEG_topSteadyMethods(const INTEG_topSteadyMethods&) = delete;
    INTEG_topSteadyMethods& operator=(const INTEG_topSteadyMethods&) = delete;
    virtual ~INTEG_topSteadyMethods() = default;
    // One evaluation of the residues f at x with the method's bookkeeping.
    virtual bool evalResidues(double* x, double* f) = 0;

    // Stores the face and, when it is set, fills m_debugVarNames with its traced variables of
    // the box.
    void setDebugInfoNewton(INTEG_debugInfoNewton* debugInfo, int box);
    // Calls the functor's residues; false (nothing called) without a functor.
    bool callFunctor(int* n, double* x, double* f, int* iflag);
    // Forward to the face's two operations; nothing without one.
    void debugVariableNames(std::vector<std::string>& names, int box);
    void debugVariableValues(std::vector<TKI_value>& values, int box);

    INTEG_interfaceFresAlg* m_functor = nullptr;
    INTEG_debugInfoNewton* m_debugInfo = nullptr;
    std::vector<std::string> m_debugVarNames;
};
