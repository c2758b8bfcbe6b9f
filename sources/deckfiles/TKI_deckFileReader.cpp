/*
 * Turns XML elements into deck records for the derived file readers. A derived read passes its
 * loading step to readOnce, which remembers the path with its result; that step checks the root's
 * texts and then hands list elements to the list readers here. These walk the children through
 * forEachListChild with one element reader per child, and an element reader reports failure by
 * returning false.
 */
#include "deckfiles/TKI_deckFileReader.h"

#include "deckfiles/TKI_deckXmlLists.h"
#include "xml/TKI_xmlNode.h"

std::string deckTagNotCorrect(const std::string& name) { return "Tag \"" + name + "\" is not correct.\n"; }

TKI_deckFileReader::TKI_deckFileReader() = default;
TKI_deckFileReader::TKI_deckFileReader(const TKI_deckFileReader& other) = default;
TKI_deckFileReader& TKI_deckFileReader::operator=(const TKI_deckFileReader& other) = default;

TKI_deckFileReader::~TKI_deckFileReader() { clear(); }

void TKI_deckFileReader::clear()
{
    // Pointers are listed because the members themselves must be emptied; a list of strings would
    // hold copies.
    for (std::string* text : {&fileName, &reservedText1, &id, &description, &reservedText2, &reservedText3, &version})
        text->clear();
}

bool TKI_deckFileReader::readOnce(const std::string& path, std::string& errors,
                                  const std::function<bool(const std::string&, std::string&)>& loadAndRead)
{
    // The same path again gives the answer it gave, so that a failed file is not reported as
    // read the second time.
    if (path == fileName) {
        // Only a remembered failure writes to errors; after a remembered success the caller's text
        // is left as it was.
        if (!m_lastResult) errors = m_lastErrors;
        return m_lastResult;
    }
    // Must come before the path is stored, since clear empties fileName as well.
    if (!fileName.empty()) clear();
    // Stored before loading, so a path that fails is remembered too and asking for it again finds
    // the stored message.
    fileName = path;
    errors.clear();
    m_lastResult = loadAndRead(path, errors);
    if (!m_lastResult) errors = "Error reading SYSTEM_DECKREADER file (name:" + path + "). Reason: " + errors;
    m_lastErrors = m_lastResult ? std::string() : errors;
    return m_lastResult;
}

bool TKI_deckFileReader::readRootTexts(TKI_xmlNode* root, std::string& errors)
{
    // The checks short-circuit: with version missing, id and description are not looked at and
    // keep their values.
    return root->attributeCheck("version", version, errors, true) && root->attributeCheck("id", id, errors, true) &&
           root->attributeCheck("description", description, errors, true);
}

bool TKI_deckFileReader::readOutputVariables(TKI_xmlNode* node, std::string& errors)
{
    return forEachListChild(node, "variable", TKI_deckTagNamed::child, errors, [&](TKI_xmlNode* child) {
        TKI_deckOutputItem item;
        if (!readOutput_1_1(child, item, errors)) return false;
        // emplace ignores an id already held while the list takes each item: ids B, A, B give
        // three list items but a map of A and B.
        outputsById.emplace(item.id, item);
        outputs.items.push_back(item);
        return true;
    });
}

bool TKI_deckFileReader::readInputVariables(TKI_xmlNode* node, std::vector<TKI_deckInputItem>& items,
                                            std::string& errors)
{
    return forEachListChild(node, "variable", TKI_deckTagNamed::list, errors, [&](TKI_xmlNode* child) {
        TKI_deckInputItem item;
        if (!readInput_1_1(child, item, errors)) return false;
        items.push_back(item);
        return true;
    });
}

bool TKI_deckFileReader::readParameters_1_2(TKI_xmlNode* node, std::vector<TKI_deckParameterItem>& items,
                                            std::string& errors)
{
    // Binds the 1.2 element reader to the shared list walk; the older format passes its own reader
    // to readParameterList instead.
    return readParameterList(node, items, errors, [this](TKI_xmlNode* p, TKI_deckParameterItem& item, std::string& e) {
        return readParameter_1_2(p, item, e);
    });
}

bool TKI_deckFileReader::readParameterList(TKI_xmlNode* node, std::vector<TKI_deckParameterItem>& items,
                                           std::string& errors, const ParameterReader& readOne)
{
    return forEachListChild(node, "parameter", TKI_deckTagNamed::list, errors, [&](TKI_xmlNode* child) {
        TKI_deckParameterItem item;
        if (!readOne(child, item, errors)) return false;
        // Added only once its reader has succeeded, so a half-read parameter never reaches the
        // list.
        items.push_back(item);
        return true;
    });
}

bool TKI_deckFileReader::readOutput_1_1(TKI_xmlNode* node, TKI_deckOutputItem& item, std::string& errors)
{
    return node->attributeCheck("id", item.id, errors, true);
}

bool TKI_deckFileReader::readInput_1_1(TKI_xmlNode* node, TKI_deckInputItem& item, std::string& errors)
{
    return node->attributeCheck("id", item.id, errors, true) && node->attributeCheck("value", item.value, errors, true);
}

bool TKI_deckFileReader::readParameter_1_2(TKI_xmlNode* node, TKI_deckParameterItem& item, std::string& errors)
{
    if (!node->attributeCheck("id", item.id, errors, true) || !node->attributeCheck("mode", item.mode, errors, true) ||
        !node->attributeCheck("submode", item.submode, errors, true))
        return false;
    // The three attributes come first, so a parameter lacking one fails before its features are
    // walked.
    return forEachListChild(node, "feature", TKI_deckTagNamed::child, errors, [&](TKI_xmlNode* child) {
        TKI_deckParameterFeature feature;
        if (!readParameterFeature_1_2(child, feature, errors)) return false;
        item.features.push_back(feature);
        return true;
    });
}

bool TKI_deckFileReader::readParameterFeature_1_2(TKI_xmlNode* node, TKI_deckParameterFeature& feature,
                                                  std::string& errors)
{
    return node->attributeCheck("id", feature.id, errors, true) &&
           node->attributeCheck("value", feature.value, errors, true);
}
