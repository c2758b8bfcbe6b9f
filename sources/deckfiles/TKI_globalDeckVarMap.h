#pragma once
// The deck variables of the run's model by name: rebuilt from the model's experiment variables
// before the experiment body runs (buildDeckVarsMap), written into and read back from the
// used-input-files record. Process-wide, in byte order of the names.
#include <map>
#include <string>

#include "deckfiles/TKI_deckVar.h"

extern std::map<std::string, TKI_deckVar> globalDeckVarMap;
