#pragma once
// The entity table of the XML layer: 57 fixed rows that turn entity texts into single bytes (the
// XML entities of the double quote, ampersand and angle brackets, numeric forms of these and of
// the apostrophe, "&dol;" for '$', and numeric references to accented letters and Spanish
// punctuation), and the escaping of markup characters that the writer applies.
//
// Numeric references ("&#241;", "&#x20AC;") are read as the code points they name and become
// their UTF-8 form, whatever byte a numeric row of the table holds; a reference to 0, to a
// surrogate or beyond U+10FFFF names no character and stays as written. Named entities are read
// by their rows.
#include <cstddef>
#include <string>
#include <vector>

#include "xml/TKI_xmlEntity.h"

// One row of the built-in table.
struct TKI_xmlEntityRow {
    unsigned char character;
    const char* entity;
};

// The built-in rows in table order.
const TKI_xmlEntityRow* xmlEntityRows();
std::size_t xmlEntityRowCount();

// Entities to bytes in one pass: at each '&' a numeric reference, or else the first row (in
// table order) whose entity starts there, is replaced, and the scan goes on after it, so
// "&amp;lt;" gives "&lt;". A '&' that starts neither stays as it is.
std::string decodeXmlEntities(const std::string& text,
                              const std::vector<TKI_xmlSpecialCharacters>& table);

// Bytes to entities in one pass: every byte that a row's entity decodes back to becomes the
// entity of its first such row; the result decodes back to the text.
std::string encodeXmlEntities(const std::string& text,
                              const std::vector<TKI_xmlSpecialCharacters>& table);

// The text as it can stand in an attribute value or element content of a well-formed UTF-8
// file, in one pass: '&', '<', '>' and '"' become "&amp;", "&lt;", "&gt;" and "&quot;", and
// U+FFFD stands for every character that XML 1.0 cannot carry (the control characters other than
// tab, line feed and carriage return, U+FFFE, U+FFFF) and for every byte that is not part of valid
// UTF-8 (one U+FFFD per byte). Any other text decodes back to itself.
std::string escapeXmlMarkup(const std::string& text);

// The same for a file declared ISO-8859-1, where every byte is a character of its own: the
// markup characters as entities, and the reference "&#xFFFD;" for each control character that
// XML 1.0 cannot carry and for the UTF-8 bytes of U+FFFD (what the reader makes of that
// reference), so that a document read and written again keeps its text.
std::string escapeXmlMarkupLatin1(const std::string& text);
