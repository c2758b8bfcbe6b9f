/*
 * Both public text functions start from fmiVariables, which turns the entry map into a checked
 * list sorted by value reference, so the XML and the C++ table built from one entry map agree on
 * order and roles. For each visible entry it asks fmiRoleOf for the role, elementOf for the FMI
 * type and startText for the start value, then links derivatives to their states. fmiRoleOf
 * reports trouble in its result's problem field, and fmiVariables turns that into a GEN_error
 * carrying the manifest path and line. No state is kept between calls apart from constant lookup
 * tables.
 */
#include "GEN_modelDescription.h"

#include <algorithm>
#include <vector>

#include "GEN_text.h"
#include "xml/TKI_xmlWriter.h"

namespace {

// One visible entry with its FMI role resolved, as the writers below need it. The var pointer is
// borrowed from the deck entry, so the list must not outlive what the entries point to.
struct Variable {
    std::string name;
    int reference = 0;
    std::string element;  // Real, Integer, Boolean, String
    std::string causality, variability, initial;
    bool hasStart = false;
    std::string start;
    const GEN_var* var = nullptr;
    // Holds the state's value reference, which is also its 1-based place in the list. 0 means no
    // visible state was matched.
    int derivativeOf = 0;  // the state's index, for a derivative
};

// The leading space lets calls be chained directly after an element name. Only the value goes
// through the XML escaping; the attribute name is written as given.
std::string attribute(const char* name, const std::string& value)
{
    return std::string(" ") + name + "=\"" + xmlAttributeValueText(value) + "\"";
}

std::string elementOf(const GEN_manifest& m, const std::string& entryName, const GEN_var& var)
{
    if (var.type == "REAL") return "Real";
    // An enumeration is recognised by its type name being declared in the manifest, and travels as
    // its literal's number.
    if (var.type == "INTEGER" || m.findType(var.type) != nullptr) return "Integer";
    if (var.type == "BOOLEAN") return "Boolean";
    if (var.type == "STRING" || var.type == "FILEPATH") return "String";
    throw GEN_error(m.path + ":" + std::to_string(var.line) + ": " + entryName + " of type " + var.type +
                    " has no FMI type");
}

// The start value as the FMI type writes it.
std::string startText(const GEN_manifest& m, const GEN_var& var, const std::string& element, const std::string& value)
{
    // Manifest values spell booleans TRUE and FALSE while XML wants lower case. Text other than
    // exactly TRUE becomes false.
    if (element == "Boolean") return value == "TRUE" ? "true" : "false";
    if (element == "Integer") {
        // Only enumerations are found here; a plain INTEGER falls through and keeps its text. With
        // a literal pair (ON, 1), the value ON is written as 1.
        if (const GEN_type* type = m.findType(var.type)) {
            for (const auto& literal : type->literals)
                if (literal.first == value) return std::to_string(literal.second);
            throw GEN_error(m.path + ":" + std::to_string(var.line) + ": " + var.name + ": no literal " + value);
        }
    }
    return value;
}

std::vector<Variable> fmiVariables(const GEN_manifest& m, const std::map<std::string, GEN_deckEntry>& entries)
{
    std::vector<Variable> variables;
    for (const auto& entry : entries) {
        const GEN_deckEntry& e = entry.second;
        // Entries without a positive reference are invisible to FMI, and one without a variable
        // has no category or type to derive a role from.
        if (e.idFmi <= 0 || e.var == nullptr) continue;
        const GEN_var& var = *e.var;
        const GEN_fmiRole role = fmiRoleOf(var);
        // The role must be tested before its other fields are used, since fmiRoleOf returns early
        // on a problem and leaves them partly filled.
        if (!role.problem.empty())
            throw GEN_error(m.path + ":" + std::to_string(var.line) + ": " + var.name + ": " + role.problem);
        Variable v;
        v.name = entry.first;
        v.reference = e.idFmi;
        v.var = &var;
        v.element = elementOf(m, entry.first, var);
        v.causality = role.causality;
        v.variability = role.variability;
        v.initial = role.initial;
        v.hasStart = role.start;
        // A value set on the deck entry wins over the manifest's initial value, which serves only
        // when the entry's is empty.
        if (role.start) v.start = startText(m, var, v.element, e.value.empty() ? var.initial : e.value);
        variables.push_back(v);
    }
    // The map iterates by entry name, while ModelStructure addresses variables by position, so the
    // list is put in reference order. The check after it rejects gaps and duplicates alike:
    // references 1, 3 fail at k = 1 because 3 is not 2, and 1, 1 fail there too.
    std::sort(variables.begin(), variables.end(),
              [](const Variable& a, const Variable& b) { return a.reference < b.reference; });
    // The checks of the manifest make the references 1, 2, ... in this order.
    for (std::size_t k = 0; k < variables.size(); ++k)
        if (variables[k].reference != static_cast<int>(k) + 1)
            throw GEN_error(m.path + ": the FMI value references are not 1 to " + std::to_string(variables.size()));
    // A derivative and its state share the same store index; that is the only link between them. A
    // derivative whose state is not FMI-visible keeps derivativeOf at 0 and is then described as
    // an ordinary variable.
    for (Variable& derivative : variables) {
        if (derivative.var->category != "DERIVATIVE") continue;
        for (const Variable& state : variables)
            if (state.var->category == "DYNAMIC" && state.var->store.index == derivative.var->store.index)
                derivative.derivativeOf = state.reference;
    }
    return variables;
}

// Writes one list of ModelStructure. Indices {2, 5} give an element with two Unknown lines, in the
// order passed in, so the caller decides the order.
std::string unknowns(const char* element, const std::vector<int>& indices, const std::string& indent)
{
    // An element of ModelStructure holds at least one Unknown, or is left out.
    if (indices.empty()) return std::string();
    std::string text = indent + "<" + element + ">\n";
    for (const int index : indices) text += indent + "  <Unknown" + attribute("index", std::to_string(index)) + "/>\n";
    return text + indent + "</" + element + ">\n";
}

// Attributes common to the ModelExchange and CoSimulation elements. They are promises to the
// importer about the runtime, so they must change together with what it supports.
std::string capabilities(const std::string& identifier)
{
    return attribute("modelIdentifier", identifier) + attribute("canGetAndSetFMUstate", "true") +
           attribute("canSerializeFMUstate", "true") + attribute("providesDirectionalDerivative", "false") +
           attribute("canBeInstantiatedOnlyOncePerProcess", "true");
}

// The FMI combinations allowed by the standard: (variability, causality) -> the initial values
// allowed, the first one being the one written.
const std::map<std::pair<std::string, std::string>, std::vector<std::string>>& allowedCombinations()
{
    // Built once and returned by reference, so the find and end calls in fmiRoleOf work on the
    // same map and the list of initial values taken from it stays valid.
    static const std::map<std::pair<std::string, std::string>, std::vector<std::string>> table = {
        {{"constant", "output"}, {"exact"}},           {{"constant", "local"}, {"exact"}},
        {{"fixed", "parameter"}, {"exact"}},           {{"tunable", "parameter"}, {"exact"}},
        {{"fixed", "local"}, {"calculated", "approx"}}, {{"tunable", "local"}, {"calculated", "approx"}},
        {{"discrete", "input"}, {""}},                 {{"continuous", "input"}, {""}},
        {{"discrete", "output"}, {"calculated", "exact", "approx"}},
        {{"discrete", "local"}, {"calculated", "exact", "approx"}},
        {{"continuous", "output"}, {"calculated", "exact", "approx"}},
        {{"continuous", "local"}, {"calculated", "exact", "approx"}},
    };
    return table;
}

}  // namespace

