#pragma once
// The symbol entry of one model variable, enumeration type or table. The entry does not hold
// the value: it holds the address of the value inside the model object (REAL a double,
// INTEGER and ENUM a 32-bit integer, BOOLEAN one byte, STRING and FILEPATH a std::string or,
// for read-only stores, a 32-bit offset into a text pool; the INTEG_enumType definition for an
// enumeration type), with the name, type, category, units, range and box attributes. It reads
// and writes the value with type conversion, parses value texts, checks the range and answers
// questions about enumerations. It is also the deck's handle on the variable
// (INTEG_deck_intf_var).
//
// Rules a caller must know:
// - Every value access goes through deckVarValueAddress(): an entry that replaced earlier
//   entries of its name (previousEntry) reads and writes the storage of the oldest of them, so
//   handles taken before the replacement stay consistent.
// - Constants (category CTE) are compared, not written, unless the assignment is forced; REAL
//   constants count as equal within 1e-5.
// - An entry without a value address refuses value(), assignValue() and checkRanges() with
//   catalogue report 202; the other readers answer 0, false or null.
// - internText() pointers live until the next symbol entry is destroyed.
#include <map>
#include <string>

#include "core/TKI_value.h"
#include "deck/INTEG_deck_intf_var.h"

class INTEG_topClass;
class TKI_manager;
class TKI_deckVar;
struct t_symbolEntry;

// The post-process element names of enumeration values: set number × 1000 + element value to
// the element name. Process-wide; empty until a post-process store installs its names. An ENUM
// entry with a name set (nameSetId >= 0) shows its values through it.
extern std::map<int, std::string> enumerationLabels;

class MVC_symbol_info : public virtual INTEG_deck_intf_var {
public:
    // Full form. Box, boundary and bound-law numbers and the ordinal are -1; links null.
    MVC_symbol_info(const std::string& name, INTEG_topClass* owner, const std::string& units,
                    int type, int category, void* valueAddress, const std::string& storageArray,
                    int storageIndex, double minValue, double maxValue, bool stringHeld,
                    const char* stringPool, int nameSetId);
    // Record form: units, storage array, range, category, station, alias flag and ordinal from
    // the symbols-table record; the value held as a std::string for the text types.
    MVC_symbol_info(const std::string& name, INTEG_topClass* owner, int type, void* valueAddress,
                    int storageIndex, MVC_symbol_info* enumTypeEntry, const t_symbolEntry& record);
    // Empty form (deck variable cache, post-process entries): no type or category, the numbers
    // 2147483647, the range [DBL_MIN, DBL_MAX].
    MVC_symbol_info();
    MVC_symbol_info(const MVC_symbol_info&) = delete;
    // Copies the description (name, address, storage, type, category, box, enumeration, range,
    // boundary, string storage, ordinal, extra texts; the chain link only when this entry has
    // none); owner, units, alias flag, station, previous entry, deck record and cached value stay.
    MVC_symbol_info& operator=(const MVC_symbol_info& other);

