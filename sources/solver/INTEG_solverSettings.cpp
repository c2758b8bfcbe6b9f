// The settings every algebraic solve hands the Newton solver: the model's experiment variables,
// the residue settings by residue number and the Jacobian settings by variable name, with the
// names of the extra equations.
#include <cmath>
#include <string>
#include <utility>

#include "core/TKI_wildcard.h"
#include "kernel/INTEG_simula.h"
#include "nonlinear/INTEG_newtonRecords.h"
#include "solver/INTEG_solver.h"

namespace {

// t_tolTypes
const int kRelTol = 1;
const int kAbsTol = 2;
const int kRelTolDelta = 4;
// Box number that makes fillSolverInfo take its names from the extra equation lists instead of
// asking getDynamicEquation and getDynamicVarName.
const int kExtraEquations = -2;

// Zero, negative values and NaN all give the fallback, because the comparison is false for each of
// them.
double positiveOr(double value, double fallback)
{
    return value > 0.0 ? value : fallback;
}

}  // namespace

void INTEG_solver::fillSolverInfo(INTEG_solver_info& info, int box, int n, bool saveModelState)
{
    info.saveModelState = saveModelState;
    info.n = n;
    info.debugLevel = owner->m_debugLevel;
    info.tolType = owner->TOLTYPE;
    info.tolerance = owner->TOLERANCE;
    info.maxIter = owner->MAXITER;
    info.maxFEval = owner->MAXFEVAL;
    info.maxJacEval = owner->MAXJACEVAL;
    info.maxBroyden = owner->MAXBROYDEN;
    // The loop below writes entries 0 to n-1 of these arrays, so they must have their size before
    // it starts.
    info.allocateArrays(n);

    int firstResidue = -1;
    if (box >= 0) {
        for (const t_residueBox& entry : residueBoxes) {
            if (entry.boxNumber == box) {
                firstResidue = entry.residueOffset;
                break;
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        const auto at = static_cast<std::size_t>(i);
        std::string residueName, unknownName;
        if (box == kExtraEquations) {
            if (at < extraResidueNames.size()) residueName = extraResidueNames[at];
            if (at < extraUnknownNames.size()) unknownName = extraUnknownNames[at];
        } else {
            residueName = getDynamicEquation(i, box);
            unknownName = getDynamicVarName(i, box);
        }

        // Settings are keyed by the residue number of the whole model, counted from 1. With a box
        // offset of 5, entry 0 is residue 6. A box without a known offset gets -1, which finds
        // nothing because setResidueInfo refuses numbers below 1.
        int number = i + 1;
        if (box >= 0) number = firstResidue >= 0 ? i + 1 + firstResidue : -1;
        const t_residueSetting* stored = nullptr;
        if (residueSettings) {
            const auto entry = residueSettings->find(number);
            if (entry != residueSettings->end()) stored = &entry->second;
        }
        if (stored != nullptr) {
            info.resType[at] = stored->toleranceType;
            info.resTol[at] = stored->tolerance;
            info.resScale[at] = stored->scale;
        } else {
            info.resType[at] = owner->TOLTYPE;
            info.resTol[at] = owner->TOLERANCE;
            info.resScale[at] = 1.0;
        }
        // Relative types become absolute per residue, whether they came from a stored setting or
        // from TOLTYPE: 1 and 4 both turn into 2. The tolerance value is not rescaled, and
        // info.tolType keeps the model's own type.
        if (info.resType[at] == kRelTol || info.resType[at] == kRelTolDelta) info.resType[at] = kAbsTol;

        const t_jacobianSetting* found = nullptr;
        if (jacobianSettings) {
            auto entry = jacobianSettings->find(unknownName);
            if (entry == jacobianSettings->end()) {
                // A name without an entry of its own is tried again from behind its first dash, so
                // "a-b" is looked up as "b". The shortened name is also what ends up in unkNames,
                // even when the second lookup finds nothing.
                const std::size_t dash = unknownName.find('-');
                if (dash != std::string::npos && dash + 1 < unknownName.size()) {
                    unknownName = unknownName.substr(dash + 1);
                    entry = jacobianSettings->find(unknownName);
                }
            }
            if (entry != jacobianSettings->end()) found = &entry->second;
        }
        // Positions 0 to 3 of a setting are read here; getJacobianInfo reads positions 4 to 7 of
        // the same record.
        info.dxAbs[at] = found != nullptr ? (*found)[0] : owner->NL_DX_ABS;
        info.dxRel[at] = found != nullptr ? (*found)[1] : owner->NL_DX_REL;
        info.stepAbs[at] = found != nullptr ? (*found)[2] : owner->NL_STEP_ABS;
        info.stepRel[at] = found != nullptr ? (*found)[3] : owner->NL_STEP_REL;
        info.resNames[at] = std::move(residueName);
        info.unkNames[at] = std::move(unknownName);
    }
}

bool INTEG_solver::setResidueInfo(int residue, double tolerance, int toleranceType, double scale)
{
    if (residue < 1) return false;
    if (!residueSettings) residueSettings = std::make_unique<std::map<int, t_residueSetting>>();
    (*residueSettings)[residue] = t_residueSetting{tolerance, toleranceType, scale};
    ++settingsVersion;
    return true;
}

// Applies the values to every symbol name that matches the pattern. Without a match they are
// stored under the pattern text itself, so fillSolverInfo can still find them for an unknown of
// exactly that name, such as an extra unknown.
bool INTEG_solver::setJacobianInfo(const std::string& pattern, double v1, double v2, double v3, double v4,
                                   double v5, double v6, double v7, double v8)
{
    int matched = 0;
    for (const auto& entry : symbolMap) {
        if (!wildcardMatchStrings(entry.first, pattern)) continue;
        storeJacobianInfo(entry.first, v1, v2, v3, v4, v5, v6, v7, v8);
        ++matched;
    }
    if (matched == 0) storeJacobianInfo(pattern, v1, v2, v3, v4, v5, v6, v7, v8);
    return true;
}

bool INTEG_solver::storeJacobianInfo(const std::string& name, double v1, double v2, double v3, double v4,
                                     double v5, double v6, double v7, double v8)
{
    if (!jacobianSettings) jacobianSettings = std::make_unique<std::map<std::string, t_jacobianSetting>>();
    // Grows with each store, also when the same values are written again.
    ++settingsVersion;
    // The constraint is kept with its sign only when it is exactly 1, 2, -1 or -2; a value such as
    // 1.5 is stored as 0.
    const double magnitude = std::fabs(v7);
    (*jacobianSettings)[name] = t_jacobianSetting{positiveOr(v1, owner->NL_DX_ABS),
                                                  positiveOr(v2, owner->NL_DX_REL),
                                                  positiveOr(v3, owner->NL_STEP_ABS),
                                                  positiveOr(v4, owner->NL_STEP_REL),
                                                  positiveOr(v5, 0.0),
                                                  positiveOr(v6, 0.0),
                                                  magnitude == 1.0 || magnitude == 2.0 ? v7 : 0.0,
                                                  positiveOr(v8, owner->ABS_ERROR)};
    return true;
}

bool INTEG_solver::clearExtraEquationNames()
{
    // During an integration the names stay in place, and the call still reports success.
    if (owner->inInteg) return true;
    extraResidueNames.clear();
    extraUnknownNames.clear();
    return true;
}

// The lists are read by position: entry i names extra residue i and extra unknown i.
// fillSolverInfo leaves a name empty where a list is too short.
bool INTEG_solver::assignExtraEquationNames(std::vector<std::string> residueNames,
                                            std::vector<std::string> unknownNames)
{
    extraResidueNames = std::move(residueNames);
    extraUnknownNames = std::move(unknownNames);
    return true;
}
