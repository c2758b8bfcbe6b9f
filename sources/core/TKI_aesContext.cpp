/*
 * Turns a hexadecimal key text into round keys and encrypts or decrypts buffers, strings and whole
 * files in CBC, with cipher text stealing, so that a cipher text is exactly 16 bytes longer than
 * its plain text. setKey stores just the key bytes; each operation expands them anew for its own
 * direction into the one schedule of the context, so directions may alternate, but two threads
 * must not share a context without a lock. Up to 16 plain bytes take a short form that carries
 * only the start of the IV, while longer texts carry all of it. Decryption tells the forms apart
 * by length alone: up to 32 cipher bytes is the short one.
 */
#include "core/TKI_aesContext.h"

#include <cstring>
#include <iostream>
#include <ostream>

#include "core/TKI_fstream.h"
#include "platform/random.h"

namespace {

const char* const kKeyNotHexMessage = "key must be in hexadecimal notation\n";
const char* const kKeyTooLongMessage = "The key value is too long\n";
const char* const kKeyLengthMessage = "The key length must be 32, 48 or 64 hexadecimal digits\n";
const char* const kFileNotOpenedMessageStart = "The input file: ";
const char* const kFileNotOpenedMessageEnd = " could not be opened\n";

// The cipher blocks a whole-file decryption reads and writes at a time.
constexpr std::size_t kFileChunkBlocks = 4096;

void printMessage(const char* text) { std::cout << text << std::flush; }

// Lower case is folded to upper case first, so 'b' and 'B' both give 11; 'g' becomes 'G' and falls
// through to -1.
int hexDigitValue(char c)
{
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// out may be the same as a or b, since each byte is read before its own position is written; the
// encryption uses this to XOR a block in place. A smaller n serves partial blocks.
inline void xorBlock(unsigned char* out, const unsigned char* a, const unsigned char* b, std::size_t n = 16)
{
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(a[i] ^ b[i]);
}

}  // namespace

// A new context has an engine but no key: until setKey accepts one, the key length of 0 makes
// encryption and decryption return kAesKeyBadLength.
TKI_aesContext::TKI_aesContext()
    : m_engine(aesEngineFunctions(aesEngine())),
      m_roundKeys(),
      m_rounds(0),
      m_scheduleKind(kAesNoSchedule),
      m_key(),
      m_keyLength(0),
      m_status(0)
{
}

TKI_aesContext::~TKI_aesContext()
{
    // The schedule is wiped as well as the key, because the key's own words are part of it.
    aesWipe(m_roundKeys, sizeof m_roundKeys);
    aesWipe(m_key, sizeof m_key);
}

// A refused engine leaves the current one in place. The engines work from the same schedule
// format, so changing between operations needs no new key.
bool TKI_aesContext::useEngine(TKI_aesEngine engine)
{
    const TKI_aesEngineFunctions* functions = aesEngineFunctions(engine);
    if (functions == nullptr) return false;
    m_engine = functions;
    return true;
}

// Parses into a local array and copies to the members only once the whole text has been accepted.
int TKI_aesContext::setKey(const char* keyText)
{
    unsigned char key[32] = {};
    int digits = 0;
    int result = kAesOk;
    // A null text is read as an empty one and so ends in the length error below.
    for (const char* p = keyText != nullptr ? keyText : ""; *p != '\0'; ++p) {
        // Tested before the character is looked at, so any 65th character counts as too long,
        // hexadecimal or not. It also keeps digits / 2 within the 32 bytes of the array.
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
            // The first digit of a pair fills the upper half and the second is ORed in: "4f" gives
            // 0x40, then 0x4f.
            key[digits / 2] = static_cast<unsigned char>(value << 4);
        } else {
            key[digits / 2] = static_cast<unsigned char>(key[digits / 2] | value);
        }
        ++digits;
    }
    // With at most 64 digits, the multiples of 16 from 32 up are just 32, 48 and 64. A count of 40
    // fails, and so does every odd count.
    if (result == kAesOk && (digits < 32 || digits % 16 != 0)) {
        printMessage(kKeyLengthMessage);
        result = kAesKeyBadLength;
    }
    if (result != kAesOk) {
        // A rejected text leaves the key that was accepted before untouched.
        aesWipe(key, sizeof key);
        m_status = result;
        return result;
    }
    // All 32 bytes are copied, so the zeros behind a shorter key overwrite the end of a longer one
    // held before.
    std::memcpy(m_key, key, sizeof key);
    aesWipe(key, sizeof key);
    m_keyLength = digits / 2;
    return m_status;
}

