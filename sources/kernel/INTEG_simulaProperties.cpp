// The model object's description of its variables: category and type with their texts, units,
// station, alias, the three property flags, the property record INTEG_variable of one variable
// and of all of them, and the solver's equation texts forwarded.
//
// Filling a property record (by index; what every holder of symbols fills alike comes from
// fillVariableRecord, MVC/MVC_variableRecord.h):
// - writable unless the category is DERIVATIVE, EXPLICIT or CTE (or the variable is TSTOP
//   without a category), a table, or not editable;
// - the value (RDIGITS digits) twice, the units in double quotes, the range limits;
// - a value list for BOOLEAN ("FALSE*TRUE") and the enumerated types (their literals joined by
//   "*"; IMETHOD without the methods at positions 4, 5, 12, 14 and 15); a variable without a
//   type fills nothing more and answers false, an enumerated one without a definition too;
// - the three type flags: all set for REAL, INTEGER and BOOLEAN, all clear for the texts,
//   tables and ENUM, only the first for the other types;
// - Jacobian position, alias, station, flags and deck visibilities from the property record
//   (defaults without one); an alias entry that was created under another name shows that name
//   as its alias.
#include <string>
#include <vector>

#include "MVC/MVC_builtinSymbols.h"
#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_symbol_prop.h"
#include "MVC/MVC_variableRecord.h"
#include "core/TKI_enumNames.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

const char* const kNoDescription = "Description is not available.";

// The 1-based positions of the methods the IMETHOD value list leaves out (LSODA, LSODA_SPARSE,
// IDASPGMR, IDASPBCG, IDASPTFQMR).
bool isUnlistedMethodPosition(int position)
{
    return position == 4 || position == 5 || position == 12 || position == 14 || position == 15;
}

// The enumeration's literals in declaration order joined by "*"; false without a definition.
bool enumerationList(MVC_symbol_info& symbol, const std::string& name, std::string& list)
{
    if (symbol.enumDefinitionAddress() == nullptr) return false;
    const bool imethod = name == "IMETHOD";
    const int count = symbol.enumElementCount();
    for (int position = 1; position <= count; ++position) {
        if (imethod && isUnlistedMethodPosition(position)) continue;
        if (!list.empty()) list += "*";
        list += symbol.enumElementNameAt(position);
    }
    return true;
}

}  // namespace

// --- category, type, units, station, alias ---------------------------------------------------

int INTEG_simula::getVarCategory(const std::string& name)
{
    MVC_symbol_info* symbol = getSolver()->findSymbol(name);
    return symbol != nullptr ? symbol->category() : 0;
}

std::string INTEG_simula::getVarCategoryStr(const std::string& name)
{
    return getVarCategoryStrAsCharPtr(name);
}

const char* INTEG_simula::getVarCategoryStrAsCharPtr(const std::string& name)
{
    if (!solverExists()) return varCategoryName(NO_VAR_TYPE);
    MVC_symbol_info* symbol = getSolver()->findSymbol(name);
    const int category = symbol != nullptr ? symbol->category() : NO_VAR_TYPE;
    return varCategoryDisplayName(static_cast<unsigned int>(category));
}

int INTEG_simula::getVarType(const std::string& name)
{
    MVC_symbol_info* symbol = getSolver()->findSymbol(name);
    return symbol != nullptr ? symbol->type() : 0;
}

std::string INTEG_simula::getVarTypeStr(const std::string& name)
{
    return getVarTypeStrAsCharPtr(name);
}

const char* INTEG_simula::getVarTypeStrAsCharPtr(const std::string& name)
{
    return varTypeName(static_cast<unsigned int>(getVarType(name)));
}

std::string INTEG_simula::getVarEnumTypeName(const std::string& name)
{
    MVC_symbol_info* symbol = getSolver()->findSymbol(name);
    return symbol != nullptr && symbol->type() == ENUM ? symbol->enumTypeName() : std::string();
}

std::string INTEG_simula::unitsOfVariable(const std::string& name)
{
    MVC_symbol_info* symbol = getSolver()->findSymbol(name);
    return symbol != nullptr ? symbol->units() : std::string();
}

bool INTEG_simula::getVarStation(const std::string& name, std::string* station)
{
    std::string text;
    if (!getSolver()->getVarStation(name, text)) return false;
    if (station != nullptr) *station = text;
    return true;
}

bool INTEG_simula::getVarAlias(const std::string& name, std::string* alias, bool resolveNames)
{
    std::string text;
    const bool found = getSolver()->getVarAlias(name, text, resolveNames);
    if (alias != nullptr) *alias = text;
    return found;
}

