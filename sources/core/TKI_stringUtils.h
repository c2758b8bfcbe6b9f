#pragma once
// Byte-text helpers used throughout the runtime: splitting lists, trimming and replacing,
// case-blind prefix and suffix tests (through the UTF-8 case copies, never the system locale)
// and printf-style formatting. None of them keeps state or throws on bad input.
#include <cstdarg>
#include <cstddef>
#include <string>
#include <vector>

// Splits at sep (and, with atWhite, at ASCII white space). Tokens are trimmed; two separators
// in a row give no token, a separator, a blank and a separator give an empty one. With
// keepQuoted, a double quote starts a token that runs to the next double quote (one is added
// when the text ends first), is kept as it stands, quotes included, and swallows the character
// after its closing quote; unquoted characters before the opening quote are dropped.
std::vector<std::string> splitString(const std::string& text, char sep, bool atWhite,
                                     bool keepQuoted);

// The words of the text between blanks, tabs, line feeds and carriage returns.
std::vector<std::string> splitAtWhitespace(const std::string& text);

// Removes leading and trailing blanks, tabs, line feeds, vertical tabs, form feeds and
// carriage returns.
void trimString(std::string& text);

// The text with every byte equal to from replaced by to.
std::string replaceChar(std::string text, char from, char to);

// Replaces every occurrence of from at or after start by to, searching on behind each inserted
// text (replacements are not rescanned). An empty from leaves the text unchanged.
std::string replaceAllSubstrings(std::string text, const std::string& from, const std::string& to,
                                 std::size_t start = 0);

// Appends the text between double quotes, each double quote inside it doubled.
void appendDoubleQuoted(std::string& out, const std::string& text);

// out := count copies of text; false (out empty) when count < 1 or text is empty.
bool repeatString(int count, std::string& out, const std::string& text);

// Case-blind prefix test on the lower-case copies (with asPaths, also normalised to '/'
// separators). A prefix whose preparation changed its length does not match.
bool startsWithIgnoreCase(const std::string& text, const std::string& prefix, bool asPaths = false);

// Case-blind suffix test; an empty suffix ends every text.
bool endsWithIgnoreCase(const std::string& text, const std::string& suffix);

// When text ends with suffix (case ignored) and both are non-empty, out := text without it and
// the result is true. When it does not end with it, out := text and false. An empty text or
// suffix that matches gives false and leaves out unchanged.
bool stripSuffixIgnoreCase(const std::string& text, const std::string& suffix, std::string& out);

// A-Z and a-z.
bool isLetterChar(unsigned int c);
// Printable ASCII other than letters, digits and blank (33-47, 58-64, 91-96, 123-126).
bool isPunctuationChar(unsigned int c);

// out := the first n bytes of the blocks laid end to end, blockLength bytes from each block
// (the last one cut). False when out or blocks is missing, n is 0 or blockLength is 0.
bool joinFixedChunks(unsigned int n, unsigned int blockLength, const char* const* blocks,
                     std::string* out);

// Writes `fill` over every byte of the text (its length stays), in a way the compiler keeps even
// when the text is released right afterwards: for decrypted texts before they are let go.
void overwriteText(std::string& text, char fill);

// printf-style formatting; numbers always use the "C" locale. A null format gives "". When the
// format cannot be applied the result is "", and the format error is printed to standard output
// unless reportFormatError is false (callers with a message of their own).
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The format error on standard output: "*** ERROR in WRITE() or PRINT() function, this format
// is not correct: ", a line end, the format in double quotes and a line end.
void printFormatError(const char* format);
std::string formatStringV(const char* format, va_list args, bool reportFormatError = true)
    __attribute__((format(printf, 1, 0)));
