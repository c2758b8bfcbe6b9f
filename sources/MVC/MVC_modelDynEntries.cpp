// Registration of symbol entries in the dynamic model: a symbols-table record becomes a table,
// an enumeration type, a scalar or the elements of an array; names are registered with their
// canonical aliases and storage-index names.
#include <cstring>

#include "MVC/MVC_builtinSymbols.h"
#include "MVC/MVC_modelDyn.h"
#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_symbol_prop.h"
#include "core/TKI_numberText.h"
#include "core/TKI_stringUtils.h"
#include "core/TKI_value.h"
#include "core/TKI_varNames.h"
#include "kernel/INTEG_simula.h"

namespace {

// The category of experiment constants, kept in their own map.
const int kExperimentConstant = 28;

// Lets the optional C strings of a record become std::string, which must not be built from a null
// pointer.
const char* textOrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Bytes between consecutive elements of an array of the type in the model's vector; 0 when the
// elements have no value address.
std::size_t elementStride(int type)
{
    // These sizes must match how the model's vectors are laid out, since createArrayElements
    // multiplies them by the element counter to find each address. Integers, booleans and
    // enumerations share one 32-bit cell size.
    switch (type) {
    case REAL: return sizeof(double);
    case INTEGER:
    case BOOLEAN:
    case ENUM: return sizeof(std::int32_t);
    case STRING:
    case FILEPATH: return sizeof(std::string);
    default: return 0;
    }
}

// Whether the entry is `entry` or one of the entries it replaced.
bool chainHolds(MVC_symbol_info* first, const MVC_symbol_info* entry)
{
    // Walks the previousEntry links to their end, so it relies on the chain having no loop;
    // placeEntry calls it to keep that true.
    for (MVC_symbol_info* e = first; e != nullptr; e = e->previousEntry()) {
        if (e == entry) return true;
    }
    return false;
}

}  // namespace

// Registers a variable given as separate arguments. A name holding "__" is registered under its
// derivative base name, while the storage array keeps the name as given. The record only borrows
// the text of the local string "registered", which lives until addSymbolEntry has returned.
void MVC_modelDyn::addSymbol(const char* name, const char* typeText, const char* units,
                             void* address, int category)
{
    const std::string given = textOrEmpty(name);
    const std::string registered =
        given.size() >= 2 && given.find("__") != std::string::npos ? derivativeBaseName(given, true)
                                                                   : given;
    t_symbolEntry record;
    record.typeText = typeText;
    record.name = registered.c_str();
    record.storageArray = name;
    record.units = units;
    record.category = category;
    record.ordinal = -1;
    addSymbolEntry(record, address);
}

// Sorts a record by its type text: tables and enumeration declarations get one entry each, a type
// with dimensions is expanded into elements, and the rest become scalars. Arrays and scalars are
// registered under the name as written; only tables and declarations use the normalised one.
void MVC_modelDyn::addSymbolEntry(const t_symbolEntry& record, void* address)
{
    const std::string written = textOrEmpty(record.name);
    // Called for every kind of record, even where its result goes unused, because it also fills
    // shortNames.
    const std::string name = normaliseSymbolName(written);
    std::string baseText;
    std::string dimensionText;
    const int type = parseTypeText(textOrEmpty(record.typeText), baseText, dimensionText);

    if (isTableType(type) || type == ENUM_DECL) {
        MVC_symbolMap* map = &symbolMap;
        if (isTableType(type)) {
            // The table map is created with the first table, so tableSymbols stays null in a model
            // that has none.
            if (!tableSymbols) tableSymbols = std::make_unique<MVC_symbolMap>();
            map = tableSymbols.get();
        }
        auto* entry =
            new MVC_symbol_info(name, owner, type, address, record.storageIndex, nullptr, record);
        // The first declaration of a name wins. When emplace refuses a second one, no map holds
        // the new entry, so it is deleted here.
        if (!map->emplace(name, entry).second) delete entry;
        return;
    }
    if (!dimensionText.empty()) {
        createArrayEntries(written, record, address, type, baseText, dimensionText);
        return;
    }
    createScalarEntry(written, record, type, address, record.storageIndex, baseText);
}

// A name that splits into two parts is reduced to its component, and the remainder is recorded in
// shortNames as leading to it. A remainder seen before keeps its first component. A name that does
// not split comes back unchanged.
std::string MVC_modelDyn::normaliseSymbolName(const std::string& name)
{
    std::string component;
    std::string rest;
    if (!splitComponentName(name, component, rest)) return name;
    shortNames.emplace(rest, component);
    return component;
}

MVC_symbol_info* MVC_modelDyn::symbolNamed(const std::string& name)
{
    // Finds exact keys of the main map only; canonical aliases, tables and experiment constants
    // are not searched.
    const auto found = symbolMap.find(name);
    return found != symbolMap.end() ? found->second : nullptr;
}

