// The generator's output depends only on its inputs: every deck data file of the build is what a
// new run of the generator on the same files writes, byte for byte, and each cipher text's IV
// is derived from its key and its plain text (the first 16 bytes of their HMAC-SHA-256), so
// that distinct texts under one key get distinct IVs.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GEN_testDecks.h"
#include "core/TKI_base64.h"

namespace {

using testsupport::TempDir;
using testsupport::readFile;
using testsupport::shellQuote;

struct GeneratedDeck {
    std::string name;
    std::string folder;                  // where the build generated it
    std::vector<std::string> arguments;  // the generator's, without --out
};

// The decks the build generates, one line each: name, folder, arguments, separated by tabs.
std::vector<GeneratedDeck> generatedDecks()
{
    std::vector<GeneratedDeck> decks;
    std::istringstream lines(readFile(GENERATED_DECKS_LIST));
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        std::string field;
        while (std::getline(in, field, '\t')) fields.push_back(field);
        if (fields.size() < 2) continue;
        decks.push_back({fields[0], fields[1], std::vector<std::string>(fields.begin() + 2, fields.end())});
    }
    return decks;
}

TEST(GeneratorOutput, TheBuildsDeckDataIsWhatANewRunWrites)
{
    const std::vector<GeneratedDeck> decks = generatedDecks();
    // The sample decks, the OPC UA deck and the broken variants of the tests at least.
    ASSERT_GE(decks.size(), 9u);
    for (const GeneratedDeck& deck : decks) {
        SCOPED_TRACE(deck.name);
        TempDir again;
        std::string arguments;
        for (const std::string& a : deck.arguments) arguments += shellQuote(a) + " ";
        const testsupport::CommandResult run = gentest::runGenerator(
            arguments + "--out " + shellQuote(again.path()), "env -u ZELINT_AES_KEY -u ZELINT_CARDPACK_KEY");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::vector<std::string> files = testsupport::entryNames(again.path());
        EXPECT_GE(files.size(), 4u);
        for (const std::string& file : files) {
            SCOPED_TRACE(file);
            EXPECT_TRUE(readFile(again.file(file)) == readFile(deck.folder + "/" + file));
        }
    }
}

std::string bytesOf(const std::string& base64)
{
    return base64Decode(base64);
}

// The first 16 bytes of the HMAC-SHA-256 of a file's bytes under a key given in hexadecimal,
// as OpenSSL computes it.
std::string opensslIv(const std::string& hexKey, const std::string& file)
{
    const testsupport::CommandResult r = testsupport::runCommand(
        "openssl dgst -sha256 -mac HMAC -macopt hexkey:" + hexKey + " -binary " + shellQuote(file));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output.size(), 32u);
    return r.output.substr(0, 16);
}

TEST(GeneratorOutput, EachIvIsTheHmacOfItsKeyAndItsText)
{
    TempDir dir;
    const gentest::Deck deck = gentest::sqrtDeck();
    const std::string fileKey = builtinAesKeyText();
    const std::string containerKey = cardpackKeyText();

    // The symbol table under the runtime's key.
    const std::string table = gentest::joinChunks(deck.symbolTable);
    const std::string plainTable = gentest::generatedFile(deck, ".stab.xml");
    testsupport::writeFile(dir.file("table"), plainTable);
    const std::string tableIv = bytesOf(table).substr(0, 16);
    EXPECT_EQ(tableIv, opensslIv(fileKey, dir.file("table")));

    // The cardpack under the container key, and the supplier input inside it under the runtime's.
    const std::string cardpack = gentest::joinChunks(deck.cardpack);
    std::string container;
    ASSERT_TRUE(gentest::decryptWith(containerKey, cardpack, container));
    testsupport::writeFile(dir.file("container"), container);
    EXPECT_EQ(bytesOf(cardpack).substr(0, 16), opensslIv(containerKey, dir.file("container")));
    const std::string head = "name=\"tmp_deck_input_supplier\"";
    const std::size_t section = container.find(head);
    ASSERT_NE(section, std::string::npos) << container;
    const std::size_t begin = container.find('\n', section) + 1;
    const std::string inputCipher = container.substr(begin, container.find('\n', begin) - begin);
    testsupport::writeFile(dir.file("input"), readFile(deck.input));
    const std::string inputIv = bytesOf(inputCipher).substr(0, 16);
    EXPECT_EQ(inputIv, opensslIv(fileKey, dir.file("input")));
    EXPECT_NE(inputIv, tableIv);
}

}  // namespace
