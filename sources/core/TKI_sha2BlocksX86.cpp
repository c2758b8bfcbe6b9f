// The x86-64 forms of the SHA-2 compression (TKI_sha2Blocks.h). Each function is compiled for
// its own instruction set and is called only on a processor that has it.
//
// With vector registers, the message schedule of a block runs in them, two words (SHA-512) or
// four (SHA-256) every few rounds, sixteen words ahead of the rounds that take them, while the
// rounds run in general registers; the words reach the rounds through a small ring in memory.
#if defined(__x86_64__)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "core/TKI_sha2Blocks.h"
#include "core/TKI_sha2Round.h"

#define SHA2_AVX2_TARGET __attribute__((target("avx2,bmi,bmi2")))
#define SHA2_AVX512_TARGET __attribute__((target("avx512f,avx512vl,avx2,bmi,bmi2")))
#define SHA2_SHA_TARGET __attribute__((target("sha,avx2")))

namespace {

// --- AVX2 ---------------------------------------------------------------------------------

SHA2_AVX2_TARGET inline __m128i rotr64Avx2(__m128i x, int n)
{
    return _mm_or_si128(_mm_srli_epi64(x, n), _mm_slli_epi64(x, 64 - n));
}

SHA2_AVX2_TARGET inline __m128i rotr32Avx2(__m128i x, int n)
{
    return _mm_or_si128(_mm_srli_epi32(x, n), _mm_slli_epi32(x, 32 - n));
}

// W[s], W[s+1] from the ring w, where w[j] holds W[s-16], W[s-15].
SHA2_AVX2_TARGET inline __m128i sha512StepAvx2(const __m128i* w, int j)
{
    const __m128i rotate8 = _mm_setr_epi8(1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 15, 8);
    const __m128i x = _mm_alignr_epi8(w[(j + 1) & 7], w[j], 8);
    const __m128i s0 = _mm_xor_si128(_mm_xor_si128(rotr64Avx2(x, 1), _mm_shuffle_epi8(x, rotate8)),
                                     _mm_srli_epi64(x, 7));
    const __m128i y = w[(j + 7) & 7];
    const __m128i s1 = _mm_xor_si128(_mm_xor_si128(rotr64Avx2(y, 19), rotr64Avx2(y, 61)),
                                     _mm_srli_epi64(y, 6));
    const __m128i w7 = _mm_alignr_epi8(w[(j + 5) & 7], w[(j + 4) & 7], 8);
    return _mm_add_epi64(_mm_add_epi64(w[j], s0), _mm_add_epi64(w7, s1));
}

// sigma1 of lanes 0 and 1 of v; lanes 2 and 3 of the result are not defined.
SHA2_AVX2_TARGET inline __m128i sigma1OfLowPairAvx2(__m128i v)
{
    // Each word doubled into a 64-bit lane, so that 64-bit shifts give its rotations.
    const __m128i d = _mm_shuffle_epi32(v, 0x50);
    const __m128i r = _mm_xor_si128(_mm_xor_si128(_mm_srli_epi64(d, 17), _mm_srli_epi64(d, 19)),
                                    _mm_srli_epi32(d, 10));
    return _mm_shuffle_epi32(r, 0x08);
}

// W[s..s+3] from the ring w, where w[j] holds W[s-16..s-13]. The last two words need sigma1 of
// the first two, so the sum is finished in two halves.
SHA2_AVX2_TARGET inline __m128i sha256StepAvx2(const __m128i* w, int j)
{
    const __m128i x = _mm_alignr_epi8(w[(j + 1) & 3], w[j], 4);
    const __m128i s0 = _mm_xor_si128(_mm_xor_si128(rotr32Avx2(x, 7), rotr32Avx2(x, 18)),
                                     _mm_srli_epi32(x, 3));
    const __m128i w7 = _mm_alignr_epi8(w[(j + 3) & 3], w[(j + 2) & 3], 4);
    const __m128i partial = _mm_add_epi32(_mm_add_epi32(w[j], s0), w7);
    const __m128i low = _mm_add_epi32(
        partial, sigma1OfLowPairAvx2(_mm_shuffle_epi32(w[(j + 3) & 3], 0xEE)));
    const __m128i high = _mm_add_epi32(partial, _mm_slli_si128(sigma1OfLowPairAvx2(low), 8));
    return _mm_blend_epi32(low, high, 0xC);
}

// --- AVX-512 (rotations and three-way exclusive or in one instruction each) ------------------

SHA2_AVX512_TARGET inline __m128i sha512StepAvx512(const __m128i* w, int j)
{
    const __m128i x = _mm_alignr_epi8(w[(j + 1) & 7], w[j], 8);
    const __m128i s0 = _mm_ternarylogic_epi64(_mm_ror_epi64(x, 1), _mm_ror_epi64(x, 8),
                                              _mm_srli_epi64(x, 7), 0x96);
    const __m128i y = w[(j + 7) & 7];
    const __m128i s1 = _mm_ternarylogic_epi64(_mm_ror_epi64(y, 19), _mm_ror_epi64(y, 61),
                                              _mm_srli_epi64(y, 6), 0x96);
    const __m128i w7 = _mm_alignr_epi8(w[(j + 5) & 7], w[(j + 4) & 7], 8);
    return _mm_add_epi64(_mm_add_epi64(w[j], s0), _mm_add_epi64(w7, s1));
}

SHA2_AVX512_TARGET inline __m128i sigma1Avx512(__m128i v)
{
    return _mm_ternarylogic_epi32(_mm_ror_epi32(v, 17), _mm_ror_epi32(v, 19),
                                  _mm_srli_epi32(v, 10), 0x96);
}

SHA2_AVX512_TARGET inline __m128i sha256StepAvx512(const __m128i* w, int j)
{
    const __m128i x = _mm_alignr_epi8(w[(j + 1) & 3], w[j], 4);
    const __m128i s0 = _mm_ternarylogic_epi32(_mm_ror_epi32(x, 7), _mm_ror_epi32(x, 18),
                                              _mm_srli_epi32(x, 3), 0x96);
    const __m128i w7 = _mm_alignr_epi8(w[(j + 3) & 3], w[(j + 2) & 3], 4);
    const __m128i partial = _mm_add_epi32(_mm_add_epi32(w[j], s0), w7);
    const __m128i low = _mm_mask_add_epi32(
        partial, 0x3, partial, sigma1Avx512(_mm_shuffle_epi32(w[(j + 3) & 3], 0xEE)));
    return _mm_mask_add_epi32(low, 0xC, low, sigma1Avx512(_mm_shuffle_epi32(low, 0x44)));
}

}  // namespace