void TKI_aesContext::loadEncryptSchedule()
{
    // The length is kept in bytes and the schedule wants bits: 16 becomes 128. A result of 0
    // rounds marks the schedule as absent, which the callers check before using it.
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
    unsigned char iv[16];
    // Without random bytes nothing is encrypted. A missing key is still told first, as in the
    // overload that takes an IV.
    if (!makeAesIv(iv)) {
        buffer.reset();
        length = 0;
        return m_keyLength == 0 ? kAesKeyBadLength : kAesNoText;
    }
    return encrypt(plain, count, iv, buffer, length);
}

int TKI_aesContext::encrypt(const unsigned char* plain, std::uint32_t count, const unsigned char iv[16],
                            std::unique_ptr<unsigned char[]>& buffer, std::uint32_t& length)
{
    // Clearing first means that every failing return leaves a null buffer and length 0, which the
    // text functions rely on. The old buffer is freed here, so plain must not point into it.
    buffer.reset();
    length = 0;
    if (m_keyLength == 0) return kAesKeyBadLength;
    // The limit keeps m + 16 within the 32-bit length. A null plain is accepted only with a count
    // of 0, which encrypts to a single block.
    if (count > UINT32_MAX - 16 || (plain == nullptr && count > 0) || iv == nullptr) return kAesNoText;
    loadEncryptSchedule();
    if (m_scheduleKind != kAesEncryptSchedule) return kAesKeyBadLength;

    const std::size_t m = count;
    // Not zero-filled: every byte up to m + 16 is written, the rest is cleared below.
    const std::size_t size = ((m + 15) / 16 + 1) * 16 + 1;
    // The size is the plain length rounded up to blocks, plus one block and one byte, so at least
    // one zero follows the cipher text: m = 5 uses 21 of 33 bytes, m = 16 uses 32 of 33.
    std::unique_ptr<unsigned char[]> out(new unsigned char[size]);
    unsigned char block[16];
    // The zero-padded text is XORed with the IV and encrypted as one block, preceded by the first
    // m IV bytes: 5 plain bytes give 5 + 16 = 21. The other IV bytes are not needed, as they would
    // only recover padding.
    if (m <= 16) {
        std::memset(block, 0, sizeof block);
        if (m > 0) std::memcpy(block, plain, m);
        xorBlock(block, block, iv);
        std::memcpy(out.get(), iv, m);
        m_engine->encryptBlock(m_roundKeys, m_rounds, block, out.get() + m);
    } else {
        // The whole blocks in CBC after the IV; a partial last block is encrypted chained to the
        // last whole one, written in its place, and followed by as many bytes of that block as
        // the partial one has.
        std::memcpy(out.get(), iv, 16);
        // For m = 40, whole is 2 and rest is 8. The IV takes bytes 0 to 15 and the two blocks 16
        // to 47; the final block then replaces bytes 32 to 47, and 8 bytes of the block it
        // displaced go to 48 to 55.
        const std::size_t whole = m / 16;
        const std::size_t rest = m % 16;
        unsigned char chain[16];
        std::memcpy(chain, iv, 16);
        // On return chain holds a copy of the last whole cipher block, which is why that block can
        // be overwritten in out and its first bytes still be appended after it.
        m_engine->cbcEncrypt(m_roundKeys, m_rounds, chain, plain, out.get() + 16, whole);
        if (rest > 0) {
            unsigned char* last = out.get() + 16 * whole;
            std::memset(block, 0, sizeof block);
            std::memcpy(block, plain + 16 * whole, rest);
            xorBlock(block, block, chain);
            m_engine->encryptBlock(m_roundKeys, m_rounds, block, last);
            std::memcpy(last + 16, chain, rest);
        }
        aesWipe(chain, sizeof chain);
    }
    std::memset(out.get() + m + 16, 0, size - (m + 16));
    aesWipe(block, sizeof block);
    buffer = std::move(out);
    length = static_cast<std::uint32_t>(m + 16);
    return kAesOk;
}

