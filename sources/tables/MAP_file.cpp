// The map XML file: reading a map by name (from the expanded path, or in deck mode from a local
// public file or the cardpack), its element readers, and saving.
#include <algorithm>
#include <memory>
#include <string>

#include "core/TKI_replacingFile.h"
#include "core/TKI_pathResolution.h"
#include "core/TKI_pathText.h"
#include "core/TKI_usedInputFiles.h"
#include "core/TKI_xmlFragments.h"
#include "deckfiles/TKI_deckCardpack.h"
#include "tables/INTEG_deckFiles.h"
#include "tables/INTEG_table.h"
#include "tables/INTEG_tableTexts.h"
#include "tables/INTEG_tableReaders.h"
#include "tables/MAP.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"
#include "xml/TKI_xmlWriter.h"

namespace {

const char* const kMapKind = "MAP";
const char* const kRootName = "map";
const char* const kFormatVersion = "1.0";
const char* const kExtension = ".xml";
const char* const kDbg1 = "DBG1";
const int kSaveErrorCode = 244;
const int kLoadErrorCode = 250;
const int kReadErrorCode = 251;

// Each attribute that save writes itself, on the root and on the constants, goes through here, so
// its value passes xmlAttributeValueText before it lands in the markup. Tables write their own
// attributes in writeTableXML.
std::string textAttribute(const std::string& name, const std::string& value)
{
    return xmlAttribute(name, xmlAttributeValueText(value));
}

// A line feed first unless the text is empty or ends with one.
void appendReason(std::string& error, const std::string& reason)
{
    if (!error.empty() && error.back() != '\n') error += "\n";
    error += reason;
}

// "\tName= M Constants: 2 Tables: 1D: 1 2D: 0 3D: 0 2DM: 1\tEnd of reading map file"; a table
// with member tables counts as 2DM only, one without nodes nowhere.
std::string readSummary(const MAP& map)
{
    // Slots 0 to 3 are indexed by a table's dimension and slot 4 holds the tables with member
    // tables. Slot 0 collects tables of dimension 0 and is not printed. One 1-D table and one with
    // member tables give counts[1] = 1 and counts[4] = 1.
    int counts[5] = {};
    for (const auto& entry : map.m_tables) {
        if (!entry.second->m_subTables.empty()) {
            ++counts[4];
        } else {
            ++counts[entry.second->dimension()];
        }
    }
    return "\tName= " + map.m_name + " Constants: " + std::to_string(map.m_constants.size()) +
           " Tables: 1D: " + std::to_string(counts[1]) + " 2D: " + std::to_string(counts[2]) +
           " 3D: " + std::to_string(counts[3]) + " 2DM: " + std::to_string(counts[4]) + "\tEnd of reading map file";
}

}  // namespace

// --- reading ------------------------------------------------------------------------------------

bool MAP::read(const std::string& name, bool orderedAxes)
{
    const t_profilerSection section("MAP.read", topClass()->perfFlag());
    std::string given = name;
    normalizePathSeparators(given, true);
    const std::string path = expandFilePath(given);
    // The comparison uses the expanded path alone. A file changed on disk since, or a different
    // orderedAxes, does not cause a new read; clear() does, because it empties m_path.
    if (path == m_path) return true;
    clear();
    // Must follow clear(), which empties m_path. It is set before the document is read, so the
    // clear() on the failing path is also what makes a retry possible.
    m_path = path;
    // Registered before the file is opened, so a map that then fails to load is recorded too.
    registerUsedInputFile(given, path);
    if (readDocument(given, path, orderedAxes)) return true;
    // Nothing half-read stays, and the same name is read again next time.
    clear();
    return false;
}

