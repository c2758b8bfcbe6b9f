// The equation solver's sensitivity registration, which the sensitivity-capable integration
// method reads when it starts and perturbs around its sensitivity residues, and the per-state
// Jacobian settings handed to the implicit methods when they initialise.
#include <string>

#include "MVC/MVC_symbol_info.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_value.h"
#include "integrators/INTEG_method.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

const int kUnknownVariable = 202;
const int kWrongCategory = 205;
const int kFatalSolverError = 244;

// The value vector of the states.
const char* const kStateVector = "dyn";

// Only REAL symbols of the categories DATA_VAR, BOUNDARY and DISCRETE pass. The type matters
// because setSensitivityParams later writes a double into each accepted symbol.
bool acceptsSensitivity(MVC_symbol_info* symbol)
{
    const int category = symbol->category();
    return symbol->type() == REAL &&
           (category == DATA_VAR || category == BOUNDARY || category == DISCRETE);
}

}  // namespace

// Registers the parameters first and the initials behind them in one list: with nParams 2 and
// nInitials 3, entries 0 and 1 are parameters and 2 to 4 are initials, and sensitivityInitialCount
// marks the split. Only the data pointer is stored, so the caller's array must outlive its use by
// the solver.
bool INTEG_solver::addSensitivityInfo(int nParams, const std::string* params, int nInitials,
                                      const std::string* initials, int jacobianSize,
                                      double* data, int option, int method)
{
    // The method starts again with the sensitivities.
    if (currentMethod != nullptr) currentMethod->reset();

    sensitivityParams.clear();
    sensitivityNominals.clear();
    sensitivityInitialCount = nInitials;

    const auto registerNames = [this](int count, const std::string* names) {
        for (int i = 0; i < count; ++i) {
            const std::string& name = names[i];
            MVC_symbol_info* symbol = findSymbol(name);
            if (symbol == nullptr) {
                owner->runErrReport(kUnknownVariable, name.c_str());
                return false;
            }
            if (!acceptsSensitivity(symbol)) {
                owner->runErrReport(kWrongCategory, name.c_str());
                return false;
            }
            // Both lists grow together, so nominal i is the value symbol i had at registration;
            // resetSensitivityParams depends on this pairing.
            sensitivityParams.push_back(symbol);
            sensitivityNominals.push_back(symbol->valueAsReal());
        }
        return true;
    };
    // The short circuit stops at the first name that fails, so one call reports at most one bad
    // name.
    if (!registerNames(nParams, params) || !registerNames(nInitials, initials)) return false;

    // A size of -1 skips the check: a model with 4 states accepts 4 or -1.
    if (jacobianSize != owner->nStates && jacobianSize != -1) {
        const std::string text = "The Jacobian size provided (" + std::to_string(jacobianSize) +
                                 ") is not correct. Actual Jacobian size is " +
                                 std::to_string(owner->nStates);
        owner->runErrReport(kFatalSolverError, text.c_str());
        return false;
    }
    sensitivityData = data;
    sensitivityOption = option;
    sensitivityMethod = method;
    return true;
}

// The array must hold one value per registered symbol, in registration order; its length is taken
// from sensitivityParams, not from the caller.
bool INTEG_solver::setSensitivityParams(const double* values)
{
    for (std::size_t i = 0; i < sensitivityParams.size(); ++i)
        sensitivityParams[i]->assignValue(TKI_value(values[i]), false);
    return true;
}

bool INTEG_solver::resetSensitivityParams()
{
    return setSensitivityParams(sensitivityNominals.data());
}

// Writes only the positions of states that have a stored setting, so the caller must fill the
// arrays with its defaults first. The first two arrays are required, the last two may be null.
bool INTEG_solver::getJacobianInfo(double* minPerturbation, double* maxPerturbation,
                                   double* constraints, double* absTolerances)
{
    if (minPerturbation == nullptr || maxPerturbation == nullptr) return false;
    if (!jacobianSettings || jacobianSettings->empty()) return true;
    try {
        for (const auto& entry : *jacobianSettings) {
            MVC_symbol_info* symbol = findSymbol(entry.first);
            // A stored name can be a pattern that matched no symbol in setJacobianInfo, so a
            // failed lookup is skipped without a report.
            if (symbol == nullptr || symbol->storageArray() != kStateVector) continue;
            const int index = symbol->storageIndex();
            // The methods' arrays hold one entry per state: the unknowns stored behind the
            // states (the algebraics) have no position there.
            if (index < 0 || index >= owner->nStates) continue;
            const t_jacobianSetting& values = entry.second;
            minPerturbation[index] = values[4];
            maxPerturbation[index] = values[5];
            if (constraints != nullptr) constraints[index] = values[6];
            if (absTolerances != nullptr) absTolerances[index] = values[7];
        }
    } catch (...) {
        return false;
    }
    return true;
}
