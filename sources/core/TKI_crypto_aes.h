#pragma once
// AES front end of the runtime: the key comes as hexadecimal text, cipher texts are exchanged as
// Base64 text. The cipher text is a 16-byte IV followed by AES in CBC mode, with ciphertext
// stealing for a partial last block (see TKI_aesContext for the exact layout).
#include <iosfwd>
#include <memory>
#include <string>

class TKI_aesContext;

class TKI_crypto_aes {
public:
    TKI_crypto_aes();
    virtual ~TKI_crypto_aes();
    TKI_crypto_aes(const TKI_crypto_aes&) = delete;
    TKI_crypto_aes& operator=(const TKI_crypto_aes&) = delete;

    // Sets the key from 32, 48 or 64 hexadecimal digits (either letter case). A rejected text
    // prints its reason to standard output (never the key) and leaves the previous key in place.
    // Result: true when the context has a failure recorded, now or from an earlier call.
    bool setKey(const std::string& keyText);

    // cipherText := Base64 of the cipher text of `plain` (any bytes). False, with cipherText
    // empty, when nothing could be encrypted (no key accepted yet, or a text of 4 GiB or more).
    bool encrypt(const std::string& plain, std::string& cipherText);
    // The same with the caller's 16-byte IV, so that the same text gives the same cipher text.
    // An IV must never serve two different texts under one key: derive it from the key and the
    // text (a keyed hash of the text), never from a counter or a constant.
    bool encrypt(const std::string& plain, const unsigned char iv[16], std::string& cipherText);

    // plain := the decryption of a Base64 cipher text. False, with `plain` left as it was, when
    // the text decodes to fewer than 16 bytes or no key has been accepted. There is no integrity
    // check: a wrong key or a damaged text gives wrong bytes with success.
    bool decrypt(const std::string& cipherText, std::string& plain);

    // Decrypts a whole file (UTF-8 path) holding raw cipher bytes into `out`. True when the whole
    // file was decrypted and written and no failure is recorded in the context.
    bool decryptFile(const std::string& path, std::ostream& out);

private:
    // Either form of encrypt: the given IV, or a drawn one when iv is null.
    bool encryptWith(const std::string& plain, const unsigned char* iv, std::string& cipherText);

    std::unique_ptr<TKI_aesContext> m_context;
};
