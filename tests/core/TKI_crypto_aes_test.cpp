/*
 * Tests AES encryption and decryption at three levels: single blocks and CBC runs through the
 * engine function tables, TKI_aesContext with its recorded status, and the TKI_crypto_aes front
 * end, whose text form is base64. Cipher text is a 16-byte IV followed by as many bytes as the
 * plain text has. Results are compared with published examples, between engines, with the openssl
 * command and with a Python reference. A context needs a key before use, and encrypting or
 * decrypting switches its key schedule to the matching kind. The engine loops cover what the
 * processor offers, so coverage depends on the machine.
 */
#include "core/TKI_crypto_aes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/TKI_aesBlock.h"
#include "core/TKI_aesContext.h"
#include "core/TKI_base64.h"
#include "platform/processor.h"
#include "test_support.h"

namespace {

std::string toHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The unsigned loop variable keeps bytes above 127 from giving a negative index. 0xa7 becomes
    // 'a' from the high four bits (10) and '7' from the low four.
    for (unsigned char b : bytes) {
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 15]);
    }
    return hex;
}

std::string fromHex(const std::string& hex)
{
    std::string bytes;
    // Writing the test as i + 1 < size avoids the wrap-around of size - 1 on an empty text, and
    // leaves a lone last digit unread.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Keys are kept as hexadecimal text, the form setKey takes, so a length in digits times 4 is the
// key size in bits: 32 digits make 128. Tests of the block functions turn them into bytes with
// fromHex first.
const std::string kKey128 = "000102030405060708090a0b0c0d0e0f";
const std::string kKey192 = "000102030405060708090a0b0c0d0e0f1011121314151617";
const std::string kKey256 = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

const TKI_aesEngine kEngines[] = {TKI_aesEngine::table, TKI_aesEngine::aesInstructions};

// The engines this processor runs; every test of the cipher runs on each of them.
std::vector<TKI_aesEngine> enginesHere()
{
    // A null function table marks an engine this processor cannot run. The table engine is
    // required to exist by the first test, so the loops over this list do run.
    std::vector<TKI_aesEngine> engines;
    for (const TKI_aesEngine engine : kEngines)
        if (aesEngineFunctions(engine) != nullptr) engines.push_back(engine);
    return engines;
}

// Cipher bytes (IV included) of `plain` under `key`, on the engine.
std::string encryptBytes(const std::string& key, const std::string& plain,
                         TKI_aesEngine engine = aesEngine())
{
    // A new context for each call keeps an earlier key, schedule or recorded failure from
    // affecting the result. The checks are EXPECT and not ASSERT because ASSERT cannot be used in
    // a function that returns a value; after a failure the caller gets whatever cipher then holds.
    TKI_aesContext context;
    EXPECT_TRUE(context.useEngine(engine));
    EXPECT_EQ(context.setKey(key.c_str()), kAesOk);
    std::string cipher;
    EXPECT_EQ(context.encryptText(plain, cipher), kAesOk);
    return cipher;
}

std::string decryptBytes(const std::string& key, const std::string& cipher,
                         TKI_aesEngine engine = aesEngine())
{
    TKI_aesContext context;
    EXPECT_TRUE(context.useEngine(engine));
    EXPECT_EQ(context.setKey(key.c_str()), kAesOk);
    std::string plain;
    EXPECT_EQ(context.decryptText(cipher, plain), kAesOk);
    return plain;
}

// The engine the runtime uses is the fastest this processor has, and each one can be chosen
// for a context, so that the tests below run every engine here.
TEST(AesEngines, TheFastestIsChosenAndEachCanBeForced)
{
    ASSERT_NE(aesEngineFunctions(TKI_aesEngine::table), nullptr);
    const bool instructions = platform::processorFeatures().aes;
    EXPECT_EQ(aesEngineFunctions(TKI_aesEngine::aesInstructions) != nullptr, instructions);
    EXPECT_EQ(aesEngine(), instructions ? TKI_aesEngine::aesInstructions : TKI_aesEngine::table);
    std::printf("AES uses %s; engines run here: %zu of 2\n", aesEngineName(aesEngine()), enginesHere().size());
    for (const TKI_aesEngine engine : kEngines) {
        SCOPED_TRACE(aesEngineName(engine));
        TKI_aesContext context;
        EXPECT_EQ(context.useEngine(engine), aesEngineFunctions(engine) != nullptr);
    }
#if defined(__x86_64__)
    if (!instructions) std::printf("this processor has no AES instructions: their engine is not tested here\n");
#endif
}

TEST(AesBlockCipher, Fips197AppendixCExamples)
{
    const struct {
        const std::string& key;
        int rounds;
        const char* cipher;
    } vectors[] = {
        {kKey128, 10, "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {kKey192, 12, "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {kKey256, 14, "8ea2b7ca516745bfeafc49904b496089"},
    };
    const std::string plain = fromHex("00112233445566778899aabbccddeeff");
    for (const TKI_aesEngine engine : enginesHere()) {
        const TKI_aesEngineFunctions& f = *aesEngineFunctions(engine);
        for (const auto& v : vectors) {
            SCOPED_TRACE(std::string(aesEngineName(engine)) + ", key of " + std::to_string(v.key.size() * 4) + " bits");
            const std::string key = fromHex(v.key);
            const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
            const int bits = static_cast<int>(key.size() * 8);
            // AES expands a key to four words for each round plus four more: 14 rounds need 60
            // words, so 64 hold every key size.
            std::uint32_t schedule[64];
            unsigned char block[16];

            ASSERT_EQ(aesSetEncryptKey(schedule, keyBytes, bits), v.rounds);
            std::memcpy(block, plain.data(), 16);
            f.encryptBlock(schedule, v.rounds, block, block);  // in place
            EXPECT_EQ(toHex(std::string(reinterpret_cast<char*>(block), 16)), v.cipher);

            // The decryption schedule replaces the encryption one in the same array. The block
            // still holds the cipher text just checked, so decrypting it must lead back to the
            // plain text.
            ASSERT_EQ(aesSetDecryptKey(schedule, keyBytes, bits), v.rounds);
            f.decryptBlock(schedule, v.rounds, block, block);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 16), plain);
        }
    }
    std::uint32_t schedule[64];
    const unsigned char key[32] = {};
    // A bit count that is not a key size is answered with 0 rounds, not with a schedule.
    EXPECT_EQ(aesSetEncryptKey(schedule, key, 160), 0);
    EXPECT_EQ(aesSetDecryptKey(schedule, key, 64), 0);
}

