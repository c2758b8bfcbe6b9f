/*
 * Computes the AES tables at compile time, expands keys into round-key words and runs single
 * blocks and CBC sequences through them. A caller expands the key for one direction, then passes
 * the words and the returned round count to the cipher functions; a schedule of the other
 * direction gives wrong bytes, not an error. The public block functions go through a function
 * table settled on first use, which is either the portable one defined here or the one built on
 * processor instructions. Apart from the function-local statics that keep this choice, all
 * changing state lives in the caller's buffers.
 */
#include "core/TKI_aesBlock.h"

#include <array>
#include <cstring>
#include <type_traits>

#include "platform/processor.h"

namespace {

// Tables of the cipher, computed at compile time from the field arithmetic of GF(2^8) with the
// polynomial x^8 + x^4 + x^3 + x + 1.
using ByteTable = std::array<unsigned char, 256>;
using WordTable = std::array<std::uint32_t, 256>;

// The shift happens in int, so bits pushed past bit 7 survive until the cast drops them: 0x81
// rotated by 1 is 0x102 | 0x01, cut to 0x03.
constexpr unsigned char rotl8(unsigned char x, int n)
{
    return static_cast<unsigned char>((x << n) | (x >> (8 - n)));
}

// Multiplies by shift and add: for each set bit of b the current multiple of a is XORed in, and a
// doubles on every pass. gmul(0x80, 2) skips bit 0, doubles a to 0x1b, then adds it for bit 1 and
// returns 0x1b.
constexpr unsigned char gmul(unsigned char a, unsigned char b)
{
    unsigned char product = 0;
    while (b != 0) {
        if (b & 1) product ^= a;
        // When bit 7 is set, doubling leaves the field; the cast drops x^8 and 0x1b, the rest of
        // the polynomial, is XORed in its place.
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
        // The three shifts and the 0x09 correction together divide q by 3. On the first pass q
        // goes 1, 0x03, 0x0f, 0xff, 0xf6, and 3 times 0xf6 is 1 in the field; the transform below
        // then yields box[3] = 0x7b.
        q = static_cast<unsigned char>(q ^ (q << 1));
        q = static_cast<unsigned char>(q ^ (q << 2));
        q = static_cast<unsigned char>(q ^ (q << 4));
        if (q & 0x80) q ^= 0x09;
        box[p] = static_cast<unsigned char>(q ^ rotl8(q, 1) ^ rotl8(q, 2) ^ rotl8(q, 3) ^ rotl8(q, 4) ^ 0x63);
    } while (p != 1);
    // Zero has no inverse and p never reaches it, so its entry is set by hand to the constant of
    // the affine transform.
    box[0] = 0x63;
    return box;
}

constexpr ByteTable kSbox = makeSbox();

// The substitution is a permutation, so this loop fills every entry exactly once; kSbox[0] = 0x63
// gives box[0x63] = 0.
constexpr ByteTable makeInverseSbox()
{
    ByteTable box{};
    for (int i = 0; i < 256; ++i) box[kSbox[i]] = static_cast<unsigned char>(i);
    return box;
}

constexpr ByteTable kInverseSbox = makeInverseSbox();

// The bytes are widened before the shift because a byte of 0x80 or more shifted by 24 would not
// fit a signed int.
constexpr std::uint32_t word(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3)
{
    return (std::uint32_t(b0) << 24) | (std::uint32_t(b1) << 16) | (std::uint32_t(b2) << 8) | b3;
}

// n must be 1 to 31: with 0 the left shift would be by 32 bits, which is undefined. The table
// makers therefore treat rotation 0 apart.
constexpr std::uint32_t rotr32(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Round tables of the encryption: SubBytes and MixColumns of one byte in each of the four
// positions of a column.
constexpr WordTable makeEncryptTable(int rotation)
{
    WordTable table{};
    for (int i = 0; i < 256; ++i) {
        const unsigned char s = kSbox[i];
        // One column of the MixColumns matrix (2, 1, 1, 3) times the substituted byte. For i = 0,
        // s is 0x63 and w is 0xc66363a5; with rotation 8 the entry becomes 0xa5c66363.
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
        // The column of the inverse matrix (14, 9, 13, 11). For i = 0, s is 0x52 and w is
        // 0x51f4a750.
        const std::uint32_t w = word(gmul(s, 14), gmul(s, 9), gmul(s, 13), gmul(s, 11));
        table[i] = rotation == 0 ? w : rotr32(w, rotation);
    }
    return table;
}

// Tables 1 to 3 are table 0 rotated by one, two and three bytes, so a round needs only lookups and
// XORs, at the price of 1 KB for each table.
constexpr WordTable kTe0 = makeEncryptTable(0);
constexpr WordTable kTe1 = makeEncryptTable(8);
constexpr WordTable kTe2 = makeEncryptTable(16);
constexpr WordTable kTe3 = makeEncryptTable(24);
constexpr WordTable kTd0 = makeDecryptTable(0);
constexpr WordTable kTd1 = makeDecryptTable(8);
constexpr WordTable kTd2 = makeDecryptTable(16);
constexpr WordTable kTd3 = makeDecryptTable(24);

// Powers of 2 in the field, held in the top byte; doubling 0x80 wraps to 0x1b. Ten suffice, as the
// 128-bit schedule uses the most: its last multiple of 4 is i = 40, index 9.
constexpr std::uint32_t kRoundConstants[10] = {
    0x01000000, 0x02000000, 0x04000000, 0x08000000, 0x10000000,
    0x20000000, 0x40000000, 0x80000000, 0x1b000000, 0x36000000,
};

inline std::uint32_t load32(const unsigned char* p) { return word(p[0], p[1], p[2], p[3]); }

inline std::uint32_t subWord(std::uint32_t w)
{
    return word(kSbox[w >> 24], kSbox[(w >> 16) & 0xff], kSbox[(w >> 8) & 0xff], kSbox[w & 0xff]);
}

// The 0 for any other length is the failure signal that both schedule functions hand on to their
// callers.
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

// Each word is the word one key length back XORed with the word just before it, the latter
// transformed at certain positions. Key sizes of 4, 6 and 8 words give 44, 52 and 60 schedule
// words, so 64 is room enough.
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
            // Rotating right by 24 is rotating left by one byte: 0x09cf4f3c becomes 0xcf4f3c09.
            // With 4 key words, i = 4 takes constant 0 and i = 8 constant 1.
            temp = subWord(rotr32(temp, 24)) ^ kRoundConstants[i / keyWords - 1];
        } else if (keyWords > 6 && i % keyWords == 4) {
            // Only 256-bit keys get here, at i = 12, 20 and so on: the standard asks for an extra
            // substitution halfway through each group of eight words.
            temp = subWord(temp);
        }
        roundKeys[i] = roundKeys[i - keyWords] ^ temp;
    }
    return rounds;
}

