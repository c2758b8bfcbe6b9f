/*
 * Reads a definition file in two stages: read loads the document and has readTop_2_0 sort the
 * root's children into the reader's own collections, then loadConfiguration copies these into the
 * caller's record. The once-per-path rule and the element readers come from the base class.
 */
#include "deckfiles/TKI_deckFileHPC.h"

#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"

TKI_deckFileHPC::TKI_deckFileHPC() = default;
TKI_deckFileHPC::~TKI_deckFileHPC() = default;
TKI_deckFileHPC::TKI_deckFileHPC(const TKI_deckFileHPC& other) = default;
TKI_deckFileHPC& TKI_deckFileHPC::operator=(const TKI_deckFileHPC& other) = default;

bool TKI_deckFileHPC::read(const std::string& path, std::string& errors)
{
    return readOnce(path, errors, [this](const std::string& file, std::string& messages) {
        TKI_xmlWrapper document;
        return document.load(file, "HPC", "2.0.0", messages) && readTop_2_0(document.getRoot(), messages);
    });
}

bool TKI_deckFileHPC::loadConfiguration(const std::string& path, std::string& errors, TKI_deckConfigHPC& config)
{
    if (!read(path, errors)) return false;
    // Reached only after a successful read; the texts are replaced while the lists below are
    // appended to, so a record used twice keeps its earlier items.
    config.id = id;
    config.description = description;
    config.reservedText.clear();
    for (const auto& entry : outputsById) config.outputs.items.push_back(entry.second);
    config.inputs.insert(config.inputs.end(), inputs.begin(), inputs.end());
    config.parameters.insert(config.parameters.end(), parameters.begin(), parameters.end());
    return true;
}

bool TKI_deckFileHPC::readTop_2_0(TKI_xmlNode* root, std::string& errors)
{
    if (!readRootTexts(root, errors)) return false;
    for (TKI_xmlNode* child = root->firstChild(); !child->isNull(); child = child->nextSiblingElement()) {
        const std::string& name = child->nodeName();
        // Stays false for an unknown tag, so the message added in the last branch also ends the
        // walk.
        bool ok = false;
        if (name == "outputs") {
            ok = readOutputVariables(child, errors);  // the element's own attributes are not read
        } else if (name == "inputs") {
            ok = readInputVariables(child, inputs, errors);
        } else if (name == "parameters") {
            ok = readParameters_1_2(child, parameters, errors);
        } else {
            errors += deckTagNotCorrect(name);
        }
        if (!ok) return false;
    }
    return true;
}
