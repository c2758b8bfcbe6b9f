#pragma once
// SHA-256, SHA-384 and SHA-512 digests (FIPS 180-4), computed with the fastest form of the
// compression that this processor runs (TKI_sha2Blocks.h); every form gives the same digests.
#include <cstdint>
#include <string>

struct TKI_sha256Context {
    std::uint32_t length[2];   // bytes absorbed so far, low word first
    std::uint32_t hash[8];     // running hash value H0..H7
    unsigned char block[64];   // bytes of the current, incomplete block
};

// Also the context of SHA-384.
struct TKI_sha512Context {
    std::uint64_t length[2];   // bytes absorbed so far, low word first
    std::uint64_t hash[8];
    unsigned char block[128];
};

int sha256Init(TKI_sha256Context* context);
void sha256Update(const unsigned char* bytes, std::uint32_t count, TKI_sha256Context* context);
void sha256Final(unsigned char digest[32], TKI_sha256Context* context);

int sha384Init(TKI_sha512Context* context);
int sha512Init(TKI_sha512Context* context);
// Absorbs bytes for SHA-384 and SHA-512 alike.
void sha512Update(const unsigned char* bytes, std::uint32_t count, TKI_sha512Context* context);
void sha384Final(unsigned char digest[48], TKI_sha512Context* context);
void sha512Final(unsigned char digest[64], TKI_sha512Context* context);

// The SHA-256 digest of `count` bytes. False, with nothing written, when a pointer is null or the
// count is 0.
bool sha256Digest(const unsigned char* bytes, std::uint64_t count, unsigned char digest[32]);

// The SHA-256 digest of a zero-terminated text as 64 lower-case hexadecimal digits; the empty
// text for an empty (or null) input.
std::string sha256HexText(const char* text);