    // Virtual operations, in this order.
    // Destroys the chain of replaced entries and empties the process-wide text pool.
    ~MVC_symbol_info() override;
    // Refreshes the cached value from the storage and returns it. Texts have each line feed and
    // tab turned into a blank; an ENUM value shows its element name (or, with a name set, its
    // post-process label, "UNKNOWN" when there is none). Other types keep the cache unchanged.
    virtual TKI_value& value();
    virtual double valueAsReal();
    virtual int valueAsInteger();
    virtual bool valueAsBoolean();
    // STRING/FILEPATH: the stored text unchanged; ENUM: the element name of the value (as
    // enumElementName); other types null.
    virtual const char* valueText();
    // Stores (or, for an unforced constant, compares) the value; see MVC_symbol_info.cpp for the
    // accepted source types. An ENUM entry refuses a text that is neither an element name nor a
    // position 1..count with report 223. Other refusals are silent.
    virtual bool assignValue(const TKI_value& value, bool force);
    virtual bool isWritable();
    virtual void setName(const std::string& name);
    virtual const std::string& name();
    virtual void setCategory(int category);
    virtual int category();
    virtual void setBoxLabel(const char* label);
    virtual const char* boxLabel();
    virtual void setBoxZNumber(int number);
    virtual int boxZNumber();
    virtual void setBoxKindI(bool on);
    virtual bool boxKindI();
    virtual const std::string& storageArray();
    virtual int storageIndex();
    virtual void setBoundaryINumber(int number);
    virtual int boundaryINumber();
    virtual void setBoxNumber(int number);
    virtual int boxNumber();
    virtual void setBoundLawNumber(int number);
    virtual int boundLawNumber();
    virtual void setNextInChain(MVC_symbol_info* next);
    virtual MVC_symbol_info* nextInChain();
    virtual void setMinValue(double value);
    virtual double minValue();
    virtual void setMaxValue(double value);
    virtual double maxValue();
    virtual void setIsAlias(bool on);
    virtual bool isAlias();
    virtual void setStation(std::string station);
    virtual std::string station();
    virtual void setOrdinal(int ordinal);
    virtual int ordinal();
    virtual void setExtraText1(std::string text);
    virtual std::string extraText1();
    virtual void setExtraText2(std::string text);
    virtual std::string extraText2();
    virtual std::string units();
    // The entry takes ownership of the entry it replaced.
    virtual void setPreviousEntry(MVC_symbol_info* entry);
    virtual MVC_symbol_info* previousEntry();
    // The type code; REAL when the linked deck record's category is "DERIVATIVE".
    virtual int type();
    virtual void* valueAddress();
    virtual void setValueAddress(void* address);
    virtual std::string quotedUnits();
    virtual MVC_symbol_info* lastInChain();
    // The bound-law number is positive.
    virtual bool hasBoundEquation();
    // Element count of the enumeration definition this type-11 entry stores.
    virtual int definedElementCount();
    // Parses the text for the entry's type and assigns it forced; a failure of either step is
    // reported with catalogue entry 228 and changes nothing.
    virtual bool setValueFromText(const char* text);
    // Category DYNAMIC or ALGEBRAIC.
    virtual bool isUnknown();
    // The own name when the entry is an alias and the asked name differs from it, else empty.
    virtual std::string aliasName(const std::string& askedName);
    // The element name of a value; values outside 1..count give the first element's name;
    // empty without elements.
    virtual std::string enumElementName(int value);
    // The element at a 1-based position in declaration order (0 counts as 1); empty outside.
    virtual std::string enumElementNameAt(int position);
    // 0 when the entry has no enumeration.
    virtual int enumElementCount();
    // The value of the element with exactly that name, -1 when none.
    virtual int enumValueOf(const std::string& elementName);
    // ENUM entries: that of their enumeration type entry; else the storage index.
    virtual int resolvedStorageIndex();
    // The pooled copy of the text (process-wide pool, emptied when any entry is destroyed).
    virtual const char* internText(const std::string& text);
    virtual MVC_symbol_info* enumTypeEntry();
    virtual int nameSetId();
    virtual std::string enumTypeName();
    // For an entry with a range (not both limits exactly 0): a value below the minimum or above
    // the maximum goes to the owner's reportOutOfRangeViolation under 257, at most once per
    // call. Values other than REAL and INTEGER are a software error and test as 0.
    virtual void checkRanges();
    virtual INTEG_topClass* owner();
    virtual TKI_manager* manager();
    // Converts a value text for a type: REAL and INTEGER must convert whole (leading blanks
    // allowed, trailing ones not; a REAL text that stops at a '.' prints the decimal-separator
    // message); BOOLEAN "true"/"TRUE"/"True" and "false"/"FALSE"/"False"; STRING, ENUM and
    // FILEPATH take the text as a STRING. Any other type fails.
    virtual bool parseValueText(const char* text, int type, TKI_value& out);
    virtual void linkDeckVar(TKI_deckVar* record);

    // INTEG_deck_intf_var, answered from the linked deck record (MVC_symbol_infoDeck.cpp).
    const TKI_deckVar& deckVarRecord() override;
    int deckVarType() override;
    std::string deckVarTypeName() override;
    int deckVarCategory() override;
    std::string deckVarCategoryName() override;
    std::string deckVarUnits() override;
    std::string deckVarDeckIn() override;
    std::string deckVarDeckOut() override;
    std::string deckVarInputValue() override;
    std::string deckVarValue() override;
    void* deckVarValueAddress() override;

    // The enumeration definition: the own storage of a type-11 entry, else that of the
    // enumeration type entry, else null.
    void* enumDefinitionAddress();

protected:
    // The linked deck record's category is "DERIVATIVE".
    bool isDeckDerivative() const;
    // Reports catalogue entry 202 for this entry through the owner.
    void reportNoStorage();
    // The element name of a value as enumElementName gives it, as characters that live as long
    // as the enumeration definition; "" without elements.
    const char* elementNameOfValue(int value);

    TKI_value m_valueCache;
    INTEG_topClass* m_owner = nullptr;
    std::string m_name;
    std::string m_units;
    void* m_valueAddress = nullptr;
    std::string m_storageArray;
    int m_storageIndex = 0;
    int m_type = 0;
    int m_category = 0;
    const char* m_boxLabel = nullptr;
    bool m_boxKindI = false;
    MVC_symbol_info* m_enumTypeEntry = nullptr;
    int m_nameSetId = -1;
    int m_boxZNumber = -1;
    int m_boxNumber = -1;
    double m_minValue = 0.0;
    double m_maxValue = 0.0;
    MVC_symbol_info* m_nextInChain = nullptr;
    int m_boundaryINumber = -1;
    int m_boundLawNumber = -1;
    bool m_stringHeld = true;
    const char* m_stringPool = nullptr;
    bool m_isAlias = false;
    std::string m_station;
    MVC_symbol_info* m_previousEntry = nullptr;
    int m_ordinal = -1;
    std::string m_extraText1;
    std::string m_extraText2;
    TKI_deckVar* m_deckVar = nullptr;
};
