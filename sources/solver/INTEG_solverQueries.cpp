// The solver's answers about the model's variables by name: selections by category code and by
// wildcard pattern with "#" category references, stations, aliases and property flags, the
// name behind a value address, setting from text, and the process-wide deck-variable map.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "MVC/MVC_builtinSymbols.h"
#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_symbol_prop.h"
#include "core/INTEG_variable.h"
#include "core/TKI_varNames.h"
#include "core/TKI_wildcard.h"
#include "deck/INTEG_deck.h"
#include "deckfiles/TKI_deckVar.h"
#include "deckfiles/TKI_globalDeckVarMap.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// "RUV:99:244:01:98 %s"
const int kFatalError = 244;

// The property flags by their property number.
const int kEditFlag = 16;
const int kStoreFlag = 17;
const int kTraceFlag = 18;

// The deck's visibility codes of "PUBLIC" and "PRIVATE".
const int kPublicCode = 1;
const int kPrivateCode = 2;

// The selection codes whose names come in the order of the value vector.
bool listsByPosition(int code)
{
    // These codes give the names by storage index; the other codes give them in the order of the
    // symbol map's keys.
    return code == 2 || code == 3 || code == 4 || code == 5 || code == 13 || code == 20;
}

bool startsWithHash(const std::string& name) { return !name.empty() && name[0] == '#'; }

// The flags and visibilities of a name: its property record, or the defaults without one.
struct t_properties {
    // The answers for a name without a property record: editable, neither stored nor traced, and
    // not visible to a deck in either direction.
    bool edit = true;
    bool store = false;
    bool trace = false;
    std::string deckIn = "NO";
    std::string deckOut = "NO";
};

// Uses whatever record the search returns without looking at the two found flags, so a name
// without a record gets the defaults instead of an error.
t_properties propertiesOf(MVC_model& model, const std::string& name)
{
    bool found = false;
    bool foundByPrefix = false;
    t_properties properties;
    if (MVC_symbol_prop* record = model.findSymbolProp(name, found, foundByPrefix)) {
        properties.edit = record->editable();
        properties.store = record->stored();
        properties.trace = record->traced();
        properties.deckIn = record->deckInVisibility();
        properties.deckOut = record->deckOutVisibility();
    }
    return properties;
}

// Whether selection code `code` (3 to 24; below 14 a category test) takes the entry of
// category `category` listed under `key`.
// deckVars: the deck's variable table while the model runs under a deck (codes 21 to 24 then
// look the key up there: absent keys are not selected), else null.
bool selects(MVC_model& model, int code, int category, const std::string& key, bool flagValue,
             const std::map<std::string, TKI_deckVar>* deckVars)
{
    // Under a deck its variable table replaces the property records for these four codes, and a
    // key that is not in the table is refused at once.
    if (deckVars != nullptr && code >= 21 && code <= 24) {
        const auto record = deckVars->find(key);
        if (record == deckVars->end()) return false;
        // Codes 21 and 22 test the input visibility, 23 and 24 the output one; the odd codes want
        // public and the even ones private. Code 24 therefore needs deckOutCode 2.
        const int wanted = code == 21 || code == 23 ? kPublicCode : kPrivateCode;
        return (code <= 22 ? record->second.deckInCode : record->second.deckOutCode) == wanted;
    }
    switch (code) {
    case 13: return category == DYNAMIC || category == ALGEBRAIC;
    case 14: return true;
    // Code 15 lists only the entries that getVariablesWithCategory adds itself, before it asks
    // here, so ordinary variables are refused.
    case 15: return false;
    case 16: return propertiesOf(model, key).edit == flagValue;
    case 17: return propertiesOf(model, key).store == flagValue;
    case 18: return propertiesOf(model, key).trace == flagValue;
    case 19: return category != EXPERIMENT_VAR;
    case 20: return category == BOUNDARY || category == DYNAMIC || category == ALGEBRAIC;
    case 21: return propertiesOf(model, key).deckIn == "PUBLIC";
    case 22: return propertiesOf(model, key).deckIn == "PRIVATE";
    case 23: return propertiesOf(model, key).deckOut == "PUBLIC";
    case 24: return propertiesOf(model, key).deckOut == "PRIVATE";
    // From 2 to 12 the code is the category plus one: code 5 takes category 4. Another code
    // without a case of its own selects nothing.
    default: return code >= 2 && code <= 12 && category == code - 1;
    }
}

}  // namespace

// --- selections ------------------------------------------------------------------------------

