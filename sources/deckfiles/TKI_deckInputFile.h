#pragma once
// The customer input file: which cases a deck runs, with which inputs and parameter sweeps, and
// which outputs it reports how often. XML, root "DeckCustomerInput", versions 1.0.x to 1.2.x
// (all read by the 1.2.0 rules), written as "1.2.0"; the deck's default name for it is
// "config.customerdeck.xml".
//
// read fills the reader's own members (the deck takes cases, outputs.mode and outputsById from
// them); loadConfiguration copies a file into a TKI_deckCustomerFile for model code, with the
// output items sorted by id and each id once; saveConfiguration writes such a record. Mode and
// frequency words are compared after lower-casing; the three case flags are true only for the
// exact text "true".
#include <string>
#include <vector>

#include "core/ZELINT_export.h"
#include "deckfiles/TKI_deckFileReader.h"

class TKI_xmlNode;

class ZELINT_API TKI_deckInputFile : public TKI_deckFileReader {
public:
    TKI_deckInputFile();
    ~TKI_deckInputFile() override;
    TKI_deckInputFile(const TKI_deckInputFile& other);
    TKI_deckInputFile& operator=(const TKI_deckInputFile& other);

    // Reads a file into the reader (see TKI_deckFileReader for the rules of repeated reads).
    bool read(const std::string& path, std::string& errors);
    // read, then appends the file's content to the record; the record is untouched on failure.
    bool loadConfiguration(const std::string& path, std::string& errors, TKI_deckCustomerFile& file);
    // Writes the record as a version "1.2.0" file, texts as they are held with '&', '<', '>' and
    // '"' written as entities, cases of types 1 to 3 only. The text replaces the file once it is
    // written whole, so that every failure keeps what the file held: "File <path> can not be
    // open: <system's reason>", "Output mode not valid", "Output frecuency not valid", "Text not
    // valid UTF-8", "Error: <system's reason>" (a file that does not take the text) or "Error".
    bool saveConfiguration(const TKI_deckCustomerFile& file, const std::string& path, std::string& errors);

    // The first general item of the case with exactly this id, copied into item; false (item
    // untouched) when there is none.
    bool generalItemByName(const std::string& id, const TKI_deckCase& deckCase, TKI_deckInputItem& item);

    std::vector<TKI_deckCase> cases;  // in document order

protected:
    bool readTop_1_2(TKI_xmlNode* root, std::string& errors);
    bool readTop_1_1(TKI_xmlNode* root, std::string& errors);
    bool readCase_1_1(TKI_xmlNode* node, TKI_deckCase& deckCase, std::string& errors);
    // "id", "initial", "step" and "final"; children are not read.
    bool readParameter_1_1(TKI_xmlNode* node, TKI_deckParameterItem& item, std::string& errors);

private:
    // The root under either rule set; `newer` selects the 1.2.0 rules.
    bool readTop(TKI_xmlNode* root, bool newer, std::string& errors);
    bool readOutputs(TKI_xmlNode* node, bool newer, std::string& errors);
    bool readCase(TKI_xmlNode* node, int type, bool newer, std::string& errors);
};
