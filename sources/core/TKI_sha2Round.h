#pragma once
// One SHA-2 round and the two SHA-2 families (word size, rotations, round count), shared by the
// forms of the compression function (TKI_sha2Blocks.h). Internal to them.
#include <cstddef>
#include <cstdint>

#include "core/TKI_sha2Blocks.h"

inline std::uint32_t sha2Rotr(std::uint32_t x, unsigned n) { return (x >> n) | (x << (32 - n)); }
inline std::uint64_t sha2Rotr(std::uint64_t x, unsigned n) { return (x >> n) | (x << (64 - n)); }

struct TKI_sha256Family {
    using Word = std::uint32_t;
    static constexpr int kRounds = 64;
    static constexpr std::size_t kBlockBytes = 64;
    static const Word* constants() { return TKI_sha256RoundConstants; }
    static Word bigSigma0(Word x) { return sha2Rotr(x, 2) ^ sha2Rotr(x, 13) ^ sha2Rotr(x, 22); }
    static Word bigSigma1(Word x) { return sha2Rotr(x, 6) ^ sha2Rotr(x, 11) ^ sha2Rotr(x, 25); }
    static Word smallSigma0(Word x) { return sha2Rotr(x, 7) ^ sha2Rotr(x, 18) ^ (x >> 3); }
    static Word smallSigma1(Word x) { return sha2Rotr(x, 17) ^ sha2Rotr(x, 19) ^ (x >> 10); }
};

struct TKI_sha512Family {
    using Word = std::uint64_t;
    static constexpr int kRounds = 80;
    static constexpr std::size_t kBlockBytes = 128;
    static const Word* constants() { return TKI_sha512RoundConstants; }
    static Word bigSigma0(Word x) { return sha2Rotr(x, 28) ^ sha2Rotr(x, 34) ^ sha2Rotr(x, 39); }
    static Word bigSigma1(Word x) { return sha2Rotr(x, 14) ^ sha2Rotr(x, 18) ^ sha2Rotr(x, 41); }
    static Word smallSigma0(Word x) { return sha2Rotr(x, 1) ^ sha2Rotr(x, 8) ^ (x >> 7); }
    static Word smallSigma1(Word x) { return sha2Rotr(x, 19) ^ sha2Rotr(x, 61) ^ (x >> 6); }
};

// One round with wk = W[t] + K[t]. The caller rotates the roles instead of moving the words:
// afterwards d holds the new e and h the new a, so the next round is called with
// (h, a, b, c, d, e, f, g).
//
// The new e is summed from what is ready early (d, h and wk) before Ch and Sigma1 of e, which
// keeps the chain from one e to the next short; the new a is the new e less the old d (that is
// T1) plus Maj and Sigma0 of a, with Maj in the form that needs a only at its last two steps.
template <class Family>
inline __attribute__((always_inline)) void sha2Round(typename Family::Word a,
                                                    typename Family::Word b,
                                                    typename Family::Word c,
                                                    typename Family::Word& d,
                                                    typename Family::Word e,
                                                    typename Family::Word f,
                                                    typename Family::Word g,
                                                    typename Family::Word& h,
                                                    typename Family::Word wk)
{
    using Word = typename Family::Word;
    const Word oldD = d;
    const Word early = d + h + wk;
    const Word ch = ((f ^ g) & e) ^ g;
    d = (early + ch) + Family::bigSigma1(e);
    const Word maj = (a & (b | c)) | (b & c);
    h = (d + (maj - oldD)) + Family::bigSigma0(a);
}

// Eight rounds with the words wk[0..7]; the roles come back to where they started.
template <class Family, class WordSource>
inline __attribute__((always_inline)) void sha2EightRounds(typename Family::Word& a,
                                                          typename Family::Word& b,
                                                          typename Family::Word& c,
                                                          typename Family::Word& d,
                                                          typename Family::Word& e,
                                                          typename Family::Word& f,
                                                          typename Family::Word& g,
                                                          typename Family::Word& h,
                                                          const WordSource& wk)
{
    sha2Round<Family>(a, b, c, d, e, f, g, h, wk[0]);
    sha2Round<Family>(h, a, b, c, d, e, f, g, wk[1]);
    sha2Round<Family>(g, h, a, b, c, d, e, f, wk[2]);
    sha2Round<Family>(f, g, h, a, b, c, d, e, wk[3]);
    sha2Round<Family>(e, f, g, h, a, b, c, d, wk[4]);
    sha2Round<Family>(d, e, f, g, h, a, b, c, wk[5]);
    sha2Round<Family>(c, d, e, f, g, h, a, b, wk[6]);
    sha2Round<Family>(b, c, d, e, f, g, h, a, wk[7]);
}
