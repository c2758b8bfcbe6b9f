/*
 * Picks a reader by the exact version text and turns that version into a set of layout switches,
 * which one shared section reader then follows. Control runs from readDeckSupplierConfig, which
 * loads the document and checks its root, through the version table to a version reader. All of
 * these end in readDeckConfigSections: the older ones pass switches derived from the order of
 * OldLayout, the 5.2 one takes major and minor from the version attribute. The record is filled in
 * place, so a failed read can leave it partly written.
 */
#include "deckfiles/TKI_deckSupplierConfig.h"

#include "core/TKI_numberText.h"
#include "deckfiles/TKI_deckConfigSections.h"
#include "deckfiles/TKI_deckDocument.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"

namespace {

const char* const kRootName = "DeckSupplierConfig";

// The layouts of the versions before 5.2; the 5.2 layout is made from the file's own numbers.
enum class OldLayout { v1_0, v2_0, v3_0, v3_1, v4_0, v5_0, v5_1 };

// The comparisons use the enumerators as numbers, so OldLayout must stay in version order. For
// v3_0 (2) the switches that start at 2.0 and infoTypeAndMode are open, while idFmi and
// infoFilesWithFolder (from v3_1, 3) and simulationSettings (from v4_0, 4) stay closed.
TKI_deckConfigLayout oldLayout(OldLayout version)
{
    const int v = static_cast<int>(version);
    const int v2 = static_cast<int>(OldLayout::v2_0);
    const int v3 = static_cast<int>(OldLayout::v3_0);
    TKI_deckConfigLayout layout;
    layout.major = v <= static_cast<int>(OldLayout::v4_0) ? 4 : 5;  // every 5.x gate is closed below 5.2
    layout.minor = 0;
    layout.idFmi = v >= static_cast<int>(OldLayout::v3_1);
    layout.infoGentype = version == OldLayout::v1_0;
    layout.infoUseFlags = v <= v2;
    layout.infoExeGui = version == OldLayout::v2_0;
    layout.infoTypeAndMode = v >= v3;
    layout.infoUselog = v >= v2;
    layout.infoOpcuaport = v >= v2;
    layout.infoFilesWithFolder = v >= static_cast<int>(OldLayout::v3_1);
    layout.rootMapping = true;
    layout.simulationSettings = v >= static_cast<int>(OldLayout::v4_0);
    layout.rootMpi = version == OldLayout::v5_1;
    return layout;
}

// Only swmode gets a starting value here. genTable and the two derivative switches go into the
// section reader with whatever the record already held, unlike in the 5.2 reader.
bool readOld(TKI_xmlNode* root, OldLayout version, TKI_deckConfig& config, std::string& errors)
{
    config.swmode = "default_bad_value";
    return readDeckConfigSections(root, oldLayout(version), config, errors);
}

}  // namespace

// The starting values are written before the version is checked, so they stay in the record even
// when the attribute is missing or its numbers do not parse.
bool readDeckSupplierConfig_5_2(TKI_xmlNode* root, TKI_deckConfig& config, std::string& errors)
{
    config.swmode = "default_bad_value";
    config.genTable = "yes";
    config.enableInputDerivatives = "no";
    config.enableOutputDerivatives = "no";
    std::string version;
    if (!root->attributeCheck("version", version, errors, true)) return false;
    TKI_deckConfigLayout layout;
    int patch = 0;
    // The numbers go straight into the layout, "5.4" as major 5 and minor 4, which lets one reader
    // serve several 5.x versions. A text that does not parse returns false, and this function adds
    // no message for it.
    if (!parseVersionNumbers(version, layout.major, layout.minor, patch)) return false;
    layout.canonicalNames = true;
    layout.idFmi = true;
    layout.infoTypeAndMode = true;
    layout.infoUselog = true;
    layout.infoFilesWithFolder = true;
    layout.simulationSettings = true;
    layout.specificSections = true;
    return readDeckConfigSections(root, layout, config, errors);
}

bool readDeckSupplierConfig_5_1(TKI_xmlNode* root, TKI_deckConfig& config, std::string& errors)
{
    return readOld(root, OldLayout::v5_1, config, errors);
}