// Works in layers: the category proposes a role, the manifest's fmi words override it, and the
// result is then checked against the allowed combinations. The initial value is chosen last
// because the choices depend on the final causality and variability.
GEN_fmiRole fmiRoleOf(const GEN_var& var)
{
    GEN_fmiRole role;
    const bool real = var.type == "REAL";
    const bool deckInput = var.deckIn == GEN_visibility::PUBLIC;
    const std::string shown = var.deckOut == GEN_visibility::PUBLIC ? "output" : "local";
    const std::string& c = var.category;
    // What the category tells, and whether the model keeps the value from one evaluation to the
    // next (so that the value given before the run is where it starts) or computes it.
    bool kept = false;
    if (c == "DYNAMIC") {
        role.causality = shown;
        role.variability = "continuous";
        kept = true;
    } else if (c == "DERIVATIVE" || c == "ALGEBRAIC" || c == "EXPLICIT") {
        role.causality = shown;
        role.variability = real ? "continuous" : "discrete";
    } else if (c == "DISCRETE") {
        role.causality = shown;
        role.variability = "discrete";
        kept = true;
    } else if (c == "BOUNDARY") {
        role.causality = deckInput ? "input" : shown;
        role.variability = real ? "continuous" : "discrete";
    } else if (c == "DATA_VAR") {
        role.causality = "parameter";
        role.variability = "fixed";
        kept = true;
    } else if (c == "CTE") {
        role.causality = shown;
        role.variability = "constant";
        kept = true;
    }
    if (!var.fmiCausality.empty()) {
        role.causality = var.fmiCausality;
        // Parameters need fixed or tunable, so a changed causality drags the variability along. A
        // DATA_VAR declared output goes from fixed to discrete; a CTE declared parameter goes from
        // constant to fixed. A constant given another causality than parameter stays constant.
        const bool parameterLike = role.variability == "fixed" || role.variability == "tunable";
        if (role.causality == "parameter" && !parameterLike) role.variability = "fixed";
        if (role.causality != "parameter" && parameterLike) role.variability = "discrete";
    }
    // Applied after the adjustment above, so an explicit variability has the last word; a bad
    // pairing is caught by the table lookup.
    if (!var.fmiVariability.empty()) role.variability = var.fmiVariability;
    if (role.causality.empty()) {
        role.problem = "a variable of category " + c + " has no FMI causality; give it with fmi=...";
        return role;
    }

    const auto allowed = allowedCombinations().find({role.variability, role.causality});
    if (allowed == allowedCombinations().end()) {
        role.problem = "causality " + role.causality + " with variability " + role.variability +
                       " is not an FMI combination";
        return role;
    }
    // The table knows nothing of types, so this catches, for example, a BOOLEAN of category
    // DYNAMIC, which was given continuous above.
    if (role.variability == "continuous" && !real) {
        role.problem = "only a REAL can be continuous";
        return role;
    }
    if ((role.causality == "parameter" || role.causality == "input") && !deckInput) {
        role.problem = "an FMI " + role.causality + " must be a PUBLIC deck input";
        return role;
    }
    // A value the master may give before the run and the model then keeps starts exactly there;
    // a value the model computes is calculated; the manifest says where the model's start-up
    // decides a value it is given (approx: a guess, such as a state the design point sets).
    const std::vector<std::string>& initials = allowed->second;
    const bool exact = std::find(initials.begin(), initials.end(), "exact") != initials.end();
    // A DISCRETE that is a PUBLIC deck input becomes exact; without that input it takes the first
    // entry, calculated. For an input the only entry is the empty text, so it gets no initial.
    role.initial = exact && (kept && (deckInput || c == "DYNAMIC" || c == "CTE")) ? "exact" : initials.front();
    if (!var.fmiInitial.empty()) {
        if (std::find(initials.begin(), initials.end(), var.fmiInitial) == initials.end()) {
            role.problem = "initial " + var.fmiInitial + " is not allowed for causality " + role.causality +
                           " with variability " + role.variability;
            return role;
        }
        role.initial = var.fmiInitial;
    }
    // An input needs a start value although its initial is empty; a calculated variable must not
    // have one.
    role.start = role.causality == "input" || role.initial == "exact" || role.initial == "approx";
    return role;
}

