// The envelope of a serialised FMU state (see INTEG_fmuStateBytes.h).
#include "deck/INTEG_fmuStateBytes.h"

#include <cstring>

#include "core/TKI_base64.h"
#include "core/TKI_sha2.h"

namespace fmustate {

namespace {

// The closing zero is the eighth byte of the mark. It is written and compared by sizeof, not as a
// C string, so the mark's length also fixes where the version field starts.
const char kMagic[8] = {'Z', 'L', 'F', 'M', 'U', 'S', 'T', '\0'};
// fromBytes refuses a state with a different number, so a change to the order or width of the
// fields needs a new one.
const std::uint32_t kVersion = 1;
const std::size_t kDigestSize = 32;

// Shifting, instead of copying memory, puts the lowest byte first whatever the byte order of the
// host: the 32-bit value 0x01020304 is appended as 04 03 02 01. Number has to be unsigned for the
// shifts here and in readNumber to hold for all bit patterns.
template <typename Number>
void appendNumber(std::string& bytes, Number value)
{
    unsigned char word[sizeof value];
    for (std::size_t k = 0; k < sizeof value; ++k) word[k] = static_cast<unsigned char>(value >> (8 * k));
    bytes.append(reinterpret_cast<const char*>(word), sizeof value);
}

template <typename Number>
bool readNumber(const std::string& bytes, std::size_t& at, Number& value)
{
    // The first test guards the second: with `at` past the end the unsigned subtraction would wrap
    // to a huge remainder. `value` and `at` change only after the whole number has been read.
    if (bytes.size() < at || bytes.size() - at < sizeof value) return false;
    Number read = 0;
    for (std::size_t k = 0; k < sizeof value; ++k)
        read |= static_cast<Number>(static_cast<unsigned char>(bytes[at + k])) << (8 * k);
    value = read;
    at += sizeof value;
    return true;
}

// A length-prefixed block of the bytes; false when the bytes end first.
bool readBlock(const std::string& bytes, std::size_t& at, std::uint64_t length, std::string& block)
{
    // The length comes from the bytes themselves and may be any 64-bit value, so it is compared
    // with what remains; a sum `at + length` could wrap round and pass.
    if (bytes.size() < at || bytes.size() - at < length) return false;
    block.assign(bytes, at, static_cast<std::size_t>(length));
    at += static_cast<std::size_t>(length);
    return true;
}

std::string digestOf(const std::string& bytes)
{
    unsigned char digest[kDigestSize] = {};
    sha256Digest(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return std::string(reinterpret_cast<const char*>(digest), kDigestSize);
}

// The byte count the lengths read from a complete header ask for; false when the header itself
// does not fit into the bytes (the count is then unknown).
bool expectedSize(const std::string& bytes, std::uint64_t& expected)
{
    // The lengths start after the magic, the version and the form, at offset 16. For an envelope
    // with an empty GUID, no layout words and two empty parts the walk goes 16, 20, 24, 32, 40,
    // and the digest makes the count 72.
    std::size_t at = sizeof kMagic + 8;
    std::uint32_t guidLength = 0, words = 0;
    std::uint64_t instanceLength = 0, modelLength = 0;
    if (!readNumber(bytes, at, guidLength) || bytes.size() - at < guidLength) return false;
    at += guidLength;
    // The remainder is divided instead of the word count multiplied, so a large count cannot
    // overflow: 20 bytes left hold 2 words, and a count of 3 is refused.
    if (!readNumber(bytes, at, words) || (bytes.size() - at) / 8 < words) return false;
    at += 8 * static_cast<std::size_t>(words);
    if (!readNumber(bytes, at, instanceLength) || bytes.size() - at < instanceLength) return false;
    at += static_cast<std::size_t>(instanceLength);
    // Unlike the lengths before it, this one is not held against the remaining bytes. A state cut
    // off inside the model's part therefore still yields a count, which fromBytes reports as
    // notWhole; one cut earlier is notAState.
    if (!readNumber(bytes, at, modelLength)) return false;
    // An overflowing sum is no count any bytes could have.
    const std::uint64_t rest = modelLength + kDigestSize;
    if (rest < modelLength || at + rest < rest) return false;
    expected = at + rest;
    return true;
}

// Accepts whole groups of four characters with at most two '=' at the end. The length test comes
// first, so the look back for padding stays inside the text.
bool isBase64Text(const char* text, std::size_t length)
{
    if (length == 0 || length % 4 != 0) return false;
    std::size_t padding = 0;
    while (padding < 2 && text[length - 1 - padding] == '=') ++padding;
    for (std::size_t k = 0; k < length - padding; ++k)
        if (!isBase64Char(text[k])) return false;
    return true;
}

}  // namespace

void appendU32(std::string& bytes, std::uint32_t value)
{
    appendNumber(bytes, value);
}

void appendU64(std::string& bytes, std::uint64_t value)
{
    appendNumber(bytes, value);
}

void appendDouble(std::string& bytes, double value)
{
    // The bit pattern is stored, not a decimal text, so readDouble gives back exactly the same
    // value, negative zero and infinities included.
    std::uint64_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    appendNumber(bytes, word);
}

bool readU32(const std::string& bytes, std::size_t& at, std::uint32_t& value)
{
    return readNumber(bytes, at, value);
}

bool readU64(const std::string& bytes, std::size_t& at, std::uint64_t& value)
{
    return readNumber(bytes, at, value);
}

bool readDouble(const std::string& bytes, std::size_t& at, double& value)
{
    std::uint64_t word = 0;
    if (!readNumber(bytes, at, word)) return false;
    std::memcpy(&value, &word, sizeof value);
    return true;
}

// The order of the fields here must match the walks in expectedSize and fromBytes; a field added
// in one place must be added in all three.
std::string toBytes(const t_envelope& envelope)
{
    std::string bytes(kMagic, sizeof kMagic);
    appendU32(bytes, kVersion);
    appendU32(bytes, envelope.form);
    appendU32(bytes, static_cast<std::uint32_t>(envelope.guid.size()));
    bytes += envelope.guid;
    appendU32(bytes, static_cast<std::uint32_t>(envelope.layout.size()));
    for (const std::uint64_t word : envelope.layout) appendU64(bytes, word);
    appendU64(bytes, envelope.instancePart.size());
    bytes += envelope.instancePart;
    appendU64(bytes, envelope.modelPart.size());
    bytes += envelope.modelPart;
    return bytes + digestOf(bytes);
}

bool looksLikeBytes(const char* bytes, std::size_t size)
{
    return bytes != nullptr && size >= sizeof kMagic && std::memcmp(bytes, kMagic, sizeof kMagic) == 0;
}

// The tests run from the cheapest to the dearest, and the fields are taken apart only after the
// digest has matched. `sizes.expected` is written only once the lengths could be read.
t_refusal fromBytes(const char* bytes, std::size_t size, t_envelope& envelope, t_sizes& sizes)
{
    sizes.held = size;
    std::uint64_t& expected = sizes.expected;
    if (!looksLikeBytes(bytes, size)) return t_refusal::notAState;
    const std::string all(bytes, size);
    std::size_t at = sizeof kMagic;
    std::uint32_t version = 0, form = 0;
    if (!readU32(all, at, version) || !readU32(all, at, form) || version != kVersion ||
        (form != kBinaryForm && form != kTextualForm))
        return t_refusal::notAState;
    if (!expectedSize(all, expected)) return t_refusal::notAState;
    if (expected != size) return t_refusal::notWhole;
    // The subtraction cannot wrap: `size` equals the expected count, which includes the digest.
    const std::string body = all.substr(0, size - kDigestSize);
    if (digestOf(body) != all.substr(size - kDigestSize)) return t_refusal::changed;

    // The readers' answers are not tested from here on because expectedSize has walked the same
    // lengths and the total matched; this also bounds the resize of the layout. Reading into a
    // local keeps the caller's envelope untouched until the end.
    t_envelope read;
    read.form = form;
    std::uint32_t guidLength = 0, words = 0;
    std::uint64_t length = 0;
    readU32(body, at, guidLength);
    readBlock(body, at, guidLength, read.guid);
    readU32(body, at, words);
    read.layout.resize(words);
    for (std::uint64_t& word : read.layout) readU64(body, at, word);
    readU64(body, at, length);
    readBlock(body, at, length, read.instancePart);
    readU64(body, at, length);
    readBlock(body, at, length, read.modelPart);
    envelope = std::move(read);
    return t_refusal::none;
}

std::string toText(const t_envelope& envelope)
{
    const std::string bytes = toBytes(envelope);
    return base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

t_refusal fromText(const char* bytes, std::size_t size, t_envelope& envelope, t_sizes& sizes)
{
    if (bytes == nullptr) return t_refusal::notAState;
    // The search stops at `size`, so a text without its zero byte is refused, not read past. Bytes
    // after the first zero are ignored.
    const void* zero = std::memchr(bytes, '\0', size);
    if (zero == nullptr) return t_refusal::notAState;
    const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(zero) - bytes);
    if (!isBase64Text(bytes, length)) return t_refusal::notAState;
    const std::string decoded = base64Decode(std::string(bytes, length));
    return fromBytes(decoded.data(), decoded.size(), envelope, sizes);
}

}  // namespace fmustate
