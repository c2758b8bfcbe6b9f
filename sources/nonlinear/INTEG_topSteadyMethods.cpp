/*
 * Passes residue evaluations to the functor and debug queries to the debug face. Both are borrowed
 * pointers that may be null, so each is tested before it is used.
 */
#include "nonlinear/INTEG_topSteadyMethods.h"

#include "core/TKI_value.h"
#include "nonlinear/INTEG_debugInfoNewton.h"
#include "solver/INTEG_interfaceFresAlg.h"

void INTEG_topSteadyMethods::setDebugInfoNewton(INTEG_debugInfoNewton* debugInfo, int box)
{
    m_debugInfo = debugInfo;
    if (m_debugInfo != nullptr) m_debugInfo->getDebugVariableNames(m_debugVarNames, box);
}

bool INTEG_topSteadyMethods::callFunctor(int* n, double* x, double* f, int* iflag)
{
    if (m_functor == nullptr) return false;
    m_functor->callResidues(n, x, f, iflag);
    // True says only that the call was made; whatever the functor reports is in f and iflag.
    return true;
}

void INTEG_topSteadyMethods::debugVariableNames(std::vector<std::string>& names, int box)
{
    if (m_debugInfo != nullptr) m_debugInfo->getDebugVariableNames(names, box);
}

void INTEG_topSteadyMethods::debugVariableValues(std::vector<TKI_value>& values, int box)
{
    if (m_debugInfo != nullptr) m_debugInfo->getDebugVariableValues(values, box);
}
