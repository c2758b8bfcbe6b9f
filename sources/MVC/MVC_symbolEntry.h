#pragma once
// One record of a model's symbols table: a type declaration or a variable, as the partition
// symbol table reader and the registration of built-in variables fill it and the symbol
// entries are built from it. Texts point to zero-terminated texts owned elsewhere (the model's
// text pool); a null text reads as empty.
//
// A fresh record has every field zero or empty except propertyFlag1 (editable), which is true,
// and the two visibilities, which are "NO": the defaults of a property record.
struct t_symbolEntry {
    // A type name with an optional index part ("REAL[3]"), the name of a declared enumeration
    // type, "EQUIV" for an alias, "$" at the end of the list.
    const char* typeText = nullptr;
    // The variable's or type's name; for "EQUIV" the alias name.
    const char* name = nullptr;
    // The tag of the model vector holding the value ("dyn", "unkR", ...); for "EQUIV" the name
    // of the aliased variable.
    const char* storageArray = nullptr;
    const char* units = nullptr;
    const char* reservedText = nullptr;
    int storageIndex = 0;
    int reservedNumber = 0;
    double minValue = 0.0;
    double maxValue = 0.0;
    int category = 0;
    const char* station = nullptr;
    bool isAlias = false;
    // The property flags: editable, stored, traced.
    bool propertyFlag1 = true;
    bool propertyFlag2 = false;
    bool propertyFlag3 = false;
    // -1 when unassigned.
    int ordinal = 0;
    const char* deckInVisibility = "NO";
    const char* deckOutVisibility = "NO";
};
