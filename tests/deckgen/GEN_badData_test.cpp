// The broken variants of the square-root deck (--bad) are broken as named, and only there: the
// symbol table of stab-version=6.0.0 differs from the sound one in its version alone; wrong-key
// and truncate give texts that decrypt to no symbol table and no cardpack under the right keys.
#include <gtest/gtest.h>

#include <string>

#include "GEN_testDecks.h"
#include "deckfiles/TKI_deckCardpack.h"
#include "deckfiles/TKI_deckFileStore.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"

namespace {

// Whether a text decrypted under the runtime's key is a symbol table of version 6.0.
bool readsAsSymbolTable(const gentest::Embedded& data)
{
    std::string plain;
    if (!gentest::decryptWith(builtinAesKeyText(), gentest::joinChunks(data), plain)) return false;
    TKI_xmlWrapper document;
    std::string errors;
    return document.loadString(plain, "", "", errors) && document.getRoot() != nullptr &&
           document.getRoot()->nodeName() == "partitionStab" && document.getRoot()->attribute("version") == "6.0";
}

// Whether the cardpack loads under the cardpack key and gives the sound deck's configuration.
bool givesTheConfiguration(const gentest::Embedded& data)
{
    TKI_deckFileStore::clear();
    std::string errors, text;
    const bool gives = loadCardpack(true, gentest::joinChunks(data), cardpackKeyText(), "", errors) &&
                       readCardpackFile("tmp_deck_configuration", text, errors) &&
                       text == gentest::generatedFile(gentest::sqrtDeck(), "_supplier_config.xml");
    TKI_deckFileStore::clear();
    return gives;
}

TEST(BrokenDecks, EachIsBrokenAsNamed)
{
    const gentest::Deck sound = gentest::sqrtDeck();
    ASSERT_TRUE(readsAsSymbolTable(sound.symbolTable));
    ASSERT_TRUE(givesTheConfiguration(sound.cardpack));

    // stab-version=6.0.0: a readable table whose version alone differs; the cardpack is sound.
    {
        std::string plain;
        ASSERT_TRUE(gentest::decryptWith(builtinAesKeyText(), gentest::joinChunks(gentest::embedded(tesk_sqrt_badversion::symbolTable)), plain));
        std::string expected = gentest::generatedFile(sound, ".stab.xml");
        expected.replace(expected.find("version=\"6.0\""), 13, "version=\"6.0.0\"");
        EXPECT_EQ(plain, expected);
        EXPECT_TRUE(givesTheConfiguration(gentest::embedded(tesk_sqrt_badversion::cardpack)));
    }

    // wrong-key: full-length texts that the right keys do not open.
    {
        const gentest::Embedded table = gentest::embedded(tesk_sqrt_badkey::symbolTable);
        const gentest::Embedded cardpack = gentest::embedded(tesk_sqrt_badkey::cardpack);
        EXPECT_EQ(table.length, sound.symbolTable.length);
        EXPECT_EQ(cardpack.length, sound.cardpack.length);
        EXPECT_FALSE(readsAsSymbolTable(table));
        EXPECT_FALSE(givesTheConfiguration(cardpack));
    }

    // truncate: the first half of each text.
    {
        const gentest::Embedded table = gentest::embedded(tesk_sqrt_truncated::symbolTable);
        const gentest::Embedded cardpack = gentest::embedded(tesk_sqrt_truncated::cardpack);
        EXPECT_LE(table.length, sound.symbolTable.length / 2);
        EXPECT_GT(table.length, sound.symbolTable.length / 2 - 4);
        EXPECT_EQ(table.length % 4, 0u);
        EXPECT_LE(cardpack.length, sound.cardpack.length / 2);
        EXPECT_FALSE(readsAsSymbolTable(table));
        EXPECT_FALSE(givesTheConfiguration(cardpack));
    }

    // No variant touches the sparsity record.
    for (const gentest::Embedded& sparsity :
         {gentest::embedded(tesk_sqrt_badversion::sparsityRecord), gentest::embedded(tesk_sqrt_badkey::sparsityRecord),
          gentest::embedded(tesk_sqrt_truncated::sparsityRecord)})
        EXPECT_EQ(gentest::joinChunks(sparsity), gentest::joinChunks(sound.sparsityRecord));
}

}  // namespace
