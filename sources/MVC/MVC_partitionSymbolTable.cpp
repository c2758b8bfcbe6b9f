// The partition symbol table of a generated model: the Base64 text that the model's gst hook
// hands over in pieces, decrypted with the runtime's AES key, checked for its version "6.0" and
// read element by element into the symbols-table lists of the dynamic model.
//
// The table is outside input: its counts bound what is stored, so a table with more children
// than its count, an alias that stands for no element or a storage tag without a vector is
// refused ("Partition symbol table is not valid." and the reason) instead of being half read.
// A table that does not decrypt to a document is refused as one that cannot be decrypted (another
// key or a damaged text); only a model that carries no table reports the file as not opened.
// The decrypted text is overwritten before it is released, whatever happened.
#include <algorithm>
#include <cstring>
#include <exception>

#include "MVC/MVC_builtinSymbols.h"
#include "MVC/MVC_modelDyn.h"
#include "core/TKI_aesKey.h"
#include "core/TKI_crypto_aes.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_numberText.h"
#include "core/TKI_pathText.h"
#include "core/TKI_stringUtils.h"
#include "kernel/INTEG_simula.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"

namespace {

// "RUV:99:203:03:98 Cannot open file %s (maybe either it does not exist or it has no write
// permission)\n"
const int kCannotOpen = 203;

const char* const kVersion = "6.0";
const char* const kUnexpected = "\nUnexpected error reading symbol table.";

// Bits 0-4 of a variable's flags word: the vector that holds its value.
const char* const kStorageTags[] = {"dyn",  "res",  "der",  "unkR", "unkI",
                                    "unkS", "unkT", "cteR", "cteI", "cteS",
                                    "cteT", "ldr",  "typ",  "elmstr", "elmind"};
const unsigned kStorageTagCount = sizeof kStorageTags / sizeof kStorageTags[0];

const unsigned kAliasBit = 1u << 10;
const unsigned kEditableBit = 1u << 11;
const unsigned kTracedBit = 1u << 12;
const unsigned kStoredBit = 1u << 13;

// The empty text for "-", else the text.
std::string dashToEmpty(const std::string& text) { return text == "-" ? std::string() : text; }

// A visibility from its two bits: the first alone "PUBLIC", the second alone "PRIVATE",
// neither "NO", both the empty text.
const char* visibility(unsigned bits)
{
    switch (bits & 3u) {
    case 0: return "NO";
    case 1: return "PUBLIC";
    case 2: return "PRIVATE";
    default: return "";
    }
}

// The whole decrypted text can be a document: no NUL byte, and after an optional byte order
// mark and white space its first character is '<'. The cipher has no integrity check, so this
// is how a wrong key or a damaged text shows.
bool looksLikeDocument(const std::string& text)
{
    if (text.empty() || std::memchr(text.data(), '\0', text.size()) != nullptr) return false;
    std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    at = text.find_first_not_of(" \t\r\n", at);
    return at != std::string::npos && text[at] == '<';
}

// The number of children of that name.
std::size_t countChildren(TKI_xmlNode* element, const char* name)
{
    std::size_t count = 0;
    for (TKI_xmlNode* child = element->firstChild(); !child->isNull();
         child = child->nextSiblingElement()) {
        if (child->nodeName() == name) ++count;
    }
    return count;
}

// Refuses an element with more children of that name than its count (any child under a count
// below 1): the records are sized by the count.
bool childrenFitCount(TKI_xmlNode* element, const char* childName, const char* countName,
                      int count, std::size_t& children, std::string& errors)
{
    children = countChildren(element, childName);
    if (children == 0 || (count > 0 && children <= static_cast<std::size_t>(count))) return true;
    errors += "Element \"" + element->nodeName() + "\" (line " +
              std::to_string(element->lineNumber()) + ") holds " + std::to_string(children) +
              " \"" + childName + "\" elements, more than its count \"" + countName + "\" (" +
              std::to_string(count) + ").\n";
    return false;
}

// "b" and "z" of a box: -1 for an empty text, else the number the text begins with.
int leadingNumber(const std::string& text)
{
    if (text.empty()) return -1;
    int value = 0;
    parseInt(text.c_str(), value);
    return value;
}

// Reads the required attributes of one element in the order they are asked for; the first
// failure is kept (with the XML layer's message in `errors`) and later reads do nothing.
class AttributeReader {
public:
    AttributeReader(TKI_xmlNode* element, std::string& errors)
        : m_element(element), m_errors(errors)
    {
    }
    std::string text(const char* name)
    {
        std::string value;
        if (m_ok) m_ok = m_element->attributeCheck(name, value, m_errors, true);
        return value;
    }
    int integer(const char* name)
    {
        int value = 0;
        if (m_ok) m_ok = m_element->attributeCheckInt(name, value, m_errors, true);
        return value;
    }
    double real(const char* name)
    {
        double value = 0.0;
        if (m_ok) m_ok = m_element->attributeCheckDouble(name, value, m_errors, true);
        return value;
    }
    bool ok() const { return m_ok; }

private:
    TKI_xmlNode* m_element;
    std::string& m_errors;
    bool m_ok = true;
};

// Runs `read` (child, its attribute reader) on every child of that name in document order;
// false as soon as one of them answers false.
template <typename Read>
bool readChildren(TKI_xmlNode* element, const char* name, std::string& errors, Read read)
{
    for (TKI_xmlNode* child = element->firstChild(); !child->isNull();
         child = child->nextSiblingElement()) {
        if (child->nodeName() != name) continue;
        AttributeReader attributes(child, errors);
        if (!read(child, attributes)) return false;
    }
    return true;
}

}  // namespace