std::string fmiVariableTableText(const GEN_manifest& m, const std::map<std::string, GEN_deckEntry>& entries)
{
    // One map serves four kinds of word because none of them clash. The at() lookups find every
    // word: elements come from elementOf, and the roles have already passed the table of allowed
    // combinations.
    static const std::map<std::string, const char*> kinds = {
        {"Real", "t_fmiType::real"},
        {"Integer", "t_fmiType::integer"},
        {"Boolean", "t_fmiType::boolean"},
        {"String", "t_fmiType::string"},
        {"parameter", "t_fmiCausality::parameter"},
        {"input", "t_fmiCausality::input"},
        {"output", "t_fmiCausality::output"},
        {"local", "t_fmiCausality::local"},
        {"constant", "t_fmiVariability::constant"},
        {"fixed", "t_fmiVariability::fixed"},
        {"tunable", "t_fmiVariability::tunable"},
        {"discrete", "t_fmiVariability::discrete"},
        {"continuous", "t_fmiVariability::continuous"},
        {"", "t_fmiInitial::none"},
        {"exact", "t_fmiInitial::exact"},
        {"approx", "t_fmiInitial::approx"},
        {"calculated", "t_fmiInitial::calculated"},
    };
    std::string text;
    for (const Variable& v : fmiVariables(m, entries))
        text += "    {" + cppStringLiteral(v.name) + ", " + kinds.at(v.element) + ", " + kinds.at(v.causality) + ", " +
                kinds.at(v.variability) + ", " + kinds.at(v.initial) + "},\n";
    return text;
}