EVectorString INTEG_simula::getVariablesWithCategory(int code, bool value, bool ownNamesOnly)
{
    return getSolver()->getVariablesWithCategory(code, ownNamesOnly, value);
}

bool INTEG_simula::getVarProperty(const std::string& name, int property, int* out)
{
    bool flag = false;
    const bool found = getSolver()->getVarProperty(name, property, flag);
    if (out != nullptr) *out = found && flag ? 1 : 0;
    return found;
}

bool INTEG_simula::setVarProperty(const std::string& name, int property, int value)
{
    return getSolver()->setVarProperty(name, property, value != 0);
}

int INTEG_simula::jacobianPosition(const std::string& name)
{
    MVC_symbol_info* symbol = getSolver()->findSymbol(name);
    if (symbol == nullptr || symbol->storageArray() != "dyn" || symbol->name() != name) return -1;
    // "dyn" holds the algebraic unknowns behind the states; only a state has a position.
    const int index = symbol->storageIndex();
    return index >= 0 && index < nStates ? index + 1 : -1;
}

void INTEG_simula::eCollectSparsityInfo()
{
    getSolver()->collectSparsityInfo();
}

// --- property records ------------------------------------------------------------------------

bool INTEG_simula::getVariableProperties(const int& index, INTEG_variable& record)
{
    try {
        record = INTEG_variable();
        INTEG_solver* solver = getSolver();
        MVC_symbol_info* symbol = solver->getSymbolByIndex(index);
        if (symbol == nullptr) return false;

        const std::string name = solver->getSymbolNameByIndex(index);
        bool found = false;
        bool foundByPrefix = false;
        MVC_symbol_prop* properties = solver->findSymbolProp(name, found, foundByPrefix);
        const bool typed = fillVariableRecord(*symbol, index, name, digits, properties, record);
        record.symbolId = symbol->ordinal();
        record.inBoundBlock = symbol->hasBoundEquation();
        const int category = symbol->category();
        record.settable = !(category == DERIVATIVE || category == EXPLICIT || category == CTE ||
                            (category == NO_VAR_TYPE && name == "TSTOP"));
        record.minValue = symbol->minValue();
        record.maxValue = symbol->maxValue();
        if (!typed) return false;

        const int type = symbol->type();
        if (isTableType(type)) {
            record.settable = false;
        } else if (type == ENUM_DECL || type == ENUM || type == ENUM_OTHER) {
            record.hasOptions = true;
            if (!enumerationList(*symbol, name, record.options)) return false;
        }
        record.description = kNoDescription;
        record.jacobianPosition = jacobianPosition(name);
        record.isState = record.jacobianPosition > 0;

        if (properties != nullptr) {
            solver->getVarAlias(name, record.alias, false);
            solver->getVarStation(name, record.station);
        }
        record.settable = record.settable && record.symbolFlag16;
        if (record.alias.empty() || record.alias == name) {
            record.alias = symbol->isAlias() && symbol->name() != name ? symbol->name()
                                                                        : std::string();
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool INTEG_simula::getVariableProperties(const std::string& name, INTEG_variable& record)
{
    if (name.empty()) return false;
    if (name.back() == '.') {
        const bool filled = getVariableProperties(name.substr(0, name.size() - 1), record);
        record.name = name;
        record.category = DERIVATIVE;
        record.categoryName = varCategoryName(DERIVATIVE);
        return filled;
    }
    return getVariableProperties(getSolver()->getVarIndex(name), record);
}

bool INTEG_simula::getVariables(std::vector<INTEG_variable>* records, int* count,
                                std::vector<std::string>* failed)
{
    if (records == nullptr) return false;
    records->clear();
    if (count == nullptr) return false;
    try {
        *count = 0;
        INTEG_solver* solver = getSolver();
        const int total = static_cast<int>(solver->varNames.size());
        for (int index = 1; index <= total; ++index) {
            const std::string name = solver->getSymbolNameByIndex(index);
            INTEG_variable record;
            if (getVariableProperties(name, record)) {
                if (record.isState) ++*count;
                records->push_back(std::move(record));
            } else if (failed != nullptr) {
                failed->push_back(name);
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

// --- the solver's equation texts -------------------------------------------------------------

double INTEG_simula::getResidueValue(int index, int box)
{
    return getSolver()->getResidueValue(index, box);
}

std::string INTEG_simula::getDynamicEquation(int index, int box)
{
    return getSolver()->getDynamicEquation(index, box);
}

std::string INTEG_simula::getDynamicVarName(int index, int box)
{
    return getSolver()->getDynamicVarName(index, box);
}
