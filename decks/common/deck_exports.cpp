// The exports every sample deck library has beside the runtime's: the model factory that the
// runtime's deck entry points are given, the host initialisation over it, and the fixture's
// white-box counts and model release.
#include <vector>

#include "core/TKI_manager.h"
#include "deck/INTEG_deck.h"
#include "deck/INTEG_deckAS4191Tables.h"
#include "deck/ZELINT_deckAPI.h"
#include "tesk_fixture.h"
#include "tesk_model.h"

namespace {

// The models of the host and batch paths, which their callers never delete.
std::vector<INTEG_simula*>& keptModels()
{
    static std::vector<INTEG_simula*> models;
    return models;
}

INTEG_simula* s_lastModel = nullptr;

// The model and, when it created it, its manager (a model deletes neither).
void deleteModel(INTEG_simula* model)
{
    TKI_manager* manager = model->ownsManager ? model->m_manager : nullptr;
    if (s_lastModel == model) s_lastModel = nullptr;
    delete model;
    delete manager;
}

}  // namespace

extern "C" {

// The address by which the runtime finds the folder of this library ("deck.dat" beside it).
static void tesk_anchor(void) {}

void* tesk_model_factory(bool ownManager, bool deck, const char* name, const char* installDir, bool load,
                         int mode)
{
    INTEG_simula* model = nullptr;
    try {
        model = teskNewModel(ownManager, deck, name, installDir);
    } catch (...) {
        return nullptr;
    }
    void* made = model->createThinModel(load, mode, &tesk_anchor);
    if (made == nullptr) {
        deleteModel(model);
        return nullptr;
    }
    if (name == nullptr) keptModels().push_back(model);
    s_lastModel = model;
    return made;
}

int deckInitARP4868(void)
{
    // The deck's own entry: a deck it made is kept (managed), so a later initialisation is
    // refused instead of replacing it.
    deckManagedFlag = true;
    return deck_API_SAEARP4868_c4868initProg(&tesk_model_factory, 0, 0);
}

int deckInitAS4191(void)
{
    deckManagedFlag = true;
    return deck_API_SAEAS4191_cInitializeProgramOnlyFortran(&tesk_model_factory);
}

const tesk_fixture_counts* tesk_fixture_counters(void)
{
    return s_lastModel != nullptr ? teskCountersOf(s_lastModel) : nullptr;
}

void tesk_fixture_release_models(void)
{
    std::vector<INTEG_simula*> models;
    models.swap(keptModels());
    for (INTEG_simula* model : models) deleteModel(model);
}

}  // extern "C"
