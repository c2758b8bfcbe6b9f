// The supplier configuration phase, the variable cache and the queries of the deck-variable table.
#include <iostream>
#include <iterator>

#include "MVC/MVC_symbol_info.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_manager.h"
#include "core/TKI_varNames.h"
#include "deck/INTEG_deck.h"
#include "deckfiles/TKI_deckConfig.h"
#include "deckfiles/TKI_deckFileStore.h"
#include "deckfiles/TKI_deckSupplierConfig.h"
#include "deckfiles/TKI_deckSupplierInput.h"
#include "deckfiles/TKI_deckVar.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

const char* const kConfigurationEntry = "tmp_deck_configuration";
const char* const kSupplierInputEntry = "tmp_deck_input_supplier";

// A progress or warning line of the start-up, to standard output through the model's output
// channel (where an FMU instance hands it to its importer's logger).
void showLine(INTEG_simula* model, const std::string& line)
{
    // Without a model or manager there is no output channel, and the line goes straight to
    // standard output.
    TKI_manager* manager = model != nullptr ? model->manager() : nullptr;
    if (manager != nullptr) manager->outputs_send(line);
    else std::cout << line;
}

// The reason of a start-up step whose cardpack entry did not read, after the reader's own
// messages (some readers give none).
void appendUnreadEntry(std::string& error, const char* what, const char* entry)
{
    // Ends the reader's last message first, so that this reason starts on its own line.
    if (!error.empty() && error.back() != '\n') error += '\n';
    error += std::string("The ") + what + " (cardpack entry " + entry + ") cannot be read.\n";
}

}  // namespace

void INTEG_deck::moveValueAddresses(const MVC_addressMoves& moves)
{
    // What the output lists resolved is resolved again from the moved entries.
    caseOutput.clear();
    if (!m_aliasStore) return;
    // Aliases hold a raw copy of another symbol's value address, so they must follow when storage
    // moves. Only those whose address really changed are rewritten.
    for (const std::unique_ptr<MVC_symbol_info>& alias : *m_aliasStore) {
        void* address = alias->valueAddress();
        void* moved = movedAddress(moves, address);
        if (moved != address) alias->setValueAddress(moved);
    }
}

void INTEG_deck::clearVarCache()
{
    // These tables hold plain pointers, some of them to aliases, so they are emptied before this
    // deck gives up its share of the alias store.
    inputVars.clear();
    outputVars.clear();
    publicVars.clear();
    boundaryLawInputs.clear();
    derivativeAliases.clear();
    // Copies of this deck may still refer to the entries: the last holder frees them.
    m_aliasStore.reset();
    // The case blocks' layout holds entries of the tables.
    caseOutput.clear();
}

// Null stands for no model or no solver; the queries below turn it into an empty answer, while the
// reload takes it as nothing to do.
TKI_deckConfig* INTEG_deck::solverConfig()
{
    if (m_model == nullptr || !m_model->solverExists()) return nullptr;
    return m_model->getSolver()->deckConfigAddress();
}

bool INTEG_deck::deck_loadSupplierConfig(TKI_deckConfig* config, std::string& error)
{
    showLine(m_model, "Deck: [INITIAL] begin reading cardpack - phase1...\n");
    const bool read = readDeckSupplierConfig(true, kConfigurationEntry, config, error);
    if (!read) appendUnreadEntry(error, "supplier configuration", kConfigurationEntry);
    // Shown after a failed read too, so the phase's begin and end lines stay paired.
    showLine(m_model, "Deck: [INITIAL] end of reading cardpack - phase1.\n");
    return read;
}