TEST(AesKeyText, AcceptsOnlyThirtyTwoFortyEightOrSixtyFourHexDigits)
{
    const std::string k64 = "00112233445566778899AABBCCDDEEFF00112233445566778899aabbccddeeff";
    // The cases also settle which complaint wins when two apply. More than 64 characters is too
    // long even if the extra one is an x, which is not a digit; up to 64, a wrong character
    // outranks a wrong length, so 0x and 32 digits, 34 characters, is reported as not hexadecimal.
    const struct {
        std::string text;
        int status;
        // In bytes, half the digits: 48 digits give 24. It stays 0 after a rejected text because
        // the context never had a key.
        int keyLength;
        const char* message;
    } cases[] = {
        {k64.substr(0, 32), kAesOk, 16, ""},
        {"aAbBcCdDeEfF" + k64.substr(0, 36), kAesOk, 24, ""},
        {k64, kAesOk, 32, ""},
        {k64.substr(0, 31), kAesKeyBadLength, 0, "The key length must be 32, 48 or 64 hexadecimal digits\n"},
        {k64.substr(0, 33), kAesKeyBadLength, 0, "The key length must be 32, 48 or 64 hexadecimal digits\n"},
        {k64.substr(0, 40), kAesKeyBadLength, 0, "The key length must be 32, 48 or 64 hexadecimal digits\n"},
        {"", kAesKeyBadLength, 0, "The key length must be 32, 48 or 64 hexadecimal digits\n"},
        {k64 + "0", kAesKeyTooLong, 0, "The key value is too long\n"},
        {k64 + "x", kAesKeyTooLong, 0, "The key value is too long\n"},
        {"0x" + k64.substr(0, 32), kAesKeyNotHex, 0, "key must be in hexadecimal notation\n"},
        {k64.substr(0, 31) + "g", kAesKeyNotHex, 0, "key must be in hexadecimal notation\n"},
        {k64.substr(0, 16) + " " + k64.substr(0, 16), kAesKeyNotHex, 0, "key must be in hexadecimal notation\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("key text of " + std::to_string(c.text.size()) + " characters");
        TKI_aesContext context;
        testing::internal::CaptureStdout();
        EXPECT_EQ(context.setKey(c.text.c_str()), c.status);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(context.status(), c.status);
        EXPECT_EQ(context.keyLength(), c.keyLength);

        TKI_crypto_aes front;
        testing::internal::CaptureStdout();
        EXPECT_EQ(front.setKey(c.text), c.status != kAesOk);  // true means a failure is recorded
        testing::internal::GetCapturedStdout();
    }
}

TEST(AesKeyText, RejectedTextKeepsTheEarlierKeyAndStaysRecorded)
{
    const std::string plain = "a text of more than one block, with a partial last block";
    // Made in another context with the same key, so it decrypts below only if the rejected texts
    // left that key whole.
    const std::string cipher = encryptBytes(kKey256, plain);

    TKI_aesContext context;
    ASSERT_EQ(context.setKey(kKey256.c_str()), kAesOk);
    testing::internal::CaptureStdout();
    // Valid digits first: a parser that stored bytes as it went would damage the key.
    EXPECT_EQ(context.setKey("ffffffffffffffffffffffffffffffffx"), kAesKeyNotHex);
    // The latest failure replaces the one before it in the record, which is why the good key
    // further down returns kAesKeyBadLength and not kAesKeyNotHex.
    EXPECT_EQ(context.setKey("ffffffffffffffff"), kAesKeyBadLength);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(context.keyLength(), 32);
    std::string back;
    ASSERT_EQ(context.decryptText(cipher, back), kAesOk);
    EXPECT_EQ(back, plain);

    // The failure stays recorded: a later good key is taken but setKey still reports it.
    EXPECT_EQ(context.setKey(kKey128.c_str()), kAesKeyBadLength);
    // The return value above reports the old failure, so the length has to show that the new key
    // is in use.
    EXPECT_EQ(context.keyLength(), 16);

    TKI_crypto_aes front;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(front.setKey("0x00"));
    testing::internal::GetCapturedStdout();
    // True again from the recorded failure of 0x00, yet the key is in force: the cipher text made
    // next opens with kKey128.
    EXPECT_TRUE(front.setKey(kKey128));
    std::string encoded;
    ASSERT_TRUE(front.encrypt(plain, encoded));
    EXPECT_EQ(decryptBytes(kKey128, base64Decode(encoded)), plain);
}

// The buffers are zero-filled beyond the text: the cipher buffer of (ceil(m / 16) + 1) * 16 + 1
// bytes, the plain buffer of n + 1 bytes but at least 33.
TEST(AesCipherText, LengthRoundTripAndBufferTermination)
{
    for (const TKI_aesEngine engine : enginesHere()) {
        for (const std::string* key : {&kKey128, &kKey192, &kKey256}) {
            // One context serves all lengths of a key, so every round trip also changes the
            // schedule from encryption to decryption and back without a new setKey.
            TKI_aesContext context;
            ASSERT_TRUE(context.useEngine(engine));
            ASSERT_EQ(context.setKey(key->c_str()), kAesOk);
            for (std::uint32_t m = 0; m <= 100; ++m) {
                SCOPED_TRACE(std::string(aesEngineName(engine)) + ", key of " + std::to_string(key->size() * 4) +
                             " bits, " + std::to_string(m) + " bytes");
                const std::string plain = testsupport::randomBytes(m, m);
                std::unique_ptr<unsigned char[]> cipher;
                std::uint32_t cipherLength = 0;
                ASSERT_EQ(
                    context.encrypt(reinterpret_cast<const unsigned char*>(plain.data()), m, cipher, cipherLength),
                    kAesOk);
                ASSERT_TRUE(cipher);
                // The IV adds 16 bytes and partial blocks are not padded: 17 bytes give 33, and an
                // empty text gives 16.
                ASSERT_EQ(cipherLength, m + 16);
                EXPECT_EQ(context.scheduleKind(), kAesEncryptSchedule);
                // For m = 17 the buffer has (2 + 1) * 16 + 1 = 49 bytes, so indexes 33 to 48 must
                // be 0. For m = 16 just index 32 is left.
                for (std::uint32_t i = cipherLength; i < ((m + 15) / 16 + 1) * 16 + 1; ++i)
                    EXPECT_EQ(cipher[i], 0) << i;

                std::unique_ptr<unsigned char[]> back;
                std::uint32_t backLength = 0;
                ASSERT_EQ(context.decrypt(cipher.get(), cipherLength, back, backLength), kAesOk);
                EXPECT_EQ(context.scheduleKind(), kAesDecryptSchedule);
                ASSERT_EQ(backLength, m);
                EXPECT_EQ(std::string(reinterpret_cast<char*>(back.get()), backLength), plain);
                // For m = 17 the input is 33 bytes and indexes 17 to 33 are read; for m = 0 the
                // minimum of 33 applies and indexes 0 to 32 are read.
                for (std::uint32_t i = backLength; i < std::max(cipherLength + 1, 33u); ++i)
                    EXPECT_EQ(back[i], 0) << i;
            }
        }
    }
}

// The CBC runs of every engine against each other and against the table form, in place and
// apart, over counts that leave every remainder of the AES instructions' groups of eight blocks.
TEST(AesCipherText, EngineRunsGiveTheSameBytesInPlaceAndApart)
{
    const TKI_aesEngineFunctions& table = *aesEngineFunctions(TKI_aesEngine::table);
    for (const std::string* keyText : {&kKey128, &kKey192, &kKey256}) {
        const std::string key = fromHex(*keyText);
        const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
        std::uint32_t encryption[64];
        std::uint32_t decryption[64];
        const int rounds = aesSetEncryptKey(encryption, keyBytes, static_cast<int>(key.size() * 8));
        ASSERT_EQ(aesSetDecryptKey(decryption, keyBytes, static_cast<int>(key.size() * 8)), rounds);
        for (std::size_t count : {0u, 1u, 2u, 7u, 8u, 9u, 15u, 16u, 17u, 23u, 64u, 100u}) {
            const std::string plain = testsupport::randomBytes(16 * count, static_cast<unsigned>(count) + 77);
            const std::string iv = testsupport::randomBytes(16, static_cast<unsigned>(count));
            const auto* p = reinterpret_cast<const unsigned char*>(plain.data());
            // One byte more than the blocks need. It starts at 0 and is part of the vector
            // comparisons, so a run that writes past its last block shows up.
            std::vector<unsigned char> expected(16 * count + 1);
            unsigned char expectedChain[16];
            std::memcpy(expectedChain, iv.data(), 16);
            // The table engine's output and final chain value are the yardstick for the engines
            // below. Chain values are changed by a run, so each run gets its own copy of the IV.
            table.cbcEncrypt(encryption, rounds, expectedChain, p, expected.data(), count);
            for (const TKI_aesEngine engine : enginesHere()) {
                SCOPED_TRACE(std::string(aesEngineName(engine)) + ", key of " + std::to_string(key.size() * 8) +
                             " bits, " + std::to_string(count) + " blocks");
                const TKI_aesEngineFunctions& f = *aesEngineFunctions(engine);
                std::vector<unsigned char> apart(16 * count + 1);
                std::vector<unsigned char> inPlace(p, p + 16 * count);
                inPlace.push_back(0);
                unsigned char chain[16];
                unsigned char chainInPlace[16];
                std::memcpy(chain, iv.data(), 16);
                std::memcpy(chainInPlace, iv.data(), 16);
                f.cbcEncrypt(encryption, rounds, chain, p, apart.data(), count);
                f.cbcEncrypt(encryption, rounds, chainInPlace, inPlace.data(), inPlace.data(), count);
                EXPECT_EQ(apart, expected);
                EXPECT_EQ(inPlace, expected);
                EXPECT_EQ(std::memcmp(chain, expectedChain, 16), 0);
                EXPECT_EQ(std::memcmp(chainInPlace, expectedChain, 16), 0);

                std::vector<unsigned char> back(16 * count + 1);
                std::memcpy(chain, iv.data(), 16);
                std::memcpy(chainInPlace, iv.data(), 16);
                f.cbcDecrypt(decryption, rounds, chain, expected.data(), back.data(), count);
                // inPlace holds the cipher text from the run above. In CBC each cipher block is
                // also needed to decrypt the next one, so a run in place has to keep it before
                // writing plain text over it.
                f.cbcDecrypt(decryption, rounds, chainInPlace, inPlace.data(), inPlace.data(), count);
                EXPECT_EQ(std::string(back.begin(), back.end() - 1), plain);
                EXPECT_EQ(std::string(inPlace.begin(), inPlace.end() - 1), plain);
                // Encryption and decryption must leave the same chain value, as both end on the
                // last cipher block, so one expected value serves for the two.
                EXPECT_EQ(std::memcmp(chain, expectedChain, 16), 0);
                EXPECT_EQ(std::memcmp(chainInPlace, expectedChain, 16), 0);
                EXPECT_EQ(back.back(), 0) << "a run wrote past its last block";
            }
        }
    }
}

TEST(AesCipherText, FrontEndRoundTripsWithFreshIvs)
{
    TKI_crypto_aes aes;
    ASSERT_FALSE(aes.setKey(kKey128));
    const struct {
        // A std::string with a given length, since the 8-byte case has a zero byte in the middle.
        std::string plain;
        // Four characters for every three bytes begun, IV included: 5 + 16 = 21 bytes give 28, and
        // 1000 + 16 = 1016 bytes give 339 groups, or 1356 characters.
        std::size_t base64Length;
    } cases[] = {
        {"", 24},  // 16 bytes: the encryption of an empty block
        {"hello", 28},
        {std::string(16, 'x'), 44},
        {std::string(20, 'y'), 48},
        {std::string("bin\0ary\xff", 8), 32},
        {std::string(1000, 'z'), 1356},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain.size());
        std::string first;
        std::string second;
        ASSERT_TRUE(aes.encrypt(c.plain, first));
        ASSERT_TRUE(aes.encrypt(c.plain, second));
        EXPECT_EQ(first.size(), c.base64Length);
        EXPECT_NE(first, second) << "two encryptions gave the same IV";
        for (const std::string* encoded : {&first, &second}) {
            // Filled beforehand to show that decrypt replaces the contents instead of adding to
            // them, the empty text included.
            std::string back = "previous";
            ASSERT_TRUE(aes.decrypt(*encoded, back));
            EXPECT_EQ(back, c.plain);
        }
    }
}

