#pragma once
// What each sample deck's model source gives the library glue (deck_exports.cpp): its model
// object and the white-box counts it keeps.
#include "kernel/INTEG_simula.h"
#include "tesk_fixture.h"

// A new model of the deck with its defaults in place (the solver is not created).
INTEG_simula* teskNewModel(bool ownManager, bool deck, const char* name, const char* installDir);
// The counts of a model teskNewModel made.
tesk_fixture_counts* teskCountersOf(INTEG_simula* model);
