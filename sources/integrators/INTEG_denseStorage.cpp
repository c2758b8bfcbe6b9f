// The dense iteration matrices of the integration methods.
#include "integrators/INTEG_denseStorage.h"

#include <limits>

#include "platform/system.h"

namespace densestorage {

namespace {

// Zero can mark an impossible size because a real matrix takes at least 8 bytes.
const std::uint64_t kNoSize = 0;

// n x n entries; false when they do not fit 64 bits.
bool entries(std::int64_t n, std::uint64_t& count)
{
    if (n < 1) return false;
    const std::uint64_t side = static_cast<std::uint64_t>(n);
    // Dividing avoids the product that could wrap: a side of 2^32 exceeds the quotient 2^32 - 1
    // and is refused.
    if (side > std::numeric_limits<std::uint64_t>::max() / side) return false;
    count = side * side;
    return true;
}

}  // namespace

std::uint64_t matrixBytes(std::int64_t n)
{
    std::uint64_t count = 0;
    // The entries can fit while their bytes do not: n = 2^31 gives 2^62 entries, above the limit
    // of 2^61 - 1 doubles.
    if (!entries(n, count) || count > std::numeric_limits<std::uint64_t>::max() / sizeof(double)) return kNoSize;
    return count * sizeof(double);
}

bool fits(std::int64_t n)
{
    // This must come before matrixBytes, whose 0 for n < 1 would read as a matrix that is too
    // large.
    if (n < 1) return true;
    const std::uint64_t bytes = matrixBytes(n);
    if (bytes == kNoSize) return false;
    const std::uint64_t memory = platform::physicalMemoryBytes();
    return memory == 0 || bytes <= memory;
}

std::string refusal(std::int64_t n)
{
    std::uint64_t count = 0;
    const std::string side = std::to_string(n);
    std::string text = "The dense iteration matrix of " + side + " x " + side + " = ";
    // Entries and bytes are tested apart, so a side of 2^31 still prints its exact entry count
    // beside "more than" for the bytes.
    text += entries(n, count) ? std::to_string(count) : "more than " + std::to_string(std::numeric_limits<std::uint64_t>::max());
    const std::uint64_t bytes = matrixBytes(n);
    text += " entries (";
    text += bytes != kNoSize ? std::to_string(bytes) : "more than " + std::to_string(std::numeric_limits<std::uint64_t>::max());
    text += " bytes) cannot be allocated";
    const std::uint64_t memory = platform::physicalMemoryBytes();
    if (memory != 0 && (bytes == kNoSize || bytes > memory))
        text += ": the machine has " + std::to_string(memory) + " bytes of memory";
    return text + ".";
}

std::string refusalIfTooLarge(std::int64_t n)
{
    return fits(n) ? std::string() : refusal(n);
}

}  // namespace densestorage
