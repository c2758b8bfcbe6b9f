#pragma once
// What the sample decks' experiment bodies ask of the run around them.
#include "kernel/INTEG_simula.h"

// The run is a co-simulation instance: the main model's run mode is 5.
inline bool teskRunsAsCoSimulation(INTEG_simula& model)
{
    INTEG_topClass* main = model.mainModel() != nullptr ? model.mainModel() : &model;
    return main->runMode == 5;
}
