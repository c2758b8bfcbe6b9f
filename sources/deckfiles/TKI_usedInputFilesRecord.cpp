/*
 * Saves what a run used as an XML record and restores it from there: the input files, the
 * experiment variables, the names of bound-law variables and a constraint number. The data does
 * not pass through parameters but through shared state: usedInputFileRegistry, globalDeckVarMap
 * and boundLawVariableNames. Writing empties the file registry once the record is in place;
 * reading empties all three before it loads the document, then fills them element by element.
 * Element and attribute names must therefore stay the same on both sides.
 */
#include "deckfiles/TKI_usedInputFilesRecord.h"

#include <iostream>

#include "core/TKI_files.h"
#include "core/TKI_replacingFile.h"
#include "core/TKI_pathText.h"
#include "core/TKI_usedInputFiles.h"
#include "deckfiles/TKI_boundLawVariableNames.h"
#include "deckfiles/TKI_globalDeckVarMap.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"
#include "xml/TKI_xmlWriter.h"

namespace {

const char* const kRootName = "usedInputFiles";
const char* const kVersion = "1.0";
const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>";
const char* const kExperimentCategory = "EXPERIMENT_VAR";

// The value as it may stand between double quotes: the XML layer's rule, except that a backslash
// at the end is written as a character reference instead of being followed by a line feed.
std::string attributeText(const std::string& value)
{
    std::string text = xmlAttributeValueText(value);
    const std::string trailingBackslash = "\\\n";
    // The size test comes first, because on a text shorter than two characters the subtraction
    // would wrap round and compare would throw. For a value ending in a backslash, the backslash
    // and line feed at the end are cut off and the reference for character 92 takes their place.
    if (text.size() >= trailingBackslash.size() &&
        text.compare(text.size() - trailingBackslash.size(), trailingBackslash.size(), trailingBackslash) == 0) {
        text.resize(text.size() - trailingBackslash.size());
        text += "&#92;";
    }
    return text;
}

// The blank is written in front of each attribute, so callers open a tag without a trailing blank
// and can close it directly.
void writeAttribute(std::ostream& out, const char* name, const std::string& value)
{
    out << ' ' << name << "=\"" << attributeText(value) << '"';
}

// The read functions compare flags with exactly "true", so this word must not change on one side
// alone.
const char* boolText(bool value)
{
    return value ? "true" : "false";
}

bool readFileEntry(TKI_xmlNode* element, std::string& errors)
{
    std::string special;
    TKI_deckFileEntry entry;
    if (!element->attributeCheck("special", special, errors, true) ||
        !element->attributeCheck("name", entry.name, errors, true) ||
        !element->attributeCheck("path", entry.path, errors, true))
        return false;
    // Any text other than exactly "true" gives a false flag, not an error.
    entry.flag = special == "true";
    normalizePathSeparators(entry.path, true);
    // Copied before the move, which may leave the entry's name empty.
    const std::string key = entry.name;
    usedInputFileRegistry().emplace(key, std::move(entry));
    return true;
}

// All nine attributes are required, and the first one missing ends the read. The visibility words
// are stored as text without the setters, so deckInCode and deckOutCode stay 0 in a restored
// record, and fields the record does not carry keep their constructor values.
bool readVariable(TKI_xmlNode* element, std::string& errors)
{
    TKI_deckVar v;
    std::string bound;
    if (!element->attributeCheck("id", v.name, errors, true) ||
        !element->attributeCheck("type", v.type, errors, true) ||
        !element->attributeCheck("category", v.category, errors, true) ||
        !element->attributeCheck("inputcandidates", v.inputCandidates, errors, true) ||
        !element->attributeCheck("inputunits", v.inputUnits, errors, true) ||
        !element->attributeCheck("hasboundequation", bound, errors, true) ||
        !element->attributeCheck("deckin", v.deckIn, errors, true) ||
        !element->attributeCheck("deckout", v.deckOut, errors, true) ||
        !element->attributeCheck("inputvaluedefault", v.inputValue, errors, true))
        return false;
    v.hasBoundEquation = bound == "true";
    const std::string key = v.name;
    // emplace keeps the first record of an id; a later one with the same id is dropped without an
    // error.
    globalDeckVarMap.emplace(key, std::move(v));
    return true;
}

}  // namespace

