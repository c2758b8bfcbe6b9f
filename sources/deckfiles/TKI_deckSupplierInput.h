#pragma once
// The supplier input file ("DeckSupplierInput", version "1.0"): values the supplier ships for the
// deck's variables, read into a table of deck variable records (name, deck-input word through
// setDeckIn, value) keyed by name; the first "var" of a name wins.
//
// Filtered against the supplier configuration when one is given: a variable is kept only when
// the configuration declares it (name compared as written), its category is neither "CONSTANT"
// nor "EXPLICIT", and its configured deck input is "PUBLIC" or "PRIVATE"; the input file's own
// visibility word plays no part. Without a configuration every variable is kept.
#include <map>
#include <string>

#include "deckfiles/TKI_deckConfig.h"

class TKI_xmlNode;

// From the cardpack (readCardpackFile) or from disk. False for an empty name, a missing entry,
// a document that does not parse, a root of another name ("ERROR: tag not found"), a version
// other than "1.0" (nothing appended) or a "var" without "id", "deckin" or "value" (the records
// taken before stay in the table).
bool readDeckSupplierInput_1_0(bool fromCardpack, const std::string& name, const TKI_deckConfig* config,
                               std::map<std::string, TKI_deckVar>& table, std::string& errors);

// The "var" children of every "vars" child of the root.
bool readDeckSupplierInputVars_1_0(TKI_xmlNode* root, const TKI_deckConfig* config,
                                   std::map<std::string, TKI_deckVar>& table, std::string& errors);