// Picks one of three sources (the expanded path, a local public file, the cardpack), loads the
// document from it and hands the root to readMap_1_0. A failure is reported here, but whatever was
// already stored stays in the map until read clears it.
bool MAP::readDocument(const std::string& given, const std::string& path, bool orderedAxes)
{
    TKI_xmlWrapper document;
    std::string error;
    // The name that is really opened. It differs from path only for a local public file in deck
    // mode; the content report further down still names path.
    std::string file = path;
    bool fromFile = true;
    if (runsAsDeck(m_mainModelPtr)) {
        std::string local;
        if (deckLocalPublicFile(m_mainModelPtr, given, local)) {
            logLine(kDbg1, "Reading public map file " + local + " from deck execution directory...");
            file = local;
        } else {
            logLine(kDbg1, "Reading map file " + path + " from deck cardpack...");
            fromFile = false;
            std::string content;
            std::string reason;
            // The cardpack is searched by the name as given, with its separators normalised, while
            // the reports show the expanded path.
            if (!readCardpackFile(given, content, reason)) {
                wipeText(content);
                error = "File " + path + " not found in deck cardpack." + reason;
                topClass()->runErrReport(kLoadErrorCode, kMapKind, path.c_str(), error.c_str());
                return false;
            }
            const bool parsed = document.loadString(content, kRootName, kFormatVersion, reason);
            // Wiped before the parse result is looked at, so the raw text goes on both outcomes;
            // from here on only the parsed document is needed.
            wipeText(content);
            if (!parsed) {
                error = "Bad parsing of file " + path + " in deck cardpack." + reason;
                topClass()->runErrReport(kLoadErrorCode, kMapKind, path.c_str(), error.c_str());
                return false;
            }
        }
    } else {
        logLine(kDbg1, "Reading map file " + path + " ...");
    }
    // A cardpack document is already loaded at this point, and fromFile being false keeps load
    // from running for it.
    if (fromFile && !document.load(file, kRootName, kFormatVersion, error)) {
        // An open failure gets a shorter text that names the file as the model code wrote it, not
        // as it was expanded.
        if (error.find("Cannot open file") != std::string::npos) error = "Cannot open file " + given;
        topClass()->runErrReport(kLoadErrorCode, kMapKind, given.c_str(), error.c_str());
        return false;
    }
    TKI_xmlNode* root = document.getRoot();
    // The null test has to come first, since readMap_1_0 uses the root at once.
    if (root == nullptr || !readMap_1_0(root, error, orderedAxes)) {
        topClass()->runErrReport(kReadErrorCode, kMapKind, path.c_str(), error.c_str());
        return false;
    }
    logLine(kDbg1, readSummary(*this));
    return true;
}

// Writes straight into the map's members and does not clear them first, so entries already present
// count as duplicates. After false, the attributes and children read so far remain; a caller other
// than read has to clear the map itself.
bool MAP::readMap_1_0(TKI_xmlNode* root, std::string& error, bool orderedAxes)
{
    const std::pair<const char*, std::string*> required[] = {
        {"type", &m_type},   {"name", &m_name},   {"description", &m_description}, {"version", &m_version},
        {"cdate", &m_cdate}, {"mdate", &m_mdate}, {"revision", &m_revision}};
    // Stops at the first attribute that fails, so the error names only that one, in the order of
    // the list above.
    for (const auto& attribute : required) {
        if (!root->attributeCheck(attribute.first, *attribute.second, error, true)) return false;
    }
    // Optional: the result is ignored, and a map without this attribute still reads.
    root->attributeCheck("MFTPartition", m_MFTPartition, error, false);

    // The end of the children is a node whose isNull() is true, not a null pointer. Elements other
    // than "var" and "table" are skipped.
    for (TKI_xmlNode* child = root->firstChild(); !child->isNull(); child = child->nextSiblingElement()) {
        if (child->nodeName() == "var") {
            mapvars record;
            if (!readVar_1_0(child, record, error)) return false;
            // Copied before the record is moved away, because the name is needed both as the key
            // and in the message.
            const std::string key = record.name;
            // emplace keeps the first entry and returns false for the second, so two variables
            // named "M" end the reading with "Duplicated variable: M". insertConstant, by
            // contrast, treats a taken name as no error.
            if (!m_constants.emplace(key, std::move(record)).second) {
                appendReason(error, "Duplicated variable: " + key);
                return false;
            }
        } else if (child->nodeName() == "table") {
            // Read with the map's owner, so that its order reports go where the map's go.
            INTEG_table local(m_mainModelPtr);
            if (!local.readTableXML_v_1_0(child, error, orderedAxes)) return false;
            auto table = std::make_unique<INTEG_table>(local);
            // Both owner pointers are set explicitly, so the stored copy's owner does not depend
            // on what copying a table carries over.
            table->setMainModelPtr(m_mainModelPtr);
            table->setMainModel(m_mainModelPtr);
            // Taken before the pointer is moved into the map, after which table may no longer be
            // used. A rejected duplicate is freed by its unique_ptr.
            const std::string key = table->m_name;
            if (!m_tables.emplace(key, std::move(table)).second) {
                appendReason(error, "Duplicated table: " + key);
                return false;
            }
        }
    }
    return true;
}

