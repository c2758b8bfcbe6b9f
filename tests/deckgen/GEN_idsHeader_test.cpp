// The storage-index headers and embedded data of the sample decks, compiled in and used the way
// a deck's model uses them: setUpModel on a model object, initDefaults, the hooks' chunks, destroy.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GEN_testDecks.h"
#include "core/TKI_base64.h"
#include "test_support.h"

namespace {

using gentest::DeckModel;

DeckModel* makeModel(void (*setUp)(INTEG_simula&), const gentest::Deck& deck)
{
    return new DeckModel(setUp, deck);
}

// The text one of the hooks hands over, joined as the runtime joins it.
std::string handedOver(INTEG_simula& model, bool (INTEG_simula::*hook)(unsigned*, unsigned*, const char***))
{
    unsigned length = 0, chunk = 0;
    const char** chunks = nullptr;
    EXPECT_TRUE((model.*hook)(&length, &chunk, &chunks));
    return gentest::joinChunks({length, chunk, chunks});
}

std::vector<std::int32_t> decodeRecord(const std::string& base64)
{
    const std::string bytes = base64Decode(base64);
    EXPECT_EQ(bytes.size() % 4, 0u);
    std::vector<std::int32_t> words;
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        std::uint32_t word = 0;
        for (int k = 3; k >= 0; --k) word = word << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
        words.push_back(static_cast<std::int32_t>(word));
    }
    return words;
}

TEST(GeneratedStorage, TurbojetModelGetsTheDesignsStorageAndDefaults)
{
    using namespace tesk_tj1;
    auto* model = makeModel(&setUpModel, gentest::tj1Deck());
    EXPECT_EQ(model->nUnknowns, 4);
    EXPECT_EQ(model->nStates, 2);
    EXPECT_EQ(model->nTransientAlgebraics, 2);
    EXPECT_EQ(model->nUnkR, 43);
    EXPECT_EQ(model->nUnkI, 6);
    EXPECT_EQ(model->nUnkS, 1);
    EXPECT_EQ(model->nCteR, 15);
    EXPECT_EQ(model->nTyp, 1);
    EXPECT_EQ(kSizeCteT, 5);
    EXPECT_EQ(model->nBoxes, 1);
    EXPECT_EQ(model->forcedBox[0] + model->forcedBox[1], 0);  // entries 0 and 1: room for box 1
    ASSERT_EQ(model->nZones, 1);
    EXPECT_EQ(model->zoneBranches[0], -1);
    EXPECT_EQ(model->nBoundLawSelections, 5);
    EXPECT_EQ(model->sparseNonZeros, 13);
    EXPECT_EQ(model->sparseAuxSize, 2);

    const double dyn[] = {12000, 0.5, 0.5, 2.33};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(model->dyn[k], dyn[k]) << k;
    EXPECT_EQ(DYN_PRT, 3);
    EXPECT_EQ(DER_WFA, 1);
    EXPECT_EQ(model->der[DER_N], 0.0);
    EXPECT_EQ(model->unkR[UNKR_WFCMD], 0.5);
    EXPECT_EQ(model->unkR[UNKR_A8], 0.05);  // the code default; the supplier input gives 0.0537
    EXPECT_EQ(model->unkR[UNKR_XJ], 2.5);
    EXPECT_EQ(model->unkR[UNKR_NLIM], 13500);
    EXPECT_EQ(model->unkR[UNKR_RW8], 0.0);
    EXPECT_GT(model->unkR[UNKR_PR8], model->cteR[CTER_PRCRIT]);  // initZones starts CHOKED
    EXPECT_EQ(model->unkI[UNKI_XMODE], -1);
    EXPECT_EQ(model->unkI[UNKI_XFAIL], 0);
    EXPECT_EQ(UNKI_XFAIL, 5);
    EXPECT_EQ(model->unkI[UNKI_NOZZLE], CHOKED);
    EXPECT_EQ(UNCHOKED, 2);
    EXPECT_EQ(model->unkI[UNKI_LIMACT], 0);
    EXPECT_EQ(model->unkS[UNKS_ENGSTATE], "NORMAL");

    // Constants exactly as the data file writes them: the fractions come back as the same doubles.
    EXPECT_EQ(model->cteR[CTER_GAMH], 4.0 / 3.0);
    EXPECT_EQ(model->cteR[CTER_PRCRIT], 2401.0 / 1296.0);
    EXPECT_EQ(model->cteR[CTER_LHV], 43e6);
    EXPECT_EQ(model->cteR[CTER_CPC], 1004.675);

    INTEG_enumType& nozzle = model->typ[TYP_t_nozzle];
    ASSERT_EQ(nozzle.maxElems(), 2);
    EXPECT_STREQ(nozzle.names[0], "CHOKED");
    EXPECT_STREQ(nozzle.names[1], "UNCHOKED");
    EXPECT_EQ(nozzle.values[1], 2);

    EXPECT_STREQ(model->partitionNameFull, "ENGLIB.TURBOJET.default");
    EXPECT_STREQ(model->componentNameFull, "ENGLIB.TURBOJET");
    EXPECT_STREQ(model->experimentDir, "ENGLIB.TURBOJET.default.exp1");
    EXPECT_STREQ(model->libsVersionText, "ENGLIB 1.0.0");
    EXPECT_EQ(model->partName(), "default");

    // A value changed by a run goes back to its default.
    model->dyn[DYN_N] = 1.0;
    model->unkS[UNKS_ENGSTATE] = "LIMITED";
    model->initDefaults();
    EXPECT_EQ(model->dyn[DYN_N], 12000);
    EXPECT_EQ(model->unkS[UNKS_ENGSTATE], "NORMAL");

    // destroy releases every vector setUpModel allocated (the sanitizer build checks how).
    EXPECT_TRUE(model->destroy());
    EXPECT_EQ(model->dyn, nullptr);
    EXPECT_EQ(model->unkRDefaults, nullptr);
    EXPECT_EQ(model->zoneBranches, nullptr);
    EXPECT_EQ(model->typ, nullptr);
    EXPECT_EQ(model->cteR, tesk_tj1::cteRValues);  // the constants are the deck's own, never freed
    delete model;
}

