// The model object's numerical services for generated model code.
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_linearSystem.h"
#include "solver/INTEG_solver.h"

void INTEG_simula::wDGESV(int* n, int* nrhs, double* a, int* lda, int* ipiv, double* b, int* ldb,
                          int* info)
{
    INTEG_linearSystem system(this);
    system.solve(n, nrhs, a, lda, ipiv, b, ldb, info);
}

bool INTEG_simula::addSensitivityInfo(int nParams, std::string* params, int nInitials,
                                      std::string* initials, int jacobianSize, double* data,
                                      int option, int method)
{
    sensitivityCount = nParams + nInitials;
    return getSolver()->addSensitivityInfo(nParams, params, nInitials, initials, jacobianSize,
                                           data, option, method);
}
