#pragma once
// The FMI 2.0 model description (modelDescription.xml) of a deck with an [fmi] section, for both
// model exchange and co-simulation under one model identifier (the deck's library name).
//
// The variables are the deck's FMI-visible entries (idFmi > 0) in the order of their value
// references, which is the order a co-simulation deck selects them in (the byte order of their
// ids), so a variable's index in ModelVariables is its value reference:
// - a DYNAMIC variable is a continuous state: "output" when it is a PUBLIC deck output, else
//   "local", initial "exact" with its start value; its derivative (DERIVATIVE) is "output" or
//   "local", "calculated", and names the state's index;
// - any other PUBLIC deck input is an "input" with its start value, any other PUBLIC deck output
//   an "output", "calculated"; what is neither is "local", "calculated";
// - REAL variables are continuous unless DISCRETE; INTEGER and enumerations are Integer,
//   BOOLEAN Boolean, STRING and FILEPATH String, all discrete.
// ModelStructure lists the outputs, the derivatives in state order (dyn order) and the initial
// unknowns (every "calculated" output and derivative).
#include <map>
#include <string>

#include "GEN_manifest.h"
#include "GEN_supplierConfig.h"

// Throws GEN_error for an FMI-visible entry whose type has no FMI type, or whose start value
// cannot be written.
std::string modelDescriptionText(const GEN_manifest& manifest, const std::string& modelIdentifier,
                                 const std::map<std::string, GEN_deckEntry>& entries);
