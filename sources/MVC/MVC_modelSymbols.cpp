// The model base's symbol access: the component form of names, the ordered lists and the
// 1-based variable index with its selection, value access through the symbol entries, property
// records of names, listings and look-ups by address, ordinal and storage position.
#include <algorithm>
#include <unordered_set>

#include "MVC/MVC_model.h"
#include "MVC/MVC_modelDyn.h"
#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_symbol_info_key.h"
#include "MVC/MVC_symbol_prop.h"
#include "core/INTEG_topClass.h"
#include "core/TKI_value.h"
#include "core/TKI_varNames.h"
#include "deckfiles/TKI_boundLawVariableNames.h"

namespace {

// Catalogue entries reported here.
const int kUnknownVariable = 202;  // "Cannot find variable %s in current model"
const int kForbiddenAddress = 210; // "Trying to get the physical address of variable ..."
const int kValueRefused = 977;     // "Cannot set \"%s\" with the new value %s (actual value ..."

const char* const kUnknownValue = "-UNKNOWN_VAL-";
const char* const kUnknownVar = "UNKNOWN_VAR";

bool endsWith(const std::string& text, char c) { return !text.empty() && text.back() == c; }

// An entry the lists leave out: enumeration type definitions and entries without a category.
bool isListedEntry(MVC_symbol_info* symbol)
{
    return symbol->type() != ENUM_DECL && symbol->category() != NO_VAR_TYPE;
}

MVC_symbol_prop* propertyOf(std::map<std::string, MVC_symbol_prop*>& map, const std::string& name)
{
    const auto found = map.find(name);
    return found != map.end() ? found->second : nullptr;
}

// Uses find, not the map's own [], so a look-up of an unknown name adds no empty entry.
MVC_symbol_info* entryOf(MVC_symbolMap& map, const std::string& name)
{
    const auto found = map.find(name);
    return found != map.end() ? found->second : nullptr;
}

}  // namespace

// Turns the first "__" into a dot: "motor__speed" gives component "motor.speed" and rest "speed",
// and the result is true. Later "__" stay, so "a__b__c" gives "a.b__c". Without "__" the component
// is the name itself, rest is empty and the result is false.
bool splitComponentName(const std::string& name, std::string& component, std::string& rest)
{
    const std::size_t at = name.find("__");
    const bool split = at != std::string::npos;
    if (split) {
        rest = name.substr(at + 2);
        component = name.substr(0, at) + "." + rest;
    } else {
        component = name;
        rest.clear();
    }
    // A final '.' (the mark of a derivative reference) leaves both forms.
    if (endsWith(component, '.')) {
        // For "a__N." both texts end in the dot and both lose it. For "a__" the component is "a."
        // but rest is empty, hence the test before the second pop_back, which is undefined on an
        // empty string.
        component.pop_back();
        if (!rest.empty()) rest.pop_back();
    }
    return split;
}

std::string componentName(const std::string& name)
{
    std::string component;
    std::string rest;
    splitComponentName(name, component, rest);
    return component;
}

// --- the ordered lists ---------------------------------------------------------------------

