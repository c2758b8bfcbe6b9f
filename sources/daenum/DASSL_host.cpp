/*
 * Routes the C-linkage callbacks of the DASSL routines to the virtual methods of one DASSL_host,
 * reached through a single file-local pointer. The pointer is tested before use, by-reference
 * scalars are unpacked, and arrays go on as bare pointers, so the host works directly in the
 * solver's memory. It has to be set before integration starts, and replacing it redirects all
 * later callbacks at once. callMA28AD stands apart and forwards to MA28AD without consulting the
 * host.
 */
#include "daenum/DASSL_host.h"

#include "daenum/DASSL.h"
#include "daenum/MA28_analyse.h"

namespace {
// Not owned: setting or clearing it deletes no host. It is not thread-local, so all threads share
// it. The setter keeps no previous value; code that nests integrators must read currentDasslHost
// first and put that value back.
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
int DASSL_host::readSparsePattern(int /*n*/, int /*nnz*/, int /*aux*/, int* /*rcnt*/,
                                  int* /*rcol*/, int* /*drcnt*/, int* /*drcol*/)
{
    return -1;
}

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
    // Because FLAG may stay unwritten, the caller must initialise it first, as DDAJAC does with
    // flag = 0.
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

int dasslSparseNonzeros(void) { return g_currentHost ? g_currentHost->sparseNonzeros() : 0; }

int dasslSparseAuxSize(void) { return g_currentHost ? g_currentHost->sparseAuxSize() : 0; }

// Follows the pattern count: 7 nonzeros give 70, no host gives 0. The int product limits the count
// to 214748364.
int dasslSparseFactorLength(void) { return 10 * dasslSparseNonzeros(); }

int dasslReadSparsePattern(const int* NEQ, const int* NNZ, const int* AUX, int* RCNT, int* RCOL,
                           int* DRCNT, int* DRCOL)
{
    // The same -1 as the base class default, so the caller cannot tell an absent host from one
    // without a pattern.
    if (!g_currentHost) return -1;
    return g_currentHost->readSparsePattern(*NEQ, *NNZ, *AUX, RCNT, RCOL, DRCNT, DRCOL);
}

void callMA28AD(const int* n, const int* nz, double* a, const int* licn, int* irn, const int* lirn,
                int* icn, const double* u, int* keep, int* iwork, double* work, int* iflag)
{
    MA28AD(n, nz, a, licn, irn, lirn, icn, u, keep, iwork, work, iflag);
}

}  // extern "C"
