// Symbol entries: construction, value access with type conversion, value texts, range checks
// and enumeration questions. The deck handle's answers are in MVC_symbol_infoDeck.cpp.
#include "MVC/MVC_symbol_info.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <utility>

#include "MVC/MVC_symbolEntry.h"
#include "core/INTEG_topClass.h"
#include "core/INTEG_variable.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_manager.h"
#include "core/TKI_numberText.h"

// Label texts of enumerations known by a name set instead of a declared type. The key is set id *
// 1000 + code, so code 15 of set 2 is found under 2015; sets stay apart only while codes lie in
// 0..999. value() reads it and gives "UNKNOWN" for a key that is not there.
std::map<int, std::string> enumerationLabels;

namespace {

// Catalogue entries reported by the entries.
const int kUnknownVariable = 202;       // "Cannot find variable %s in current model"
const int kWrongEnumValue = 223;        // "Enumerative value is wrong: %s"
const int kCannotSetFromText = 228;     // "Variable %s cannot be set with value %s"
const int kRangeViolation = 257;

// REAL constants count as equal when they differ by less than this.
const double kConstantTolerance = 1e-5;

// The largest 32-bit int, with which the default constructor marks indices and numbers that nobody
// has set yet; 0 could not serve, being an ordinary index.
const int kUnlimited = 2147483647;

// Source position handed to handleSoftwareError by checkRanges. Both parts are fixed values, so
// the reported position stays the same when code above it moves.
const char* kSourceFile = "sources/MVC/MVC_symbol_info";
const int kCheckRangesLine = 728;

// The process-wide pool behind internText. It is never destroyed: a model in static storage is
// destroyed after every function-local static made later, and its entries' destructors still
// empty the pool.
std::set<std::string>& textPool()
{
    static std::set<std::string>* const pool = new std::set<std::string>();
    return *pool;
}

// Constructing a std::string from a null pointer is undefined, so texts of records and definitions
// pass through here first.
const char* textOrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Serves for entry types and for the types of TKI_value alike, so a STRING can be assigned to a
// FILEPATH and the other way round.
bool isTextType(int type) { return type == STRING || type == FILEPATH; }

// A REAL value truncated toward zero, kept inside the int range (NaN gives 0).
int truncatedInt(double value)
{
    // NaN has to be caught first: both comparisons below are false for it and it would reach the
    // cast, which is undefined for NaN.
    if (std::isnan(value)) return 0;
    // Casting a double outside the int range is undefined, hence the limits before the cast: 3e9
    // gives 2147483647, while 2.9 gives 2 and -2.9 gives -2.
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(value);
}

// The number of a REAL, INTEGER or BOOLEAN source; false for other sources.
bool numberOf(const TKI_value& value, double& number)
{
    switch (value.type()) {
    case REAL: number = value.realValue(); return true;
    case INTEGER: number = value.intValue(); return true;
    case BOOLEAN: number = value.boolValue() ? 1.0 : 0.0; return true;
    default: return false;
    }
}

// Integer counterpart of numberOf: a REAL 2.7 arrives as 2 and true as 1. On false, number keeps
// what the caller put there.
bool integerOf(const TKI_value& value, int& number)
{
    switch (value.type()) {
    case REAL: number = truncatedInt(value.realValue()); return true;
    case INTEGER: number = value.intValue(); return true;
    case BOOLEAN: number = value.boolValue() ? 1 : 0; return true;
    default: return false;
    }
}

// Replaces each line feed and tab by one blank, so the length stays the same: "a", tab, "b"
// becomes "a b". Works on a copy; the model's own text is not touched. A null text gives an empty
// one.
std::string withBlanksForBreaks(const char* text)
{
    std::string result(textOrEmpty(text));
    for (char& c : result) {
        if (c == '\n' || c == '\t') c = ' ';
    }
    return result;
}

// An unchecked cast: the address must be the storage of an ENUM_DECL entry, as
// enumDefinitionAddress delivers it. Null stays null, so callers test the result.
INTEG_enumType* enumDefinition(void* address) { return static_cast<INTEG_enumType*>(address); }

// A BOOLEAN value is one byte that model code may have written with any value; not zero is true.
bool byteAt(const void* address) { return *static_cast<const unsigned char*>(address) != 0; }

}  // namespace