TEST(AesCipherText, RefusesShortOrMissingInputAndMissingKey)
{
    TKI_crypto_aes aes;
    std::string out = "untouched";
    // No key accepted yet: nothing is encrypted or decrypted with an undefined key.
    EXPECT_FALSE(aes.encrypt("plain", out));
    // The two directions treat the output differently on failure: encrypt empties it, decrypt
    // leaves it as it was.
    EXPECT_EQ(out, "");
    out = "untouched";
    EXPECT_FALSE(aes.decrypt(base64EncodeText(std::string(32, 'c')), out));
    EXPECT_EQ(out, "untouched");

    ASSERT_FALSE(aes.setKey(kKey256));
    // None of these texts decodes to the 16 bytes of an IV: the first is empty, the second is one
    // byte short, and the last two stop at a character outside the alphabet, the newline hiding a
    // text that would be long enough.
    for (const std::string& text : {std::string(), base64EncodeText(std::string(15, 'c')), std::string("!!!!"),
                                    std::string("\n") + base64EncodeText(std::string(32, 'c'))}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(aes.decrypt(text, out));
        EXPECT_EQ(out, "untouched");
    }

    TKI_aesContext context;
    std::unique_ptr<unsigned char[]> buffer;
    // Starts at 7 so that the 0 expected below must come from one of the refused calls.
    std::uint32_t length = 7;
    const unsigned char bytes[16] = {};
    EXPECT_EQ(context.encrypt(bytes, 16, buffer, length), kAesKeyBadLength);
    EXPECT_FALSE(buffer);
    ASSERT_EQ(context.setKey(kKey128.c_str()), kAesOk);
    EXPECT_EQ(context.decrypt(bytes, 15, buffer, length), kAesShortInput);
    EXPECT_FALSE(buffer);
    EXPECT_EQ(length, 0u);
    std::string text;
    EXPECT_EQ(context.decryptText("", text), kAesNoText);
}