// Name and type go into the record as they are; description and value pass through locals so that
// the record only receives cipher text. The type word is not checked here: a getter compares it
// when the constant is read.
bool MAP::readVar_1_0(TKI_xmlNode* element, mapvars& record, std::string& error)
{
    std::string description;
    std::string value;
    if (!element->attributeCheck("name", record.name, error, true) ||
        !element->attributeCheck("type", record.type, error, true) ||
        !element->attributeCheck("description", description, error, true) ||
        !element->attributeCheck("value", value, error, true)) {
        // The value is read last, so when an attribute is missing only the description can already
        // hold plain text.
        wipeText(description);
        return false;
    }
    // encryptStr overwrites its argument with '0' characters, which is why the locals are not
    // const and need no separate wipe.
    record.description = encryptStr(description);
    record.value = encryptStr(value);
    return true;
}

// --- saving -------------------------------------------------------------------------------------

bool MAP::save(const std::string& name, std::string& error)
{
    const std::string expanded = expandFilePath(name);
    // "maps/hpc" becomes "maps/hpc.xml", while "maps/hpc.xml" stays as it is. m_path is left
    // alone, so saving does not affect which file read regards as loaded.
    const std::string path = expandPathWithExtension(manager(), expanded.c_str(), kExtension);
    // Checked before the file is begun, so nothing on disk is touched. A new map has version
    // "1.0", but clear() empties it, and so does a failed read; setVersionInfo or a successful
    // read has to supply one again.
    if (m_version.empty()) {
        error += "MAP version is not defined.";
        return false;
    }
    // The text replaces the file once written whole: a failed write keeps the old file.
    TKI_replacingFile file;
    std::string reason;
    // Begun before the text is built, so a path that cannot be opened fails before a constant is
    // decrypted.
    if (!file.begin(path, reason)) {
        error += "File " + path + " cannot be opened: " + reason;
        return false;
    }

    std::string text = xmlDeclaration() + "\n" + xmlBeginTag(kRootName);
    // Holds the seven attributes readMap_1_0 requires plus the optional MFTPartition. A required
    // name dropped here would make saved maps unreadable.
    const std::pair<const char*, const std::string*> attributes[] = {
        {"version", &m_version}, {"type", &m_type},   {"name", &m_name},         {"description", &m_description},
        {"cdate", &m_cdate},     {"mdate", &m_mdate}, {"revision", &m_revision}, {"MFTPartition", &m_MFTPartition}};
    for (const auto& attribute : attributes) text += textAttribute(attribute.first, *attribute.second);
    // With false the tag is left open for the children and closed by xmlEndTag below; the
    // constants pass true because they have no children and no end tag.
    text += xmlTagClose(false) + "\n ";
    // Constants and tables come out in name order, not in the order in which they were inserted or
    // read.
    for (const auto& entry : m_constants) {
        std::string description = decryptStr(entry.second.description);
        std::string value = decryptStr(entry.second.value);
        text += xmlBeginTag("var") + textAttribute("type", entry.second.type) + textAttribute("name", entry.first) +
                textAttribute("description", description) + textAttribute("value", value) + xmlTagClose(true) + "\n";
        wipeText(description);
        wipeText(value);
    }
    for (const auto& entry : m_tables) {
        entry.second->writeTableXML(text);
        text += "\n";
    }
    text += xmlEndTag(kRootName) + "\n";
    const bool written = file.commit(text, reason);
    // The text contains decrypted values, so it is wiped before the result is examined, whether or
    // not the commit succeeded.
    wipeText(text);
    if (!written) {
        error += "File " + path + " cannot be written: " + reason;
        return false;
    }
    logLine(kDbg1, "Saved map in file " + path);
    return true;
}

// Turns the appended reason into a report. Use the two-argument form when the caller wants to
// handle the text itself.
bool MAP::save(const std::string& name)
{
    std::string error;
    const bool saved = save(name, error);
    if (!saved) topClass()->runErrReport(kSaveErrorCode, error.c_str());
    return saved;
}
