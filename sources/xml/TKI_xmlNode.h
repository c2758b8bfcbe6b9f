#pragma once
// One node of the runtime's XML tree: an element with its attributes and child nodes, a CDATA
// section, or the shared empty node that every look-up returns when it finds nothing.
// Attribute values are read and stored through the document the node belongs to, which decides
// whether they are held encrypted (see TKI_xmlWrapper).
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/ZELINT_export.h"
#include "xml/TKI_xmlEntity.h"

class TKI_xmlNode;
class TKI_xmlWrapper;

// One attribute of an element: its position in the element's list when it was created, its
// name and its stored value (cipher text in a document that holds its values encrypted).
class ZELINT_API TKI_xmlAttributeNode {
public:
    TKI_xmlAttributeNode(const std::string& name, const std::string& value, int index);
    ~TKI_xmlAttributeNode();
    TKI_xmlAttributeNode(const TKI_xmlAttributeNode&) = delete;
    TKI_xmlAttributeNode& operator=(const TKI_xmlAttributeNode&) = delete;

    int& index() { return m_index; }
    // The stored name ("" for an attribute without name).
    const std::string& name() const { return m_name; }
    // The stored value; with a node, passed through the node's decValue (plain text in an
    // encrypted document).
    std::string value(TKI_xmlNode* node = nullptr) const;
    // Stores the value; with a node, passed through the node's encValue first.
    void setValue(const std::string& value, TKI_xmlNode* node = nullptr);

private:
    int m_index;
    std::string m_name;
    std::string m_value;
};

class ZELINT_API TKI_xmlNode {
public:
    // 0: made by program code; 1: read from a start tag; 2: read from an empty-element tag, and
    // every CDATA section; 3: an end tag (exists only while parsing).
    enum t_nodeType { nodeNone = 0, nodeOpen = 1, nodeEmpty = 2, nodeClose = 3 };

    // The node is not added to the parent's children.
    explicit TKI_xmlNode(TKI_xmlNode* parent = nullptr, bool isCData = false,
                         TKI_xmlWrapper* document = nullptr);
    virtual ~TKI_xmlNode();
    TKI_xmlNode(const TKI_xmlNode&) = delete;
    TKI_xmlNode& operator=(const TKI_xmlNode&) = delete;

    // The shared empty node: no parent, no name, no document. It never takes children or
    // attributes.
    static TKI_xmlNode s_nullPointer;
    // The process-wide entity table, filled when the first node is built.
    static std::vector<TKI_xmlSpecialCharacters> s_xmlSpecialCharacters;

    // Reads one tag into this node; pos stands on the first byte after '<' (or "<?") and, on
    // success, is left on the tag's closing '>'. Messages are appended to errors.
    bool parse(const bool& utf8, const std::string& text, std::string::const_iterator& pos,
               int& line, int& column, std::string& errors);

    // --- tree -------------------------------------------------------------------------------
    // The first child of that name (byte for byte); with an empty name the first child; the
    // shared empty node when there is none.
    TKI_xmlNode* firstChild(const std::string& name = std::string());
    // The next child of the same parent, or the shared empty node.
    TKI_xmlNode* nextSiblingElement();
    // The parent, or the shared empty node.
    TKI_xmlNode* parent();
    bool hasChildNodes() const { return !m_children.empty(); }
    // No parent and an empty name.
    bool isNull() const { return m_parent == nullptr && m_nodeName.empty(); }
    const std::string& nodeName() const { return m_nodeName; }
    void setNodeName(const std::string& name);
    int lineNumber() const { return m_lineNumber; }
    void setLineNumber(const int& line) { m_lineNumber = line; }
    // Appends a new child element (node kind 0, no document) and returns it.
    TKI_xmlNode* addNode();
    // Makes this node the child's parent and appends it (this node takes ownership).
    void addNode(TKI_xmlNode* child);
    t_nodeType nodeType() const { return m_nodeType; }
    bool isCDataNode() const { return m_isCDataNode; }
    std::string cDataValue() const { return m_cDataValue; }
    // Stores the text after the entity decoding pass.
    void setCDataValue(std::string& text);
    TKI_xmlWrapper* document() const { return m_document; }
    std::size_t attributeCount() const { return m_attributes.size(); }
    std::size_t childCount() const { return m_children.size(); }