// Whole-block messages longer than one block are plain CBC after the IV.
TEST(AesCipherText, WholeBlocksEqualOpensslCbc)
{
    testsupport::TempDir dir;
    const struct {
        const std::string& key;
        const char* cipherName;
    } keys[] = {{kKey128, "aes-128-cbc"}, {kKey192, "aes-192-cbc"}, {kKey256, "aes-256-cbc"}};
    for (const TKI_aesEngine engine : enginesHere()) {
        for (const auto& k : keys) {
            // Multiples of 16 only, as openssl with -nopad accepts nothing else and partial blocks
            // are not plain CBC.
            for (std::size_t m : {16u, 32u, 48u, 144u, 160u, 1024u}) {
                SCOPED_TRACE(std::string(aesEngineName(engine)) + ", " + k.cipherName + ", " + std::to_string(m) +
                             " bytes");
                const std::string plain = testsupport::randomBytes(m, static_cast<unsigned>(m) + 5);
                const std::string file = dir.file("plain");
                testsupport::writeFile(file, plain);

                // Ours against OpenSSL with our IV.
                const std::string cipher = encryptBytes(k.key, plain, engine);
                const std::string iv = cipher.substr(0, 16);
                const testsupport::CommandResult r = testsupport::runCommand(
                    std::string("openssl enc -") + k.cipherName + " -nopad -K " + k.key + " -iv " + toHex(iv) +
                    " -in " + testsupport::shellQuote(file));
                ASSERT_EQ(r.exitCode, 0);
                // openssl puts no IV in its output, so ours is skipped. Hexadecimal makes a
                // mismatch readable in the report.
                EXPECT_EQ(toHex(cipher.substr(16)), toHex(r.output));

                // OpenSSL's cipher text with its IV in front reads back, through the front end too.
                const std::string otherIv = testsupport::randomBytes(16, 99);
                const testsupport::CommandResult o = testsupport::runCommand(
                    std::string("openssl enc -") + k.cipherName + " -nopad -K " + k.key + " -iv " + toHex(otherIv) +
                    " -in " + testsupport::shellQuote(file));
                ASSERT_EQ(o.exitCode, 0);
                EXPECT_EQ(decryptBytes(k.key, otherIv + o.output, engine), plain);
                // No engine is chosen for the front end, so one pass is enough for it.
                if (engine == aesEngine()) {
                    TKI_crypto_aes aes;
                    ASSERT_FALSE(aes.setKey(k.key));
                    std::string back;
                    ASSERT_TRUE(aes.decrypt(base64EncodeText(otherIv + o.output), back));
                    EXPECT_EQ(back, plain);
                }
            }
        }
    }
}

