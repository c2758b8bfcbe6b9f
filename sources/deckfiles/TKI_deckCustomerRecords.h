#pragma once
// The content records of the customer input file and the deck reader definition file: cases with
// their inputs, general items and parameter sweeps, and the outputs to report. Plain values;
// texts are UTF-8.
#include <string>
#include <vector>

#include "core/ZELINT_export.h"

struct TKI_deckInputItem {
    std::string id;
    std::string value;
};

struct TKI_deckOutputItem {
    std::string id;
};

struct TKI_deckParameterFeature {
    std::string id;
    std::string value;
};

struct TKI_deckParameterItem {
    std::string id;
    std::string mode;     // interpreted by the deck ("INTERVAL", "RANDOM", ...)
    std::string submode;
    std::vector<TKI_deckParameterFeature> features;
    std::string initial;  // initial, step and final: only the older file rules fill them
    std::string step;
    std::string final;
};

// Case types.
enum : int { TKI_deckCaseNone = 0, TKI_deckCaseTransient = 1, TKI_deckCaseParametric = 2, TKI_deckCaseCustom = 3 };

struct TKI_deckCase {
    std::string id;
    int type = TKI_deckCaseNone;
    std::string description;
    bool execute = false;
    bool initialise = false;
    bool reset = false;
    std::vector<TKI_deckInputItem> inputs;
    std::vector<TKI_deckParameterItem> parameters;  // parametric cases only
    std::vector<TKI_deckInputItem> general;         // transient cases only
};

// Output modes: 0 "vars", 1 "ruv", 2 "vars_and_ruv", 3 "disabled". Frequencies: 0 per case
// ("case"), 1 at the end ("final").
struct TKI_deckOutputs {
    std::string title;
    int mode = 0;
    int frequency = 0;
    std::vector<TKI_deckOutputItem> items;
};

struct TKI_deckCustomerFile {
    std::string id;
    std::string description;
    std::string reservedText;
    TKI_deckOutputs outputs;
    std::vector<TKI_deckCase> cases;
};

// What loadConfiguration of a deck reader definition file ("HPC") gives: the output variables
// (one per id, in id order; title, mode and frequency are not filled), the inputs and the
// parameters in document order.
struct ZELINT_API TKI_deckConfigHPC {
    std::string id;
    std::string description;
    std::string reservedText;
    TKI_deckOutputs outputs;
    std::vector<TKI_deckInputItem> inputs;
    std::vector<TKI_deckParameterItem> parameters;
};
