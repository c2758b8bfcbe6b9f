#include "core/TKI_sha2.h"

#include <cstring>

namespace {

const std::uint32_t kSha256RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

const std::uint64_t kSha512RoundConstants[80] = {
    0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL,
    0x3956c25bf348b538ULL, 0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL,
    0xd807aa98a3030242ULL, 0x12835b0145706fbeULL, 0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL,
    0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL, 0xc19bf174cf692694ULL,
    0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
    0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL,
    0x983e5152ee66dfabULL, 0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL,
    0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL, 0x06ca6351e003826fULL, 0x142929670a0e6e70ULL,
    0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL, 0x53380d139d95b3dfULL,
    0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
    0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL,
    0xd192e819d6ef5218ULL, 0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL,
    0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL, 0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL,
    0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL, 0x682e6ff3d6b2b8a3ULL,
    0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
    0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL,
    0xca273eceea26619cULL, 0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL,
    0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL, 0x113f9804bef90daeULL, 0x1b710b35131c471bULL,
    0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL, 0x431d67c49c100d4cULL,
    0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL,
};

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

inline std::uint32_t rotr(std::uint32_t x, unsigned n) { return (x >> n) | (x << (32 - n)); }
inline std::uint64_t rotr(std::uint64_t x, unsigned n) { return (x >> n) | (x << (64 - n)); }

template <typename Word>
Word loadBigEndian(const unsigned char* p)
{
    Word v = 0;
    for (std::size_t i = 0; i < sizeof(Word); ++i) v = static_cast<Word>((v << 8) | p[i]);
    return v;
}

template <typename Word>
void storeBigEndian(unsigned char* p, Word v)
{
    for (std::size_t i = sizeof(Word); i-- > 0; v >>= 8) p[i] = static_cast<unsigned char>(v);
}

// The two members of the family differ in word size, round count, constants and rotations.
struct Sha256Family {
    using Word = std::uint32_t;
    using Context = TKI_sha256Context;
    static constexpr int kRounds = 64;
    static constexpr std::size_t kBlockBytes = 64;
    static const Word* constants() { return kSha256RoundConstants; }
    static Word bigSigma0(Word x) { return rotr(x, 2) ^ rotr(x, 13) ^ rotr(x, 22); }
    static Word bigSigma1(Word x) { return rotr(x, 6) ^ rotr(x, 11) ^ rotr(x, 25); }
    static Word smallSigma0(Word x) { return rotr(x, 7) ^ rotr(x, 18) ^ (x >> 3); }
    static Word smallSigma1(Word x) { return rotr(x, 17) ^ rotr(x, 19) ^ (x >> 10); }
};

struct Sha512Family {
    using Word = std::uint64_t;
    using Context = TKI_sha512Context;
    static constexpr int kRounds = 80;
    static constexpr std::size_t kBlockBytes = 128;
    static const Word* constants() { return kSha512RoundConstants; }
    static Word bigSigma0(Word x) { return rotr(x, 28) ^ rotr(x, 34) ^ rotr(x, 39); }
    static Word bigSigma1(Word x) { return rotr(x, 14) ^ rotr(x, 18) ^ rotr(x, 41); }
    static Word smallSigma0(Word x) { return rotr(x, 1) ^ rotr(x, 8) ^ (x >> 7); }
    static Word smallSigma1(Word x) { return rotr(x, 19) ^ rotr(x, 61) ^ (x >> 6); }
};

template <class F>
void compress(typename F::Word hash[8], const unsigned char* block)
{
    using Word = typename F::Word;
    Word w[F::kRounds];
    for (int i = 0; i < 16; ++i) w[i] = loadBigEndian<Word>(block + sizeof(Word) * i);
    for (int i = 16; i < F::kRounds; ++i) w[i] = w[i - 16] + F::smallSigma0(w[i - 15]) + w[i - 7] + F::smallSigma1(w[i - 2]);
    Word v[8];
    for (int i = 0; i < 8; ++i) v[i] = hash[i];
    const Word* k = F::constants();
    for (int i = 0; i < F::kRounds; ++i) {
        const Word t1 = v[7] + F::bigSigma1(v[4]) + ((v[4] & v[5]) ^ (~v[4] & v[6])) + k[i] + w[i];
        const Word t2 = F::bigSigma0(v[0]) + ((v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]));
        for (int j = 7; j > 0; --j) v[j] = v[j - 1];
        v[4] += t1;
        v[0] = t1 + t2;
    }
    for (int i = 0; i < 8; ++i) hash[i] += v[i];
}

