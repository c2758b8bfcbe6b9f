#include "MVC/MVC_binaryState.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "MVC/MVC_stateFiles.h"

namespace {

// The bytes a line past the fixed part needs before it is read: more than this many must be left.
const std::uint64_t kLineThreshold = 10;
const std::uint64_t kLengthBytes = 8;

std::uint64_t countOf(std::int32_t count)
{
    return count > 0 ? static_cast<std::uint64_t>(count) : 0;
}

template <typename T>
void copyFrom(std::vector<T>& to, const T* from, std::int32_t count)
{
    to.assign(countOf(count), T());
    if (from != nullptr && !to.empty()) std::copy(from, from + to.size(), to.begin());
}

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

template <typename T>
void readValues(const unsigned char*& cursor, std::vector<T>& values, std::int32_t count)
{
    values.resize(countOf(count));
    if (!values.empty()) std::memcpy(values.data(), cursor, values.size() * sizeof(T));
    cursor += values.size() * sizeof(T);
}

}  // namespace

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
    if (count < fixed || bytes == nullptr) {
        reason = "the byte count " + std::to_string(count) + " is below the fixed part of " +
                 std::to_string(fixed) + " bytes";
        return false;
    }
    const auto* start = static_cast<const unsigned char*>(bytes);
    std::vector<std::string> read;
    std::uint64_t at = fixed;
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
    std::memcpy(&state.version, cursor, sizeof state.version);
    cursor += sizeof state.version;
    readValues(cursor, state.dyn, model.ndyn);
    readValues(cursor, state.der, model.nder);
    readValues(cursor, state.derSaved, model.nder);
    readValues(cursor, state.unkR, model.nunkR);
    readValues(cursor, state.unkI, model.nunkI);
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

bool MVC_binaryState::hasLines() const
{
    return !lines.empty() && lines.front() != stateNoLines;
}

std::uint64_t MVC_binaryState::serializedSize(const t_binaryStateModel& model) const
{
    std::uint64_t size = model.fixedSize();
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
    if (!hasLines()) return 0;
    for (const std::string& line : lines) {
        const std::uint64_t length = line.size() + 1;
        std::memcpy(cursor, &length, kLengthBytes);
        cursor += kLengthBytes;
        std::memcpy(cursor, line.data(), line.size());
        cursor[line.size()] = '\0';
        cursor += length;
    }
    return static_cast<int>(lines.size());
}

void MVC_binaryState::copyInto(const t_binaryStateModel& model) const
{
    copyOut(dyn, model.dyn, model.ndyn);
    copyOut(der, model.der, model.nder);
    copyOut(derSaved, model.derSaved, model.nder);
    copyOut(unkR, model.unkR, model.nunkR);
    copyOut(unkI, model.unkI, model.nunkI);
}
