/*
 * Keeps three process-wide flags behind accessors: the sparse mode is asked of dasslUseSparse once
 * and then cached, so a changed choice is seen only after DDARESET, which leaves the factor flag
 * alone.
 */
#include "daenum/DASSL_sparseMode.h"

#include "daenum/DASSL.h"

namespace {
int g_sparseMode = -1;
int g_layoutReady = 0;
int g_factorFlag = 0;
}  // namespace

namespace daenum {

int dasslSparseMode()
{
    if (g_sparseMode == -1) {
        g_sparseMode = dasslUseSparse() == 1 ? 1 : 0;
    }
    return g_sparseMode;
}

int dasslSparseModeFlag() { return g_sparseMode; }

int dasslSparseLayoutReady() { return g_layoutReady; }
void setDasslSparseLayoutReady(int ready) { g_layoutReady = ready; }

int dasslSparseFactorFlag() { return g_factorFlag; }
void setDasslSparseFactorFlag(int flag) { g_factorFlag = flag; }

}  // namespace daenum

extern "C" void DDARESET(void)
{
    g_sparseMode = -1;
    g_layoutReady = 0;
}
