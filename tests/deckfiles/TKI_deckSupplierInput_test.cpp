/*
 * Checks readDeckSupplierInput_1_0, which turns an XML list of variable values into a table of
 * TKI_deckVar records. inputText wraps a body into a document, kVars is the shared body whose
 * entries exercise the acceptance rules, and configuration supplies the declarations that filter
 * them. The reader's first argument picks the source: with false the second argument is a path on
 * disk, with true it is a tag in the cardpack loaded beforehand. Errors come back as text, but a
 * refusal can leave that text empty.
 */
#include "deckfiles/TKI_deckSupplierInput.h"

#include <gtest/gtest.h>

#include <string>

#include "../core/TKI_environmentGuard.h"
#include "TKI_deckFixtures.h"
#include "core/TKI_aesKey.h"
#include "deckfiles/TKI_deckCardpack.h"
#include "deckfiles/TKI_deckFileStore.h"
#include "test_support.h"

namespace {

std::string inputText(const std::string& body, const std::string& version = "1.0",
                      const std::string& root = "DeckSupplierInput")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<" + root + " version=\"" + version + "\">\n" +
           body + "</" + root + ">\n";
}

// Configured variables: name, category, deck-input word.
TKI_deckConfig configuration()
{
    TKI_deckConfig config;
    const struct {
        const char* name;
        const char* category;
        const char* deckin;
    } vars[] = {{"ALT", "EXPERIMENT_VAR", "PUBLIC"}, {"MN", "BOUNDARY", "private"}, {"K1", "CONSTANT", "PUBLIC"},
                {"E1", "EXPLICIT", "PUBLIC"},        {"HIDDEN", "BOUNDARY", "NO"},  {"RAW", "BOUNDARY", "secret"},
                {"c[01].x", "BOUNDARY", "PUBLIC"}};
    for (const auto& v : vars) {
        TKI_deckVar record;
        record.name = v.name;
        record.category = v.category;
        // The raw word goes in first because setDeckIn changes the record only for a word it
        // knows: "private" becomes PRIVATE with code 2, while "secret" stays as written with code
        // 0.
        record.deckIn = v.deckin;
        record.setDeckIn(v.deckin);
        config.vars.emplace(v.name, record);
    }
    return config;
}

// Against configuration() two names survive. The first ALT wins over the later 2000, and MN comes
// from the second vars block, since the "other" element and the "skipped" section are passed over.
// K1 and E1 fall out by category, HIDDEN by its configured NO, RAW by its unknown configured word,
// c[1].x because it does not match the configured spelling c[01].x, and UNKNOWN because it is not
// declared.
const std::string kVars =
    "  <vars>\n"
    "    <var id=\"ALT\" deckin=\"no\" value=\"1000\"/>\n"
    "    <var id=\"K1\" deckin=\"PUBLIC\" value=\"1\"/>\n"
    "    <var id=\"E1\" deckin=\"PUBLIC\" value=\"2\"/>\n"
    "    <other id=\"MN\" deckin=\"PUBLIC\" value=\"0.1\"/>\n"
    "  </vars>\n"
    "  <skipped>\n    <var id=\"MN\" deckin=\"PUBLIC\" value=\"0.2\"/>\n  </skipped>\n"
    "  <vars>\n"
    "    <var id=\"HIDDEN\" deckin=\"PUBLIC\" value=\"3\"/>\n"
    "    <var id=\"RAW\" deckin=\"PUBLIC\" value=\"4\"/>\n"
    "    <var id=\"MN\" deckin=\"Private\" value=\"0.8\"/>\n"
    "    <var id=\"ALT\" deckin=\"PUBLIC\" value=\"2000\"/>\n"
    "    <var id=\"c[1].x\" deckin=\"PUBLIC\" value=\"5\"/>\n"
    "    <var id=\"UNKNOWN\" deckin=\"PUBLIC\" value=\"6\"/>\n"
    "  </vars>\n";