// Entry built from single arguments. stringHeld decides how a text's address is read: true means
// it points to a std::string, false that it points to a 32-bit offset into stringPool. An
// enumeration is described by nameSetId here, as no type entry is passed.
MVC_symbol_info::MVC_symbol_info(const std::string& name, INTEG_topClass* owner,
                                 const std::string& units, int type, int category,
                                 void* valueAddress, const std::string& storageArray,
                                 int storageIndex, double minValue, double maxValue,
                                 bool stringHeld, const char* stringPool, int nameSetId)
    : m_owner(owner),
      m_name(name),
      m_units(units),
      m_valueAddress(valueAddress),
      m_storageArray(storageArray),
      m_storageIndex(storageIndex),
      m_type(type),
      m_category(category),
      m_nameSetId(nameSetId),
      m_minValue(minValue),
      m_maxValue(maxValue),
      m_stringHeld(stringHeld),
      m_stringPool(stringPool)
{
}

// Entry built from a record of the symbols table. Units, storage tag and station are copied, so
// the record may go afterwards. Name and storage index come from the arguments; the record's own
// fields for them are not read. For an ENUM variable, enumTypeEntry must be the entry of its
// declared type and must outlive this one, since only the pointer is kept.
MVC_symbol_info::MVC_symbol_info(const std::string& name, INTEG_topClass* owner, int type,
                                 void* valueAddress, int storageIndex,
                                 MVC_symbol_info* enumTypeEntry, const t_symbolEntry& record)
    : m_owner(owner),
      m_name(name),
      m_units(textOrEmpty(record.units)),
      m_valueAddress(valueAddress),
      m_storageArray(textOrEmpty(record.storageArray)),
      m_storageIndex(storageIndex),
      m_type(type),
      m_category(record.category),
      m_enumTypeEntry(enumTypeEntry),
      m_minValue(record.minValue),
      m_maxValue(record.maxValue),
      m_isAlias(record.isAlias),
      m_station(textOrEmpty(record.station)),
      m_ordinal(record.ordinal)
{
}

// Blank entry, to be filled by assignment or by the setters.
MVC_symbol_info::MVC_symbol_info()
    : m_storageIndex(kUnlimited),
      m_nameSetId(kUnlimited),
      m_boxZNumber(kUnlimited),
      m_boxNumber(kUnlimited),
      m_minValue(DBL_MIN),
      m_maxValue(DBL_MAX),
      m_boundaryINumber(kUnlimited),
      m_boundLawNumber(kUnlimited),
      m_stringHeld(false),
      m_ordinal(kUnlimited)
{
}

// Copies the description and the value address, not the value itself. Owner, units, alias mark,
// station and deck record of the target stay as they were. The previous entry is not taken over
// either: the destructor deletes it, so two entries sharing one would delete it twice.
MVC_symbol_info& MVC_symbol_info::operator=(const MVC_symbol_info& other)
{
    if (this == &other) return *this;
    m_name = other.m_name;
    m_valueAddress = other.m_valueAddress;
    m_storageArray = other.m_storageArray;
    m_storageIndex = other.m_storageIndex;
    m_type = other.m_type;
    m_category = other.m_category;
    m_boxLabel = other.m_boxLabel;
    m_boxKindI = other.m_boxKindI;
    m_enumTypeEntry = other.m_enumTypeEntry;
    m_nameSetId = other.m_nameSetId;
    m_boxZNumber = other.m_boxZNumber;
    m_boxNumber = other.m_boxNumber;
    m_minValue = other.m_minValue;
    m_maxValue = other.m_maxValue;
    m_boundaryINumber = other.m_boundaryINumber;
    m_boundLawNumber = other.m_boundLawNumber;
    m_stringHeld = other.m_stringHeld;
    m_stringPool = other.m_stringPool;
    m_ordinal = other.m_ordinal;
    m_extraText1 = other.m_extraText1;
    m_extraText2 = other.m_extraText2;
    // A target that already stands in a chain keeps its own successor; taking the other's link
    // would cut off the entries behind it.
    if (m_nextInChain == nullptr) m_nextInChain = other.m_nextInChain;
    return *this;
}

