// The supplier configuration phase, the variable cache and the queries of the deck-variable table.
#include <iostream>
#include <iterator>

#include "MVC/MVC_symbol_info.h"
#include "core/TKI_varNames.h"
#include "deck/INTEG_deck.h"
#include "deckfiles/TKI_deckConfig.h"
#include "deckfiles/TKI_deckSupplierConfig.h"
#include "deckfiles/TKI_deckVar.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

const char* const kConfigurationEntry = "tmp_deck_configuration";

bool endsWithDot(const std::string& name)
{
    return !name.empty() && name.back() == '.';
}

}  // namespace

void INTEG_deck::clearVarCache()
{
    inputVars.clear();
    outputVars.clear();
    publicVars.clear();
    boundaryLawInputs.clear();
    // The other tables may point at these entries: emptied first.
    for (auto& alias : derivativeAliases) delete alias.second;
    derivativeAliases.clear();
}

TKI_deckConfig* INTEG_deck::solverConfig()
{
    if (m_model == nullptr || !m_model->solverExists()) return nullptr;
    return m_model->getSolver()->deckConfigAddress();
}

bool INTEG_deck::deck_loadSupplierConfig(TKI_deckConfig* config, std::string& error)
{
    std::cout << "Deck: [INITIAL] begin reading cardpack - phase1...\n";
    const bool read = readDeckSupplierConfig(true, kConfigurationEntry, config, error);
    std::cout << "Deck: [INITIAL] end of reading cardpack - phase1.\n";
    return read;
}

bool INTEG_deck::deck_createVarCache(TKI_deckConfig* config, std::string&)
{
    clearVarCache();
    if (deckVarMap == nullptr) return true;
    if (m_model == nullptr || !m_model->solverExists() || m_model->runMode == 4 || m_model->runMode == 5)
        return true;
    INTEG_solver* solver = m_model->getSolver();

    if (config != nullptr && config->type == "deck_opcua") {
        for (const char* name : {"TIME", "TSTOP", "CINT"}) {
            if (config->vars.count(name) != 0) continue;
            TKI_deckVar record;
            record.name = name;
            record.type = "REAL";
            record.setDeckIn("PUBLIC");
            record.setDeckOut("PUBLIC");
            config->vars.emplace(name, record);
        }
    }

    for (auto& entry : *deckVarMap) {
        const std::string canonical = canonicalVarName(entry.first, false);
        MVC_symbol_info* found = solver->findSymbol(canonical);
        if (found == nullptr) return false;
        MVC_symbol_info* symbol = found;
        if (endsWithDot(entry.first)) {
            auto made = derivativeAliases.find(canonical);
            if (made == derivativeAliases.end()) {
                auto* alias = new MVC_symbol_info();
                alias->setName(canonical);
                alias->setValueAddress(found->deckVarValueAddress());
                made = derivativeAliases.emplace(canonical, alias).first;
            }
            symbol = made->second;
        }
        symbol->linkDeckVar(&entry.second);

        const bool in = symbol->deckVarDeckIn() == "PUBLIC";
        const bool out = symbol->deckVarDeckOut() == "PUBLIC";
        if (!in && !out) continue;
        if (!publicVars.emplace(canonical, symbol).second) continue;
        if (in) {
            inputVars.emplace(canonical, symbol);
            if (symbol->boundLawNumber() >= 1 && symbol->deckVarValue().empty())
                boundaryLawInputs.emplace(canonical, symbol);
        }
        if (out) outputVars.emplace(canonical, symbol);
    }
    return true;
}

bool INTEG_deck::deckLoadConfigBasic(std::string& supplier, std::string& customer, std::string& subject,
                                     std::string& version, std::string& description, std::string& help)
{
    TKI_deckConfig config;
    std::string errors;
    const bool read = readDeckSupplierConfig(true, kConfigurationEntry, &config, errors);
    supplier = config.supplier;
    customer = config.customer;
    subject = config.subject;
    version = config.version;
    description = config.description;
    help = config.help;
    if (config.type == "deck_exegui" && processDeck != nullptr) processDeck->deckVarMap = nullptr;
    return read;
}

bool INTEG_deck::deckGetVarsItemByName(const std::string& name, TKI_deckVar& out)
{
    TKI_deckConfig* config = solverConfig();
    if (config == nullptr) return false;
    const auto found = config->vars.find(name);
    if (found == config->vars.end()) return false;
    out = found->second;
    return true;
}

bool INTEG_deck::deckGetVarsItemByIndex(int index, TKI_deckVar& out)
{
    TKI_deckConfig* config = solverConfig();
    if (config == nullptr || index < 1 || static_cast<std::size_t>(index) > config->varsByIndex.size()) return false;
    const TKI_deckVar* record = config->varsByIndex[static_cast<std::size_t>(index - 1)];
    if (record == nullptr) return false;
    out = *record;
    return true;
}

bool INTEG_deck::deckGetVarsItemByIndex(int n, std::string& name, TKI_deckVar& out)
{
    TKI_deckConfig* config = solverConfig();
    if (config == nullptr || n < 0 || static_cast<std::size_t>(n) >= config->vars.size()) return false;
    const auto entry = std::next(config->vars.begin(), n);
    name = entry->first;
    out = entry->second;
    return true;
}

int INTEG_deck::deckGetVarsSize()
{
    TKI_deckConfig* config = solverConfig();
    return config == nullptr ? 0 : static_cast<int>(config->vars.size());
}

bool INTEG_deck::deckGetVars(std::map<std::string, TKI_deckVar>& out)
{
    try {
        TKI_deckConfig* config = solverConfig();
        if (config == nullptr) return false;
        if (&out != &config->vars) out = config->vars;
        return true;
    } catch (...) {
        return false;
    }
}