const char* const MVC_modelDyn::kTableNotValid = "Partition symbol table is not valid.\n";

bool MVC_modelDyn::readPartitionSymbolTable(std::string& reason)
{
    const std::string part = owner != nullptr ? owner->partName() : std::string();
    if (part.empty()) return true;
    std::string tableName = part + ".stab";
    normalizePathSeparators(tableName, true);

    unsigned length = 0;
    unsigned chunkLength = 0;
    const char** chunks = nullptr;
    owner->gst(&length, &chunkLength, &chunks);
    std::string cipherText;
    if (length > 0 && !joinFixedChunks(length, chunkLength, chunks, &cipherText)) {
        reason = std::string(kTableNotValid) + "Its " + std::to_string(length) +
                 " bytes do not come in pieces of " + std::to_string(chunkLength) + " bytes.\n";
        return false;
    }

    std::string plain;
    bool decrypted = false;
    {
        TKI_crypto_aes aes;
        aes.setKey(builtinAesKeyText());
        decrypted = aes.decrypt(cipherText, plain) && looksLikeDocument(plain);
    }
    bool read = false;
    if (decrypted) {
        reason.clear();
        try {
            read = loadPartitionSymbolTable(plain, reason);
        } catch (const std::exception& error) {
            reason = error.what();
        } catch (...) {
            reason = kUnexpected;
        }
    }
    overwriteText(plain, '0');
    if (!decrypted) {
        // A model that carries no table cannot open it; a table that is there but gives no
        // document was written under another key or damaged, and says so.
        // A key setting that is no key is what is wrong, not the table.
        const std::string keyRefusal = keySettingRefusal(kAesKeyVariable);
        if (cipherText.empty()) {
            owner->runErrReport(kCannotOpen, tableName.c_str());
        } else if (!keyRefusal.empty()) {
            reason = "Partition symbol table " + tableName + " cannot be decrypted. " + keyRefusal + ".\n";
        } else {
            reason = "Partition symbol table " + tableName +
                     " cannot be decrypted: it was written under another key (setting " + kAesKeyVariable +
                     ") or it is damaged.\n";
        }
    }
    return read;
}

bool MVC_modelDyn::loadPartitionSymbolTable(const std::string& xml, std::string& reason)
{
    TKI_xmlWrapper document;
    bool read = document.loadString(xml, "partitionStab", "1.0", reason);
    TKI_xmlNode* root = document.getRoot();
    if (read && root != nullptr) {
        std::string version;
        root->attributeCheck("version", version, reason, true);
        if (version != kVersion) {
            reason = "XML file version is " + version + " and it should be " + kVersion + "\n";
            read = false;
        } else {
            read = readPartitionSymbolTable_6_0(root, reason);
        }
    } else {
        read = false;
    }
    if (!read) reason = kTableNotValid + reason;
    return read;
}

bool MVC_modelDyn::readPartitionSymbolTable_6_0(TKI_xmlNode* root, std::string& errors)
{
    for (TKI_xmlNode* child = root->firstChild(); !child->isNull();
         child = child->nextSiblingElement()) {
        const std::string& name = child->nodeName();
        bool read = true;
        if (name == "types") read = readTypes(child, errors);
        else if (name == "vars") read = readVariables(child, errors);
        else if (name == "boundaries") read = readBoundaries(child, errors);
        else if (name == "eqts") read = readEquations(child, errors);
        else if (name == "boxes") read = readResidueBoxes(child, errors);
        else if (name == "dbgvars") read = readDebugVariables(child, errors);
        else if (name == "dbgboxes") read = readDebugBoxes(child, errors);
        if (!read) return false;
    }
    return true;
}

