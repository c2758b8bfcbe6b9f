#pragma once
// The AES block cipher (128-, 192- and 256-bit keys), table-driven.
#include <cstdint>

// Expands `key` (keyBits 128, 192 or 256) into the encryption schedule. Result: the number of
// rounds (10, 12, 14), or 0 for an unsupported key length (the schedule is then untouched).
int aesSetEncryptKey(std::uint32_t roundKeys[64], const unsigned char* key, int keyBits);
// The same for the equivalent inverse cipher (decryption schedule).
int aesSetDecryptKey(std::uint32_t roundKeys[64], const unsigned char* key, int keyBits);

// One 16-byte block through the cipher; `in` and `out` may be the same buffer.
void aesEncryptBlock(const std::uint32_t* roundKeys, int rounds, const unsigned char in[16], unsigned char out[16]);
void aesDecryptBlock(const std::uint32_t* roundKeys, int rounds, const unsigned char in[16], unsigned char out[16]);
