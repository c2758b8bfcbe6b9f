#pragma once
// The process deck around one model: its view of the model's variables and the deck-variable
// table of the supplier configuration that the model's solver holds.
//
// Start-up (in this order, stopping at the first false): deck_loadSupplierConfig reads the
// configuration out of the loaded cardpack into the solver's record; deckVarMap then refers to
// that record's `vars`; deck_createVarCache builds the five name tables from it.
//
// - Every name table is keyed by the canonical variable name (leading zeros of the last
//   component kept) and never replaces an entry it already has.
// - The symbol entries of inputVars, outputVars, publicVars and boundaryLawInputs belong to the
//   model layer. derivativeAliases holds entries the deck made for configured names ending in
//   '.'; the deck frees them when the cache is built again and when it is destroyed.
// - The queries (deckGetVars...) read the solver's table directly, not through deckVarMap.
#include <map>
#include <string>

#include "core/ZELINT_export.h"

class INTEG_simula;
class MVC_symbol_info;
class TKI_deckVar;
struct TKI_deckConfig;

class ZELINT_API INTEG_deck {
public:
    using t_symbols = std::map<std::string, MVC_symbol_info*>;

    explicit INTEG_deck(INTEG_simula* model);
    INTEG_deck(const INTEG_deck&) = delete;
    INTEG_deck& operator=(const INTEG_deck&) = delete;
    virtual ~INTEG_deck();

    INTEG_simula* model() const { return m_model; }

    // --- supplier configuration and variable cache (INTEG_deckVarCache.cpp) ------------------
    // Reads "tmp_deck_configuration" of the loaded cardpack into config; the reader's messages
    // are appended to error. Progress lines on standard output.
    bool deck_loadSupplierConfig(TKI_deckConfig* config, std::string& error);
    // Builds the name tables from deckVarMap. True with the tables empty when there is no
    // deckVarMap, no solver, or the model runs as a thin model (4) or a co-simulation instance
    // (5); false at once, keeping what was entered, for a configured name without a symbol.
    // error is not written.
    bool deck_createVarCache(TKI_deckConfig* config, std::string& error);
    // The six descriptive texts of the supplier configuration, read afresh (filled whatever the
    // read gave). A "deck_exegui" configuration drops the process deck's deckVarMap.
    bool deckLoadConfigBasic(std::string& supplier, std::string& customer, std::string& subject,
                             std::string& version, std::string& description, std::string& help);
    // Exact look-up in the solver's deck-variable table.
    bool deckGetVarsItemByName(const std::string& name, TKI_deckVar& out);
    // index counts from 1 in the configuration's varsByIndex.
    bool deckGetVarsItemByIndex(int index, TKI_deckVar& out);
    // n counts from 0 in name order; a negative n finds nothing.
    bool deckGetVarsItemByIndex(int n, std::string& name, TKI_deckVar& out);
    int deckGetVarsSize();
    // A copy of the whole table (nothing to do when out is the table itself).
    bool deckGetVars(std::map<std::string, TKI_deckVar>& out);

    // The deck-variable table; null until the start-up has set it.
    std::map<std::string, TKI_deckVar>* deckVarMap = nullptr;
    t_symbols derivativeAliases;
    t_symbols inputVars;
    t_symbols outputVars;
    t_symbols publicVars;
    t_symbols boundaryLawInputs;
    // Message text of the programming interfaces.
    std::string lastMessage;

private:
    void clearVarCache();
    // The solver's configuration record; null without a model or a solver.
    TKI_deckConfig* solverConfig();

    INTEG_simula* m_model;
};

// The current deck of the process; null at load.
extern ZELINT_API INTEG_deck* processDeck;