MVC_symbol_info::~MVC_symbol_info()
{
    // An entry owns the one it replaced. Deleting it runs this destructor again for that entry's
    // predecessor, so the whole line of replaced entries goes with the newest.
    delete m_previousEntry;
    textPool().clear();
}

// --- value access --------------------------------------------------------------------------

void MVC_symbol_info::reportNoStorage()
{
    if (m_owner != nullptr) m_owner->runErrReport(kUnknownVariable, m_name.c_str());
}

// Reads the model's storage anew on each call and converts it into m_valueCache, to which the
// result refers: the next call on the same entry overwrites it, so a caller comparing two readings
// must copy the first. Without storage the error is reported and the cache is returned with
// whatever it held before.
TKI_value& MVC_symbol_info::value()
{
    void* address = deckVarValueAddress();
    if (address == nullptr) {
        reportNoStorage();
        return m_valueCache;
    }
    switch (m_type) {
    case REAL: m_valueCache = *static_cast<const double*>(address); break;
    case INTEGER: m_valueCache = *static_cast<const std::int32_t*>(address); break;
    case BOOLEAN: m_valueCache = byteAt(address); break;
    case STRING:
    case FILEPATH: {
        std::string text;
        // Held texts are read from a std::string, pooled ones from the pool at the stored offset;
        // with neither, the value is an empty text.
        if (m_stringHeld) {
            text = withBlanksForBreaks(static_cast<const std::string*>(address)->c_str());
        } else if (m_stringPool != nullptr) {
            text = withBlanksForBreaks(m_stringPool + *static_cast<const std::int32_t*>(address));
        }
        m_valueCache = text;
        break;
    }
    case ENUM: {
        const int code = *static_cast<const std::int32_t*>(address);
        // A negative set id means that the names come from the declared type; otherwise the label
        // table is asked.
        if (m_nameSetId < 0) {
            m_valueCache = enumElementName(code);
        } else {
            const auto label = enumerationLabels.find(m_nameSetId * 1000 + code);
            m_valueCache = label != enumerationLabels.end() ? label->second : "UNKNOWN";
        }
        break;
    }
    default: break;
    }
    return m_valueCache;
}

// Fast read without conversion or report: the storage is taken as a double whatever the entry's
// type, so call it on REAL entries only. Missing storage reads as 0, which cannot be told from a
// stored 0.
double MVC_symbol_info::valueAsReal()
{
    const void* address = deckVarValueAddress();
    return address != nullptr ? *static_cast<const double*>(address) : 0.0;
}

// Like valueAsReal, for storage that holds a 32-bit integer: INTEGER entries, and ENUM entries for
// their code.
int MVC_symbol_info::valueAsInteger()
{
    const void* address = deckVarValueAddress();
    return address != nullptr ? *static_cast<const std::int32_t*>(address) : 0;
}

bool MVC_symbol_info::valueAsBoolean()
{
    const void* address = deckVarValueAddress();
    return address != nullptr && byteAt(address);
}

// Gives the text as stored, with line feeds and tabs, unlike value(). A held text's pointer leads
// into the model's own string and goes stale when that string is changed. Null means no storage or
// a type that is neither text nor ENUM; a text entry without a pool gives "".
const char* MVC_symbol_info::valueText()
{
    void* address = deckVarValueAddress();
    if (address == nullptr) return nullptr;
    if (isTextType(m_type)) {
        if (m_stringHeld) return static_cast<const std::string*>(address)->c_str();
        if (m_stringPool == nullptr) return "";
        return m_stringPool + *static_cast<const std::int32_t*>(address);
    }
    if (m_type == ENUM) return elementNameOfValue(*static_cast<const std::int32_t*>(address));
    return nullptr;
}

