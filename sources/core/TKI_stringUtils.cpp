/*
 * Splits, trims, compares, rewrites and formats byte strings, handing results back by value or
 * through an output argument. The case-blind tests compare pure ASCII texts in place and send
 * others through lower-case copies, whose byte lengths may differ from the originals. Removing a
 * suffix builds on the suffix test and then works out how many original bytes to keep. Formatting
 * runs twice through the platform layer, once to measure and once to write. The only data shared
 * between the functions are constant strings, so calls need no particular order.
 */
#include "core/TKI_stringUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <utility>

#include "core/TKI_pathText.h"
#include "core/TKI_utf8.h"
#include "platform/locale.h"

namespace {

// The same six characters as in isAsciiSpace; splitAtWhitespace has a shorter set of its own,
// without vertical tab and form feed.
const char* const kWhiteSpace = " \t\n\v\f\r";

// Ends with the opening double quote; printFormatError adds the format and the closing one.
const char* const kFormatErrorIntro =
    "*** ERROR in WRITE() or PRINT() function, this format is not correct: \n\"";

bool isAsciiSpace(char c)
{
    // Compared by value because isspace depends on the locale and must not be given a negative
    // char.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Takes the half-open range from first to last. A range of blanks still adds a token, an empty
// one.
void appendTrimmed(std::vector<std::string>& tokens, const std::string& text, std::size_t first,
                   std::size_t last)
{
    std::string token = text.substr(first, last - first);
    trimString(token);
    tokens.push_back(std::move(token));
}

// Pure ASCII texts lower-case letter by letter with unchanged lengths, so the case-blind tests
// can compare them in place instead of building lower-case copies through the case table.
bool isAscii(const std::string& text)
{
    const char* p = text.data();
    std::size_t n = text.size();
    std::uint64_t highBits = 0;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word = 0;
        // memcpy reads the eight bytes whatever the alignment of p.
        std::memcpy(&word, p, 8);
        highBits |= word;
    }
    for (; n > 0; ++p, --n) {
        highBits |= static_cast<unsigned char>(*p);
    }
    // A byte outside ASCII has its top bit set, and the OR keeps that bit. The mask is alike for
    // all eight bytes, so byte order does not matter; the tail bytes gather in the lowest one.
    return (highBits & 0x8080808080808080ULL) == 0;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerCopy(const std::string& text)
{
    std::string lower;
    if (isAscii(text)) {
        lower = text;
        for (char& c : lower) {
            c = asciiLower(c);
        }
    } else {
        toLowerCase(text, lower);
    }
    return lower;
}

// Both pointers must have n readable bytes; n = 0 gives true.
bool asciiEqualIgnoreCase(const char* a, const char* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

// start marks the first byte of the pending token and i the byte being looked at. The text between
// them becomes a token when a separator or the end of the text is reached.
std::vector<std::string> splitString(const std::string& text, char sep, bool atWhite,
                                     bool keepQuoted)
{
    std::vector<std::string> tokens;
    const std::size_t n = text.size();
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (keepQuoted && c == '"') {
            const std::size_t close = text.find('"', i + 1);
            if (close == std::string::npos) {
                tokens.push_back(text.substr(i) + '"');
                // Keeps the code after the loop from adding the same text again.
                start = n;
                break;
            }
            tokens.push_back(text.substr(i, close - i + 1));
            // The character behind the closing quote (normally the separator) is skipped.
            i = close + 2 < n ? close + 2 : n;
            // With "a,b",c the quote closes at 4, scanning resumes at 6, and the next token is c.
            start = i;
            continue;
        }
        if (c == sep || (atWhite && isAsciiSpace(c))) {
            // In a,,b the second comma finds i equal to start and adds nothing; in a, ,b the blank
            // between the commas makes an empty token.
            if (i > start) {
                appendTrimmed(tokens, text, start, i);
            }
            start = i + 1;
        }
        ++i;
    }
    // A separator at the very end leaves start equal to n, so no empty token follows it.
    if (start < n) {
        appendTrimmed(tokens, text, start, n);
    }
    return tokens;
}

std::vector<std::string> splitAtWhitespace(const std::string& text)
{
    std::vector<std::string> words;
    const char* const separators = " \n\r\t";
    std::size_t pos = text.find_first_not_of(separators);
    while (pos != std::string::npos) {
        // Each search starts where the last one stopped, so a run of separators gives no empty
        // word and a text of separators alone gives no words.
        const std::size_t end = text.find_first_of(separators, pos);
        words.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        pos = end == std::string::npos ? end : text.find_first_not_of(separators, end);
    }
    return words;
}

void trimString(std::string& text)
{
    const std::size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    const std::size_t last = text.find_last_not_of(kWhiteSpace);
    // The tail goes first: erasing the front would shift the text and make last point to the wrong
    // byte.
    text.erase(last + 1);
    text.erase(0, first);
}

std::string replaceChar(std::string text, char from, char to)
{
    for (char& c : text) {
        if (c == from) {
            c = to;
        }
    }
    return text;
}

std::string replaceAllSubstrings(std::string text, const std::string& from, const std::string& to,
                                 std::size_t start)
{
    // An empty pattern is found at every position, so the loop below would not end.
    if (from.empty()) {
        return text;
    }
    std::size_t pos = text.find(from, start);
    while (pos != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Searching on behind the inserted text lets "a" become "aa" without finding its own
        // result again.
        pos = text.find(from, pos + to.size());
    }
    return text;
}

void appendDoubleQuoted(std::string& out, const std::string& text)
{
    out += '"';
    const char* from = text.data();
    const char* const end = from + text.size();
    // Each pass copies up to and including the next quote and then adds a second one, so a"b comes
    // out as "a""b". The search goes by length, so zero bytes are copied like others.
    while (const void* quote = std::memchr(from, '"', static_cast<std::size_t>(end - from))) {
        const char* after = static_cast<const char*>(quote) + 1;
        out.append(from, static_cast<std::size_t>(after - from));
        out += '"';
        from = after;
    }
    out.append(from, static_cast<std::size_t>(end - from));
    out += '"';
}

bool repeatString(int count, std::string& out, const std::string& text)
{
    // out is emptied before text is read, so the two must be different strings.
    out.clear();
    if (count <= 0 || text.empty()) {
        return false;
    }
    out.reserve(static_cast<std::size_t>(count) * text.size());
    for (int i = 0; i < count; ++i) {
        out += text;
    }
    return true;
}

bool startsWithIgnoreCase(const std::string& text, const std::string& prefix, bool asPaths)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    // Paths take the longer way below even when ASCII, because their separators have to be
    // normalised first.
    if (!asPaths && isAscii(text) && isAscii(prefix)) {
        return asciiEqualIgnoreCase(text.data(), prefix.data(), prefix.size());
    }
    std::string preparedText = lowerCopy(text);
    std::string preparedPrefix = lowerCopy(prefix);
    if (asPaths) {
        normalizePathSeparators(preparedText, true);
        normalizePathSeparators(preparedPrefix, true);
    }
    // compare also weighs the lengths: the whole prepared prefix must equal the first
    // prefix.size() bytes of the prepared text.
    return preparedText.compare(0, prefix.size(), preparedPrefix) == 0;
}

bool endsWithIgnoreCase(const std::string& text, const std::string& suffix)
{
    if (text.size() < suffix.size()) {
        return false;
    }
    if (isAscii(text) && isAscii(suffix)) {
        return asciiEqualIgnoreCase(text.data() + text.size() - suffix.size(), suffix.data(),
                                    suffix.size());
    }
    const std::string lowerText = lowerCopy(text);
    const std::string lowerSuffix = lowerCopy(suffix);
    // Lower-casing can change byte lengths, so the sizes are checked again; without that the
    // subtraction could wrap around.
    return lowerText.size() >= lowerSuffix.size() &&
           lowerText.compare(lowerText.size() - lowerSuffix.size(), lowerSuffix.size(),
                             lowerSuffix) == 0;
}

bool stripSuffixIgnoreCase(const std::string& text, const std::string& suffix, std::string& out)
{
    if (!endsWithIgnoreCase(text, suffix)) {
        out = text;
        return false;
    }
    // Tested after the match, so that an empty suffix leaves out as it was.
    if (text.empty() || suffix.empty()) {
        return false;
    }
    if (isAscii(text) && isAscii(suffix)) {
        // DATA.TXT without .txt keeps 8 - 4 = 4 bytes, DATA.
        out = text.substr(0, text.size() - suffix.size());
        return true;
    }
    // Case mapping replaces one code point by one, so the lower-case suffix covers as many code
    // points at the end of the text as the suffix has. Counting bytes of the lower-case copies
    // instead would cut the wrong place where a mapping changes the byte length (U+0130 'I' with
    // dot lower-cases to the one-byte 'i'). Texts that are not valid UTF-8 are compared as they
    // stand, so there the byte lengths are the right measure.
    const std::size_t textPoints = utf8Length(text);
    const std::size_t suffixPoints = utf8Length(suffix);
    std::size_t kept = 0;
    if (textPoints > 0 && suffixPoints > 0 && textPoints >= suffixPoints) {
        // For x followed by U+0130 and the suffix i, 2 - 1 = 1 code point stays, so both bytes of
        // U+0130 go and x is left.
        kept = static_cast<std::size_t>(utf8CharPointer(text, textPoints - suffixPoints));
    } else {
        // Cannot wrap: the suffix test has already found the lower-case text at least as long as
        // the lower-case suffix.
        kept = lowerCopy(text).size() - lowerCopy(suffix).size();
    }
    out = text.substr(0, kept);
    return true;
}

bool isLetterChar(unsigned int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isPunctuationChar(unsigned int c)
{
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
           (c >= 123 && c <= 126);
}

bool joinFixedChunks(unsigned int n, unsigned int blockLength, const char* const* blocks,
                     std::string* out)
{
    if (out == nullptr || n == 0 || blockLength == 0 || blocks == nullptr) {
        return false;
    }
    std::string joined;
    joined.reserve(n);
    // n = 10 with blockLength = 4 takes 4, 4 and 2 bytes, so blocks must hold three pointers. The
    // bytes are copied by count, without looking for a terminator.
    for (unsigned int block = 0; joined.size() < n; ++block) {
        if (blocks[block] == nullptr) {
            // out has not been touched yet and keeps its old text.
            return false;
        }
        const std::size_t take = std::min<std::size_t>(blockLength, n - joined.size());
        joined.append(blocks[block], take);
    }
    *out = std::move(joined);
    return true;
}

void overwriteText(std::string& text, char fill)
{
    // Volatile writes count as observable behaviour, so they are kept though nothing reads the
    // text afterwards. The null pointer of an empty text is never used, as the loop does not run.
    volatile char* bytes = text.empty() ? nullptr : &text[0];
    for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = fill;
}

std::string formatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = formatStringV(format, args);
    va_end(args);
    return result;
}

std::string formatStringV(const char* format, va_list args, bool reportFormatError)
{
    std::string result;
    if (format == nullptr) {
        return result;
    }
    va_list counting;
    // Formatting uses up a va_list, so each of the two passes works on its own copy of args.
    va_copy(counting, args);
    const int length = platform::vsnprintfInCLocale(nullptr, 0, format, counting);
    va_end(counting);
    if (length > 0) {
        // One more byte for the terminator that vsnprintf writes.
        std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
        va_list applying;
        va_copy(applying, args);
        const int written =
            platform::vsnprintfInCLocale(&buffer[0], buffer.size(), format, applying);
        va_end(applying);
        if (written == length) {
            // Drops the terminator again: "%d" with 42 measures 2, gets a buffer of 3 and returns
            // 2 characters.
            buffer.resize(static_cast<std::size_t>(length));
            return buffer;
        }
    } else if (length == 0) {
        // An empty result is valid and must not reach the error report below.
        return result;
    }
    // Reached when measuring gave a negative length or the second pass wrote a different length
    // than measured.
    if (reportFormatError)
        printFormatError(format);
    return result;
}

void printFormatError(const char* format)
{
    // A null format is shown as an empty text, since a null char pointer may not be streamed.
    std::cout << kFormatErrorIntro << (format != nullptr ? format : "") << '"' << std::endl;
}
