/*
 * Tests loading an encrypted deck container and reading back the files inside it. Two layers of
 * encryption are in play: loadCardpack decrypts the container with the key passed to it and puts
 * the file sections, still encrypted, into TKI_deckFileStore; readCardpackFile then finds an entry
 * by name and decrypts its content with the key from the environment or the built-in one. The
 * store is static, so its state outlives a test and has to be cleared around it. The fixture's
 * tests encrypt their containers with openssl at run time, while the last two tests use fixed
 * cipher texts that pin the default keys.
 */
#include "deckfiles/TKI_deckCardpack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/TKI_environmentGuard.h"
#include "TKI_deckFixtures.h"
#include "core/TKI_aesKey.h"
#include "core/TKI_crypto_aes.h"
#include "deckfiles/TKI_deckFileStore.h"
#include "test_support.h"

namespace {

using deckfixtures::Section;

const std::string kConfigurationText = deckfixtures::padToBlocks(
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
    "<DeckSupplierConfig version=\"5.7\">\n</DeckSupplierConfig>\n",
    '\n');
// The padding is part of the constant because decryption gives it back: this text has 110
// characters, so two line feeds bring it to 112, or seven blocks, and comparisons are made against
// all 112.
const std::string kSupplierInputText = deckfixtures::padToBlocks(
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
    "<DeckSupplierInput version=\"1.0\">\n</DeckSupplierInput>\n",
    '\n');

class Cardpack : public testing::Test {
protected:
    void SetUp() override
    {
        // Must be in place before readCardpackFile runs, as the sections are encrypted under this
        // key; loadCardpack gets the container's key as an argument instead.
        key_.set(kAesKeyVariable, deckfixtures::fileKey());
        TKI_deckFileStore::clear();
    }
    // The store belongs to the process, not to the fixture object, so entries left here would show
    // up in later tests.
    void TearDown() override { TKI_deckFileStore::clear(); }

    // Loads a plain cardpack text through the Base64 container form.
    bool load(const std::string& plain, std::string& errors)
    {
        // The empty path means that no container file is named, which leaves the Base64 text as
        // the source.
        return loadCardpack(true, deckfixtures::containerText(plain), deckfixtures::containerKey(), "", errors);
    }

    TestEnvironmentGuard key_{{kAesKeyVariable}};
};

TEST_F(Cardpack, LoadsAContainerMadeByOpensslAndDecryptsItsFiles)
{
    // The third section repeats the first one's name. The store keeps the first entry of a name,
    // so "ignored" is dropped and the load still succeeds with two entries.
    const std::vector<Section> sections = {
        {"TRUE", "tmp_deck_configuration", "cfg\\deck\\configuration.xml",
         deckfixtures::encryptedFileText(kConfigurationText) + "\n"},
        {"yes", "tmp_deck_input_supplier", "cfg/input.xml", deckfixtures::encryptedFileText(kSupplierInputText) + "\n"},
        {"true", "tmp_deck_configuration", "second.xml", "ignored\n"},
    };
    const std::string plain = deckfixtures::cardpackText(sections);

    // The same container as Base64 text and as a file of raw cipher bytes; the file wins.
    testsupport::TempDir dir;
    const std::string file = dir.file("deck.dat");
    testsupport::writeFile(file, deckfixtures::opensslCipherBytes(plain, deckfixtures::containerKey()));
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "container file" : "container text");
        // Starts non-empty to show that a successful load neither clears nor extends the caller's
        // text.
        std::string errors = "kept ";
        // Each pass has one usable source: the file pass gets a text that is no container, and the
        // text pass gets a path where no file exists, which must lead back to the text rather than
        // to an error.
        ASSERT_TRUE(loadCardpack(true, fromFile ? "not Base64 at all" : deckfixtures::containerText(plain),
                                 deckfixtures::containerKey(), fromFile ? file : dir.file("absent.dat"), errors));
        EXPECT_EQ(errors, "kept ");
        EXPECT_EQ(TKI_deckFileStore::size(), 2u);

        std::string content;
        // Decryption happens here, not at load time; the checks on the entry below show that the
        // store still holds the cipher text.
        ASSERT_TRUE(readCardpackFile("tmp_deck_configuration", content, errors));
        EXPECT_EQ(content, kConfigurationText);
        ASSERT_TRUE(readCardpackFile("tmp_deck_input_supplier", content, errors));
        EXPECT_EQ(content, kSupplierInputText);

