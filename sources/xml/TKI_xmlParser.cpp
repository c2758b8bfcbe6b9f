/*
 * Builds the node tree of a document from XML text in one forward pass. parseDocument handles what
 * stands between tags (blanks, comments, DOCTYPE, CDATA sections, the header) and hands the inside
 * of each tag to parseTag, which fills a node with its name, kind and attributes. The byte
 * position, line and column are passed by reference, so both scanners go on where the other
 * stopped and messages name the right place. The element still waiting for its end tag is kept in
 * a local pointer; new nodes are hung below it, and its parent link leads back up when it closes.
 * The first error ends the pass.
 */
#include "xml/TKI_xmlParser.h"

#include <memory>

#include "core/TKI_utf8.h"
#include "xml/TKI_xmlEntityTable.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"

namespace {

std::string positionSuffix(int line, int column)
{
    return " (line: " + std::to_string(line) + ", column: " + std::to_string(column) + ")\n";
}

std::string emptyNameMessage(int line, int column)
{
    return "Node name can not be empty" + positionSuffix(line, column);
}

// A line feed is left out on purpose: both scanners handle it before they ask for blanks, because
// it must also advance the line count.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// The cast matters where char is signed: there a byte such as 0xC3 is negative and would compare
// as less than 0x80.
bool isHighByte(char c)
{
    return static_cast<unsigned char>(c) >= 0x80;
}

// Counts lines and columns over text[from, to) the way the scan between tags does: a line feed
// starts a new line, bytes of 0x80 and above take no column.
void countBetweenTags(const std::string& text, std::size_t from, std::size_t to, int& line,
                      int& column)
{
    for (std::size_t i = from; i < to; ++i) {
        const char c = text[i];
        if (isHighByte(c)) {
            continue;
        }
        if (c == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
}

// Name reads the node name. Tag skips blanks or collects an attribute name. AttrName has a
// complete name and waits for '=', Equals waits for the opening quote, and Value reads up to the
// closing quote and then returns to Tag. For b = "x" the path is Tag, AttrName, Equals, Value,
// Tag.
enum class TagState { Name, Tag, AttrName, Equals, Value };

}  // namespace

// Runs a small state machine over one tag. On entry pos is the first byte after '<' or "<?"; on
// success it is left on the closing '>', so the caller goes on at pos + 1. On failure pos must not
// be relied on: most error exits leave it at its old value. Unlike the scan between tags, every
// byte except a line feed takes a column here, bytes of 0x80 and above included.
bool TKI_xmlTextParser::parseTag(TKI_xmlNode& node, const std::string& text, std::size_t& pos,
                                 int& line, int& column, std::string& errors)
{
    const std::size_t n = text.size();
    std::size_t i = pos;
    // Only a starting value: a leading '/' turns it into nodeClose, and a closing "/>" into
    // nodeEmpty.
    node.m_nodeType = TKI_xmlNode::nodeOpen;
    if (i < n && text[i] == '/') {
        node.m_nodeType = TKI_xmlNode::nodeClose;
        ++column;
        ++i;
    }
    TagState state = TagState::Name;
    std::string token;
    std::string attrName;
    bool tokenHasAmp = false;

    while (i < n) {
        const char c = text[i];
        ++column;
        // Handled ahead of the states, so a line feed is counted in each of them and never becomes
        // part of a name or value. The Value state relies on this when it ends a run at a line
        // feed.
        if (c == '\n') {
            ++line;
            column = 0;
            ++i;
            continue;
        }
        switch (state) {
        case TagState::Name:
        case TagState::Tag: {
            const bool inName = state == TagState::Name;
            if (isBlank(c)) {
                if (inName) {
                    if (token.empty()) {
                        errors += std::string("Character '") + c +
                                  "' is not allowed before name node" +
                                  positionSuffix(line, column);
                        return false;
                    }
                    node.m_nodeName = token;
                    token.clear();
                    state = TagState::Tag;
                } else if (!token.empty()) {
                    attrName = token;
                    token.clear();
                    state = TagState::AttrName;
                }
                ++i;
                continue;
            }
            if (inName && token.empty() && (c == '!' || c == '?')) {
                // Right after '<' the document's scan reads these as a declaration or a header;
                // only a line feed, a comment or an end tag's '/' brings them here. No name
                // begins with them.
                errors += std::string("Character '") + c + "' is not allowed before name node" +
                          positionSuffix(line, column);
                return false;
            }
            if (c == '>') {
                if (inName) {
                    if (token.empty()) {
                        errors += emptyNameMessage(line, column);
                        return false;
                    }
                    node.m_nodeName = token;
                }
                pos = i;
                return true;
            }
            if (c == '/') {
                // The look-ahead consumes both bytes of "/>", and pos ends on the '>' just as it
                // does for a plain start tag.
                if (i + 1 < n && text[i + 1] == '>') {
                    if (inName) {
                        if (token.empty()) {
                            errors += emptyNameMessage(line, column);
                            return false;
                        }
                        node.m_nodeName = token;
                    }
                    node.m_nodeType = TKI_xmlNode::nodeEmpty;
                    ++i;
                    ++column;
                    pos = i;
                    return true;
                }
                if (i + 1 == n) {
                    errors += "Last character can not be '/'";
                } else {
                    errors += "Character '/' is not allowed in this position" +
                              positionSuffix(line, column);
                }
                return false;
            }
            // This check must stay ahead of the next one, which reads the byte after the '?'.
            if (c == '?' && i + 1 == n) {
                errors += "Last character can not be '?'";
                return false;
            }
            // The end of a header. pos is left on the '>', so parseDocument can look at the byte
            // before it to tell "?>" from a plain '>'.
            if (c == '?' && !inName && text[i + 1] == '>') {
                ++i;
                ++column;
                pos = i;
                return true;
            }
            if (c == '<') {
                if (i + 1 == n) {
                    errors += "Last character can not be '<'";
                    return false;
                }
                // The token collected so far is kept, so a comment does not end a name: in
                // <a<!--x--> b="1"> the node name is still a.
                if (text.compare(i, 4, "<!--") == 0) {
                    // A comment inside the tag: skipped up to a '>' after "--".
                    std::size_t j = i + 1;
                    while (j < n) {
                        const char d = text[j];
                        ++column;
                        if (d == '\n') {
                            ++line;
                            column = 0;
                        } else if (d == '>' && text[j - 1] == '-' && text[j - 2] == '-') {
                            break;
                        }
                        ++j;
                    }
                    i = j < n ? j + 1 : n;
                    continue;
                }
            }
            if (c == '=') {
                if (inName) {
                    if (token.empty()) {
                        errors += "Character '=' is not allowed before name node" +
                                  positionSuffix(line, column);
                        return false;
                    }
                } else {
                    // The name may be empty here: <a ="x"> gives an attribute without a name.
                    attrName = token;
                    token.clear();
                    state = TagState::Equals;
                    ++i;
                    continue;
                }
            }
            token.push_back(c);
            ++i;
            continue;
        }
        case TagState::AttrName:
        case TagState::Equals:
            if (isBlank(c)) {
                ++i;
                continue;
            }
            if (state == TagState::AttrName && c == '=') {
                state = TagState::Equals;
                ++i;
                continue;
            }
            // Only a double quote opens a value; a single quote ends in the error below.
            if (state == TagState::Equals && c == '"') {
                token.clear();
                tokenHasAmp = false;
                state = TagState::Value;
                ++i;
                continue;
            }
            errors += std::string("Character '") + c + "' is not allowed between nodes" +
                      positionSuffix(line, column);
            return false;
        case TagState::Value: {
            // A quote after a backslash does not close the value. Both bytes are stored, so a\"b
            // keeps its backslash.
            if (c == '"' && text[i - 1] != '\\') {
                // The entity pass is needed only if the value contained an '&', which the run
                // below records.
                if (tokenHasAmp) {
                    token = decodeXmlEntities(token, TKI_xmlNode::s_xmlSpecialCharacters);
                }
                // An attribute enc with exactly the value "true", on any tag, switches the whole
                // document to encrypted values. It is compared after entity decoding and acted on
                // before the attribute itself is appended; no other value switches the mode back
                // here.
                if (attrName == "enc" && token == "true" && node.m_document != nullptr) {
                    node.m_document->setEnc(true);
                }
                node.appendAttribute(attrName, token);
                token.clear();
                attrName.clear();
                tokenHasAmp = false;
                state = TagState::Tag;
                ++i;
                continue;
            }
            // A run of plain value bytes is taken at once.
            std::size_t j = i;
            while (j < n) {
                const char d = text[j];
                if (d == '"' || d == '\n') {
                    break;
                }
                if (d == '&') {
                    tokenHasAmp = true;
                }
                ++j;
            }
            // The run is empty only when it starts on a quote, since line feeds were taken at the
            // top of the loop.
            if (j == i) {
                // A quote after a backslash: stored.
                token.push_back(c);
                ++i;
                continue;
            }
            token.append(text, i, j - i);
            // The top of the loop has already counted the first byte of the run: for abc it added
            // 1, and this adds the other 2.
            column += static_cast<int>(j - i) - 1;
            i = j;
            continue;
        }
        }
    }
    // The text ended before the closing '>'. In the Tag state the node name is known and can be
    // reported; in the other states the tag broke off inside a name or an attribute.
    if (state == TagState::Tag) {
        errors += "A node '" + node.m_nodeName + "' was opened but never closed\n";
    } else {
        errors += "Incorrect format of node. Attribute is not read properly" +
                  positionSuffix(line, column);
    }
    pos = i;
    return false;
}

// The old tree is dropped first, even if the new text turns out to be unusable. The root is stored
// as soon as its start tag has been read, so after a later error the document still holds the part
// built until then; the return value tells whether the tree is complete.
bool TKI_xmlTextParser::parseDocument(TKI_xmlWrapper& document, const std::string& text,
                                      std::string& errors)
{
    document.m_root.reset();
    if (text.empty()) {
        errors = "String is empty";
        return false;
    }
    const std::size_t n = text.size();
    int line = 1;
    int column = 0;
    // Whatever precedes the first '<' is skipped without a check and only counted for the
    // positions in messages.
    std::size_t pos = text.find('<');
    if (pos == std::string::npos) {
        errors = "No nodes have been found in the file.\n";
        return false;
    }
    countBetweenTags(text, 0, pos, line, column);

    // The innermost element whose end tag is still to come; null before the root element and again
    // after it has closed. It does not own the node: the tree does.
    TKI_xmlNode* open = nullptr;
    bool headerSeen = false;
    bool inComment = false;

    while (true) {
        if (pos >= n) {
            if (open != nullptr) {
                errors = "Root node is not finished\n";
                return false;
            }
            if (!document.m_root) {
                errors = "No nodes have been found in the file.\n";
                return false;
            }
            return true;
        }
        const char c = text[pos];
        // High bytes and line feeds are dealt with before the comment check, so they are treated
        // alike inside and outside comments.
        if (isHighByte(c)) {
            ++pos;
            continue;
        }
        if (c == '\n') {
            ++line;
            column = 0;
            ++pos;
            continue;
        }
        ++column;
        if (inComment) {
            if (c == '>' && text[pos - 1] == '-' && text[pos - 2] == '-') {
                inComment = false;
            }
            ++pos;
            continue;
        }
        if (isBlank(c)) {
            ++pos;
            continue;
        }
        // Character data directly inside an element is not supported: <a>text</a> fails at the
        // 't'. Text has to stand in a CDATA section.
        if (c != '<') {
            errors += std::string("Character '") + c + "' is not allowed between nodes" +
                      positionSuffix(line, column);
            return false;
        }

        // A markup item.
        const int tagLine = line;
        const int tagColumn = column;
        if (pos + 1 == n) {
            errors = "Last character can not be '<'";
            return false;
        }
        const char next = text[pos + 1];
        if (next == '!') {
            // Both keywords are eight bytes long with their '!', so one upper-cased piece serves
            // both comparisons, and lower-case spellings match too.
            const std::string keyword = utf8ToUpper(text.substr(pos + 1, 8));
            if (keyword == "!DOCTYPE") {
                const std::size_t gt = text.find('>', pos + 1);
                if (gt == std::string::npos) {
                    errors = "!DOCTYPE is not closed.";
                    return false;
                }
                countBetweenTags(text, pos + 1, gt + 1, line, column);
                pos = gt + 1;
                continue;
            }
            if (keyword == "![CDATA[") {
                // Nine bytes are skipped, the '<' and the eight of the keyword. For <![CDATA[ab]]>
                // at position 0, start is 9, the '>' is at 13 and end becomes 14; the length of 5
                // less the 3 bytes of "]]>" leaves "ab".
                const std::size_t start = pos + 9;
                std::size_t end = n;  // one past the section's last byte
                for (std::size_t i = text.find('>', start); i != std::string::npos;
                     i = text.find('>', i + 1)) {
                    if (i >= start + 2 && text[i - 1] == ']' && text[i - 2] == ']') {
                        end = i + 1;
                        break;
                    }
                }
                countBetweenTags(text, pos + 1, end, line, column);
                if (open == nullptr) {
                    errors = "CDATA section is not allowed outside of a node" +
                             positionSuffix(tagLine, tagColumn);
                    return false;
                }
                std::size_t length = end - start;
                if (length >= 3) {
                    length -= 3;
                }
                auto section = std::make_unique<TKI_xmlNode>(nullptr, true, &document);
                section->m_lineNumber = tagLine;
                // The entity table is applied to the section's text as well, although plain XML
                // takes CDATA content literally.
                section->m_cDataValue = decodeXmlEntities(text.substr(start, length),
                                                          TKI_xmlNode::s_xmlSpecialCharacters);
                // addNode takes ownership and sets the parent, which is why the section is built
                // without one and released here.
                open->addNode(section.release());
                pos = end;
                continue;
            }
            if (text.compare(pos + 2, 2, "--") == 0) {
                // The scan goes on at the second '-', so that "<!-->" is a whole comment.
                column += 2;
                inComment = true;
                pos += 3;
                continue;
            }
            // The '!' is reported as a character between nodes.
            ++pos;
            continue;
        }
        if (next == '?') {
            ++column;
            std::size_t tagPos = pos + 2;
            // The header is read into a temporary node that never joins the tree. It still carries
            // the document, so an enc attribute in it has the same effect as on an element.
            TKI_xmlNode header(nullptr, false, &document);
            std::string messages;
            if (!parseTag(header, text, tagPos, line, column, messages)) {
                errors = "Error parsing header node '" + header.m_nodeName + "'.\n" + messages;
                return false;
            }
            if (header.m_nodeName != "xml") {
                errors = "Node name of the header has to be 'xml'.\n";
                return false;
            }
            TKI_xmlAttributeNode* version = header.getAttribute("version");
            if (version == nullptr || version->value() != "1.0") {
                errors = "'version' attribute of the header has to be '1.0'.\n";
                return false;
            }
            TKI_xmlAttributeNode* encoding = header.getAttribute("encoding");
            std::string upper;
            if (encoding != nullptr) {
                toUpperCase(encoding->value(), upper);
            }
            // The encoding is required, in upper or lower case: a missing attribute leaves the
            // string empty and ends in the error. UTF-8 changes nothing in the document, only
            // ISO-8859-1 is set.
            if (upper == "ISO-8859-1") {
                document.setISO_8859_1();
            } else if (upper != "UTF-8") {
                errors = "'encoding' attribute of the header has to be 'UTF-8' or 'ISO-8859-1'.\n";
                return false;
            }
            if (text[tagPos - 1] != '?') {
                errors = "Header has to finish in '?>'.\n";
                return false;
            }
            headerSeen = true;
            pos = tagPos + 1;
            continue;
        }

        // An element tag.
        if (!headerSeen) {
            errors = std::string("Header hasn't been found in the format: \n") +
                     "    <?xml version=\"1.0\" encoding=\"" +
                     (document.isUTF_8() ? "'UTF-8'" : "'ISO-8859-1'") +
                     "\" standalone=\"no\"?>\n";
            return false;
        }
        // With a root stored and nothing open, the root has been closed. This runs before the tag
        // is read, so a surplus end tag after the root is reported here as well, as a second root.
        if (open == nullptr && document.m_root) {
            errors = "File has more than one root node and it is not allowed.\n";
            return false;
        }
        auto node = std::make_unique<TKI_xmlNode>(nullptr, false, &document);
        node->m_lineNumber = tagLine;
        std::size_t tagPos = pos + 1;
        std::string messages;
        if (!parseTag(*node, text, tagPos, line, column, messages)) {
            errors = "Error parsing node '" + node->m_nodeName + "'.\n" + messages;
            return false;
        }
        switch (node->m_nodeType) {
        case TKI_xmlNode::nodeClose:
            if (open == nullptr) {
                errors = "Terminal node without started node. '" + node->m_nodeName +
                         "' (line: " + std::to_string(line) + ", column: " +
                         std::to_string(column) + ")\n";
                return false;
            }
            if (node->m_nodeName != open->m_nodeName) {
                errors = "Terminal node without started node. '" + node->m_nodeName +
                         "' (line: " + std::to_string(line) + ", column: " +
                         std::to_string(column) + ")\n" + "Expected node was '" +
                         open->m_nodeName + "'.\n";
                return false;
            }
            // One level up. The root has no parent, so closing it sets open to null. The end tag's
            // own node is not stored and is destroyed at the end of this pass of the loop.
            open = open->m_parent;
            break;
        case TKI_xmlNode::nodeOpen:
        case TKI_xmlNode::nodeEmpty:
        default: {
            // The plain pointer is taken first because node is empty once the tree owns the
            // element.
            TKI_xmlNode* raw = node.get();
            if (open == nullptr) {
                document.m_root = std::move(node);
            } else {
                open->addNode(node.release());
            }
            // An element written as <a/> never becomes the open one, so it gets no children and
            // needs no end tag.
            if (raw->m_nodeType == TKI_xmlNode::nodeOpen) {
                open = raw;
            }
            break;
        }
        }
        pos = tagPos + 1;
    }
}
