/*
 * Presents one entry of an H5 store, reached through info, as a read-only model symbol. The value
 * getters fetch the entry's value cell and convert it according to kind(). Enumerations take a
 * further step through h5Manager, which supplies the type that turns stored numbers into labels.
 * Without an info the getters answer with fixed fallbacks, and the setters leave the entry
 * untouched.
 */
#include "reports/MVC_symbol_info_h5.h"

#include <cfloat>

#include "core/TKI_value.h"
#include "reports/RPT_saturated.h"

namespace {

// The integer answer for "no value". It is the largest 32-bit signed integer, so a cell that
// really holds that number looks the same to a caller.
const int kNone = 2147483647;

std::string text(const char* value)
{
    return value != nullptr ? value : "";
}

}  // namespace

MVC_symbol_info_h5::MVC_symbol_info_h5() : MVC_symbol_info(), MVC_symbol_prop("", "", true, false, false, "NO", "NO") {}

MVC_symbol_info_h5::~MVC_symbol_info_h5() = default;

int MVC_symbol_info_h5::kind()
{
    return info != nullptr ? info->kind() : -1;
}

ZH5::ZH5_valueCell* MVC_symbol_info_h5::valueCell()
{
    return info != nullptr ? info->valueCell() : nullptr;
}

ZH5::ZH5_enum* MVC_symbol_info_h5::enumeration()
{
    // The kind is tested before info is used: without an info, kind() gives -1. The index is then
    // checked against the number of types before the manager is asked, and a null result tells
    // callers that there are no labels.
    if (kind() != ZH5::ZH5_ENUMERATION || h5Manager == nullptr) return nullptr;
    std::int32_t index = info->enumTypeIndex();
    if (index < 0 || index >= h5Manager->enumerationTypeCount()) return nullptr;
    ZH5::ZH5_enum* found = nullptr;
    return h5Manager->enumerationOfType(&index, &found) ? found : nullptr;
}

// Returns a reference to one cached object that the next call refills, so a caller who needs an
// earlier value must copy it first.
TKI_value& MVC_symbol_info_h5::value()
{
    ZH5::ZH5_valueCell* cell = valueCell();
    if (cell == nullptr) {
        m_valueCache = TKI_value();
        return m_valueCache;
    }
    switch (kind()) {
    case ZH5::ZH5_REAL: m_valueCache = TKI_value(cell->real); break;
    case ZH5::ZH5_INTEGER: m_valueCache = TKI_value(static_cast<int>(cell->integer)); break;
    case ZH5::ZH5_BOOLEAN: m_valueCache = TKI_value(cell->integer != 0); break;
    case ZH5::ZH5_TEXT:
    case ZH5::ZH5_FILEPATH: m_valueCache = TKI_value(text(cell->text)); break;
    case ZH5::ZH5_ENUMERATION: {
        ZH5::ZH5_enum* type = enumeration();
        std::int32_t value = cell->integer;
        // An enumeration shows as its label. A missing type or a null label gives an empty text,
        // not the number.
        m_valueCache = TKI_value(type != nullptr ? text(type->labelOfValue(&value)) : std::string());
        break;
    }
    default: m_valueCache = TKI_value(); break;
    }
    return m_valueCache;
}

// DBL_MAX stands for "no number" and covers a missing cell as well as texts and file paths. An
// enumeration gives its stored number, not its label.
double MVC_symbol_info_h5::valueAsReal()
{
    ZH5::ZH5_valueCell* cell = valueCell();
    if (cell == nullptr) return DBL_MAX;
    switch (kind()) {
    case ZH5::ZH5_REAL: return cell->real;
    case ZH5::ZH5_INTEGER:
    case ZH5::ZH5_ENUMERATION: return cell->integer;
    case ZH5::ZH5_BOOLEAN: return cell->integer != 0 ? 1.0 : 0.0;
    default: return DBL_MAX;
    }
}

int MVC_symbol_info_h5::valueAsInteger()
{
    ZH5::ZH5_valueCell* cell = valueCell();
    if (cell == nullptr) return kNone;
    switch (kind()) {
    // A double can lie outside the range of int, where a plain cast has undefined behaviour, so
    // the conversion goes through saturatedInteger.
    case ZH5::ZH5_REAL: return saturatedInteger<int>(cell->real);
    case ZH5::ZH5_INTEGER:
    case ZH5::ZH5_ENUMERATION: return cell->integer;
    case ZH5::ZH5_BOOLEAN: return cell->integer != 0 ? 1 : 0;
    default: return kNone;
    }
}

bool MVC_symbol_info_h5::valueAsBoolean()
{
    ZH5::ZH5_valueCell* cell = valueCell();
    // True needs a cell of boolean kind: an integer cell holding 1 still gives false.
    return cell != nullptr && kind() == ZH5::ZH5_BOOLEAN && cell->integer != 0;
}

// A text cell without characters gives "", while null means that there is no text to show. The
// pointer is handed on without a copy, so it is good just as long as the cell or the enumeration
// type behind it keeps its text.
const char* MVC_symbol_info_h5::valueText()
{
    ZH5::ZH5_valueCell* cell = valueCell();
    if (cell == nullptr) return nullptr;
    switch (kind()) {
    case ZH5::ZH5_TEXT:
    case ZH5::ZH5_FILEPATH: return cell->text != nullptr ? cell->text : "";
    case ZH5::ZH5_ENUMERATION: {
        ZH5::ZH5_enum* type = enumeration();
        std::int32_t value = cell->integer;
        return type != nullptr ? type->labelOfValue(&value) : nullptr;
    }
    default: return nullptr;
    }
}

