/*
 * Fills a supplier configuration template with a variable list built from the manifest, and reads
 * the supplier input whose values go into that list. readSupplierInput checks names and values and
 * returns them keyed by deck name; supplierConfigText hands such a map to deckEntries, which
 * merges it with the manifest's defaults. The filled text is then parsed again so that the names
 * in its mapping can be compared with the same entries. Bad input ends in a GEN_error that starts
 * with the path and, where one applies, the line.
 */
#include "GEN_supplierConfig.h"

#include <sstream>

#include "GEN_text.h"
#include "core/TKI_varNames.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"
#include "xml/TKI_xmlWriter.h"

namespace {

bool deckVisible(GEN_visibility in, GEN_visibility out)
{
    return in != GEN_visibility::NO || out != GEN_visibility::NO;
}

// The name under which the deck shows a variable: a derivative X' is "X'." (with the closing dot
// that keeps it apart from the state X).
std::string deckName(const GEN_var& var)
{
    return var.category == "DERIVATIVE" ? var.name + "." : var.name;
}

// Builds the entry of a variable. deckEntries also calls it with the target of an alias and then
// overwrites the fields in which the alias differs.
GEN_deckEntry fromVariable(const GEN_manifest& m, const GEN_var& var, const std::map<std::string, std::string>& input)
{
    GEN_deckEntry c;
    const GEN_type* type = m.findType(var.type);
    // A type declared in the manifest is shown as ENUM, whatever its own name; a type findType
    // does not know keeps its name.
    c.type = type ? "ENUM" : var.type;
    c.category = var.category;
    c.units = var.units;
    // Candidates written in the manifest win over those derived from the type. A declared type
    // with the literals ON and OFF gives "ON*OFF".
    if (var.hasCandidates) {
        c.candidates = var.candidates;
    } else if (var.type == "BOOLEAN") {
        c.candidates = "FALSE*TRUE";
    } else if (type) {
        for (const auto& literal : type->literals) c.candidates += (c.candidates.empty() ? "" : "*") + literal.first;
    }
    // The input is keyed by the name shown on the deck, so a derivative X' is looked up as "X'.".
    const auto given = input.find(deckName(var));
    bool followsLaw = false;
    for (const GEN_boundary& b : m.boundaries)
        if (b.name == var.name && b.law > 0) followsLaw = true;
    // The test is on the key and not on its text, so a value given as empty still wins over the
    // bound law and the default.
    c.value = given != input.end() ? given->second : followsLaw ? std::string() : var.initial;
    c.deckIn = var.deckIn;
    c.deckOut = var.deckOut;
    c.idFmi = var.valueReference;
    c.var = &var;
    return c;
}

std::string attribute(const char* name, const std::string& value)
{
    return std::string(" ") + name + "=\"" + xmlAttributeValueText(value) + "\"";
}

// The lines come out in the order of the map's keys, which are the ids, each with the indent of
// the placeholder they replace.
std::string varLines(const std::map<std::string, GEN_deckEntry>& vars, const std::string& indent)
{
    std::string text;
    for (const auto& entry : vars) {
        const GEN_deckEntry& c = entry.second;
        text += indent + "<var" + attribute("id", entry.first) + attribute("type", c.type) +
                attribute("category", c.category) + attribute("inputUnits", c.units) +
                attribute("inputCandidates", c.candidates) + attribute("inputValue", c.value) +
                attribute("deckin", visibilityWord(c.deckIn)) + attribute("deckout", visibilityWord(c.deckOut)) +
                attribute("control", "FALSE") + attribute("controlValues", "") + attribute("pos", "") +
                attribute("idFmi", std::to_string(c.idFmi)) + "/>\n";
    }
    return text;
}

// The deck-input entry a supplier input may name, or a reason why it may not.
std::string refusalForInput(const GEN_manifest& m, const std::string& name)
{
    // An empty result accepts the name. Variables are searched first, then aliases, then deck-only
    // entries, and the first match decides.
    for (const GEN_var& var : m.vars) {
        if (deckName(var) != name) continue;
        if (var.deckIn == GEN_visibility::NO) return "is not a deck input";
        // Being visible as a deck input is not enough: these two categories are refused even then.
        if (var.category == "EXPLICIT" || var.category == "CTE") return "is " + var.category + ", never set from outside";
        return std::string();
    }
    for (const GEN_alias& alias : m.aliases)
        if (alias.name == name) return alias.deckIn == GEN_visibility::NO ? "is not a deck input" : std::string();
    for (const GEN_deckOnly& d : m.deckOnly)
        if (d.name == name) return d.deckIn == GEN_visibility::NO ? "is not a deck input" : std::string();
    return "is not a variable of the manifest";
}

// Gives the type a supplied value is checked against; an alias has the type of its target. An
// empty result makes readSupplierInput skip the check.
std::string typeOfDeckName(const GEN_manifest& m, const std::string& name)
{
    for (const GEN_var& var : m.vars)
        if (deckName(var) == name) return var.type;
    for (const GEN_alias& alias : m.aliases)
        if (alias.name == name) return m.findVar(alias.target)->type;
    return std::string();  // deck-only entries are checked by the runtime's own conversions
}

// The caller owns the document because it may walk the nodes after this check. A load that
// succeeds but leaves no root counts as a failure too.
void checkXmlTextIn(const std::string& what, const std::string& text, TKI_xmlWrapper& document)
{
    std::string errors;
    if (!document.loadString(text, "", "", errors) || document.getRoot() == nullptr)
        throw GEN_error(what + " does not parse: " + errors);
}

// Every variable the AS4191 mapping names is a variable of the configuration.
void checkMappedNames(const std::string& templatePath, const std::string& text,
                      const std::map<std::string, GEN_deckEntry>& vars)
{
    TKI_xmlWrapper document;
    checkXmlTextIn(templatePath + ": the filled supplier configuration", text, document);
    TKI_xmlNode* root = document.getRoot();
    // The end of the siblings is a node whose isNull() is true, so the loops test that and not the
    // pointer.
    for (TKI_xmlNode* section = root->firstChild(); !section->isNull(); section = section->nextSiblingElement()) {
        if (section->nodeName() != "specific_saeas4191") continue;
        for (TKI_xmlNode* mapping = section->firstChild(); !mapping->isNull(); mapping = mapping->nextSiblingElement())
            for (TKI_xmlNode* vmap = mapping->firstChild(); !vmap->isNull(); vmap = vmap->nextSiblingElement()) {
                const std::string name = vmap->attribute("var");
                // The name is looked up as written, without canonicalVarName, so the mapping must
                // already use the form of the ids.
                if (vmap->nodeName() == "vmap" && !vars.count(name))
                    throw GEN_error(templatePath + ":" + std::to_string(vmap->lineNumber()) + ": the mapping names " +
                                    name + ", which is not a variable of the configuration");
            }
    }
}

}  // namespace

