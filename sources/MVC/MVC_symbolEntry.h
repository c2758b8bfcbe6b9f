#pragma once
// The records of a model's symbols table. t_symbolEntry: one type declaration or variable, as
// the partition symbol table reader and the registration of built-in variables fill it and the
// symbol entries are built from it; t_boundaryEntry, t_boxEntry and t_residueBox: one boundary,
// solution box and residue box of the partition. Texts point to zero-terminated texts owned
// elsewhere (the model's text pool); a null text reads as empty.
//
// A fresh record has every field zero or empty except propertyFlag1 (editable), which is true,
// and the two visibilities, which are "NO": the defaults of a property record.
#include <vector>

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

struct t_boundaryEntry {
    // "$" ends the list.
    const char* name = nullptr;
    int boundaryINumber = 0;
    // Positive when the boundary has a bound equation.
    int boundLawNumber = 0;
};

struct t_boxEntry {
    int number = 0;
    char kindLetter = 0;
    // -1 when not given.
    int boxNumber = -1;
    // Variable names separated by commas; null or "$" ends the list of boxes.
    const char* memberList = nullptr;
    const char* label = nullptr;
    // -1 when not given.
    int zNumber = -1;
};

// One residue box of the steady solver.
struct t_residueBox {
    int boxNumber = 0;
    // Position of the box's first residue in the model's residue vector; -1 without residues.
    int residueOffset = -1;
    // One number per residue of the box.
    std::vector<int> residueIds;
};