EVectorString INTEG_solver::getVariablesWithCategory(int code, bool ownNamesOnly, bool flagValue)
{
    EVectorString names;
    const bool byPosition = listsByPosition(code);
    // Equal positions keep the name order: a multimap inserts after the equal keys.
    std::multimap<int, std::string> positioned;
    std::map<std::string, TKI_deckVar> deckVars;
    bool deckMode = false;
    // The deck's table is needed only for the four visibility codes, so it is not fetched for the
    // others.
    if (code >= 21 && code <= 24 && owner != nullptr && owner->mainModel() != nullptr && owner->mainModel()->deck) {
        deckMode = true;
        // The solver's own deck comes before the process-wide one. With neither, the table stays
        // empty while deck mode stays on, so these codes select no variable.
        INTEG_deck* running = deck != nullptr ? deck : processDeck;
        if (running != nullptr) running->deckGetVars(deckVars);
    }
    for (const auto& item : symbolMap) {
        const std::string& key = item.first;
        MVC_symbol_info* entry = item.second;
        if (entry->type() == ENUM_DECL) continue;
        const int category = entry->category();
        // Entries without a variable category and internal ones appear only for codes 14 and 15.
        // They are added before the test on own names, so their aliases are listed even when
        // ownNamesOnly is set.
        if (category == NO_VAR_TYPE || category == INTERNAL_VAR) {
            if ((code == 14 || code == 15) && !key.empty() && !startsWithHash(key)) names.add(key);
            continue;
        }
        // A key that differs from its entry's name is an alias, so this keeps one name per
        // variable.
        if (ownNamesOnly && key != entry->name()) continue;
        if (!selects(*this, code, category, key, flagValue, deckMode ? &deckVars : nullptr)) continue;
        if (byPosition)
            positioned.emplace(entry->storageIndex(), key);
        else
            names.add(key);
    }
    // The map has sorted the names by storage index, and names that share an index, such as
    // aliases of one variable, stand next to each other.
    for (const auto& item : positioned) names.add(item.second);
    return names;
}

// Replaces each "#" word by the names of that category, each followed by a blank, so that they
// become separate patterns. If a category holds a and b, "#WORD t*" becomes "a b  t*". A category
// without variables leaves nothing in its place.
std::string INTEG_solver::expandCategoryReferences(const std::string& pattern)
{
    if (pattern.find('#') == std::string::npos) return pattern;
    std::string text = pattern;
    std::string word;
    int position = 0;
    int end = 0;
    int length = 0;
    // Each round continues from position, which must therefore be moved past the text that was
    // just put in.
    while (nextHashWord(text, word, position, end, length)) {
        const auto selector = categorySelectors().find(word);
        if (selector == categorySelectors().end()) {
            const std::string message =
                "When writing a regular expression, a reference to a variable category is "
                "incorrect(#" +
                word + "). You must use a valid enumerative value";
            owner->runErrReport(kFatalError, message.c_str());
            // The report returned: the text stays as far as it was expanded.
            break;
        }
        std::string replacement;
        // The table holds category numbers, while the selection codes are one higher, hence the +
        // 1. Aliases are included because ownNamesOnly is false.
        for (const std::string& name :
             getVariablesWithCategory(selector->second + 1, false, true).elements)
            replacement += name + " ";
        text.replace(static_cast<std::size_t>(position), static_cast<std::size_t>(length),
                     replacement);
        // Skips the inserted names, so that a "#" inside one of them is not taken for another
        // reference.
        position += static_cast<int>(replacement.size());
    }
    return text;
}

std::vector<std::string> INTEG_solver::getVariablesMatching(const std::string& pattern)
{
    std::vector<std::string> candidates;
    // Room for both lists at their full size; the filters below can only make the result shorter.
    candidates.reserve(varNames.size() + internalNames.size());
    for (const std::string& name : varNames) {
        if (!startsWithHash(name)) candidates.push_back(name);
    }
    // The exclusion applies to internal names only. A name in varNames is offered even if it is in
    // this set.
    const std::set<std::string>& hidden = unlistedExperimentVariables();
    for (const std::string& name : internalNames) {
        if (!startsWithHash(name) && hidden.count(name) == 0) candidates.push_back(name);
    }
    // Category references are expanded first, since the matcher works on patterns separated by
    // blanks.
    return selectNamesMatchingPatterns(expandCategoryReferences(pattern), ' ', candidates, true);
}

// --- stations, aliases and property flags ----------------------------------------------------

bool INTEG_solver::getVarStation(const std::string& name, std::string& station)
{
    // A station in the property record comes before the one in the symbol entry, and an empty one
    // counts as not set. When the name is unknown the result is false and station keeps its old
    // value.
    bool found = false;
    bool foundByPrefix = false;
    MVC_symbol_prop* record = findSymbolProp(name, found, foundByPrefix);
    if (found && record != nullptr && !record->station().empty()) {
        station = record->station();
        return true;
    }
    MVC_symbol_info* entry = findSymbol(name);
    if (entry == nullptr) return false;
    station = entry->station();
    return true;
}