void MVC_model::buildSymbols()
{
    // A second call leaves the lists as they are, so entries added to the maps after a build get
    // no index while symbolsBuilt stays true.
    if (symbolsBuilt) return;
    varNames.clear();
    varSymbols.clear();
    varProps.clear();
    varIndex.clear();
    internalNames.clear();
    internalSymbols.clear();
    internalProps.clear();
    internalIndex.clear();
    arrayList.clear();
    arrayNames.clear();
    arrayIndex.clear();
    varNames.reserve(symbolMap.size());
    varSymbols.reserve(symbolMap.size());
    varProps.reserve(symbolMap.size());

    // Starts at -1 so that a model in which no listed entry has an ordinal is numbered from 0.
    int maxOrdinal = -1;
    std::vector<MVC_symbol_info_key> keys;
    keys.reserve(symbolMap.size());
    for (const auto& item : symbolMap) {
        MVC_symbol_info* symbol = item.second;
        if (!isListedEntry(symbol)) continue;
        std::string sortText = insertDerivativeUnderscores(item.first);
        // Elements of an array take the record of their array.
        const bool isElement = endsWith(sortText, ']') && sortText.find('[') != std::string::npos;
        // A sort text such as "T[2]" looks for the record of "T". A missing record stays in the
        // key as null, which keeps the property lists as long as the name lists.
        MVC_symbol_prop* property =
            propertyOf(propertyMap, isElement ? sortText.substr(0, sortText.find('[')) : item.first);
        // The highest ordinal has to be known before the loop below hands out new ones, or a new
        // number could repeat one that a later entry already has.
        maxOrdinal = std::max(maxOrdinal, symbol->ordinal());
        if (symbol->hasBoundEquation()) boundLawVariableNames.insert(item.first);
        // The key holds the address of the map's own name. The sort may move the keys, but the
        // name stays where it is, and varIndex and internalIndex go on pointing at it after the
        // build; the map entry must outlive them.
        keys.emplace_back(std::move(sortText), &item.first, symbol, property);
    }
    // Stable, so that names of equal sort text keep their name order: the index is the FMI
    // value reference and must be the same on every run.
    std::stable_sort(keys.begin(), keys.end());

    for (const MVC_symbol_info_key& key : keys) {
        // Ordinals already given are kept. With 0 and 4 in use, the first two entries without one
        // get 5 and 6, in sorted order.
        if (key.symbol->ordinal() < 0) key.symbol->setOrdinal(++maxOrdinal);
        const bool internal = key.symbol->category() == INTERNAL_VAR;
        std::vector<std::string>& names = internal ? internalNames : varNames;
        (internal ? internalSymbols : varSymbols).push_back(key.symbol);
        (internal ? internalProps : varProps).push_back(key.property);
        // The name is pushed before its index is stored, so size() is already the 1-based
        // position: the first name gets 1.
        names.push_back(*key.registeredName);
        (internal ? internalIndex : varIndex).emplace(key.registeredName, static_cast<int>(names.size()));
    }
    const int firstCount = static_cast<int>(varNames.size());
    // Internal variables were numbered from 1 in their own list and now move behind the others:
    // with 10 variables and 3 internal ones, the internal ones get 11 to 13. locateFullIndex
    // relies on this order of variables, internal variables, arrays.
    for (auto& item : internalIndex) item.second += firstCount;

    const int internalCount = static_cast<int>(internalIndex.size());
    // Arrays come last and in the map's order, without the sort used above. After 10 variables and
    // 3 internal ones, the first array gets 14. arrayNames and arrayList keep addresses inside
    // arrayMap, so its entries must stay in place as long as these lists are used.
    for (auto& item : arrayMap) {
        MVC_symbol_info* entry = item.second.symbolEntry();
        if (entry->ordinal() < 0) entry->setOrdinal(++maxOrdinal);
        arrayNames.push_back(&item.first);
        arrayList.push_back(&item.second);
        arrayIndex.emplace(&item.first,
                           firstCount + internalCount + static_cast<int>(arrayList.size()));
    }

    // Name to full index in one hash look-up: an indexed symbol before an array of its name.
    m_nameIndex.clear();
    m_nameIndex.reserve(varIndex.size() + internalIndex.size() + arrayIndex.size());
    // Each assignment overwrites an earlier one of the same name, so the order of the three maps
    // is the precedence: varIndex comes last and wins.
    for (const MVC_entryIndex* index : {&arrayIndex, &internalIndex, &varIndex}) {
        for (const auto& item : *index) m_nameIndex[*item.first] = item.second;
    }
    // Set at the very end: if an exception leaves the build halfway, the next call starts again
    // from cleared lists.
    symbolsBuilt = true;
}

// --- index to symbol, property and name ----------------------------------------------------

int MVC_model::fullIndexOf(int index) const
{
    // 0 is the full index of nothing, for an index below 1 as well as for a selection entry below
    // 1. An index that is too high passes through here and is caught by locateFullIndex.
    if (index < 1) return 0;
    if (!selectionActive) return index;
    const int full = selection.at(index);
    return full >= 1 ? full : 0;
}

int MVC_model::callerIndexOf(int fullIndex) const
{
    // The way back from fullIndexOf: with a selection, callers count positions within it, not full
    // indexes.
    return selectionActive ? selection.positionOf(fullIndex) : fullIndex;
}

