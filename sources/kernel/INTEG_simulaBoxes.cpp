// The model object's algebraic boxes and residue norms: the force flags per box, the switch that
// solves the boxes again after events, the residue norm with its tolerance types and fractional
// variants, the no-convergence hooks, and the hybrid Powell entries for model code.
#include <cmath>
#include <string>

#include "kernel/INTEG_simula.h"
#include "nonlinear/HYBRD.h"
#include "nonlinear/HYBRD_bridge.h"
#include "solver/INTEG_solver.h"

namespace {

// Steers how the model's boxes are solved and how far two sides of a residue count as apart.
// Callers set flags that are only stored here, while evalNormResidue picks a tolerance type and
// scale from the solver's settings and hands the fractional case to fractionalNorm. The remaining
// methods pass calls on to the solver or to the HYBRD routines.
const int kInvalidBoxMessage = 215;
const int kFractionalTolerance = 3;
const double kUnitSlack = 2.220446049250313e-16;

// |v| >= 1, counting values within one epsilon of 1 as 1.
bool atLeastOne(double v)
{
    const double a = std::fabs(v);
    // The second test matters only just below 1. A NaN fails both, so fractionalNorm then falls
    // back to the plain difference.
    return a >= 1.0 || std::fabs(a - 1.0) <= kUnitSlack;
}

double fractionalNorm(int variant, double a, double b)
{
    switch (variant) {
    case 2:
        // Zero counts as positive here. With a = 3 and b = -1 the result is 4, where variant 1
        // would give 4 / (1 + 1) = 2.
        if ((a >= 0.0) != (b >= 0.0)) return a - b;
        [[fallthrough]];
    case 1:
        if (a != 0.0 && b != 0.0) return (a - b) / (1.0 + std::fabs(a + b) * 0.5);
        return a - b;
    default: {
        const double mean = std::fabs((a + b) * 0.5);
        // The mean is tested too because large values of opposite sign cancel: 2 and -2 have mean
        // 0, so their difference 4 is returned undivided. For 3 and 1 the result is 2 / 2 = 1.
        if (atLeastOne(a) && atLeastOne(b) && mean >= 1.0) return (a - b) / mean;
        return a - b;
    }
    }
}

}  // namespace

void INTEG_simula::forceToSolveNonlinearBox(int box, bool force)
{
    // Box -1 addresses the whole array, slot 0 included, so forcedBox needs nBoxes + 1 entries;
    // single boxes are numbered from 1.
    if (box == -1) {
        if (nBoxes >= 0 && forcedBox != nullptr) {
            for (int b = 0; b <= nBoxes; ++b) forcedBox[b] = force ? 1 : 0;
        }
        return;
    }
    if (box < 1 || box > nBoxes) {
        const std::string text =
            "Using function forceToSolveNonlinearBox() used a non valid box number=" +
            std::to_string(box) + ". Valid range is [1," + std::to_string(nBoxes) + "]";
        topClass()->runErrReport(kInvalidBoxMessage, text.c_str());
        return;
    }
    if (forcedBox != nullptr) forcedBox[box] = force ? 1 : 0;
}

void INTEG_simula::solveAlgebraicBoxes(bool on)
{
    solveBoxesAfterEvents = on;
    logLine("DBG1", on ? "Activated flag to solve internal algebraic boxes"
                       : "Deactivated flag to solve internal algebraic boxes");
}

double INTEG_simula::evalNormResidue(int residue, double a, double b, double scale)
{
    double factor = 1.0;
    int type = TOLTYPE;
    if (m_solver != nullptr && m_solver->residueSettings != nullptr) {
        const auto found = m_solver->residueSettings->find(residue);
        if (found != m_solver->residueSettings->end()) {
            type = found->second.toleranceType;
            factor = found->second.scale;
        }
    }
    // An installed norm object replaces everything below: it gets the caller's scale, not the
    // factor from the settings, and fractionalNormMode keeps its earlier value.
    if (residueNormFcn != nullptr) return residueNormFcn->evalNorm(residue, type, a, b, scale);
    // A caller's scale above 1 overrides the factor from the settings; it counts only for the
    // fractional type.
    if (scale > 1.0) factor = scale;
    const int variant = TR_STABILITY_DETECTION == -2 ? 1 : TR_STABILITY_DETECTION == -3 ? 2 : 3;
    fractionalNormMode = variant;
    if (type != kFractionalTolerance) return a - b;
    if (factor != 1.0) return (a - b) / factor;
    return fractionalNorm(variant, a, b);
}

void INTEG_simula::reportNoConvergenceSteady()
{
    getSolver()->reportNoConvergenceSteady();
}

void INTEG_simula::reportNoConvergence(int code, double value)
{
    getSolver()->reportNoConvergence(code, value);
}

void INTEG_simula::endReportNoConvergence(int, int, int code)
{
    // Set before the throw, so the flag stays set when the exception leaves this method.
    noConvergenceSeen = true;
    if (throwOnBoxFailure) throw EXCEPT_residues{code};
}

void INTEG_simula::wHYBRD1(INTEG_interfaceFresAlg* fcn, int* n, double* x, double* fvec,
                           double* tol, int* info, double* wa, int* lwa, int* nprint,
                           void (*monitor)(int*, double*), int* iterations)
{
    // A named object lives until HYBRD1 has returned; an unnamed temporary would be destroyed
    // before the call began.
    const HYBRD_residueScope scope(fcn);
    HYBRD1(hybrdResidueBridge, n, x, fvec, tol, info, wa, lwa, nprint, monitor, iterations);
}

double INTEG_simula::wENORM(int* n, double* x)
{
    return ENORM(n, x);
}
