#pragma once
// The text form written by TKI_xmlWrapper::asString and TKI_xmlWrapper::save: a header line that
// names the document's encoding, then one tag per line, indented by three blanks per level,
// with a blank line after every end tag. Attribute values and CDATA contents are written with
// '&', '<', '>' and '"' as entities, so that every written file is well-formed and reads back
// to the same values.
#include <string>

// The header line, line feed included, for a UTF-8 (true) or ISO-8859-1 (false) document.
std::string xmlWriterHeader(bool utf8);

// "XML root node not found.\n": the message for a document without a root.
extern const char* const TKI_xmlNoRootMessage;
