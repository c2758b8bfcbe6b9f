/*
 * Defines the one variable map that the record's writer and reader share.
 */
#include "deckfiles/TKI_globalDeckVarMap.h"

std::map<std::string, TKI_deckVar> globalDeckVarMap;
