// The symbol entry as the deck's handle on its variable: answers from the linked deck record
// (TKI_deckVar), the entry's own description where the record has nothing to say.
#include "MVC/MVC_symbol_info.h"

#include "core/TKI_enumNames.h"
#include "deckfiles/TKI_deckVar.h"

namespace {

// What a variable without a deck record answers from.
const TKI_deckVar& emptyDeckRecord()
{
    static const TKI_deckVar empty;
    return empty;
}

const char* const kDerivativeCategory = "DERIVATIVE";

}  // namespace

bool MVC_symbol_info::isDeckDerivative() const
{
    return m_deckVar != nullptr && m_deckVar->category == kDerivativeCategory;
}

// A REAL entry is REAL whatever its deck record says: the record's category is compared only for
// the others.
int MVC_symbol_info::type() { return m_type == REAL || isDeckDerivative() ? REAL : m_type; }

const TKI_deckVar& MVC_symbol_info::deckVarRecord()
{
    return m_deckVar != nullptr ? *m_deckVar : emptyDeckRecord();
}

int MVC_symbol_info::deckVarType() { return type(); }

std::string MVC_symbol_info::deckVarTypeName() { return varTypeName(type()); }

int MVC_symbol_info::deckVarCategory() { return isDeckDerivative() ? DERIVATIVE : m_category; }

std::string MVC_symbol_info::deckVarCategoryName()
{
    return isDeckDerivative() ? m_deckVar->category : varCategoryName(m_category);
}

std::string MVC_symbol_info::deckVarUnits()
{
    return m_deckVar != nullptr ? m_deckVar->inputUnits : m_units;
}

std::string MVC_symbol_info::deckVarDeckIn() { return deckVarRecord().deckIn; }
std::string MVC_symbol_info::deckVarDeckOut() { return deckVarRecord().deckOut; }
std::string MVC_symbol_info::deckVarInputValue() { return deckVarRecord().inputValue; }
std::string MVC_symbol_info::deckVarValue() { return deckVarRecord().value; }
