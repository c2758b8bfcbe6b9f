/*
 * Checks the SHA-256, SHA-384 and SHA-512 digests first, and then the block functions beneath
 * them. digestHex drives the Init, Update and Final calls, and its results are compared with fixed
 * digests and with the coreutils programs, for messages given whole and in uneven chunks. On that
 * basis the last test takes the block function the digests use as its reference and compares the
 * other forms with it.
 */
#include "core/TKI_sha2.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/TKI_sha2Blocks.h"
#include "test_support.h"

namespace {

enum class Sha { k256, k384, k512 };

std::string toHex(const unsigned char* bytes, std::size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < n; ++i) {
        // The high half of the byte comes first, so 0xAB gives "ab".
        hex.push_back(digits[bytes[i] >> 4]);
        hex.push_back(digits[bytes[i] & 15]);
    }
    return hex;
}

// Digest of `message`, absorbed in chunks of the given sizes (cycled), as hexadecimal text.
std::string digestHex(Sha sha, const std::string& message, const std::vector<std::size_t>& chunks = {})
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
    // Room for the longest digest, the 64 bytes of SHA-512. The shorter ones fill only the front.
    unsigned char out[64];
    std::size_t pos = 0;
    std::size_t next = 0;
    // Chunk sizes are used in turn and the last one is cut to what is left: 40 bytes with {7, 1,
    // 30} arrive as 7, 1, 30 and 2. An empty message causes no update at all, so its digest comes
    // from Init and Final alone. At least one size must be above zero, or the loop would not end.
    auto feed = [&](auto&& update) {
        while (pos < message.size()) {
            std::size_t n = chunks.empty() ? message.size() : chunks[next++ % chunks.size()];
            if (n > message.size() - pos) n = message.size() - pos;
            update(bytes + pos, static_cast<std::uint32_t>(n));
            pos += n;
        }
    };
    if (sha == Sha::k256) {
        TKI_sha256Context c;
        EXPECT_EQ(sha256Init(&c), 0);
        feed([&](const unsigned char* p, std::uint32_t n) { sha256Update(p, n, &c); });
        sha256Final(out, &c);
        return toHex(out, 32);
    }
    TKI_sha512Context c;
    // SHA-384 runs on the SHA-512 context and update, but from other starting hash words and with
    // a digest of 48 bytes. Init and Final therefore have to be chosen for the same algorithm.
    EXPECT_EQ(sha == Sha::k384 ? sha384Init(&c) : sha512Init(&c), 0);
    feed([&](const unsigned char* p, std::uint32_t n) { sha512Update(p, n, &c); });
    if (sha == Sha::k384) {
        sha384Final(out, &c);
        return toHex(out, 48);
    }
    sha512Final(out, &c);
    return toHex(out, 64);
}

const char* toolName(Sha sha) { return sha == Sha::k256 ? "sha256sum" : sha == Sha::k384 ? "sha384sum" : "sha512sum"; }

// The names give the length in bits: 56 characters are 448 bits and 112 are 896. Padding needs one
// byte more plus the length field, so 56 + 1 + 8 = 65 bytes push SHA-256 into a second block, and
// 112 + 1 + 16 = 129 do the same for the 128-byte blocks of the other two.
const std::string k448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const std::string k896 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";

struct Vector {
    Sha sha;
    std::string message;
    const char* digest;
};

