// The thin-model start-up that deck libraries call on a freshly built model, and the hooks that
// forward to the process deck.
#include <iostream>
#include <new>
#include <string>

#include "core/TKI_aesKey.h"
#include "core/TKI_files.h"
#include "core/TKI_pathText.h"
#include "core/TKI_usedInputFiles.h"
#include "deck/INTEG_SlimSimulaHelper.h"
#include "deck/INTEG_deck.h"
#include "deckfiles/TKI_deckCardpack.h"
#include "deckfiles/TKI_deckFileStore.h"
#include "kernel/INTEG_simula.h"
#include "kernel/INTEG_startUp.h"

namespace {

const int kCoSimulationObject = 1;
const int kDeckObject = 2;

// "deck.dat" in the folder of the module that holds the address.
std::string deckFileBeside(const void* anchor)
{
    std::string folder = pathDirectory(getModuleFilePath(anchor));
    if (!folder.empty() && !endsWithPathSeparator(folder)) folder += '/';
    std::string path = folder + "deck.dat";
    normalizePathSeparators(path);
    return path;
}

// The model's built-in cardpack as one text; empty when the model carries none.
std::string builtInCardpack(INTEG_simula& model)
{
    unsigned length = 0;
    unsigned chunkLength = 0;
    const char** chunks = nullptr;
    std::string text;
    if (!model.gcs(&length, &chunkLength, &chunks) || length == 0 || chunks == nullptr) return text;
    text.reserve(length);
    for (unsigned offset = 0, k = 0; offset < length; offset += chunkLength, ++k) {
        const unsigned piece = chunkLength == 0 || length - offset < chunkLength ? length - offset : chunkLength;
        text.append(chunks[k], piece);
        if (chunkLength == 0) break;
    }
    return text;
}

}  // namespace

void* INTEG_simula::createThinModel(bool loadDeckCardpack, int mode, void (*anchor)())
{
    if (loadDeckCardpack) {
        const std::string path = deckFileBeside(reinterpret_cast<const void*>(anchor));
        if (!isCardpackLoaded()) {
            std::string container = builtInCardpack(*this);
            if (container.empty()) std::cout << "Warning: deck built-in cardpack not available." << std::endl;
            std::string key = cardpackKeyText();
            // A key setting that is no key is refused by name, before any attempt with it.
            std::string errors = keySettingRefusal(kCardpackKeyVariable);
            if (!errors.empty() || !loadCardpack(true, container, key, path, errors)) {
                std::cout << "Error: reading deck cardpack." << std::endl;
                // The reason stays visible with standard output silenced; the sections read
                // before the failure are dropped, so the start-up cannot run on part of a deck.
                if (!errors.empty()) std::cerr << "Deck: the cardpack cannot be read: " << errors << std::endl;
                TKI_deckFileStore::clear();
            }
            wipeDecryptedText(key);
            wipeDecryptedText(container);
        }
    }
    s_current = this;
    setMainModel(this);
    setMainModelPtr(this);
    try {
        if (mode == kDeckObject) return new INTEG_deck(this);
        // Returned as the interface the holder deletes it through.
        if (mode == kCoSimulationObject) return static_cast<INTEG_SlimSimula*>(new INTEG_SlimSimulaHelper(this));
    } catch (...) {
        return nullptr;
    }
    return this;
}

bool INTEG_simula::eInitSpecial()
{
    initSimula(this, nullptr, false, true, nullptr);
    return true;
}

bool INTEG_simula::deckLoadCustomerPublicInputs()
{
    if (processDeck == nullptr) return false;
    try {
        return processDeck->deckLoadCustomerPublicInputs();
    } catch (...) {
        return false;
    }
}

bool INTEG_simula::deckReloadCardpack()
{
    if (processDeck == nullptr) return false;
    try {
        return processDeck->deckReloadCardpack();
    } catch (...) {
        return false;
    }
}
