// The cardpacks the generator packs: what gcs hands over and deck.dat load with the runtime's
// cardpack loader and give back the deck's files, the supplier configuration reads back through
// the deck's readers, and --pack-only packs any files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GEN_testDecks.h"
#include "core/TKI_base64.h"
#include "core/TKI_files.h"
#include "deckfiles/TKI_deckCardpack.h"
#include "deckfiles/TKI_deckFileStore.h"
#include "deckfiles/TKI_deckSupplierConfig.h"
#include "deckfiles/TKI_deckSupplierInput.h"
#include "test_support.h"

namespace {

// Runs each of its tests once per deck function handed to the suite. A test loads the cardpack
// from one source, the embedded text or deck.dat, and then leaves the comparison to
// expectTheDecksFiles, so both sources are held to the same contents. TKI_deckFileStore is reached
// through static calls and outlives a test, which is why it is emptied on both sides of each one.
class Cardpack : public testing::TestWithParam<gentest::Deck (*)()> {
protected:
    void SetUp() override { TKI_deckFileStore::clear(); }
    // Runs even when an ASSERT has ended the test early, so a failed test leaves no files behind
    // for the next one.
    void TearDown() override { TKI_deckFileStore::clear(); }
    // The parameter is a function pointer: the first call fetches it, the second builds the deck.
    gentest::Deck deck() const { return GetParam()(); }

