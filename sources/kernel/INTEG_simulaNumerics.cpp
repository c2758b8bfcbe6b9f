// The model object's numerical services for generated model code.
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_linearSystem.h"
#include "solver/INTEG_solver.h"

namespace {
const int kSingularSystemMessage = 208;
}  // namespace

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

void INTEG_simula::checkErrorInDgesv(int status, int box)
{
    if (status == 0) return;
    // Outside the boxes, a singular system at the start of a run is not reported.
    if (useAlgebraicBoxes == 0 && TIME == 0.0) return;
    if (status < 0) logLine("DBG1", "Incorrect argument in linear system routine");
    runErrReport(kSingularSystemMessage, box, status);
}