bool MVC_modelDyn::readTypes(TKI_xmlNode* element, std::string& errors)
{
    if (!element->attributeCheckInt("n", typeEntryCount, errors, true)) return false;
    std::size_t children = 0;
    if (!childrenFitCount(element, "t", "n", typeEntryCount, children, errors)) return false;
    typeEntries.clear();
    typeEntries.reserve(children);
    return readChildren(element, "t", errors, [&](TKI_xmlNode*, AttributeReader& attributes) {
        const std::string type = attributes.text("t");
        const std::string name = attributes.text("n");
        const std::string storage = attributes.text("cn");
        const int index = attributes.integer("ci");
        if (!attributes.ok()) return false;
        t_symbolEntry record;
        record.typeText = internText(type);
        record.name = internText(name);
        record.storageArray = internText(storage);
        record.storageIndex = index;
        record.reservedNumber = -1;
        record.category = DATA_TYPE;
        record.ordinal = -1;
        typeEntries.push_back(record);
        return true;
    });
}

bool MVC_modelDyn::readVariables(TKI_xmlNode* element, std::string& errors)
{
    if (!element->attributeCheckInt("n", varEntryCount, errors, true)) return false;
    std::size_t children = 0;
    if (!childrenFitCount(element, "v", "n", varEntryCount, children, errors)) return false;
    varEntries.clear();
    varEntries.reserve(children);
    ordinals = std::make_unique<std::map<std::string, int>>();
    // Every element's identity -> its name; an alias's name -> the identity it stands for.
    std::map<int, std::string> identities;
    std::map<std::string, int> aliases;

    const bool read = readChildren(element, "v", errors, [&](TKI_xmlNode* child,
                                                             AttributeReader& attributes) {
        const int id = attributes.integer("id");
        const std::string name = attributes.text("n");
        const std::string units = attributes.text("u");
        const int target = attributes.integer("et");
        const int ordinal = attributes.integer("eg");
        const std::string type = attributes.text("t");
        attributes.text("i");
        const int index = attributes.integer("ci");
        const double low = attributes.real("ll");
        const double high = attributes.real("rl");
        const std::string station = attributes.text("s");
        const std::string alias = attributes.text("a");
        const unsigned flags = static_cast<unsigned>(attributes.integer("p"));
        if (!attributes.ok()) return false;

        const unsigned tag = flags & 31u;
        if (tag >= kStorageTagCount) {
            errors += "Variable \"" + name + "\" (line " + std::to_string(child->lineNumber()) +
                      ") has the storage tag " + std::to_string(tag) + ", which names no vector.\n";
            return false;
        }
        const int category = parseCategoryName(varCategoryName((flags >> 5) & 31u));
        const bool editable = (flags & kEditableBit) != 0;
        const bool stored = (flags & kStoredBit) != 0;
        const bool traced = (flags & kTracedBit) != 0;
        const char* deckIn = visibility(flags >> 14);
        const char* deckOut = visibility(flags >> 16);

        addSymbolProp(name, dashToEmpty(alias), dashToEmpty(station), editable, stored, traced,
                      deckIn, deckOut);
        ordinals->emplace(name, ordinal);
        identities.emplace(id, name);
        if (id != target) {
            aliases.emplace(name, target);
            return true;
        }
        t_symbolEntry record;
        record.typeText = internText(type);
        record.name = internText(name);
        record.storageArray = internText(kStorageTags[tag]);
        record.units = internText(units);
        record.storageIndex = index;
        record.minValue = low;
        record.maxValue = high;
        record.category = category;
        record.station = internText(dashToEmpty(station));
        record.isAlias = (flags & kAliasBit) != 0;
        record.propertyFlag1 = editable;
        record.propertyFlag2 = stored;
        record.propertyFlag3 = traced;
        record.ordinal = ordinal;
        record.deckInVisibility = internText(deckIn);
        record.deckOutVisibility = internText(deckOut);
        varEntries.push_back(record);
        return true;
    });
    if (!read) return false;

    for (const auto& alias : aliases) {
        const auto target = identities.find(alias.second);
        if (target == identities.end()) {
            errors += "Alias \"" + alias.first + "\" stands for the element " +
                      std::to_string(alias.second) + ", which does not exist.\n";
            return false;
        }
        t_symbolEntry record;
        record.typeText = internText("EQUIV");
        record.name = internText(alias.first);
        record.storageArray = internText(target->second);
        record.reservedNumber = -1;
        record.ordinal = -1;
        varEntries.push_back(record);
    }
    varEntryCount = static_cast<std::int32_t>(varEntries.size());
    return true;
}