// Returns which list holds the full index, 1 for variables, 2 for internal variables, 3 for
// arrays, and sets position to the 0-based place in it. With 10, 3 and 2 entries, 12 gives list 2,
// position 1, and 15 gives list 3, position 1; 16 gives 0. After a 0, position must not be used.
int MVC_model::locateFullIndex(int full, std::size_t& position) const
{
    // Must come before the conversion below: the unsigned subtraction would turn 0 into the
    // largest value.
    if (full < 1) return 0;
    position = static_cast<std::size_t>(full) - 1;
    if (position < varNames.size()) return 1;
    position -= varNames.size();
    if (position < internalNames.size()) return 2;
    position -= internalNames.size();
    return position < arrayList.size() ? 3 : 0;
}

MVC_symbol_info* MVC_model::symbolAtFullIndex(int full)
{
    std::size_t position = 0;
    switch (locateFullIndex(full, position)) {
    case 1: return varSymbols[position];
    case 2: return internalSymbols[position];
    case 3: return arrayList[position]->symbolEntry();
    default: return nullptr;
    }
}

// Needs the lists of buildSymbols; while they are empty, an index finds nothing and the result is
// null.
MVC_symbol_info* MVC_model::getSymbolByIndex(int index)
{
    return symbolAtFullIndex(fullIndexOf(index));
}

// Null has two meanings here: an index outside the lists, or an entry that has no property record.
MVC_symbol_prop* MVC_model::getSymbolPropByIndex(int index)
{
    std::size_t position = 0;
    switch (locateFullIndex(fullIndexOf(index), position)) {
    case 1: return varProps[position];
    case 2: return internalProps[position];
    case 3: return arrayList[position]->propertyRecord();
    default: return nullptr;
    }
}

// The reference points into the lists, or at the emptied scratchName when the index is unknown. A
// caller that goes on to use scratchName or rebuild the lists must copy the name first.
const std::string& MVC_model::getSymbolNameByIndex(int index)
{
    std::size_t position = 0;
    switch (locateFullIndex(fullIndexOf(index), position)) {
    case 1: return varNames[position];
    case 2: return internalNames[position];
    case 3: return *arrayNames[position];
    default: scratchName.clear(); return scratchName;
    }
}

const char* MVC_model::getSymbolNameByIndexText(int index)
{
    const std::string& name = getSymbolNameByIndex(index);
    // The name is copied unless it already is scratchName. The pointer returned holds until
    // scratchName is next changed, so two results cannot be used side by side.
    if (&name != &scratchName) scratchName = name;
    return scratchName.c_str();
}

int MVC_model::getVarIndex(const std::string& name)
{
    // The name as written is the common case; only a "__" form needs its component form.
    std::string component;
    // key points at the caller's name or at component, which saves a copy in the common case.
    // component is declared outside the if because key still points at it in the look-up.
    const std::string* key = &name;
    if (name.find("__") != std::string::npos) {
        component = componentName(name);
        key = &component;
    }
    const auto found = m_nameIndex.find(*key);
    // The result is -1 for a name without an index. That includes a name known through
    // secondSymbolMap alone, which findSymbol does find.
    return found != m_nameIndex.end() ? callerIndexOf(found->second) : -1;
}

// --- value access --------------------------------------------------------------------------

std::string MVC_model::getSymbolValueString(MVC_symbol_info* symbol, const std::string& name,
                                            int digits)
{
    INTEG_topClass* owner = topClass();
    if (symbol == nullptr) {
        if (owner != nullptr) owner->runErrReport(kUnknownVariable, name.c_str());
        return kUnknownValue;
    }
    // -1 asks for the owner's current digits, or 0 when there is no owner.
    if (digits == -1) digits = owner != nullptr ? owner->digits : 0;
    return symbol->value().inStringFormat(digits, true, true);
}