// Builds one entry and registers it. Returns null when placeEntry refused and deleted the entry,
// so callers must test the result before using it.
MVC_symbol_info* MVC_modelDyn::createScalarEntry(const std::string& name,
                                                 const t_symbolEntry& record, int type,
                                                 void* address, int storageIndex,
                                                 const std::string& enumTypeText)
{
    MVC_symbol_info* enumType = nullptr;
    if (type == ENUM) {
        const std::string typeName = componentName(enumTypeText);
        // The enumeration type is looked up under its bare name, then with the library name and a
        // dot in front, then with the built-in prefix. For type "Mode" in library "Lib" the first
        // two keys are "Mode" and "Lib.Mode". If none is found the entry is created with a null
        // type, so a declaration has to be registered before the variables that use it.
        enumType = symbolNamed(typeName);
        const char* library = owner != nullptr ? owner->infoLibraryName(false) : nullptr;
        if (enumType == nullptr && library != nullptr)
            enumType = symbolNamed(std::string(library) + "." + typeName);
        if (enumType == nullptr) enumType = symbolNamed(builtinLibraryPrefix + typeName);
    }
    auto* entry = new MVC_symbol_info(name, owner, type, address, storageIndex, enumType, record);
    return placeEntry(name, entry) ? entry : nullptr;
}

bool MVC_modelDyn::registerEntry(const std::string& name, MVC_symbol_info* entry)
{
    placeEntry(name, entry);
    return true;
}

// Puts an entry under a name and updates the alias and index maps. False means the entry has been
// deleted and must not be touched again. True means it still exists, though not always that it
// holds the name: an earlier holder may have kept it.
bool MVC_modelDyn::placeEntry(const std::string& name, MVC_symbol_info* entry)
{
    const std::string underscored = insertDerivativeUnderscores(name);
    if (underscored != name) canonicalNames.emplace(canonicalVarName(name, true), underscored);

    const bool constant = entry->category() == kExperimentConstant;
    if (constant && secondSymbolMap.count(name) != 0) {
        // The constant that holds the name stays; the variable of that name is left alone.
        delete entry;
        return false;
    }
    const auto held = symbolMap.find(name);
    if (held != symbolMap.end()) {
        MVC_symbol_info* holder = held->second;
        // Registering the same entry again under its own name changes nothing; linking it to
        // itself would make the chain endless.
        if (holder == entry) return true;
        // An entry already in the tables (the target of an alias) takes a name over only when
        // that keeps its chain of replaced entries a plain list that it alone owns.
        if (entry->previousEntry() != nullptr || chainHolds(holder, entry)) return true;
        // The replaced entry stays reachable through the new one. Its key has to be erased first,
        // because the emplace below would not overwrite it.
        entry->setPreviousEntry(holder);
        symbolMap.erase(held);
    }
    // Covers names with an index that starts with 0, such as "x[01]", whose canonical form then
    // leads back to the name as registered. Names changed by the underscore step already got their
    // alias above.
    if (underscored == name &&
        (name.find("[0") != std::string::npos || name.find(",0") != std::string::npos))
        canonicalNames.emplace(canonicalVarName(name, true), name);

    if (constant) {
        secondSymbolMap.emplace(name, entry);
        return true;
    }
    symbolMap.emplace(name, entry);
    const std::string& storage = entry->storageArray();
    const int index = entry->storageIndex();
    if (storage == "dyn") {
        if (MVC_symbol_info* previous = entry->previousEntry())
            unkRNames.erase(previous->storageIndex());
        // The first name registered for an index stays, since emplace ignores later ones; the same
        // holds for unkR and unkI below.
        dynNames.emplace(index, name);
    } else if (storage == "unkR") {
        unkRNames.emplace(index, name);
    } else if (storage == "unkI") {
        unkINames.emplace(index, name);
    }
    return true;
}

// Hides commas inside brackets so that a split at commas cuts between dimensions only: "3,T[1,2]"
// becomes "3,T[1@2]". The flag is only ever set, so the caller must start it at false.
std::string MVC_modelDyn::protectNestedCommas(const std::string& text, bool& protectedAny)
{
    if (text.find('[') == std::string::npos) return text;
    std::string result;
    result.reserve(text.size());
    bool inside = false;
    for (char c : text) {
        if (c == '[') inside = true;
        else if (c == ']') inside = false;
        if (c == ',' && inside) {
            result.push_back('@');
            protectedAny = true;
        } else {
            result.push_back(c);
        }
    }
    return result;
}

// Lists the index texts of one dimension: "3" gives 1, 2, 3, and an enumeration type gives its
// element names. Counts of ten or more go through zeroPadPrefix. A count of zero succeeds with no
// labels; a text that is neither a number nor a declared enumeration fails.
bool MVC_modelDyn::dimensionLabels(const std::string& dimension, std::vector<std::string>& labels)
{
    labels.clear();
    int count = 0;
    if (!dimension.empty() && parseInt(dimension.c_str(), count)) {
        for (int i = 1; i <= count; ++i) {
            const std::string number = std::to_string(i);
            labels.push_back(count < 10 ? number : zeroPadPrefix(i, count, number.c_str()));
        }
        return true;
    }
    MVC_symbol_info* type = findSymbol(dimension);
    if (type == nullptr || type->type() != ENUM_DECL) return false;
    const int elements = type->definedElementCount();
    for (int position = 1; position <= elements; ++position)
        labels.push_back(type->enumElementNameAt(position));
    return true;
}

