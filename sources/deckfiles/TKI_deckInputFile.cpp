/*
 * Reads, converts and writes customer input files. read tries two format versions and sends the
 * root through readTop, which fills the reader's outputs and cases; loadConfiguration then copies
 * them into a caller's record. saveConfiguration goes the other way without touching the reader:
 * documentText checks the record and builds the whole text, which then goes through a replacing
 * file. The word tables at the top tie the two directions together, so codes and words must stay
 * in step.
 */
#include "deckfiles/TKI_deckInputFile.h"

#include <utility>
#include <vector>

#include "core/TKI_replacingFile.h"
#include "core/TKI_utf8.h"
#include "core/TKI_xmlFragments.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"
#include "xml/TKI_xmlWriter.h"

namespace {

const char* const kRootName = "DeckCustomerInput";

// Several words may share a code: errors and ruv both give 1, so a file read with errors is
// written back as ruv.
struct WordCode {
    const char* word;
    int code;
};

// Output mode words, lower case. The older rules know the first four only.
const WordCode kModeWords[] = {{"vars", 0}, {"ruv", 1}, {"vars_and_ruv", 2}, {"disabled", 3},
                               {"errors", 1}, {"vars_and_errors", 2}};
// Counts entries from the front of kModeWords, so words accepted only by the newer rules must stay
// behind the first four.
const int kOlderModeWords = 4;
// Indexed by the mode code, so the order is fixed: code 2 must find vars_and_ruv.
const char* const kModeWritten[] = {"vars", "ruv", "vars_and_ruv", "disabled"};
const char* const kFrequencyWords[] = {"case", "final"};

// The code of a word compared after lower-casing; -1 when it is none of the first `count`.
int codeOfWord(const std::string& text, const WordCode* words, int count)
{
    std::string lower;
    toLowerCase(text, lower);
    for (int i = 0; i < count; ++i)
        if (lower == words[i].word) return words[i].code;
    return -1;
}

struct CaseKind {
    const char* element;
    int type;
};
// Searched by element name when reading and by type when writing, so a new kind added here is
// known to both; its child lists still need their own branches in readCase and writeCase.
const CaseKind kCaseKinds[] = {{"CaseTransient", TKI_deckCaseTransient},
                               {"CaseParametric", TKI_deckCaseParametric},
                               {"CaseCustom", TKI_deckCaseCustom}};

const char* caseElement(int type)
{
    for (const CaseKind& kind : kCaseKinds)
        if (kind.type == type) return kind.element;
    // Reached for TKI_deckCaseNone and for unknown numbers; documentText takes the null as the
    // sign to skip the case.
    return nullptr;
}

// --- writing ---------------------------------------------------------------------------------

// The document as it is written. The XML writer puts U+FFFD where a text is not UTF-8, so every
// text is checked as it goes in.
struct t_documentWriter {
    std::string out;
    bool utf8 = true;