        const TKI_deckFileEntry* first = TKI_deckFileStore::find("tmp_deck_configuration");
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->flag);
        // Given as cfg\deck\configuration.xml in the section, so the path is normalised on loading
        // just as names are.
        EXPECT_EQ(first->path, "cfg/deck/configuration.xml");
        // The Base64 text is kept with the line feed that ended its line, so the decryption has to
        // cope with that trailing character.
        EXPECT_EQ(first->content, sections[0].content);
        EXPECT_EQ(first->contentCopy, sections[0].content);
        EXPECT_TRUE(first->text3.empty());
        EXPECT_FALSE(TKI_deckFileStore::find("tmp_deck_input_supplier")->flag);  // "yes" is not "true"
    }
}

TEST_F(Cardpack, NamesAreStoredAndFoundWithForwardSlashesButKeepTheirCase)
{
    const std::string plain = deckfixtures::cardpackText(
        {{"false", "maps\\Fan.map", "maps\\Fan.map", deckfixtures::encryptedFileText(kSupplierInputText) + "\n"}},
        false);  // no end line: the end of the text ends the cardpack
    std::string errors;
    ASSERT_TRUE(load(plain, errors));
    std::string content;
    EXPECT_TRUE(readCardpackFile("maps/Fan.map", content, errors));
    EXPECT_EQ(content, kSupplierInputText);
    // Emptied so that the second lookup has to fill it again and cannot pass on the first one's
    // result.
    content.clear();
    // The lookup converts its argument too: both spellings lead to the one stored name
    // maps/Fan.map.
    EXPECT_TRUE(readCardpackFile("maps\\Fan.map", content, errors));
    EXPECT_EQ(content, kSupplierInputText);
    EXPECT_EQ(errors, "");
    EXPECT_FALSE(readCardpackFile("maps/fan.map", content, errors));
    EXPECT_EQ(errors, "Deck file maps/fan.map not found");
}

TEST_F(Cardpack, ContentLinesAreCopiedUpToTheExactEndLine)
{
    // An end line followed by a carriage return is content, and so is a line that only starts
    // like one.
    const std::string plain = deckfixtures::cardpackText(
        {{"false", "a.txt", "a.txt", "one\n<<</FILE>>>\r\n <<</FILE>>>\n<<</FILE>>> x\n\nlast\n"},
         {"false", "b.txt", "b.txt", ""}});
    std::string errors;
    ASSERT_TRUE(load(plain, errors)) << errors;
    // Checked with ASSERT because find gives a null pointer for an unknown name and the next line
    // dereferences it.
    ASSERT_NE(TKI_deckFileStore::find("a.txt"), nullptr);
    EXPECT_EQ(TKI_deckFileStore::find("a.txt")->content, "one\n<<</FILE>>>\r\n <<</FILE>>>\n<<</FILE>>> x\n\nlast\n");
    // An empty section still makes an entry, so a file without content differs from a missing one.
    // Finding it also shows that the near-miss end lines above did not swallow the section that
    // follows.
    ASSERT_NE(TKI_deckFileStore::find("b.txt"), nullptr);
    EXPECT_EQ(TKI_deckFileStore::find("b.txt")->content, "");
}

