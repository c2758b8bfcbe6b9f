/*
 * Compresses SHA-2 message blocks in portable code and chooses among the available forms of the
 * compression. sha256BlockFunction and sha512BlockFunction turn an engine into a function, or into
 * null when the processor or the family has no such form. fastestEngine walks the preference list
 * with one of these lookups and takes the first engine that yields a function; sha256Engine and
 * sha512Engine keep that answer for the rest of the process. Code that names an engine itself has
 * to expect null.
 */
#include "core/TKI_sha2Blocks.h"


#include "core/TKI_sha2Round.h"
#include "platform/processor.h"

// Indexed by round number, so the order matters. The extern declaration in the header gives this
// const array external linkage, which the x86-64 forms need to reach it from their own source
// file.
const std::uint32_t TKI_sha256RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

const std::uint64_t TKI_sha512RoundConstants[80] = {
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

namespace {

// Builds the word by shifts, so neither the host's byte order nor the alignment of `p` matters:
// bytes 01 02 03 04 give 0x01020304.
template <typename Word>
Word loadBigEndian(const unsigned char* p)
{
    Word v = 0;
    for (std::size_t i = 0; i < sizeof(Word); ++i) v = static_cast<Word>((v << 8) | p[i]);
    return v;
}

// The message schedule kept as a ring of 16 words, computed eight words at a time just before
// the rounds that take them.
template <class Family>
void portableBlocks(typename Family::Word hash[8], const unsigned char* blocks, std::size_t count)
{
    using Word = typename Family::Word;
    const Word* k = Family::constants();
    for (; count > 0; --count, blocks += Family::kBlockBytes) {
        Word w[16];
        for (int i = 0; i < 16; ++i) w[i] = loadBigEndian<Word>(blocks + sizeof(Word) * i);
        // The rounds work on copies, because the hash from before the block is needed again at the
        // end.
        Word a = hash[0], b = hash[1], c = hash[2], d = hash[3];
        Word e = hash[4], f = hash[5], g = hash[6], h = hash[7];
        // In SHA-2 the eight variables change roles by one place per round. After eight rounds
        // each is back in its own role, so a to h can be passed in the same order every time.
        for (int t = 0; t < Family::kRounds; t += 8) {
            Word wk[8];
            for (int i = 0; i < 8; ++i) {
                const int r = t + i;
                if (r >= 16) {
                    // Slot r & 15 still holds word r - 16, so += brings in that term of the
                    // schedule. For r = 17, slot 1 holds word 1 and takes in words 2, 10 and 15.
                    // The words must be made in rising order, as word 18 already needs word 16
                    // from the same group of eight.
                    w[r & 15] += Family::smallSigma0(w[(r - 15) & 15]) + w[(r - 7) & 15] +
                                 Family::smallSigma1(w[(r - 2) & 15]);
                }
                wk[i] = w[r & 15] + k[r];
            }
            sha2EightRounds<Family>(a, b, c, d, e, f, g, h, wk);
        }
        // Adding the working variables to the previous hash chains the blocks: the next block
        // starts from these sums, so blocks cannot be reordered or run in parallel.
        hash[0] += a; hash[1] += b; hash[2] += c; hash[3] += d;
        hash[4] += e; hash[5] += f; hash[6] += g; hash[7] += h;
    }
}

// A plain function with the exact signature of TKI_sha256BlockFunction, so that its address can be
// returned by the lookup. A count of 0 leaves the hash as it was.
void sha256BlocksPortable(std::uint32_t hash[8], const unsigned char* blocks, std::size_t count)
{
    portableBlocks<TKI_sha256Family>(hash, blocks, count);
}

void sha512BlocksPortable(std::uint64_t hash[8], const unsigned char* blocks, std::size_t count)
{
    portableBlocks<TKI_sha512Family>(hash, blocks, count);
}

// Answers for the processor only, not for a hash family: shaInstructions may pass here and still
// have no SHA-512 function.
bool engineRuns(TKI_sha2Engine engine)
{
#if defined(__x86_64__)
    const platform::ProcessorFeatures& cpu = platform::processorFeatures();
    switch (engine) {
    case TKI_sha2Engine::portable: return true;
    case TKI_sha2Engine::avx2: return cpu.avx2 && cpu.bmi2;
    case TKI_sha2Engine::avx512: return cpu.avx512vl && cpu.bmi2;
    case TKI_sha2Engine::shaInstructions: return cpu.sha && cpu.avx2;
    }
    return false;
#else
    // On other architectures the vector and SHA forms are not built, so only the portable engine
    // passes.
    return engine == TKI_sha2Engine::portable;
#endif
}

// The fastest first.
const TKI_sha2Engine kPreference[] = {TKI_sha2Engine::shaInstructions, TKI_sha2Engine::avx512,
                                      TKI_sha2Engine::avx2, TKI_sha2Engine::portable};

}  // namespace

TKI_sha256BlockFunction sha256BlockFunction(TKI_sha2Engine engine)
{
    // This test has to come before a pointer is handed out, since running an instruction the
    // processor lacks ends the process with an illegal instruction signal.
    if (!engineRuns(engine)) return nullptr;
    switch (engine) {
    case TKI_sha2Engine::portable: return &sha256BlocksPortable;
#if defined(__x86_64__)
    case TKI_sha2Engine::avx2: return &sha256BlocksAvx2;
    case TKI_sha2Engine::avx512: return &sha256BlocksAvx512;
    case TKI_sha2Engine::shaInstructions: return &sha256BlocksShaInstructions;
#else
    default: break;
#endif
    }
    return nullptr;
}

TKI_sha512BlockFunction sha512BlockFunction(TKI_sha2Engine engine)
{
    if (!engineRuns(engine)) return nullptr;
    switch (engine) {
    case TKI_sha2Engine::portable: return &sha512BlocksPortable;
#if defined(__x86_64__)
    case TKI_sha2Engine::avx2: return &sha512BlocksAvx2;
    case TKI_sha2Engine::avx512: return &sha512BlocksAvx512;
#endif
    // On x86-64, shaInstructions lands here and yields null, which makes the search for a SHA-512
    // engine move on to the next preference.
    default: break;
    }
    return nullptr;
}

namespace {

// The first engine in order of preference that has a block function.
template <class Lookup>
TKI_sha2Engine fastestEngine(Lookup blockFunction)
{
    // The same processor can give different answers per family. With SHA, AVX2 and BMI2 but no
    // AVX-512VL, SHA-256 gets shaInstructions, while SHA-512 passes over that and avx512 and gets
    // avx2.
    for (const TKI_sha2Engine engine : kPreference) {
        if (blockFunction(engine) != nullptr) return engine;
    }
    // The list ends with the portable engine, which has a function in both families, so the loop
    // returns before this line with either lookup.
    return TKI_sha2Engine::portable;
}

}  // namespace

TKI_sha2Engine sha256Engine()
{
    // Initialised by the first call; the language makes threads that arrive meanwhile wait for the
    // result, so the search runs once.
    static const TKI_sha2Engine chosen = fastestEngine(&sha256BlockFunction);
    return chosen;
}

TKI_sha2Engine sha512Engine()
{
    static const TKI_sha2Engine chosen = fastestEngine(&sha512BlockFunction);
    return chosen;
}

// Returns string literals, which the caller must not free. A value outside the enumeration gives
// "portable".
const char* sha2EngineName(TKI_sha2Engine engine)
{
    switch (engine) {
    case TKI_sha2Engine::portable: return "portable";
    case TKI_sha2Engine::avx2: return "AVX2";
    case TKI_sha2Engine::avx512: return "AVX-512";
    case TKI_sha2Engine::shaInstructions: return "SHA instructions";
    }
    return "portable";
}
