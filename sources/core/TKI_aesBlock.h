#pragma once
// The AES block cipher (FIPS-197; 128-, 192- and 256-bit keys) and the CBC runs of whole blocks
// that TKI_aesContext chains its cipher texts from.
//
// The key schedule is the FIPS-197 one, as 32-bit words (the first key byte in the word's most
// significant byte), for the encryption or for the equivalent inverse cipher. Two engines work
// from it and give the same bytes: the table form (four 256-word round tables a direction), which
// runs everywhere, and, on x86-64 processors that have them, the processor's AES instructions.
// The cipher uses the fastest engine this processor runs, chosen once; aesEngineFunctions gives
// any engine by name, so that each can be run (and compared) on its own.
#include <cstddef>
#include <cstdint>

// Expands `key` (keyBits 128, 192 or 256) into the encryption schedule. Result: the number of
// rounds (10, 12, 14), or 0 for an unsupported key length (the schedule is then untouched).
int aesSetEncryptKey(std::uint32_t roundKeys[64], const unsigned char* key, int keyBits);
// The same for the equivalent inverse cipher (decryption schedule).
int aesSetDecryptKey(std::uint32_t roundKeys[64], const unsigned char* key, int keyBits);

// One 16-byte block through the cipher of the chosen engine; `in` and `out` may be the same
// buffer.
void aesEncryptBlock(const std::uint32_t* roundKeys, int rounds, const unsigned char in[16], unsigned char out[16]);
void aesDecryptBlock(const std::uint32_t* roundKeys, int rounds, const unsigned char in[16], unsigned char out[16]);

enum class TKI_aesEngine { table, aesInstructions };

// What an engine does. Every function takes the schedule of its direction and its rounds.
// The CBC runs take `count` whole blocks; `chain` holds the block before the first one (the IV)
// on entry and the last cipher block on return. `in` and `out` are either the same buffer or do
// not overlap.
struct TKI_aesEngineFunctions {
    void (*encryptBlock)(const std::uint32_t* roundKeys, int rounds, const unsigned char in[16],
                         unsigned char out[16]);
    void (*decryptBlock)(const std::uint32_t* roundKeys, int rounds, const unsigned char in[16],
                         unsigned char out[16]);
    // out[i] = E(in[i] XOR out[i - 1]), out[-1] = chain.
    void (*cbcEncrypt)(const std::uint32_t* roundKeys, int rounds, unsigned char chain[16], const unsigned char* in,
                       unsigned char* out, std::size_t count);
    // out[i] = D(in[i]) XOR in[i - 1], in[-1] = chain.
    void (*cbcDecrypt)(const std::uint32_t* roundKeys, int rounds, unsigned char chain[16], const unsigned char* in,
                       unsigned char* out, std::size_t count);
};

// The functions of one engine; null when this build or this processor does not have it.
const TKI_aesEngineFunctions* aesEngineFunctions(TKI_aesEngine engine);
// The engine the cipher uses: the fastest this processor runs.
TKI_aesEngine aesEngine();
// "table" or "AES instructions".
const char* aesEngineName(TKI_aesEngine engine);

// Overwrites memory that held keys or plain bytes, in a way the compiler may not drop as a dead
// store.
void aesWipe(void* bytes, std::size_t count);

// The x86-64 engine (TKI_aesBlockX86.cpp); may be called only when the processor has the AES
// instructions.
extern const TKI_aesEngineFunctions TKI_aesInstructionFunctions;
