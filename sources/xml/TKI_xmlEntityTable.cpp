#include "xml/TKI_xmlEntityTable.h"

#include <cstring>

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
            if (row.character == c && !row.entity.empty()) {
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

std::string escapeXmlMarkup(const std::string& text)
{
    if (text.find_first_of("&<>\"") == std::string::npos) {
        return text;
    }
    std::string out;
    out.reserve(text.size() + 16);
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out.push_back(c); break;
        }
    }
    return out;
}