// Accepted sources by entry type, and what an unforced constant compares:
//   REAL     REAL, INTEGER, BOOLEAN as a double        |new - current| < 1e-5
//   INTEGER  INTEGER, BOOLEAN, REAL truncated to zero  equal
//   BOOLEAN  BOOLEAN                                   equal
//   STRING, FILEPATH  STRING, FILEPATH (held texts only; pooled ones are read-only)  same text
//   ENUM     INTEGER unchecked; a text: element name, or a position 1..count  equal
// Any other combination is refused without a report.
bool MVC_symbol_info::assignValue(const TKI_value& value, bool force)
{
    void* address = deckVarValueAddress();
    if (address == nullptr) {
        reportNoStorage();
        return false;
    }
    // For an unforced constant nothing is written, and true means that the constant already has
    // the asked value: with 2.0 stored, 2.000001 gives true and 2.1 gives false.
    const bool compareOnly = m_category == CTE && !force;
    switch (m_type) {
    case REAL: {
        double number = 0.0;
        if (!numberOf(value, number)) return false;
        double& stored = *static_cast<double*>(address);
        if (compareOnly) return std::fabs(number - stored) < kConstantTolerance;
        stored = number;
        return true;
    }
    case INTEGER: {
        int number = 0;
        if (!integerOf(value, number)) return false;
        std::int32_t& stored = *static_cast<std::int32_t*>(address);
        if (compareOnly) return number == stored;
        stored = number;
        return true;
    }
    case BOOLEAN: {
        if (value.type() != BOOLEAN) return false;
        if (compareOnly) return value.boolValue() == byteAt(address);
        *static_cast<unsigned char*>(address) = value.boolValue() ? 1 : 0;
        return true;
    }
    case STRING:
    case FILEPATH: {
        if (!isTextType(value.type()) || !m_stringHeld) return false;
        std::string& stored = *static_cast<std::string*>(address);
        if (compareOnly) return value.stringValue() == stored;
        // The string takes its own copy of the characters, so it does not depend on how long the
        // pool keeps them.
        stored = internText(value.stringValue());
        return true;
    }
    case ENUM: {
        std::int32_t& stored = *static_cast<std::int32_t*>(address);
        if (value.type() == INTEGER) {
            if (compareOnly) return value.intValue() == stored;
            stored = value.intValue();
            return true;
        }
        if (!isTextType(value.type())) return false;
        const std::string& text = value.stringValue();
        // The element name is tried before the number, so a text that is both is taken as a name.
        const int element = enumValueOf(text);
        if (element != -1) {
            if (compareOnly) return enumElementName(stored) == text;
            stored = element;
            return true;
        }
        int position = 0;
        // Values count from 1, so a position can be stored as it is: with three elements "3"
        // stores 3, while "0" and "4" end in the report below.
        if (parseInt(text.c_str(), position) && position > 0 && position <= enumElementCount()) {
            if (compareOnly) return position == stored;
            stored = position;
            return true;
        }
        if (m_owner != nullptr) m_owner->runErrReport(kWrongEnumValue, text.c_str());
        return false;
    }
    default: return false;
    }
}

bool MVC_symbol_info::isWritable() { return true; }