bool MVC_model::setSymbolValue(MVC_symbol_info* symbol, const TKI_value& value,
                               const std::string& name)
{
    INTEG_topClass* owner = topClass();
    if (symbol == nullptr) {
        if (owner != nullptr) owner->runErrReport(kUnknownVariable, name.c_str());
        return false;
    }
    if (symbol->assignValue(value, false)) return true;
    if (owner != nullptr) {
        const std::string newText = value.inStringFormat(0, true, true);
        // For an enumeration definition the report shows the name as the actual value, and the
        // entry's value is not read.
        const std::string actualText =
            symbol->type() == ENUM_DECL ? name : symbol->value().inStringFormat(0, true, true);
        owner->runErrReport(kValueRefused, name.c_str(), newText.c_str(), actualText.c_str());
    }
    return false;
}

bool MVC_model::setValueAtIndex(int index, const TKI_value& value)
{
    // An unknown index arrives as a null symbol with an empty name, so it ends in the report of an
    // unknown variable and false.
    return setSymbolValue(getSymbolByIndex(index), value, getSymbolNameByIndex(index));
}

bool MVC_model::setValueOfName(const std::string& name, const TKI_value& value)
{
    return setSymbolValue(findSymbol(name), value, name);
}

std::string MVC_model::getSymbolValueStringByIndex(int index)
{
    // The name is copied: the look-up below may reuse scratchName.
    const std::string name = getSymbolNameByIndex(index);
    return getSymbolValueString(getSymbolByIndex(index), name, -1);
}

bool MVC_model::setSymbolValueFromStringByIndex(int index, const std::string& value)
{
    // Text is parsed by the dynamic model; on another kind of model the result is false without a
    // report.
    auto* model = dynamic_cast<MVC_modelDyn*>(this);
    if (model == nullptr) return false;
    // The name is copied: the look-up below may reuse scratchName.
    const std::string name = getSymbolNameByIndex(index);
    MVC_symbol_info* symbol = getSymbolByIndex(index);
    std::size_t position = 0;
    // An array goes to the setter that takes a brace list or one text for all elements. The
    // category alone is not enough: position is an index into arrayList when locateFullIndex
    // answers 3, and in no other case.
    if (symbol != nullptr && symbol->category() == arrayRecordCategory &&
        locateFullIndex(fullIndexOf(index), position) == 3)
        return model->setAliasValueFromString(arrayList[position], name, value, false, true);
    // A null symbol is passed on as well, since this setter reports it. The two flags mean that
    // errors are reported and that a boundary variable keeps the value given.
    return model->setSymbolValueFromString(symbol, name, value, false, true);
}

std::string MVC_model::getSymbolValueStringByName(const std::string& name)
{
    return getSymbolValueString(findSymbol(name), name, -1);
}

bool MVC_model::getSymbolValue(const std::string& name, TKI_value& value)
{
    if (MVC_symbol_info* symbol = findSymbol(name)) {
        value = symbol->value();
        return true;
    }
    // Second try, with the library name in front: for a library "lib", "x" is looked up as
    // "lib.x". When both tries fail, value is left untouched and nothing is reported.
    const char* library = infoLibraryName();
    if (library == nullptr) return false;
    if (MVC_symbol_info* symbol = findSymbol(std::string(library) + "." + name)) {
        value = symbol->value();
        return true;
    }
    return false;
}

// --- names, properties and listings --------------------------------------------------------

MVC_symbol_info* MVC_model::findSymbol(const std::string& name)
{
    const std::string component = componentName(name);
    // A name present in both maps resolves to the entry in symbolMap.
    if (MVC_symbol_info* symbol = entryOf(symbolMap, component)) return symbol;
    return entryOf(secondSymbolMap, component);
}

MVC_symbol_prop* MVC_model::findSymbolProp(const std::string& name, bool& found,
                                           bool& foundByPrefix)
{
    found = false;
    foundByPrefix = false;
    const std::string component = componentName(name);
    // The symbol decides, not the record: a record under a name that has no symbol is not
    // returned. A null result with found set means a known symbol without a record.
    if (findSymbol(component) == nullptr) return nullptr;
    found = true;
    if (MVC_symbol_prop* property = propertyOf(propertyMap, component)) return property;
    // An element without its own record falls back on the text before its last bracket, "T[2]" on
    // "T". foundByPrefix tells the caller that the record is shared, so a change to it would
    // affect more than this element.
    const std::size_t bracket = component.rfind('[');
    if (bracket == std::string::npos) return nullptr;
    MVC_symbol_prop* property = propertyOf(propertyMap, component.substr(0, bracket));
    if (property != nullptr) foundByPrefix = true;
    return property;
}