TEST(GeneratedStorage, SquareRootModelHasOneUnknownAndNoState)
{
    using namespace tesk_sqrt;
    auto* model = makeModel(&setUpModel, gentest::sqrtDeck());
    EXPECT_EQ(model->nUnknowns, 1);
    EXPECT_EQ(model->nStates, 0);
    EXPECT_EQ(model->frozenStates, nullptr);
    EXPECT_EQ(model->dyn[DYN_Y], 1.0);
    EXPECT_EQ(model->unkR[UNKR_XIN], 2.0);
    EXPECT_EQ(model->unkI[UNKI_SPACOLLECT], 0);
    EXPECT_EQ(model->nUnkS, 0);
    EXPECT_EQ(model->unkS, nullptr);
    EXPECT_EQ(model->nBoxes, 0);
    EXPECT_EQ(model->nZones, 0);
    EXPECT_EQ(model->nBoundLawSelections, 1);
    EXPECT_EQ(model->sparseNonZeros, 1);
    EXPECT_EQ(model->sparseAuxSize, 0);
    delete model;
}

// The sparsity record the gsi hook hands over: 64-byte chunks of one Base64 text.
TEST(GeneratedStorage, SparsityRecordIsTheDesignsPattern)
{
    struct Case {
        gentest::Deck deck;
        std::vector<std::int32_t> record;
    };
    const Case cases[] = {
        // neq, nelg, neld, NCOLSG, ICOLSG, NCOLSD, ICOLSD
        {gentest::tj1Deck(), {4, 13, 2, 4, 1, 4, 4, 1, 2, 3, 4, 2, 1, 2, 3, 4, 1, 2, 3, 4, 1, 1, 0, 0, 1, 2}},
        {gentest::sqrtDeck(), {1, 1, 0, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck.name);
        EXPECT_EQ(c.deck.sparsityRecord.chunkLength, 64u);
        const std::string text = gentest::joinChunks(c.deck.sparsityRecord);
        EXPECT_EQ(text.size(), c.deck.sparsityRecord.length);
        EXPECT_EQ(decodeRecord(text), c.record);
    }
    auto* model = makeModel(&tesk_tj1::setUpModel, gentest::tj1Deck());
    EXPECT_EQ(decodeRecord(handedOver(*model, &INTEG_simula::gsi)), cases[0].record);
    EXPECT_EQ(handedOver(*model, &INTEG_simula::gst), gentest::joinChunks(gentest::tj1Deck().symbolTable));
    delete model;
}

// The numbers the deck is built with are the shared data file's, as the reference computation's
// own reader reads them (Debian's Python), and the explicit variables start at the design point.
TEST(GeneratedStorage, ConstantsTablesAndDesignValuesComeFromTheReferenceData)
{
    using namespace tesk_tj1;
    const std::string script =
        "import sys\n"
        "sys.path.insert(0, " "'" DECKS_SOURCE_DIR "/reference')\n"
        "import tj1_data\n"
        "constants, tables = tj1_data.load()\n"
        "for name, value in constants.items(): print('c', name, repr(value))\n"
        "for t in tables.values():\n"
        "    print('x', t.name, *map(repr, t.x))\n"
        "    if t.y is not None: print('y', t.name, *map(repr, t.y))\n"
        "    print('v', t.name, *[repr(v) for row in t.rows for v in row])\n";
    const testsupport::CommandResult reading = testsupport::runCommand(std::string(testsupport::debianPython()) + " -", script);
    ASSERT_EQ(reading.exitCode, 0) << reading.output;

    std::map<std::string, const t_tableData*> tables;
    for (const t_tableData& t : kTables) tables[t.name] = &t;
    std::istringstream lines(reading.output);
    std::string kind, name;
    int constantIndex = 0, checked = 0;
    while (lines >> kind >> name) {
        std::string rest;
        std::getline(lines, rest);
        std::istringstream numbers(rest);
        std::vector<double> values;
        for (double v; numbers >> v;) values.push_back(v);
        SCOPED_TRACE(kind + " " + name);
        if (kind == "c") {
            ASSERT_EQ(values.size(), 1u);
            EXPECT_EQ(cteRValues[constantIndex++], values[0]);  // in cteR order
        } else {
            ASSERT_TRUE(tables.count(name));
            const t_tableData& t = *tables[name];
            const int count = kind == "x" ? t.nx : kind == "y" ? t.ny : t.nx * (t.ny == 0 ? 1 : t.ny);
            const double* ours = kind == "x" ? t.x : kind == "y" ? t.y : t.values;
            ASSERT_EQ(values.size(), static_cast<std::size_t>(count));
            for (int k = 0; k < count; ++k) EXPECT_EQ(ours[k], values[static_cast<std::size_t>(k)]) << k;
        }
        ++checked;
    }
    EXPECT_EQ(constantIndex, kSizeCteR);
    EXPECT_EQ(checked, 15 + 5 * 2 + 4);  // four 2-D tables have a y line
    EXPECT_EQ(std::string(kTables[CTET_TT_FP].name), "TT_FP");
    EXPECT_EQ(kTables[CTET_TT_FP].ny, 0);

    // Design values: the reference's 5-digit initial values of the explicit variables.
    std::istringstream csv(testsupport::readFile(DECKS_SOURCE_DIR "/reference/results/tj1_design_values.csv"));
    std::string line;
    std::getline(csv, line);
    const std::map<std::string, int> positions = {
        {"T2", UNKR_T2},       {"P2", UNKR_P2},     {"NCR", UNKR_NCR}, {"WC2", UNKR_WC2},   {"W2", UNKR_W2},
        {"PRC", UNKR_PRC},     {"EFFC", UNKR_EFFC}, {"T3", UNKR_T3},   {"P3", UNKR_P3},     {"PWC", UNKR_PWC},
        {"WFDEM", UNKR_WFDEM}, {"W4", UNKR_W4},     {"P4", UNKR_P4},   {"T4", UNKR_T4},     {"FP4", UNKR_FP4},
        {"FP4M", UNKR_FP4M},   {"NTR", UNKR_NTR},   {"EFFT", UNKR_EFFT}, {"T5", UNKR_T5},   {"P5", UNKR_P5},
        {"PWT", UNKR_PWT},     {"PR8", UNKR_PR8},   {"W8", UNKR_W8},   {"V8", UNKR_V8},     {"FG", UNKR_FG},
        {"V0", UNKR_V0},       {"FN", UNKR_FN},     {"SFC", UNKR_SFC}};
    int designValues = 0;
    while (std::getline(csv, line)) {
        const std::string variable = line.substr(0, line.find(','));
        const double initial = std::stod(line.substr(line.rfind(',') + 1));
        ASSERT_TRUE(positions.count(variable)) << variable;
        EXPECT_EQ(kUnkRDefaults[positions.at(variable)], initial) << variable;
        ++designValues;
    }
    EXPECT_EQ(designValues, 28);
}

}  // namespace
