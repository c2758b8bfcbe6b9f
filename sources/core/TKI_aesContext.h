#pragma once
// Byte-level AES work behind TKI_crypto_aes: key text parsing, the CBC chaining with a leading
// IV and ciphertext stealing, and whole-file decryption.
//
// Cipher text of a plain text P of m bytes (E = block encryption, IV = 16 fresh random bytes or
// the caller's, pad(X) = X followed by zero bytes up to 16); always m + 16 bytes:
//   m <= 16:             the first m bytes of IV, then E(pad(P) XOR IV)
//   m > 16, m % 16 == 0: IV, then plain CBC over the blocks of P
//   m > 16, last block Pk with t = 1..15 bytes: IV, C1 .. Ck-2 as in CBC, then
//                        E(pad(Pk) XOR Ck-1) followed by the first t bytes of Ck-1
//                        (the last two blocks swapped, Ck-1 = E(Pk-1 XOR Ck-2)).
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "core/TKI_aesBlock.h"

// Result and status codes.
enum : int {
    kAesOk = 0,
    kAesNoText = -1,         // text operation without input or without output
    kAesKeyNotHex = -2,      // key text has a character that is not a hexadecimal digit
    kAesKeyTooLong = -3,     // key text longer than 64 digits
    kAesKeyBadLength = -4,   // key text not 32, 48 or 64 digits long; also: no key accepted yet
    kAesFileNotOpened = -5,  // input file could not be opened
    kAesShortInput = -7,     // fewer input bytes than needed (file shorter than 16 bytes, short read)
    kAesWriteFailed = -8,    // writing to the output stream failed
};

// Schedule kinds.
enum : int {
    kAesNoSchedule = 16,
    kAesEncryptSchedule = 17,
    kAesDecryptSchedule = 18,
};

class TKI_aesContext {
public:
    TKI_aesContext();
    ~TKI_aesContext();  // overwrites the key and the round keys
    TKI_aesContext(const TKI_aesContext&) = delete;
    TKI_aesContext& operator=(const TKI_aesContext&) = delete;

    // Parses a zero-terminated key text of 32, 48 or 64 hexadecimal digits. On success the key
    // is replaced and the result is the recorded status (0 unless an earlier call failed); on
    // failure the reason is printed, the code (-2, -3, -4) recorded and returned, and the key
    // stays as it was.
    int setKey(const char* keyText);

    // Encrypts `count` bytes into a new buffer of the layout above plus a terminating zero byte;
    // `length` = count + 16. -4 and no buffer while no key has been accepted; -1 and no buffer
    // when count + 16 does not fit in 32 bits or no IV could be drawn. Otherwise 0.
    int encrypt(const unsigned char* plain, std::uint32_t count, std::unique_ptr<unsigned char[]>& buffer,
                std::uint32_t& length);
    // The same with the caller's IV (-1 and no buffer for none). An IV must never serve two
    // different plain texts under one key: derive it from the key and the text, or draw it.
    int encrypt(const unsigned char* plain, std::uint32_t count, const unsigned char iv[16],
                std::unique_ptr<unsigned char[]>& buffer, std::uint32_t& length);
    // Decrypts `count` cipher bytes into a new buffer that is zero-filled beyond the plain text.
    // -7 and no buffer for fewer than 16 bytes, -4 and no buffer while no key has been accepted.
    int decrypt(const unsigned char* cipher, std::uint32_t count, std::unique_ptr<unsigned char[]>& buffer,
                std::uint32_t& length);

    // Text forms of encrypt and decrypt: out := the cipher (plain) bytes. -1 when no buffer came
    // back (decryptText: also for an empty input). encryptText takes the caller's IV when one is
    // given, else draws one. decryptText wipes its plain buffer.
    int encryptText(const std::string& in, std::string& out, const unsigned char* iv = nullptr);
    int decryptText(const std::string& in, std::string& out);

    // Decrypts a whole file of cipher bytes (UTF-8 path) into `out`: 0, -5 (cannot be opened,
    // reported on standard output), -7 (short file or short read) or -8 (output failed).
    // Plain text written before a failure stays in `out`.
    int decryptFile(const char* path, std::ostream& out);

    // The block engine of the later operations (the fastest one this processor runs until then);
    // false, and the engine unchanged, when this processor or build does not have it.
    bool useEngine(TKI_aesEngine engine);

    int status() const { return m_status; }
    int rounds() const { return m_rounds; }
    int scheduleKind() const { return m_scheduleKind; }
    int keyLength() const { return m_keyLength; }

private:
    void loadEncryptSchedule();
    void loadDecryptSchedule();
    // With the decryption schedule loaded: the n - 16 plain bytes of a cipher text of n bytes
    // (16 to 32) in the short form.
    void decryptShortForm(const unsigned char* cipher, std::size_t n, unsigned char* plain) const;
    // With the decryption schedule loaded: the last 16 + t plain bytes from the swapped last
    // block, the t bytes after it and the cipher block before the pair (or the IV).
    void decryptSwappedPair(const unsigned char* swapped, const unsigned char* tail, std::size_t t,
                            const unsigned char* chain, unsigned char* plain) const;

    const TKI_aesEngineFunctions* m_engine;
    std::uint32_t m_roundKeys[64];
    int m_rounds;
    int m_scheduleKind;
    unsigned char m_key[32];
    int m_keyLength;
    int m_status;
};

// Fills a 16-byte IV from the operating system's random source. False when none could be drawn.
bool makeAesIv(unsigned char iv[16]);
