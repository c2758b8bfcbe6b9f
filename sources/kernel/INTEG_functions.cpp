/*
 * Stores, replaces and returns the main-model pointer without checking it, so null is accepted and
 * handed back.
 */
#include "kernel/INTEG_functions.h"

INTEG_functions::INTEG_functions(INTEG_topClass* mainModel) : m_mainModelPtr(mainModel) {}

INTEG_functions::~INTEG_functions()
{
    m_mainModelPtr = nullptr;
}

void INTEG_functions::setMainModelPtr(INTEG_topClass* mainModel)
{
    m_mainModelPtr = mainModel;
}

INTEG_topClass* INTEG_functions::mainModelPtr()
{
    return m_mainModelPtr;
}
