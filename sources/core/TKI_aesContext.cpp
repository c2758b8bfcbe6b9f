#include "core/TKI_aesContext.h"

#include <cstring>
#include <iostream>
#include <ostream>

#include "core/TKI_aesBlock.h"
#include "core/TKI_fstream.h"
#include "platform/random.h"

namespace {

const char* const kKeyNotHexMessage = "key must be in hexadecimal notation\n";
const char* const kKeyTooLongMessage = "The key value is too long\n";
const char* const kKeyLengthMessage = "The key length must be 32, 48 or 64 hexadecimal digits\n";
const char* const kFileNotOpenedMessageStart = "The input file: ";
const char* const kFileNotOpenedMessageEnd = " could not be opened\n";

// Overwrites memory in a way the compiler may not drop as a dead store.
void wipe(void* bytes, std::size_t count)
{
    volatile unsigned char* p = static_cast<volatile unsigned char*>(bytes);
    while (count-- > 0) *p++ = 0;
}

void printMessage(const char* text) { std::cout << text << std::flush; }

int hexDigitValue(char c)
{
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

inline void xorBlock(unsigned char* out, const unsigned char* a, const unsigned char* b, std::size_t n = 16)
{
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(a[i] ^ b[i]);
}

}  // namespace

TKI_aesContext::TKI_aesContext()
    : m_roundKeys(), m_rounds(0), m_scheduleKind(kAesNoSchedule), m_key(), m_keyLength(0), m_status(0)
{
}

TKI_aesContext::~TKI_aesContext()
{
    wipe(m_roundKeys, sizeof m_roundKeys);
    wipe(m_key, sizeof m_key);
}

int TKI_aesContext::setKey(const char* keyText)
{
    unsigned char key[32] = {};
    int digits = 0;
    int result = kAesOk;
    for (const char* p = keyText != nullptr ? keyText : ""; *p != '\0'; ++p) {
        if (digits == 64) {
            printMessage(kKeyTooLongMessage);
            result = kAesKeyTooLong;
            break;
        }
        const int value = hexDigitValue(*p);
        if (value < 0) {
            printMessage(kKeyNotHexMessage);
            result = kAesKeyNotHex;
            break;
        }
        if (digits % 2 == 0) {
            key[digits / 2] = static_cast<unsigned char>(value << 4);
        } else {
            key[digits / 2] = static_cast<unsigned char>(key[digits / 2] | value);
        }
        ++digits;
    }
    if (result == kAesOk && (digits < 32 || digits % 16 != 0)) {
        printMessage(kKeyLengthMessage);
        result = kAesKeyBadLength;
    }
    if (result != kAesOk) {
        // A rejected text leaves the key that was accepted before untouched.
        wipe(key, sizeof key);
        m_status = result;
        return result;
    }
    std::memcpy(m_key, key, sizeof key);
    wipe(key, sizeof key);
    m_keyLength = digits / 2;
    return m_status;
}

void TKI_aesContext::loadEncryptSchedule()
{
    m_rounds = aesSetEncryptKey(m_roundKeys, m_key, m_keyLength * 8);
    m_scheduleKind = m_rounds != 0 ? kAesEncryptSchedule : kAesNoSchedule;
}

void TKI_aesContext::loadDecryptSchedule()
{
    m_rounds = aesSetDecryptKey(m_roundKeys, m_key, m_keyLength * 8);
    m_scheduleKind = m_rounds != 0 ? kAesDecryptSchedule : kAesNoSchedule;
}

int TKI_aesContext::encrypt(const unsigned char* plain, std::uint32_t count, std::unique_ptr<unsigned char[]>& buffer,
                            std::uint32_t& length)
{
    buffer.reset();
    length = 0;
    if (m_keyLength == 0) return kAesKeyBadLength;
    if (count > UINT32_MAX - 16 || (plain == nullptr && count > 0)) return kAesNoText;
    loadEncryptSchedule();
    if (m_scheduleKind != kAesEncryptSchedule) return kAesKeyBadLength;
    unsigned char iv[16];
    if (!makeAesIv(iv)) return kAesNoText;

    const std::size_t m = count;
    std::unique_ptr<unsigned char[]> out(new unsigned char[((m + 15) / 16 + 1) * 16 + 1]());
    unsigned char block[16];
    if (m <= 16) {
        std::memset(block, 0, sizeof block);
        if (m > 0) std::memcpy(block, plain, m);
        xorBlock(block, block, iv);
        std::memcpy(out.get(), iv, m);
        aesEncryptBlock(m_roundKeys, m_rounds, block, out.get() + m);
    } else {
        std::memcpy(out.get(), iv, 16);
        unsigned char* o = out.get() + 16;
        const unsigned char* chain = iv;
        std::size_t pos = 0;
        while (pos < m) {
            xorBlock(block, plain + pos, chain);
            aesEncryptBlock(m_roundKeys, m_rounds, block, o);
            pos += 16;
            const std::size_t rest = m - pos;
            if (rest == 0 || rest >= 16) {
                chain = o;
                o += 16;
                continue;
            }
            // Partial last block: encrypt it chained to the block just made, write it first and
            // then as many bytes of that block as the last block has.
            unsigned char previous[16];
            std::memcpy(previous, o, 16);
            std::memset(block, 0, sizeof block);
            std::memcpy(block, plain + pos, rest);
            xorBlock(block, block, previous);
            aesEncryptBlock(m_roundKeys, m_rounds, block, o);
            std::memcpy(o + 16, previous, rest);
            wipe(previous, sizeof previous);
            pos = m;
        }
    }
    wipe(block, sizeof block);
    buffer = std::move(out);
    length = static_cast<std::uint32_t>(m + 16);
    return kAesOk;
}

void TKI_aesContext::decryptShortForm(const unsigned char* cipher, std::size_t n, unsigned char* plain) const
{
    // The bytes before the last block are the start of the IV.
    const std::size_t t = n - 16;
    unsigned char d[16];
    aesDecryptBlock(m_roundKeys, m_rounds, cipher + t, d);
    xorBlock(plain, d, cipher, t);
    wipe(d, sizeof d);
}

void TKI_aesContext::decryptSwappedPair(const unsigned char* swapped, const unsigned char* tail, std::size_t t,
                                        const unsigned char* chain, unsigned char* plain) const
{
    // D(swapped) is the padded last plain block XOR the block before it; that block is rebuilt
    // from the t bytes that follow and the tail of D, whose last plain bytes are zero.
    unsigned char d[16];
    aesDecryptBlock(m_roundKeys, m_rounds, swapped, d);
    unsigned char rebuilt[16];
    std::memcpy(rebuilt, tail, t);
    std::memcpy(rebuilt + t, d + t, 16 - t);
    xorBlock(plain + 16, d, tail, t);
    aesDecryptBlock(m_roundKeys, m_rounds, rebuilt, d);
    xorBlock(plain, d, chain);
    wipe(d, sizeof d);
    wipe(rebuilt, sizeof rebuilt);
}

int TKI_aesContext::decrypt(const unsigned char* cipher, std::uint32_t count, std::unique_ptr<unsigned char[]>& buffer,
                            std::uint32_t& length)
{
    buffer.reset();
    length = 0;
    if (cipher == nullptr || count < 16) return kAesShortInput;
    if (m_keyLength == 0) return kAesKeyBadLength;
    loadDecryptSchedule();
    if (m_scheduleKind != kAesDecryptSchedule) return kAesKeyBadLength;

    const std::size_t n = count;
    std::unique_ptr<unsigned char[]> out(new unsigned char[n + 1 < 33 ? 33 : n + 1]());
    unsigned char d[16];
    std::size_t produced = 0;
    if (n <= 32) {
        decryptShortForm(cipher, n, out.get());
        produced = n - 16;
    } else {
        const unsigned char* chain = cipher;
        std::size_t pos = 16;
        while (pos < n) {
            const unsigned char* b = cipher + pos;
            const std::size_t rest = n - pos - 16;
            if (rest > 0 && rest < 16) {
                decryptSwappedPair(b, b + 16, rest, chain, out.get() + produced);
                produced += 16 + rest;
                break;
            }
            aesDecryptBlock(m_roundKeys, m_rounds, b, d);
            xorBlock(out.get() + produced, d, chain);
            produced += 16;
            chain = b;
            pos += 16;
        }
    }
    wipe(d, sizeof d);
    buffer = std::move(out);
    length = static_cast<std::uint32_t>(produced);
    return kAesOk;
}

int TKI_aesContext::encryptText(const std::string& in, std::string& out)
{
    if (in.size() > UINT32_MAX) return kAesNoText;
    std::unique_ptr<unsigned char[]> buffer;
    std::uint32_t length = 0;
    const int result = encrypt(reinterpret_cast<const unsigned char*>(in.data()),
                               static_cast<std::uint32_t>(in.size()), buffer, length);
    if (!buffer) return kAesNoText;
    out.assign(reinterpret_cast<const char*>(buffer.get()), length);
    return result;
}

int TKI_aesContext::decryptText(const std::string& in, std::string& out)
{
    if (in.empty() || in.size() > UINT32_MAX) return kAesNoText;
    std::unique_ptr<unsigned char[]> buffer;
    std::uint32_t length = 0;
    const int result = decrypt(reinterpret_cast<const unsigned char*>(in.data()),
                               static_cast<std::uint32_t>(in.size()), buffer, length);
    if (!buffer) return kAesNoText;
    out.assign(reinterpret_cast<const char*>(buffer.get()), length);
    wipe(buffer.get(), length);
    return result;
}

int TKI_aesContext::decryptFile(const char* path, std::ostream& out)
{
    TKI_ifstream in;
    if (path != nullptr && *path != '\0') in.open(path, TKI_modeIn | TKI_modeBinary);
    if (!in.is_open()) {
        std::cout << kFileNotOpenedMessageStart << (path != nullptr ? path : "") << kFileNotOpenedMessageEnd
                  << std::flush;
        m_status = kAesFileNotOpened;
        in.close();
        return kAesFileNotOpened;
    }
    if (m_keyLength == 0) return kAesKeyBadLength;
    loadDecryptSchedule();
    if (m_scheduleKind != kAesDecryptSchedule) return kAesKeyBadLength;

    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(0, std::ios::beg);
    if (end < 0 || !in) return kAesShortInput;
    const std::uint64_t fileLength = static_cast<std::uint64_t>(end);

    unsigned char block[32];
    unsigned char plain[32];
    int result = kAesOk;
    if (fileLength <= 32) {
        in.read(reinterpret_cast<char*>(block), 32);
        const std::uint64_t got = static_cast<std::uint64_t>(in.gcount());
        if (got != fileLength || fileLength < 16) {
            result = kAesShortInput;
        } else {
            decryptShortForm(block, static_cast<std::size_t>(fileLength), plain);
            out.write(reinterpret_cast<const char*>(plain), static_cast<std::streamsize>(fileLength - 16));
            if (out.bad()) result = kAesWriteFailed;
        }
    } else {
        unsigned char chain[16];
        in.read(reinterpret_cast<char*>(chain), 16);
        std::uint64_t remaining = fileLength - 16;
        if (in.gcount() != 16) {
            remaining = 0;
            result = kAesShortInput;
        }
        while (remaining > 0 && !in.eof()) {
            in.read(reinterpret_cast<char*>(block), 16);
            if (in.gcount() != 16) {
                result = kAesShortInput;
                break;
            }
            remaining -= 16;
            std::size_t plainCount = 16;
            if (remaining > 0 && remaining < 16) {
                // The swapped last block, followed by the head of the block before it.
                const std::size_t t = static_cast<std::size_t>(remaining);
                in.read(reinterpret_cast<char*>(block + 16), static_cast<std::streamsize>(t));
                if (static_cast<std::size_t>(in.gcount()) != t) {
                    result = kAesShortInput;
                    break;
                }
                decryptSwappedPair(block, block + 16, t, chain, plain);
                plainCount = 16 + t;
                remaining = 0;
            } else {
                aesDecryptBlock(m_roundKeys, m_rounds, block, plain);
                xorBlock(plain, plain, chain);
                std::memcpy(chain, block, 16);
            }
            out.write(reinterpret_cast<const char*>(plain), static_cast<std::streamsize>(plainCount));
            if (out.bad()) {
                result = kAesWriteFailed;
                break;
            }
        }
        wipe(chain, sizeof chain);
    }
    wipe(plain, sizeof plain);
    in.close();
    return result;
}

bool makeAesIv(unsigned char iv[16]) { return platform::fillRandomBytes(iv, 16); }
