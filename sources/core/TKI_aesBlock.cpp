#include "core/TKI_aesBlock.h"

#include <array>

namespace {

// Tables of the cipher, computed at compile time from the field arithmetic of GF(2^8) with the
// polynomial x^8 + x^4 + x^3 + x + 1.
using ByteTable = std::array<unsigned char, 256>;
using WordTable = std::array<std::uint32_t, 256>;

constexpr unsigned char rotl8(unsigned char x, int n)
{
    return static_cast<unsigned char>((x << n) | (x >> (8 - n)));
}

constexpr unsigned char gmul(unsigned char a, unsigned char b)
{
    unsigned char product = 0;
    while (b != 0) {
        if (b & 1) product ^= a;
        a = static_cast<unsigned char>((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
        b >>= 1;
    }
    return product;
}

constexpr ByteTable makeSbox()
{
    ByteTable box{};
    unsigned char p = 1;
    unsigned char q = 1;
    // p runs through every non-zero element (multiplication by 3), q through its inverse
    // (division by 3); the affine transform of the inverse gives the substitution value.
    do {
        p = static_cast<unsigned char>(p ^ (p << 1) ^ ((p & 0x80) ? 0x1b : 0));
        q = static_cast<unsigned char>(q ^ (q << 1));
        q = static_cast<unsigned char>(q ^ (q << 2));
        q = static_cast<unsigned char>(q ^ (q << 4));
        if (q & 0x80) q ^= 0x09;
        box[p] = static_cast<unsigned char>(q ^ rotl8(q, 1) ^ rotl8(q, 2) ^ rotl8(q, 3) ^ rotl8(q, 4) ^ 0x63);
    } while (p != 1);
    box[0] = 0x63;
    return box;
}

constexpr ByteTable kSbox = makeSbox();

constexpr ByteTable makeInverseSbox()
{
    ByteTable box{};
    for (int i = 0; i < 256; ++i) box[kSbox[i]] = static_cast<unsigned char>(i);
    return box;
}

constexpr ByteTable kInverseSbox = makeInverseSbox();

constexpr std::uint32_t word(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3)
{
    return (std::uint32_t(b0) << 24) | (std::uint32_t(b1) << 16) | (std::uint32_t(b2) << 8) | b3;
}

constexpr std::uint32_t rotr32(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Round tables of the encryption: SubBytes and MixColumns of one byte in each of the four
// positions of a column.
constexpr WordTable makeEncryptTable(int rotation)
{
    WordTable table{};
    for (int i = 0; i < 256; ++i) {
        const unsigned char s = kSbox[i];
        const std::uint32_t w = word(gmul(s, 2), s, s, gmul(s, 3));
        table[i] = rotation == 0 ? w : rotr32(w, rotation);
    }
    return table;
}

// Round tables of the equivalent inverse cipher.
constexpr WordTable makeDecryptTable(int rotation)
{
    WordTable table{};
    for (int i = 0; i < 256; ++i) {
        const unsigned char s = kInverseSbox[i];
        const std::uint32_t w = word(gmul(s, 14), gmul(s, 9), gmul(s, 13), gmul(s, 11));
        table[i] = rotation == 0 ? w : rotr32(w, rotation);
    }
    return table;
}

constexpr WordTable kTe0 = makeEncryptTable(0);
constexpr WordTable kTe1 = makeEncryptTable(8);
constexpr WordTable kTe2 = makeEncryptTable(16);
constexpr WordTable kTe3 = makeEncryptTable(24);
constexpr WordTable kTd0 = makeDecryptTable(0);
constexpr WordTable kTd1 = makeDecryptTable(8);
constexpr WordTable kTd2 = makeDecryptTable(16);
constexpr WordTable kTd3 = makeDecryptTable(24);

constexpr std::uint32_t kRoundConstants[10] = {
    0x01000000, 0x02000000, 0x04000000, 0x08000000, 0x10000000,
    0x20000000, 0x40000000, 0x80000000, 0x1b000000, 0x36000000,
};

inline std::uint32_t load32(const unsigned char* p) { return word(p[0], p[1], p[2], p[3]); }

inline void store32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

inline std::uint32_t subWord(std::uint32_t w)
{
    return word(kSbox[w >> 24], kSbox[(w >> 16) & 0xff], kSbox[(w >> 8) & 0xff], kSbox[w & 0xff]);
}

inline int roundsForKeyBits(int keyBits)
{
    switch (keyBits) {
    case 128: return 10;
    case 192: return 12;
    case 256: return 14;
    default: return 0;
    }
}

}  // namespace

int aesSetEncryptKey(std::uint32_t roundKeys[64], const unsigned char* key, int keyBits)
{
    const int rounds = roundsForKeyBits(keyBits);
    if (rounds == 0 || key == nullptr) return 0;
    const int keyWords = keyBits / 32;
    const int totalWords = 4 * (rounds + 1);
    for (int i = 0; i < keyWords; ++i) roundKeys[i] = load32(key + 4 * i);
    for (int i = keyWords; i < totalWords; ++i) {
        std::uint32_t temp = roundKeys[i - 1];
        if (i % keyWords == 0) {
            temp = subWord(rotr32(temp, 24)) ^ kRoundConstants[i / keyWords - 1];
        } else if (keyWords > 6 && i % keyWords == 4) {
            temp = subWord(temp);
        }
        roundKeys[i] = roundKeys[i - keyWords] ^ temp;
    }
    return rounds;
}

int aesSetDecryptKey(std::uint32_t roundKeys[64], const unsigned char* key, int keyBits)
{
    const int rounds = aesSetEncryptKey(roundKeys, key, keyBits);
    if (rounds == 0) return 0;
    // Round keys in reverse order ...
    for (int i = 0, j = 4 * rounds; i < j; i += 4, j -= 4) {
        for (int k = 0; k < 4; ++k) {
            const std::uint32_t t = roundKeys[i + k];
            roundKeys[i + k] = roundKeys[j + k];
            roundKeys[j + k] = t;
        }
    }
    // ... and InvMixColumns applied to all but the first and the last.
    for (int i = 4; i < 4 * rounds; ++i) {
        const std::uint32_t w = roundKeys[i];
        roundKeys[i] = kTd0[kSbox[w >> 24]] ^ kTd1[kSbox[(w >> 16) & 0xff]] ^ kTd2[kSbox[(w >> 8) & 0xff]] ^
                       kTd3[kSbox[w & 0xff]];
    }
    return rounds;
}

namespace {

// One pass of a block through the cipher. Both directions share the shape of a round; they
// differ in their tables and in which column feeds the second and the fourth row: the next
// column for the encryption (ShiftRows), the previous one for the decryption (InvShiftRows).
template <int SecondRowColumn, int FourthRowColumn>
void runRounds(const std::uint32_t* rk, int rounds, const WordTable& t0, const WordTable& t1, const WordTable& t2,
               const WordTable& t3, const ByteTable& box, const unsigned char in[16], unsigned char out[16])
{
    std::uint32_t s[4];
    for (int c = 0; c < 4; ++c) s[c] = load32(in + 4 * c) ^ rk[c];
    for (int r = 1; r < rounds; ++r) {
        rk += 4;
        std::uint32_t t[4];
        for (int c = 0; c < 4; ++c) {
            t[c] = t0[s[c] >> 24] ^ t1[(s[(c + SecondRowColumn) % 4] >> 16) & 0xff] ^ t2[(s[(c + 2) % 4] >> 8) & 0xff] ^
                   t3[s[(c + FourthRowColumn) % 4] & 0xff] ^ rk[c];
        }
        for (int c = 0; c < 4; ++c) s[c] = t[c];
    }
    rk += 4;
    for (int c = 0; c < 4; ++c) {
        store32(out + 4 * c, word(box[s[c] >> 24], box[(s[(c + SecondRowColumn) % 4] >> 16) & 0xff],
                                  box[(s[(c + 2) % 4] >> 8) & 0xff], box[s[(c + FourthRowColumn) % 4] & 0xff]) ^
                                 rk[c]);
    }
}

}  // namespace

void aesEncryptBlock(const std::uint32_t* rk, int rounds, const unsigned char in[16], unsigned char out[16])
{
    runRounds<1, 3>(rk, rounds, kTe0, kTe1, kTe2, kTe3, kSbox, in, out);
}

void aesDecryptBlock(const std::uint32_t* rk, int rounds, const unsigned char in[16], unsigned char out[16])
{
    runRounds<3, 1>(rk, rounds, kTd0, kTd1, kTd2, kTd3, kInverseSbox, in, out);
}