TEST_F(Cardpack, FailuresGiveTheirMessageAndKeepTheSectionsReadBefore)
{
    // As a deck name or file name, this pushes its header line past 50,000 characters. The table's
    // 49,999 case marks a length that is still accepted: nine characters for deck = "" and 49,990
    // for the name.
    const std::string longLine(50000, 'x');
    const Section first{"false", "first.txt", "first.txt", deckfixtures::encryptedFileText(kSupplierInputText) + "\n"};
    // The content is no cipher text, which does not matter for loading: sections are stored
    // without being decrypted, and this one is not read back.
    const Section second{"false", "second.txt", "second.txt", "2\n"};
    const std::string twoSections = deckfixtures::cardpackText({first, second});
    // Offset of the second section's first character; edits made from here on leave the first
    // section whole, so it must still be stored when the load fails.
    const std::size_t secondHeader = twoSections.find("<<<FILE special=\"false\" name=\"second");
    // Works on a copy, so the cases do not affect each other, and pads again because an edit may
    // change the length: one inserted line feed would otherwise leave a partial block that openssl
    // cannot encrypt without padding.
    const auto changed = [&](std::size_t at, std::size_t count, const std::string& by) {
        return deckfixtures::padToBlocks(std::string(twoSections).replace(at, count, by), '\n');
    };
    const auto enc = [](const std::string& plain) { return deckfixtures::containerText(plain); };
    struct Case {
        const char* label;
        std::string container;  // the container text given to loadCardpack
        bool result;
        std::string errors;
        std::vector<std::string> stored;
        std::string lookup = "first.txt";  // then read back from the store
        std::string lookupErrors = "";
    };
    // A load can fail without a message, as with "AAAA", which decodes to three bytes, less than
    // the 16-byte IV. An over-long file header, unlike an over-long deck header, is no failure: it
    // ends the cardpack, and the load returns true with the sections read so far.
    const Case cases[] = {
        {"no cardpack", "", false, "Cardpack not found", {}, "first.txt", "Deck file first.txt not found"},
        {"container that does not decrypt", "AAAA", false, "", {}, "first.txt", "Deck file first.txt not found"},
        {"over-long header line", enc(deckfixtures::cardpackText({first}, true, "deck = \"" + longLine + "\"")), false,
         "Wrong header in deck file", {}, "first.txt", "Deck file first.txt not found"},
        {"header of 49,999 characters",
         enc(deckfixtures::cardpackText({first}, true, "deck = \"" + std::string(49999 - 9, 'h') + "\"")), true, "",
         {"first.txt"}},
        {"header without '='", enc(deckfixtures::cardpackText({first}, true, "= \"x\"")), false,
         "Cannot find a token separated by = or \t in Deck. header", {}, "", ""},
        {"header without quote", enc(deckfixtures::cardpackText({first}, true, "deck = x")), false,
         "Cannot find a string in Deck. File name header", {}, "", ""},
        {"blank line between sections", enc(changed(secondHeader, 0, "\n")), false,
         "Cannot find a token in Deck. File header", {"first.txt"}},
        {"wrong file header", enc(changed(secondHeader, 7, "<<<FILX")), false, "Unexpected header of file",
         {"first.txt"}},
        {"unclosed path", enc(changed(twoSections.find("second.txt\"\n"), 11, "second.txt\n")), false,
         "Cannot find the end of a string in Deck. File path header", {"first.txt"}},
        {"over-long file header ends the cardpack", enc(deckfixtures::cardpackText({first, {"false", longLine, "p", "3\n"}})),
         true, "", {"first.txt"}},
        // A container cut inside its last file: the file is not taken as it stands.
        {"text ending inside a file", enc(changed(twoSections.rfind("<<</FILE>>>"), std::string::npos, "")), false,
         "Deck file second.txt is incomplete: the cardpack ends inside it", {"first.txt"}},
        {"name that differs in case", enc(twoSections), true, "", {"first.txt", "second.txt"}, "First.txt",
         "Deck file First.txt not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string errors;
        EXPECT_EQ(loadCardpack(true, c.container, deckfixtures::containerKey(), "", errors), c.result);
        EXPECT_EQ(errors, c.errors);
        // The count and the lookups together prove the exact set: names in a case are distinct, so
        // an extra entry would show in the size.
        EXPECT_EQ(TKI_deckFileStore::size(), c.stored.size());
        for (const std::string& name : c.stored) EXPECT_NE(TKI_deckFileStore::find(name), nullptr) << name;
        if (c.lookup.empty()) continue;
        std::string content;
        // Drops the load's message, so that what is compared below comes from the lookup alone.
        errors.clear();
        // An empty lookupErrors stands for an expected success, which must then give the first
        // section's plain text; a failed lookup leaves content empty.
        EXPECT_EQ(readCardpackFile(c.lookup, content, errors), c.lookupErrors.empty());
        EXPECT_EQ(errors, c.lookupErrors);
        EXPECT_EQ(content, c.lookupErrors.empty() ? kSupplierInputText : "");
    }
}

TEST_F(Cardpack, ContainersThatCannotBeDecryptedFailAndEmptyTheStore)
{
    // Planted to show that a load that fails on decryption still discards what an earlier one
    // stored.
    TKI_deckFileEntry earlier;
    earlier.name = "earlier";
    TKI_deckFileStore::add(earlier);
    testsupport::TempDir dir;
    // Ten bytes are too few even for the 16-byte IV at the front of a container.
    testsupport::writeFile(dir.file("short.dat"), "ten bytes!");

    std::string errors;
    EXPECT_FALSE(loadCardpack(true, "", deckfixtures::containerKey(), dir.file("short.dat"), errors));
    // Here the container is well formed and the key text is at fault, so the failure comes from
    // the key alone.
    EXPECT_FALSE(loadCardpack(true, deckfixtures::containerText(deckfixtures::cardpackText({})), "not a key", "",
                              errors));
    EXPECT_EQ(TKI_deckFileStore::size(), 0u);
    std::string content;
    EXPECT_FALSE(readCardpackFile("earlier", content, errors));
}

// Every encrypted file that was ever written depends on the built-in key: this cipher text was
// made once with openssl (AES-128-CBC, no padding, the IV in front) under that key.
TEST(BuiltinAesKey, GoldenCipherTextStillDecrypts)
{
    TestEnvironmentGuard guard({kAesKeyVariable});
    guard.set(kAesKeyVariable, nullptr);
    // 64 Base64 characters give 48 bytes: a 16-byte IV and two cipher blocks, which match the 32
    // characters of the known text.
    const std::string golden = "jxwqO01eb3CBkqO0xdbn+I5/Z1REsqhlmx6NCTQcunk8caDCwZXFUjZYhamUr6Qc";
    const std::string known = "A stored deck file reads back...";

    TKI_crypto_aes aes;
    // setKey reports success as false, the reverse of decrypt two lines below, which returns true.
    ASSERT_FALSE(aes.setKey(builtinAesKeyText()));
    std::string plain;
    ASSERT_TRUE(aes.decrypt(golden, plain));
    EXPECT_EQ(plain, known);

    // These tests run without the fixture, so they clear the store themselves, before and after.
    TKI_deckFileStore::clear();
    TKI_deckFileEntry entry;
    entry.name = "golden.txt";
    entry.content = golden + "\n";
    TKI_deckFileStore::add(entry);
    std::string errors;
    // Emptied so that the text from the direct decryption cannot stand in for the one read through
    // the store.
    plain.clear();
    EXPECT_TRUE(readCardpackFile("golden.txt", plain, errors));
    EXPECT_EQ(plain, known);
    TKI_deckFileStore::clear();
}

// A container encrypted once by openssl under the default cardpack key, holding the golden file
// above: every cardpack written under the default keys (the sample decks' built-in ones) loads.
TEST(DefaultCardpackKey, GoldenContainerStillLoads)
{
    TestEnvironmentGuard guard({kAesKeyVariable, kCardpackKeyVariable});
    guard.set(kAesKeyVariable, nullptr);
    guard.set(kCardpackKeyVariable, nullptr);
    const std::string container =
        "WjyeHwt9JGis4TV5vfAkaD7BkaQBkszYpqaJon8Zlg/TkEbnhxeZszvUkqvMmTH9AoLCA/jLZD9L1blMXYc2jxzGoaZfZNhnCNNuePYl"
        "gEINBGBHa6Fs4cKQXShnnOaAhqps6qNgmubEzIe4EcBafQwWUr5BxWw2E+XQ/CFWTzEGrOLDUZF9+Vb9ro39jWXtX/b9UZKNwruHd6Ss"
        "EMuQ3Mq3YAMfBoo5DPUNtwtj1kamgC+46iQmHNSu/esouf0gKBbQAaAQEvUC8ha8HrzZPw==";
    std::string errors;
    // Both layers depend on default keys here: cardpackKeyText() opens the container, and the
    // built-in file key decrypts golden.txt in the read that follows.
    ASSERT_TRUE(loadCardpack(true, container, cardpackKeyText(), "", errors)) << errors;
    std::string plain;
    EXPECT_TRUE(readCardpackFile("golden.txt", plain, errors)) << errors;
    EXPECT_EQ(plain, "A stored deck file reads back...");

    // Under the other key the same container is not a cardpack.
    EXPECT_FALSE(loadCardpack(true, container, makeBuiltinAesKey(), "", errors));
    TKI_deckFileStore::clear();
}

}  // namespace