    // The files of the loaded cardpack against the deck's own.
    void expectTheDecksFiles(const gentest::Deck& d)
    {
        // An exact count, so a file left over from an earlier load fails here as surely as a
        // missing one.
        EXPECT_EQ(TKI_deckFileStore::size(), 2u);
        std::string errors, text;
        EXPECT_TRUE(readCardpackFile("tmp_deck_configuration", text, errors)) << errors;
        EXPECT_EQ(text, gentest::generatedFile(d, "_supplier_config.xml"));
        EXPECT_TRUE(readCardpackFile("tmp_deck_input_supplier", text, errors)) << errors;
        EXPECT_EQ(text, testsupport::readFile(d.input));
        // A null entry ends only this helper, not the calling test, so callers should keep the
        // call as their last step.
        const TKI_deckFileEntry* entry = TKI_deckFileStore::find("tmp_deck_configuration");
        ASSERT_NE(entry, nullptr);
        // The container writes this path with a backslash; the loaded entry has a forward slash.
        EXPECT_EQ(entry->path, "cardpack/tmp_deck_configuration.xml");
        EXPECT_FALSE(entry->flag);
    }
};

// gtest calls this while it registers the tests, so the deck functions also run before the first
// test starts. The names must be unique and hold only letters, digits and underscores, or gtest
// refuses them.
std::string deckLabel(const testing::TestParamInfo<gentest::Deck (*)()>& info)
{
    return info.param().name;
}

TEST_P(Cardpack, HandedOverCardpackLoadsAndHoldsTheDecksFiles)
{
    const gentest::Deck d = deck();
    const std::string cipher = gentest::joinChunks(d.cardpack);
    // A line break or blank inside the text would fail here; the padding sign is allowed
    // separately because isBase64Char is asked only about the other characters.
    for (const char c : cipher) ASSERT_TRUE(isBase64Char(c) || c == '=') << "not one Base64 line";

    // The container: its header, one section per file with its text on one line, LF line ends.
    std::string container;
    ASSERT_TRUE(gentest::decryptWith(cardpackKeyText(), cipher, container));
    EXPECT_EQ(container.find('\r'), std::string::npos);
    EXPECT_EQ(container.compare(0, 5, "DECK="), 0);
    // Twelve is the length of the closing line with its line feed, so nothing may follow it.
    EXPECT_EQ(container.substr(container.size() - 12), "<<</DECK>>>\n");
    // The leading line feed in the pattern makes sure that the section header starts a line of its
    // own.
    EXPECT_NE(container.find("\n<<<FILE flag=\"false\" name=\"tmp_deck_configuration\" "
                             "path=\"cardpack\\tmp_deck_configuration.xml\"\n"),
              std::string::npos);
    std::size_t sections = 0;
    // The closing mark has a slash after the angle brackets, so this search finds opening headers
    // only. Starting again at + 1 keeps it from finding the same header twice.
    for (std::size_t at = container.find("<<<FILE"); at != std::string::npos; at = container.find("<<<FILE", at + 1)) {
        // Content starts after the header's line feed, and the closing mark must come right after
        // the next one. File text with a raw line feed would put its own second line there and
        // fail; an empty file would still pass.
        const std::size_t content = container.find('\n', at) + 1;
        EXPECT_EQ(container.compare(container.find('\n', content) + 1, 12, "<<</FILE>>>\n"), 0) << "one line per file";
        ++sections;
    }
    EXPECT_EQ(sections, 2u);

    std::string errors;
    ASSERT_TRUE(loadCardpack(true, cipher, cardpackKeyText(), "", errors)) << errors;
    expectTheDecksFiles(d);
}

// deck.dat holds the same cipher bytes, and a deck start-up that finds it reads the same files.
TEST_P(Cardpack, DeckDatIsTheSameCardpack)
{
    const gentest::Deck d = deck();
    const std::string path = d.generatedDir + "/deck.dat";
    // The file holds raw cipher bytes while the embedded text is their Base64 form, hence the
    // decoding before the comparison.
    EXPECT_EQ(testsupport::readFile(path), base64Decode(gentest::joinChunks(d.cardpack)));
    std::string errors;
    // The cipher text is left empty here, so the files can come only from the path in the fourth
    // argument.
    ASSERT_TRUE(loadCardpack(true, "", cardpackKeyText(), path, errors)) << errors;
    expectTheDecksFiles(d);
}

INSTANTIATE_TEST_SUITE_P(SampleDecks, Cardpack, testing::Values(&gentest::sqrtDeck, &gentest::tj1Deck), deckLabel);

// The TJ1 configuration through the deck's own readers: every deck-visible variable with its
// configuration, the supplier input filtered against it.
TEST(TurbojetCardpack, SupplierConfigurationAndInputReadBackThroughTheDecksReaders)
{
    // This test has no fixture, so it empties the store itself, at the start and at the end. An
    // ASSERT that fails skips the last clear, which makes the one at the start necessary.
    TKI_deckFileStore::clear();
    std::string errors;
    ASSERT_TRUE(loadCardpack(true, gentest::joinChunks(gentest::tj1Deck().cardpack), cardpackKeyText(), "", errors));
    TKI_deckConfig config;
    ASSERT_TRUE(readDeckSupplierConfig(true, "tmp_deck_configuration", &config, errors)) << errors;
    EXPECT_EQ(config.type, "deck_exenogui");
    EXPECT_EQ(config.version, "1.0.0");
    EXPECT_EQ(config.opcuaport, "16720");
    EXPECT_EQ(config.simulationSettings["SETTING_SIM_DETECT_NAN_INF"], "SEV_WARNING");
    EXPECT_EQ(config.as4191Mapping.size(), 11u);
    EXPECT_EQ(config.as4191Mapping["XMODE"].cvar, "FIXIN.FIXTAB");
    EXPECT_EQ(config.vars.size(), 45u);  // 37 deck-visible variables, THRUST, 7 experiment variables

    // One variable's expected fields. Values are compared as text, not as numbers: "4.0" would not
    // match "4".
    struct Row {
        const char* name;
        const char* type;
        const char* category;
        const char* units;
        const char* candidates;
        const char* value;
        int in, out, idFmi;  // visibility codes: 1 PUBLIC, 2 PRIVATE, 3 NO
    };
    // Candidates are joined with '*', and an idFmi of 0 marks a variable without an identifier: FN
    // and THRUST share the value 16.363, but only FN has a number, 4.
    const Row rows[] = {
        {"N", "REAL", "DYNAMIC", "rpm", "", "12000", 1, 1, 7},
        {"N'.", "REAL", "DERIVATIVE", "rpm/s", "", "0", 3, 1, 8},
        {"WFA'.", "REAL", "DERIVATIVE", "kg/s2", "", "0", 3, 1, 14},
        {"A8", "REAL", "DATA_VAR", "m2", "", "0.0537", 2, 1, 0},  // the supplier input's value
        {"XJ", "REAL", "DATA_VAR", "kg.m2", "", "4.0", 1, 1, 16},
        {"T0", "REAL", "BOUNDARY", "K", "", "", 1, 1, 0},   // follows its bound law again
        {"P0", "REAL", "BOUNDARY", "kPa", "", "", 1, 1, 0},
        {"WFCMD", "REAL", "BOUNDARY", "kg/s", "", "0.5", 1, 1, 15},
        {"WFLIMCUT", "REAL", "DATA_VAR", "kg/s", "", "0.45", 1, 3, 0},
        {"PR8", "REAL", "EXPLICIT", "-", "", "3.1817", 3, 1, 0},
        {"FN", "REAL", "EXPLICIT", "kN", "", "16.363", 3, 1, 4},
        {"THRUST", "REAL", "EXPLICIT", "kN", "", "16.363", 3, 1, 0},
        {"ENGSTATE", "STRING", "DISCRETE", "-", "NORMAL*LIMITED", "NORMAL", 3, 1, 3},
        {"LIMACT", "BOOLEAN", "DISCRETE", "-", "FALSE*TRUE", "FALSE", 3, 1, 5},
        {"NOZZLE", "ENUM", "EXPLICIT", "-", "CHOKED*UNCHOKED", "CHOKED", 3, 1, 0},
        {"XMODE", "INTEGER", "DATA_VAR", "-", "-1*0*1*2*3", "-1", 1, 1, 0},
        {"IMETHOD", "ENUM", "EXPERIMENT_VAR", "", "", "RK4", 1, 1, 0},
        {"SMETHOD", "ENUM", "EXPERIMENT_VAR", "", "NR*MINPACK", "NR", 1, 1, 0},
        {"TOLERANCE", "REAL", "EXPERIMENT_VAR", "", "", "1e-8", 1, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Stops before at(), which would throw for a missing name.
        ASSERT_TRUE(config.vars.count(row.name));
        const TKI_deckVar& v = config.vars.at(row.name);
        EXPECT_EQ(v.type, row.type);
        EXPECT_EQ(v.category, row.category);
        EXPECT_EQ(v.inputUnits, row.units);
        EXPECT_EQ(v.inputCandidates, row.candidates);
        EXPECT_EQ(v.inputValue, row.value);
        EXPECT_EQ(v.deckInCode, row.in);
        EXPECT_EQ(v.deckOutCode, row.out);
        EXPECT_EQ(v.idFmi, row.idFmi);
        EXPECT_FALSE(v.control);
    }
    for (const char* hidden : {"T2", "CSDONE", "NDES", "RFP", "OPR"}) EXPECT_FALSE(config.vars.count(hidden)) << hidden;

    // FMI identifiers: 1, 2, ... in the byte order of the names.
    int expected = 1;
    // Counts up only on variables that have an identifier, so a gap, a repeat or a wrong order
    // shows at the first name affected. FN must get 4 and LIMACT 5, for example; the final 17
    // means that 16 identifiers were given out.
    for (const auto& entry : config.vars)
        if (entry.second.idFmi > 0) {
            EXPECT_EQ(entry.second.idFmi, expected++) << entry.first;
        }
    EXPECT_EQ(expected, 17);

    std::map<std::string, TKI_deckVar> input;
    // Needs the configuration read above, since the input is filtered against it.
    ASSERT_TRUE(readDeckSupplierInput_1_0(true, "tmp_deck_input_supplier", &config, input, errors)) << errors;
    // Checked before the lookups below, because operator[] on a map adds an empty entry for a
    // missing name. For T0 that entry would even pass the comparison with an empty value, so the
    // count is what proves T0 was read.
    ASSERT_EQ(input.size(), 3u);  // nothing the configuration drops
    EXPECT_EQ(input["A8"].value, "0.0537");
    EXPECT_EQ(input["XJ"].value, "4.0");
    EXPECT_EQ(input["T0"].value, "");
    TKI_deckFileStore::clear();
}

TEST(PackOnly, PacksArbitraryFilesUnderTheirNames)
{
    testsupport::TempDir temp;
    const std::string broken = "<DeckSupplierConfig version=\"5.7\"><data>";  // packed as it is, never checked
    // Line feeds, a control byte and a byte above 0x7F: the content must survive packing byte for
    // byte, although a section keeps it on one line.
    const std::string bytes = std::string("line one\nline two\n\x01\xff tail", 22);
    testsupport::writeFile(temp.file("broken.xml"), broken);
    testsupport::writeFile(temp.file("table.dat"), bytes);
    // Shows both ways to give a file: name=path sets the name, while a bare path takes it from the
    // file name without its extension, so table.dat becomes "table".
    const testsupport::CommandResult run = gentest::runGenerator(
        "--pack-only --out " + testsupport::shellQuote(temp.file("out")) + " --title \"reader test\" " +
        "tmp_deck_configuration=" + testsupport::shellQuote(temp.file("broken.xml")) + " " +
        testsupport::shellQuote(temp.file("table.dat")));
    ASSERT_EQ(run.exitCode, 0) << run.output;

    TKI_deckFileStore::clear();
    std::string errors, text;
    // The store is not cleared between the two passes, so a count of 2 in the second one also
    // shows that loading the same pack again adds no duplicates.
    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "deck.dat" : "cardpack.b64");
        ASSERT_TRUE(fromFile ? loadCardpack(true, "", cardpackKeyText(), temp.file("out/deck.dat"), errors)
                             : loadCardpack(true, testsupport::readFile(temp.file("out/cardpack.b64")),
                                            cardpackKeyText(), "", errors))
            << errors;
        EXPECT_EQ(TKI_deckFileStore::size(), 2u);
        ASSERT_TRUE(readCardpackFile("tmp_deck_configuration", text, errors)) << errors;
        EXPECT_EQ(text, broken);
        ASSERT_TRUE(readCardpackFile("table", text, errors)) << errors;  // named after the file
        EXPECT_EQ(text, bytes);
        // The pointer is used unchecked because the read of "table" above has already succeeded.
        EXPECT_EQ(TKI_deckFileStore::find("table")->path, "cardpack/table.dat");
    }
    std::string container;
    ASSERT_TRUE(gentest::decryptWith(cardpackKeyText(), testsupport::readFile(temp.file("out/cardpack.b64")), container));
    // The 20 characters run through the quoted title and its line feed to the first '<', so
    // nothing can stand between the title line and the first section.
    EXPECT_EQ(container.compare(0, 20, "DECK=\"reader test\"\n<"), 0);
    TKI_deckFileStore::clear();
}

