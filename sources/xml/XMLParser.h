#pragma once
// The XML document class of model code: one document of the runtime's XML layer, created around
// a named root or loaded from a file, with a cursor on its elements (the current element, moved
// by name and by path) and the attribute cursor of the current element, and typed reading and
// writing of attribute values. Exported whole for generated code.
//
// Rules a caller must know:
// - A parser holds at most one document in its life: createRootParent (refused with 243) and
//   loadFile (refused with 242) make it; every other operation without one reports 243
//   "XMLPARSER document has not been created yet." and gives its failure result (false, "", -1,
//   ok 0). A loadFile that fails leaves a document without a current element: the cursor and
//   attribute operations then give their failure results without a report.
// - loadFile records the file as a used input file whether or not it reads. In a deck run (the
//   main model's deck flag) a public file present in the execution folder is read from there,
//   any other from the deck cardpack (251 when the cardpack lacks it); otherwise the expanded
//   path is read. A parser without a main model reads from disk, logs nothing and records
//   nothing. Logs go through the main model's manager (setMainModel before loadFile).
// - The attribute cursor is the current element's: firstAttribute and nextAttribute walk it,
//   hasAttribute, getAttribute and setAttribute of an existing attribute move it there; the
//   typed setters write at the cursor and fail when it stands on no attribute.
// - firstAttribute and nextAttribute give the stored value (cipher text in an encrypted
//   document), getAttribute and the typed reads the plain value.
#include <memory>
#include <string>

#include "core/INTEG_topClass.h"
#include "core/ZELINT_export.h"

class TKI_xmlNode;
class TKI_xmlWrapper;

class ZELINT_API XMLParser : public INTEG_topClass {
public:
    // The argument is accepted and not used.
    explicit XMLParser(void* owner = nullptr);
    ~XMLParser() override;
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    bool createRootParent(const std::string& rootName);
    bool loadFile(const std::string& fileName, const std::string& rootName, const std::string& version);
    // Writes the document to the expanded path, replacing the file once the text is written whole.
    // On failure the file keeps its old content, the writer's messages (with the system's reason)
    // go to standard output and the fatal report 250 ("XMLPARSER", the path, the messages).
    bool saveFile(const std::string& fileName);
    bool setUTF_8();
    bool setISO_8859_1();

    // --- the current element ---------------------------------------------------------------
    std::string nodeName();
    bool setNodeName(const std::string& name);
    // The first child of that name (any name when empty); "" and no move when there is none.
    std::string firstChild(const std::string& name);
    // The next child of the parent; "" and no move at the last child or at the root.
    std::string nextSibling();
    // The parent; at the root a warning on standard output, "" and no move.
    std::string nodeParent();
    bool hasChildNodes();
    // A new last child, which becomes the current element.
    bool addNode(const std::string& name);
    // The element the path ("a##b", a level "name&&attribute&&value") leads to from the root;
    // false, without a move, when it leads to none.
    bool goToNodeByPlainPath(const std::string& path);

    // --- attributes ------------------------------------------------------------------------
    bool firstAttribute(std::string* name, std::string* value);
    bool nextAttribute(std::string* name, std::string* value);
    bool hasAttribute(const std::string& name);
    std::string getAttribute(const std::string& name, const std::string& defaultValue);
    bool setAttribute(const std::string& name, const std::string& value);
    // The current attribute's value; ok (may be null) 1 when a value was read, else 0.
    bool getAttributeValueBoolean(int* ok);
    int getAttributeValueInteger(int* ok);
    double getAttributeValueReal(int* ok);
    std::string getAttributeValueString(int* ok);
    bool setAttributeValueBoolean(const bool value);
    bool setAttributeValueInteger(const int value);
    // 17 significant digits, a text that reads back to the very value (formatReal17Exact,
    // core/TKI_numberText.h: digit noise trimmed only where the value stays).
    bool setAttributeValueReal(const double value);
    bool setAttributeValueString(const std::string value);

private:
    // False after report 243 without a document.
    bool hasDocument();
    // hasDocument and a current element.
    bool hasCurrent();

    TKI_xmlNode* currentNode = nullptr;
    std::unique_ptr<TKI_xmlWrapper> document;
};
