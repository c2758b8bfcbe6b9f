/*
 * Computes SHA-256, SHA-384 and SHA-512 digests of input that may arrive in pieces. One set of
 * templates serves both word sizes: initialise sets up a context, absorb collects bytes into
 * blocks and compresses the full ones, and finish pads and writes out the hash. A context goes
 * through Init, then zero or more Updates, then one Final. SHA-384 shares the context and update
 * of SHA-512 and differs in its initial hash and digest length.
 */
#include "core/TKI_sha2.h"

#include <cstring>

#include "core/TKI_sha2Blocks.h"
#include "core/TKI_sha2Round.h"

namespace {

const std::uint32_t kSha256Initial[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};
const std::uint64_t kSha384Initial[8] = {
    0xcbbb9d5dc1059ed8ULL, 0x629a292a367cd507ULL, 0x9159015a3070dd17ULL, 0x152fecd8f70e5939ULL,
    0x67332667ffc00b31ULL, 0x8eb44a8768581511ULL, 0xdb0c2e0d64f98fa7ULL, 0x47b5481dbefa4fa4ULL,
};
const std::uint64_t kSha512Initial[8] = {
    0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
    0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL,
};

// Fills from the last byte to the first, taking the lowest eight bits each time, so 0x01020304 is
// stored as 01 02 03 04 whatever the byte order of the host.
template <typename Word>
void storeBigEndian(unsigned char* p, Word v)
{
    for (std::size_t i = sizeof(Word); i-- > 0; v >>= 8) p[i] = static_cast<unsigned char>(v);
}

// The context and the compression (the fastest form this processor runs) of each family.
template <class Family>
struct Sha2Digest;

template <>
struct Sha2Digest<TKI_sha256Family> {
    using Context = TKI_sha256Context;
    static void compress(std::uint32_t hash[8], const unsigned char* blocks, std::size_t count)
    {
        // Looked up on the first call and kept for the process. The pointer is not null, because
        // sha256Engine picks an engine that has a block function and the portable one is always
        // available.
        static const TKI_sha256BlockFunction function = sha256BlockFunction(sha256Engine());
        function(hash, blocks, count);
    }
};

template <>
struct Sha2Digest<TKI_sha512Family> {
    using Context = TKI_sha512Context;
    static void compress(std::uint64_t hash[8], const unsigned char* blocks, std::size_t count)
    {
        static const TKI_sha512BlockFunction function = sha512BlockFunction(sha512Engine());
        function(hash, blocks, count);
    }
};

template <class F>
void initialise(typename Sha2Digest<F>::Context* context, const typename F::Word* initial)
{
    context->length[0] = 0;
    context->length[1] = 0;
    std::memcpy(context->hash, initial, sizeof context->hash);
    std::memset(context->block, 0, sizeof context->block);
}

template <class F>
void absorb(const unsigned char* bytes, std::uint32_t count, typename Sha2Digest<F>::Context* context)
{
    if (count == 0) return;
    const std::size_t block = F::kBlockBytes;
    // The low word alone is enough, because the block size is a power of two that divides the
    // word's range. With 64-byte blocks, a length of 150 means 22 bytes are waiting.
    std::size_t used = static_cast<std::size_t>(context->length[0] % block);
    const typename F::Word before = context->length[0];
    context->length[0] += count;
    // An unsigned sum smaller than before has wrapped: 0xfffffff0 + 0x20 gives 0x10 in a 32-bit
    // word, and the carry goes to the high word. `count` has 32 bits, so there is at most one
    // carry.
    if (context->length[0] < before) ++context->length[1];

    std::size_t remaining = count;
    if (used > 0) {
        // Tops up the waiting block first. With 22 of 64 bytes waiting and 100 arriving, 42
        // complete the block and 58 remain for the steps below.
        const std::size_t take = remaining < block - used ? remaining : block - used;
        std::memcpy(context->block + used, bytes, take);
        bytes += take;
        remaining -= take;
        used += take;
        if (used < block) return;
        Sha2Digest<F>::compress(context->hash, context->block, 1);
    }
    // Whole blocks straight from the input, all in one run.
    const std::size_t whole = remaining / block;
    if (whole > 0) {
        Sha2Digest<F>::compress(context->hash, bytes, whole);
        bytes += whole * block;
        remaining -= whole * block;
    }
    // The tail starts at offset 0, since a partly filled block was either completed above or
    // caused a return. It is shorter than a block, so the buffer never stays full between calls,
    // and finish relies on that.
    if (remaining > 0) std::memcpy(context->block, bytes, remaining);
}

// Pads (a 1 bit, zeros, the length in bits in two big-endian words) and writes the first
// digestBytes bytes of the hash.
template <class F>
void finish(unsigned char* digest, std::size_t digestBytes, typename Sha2Digest<F>::Context* context)
{
    using Word = typename F::Word;
    const std::size_t block = F::kBlockBytes;
    // The length field starts at byte 56 of a SHA-256 block and at byte 112 of a SHA-512 block.
    const std::size_t lengthAt = block - 2 * sizeof(Word);
    const Word low = context->length[0];
    const Word high = context->length[1];
    std::size_t used = static_cast<std::size_t>(low % block);
    context->block[used++] = 0x80;
    // When the marker byte runs into the length field, this block is closed with zeros and the
    // length goes into one more. For SHA-256, 55 waiting bytes still fit in one block (used
    // becomes 56), while 56 need two (used becomes 57).
    if (used > lengthAt) {
        std::memset(context->block + used, 0, block - used);
        Sha2Digest<F>::compress(context->hash, context->block, 1);
        used = 0;
    }
    std::memset(context->block + used, 0, lengthAt - used);
    // Bytes become bits by a shift of 3, and the three bits pushed out of the low word move into
    // the high one. For SHA-256, 0x20000000 bytes give a high word of 1 and a low word of 0.
    storeBigEndian<Word>(context->block + lengthAt, static_cast<Word>((high << 3) | (low >> (8 * sizeof(Word) - 3))));
    storeBigEndian<Word>(context->block + lengthAt + sizeof(Word), static_cast<Word>(low << 3));
    Sha2Digest<F>::compress(context->hash, context->block, 1);
    unsigned char full[8 * sizeof(Word)];
    for (int i = 0; i < 8; ++i) storeBigEndian<Word>(full + sizeof(Word) * i, context->hash[i]);
    // SHA-384 keeps the first 48 of the 64 bytes. The context now holds the padded state and needs
    // a new Init before it is used again.
    std::memcpy(digest, full, digestBytes);
}

}  // namespace

