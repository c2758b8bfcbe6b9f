#pragma once
// The deck's handle on one model variable: what the deck and its programming interfaces read of
// a variable without knowing the model layer. The model's symbol entries implement it
// (MVC/MVC_symbol_info.h), so a handle stays valid as long as the model's symbol tables do.
//
// The variable's deck record (TKI_deckVar) is linked by the deck's variable cache; a variable
// without one answers from a shared empty record, whose texts are empty.
#include <string>

#include "core/ZELINT_export.h"

class TKI_deckVar;

class ZELINT_API INTEG_deck_intf_var {
public:
    // Operations in this order.
    // The linked record (callers take the variable's name from its `name`).
    virtual const TKI_deckVar& deckVarRecord() = 0;
    // The type code (MDL_e_type); REAL for a variable whose record's category is "DERIVATIVE".
    virtual int deckVarType() = 0;
    virtual std::string deckVarTypeName() = 0;
    // The category code (MDL_var_type); 3 for a variable whose record's category is "DERIVATIVE".
    virtual int deckVarCategory() = 0;
    virtual std::string deckVarCategoryName() = 0;
    virtual std::string deckVarUnits() = 0;
    // The record's deck-input and deck-output visibility words.
    virtual std::string deckVarDeckIn() = 0;
    virtual std::string deckVarDeckOut() = 0;
    // The record's default input value text (`inputValue`) and value text (`value`).
    virtual std::string deckVarInputValue() = 0;
    virtual std::string deckVarValue() = 0;
    // Where the value lives; for a variable that replaced earlier ones of its name, the storage
    // of the oldest of them.
    virtual void* deckVarValueAddress() = 0;
    // Destroys the whole variable entry.
    virtual ~INTEG_deck_intf_var() = default;
};
