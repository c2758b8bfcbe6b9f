// The AES engine on the x86-64 AES instructions (TKI_aesBlock.h). Its functions are compiled for
// those instructions and are called only on a processor that has them.
//
// The instructions take the round keys in the byte order of the state, so each call turns the
// schedule's words around into a local copy, which it wipes before it returns. A CBC encryption
// is one chain of rounds, block after block; a decryption has no such chain and runs eight
// blocks through each round at once, so that the rounds of one block hide the latency of the
// others'.
#if defined(__x86_64__)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "core/TKI_aesBlock.h"

#define AES_NI_TARGET __attribute__((target("aes,ssse3")))

namespace {

constexpr int kMaxRounds = 14;
constexpr std::size_t kLanes = 8;

// The round keys of a schedule in the state's byte order.
struct t_roundKeys {
    __m128i k[kMaxRounds + 1];

    AES_NI_TARGET t_roundKeys(const std::uint32_t* words, int rounds)
    {
        const __m128i reverseWordBytes = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
        for (int i = 0; i <= kMaxRounds; ++i) {
            k[i] = i <= rounds ? _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 4 * i)),
                                                  reverseWordBytes)
                               : _mm_setzero_si128();
        }
    }
    ~t_roundKeys() { aesWipe(k, sizeof k); }
    t_roundKeys(const t_roundKeys&) = delete;
    t_roundKeys& operator=(const t_roundKeys&) = delete;
};

AES_NI_TARGET inline __m128i load(const unsigned char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

AES_NI_TARGET inline void store(unsigned char* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// x already XORed with the first round key.
AES_NI_TARGET inline __m128i encryptRounds(const t_roundKeys& keys, int rounds, __m128i x)
{
    for (int r = 1; r < rounds; ++r) x = _mm_aesenc_si128(x, keys.k[r]);
    return _mm_aesenclast_si128(x, keys.k[rounds]);
}

AES_NI_TARGET inline __m128i decryptRounds(const t_roundKeys& keys, int rounds, __m128i x)
{
    for (int r = 1; r < rounds; ++r) x = _mm_aesdec_si128(x, keys.k[r]);
    return _mm_aesdeclast_si128(x, keys.k[rounds]);
}

AES_NI_TARGET void encryptBlock(const std::uint32_t* rk, int rounds, const unsigned char in[16], unsigned char out[16])
{
    const t_roundKeys keys(rk, rounds);
    store(out, encryptRounds(keys, rounds, _mm_xor_si128(load(in), keys.k[0])));
}

AES_NI_TARGET void decryptBlock(const std::uint32_t* rk, int rounds, const unsigned char in[16], unsigned char out[16])
{
    const t_roundKeys keys(rk, rounds);
    store(out, decryptRounds(keys, rounds, _mm_xor_si128(load(in), keys.k[0])));
}

AES_NI_TARGET void cbcEncrypt(const std::uint32_t* rk, int rounds, unsigned char chain[16], const unsigned char* in,
                              unsigned char* out, std::size_t count)
{
    const t_roundKeys keys(rk, rounds);
    __m128i c = load(chain);
    for (std::size_t i = 0; i < count; ++i, in += 16, out += 16) {
        // The plain block meets the first round key off the chain of rounds.
        c = encryptRounds(keys, rounds, _mm_xor_si128(c, _mm_xor_si128(load(in), keys.k[0])));
        store(out, c);
    }
    store(chain, c);
}

AES_NI_TARGET void cbcDecrypt(const std::uint32_t* rk, int rounds, unsigned char chain[16], const unsigned char* in,
                              unsigned char* out, std::size_t count)
{
    const t_roundKeys keys(rk, rounds);
    __m128i previous = load(chain);
    for (; count >= kLanes; count -= kLanes, in += 16 * kLanes, out += 16 * kLanes) {
        // Every cipher block is read before any plain block is written: in and out may be the
        // same buffer.
        __m128i c[kLanes];
        __m128i x[kLanes];
#pragma GCC unroll 8
        for (std::size_t j = 0; j < kLanes; ++j) {
            c[j] = load(in + 16 * j);
            x[j] = _mm_xor_si128(c[j], keys.k[0]);
        }
        for (int r = 1; r < rounds; ++r) {
            const __m128i k = keys.k[r];
#pragma GCC unroll 8
            for (std::size_t j = 0; j < kLanes; ++j) x[j] = _mm_aesdec_si128(x[j], k);
        }
        const __m128i last = keys.k[rounds];
        store(out, _mm_xor_si128(_mm_aesdeclast_si128(x[0], last), previous));
#pragma GCC unroll 8
        for (std::size_t j = 1; j < kLanes; ++j)
            store(out + 16 * j, _mm_xor_si128(_mm_aesdeclast_si128(x[j], last), c[j - 1]));
        previous = c[kLanes - 1];
    }
    for (; count > 0; --count, in += 16, out += 16) {
        const __m128i c = load(in);
        store(out, _mm_xor_si128(decryptRounds(keys, rounds, _mm_xor_si128(c, keys.k[0])), previous));
        previous = c;
    }
    store(chain, previous);
}

}  // namespace

const TKI_aesEngineFunctions TKI_aesInstructionFunctions = {&encryptBlock, &decryptBlock, &cbcEncrypt, &cbcDecrypt};

#endif
