#include "GEN_modelDescription.h"

#include <algorithm>
#include <vector>

#include "GEN_text.h"
#include "xml/TKI_xmlWriter.h"

namespace {

struct Variable {
    std::string name;
    int reference = 0;
    std::string element;  // Real, Integer, Boolean, String
    std::string causality, variability, initial;
    std::string start;    // written when not empty
    const GEN_var* var = nullptr;
    int derivativeOf = 0;  // the state's index, for a derivative
};

std::string attribute(const char* name, const std::string& value)
{
    return std::string(" ") + name + "=\"" + xmlAttributeValueText(value) + "\"";
}

std::string elementOf(const GEN_manifest& m, const std::string& entryName, const GEN_var& var)
{
    if (var.type == "REAL") return "Real";
    if (var.type == "INTEGER" || m.findType(var.type) != nullptr) return "Integer";
    if (var.type == "BOOLEAN") return "Boolean";
    if (var.type == "STRING" || var.type == "FILEPATH") return "String";
    throw GEN_error(m.path + ":" + std::to_string(var.line) + ": " + entryName + " of type " + var.type +
                    " has no FMI type");
}

// The start value as the FMI type writes it.
std::string startText(const GEN_manifest& m, const GEN_var& var, const std::string& element, const std::string& value)
{
    if (element == "Boolean") return value == "TRUE" ? "true" : "false";
    if (element == "Integer") {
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
        if (e.idFmi <= 0 || e.var == nullptr) continue;
        const GEN_var& var = *e.var;
        Variable v;
        v.name = entry.first;
        v.reference = e.idFmi;
        v.var = &var;
        v.element = elementOf(m, entry.first, var);
        const bool real = v.element == "Real";
        v.variability = real && var.category != "DISCRETE" ? "continuous" : "discrete";
        const std::string value = e.value.empty() ? var.initial : e.value;
        const bool output = var.deckOut == GEN_visibility::PUBLIC;
        if (var.category == "DYNAMIC") {
            v.causality = output ? "output" : "local";
            v.initial = "exact";
            v.start = startText(m, var, v.element, value);
        } else if (var.category == "DERIVATIVE") {
            v.causality = output ? "output" : "local";
            v.initial = "calculated";
        } else if (var.deckIn == GEN_visibility::PUBLIC) {
            v.causality = "input";
            v.start = startText(m, var, v.element, value);
        } else {
            v.causality = output ? "output" : "local";
            v.initial = "calculated";
        }
        variables.push_back(v);
    }
    std::sort(variables.begin(), variables.end(),
              [](const Variable& a, const Variable& b) { return a.reference < b.reference; });
    // The checks of the manifest make the references 1, 2, ... in this order.
    for (std::size_t k = 0; k < variables.size(); ++k)
        if (variables[k].reference != static_cast<int>(k) + 1)
            throw GEN_error(m.path + ": the FMI value references are not 1 to " + std::to_string(variables.size()));
    for (Variable& derivative : variables) {
        if (derivative.var->category != "DERIVATIVE") continue;
        for (const Variable& state : variables)
            if (state.var->category == "DYNAMIC" && state.var->store.index == derivative.var->store.index)
                derivative.derivativeOf = state.reference;
    }
    return variables;
}

std::string unknowns(const char* element, const std::vector<int>& indices, const std::string& indent)
{
    // An element of ModelStructure holds at least one Unknown, or is left out.
    if (indices.empty()) return std::string();
    std::string text = indent + "<" + element + ">\n";
    for (const int index : indices) text += indent + "  <Unknown" + attribute("index", std::to_string(index)) + "/>\n";
    return text + indent + "</" + element + ">\n";
}

std::string capabilities(const std::string& identifier)
{
    return attribute("modelIdentifier", identifier) + attribute("canGetAndSetFMUstate", "true") +
           attribute("canSerializeFMUstate", "true") + attribute("providesDirectionalDerivative", "false") +
           attribute("canBeInstantiatedOnlyOncePerProcess", "true");
}

}  // namespace

std::string modelDescriptionText(const GEN_manifest& m, const std::string& modelIdentifier,
                                 const std::map<std::string, GEN_deckEntry>& entries)
{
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
    text += "  <CoSimulation" + capabilities(modelIdentifier) +
            attribute("canHandleVariableCommunicationStepSize", "true") + "/>\n";
    text += "  <ModelVariables>\n";
    for (const Variable& v : variables) {
        text += "    <ScalarVariable" + attribute("name", v.name) + attribute("valueReference", std::to_string(v.reference)) +
                attribute("causality", v.causality) + attribute("variability", v.variability);
        if (!v.initial.empty()) text += attribute("initial", v.initial);
        text += ">\n      <" + v.element;
        if (!v.start.empty() || (v.element == "String" && v.initial != "calculated")) text += attribute("start", v.start);
        if (v.derivativeOf > 0) text += attribute("derivative", std::to_string(v.derivativeOf));
        text += "/>\n    </ScalarVariable>\n";
    }
    text += "  </ModelVariables>\n";

    std::vector<int> outputs, derivatives, initialUnknowns;
    std::vector<std::pair<int, int>> byState;  // (dyn position, index)
    for (const Variable& v : variables) {
        if (v.causality == "output") outputs.push_back(v.reference);
        if (v.derivativeOf > 0) byState.emplace_back(v.var->store.index, v.reference);
        if (v.initial == "calculated" && (v.causality == "output" || v.derivativeOf > 0))
            initialUnknowns.push_back(v.reference);
    }
    std::sort(byState.begin(), byState.end());
    for (const auto& state : byState) derivatives.push_back(state.second);
    text += "  <ModelStructure>\n" + unknowns("Outputs", outputs, "    ") + unknowns("Derivatives", derivatives, "    ") +
            unknowns("InitialUnknowns", initialUnknowns, "    ") + "  </ModelStructure>\n";
    text += "</fmiModelDescription>\n";
    return text;
}
