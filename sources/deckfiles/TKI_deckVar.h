#pragma once
// One deck variable as the deck shows it to its callers: name, type and category names, units,
// admissible values, default and current input value in text form, FMI identifier, control
// flag and values, and its visibility as a deck input and as a deck output.
//
// A plain value record for model code (exported whole). Copies carry every field; a move empties
// the source's texts and keeps its numbers and flags. A new record has empty texts, zero numbers
// and false flags; a visibility code of 0 matches no visibility word.
//
// Visibility codes and words: 1 "PUBLIC", 2 "PRIVATE", 3 "NO". The setters keep each code and
// its word in step; a word written directly leaves its code as it was.
#include <string>

#include "core/ZELINT_export.h"

class ZELINT_API TKI_deckVar {
public:
    TKI_deckVar();
    TKI_deckVar(const TKI_deckVar& other);
    TKI_deckVar(TKI_deckVar&& other) noexcept;
    TKI_deckVar& operator=(const TKI_deckVar& other);
    TKI_deckVar& operator=(TKI_deckVar&& other) noexcept;
    ~TKI_deckVar();

    // Set deckInCode/deckIn (deckOutCode/deckOut) from a visibility word compared after Unicode
    // upper-casing, blanks included (text that is not UTF-8 is compared as it stands). True for
    // a known word, which is stored in its canonical form; otherwise false and nothing changes.
    bool setDeckIn(const char* word);
    bool setDeckOut(const char* word);

    std::string name;              // the key the deck stores the record under
    std::string reservedText1;
    std::string nameCopy;          // the supplier configuration sets it equal to name
    int idFmi;                     // FMI identifier
    std::string reservedText2;
    std::string type;              // "REAL", "INTEGER", "BOOLEAN", "STRING", "FILEPATH", ...
    std::string category;          // "EXPERIMENT_VAR", "CONSTANT", "EXPLICIT", "DERIVATIVE", ...
    bool hasBoundEquation;
    std::string inputValue;        // default input value
    std::string value;             // current input value
    std::string inputUnits;
    std::string inputCandidates;   // admissible values joined by '*'; empty: any value
    std::string pos;
    bool control;
    bool reservedFlag;
    std::string controlValues;
    std::string reservedText3;
    int deckInCode;
    std::string deckIn;
    int deckOutCode;
    std::string deckOut;
    std::string reservedText4;
};
