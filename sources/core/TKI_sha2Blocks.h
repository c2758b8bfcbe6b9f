#pragma once
// The compression functions behind the SHA-2 digests (TKI_sha2.h): each runs the FIPS 180-4
// compression on a run of whole message blocks (64 bytes for SHA-256, 128 for SHA-384/512),
// reading the message words big-endian and updating the eight hash words in place.
//
// There is one portable form and, on x86-64 processors that have the instructions, faster
// forms: the message schedule in AVX2 or AVX-512 vector registers beside the rounds in general
// registers, and SHA-256 on the processor's SHA instructions. Every form gives the same hash
// words; the digest functions use the fastest one this processor runs, chosen once.
#include <cstddef>
#include <cstdint>

enum class TKI_sha2Engine { portable, avx2, avx512, shaInstructions };

using TKI_sha256BlockFunction = void (*)(std::uint32_t hash[8], const unsigned char* blocks,
                                         std::size_t count);
using TKI_sha512BlockFunction = void (*)(std::uint64_t hash[8], const unsigned char* blocks,
                                         std::size_t count);

// The compression of one engine; null when this build or this processor does not have it
// (SHA-512 has no form on the SHA instructions).
TKI_sha256BlockFunction sha256BlockFunction(TKI_sha2Engine engine);
TKI_sha512BlockFunction sha512BlockFunction(TKI_sha2Engine engine);

// The engines the digest functions use.
TKI_sha2Engine sha256Engine();
TKI_sha2Engine sha512Engine();

// "portable", "AVX2", "AVX-512" or "SHA instructions".
const char* sha2EngineName(TKI_sha2Engine engine);

// The round constants of FIPS 180-4.
extern const std::uint32_t TKI_sha256RoundConstants[64];
extern const std::uint64_t TKI_sha512RoundConstants[80];

// The forms of the x86-64 build (TKI_sha2BlocksX86.cpp); each may be called only when the
// processor has its instructions.
void sha256BlocksAvx2(std::uint32_t hash[8], const unsigned char* blocks, std::size_t count);
void sha256BlocksAvx512(std::uint32_t hash[8], const unsigned char* blocks, std::size_t count);
void sha256BlocksShaInstructions(std::uint32_t hash[8], const unsigned char* blocks,
                                 std::size_t count);
void sha512BlocksAvx2(std::uint64_t hash[8], const unsigned char* blocks, std::size_t count);
void sha512BlocksAvx512(std::uint64_t hash[8], const unsigned char* blocks, std::size_t count);
