/*
 * Runs the base64 encoder and decoder against fixed vectors, against the base64 command of
 * coreutils and against texts that end early, and tries the alphabet test on all 256 byte values.
 * The text forms are held to the same vectors as the byte forms. The coreutils test builds one
 * shell command over 200 random files, then makes the same bytes again from the same seeds, so the
 * order of the output lines is what ties a result to its length.
 */
#include "core/TKI_base64.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "test_support.h"

namespace {

std::string encode(const std::string& bytes)
{
    return base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(Base64Codec, StandardVectorsBothWays)
{
    const struct {
        const char* plain;
        const char* encoded;
    } vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.plain);
        EXPECT_EQ(encode(v.plain), v.encoded);
        EXPECT_EQ(base64EncodeText(v.plain), v.encoded);
        EXPECT_EQ(base64Decode(v.encoded), v.plain);
        EXPECT_EQ(base64DecodeText(v.encoded), v.plain);
    }
    // Length 0 must be enough for the encoder not to need a buffer.
    EXPECT_EQ(base64Encode(nullptr, 0), "");
}

TEST(Base64Codec, EqualsCoreutilsOnRandomBinaries)
{
    testsupport::TempDir dir;
    std::string command;
    const unsigned lengths = 200;
    for (unsigned n = 0; n < lengths; ++n) {
        const std::string file = dir.file("b" + std::to_string(n));
        testsupport::writeFile(file, testsupport::randomBytes(n, 77 + n));
        // -w0 turns off wrapping, which would break the output after 76 characters, passed from 58
        // bytes on (80 characters). Without wrapping there is no final newline either, so echo
        // adds one and length 0 yields an empty line.
        command += "base64 -w0 " + testsupport::shellQuote(file) + "; echo;";
    }
    const testsupport::CommandResult r = testsupport::runCommand(command);
    ASSERT_EQ(r.exitCode, 0);
    std::istringstream lines(r.output);
    for (unsigned n = 0; n < lengths; ++n) {
        std::string expected;
        ASSERT_TRUE(std::getline(lines, expected)) << "missing line for length " << n;
        const std::string bytes = testsupport::randomBytes(n, 77 + n);
        EXPECT_EQ(encode(bytes), expected) << "length " << n;
        EXPECT_EQ(base64Decode(expected), bytes) << "length " << n;
    }
}

TEST(Base64Codec, DecodingStopsAtTheFirstCharacterOutsideTheAlphabet)
{
    const struct {
        const char* text;
        // A std::string, because a decoded value may hold zero bytes: AAAA gives three of them.
        std::string decoded;
    } cases[] = {
        {"Zm9vYg", "foob"},             // padding may be left out
        {"Zm9vYmE", "fooba"},
        {"Zm9vY", "foo"},               // a single character over gives nothing
        {"Zm9v\nYmFy", "foo"},          // a line break ends the text
        {"Zm9v YmFy", "foo"},
        {"Zm8=Zm8=", "fo"},             // nothing after the first '=' is looked at
        {"Zm9v\xc3\xa9YmFy", "foo"},    // bytes above 127
        {"=Zm9v", ""},
        {"Zm9v-_", "foo"},              // the URL-safe alphabet is not accepted
        {"////", "\xff\xff\xff"},
        {"AAAA", std::string(3, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base64Decode(c.text), c.decoded);
    }
}

TEST(Base64Codec, AlphabetTestCoversExactlyTheSixtyFourCharacters)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    int accepted = 0;
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const bool inAlphabet = alphabet.find(c) != std::string::npos;
        EXPECT_EQ(isBase64Char(c), inAlphabet) << "byte " << b;
        accepted += isBase64Char(c) ? 1 : 0;
    }
    EXPECT_EQ(accepted, 64);
}

}  // namespace