std::map<std::string, GEN_deckEntry> deckEntries(const GEN_manifest& m, const std::map<std::string, std::string>& input)
{
    std::map<std::string, GEN_deckEntry> vars;
    std::map<std::string, std::string> shownAs;  // id -> the name it came from
    // Different names can fold into one id. emplace then leaves the first entry in place, and
    // shownAs still holds the name it came from for the message.
    auto add = [&](const std::string& name, const GEN_deckEntry& c) {
        const std::string id = canonicalVarName(name, false);
        if (!vars.emplace(id, c).second)
            throw GEN_error(m.path + ": deck names " + shownAs[id] + " and " + name + " have the same form " + id);
        shownAs[id] = name;
    };
    for (const GEN_var& var : m.vars)
        if (deckVisible(var.deckIn, var.deckOut)) add(deckName(var), fromVariable(m, var, input));
    for (const GEN_alias& alias : m.aliases) {
        if (!deckVisible(alias.deckIn, alias.deckOut)) continue;
        // The alias starts with the target's entry, including a value supplied for the target. Its
        // own visibility replaces the target's, and a value supplied under the alias's name takes
        // precedence.
        GEN_deckEntry c = fromVariable(m, *m.findVar(alias.target), input);
        c.deckIn = alias.deckIn;
        c.deckOut = alias.deckOut;
        c.idFmi = 0;
        c.var = nullptr;
        const auto given = input.find(alias.name);
        if (given != input.end()) c.value = given->second;
        add(alias.name, c);
    }
    for (const GEN_deckOnly& d : m.deckOnly) {
        // Units stay empty, idFmi stays 0 and var stays null, since no manifest variable stands
        // behind a deck-only entry.
        GEN_deckEntry c;
        c.type = d.type;
        c.category = "EXPERIMENT_VAR";
        c.candidates = d.candidates;
        const auto given = input.find(d.name);
        c.value = given != input.end() ? given->second : d.value;
        c.deckIn = d.deckIn;
        c.deckOut = d.deckOut;
        add(d.name, c);
    }
    return vars;
}

// The document is dropped on return; what counts is whether the parse throws.
void checkXmlText(const std::string& what, const std::string& text)
{
    TKI_xmlWrapper document;
    checkXmlTextIn(what, text, document);
}

