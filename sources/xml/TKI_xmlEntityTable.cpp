#include "xml/TKI_xmlEntityTable.h"

#include <cstdint>
#include <cstring>

#include "core/TKI_utf8.h"

namespace {

const TKI_xmlEntityRow kRows[] = {
    {0x22, "&quot;"}, {0x26, "&amp;"},  {0x3C, "&lt;"},   {0x3E, "&gt;"},   {0x24, "&dol;"},
    {0x22, "&#34;"},  {0x26, "&#38;"},  {0x3C, "&#60;"},  {0x3E, "&#62;"},  {0x27, "&#39;"},
    {0xBF, "&#191;"}, {0x21, "&#161;"}, {0xB7, "&#183;"}, {0xB1, "&#241;"}, {0x91, "&#209;"},
    {0xA7, "&#231;"}, {0x87, "&#199;"}, {0xA1, "&#225;"}, {0x81, "&#19;"},  {0xA0, "&#224;"},
    {0x80, "&#193;"}, {0xA4, "&#228;"}, {0x84, "&#196;"}, {0xA2, "&#226;"}, {0x82, "&#194;"},
    {0xA9, "&#233;"}, {0x89, "&#201;"}, {0xA8, "&#232;"}, {0x88, "&#20;"},  {0xAB, "&#235;"},
    {0x8B, "&#203;"}, {0xAA, "&#234;"}, {0x8A, "&#202;"}, {0xAD, "&#237;"}, {0x8D, "&#205;"},
    {0xAC, "&#236;"}, {0x8C, "&#204;"}, {0xAF, "&#239;"}, {0x8F, "&#207;"}, {0xAE, "&#238;"},
    {0x8E, "&#206;"}, {0xB3, "&#243;"}, {0x93, "&#211;"}, {0xB2, "&#242;"}, {0x92, "&#210;"},
    {0xB6, "&#246;"}, {0x96, "&#214;"}, {0xB4, "&#244;"}, {0x94, "&#212;"}, {0xBA, "&#250;"},
    {0x9A, "&#218;"}, {0xB9, "&#249;"}, {0x99, "&#217;"}, {0xBC, "&#252;"}, {0x9C, "&#220;"},
    {0xBB, "&#251;"}, {0x9B, "&#219;"},
};

// Reads the numeric character reference that starts at text[pos] ('&'): "&#" and decimal digits,
// or "&#x" and hexadecimal digits, then ';'. True when it names a character (U+0001 to U+10FFFF,
// no surrogate), with its code point and its length in bytes.
bool readNumericReference(const std::string& text, std::size_t pos, std::uint32_t& codePoint,
                          std::size_t& length)
{
    std::size_t i = pos + 2;
    if (text.compare(pos, 2, "&#") != 0 || i >= text.size()) {
        return false;
    }
    const bool hex = text[i] == 'x';
    if (hex) {
        ++i;
    }
    const std::size_t firstDigit = i;
    std::uint32_t value = 0;
    bool tooLarge = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            break;
        }
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        if (value > 0x10FFFF) {
            tooLarge = true;
            value = 0x110000;  // stays above the limit however many digits follow
        }
    }
    if (i == firstDigit || i >= text.size() || text[i] != ';' || tooLarge || value == 0 ||
        (value >= 0xD800 && value <= 0xDFFF)) {
        return false;
    }
    codePoint = value;
    length = i + 1 - pos;
    return true;
}

// The entity of a row stands for its byte when it is a named one, or a numeric reference to
// that same (ASCII) code point.
bool rowStandsForItsByte(const TKI_xmlSpecialCharacters& row)
{
    std::uint32_t codePoint = 0;
    std::size_t length = 0;
    if (!readNumericReference(row.entity, 0, codePoint, length)) {
        return row.entity.compare(0, 2, "&#") != 0;
    }
    // Above 0x7F a code point's UTF-8 form is two bytes or more.
    return codePoint < 0x80 && codePoint == static_cast<unsigned char>(row.character);
}

}  // namespace