TEST(Sha2Digest, PublishedExampleMessages)
{
    const std::string million(1000000, 'a');
    const Vector vectors[] = {
        {Sha::k256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {Sha::k256, k448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {Sha::k256, k896, "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {Sha::k256, million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {Sha::k384, "abc",
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        {Sha::k384, k448,
         "3391fdddfc8dc7393707a65b1b4709397cf8b1d162af05abfe8f450de5f36bc6b0455a8520bc4e6f5fe95b1fe3c8452b"},
        {Sha::k384, k896,
         "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
        {Sha::k384, million,
         "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985"},
        {Sha::k512, "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {Sha::k512, k448,
         "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71dd70354ec631238ca3445"},
        {Sha::k512, k896,
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
        {Sha::k512, million,
         "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    };
    for (const Vector& v : vectors) {
        SCOPED_TRACE(std::string(toolName(v.sha)) + " of " + std::to_string(v.message.size()) + " bytes");
        EXPECT_EQ(digestHex(v.sha, v.message), v.digest);
        // The same digest when the message arrives in odd chunks that straddle block boundaries.
        EXPECT_EQ(digestHex(v.sha, v.message, {1, 63, 2, 127, 64, 129, 0, 5000}), v.digest);
    }
    // These indices rely on the table order: "abc" has to stay the first SHA-256 row and the
    // million letters the fourth.
    EXPECT_EQ(sha256HexText("abc"), vectors[0].digest);
    EXPECT_EQ(sha256HexText(million.c_str()), vectors[3].digest);
}

// Every length from 0 to 300 bytes, compared with coreutils (one run of the tool per algorithm).
void compareWithCoreutils(Sha sha)
{
    testsupport::TempDir dir;
    std::vector<std::string> messages;
    std::string command = toolName(sha);
    // The range passes the lengths where padding spills into another block, 55 to 56 bytes for
    // SHA-256 and 111 to 112 for the other two, and goes beyond two full blocks of either size.
    for (unsigned n = 0; n <= 300; ++n) {
        messages.push_back(testsupport::randomBytes(n, 1000 + n));
        const std::string file = dir.file("m" + std::to_string(n));
        testsupport::writeFile(file, messages.back());
        // The tool prints its lines in the order of its arguments, so line n of the output belongs
        // to messages[n].
        command += " " + testsupport::shellQuote(file);
    }
    const testsupport::CommandResult r = testsupport::runCommand(command);
    ASSERT_EQ(r.exitCode, 0);
    std::istringstream lines(r.output);
    for (unsigned n = 0; n <= 300; ++n) {
        std::string expected;
        std::string name;
        // Each line is split at white space into digest and file name, so a blank in a file's path
        // would shift the pairs that follow.
        ASSERT_TRUE(lines >> expected >> name) << "missing line for length " << n;
        EXPECT_EQ(digestHex(sha, messages[n]), expected) << "length " << n;
        EXPECT_EQ(digestHex(sha, messages[n], {7, 1, 30}), expected) << "length " << n << " in chunks";
    }
}

TEST(Sha2Digest, Sha256EqualsCoreutilsForEveryShortLength) { compareWithCoreutils(Sha::k256); }
TEST(Sha2Digest, Sha384EqualsCoreutilsForEveryShortLength) { compareWithCoreutils(Sha::k384); }
TEST(Sha2Digest, Sha512EqualsCoreutilsForEveryShortLength) { compareWithCoreutils(Sha::k512); }

TEST(Sha2Digest, OneShotDigestRefusesEmptyOrMissingInput)
{
    unsigned char out[32];
    // The fill pattern makes a write by a refused call visible.
    std::memset(out, 0xAB, sizeof out);
    const unsigned char byte = 'x';
    EXPECT_FALSE(sha256Digest(&byte, 0, out));
    EXPECT_FALSE(sha256Digest(nullptr, 1, out));
    EXPECT_FALSE(sha256Digest(&byte, 1, nullptr));
    for (unsigned char b : out) ASSERT_EQ(b, 0xAB) << "output written on failure";

    ASSERT_TRUE(sha256Digest(&byte, 1, out));
    EXPECT_EQ(toHex(out, 32), digestHex(Sha::k256, "x"));

    // The hex form of an empty text is empty, not the digest of the empty message.
    EXPECT_EQ(sha256HexText(""), "");
    EXPECT_EQ(sha256HexText(nullptr), "");
}

// Every form of the compression that this processor runs gives the hash words of the form the
// digests use (which the published vectors and coreutils check above), on runs of blocks of
// every count up to 40 from random hash words.
TEST(Sha2Compression, EveryFormGivesTheSameHashWords)
{
    const TKI_sha2Engine engines[] = {TKI_sha2Engine::portable, TKI_sha2Engine::avx2,
                                      TKI_sha2Engine::avx512, TKI_sha2Engine::shaInstructions};
    // The portable form has to exist on every machine. There is no SHA-512 form with SHA
    // instructions, so null is the right answer there, and the loop below skips such a form.
    ASSERT_NE(sha256BlockFunction(TKI_sha2Engine::portable), nullptr);
    ASSERT_NE(sha512BlockFunction(TKI_sha2Engine::portable), nullptr);
    EXPECT_EQ(sha512BlockFunction(TKI_sha2Engine::shaInstructions), nullptr);
    const TKI_sha256BlockFunction used256 = sha256BlockFunction(sha256Engine());
    const TKI_sha512BlockFunction used512 = sha512BlockFunction(sha512Engine());
    ASSERT_NE(used256, nullptr);
    ASSERT_NE(used512, nullptr);
    // The log then tells which forms the digests used on this machine, as that depends on the
    // processor.
    std::printf("SHA-256 uses %s, SHA-512 %s\n", sha2EngineName(sha256Engine()),
                sha2EngineName(sha512Engine()));

    // The largest read is 40 blocks of 128 bytes from offset 40, which ends at 5160. The 41 * 128
    // = 5248 bytes cover that.
    const std::string data = testsupport::randomBytes(41 * 128, 77);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // Both forms start from the same random hash words and take the same (unaligned) blocks.
    const auto agree = [bytes](auto used, auto form, auto word, std::size_t count) {
        using Word = decltype(word);
        // 64 bytes fill eight 64-bit words. For 32-bit words only the first 32 bytes are used.
        const std::string start = testsupport::randomBytes(64, static_cast<unsigned>(count));
        Word expected[8];
        Word got[8];
        std::memcpy(expected, start.data(), sizeof expected);
        std::memcpy(got, start.data(), sizeof got);
        // The offset grows with the count, so the blocks start at changing alignments.
        used(expected, bytes + count, count);
        form(got, bytes + count, count);
        return std::memcmp(expected, got, sizeof got) == 0;
    };
    for (const TKI_sha2Engine engine : engines) {
        SCOPED_TRACE(sha2EngineName(engine));
        const TKI_sha256BlockFunction f256 = sha256BlockFunction(engine);
        const TKI_sha512BlockFunction f512 = sha512BlockFunction(engine);
        // The many counts matter for a form that takes several blocks at once: they cover full
        // groups as well as the blocks left over.
        for (std::size_t count = 1; count <= 40; ++count) {
            if (f256 != nullptr) {
                EXPECT_TRUE(agree(used256, f256, std::uint32_t(), count)) << count << " blocks";
            }
            if (f512 != nullptr) {
                EXPECT_TRUE(agree(used512, f512, std::uint64_t(), count)) << count << " blocks";
            }
        }
    }
}

}  // namespace