bool INTEG_solver::getVarAlias(const std::string& name, std::string& alias, bool resolveNames)
{
    // Cleared first, so a false result leaves an empty alias and not the caller's earlier text.
    alias.clear();
    bool found = false;
    bool foundByPrefix = false;
    MVC_symbol_prop* record = findSymbolProp(name, found, foundByPrefix);
    if (found && record != nullptr && !record->alias().empty()) {
        alias = composeAliasName(name, record->alias());
        return true;
    }
    // Without an alias in the property record, a name that is itself an alias can be answered with
    // the variable's own name. Asking with the own name gives false, because there is nothing
    // different to return.
    if (resolveNames) {
        MVC_symbol_info* entry = findSymbol(name);
        if (entry != nullptr && entry->name() != name) {
            alias = entry->name();
            return true;
        }
    }
    return false;
}

bool INTEG_solver::getVarProperty(const std::string& name, int which, bool& value)
{
    if (which < kEditFlag || which > kTraceFlag) return false;
    bool found = false;
    bool foundByPrefix = false;
    MVC_symbol_prop* record = findSymbolProp(name, found, foundByPrefix);
    // An unknown name leaves value untouched.
    if (!found) return false;
    // A name can be found without having a property record; the flags of a freshly built record
    // then answer for it.
    MVC_symbol_prop defaults;
    MVC_symbol_prop& flags = record != nullptr ? *record : defaults;
    value = which == kEditFlag ? flags.editable() : which == kStoreFlag ? flags.stored()
                                                                        : flags.traced();
    return true;
}

// Accepts only the property numbers 16 to 18. Changing the trace flag has one more effect than the
// other two, because a choice of traced variables made earlier no longer holds.
bool INTEG_solver::setVarProperty(const std::string& name, int which, bool value)
{
    if (which < kEditFlag || which > kTraceFlag) return false;
    MVC_symbol_prop* record = ensureSymbolProp(name);
    if (record == nullptr) return false;
    if (which == kEditFlag)
        record->setEditable(value);
    else if (which == kStoreFlag)
        record->setStored(value);
    else {
        record->setTraced(value);
        // The Newton trace chooses its traced variables again.
        debugVariablesSelected = false;
    }
    return true;
}

// --- addresses and text values ---------------------------------------------------------------

std::string INTEG_solver::getVarNameByAddress(const void* address)
{
    // Several keys can share one address, as aliases do, and the first one met is returned. The
    // table symbols are searched only when no model symbol has the address.
    for (const auto& item : symbolMap) {
        if (item.second->valueAddress() == address) return item.first;
    }
    if (tableSymbols) {
        for (const auto& item : *tableSymbols) {
            if (item.second->valueAddress() == address) return item.first;
        }
    }
    return varNotFound;
}

bool INTEG_solver::setValueAsString(const std::string& name, const std::string& text, bool quiet,
                                    bool releaseBoundary)
{
    // Symbols come before arrays, so if a name is in both places the symbol is set. The result is
    // that of the setter, or false when the name is in neither.
    if (MVC_symbol_info* entry = findSymbol(name))
        return setSymbolValueFromString(entry, name, text, quiet, releaseBoundary);
    const auto array = arrayMap.find(name);
    if (array != arrayMap.end())
        return setAliasValueFromString(&array->second, name, text, quiet, releaseBoundary);
    return false;
}

// --- the deck-variable map -------------------------------------------------------------------

bool buildDeckVarsMap(INTEG_solver* solver)
{
    // The map is shared by the whole process, so this replaces what an earlier model left there. A
    // false return later on leaves it with only the records filed until then.
    globalDeckVarMap.clear();
    INTEG_simula& model = *solver->owner;
    const int count = static_cast<int>(solver->varNames.size());
    // Symbol indexes count from 1, so the last one equals the size of varNames.
    for (int index = 1; index <= count; ++index) {
        MVC_symbol_info* entry = solver->getSymbolByIndex(index);
        if (entry == nullptr) return false;
        // Tested before the properties are read, so a failure to read them stops the build only
        // for an experiment variable.
        if (entry->category() != EXPERIMENT_VAR) continue;
        INTEG_variable properties;
        if (!model.getVariableProperties(index, properties)) return false;
        // Entries with an alias text are left out of the map, and this does not count as a
        // failure.
        if (!properties.alias.empty()) continue;
        TKI_deckVar record;
        record.name = properties.name;
        record.setDeckIn(properties.deckInput.c_str());
        record.setDeckOut(properties.deckOutput.c_str());
        record.inputCandidates = properties.options;
        // The units without the quotes of the property record: the used-input-files record
        // writes attribute values as they are.
        record.inputUnits = entry->units();
        record.type = properties.typeName;
        record.category = properties.categoryName;
        record.hasBoundEquation = properties.inBoundBlock;
        record.inputValue = properties.value;
        // Filed under the name from the property record; a later record with the same name
        // replaces the earlier one.
        globalDeckVarMap[record.name] = record;
    }
    return true;
}