    std::string attribute(const char* name, const std::string& value)
    {
        // Sticky: one bad text leaves utf8 false for the rest of the document, and no later valid
        // text sets it back.
        utf8 = utf8 && isValidUtf8(value);
        return xmlAttribute(name, xmlAttributeValueText(value));
    }
};

std::string flagAttribute(const char* name, bool value) { return xmlAttribute(name, value ? "true" : "false"); }

std::string indent(int blanks) { return std::string(static_cast<std::size_t>(blanks), ' '); }

void writeInputList(t_documentWriter& w, const char* element, const std::vector<TKI_deckInputItem>& items)
{
    w.out += indent(5) + xmlBeginTag(element) + xmlTagClose(false) + "\n";
    for (const TKI_deckInputItem& item : items)
        w.out += indent(7) + xmlBeginTag("variable") + w.attribute("id", item.id) + w.attribute("value", item.value) +
                 xmlTagClose(true) + "\n";
    w.out += indent(5) + xmlEndTag(element) + "\n";
}

void writeParameters(t_documentWriter& w, const std::vector<TKI_deckParameterItem>& parameters)
{
    w.out += indent(5) + xmlBeginTag("parameters") + xmlTagClose(false) + "\n";
    for (const TKI_deckParameterItem& p : parameters) {
        w.out += indent(7) + xmlBeginTag("parameter") + w.attribute("id", p.id) + w.attribute("mode", p.mode) +
                 w.attribute("submode", p.submode) + xmlTagClose(false) + "\n";
        for (const TKI_deckParameterFeature& f : p.features)
            w.out += indent(9) + xmlBeginTag("feature") + w.attribute("id", f.id) + w.attribute("value", f.value) +
                     xmlTagClose(true) + "\n";
        w.out += indent(7) + xmlEndTag("parameter") + "\n";
    }
    w.out += indent(5) + xmlEndTag("parameters") + "\n";
}

void writeCase(t_documentWriter& w, const TKI_deckCase& c, const char* element)
{
    w.out += "\n";
    w.out += indent(2) + xmlBeginTag(element) + w.attribute("id", c.id) + w.attribute("description", c.description) +
             flagAttribute("execute", c.execute) + flagAttribute("initialise", c.initialise) +
             flagAttribute("reset", c.reset) + xmlTagClose(false) + "\n";
    writeInputList(w, "inputs", c.inputs);
    // These conditions mirror readCase, which rejects general outside a transient case and
    // parameters outside a parametric one; writing them elsewhere would make a file that read
    // refuses.
    if (c.type == TKI_deckCaseTransient) writeInputList(w, "general", c.general);
    if (c.type == TKI_deckCaseParametric) writeParameters(w, c.parameters);
    w.out += indent(2) + xmlEndTag(element) + "\n";
}

// The whole document; false with the message when the record cannot be written.
bool documentText(const TKI_deckCustomerFile& file, std::string& out, std::string& errors)
{
    // Must run before the tables are indexed below: kModeWritten has four entries, so 3 is the
    // last usable mode.
    if (file.outputs.mode < 0 || file.outputs.mode > 3) {
        errors = "Output mode not valid";
        return false;
    }
    if (file.outputs.frequency < 0 || file.outputs.frequency > 1) {
        errors = "Output frecuency not valid";
        return false;
    }
    t_documentWriter w;
    w.out = xmlDeclaration();
    // The version must be one that read accepts; 1.2.0 is what it tries first, and parameters are
    // written here in the matching form, with features.
    w.out += xmlBeginTag(kRootName) + w.attribute("id", file.id) + w.attribute("version", "1.2.0") +
             w.attribute("description", file.description) + xmlTagClose(false) + "\n";
    // The attribute name frecuency is part of the format: readOutputs asks for exactly this
    // spelling.
    w.out += indent(2) + xmlBeginTag("outputs") + w.attribute("mode", kModeWritten[file.outputs.mode]) +
             w.attribute("frecuency", kFrequencyWords[file.outputs.frequency]) +
             w.attribute("title", file.outputs.title) + xmlTagClose(false) + "\n";
    for (const TKI_deckOutputItem& item : file.outputs.items)
        w.out += indent(4) + xmlBeginTag("variable") + w.attribute("id", item.id) + xmlTagClose(true) + "\n";
    w.out += indent(2) + xmlEndTag("outputs") + "\n";
    for (const TKI_deckCase& c : file.cases) {
        // Only the three case kinds have an element; other types are left out like "none".
        if (const char* element = caseElement(c.type)) writeCase(w, c, element);
    }
    w.out += xmlEndTag(kRootName) + "\n";
    // Tested once after everything is built, since a bad text may turn up in any case; out is
    // still untouched at this point.
    if (!w.utf8) {
        errors = "Text not valid UTF-8";
        return false;
    }
    out = std::move(w.out);
    return true;
}

}  // namespace

TKI_deckInputFile::TKI_deckInputFile() = default;
TKI_deckInputFile::~TKI_deckInputFile() = default;
TKI_deckInputFile::TKI_deckInputFile(const TKI_deckInputFile& other) = default;
TKI_deckInputFile& TKI_deckInputFile::operator=(const TKI_deckInputFile& other) = default;

