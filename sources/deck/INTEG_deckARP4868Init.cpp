// The host interface's initialisation entries, the program information and the end of the deck;
// the entries the deck does not offer.
#include <memory>
#include <string>

#include "core/TKI_productIdentity.h"
#include "core/TKI_usedInputFiles.h"
#include "deck/INTEG_deck.h"
#include "deck/INTEG_deckARP4868.h"
#include "deck/INTEG_deckHostText.h"
#include "deckfiles/TKI_deckConfig.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

using namespace deckhost;

namespace {

const char* const kRuntimeVersion = "7.0.8";
const char* const kNotAvailable = "not available.";

// The deck object this interface created or took from the factory (mode 2); it is freed with
// the deck, once it has stopped being the process deck.
std::unique_ptr<INTEG_deck>& createdDeck()
{
    static std::unique_ptr<INTEG_deck> deck;
    return deck;
}

// Destroys the process deck (its model's contents and customer file) and clears the pointer.
void destroyProcessDeck()
{
    INTEG_deck* deck = processDeck;
    if (deck == nullptr) return;
    deck->destroy();
    processDeck = nullptr;
    if (createdDeck().get() == deck) createdDeck().reset();
}

// A model from the factory (mode 0) made its own main model.
INTEG_simula* createModel(deckModelFactory factory)
{
    auto* model = static_cast<INTEG_simula*>(factory(true, true, nullptr, nullptr, true, 0));
    if (model == nullptr) return nullptr;
    model->setMainModel(model);
    model->setMainModelPtr(model);
    return model;
}

// A new process deck over the model; the model's host hooks cleared.
INTEG_deck* installDeck(INTEG_simula* model)
{
    createdDeck().reset(new INTEG_deck(model));
    processDeck = createdDeck().get();
    model->commSetRefreshFunction(nullptr);
    model->commSetFunctor(nullptr);
    model->outputSetFunctor(nullptr);
    return processDeck;
}

// The model belongs to a deck, whose state files come from its public files and cardpack only.
void markDeckModel(INTEG_simula& model)
{
    model.deck = true;
    model.deckDirectoryFiles = false;
}

// Attaches the process deck to its model's solver: the variable table, the output name width,
// the calculation-suffix switch; the deck is initialised.
int attach(INTEG_deck* deck)
{
    INTEG_simula* model = deck != nullptr ? deck->model() : nullptr;
    if (model == nullptr) return 1;
    INTEG_solver* solver = model->getSolver();
    if (solver == nullptr) {
        deck->lastMessage = kNoSolver;
        return 1;
    }
    TKI_deckConfig* config = solver->deckConfigAddress();
    deck->deckVarMap = &config->vars;
    deck->outputNameWidth = deck->calcOutputCaseWidthName();
    deck->initialised = true;
    deck->outputFileRead = false;
    deck->showCalcSuffix = config->showcalcsuffix == "yes";
    return 0;
}

std::string orNotAvailable(const std::string& text)
{
    return text.empty() ? kNotAvailable : text;
}

}  // namespace