const TKI_xmlEntityRow* xmlEntityRows()
{
    return kRows;
}

std::size_t xmlEntityRowCount()
{
    return sizeof(kRows) / sizeof(kRows[0]);
}

std::string decodeXmlEntities(const std::string& text,
                              const std::vector<TKI_xmlSpecialCharacters>& table)
{
    std::size_t amp = text.find('&');
    if (amp == std::string::npos) {
        return text;
    }
    std::string out;
    out.reserve(text.size());
    out.append(text, 0, amp);
    std::size_t pos = amp;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c != '&') {
            out.push_back(c);
            ++pos;
            continue;
        }
        if (text.compare(pos, 2, "&#") == 0) {
            // A numeric reference gives the UTF-8 form of its code point; one that names no
            // character stays as it is written.
            std::uint32_t codePoint = 0;
            std::size_t length = 0;
            if (readNumericReference(text, pos, codePoint, length)) {
                appendCodePoint(out, codePoint);
                pos += length;
            } else {
                out.push_back(c);
                ++pos;
            }
            continue;
        }
        bool replaced = false;
        for (const TKI_xmlSpecialCharacters& row : table) {
            const std::string& entity = row.entity;
            if (!entity.empty() && text.compare(pos, entity.size(), entity) == 0) {
                out.push_back(row.character);
                pos += entity.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out.push_back(c);
            ++pos;
        }
    }
    return out;
}

std::string encodeXmlEntities(const std::string& text,
                              const std::vector<TKI_xmlSpecialCharacters>& table)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const std::string* entity = nullptr;
        for (const TKI_xmlSpecialCharacters& row : table) {
            if (row.character == c && !row.entity.empty() && rowStandsForItsByte(row)) {
                entity = &row.entity;
                break;
            }
        }
        if (entity != nullptr) {
            out += *entity;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

namespace {

// The entity of a markup character, or null.
const char* markupEntity(char c)
{
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    default: return nullptr;
    }
}

// A control character that XML 1.0 admits neither as such nor as a reference.
bool isForbiddenControl(unsigned char c)
{
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// True when the text can be written as it is: printable ASCII, tab and line ends only, and no
// markup character (the common case, checked before anything is copied).
bool needsNoEscaping(const std::string& text)
{
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x80 || isForbiddenControl(u) || markupEntity(c) != nullptr) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string escapeXmlMarkup(const std::string& text)
{
    if (needsNoEscaping(text)) {
        return text;
    }
    const std::string valid = repairedUtf8(text);
    std::string out;
    out.reserve(valid.size() + 16);
    const char* it = valid.data();
    const char* const end = it + valid.size();
    while (it != end) {
        const unsigned char c = static_cast<unsigned char>(*it);
        if (c < 0x80) {
            if (const char* entity = markupEntity(*it)) {
                out += entity;
            } else if (isForbiddenControl(c)) {
                out += utf8ReplacementCharacter;
            } else {
                out.push_back(*it);
            }
            ++it;
            continue;
        }
        const char* start = it;
        const std::int32_t codePoint = nextCodePoint(it, end);  // valid: repaired above
        if (codePoint == 0xFFFE || codePoint == 0xFFFF) {
            out += utf8ReplacementCharacter;
        } else {
            out.append(start, it);
        }
    }
    return out;
}

std::string escapeXmlMarkupLatin1(const std::string& text)
{
    // What the reader makes of "&#xFFFD;" (its UTF-8 bytes) goes back out as that reference, so
    // that a document read and written again keeps its text.
    static const std::string replacementBytes = utf8ReplacementCharacter;
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (const char* entity = markupEntity(c)) {
            out += entity;
        } else if (isForbiddenControl(static_cast<unsigned char>(c))) {
            out += "&#xFFFD;";
        } else if (text.compare(i, replacementBytes.size(), replacementBytes) == 0) {
            out += "&#xFFFD;";
            i += replacementBytes.size() - 1;
        } else {
            out.push_back(c);
        }
    }
    return out;
}
