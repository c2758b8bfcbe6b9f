/*
 * Copies what a symbol and its optional properties hold into a flat record. The value, units and
 * category are filled before the type is checked, so a symbol of unknown type still yields them,
 * while its options, type flags and property fields keep what the reset gave them.
 */
#include "MVC/MVC_variableRecord.h"

#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_symbol_prop.h"
#include "core/INTEG_variable.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_value.h"

bool fillVariableRecord(MVC_symbol_info& symbol, int index, const std::string& name, int valueDigits,
                        MVC_symbol_prop* properties, INTEG_variable& record)
{
    // Starting from a fresh record keeps options or flags of a previously described variable from
    // leaking into this one, since several branches below assign nothing.
    record = INTEG_variable();
    record.index = index;
    record.name = name;
    record.settable = false;
    record.hasOptions = false;
    const int category = symbol.category();
    record.category = static_cast<MDL_var_type>(category);
    record.categoryName = varCategoryDisplayName(static_cast<unsigned int>(category));
    record.value = symbol.value().inStringFormat(valueDigits, true, true);
    record.valueCopy = record.value;
    record.units = symbol.quotedUnits();

    const int type = symbol.type();
    record.type = static_cast<MDL_e_type>(type);
    if (type == UNKNOWN_TYPE) return false;
    record.typeName = varTypeName(static_cast<unsigned int>(type));
    if (type == BOOLEAN) {
        record.hasOptions = true;
        record.options = "FALSE*TRUE";
    }
    record.outputAllowed = true;
    // A type in neither branch keeps outputAllowed true from the line above and its two numeric
    // flags as the reset left them.
    if (type == REAL || type == INTEGER || type == BOOLEAN) {
        record.numericFlag1 = record.numericFlag2 = true;
    } else if (type == STRING || type == FILEPATH || type == ENUM || isTableType(type)) {
        record.outputAllowed = record.numericFlag1 = record.numericFlag2 = false;
    }

    if (properties != nullptr) {
        record.symbolFlag16 = properties->editable();
        record.symbolFlag17 = properties->stored();
        record.symbolFlag18 = properties->traced();
        record.deckInput = properties->deckInVisibility();
        record.deckOutput = properties->deckOutVisibility();
    } else {
        record.symbolFlag16 = true;
        record.symbolFlag17 = record.symbolFlag18 = false;
        record.deckInput = record.deckOutput = "NO";
    }
    return true;
}
