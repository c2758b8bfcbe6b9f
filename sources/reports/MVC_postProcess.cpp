/*
 * Answers variable queries from the symbol tables of a results store and looks after the internal
 * symbols in them. A query by name becomes a query by index, which gathers the record from the
 * symbol and its properties. The stamp symbols point into a stamp that the caller owns, so a
 * changed stamp shows at once. releaseSymbols must run before the symbols are built anew, since an
 * entry already held is returned as it is.
 */
#include "reports/MVC_postProcess.h"

#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_symbol_prop.h"
#include "MVC/MVC_variableRecord.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_value.h"

namespace {

const int kPropertyDigits = 9;

}  // namespace

MVC_postProcess::~MVC_postProcess() = default;

int MVC_postProcess::readToStop(int& unused)
{
    // Rows with other statuses are passed over, though readRow has already processed them; the
    // loop relies on readRow to give one of these five in the end.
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
        MVC_symbol_prop* properties = getSymbolPropByIndex(index);
        if (!fillVariableRecord(*symbol, index, getSymbolNameByIndex(index), kPropertyDigits, properties, record))
            return false;
        record.jacobianPosition = 0;
        record.isState = false;
        if (properties != nullptr) {
            record.station = properties->station();
            record.alias = properties->alias();
        }
        // An alias symbol whose name differs from the record's supplies that name, but only when
        // the properties gave no alias.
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
    return varCategoryDisplayName(static_cast<unsigned int>(category));
}

MVC_symbol_info* MVC_postProcess::addInternalSymbol(const std::string& name, int type, void* address)
{
    const auto held = symbolMap.find(name);
    // The first entry wins: a second call with another type or address changes nothing.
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

void MVC_postProcess::releaseSymbols()
{
    // The lists only point to symbols and properties, so they are emptied without deleting. The
    // two maps own their objects, which are destroyed below.
    varNames.clear();
    varSymbols.clear();
    varProps.clear();
    varIndex.clear();
    internalNames.clear();
    internalSymbols.clear();
    internalProps.clear();
    internalIndex.clear();
    for (auto& entry : symbolMap) delete entry.second;
    symbolMap.clear();
    for (auto& entry : propertyMap) delete entry.second;
    propertyMap.clear();
    symbolsBuilt = false;
}
