/*
 * Converts a model state between the model's vectors, a record and one flat block of bytes. A
 * record is filled from the model or from bytes, and leaves through copyInto or serialize; in
 * both, the model passed in sets how many numbers are moved, not the record. serialize takes no
 * buffer length, so it needs a buffer sized by serializedSize with the same model counts and an
 * unchanged record. Reading parses all texts and lines into locals and changes the record after
 * the last check.
 */
#include "MVC/MVC_binaryState.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "MVC/MVC_stateFiles.h"

namespace {

// The bytes a line past the fixed part needs before it is read: more than this many must be left.
const std::uint64_t kLineThreshold = 10;
const std::uint64_t kLengthBytes = 8;

// Sizing and writing both build the item here, so their lengths agree. Three texts give
// "@STRING_VALUES 3", 16 characters, which take 8 + 17 = 25 bytes as an item.
std::string textsItem(std::size_t count)
{
    return std::string(MVC_binaryState::textsKeyword) + " " + std::to_string(count);
}

// An item at `at` (advanced past it) when its length fits the bytes left; false otherwise.
bool readItem(const unsigned char* start, std::uint64_t count, std::uint64_t& at, std::string& text)
{
    // Needs `at` not above `count`, or the unsigned subtraction would wrap.
    if (count - at < kLengthBytes) return false;
    std::uint64_t length = 0;
    std::memcpy(&length, start + at, kLengthBytes);
    // The stored length includes the NUL, so an empty text has length 1 and 0 is refused. The
    // length is compared with the bytes left rather than added to `at`, since a huge value could
    // overflow the sum. With 20 bytes left, 12 is the largest length accepted.
    if (length == 0 || length > count - at - kLengthBytes) return false;
    text.assign(reinterpret_cast<const char*>(start + at + kLengthBytes), static_cast<std::size_t>(length - 1));
    at += kLengthBytes + length;
    return true;
}

// The caller provides the room, text.size() + 9 bytes. "AB" writes the length 3, the two letters
// and the NUL, and moves the cursor by 11.
void writeItem(unsigned char*& cursor, const std::string& text)
{
    const std::uint64_t length = text.size() + 1;
    std::memcpy(cursor, &length, kLengthBytes);
    cursor += kLengthBytes;
    if (!text.empty()) std::memcpy(cursor, text.data(), text.size());
    cursor[text.size()] = '\0';
    cursor += length;
}

// The texts' item at `at`: true with their number, `at` past it.
bool readTextsItem(const unsigned char* start, std::uint64_t count, std::uint64_t& at, std::uint64_t& texts)
{
    const std::string prefix = std::string(MVC_binaryState::textsKeyword) + " ";
    // Works on a copy of the position: when the first item is an ordinary state line, `at` still
    // points to it and the line loop in fromBytes reads it again.
    std::uint64_t next = at;
    std::string item;
    if (count - at <= kLineThreshold || !readItem(start, count, next, item) || item.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string digits = item.substr(prefix.size());
    // At most nine digits keep std::stoull from throwing on overflow, and the digits-only test
    // excludes the signs and leading blanks it would accept.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    texts = std::stoull(digits);
    at = next;
    return true;
}

// Brings a negative count to 0 before the change to unsigned, where -1 would become a huge element
// count.
std::uint64_t countOf(std::int32_t count)
{
    return count > 0 ? static_cast<std::uint64_t>(count) : 0;
}

// The zero fill comes first, so a null source leaves `count` zeros. A source that is not null must
// hold at least `count` values.
template <typename T>
void copyFrom(std::vector<T>& to, const T* from, std::int32_t count)
{
    to.assign(countOf(count), T());
    if (from != nullptr && !to.empty()) std::copy(from, from + to.size(), to.begin());
}

// With 3 values held, a count of 5 writes the 3 and two zeros; a count of 2 writes the first two.
template <typename T>
void copyOut(const std::vector<T>& from, T* to, std::int32_t count)
{
    if (to == nullptr) return;
    const std::size_t n = countOf(count);
    const std::size_t held = std::min(n, from.size());
    std::copy(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(held), to);
    std::fill(to + held, to + n, T());
}

// Writes n values (zeros past what the vector holds) and advances the cursor.
template <typename T>
void writeValues(unsigned char*& cursor, const std::vector<T>& values, std::int32_t count)
{
    const std::size_t n = countOf(count);
    const std::size_t held = std::min(n, values.size());
    if (held > 0) std::memcpy(cursor, values.data(), held * sizeof(T));
    if (n > held) std::memset(cursor + held * sizeof(T), 0, (n - held) * sizeof(T));
    cursor += n * sizeof(T);
}

// Has no bound of its own: fromBytes has compared the byte count with fixedSize, which covers all
// five vectors. memcpy is needed because the doubles begin at byte 4 and may be unaligned.
template <typename T>
void readValues(const unsigned char*& cursor, std::vector<T>& values, std::int32_t count)
{
    values.resize(countOf(count));
    if (!values.empty()) std::memcpy(values.data(), cursor, values.size() * sizeof(T));
    cursor += values.size() * sizeof(T);
}

}  // namespace

// Two states, two derivatives, one real and three integer unknowns give 4 + 8 * (2 + 4 + 1) + 4 *
// 3 = 72.
std::uint64_t t_binaryStateModel::fixedSize() const
{
    return 4 + 8 * (countOf(ndyn) + 2 * countOf(nder) + countOf(nunkR)) + 4 * countOf(nunkI);
}

MVC_binaryState::MVC_binaryState(const t_binaryStateModel& model, std::vector<std::string> lines,
                                 std::uint64_t byteSize)
    : byteSize(byteSize)
{
    assignFromModel(model, std::move(lines));
}

void MVC_binaryState::assignFromModel(const t_binaryStateModel& model, std::vector<std::string> lines)
{
    version = 1;
    copyFrom(dyn, model.dyn, model.ndyn);
    copyFrom(der, model.der, model.nder);
    copyFrom(derSaved, model.derSaved, model.nder);
    copyFrom(unkR, model.unkR, model.nunkR);
    copyFrom(unkI, model.unkI, model.nunkI);
    copyFrom(unkS, model.unkS, model.nunkS);
    // A model without texts therefore writes no texts' item at all, rather than one with the
    // number 0.
    hasTexts = !unkS.empty();
    ndyn = model.ndyn;
    nder = model.nder;
    nunkR = model.nunkR;
    nunkI = model.nunkI;
    this->lines = std::move(lines);
}

bool MVC_binaryState::fromBytes(const void* bytes, std::uint64_t count,
                                const t_binaryStateModel& model, MVC_binaryState& state,
                                std::string& reason)
{
    const std::uint64_t fixed = model.fixedSize();
    if (count > maxBytes) {
        reason = "the byte count " + std::to_string(count) + " is above the largest state size " +
                 std::to_string(maxBytes);
        return false;
    }
    // The fixed part is at least the 4 bytes of the version, so empty input stops here. Past this
    // test `count - at` cannot wrap.
    if (count < fixed || bytes == nullptr) {
        reason = "the byte count " + std::to_string(count) + " is below the fixed part of " +
                 std::to_string(fixed) + " bytes";
        return false;
    }
    const auto* start = static_cast<const unsigned char*>(bytes);
    std::uint64_t at = fixed;
    std::vector<std::string> texts;
    std::uint64_t textCount = 0;
    const bool hasTexts = readTextsItem(start, count, at, textCount);
    if (hasTexts && textCount != countOf(model.nunkS)) {
        reason = "the state holds " + std::to_string(textCount) + " texts, the model " +
                 std::to_string(countOf(model.nunkS));
        return false;
    }
    for (std::uint64_t i = 0; hasTexts && i < textCount; ++i) {
        texts.emplace_back();
        // On failure readItem leaves `at` alone, so the reason names the byte where the item
        // starts.
        if (!readItem(start, count, at, texts.back())) {
            reason = "the text " + std::to_string(i + 1) + " at byte " + std::to_string(at) +
                     " does not fit the " + std::to_string(count) + " bytes";
            return false;
        }
    }
    std::vector<std::string> read;
    // With more than ten bytes left, the 8-byte length can be read without another test. Each pass
    // moves `at` by at least 9, so the loop ends.
    while (count - at > kLineThreshold) {
        std::uint64_t length = 0;
        std::memcpy(&length, start + at, kLengthBytes);
        at += kLengthBytes;
        const std::uint64_t left = count - at;
        if (length == 0 || length > left) {
            reason = "the state line at byte " + std::to_string(at - kLengthBytes) + " has the length " +
                     std::to_string(length) + ", " + std::to_string(left) + " bytes are left";
            return false;
        }
        read.emplace_back(reinterpret_cast<const char*>(start + at), static_cast<std::size_t>(length - 1));
        at += length;
    }
    // The bytes are accepted: only now does the record change.
    const unsigned char* cursor = start;
    // These reads must keep the order of the writes in serialize, as no value carries a tag.
    std::memcpy(&state.version, cursor, sizeof state.version);
    cursor += sizeof state.version;
    readValues(cursor, state.dyn, model.ndyn);
    readValues(cursor, state.der, model.nder);
    readValues(cursor, state.derSaved, model.nder);
    readValues(cursor, state.unkR, model.nunkR);
    readValues(cursor, state.unkI, model.nunkI);
    state.unkS = std::move(texts);
    state.hasTexts = hasTexts;
    state.ndyn = model.ndyn;
    state.nder = model.nder;
    state.nunkR = model.nunkR;
    state.nunkI = model.nunkI;
    state.byteSize = count;
    state.lines = std::move(read);
    return true;
}

bool MVC_binaryState::assignFromBytes(const void* bytes, std::uint64_t count,
                                      const t_binaryStateModel& model, std::string& reason)
{
    // readValues resizes the arrays this record has, so their storage is kept when it fits.
    return fromBytes(bytes, count, model, *this, reason);
}

// A marker in first place hides the lines after it too, for sizing and for writing.
bool MVC_binaryState::hasLines() const
{
    return !lines.empty() && lines.front() != stateNoLines;
}

// Must add up exactly what serialize writes, item by item: a line of 2 characters adds 2 + 1 + 8 =
// 11.
std::uint64_t MVC_binaryState::serializedSize(const t_binaryStateModel& model) const
{
    std::uint64_t size = model.fixedSize();
    if (hasTexts) {
        size += textsItem(unkS.size()).size() + 1 + kLengthBytes;
        for (const std::string& text : unkS) size += text.size() + 1 + kLengthBytes;
    }
    if (!hasLines()) return size;
    for (const std::string& line : lines) size += line.size() + 1 + kLengthBytes;
    return size;
}

int MVC_binaryState::serialize(void* out, const t_binaryStateModel& model) const
{
    auto* cursor = static_cast<unsigned char*>(out);
    std::memcpy(cursor, &version, sizeof version);
    cursor += sizeof version;
    writeValues(cursor, dyn, model.ndyn);
    writeValues(cursor, der, model.nder);
    writeValues(cursor, derSaved, model.nder);
    writeValues(cursor, unkR, model.nunkR);
    writeValues(cursor, unkI, model.nunkI);
    if (hasTexts) {
        writeItem(cursor, textsItem(unkS.size()));
        for (const std::string& text : unkS) writeItem(cursor, text);
    }
    // The result counts lines only, so it is 0 here even when texts were written.
    if (!hasLines()) return 0;
    for (const std::string& line : lines) writeItem(cursor, line);
    return static_cast<int>(lines.size());
}

int MVC_binaryState::copyInto(const t_binaryStateModel& model) const
{
    copyOut(dyn, model.dyn, model.ndyn);
    copyOut(der, model.der, model.nder);
    copyOut(derSaved, model.derSaved, model.nder);
    copyOut(unkR, model.unkR, model.nunkR);
    copyOut(unkI, model.unkI, model.nunkI);
    // Counts what the model asks for, including zeros filled in and vectors with a null target:
    // ndyn 2, nder 2, nunkR 1 and nunkI 3 give 2 + 4 + 1 + 3 = 10.
    std::uint64_t copied = countOf(model.ndyn) + 2 * countOf(model.nder) + countOf(model.nunkR) + countOf(model.nunkI);
    if (hasTexts && model.unkS != nullptr) {
        // Model texts beyond those held keep their content, unlike the numbers, which become 0.
        const std::size_t n = std::min<std::size_t>(countOf(model.nunkS), unkS.size());
        std::copy(unkS.begin(), unkS.begin() + static_cast<std::ptrdiff_t>(n), model.unkS);
        copied += n;
    }
    return static_cast<int>(std::min<std::uint64_t>(copied, 2147483647u));
}
