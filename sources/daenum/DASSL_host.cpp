#include "daenum/DASSL_host.h"

#include "daenum/DASSL.h"

namespace {
DASSL_host* g_currentHost = nullptr;
}

DASSL_host* currentDasslHost() { return g_currentHost; }
void setCurrentDasslHost(DASSL_host* host) { g_currentHost = host; }

bool DASSL_host::setSolverState(double /*t*/, int /*code*/) { return false; }
void DASSL_host::reportStepReduction(double /*t*/, double /*r*/, const int* /*ipar*/) {}
void DASSL_host::jacobianHook(double /*t*/, const double* /*y*/, const double* /*yprime*/) {}
void DASSL_host::collectSparsity(int /*n*/, const double* /*pd*/) {}
void DASSL_host::reportJacobianNonlinearity(double /*x*/, int /*col*/, int /*row*/,
                                            double /*measure*/)
{
}
void DASSL_host::printMessage(const char* /*text*/, int /*length*/) {}

extern "C" {

int dasslResidual(const double* T, const double* Y, const double* YPRIME, double* DELTA, int* IRES,
                  double* RPAR, int* IPAR)
{
    if (g_currentHost) {
        g_currentHost->residual(*T, Y, YPRIME, DELTA, *IRES, RPAR, IPAR);
    }
    return 0;
}

int dasslUseSparse(void) { return g_currentHost && g_currentHost->useSparse() ? 1 : 0; }

void dasslSetSolverState(const double* T, const int* CODE, int* FLAG)
{
    if (g_currentHost) {
        *FLAG = g_currentHost->setSolverState(*T, *CODE) ? 1 : 0;
    }
}

void dasslReportStepReduction(const double* T, const double* R, const int* IPAR)
{
    if (g_currentHost) {
        g_currentHost->reportStepReduction(*T, *R, IPAR);
    }
}

void dasslJacobianHook(const double* T, const double* Y, const double* YPRIME)
{
    if (g_currentHost) {
        g_currentHost->jacobianHook(*T, Y, YPRIME);
    }
}

void dasslSaveState(void)
{
    if (g_currentHost) {
        g_currentHost->saveState();
    }
}

void dasslRestoreState(void)
{
    if (g_currentHost) {
        g_currentHost->restoreState();
    }
}

void dasslCollectSparsity(const int* N, const double* PD)
{
    if (g_currentHost) {
        g_currentHost->collectSparsity(*N, PD);
    }
}

void dasslReportJacobianNonlinearity(const double* X, const int* COL, const int* ROW,
                                     const double* MEASURE)
{
    if (g_currentHost) {
        g_currentHost->reportJacobianNonlinearity(*X, *COL, *ROW, *MEASURE);
    }
}

void dasslPrintMessage(const char* TEXT, const int* LENGTH)
{
    if (g_currentHost) {
        g_currentHost->printMessage(TEXT, *LENGTH);
    }
}

}  // extern "C"
