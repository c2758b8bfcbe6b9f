/*
 * Serialises a node tree and puts the result into a string or a file. documentText writes the
 * header and hands the root to writeSubtree, which emits start tags, attributes and end tags into
 * one stream; asString and save both build on it, so they share layout and refusals. Whether
 * attribute values are encrypted, decrypted or copied depends on the document's enc and encOut
 * flags, which must be set before writing begins. The test functions at the end print a tree
 * through the public node interface.
 */
#include "xml/TKI_xmlWriter.h"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <utility>
#include <vector>

#include "core/TKI_replacingFile.h"
#include "xml/TKI_xmlEntityTable.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"

namespace {

const char* const kIndent = "   ";
// Below this many levels the indentation stops growing: at 200,000 levels three blanks per level
// would write about 120 GB of blanks.
const int kDeepestIndentedLevel = 32;

void writeIndent(std::ostream& stream, int depth)
{
    // Level 2 gives 6 blanks; level 32 and level 500 both give 96.
    const int levels = std::min(depth, kDeepestIndentedLevel);
    for (int i = 0; i < levels; ++i) {
        stream << kIndent;
    }
}

// Starts with the quote that closes the name, so both message builders can append it directly to
// the name.
const char* const kUnwritableNameReason = "' can not be written: it holds '\"', '&' or '<'.\n";

std::string unwritableNodeName(const std::string& name)
{
    return "XML node name '" + name + kUnwritableNameReason;
}

std::string unwritableAttributeName(const std::string& name, const std::string& node)
{
    return "XML attribute name '" + name + "' of node '" + node + kUnwritableNameReason;
}

// A value or content escaped for a file of that encoding (false: ISO-8859-1).
std::string escapedFor(const std::string& text, bool utf8)
{
    return utf8 ? escapeXmlMarkup(text) : escapeXmlMarkupLatin1(text);
}

}  // namespace

const char* const TKI_xmlNoRootMessage = "XML root node not found.\n";

std::string xmlWriterHeader(bool utf8)
{
    return std::string("<?xml version=\"1.0\" encoding=\"") +
           (utf8 ? "UTF-8\" standalone=\"no\"" : "ISO-8859-1\" ") + "?>\n";
}

std::string xmlAttributeValueText(const std::string& value, bool utf8)
{
    // Markup is escaped before the references below are inserted; in the other order the '&' of
    // "&#10;" would itself be escaped and the value would read back as that literal text.
    std::string text = escapedFor(value, utf8);
    if (text.find_first_of("\t\n\r") != std::string::npos) {
        std::string withReferences;
        withReferences.reserve(text.size() + 16);
        for (const char c : text) {
            if (c == '\n') {
                withReferences += "&#10;";
            } else if (c == '\t') {
                withReferences += "&#9;";
            } else if (c == '\r') {
                withReferences += "&#13;";
            } else {
                withReferences.push_back(c);
            }
        }
        text.swap(withReferences);
    }
    // This has to follow the replacement above, or the added line feed would become "&#10;" and
    // turn into part of the value. As a raw line feed it only separates the backslash from the
    // closing quote, and the reader drops it.
    if (!text.empty() && text.back() == '\\') {
        text.push_back('\n');
    }
    return text;
}

bool isWritableXmlName(const std::string& name)
{
    // An empty name passes; documentText refuses one for the root only.
    return name.find_first_of("\"&<") == std::string::npos;
}

// ------------------------------------------------------------------------------------------
// Nodes

bool TKI_xmlNode::dump(std::ostringstream* stream, int& depth)
{
    if (stream == nullptr) {
        return false;
    }
    std::string errors;
    // The message is discarded here, so a caller learns only that writing failed, and the stream
    // may already hold part of the subtree. The caller's depth is passed by value and stays
    // unchanged.
    return writeSubtree(*stream, depth, writesUtf8(), errors);
}

bool TKI_xmlNode::dumpAttr(std::ostringstream* stream, int& depth)
{
    if (stream == nullptr) {
        return false;
    }
    std::string errors;
    return writeAttributes(*stream, depth, writesUtf8(), errors);
}

bool TKI_xmlNode::writesUtf8() const
{
    // A node without a document is written as UTF-8.
    return m_document == nullptr || m_document->isUTF_8();
}