// Builds the encryption schedule in place and converts it, so the decryption rounds can walk
// forward through the words just as the encryption rounds do.
int aesSetDecryptKey(std::uint32_t roundKeys[64], const unsigned char* key, int keyBits)
{
    const int rounds = aesSetEncryptKey(roundKeys, key, keyBits);
    if (rounds == 0) return 0;
    // Round keys in reverse order ...
    for (int i = 0, j = 4 * rounds; i < j; i += 4, j -= 4) {
        // Whole round keys trade places while the word order inside each is kept. With 10 rounds
        // the swaps stop at i = j = 20, leaving the middle key where it is.
        for (int k = 0; k < 4; ++k) {
            const std::uint32_t t = roundKeys[i + k];
            roundKeys[i + k] = roundKeys[j + k];
            roundKeys[j + k] = t;
        }
    }
    // ... and InvMixColumns applied to all but the first and the last.
    for (int i = 4; i < 4 * rounds; ++i) {
        const std::uint32_t w = roundKeys[i];
        // The kTd tables start with the inverse substitution, so looking up through kSbox first
        // cancels it and only InvMixColumns remains. The outermost keys are left alone because
        // they are XORed in where no column mixing takes place.
        roundKeys[i] = kTd0[kSbox[w >> 24]] ^ kTd1[kSbox[(w >> 16) & 0xff]] ^ kTd2[kSbox[(w >> 8) & 0xff]] ^
                       kTd3[kSbox[w & 0xff]];
    }
    return rounds;
}

