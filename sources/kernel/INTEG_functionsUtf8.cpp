// The UTF-8 text members of the function library: code-point positions turned into byte offsets,
// the standard string's byte operation, and a found offset turned back into a position.
#include <climits>
#include <cstddef>
#include <string>

#include "core/TKI_utf8.h"
#include "kernel/INTEG_functions.h"

namespace {

// "RUV:7:797:01:98 STRING/FILEPATH warning, %s\n"
const int kPositionWarning = 797;
// reportPosition() completes these texts with the upper limit and a closing bracket. Searches
// accept -1 as a default start; the range members do not.
const char* const kSearchRange = "Valid values are either -1 or inside range [1,";
const char* const kEditRange = "Valid range is [1,";

long long lengthOf(const std::string& text)
{
    return static_cast<long long>(utf8Length(text));
}

// Silent without a main model; the caller's failure result is then the only sign.
void reportPosition(INTEG_functions& library, const char* member, int pos, const char* validText,
                    long long upper)
{
    if (library.mainModelPtr() == nullptr) return;
    library.eRunErrReport(kPositionWarning, std::string(member) +
                                                "() method uses out-of-range argument (pos=" +
                                                std::to_string(pos) + "). " + validText +
                                                std::to_string(upper) + "]");
}

// The bytes of the next n code points from the offset; to the end for a negative n, an n beyond
// the end or invalid UTF-8 on the way.
std::size_t spanOf(const std::string& text, std::size_t offset, int n)
{
    // The offset must not exceed the size, or this unsigned subtraction would wrap around.
    const std::size_t rest = text.size() - offset;
    if (n < 0) return rest;
    const char* start = text.data() + offset;
    const char* end = text.data() + text.size();
    const char* p = start;
    for (int i = 0; i < n && p != end; ++i) {
        // The call moves p past one code point. In a text of a one-byte, a two-byte and a one-byte
        // character, offset 1 and n = 1 give a span of 2.
        if (nextCodePoint(p, end) < 0) return rest;
    }
    return static_cast<std::size_t>(p - start);
}

// These wrappers give the overloaded searches of std::string one plain signature, so that
// utf8Search() can take them as a function pointer.
std::size_t findBytes(const std::string& s, const std::string& t, std::size_t at) { return s.find(t, at); }
std::size_t rfindBytes(const std::string& s, const std::string& t, std::size_t at) { return s.rfind(t, at); }
std::size_t firstOf(const std::string& s, const std::string& t, std::size_t at) { return s.find_first_of(t, at); }
std::size_t lastOf(const std::string& s, const std::string& t, std::size_t at) { return s.find_last_of(t, at); }
std::size_t firstNotOf(const std::string& s, const std::string& t, std::size_t at)
{
    return s.find_first_not_of(t, at);
}
std::size_t lastNotOf(const std::string& s, const std::string& t, std::size_t at)
{
    return s.find_last_not_of(t, at);
}

}  // namespace

// Shared by the six searches: turns pos into a byte offset, runs the byte search from there and
// turns the found byte into a 1-based position. 0 stands both for not found and for a bad
// position. With pos = -1 a forward search starts at the first character, a backward one at the
// end.
int INTEG_functions::utf8Search(const char* member, bool forward, const std::string& str,
                                const std::string& text, int pos,
                                std::size_t (*byteSearch)(const std::string&, const std::string&,
                                                          std::size_t))
{
    if (pos == -1 && forward) pos = 1;
    // Position 1 is in range whatever the length: the text need not be counted for it.
    if (pos != 1) {
        // One past the last character is allowed: a text of 4 characters takes positions 1 to 5.
        const long long upper = lengthOf(str) + 1;
        // Clamped because pos is an int, while the length may be larger.
        if (pos == -1) pos = static_cast<int>(upper > INT_MAX ? INT_MAX : upper);
        if (pos < 1 || pos > upper) {
            reportPosition(*this, member, pos, kSearchRange, upper);
            return 0;
        }
    }
    // pos is at least 1 here, so pos - 1 cannot turn into a huge unsigned number.
    const std::ptrdiff_t offset = utf8CharPointer(str, static_cast<std::size_t>(pos - 1));
    if (offset < 0) return 0;
    const std::size_t found = byteSearch(str, text, static_cast<std::size_t>(offset));
    if (found == std::string::npos) return 0;
    // The position of the character that holds the found byte: a byte search may stop inside a
    // character (the last byte not of an ASCII set may be a continuation byte).
    const auto* bytes = reinterpret_cast<const unsigned char*>(str.c_str());
    std::size_t position = 0;
    // Counts the bytes that start a character, up to and including the found one. If a one-byte
    // character is followed by a two-byte one and the search stops at index 2, bytes 0 and 1 count
    // and byte 2 does not, giving 2. An empty search text may be found at size(); the terminating
    // zero of c_str() then counts as a start, giving length + 1.
    for (std::size_t i = 0; i <= found; ++i) position += (bytes[i] & 0xC0u) != 0x80u;
    // A position that does not fit an int is given as not found.
    return position > static_cast<std::size_t>(INT_MAX) ? 0 : static_cast<int>(position);
}

