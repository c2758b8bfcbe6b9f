// What the DASSL and DASPK drivers share.
#include "integrators/INTEG_dasslShared.h"

#include "core/TKI_toolkit.h"
#include "kernel/INTEG_simula.h"

namespace {

// RWORK positions (1-based) of the step limits.
const int kHmax = 2;
const int kH0 = 3;
// The model's switches of IPAR(3) and IPAR(5): the nonlinearity report (TSMITG) and the
// Jacobian hook.
const int kNonlinearitySwitch = 0;
const int kJacobianHookSwitch = 1;

}  // namespace

namespace dasslshared {

const char* const kLargeWork = "A large amount of work has been expended. (About 500 steps)";
const char* const kErrorTestFailures =
    "DDASSL had repeated error test failures on the last attempted step.";
const char* const kIresMinusOne =
    "The corrector could not converge because IRES was equal to minus one.";
const char* const kIresMinusTwo =
    "IRES equal to -2 was encountered and control is being returned to the calling program.";
const char* const kInitialYprime = "DDASSL failed to compute the initial YPRIME.";

// Positions are 1-based in the routine and 0-based here, so INFO(7) is info[6]. Zero, a negative
// value or NaN fails the test and switches the limit off.
void setMaxStep(std::int32_t* info, double* rwork, double h)
{
    if (h > 0.0) {
        info[6] = 1;
        rwork[kHmax - 1] = h;
    } else {
        info[6] = 0;
        rwork[kHmax - 1] = 0.0;
    }
}

void setInitialStep(std::int32_t* info, double* rwork, double h)
{
    if (h > 0.0) {
        info[7] = 1;
        rwork[kH0 - 1] = h;
    } else {
        // The old value in RWORK(3) can stay, because DASSL reads it only when INFO(8) is 1.
        info[7] = 0;
    }
}

// Writes only the entries named here; rpar[0] and the other ipar entries keep what the driver put
// there.
void copyModelSettings(INTEG_simula& model, double* rpar, std::int32_t* ipar)
{
    rpar[1] = model.solverFactors[0];
    rpar[2] = model.solverFactors[1];
    rpar[3] = model.solverFactors[2];
    const int level = model.debugLevel();
    const bool dbg3 = isDebugTagActive("DBG3", &level);
    // Both switches need the debug tag: with DBG3 inactive the two entries are 0 whatever the
    // model's flags say.
    ipar[2] = dbg3 && model.solverFlags[kNonlinearitySwitch] ? 1 : 0;
    ipar[4] = dbg3 && model.solverFlags[kJacobianHookSwitch] ? 1 : 0;
}

}  // namespace dasslshared
