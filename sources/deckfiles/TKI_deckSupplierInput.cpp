/*
 * Reads supplier values from a "DeckSupplierInput" document into a table, letting a configuration
 * decide which variables may enter. readDeckSupplierInput_1_0 loads the document and checks root
 * and version, then readDeckSupplierInputVars_1_0 walks the variables and asks isTaken about each.
 * The table is added to and never cleared, so entries it already holds win over the file.
 */
#include "deckfiles/TKI_deckSupplierInput.h"

#include "deckfiles/TKI_deckDocument.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"

namespace {

const char* const kRootName = "DeckSupplierInput";

// Whether the configuration lets the supplier input set the variable.
bool isTaken(const std::string& name, const TKI_deckConfig* config)
{
    if (config == nullptr) return true;
    const auto found = config->vars.find(name);
    if (found == config->vars.end()) return false;
    const TKI_deckVar& declared = found->second;
    // The category is tested first, so a constant is refused even with a deck input of "PUBLIC".
    // The next test uses the code and not the word: 1 and 2 pass, 3 ("NO") and 0 (no word set) do
    // not.
    if (declared.category == "CONSTANT" || declared.category == "EXPLICIT") return false;
    return declared.deckInCode == 1 || declared.deckInCode == 2;
}

}  // namespace

bool readDeckSupplierInput_1_0(bool fromCardpack, const std::string& name, const TKI_deckConfig* config,
                               std::map<std::string, TKI_deckVar>& table, std::string& errors)
{
    if (name.empty()) return false;
    TKI_xmlWrapper document;
    if (loadDeckDocument(fromCardpack, name, kRootName, document, errors) != TKI_deckDocumentResult::loaded)
        return false;
    TKI_xmlNode* root = document.getRoot();
    if (root == nullptr) return false;
    if (root->nodeName() != kRootName) {
        errors += "ERROR: tag not found";
        return false;
    }
    std::string version;
    if (!root->attributeCheck("version", version, errors, true) || version != "1.0") return false;
    return readDeckSupplierInputVars_1_0(root, config, table, errors);
}

// Root name and version are not checked here; a caller that comes in directly must have done so.
bool readDeckSupplierInputVars_1_0(TKI_xmlNode* root, const TKI_deckConfig* config,
                                   std::map<std::string, TKI_deckVar>& table, std::string& errors)
{
    for (TKI_xmlNode* vars = root->firstChild(); !vars->isNull(); vars = vars->nextSiblingElement()) {
        if (vars->nodeName() != "vars") continue;
        for (TKI_xmlNode* element = vars->firstChild(); !element->isNull(); element = element->nextSiblingElement()) {
            if (element->nodeName() != "var") continue;
            TKI_deckVar v;
            if (!element->attributeCheck("id", v.name, errors, true) ||
                !element->attributeCheck("deckin", v.deckIn, errors, true) ||
                !element->attributeCheck("value", v.value, errors, true))
                return false;
            v.setDeckIn(v.deckIn.c_str());
            // The filter runs after the three attributes are read, so an incomplete "var" fails
            // the read even if the configuration would have refused it.
            if (!isTaken(v.name, config)) continue;
            // The key is copied first because moving the record empties its name.
            const std::string key = v.name;
            table.emplace(key, std::move(v));
        }
    }
    return true;
}
