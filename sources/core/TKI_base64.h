#pragma once
// Base64 with the standard alphabet and '=' padding. The encoder writes no line breaks; the
// decoder stops at the first character outside the alphabet ('=', blanks and line breaks
// included) and keeps what it decoded up to there.
#include <cstddef>
#include <string>

// The Base64 text of `count` bytes; empty for a count of 0 or a null pointer.
std::string base64Encode(const unsigned char* bytes, std::size_t count);
// The bytes (any values) encoded by `text`, up to its first character outside the alphabet.
std::string base64Decode(const std::string& text);
// base64Encode of the bytes of a text.
std::string base64EncodeText(const std::string& text);
// Same as base64Decode.
std::string base64DecodeText(const std::string& text);
// True for 'A'..'Z', 'a'..'z', '0'..'9', '+' and '/'.
bool isBase64Char(char c);
