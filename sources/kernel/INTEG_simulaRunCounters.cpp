// The model object's side of the residue log and of the solver's run statistics: the settings and
// switch it hands to the solver, the index of the variable a Jacobian is perturbing, the twenty
// counters and the end-of-experiment summary.
#include "kernel/EResiduesLogInfo.h"
#include "kernel/INTEG_simula.h"
#include "kernel/INTEG_statistics.h"
#include "solver/INTEG_solver.h"

void INTEG_simula::eResiduesLogSetup(EResiduesLogInfo* info)
{
    if (info != nullptr) getSolver()->residuesLogSetup(*info);
}

void INTEG_simula::eResiduesLogEnable() { getSolver()->residuesLogEnable(); }

void INTEG_simula::eResiduesLogDisable() { getSolver()->residuesLogDisable(); }

void INTEG_simula::produceLogAsciiFile(int firstCall, int lastCall, double startTime,
                                       double endTime, bool jacobianVariables, bool boundaries,
                                       bool data, bool explicitVariables, bool residues,
                                       bool jacobianCalls)
{
    EResiduesLogInfo settings(nullptr);
    settings.setRangeCalls(firstCall, lastCall);
    settings.setRangeTime(startTime, endTime);
    settings.setInputsFlags(jacobianVariables, boundaries, data);
    settings.setOutputFlags(explicitVariables, residues);
    settings.setJacobianFlag(jacobianCalls);
    INTEG_solver* solver = getSolver();
    solver->residuesLogSetup(settings);
    solver->residuesLogEnable();
}

void INTEG_simula::eIncrJacPerturbedVar(int k)
{
    if (jacPerturbedVar > 0) jacPerturbedVar += k;
}

bool INTEG_simula::getConvergenceStatistics(INTEG_statistics& out)
{
    return getSolver()->getConvergenceStatistics(out);
}

void INTEG_simula::printCounters() { getSolver()->printEndOfExperimentSummary(); }
