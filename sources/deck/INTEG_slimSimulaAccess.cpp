// The FMI instance's checks of what its importer reads and writes, against the declarations of
// the FMU's description (the model's table of FMI variables): the value reference and its type,
// the writes the standard allows in each state, and the values a step or an evaluation gives.
#include <cmath>
#include <string>

#include "deck/INTEG_SlimSimulaHelper.h"
#include "deck/INTEG_fmiTexts.h"
#include "solver/INTEG_solver.h"

namespace {

const char* typeWord(t_fmiType type)
{
    switch (type) {
    case t_fmiType::real: return fmitext::kTypeReal;
    case t_fmiType::integer: return fmitext::kTypeInteger;
    case t_fmiType::boolean: return fmitext::kTypeBoolean;
    default: return fmitext::kTypeString;
    }
}

// "causality output, variability continuous, initial approx", as the description declares it.
std::string declarationWords(const t_fmiVariable& variable)
{
    // The enumerators serve as indices into the word tables, so their order in the type and the
    // order of the words in INTEG_fmiTexts.h must stay the same.
    std::string words = std::string(fmitext::kCausalityWord) + fmitext::kCausalities[static_cast<int>(variable.causality)] +
                        ", " + fmitext::kVariabilityWord +
                        fmitext::kVariabilities[static_cast<int>(variable.variability)];
    if (variable.initial != t_fmiInitial::none)
        words += std::string(", ") + fmitext::kInitialWord + fmitext::kInitials[static_cast<int>(variable.initial)];
    return words;
}

// True for outputs and locals whose start value is a guess or absent. checkReferences uses it to
// refuse reading them while the initialization mode still lasts.
bool computedByInitialization(const t_fmiVariable& variable)
{
    return (variable.causality == t_fmiCausality::output || variable.causality == t_fmiCausality::local) &&
           (variable.initial == t_fmiInitial::approx || variable.initial == t_fmiInitial::calculated);
}

}  // namespace

const t_fmiVariable* INTEG_SlimSimulaHelper::declarationOf(fmi2ValueReference vr) const
{
    // References count from 1: with three variables, 1 to 3 give the entries 0 to 2, while 0 and 4
    // give nullptr. The zero test must come before the `vr - 1` below, which would wrap.
    if (model == nullptr || model->fmiVariables == nullptr || vr == 0 ||
        vr > static_cast<fmi2ValueReference>(model->nFmiVariables))
        return nullptr;
    return &model->fmiVariables[vr - 1];
}

// Answers from the declaration and the instance's state alone. `when` is set in each branch, also
// when the write is allowed, so the caller can put it straight into its message.
bool INTEG_SlimSimulaHelper::settableNow(const t_fmiVariable& variable, const char*& when) const
{
    const bool input = variable.causality == t_fmiCausality::input;
    const bool tunable =
        variable.causality == t_fmiCausality::parameter && variable.variability == t_fmiVariability::tunable;
    switch (fmiState) {
    case FMI_INSTANTIATED:
    case FMI_EXPERIMENT_SET:
        when = fmitext::kBeforeInitialization;
        // Before the initialization mode a guess (approx) may still be written. The mode itself
        // narrows this to inputs and exact start values, as the solver may use a guess as its
        // starting point from then on.
        return variable.variability != t_fmiVariability::constant &&
               (input || variable.initial == t_fmiInitial::exact || variable.initial == t_fmiInitial::approx);
    case FMI_INITIALIZATION_MODE:
        when = fmitext::kInInitialization;
        return variable.variability != t_fmiVariability::constant &&
               (input || variable.initial == t_fmiInitial::exact);
    case FMI_EVENT_MODE:
        when = fmitext::kInEventMode;
        return input || tunable;
    case FMI_CONTINUOUS_TIME_MODE:
        when = fmitext::kInContinuousTimeMode;
        // Between events only continuous inputs may move. A discrete input or a tunable parameter
        // has to wait for the event mode, so that its jump is handled as an event.
        return input && variable.variability == t_fmiVariability::continuous;
    default:
        when = fmitext::kAfterInitialization;
        return input || tunable;
    }
}

// The first reference that fails ends the check with one logged message and fmi2Error; the later
// ones are not looked at. The order of tests matters: the declaration must be found before its
// type is compared, and the type must fit before the state is considered.
fmi2Status INTEG_SlimSimulaHelper::checkReferences(const char* function, const fmi2ValueReference vr[], size_t nvr,
                                                   t_fmiType type, bool write)
{
    // Without a table of declarations there is nothing to check against, so any reference passes.
    if (model == nullptr || model->fmiVariables == nullptr) return fmi2OK;
    for (size_t i = 0; i < nvr; ++i) {
        const t_fmiVariable* variable = declarationOf(vr[i]);
        if (variable == nullptr) {
            log(fmi2Error, fmitext::kError, fmitext::kUnknownReference, function, static_cast<unsigned>(vr[i]));
            return fmi2Error;
        }
        if (variable->type != type) {
            log(fmi2Error, fmitext::kError, fmitext::kWrongTypeReference, function, static_cast<unsigned>(vr[i]),
                variable->name, typeWord(variable->type), typeWord(type));
            return fmi2Error;
        }
        const char* when = "";
        if (write && !settableNow(*variable, when)) {
            log(fmi2Error, fmitext::kError, fmitext::kNotSettable, function, variable->name,
                static_cast<unsigned>(vr[i]), when, declarationWords(*variable).c_str());
            return fmi2Error;
        }
        // What the initialization computes is there once it has run: the end of the mode.
        if (!write && fmiState == FMI_INITIALIZATION_MODE && computedByInitialization(*variable)) {
            log(fmi2Error, fmitext::kError, fmitext::kNotYetComputed, function, variable->name,
                static_cast<unsigned>(vr[i]));
            return fmi2Error;
        }
    }
    return fmi2OK;
}

// Looks through the unknowns, then the derivatives, then the declared Real variables, and reports
// only the first value that is NaN or infinite. A bad unknown is thus named itself, ahead of
// derivatives or outputs it may have spoiled.
bool INTEG_SlimSimulaHelper::firstNotFinite(std::string& name, double& value)
{
    INTEG_solver* solver = model->getSolver();
    // dyn holds the states first and the algebraic unknowns after them, so this one loop covers
    // both.
    for (int i = 0; i < model->nUnknowns; ++i) {
        if (std::isfinite(model->dyn[i])) continue;
        name = solver->getDynamicVarName(i, -1);
        value = model->dyn[i];
        return true;
    }
    for (int i = 0; i < model->nStates; ++i) {
        if (std::isfinite(model->der[i])) continue;
        name = solver->getVarNameByKind("der", i, true);
        value = model->der[i];
        return true;
    }
    for (int k = 0; k < model->nFmiVariables && model->fmiVariables != nullptr; ++k) {
        if (model->fmiVariables[k].type != t_fmiType::real) continue;
        // getValueReal takes the value reference, which is one more than the table index, the
        // counterpart of the `vr - 1` in declarationOf.
        const double v = getValueReal(k + 1);
        if (std::isfinite(v)) continue;
        name = model->fmiVariables[k].name;
        value = v;
        return true;
    }
    return false;
}