// A key setting that is no key stops the generator before it writes anything; the message names
// the setting and never shows its value.
TEST(GeneratorKeys, SettingsThatAreNoKeysAreRefused)
{
    // The first value is too short and has characters that are not hexadecimal; the second is all
    // hexadecimal but has 31 digits, one short of the smallest size.
    const std::pair<const char*, const char*> settings[] = {{"ZELINT_CARDPACK_KEY", "0x5ECRE7"},
                                                            {"ZELINT_AES_KEY", "ABCDEF0123456789ABCDEF012345678"}};
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting.first);
        testsupport::TempDir temp;
        testsupport::writeFile(temp.file("some.txt"), "some text");
        // The second argument passes the setting to this one run as NAME=value.
        const testsupport::CommandResult run =
            gentest::runGenerator("--pack-only --out " + testsupport::shellQuote(temp.file("out")) + " " +
                                      testsupport::shellQuote(temp.file("some.txt")),
                                  std::string(setting.first) + "=" + setting.second);
        EXPECT_EQ(run.exitCode, 1);
        // Compares the whole output, so any additional line from the generator fails as well.
        EXPECT_EQ(run.output, std::string("tesk_gen: the setting ") + setting.first +
                                  " is not a key of 32, 48 or 64 hexadecimal digits\n");
        EXPECT_FALSE(fileExists(temp.file("out/deck.dat")));
        EXPECT_EQ(run.output.find(setting.second), std::string::npos);
    }
}

}  // namespace
