/*
 * Defines the one set object that the header only declares.
 */
#include "deckfiles/TKI_boundLawVariableNames.h"

std::set<std::string> boundLawVariableNames;
