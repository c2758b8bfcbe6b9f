#include "nonlinear/INTEG_inequalities.h"

#include "kernel/INTEG_simula.h"

double INTEG_inequalities::s_dumDouble = 0.0;
int INTEG_inequalities::s_dumInt = 0;

INTEG_inequalities::INTEG_inequalities(void*) : INTEG_topClass(false, false, nullptr, nullptr)
{
    setTraceProgramme(true);
    setLogProgramme(true);
}

INTEG_inequalities::~INTEG_inequalities()
{
    m_destroying = true;
}

INTEG_topClass* INTEG_inequalities::topClass()
{
    if (m_model != nullptr && m_model->mainModel() != nullptr) return m_model->mainModel();
    return this;
}

bool INTEG_inequalities::setCurrInternalSteadyStatus(const INTEG_calculation_stamp& stamp)
{
    m_currInternalSteadyStatus = stamp;
    return true;
}

bool INTEG_inequalities::printResults(int, const double&, INE_PRINT_RESULT, int, int, bool)
{
    return true;
}
