/*
 * Walks UTF-8 one code point at a time and builds counts, offsets, case copies and repairs on that
 * step. decodeNext is the shared gate: it validates a sequence and moves the pointer only on
 * success, so a loop can stop or recover at the byte that failed. The library's unchecked
 * functions are used for writing, after the input has been validated. Failures are reported
 * through return values and flags.
 */
#include "core/TKI_utf8.h"

#include <cctype>
#include <cstring>
#include <iterator>

#include <utf8.h>

namespace {

// Decodes the code point at `it` without throwing; on success moves `it` past it.
inline bool decodeNext(const char*& it, const char* end, std::uint32_t& codePoint)
{
    // The byte is read before any comparison with end, so callers must rule out an empty range
    // first.
    unsigned char lead = static_cast<unsigned char>(*it);
    if (lead < 0x80) {
        codePoint = lead;
        ++it;
        return true;
    }
    return utf8::internal::validate_next(it, end, codePoint) == utf8::internal::UTF8_OK;
}

// Number of code points of [first, last), or -1 when the range is not valid UTF-8.
std::ptrdiff_t countCodePoints(const char* first, const char* last)
{
    std::ptrdiff_t n = 0;
    std::uint32_t cp;
    while (first != last) {
        if (!decodeNext(first, last, cp))
            return -1;
        ++n;
    }
    return n;
}

// Offset of the code point of the given index in [text, end); -1 when the text ends before it
// or is not valid UTF-8 up to it.
std::ptrdiff_t offsetOfIndex(const char* text, const char* end, std::size_t index)
{
    const char* p = text;
    std::uint32_t cp;
    // For a text holding one two-byte character, index 0 gives 0, index 1 gives 2 (the byte
    // length) and index 2 gives -1.
    for (std::size_t i = 0; i < index; ++i) {
        if (p == end || !decodeNext(p, end, cp))
            return -1;
    }
    return p - text;
}

// Case copy; `toLower` picks the mapping. ASCII is mapped inline (the table maps exactly A-Z
// and a-z there).
std::string mapCase(const std::string& text, bool* ok, bool toLower)
{
    std::string out;
    out.reserve(text.size());
    const char* p = text.data();
    const char* end = p + text.size();
    std::uint32_t cp;
    const char first = toLower ? 'A' : 'a';
    const char last = toLower ? 'Z' : 'z';
    // Plus or minus 32, the ASCII distance between the cases: 'A' (65) becomes 'a' (97).
    const int shift = toLower ? ('a' - 'A') : ('A' - 'a');
    while (p != end) {
        const char byte = *p;
        if (static_cast<unsigned char>(byte) < 0x80) {
            out.push_back(byte >= first && byte <= last ? static_cast<char>(byte + shift) : byte);
            ++p;
            continue;
        }
        if (!decodeNext(p, end, cp)) {
            if (ok)
                *ok = false;
            // Drops the partly mapped copy, so the caller never sees a text with only its
            // beginning converted.
            return text;
        }
        std::uint32_t mapped = toLower ? toLowerCodePoint(cp) : toUpperCodePoint(cp);
        // A code point outside ASCII can map into it: the lower case of U+212A KELVIN SIGN is 'k'.
        if (mapped < 0x80)
            out.push_back(static_cast<char>(mapped));
        else
            utf8::unchecked::append(mapped, std::back_inserter(out));
    }
    if (ok)
        *ok = true;
    return out;
}

// The C classification functions are defined only for EOF and unsigned char values, so this test
// must come before them. A negative char passed as int therefore gives false.
inline bool isByte(int c) { return c >= 0 && c <= 255; }

}  // namespace

bool isValidUtf8(const std::string& text)
{
    return utf8::find_invalid(text.begin(), text.end()) == text.end();
}

const char* const utf8ReplacementCharacter = "\xEF\xBF\xBD";

std::string repairedUtf8(const std::string& text)
{
    auto bad = utf8::find_invalid(text.begin(), text.end());
    if (bad == text.end())
        return text;
    // The part before the first invalid byte is already known to be valid and is copied whole;
    // decoding starts at that byte.
    std::string out(text.begin(), bad);
    out.reserve(text.size() + 8);
    const char* it = text.data() + (bad - text.begin());
    const char* const end = text.data() + text.size();
    while (it != end) {
        const char* start = it;
        std::uint32_t cp;
        if (decodeNext(it, end, cp)) {
            out.append(start, it);
        } else {
            out += utf8ReplacementCharacter;
            // Resumes one byte after the failed start, so the rest of a broken sequence is judged
            // again. The bytes E2 82 41 give two replacements and then 'A'.
            it = start + 1;
        }
    }
    return out;
}