// n must be 16 to 32, or the subtraction below wraps or the XOR runs past one block. For n = 21,
// five IV bytes come first and five plain bytes are written; n = 16 writes none.
void TKI_aesContext::decryptShortForm(const unsigned char* cipher, std::size_t n, unsigned char* plain) const
{
    // The bytes before the last block are the start of the IV.
    const std::size_t t = n - 16;
    unsigned char d[16];
    m_engine->decryptBlock(m_roundKeys, m_rounds, cipher + t, d);
    xorBlock(plain, d, cipher, t);
    aesWipe(d, sizeof d);
}

// Undoes the swap at the end of a long text and writes 16 + t plain bytes, with t from 1 to 15.
// chain is the cipher block before the displaced one, or the IV if there is none.
void TKI_aesContext::decryptSwappedPair(const unsigned char* swapped, const unsigned char* tail, std::size_t t,
                                        const unsigned char* chain, unsigned char* plain) const
{
    // D(swapped) is the padded last plain block XOR the block before it; that block is rebuilt
    // from the t bytes that follow and the tail of D, whose last plain bytes are zero.
    unsigned char d[16];
    m_engine->decryptBlock(m_roundKeys, m_rounds, swapped, d);
    unsigned char rebuilt[16];
    std::memcpy(rebuilt, tail, t);
    // Where the padding was zero, D holds the displaced block's own bytes. With t = 8, the first 8
    // bytes come from tail and the last 8 from d.
    std::memcpy(rebuilt + t, d + t, 16 - t);
    // The later plain block is written first, because d is reused for the rebuilt block on the
    // next line.
    xorBlock(plain + 16, d, tail, t);
    m_engine->decryptBlock(m_roundKeys, m_rounds, rebuilt, d);
    xorBlock(plain, d, chain);
    aesWipe(d, sizeof d);
    aesWipe(rebuilt, sizeof rebuilt);
}

int TKI_aesContext::decrypt(const unsigned char* cipher, std::uint32_t count, std::unique_ptr<unsigned char[]>& buffer,
                            std::uint32_t& length)
{
    buffer.reset();
    length = 0;
    // 16 bytes is the cipher text of an empty plain text; it succeeds with length 0 and a buffer
    // that is not null.
    if (cipher == nullptr || count < 16) return kAesShortInput;
    if (m_keyLength == 0) return kAesKeyBadLength;
    loadDecryptSchedule();
    if (m_scheduleKind != kAesDecryptSchedule) return kAesKeyBadLength;

    const std::size_t n = count;
    // Not zero-filled: the plain bytes are written, the rest is cleared below.
    const std::size_t size = n + 1 < 33 ? 33 : n + 1;
    std::unique_ptr<unsigned char[]> out(new unsigned char[size]);
    std::size_t produced = 0;
    if (n <= 32) {
        decryptShortForm(cipher, n, out.get());
        produced = n - 16;
    } else {
        // After the IV, whole blocks in CBC; a partial tail of t bytes makes the block before it
        // the swapped last block.
        const std::size_t body = n - 16;
        const std::size_t t = body % 16;
        // For n = 56, body is 40 and t is 8, so one block runs in CBC and the remaining 24 bytes
        // are the swapped block and its tail. For n = 33, whole is 0 and chain stays the IV.
        const std::size_t whole = body / 16 - (t > 0 ? 1 : 0);
        unsigned char chain[16];
        std::memcpy(chain, cipher, 16);
        m_engine->cbcDecrypt(m_roundKeys, m_rounds, chain, cipher + 16, out.get(), whole);
        produced = 16 * whole;
        if (t > 0) {
            const unsigned char* swapped = cipher + 16 + produced;
            decryptSwappedPair(swapped, swapped + 16, t, chain, out.get() + produced);
            produced += 16 + t;
        }
        aesWipe(chain, sizeof chain);
    }
    // At least one zero byte always follows the plain text, though length does not count it.
    std::memset(out.get() + produced, 0, size - produced);
    buffer = std::move(out);
    length = static_cast<std::uint32_t>(produced);
    return kAesOk;
}