// Links each record of the deck-variable table to its model symbol and sorts the public ones into
// the input, output and boundary tables. It needs the table that init() takes from the solver.
bool INTEG_deck::deck_createVarCache(TKI_deckConfig* config, std::string&)
{
    // Comes before the early returns, so a call that has nothing to build leaves an empty cache
    // rather than the previous one.
    clearVarCache();
    if (deckVarMap == nullptr) return true;
    if (m_model == nullptr || !m_model->solverExists() || m_model->runMode == 4 || m_model->runMode == 5)
        return true;
    INTEG_solver* solver = m_model->getSolver();

    if (config != nullptr && config->type == "deck_opcua") {
        for (const char* name : {"TIME", "TSTOP", "CINT"}) {
            // A record already given by the configuration is kept; only absent names receive a
            // public REAL record.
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
        // One name the solver does not know ends the build. Entries made up to then stay in the
        // tables until the next clear.
        if (found == nullptr) return false;
        MVC_symbol_info* symbol = found;
        // A derivative name gets a symbol of its own, so linking its record does not replace the
        // record linked to the symbol found. Both share one value address.
        if (endsWithDot(entry.first)) {
            // Spellings that reduce to the same canonical name reuse one alias instead of making a
            // second.
            auto made = derivativeAliases.find(canonical);
            if (made == derivativeAliases.end()) {
                if (!m_aliasStore) m_aliasStore = std::make_shared<std::vector<std::unique_ptr<MVC_symbol_info>>>();
                m_aliasStore->push_back(std::make_unique<MVC_symbol_info>());
                // Each alias is allocated separately, so this pointer stays valid when the vector
                // grows.
                MVC_symbol_info* alias = m_aliasStore->back().get();
                alias->setName(canonical);
                alias->setValueAddress(found->deckVarValueAddress());
                made = derivativeAliases.emplace(canonical, alias).first;
            }
            symbol = made->second;
        }
        // Must come before the visibility tests, which read their words from the linked record.
        symbol->linkDeckVar(&entry.second);

        const bool in = symbol->deckVarDeckIn() == "PUBLIC";
        const bool out = symbol->deckVarDeckOut() == "PUBLIC";
        if (!in && !out) continue;
        // The first entry with a canonical name wins; a later duplicate is left out of the input
        // and output tables as well.
        if (!publicVars.emplace(canonical, symbol).second) continue;
        if (in) {
            inputVars.emplace(canonical, symbol);
            // Lists only inputs whose boundary has a law and whose record gives no value: law 1
            // with an empty text is listed, law 1 with "5" is not.
            if (symbol->boundLawNumber() >= 1 && symbol->deckVarValue().empty())
                boundaryLawInputs.emplace(canonical, symbol);
        }
        if (out) outputVars.emplace(canonical, symbol);
    }
    return true;
}

bool INTEG_deck::deck_loadSupplierInput(TKI_deckConfig* config, std::string& error)
{
    showLine(m_model, "Deck: [INITIAL] begin reading cardpack - phase2...\n");
    std::map<std::string, TKI_deckVar> input;
    // The records read before a failure are applied all the same, but a deck without the whole
    // of its supplier input would run on other values than its supplier gave: the start-up fails.
    // A cardpack without the entry has no supplier values to apply.
    bool read = true;
    if (TKI_deckFileStore::find(kSupplierInputEntry) != nullptr) {
        read = readDeckSupplierInput_1_0(true, kSupplierInputEntry, config, input, error);
        if (!read) appendUnreadEntry(error, "supplier input", kSupplierInputEntry);
    }
    INTEG_solver* solver = m_model == nullptr ? nullptr : m_model->getSolver();
    for (const auto& entry : input) {
        // Without a solver no value can be applied, but the result of the read is still returned.
        if (solver == nullptr) break;
        const std::string& name = entry.first;
        const std::string& value = entry.second.value;
        MVC_symbol_info* symbol = solver->findSymbol(name);
        if (symbol != nullptr && symbol->category() == BOUNDARY && value.empty()) {
            // An empty value lets the boundary follow its equation. If the model refuses that,
            // control falls through to the assignment below, with the zero warning.
            if (m_model->useEquationForBoundaryStr(name, true)) {
                showLine(m_model, "Deck: warning, boundary " + name + " will follow its default definition.\n");
                continue;
            }
        } else if (endsWithDot(name)) {
            // Names ending in a dot are skipped, so no supplier value is assigned to a derivative.
            continue;
        }
        if (value.empty()) showLine(m_model, "Deck: warning, var " + name + ": empty value. It will be set with zero.\n");
        solver->setValueAsString(name, value, false, true);
    }
    showLine(m_model, "Deck: [INITIAL] end of reading cardpack - phase2.\n");
    return read;
}

// Applies the values of the loaded configuration to the model again, without reading the cardpack
// entry. An exception becomes false, and values set before it stay set.
bool INTEG_deck::deckReloadCardpack()
{
    try {
        if (m_model == nullptr) return false;
        m_model->logLine("DBG1", "[INITIAL] Reloading deck cardpack...");
        TKI_deckConfig* config = solverConfig();
        // No configuration means there is nothing to reapply, which counts as success.
        if (config == nullptr) return true;
        for (const auto& entry : config->vars) {
            const std::string& name = entry.first;
            const std::string& value = entry.second.value;
            // The category is asked of the current model when one is set, while the values always
            // go to the deck's own model.
            INTEG_simula* current = INTEG_simula::s_current != nullptr ? INTEG_simula::s_current : m_model;
            // A boundary with an empty text goes back to its equation; a boundary with "3.5", or
            // any other kind of variable, has its text assigned.
            if (current->getVarCategory(name) != BOUNDARY || !value.empty())
                m_model->setValueAsString(name, value);
            else
                m_model->useEquationForBoundaryStr(name, true);
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool INTEG_deck::deckLoadConfigBasic(std::string& supplier, std::string& customer, std::string& subject,
                                     std::string& version, std::string& description, std::string& help)
{
    // A local configuration takes the read, so the solver's own one is not touched. The texts are
    // handed out even when the read fails, holding whatever was filled in by then.
    TKI_deckConfig config;
    std::string errors;
    const bool read = readDeckSupplierConfig(true, kConfigurationEntry, &config, errors);
    supplier = config.supplier;
    customer = config.customer;
    subject = config.subject;
    version = config.version;
    description = config.description;
    help = config.help;
    // With this table null, deck_createVarCache on that deck clears its cache and builds nothing.
    if (config.type == "deck_exegui" && processDeck != nullptr) processDeck->deckVarMap = nullptr;
    return read;
}

// The pointer refers to the configuration's own record and lasts only as long as that entry;
// deckGetVarsItemByName gives a copy instead.
const TKI_deckVar* INTEG_deck::deckFindVarByName(const std::string& name)
{
    TKI_deckConfig* config = solverConfig();
    if (config == nullptr) return nullptr;
    const auto found = config->vars.find(name);
    return found == config->vars.end() ? nullptr : &found->second;
}

const TKI_deckVar* INTEG_deck::deckFindVarByIndex(int index)
{
    TKI_deckConfig* config = solverConfig();
    // Indexes start at 1, so index 1 reads element 0. The lower bound is tested before the cast,
    // which would make a negative index huge.
    if (config == nullptr || index < 1 || static_cast<std::size_t>(index) > config->varsByIndex.size()) return nullptr;
    return config->varsByIndex[static_cast<std::size_t>(index - 1)];
}

bool INTEG_deck::deckGetVarsItemByName(const std::string& name, TKI_deckVar& out)
{
    const TKI_deckVar* record = deckFindVarByName(name);
    if (record == nullptr) return false;
    out = *record;
    return true;
}

bool INTEG_deck::deckGetVarsItemByIndex(int index, TKI_deckVar& out)
{
    const TKI_deckVar* record = deckFindVarByIndex(index);
    if (record == nullptr) return false;
    out = *record;
    return true;
}

// Unlike the overload above, n starts at 0 and counts in name order: with A, B and C, n = 1 gives
// B. Each call walks the map from its beginning.
bool INTEG_deck::deckGetVarsItemByIndex(int n, std::string& name, TKI_deckVar& out)
{
    TKI_deckConfig* config = solverConfig();
    if (config == nullptr || n < 0 || static_cast<std::size_t>(n) >= config->vars.size()) return false;
    const auto entry = std::next(config->vars.begin(), n);
    name = entry->first;
    out = entry->second;
    return true;
}

// Gives the upper bound for the zero-based n above, whose valid values run from 0 to this size
// minus 1.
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
        // The caller may pass the configuration's own map, in which case there is nothing to copy.
        if (&out != &config->vars) out = config->vars;
        return true;
    } catch (...) {
        return false;
    }
}