// The block-level reference (Debian's python3-cryptography) on request lines: "D key cipher" gives
// the plain text, "E key iv plain" the cipher text, each in hexadecimal on a line of its own.
testsupport::CommandResult layoutReference(const std::string& requests)
{
    return testsupport::runCommand(std::string(testsupport::debianPython()) + " " +
                                       testsupport::shellQuote(std::string(TEST_DATA_DIR) + "/aes_layout_reference.py"),
                                   requests);
}

// Every length up to 70 bytes and longer ones around the AES instructions' groups of eight
// blocks, partial and short blocks included, on every engine, against a reference built from
// single block operations.
TEST(AesCipherText, EveryLengthMatchesTheBlockLevelReference)
{
    std::vector<unsigned> lengths;
    for (unsigned m = 0; m <= 70; ++m) lengths.push_back(m);
    for (unsigned m : {127u, 128u, 129u, 143u, 144u, 145u, 159u, 255u, 256u, 271u, 1000u, 4099u}) lengths.push_back(m);
    const std::vector<TKI_aesEngine> engines = enginesHere();
    // All requests go to the reference in one run, so Python starts once. Each engine adds 3 keys
    // * 83 lengths * 2 = 498 lines.
    std::string requests;
    std::vector<std::string> expected;
    std::vector<std::string> plains;
    for (const TKI_aesEngine engine : engines) {
        for (const std::string* key : {&kKey128, &kKey192, &kKey256}) {
            for (const unsigned m : lengths) {
                const std::string plain = testsupport::randomBytes(m, 500 + m);
                // An empty text is written as a dash, so that the request keeps its number of
                // fields; the reference answers a D request the same way.
                const std::string hexPlain = m == 0 ? "-" : toHex(plain);
                // Our cipher text decrypted by the reference ...
                requests += "D " + *key + " " + toHex(encryptBytes(*key, plain, engine)) + "\n";
                expected.push_back(hexPlain);
                // ... and the reference's encryption with a given IV, decrypted by us.
                requests += "E " + *key + " " + toHex(testsupport::randomBytes(16, m)) + " " + hexPlain + "\n";
                plains.push_back(plain);
            }
        }
    }
    const testsupport::CommandResult r = layoutReference(requests);
    ASSERT_EQ(r.exitCode, 0) << "the reference needs Debian's python3-cryptography";
    std::istringstream lines(r.output);
    // The output has no labels: a line belongs to its request by position alone. These loops must
    // therefore run in the same order as those above, with i moving on once for each pair of a D
    // and an E answer.
    std::size_t i = 0;
    for (const TKI_aesEngine engine : engines) {
        for (const std::string* key : {&kKey128, &kKey192, &kKey256}) {
            for (const unsigned m : lengths) {
                SCOPED_TRACE(std::string(aesEngineName(engine)) + ", key of " + std::to_string(key->size() * 4) +
                             " bits, " + std::to_string(m) + " bytes");
                std::string decrypted;
                std::string encrypted;
                ASSERT_TRUE(std::getline(lines, decrypted));
                ASSERT_TRUE(std::getline(lines, encrypted));
                EXPECT_EQ(decrypted, expected[i]);
                ASSERT_EQ(encrypted.size(), 2 * (m + 16));
                EXPECT_EQ(decryptBytes(*key, fromHex(encrypted), engine), plains[i]);
                ++i;
            }
        }
    }
}

