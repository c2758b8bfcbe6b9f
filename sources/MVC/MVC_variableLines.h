#pragma once
// The line syntax of the text and CSV variable files, shared by their readers.
//
// A line (its line feed removed; any length) holds a name word, separators and a value word.
// Separators are tab, blank, '=' and the first character of the model's list separator. A name
// is a run of 7-bit letters, digits and punctuation up to '=', the stop character (';' in text
// files, the list separator in CSV files), a blank or control character or a byte above 127, or
// a text between double quotes that closes before the stop character. A value is the same kind
// of run up to '=' or the stop character, or a quoted text, which ends only at its closing
// quote: a doubled quote inside stands for one quote, and the stop character belongs to it.
// A line whose first name is "#", begins with "#" or (two characters or more) with "--" or
// "//" is a comment. A carriage return ends a name and an unquoted value, and a carriage return
// at the very end of a line is never part of a quoted one.
//
// After the value a line may hold only what the writers put there: blanks, and in text files
// units in parentheses (without '=' or a tab inside) or a ';' and a remark, in CSV files the
// separator and one units column (no further separator). Anything else ("5 6", "0. 537",
// "1,5,m", a second line of values) leaves the value unended.
#include <cstddef>
#include <string>

// The characters that shape the lines of one file.
struct t_variableLineSyntax {
    // The list separator's first character (a separator wherever separators are skipped).
    char listSeparator;
    // Ends a name and an unquoted value.
    char stop;
    // CSV: the stop character begins the units column after a value (text files: units in
    // parentheses or a remark after ';').
    bool unitsColumn = false;
};

// What a line is: blank (empty, separators only, or a carriage return after them), a comment,
// a line of values without a name (an empty name, or a quoted name without its closing quote:
// a damaged line), or a name and a value.
enum class t_lineKind { blank, comment, unnamed, named };

// Whether a line of that kind is a line of values: the lines a state file's end line counts.
inline bool isValuesLine(t_lineKind kind) { return kind == t_lineKind::named || kind == t_lineKind::unnamed; }

// What a line gives: its kind, and for a named line the name and value with the number of
// faults found (0 to 2: nothing but separators up to a carriage return after the name, and a
// value word that is empty or not closed; the value holds what was read even then) and whether
// the value is ended as a writer ends it (see the file comment).
struct t_variableLine {
    t_lineKind kind = t_lineKind::blank;
    bool hasName = false;
    std::string name;
    std::string value;
    int faults = 0;
    bool ended = true;
};

t_variableLine parseVariableLine(const std::string& line, const t_variableLineSyntax& syntax);

// The value word at `position` (advanced; left on a closing quote). True for a closed quoted
// value (possibly empty) and for a non-empty unquoted one.
bool readValueToken(const std::string& line, std::string& value, std::size_t& position,
                    char terminator);

// A value as it must stand in a text file so that readValueToken gives it back: between double
// quotes, each quote inside doubled.
std::string quotedValueText(const std::string& value);

// Whether readValueToken gives the value back whole only when it is written quoted: an empty
// value, or one holding a blank or control character, a byte outside 7-bit ASCII, '=', ';', '"'
// or a character of `alsoEnding` (the CSV separator).
bool valueNeedsQuotes(const std::string& value, const std::string& alsoEnding = std::string());

// The FMI text of a state (MVC_memoryBuffer::fmiText), handed over whole, as the text file the
// reader takes back: the NULs at its end dropped, its last line ended, and the end line that
// counts its lines added (MVC_stateFiles.h).
std::string stateFileOfFmiText(const std::string& text);
