#pragma once
// The entity table of the XML layer: 57 fixed rows that turn entity texts into single bytes (the
// XML entities of the double quote, ampersand and angle brackets, numeric forms of these and of
// the apostrophe, "&dol;" for '$', and numeric references to accented letters and Spanish
// punctuation, which become bytes 0x80 to 0xBF), and the escaping of markup characters that
// the writer applies.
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

// Entities to bytes in one pass: at each '&' the first row (in table order) whose entity starts
// there is replaced by its byte, and the scan goes on after it, so "&amp;lt;" gives "&lt;".
// A '&' that starts no entity of the table stays as it is.
std::string decodeXmlEntities(const std::string& text,
                              const std::vector<TKI_xmlSpecialCharacters>& table);

// Bytes to entities in one pass: every byte that a row names becomes the entity of its first
// row; the result decodes back to the text.
std::string encodeXmlEntities(const std::string& text,
                              const std::vector<TKI_xmlSpecialCharacters>& table);

// The text with '&', '<', '>' and '"' written as "&amp;", "&lt;", "&gt;" and "&quot;" (one
// pass), so that it can stand in an attribute value or a CDATA section of a well-formed file
// and decodes back to itself.
std::string escapeXmlMarkup(const std::string& text);