// A caller that gives the IV gets the layout with that IV: the reference's encryption with it,
// the short forms included, and the same bytes at every call.
TEST(AesCipherText, AGivenIvGivesTheReferencesCipherText)
{
    const std::vector<unsigned> lengths = {0, 1, 15, 16, 17, 31, 32, 33, 100};
    std::string requests;
    // The seeds 900 + m and 700 + m must match those in the second loop, which makes the IV and
    // the text again.
    for (const unsigned m : lengths)
        requests += "E " + kKey256 + " " + toHex(testsupport::randomBytes(16, 900 + m)) + " " +
                    (m == 0 ? std::string("-") : toHex(testsupport::randomBytes(m, 700 + m))) + "\n";
    const testsupport::CommandResult r = layoutReference(requests);
    ASSERT_EQ(r.exitCode, 0) << "the reference needs Debian's python3-cryptography";
    std::istringstream lines(r.output);
    TKI_crypto_aes aes;
    ASSERT_FALSE(aes.setKey(kKey256));
    for (const unsigned m : lengths) {
        SCOPED_TRACE(std::to_string(m) + " bytes");
        const std::string iv = testsupport::randomBytes(16, 900 + m);
        const std::string plain = testsupport::randomBytes(m, 700 + m);
        std::string reference;
        ASSERT_TRUE(std::getline(lines, reference));
        std::string first;
        std::string second;
        ASSERT_TRUE(aes.encrypt(plain, reinterpret_cast<const unsigned char*>(iv.data()), first));
        ASSERT_TRUE(aes.encrypt(plain, reinterpret_cast<const unsigned char*>(iv.data()), second));
        // The reference's answer has the IV in front as ours does, so comparing the whole decoded
        // text also proves that the given IV was put there.
        EXPECT_EQ(toHex(base64Decode(first)), reference);
        EXPECT_EQ(first, second);
        std::string back;
        ASSERT_TRUE(aes.decrypt(first, back));
        EXPECT_EQ(back, plain);
    }
}

