/*
 * Turns bytes into Base64 text and back. Encoding packs three bytes into a 24-bit value and cuts
 * it into four 6-bit alphabet indexes, while decoding reverses this through a table built at
 * compile time from the same alphabet. The two text forms only forward to the byte forms.
 */
#include "core/TKI_base64.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of every alphabet character, -1 for every other byte value.
constexpr std::array<signed char, 256> makeDecodeTable()
{
    std::array<signed char, 256> table{};
    for (auto& entry : table) entry = -1;
    // The cast to unsigned char matters for lookups too: a plain char may be negative for bytes
    // from 0x80 up and would index before the table.
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return table;
}
constexpr std::array<signed char, 256> kDecodeTable = makeDecodeTable();

}  // namespace

bool isBase64Char(char c) { return kDecodeTable[static_cast<unsigned char>(c)] >= 0; }

std::string base64Encode(const unsigned char* bytes, std::size_t count)
{
    std::string out;
    if (bytes == nullptr || count == 0) return out;
    // Rounds up to whole groups of four characters: 4 bytes give (4 + 2) / 3 * 4 = 8. The writes
    // below go through a raw pointer and rely on this exact size.
    out.resize((count + 2) / 3 * 4);
    char* o = &out[0];
    std::size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const unsigned v = (unsigned(bytes[i]) << 16) | (unsigned(bytes[i + 1]) << 8) | bytes[i + 2];
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = kAlphabet[v & 63];
    }
    if (count - i == 1) {
        const unsigned v = unsigned(bytes[i]) << 16;
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = '=';
        *o++ = '=';
    } else if (count - i == 2) {
        const unsigned v = (unsigned(bytes[i]) << 16) | (unsigned(bytes[i + 1]) << 8);
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = '=';
    }
    return out;
}

std::string base64Decode(const std::string& text)
{
    std::string out;
    if (text.empty()) return out;
    out.reserve((text.size() * 3 + 3) / 4);
    unsigned group = 0;
    int pending = 0;
    for (const char c : text) {
        const int value = kDecodeTable[static_cast<unsigned char>(c)];
        if (value < 0) break;
        group = (group << 6) | static_cast<unsigned>(value);
        if (++pending == 4) {
            out.push_back(static_cast<char>((group >> 16) & 0xff));
            out.push_back(static_cast<char>((group >> 8) & 0xff));
            out.push_back(static_cast<char>(group & 0xff));
            group = 0;
            pending = 0;
        }
    }
    // Leftover characters carry 6 bits each, and the bits beyond whole bytes are dropped. "TWE="
    // leaves three characters, 18 bits: shifting by 10 and by 2 gives 77 and 97, "Ma". A single
    // leftover character has too few bits for a byte and yields nothing.
    if (pending == 2) {
        out.push_back(static_cast<char>((group >> 4) & 0xff));
    } else if (pending == 3) {
        out.push_back(static_cast<char>((group >> 10) & 0xff));
        out.push_back(static_cast<char>((group >> 2) & 0xff));
    }
    return out;
}

std::string base64EncodeText(const std::string& text)
{
    return base64Encode(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

std::string base64DecodeText(const std::string& text) { return base64Decode(text); }