bool TKI_xmlNode::writeSubtree(std::ostream& stream, int depth, bool utf8, std::string& errors)
{
    // A work list of open elements and the next child of each, so that no nesting depth can
    // exhaust the stack.
    struct OpenElement {
        TKI_xmlNode* node;
        std::size_t nextChild;
    };
    if (!writeStartTag(stream, depth, utf8, errors)) {
        return false;
    }
    std::vector<OpenElement> open{{this, 0}};
    while (!open.empty()) {
        OpenElement& top = open.back();
        // The bottom entry is this node at the given depth, so with depth 0 and three open
        // elements the top one is at level 2.
        const int level = depth + static_cast<int>(open.size()) - 1;
        TKI_xmlNode* node = top.node;
        if (top.nextChild < node->m_children.size()) {
            // The index is advanced before the child is pushed, since push_back may move the
            // vector's storage and leave the reference top dangling. For the same reason the loop
            // restarts straight after the push.
            TKI_xmlNode* child = node->m_children[top.nextChild++].get();
            if (!child->writeStartTag(stream, level + 1, utf8, errors)) {
                return false;
            }
            open.push_back({child, 0});
            continue;
        }
        // An element without children gets no end tag, because writeStartTag has already closed it
        // with "/>" or "]]>".
        if (!node->m_children.empty()) {
            writeIndent(stream, level);
            stream << "</" << node->m_nodeName << ">\n\n";
        }
        open.pop_back();
    }
    return true;
}

bool TKI_xmlNode::writeStartTag(std::ostream& stream, int depth, bool utf8, std::string& errors)
{
    if (!isWritableXmlName(m_nodeName)) {
        errors = unwritableNodeName(m_nodeName);
        return false;
    }
    writeIndent(stream, depth);
    stream << '<' << m_nodeName;
    // Depth 0 is taken to mean the root, so a subtree dumped from another starting depth carries
    // no marker.
    if (depth == 0 && m_document != nullptr && m_document->encOut()) {
        stream << " enc= \"true\" ";
    }
    if (!writeAttributes(stream, depth, utf8, errors)) {
        return false;
    }
    if (m_isCDataNode) {
        // The '<' is already in the stream, so with an empty node name the output reads
        // "<![CDATA[".
        stream << "![CDATA[";
    }
    if (!m_cDataValue.empty()) {
        // Escaping turns '>' into an entity, so a "]]>" inside the content cannot end the section
        // early.
        stream << escapedFor(m_cDataValue, utf8);
    }
    if (m_isCDataNode) {
        stream << "]]>";
    } else {
        stream << (m_children.empty() ? "/>" : ">");
    }
    stream << '\n';
    return true;
}

bool TKI_xmlNode::writeAttributes(std::ostream& stream, int depth, bool utf8, std::string& errors)
{
    TKI_xmlWrapper* document = m_document;
    const bool encOut = document != nullptr && document->encOut();
    // On the root of an encrypted output the marker stands for every "enc" attribute, so that
    // the root never carries the attribute twice.
    const bool markerWritten = encOut && depth == 0;
    for (const auto& attribute : m_attributes) {
        // Plain output leaves out "enc" attributes at every level, since the values are then no
        // longer encrypted. Encrypted output leaves them out only at depth 0, where writeStartTag
        // has put the marker.
        if (attribute->name() == "enc" && (!encOut || markerWritten)) {
            continue;
        }
        if (!isWritableXmlName(attribute->name())) {
            errors = unwritableAttributeName(attribute->name(), m_nodeName);
            return false;
        }
        std::string text = attribute->value();
        if (document != nullptr) {
            // Stored values are converted only when the two flags differ: enc on with encOut off
            // decrypts, enc off with encOut on encrypts. When they agree the text passes through
            // as stored, so cipher text is not encrypted a second time. Conversion comes before
            // escaping, which has to act on the text that is really written.
            if (document->enc() && !encOut) {
                text = document->dencr(text);
            } else if (!document->enc() && encOut) {
                text = document->encr(text);
            }
        }
        stream << ' ' << attribute->name() << "=\"" << xmlAttributeValueText(text, utf8) << '"';
    }
    return true;
}

// ------------------------------------------------------------------------------------------
// Documents

bool TKI_xmlWrapper::asString(bool encOut, TKI_xmlEncodingHook hook, std::string& out,
                              std::string& errors)
{
    if (!m_root) {
        out.clear();
        return documentText(out, errors);  // the missing-root message
    }
    // Set before documentText runs, because writeStartTag and writeAttributes read the flag from
    // the document. It keeps this value afterwards, so a later save writes in the same mode.
    m_encOut = encOut;
    m_encodingHook = hook;
    if (!documentText(out, errors)) {
        out.clear();
        return false;
    }
    m_encodingHook = nullptr;
    return true;
}