int sha256Init(TKI_sha256Context* context)
{
    initialise<TKI_sha256Family>(context, kSha256Initial);
    return 0;
}

void sha256Update(const unsigned char* bytes, std::uint32_t count, TKI_sha256Context* context)
{
    absorb<TKI_sha256Family>(bytes, count, context);
}

void sha256Final(unsigned char digest[32], TKI_sha256Context* context) { finish<TKI_sha256Family>(digest, 32, context); }

int sha384Init(TKI_sha512Context* context)
{
    initialise<TKI_sha512Family>(context, kSha384Initial);
    return 0;
}

int sha512Init(TKI_sha512Context* context)
{
    initialise<TKI_sha512Family>(context, kSha512Initial);
    return 0;
}

void sha512Update(const unsigned char* bytes, std::uint32_t count, TKI_sha512Context* context)
{
    absorb<TKI_sha512Family>(bytes, count, context);
}

void sha384Final(unsigned char digest[48], TKI_sha512Context* context) { finish<TKI_sha512Family>(digest, 48, context); }

void sha512Final(unsigned char digest[64], TKI_sha512Context* context) { finish<TKI_sha512Family>(digest, 64, context); }

bool sha256Digest(const unsigned char* bytes, std::uint64_t count, unsigned char digest[32])
{
    if (bytes == nullptr || digest == nullptr || count == 0) return false;
    TKI_sha256Context context;
    sha256Init(&context);
    // sha256Update takes a 32-bit count, so longer input goes in several runs. A run need not end
    // on a block boundary, because absorb keeps the remainder for the next one.
    const std::uint64_t maxRun = 0xffffffffULL;
    while (count > 0) {
        const std::uint64_t run = count < maxRun ? count : maxRun;
        sha256Update(bytes, static_cast<std::uint32_t>(run), &context);
        bytes += run;
        count -= run;
    }
    sha256Final(digest, &context);
    return true;
}

std::string sha256HexText(const char* text)
{
    if (text == nullptr) return std::string();
    unsigned char digest[32];
    if (!sha256Digest(reinterpret_cast<const unsigned char*>(text), std::strlen(text), digest)) return std::string();
    static const char kHexDigits[] = "0123456789abcdef";
    std::string hex(64, '0');
    for (int i = 0; i < 32; ++i) {
        // The high half of the byte comes first: 0xa7 becomes "a7".
        hex[2 * i] = kHexDigits[digest[i] >> 4];
        hex[2 * i + 1] = kHexDigits[digest[i] & 0x0f];
    }
    return hex;
}
