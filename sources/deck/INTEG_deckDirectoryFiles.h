#pragma once
// The permission of a deck's main model to take deck files from the execution folder (by their
// bare file name) for the duration of one scope. The main model is the model's main model, or
// the model itself when it has none; the old value comes back however the scope ends.
#include "core/INTEG_topClass.h"

class t_deckDirectoryFiles {
public:
    t_deckDirectoryFiles(INTEG_topClass& model, bool fromDisk)
        : m_main(model.mainModel() != nullptr ? *model.mainModel() : model), m_saved(m_main.deckDirectoryFiles)
    {
        m_main.deckDirectoryFiles = fromDisk;
    }
    ~t_deckDirectoryFiles() { m_main.deckDirectoryFiles = m_saved; }
    t_deckDirectoryFiles(const t_deckDirectoryFiles&) = delete;
    t_deckDirectoryFiles& operator=(const t_deckDirectoryFiles&) = delete;

private:
    INTEG_topClass& m_main;
    bool m_saved;
};
