#pragma once
// What the customer input reader (TKI_deckInputFile) and the deck reader definition reader
// (TKI_deckFileHPC) share: the root's texts, the output variables, the element readers of
// variables, inputs and parameters, and the reading of a file once per path.
//
// Rules a caller must know:
// - Reading the path read last gives that read's result again without reading (a new reader
//   has read the empty path successfully); another path first empties the texts (clear) and then
//   adds to the collections, which only the destructor empties.
// - Readers append their messages to the error text; a failed file read replaces it with
//   "Error reading SYSTEM_DECKREADER file (name:<path>). Reason: " and what was gathered.
// - Whatever was read before a failure stays in the reader.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/ZELINT_export.h"
#include "deckfiles/TKI_deckCustomerRecords.h"

class TKI_xmlNode;

class ZELINT_API TKI_deckFileReader {
public:
    TKI_deckFileReader();
    virtual ~TKI_deckFileReader();
    TKI_deckFileReader(const TKI_deckFileReader& other);
    TKI_deckFileReader& operator=(const TKI_deckFileReader& other);

    // Empties fileName, reservedText1, id, description, reservedText2, reservedText3 and version.
    void clear();

    std::string fileName;  // the path given to the last read
    std::string reservedText1;
    std::string id;           // root attribute "id"
    std::string description;  // root attribute "description"
    std::string reservedText2;
    std::string reservedText3;
    std::string version;  // root attribute "version"
    std::string reservedText4;
    TKI_deckOutputs outputs;  // every output variable in document order, duplicates included
    std::map<std::string, TKI_deckOutputItem> outputsById;  // the first item of each id

protected:
    // The read of a path as the class comment says; loadAndRead(path, errors) loads the file
    // and reads its root.
    bool readOnce(const std::string& path, std::string& errors,
                  const std::function<bool(const std::string&, std::string&)>& loadAndRead);

    // "version", "id" and "description" of the root, all required.
    bool readRootTexts(TKI_xmlNode* root, std::string& errors);
    // The "variable" children of an outputs element into outputs.items and outputsById; another
    // child fails with "Tag \"<its name>\" is not correct.\n".
    bool readOutputVariables(TKI_xmlNode* node, std::string& errors);
    // The "variable" children (id, value) of a list element; another child fails with
    // "Tag \"<the list's name>\" is not correct.\n".
    bool readInputVariables(TKI_xmlNode* node, std::vector<TKI_deckInputItem>& items, std::string& errors);
    // The "parameter" children of a parameters element, each read by `readOne`; another child
    // fails with "Tag \"parameters\" is not correct.\n".
    using ParameterReader = std::function<bool(TKI_xmlNode*, TKI_deckParameterItem&, std::string&)>;
    bool readParameterList(TKI_xmlNode* node, std::vector<TKI_deckParameterItem>& items, std::string& errors,
                           const ParameterReader& readOne);
    // readParameterList with readParameter_1_2.
    bool readParameters_1_2(TKI_xmlNode* node, std::vector<TKI_deckParameterItem>& items, std::string& errors);

    // Element readers: required attributes through the XML layer.
    bool readOutput_1_1(TKI_xmlNode* node, TKI_deckOutputItem& item, std::string& errors);
    bool readInput_1_1(TKI_xmlNode* node, TKI_deckInputItem& item, std::string& errors);
    // "id", "mode", "submode", then only "feature" children.
    bool readParameter_1_2(TKI_xmlNode* node, TKI_deckParameterItem& item, std::string& errors);
    bool readParameterFeature_1_2(TKI_xmlNode* node, TKI_deckParameterFeature& feature, std::string& errors);

private:
    bool m_lastResult = true;   // result of the read of fileName
    std::string m_lastErrors;   // its message when it failed
};

// "Tag \"<name>\" is not correct.\n"
std::string deckTagNotCorrect(const std::string& name);
