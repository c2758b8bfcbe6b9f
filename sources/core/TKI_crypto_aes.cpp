/*
 * Wraps the AES context in a string interface: encryption runs the context first and then Base64,
 * decryption undoes Base64 first. The context holds the key between calls, so a key must be
 * accepted before any text can be processed. File decryption bypasses Base64 and streams raw
 * bytes.
 */
#include "core/TKI_crypto_aes.h"

#include "core/TKI_aesContext.h"
#include "core/TKI_base64.h"

TKI_crypto_aes::TKI_crypto_aes() : m_context(new TKI_aesContext) {}

TKI_crypto_aes::~TKI_crypto_aes() = default;

bool TKI_crypto_aes::setKey(const std::string& keyText)
{
    m_context->setKey(keyText.c_str());
    // True means failure here, unlike the other methods' results.
    return m_context->status() != kAesOk;
}

bool TKI_crypto_aes::encrypt(const std::string& plain, std::string& cipherText)
{
    return encryptWith(plain, nullptr, cipherText);
}

bool TKI_crypto_aes::encrypt(const std::string& plain, const unsigned char iv[16], std::string& cipherText)
{
    // A null IV is refused here because encryptWith would take it as a request to draw a random
    // one.
    if (iv == nullptr) {
        cipherText.clear();
        return false;
    }
    return encryptWith(plain, iv, cipherText);
}

bool TKI_crypto_aes::encryptWith(const std::string& plain, const unsigned char* iv, std::string& cipherText)
{
    std::string cipherBytes;
    if (m_context->encryptText(plain, cipherBytes, iv) != kAesOk) {
        cipherText.clear();
        return false;
    }
    cipherText = base64Encode(reinterpret_cast<const unsigned char*>(cipherBytes.data()), cipherBytes.size());
    return !cipherText.empty();
}

bool TKI_crypto_aes::decrypt(const std::string& cipherText, std::string& plain)
{
    const std::string cipherBytes = base64Decode(cipherText);
    if (cipherBytes.size() < 16) return false;
    // Decrypting into a local keeps the caller's text intact on failure.
    std::string result;
    if (m_context->decryptText(cipherBytes, result) != kAesOk) return false;
    plain.swap(result);
    return true;
}

bool TKI_crypto_aes::decryptFile(const std::string& path, std::ostream& out)
{
    // A short file or a failed write is not recorded in the status, so the result of this run
    // counts as well.
    const int result = m_context->decryptFile(path.c_str(), out);
    return result == kAesOk && m_context->status() == kAesOk;
}
