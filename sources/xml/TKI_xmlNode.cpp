/*
 * Keeps an XML document in memory as a tree of nodes, each owning its children and its attributes.
 * Tree walks answer a miss with one shared empty node, while attribute look-ups answer it with
 * null. A successful look-up also moves a per-node attribute cursor, which the "current attribute"
 * calls then read or write. Attribute values are stored in the form encValue gives them and pass
 * through decValue on the way out, both governed by switches in the document object. The entity
 * table is shared by all nodes, and parsing is handed to TKI_xmlTextParser.
 */
#include "xml/TKI_xmlNode.h"

#include <memory>
#include <utility>
#include <vector>

#include "core/TKI_numberText.h"
#include "core/TKI_utf8.h"
#include "xml/TKI_xmlEntityTable.h"
#include "xml/TKI_xmlParser.h"
#include "xml/TKI_xmlWrapper.h"

// The table is defined before the shared empty node, whose construction fills it and whose
// destruction (at unload) releases it.
std::vector<TKI_xmlSpecialCharacters> TKI_xmlNode::s_xmlSpecialCharacters;
// Has neither parent nor document, so parent() and nextSiblingElement() on it return the node
// itself and enc() is false. Chained calls such as firstChild("a")->firstChild("b") therefore need
// no null test in between.
TKI_xmlNode TKI_xmlNode::s_nullPointer(nullptr, false, nullptr);

// ------------------------------------------------------------------------------------------
// TKI_xmlAttributeNode

TKI_xmlAttributeNode::TKI_xmlAttributeNode(const std::string& name, const std::string& value,
                                           int index)
    : m_index(index), m_name(name), m_value(value)
{
}

TKI_xmlAttributeNode::~TKI_xmlAttributeNode() = default;

// Without a node the stored form comes back untouched; with one, that node's document decides
// whether it is decrypted first.
std::string TKI_xmlAttributeNode::value(TKI_xmlNode* node) const
{
    if (node == nullptr) {
        return m_value;
    }
    return node->decValue(m_value);
}

// The node passed here should use the same document as the one later passed to value(), since each
// call consults its own node's document for the encryption switch.
void TKI_xmlAttributeNode::setValue(const std::string& value, TKI_xmlNode* node)
{
    m_value = node == nullptr ? value : node->encValue(value);
}

// ------------------------------------------------------------------------------------------
// Construction and the entity table

TKI_xmlNode::TKI_xmlNode(TKI_xmlNode* parent, bool isCData, TKI_xmlWrapper* document)
    : m_parent(parent),
      m_nodeType(isCData ? nodeEmpty : nodeNone),
      m_isCDataNode(isCData),
      m_document(document)
{
    // Growing past this reserve is harmless to attribute pointers already handed out, because each
    // attribute is a separate allocation and only the owning pointers move.
    m_attributes.reserve(10);
    if (s_xmlSpecialCharacters.empty()) {
        addSpecialCharacters();
    }
}

TKI_xmlNode::~TKI_xmlNode()
{
    // The subtree is released with a work list rather than by recursion, so that no nesting
    // depth of a file read can exhaust the stack: each node is emptied of its children before it
    // is deleted.
    std::vector<std::unique_ptr<TKI_xmlNode>> pending;
    // Taking over the list leaves this node without children, so the member's own destruction has
    // nothing left to recurse into.
    pending.swap(m_children);
    while (!pending.empty()) {
        std::unique_ptr<TKI_xmlNode> node = std::move(pending.back());
        // The emptied slot must go before the children are pushed; popping afterwards would drop
        // the last child instead.
        pending.pop_back();
        for (auto& child : node->m_children) {
            pending.push_back(std::move(child));
        }
        // Moving the children out leaves null pointers in the list. Without this clear, the node's
        // own destructor would take those nulls as its work list and dereference them.
        node->m_children.clear();
    }
    // The index holds plain pointers to attributes that m_attributes owns, so it is emptied first
    // and does not dangle.
    m_attributeIndex.clear();
    m_attributes.clear();
    // Ordinary nodes must leave the table alone, as every other node still uses it.
    if (isSharedEmptyNode()) {
        s_xmlSpecialCharacters.clear();
        s_xmlSpecialCharacters.shrink_to_fit();
    }
}