class AesFileDecryption : public testing::Test {
protected:
    std::string writeCipherFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.file(name);
        testsupport::writeFile(path, bytes);
        return path;
    }
    // GoogleTest builds a new fixture for each test, so every test gets a directory of its own and
    // file names need not differ between tests.
    testsupport::TempDir dir;
};

// Every short layout, and files of several read chunks (64 KiB) with and without a partial last
// block, on every engine.
TEST_F(AesFileDecryption, DecryptsEveryLayoutFromAFile)
{
    std::vector<unsigned> lengths;
    for (unsigned m = 0; m <= 90; ++m) lengths.push_back(m);
    // With the IV each file is 16 bytes longer than m, so 65536 already goes past one chunk. 65536
    // + 21 ends in a partial block of 5 bytes, and 3 * 65536 + 5 does so in the fourth chunk.
    for (unsigned m : {65536u, 65536u + 16u, 65536u + 21u, 3u * 65536u + 5u}) lengths.push_back(m);
    for (const TKI_aesEngine engine : enginesHere()) {
        TKI_aesContext context;
        ASSERT_TRUE(context.useEngine(engine));
        ASSERT_EQ(context.setKey(kKey192.c_str()), kAesOk);
        for (const unsigned m : lengths) {
            SCOPED_TRACE(std::string(aesEngineName(engine)) + ", " + std::to_string(m) + " bytes");
            const std::string plain = testsupport::randomBytes(m, 9000 + m);
            const std::string path = writeCipherFile("c" + std::to_string(m), encryptBytes(kKey192, plain, engine));
            std::ostringstream out;
            EXPECT_EQ(context.decryptFile(path.c_str(), out), kAesOk);
            EXPECT_EQ(out.str(), plain);
        }
    }
    TKI_crypto_aes aes;
    ASSERT_FALSE(aes.setKey(kKey192));
    const std::string plain(4, 'p');  // a 20-byte file: the short form
    std::ostringstream out;
    EXPECT_TRUE(aes.decryptFile(writeCipherFile("twenty", encryptBytes(kKey192, plain)), out));
    EXPECT_EQ(out.str(), plain);
}

