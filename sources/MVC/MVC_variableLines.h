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
#include <cstddef>
#include <string>

// The characters that shape the lines of one file.
struct t_variableLineSyntax {
    // The list separator's first character (a separator wherever separators are skipped).
    char listSeparator;
    // Ends a name and an unquoted value.
    char stop;
};

// What a line gives: nothing (blank, separators only, a comment, an empty name, a quoted name
// without its closing quote), or a name and a value with the number of faults found (0 to 2:
// nothing but separators up to a carriage return after the name, and a value word that is
// empty or not closed); the value holds what was read even then.
struct t_variableLine {
    bool hasName = false;
    std::string name;
    std::string value;
    int faults = 0;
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
