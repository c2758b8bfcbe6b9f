#pragma once
// The FMI 2.0 model description (modelDescription.xml) of a deck with an [fmi] section, for both
// model exchange and co-simulation under one model identifier (the deck's library name).
//
// The variables are the deck's FMI-visible entries (idFmi > 0) in the order of their value
// references, which is the order a co-simulation deck selects them in (the byte order of their
// ids), so a variable's index in ModelVariables is its value reference. What each one is to an
// importer follows from what the model does with it (fmiRoleOf below); ModelStructure lists the
// outputs, the derivatives in state order (dyn order) and the initial unknowns (the outputs and the
// states and derivatives whose initial value is calculated). REAL variables are Real; INTEGER and
// enumerations Integer; BOOLEAN Boolean; STRING and FILEPATH String.
#include <map>
#include <string>

#include "GEN_manifest.h"
#include "GEN_supplierConfig.h"

// The causality, variability and initial of an FMI-visible variable, and whether it has a start
// value; `problem` says why it has none that the standard allows (empty when it has). By category:
// - DYNAMIC, a continuous state: "output" when it is a PUBLIC deck output, else "local";
//   continuous, initial "exact" with its start value;
// - DERIVATIVE, ALGEBRAIC, EXPLICIT (computed at every evaluation): output or local, continuous
//   (discrete unless REAL), "calculated", no start value;
// - DISCRETE (changed by the model at events): output or local, discrete; "exact" with its start
//   value when the master may give it before the run (a PUBLIC deck input), else "calculated";
// - BOUNDARY: a PUBLIC deck input is an "input" (what the master drives over time), continuous
//   unless not REAL, with its start value; otherwise as an EXPLICIT variable;
// - DATA_VAR: a "parameter", "fixed", "exact" with its start value; it must be a PUBLIC deck
//   input;
// - CTE: output or local, "constant", "exact" with its start value.
// The manifest's fmi= words replace the causality, variability or initial where the category does
// not tell (a parameter the deck takes between steps is "tunable"; a DATA_VAR the model itself
// changes is an "output", then discrete, "exact" as a DISCRETE; a state that the experiment's
// start-up sets, such as a design point, is "approx": its start value is a guess). The combination must be one the standard
// allows, continuous only for REAL, and a parameter or input a PUBLIC deck input.
struct GEN_fmiRole {
    std::string causality, variability;
    std::string initial;  // empty for an input, which has none
    bool start = false;
    std::string problem;
};
GEN_fmiRole fmiRoleOf(const GEN_var& var);

// The entries of the ids header's kFmiVariables (kernel/INTEG_fmiVariable.h): one initialiser
// line per FMI-visible variable, in value-reference order, with the name and the role that the
// description declares. Throws as modelDescriptionText.
std::string fmiVariableTableText(const GEN_manifest& manifest, const std::map<std::string, GEN_deckEntry>& entries);

// Throws GEN_error for an FMI-visible entry whose type has no FMI type, whose role is none the
// standard allows, or whose start value cannot be written.
std::string modelDescriptionText(const GEN_manifest& manifest, const std::string& modelIdentifier,
                                 const std::map<std::string, GEN_deckEntry>& entries);