// Reads dimensions by the same rules as dimensionLabels but yields one size for each, and fails at
// the first one that cannot be resolved.
bool MVC_modelDyn::dimensionSizes(const std::vector<std::string>& dimensions,
                                  std::vector<int>& sizes)
{
    sizes.clear();
    for (const std::string& dimension : dimensions) {
        int size = 0;
        if (dimension.empty() || !parseInt(dimension.c_str(), size)) {
            MVC_symbol_info* type = findSymbol(dimension);
            if (type == nullptr || type->type() != ENUM_DECL) return false;
            size = type->definedElementCount();
        }
        sizes.push_back(size);
    }
    return true;
}

// Expands one array record into chained element entries and an arrayMap record with its sizes.
void MVC_modelDyn::createArrayEntries(const std::string& name, const t_symbolEntry& record,
                                      void* address, int elementType,
                                      const std::string& enumTypeText,
                                      const std::string& dimensionText)
{
    bool protectedAny = false;
    std::vector<std::string> dimensions =
        splitString(protectNestedCommas(dimensionText, protectedAny), ',', false, false);
    if (protectedAny) {
        for (std::string& dimension : dimensions) dimension = replaceChar(dimension, '@', ',');
    }
    std::vector<std::vector<std::string>> labels(dimensions.size());
    for (std::size_t d = 0; d < dimensions.size(); ++d) {
        // All dimensions are resolved before any element is created, so an unknown one leaves no
        // half-built array behind.
        if (!dimensionLabels(dimensions[d], labels[d])) return;
    }
    std::vector<int> sizes;
    if (dimensions.empty() || !dimensionSizes(dimensions, sizes)) return;

    int counter = 0;
    MVC_symbol_info* first = nullptr;
    MVC_symbol_info* last = nullptr;
    createArrayElements(0, name + "[", labels, record, address, elementType, enumTypeText,
                        counter, first, last);

    // An array already recorded under this name keeps its record, with its first element and
    // sizes. The property copy below applies to whichever record is in the map.
    auto stored = arrayMap.emplace(name, MVC_arrayInfo(owner, first, sizes));
    if (stored.second) stored.first->second.name = name;
    const auto property = propertyMap.find(name);
    if (property != propertyMap.end() && property->second != nullptr)
        *stored.first->second.propertyRecord() = *property->second;
}

// Recurses over the dimensions and creates an element at the innermost one, so the last index runs
// fastest. The counter is shared by all levels: in a 2 by 3 REAL array, element [2,1] has counter
// 3 and lies 24 bytes after the start. The labels must hold at least one dimension.
void MVC_modelDyn::createArrayElements(std::size_t dimension, const std::string& prefix,
                                       const std::vector<std::vector<std::string>>& labels,
                                       const t_symbolEntry& record, void* address,
                                       int elementType, const std::string& enumTypeText,
                                       int& counter, MVC_symbol_info*& first,
                                       MVC_symbol_info*& last)
{
    const std::size_t stride = elementStride(elementType);
    for (const std::string& label : labels[dimension]) {
        // The first prefix already ends in "[", so only later dimensions need a comma.
        const std::string next = dimension == 0 ? prefix + label : prefix + "," + label;
        if (dimension + 1 < labels.size()) {
            createArrayElements(dimension + 1, next, labels, record, address, elementType,
                                enumTypeText, counter, first, last);
            continue;
        }
        void* elementAddress =
            address != nullptr && stride != 0
                ? static_cast<char*>(address) + static_cast<std::size_t>(counter) * stride
                : nullptr;
        MVC_symbol_info* element = createScalarEntry(next + "]", record, elementType,
                                                     elementAddress,
                                                     record.storageIndex + counter, enumTypeText);
        // An element whose name was refused is left out of the chain, but the counter still
        // advances below, so the addresses and storage indices of the following elements stay
        // right.
        if (element != nullptr) {
            if (last != nullptr) last->setNextInChain(element);
            else first = element;
            last = element;
            if (ordinals) {
                const auto ordinal = ordinals->find(next + "]");
                // Without an ordinal of its own, an element counts down from the record's: with
                // 10, the first gets 9 and the second 8. Negative results become -1, the value
                // addSymbol gives its records.
                const int fromRecord = record.ordinal - (counter + 1);
                if (ordinal != ordinals->end()) element->setOrdinal(ordinal->second);
                else element->setOrdinal(fromRecord < 0 ? -1 : fromRecord);
            }
        }
        ++counter;
    }
}