// Turns a text into a value of the given type without touching any entry. Numbers need a non-empty
// text; BOOLEAN knows just the three spellings of each word, so "1" is refused. For STRING, ENUM
// and FILEPATH a null text counts as empty and is accepted. On false, out is left as it was.
bool MVC_symbol_info::parseValueText(const char* text, int type, TKI_value& out)
{
    switch (type) {
    case REAL: {
        double number = 0.0;
        if (text == nullptr || *text == '\0' || !parseReal(text, number, true)) return false;
        out = number;
        return true;
    }
    case INTEGER: {
        int number = 0;
        if (text == nullptr || *text == '\0' || !parseInt(text, number)) return false;
        out = number;
        return true;
    }
    case BOOLEAN: {
        const std::string word(textOrEmpty(text));
        if (word == "true" || word == "TRUE" || word == "True") {
            out = true;
            return true;
        }
        if (word == "false" || word == "FALSE" || word == "False") {
            out = false;
            return true;
        }
        return false;
    }
    case STRING:
    case ENUM:
    // An enumeration text is not checked here; assignValue looks it up among the elements.
    case FILEPATH: out = std::string(textOrEmpty(text)); return true;
    default: return false;
    }
}

// Parses by the entry's type and assigns with force, so constants are overwritten too. A failed
// assignment may report twice: a wrong element name gives entry 223 from assignValue and then 228
// from here.
bool MVC_symbol_info::setValueFromText(const char* text)
{
    TKI_value parsed;
    if (parseValueText(text, type(), parsed) && assignValue(parsed, true)) return true;
    if (m_owner != nullptr) m_owner->runErrReport(kCannotSetFromText, m_name.c_str(), textOrEmpty(text));
    return false;
}

void MVC_symbol_info::checkRanges()
{
    // Limits that are both 0, as in a fresh record, mean that no range was given.
    if (m_minValue == 0.0 && m_maxValue == 0.0) return;
    // Tested before value() is called, because value() would return its old cache and that would
    // be checked as if it were current.
    if (deckVarValueAddress() == nullptr) {
        reportNoStorage();
        return;
    }
    const TKI_value& current = value();
    double number = 0.0;
    if (current.type() == REAL || current.type() == INTEGER) {
        number = current.realValue();
    } else if (TKI_manager* handler = manager()) {
        handler->handleSoftwareError(SW_ERROR, kSourceFile, kCheckRangesLine,
                                     "Data type in checkRanges is not valid", "SW");
    }
    // The limits themselves are allowed: with 0 to 10, a value of 10 passes and 10.5 is reported.
    if ((number < m_minValue || number > m_maxValue) && m_owner != nullptr)
        m_owner->reportOutOfRangeViolation(kRangeViolation, m_name, number, m_minValue, m_maxValue);
}

// --- enumerations --------------------------------------------------------------------------

void* MVC_symbol_info::enumDefinitionAddress()
{
    if (m_type == ENUM_DECL) return deckVarValueAddress();
    return m_enumTypeEntry != nullptr ? m_enumTypeEntry->deckVarValueAddress() : nullptr;
}

// Reads this entry's own storage as a definition, without looking at the type, so it is meant for
// ENUM_DECL entries; enumElementCount serves variables as well.
int MVC_symbol_info::definedElementCount()
{
    void* address = deckVarValueAddress();
    return address != nullptr ? enumDefinition(address)->maxElems() : 0;
}

const char* MVC_symbol_info::elementNameOfValue(int value)
{
    INTEG_enumType* definition = enumDefinition(enumDefinitionAddress());
    if (definition == nullptr || definition->names == nullptr) return "";
    const int count = definition->maxElems();
    if (count <= 0) return "";
    // A value outside 1..count shows as the first element: with three elements, 0 and 4 both give
    // the name of 1. An enumeration variable that was never set thus still has a name.
    if (value < 1 || value > count) value = 1;
    return textOrEmpty(definition->names[value - 1]);
}

std::string MVC_symbol_info::enumElementName(int value) { return elementNameOfValue(value); }

