#pragma once
// The plain line format of the deck manifests (*.deckspec) and of the shared data files they name
// (decks/reference/tj1_data.txt): one item per line, fields separated by blanks or TABs, '#'
// outside double quotes starting a comment, "[name ...]" starting a section. A field in double
// quotes may hold blanks and '#'; it cannot hold '"' and it is never taken for a "-" (none)
// marker. Lines outside every section, and an unterminated quote, are errors.
//
// Every error of the generator is a GEN_error whose text names the file and line ("path:12: ...").
#include <stdexcept>
#include <string>
#include <vector>

class GEN_error : public std::runtime_error {
public:
    explicit GEN_error(const std::string& message) : std::runtime_error(message) {}
};

struct GEN_field {
    std::string text;
    bool quoted = false;
    // An unquoted "-": the field is left empty on purpose.
    bool isNone() const { return !quoted && text == "-"; }
};

struct GEN_line {
    int number = 0;
    std::vector<GEN_field> fields;
};

struct GEN_section {
    // The words between the brackets ("vars", or "table TC_WC").
    std::vector<std::string> head;
    int number = 0;
    std::vector<GEN_line> lines;
};

struct GEN_sectionedFile {
    std::string path;
    std::vector<GEN_section> sections;
    // "path:line: " for messages.
    std::string where(int line) const;
};

// Reads and splits a whole file; throws GEN_error when it cannot be read or is malformed.
GEN_sectionedFile readSectionedFile(const std::string& path);

// Splits one line into fields (exposed for the manifest's own list fields).
std::vector<GEN_field> splitFields(const std::string& line, const std::string& where);

// The number a field holds, or a GEN_error naming what was expected.
double fieldReal(const GEN_field& field, const std::string& where, const std::string& what);
int fieldInt(const GEN_field& field, const std::string& where, const std::string& what);

// A C++ string literal of the text (quotes and backslashes escaped, control characters in octal).
std::string cppStringLiteral(const std::string& text);

// The folder part of a path ("" for a bare name) and a path relative to a folder.
std::string folderOf(const std::string& path);
std::string joinPath(const std::string& folder, const std::string& path);
