#include "reports/MVC_postProcess.h"

#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_symbol_prop.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_value.h"

namespace {

const int kPropertyDigits = 9;

}  // namespace

MVC_postProcess::~MVC_postProcess() = default;

int MVC_postProcess::readToStop(int& unused)
{
    for (;;) {
        const int status = readRow(unused);
        if (status == IS_CINT || status == INTEG_END || status == STEADY_OK || status == STEADY_NOK ||
            status == INTEG_NOK)
            return status;
    }
}

bool MVC_postProcess::getVariableProperties(int index, INTEG_variable& record)
{
    try {
        record = INTEG_variable();
        MVC_symbol_info* symbol = getSymbolByIndex(index);
        if (symbol == nullptr) return false;
        record.index = index;
        record.name = getSymbolNameByIndex(index);
        record.settable = false;
        record.hasOptions = false;
        int category = symbol->category();
        record.category = static_cast<MDL_var_type>(category);
        record.value = symbol->value().inStringFormat(kPropertyDigits, true, true);
        record.units = symbol->quotedUnits();
        const int type = symbol->type();
        record.type = static_cast<MDL_e_type>(type);
        if (type == UNKNOWN_TYPE) return false;
        if (type == BOOLEAN) {
            record.hasOptions = true;
            record.options = "FALSE*TRUE";
        }
        if (type == REAL || type == INTEGER || type == BOOLEAN) {
            record.outputAllowed = record.numericFlag1 = record.numericFlag2 = true;
        } else if (type == STRING || type == TABLE_1D || type == TABLE_2D || type == TABLE_3D || type == ENUM ||
                   type == FILEPATH) {
            record.outputAllowed = record.numericFlag1 = record.numericFlag2 = false;
        } else {
            record.outputAllowed = true;
        }
        record.valueCopy = record.value;
        record.description.clear();
        record.typeName = varTypeName(static_cast<unsigned int>(type));
        record.categoryName = categoryDisplayName(category);
        record.jacobianPosition = 0;
        record.isState = false;
        if (MVC_symbol_prop* properties = getSymbolPropByIndex(index)) {
            record.station = properties->station();
            record.symbolFlag16 = properties->editable();
            record.symbolFlag17 = properties->stored();
            record.symbolFlag18 = properties->traced();
            record.alias = properties->alias();
            record.deckInput = properties->deckInVisibility();
            record.deckOutput = properties->deckOutVisibility();
        } else {
            record.symbolFlag16 = true;
            record.symbolFlag17 = record.symbolFlag18 = false;
            record.deckInput = record.deckOutput = "NO";
        }
        if (record.alias.empty() && symbol->isAlias() && symbol->name() != record.name)
            record.alias = symbol->name();
        if (record.station.empty()) record.station = symbol->station();
        return true;
    } catch (...) {
        return false;
    }
}

bool MVC_postProcess::getVariableProperties(const std::string& name, INTEG_variable& record)
{
    return getVariableProperties(getVarIndex(name), record);
}

std::string MVC_postProcess::categoryDisplayName(int& category)
{
    if (category == CTE) return "CONSTANT";
    if (category == DATA_VAR) return "DATUM";
    return varCategoryName(static_cast<unsigned int>(category));
}

MVC_symbol_info* MVC_postProcess::addInternalSymbol(const std::string& name, int type, void* address)
{
    const auto held = symbolMap.find(name);
    if (held != symbolMap.end()) return held->second;
    auto* symbol = new MVC_symbol_info(name, topClass(), "", type, INTERNAL_VAR, address, "", 0, 0.0, 0.0, true,
                                       nullptr, -1);
    symbolMap.emplace(name, symbol);
    if (propertyMap.count(name) == 0)
        propertyMap.emplace(name, new MVC_symbol_prop("", "", false, false, false, "NO", "PUBLIC"));
    return symbol;
}

void MVC_postProcess::addStampSymbols(INTEG_calculation_stamp& stamp, std::string& ruvText,
                                      std::vector<MVC_symbol_info*>& added)
{
    added.push_back(addInternalSymbol("#Calculation id", STRING, &stamp.fullName));
    added.push_back(addInternalSymbol("#Case", STRING, &stamp.caseName));
    added.push_back(addInternalSymbol("#Point", STRING, &stamp.pointName));
    added.push_back(addInternalSymbol("#Jacobians", INTEGER, &stamp.jacobians));
    added.push_back(addInternalSymbol("#Iterations", INTEGER, &stamp.validIterations));
    added.push_back(addInternalSymbol("#Residues", INTEGER, &stamp.residues));
    added.push_back(addInternalSymbol("#Error", REAL, &stamp.largestError));
    added.push_back(addInternalSymbol("#Duration", REAL, &stamp.runTime));
    added.push_back(addInternalSymbol("#RUV", STRING, &ruvText));
    added.push_back(addInternalSymbol("#Status", INTEGER, &stamp.result.m_status));
}
