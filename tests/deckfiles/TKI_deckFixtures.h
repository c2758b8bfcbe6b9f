#pragma once
// Encrypted deck fixtures made outside the runtime: openssl (AES-128-CBC without padding, the IV
// in front) and coreutils base64. Every plain text is padded to whole blocks of at least two, so
// that the runtime's layout is plain CBC and the runtime's reader can be checked against
// openssl rather than against its own writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace deckfixtures {

// The key the contained files are encrypted with; tests put it in ZELINT_AES_KEY.
inline const char* fileKey() { return "2B7E151628AED2A6ABF7158809CF4F3C"; }
// The key of the container as a whole, given to loadCardpack.
inline const char* containerKey() { return "000102030405060708090A0B0C0D0E0F"; }

// The text with `fill` appended up to a whole number of 16-byte blocks, at least two.
inline std::string padToBlocks(std::string text, char fill)
{
    while (text.size() < 32 || text.size() % 16 != 0) text.push_back(fill);
    return text;
}

// IV followed by openssl's CBC cipher text of a padded plain text.
inline std::string opensslCipherBytes(const std::string& plain, const std::string& keyHex,
                                      const std::string& ivHex = "8F1C2A3B4D5E6F708192A3B4C5D6E7F8")
{
    EXPECT_TRUE(plain.size() >= 32 && plain.size() % 16 == 0) << "pad the plain text first";
    const testsupport::CommandResult cipher =
        testsupport::runCommand("openssl enc -aes-128-cbc -nopad -K " + keyHex + " -iv " + ivHex, plain);
    EXPECT_EQ(cipher.exitCode, 0);
    std::string iv;
    for (std::size_t i = 0; i + 1 < ivHex.size(); i += 2)
        iv.push_back(static_cast<char>(std::stoi(ivHex.substr(i, 2), nullptr, 16)));
    return iv + cipher.output;
}

inline std::string base64Text(const std::string& bytes)
{
    const testsupport::CommandResult r = testsupport::runCommand("base64 -w0", bytes);
    EXPECT_EQ(r.exitCode, 0);
    return r.output;
}

// A contained file's text as the cardpack holds it: Base64 of its encryption with fileKey().
inline std::string encryptedFileText(const std::string& paddedPlain)
{
    return base64Text(opensslCipherBytes(paddedPlain, fileKey()));
}

// One file section of a cardpack.
struct Section {
    std::string flag;
    std::string name;
    std::string path;
    std::string content;  // lines, each ended by '\n'
};

// The plain container: the header line, the sections and the end line, filled up to whole blocks
// after the end line (never read) or, without an end line, with blanks after the header's quote
// (which the reader ignores).
inline std::string cardpackText(const std::vector<Section>& sections, bool withDeckEnd = true,
                                const std::string& header = "deck = \"test deck\"")
{
    std::string body;
    for (const Section& s : sections)
        body += "<<<FILE special=\"" + s.flag + "\" name=\"" + s.name + "\" path=\"" + s.path + "\"\n" + s.content +
                "<<</FILE>>>\n";
    if (withDeckEnd) return padToBlocks(header + "\n" + body + "<<</DECK>>>\n", '\n');
    std::string headerLine = header;
    while ((headerLine.size() + 1 + body.size()) % 16 != 0 || headerLine.size() + 1 + body.size() < 32)
        headerLine.push_back(' ');
    return headerLine + "\n" + body;
}

// The container text loadCardpack takes: Base64 of the container encrypted with containerKey().
inline std::string containerText(const std::string& plainCardpack)
{
    return base64Text(opensslCipherBytes(plainCardpack, containerKey()));
}

}  // namespace deckfixtures