// Name by place in the declaration, not by value. Position 0 is taken as 1, but one beyond the
// count gives an empty text, where elementNameOfValue would fall back to the first name.
std::string MVC_symbol_info::enumElementNameAt(int position)
{
    INTEG_enumType* definition = enumDefinition(enumDefinitionAddress());
    if (definition == nullptr || definition->names == nullptr) return "";
    if (position == 0) position = 1;
    const int count = definition->maxElems();
    if (position < 1 || position > count) return "";
    // Declaration order is the order of the value table; names are indexed by value - 1.
    int elementValue = position;
    // With the value table {2, 1, 3}, position 1 leads to value 2 and so to names[1]. Where there
    // is no table, or it is shorter than the position, the position itself serves as the value.
    if (definition->values != nullptr && position <= definition->size)
        elementValue = definition->values[position - 1];
    // The table's content is checked as well, since it becomes an index into names.
    if (elementValue < 1 || elementValue > count) return "";
    return textOrEmpty(definition->names[elementValue - 1]);
}

int MVC_symbol_info::enumElementCount()
{
    INTEG_enumType* definition = enumDefinition(enumDefinitionAddress());
    return definition != nullptr ? definition->maxElems() : 0;
}

// Reverse of elementNameOfValue: index 0 is value 1. The comparison is exact in upper and lower
// case, the first of equal names wins, and -1, which is no element value, means not found.
int MVC_symbol_info::enumValueOf(const std::string& elementName)
{
    INTEG_enumType* definition = enumDefinition(enumDefinitionAddress());
    if (definition == nullptr || definition->names == nullptr) return -1;
    const int count = definition->maxElems();
    for (int i = 0; i < count; ++i) {
        if (elementName == textOrEmpty(definition->names[i])) return i + 1;
    }
    return -1;
}

int MVC_symbol_info::resolvedStorageIndex()
{
    // An enumeration variable answers with the index of its type declaration; storageIndex() gives
    // its own.
    if (m_type == ENUM && m_enumTypeEntry != nullptr) return m_enumTypeEntry->resolvedStorageIndex();
    return m_storageIndex;
}

std::string MVC_symbol_info::enumTypeName()
{
    return m_enumTypeEntry != nullptr ? m_enumTypeEntry->name() : std::string();
}

// Equal texts share one pooled copy. A std::set does not move its elements on insertion, so the
// pointer survives later calls, but not the emptying of the pool, which the destructor of any
// entry does: copy the text if it must last longer.
const char* MVC_symbol_info::internText(const std::string& text)
{
    return textPool().insert(text).first->c_str();
}

// --- plain accessors -----------------------------------------------------------------------