bool writeUsedInputFiles_1_0(const std::string& fileName, const std::string& library,
                             const std::string& component, const std::string& partition,
                             const std::string& experiment, const std::string& date,
                             const std::string& time, const int* partitionConstraints, std::string* reason)
{
    // An empty name means that no record is wanted: this counts as success, and the file registry
    // is not cleared.
    if (fileName.empty()) return true;
    // The record replaces the file once written whole: a failed write keeps the old record.
    TKI_replacingFile out;
    std::string failure;
    // Both failure exits print the same console line; the underlying cause reaches the caller only
    // through reason, which may be null and is not touched on success.
    if (!out.begin(fileName, failure)) {
        std::cout << "Error: cannot open file " << fileName << " for writing results." << std::endl;
        if (reason != nullptr) *reason = failure;
        return false;
    }
    out << kDeclaration << '\n';
    out << '<' << kRootName;
    writeAttribute(out, "version", kVersion);
    writeAttribute(out, "library", library);
    writeAttribute(out, "component", component);
    writeAttribute(out, "partition", partition);
    writeAttribute(out, "experiment", experiment);
    writeAttribute(out, "date", date);
    writeAttribute(out, "time", time);
    out << ">\n";
    for (const auto& item : usedInputFileRegistry()) {
        out << "  <rfile";
        writeAttribute(out, "special", boolText(item.second.flag));
        writeAttribute(out, "name", item.second.name);
        writeAttribute(out, "path", item.second.path);
        out << "/>\n";
    }
    for (const auto& item : globalDeckVarMap) {
        const TKI_deckVar& v = item.second;
        // Variables of other categories are left out, so reading the record back gives a smaller
        // map than the one it was written from.
        if (v.category != kExperimentCategory) continue;
        out << "  <rvar";
        writeAttribute(out, "id", v.name);
        writeAttribute(out, "type", v.type);
        writeAttribute(out, "category", v.category);
        writeAttribute(out, "inputcandidates", v.inputCandidates);
        writeAttribute(out, "inputunits", v.inputUnits);
        writeAttribute(out, "hasboundequation", boolText(v.hasBoundEquation));
        writeAttribute(out, "deckin", v.deckIn);
        writeAttribute(out, "deckout", v.deckOut);
        writeAttribute(out, "inputvaluedefault", v.inputValue);
        out << "/>\n";
    }
    for (const std::string& name : boundLawVariableNames) {
        out << "  <rboundlaw";
        writeAttribute(out, "id", name);
        out << "/>\n";
    }
    // A null pointer is written as 0, so the element is present in each record.
    const int constraints = partitionConstraints != nullptr ? *partitionConstraints : 0;
    out << "  <partitionConstraints value=\"" << constraints << "\"/>\n";
    out << "</" << kRootName << ">\n";
    // The new text takes the file's place only here, so nothing that must be in the record may be
    // written after this step.
    if (!out.commit(failure)) {
        std::cout << "Error: cannot open file " << fileName << " for writing results." << std::endl;
        if (reason != nullptr) *reason = failure;
        return false;
    }
    // Cleared only after a successful commit, so that after a failure the entries are still there
    // for another attempt. The variable map and the bound-law names are kept in either case.
    usedInputFileRegistry().clear();
    return true;
}

bool readUsedInputFiles(const std::string& fileName, int* fileCount, int* variableCount,
                        std::string& errors)
{
    // This exit comes before the clearing, so a missing file leaves the shared tables and both
    // counts as they were. It also replaces the error text, while the later failures add to it.
    if (!fileExists(fileName)) {
        errors = "File " + fileName + " not found ";
        return false;
    }
    // The old content goes before the document is loaded, so a file that exists but does not load
    // leaves all three tables empty and the counts at 0.
    usedInputFileRegistry().clear();
    globalDeckVarMap.clear();
    boundLawVariableNames.clear();
    int files = 0;
    int variables = 0;
    if (fileCount != nullptr) *fileCount = 0;
    if (variableCount != nullptr) *variableCount = 0;

    TKI_xmlWrapper document;
    std::string messages;
    const bool loaded = document.load(fileName, kRootName, kVersion, messages);
    errors += messages;
    TKI_xmlNode* root = document.getRoot();
    if (!loaded || root == nullptr) return false;

    // Elements may come in any order, and those of unknown name are passed over. A failure stops
    // the walk, and what was stored before it stays in the tables.
    for (TKI_xmlNode* element = root->firstChild(); !element->isNull();
         element = element->nextSiblingElement()) {
        const std::string& kind = element->nodeName();
        if (kind == "rfile") {
            if (!readFileEntry(element, errors)) return false;
            // The count is passed on after each element, so on a failure the caller sees how many
            // were read before it.
            if (fileCount != nullptr) *fileCount = ++files;
        } else if (kind == "rvar") {
            if (!readVariable(element, errors)) return false;
            // Counts elements and not map entries: two "rvar" elements with the same id give 2,
            // while the map holds one.
            if (variableCount != nullptr) *variableCount = ++variables;
        } else if (kind == "rboundlaw") {
            std::string name;
            if (!element->attributeCheck("id", name, errors, true)) return false;
            boundLawVariableNames.insert(name);
        } else if (kind == "partitionConstraints") {
            int value = 0;
            if (!element->attributeCheckInt("value", value, errors, true)) return false;
        }
    }
    return true;
}