namespace {

// Gives the same value as load32 through one unaligned read; memcpy avoids both alignment and
// aliasing trouble. Bytes 01 02 03 04 become 0x01020304 on either byte order.
inline std::uint32_t loadWord(const unsigned char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return __builtin_bswap32(v);
#else
    return v;
#endif
}

inline void storeWord(unsigned char* p, std::uint32_t v)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    std::memcpy(p, &v, sizeof v);
}

// Byte 0 is row 0 of a column and sits at the top of the word, matching word() and loadWord.
inline std::uint32_t byte0(std::uint32_t w) { return w >> 24; }
inline std::uint32_t byte1(std::uint32_t w) { return (w >> 16) & 0xff; }
inline std::uint32_t byte2(std::uint32_t w) { return (w >> 8) & 0xff; }
inline std::uint32_t byte3(std::uint32_t w) { return w & 0xff; }

// The state of one block as four column words.
struct t_state {
    std::uint32_t c0, c1, c2, c3;
};

inline t_state loadState(const unsigned char* p)
{
    return {loadWord(p), loadWord(p + 4), loadWord(p + 8), loadWord(p + 12)};
}

inline void storeState(unsigned char* p, const t_state& s)
{
    storeWord(p, s.c0);
    storeWord(p + 4, s.c1);
    storeWord(p + 8, s.c2);
    storeWord(p + 12, s.c3);
}

inline t_state operator^(const t_state& a, const t_state& b)
{
    return {a.c0 ^ b.c0, a.c1 ^ b.c1, a.c2 ^ b.c2, a.c3 ^ b.c3};
}

// Reads four words from rk; callers advance the pointer by 4 words a round.
inline t_state roundKey(const std::uint32_t* rk) { return {rk[0], rk[1], rk[2], rk[3]}; }

// One round of the encryption: each column takes row r from column c + r (ShiftRows).
inline t_state encryptRound(const std::uint32_t* rk, const t_state& s)
{
    return {kTe0[byte0(s.c0)] ^ kTe1[byte1(s.c1)] ^ kTe2[byte2(s.c2)] ^ kTe3[byte3(s.c3)] ^ rk[0],
            kTe0[byte0(s.c1)] ^ kTe1[byte1(s.c2)] ^ kTe2[byte2(s.c3)] ^ kTe3[byte3(s.c0)] ^ rk[1],
            kTe0[byte0(s.c2)] ^ kTe1[byte1(s.c3)] ^ kTe2[byte2(s.c0)] ^ kTe3[byte3(s.c1)] ^ rk[2],
            kTe0[byte0(s.c3)] ^ kTe1[byte1(s.c0)] ^ kTe2[byte2(s.c1)] ^ kTe3[byte3(s.c2)] ^ rk[3]};
}

// The last round has no MixColumns, so plain substitution bytes are assembled here instead of
// using the round tables.
inline t_state encryptLastRound(const std::uint32_t* rk, const t_state& s)
{
    const ByteTable& b = kSbox;
    return {word(b[byte0(s.c0)], b[byte1(s.c1)], b[byte2(s.c2)], b[byte3(s.c3)]) ^ rk[0],
            word(b[byte0(s.c1)], b[byte1(s.c2)], b[byte2(s.c3)], b[byte3(s.c0)]) ^ rk[1],
            word(b[byte0(s.c2)], b[byte1(s.c3)], b[byte2(s.c0)], b[byte3(s.c1)]) ^ rk[2],
            word(b[byte0(s.c3)], b[byte1(s.c0)], b[byte2(s.c1)], b[byte3(s.c2)]) ^ rk[3]};
}

// One round of the equivalent inverse cipher: row r from column c - r (InvShiftRows).
inline t_state decryptRound(const std::uint32_t* rk, const t_state& s)
{
    return {kTd0[byte0(s.c0)] ^ kTd1[byte1(s.c3)] ^ kTd2[byte2(s.c2)] ^ kTd3[byte3(s.c1)] ^ rk[0],
            kTd0[byte0(s.c1)] ^ kTd1[byte1(s.c0)] ^ kTd2[byte2(s.c3)] ^ kTd3[byte3(s.c2)] ^ rk[1],
            kTd0[byte0(s.c2)] ^ kTd1[byte1(s.c1)] ^ kTd2[byte2(s.c0)] ^ kTd3[byte3(s.c3)] ^ rk[2],
            kTd0[byte0(s.c3)] ^ kTd1[byte1(s.c2)] ^ kTd2[byte2(s.c1)] ^ kTd3[byte3(s.c0)] ^ rk[3]};
}