TEST(SupplierInput, KeepsOnlyTheDeckInputsTheConfigurationDeclares)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("input.xml");
    testsupport::writeFile(path, inputText(kVars));
    const TKI_deckConfig config = configuration();

    std::map<std::string, TKI_deckVar> table;
    std::string errors;
    ASSERT_TRUE(readDeckSupplierInput_1_0(false, path, &config, table, errors)) << errors;
    EXPECT_EQ(errors, "");
    ASSERT_EQ(table.size(), 2u);
    const TKI_deckVar& alt = table.at("ALT");
    EXPECT_EQ(alt.value, "1000");  // the first of the name; its own word "no" plays no part
    // The configured PUBLIC decides that ALT is accepted, but the stored visibility is the
    // document's own word, brought to its canonical form.
    EXPECT_EQ(alt.deckIn, "NO");
    EXPECT_EQ(alt.deckInCode, 3);
    // The joined text is empty only if each of the three is, so the configured category
    // EXPERIMENT_VAR is not carried over into the new record.
    EXPECT_EQ(alt.inputValue + alt.type + alt.category, "");
    EXPECT_EQ(table.at("MN").value, "0.8");
    EXPECT_EQ(table.at("MN").deckInCode, 2);

    // Without a configuration every variable is taken, names the model may lack included.
    table.clear();
    ASSERT_TRUE(readDeckSupplierInput_1_0(false, path, nullptr, table, errors));
    // The two vars blocks hold nine var entries and ALT occurs twice, which leaves eight names.
    EXPECT_EQ(table.size(), 8u);
    EXPECT_EQ(table.at("ALT").value, "1000");
    EXPECT_EQ(table.count("UNKNOWN"), 1u);
}

TEST(SupplierInput, RefusedDocuments)
{
    testsupport::TempDir dir;
    const struct {
        const char* label;
        std::string text;
        std::string errors;
        std::size_t taken;
    } cases[] = {
        {"version 1.1", inputText(kVars, "1.1"), "", 0},
        {"version 1.0.0", inputText(kVars, "1.0.0"), "", 0},
        {"no version", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<DeckSupplierInput/>\n",
         " Attribute \"version\" not found. (line 2)\n", 0},
        {"other root", inputText(kVars, "1.0", "DeckSupplierConfig"),
         "XML file type is 'DeckSupplierConfig' and should be 'DeckSupplierInput'\n", 0},
        {"var without value",
         inputText("  <vars>\n    <var id=\"A\" deckin=\"PUBLIC\" value=\"1\"/>\n    <var id=\"B\" deckin=\"PUBLIC\"/>\n"
                   "    <var id=\"C\" deckin=\"PUBLIC\" value=\"1\"/>\n  </vars>\n"),
         " Attribute \"value\" not found. (line 5)\n", 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = dir.file("in" + std::to_string(n++) + ".xml");
        testsupport::writeFile(path, c.text);
        std::map<std::string, TKI_deckVar> table;
        std::string errors;
        // A wrong version gives false without any text, so a caller has to go by the return value
        // and not by the error string.
        EXPECT_FALSE(readDeckSupplierInput_1_0(false, path, nullptr, table, errors));
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(table.size(), c.taken);
    }
    std::map<std::string, TKI_deckVar> table;
    std::string errors;
    EXPECT_FALSE(readDeckSupplierInput_1_0(false, "", nullptr, table, errors));
    EXPECT_EQ(errors, "");
}

TEST(SupplierInput, ReadsTheSupplierInputOfTheLoadedCardpack)
{
    TestEnvironmentGuard key({kAesKeyVariable});
    key.set(kAesKeyVariable, deckfixtures::fileKey());
    // Line feeds fill the text up to whole cipher blocks. White space after the root element is
    // legal XML, so the padded document still parses.
    const std::string input = deckfixtures::padToBlocks(inputText(kVars), '\n');
    const std::string config = deckfixtures::padToBlocks(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<DeckSupplierConfig version=\"5.7\"/>\n", '\n');
    std::string errors;
    ASSERT_TRUE(loadCardpack(
        true,
        deckfixtures::containerText(deckfixtures::cardpackText(
            {{"false", "tmp_deck_input_supplier", "i.xml", deckfixtures::encryptedFileText(input) + "\n"},
             {"false", "config", "c.xml", deckfixtures::encryptedFileText(config) + "\n"}})),
        deckfixtures::containerKey(), "", errors))
        << errors;
    const TKI_deckConfig declared = configuration();
    std::map<std::string, TKI_deckVar> table;
    ASSERT_TRUE(readDeckSupplierInput_1_0(true, "tmp_deck_input_supplier", &declared, table, errors)) << errors;
    EXPECT_EQ(table.size(), 2u);

    // The config entry exists but its root is DeckSupplierConfig. Read from the cardpack, this
    // gives a shorter message than the same mismatch in a document on disk, which names both
    // roots.
    EXPECT_FALSE(readDeckSupplierInput_1_0(true, "config", &declared, table, errors));
    EXPECT_EQ(errors, "ERROR: tag not found");
    // Cleared so that the next comparison sees the text of that call alone, whether the reader
    // replaces or appends.
    errors.clear();
    EXPECT_FALSE(readDeckSupplierInput_1_0(true, "absent", &declared, table, errors));
    EXPECT_EQ(errors, "Deck file absent not found");
    // The store is reached through a static call and outlives this test, so the loaded entries are
    // dropped before other tests run.
    TKI_deckFileStore::clear();
}

}  // namespace
