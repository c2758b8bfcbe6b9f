// The symbols-table reader of the dynamic model: the partition's table when the model has one
// (types, variables, aliases, shadow names, calculation order, boxes, boundaries and the names
// of derivatives), then the built-in enumeration types and experiment variables.
#include <cstring>

#include "MVC/MVC_builtinSymbols.h"
#include "MVC/MVC_modelDyn.h"
#include "MVC/MVC_symbol_info.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_value.h"
#include "core/TKI_varNames.h"
#include "kernel/INTEG_simula.h"

namespace {

// "RUV:99:215:01:98 ASSERT FATAL failed: %s\n"
const int kFatalAssertion = 215;
// Both record counts must hold this value for the model to count as having no table. A single one
// does not skip the table steps; walkLimit then caps it at the list's size.
const std::int32_t kNoTable = 2147483647;

// What leaves the reader whatever went wrong inside it.
const char* const kStopExperiment = "(stop experiment)";

const char* const kPublic = "PUBLIC";
const char* const kHidden = "NO";
const char kQuote = '\'';

// Table texts may be null, and a std::string must not be built from a null pointer.
const char* textOrEmpty(const char* text) { return text != nullptr ? text : ""; }

bool endsWith(const std::string& text, const char* tail)
{
    const std::size_t n = std::strlen(tail);
    // The length is tested first because size() - n would wrap around for a text shorter than the
    // tail.
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// A name generated code gives to a second description of a variable: it ends in '_' or '.',
// or in "_'" or ".'".
bool isShadowName(const std::string& name)
{
    return endsWith(name, "_") || endsWith(name, ".") || endsWith(name, "_'") ||
           endsWith(name, ".'");
}

// The names of a box's member list: split at commas outside brackets, every blank dropped; two
// commas in a row give an empty name.
std::vector<std::string> splitTopLevelList(const std::string& list)
{
    // Starting with one name means an empty list gives one empty name, not none. The text "a[1,
    // 2], b" gives "a[1,2]" and "b": the first comma is met at depth 1 and kept, the second at
    // depth 0 and splits. A ']' without its '[' leaves the depth at 0.
    std::vector<std::string> names(1);
    int depth = 0;
    for (char c : list) {
        if (c == ' ') continue;
        if (c == '[') ++depth;
        else if (c == ']' && depth > 0) --depth;
        if (c == ',' && depth == 0) names.emplace_back();
        else names.back().push_back(c);
    }
    return names;
}

// The number of records of a list that its count lets a walk visit.
std::size_t walkLimit(std::size_t size, std::int32_t count)
{
    // With 3 records, a count of 2 visits 2, a count of 5 visits 3, and a zero or negative count
    // visits none. The sign is tested before the cast, which would turn a negative count into a
    // huge one.
    return count > 0 && static_cast<std::size_t>(count) < size ? static_cast<std::size_t>(count)
           : count > 0                                          ? size
                                                                : 0;
}

// The keys of a map at this moment (the walks below add keys while they go).
std::vector<std::string> keysOf(const MVC_symbolMap& map)
{
    std::vector<std::string> keys;
    keys.reserve(map.size());
    for (const auto& item : map) keys.push_back(item.first);
    return keys;
}

}  // namespace

// Runs the steps in a fixed order: entries first, then the shadow descriptions and late aliases
// that need them, then boxes and boundaries, and the derivative names last, because they depend on
// the aliases and categories set before. The built-in types and variables follow whether or not
// there is a table.
void MVC_modelDyn::readSymbolsTable()
{
    // The fatal report raises on a started model; a model that is not started must not be
    // built from a refused table either.
    const auto refuse = [this](const std::string& reason) {
        const std::string text = "Error reading the symbols table. Reason: " + reason;
        owner->runErrReport(kFatalAssertion, text.c_str());
        throw kStopExperiment;
    };
    try {
        logLine("Begin reading symbols table...");
        std::string reason;
        // The partition's table is read only while no variable records are present; records
        // already there are used as they are.
        if (varEntries.empty() && !readPartitionSymbolTable(reason)) refuse(reason);
        if (typeEntryCount == kNoTable && varEntryCount == kNoTable) {
            logLine("End of reading symbols table.");
        } else {
            std::map<std::string, std::string> pendingAliases;
            bool pendingResolved = false;
            registerTableEntries(typeEntries, typeEntryCount, false, pendingAliases,
                                 pendingResolved);
            registerTableEntries(varEntries, varEntryCount, true, pendingAliases,
                                 pendingResolved);
            applyShadowSymbols();
            // Catches the aliases whose target was still unknown when their record was met, now
            // that both lists are registered.
            resolvePendingAliases(pendingAliases);
            assignBoxesAndCalculationOrder();
            assignBoundaries();
            if (!linkDerivativeNames(reason)) refuse(reason);
            logLine(("Variables: " + std::to_string(symbolMap.size())).c_str());
            logLine(("Equations: " + std::to_string(equationCount)).c_str());
            logLine("End of reading symbols table.");
        }
        registerBuiltinEnumTypes();
        registerBuiltinVariables();
    } catch (...) {
        throw kStopExperiment;
    }
}

// Turns each record into an alias, a shadow entry or an ordinary symbol, stopping at the count or
// at a record of type "$". The pending aliases and their flag belong to the caller and span both
// calls, so the early resolution happens once over types and variables together.
void MVC_modelDyn::registerTableEntries(const std::vector<t_symbolEntry>& entries,
                                        std::int32_t count, bool variables,
                                        std::map<std::string, std::string>& pending,
                                        bool& pendingResolved)
{
    const std::size_t limit = walkLimit(entries.size(), count);
    for (std::size_t i = 0; i < limit; ++i) {
        const t_symbolEntry& record = entries[i];
        const std::string type = textOrEmpty(record.typeText);
        if (type == "$") break;
        // Aliases among the types resolve once the first variable is met.
        if (!pendingResolved && record.category != DATA_TYPE) {
            resolvePendingAliases(pending);
            pendingResolved = true;
        }
        const std::string name = textOrEmpty(record.name);
        if (!name.empty() && name[0] == '_') continue;
        if (variables && type.find("FUNC_PTR") != std::string::npos) continue;

        if (type == "EQUIV") {
            const std::string alias = componentName(name);
            // In an EQUIV record the storage array field carries the name of the alias's target,
            // so the record must be handled before getVarAddr would take that field for storage.
            const std::string target = textOrEmpty(record.storageArray);
            if (MVC_symbol_info* entry = findSymbol(target)) {
                symbolMap.emplace(alias, entry);
                canonicalNames.emplace(alias, alias);
            } else {
                pending.emplace(alias, componentName(target));
            }
            continue;
        }
        void* address = owner->getVarAddr(textOrEmpty(record.storageArray), record.storageIndex);
        if (isShadowName(name)) {
            std::string baseText;
            std::string indexText;
            const int typeCode = parseTypeText(type, baseText, indexText);
            auto* entry = new MVC_symbol_info(name, owner, typeCode, address, record.storageIndex,
                                              nullptr, record);
            // The first shadow entry of a name is kept; a repeated one never entered the map and
            // is deleted here.
            if (!shadowSymbols.emplace(name, entry).second) delete entry;
            continue;
        }
        addSymbolEntry(record, address);
    }
}

// Registers each alias on its target's own entry, so both names share one description. A target
// that is an array gives one alias per element: alias "b" of array "a" turns "a[2]" into "b[2]".
// An alias whose target is neither a symbol nor an array is dropped without a report.
void MVC_modelDyn::resolvePendingAliases(std::map<std::string, std::string>& pending)
{
    for (const auto& item : pending) {
        const std::string& alias = item.first;
        if (MVC_symbol_info* entry = findSymbol(item.second)) {
            registerEntry(alias, entry);
            continue;
        }
        const auto array = arrayMap.find(item.second);
        if (array == arrayMap.end()) continue;
        for (MVC_symbol_info* element = array->second.firstElement(); element != nullptr;
             element = element->nextInChain()) {
            const std::string& elementName = element->name();
            // The search runs from the end, so only the last bracket group of the element's name
            // is carried over to the alias.
            const std::size_t bracket = elementName.rfind('[');
            if (bracket == std::string::npos) continue;
            const std::string name = alias + elementName.substr(bracket);
            registerEntry(name, element);
            const std::string canonical = canonicalVarName(name, true);
            if (canonical != name) canonicalNames.emplace(canonical, name);
        }
    }
    // Emptied so that the later call sees only aliases added since this one.
    pending.clear();
}

void MVC_modelDyn::applyShadowSymbols()
{
    for (const auto& item : shadowSymbols) {
        MVC_symbol_info* shadow = item.second;
        // An EXPLICIT shadow keeps its suffixed name and leaves the ordinary entry untouched.
        if (shadow->category() == EXPLICIT) continue;
        std::string name = item.first;
        // One closing '_' or '.' is dropped, so "x_" becomes "x"; a name ending in a quote, such
        // as "x_'", stays whole.
        if (!name.empty() && (name.back() == '_' || name.back() == '.')) name.pop_back();
        // The rename must precede the assignment below, which copies the name too: otherwise the
        // ordinary entry would end up called "x_".
        shadow->setName(name);
        MVC_symbol_info* ordinary = findSymbol(name);
        // Copying into the existing entry keeps pointers to it valid, so names already registered
        // on it see the new description as well.
        if (ordinary != nullptr && ordinary != shadow) *ordinary = *shadow;
    }
}

void MVC_modelDyn::assignBoxesAndCalculationOrder()
{
    // A name that stands for an array enters its elements one by one, all under the array's order
    // number.
    for (const auto& item : debugVariables) {
        const auto array = arrayMap.find(item.first);
        if (array != arrayMap.end()) {
            for (MVC_symbol_info* element = array->second.firstElement(); element != nullptr;
                 element = element->nextInChain())
                explicitInCalculationOrder.emplace(item.second, element);
        } else if (MVC_symbol_info* entry = symbolNamed(item.first)) {
            explicitInCalculationOrder.emplace(item.second, entry);
        }
    }

    for (const auto& item : symbolMap) {
        // An entry can stand in the map under several names; once one of them has given it a box
        // number, the others no longer change it.
        if (item.second->boxNumber() != -1) continue;
        const auto box = debugBoxes.find(item.first);
        if (box != debugBoxes.end()) item.second->setBoxNumber(box->second);
    }

    const std::size_t limit = walkLimit(boxEntries.size(), boxCount);
    for (std::size_t i = 0; i < limit; ++i) {
        const t_boxEntry& box = boxEntries[i];
        if (box.memberList == nullptr || std::strcmp(box.memberList, "$") == 0) break;
        // The entry holds the label as a bare pointer, so the text is interned to outlive this
        // pass. Box 7 labelled "Inlet" gives "[7] Inlet".
        const char* label =
            internText("[" + std::to_string(box.number) + "] " + textOrEmpty(box.label));
        for (std::string member : splitTopLevelList(box.memberList)) {
            if (isShadowName(member)) continue;
            // A derivative in the member list stands for the name one quote shorter: "x'" puts "x"
            // in the box.
            if (!member.empty() && member.back() == kQuote) member.pop_back();
            if (member.empty()) continue;
            MVC_symbol_info* entry = findSymbol(member);
            if (entry == nullptr) {
                const auto array = arrayMap.find(member);
                // For an array named as a whole, the box attributes go to its first element.
                if (array != arrayMap.end()) entry = array->second.firstElement();
            }
            if (entry == nullptr) continue;
            // These calls overwrite what is there, so the box list wins over the number from
            // debugBoxes, and a later box wins over an earlier one.
            entry->setBoxLabel(label);
            entry->setBoxZNumber(box.zNumber);
            entry->setBoxNumber(box.boxNumber);
            entry->setBoxKindI(box.kindLetter == 'I');
        }
    }
}

void MVC_modelDyn::assignBoundaries()
{
    const std::size_t limit = walkLimit(boundaryEntries.size(), boundaryCount);
    for (std::size_t i = 0; i < limit; ++i) {
        const t_boundaryEntry& boundary = boundaryEntries[i];
        const std::string name = textOrEmpty(boundary.name);
        if (name == "$") break;
        MVC_symbol_info* entry = findSymbol(name);
        if (entry == nullptr) continue;
        entry->setBoundaryINumber(boundary.boundaryINumber);
        entry->setBoundLawNumber(boundary.boundLawNumber);
        // The category changes before linkDerivativeNames runs, which therefore no longer treats
        // this entry as a derivative.
        entry->setCategory(BOUNDARY);
    }
}

// Works in two passes: the first gives derivatives the own name of their state, the second extends
// each further name of a state to its derivatives. Returns false, with the reason filled in, only
// when a state turns up under the name of its own derivative; the caller then refuses the table.
bool MVC_modelDyn::linkDerivativeNames(std::string& reason)
{
    // A derivative whose state is registered under another name than its own takes the state's
    // own name with its quotes.
    for (const std::string& key : keysOf(symbolMap)) {
        MVC_symbol_info* derivative = symbolNamed(key);
        if (derivative == nullptr || derivative->category() != DERIVATIVE || key.empty()) continue;
        // Dropping the last character leads from "x'" to "x" and from "x''" to "x'". The entry
        // found there becomes DYNAMIC, even if assignBoundaries has just made it BOUNDARY.
        MVC_symbol_info* state = findSymbol(key.substr(0, key.size() - 1));
        if (state == nullptr) continue;
        if (state->category() != DYNAMIC) state->setCategory(DYNAMIC);
        const std::size_t firstQuote = key.find(kQuote);
        const std::string base = key.substr(0, firstQuote);
        MVC_symbol_info* named = MVC_model::findSymbol(base);
        if (named == nullptr || named->name() == base) continue;
        const std::size_t quotes = firstQuote == std::string::npos ? 0 : key.size() - firstQuote;
        // With key "a''" and "a" registered on an entry named "b", there are 2 quotes and the
        // result is "b''". The derivative is renamed to that and stays reachable under "a''" too.
        const std::string ownForm = named->name() + std::string(quotes, kQuote);
        if (MVC_model::findSymbol(ownForm) != nullptr) continue;
        derivative->setName(ownForm);
        symbolMap.emplace(ownForm, derivative);
    }
    // A state known under a further name makes that name's derivatives known too.
    for (const std::string& key : keysOf(symbolMap)) {
        MVC_symbol_info* state = symbolNamed(key);
        if (state == nullptr || state->category() != DYNAMIC || state->name() == key) continue;
        const std::string own = state->name();
        // For state "a" also known as "b", "a'" gives "b'", then "a''" gives "b''", and the first
        // order missing ends the loop. A further name already in use keeps its entry.
        for (std::size_t k = 1;; ++k) {
            const std::string ownDerivative = own + std::string(k, kQuote);
            MVC_symbol_info* derivative = MVC_model::findSymbol(ownDerivative);
            if (derivative == nullptr) break;
            // The state under a derivative's name: every name added below would be found by the
            // next look-up, without end.
            if (derivative == state) {
                reason = std::string(kTableNotValid) + "Variable \"" + own + "\" is also named \"" +
                         ownDerivative + "\", a name of its own derivative.\n";
                return false;
            }
            const std::string further = key + std::string(k, kQuote);
            if (MVC_model::findSymbol(further) == nullptr) symbolMap.emplace(further, derivative);
        }
    }
    return true;
}

void MVC_modelDyn::registerBuiltinEnumTypes()
{
    for (const t_builtinEnumType& type : builtinEnumTypes()) {
        const std::string name = std::string(builtinLibraryPrefix) + type.name;
        // The definition itself serves as the value address, as an enumeration type entry
        // requires, and the two zero limits mean no range is checked.
        auto* entry = new MVC_symbol_info(name, owner, "-", ENUM_DECL, DATA_TYPE, type.definition,
                                          name, 0, 0.0, 0.0, true, nullptr, -1);
        // A type of this name already registered by the table stays in place, and the new entry is
        // deleted.
        if (!symbolMap.emplace(name, entry).second) delete entry;
    }
}

void MVC_modelDyn::registerBuiltinVariables()
{
    for (const t_builtinVariable& variable : builtinVariables(*owner)) {
        addSymbol(variable.name, variable.typeText.c_str(), "", variable.address, INTERNAL_VAR);
        // A variable that is not editable is hidden from deck input, while deck output is public
        // in both cases.
        addSymbolProp(variable.name, "", "", variable.editable, false, false,
                      variable.editable ? kPublic : kHidden, kPublic);
    }
}