// Copies the built-in rows once, in their order. The order matters because the first matching row
// wins: '&' is encoded as "&amp;" from the second row, not as "&#38;" from a later one.
void TKI_xmlNode::addSpecialCharacters()
{
    if (!s_xmlSpecialCharacters.empty()) {
        return;
    }
    const TKI_xmlEntityRow* rows = xmlEntityRows();
    const std::size_t count = xmlEntityRowCount();
    s_xmlSpecialCharacters.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        TKI_xmlSpecialCharacters record;
        // The cast keeps the bit pattern for bytes above 0x7F, so it compares equal to the same
        // byte in a text even where char is signed.
        record.character = static_cast<char>(rows[i].character);
        record.entity = rows[i].entity;
        s_xmlSpecialCharacters.push_back(std::move(record));
    }
}

std::string TKI_xmlNode::replaceSpecialCharacters(const std::string& text, bool decode)
{
    // The table can be empty even though the constructor fills it, since destroying the shared
    // empty node clears it; it is then built again.
    if (s_xmlSpecialCharacters.empty()) {
        addSpecialCharacters();
    }
    return decode ? decodeXmlEntities(text, s_xmlSpecialCharacters)
                  : encodeXmlEntities(text, s_xmlSpecialCharacters);
}

// Bridges the iterator of the caller and the byte index of the parser. The iterator must point
// into this same text, and it is moved on to where the parser stopped even when parsing fails.
bool TKI_xmlNode::parse(const bool& /*utf8*/, const std::string& text,
                        std::string::const_iterator& pos, int& line, int& column,
                        std::string& errors)
{
    std::size_t index = static_cast<std::size_t>(pos - text.begin());
    const bool ok = TKI_xmlTextParser::parseTag(*this, text, index, line, column, errors);
    // The index is capped at the text size because an iterator beyond end() is undefined: with 20
    // bytes and an index of 25, pos becomes end().
    pos = text.begin() + static_cast<std::ptrdiff_t>(index < text.size() ? index : text.size());
    return ok;
}

// ------------------------------------------------------------------------------------------
// Tree

TKI_xmlNode* TKI_xmlNode::firstChild(const std::string& name)
{
    // An empty name matches whichever child comes first; otherwise the comparison is exact and
    // case-sensitive, and only direct children are looked at.
    for (const auto& child : m_children) {
        if (name.empty() || child->m_nodeName == name) {
            return child.get();
        }
    }
    return &s_nullPointer;
}

// A loop over siblings has to stop at the shared empty node rather than at null. That node returns
// itself here, so a null test would never end the loop.
TKI_xmlNode* TKI_xmlNode::nextSiblingElement()
{
    if (m_parent == nullptr || m_nextSibling == nullptr) {
        return &s_nullPointer;
    }
    return m_nextSibling;
}

TKI_xmlNode* TKI_xmlNode::parent()
{
    return m_parent != nullptr ? m_parent : &s_nullPointer;
}

void TKI_xmlNode::setNodeName(const std::string& name)
{
    if (!isSharedEmptyNode()) {
        m_nodeName = name;
    }
}

TKI_xmlNode* TKI_xmlNode::addNode()
{
    // The shared empty node must stay empty, as everyone who gets a miss sees the same object; a
    // child added to it would appear under all of them.
    if (isSharedEmptyNode()) {
        return &s_nullPointer;
    }
    TKI_xmlNode* child = new TKI_xmlNode(this, false, nullptr);
    addNode(child);
    return child;
}

// Takes ownership of a child that must come from new and have no other owner. When one of the
// tests below refuses it, nothing is stored and the child remains the caller's.
void TKI_xmlNode::addNode(TKI_xmlNode* child)
{
    if (child == nullptr || child == this || isSharedEmptyNode() ||
        child == &s_nullPointer) {
        return;
    }
    child->m_parent = this;
    child->m_nextSibling = nullptr;
    // The old last child is linked before the new one is stored, while back() still names it: with
    // children A and B, adding C sets B's next sibling to C.
    if (!m_children.empty()) {
        m_children.back()->m_nextSibling = child;
    }
    m_children.emplace_back(child);
}

void TKI_xmlNode::setCDataValue(std::string& text)
{
    if (!isSharedEmptyNode()) {
        // Character data is held in decoded form, so "a &lt; b" is kept as "a < b"; the argument
        // itself is not changed.
        m_cDataValue = replaceSpecialCharacters(text, true);
    }
}

