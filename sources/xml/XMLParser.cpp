/*
 * Wraps one XML document and a cursor into it, so that model code can walk, read and change
 * elements without holding node pointers of its own. createRootParent or loadFile makes the
 * document and sets currentNode to its root; the navigation methods then move currentNode, and the
 * attribute methods act on the element it points to. Operations on an existing document first pass
 * through hasDocument or hasCurrent, which turn a missing document into a report and a failure
 * result. The document is owned here, while currentNode is a plain pointer that owns nothing.
 */
#include "xml/XMLParser.h"

#include <iostream>

#include "core/TKI_numberText.h"
#include "core/TKI_pathText.h"
#include "core/TKI_usedInputFiles.h"
#include "deckfiles/TKI_deckCardpack.h"
#include "kernel/INTEG_functions.h"
#include "tables/INTEG_deckFiles.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"

namespace {

const char* const kLogTag = "DBG1";
const char* const kKind = "XMLPARSER";
const char* const kNotCreated = "XMLPARSER document has not been created yet.\n";
const char* const kAlreadyCreated = "XMLPARSER document has already been created.\n";
// Report numbers: 242 refuses a second load, 243 covers a missing document and a second
// createRootParent, 250 a file that fails to parse, load or save, and 251 a file the cardpack
// reader does not deliver.
const int kWarning = 242;
const int kKillpoint = 243;
const int kFileError = 250;
const int kReadError = 251;

// The ok flag of a typed read, when the caller gave one.
void setOk(int* ok, bool value)
{
    if (ok != nullptr) *ok = value ? 1 : 0;
}

}  // namespace

XMLParser::XMLParser(void*) : INTEG_topClass(false, false, nullptr, nullptr) {}

XMLParser::~XMLParser()
{
    // The cursor is cleared before the document goes, so it does not outlast what it points into.
    // The destructor stands in this file because the header only forward-declares TKI_xmlWrapper,
    // and unique_ptr needs the complete type to delete it.
    currentNode = nullptr;
    document.reset();
}

bool XMLParser::hasDocument()
{
    if (document) return true;
    runErrReport(kKillpoint, kNotCreated);
    return false;
}

bool XMLParser::hasCurrent()
{
    // The order matters: hasDocument reports a missing document, while a document with a null
    // cursor gives a silent false.
    return hasDocument() && currentNode != nullptr;
}

bool XMLParser::createRootParent(const std::string& rootName)
{
    if (document) {
        runErrReport(kKillpoint, kAlreadyCreated);
        return false;
    }
    document = std::make_unique<TKI_xmlWrapper>();
    document->createRootNode();
    currentNode = document->getRoot();
    currentNode->setNodeName(rootName);
    return true;
}

bool XMLParser::loadFile(const std::string& fileName, const std::string& rootName,
                         const std::string& version)
{
    if (document) {
        runErrReport(kWarning, kAlreadyCreated);
        return false;
    }
    std::string name = fileName;
    normalizePathSeparators(name, true);
    // From here on name is the normalized spelling used for the records, the cardpack and the
    // logs, and path is what gets opened on disk.
    std::string path = INTEG_functions::expandFilePath(this, name);
    // The member is set before anything is read, so it stays set on each failure return below, and
    // a further loadFile or createRootParent on this parser is then refused.
    document = std::make_unique<TKI_xmlWrapper>();
    INTEG_topClass* main = mainModel();
    // Registration has to stay ahead of the early returns so that a failed read is recorded too.
    // It also takes the expanded path before the deck branch may replace it with the local one.
    if (main != nullptr) registerUsedInputFile(name, path);
    std::string errors;
    if (main != nullptr && main->deck) {
        std::string local;
        // A local public file only changes path and falls through to the ordinary disk load below;
        // the cardpack branch parses from memory and returns by itself.
        if (deckLocalPublicFile(this, name, local)) {
            logLine(kLogTag, "Reading XMLPARSER public file " + local + " from deck execution directory...");
            path = local;
        } else {
            logLine(kLogTag, "Reading XMLPARSER file " + name + " from deck cardpack...");
            std::string text;
            std::string reason;
            if (!readCardpackFile(name, text, reason)) {
                wipeDecryptedText(text);
                runErrReport(kReadError, kKind, name.c_str(), reason.c_str());
                return false;
            }
            const bool parsed = document->loadString(text, rootName, version, errors);
            // The wipe comes before the result is tested, so the success path and the failure path
            // both go through it. Moving it below the test would skip it on a parse error.
            wipeDecryptedText(text);
            if (!parsed) {
                const std::string reasonText = "Bad parsing of file " + fileName + " in deck cardpack." + errors;
                runErrReport(kFileError, kKind, fileName.c_str(), reasonText.c_str());
                return false;
            }
            currentNode = document->getRoot();
            logLine(kLogTag, "End of reading XMLPARSER file");
            return currentNode != nullptr;
        }
    } else {
        logLine(kLogTag, "Reading XMLPARSER file from file " + path + "...");
    }
    if (!document->load(path, rootName, version, errors)) {
        runErrReport(kFileError, kKind, path.c_str(), errors.c_str());
        return false;
    }
    // The cursor is set only after a successful load, and a load that yields no root still counts
    // as a failure.
    currentNode = document->getRoot();
    logLine(kLogTag, "End of reading XMLPARSER file");
    return currentNode != nullptr;
}

