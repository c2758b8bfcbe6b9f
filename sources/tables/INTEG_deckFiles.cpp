/*
 * Finds the current folder's own copy of a public file by dropping the folders from its recorded
 * path, and tells whether an owner's main model is a deck.
 */
#include "tables/INTEG_deckFiles.h"

#include "core/INTEG_topClass.h"
#include "core/TKI_files.h"
#include "core/TKI_pathText.h"
#include "kernel/INTEG_functions.h"
#include "kernel/INTEG_simula.h"

bool deckLocalPublicFile(INTEG_topClass* owner, const std::string& name, std::string& local)
{
    std::string listed;
    // Every refusal returns before `local` is assigned, so the caller's string stays as it was.
    if (!INTEG_simula::deckIsPublicMapTableInternal(name, listed)) return false;
    const std::string candidate = pathFileName(INTEG_functions::expandFilePath(owner, listed));
    if (candidate.empty() || !fileExists(candidate)) return false;
    local = candidate;
    return true;
}

bool runsAsDeck(INTEG_topClass* owner)
{
    INTEG_topClass* model = owner != nullptr ? owner->mainModel() : nullptr;
    return model != nullptr && model->deck;
}