// ------------------------------------------------------------------------------------------
// Attribute look-up and cursor

TKI_xmlAttributeNode* TKI_xmlNode::appendAttribute(const std::string& name,
                                                   const std::string& value)
{
    // The index is the list size before insertion, so the third attribute gets 2. getAttribute
    // uses it as the cursor position, which holds as long as attributes are neither removed nor
    // reordered. The value is stored as given, so a caller has to apply encValue beforehand.
    auto* attribute =
        new TKI_xmlAttributeNode(name, value, static_cast<int>(m_attributes.size()));
    m_attributes.emplace_back(attribute);
    m_attributeIndex.emplace(name, attribute);  // the first attribute of a name stays found
    return attribute;
}

TKI_xmlAttributeNode* TKI_xmlNode::currentAttributeNode()
{
    // Covers a negative cursor as well as a cursor of 0 on a node without attributes, which
    // firstAttribute can leave behind.
    if (m_currentAttribute < 0 ||
        static_cast<std::size_t>(m_currentAttribute) >= m_attributes.size()) {
        return nullptr;
    }
    return m_attributes[static_cast<std::size_t>(m_currentAttribute)].get();
}

// Moves the cursor to the attribute found, and leaves it where it was on a miss. Among attributes
// of equal name only the first is reachable this way.
TKI_xmlAttributeNode* TKI_xmlNode::getAttribute(const std::string& name)
{
    const auto found = m_attributeIndex.find(name);
    if (found == m_attributeIndex.end()) {
        return nullptr;
    }
    m_currentAttribute = found->second->index();
    return found->second;
}

// A successful test moves the cursor too, so calling this inside a firstAttribute/nextAttribute
// loop can change where the loop continues.
bool TKI_xmlNode::hasAttribute(const std::string& name)
{
    return getAttribute(name) != nullptr;
}

TKI_xmlAttributeNode* TKI_xmlNode::firstAttribute(const std::string& name)
{
    if (!name.empty()) {
        return getAttribute(name);
    }
    m_currentAttribute = 0;
    return currentAttributeNode();
}

// At the end the cursor stays on the last attribute, so a further call returns null again and the
// current value remains readable.
TKI_xmlAttributeNode* TKI_xmlNode::nextAttribute()
{
    const int next = m_currentAttribute + 1;
    if (next < 0 || static_cast<std::size_t>(next) >= m_attributes.size()) {
        return nullptr;
    }
    m_currentAttribute = next;
    return m_attributes[static_cast<std::size_t>(next)].get();
}

std::string TKI_xmlNode::getCurrentAttributeValue(bool* ok)
{
    TKI_xmlAttributeNode* attribute = currentAttributeNode();
    if (ok != nullptr) {
        *ok = attribute != nullptr;
    }
    return attribute != nullptr ? attribute->value(this) : std::string();
}

// With ok given, a missing attribute yields 0 and an unreadable number -1, both with *ok false.
// Without ok, a missing attribute goes on as an empty text, and a result of -1 cannot be told from
// a stored -1.
int TKI_xmlNode::getCurrentAttributeValueInt(bool* ok)
{
    const std::string text = getCurrentAttributeValue(ok);
    if (ok != nullptr && !*ok) {
        return 0;
    }
    int value = 0;
    if (!parseInt(text.c_str(), value)) {
        if (ok != nullptr) {
            *ok = false;
        }
        return -1;
    }
    return value;
}

// Follows the integer version: 0.0 for a missing attribute when ok is given, -1.0 for text that
// parseReal refuses.
double TKI_xmlNode::getCurrentAttributeValueDouble(bool* ok)
{
    const std::string text = getCurrentAttributeValue(ok);
    if (ok != nullptr && !*ok) {
        return 0.0;
    }
    double value = 0.0;
    if (!parseReal(text.c_str(), value)) {
        if (ok != nullptr) {
            *ok = false;
        }
        return -1.0;
    }
    return value;
}

bool TKI_xmlNode::setCurrentAttributeValue(const std::string& value)
{
    TKI_xmlAttributeNode* attribute = currentAttributeNode();
    if (attribute == nullptr) {
        return false;
    }
    attribute->setValue(value, this);
    return true;
}