// Takes the round key that was left without InvMixColumns, because this round mixes no columns
// either.
inline t_state decryptLastRound(const std::uint32_t* rk, const t_state& s)
{
    const ByteTable& b = kInverseSbox;
    return {word(b[byte0(s.c0)], b[byte1(s.c3)], b[byte2(s.c2)], b[byte3(s.c1)]) ^ rk[0],
            word(b[byte0(s.c1)], b[byte1(s.c0)], b[byte2(s.c3)], b[byte3(s.c2)]) ^ rk[1],
            word(b[byte0(s.c2)], b[byte1(s.c1)], b[byte2(s.c0)], b[byte3(s.c3)]) ^ rk[2],
            word(b[byte0(s.c3)], b[byte1(s.c2)], b[byte2(s.c1)], b[byte3(s.c0)]) ^ rk[3]};
}

// The encryption's rounds are one chain, block after block; a loop over them runs as fast as
// they can.
inline t_state encryptRounds(const std::uint32_t* rk, int rounds, t_state s)
{
    // One key goes in before the first round, so n rounds consume n + 1 keys: 10 rounds read words
    // 0 to 43.
    s = s ^ roundKey(rk);
    for (int r = 1; r < rounds; ++r) s = encryptRound(rk + 4 * r, s);
    return encryptLastRound(rk + 4 * rounds, s);
}

// The decryption's rounds are a constant of each function below, so that the loops over them
// unroll and two blocks' rounds can be interleaved.
template <int Rounds>
t_state decryptRounds(const std::uint32_t* rk, t_state s)
{
    s = s ^ roundKey(rk);
#pragma GCC unroll 14
    for (int r = 1; r < Rounds; ++r) s = decryptRound(rk + 4 * r, s);
    return decryptLastRound(rk + 4 * Rounds, s);
}

// Two blocks at once: their rounds do not depend on each other, so the table reads of one fill
// the waits of the other.
template <int Rounds>
void decryptRoundsOfTwo(const std::uint32_t* rk, t_state& a, t_state& b)
{
    a = a ^ roundKey(rk);
    b = b ^ roundKey(rk);
#pragma GCC unroll 14
    for (int r = 1; r < Rounds; ++r) {
        a = decryptRound(rk + 4 * r, a);
        b = decryptRound(rk + 4 * r, b);
    }
    a = decryptLastRound(rk + 4 * Rounds, a);
    b = decryptLastRound(rk + 4 * Rounds, b);
}

template <int Rounds>
void cbcDecryptRun(const std::uint32_t* rk, unsigned char chain[16], const unsigned char* in, unsigned char* out,
                   std::size_t count)
{
    // Every cipher block is read before its plain block is written: in and out may be the same
    // buffer.
    t_state previous = loadState(chain);
    // Five blocks run as two pairs and one single block below.
    for (; count >= 2; count -= 2, in += 32, out += 32) {
        const t_state c0 = loadState(in);
        const t_state c1 = loadState(in + 16);
        // The rounds overwrite p0 and p1, while the cipher words c0 and c1 are still needed for
        // chaining after out may have replaced them in memory.
        t_state p0 = c0;
        t_state p1 = c1;
        decryptRoundsOfTwo<Rounds>(rk, p0, p1);
        storeState(out, p0 ^ previous);
        storeState(out + 16, p1 ^ c0);
        previous = c1;
    }
    if (count == 1) {
        const t_state c = loadState(in);
        storeState(out, decryptRounds<Rounds>(rk, c) ^ previous);
        previous = c;
    }
    storeState(chain, previous);
}

// Calls f with the rounds as a constant (10, 12 or 14; the schedules have no other count).
template <typename Function>
void withRounds(int rounds, Function f)
{
    // For any other count f is not called, so the output and the chain stay as they were.
    if (rounds == 10)
        f(std::integral_constant<int, 10>());
    else if (rounds == 12)
        f(std::integral_constant<int, 12>());
    else if (rounds == 14)
        f(std::integral_constant<int, 14>());
}

