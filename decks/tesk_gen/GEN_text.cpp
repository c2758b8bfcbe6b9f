/*
 * Reads a line-based text format with bracketed section heads, and holds small helpers for
 * numbers, paths and C++ literals. readSectionedFile cuts each line with splitFields, opens a
 * section at a head and adds other lines to the latest one; fieldReal and fieldInt convert single
 * fields. Callers pass in the "path:line: " prefix that where builds, so that errors point at the
 * source line.
 */
#include "GEN_text.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "core/TKI_files.h"
#include "core/TKI_numberText.h"

std::string GEN_sectionedFile::where(int line) const
{
    return path + ":" + std::to_string(line) + ": ";
}

std::vector<GEN_field> splitFields(const std::string& line, const std::string& where)
{
    std::vector<GEN_field> fields;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A # ends the line here, but inside quotes it is plain text, since the quoted branch
        // jumps past the closing quote.
        if (c == '#') break;
        GEN_field field;
        if (c == '"') {
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string::npos) throw GEN_error(where + "a quoted text is not closed");
            field.text = line.substr(i + 1, end - i - 1);
            // The flag outlives the quotes: a quoted "5" is refused as a number, and a quoted
            // "[a]" does not open a section.
            field.quoted = true;
            i = end + 1;
            if (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#')
                throw GEN_error(where + "a quoted text must be followed by a blank");
        } else {
            // The field has at least one character, because blanks, # and quotes were handled
            // above. A # also ends it: a#b gives a.
            const std::size_t end = line.find_first_of(" \t\r#\"", i);
            field.text = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? n : end;
            if (i < n && line[i] == '"') throw GEN_error(where + "a quote inside a field");
        }
        fields.push_back(field);
    }
    return fields;
}

GEN_sectionedFile readSectionedFile(const std::string& path)
{
    GEN_sectionedFile file;
    file.path = path;
    std::string text;
    if (!readFileToString(path, text)) throw GEN_error(path + ": cannot be read");
    std::istringstream stream(text);
    std::string raw;
    int number = 0;
    while (std::getline(stream, raw)) {
        ++number;
        const std::string where = file.where(number);
        std::vector<GEN_field> fields = splitFields(raw, where);
        if (fields.empty()) continue;
        if (!fields.front().quoted && !fields.front().text.empty() && fields.front().text[0] == '[') {
            // The head may be written "[table TC_WC]": join the fields, then split the inside.
            std::string head;
            for (const GEN_field& f : fields) head += (head.empty() ? "" : " ") + f.text;
            // "[table TC_WC]" arrives as two fields and is split again without its brackets into
            // table and TC_WC. The length test refuses "[]".
            if (head.size() < 3 || head.back() != ']')
                throw GEN_error(where + "a section head must end with ']'");
            GEN_section section;
            section.number = number;
            for (const GEN_field& f : splitFields(head.substr(1, head.size() - 2), where)) section.head.push_back(f.text);
            if (section.head.empty()) throw GEN_error(where + "a section head needs a name");
            file.sections.push_back(section);
            continue;
        }
        if (file.sections.empty()) throw GEN_error(where + "a line before the first section");
        file.sections.back().lines.push_back(GEN_line{number, fields});
    }
    return file;
}

double fieldReal(const GEN_field& field, const std::string& where, const std::string& what)
{
    double value = 0.0;
    // Infinity and NaN are refused even if parseReal accepts them.
    if (field.quoted || !parseReal(field.text.c_str(), value, false) || !std::isfinite(value))
        throw GEN_error(where + what + " must be a finite number, not \"" + field.text + "\"");
    return value;
}

int fieldInt(const GEN_field& field, const std::string& where, const std::string& what)
{
    int value = 0;
    if (field.quoted || !parseInt(field.text.c_str(), value))
        throw GEN_error(where + what + " must be a whole number, not \"" + field.text + "\"");
    return value;
}

std::string folderOf(const std::string& path)
{
    // "a/b.txt" gives "a"; a bare "b.txt" gives an empty folder, for which joinPath returns its
    // path unchanged.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string joinPath(const std::string& folder, const std::string& path)
{
    if (folder.empty() || (!path.empty() && path[0] == '/')) return path;
    return folder + "/" + path;
}

std::string cppStringLiteral(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7f) {
            // An octal escape takes at most three digits, so writing all three keeps a following
            // digit apart: a line feed and then 1 become \0121.
            char octal[8];
            std::snprintf(octal, sizeof(octal), "\\%03o", u);
            out += octal;
        } else {
            out += c;
        }
    }
    return out + "\"";
}