bool TKI_xmlNode::setCurrentAttributeValueInt(const int& value)
{
    return setCurrentAttributeValue(formatInt(value));
}

bool TKI_xmlNode::setCurrentAttributeValueDouble(const double& value, int digits)
{
    return setCurrentAttributeValue(formatReal(value, digits, -1.0, true));
}

// ------------------------------------------------------------------------------------------
// Plain reading

std::string TKI_xmlNode::attribute(const std::string& name, std::string fallback)
{
    // The fallback is returned only when the attribute is absent; one present with an empty value
    // gives the empty text.
    TKI_xmlAttributeNode* found = getAttribute(name);
    return found != nullptr ? found->value(this) : fallback;
}

// The flag reports whether the attribute exists, not whether its text was a number;
// attributeCheckInt is the call that refuses bad text.
int TKI_xmlNode::attribute_int(const std::string& name, bool* found)
{
    TKI_xmlAttributeNode* attribute = getAttribute(name);
    if (found != nullptr) {
        *found = attribute != nullptr;
    }
    if (attribute == nullptr) {
        return 0;
    }
    // Read as far as a number goes; an empty or non-numeric value gives 0.
    int value = 0;
    parseInt(attribute->value(this).c_str(), value);
    return value;
}

double TKI_xmlNode::attribute_double(const std::string& name, bool* found)
{
    TKI_xmlAttributeNode* attribute = getAttribute(name);
    if (found != nullptr) {
        *found = attribute != nullptr;
    }
    if (attribute == nullptr) {
        return 0.0;
    }
    double value = 0.0;
    parseReal(attribute->value(this).c_str(), value);
    return value;
}

// ------------------------------------------------------------------------------------------
// Checked reading

namespace {

// The common frame of the checking operations: a missing attribute is fine unless required
// (then its message is appended); a present one is handed, as plain text, to accept, which
// stores the converted value and tells whether the text was accepted. A refused text replaces
// errors with the wrong-value message of the operation's type piece.
template <typename Accept>
bool checkAttribute(TKI_xmlNode& node, const std::string& name, std::string& errors,
                    bool required, const char* typePiece, Accept accept)
{
    // This look-up moves the node's cursor, so after a check the "current attribute" calls refer
    // to the checked attribute.
    TKI_xmlAttributeNode* found = node.getAttribute(name);
    if (found == nullptr) {
        if (required) {
            errors += " Attribute \"" + name + "\" not found. (line " +
                      std::to_string(node.lineNumber()) + ")\n";
        }
        // accept has not run at this point, so the caller's variable keeps its previous content.
        // Callers can set a default first and then check an optional attribute.
        return !required;
    }
    const std::string text = found->value(&node);
    if (accept(text)) {
        return true;
    }
    errors = "Attribute \"" + name + typePiece + text + " (line " +
             std::to_string(node.lineNumber()) + ")";
    return false;
}

}  // namespace

// Any text is accepted, so the wrong-value message is never built and its type piece can be empty.
bool TKI_xmlNode::attributeCheck(const std::string& name, std::string& value,
                                 std::string& errors, bool required)
{
    return checkAttribute(*this, name, errors, required, "", [&](const std::string& text) {
        value = text;
        return true;
    });
}

bool TKI_xmlNode::attributeCheckInt(const std::string& name, int& value, std::string& errors,
                                    bool required)
{
    return checkAttribute(*this, name, errors, required,
                          "\" of type INTEGER contains a wrong value ",
                          [&](const std::string& text) {
                              int converted = 0;
                              const bool ok = parseInt(text.c_str(), converted);
                              // A refused text sets the value to 0, whereas a missing attribute
                              // leaves it unchanged.
                              value = ok ? converted : 0;
                              return ok;
                          });
}

bool TKI_xmlNode::attributeCheckDouble(const std::string& name, double& value,
                                       std::string& errors, bool required)
{
    return checkAttribute(*this, name, errors, required,
                          "\" of type REAL contains a wrong value ",
                          [&](const std::string& text) {
                              double converted = 0.0;
                              const bool ok = parseReal(text.c_str(), converted);
                              value = ok ? converted : 0.0;
                              return ok;
                          });
}

