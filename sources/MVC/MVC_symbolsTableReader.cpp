// The symbols-table reader of the dynamic model: the partition's table when the model has one,
// then the built-in enumeration types and experiment variables.
#include "MVC/MVC_builtinSymbols.h"
#include "MVC/MVC_modelDyn.h"
#include "MVC/MVC_symbol_info.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_value.h"
#include "kernel/INTEG_simula.h"

namespace {

// "RUV:99:215:01:98 ASSERT FATAL failed: %s\n"
const int kFatalAssertion = 215;
const std::int32_t kNoTable = 2147483647;

// What leaves the reader whatever went wrong inside it.
const char* const kStopExperiment = "(stop experiment)";

const char* const kPublic = "PUBLIC";
const char* const kHidden = "NO";

}  // namespace

void MVC_modelDyn::readSymbolsTable()
{
    try {
        logLine("Begin reading symbols table...");
        if (!varEntries) {
            std::string reason;
            if (!readPartitionSymbolTable(reason)) {
                const std::string text = "Error reading the symbols table. Reason: " + reason;
                owner->runErrReport(kFatalAssertion, text.c_str());
                // The fatal report raises on a started model; a model that is not started must
                // not be built without its table either.
                throw kStopExperiment;
            }
        }
        if (typeEntryCount == kNoTable && varEntryCount == kNoTable) {
            logLine("End of reading symbols table.");
        }
        // (The table's types, variables, aliases, shadow names, calculation order, boxes,
        // boundaries and derivative names are registered here, followed by the counts and the
        // closing line.)
        registerBuiltinEnumTypes();
        registerBuiltinVariables();
    } catch (...) {
        throw kStopExperiment;
    }
}

bool MVC_modelDyn::readPartitionSymbolTable(std::string& reason)
{
    if (owner == nullptr || owner->partName().empty()) return true;
    reason = "partition symbol tables are not read by this runtime";
    return false;
}

void MVC_modelDyn::registerBuiltinEnumTypes()
{
    for (const t_builtinEnumType& type : builtinEnumTypes()) {
        const std::string name = std::string(builtinLibraryPrefix) + type.name;
        auto* entry = new MVC_symbol_info(name, owner, "-", ENUM_DECL, DATA_TYPE, type.definition,
                                          name, 0, 0.0, 0.0, true, nullptr, -1);
        if (!symbolMap.emplace(name, entry).second) delete entry;
    }
}

void MVC_modelDyn::registerBuiltinVariables()
{
    for (const t_builtinVariable& variable : builtinVariables(*owner)) {
        addSymbol(variable.name, variable.typeText.c_str(), "", variable.address, INTERNAL_VAR);
        addSymbolProp(variable.name, "", "", variable.editable, false, false,
                      variable.editable ? kPublic : kHidden, kPublic);
    }
}
