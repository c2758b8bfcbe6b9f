#include "core/TKI_crypto_aes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/TKI_aesBlock.h"
#include "core/TKI_aesContext.h"
#include "core/TKI_base64.h"
#include "test_support.h"

namespace {

std::string toHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 15]);
    }
    return hex;
}

std::string fromHex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

const std::string kKey128 = "000102030405060708090a0b0c0d0e0f";
const std::string kKey192 = "000102030405060708090a0b0c0d0e0f1011121314151617";
const std::string kKey256 = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

// Cipher bytes (IV included) of `plain` under `key`.
std::string encryptBytes(const std::string& key, const std::string& plain)
{
    TKI_aesContext context;
    EXPECT_EQ(context.setKey(key.c_str()), kAesOk);
    std::string cipher;
    EXPECT_EQ(context.encryptText(plain, cipher), kAesOk);
    return cipher;
}

std::string decryptBytes(const std::string& key, const std::string& cipher)
{
    TKI_aesContext context;
    EXPECT_EQ(context.setKey(key.c_str()), kAesOk);
    std::string plain;
    EXPECT_EQ(context.decryptText(cipher, plain), kAesOk);
    return plain;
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
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.key.size() * 4);
        const std::string key = fromHex(v.key);
        const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
        const int bits = static_cast<int>(key.size() * 8);
        std::uint32_t schedule[64];
        unsigned char block[16];

        ASSERT_EQ(aesSetEncryptKey(schedule, keyBytes, bits), v.rounds);
        std::memcpy(block, plain.data(), 16);
        aesEncryptBlock(schedule, v.rounds, block, block);  // in place
        EXPECT_EQ(toHex(std::string(reinterpret_cast<char*>(block), 16)), v.cipher);

        ASSERT_EQ(aesSetDecryptKey(schedule, keyBytes, bits), v.rounds);
        aesDecryptBlock(schedule, v.rounds, block, block);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 16), plain);
    }
    std::uint32_t schedule[64];
    const unsigned char key[32] = {};
    EXPECT_EQ(aesSetEncryptKey(schedule, key, 160), 0);
    EXPECT_EQ(aesSetDecryptKey(schedule, key, 64), 0);
}

TEST(AesKeyText, AcceptsOnlyThirtyTwoFortyEightOrSixtyFourHexDigits)
{
    const std::string k64 = "00112233445566778899AABBCCDDEEFF00112233445566778899aabbccddeeff";
    const struct {
        std::string text;
        int status;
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
    const std::string cipher = encryptBytes(kKey256, plain);

    TKI_aesContext context;
    ASSERT_EQ(context.setKey(kKey256.c_str()), kAesOk);
    testing::internal::CaptureStdout();
    // Valid digits first: a parser that stored bytes as it went would damage the key.
    EXPECT_EQ(context.setKey("ffffffffffffffffffffffffffffffffx"), kAesKeyNotHex);
    EXPECT_EQ(context.setKey("ffffffffffffffff"), kAesKeyBadLength);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(context.keyLength(), 32);
    std::string back;
    ASSERT_EQ(context.decryptText(cipher, back), kAesOk);
    EXPECT_EQ(back, plain);

    // The failure stays recorded: a later good key is taken but setKey still reports it.
    EXPECT_EQ(context.setKey(kKey128.c_str()), kAesKeyBadLength);
    EXPECT_EQ(context.keyLength(), 16);

    TKI_crypto_aes front;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(front.setKey("0x00"));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(front.setKey(kKey128));
    std::string encoded;
    ASSERT_TRUE(front.encrypt(plain, encoded));
    EXPECT_EQ(decryptBytes(kKey128, base64Decode(encoded)), plain);
}

TEST(AesCipherText, LengthRoundTripAndBufferTermination)
{
    for (const std::string* key : {&kKey128, &kKey192, &kKey256}) {
        TKI_aesContext context;
        ASSERT_EQ(context.setKey(key->c_str()), kAesOk);
        for (std::uint32_t m = 0; m <= 100; ++m) {
            SCOPED_TRACE("key of " + std::to_string(key->size() * 4) + " bits, " + std::to_string(m) + " bytes");
            const std::string plain = testsupport::randomBytes(m, m);
            std::unique_ptr<unsigned char[]> cipher;
            std::uint32_t cipherLength = 0;
            ASSERT_EQ(context.encrypt(reinterpret_cast<const unsigned char*>(plain.data()), m, cipher, cipherLength),
                      kAesOk);
            ASSERT_TRUE(cipher);
            ASSERT_EQ(cipherLength, m + 16);
            EXPECT_EQ(context.scheduleKind(), kAesEncryptSchedule);
            EXPECT_EQ(cipher[cipherLength], 0);

            std::unique_ptr<unsigned char[]> back;
            std::uint32_t backLength = 0;
            ASSERT_EQ(context.decrypt(cipher.get(), cipherLength, back, backLength), kAesOk);
            EXPECT_EQ(context.scheduleKind(), kAesDecryptSchedule);
            ASSERT_EQ(backLength, m);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(back.get()), backLength), plain);
            EXPECT_EQ(back[backLength], 0);
        }
    }
}