// The two vector forms share their drivers.
#define SHA2_VECTOR_TARGET SHA2_AVX2_TARGET
#define SHA2_STEP256 sha256StepAvx2
#define SHA2_STEP512 sha512StepAvx2
#define SHA2_BLOCKS256 sha256BlocksAvx2
#define SHA2_BLOCKS512 sha512BlocksAvx2
#include "core/TKI_sha2BlocksVector.inc"

#define SHA2_VECTOR_TARGET SHA2_AVX512_TARGET
#define SHA2_STEP256 sha256StepAvx512
#define SHA2_STEP512 sha512StepAvx512
#define SHA2_BLOCKS256 sha256BlocksAvx512
#define SHA2_BLOCKS512 sha512BlocksAvx512
#include "core/TKI_sha2BlocksVector.inc"

// --- SHA instructions --------------------------------------------------------------------

// Four rounds with the message words m = W[4g..4g+3]. The hash is held as the pairs ABEF and
// CDGH that the instructions work on.
#define SHA2_FOUR_ROUNDS(g, m)                                                                    \
    do {                                                                                          \
        __m128i wk = _mm_add_epi32(                                                               \
            m, _mm_loadu_si128(reinterpret_cast<const __m128i*>(TKI_sha256RoundConstants + 4 * (g)))); \
        cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);                                             \
        wk = _mm_shuffle_epi32(wk, 0x0E);                                                         \
        abef = _mm_sha256rnds2_epu32(abef, cdgh, wk);                                             \
    } while (0)

// m0 := the next four message words, from m0..m3 = W[t-16..t-1].
#define SHA2_NEXT_WORDS(m0, m1, m2, m3)                                                           \
    m0 = _mm_sha256msg2_epu32(                                                                    \
        _mm_add_epi32(_mm_sha256msg1_epu32(m0, m1), _mm_alignr_epi8(m3, m2, 4)), m3)

SHA2_SHA_TARGET void sha256BlocksShaInstructions(std::uint32_t hash[8], const unsigned char* blocks,
                                                 std::size_t count)
{
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    const __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hash));
    const __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hash + 4));
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; count > 0; --count, blocks += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        const __m128i* in = reinterpret_cast<const __m128i*>(blocks);
        __m128i m0 = _mm_shuffle_epi8(_mm_loadu_si128(in), byteSwap);
        __m128i m1 = _mm_shuffle_epi8(_mm_loadu_si128(in + 1), byteSwap);
        __m128i m2 = _mm_shuffle_epi8(_mm_loadu_si128(in + 2), byteSwap);
        __m128i m3 = _mm_shuffle_epi8(_mm_loadu_si128(in + 3), byteSwap);
        SHA2_FOUR_ROUNDS(0, m0);
        SHA2_FOUR_ROUNDS(1, m1);
        SHA2_FOUR_ROUNDS(2, m2);
        SHA2_FOUR_ROUNDS(3, m3);
        for (int g = 4; g < 16; g += 4) {
            SHA2_NEXT_WORDS(m0, m1, m2, m3);
            SHA2_FOUR_ROUNDS(g, m0);
            SHA2_NEXT_WORDS(m1, m2, m3, m0);
            SHA2_FOUR_ROUNDS(g + 1, m1);
            SHA2_NEXT_WORDS(m2, m3, m0, m1);
            SHA2_FOUR_ROUNDS(g + 2, m2);
            SHA2_NEXT_WORDS(m3, m0, m1, m2);
            SHA2_FOUR_ROUNDS(g + 3, m3);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(hash), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(hash + 4), _mm_alignr_epi8(dchg, feba, 8));
}

#endif  // __x86_64__