int TKI_aesContext::encryptText(const std::string& in, std::string& out, const unsigned char* iv)
{
    // Checked before the cast to 32 bits, which would otherwise silently shorten the text.
    if (in.size() > UINT32_MAX) return kAesNoText;
    std::unique_ptr<unsigned char[]> buffer;
    std::uint32_t length = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(in.data());
    const auto count = static_cast<std::uint32_t>(in.size());
    const int result = iv != nullptr ? encrypt(bytes, count, iv, buffer, length) : encrypt(bytes, count, buffer, length);
    // A null buffer stands for every failure, told here as kAesNoText with out unchanged. As out
    // is assigned only at the end, it may be the same string as in.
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
    // The buffer holds plain text, and freeing it would not clear it.
    aesWipe(buffer.get(), length);
    return result;
}

// Works like decrypt but holds at most one chunk of the file in memory. Plain bytes reach out
// before the end of the file has been read, so after an error out may already hold a part of the
// text.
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

    // The length must be known beforehand, because it decides between the short and the long form
    // and shows where the swapped pair begins.
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(0, std::ios::beg);
    if (end < 0 || !in) return kAesShortInput;
    const std::uint64_t fileLength = static_cast<std::uint64_t>(end);

    unsigned char block[32];
    unsigned char plain[32];
    int result = kAesOk;
    if (fileLength <= 32) {
        // Asks for 32 bytes even from a shorter file, so a file that no longer has the measured
        // length, longer or shorter, shows as a mismatch.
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
            // With nothing remaining, t and wholeBytes both become 0 and the steps below are
            // skipped.
            remaining = 0;
            result = kAesShortInput;
        }
        // The whole blocks in chunks, each written as soon as it is decrypted; then, after a
        // partial tail of t bytes, the swapped last block and the tail.
        const std::size_t t = static_cast<std::size_t>(remaining % 16);
        // A 56-byte file leaves 40 after the IV: t is 8 and 40 - 24 = 16 bytes are whole blocks.
        // More than 32 file bytes leave at least 17, so the subtraction cannot go below zero.
        std::uint64_t wholeBytes = remaining - (t > 0 ? 16 + t : 0);
        std::unique_ptr<unsigned char[]> chunk;
        if (wholeBytes > 0) chunk.reset(new unsigned char[16 * kFileChunkBlocks]);
        while (result == kAesOk && wholeBytes > 0 && !in.eof()) {
            const std::size_t wanted =
                static_cast<std::size_t>(wholeBytes < 16 * kFileChunkBlocks ? wholeBytes : 16 * kFileChunkBlocks);
            // wanted is a multiple of 16, since both the remaining whole bytes and the chunk size
            // are.
            in.read(reinterpret_cast<char*>(chunk.get()), static_cast<std::streamsize>(wanted));
            const std::size_t got = static_cast<std::size_t>(in.gcount());
            // The whole blocks of a short read are written before the failure is told.
            const std::size_t blocks = got / 16;
            // Decrypts in place, which the engines allow, and leaves the last cipher block in
            // chain for the next chunk or the swapped pair.
            m_engine->cbcDecrypt(m_roundKeys, m_rounds, chain, chunk.get(), chunk.get(), blocks);
            out.write(reinterpret_cast<const char*>(chunk.get()), static_cast<std::streamsize>(16 * blocks));
            aesWipe(chunk.get(), 16 * blocks);
            // A failed write is told in preference to a short read when both happen in one pass;
            // either ends the loop.
            if (out.bad()) result = kAesWriteFailed;
            else if (got != wanted) result = kAesShortInput;
            wholeBytes -= got;
        }
        if (result == kAesOk && t > 0 && !in.eof()) {
            in.read(reinterpret_cast<char*>(block), static_cast<std::streamsize>(16 + t));
            // The pair can be undone only with all 16 + t bytes present, so a shorter read writes
            // nothing of it.
            if (static_cast<std::size_t>(in.gcount()) != 16 + t) {
                result = kAesShortInput;
            } else {
                decryptSwappedPair(block, block + 16, t, chain, plain);
                out.write(reinterpret_cast<const char*>(plain), static_cast<std::streamsize>(16 + t));
                if (out.bad()) result = kAesWriteFailed;
            }
        }
        aesWipe(chain, sizeof chain);
    }
    // Only plain is wiped here, as block has held nothing but cipher bytes from the file.
    aesWipe(plain, sizeof plain);
    in.close();
    return result;
}

bool makeAesIv(unsigned char iv[16]) { return platform::fillRandomBytes(iv, 16); }
