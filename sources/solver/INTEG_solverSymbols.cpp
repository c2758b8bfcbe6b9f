// The solver's own symbols and expressions: the calculation-stamp symbols its symbol build adds,
// the variable look-up of the expression parser and the evaluation of expressions; the
// zero-crossing values and time events that travel with a saved state, and the binding of the
// state symbols to the model's vectors.
#include <algorithm>
#include <string>
#include <vector>

#include "MVC/MVC_symbol_info.h"
#include "core/TKI_enumNames.h"
#include "integrators/INTEG_event_handler.h"
#include "integrators/INTEG_timed_assign_controller.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// What evalExpression leaves in the value when the text cannot be evaluated.
const double kFailedValue = -9999.0;

// One symbol of the stamp table: its name, type text and where its value lives.
struct t_stampSymbol {
    const char* name;
    const char* typeText;
    // The pointer carries no type, so typeText has to agree with the object it points to: STRING
    // with a std::string, for instance.
    void* address;
};

}  // namespace

// Registers addresses, not values: each entry points into currentStamp or the model, so the table
// itself does not have to be rebuilt when a calculation changes those fields.
void INTEG_solver::buildSymbols()
{
    INTEG_simula& model = *owner;
    const t_stampSymbol symbols[] = {
        {"#Calculation id", "STRING", &currentStamp.fullName},
        {"#Case", "STRING", &currentStamp.caseName},
        {"#Point", "STRING", &currentStamp.pointName},
        {"#Jacobians", "INTEGER", &currentStamp.jacobians},
        {"#JacobianTimeMs", "REAL", &model.lastJacobianTimeMs},
        {"#JacobianResiCalls", "INTEGER", &model.lastJacobianResidueCalls},
        {"#JacobianSize", "INTEGER", &model.lastJacobianSize},
        {"#JacobianEvals", "INTEGER", &model.lastJacobianCount},
        {"#JacobianResiCallsPerc", "REAL", &model.lastJacobianResidueCallsPercent},
        {"#Iterations", "INTEGER", &currentStamp.validIterations},
        {"#Residues", "INTEGER", &currentStamp.residues},
        {"#ResidueTimeMs", "REAL", &model.lastResidueTimeMs},
        {"#ResidueEvals", "INTEGER", &model.lastResidueCount},
        {"#Error", "REAL", &currentStamp.largestError},
        {"#Duration", "REAL", &currentStamp.runTime},
        {"#RUV", "STRING", &model.CODE_RUV},
        {"#Status", "INTEGER", &currentStamp.result.m_status},
    };
    for (const t_stampSymbol& symbol : symbols) {
        addSymbol(symbol.name, symbol.typeText, "", symbol.address, INTERNAL_VAR);
        addSymbolProp(symbol.name, "", "", false, false, false, "NO", "PUBLIC");
    }
    // The array length goes into the type text, so 12 unknowns give "REAL[12]". Both that length
    // and the address in model.res are taken at the time of this call; with no unknowns the symbol
    // is not added.
    if (model.nUnknowns > 0) {
        const std::string residuesType = "REAL[" + std::to_string(model.nUnknowns) + "]";
        addSymbol("#Res", residuesType.c_str(), "", model.res, INTERNAL_VAR);
        addSymbolProp("#Res", "", "", false, false, false, "NO", "PUBLIC");
    }
    MVC_model::buildSymbols();
}

// The context must point to an INTEG_solver, since the cast is unchecked. On a false return *value
// has not been written.
bool INTEG_solver::expressionVariableValue(void* context, const std::string& name, double* value)
{
    INTEG_solver* solver = static_cast<INTEG_solver*>(context);
    MVC_symbol_info* symbol = solver->findSymbol(name);
    // A name without a dot gets a second try under the library name, so "x" is looked up as
    // "LIB.x" when the library is "LIB". A dotted name that is not found fails at once.
    if (symbol == nullptr && name.find('.') == std::string::npos) {
        const char* library = solver->infoLibraryName();
        if (library != nullptr && *library != '\0')
            symbol = solver->findSymbol(std::string(library) + "." + name);
    }
    // An entry without storage (a tag that binds no address) has no value to give.
    if (symbol == nullptr || symbol->deckVarValueAddress() == nullptr) return false;
    // The parser works on doubles only, so integers are widened and booleans become 1.0 or 0.0; a
    // symbol of another type, such as a string, counts as having no value.
    switch (symbol->type()) {
    case REAL: *value = symbol->valueAsReal(); return true;
    case INTEGER: *value = static_cast<double>(symbol->valueAsInteger()); return true;
    case BOOLEAN: *value = symbol->valueAsBoolean() ? 1.0 : 0.0; return true;
    default: return false;
    }
}

// Failure is told by the return value, not by the number: -9999 can also be the proper result of
// an expression.
bool INTEG_solver::evalExpression(const std::string& expression, double& value,
                                  std::string& message)
{
    if (expressionParser.evaluate(expression, value, message)) return true;
    value = kFailedValue;
    return false;
}

bool INTEG_solver::evalExpression(const std::string& expression, double& value)
{
    std::string message;
    return evalExpression(expression, value, message);
}

// --- zero-crossing values, time events and state bindings ---------------------------------------

void INTEG_solver::setPreviousRootValues(const std::vector<double>& values)
{
    if (!previousRootValues || eventHandler == nullptr) return;
    // A vector of another length is ignored as a whole, leaving both the stored values and
    // rootValuesRestored as they were.
    if (values.size() != static_cast<std::size_t>(eventHandler->nRoots)) return;
    std::copy(values.begin(), values.end(), previousRootValues.get());
    rootValuesRestored = true;
}

// Not a pure read: a successful call also clears the mark set by setPreviousRootValues. Without a
// buffer or an event handler, the caller's vector keeps its old content.
void INTEG_solver::getPreviousRootValues(std::vector<double>& values)
{
    if (!previousRootValues || eventHandler == nullptr) return;
    values.assign(previousRootValues.get(), previousRootValues.get() + eventHandler->nRoots);
    rootValuesRestored = false;
}

// The returned reference is the caller's own string, emptied when there are no timed assigns.
std::string& INTEG_solver::getTimeEvents(std::string& text)
{
    text = timedAssigns != nullptr ? timedAssigns->getEvents(this) : std::string();
    return text;
}

void INTEG_solver::clearTimeEvents()
{
    if (timedAssigns != nullptr) timedAssigns->clear();
}

// Each unknown is bound to its slot in dyn, and the first nStates indices also to der: with 5
// unknowns and 3 states, indices 0 to 4 go to dyn and 0 to 2 to der. A missing symbol makes the
// result false but does not stop the loop, so the others are still bound.
bool INTEG_solver::bindStatesToIntegrator()
{
    INTEG_simula& model = *owner;
    bool result = true;
    for (int i = 0; i < model.nUnknowns; ++i) {
        if (MVC_symbol_info* symbol = findSymbol(getDynamicVarName(i, -1)))
            symbol->setValueAddress(model.dyn + i);
        else
            result = false;
        if (i < model.nStates) {
            if (MVC_symbol_info* derivative = findSymbol(getSymbolNamesByKind("ldr", i)))
                derivative->setValueAddress(model.der + i);
            else
                result = false;
        }
    }
    return result;
}

bool INTEG_solver::perturbedVariableFlag()
{
    return owner->perturbedVariableFlag;
}