std::string modelDescriptionText(const GEN_manifest& m, const std::string& modelIdentifier,
                                 const std::map<std::string, GEN_deckEntry>& entries)
{
    // All checks run here, before any text is built, so an invalid entry throws without leaving a
    // partial description.
    const std::vector<Variable> variables = fmiVariables(m, entries);
    const GEN_partition& p = m.partition;
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    text += "<fmiModelDescription" + attribute("fmiVersion", "2.0") +
            attribute("modelName", p.library + "." + p.component) + attribute("guid", m.fmi.guid) +
            (p.description.empty() ? std::string() : attribute("description", p.description)) +
            attribute("version", p.version) +
            attribute("generationTool", "tesk_gen") + attribute("variableNamingConvention", "flat") +
            attribute("numberOfEventIndicators", std::to_string(m.fmi.eventIndicators)) + ">\n";
    text += "  <ModelExchange" + capabilities(modelIdentifier) + "/>\n";
    // The extra attribute exists only for co-simulation in FMI 2.0, which is why it is not in
    // capabilities.
    text += "  <CoSimulation" + capabilities(modelIdentifier) +
            attribute("canHandleVariableCommunicationStepSize", "true") + "/>\n";
    text += "  <ModelVariables>\n";
    for (const Variable& v : variables) {
        text += "    <ScalarVariable" + attribute("name", v.name) + attribute("valueReference", std::to_string(v.reference)) +
                attribute("causality", v.causality) + attribute("variability", v.variability);
        if (!v.initial.empty()) text += attribute("initial", v.initial);
        text += ">\n      <" + v.element;
        if (v.hasStart) text += attribute("start", v.start);
        if (v.derivativeOf > 0) text += attribute("derivative", std::to_string(v.derivativeOf));
        text += "/>\n    </ScalarVariable>\n";
    }
    text += "  </ModelVariables>\n";

    std::vector<int> outputs, derivatives, initialUnknowns;
    // Derivatives must follow the order of the states, not of the references. Pairs (2, 4) and (1,
    // 7) sort to (1, 7), (2, 4), so the list becomes 7, 4.
    std::vector<std::pair<int, int>> byState;  // (dyn position, index)
    for (const Variable& v : variables) {
        if (v.causality == "output") outputs.push_back(v.reference);
        if (v.derivativeOf > 0) byState.emplace_back(v.var->store.index, v.reference);
        const bool guessed = v.initial == "calculated" || v.initial == "approx";
        const bool state = v.var->category == "DYNAMIC";
        // A local algebraic variable is calculated too but is not listed. A state appears only
        // when the manifest overrides its default exact, and the single condition lists a variable
        // once even if it meets several reasons.
        if (guessed && (v.causality == "output" || v.derivativeOf > 0 || state))
            initialUnknowns.push_back(v.reference);
    }
    std::sort(byState.begin(), byState.end());
    for (const auto& state : byState) derivatives.push_back(state.second);
    // The FMI 2.0 schema fixes this order of the three lists.
    text += "  <ModelStructure>\n" + unknowns("Outputs", outputs, "    ") + unknowns("Derivatives", derivatives, "    ") +
            unknowns("InitialUnknowns", initialUnknowns, "    ") + "  </ModelStructure>\n";
    text += "</fmiModelDescription>\n";
    return text;
}