bool TKI_xmlNode::attributeCheckBool(const std::string& name, bool& value, std::string& errors,
                                     bool required)
{
    return checkAttribute(*this, name, errors, required,
                          "\" of type BOOLEAN contains a wrong value ",
                          [&](const std::string& text) {
                              std::string upper;
                              // Case does not matter, so "true" and "True" both pass, but "1" or
                              // "yes" is refused. On refusal the caller's value is left as it was.
                              if (!toUpperCase(text, upper) ||
                                  (upper != "TRUE" && upper != "FALSE")) {
                                  return false;
                              }
                              value = upper == "TRUE";
                              return true;
                          });
}

// The text is converted to upper case before comparison and the allowed entries are not, so they
// must be given in upper case: "mm" matches "MM" but could never match "Mm". The value receives
// the upper-case form, and a null list or a count of 0 refuses everything.
bool TKI_xmlNode::attributeCheckList(const std::string& name, std::string& value,
                                     std::string* const allowed, int count, std::string& errors,
                                     bool required)
{
    return checkAttribute(*this, name, errors, required,
                          "\" of type list contains a wrong value ",
                          [&](const std::string& text) {
                              std::string upper;
                              if (!toUpperCase(text, upper) || allowed == nullptr) {
                                  return false;
                              }
                              for (int i = 0; i < count; ++i) {
                                  if (allowed[i] == upper) {
                                      value = upper;
                                      return true;
                                  }
                              }
                              return false;
                          });
}

bool TKI_xmlNode::hasAttributeWithValue(const std::string& name, const std::string& value,
                                        std::string& errors)
{
    // Walks the list instead of using the index, because a name can occur twice: with "id" holding
    // "1" and then "2", a search for "2" succeeds on the second, which getAttribute cannot reach.
    // The cursor ends on the match, or on the last attribute if there is none.
    for (std::size_t i = 0; i < m_attributes.size(); ++i) {
        m_currentAttribute = static_cast<int>(i);
        TKI_xmlAttributeNode* attribute = m_attributes[i].get();
        if (!attribute->name().empty() && attribute->name() == name &&
            attribute->value(this) == value) {
            return true;
        }
    }
    errors += "Node has not an attribute with node name '" + name + "'.";
    return false;
}

// ------------------------------------------------------------------------------------------
// Setting

bool TKI_xmlNode::setAttribute(const std::string& name, const std::string& value)
{
    if (isSharedEmptyNode()) {
        return false;
    }
    TKI_xmlAttributeNode* existing = getAttribute(name);
    if (existing != nullptr) {
        // setValue applies encValue itself, so the plain value is passed here, while the append
        // below has to encode it; either way it is encoded once.
        existing->setValue(value, this);
        return true;
    }
    appendAttribute(name, encValue(value));
    return true;
}

bool TKI_xmlNode::setAttributeBool(const std::string& name, bool& value)
{
    return setAttribute(name, formatBool(value));
}

bool TKI_xmlNode::setAttributeInt(const std::string& name, int& value)
{
    return setAttribute(name, formatInt(value));
}

bool TKI_xmlNode::setAttributeDouble(const std::string& name, double& value)
{
    return setAttribute(name, formatReal(value, 17, -1.0, true));
}

// ------------------------------------------------------------------------------------------
// Encrypted values

bool TKI_xmlNode::enc() const
{
    // A node without a document counts as unencrypted, and its setters for these switches do
    // nothing. The switches belong to the document, so setting one through a node affects every
    // node that shares it.
    return m_document != nullptr && m_document->enc();
}

void TKI_xmlNode::setEnc(bool on)
{
    if (m_document != nullptr) {
        m_document->setEnc(on);
    }
}

bool TKI_xmlNode::encOut() const
{
    return m_document != nullptr && m_document->encOut();
}

void TKI_xmlNode::setEncOut(bool on)
{
    if (m_document != nullptr) {
        m_document->setEncOut(on);
    }
}

std::string TKI_xmlNode::encValue(const std::string& value)
{
    // encOut plays no part in writing: as long as enc is on, new values are stored encrypted.
    if (m_document != nullptr && m_document->enc()) {
        return m_document->encr(value);
    }
    return value;
}

std::string TKI_xmlNode::decValue(const std::string& value)
{
    // With enc and encOut both on, readers receive the stored encrypted text unchanged; decryption
    // takes place only with enc on and encOut off.
    if (m_document != nullptr && m_document->enc() && !m_document->encOut()) {
        return m_document->dencr(value);
    }
    return value;
}