bool readDeckSupplierConfig_5_0(TKI_xmlNode* root, TKI_deckConfig& config, std::string& errors)
{
    return readOld(root, OldLayout::v5_0, config, errors);
}

bool readDeckSupplierConfig_4_0(TKI_xmlNode* root, TKI_deckConfig& config, std::string& errors)
{
    return readOld(root, OldLayout::v4_0, config, errors);
}

bool readDeckSupplierConfig_3_1(TKI_xmlNode* root, TKI_deckConfig& config, std::string& errors)
{
    return readOld(root, OldLayout::v3_1, config, errors);
}

bool readDeckSupplierConfig_3_0(TKI_xmlNode* root, TKI_deckConfig& config, std::string& errors)
{
    return readOld(root, OldLayout::v3_0, config, errors);
}

bool readDeckSupplierConfig_2_0(TKI_xmlNode* root, TKI_deckConfig& config, std::string& errors)
{
    return readOld(root, OldLayout::v2_0, config, errors);
}

bool readDeckSupplierConfig_1_0(TKI_xmlNode* root, TKI_deckConfig& config, std::string& errors)
{
    return readOld(root, OldLayout::v1_0, config, errors);
}

namespace {

using VersionReader = bool (*)(TKI_xmlNode*, TKI_deckConfig&, std::string&);

// The reader of a version text, compared exactly; null for a version no reader knows.
VersionReader readerOfVersion(const std::string& version)
{
    // A new version needs its own row, even when an existing reader can take its layout: "3.2" is
    // accepted only because its row leads to the 3.1 reader.
    const struct {
        const char* version;
        VersionReader reader;
    } readers[] = {
        {"5.2", readDeckSupplierConfig_5_2}, {"5.3", readDeckSupplierConfig_5_2}, {"5.4", readDeckSupplierConfig_5_2},
        {"5.5", readDeckSupplierConfig_5_2}, {"5.6", readDeckSupplierConfig_5_2}, {"5.7", readDeckSupplierConfig_5_2},
        {"5.1", readDeckSupplierConfig_5_1}, {"5.0", readDeckSupplierConfig_5_0}, {"4.0", readDeckSupplierConfig_4_0},
        {"3.1", readDeckSupplierConfig_3_1}, {"3.2", readDeckSupplierConfig_3_1}, {"3.0", readDeckSupplierConfig_3_0},
        {"2.0", readDeckSupplierConfig_2_0}, {"1.0", readDeckSupplierConfig_1_0},
    };
    for (const auto& r : readers)
        if (version == r.version) return r.reader;
    return nullptr;
}

}  // namespace

bool readDeckSupplierConfig(bool fromCardpack, const std::string& name, TKI_deckConfig* config, std::string& errors)
{
    // The null test has to come before the load, because the failure paths below write to
    // config->type.
    if (name.empty() || config == nullptr) return false;
    TKI_xmlWrapper document;
    switch (loadDeckDocument(fromCardpack, name, kRootName, document, errors)) {
    case TKI_deckDocumentResult::missingEntry:
        return false;
    case TKI_deckDocumentResult::notParsed:
        config->type = "deck_unknown";
        return false;
    case TKI_deckDocumentResult::loaded:
        break;
    }
    TKI_xmlNode* root = document.getRoot();
    // A document that loaded but has no root is marked in the same way as one that did not parse.
    if (root == nullptr) {
        config->type = "deck_unknown";
        return false;
    }
    if (root->nodeName() != kRootName) {
        errors += "Error: tag not found";
        return false;
    }
    std::string version;
    // The result is not tested here, because a text without a row in the table, the empty one
    // included, ends at the null reader below, which adds its own message.
    root->attributeCheck("version", version, errors, true);
    const VersionReader reader = readerOfVersion(version);
    if (reader == nullptr) {
        errors += "Error: version in XML file not supported in this program version.";
        return false;
    }
    // The root comes from the local document, so the reader has to finish with it before this
    // function returns.
    return reader(root, *config, errors);
}