bool TKI_xmlWrapper::documentText(std::string& text, std::string& errors)
{
    if (!m_root) {
        errors = TKI_xmlNoRootMessage;
        return false;
    }
    if (m_root->nodeName().empty()) {
        errors = "XML root node can not have an empty name.\n";
        return false;
    }
    std::ostringstream stream;
    stream << xmlWriterHeader(m_utf8);
    if (!m_root->writeSubtree(stream, 0, m_utf8, errors)) {
        return false;
    }
    // Assigned only after the whole tree has been written, so a refusal halfway never hands out a
    // partial document.
    text = stream.str();
    return true;
}

bool TKI_xmlWrapper::save(const std::string& path, std::string& errors)
{
    // Nothing is opened, and so nothing emptied, before the tree is known to be writable.
    std::string text;
    if (!documentText(text, errors)) {
        return false;
    }
    // The text replaces the file only once it is written whole: a failed write keeps the old file.
    TKI_replacingFile file;
    std::string reason;
    if (!file.begin(path, reason)) {
        errors = "Unable to open file '" + path + "' for writing: " + reason + ".\n";
        return false;
    }
    if (!file.commit(text, reason)) {
        errors = "Problems writing file '" + path + "': " + reason + ".\n";
        return false;
    }
    return true;
}

bool TKI_xmlWrapper::test(std::string& inPath, std::string& outPath, std::string& rootName)
{
    std::string errors;
    // An empty version makes load skip the version check. A successful load guarantees a root,
    // which is why m_root is used below without a test.
    if (!load(inPath, rootName, "", errors)) {
        std::cout << errors << "\n\n";
        return false;
    }
    std::ostringstream text;
    int depth = 0;
    m_root->dump(&text, depth);
    save(outPath, errors);
    std::cout << text.str();
    depth = 0;
    test_goThroughtNode(m_root.get(), depth);
    return true;
}

bool TKI_xmlWrapper::test_printNode(TKI_xmlNode* node, int& depth)
{
    if (node == nullptr) {
        return true;
    }
    // Depth first with a work list of open elements: the start tag of each node when it is
    // reached, the end tag of an element when its last child is done.
    struct OpenElement {
        TKI_xmlNode* node;
        TKI_xmlNode* nextChild;
    };
    const int start = depth;
    // level is a by-value parameter because dumpAttr takes its depth by non-const reference and
    // needs a variable to bind to.
    const auto printStart = [&](TKI_xmlNode* n, int level) {
        std::ostringstream line;
        writeIndent(line, level);
        line << '<' << n->nodeName();
        n->dumpAttr(&line, level);
        line << (n->firstChild()->isNull() ? "/>" : ">") << '\n';
        std::cout << line.str();
    };
    printStart(node, start);
    std::vector<OpenElement> open{{node, node->firstChild()}};
    while (!open.empty()) {
        OpenElement& top = open.back();
        const int level = start + static_cast<int>(open.size()) - 1;
        if (!top.nextChild->isNull()) {
            TKI_xmlNode* child = top.nextChild;
            // The sibling is stored before the push, which may reallocate the vector and
            // invalidate top. After the push the loop goes on with the child, so its whole subtree
            // is printed before that sibling.
            top.nextChild = child->nextSiblingElement();
            printStart(child, level + 1);
            open.push_back({child, child->firstChild()});
            continue;
        }
        if (!top.node->firstChild()->isNull()) {
            std::ostringstream end;
            writeIndent(end, level);
            end << "</" << top.node->nodeName() << ">\n";
            std::cout << end.str();
        }
        open.pop_back();
    }
    return true;
}

bool TKI_xmlWrapper::test_goThroughtNode(TKI_xmlNode* node, int& depth)
{
    if (node == nullptr) {
        return true;
    }
    // Visits the subtree depth first; `depth` follows the level and ends where it started.
    std::vector<TKI_xmlNode*> nextChild{node->firstChild()};
    // Each entry is the next child to visit on one open level, and a null node marks a finished
    // level. For a node with two leaf children, depth goes d, d+1, d, d+1, d.
    while (!nextChild.empty()) {
        TKI_xmlNode* child = nextChild.back();
        if (child->isNull()) {
            nextChild.pop_back();
            // The bottom entry belongs to the starting node, whose level was never added to depth,
            // so removing it must not subtract one.
            if (!nextChild.empty()) {
                --depth;
            }
            continue;
        }
        // The entry moves on to the sibling before the child's own level is pushed; otherwise the
        // same child would be visited again when that level ends.
        nextChild.back() = child->nextSiblingElement();
        ++depth;
        nextChild.push_back(child->firstChild());
    }
    return true;
}