void tableEncryptBlock(const std::uint32_t* rk, int rounds, const unsigned char in[16], unsigned char out[16])
{
    storeState(out, encryptRounds(rk, rounds, loadState(in)));
}

void tableDecryptBlock(const std::uint32_t* rk, int rounds, const unsigned char in[16], unsigned char out[16])
{
    // r is an integral_constant, whose call operator is constexpr; that is why r() can serve as a
    // template argument inside the lambda.
    withRounds(rounds, [&](auto r) { storeState(out, decryptRounds<r()>(rk, loadState(in))); });
}

void tableCbcEncrypt(const std::uint32_t* rk, int rounds, unsigned char chain[16], const unsigned char* in,
                     unsigned char* out, std::size_t count)
{
    // c is both the running chain and the last output, so a count of 0 writes the chain back
    // unchanged.
    t_state c = loadState(chain);
    for (std::size_t i = 0; i < count; ++i, in += 16, out += 16) {
        c = encryptRounds(rk, rounds, loadState(in) ^ c);
        storeState(out, c);
    }
    storeState(chain, c);
}

void tableCbcDecrypt(const std::uint32_t* rk, int rounds, unsigned char chain[16], const unsigned char* in,
                     unsigned char* out, std::size_t count)
{
    withRounds(rounds, [&](auto r) { cbcDecryptRun<r()>(rk, chain, in, out, count); });
}

// The order must follow the members of TKI_aesEngineFunctions. The encrypting and decrypting
// functions have the same types, so the compiler would accept them swapped.
const TKI_aesEngineFunctions kTableFunctions = {&tableEncryptBlock, &tableDecryptBlock, &tableCbcEncrypt,
                                                &tableCbcDecrypt};

bool engineRuns(TKI_aesEngine engine)
{
    switch (engine) {
    case TKI_aesEngine::table: return true;
    case TKI_aesEngine::aesInstructions:
#if defined(__x86_64__)
        return platform::processorFeatures().aes;
#else
        return false;
#endif
    }
    return false;
}

// The dereference relies on aesEngine returning only an engine that engineRuns accepts, with the
// table form as the fallback that is always accepted. The static is initialised once, even when
// several threads arrive together.
const TKI_aesEngineFunctions& chosenFunctions()
{
    static const TKI_aesEngineFunctions& functions = *aesEngineFunctions(aesEngine());
    return functions;
}

}  // namespace

const TKI_aesEngineFunctions* aesEngineFunctions(TKI_aesEngine engine)
{
    if (!engineRuns(engine)) return nullptr;
    switch (engine) {
    case TKI_aesEngine::table: return &kTableFunctions;
    case TKI_aesEngine::aesInstructions:
#if defined(__x86_64__)
        return &TKI_aesInstructionFunctions;
#else
        // Not reached, since engineRuns has already refused; the branch keeps the instruction
        // table's symbol out of builds that do not define it.
        return nullptr;
#endif
    }
    return nullptr;
}

TKI_aesEngine aesEngine()
{
    static const TKI_aesEngine chosen =
        engineRuns(TKI_aesEngine::aesInstructions) ? TKI_aesEngine::aesInstructions : TKI_aesEngine::table;
    return chosen;
}

const char* aesEngineName(TKI_aesEngine engine)
{
    switch (engine) {
    case TKI_aesEngine::table: return "table";
    case TKI_aesEngine::aesInstructions: return "AES instructions";
    }
    return "table";
}

void aesEncryptBlock(const std::uint32_t* rk, int rounds, const unsigned char in[16], unsigned char out[16])
{
    chosenFunctions().encryptBlock(rk, rounds, in, out);
}

void aesDecryptBlock(const std::uint32_t* rk, int rounds, const unsigned char in[16], unsigned char out[16])
{
    chosenFunctions().decryptBlock(rk, rounds, in, out);
}

void aesWipe(void* bytes, std::size_t count)
{
    // Writes through a volatile pointer count as observable behaviour, so they stay even when the
    // memory is not read again.
    volatile unsigned char* p = static_cast<volatile unsigned char*>(bytes);
    while (count-- > 0) *p++ = 0;
}