bool XMLParser::saveFile(const std::string& fileName)
{
    if (!hasDocument()) return false;
    std::string name = fileName;
    normalizePathSeparators(name, true);
    const std::string path = INTEG_functions::expandFilePath(this, name);
    std::string errors;
    if (document->save(path, errors)) return true;
    // The old file stays as it was; the writer's messages name the file and the system's reason.
    std::cout << errors;
    // Trailing newlines are cut for the report alone: "a\nb\n" becomes "a\nb", with the inner
    // break kept. Standard output has already received the untrimmed text.
    std::string reason = errors;
    while (!reason.empty() && reason.back() == '\n') reason.pop_back();
    runErrReport(kFileError, kKind, path.c_str(), reason.c_str());
    return false;
}

// True means that there was a document to apply the encoding to; nothing comes back from the
// wrapper call itself.
bool XMLParser::setUTF_8()
{
    if (!hasDocument()) return false;
    document->setUTF_8();
    return true;
}

bool XMLParser::setISO_8859_1()
{
    if (!hasDocument()) return false;
    document->setISO_8859_1();
    return true;
}

// --- the current element ---------------------------------------------------------------------

std::string XMLParser::nodeName()
{
    return hasCurrent() ? currentNode->nodeName() : std::string();
}

bool XMLParser::setNodeName(const std::string& name)
{
    if (!hasCurrent()) return false;
    currentNode->setNodeName(name);
    return true;
}

std::string XMLParser::firstChild(const std::string& name)
{
    if (!hasCurrent()) return std::string();
    TKI_xmlNode* child = currentNode->firstChild(name);
    // A null pointer and a node whose isNull() is true both mean "no such child". The cursor moves
    // only after this check, so a failed search leaves it where it was.
    if (child == nullptr || child->isNull()) return std::string();
    currentNode = child;
    return child->nodeName();
}

// Together with firstChild this walks a level: under a root with children a and b, firstChild("")
// gives "a", nextSibling gives "b", the next call gives "" with the cursor still on b, and
// nodeParent returns to the root.
std::string XMLParser::nextSibling()
{
    if (!hasCurrent()) return std::string();
    if (currentNode->parent()->isNull()) return std::string();
    TKI_xmlNode* sibling = currentNode->nextSiblingElement();
    if (sibling == nullptr || sibling->isNull()) return std::string();
    currentNode = sibling;
    return sibling->nodeName();
}

std::string XMLParser::nodeParent()
{
    if (!hasCurrent()) return std::string();
    TKI_xmlNode* parent = currentNode->parent();
    if (parent == nullptr || parent->isNull()) {
        std::cout << "Warning: Trying to get a wrong parent node for node '" << currentNode->nodeName() << "'.\n";
        return std::string();
    }
    currentNode = parent;
    return parent->nodeName();
}

bool XMLParser::hasChildNodes()
{
    return hasCurrent() && currentNode->hasChildNodes();
}

bool XMLParser::addNode(const std::string& name)
{
    if (!hasCurrent()) return false;
    TKI_xmlNode* child = currentNode->addNode();
    child->setNodeName(name);
    // The cursor steps into the new child, so addNode("a") followed by addNode("b") puts b inside
    // a. Call nodeParent in between to make them siblings.
    currentNode = child;
    return true;
}