MVC_symbol_prop* MVC_model::ensureSymbolProp(const std::string& name)
{
    bool found = false;
    bool foundByPrefix = false;
    MVC_symbol_prop* property = findSymbolProp(componentName(name), found, foundByPrefix);
    if (!found) return nullptr;
    if (property != nullptr && !foundByPrefix) return property;
    auto record = std::make_unique<MVC_symbol_prop>();
    // The element starts from a copy of its array's record, so that later changes to the element
    // leave the array's record alone.
    if (property != nullptr) *record = *property;
    // The pointer is released after the map has taken it. If the name is already there, emplace
    // refuses, the new record is freed by its unique_ptr and the result is null.
    if (!propertyMap.emplace(name, record.get()).second) return nullptr;
    return record.release();
}

MVC_symbol_prop* MVC_model::addSymbolProp(const std::string& name, const std::string& alias,
                                          const std::string& station, bool editable, bool stored,
                                          bool traced, const std::string& deckInVisibility,
                                          const std::string& deckOutVisibility)
{
    auto record = std::make_unique<MVC_symbol_prop>(alias, station, editable, stored, traced,
                                                    deckInVisibility, deckOutVisibility);
    // A record that holds nothing but defaults is not stored. Null therefore means either this or
    // a name that already has a record, which is kept unchanged.
    if (record->hasDefaultValues()) return nullptr;
    if (!propertyMap.emplace(name, record.get()).second) return nullptr;
    return record.release();
}

bool MVC_model::hasSymbols() { return !symbolMap.empty(); }

std::vector<std::string> MVC_model::listVariableNames(bool ownNamesOnly)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < varNames.size(); ++i) {
        MVC_symbol_info* symbol = varSymbols[i];
        if (!isListedEntry(symbol) || symbol->category() == INTERNAL_VAR) continue;
        // A variable without a property record counts as editable.
        if (varProps[i] != nullptr && !varProps[i]->editable()) continue;
        // Leaves out further names of a symbol: those registered under a text that differs from
        // the symbol's own name.
        if (ownNamesOnly && varNames[i] != symbol->name()) continue;
        names.push_back(varNames[i]);
    }
    return names;
}

std::vector<std::string> MVC_model::listSymbolNames()
{
    std::vector<std::string> names;
    // Walks the map itself, so it works before buildSymbols has run; the names come in map order
    // and property records play no part.
    for (const auto& item : symbolMap) {
        MVC_symbol_info* symbol = item.second;
        if (isListedEntry(symbol) && symbol->category() != INTERNAL_VAR && symbol->name() == item.first)
            names.push_back(item.first);
    }
    return names;
}

// --- look-ups by storage, address and ordinal ----------------------------------------------

std::string MVC_model::getVarNameByKind(const std::string& kind, int index, bool fastLookup)
{
    // The fast way answers from the index maps. For the kinds listed here a missing index gives
    // the unknown name at once, without the scan below; another kind falls through to the scan.
    if (fastLookup) {
        const std::map<int, std::string>* names = nullptr;
        std::string suffix;
        if (kind == "dyn") {
            names = &dynNames;
        } else if (kind == "der" || kind == "ldr") {
            names = &dynNames;
            // A derivative shares the index of its variable and differs by the mark: if dynNames
            // has "N" at 3, then "der" with 3 gives "N'".
            suffix = "'";
        } else if (kind == "unkR") {
            names = &unkRNames;
        } else if (kind == "unkI") {
            names = &unkINames;
        }
        if (names != nullptr) {
            const auto found = names->find(index);
            return found != names->end() ? found->second + suffix : kUnknownVar;
        }
    }
    for (const auto& item : symbolMap) {
        if (item.second->storageArray() == kind && item.second->storageIndex() == index)
            return item.first;
    }
    return kUnknownVar;
}

