// The dynamic model's look-up of a symbol under every written form of its name.
#include "MVC/MVC_modelDyn.h"
#include "MVC/MVC_symbol_info.h"
#include "core/TKI_varNames.h"
#include "kernel/INTEG_simula.h"

namespace {

const char kQuote = '\'';

// Names that find another variable's entry without being symbols of their own.
struct t_lookupName {
    const char* name;
    const char* variable;
};
const t_lookupName kLookupNames[] = {
    {"TR_FIX_INIT_VAL", "IDAS_FIX_INIT_VAL"},
};

}  // namespace

MVC_symbol_info* MVC_modelDyn::findSymbol(const std::string& name)
{
    if (name.empty()) return nullptr;
    if (MVC_symbol_info* symbol = symbolNamed(name)) return symbol;
    const auto resolved = m_resolvedForms.find(name);
    if (resolved != m_resolvedForms.end()) return resolved->second;
    for (const t_lookupName& lookup : kLookupNames) {
        if (name == lookup.name) return symbolNamed(lookup.variable);
    }

    const char* library = owner != nullptr ? owner->infoLibraryName(false) : nullptr;
    if (library != nullptr) {
        if (MVC_symbol_info* symbol = symbolNamed(std::string(library) + "." + name)) return symbol;
    }

    // The working name: "." for every "__", indices without leading zeros, then the form the
    // name is registered under.
    std::string working = name;
    replaceDoubleUnderscoreWithDot(working);
    working = canonicalVarName(working, true);
    auto canonical = canonicalNames.find(working);
    if (canonical == canonicalNames.end() && !working.empty() && working.back() == '.')
        canonical = canonicalNames.find(working.substr(0, working.size() - 1));
    if (canonical != canonicalNames.end()) working = removeDerivativeUnderscores(canonical->second);

    if (MVC_symbol_info* symbol = MVC_model::findSymbol(working)) return symbol;

    // A derivative of a state known under another name: the state's own name with the quotes.
    if (!working.empty() && working.back() == kQuote) {
        const std::size_t quotes = working.find(kQuote);
        if (MVC_symbol_info* state = MVC_model::findSymbol(working.substr(0, quotes))) {
            const std::string derivative =
                state->name() + std::string(working.size() - quotes, kQuote);
            if (MVC_symbol_info* symbol = MVC_model::findSymbol(derivative)) {
                m_resolvedForms.emplace(name, symbol);
                return symbol;
            }
        }
    }

    const auto shortName = shortNames.find(working);
    if (shortName != shortNames.end()) {
        if (MVC_symbol_info* symbol = symbolNamed(shortName->second)) {
            m_resolvedForms.emplace(name, symbol);
            return symbol;
        }
    }
    return nullptr;
}