    // --- attribute look-up and cursor ----------------------------------------------------
    TKI_xmlAttributeNode* getAttribute(const std::string& name);
    bool hasAttribute(const std::string& name);
    TKI_xmlAttributeNode* firstAttribute(const std::string& name = std::string());
    TKI_xmlAttributeNode* nextAttribute();
    int currentAttributeIndex() const { return m_currentAttribute; }
    std::string getCurrentAttributeValue(bool* ok = nullptr);
    int getCurrentAttributeValueInt(bool* ok = nullptr);
    double getCurrentAttributeValueDouble(bool* ok = nullptr);
    bool setCurrentAttributeValue(const std::string& value);
    bool setCurrentAttributeValueInt(const int& value);
    bool setCurrentAttributeValueDouble(const double& value, int digits = 17);

    // --- plain reading -------------------------------------------------------------------
    std::string attribute(const std::string& name, std::string fallback = std::string());
    int attribute_int(const std::string& name, bool* found = nullptr);
    double attribute_double(const std::string& name, bool* found = nullptr);

    // --- checked reading: messages go to errors ------------------------------------------
    bool attributeCheck(const std::string& name, std::string& value, std::string& errors,
                        bool required);
    bool attributeCheckInt(const std::string& name, int& value, std::string& errors,
                           bool required);
    bool attributeCheckDouble(const std::string& name, double& value, std::string& errors,
                              bool required);
    bool attributeCheckBool(const std::string& name, bool& value, std::string& errors,
                            bool required);
    bool attributeCheckList(const std::string& name, std::string& value,
                            std::string* const allowed, int count, std::string& errors,
                            bool required);
    bool hasAttributeWithValue(const std::string& name, const std::string& value,
                               std::string& errors);

    // --- setting -------------------------------------------------------------------------
    bool setAttribute(const std::string& name, const std::string& value);
    bool setAttributeBool(const std::string& name, bool& value);
    bool setAttributeInt(const std::string& name, int& value);
    bool setAttributeDouble(const std::string& name, double& value);

    // --- encrypted values (through the node's document) ----------------------------------
    bool enc() const;
    void setEnc(bool on);
    bool encOut() const;
    void setEncOut(bool on);
    std::string encValue(const std::string& value);
    std::string decValue(const std::string& value);

    // --- writing -------------------------------------------------------------------------
    // The node and its subtree, indented by three blanks per level down to 32 levels (deeper
    // levels keep that indentation); false for a null stream and for a name that cannot be
    // written (see TKI_xmlWriter.h).
    bool dump(std::ostringstream* stream, int& depth);
    // The node's attributes in list order; false for a null stream and for an attribute name
    // that cannot be written.
    bool dumpAttr(std::ostringstream* stream, int& depth);

protected:
    // A copy of the text with the entity table applied: entities to bytes (decode) or bytes
    // to entities.
    static std::string replaceSpecialCharacters(const std::string& text, bool decode);

private:
    friend class TKI_xmlWrapper;
    friend class TKI_xmlTextParser;

    static void addSpecialCharacters();
    // The writer's steps (TKI_xmlWriter.cpp). Each fails, with its message in errors, on a name
    // that cannot be written; the depth of this node is `depth`, and `utf8` tells the encoding
    // of the file being written (false: ISO-8859-1).
    bool writeSubtree(std::ostream& stream, int depth, bool utf8, std::string& errors);
    bool writeStartTag(std::ostream& stream, int depth, bool utf8, std::string& errors);
    bool writeAttributes(std::ostream& stream, int depth, bool utf8, std::string& errors);
    // The encoding of this node's document (UTF-8 without one).
    bool writesUtf8() const;
    bool isSharedEmptyNode() const { return this == &s_nullPointer; }
    TKI_xmlAttributeNode* appendAttribute(const std::string& name, const std::string& value);
    // The attribute at the cursor, or null.
    TKI_xmlAttributeNode* currentAttributeNode();

    int m_lineNumber = -1;
    TKI_xmlNode* m_parent = nullptr;
    TKI_xmlNode* m_nextSibling = nullptr;
    std::string m_cDataValue;
    std::string m_nodeName;
    t_nodeType m_nodeType = nodeNone;
    bool m_isCDataNode = false;
    std::vector<std::unique_ptr<TKI_xmlAttributeNode>> m_attributes;
    std::map<std::string, TKI_xmlAttributeNode*> m_attributeIndex;
    std::vector<std::unique_ptr<TKI_xmlNode>> m_children;
    int m_currentAttribute = -1;
    TKI_xmlWrapper* m_document = nullptr;
};