bool TKI_deckInputFile::read(const std::string& path, std::string& errors)
{
    return readOnce(path, errors, [this](const std::string& file, std::string& messages) {
        // A file of the older minor versions passes the first load, so every file that loads is
        // read by the 1.2.0 rules.
        TKI_xmlWrapper document;
        if (document.load(file, kRootName, "1.2.0", messages)) return readTop_1_2(document.getRoot(), messages);
        // Drops what the first attempt reported, so a file refused by both loads gives only the
        // messages of the second.
        messages.clear();
        if (document.load(file, kRootName, "1.1.0", messages)) return readTop_1_1(document.getRoot(), messages);
        return false;
    });
}

bool TKI_deckInputFile::loadConfiguration(const std::string& path, std::string& errors, TKI_deckCustomerFile& file)
{
    if (!read(path, errors)) return false;
    // Texts and output settings replace what the record held, while variables and cases are added
    // behind existing ones.
    file.id = id;
    file.description = description;
    file.reservedText.clear();
    file.outputs.title = outputs.title;
    file.outputs.mode = outputs.mode;
    file.outputs.frequency = outputs.frequency;
    // Taken from the map, so order and duplicates differ from the file: variables T, P, T arrive
    // as P, T.
    for (const auto& entry : outputsById) file.outputs.items.push_back(entry.second);
    file.cases.insert(file.cases.end(), cases.begin(), cases.end());
    return true;
}

bool TKI_deckInputFile::saveConfiguration(const TKI_deckCustomerFile& file, const std::string& path,
                                          std::string& errors)
{
    // The document replaces the file only once it is whole: a refused record or a failed write
    // keeps what an earlier save wrote.
    TKI_replacingFile out;
    std::string reason;
    if (!out.begin(path, reason)) {
        errors = "File " + path + " can not be open: " + reason;
        return false;
    }
    try {
        std::string text;
        if (!documentText(file, text, errors)) {
            // errors already holds the reason here, set by documentText.
            out.abandon();
            return false;
        }
        out << wideToUtf8(utf8ToWide(text));
        if (!out.commit(reason)) {
            errors = "Error: " + reason;
            return false;
        }
        return true;
    } catch (...) {
        // Whatever building or writing the text throws, such as a failed allocation, is turned
        // into a false result here.
        out.abandon();
        errors = "Error";
        return false;
    }
}

bool TKI_deckInputFile::generalItemByName(const std::string& itemId, const TKI_deckCase& deckCase,
                                          TKI_deckInputItem& item)
{
    // The first item with the id wins, and item keeps its old content when none matches.
    for (const TKI_deckInputItem& general : deckCase.general) {
        if (general.id == itemId) {
            item.id = general.id;
            item.value = general.value;
            return true;
        }
    }
    return false;
}

bool TKI_deckInputFile::readTop_1_2(TKI_xmlNode* root, std::string& errors) { return readTop(root, true, errors); }

bool TKI_deckInputFile::readTop_1_1(TKI_xmlNode* root, std::string& errors) { return readTop(root, false, errors); }

// The flag newer decides two things further down: which mode words are accepted and which
// parameter reader is used.
bool TKI_deckInputFile::readTop(TKI_xmlNode* root, bool newer, std::string& errors)
{
    if (!readRootTexts(root, errors)) return false;
    for (TKI_xmlNode* child = root->firstChild(); !child->isNull(); child = child->nextSiblingElement()) {
        const std::string& name = child->nodeName();
        if (name == "outputs") {
            if (!readOutputs(child, newer, errors)) return false;
            continue;
        }
        for (const CaseKind& kind : kCaseKinds) {
            // Element names are compared exactly, and as the three names differ, a child is read
            // as a case at most once.
            if (name == kind.element && !readCase(child, kind.type, newer, errors)) return false;
        }
        // Any other element is passed over.
    }
    return true;
}