std::u16string utf8ToWide(const std::string& text)
{
    std::u16string out;
    // An empty result stands for an empty text as well as an invalid one; isValidUtf8 tells them
    // apart.
    if (!isValidUtf8(text))
        return out;
    out.reserve(text.size());
    utf8::unchecked::utf8to16(text.begin(), text.end(), std::back_inserter(out));
    return out;
}

std::string wideToUtf8(const std::u16string& text)
{
    // Every surrogate must be part of a leading-trailing pair.
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t u = text[i];
        if (utf8::internal::is_lead_surrogate(u)) {
            if (i + 1 == text.size() || !utf8::internal::is_trail_surrogate(text[i + 1]))
                return std::string();
            // Steps over the trailing half, which the next turn would otherwise take for an
            // unpaired surrogate.
            ++i;
        } else if (utf8::internal::is_trail_surrogate(u)) {
            return std::string();
        }
    }
    std::string out;
    out.reserve(text.size());
    utf8::unchecked::utf16to8(text.begin(), text.end(), std::back_inserter(out));
    return out;
}

std::size_t utf8Length(const std::string& text)
{
    std::ptrdiff_t n = countCodePoints(text.data(), text.data() + text.size());
    // The -1 for invalid text must be caught before the cast, which would turn it into a huge
    // count.
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

std::size_t utf8CountChars(const char* first, const char* last)
{
    if (first == nullptr || last == nullptr || last < first)
        return 0;
    std::ptrdiff_t n = countCodePoints(first, last);
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

std::ptrdiff_t utf8CharPointer(const std::string& text, std::size_t index)
{
    return offsetOfIndex(text.data(), text.data() + text.size(), index);
}

std::ptrdiff_t utf8ByteOffset(const char* text, std::size_t index)
{
    if (text == nullptr)
        return -1;
    return offsetOfIndex(text, text + std::strlen(text), index);
}

std::int32_t nextCodePoint(const char*& pos, const char* end)
{
    // Tested before the null check, so two null pointers count as an empty range and give 0, not
    // -1.
    if (pos == end)
        return 0;
    if (pos == nullptr || end == nullptr || end < pos)
        return -1;
    const char* p = pos;
    std::uint32_t cp;
    if (!decodeNext(p, end, cp))
        return -1;
    pos = p;
    // Valid code points end at 0x10FFFF, so the result is never negative. A decoded U+0000 also
    // gives 0, but unlike the end case it moves pos.
    return static_cast<std::int32_t>(cp);
}

bool appendCodePoint(std::string& text, std::uint32_t codePoint)
{
    // The unchecked append below does no validation, so this test alone keeps surrogates and too
    // large values out of the text.
    if (!utf8::internal::is_code_point_valid(codePoint))
        return false;
    utf8::unchecked::append(codePoint, std::back_inserter(text));
    return true;
}

bool utf32ToUtf8(const std::u32string& text, std::string& result)
{
    result.clear();
    for (const char32_t codePoint : text) {
        if (!appendCodePoint(result, codePoint)) {
            // Removes what earlier code points added, so a failed call leaves no partial text.
            result.clear();
            return false;
        }
    }
    return true;
}

std::string utf8ToLower(const std::string& text, bool* ok)
{
    return mapCase(text, ok, true);
}

std::string utf8ToUpper(const std::string& text, bool* ok)
{
    return mapCase(text, ok, false);
}

bool toLowerCase(const std::string& text, std::string& result)
{
    bool ok = false;
    // The copy is complete before it is assigned, so text and result may be the same string. On
    // invalid input, result receives the text unchanged.
    result = utf8ToLower(text, &ok);
    return ok;
}

bool toUpperCase(const std::string& text, std::string& result)
{
    bool ok = false;
    result = utf8ToUpper(text, &ok);
    return ok;
}

bool isDigitChar(int c) { return isByte(c) && std::isdigit(c) != 0; }
bool isAlnumChar(int c) { return isByte(c) && std::isalnum(c) != 0; }
bool isSpaceChar(int c) { return isByte(c) && std::isspace(c) != 0; }