std::string MVC_model::getSymbolNamesByKind(const std::string& storageArray, int storageIndex)
{
    // Collects the names of all entries at this storage position, where getVarNameByKind stops at
    // the first. No match gives an empty text.
    std::string names;
    for (const auto& item : symbolMap) {
        if (item.second->storageArray() != storageArray ||
            item.second->storageIndex() != storageIndex)
            continue;
        if (!names.empty()) names += ", ";
        names += item.first;
    }
    return names;
}

MVC_symbol_info* MVC_model::findSymbolByAddress(const void* address)
{
    if (!addressCache) addressCache = std::make_unique<std::unordered_map<const void*, MVC_symbol_info*>>();
    const auto cached = addressCache->find(address);
    if (cached != addressCache->end()) return cached->second;
    for (const auto& item : symbolMap) {
        MVC_symbol_info* symbol = item.second;
        // Either address identifies the symbol, the one of its value or the one used for deck
        // variables. If several entries share an address, the first in map order is returned and
        // cached.
        if (symbol->valueAddress() == address || symbol->deckVarValueAddress() == address) {
            addressCache->emplace(address, symbol);
            return symbol;
        }
    }
    // A miss is not cached, so a symbol registered later at this address can still be found.
    return nullptr;
}

void MVC_model::moveValueAddresses(const MVC_addressMoves& moves)
{
    // Entries are reachable by several routes: the maps, the lists, the arrays and the chains.
    // Each is moved once, because a second pass could take its new address for the old address of
    // another move. Meeting a seen entry also ends the walk, as the rest of that chain has been
    // followed already.
    std::unordered_set<MVC_symbol_info*> seen;
    const auto follow = [&](MVC_symbol_info* symbol) {
        // An entry reads the storage of the oldest entry it replaced: the whole chain moves.
        for (; symbol != nullptr && seen.insert(symbol).second; symbol = symbol->previousEntry()) {
            void* address = symbol->valueAddress();
            void* moved = movedAddress(moves, address);
            if (moved != address) symbol->setValueAddress(moved);
        }
    };
    for (const auto& item : symbolMap) follow(item.second);
    for (const auto& item : secondSymbolMap) follow(item.second);
    for (MVC_symbol_info* symbol : varSymbols) follow(symbol);
    for (MVC_symbol_info* symbol : internalSymbols) follow(symbol);
    for (auto& item : arrayMap) {
        follow(item.second.symbolEntry());
        follow(item.second.firstElement());
        for (MVC_symbol_info* element : item.second.elements()) follow(element);
    }
    // The cache is keyed by the old addresses, which may now belong to another value or to none;
    // it is built afresh by the next look-up.
    addressCache.reset();
}

MVC_symbol_info* MVC_model::findSymbolByOrdinal(int ordinal)
{
    // Searches symbolMap alone: the ordinal of an array's own entry, given in buildSymbols, is
    // found here if that entry is in this map too.
    for (const auto& item : symbolMap) {
        if (item.second->ordinal() == ordinal) return item.second;
    }
    return nullptr;
}

void* MVC_model::getValueAddressByName(const std::string& name)
{
    MVC_symbol_info* symbol = findSymbol(name);
    if (symbol == nullptr) return nullptr;
    // An address is handed out for these five types; another type is reported and gives null. An
    // unknown name also gives null, but without a report.
    switch (symbol->type()) {
    case REAL:
    case INTEGER:
    case STRING:
    case BOOLEAN:
    case FILEPATH: return symbol->deckVarValueAddress();
    default:
        if (INTEG_topClass* owner = topClass()) owner->runErrReport(kForbiddenAddress, name.c_str());
        return nullptr;
    }
}

bool MVC_model::getUnitsByName(const std::string& name, std::string& units)
{
    MVC_symbol_info* symbol = findSymbol(name);
    // On false, units keeps what the caller had in it.
    if (symbol == nullptr) return false;
    units = symbol->units();
    return true;
}

int MVC_model::getTypeByName(const std::string& name)
{
    MVC_symbol_info* symbol = findSymbol(name);
    // 0 is the answer for an unknown name, and nothing is reported.
    return symbol != nullptr ? symbol->type() : 0;
}

int MVC_model::getCategoryByName(const std::string& name)
{
    MVC_symbol_info* symbol = findSymbol(name);
    return symbol != nullptr ? symbol->category() : 0;
}