bool TKI_deckInputFile::readOutputs(TKI_xmlNode* node, bool newer, std::string& errors)
{
    std::string text;
    if (!node->attributeCheck("mode", text, errors, true)) return false;
    // vars_and_errors is the sixth entry: the newer rules find it and give 2, the older ones
    // search four entries, get -1 and fail.
    const int mode = codeOfWord(text, kModeWords, newer ? 6 : kOlderModeWords);
    if (mode < 0) {
        errors += "Attribute mode is not correct.\n";
        return false;
    }
    // Set at once, so a later failure on frecuency or title leaves the new mode in the reader.
    // With several outputs elements the last one's settings stand, while their variables
    // accumulate.
    outputs.mode = mode;
    if (!node->attributeCheck("frecuency", text, errors, true)) return false;
    const WordCode frequencies[] = {{kFrequencyWords[0], 0}, {kFrequencyWords[1], 1}};
    const int frequency = codeOfWord(text, frequencies, 2);
    if (frequency < 0) {
        errors += "Attribute frecuency is not correct.\n";
        return false;
    }
    outputs.frequency = frequency;
    if (!node->attributeCheck("title", outputs.title, errors, true)) return false;
    return readOutputVariables(node, errors);
}

bool TKI_deckInputFile::readCase(TKI_xmlNode* node, int type, bool newer, std::string& errors)
{
    TKI_deckCase deckCase;
    deckCase.type = type;
    if (!readCase_1_1(node, deckCase, errors)) return false;
    for (TKI_xmlNode* child = node->firstChild(); !child->isNull(); child = child->nextSiblingElement()) {
        const std::string& name = child->nodeName();
        bool ok = false;
        if (name == "inputs") {
            ok = readInputVariables(child, deckCase.inputs, errors);
        } else if (name == "general" && type == TKI_deckCaseTransient) {
            ok = readInputVariables(child, deckCase.general, errors);
        } else if (name == "parameters" && type == TKI_deckCaseParametric) {
            ok = newer ? readParameters_1_2(child, deckCase.parameters, errors)
                       : readParameterList(child, deckCase.parameters, errors,
                                           [this](TKI_xmlNode* p, TKI_deckParameterItem& item, std::string& e) {
                                               return readParameter_1_1(p, item, e);
                                           });
        } else {
            // Also reached by general or parameters in a case of the wrong type. Unlike unknown
            // elements under the root, which are skipped, these fail the read.
            errors += deckTagNotCorrect(name);
        }
        if (!ok) return false;
    }
    // Only a completely read case is added; cases before a faulty one stay in the list.
    cases.push_back(deckCase);
    return true;
}

bool TKI_deckInputFile::readCase_1_1(TKI_xmlNode* node, TKI_deckCase& deckCase, std::string& errors)
{
    std::string execute, initialise, reset;
    if (!node->attributeCheck("id", deckCase.id, errors, true) ||
        !node->attributeCheck("description", deckCase.description, errors, true) ||
        !node->attributeCheck("execute", execute, errors, true) ||
        !node->attributeCheck("initialise", initialise, errors, true) ||
        !node->attributeCheck("reset", reset, errors, true))
        return false;
    // Only the exact text true sets a flag. TRUE and 1 both give false with no message, in
    // contrast to the mode words, whose letter case does not matter.
    deckCase.execute = execute == "true";
    deckCase.initialise = initialise == "true";
    deckCase.reset = reset == "true";
    return true;
}

// The older form describes a sweep by three texts; mode, submode and features stay empty, and the
// values are kept as text.
bool TKI_deckInputFile::readParameter_1_1(TKI_xmlNode* node, TKI_deckParameterItem& item, std::string& errors)
{
    return node->attributeCheck("id", item.id, errors, true) &&
           node->attributeCheck("initial", item.initial, errors, true) &&
           node->attributeCheck("step", item.step, errors, true) &&
           node->attributeCheck("final", item.final, errors, true);
}
