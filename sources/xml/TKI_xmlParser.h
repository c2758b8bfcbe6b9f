#pragma once
// The scanner behind TKI_xmlWrapper::loadString and TKI_xmlNode::parse: the document level
// (header, comments, DOCTYPE, CDATA sections, element nesting) and the reading of one tag with
// its attributes, with line and column counting for the messages.
#include <string>

class TKI_xmlNode;
class TKI_xmlWrapper;

class TKI_xmlTextParser {
public:
    // Replaces the document's tree by the one read from text. Messages replace the content of
    // errors, except the one for a character between nodes, which is appended; on success
    // errors is left as it was.
    static bool parseDocument(TKI_xmlWrapper& document, const std::string& text,
                              std::string& errors);

    // Reads one tag into node, starting at index pos (the first byte after '<' or "<?"); on
    // success pos is left on the tag's closing '>'. Messages are appended to errors.
    static bool parseTag(TKI_xmlNode& node, const std::string& text, std::size_t& pos, int& line,
                         int& column, std::string& errors);
};