std::map<std::string, std::string> readSupplierInput(const GEN_manifest& m, const std::string& path,
                                                     const std::string& text)
{
    TKI_xmlWrapper document;
    checkXmlTextIn(path, text, document);
    std::string errors;
    TKI_xmlNode* root = document.getRoot();
    if (root->nodeName() != "DeckSupplierInput" || root->attribute("version") != "1.0")
        throw GEN_error(path + ": a supplier input is a DeckSupplierInput of version 1.0");
    std::map<std::string, std::string> values;
    for (TKI_xmlNode* vars = root->firstChild("vars"); !vars->isNull(); vars = vars->nextSiblingElement()) {
        // firstChild looks for the element by name, but nextSiblingElement steps to a sibling of
        // whatever name, so the others are passed over here. The inner loop does the same for
        // "var".
        if (vars->nodeName() != "vars") continue;
        for (TKI_xmlNode* var = vars->firstChild("var"); !var->isNull(); var = var->nextSiblingElement()) {
            if (var->nodeName() != "var") continue;
            const std::string where = path + ":" + std::to_string(var->lineNumber()) + ": ";
            std::string name, deckin, value;
            if (!var->attributeCheck("id", name, errors, true) || !var->attributeCheck("deckin", deckin, errors, true) ||
                !var->attributeCheck("value", value, errors, true))
                throw GEN_error(where + errors);
            const std::string refusal = refusalForInput(m, name);
            if (!refusal.empty()) throw GEN_error(where + "the supplier input names " + name + ", which " + refusal);
            const std::string type = typeOfDeckName(m, name);
            // An empty value skips the type check but is still stored, and so counts as given in
            // deckEntries.
            if (!value.empty() && !type.empty()) {
                const std::string reason = checkValueText(m, type, value);
                if (!reason.empty()) throw GEN_error(where + name + ": the value " + reason);
            }
            // The key is the spelling shown on the deck, which is the one deckEntries looks up. A
            // repeated name is an error and does not replace the first value.
            if (!values.emplace(name, value).second) throw GEN_error(where + name + " is given twice");
        }
    }
    return values;
}

std::string supplierConfigText(const GEN_manifest& m, const std::string& templatePath, const std::string& templateText,
                               const std::string& deckType, const std::map<std::string, std::string>& supplierInput)
{
    const std::map<std::string, std::string> replacements = {
        {"@DECK_TYPE@", deckType},
        {"@DECK_VERSION@", m.partition.version},
        {"@DECK_DESCRIPTION@", m.partition.description}};
    std::istringstream lines(templateText);
    std::string line, text;
    int number = 0, varsPlaceholders = 0;
    while (std::getline(lines, line)) {
        ++number;
        const std::string where = templatePath + ":" + std::to_string(number) + ": ";
        const std::size_t vars = line.find("@DECK_VARS@");
        if (vars != std::string::npos) {
            // Only blanks and tabs may stand before the placeholder and nothing after it, not even
            // a blank. The placeholder has 11 characters, so with four leading blanks vars is 4
            // and the line must be 15 long.
            if (line.find_first_not_of(" \t") != vars || line.size() != vars + 11)
                throw GEN_error(where + "@DECK_VARS@ stands alone on its line");
            text += varLines(deckEntries(m, supplierInput), line.substr(0, vars));
            ++varsPlaceholders;
            continue;
        }
        // The search resumes behind the inserted value, so a description that itself contains
        // "@DECK_" is not expanded again.
        for (std::size_t at = line.find("@DECK_"); at != std::string::npos; at = line.find("@DECK_", at)) {
            const std::size_t end = line.find('@', at + 1);
            // The key includes both @ signs. In a="@DECK_TYPE@" at is 3 and end is 13, so 11
            // characters are looked up. A placeholder without its closing @ ends in the same error
            // as an unknown one.
            const auto found = end == std::string::npos ? replacements.end() : replacements.find(line.substr(at, end - at + 1));
            if (found == replacements.end()) throw GEN_error(where + "unknown placeholder in " + line.substr(at));
            const std::string value = xmlAttributeValueText(found->second);
            line.replace(at, end - at + 1, value);
            at += value.size();
        }
        text += line + "\n";
    }
    // Counting and testing after the loop catches both a template without the placeholder and one
    // that repeats it.
    if (varsPlaceholders != 1) throw GEN_error(templatePath + ": the template holds @DECK_VARS@ once, inside its data element");
    checkMappedNames(templatePath, text, deckEntries(m, supplierInput));
    return text;
}