TEST(AesCipherText, FrontEndRoundTripsWithFreshIvs)
{
    TKI_crypto_aes aes;
    ASSERT_FALSE(aes.setKey(kKey128));
    const struct {
        std::string plain;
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
    EXPECT_EQ(out, "");
    out = "untouched";
    EXPECT_FALSE(aes.decrypt(base64EncodeText(std::string(32, 'c')), out));
    EXPECT_EQ(out, "untouched");

    ASSERT_FALSE(aes.setKey(kKey256));
    for (const std::string& text : {std::string(), base64EncodeText(std::string(15, 'c')), std::string("!!!!"),
                                    std::string("\n") + base64EncodeText(std::string(32, 'c'))}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(aes.decrypt(text, out));
        EXPECT_EQ(out, "untouched");
    }

    TKI_aesContext context;
    std::unique_ptr<unsigned char[]> buffer;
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
    for (const auto& k : keys) {
        for (std::size_t m : {16u, 32u, 48u, 160u, 1024u}) {
            SCOPED_TRACE(std::string(k.cipherName) + ", " + std::to_string(m) + " bytes");
            const std::string plain = testsupport::randomBytes(m, static_cast<unsigned>(m) + 5);
            const std::string file = dir.file("plain");
            testsupport::writeFile(file, plain);

            // Ours against OpenSSL with our IV.
            const std::string cipher = encryptBytes(k.key, plain);
            const std::string iv = cipher.substr(0, 16);
            const testsupport::CommandResult r = testsupport::runCommand(
                std::string("openssl enc -") + k.cipherName + " -nopad -K " + k.key + " -iv " + toHex(iv) + " -in " +
                testsupport::shellQuote(file));
            ASSERT_EQ(r.exitCode, 0);
            EXPECT_EQ(toHex(cipher.substr(16)), toHex(r.output));

            // OpenSSL's cipher text with its IV in front reads back through the front end.
            const std::string otherIv = testsupport::randomBytes(16, 99);
            const testsupport::CommandResult o = testsupport::runCommand(
                std::string("openssl enc -") + k.cipherName + " -nopad -K " + k.key + " -iv " + toHex(otherIv) +
                " -in " + testsupport::shellQuote(file));
            ASSERT_EQ(o.exitCode, 0);
            TKI_crypto_aes aes;
            ASSERT_FALSE(aes.setKey(k.key));
            std::string back;
            ASSERT_TRUE(aes.decrypt(base64EncodeText(otherIv + o.output), back));
            EXPECT_EQ(back, plain);
        }
    }
}

// Every length, partial and short blocks included, against a reference built from single block
// operations.
TEST(AesCipherText, EveryLengthMatchesTheBlockLevelReference)
{
    std::string requests;
    std::vector<std::string> expected;
    std::vector<std::string> theirs;
    std::vector<std::string> plains;
    for (const std::string* key : {&kKey128, &kKey192, &kKey256}) {
        for (unsigned m = 0; m <= 70; ++m) {
            const std::string plain = testsupport::randomBytes(m, 500 + m);
            const std::string hexPlain = m == 0 ? "-" : toHex(plain);
            // Our cipher text decrypted by the reference ...
            requests += "D " + *key + " " + toHex(encryptBytes(*key, plain)) + "\n";
            expected.push_back(hexPlain);
            // ... and the reference's encryption with a given IV, decrypted by us.
            requests += "E " + *key + " " + toHex(testsupport::randomBytes(16, m)) + " " + hexPlain + "\n";
            plains.push_back(plain);
        }
    }
    const testsupport::CommandResult r =
        testsupport::runCommand(std::string(testsupport::debianPython()) + " " +
                                    testsupport::shellQuote(std::string(TEST_DATA_DIR) + "/aes_layout_reference.py"),
                                requests);
    ASSERT_EQ(r.exitCode, 0) << "the reference needs Debian's python3-cryptography";
    std::istringstream lines(r.output);
    std::size_t i = 0;
    for (const std::string* key : {&kKey128, &kKey192, &kKey256}) {
        for (unsigned m = 0; m <= 70; ++m, ++i) {
            SCOPED_TRACE("key of " + std::to_string(key->size() * 4) + " bits, " + std::to_string(m) + " bytes");
            std::string decrypted;
            std::string encrypted;
            ASSERT_TRUE(std::getline(lines, decrypted));
            ASSERT_TRUE(std::getline(lines, encrypted));
            EXPECT_EQ(decrypted, expected[i]);
            ASSERT_EQ(encrypted.size(), 2 * (m + 16));
            EXPECT_EQ(decryptBytes(*key, fromHex(encrypted)), plains[i]);
        }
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
    testsupport::TempDir dir;
};

TEST_F(AesFileDecryption, DecryptsEveryLayoutFromAFile)
{
    TKI_aesContext context;
    ASSERT_EQ(context.setKey(kKey192.c_str()), kAesOk);
    for (unsigned m = 0; m <= 90; ++m) {
        SCOPED_TRACE(std::to_string(m) + " bytes");
        const std::string plain = testsupport::randomBytes(m, 9000 + m);
        const std::string path = writeCipherFile("c" + std::to_string(m), encryptBytes(kKey192, plain));
        std::ostringstream out;
        EXPECT_EQ(context.decryptFile(path.c_str(), out), kAesOk);
        EXPECT_EQ(out.str(), plain);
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
    EXPECT_EQ(context.decryptFile(path.c_str(), broken), kAesWriteFailed);

    const std::string missing = dir.file("missing.dat");
    std::ostringstream out;
    testing::internal::CaptureStdout();
    EXPECT_EQ(context.decryptFile(missing.c_str(), out), kAesFileNotOpened);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "The input file: " + missing + " could not be opened\n");
    EXPECT_EQ(context.status(), kAesFileNotOpened);
    testing::internal::CaptureStdout();
    EXPECT_EQ(context.decryptFile(nullptr, out), kAesFileNotOpened);
    EXPECT_FALSE(aes.decryptFile(missing, out));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.str(), "");
}

}  // namespace
