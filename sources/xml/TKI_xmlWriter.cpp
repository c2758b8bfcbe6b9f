#include "xml/TKI_xmlWriter.h"

#include <iostream>
#include <sstream>

#include "core/TKI_fstream.h"
#include "xml/TKI_xmlEntityTable.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"

namespace {

const char* const kIndent = "   ";

void writeIndent(std::ostream& stream, int depth)
{
    for (int i = 0; i < depth; ++i) {
        stream << kIndent;
    }
}

}  // namespace

const char* const TKI_xmlNoRootMessage = "XML root node not found.\n";

std::string xmlWriterHeader(bool utf8)
{
    return std::string("<?xml version=\"1.0\" encoding=\"") +
           (utf8 ? "UTF-8\" standalone=\"no\"" : "ISO-8859-1\" ") + "?>\n";
}

// ------------------------------------------------------------------------------------------
// Nodes

bool TKI_xmlNode::dump(std::ostringstream* stream, int& depth)
{
    if (stream == nullptr) {
        return false;
    }
    writeIndent(*stream, depth);
    *stream << '<' << m_nodeName;
    if (depth == 0 && m_document != nullptr && m_document->encOut()) {
        *stream << " enc= \"true\" ";
    }
    dumpAttr(stream, depth);
    if (m_isCDataNode) {
        *stream << "![CDATA[";
    }
    if (!m_cDataValue.empty()) {
        *stream << escapeXmlMarkup(m_cDataValue);
    }
    if (m_isCDataNode) {
        *stream << "]]>";
    } else {
        *stream << (m_children.empty() ? "/>" : ">");
    }
    *stream << '\n';
    for (const auto& child : m_children) {
        ++depth;
        child->dump(stream, depth);
        --depth;
    }
    if (!m_children.empty()) {
        writeIndent(*stream, depth);
        *stream << "</" << m_nodeName << ">\n\n";
    }
    return true;
}

bool TKI_xmlNode::dumpAttr(std::ostringstream* stream, int& depth)
{
    if (stream == nullptr) {
        return false;
    }
    TKI_xmlWrapper* document = m_document;
    const bool encOut = document != nullptr && document->encOut();
    // On the root of an encrypted output the marker stands for every "enc" attribute, so that
    // the root never carries the attribute twice.
    const bool markerWritten = encOut && depth == 0;
    for (const auto& attribute : m_attributes) {
        if (attribute->name() == "enc" && (!encOut || markerWritten)) {
            continue;
        }
        std::string text = attribute->value();
        if (document != nullptr) {
            if (document->enc() && !encOut) {
                text = document->dencr(text);
            } else if (!document->enc() && encOut) {
                text = document->encr(text);
            }
        }
        std::string escaped = escapeXmlMarkup(text);
        if (!escaped.empty() && escaped.back() == '\\') {
            // The reader takes a quote after a backslash as part of the value; a line feed,
            // which it drops from values, keeps the closing quote a closing quote.
            escaped.push_back('\n');
        }
        *stream << ' ' << attribute->name() << "=\"" << escaped << '"';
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
    m_encOut = encOut;
    m_encodingHook = hook;
    if (!documentText(out, errors)) {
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
    int depth = 0;
    m_root->dump(&stream, depth);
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
    TKI_ofstream file(path, TKI_modeOut);
    if (!file.is_open() || !file.good()) {
        errors = "Unable to open file '" + path + "' for writing.\n";
        return false;
    }
    file << text;
    file.flush();
    const bool written = file.good();
    file.close();
    if (!written || file.fail()) {
        errors = "Problems writing file '" + path + "'.\n";
        return false;
    }
    return true;
}

bool TKI_xmlWrapper::test(std::string& inPath, std::string& outPath, std::string& rootName)
{
    std::string errors;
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
    std::ostringstream line;
    writeIndent(line, depth);
    line << '<' << node->nodeName();
    node->dumpAttr(&line, depth);
    const bool hasChildren = !node->firstChild()->isNull();
    line << (hasChildren ? ">" : "/>") << '\n';
    std::cout << line.str();
    for (TKI_xmlNode* child = node->firstChild(); !child->isNull();
         child = child->nextSiblingElement()) {
        ++depth;
        test_printNode(child, depth);
        --depth;
    }
    if (hasChildren) {
        std::ostringstream end;
        writeIndent(end, depth);
        end << "</" << node->nodeName() << ">\n";
        std::cout << end.str();
    }
    return true;
}

bool TKI_xmlWrapper::test_goThroughtNode(TKI_xmlNode* node, int& depth)
{
    if (node == nullptr) {
        return true;
    }
    for (TKI_xmlNode* child = node->firstChild(); !child->isNull();
         child = child->nextSiblingElement()) {
        ++depth;
        test_goThroughtNode(child, depth);
        --depth;
    }
    return true;
}