// The entry cannot be changed through this class: assignments answer false, and the setters here
// and further down ignore their argument.
bool MVC_symbol_info_h5::assignValue(const TKI_value&, bool) { return false; }
bool MVC_symbol_info_h5::setValueFromText(const char*) { return false; }
void MVC_symbol_info_h5::setName(const std::string&) {}
void MVC_symbol_info_h5::setCategory(int) {}
void MVC_symbol_info_h5::setValueAddress(void*) {}
void MVC_symbol_info_h5::setStation(std::string) {}

const std::string& MVC_symbol_info_h5::name()
{
    // The name is returned by reference, so it needs a string that outlives the call. It is
    // fetched while the cache is empty and not read again afterwards, even if info is later set to
    // another entry.
    if (m_cachedName.empty() && info != nullptr) m_cachedName = text(info->name());
    return m_cachedName;
}

int MVC_symbol_info_h5::category()
{
    return info != nullptr ? info->category() : 0;
}

const std::string& MVC_symbol_info_h5::storageArray()
{
    // Cached in the same way as the name, with the same consequence when info changes.
    if (m_cachedStorageName.empty() && info != nullptr) m_cachedStorageName = text(info->storageName());
    return m_cachedStorageName;
}

int MVC_symbol_info_h5::storageIndex()
{
    return info != nullptr ? info->storageIndex() : 0;
}

std::string MVC_symbol_info_h5::station()
{
    return info != nullptr ? text(info->station()) : std::string();
}

std::string MVC_symbol_info_h5::units()
{
    return info != nullptr ? text(info->units()) : std::string();
}

std::string MVC_symbol_info_h5::quotedUnits()
{
    return "\"" + units() + "\"";
}

int MVC_symbol_info_h5::type()
{
    switch (kind()) {
    case ZH5::ZH5_REAL: return REAL;
    case ZH5::ZH5_INTEGER: return INTEGER;
    case ZH5::ZH5_TEXT: return STRING;
    case ZH5::ZH5_BOOLEAN: return BOOLEAN;
    case ZH5::ZH5_ENUMERATION: return ENUM;
    case ZH5::ZH5_FILEPATH: return FILEPATH;
    default: return UNKNOWN_TYPE;
    }
}

// Answers 0 when there is no enumeration type, whereas definedElementCount answers kNone, so the
// two are not interchangeable in a test.
int MVC_symbol_info_h5::enumElementCount()
{
    ZH5::ZH5_enum* type = enumeration();
    return type != nullptr ? type->labelCount() : 0;
}

int MVC_symbol_info_h5::definedElementCount()
{
    ZH5::ZH5_enum* type = enumeration();
    return type != nullptr ? type->labelCount() : kNone;
}

std::string MVC_symbol_info_h5::enumElementName(int value)
{
    ZH5::ZH5_enum* type = enumeration();
    std::int32_t asked = value;
    return type != nullptr ? text(type->labelOfValue(&asked)) : std::string();
}

int MVC_symbol_info_h5::enumValueOf(const std::string& elementName)
{
    ZH5::ZH5_enum* type = enumeration();
    return type != nullptr ? type->valueOfLabel(elementName.c_str()) : kNone;
}

int MVC_symbol_info_h5::enumTypeIndex()
{
    // A type that was found implies an info and an index within range, so info can be used here
    // without a test of its own.
    return enumeration() != nullptr ? info->enumTypeIndex() : kNone;
}

int MVC_symbol_info_h5::resolvedStorageIndex()
{
    return enumTypeIndex();
}

MVC_symbol_info* MVC_symbol_info_h5::enumTypeEntry()
{
    return nullptr;
}

void MVC_symbol_info_h5::setAlias(std::string) {}
std::string MVC_symbol_info_h5::alias() { return info != nullptr ? text(info->alias()) : std::string(); }
void MVC_symbol_info_h5::setEditable(bool) {}
// Without an info, this getter and the stored, traced and deck visibility ones below fall back on
// the inherited members, while alias gives an empty text.
bool MVC_symbol_info_h5::editable() { return info != nullptr ? info->editable() : m_editable; }
void MVC_symbol_info_h5::setStored(bool) {}
bool MVC_symbol_info_h5::stored() { return info != nullptr ? info->stored() : m_stored; }
void MVC_symbol_info_h5::setTraced(bool) {}
bool MVC_symbol_info_h5::traced() { return info != nullptr ? info->traced() : m_traced; }
void MVC_symbol_info_h5::setDeckInVisibility(std::string) {}
std::string MVC_symbol_info_h5::deckInVisibility() { return info != nullptr ? text(info->deckIn()) : m_deckIn; }
void MVC_symbol_info_h5::setDeckOutVisibility(std::string) {}
std::string MVC_symbol_info_h5::deckOutVisibility() { return info != nullptr ? text(info->deckOut()) : m_deckOut; }
