#pragma once
// The texts of the tables' method codes and the number readers that the table and map files
// share. The readers wipe what they have read: a number text or a brace list is overwritten with
// '0' characters once used, so that no plain copy of decrypted data stays in memory.
#include <string>
#include <vector>

// Overwrites every character of the text with '0' (its length is kept).
void wipeText(std::string& text);

// "DEFAULT", "FORBIDDEN", "CONSTANT", "LINEAR", "QUADRATIC", "CUBIC", "SPLINE", "AKIMA" for the
// codes 1 to 8; "UNKNOWN" for any other code.
std::string interpMethodName(int code);

// Exact, case-sensitive match with the eight texts: stores the code and gives true; otherwise
// false with *code untouched.
bool interpMethodCode(const std::string& text, int* code);

// False for an empty text. Otherwise the whole text must read as a real through parseReal (a '.'
// left over prints its decimal-separator message); the number is stored even on failure. The
// text is then overwritten with as many '0' characters as it had.
bool parseRealAndWipe(std::string& text, double* out);

// Appends every maximal run of characters other than blank, tab, CR, LF, ',', '{' and '}' to
// items ("{1, 2,3}" gives "1", "2", "3"; empty runs give nothing), then overwrites the text with
// '0' characters; true.
bool splitBraceListAndWipe(std::string& text, std::vector<std::string>& items);

// The attribute of a brace list in the table files: a blank, the name, "=", then "{", the list
// as it stands and "}" between double quotes.
std::string xmlBraceListAttribute(const std::string& name, const std::string& list);