void MVC_symbol_info::setName(const std::string& name) { m_name = name; }
const std::string& MVC_symbol_info::name() { return m_name; }
void MVC_symbol_info::setCategory(int category) { m_category = category; }
int MVC_symbol_info::category() { return m_category; }
// Only the pointer is kept, so the label must outlive the entry.
void MVC_symbol_info::setBoxLabel(const char* label) { m_boxLabel = label; }
const char* MVC_symbol_info::boxLabel() { return m_boxLabel; }
void MVC_symbol_info::setBoxZNumber(int number) { m_boxZNumber = number; }
int MVC_symbol_info::boxZNumber() { return m_boxZNumber; }
void MVC_symbol_info::setBoxKindI(bool on) { m_boxKindI = on; }
bool MVC_symbol_info::boxKindI() { return m_boxKindI; }
const std::string& MVC_symbol_info::storageArray() { return m_storageArray; }
int MVC_symbol_info::storageIndex() { return m_storageIndex; }
void MVC_symbol_info::setBoundaryINumber(int number) { m_boundaryINumber = number; }
int MVC_symbol_info::boundaryINumber() { return m_boundaryINumber; }
void MVC_symbol_info::setBoxNumber(int number) { m_boxNumber = number; }
int MVC_symbol_info::boxNumber() { return m_boxNumber; }
void MVC_symbol_info::setBoundLawNumber(int number) { m_boundLawNumber = number; }
int MVC_symbol_info::boundLawNumber() { return m_boundLawNumber; }
// Links the chain that lastInChain walks. It is separate from the previous-entry line: successors
// here are not owned and not deleted.
void MVC_symbol_info::setNextInChain(MVC_symbol_info* next) { m_nextInChain = next; }
MVC_symbol_info* MVC_symbol_info::nextInChain() { return m_nextInChain; }
void MVC_symbol_info::setMinValue(double value) { m_minValue = value; }
double MVC_symbol_info::minValue() { return m_minValue; }
void MVC_symbol_info::setMaxValue(double value) { m_maxValue = value; }
double MVC_symbol_info::maxValue() { return m_maxValue; }
void MVC_symbol_info::setIsAlias(bool on) { m_isAlias = on; }
bool MVC_symbol_info::isAlias() { return m_isAlias; }
void MVC_symbol_info::setStation(std::string station) { m_station = std::move(station); }
std::string MVC_symbol_info::station() { return m_station; }
void MVC_symbol_info::setOrdinal(int ordinal) { m_ordinal = ordinal; }
int MVC_symbol_info::ordinal() { return m_ordinal; }
void MVC_symbol_info::setExtraText1(std::string text) { m_extraText1 = std::move(text); }
std::string MVC_symbol_info::extraText1() { return m_extraText1; }
void MVC_symbol_info::setExtraText2(std::string text) { m_extraText2 = std::move(text); }
std::string MVC_symbol_info::extraText2() { return m_extraText2; }
std::string MVC_symbol_info::units() { return m_units; }
// Hands over ownership: the entry must come from new and belong to no other. From then on this
// entry's value is read and written in the storage of the given one. An entry set earlier is not
// deleted here.
void MVC_symbol_info::setPreviousEntry(MVC_symbol_info* entry) { m_previousEntry = entry; }
MVC_symbol_info* MVC_symbol_info::previousEntry() { return m_previousEntry; }
// The entry's own address, even when it replaced another; value access goes through
// deckVarValueAddress instead.
void* MVC_symbol_info::valueAddress() { return m_valueAddress; }
void MVC_symbol_info::setValueAddress(void* address) { m_valueAddress = address; }
// Empty units give a pair of quotes, not an empty text.
std::string MVC_symbol_info::quotedUnits() { return "\"" + m_units + "\""; }
bool MVC_symbol_info::hasBoundEquation() { return m_boundLawNumber > 0; }
bool MVC_symbol_info::isUnknown() { return m_category == DYNAMIC || m_category == ALGEBRAIC; }
MVC_symbol_info* MVC_symbol_info::enumTypeEntry() { return m_enumTypeEntry; }
int MVC_symbol_info::nameSetId() { return m_nameSetId; }
INTEG_topClass* MVC_symbol_info::owner() { return m_owner; }
// Keeps the pointer only; the destructor leaves the record alone.
void MVC_symbol_info::linkDeckVar(TKI_deckVar* record) { m_deckVar = record; }

// Gives the entry itself when nothing follows. The chain must not lead back into itself, or the
// walk would not end.
MVC_symbol_info* MVC_symbol_info::lastInChain()
{
    MVC_symbol_info* entry = this;
    while (entry->nextInChain() != nullptr) entry = entry->nextInChain();
    return entry;
}

// Tells the caller the entry's real name only if it was asked for under another: an alias entry
// named "p_in" asked as "inlet" gives "p_in", asked as "p_in" an empty text. Entries not marked as
// alias give an empty text for every name.
std::string MVC_symbol_info::aliasName(const std::string& askedName)
{
    return m_isAlias && askedName != m_name ? m_name : std::string();
}

// Null for an entry without owner, so callers have to test it, as checkRanges does.
TKI_manager* MVC_symbol_info::manager() { return m_owner != nullptr ? m_owner->manager() : nullptr; }

// Follows the previous entries down to the first one and gives its address, so every entry that
// replaced another works on the same storage. Null means that the symbol has no value.
void* MVC_symbol_info::deckVarValueAddress()
{
    // The oldest entry of a replaced-entry chain holds the storage.
    return m_previousEntry != nullptr ? m_previousEntry->deckVarValueAddress() : m_valueAddress;
}
