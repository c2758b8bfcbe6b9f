#pragma once
// Readers of one item at a time from an open character stream: a blank-separated token, a key
// ending at '=', a double-quoted string, an integer and a real. A null stream gives false at
// once and changes nothing. The text readers append their failure message to `message`; the
// number readers replace it. `context` names what is being read (a file or table name).
#include <istream>
#include <string>

// A token ending at white space (blank, tab, line feed, carriage return) or the end of the
// input; the white-space character that ends it is consumed.
bool readStreamToken(std::istream* stream, std::string& token, std::string& message,
                     const std::string& context);

// A key ending at '=', tab, line feed, carriage return or the end of the input; blanks belong
// to the key. The character that ends it is consumed; a key may not start with '='.
bool readStreamTokenUntil(std::istream* stream, std::string& token, std::string& message,
                          const std::string& context);

// The characters between double quotes, taken literally. A line end or the end of the input
// before the closing quote is a failure; the characters read so far stay in `text`.
bool readStreamString(std::istream* stream, std::string& text, std::string& message,
                      const std::string& context);

// A token converted as a decimal integer. On a partial conversion `value` holds the number read
// from the token's start.
bool readStreamInt(std::istream* stream, int& value, std::string& message,
                   const std::string& context);

// A token converted with parseReal (its quiet form: nothing is printed); `value` is 0 unless
// the conversion succeeds.
bool readStreamReal(std::istream* stream, double& value, std::string& message,
                    const std::string& context);