extern "C" {

int deck_API_SAEARP4868_c4868initProg(deckModelFactory factory, int, int)
{
    const bool managed = deckManagedFlag;
    INTEG_deck* deck = processDeck;
    if (managed && deck != nullptr) {
        deck->lastMessage.clear();
        if (deck->model() != nullptr) markDeckModel(*deck->model());
        if (deck->initialised) {
            deck->currentCase = -1;
            deck->lastMessage = kAlreadyInitialised;
            return 1;
        }
        // Created by the program information or the deck's own batch run: attach to it.
        if (deck->fromExperimentBody || deck->programInfoDone) return attach(deck);
        INTEG_simula* model = deck->model();
        if (model != nullptr && (model->runMode == 0 || deck->keepModel)) return attach(deck);
    }
    if (!managed && deck != nullptr) {
        destroyProcessDeck();
        INTEG_simula::s_current = nullptr;
    }
    if (factory == nullptr) {
        if (processDeck == nullptr) return 1;
        return attach(processDeck);
    }
    destroyProcessDeck();
    INTEG_simula* model = createModel(factory);
    if (model == nullptr) return 1;
    deck = installDeck(model);
    if (!deck->init()) {
        if (deck->lastMessage.empty()) deck->lastMessage = kInitFailed;
        return 1;
    }
    markDeckModel(*model);
    return attach(deck);
}

int deck_API_BINARY_init(deckModelFactory factory)
{
    deckManagedFlag = false;
    return deck_API_SAEARP4868_c4868initProg(factory, 0, 0);
}

int deck_API_OPCUA_init(deckModelFactory factory, int, int)
{
    INTEG_deck* deck = processDeck;
    if (deck != nullptr && deck->initialised) return 1;
    const bool keep = deck != nullptr && deckManagedFlag && deck->keepModel && deck->model() != nullptr;
    if (!keep && factory != nullptr) {
        if (deck == nullptr) {
            deck = static_cast<INTEG_deck*>(factory(true, true, nullptr, nullptr, true, 2));
            if (deck == nullptr) return 1;
            createdDeck().reset(deck);
            processDeck = deck;
            INTEG_simula* model = deck->model();
            if (model != nullptr) {
                model->setMainModel(model);
                model->setMainModelPtr(model);
                markDeckModel(*model);
            }
        }
        const bool started = deck->init();
        // The server deck may also take its state files from the execution folder by their bare
        // file name; the start-up has just withdrawn that permission.
        if (deck->model() != nullptr) deck->model()->deckDirectoryFiles = true;
        if (!started) return 1;
    }
    if (deck == nullptr || deck->model() == nullptr) return 1;
    INTEG_solver* solver = deck->model()->getSolver();
    if (solver == nullptr) return 1;
    deck->deckVarMap = &solver->deckConfigAddress()->vars;
    deck->initialised = true;
    return 0;
}

int deck_API_SAEARP4868_cProgramInfo(deckModelFactory factory, char* programName, char* programInformation,
                                     char* programVersion, int)
{
    if (!isCardpackLoaded()) {
        deckManagedFlag = true;
        if (factory == nullptr) return 1;
        destroyProcessDeck();
        INTEG_simula* model = createModel(factory);
        if (model == nullptr) return 1;
        INTEG_deck* deck = installDeck(model);
        deck->verbose = true;
        if (!deck->init()) {
            if (deck->lastMessage.empty()) deck->lastMessage = kInitFailed;
            return 1;
        }
        markDeckModel(*model);
    }
    INTEG_deck* deck = processDeck;
    if (deck == nullptr || deck->model() == nullptr) return 1;
    if (programName == nullptr || programInformation == nullptr || programVersion == nullptr)
        return refuseNull(*deck);
    INTEG_simula* model = deck->model();
    if (!model->solverExists()) {
        deck->lastMessage = kNoConfiguration;
        return 1;
    }
    const TKI_deckConfig& config = *model->getSolver()->deckConfigAddress();
    const std::string name = std::string(getProductName()) + " " + kRuntimeVersion + " DECK.";
    const std::string information = "Supplier: " + orNotAvailable(config.supplier) + "\n" +
                                    "Customer: " + orNotAvailable(config.customer) + "\n" +
                                    "Subject: " + orNotAvailable(config.subject);
    copyBounded(programName, kProgramInfoSize, name);
    copyBounded(programInformation, kProgramInfoSize, information);
    copyBounded(programVersion, kProgramInfoSize, config.version);
    deck->programInfoDone = true;
    return 0;
}

int deck_API_SAEARP4868_c4868terminate(void)
{
    destroyProcessDeck();
    return 0;
}

// The entries the deck does not offer.
#define DECK_API_UNOFFERED_BODY(name)                                        \
    int deck_API_SAEARP4868_c4868##name(void)                                \
    {                                                                        \
        if (processDeck != nullptr) processDeck->lastMessage.clear();       \
        return 1;                                                            \
    }
DECK_API_UNOFFERED_BODY(modelLibClose)
DECK_API_UNOFFERED_BODY(modelLibOpen)
DECK_API_UNOFFERED_BODY(getS2Dentry)
DECK_API_UNOFFERED_BODY(getS1Dentry)
DECK_API_UNOFFERED_BODY(getD3Dentry)
DECK_API_UNOFFERED_BODY(getD2Dentry)
DECK_API_UNOFFERED_BODY(getD1Dentry)
DECK_API_UNOFFERED_BODY(getF3Dentry)
DECK_API_UNOFFERED_BODY(getF2Dentry)
DECK_API_UNOFFERED_BODY(getF1Dentry)
DECK_API_UNOFFERED_BODY(getI3Dentry)
DECK_API_UNOFFERED_BODY(getI2Dentry)
DECK_API_UNOFFERED_BODY(getI1Dentry)
DECK_API_UNOFFERED_BODY(getD1D)
DECK_API_UNOFFERED_BODY(getF1D)
DECK_API_UNOFFERED_BODY(getI1D)
DECK_API_UNOFFERED_BODY(setS2Dentry)
DECK_API_UNOFFERED_BODY(setS1Dentry)
DECK_API_UNOFFERED_BODY(setD3Dentry)
DECK_API_UNOFFERED_BODY(setD2Dentry)
DECK_API_UNOFFERED_BODY(setD1Dentry)
DECK_API_UNOFFERED_BODY(setF3Dentry)
DECK_API_UNOFFERED_BODY(setF2Dentry)
DECK_API_UNOFFERED_BODY(setF1Dentry)
DECK_API_UNOFFERED_BODY(setI3Dentry)
DECK_API_UNOFFERED_BODY(setI2Dentry)
DECK_API_UNOFFERED_BODY(setI1Dentry)
DECK_API_UNOFFERED_BODY(setD1D)
DECK_API_UNOFFERED_BODY(setF1D)
DECK_API_UNOFFERED_BODY(setI1D)
DECK_API_UNOFFERED_BODY(getArraySize3D)
DECK_API_UNOFFERED_BODY(getArraySize2D)
DECK_API_UNOFFERED_BODY(getArraySize1D)
DECK_API_UNOFFERED_BODY(parseString)
DECK_API_UNOFFERED_BODY(parseFile)
DECK_API_UNOFFERED_BODY(parseEFile)
DECK_API_UNOFFERED_BODY(getDataListD)
DECK_API_UNOFFERED_BODY(getDataListF)
DECK_API_UNOFFERED_BODY(getDataListI)
DECK_API_UNOFFERED_BODY(setDataListD)
DECK_API_UNOFFERED_BODY(setDataListF)
DECK_API_UNOFFERED_BODY(setDataListI)
DECK_API_UNOFFERED_BODY(defineDataList)
DECK_API_UNOFFERED_BODY(closeLog)
DECK_API_UNOFFERED_BODY(activateLog)
#undef DECK_API_UNOFFERED_BODY

}  // extern "C"
