// The model layer's deck start-up: the deck's three start-up steps over this model's
// configuration record, then the variables the run mode shows to the deck's callers.
#include <iostream>
#include <string>

#include "MVC/MVC_modelDyn.h"
#include "MVC/MVC_symbol_prop.h"
#include "core/INTEG_topClass.h"
#include "core/TKI_varNames.h"
#include "kernel/INTEG_simula.h"
#include "deck/INTEG_deck.h"
#include "deckfiles/TKI_deckVar.h"

namespace {

const int kThinModel = 4;
const int kCoSimulation = 5;
const int kPublicCode = 1;

// The index of the variable a deck entry shows: a derivative entry "X'." is the variable "X'".
int deckEntryIndex(MVC_modelDyn& model, const std::string& entry)
{
    return model.getVarIndex(endsWithDot(entry) ? derivativeBaseName(entry, true) : entry);
}

}  // namespace

bool MVC_modelDyn::deckBegin()
{
    INTEG_topClass* main = owner == nullptr ? nullptr : owner->mainModel();
    if (main == nullptr || !main->deck) return true;
    if (deck != nullptr && deck->deckVarMap != nullptr) return true;

    std::string error;
    bool ok;
    if (deck != nullptr) {
        ok = deck->deck_loadSupplierConfig(&deckConfig, error);
    } else {
        // The configuration is read all the same; without a deck nothing more happens.
        INTEG_deck reader(nullptr);
        reader.deck_loadSupplierConfig(&deckConfig, error);
        return false;
    }
    if (ok) {
        owner->setTraceProgramme(true);
        owner->setLogProgramme(false);
        owner->setWarnProgramme(true);
        owner->setPprProgramme(false);
        deck->deckVarMap = &deckConfig.vars;
        ok = deck->deck_createVarCache(&deckConfig, error) && deck->deck_loadSupplierInput(&deckConfig, error);
    }
    // Why the deck does not start, also when standard output is silenced.
    if (!ok && !error.empty()) {
        std::cout.flush();
        std::cerr << "Deck: start-up failed. Reason:\n" << error << (error.back() == '\n' ? "" : "\n") << std::flush;
    }

    const bool supplierLog = deckConfig.uselog == "yes";
    // Rebuilt here only: a start-up that runs again lists every variable once.
    deckConfig.varsByIndex.clear();
    if (main->runMode == kThinModel) {
        if (supplierLog) owner->setLogProgramme(true);
        for (std::size_t i = 0; i < internalNames.size() && i < internalProps.size(); ++i) {
            MVC_symbol_prop* properties = internalProps[i];
            if (properties == nullptr || deckConfig.vars.count(internalNames[i]) != 0) continue;
            TKI_deckVar record;
            record.name = internalNames[i];
            record.setDeckOut(properties->deckOutVisibility() == "PUBLIC" ? "PUBLIC" : "NO");
            record.setDeckIn(properties->deckInVisibility() == "PUBLIC" ? "PUBLIC" : "NO");
            deckConfig.vars.emplace(internalNames[i], record);
        }
        selectionActive = false;
        selection.clear();
        selection.reserve(deckConfig.vars.size());
        deckConfig.varsByIndex.reserve(deckConfig.vars.size());
        for (auto& entry : deckConfig.vars) {
            if (entry.second.deckInCode != kPublicCode && entry.second.deckOutCode != kPublicCode) continue;
            selection.append(deckEntryIndex(*this, entry.first));
            deckConfig.varsByIndex.push_back(&entry.second);
        }
        selectionActive = true;
    } else if (main->runMode == kCoSimulation) {
        owner->setTraceProgramme(false);
        owner->setLogProgramme(false);
        selectionActive = false;
        selection.clear();
        for (auto& entry : deckConfig.vars) {
            if (entry.second.idFmi <= 0) continue;
            selection.append(deckEntryIndex(*this, entry.first));
            deckConfig.varsByIndex.push_back(&entry.second);
        }
        selectionActive = true;
    } else {
        main->runMode = 0;
        owner->setLogProgramme(supplierLog);
        owner->setTraceProgramme(supplierLog);
        for (auto& entry : deckConfig.vars) deckConfig.varsByIndex.push_back(&entry.second);
    }
    return ok;
}
