#pragma once
// Two plain records offered to callers and model code.
//
// INTEG_variable: the properties of one model variable as reported to callers (name, value as
// text, allowed values, type and category with their names, units, limits, Jacobian position,
// symbol flags, alias, station and deck visibility). Callers read the fields directly.
//
// INTEG_enumType: one enumeration (or set-of) type of the model: its element names, their
// number and their integer codes. The record points to arrays that the model code or the
// solver keeps for the life of the model; it owns nothing.
#include "core/ZELINT_export.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_value.h"

#include <string>

class ZELINT_API INTEG_variable {
public:
    // Every text empty, every number and flag zero.
    INTEG_variable();
    INTEG_variable(const INTEG_variable& other);
    INTEG_variable(INTEG_variable&& other) noexcept;
    INTEG_variable& operator=(const INTEG_variable& other);
    INTEG_variable& operator=(INTEG_variable&& other) noexcept;
    ~INTEG_variable();

    std::string name;             // as asked for (a trailing '.' names the derivative)
    bool settable;                // callers may set the variable
    std::string value;            // the current value as text
    std::string valueCopy;        // copy of `value` made when the record was filled
    bool hasOptions;              // BOOLEAN and the enumeration types
    std::string options;          // the allowed values joined by "*"
    MDL_e_type type;
    std::string typeName;
    MDL_var_type category;
    std::string categoryName;
    std::string description;
    std::string units;            // in double quotes
    double minValue;              // 0 together with maxValue 0: no range
    double maxValue;
    int jacobianPosition;         // one-based for a state variable, -1 otherwise
    bool isState;
    bool inBoundBlock;
    std::string extraText1;
    std::string extraText2;
    std::string extraText3;
    bool outputAllowed;
    bool numericFlag1;            // REAL, INTEGER and BOOLEAN
    bool numericFlag2;
    bool symbolFlag16;            // the symbol properties' first flag
    bool symbolFlag18;            // their third flag
    bool symbolFlag17;            // their second flag
    std::string alias;
    std::string station;
    std::string deckInput;        // "PUBLIC", "PRIVATE" or "NO"
    std::string deckOutput;
    int symbolId;
    int index;                    // one-based index of the variable in the model
};

class ZELINT_API INTEG_enumType {
public:
    // The value of countMark once count has been computed.
    static constexpr int computedMark = 345345;

    // Stores the three arguments; counts the names up to the null entry unless the count has
    // been computed before (a later insert keeps the earlier count).
    void insert(const char** elementNames, int elementCount, int* elementValues);
    // The number of names before the null entry, computed on first use; 0 without names.
    int maxElems();

    const char** names = nullptr;  // element names, ended by a null pointer; not owned
    int size = 0;                  // number of elements
    int* values = nullptr;         // `size` element codes in element order; not owned
    int count = 0;                 // names before the null entry, once countMark is set
    int countMark = 0;             // computedMark once count is computed
};
