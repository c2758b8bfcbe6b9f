// What the module's copy of the DAE routines calls besides itself: the callbacks of DASSL.h with
// no integrator behind them (dense mode, no reports, message lines discarded), a sparse path that
// is never reached in dense mode, and the print channel, which is the module's standard output.
#include <cstdio>
#include <string>

#include "daenum/DASSL.h"
#include "tables/ENG_printChannel.h"

extern "C" {

int dasslResidual(const double*, const double*, const double*, double*, int*, double*, int*) { return 0; }
int dasslUseSparse(void) { return 0; }
void dasslSetSolverState(const double*, const int*, int*) {}
void dasslReportStepReduction(const double*, const double*, const int*) {}
void dasslJacobianHook(const double*, const double*, const double*) {}
void dasslSaveState(void) {}
void dasslRestoreState(void) {}
void dasslCollectSparsity(const int*, const double*) {}
void dasslReportJacobianNonlinearity(const double*, const int*, const int*, const double*) {}
void dasslPrintMessage(const char*, const int*) {}
int dasslSparseNonzeros(void) { return 0; }
int dasslSparseAuxSize(void) { return 0; }
int dasslSparseFactorLength(void) { return 0; }
int dasslReadSparsePattern(const int*, const int*, const int*, int*, int*, int*, int*) { return -1; }
void callMA28AD(const int*, const int*, double*, const int*, int*, const int*, int*, const double*,
                int*, int*, double*, int* iflag)
{
    *iflag = -1;
}

void DDASPJAC(const int*, const double*, double*, double*, const double*, const double*,
              const double*, int*, const double*, double*, double*, int*, DASSL_res, int* IRES,
              const double*, DASSL_jac, double*, int*, const int*)
{
    *IRES = -2;
}

void DDASPSLV(const int*, double*, double*, int*) {}

}  // extern "C"

void printChannelWriteLine(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void printChannelWriteBlock(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}