template <class F>
void initialise(typename F::Context* context, const typename F::Word* initial)
{
    context->length[0] = 0;
    context->length[1] = 0;
    std::memcpy(context->hash, initial, sizeof context->hash);
    std::memset(context->block, 0, sizeof context->block);
}

template <class F>
void absorb(const unsigned char* bytes, std::uint32_t count, typename F::Context* context)
{
    if (count == 0) return;
    const std::size_t block = F::kBlockBytes;
    std::size_t used = static_cast<std::size_t>(context->length[0] % block);
    const typename F::Word before = context->length[0];
    context->length[0] += count;
    if (context->length[0] < before) ++context->length[1];

    std::size_t remaining = count;
    if (used > 0) {
        const std::size_t take = remaining < block - used ? remaining : block - used;
        std::memcpy(context->block + used, bytes, take);
        bytes += take;
        remaining -= take;
        used += take;
        if (used < block) return;
        compress<F>(context->hash, context->block);
    }
    for (; remaining >= block; remaining -= block, bytes += block) compress<F>(context->hash, bytes);
    if (remaining > 0) std::memcpy(context->block, bytes, remaining);
}

// Pads (a 1 bit, zeros, the length in bits in two big-endian words) and writes the first
// digestBytes bytes of the hash.
template <class F>
void finish(unsigned char* digest, std::size_t digestBytes, typename F::Context* context)
{
    using Word = typename F::Word;
    const std::size_t block = F::kBlockBytes;
    const std::size_t lengthAt = block - 2 * sizeof(Word);
    const Word low = context->length[0];
    const Word high = context->length[1];
    std::size_t used = static_cast<std::size_t>(low % block);
    context->block[used++] = 0x80;
    if (used > lengthAt) {
        std::memset(context->block + used, 0, block - used);
        compress<F>(context->hash, context->block);
        used = 0;
    }
    std::memset(context->block + used, 0, lengthAt - used);
    storeBigEndian<Word>(context->block + lengthAt, static_cast<Word>((high << 3) | (low >> (8 * sizeof(Word) - 3))));
    storeBigEndian<Word>(context->block + lengthAt + sizeof(Word), static_cast<Word>(low << 3));
    compress<F>(context->hash, context->block);
    unsigned char full[8 * sizeof(Word)];
    for (int i = 0; i < 8; ++i) storeBigEndian<Word>(full + sizeof(Word) * i, context->hash[i]);
    std::memcpy(digest, full, digestBytes);
}

}  // namespace

int sha256Init(TKI_sha256Context* context)
{
    initialise<Sha256Family>(context, kSha256Initial);
    return 0;
}

void sha256Update(const unsigned char* bytes, std::uint32_t count, TKI_sha256Context* context)
{
    absorb<Sha256Family>(bytes, count, context);
}

void sha256Final(unsigned char digest[32], TKI_sha256Context* context) { finish<Sha256Family>(digest, 32, context); }

int sha384Init(TKI_sha512Context* context)
{
    initialise<Sha512Family>(context, kSha384Initial);
    return 0;
}

int sha512Init(TKI_sha512Context* context)
{
    initialise<Sha512Family>(context, kSha512Initial);
    return 0;
}

void sha512Update(const unsigned char* bytes, std::uint32_t count, TKI_sha512Context* context)
{
    absorb<Sha512Family>(bytes, count, context);
}

void sha384Final(unsigned char digest[48], TKI_sha512Context* context) { finish<Sha512Family>(digest, 48, context); }

void sha512Final(unsigned char digest[64], TKI_sha512Context* context) { finish<Sha512Family>(digest, 64, context); }

bool sha256Digest(const unsigned char* bytes, std::uint64_t count, unsigned char digest[32])
{
    if (bytes == nullptr || digest == nullptr || count == 0) return false;
    TKI_sha256Context context;
    sha256Init(&context);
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
        hex[2 * i] = kHexDigits[digest[i] >> 4];
        hex[2 * i + 1] = kHexDigits[digest[i] & 0x0f];
    }
    return hex;
}