TEST_F(AesFileDecryption, ReportsShortMissingAndUnwritableCases)
{
    TKI_aesContext context;
    ASSERT_EQ(context.setKey(kKey256.c_str()), kAesOk);
    // An IV needs 16 bytes, so each of these files ends before any cipher text could begin.
    for (const std::string& bytes : {std::string(), std::string(10, 'c'), std::string(15, 'c')}) {
        SCOPED_TRACE(bytes.size());
        std::ostringstream out;
        EXPECT_EQ(context.decryptFile(writeCipherFile("short", bytes).c_str(), out), kAesShortInput);
        EXPECT_EQ(out.str(), "");
    }
    EXPECT_EQ(context.status(), kAesOk);  // short files are not recorded

    // The front end reports the failure even though it is not recorded in the status.
    TKI_crypto_aes aes;
    ASSERT_FALSE(aes.setKey(kKey256));
    std::ostringstream sink;
    EXPECT_FALSE(aes.decryptFile(writeCipherFile("ten", std::string(10, 'c')), sink));

    // A hard failure of the output stream.
    std::ostream broken(nullptr);
    const std::string path = writeCipherFile("long", encryptBytes(kKey256, std::string(100, 'l')));
    // A stream without a buffer is in the bad state from the start, so every write to it fails;
    // the 100 bytes make sure there is something to write.
    EXPECT_EQ(context.decryptFile(path.c_str(), broken), kAesWriteFailed);

    const std::string missing = dir.file("missing.dat");
    std::ostringstream out;
    testing::internal::CaptureStdout();
    EXPECT_EQ(context.decryptFile(missing.c_str(), out), kAesFileNotOpened);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "The input file: " + missing + " could not be opened\n");
    // Unlike a short file, a file that cannot be opened is recorded.
    EXPECT_EQ(context.status(), kAesFileNotOpened);
    testing::internal::CaptureStdout();
    EXPECT_EQ(context.decryptFile(nullptr, out), kAesFileNotOpened);
    EXPECT_FALSE(aes.decryptFile(missing, out));
    testing::internal::GetCapturedStdout();
    // The stream served three failed calls and must still be empty.
    EXPECT_EQ(out.str(), "");
}

}  // namespace
