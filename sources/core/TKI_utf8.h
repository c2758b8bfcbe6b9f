#pragma once
// UTF-8 text: conversions to and from UTF-16, code-point counting and indexing, single code
// points, case copies that follow the Unicode character database (never the system locale),
// and byte classes. No function throws or prints; invalid input gives the result stated at
// each function.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/TKI_caseTable.h"

// UTF-8 to UTF-16 (code points from U+10000 become surrogate pairs); "" when the input is not
// valid UTF-8 anywhere.
std::u16string utf8ToWide(const std::string& text);
// UTF-16 to UTF-8; "" when the input holds an unpaired surrogate anywhere.
std::string wideToUtf8(const std::u16string& text);

// UTF-32 (the wchar_t texts of this platform) to UTF-8; false, with result emptied, when the text
// holds a surrogate or a value above U+10FFFF anywhere.
bool utf32ToUtf8(const std::u32string& text, std::string& result);

// True when the whole text is valid UTF-8 (the empty text is).
bool isValidUtf8(const std::string& text);

// U+FFFD REPLACEMENT CHARACTER in UTF-8: what the writers of outside formats (XML, JSON) put
// where a text holds something that the format cannot carry.
extern const char* const utf8ReplacementCharacter;
// The text with each byte that is not part of a valid UTF-8 sequence (a stray or missing
// continuation byte, an overlong form, a surrogate, a value above U+10FFFF) replaced by U+FFFD,
// one replacement per byte; valid text comes back unchanged.
std::string repairedUtf8(const std::string& text);

// Number of code points; 0 when the text is not valid UTF-8.
std::size_t utf8Length(const std::string& text);
// Number of code points in [first, last); 0 when either pointer is null or the range is not
// valid UTF-8.
std::size_t utf8CountChars(const char* first, const char* last);
// Byte offset at which the code point of the given index begins (the byte length for an index
// equal to the code-point count); -1 when the text ends before it or is not valid UTF-8 up to
// it. Only the code points before the index are validated.
std::ptrdiff_t utf8CharPointer(const std::string& text, std::size_t index);
// The same over a null-terminated text (-1 as well for a null pointer).
std::ptrdiff_t utf8ByteOffset(const char* text, std::size_t index);

// 0 when pos == end; otherwise the code point starting at pos, with pos moved past it; -1 when
// the bytes there are not valid UTF-8 (pos is left where it was).
std::int32_t nextCodePoint(const char*& pos, const char* end);
// Appends the UTF-8 form of the code point; false (text unchanged) for a surrogate or a value
// above U+10FFFF.
bool appendCodePoint(std::string& text, std::uint32_t codePoint);

// Copies with every code point replaced by toLowerCodePoint / toUpperCodePoint; *ok true. When
// the text is not valid UTF-8 anywhere, the input comes back unchanged and *ok is false.
std::string utf8ToLower(const std::string& text, bool* ok = nullptr);
std::string utf8ToUpper(const std::string& text, bool* ok = nullptr);
// Store utf8ToLower / utf8ToUpper of the text in result and return the flag.
bool toLowerCase(const std::string& text, std::string& result);
bool toUpperCase(const std::string& text, std::string& result);

// Byte classes after the C library classification; values outside 0..255 give false.
bool isDigitChar(int c);
bool isAlnumChar(int c);
bool isSpaceChar(int c);
