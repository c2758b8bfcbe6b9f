#pragma once
// Between a deck's model source and the deck glue (deck_exports.cpp): the model source defines
// teskNewModel, and the glue tells which model its factory made last.
#include "kernel/INTEG_simula.h"

// A new model of the deck with its defaults in place (the solver is not created).
INTEG_simula* teskNewModel(bool ownManager, bool deck, const char* name, const char* installDir);
// The model the deck's factory made last and has not deleted; null before the first one.
INTEG_simula* teskLastModel();
