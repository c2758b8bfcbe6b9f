/*
 * Turns an XML file into a string table by way of a TKI_xmlWrapper that lives only for the call,
 * so no node pointer outlasts it. The document is loaded and its root checked first; only then are
 * the root's children copied into the table, which a rejected file therefore leaves unchanged.
 */
#include "xml/TKI_xmlSettings.h"

#include "xml/TKI_settingsExpFile.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"

namespace {
const char* const kRootName = "simulation_settings";
const char* const kVersion = "1.0";
}  // namespace

bool readXmlSettings(TKI_xmlNode* node, std::map<std::string, std::string>& table,
                     std::string& messages)
{
    if (node == nullptr) {
        return false;
    }
    // The end of the sibling chain is a node whose isNull() is true, so the loop tests that
    // instead of a null pointer.
    for (TKI_xmlNode* child = node->firstChild(); !child->isNull();
         child = child->nextSiblingElement()) {
        if (child->nodeName() != "setting") {
            continue;
        }
        std::string id;
        std::string value;
        if (!child->attributeCheck("id", id, messages, true) ||
            !child->attributeCheck("value", value, messages, true)) {
            return false;
        }
        table[id] = value;
    }
    return true;
}

bool readSimulationSettings(const std::string& fileName, TKI_settingsExpFile& settings,
                            std::string& errors)
{
    if (fileName.empty()) {
        return false;
    }
    TKI_xmlWrapper document;
    std::string messages;
    // load assigns to its message string, so a local one keeps what errors already held.
    if (!document.load(fileName, kRootName, kVersion, messages)) {
        errors += messages;
        return false;
    }
    TKI_xmlNode* root = document.getRoot();
    if (root == nullptr || root->nodeName() != kRootName) {
        errors += "Error: tag not found";
        return false;
    }
    std::string version;
    if (!root->attributeCheck("version", version, errors, true) || version != kVersion) {
        return false;
    }
    return readXmlSettings(root, settings.settings, errors);
}