bool MVC_modelDyn::readBoundaries(TKI_xmlNode* element, std::string& errors)
{
    if (!element->attributeCheckInt("n", boundaryCount, errors, true)) return false;
    std::size_t children = 0;
    if (!childrenFitCount(element, "b", "n", boundaryCount, children, errors)) return false;
    boundaryEntries.clear();
    boundaryEntries.reserve(children);
    return readChildren(element, "b", errors, [&](TKI_xmlNode*, AttributeReader& attributes) {
        const std::string name = attributes.text("id");
        t_boundaryEntry record;
        record.boundaryINumber = attributes.integer("i");
        record.boundLawNumber = attributes.integer("b");
        if (!attributes.ok()) return false;
        record.name = internText(name);
        boundaryEntries.push_back(record);
        return true;
    });
}

bool MVC_modelDyn::readEquations(TKI_xmlNode* element, std::string& errors)
{
    equationCount = 0;
    if (!element->attributeCheckInt("total", equationCount, errors, true)) return false;
    boxCount = 0;
    if (!element->attributeCheckInt("dbg", boxCount, errors, true)) return false;
    if (boxCount <= 0) return true;
    std::size_t children = 0;
    if (!childrenFitCount(element, "e", "dbg", boxCount, children, errors)) return false;
    boxEntries.clear();
    boxEntries.reserve(children);
    return readChildren(element, "e", errors, [&](TKI_xmlNode*, AttributeReader& attributes) {
        t_boxEntry record;
        record.number = attributes.integer("id");
        const std::string label = attributes.text("e");
        const std::string kind = attributes.text("t");
        const std::string members = attributes.text("v");
        const std::string zNumber = attributes.text("z");
        const std::string boxNumber = attributes.text("b");
        if (!attributes.ok()) return false;
        record.kindLetter = kind.empty() ? '\0' : kind[0];
        record.boxNumber = leadingNumber(boxNumber);
        record.zNumber = leadingNumber(zNumber);
        record.memberList = internText(members);
        record.label = internText(label);
        boxEntries.push_back(record);
        return true;
    });
}

bool MVC_modelDyn::readResidueBoxes(TKI_xmlNode* element, std::string& errors)
{
    return readChildren(element, "b", errors, [&](TKI_xmlNode*, AttributeReader& attributes) {
        t_residueBox box;
        box.boxNumber = attributes.integer("id");
        box.residueOffset = attributes.integer("o");
        attributes.integer("n");
        const std::string list = attributes.text("v");
        if (!attributes.ok()) return false;
        for (const std::string& piece : splitString(list, ',', false, false)) {
            if (piece.empty()) continue;
            int residue = 0;
            parseInt(piece.c_str(), residue);
            if (residue == -1) return false;
            box.residueIds.push_back(residue);
        }
        residueBoxes.push_back(std::move(box));
        return true;
    });
}

bool MVC_modelDyn::readDebugVariables(TKI_xmlNode* element, std::string& errors)
{
    int room = 0;
    if (!element->attributeCheckInt("n", room, errors, true)) return false;
    // The room only saves reallocations; it never exceeds what the element holds.
    const std::size_t wanted = std::min<std::size_t>(room > 0 ? static_cast<std::size_t>(room) : 0,
                                                     countChildren(element, "dv"));
    if (wanted > debugVariables.capacity()) debugVariables.reserve(wanted);
    return readChildren(element, "dv", errors, [&](TKI_xmlNode*, AttributeReader& attributes) {
        const std::string name = attributes.text("id");
        const int position = attributes.integer("p");
        if (!attributes.ok()) return false;
        debugVariables.emplace_back(name, position);
        return true;
    });
}

bool MVC_modelDyn::readDebugBoxes(TKI_xmlNode* element, std::string& errors)
{
    return readChildren(element, "db", errors, [&](TKI_xmlNode*, AttributeReader& attributes) {
        const std::string name = attributes.text("id");
        const int box = attributes.integer("b");
        if (!attributes.ok()) return false;
        debugBoxes.emplace(name, box);
        return true;
    });
}

const char* MVC_modelDyn::internText(const std::string& text)
{
    return textPool.insert(text).first->c_str();
}