bool XMLParser::goToNodeByPlainPath(const std::string& path)
{
    if (!hasCurrent()) return false;
    // The search starts at the root wherever the cursor stands, yet a current element is still
    // required by the check above.
    TKI_xmlNode* found = TKI_xmlWrapper::goThroughtNode(document->getRoot(), path);
    if (found == nullptr || found->isNull()) return false;
    currentNode = found;
    return true;
}

// --- attributes ------------------------------------------------------------------------------

bool XMLParser::firstAttribute(std::string* name, std::string* value)
{
    // Without an attribute both outputs are set to "", so a loop that reuses its strings does not
    // keep values from the previous turn. Either pointer may be null when the caller wants only
    // the other part.
    TKI_xmlAttributeNode* attribute = hasCurrent() ? currentNode->firstAttribute() : nullptr;
    if (name != nullptr) *name = attribute != nullptr ? attribute->name() : std::string();
    if (value != nullptr) *value = attribute != nullptr ? attribute->value() : std::string();
    return attribute != nullptr;
}

bool XMLParser::nextAttribute(std::string* name, std::string* value)
{
    TKI_xmlAttributeNode* attribute = hasCurrent() ? currentNode->nextAttribute() : nullptr;
    if (name != nullptr) *name = attribute != nullptr ? attribute->name() : std::string();
    if (value != nullptr) *value = attribute != nullptr ? attribute->value() : std::string();
    return attribute != nullptr;
}

bool XMLParser::hasAttribute(const std::string& name)
{
    return hasCurrent() && currentNode->hasAttribute(name);
}

std::string XMLParser::getAttribute(const std::string& name, const std::string& defaultValue)
{
    // Without a current element the result is "", not defaultValue; the default is passed on only
    // when there is an element to ask.
    if (!hasCurrent()) return std::string();
    return currentNode->attribute(name, defaultValue);
}

bool XMLParser::setAttribute(const std::string& name, const std::string& value)
{
    return hasCurrent() && currentNode->setAttribute(name, value);
}

bool XMLParser::getAttributeValueBoolean(int* ok)
{
    if (!hasCurrent()) {
        setOk(ok, false);
        return false;
    }
    // Any nonzero number counts as true, so 1 and 2 read alike. Whether a value was read at all is
    // told by ok, not by the result.
    return getAttributeValueInteger(ok) != 0;
}

int XMLParser::getAttributeValueInteger(int* ok)
{
    if (!hasCurrent()) {
        setOk(ok, false);
        return -1;
    }
    // The layer reads a value that does not convert as -1 and a missing attribute as 0.
    bool read = false;
    const int value = currentNode->getCurrentAttributeValueInt(&read);
    setOk(ok, read);
    return value;
}

double XMLParser::getAttributeValueReal(int* ok)
{
    if (!hasCurrent()) {
        setOk(ok, false);
        return -1.0;
    }
    bool read = false;
    const double value = currentNode->getCurrentAttributeValueDouble(&read);
    setOk(ok, read);
    return value;
}

std::string XMLParser::getAttributeValueString(int* ok)
{
    if (!hasCurrent()) {
        setOk(ok, false);
        return std::string();
    }
    bool read = false;
    const std::string value = currentNode->getCurrentAttributeValue(&read);
    // An empty value gives ok 0 even when the read succeeded, so "" never comes with ok 1.
    setOk(ok, read && !value.empty());
    return value;
}

bool XMLParser::setAttributeValueBoolean(const bool value)
{
    // Booleans are stored as the integers 1 and 0, the form getAttributeValueBoolean reads back
    // through the integer getter.
    return hasCurrent() && currentNode->setCurrentAttributeValueInt(value ? 1 : 0);
}

bool XMLParser::setAttributeValueInteger(const int value)
{
    return hasCurrent() && currentNode->setCurrentAttributeValueInt(value);
}

bool XMLParser::setAttributeValueReal(const double value)
{
    // The text reads back to the value: digit noise is trimmed only where that keeps it.
    return hasCurrent() && currentNode->setCurrentAttributeValue(formatReal17Exact(value));
}

bool XMLParser::setAttributeValueString(const std::string value)
{
    return hasCurrent() && currentNode->setCurrentAttributeValue(value);
}
