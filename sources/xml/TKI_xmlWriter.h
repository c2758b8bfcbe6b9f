#pragma once
// The text form written by TKI_xmlWrapper::asString and TKI_xmlWrapper::save: a header line that
// names the document's encoding, then one tag per line, indented by three blanks per level down
// to 32 levels (deeper levels keep that indentation), with a blank line after every end tag.
// Attribute values and CDATA contents are written with '&', '<', '>' and '"' as entities, and
// with U+FFFD for what XML 1.0 cannot carry (escapeXmlMarkup), so that every written file is
// well-formed and reads back to the same values wherever a file can hold them. A node or attribute
// name that holds '"', '&' or '<' cannot stand in a well-formed file: the document is then not
// written at all, and the message names it.
#include <string>

// The header line, line feed included, for a UTF-8 (true) or ISO-8859-1 (false) document.
std::string xmlWriterHeader(bool utf8);

// A value as it stands between the double quotes of an attribute, the one rule for every writer
// of this layer's files: markup characters as entities and what XML cannot carry as U+FFFD
// (escapeXmlMarkup, or escapeXmlMarkupLatin1 for an ISO-8859-1 file), tabs, line feeds and
// carriage returns as "&#9;", "&#10;" and "&#13;" (every XML reader turns them into blanks where
// they stand as they are, and this layer's reader drops line feeds from values), and a line
// feed before the closing quote when the value ends in a backslash (the reader takes a quote
// after a backslash as part of the value).
std::string xmlAttributeValueText(const std::string& value, bool utf8 = true);

// False for a name that holds '"', '&' or '<'.
bool isWritableXmlName(const std::string& name);

// "XML root node not found.\n": the message for a document without a root.
extern const char* const TKI_xmlNoRootMessage;
