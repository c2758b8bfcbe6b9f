/*
 * Holds the residue log's settings as plain stored values: the setters check nothing, and only the
 * two flag queries guard their index.
 */
#include "kernel/EResiduesLogInfo.h"

#include "core/INTEG_topClass.h"

EResiduesLogInfo::EResiduesLogInfo(void* mainModel)
    : INTEG_functions(static_cast<INTEG_topClass*>(mainModel))
{
}

void EResiduesLogInfo::reset()
{
    // Assignment copies the base's model pointer too, so the fresh object must be built with the
    // current one or reset would lose the model.
    INTEG_topClass* mainModel = m_mainModelPtr;
    *this = EResiduesLogInfo(mainModel);
}

void EResiduesLogInfo::setRangeCalls(int first, int last)
{
    m_firstCall = first;
    m_lastCall = last;
}

void EResiduesLogInfo::setRangeTime(double start, double end)
{
    m_startTime = start;
    m_endTime = end;
}

void EResiduesLogInfo::setInputsFlags(bool jacobianVariables, bool boundaries, bool data)
{
    m_inputFlags[0] = jacobianVariables;
    m_inputFlags[1] = boundaries;
    m_inputFlags[2] = data;
}

void EResiduesLogInfo::setOutputFlags(bool explicitVariables, bool residues)
{
    m_outputFlags[0] = explicitVariables;
    m_outputFlags[1] = residues;
}

bool EResiduesLogInfo::inputFlag(int which) const
{
    // The bounds are tested first, so short-circuiting prevents a read outside the array.
    return which >= 0 && which < 3 && m_inputFlags[which];
}

bool EResiduesLogInfo::outputFlag(int which) const
{
    return which >= 0 && which < 2 && m_outputFlags[which];
}
