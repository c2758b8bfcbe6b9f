#pragma once
// The readers of the supplier configuration ("DeckSupplierConfig", versions 1.0 to 5.7) into a
// TKI_deckConfig.
//
// readDeckSupplierConfig takes the document from the loaded cardpack (readCardpackFile) or from
// disk, checks the root name and hands the root to the reader of its "version", compared as
// exact text: "5.2" to "5.7" to the 5.2 reader, then 5.1, 5.0, 4.0, "3.1"/"3.2" to the 3.1
// reader, 3.0, 2.0 and 1.0. Any other text ("5.2.0", " 5.2", "", "5.8") gives "Error: version in
// XML file not supported in this program version." A document that does not parse sets the
// record's type to "deck_unknown"; a root of another name gives "Error: tag not found".
//
// Readers append their messages and never clear the error text; a failure stops at once and
// leaves in the record what was read before. Elements of unknown name and sections the version
// does not have are passed over; a wrong child of a list section fails with
// "Tag \"<child>\" is not correct.\n". The record is not cleared first (see TKI_deckConfig).
#include <string>

#include "deckfiles/TKI_deckConfig.h"

class TKI_xmlNode;

// False, with nothing appended, for an empty name or a null record.
bool readDeckSupplierConfig(bool fromCardpack, const std::string& name, TKI_deckConfig* config,
                            std::string& errors);

// One reader per layout, each given the root element.
bool readDeckSupplierConfig_5_2(TKI_xmlNode* root, TKI_deckConfig& config, std::string& errors);  // 5.2 to 5.7
bool readDeckSupplierConfig_5_1(TKI_xmlNode* root, TKI_deckConfig& config, std::string& errors);
bool readDeckSupplierConfig_5_0(TKI_xmlNode* root, TKI_deckConfig& config, std::string& errors);
bool readDeckSupplierConfig_4_0(TKI_xmlNode* root, TKI_deckConfig& config, std::string& errors);
bool readDeckSupplierConfig_3_1(TKI_xmlNode* root, TKI_deckConfig& config, std::string& errors);  // 3.1 and 3.2
bool readDeckSupplierConfig_3_0(TKI_xmlNode* root, TKI_deckConfig& config, std::string& errors);
bool readDeckSupplierConfig_2_0(TKI_xmlNode* root, TKI_deckConfig& config, std::string& errors);
bool readDeckSupplierConfig_1_0(TKI_xmlNode* root, TKI_deckConfig& config, std::string& errors);