// Common first step of the editing and extracting members. On true, offset and length describe the
// bytes to work on; on false they must not be used. The caller's upper decides whether the place
// after the last character is valid.
bool INTEG_functions::utf8Range(const char* member, const std::string& str, int pos,
                                long long upper, int n, std::size_t& offset, std::size_t& length)
{
    if (pos < 1 || pos > upper) {
        reportPosition(*this, member, pos, kEditRange, upper);
        return false;
    }
    const std::ptrdiff_t at = utf8CharPointer(str, static_cast<std::size_t>(pos - 1));
    if (at < 0) return false;
    offset = static_cast<std::size_t>(at);
    length = spanOf(str, offset, n);
    return true;
}

int INTEG_functions::string_utf8_find(const std::string& str, const std::string& text, int pos)
{
    return utf8Search("find", true, str, text, pos, &findBytes);
}

int INTEG_functions::string_utf8_rfind(const std::string& str, const std::string& text, int pos)
{
    // Backward search: a match may start at pos or before it.
    return utf8Search("rfind", false, str, text, pos, &rfindBytes);
}

int INTEG_functions::string_utf8_find_first_of(const std::string& str, const std::string& text,
                                               int pos)
{
    return utf8Search("find_first_of", true, str, text, pos, &firstOf);
}

int INTEG_functions::string_utf8_find_last_of(const std::string& str, const std::string& text,
                                              int pos)
{
    return utf8Search("find_last_of", false, str, text, pos, &lastOf);
}

int INTEG_functions::string_utf8_find_first_not_of(const std::string& str,
                                                   const std::string& text, int pos)
{
    return utf8Search("find_first_not_of", true, str, text, pos, &firstNotOf);
}

int INTEG_functions::string_utf8_find_last_not_of(const std::string& str,
                                                  const std::string& text, int pos)
{
    return utf8Search("find_last_not_of", false, str, text, pos, &lastNotOf);
}

bool INTEG_functions::string_utf8_insert(std::string& str, int pos, const std::string& text)
{
    std::size_t offset = 0, length = 0;
    // The limit of length + 1 allows appending: in a string of 3 characters, pos 4 inserts at the
    // end. With n = 0 the span is empty, and only the offset is used.
    if (!utf8Range("insert", str, pos, lengthOf(str) + 1, 0, offset, length)) return false;
    str.insert(offset, text);
    return true;
}

bool INTEG_functions::string_utf8_erase(std::string& str, int pos, int n)
{
    std::size_t offset = 0, length = 0;
    // The limit is the length itself, so an empty string has no valid position. A negative n
    // erases to the end.
    if (!utf8Range("erase", str, pos, lengthOf(str), n, offset, length)) return false;
    str.erase(offset, length);
    return true;
}

bool INTEG_functions::string_utf8_replace(std::string& str, int pos, int n,
                                          const std::string& text)
{
    std::size_t offset = 0, length = 0;
    if (!utf8Range("replace", str, pos, lengthOf(str), n, offset, length)) return false;
    // The removed characters and the new text may differ in byte size. With n = 0 nothing is
    // removed and the text is inserted before pos.
    str.replace(offset, length, text);
    return true;
}

bool INTEG_functions::string_utf8_compare(const std::string& str, int pos, int n,
                                          const std::string& text)
{
    std::size_t offset = 0, length = 0;
    if (!utf8Range("compare", str, pos, lengthOf(str), n, offset, length)) return false;
    // A false result can mean a difference or a position out of range, so it does not prove that
    // the texts differ.
    return str.compare(offset, length, text) == 0;
}

std::string INTEG_functions::string_utf8_substr(const std::string& str, int pos, int n)
{
    std::size_t offset = 0, length = 0;
    // An empty result may come from a bad position as well as from n = 0.
    if (!utf8Range("substr", str, pos, lengthOf(str), n, offset, length)) return std::string();
    return str.substr(offset, length);
}

std::string INTEG_functions::string_utf8_at(const std::string& str, int pos)
{
    std::size_t offset = 0, length = 0;
    // Asks for one code point, whose bytes are returned together. Invalid UTF-8 at that place
    // gives everything from there to the end.
    if (!utf8Range("at", str, pos, lengthOf(str), 1, offset, length)) return std::string();
    return str.substr(offset, length);
}

int INTEG_functions::string_utf8_length(const std::string& str)
{
    const long long n = lengthOf(str);
    // Stops at INT_MAX instead of turning negative; the two byte counts below do the same.
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

int INTEG_functions::string_utf8_length_bytes(const std::string& str)
{
    return str.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(str.size());
}

int INTEG_functions::string_utf8_capacity_bytes(const std::string& str)
{
    return str.capacity() > static_cast<std::size_t>(INT_MAX) ? INT_MAX
                                                               : static_cast<int>(str.capacity());
}

void INTEG_functions::string_utf8_reserve_bytes(std::string& str, int n)
{
    // Zero and negative values are ignored; a negative n cast to size_t would ask for an enormous
    // buffer.
    if (n > 0) str.reserve(static_cast<std::size_t>(n));
}

void INTEG_functions::string_utf8_swap(std::string& str, std::string* other)
{
    // A null other, or str itself, leaves the string as it is.
    if (other != nullptr && other != &str) str.swap(*other);
}

std::string INTEG_functions::string_utf8_to_upper(const std::string& str)
{
    return utf8ToUpper(str);
}

std::string INTEG_functions::string_utf8_to_lower(const std::string& str)
{
    return utf8ToLower(str);
}
