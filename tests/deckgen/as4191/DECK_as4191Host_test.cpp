// A Fortran-style host of the turbojet deck: the exchange-table initialisation through a factory
// of the test's own, then the tables and the host's own arrays kept in step by the deck's
// programming interface (setters write them, getters read inputs from them).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "core/TKI_manager.h"
#include "TJ1_referencePoints.h"
#include "deck/INTEG_deck.h"
#include "deck/INTEG_deckAS4191Mappings.h"
#include "deck/INTEG_deckAS4191Tables.h"
#include "deck/ZELINT_deckAPI.h"
#include "test_support.h"
#include "tj1_model.h"

#ifdef DECK_FORTRAN_HOST
extern "C" {
int fortran_leading_words_not_one();
int fortran_fuel_command(float wfcmd, double* seen);
int fortran_set_mode(int mode, int32_t* fixtab1);
int fortran_outputs_differ();
int fortran_run_with_fuel(float wfcmd, float* fn);
}
#endif

namespace {

struct ModelDeleter {
    void operator()(TJ1_model* model) const
    {
        TKI_manager* manager = model->m_manager;
        delete model;
        delete manager;
    }
};

std::vector<std::unique_ptr<TJ1_model, ModelDeleter>>& models()
{
    static std::vector<std::unique_ptr<TJ1_model, ModelDeleter>> made;
    return made;
}

void anchor() {}

void* factory(bool ownManager, bool deck, const char* name, const char* installDir, bool, int mode)
{
    models().emplace_back(new TJ1_model(ownManager, deck, name, installDir));
    return models().back()->createThinModel(true, mode, &anchor);
}

void* noModel(bool, bool, const char*, const char*, bool, int)
{
    return nullptr;
}

std::string errorMessage()
{
    char text[DECK_API_TEXT_SIZE];
    deck_API_SAEARP4868_c4868getErrorMsg(text, 0);
    return text;
}

double readD(const char* name)
{
    double value = NAN;
    EXPECT_EQ(deck_API_SAEARP4868_c4868getD(name, &value), 0) << name << ": " << errorMessage();
    return value;
}

int32_t bitsOf(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void clearTables()
{
    std::memset(&FIXIN, 0, sizeof FIXIN);
    std::memset(&FIXOUT, 0, sizeof FIXOUT);
    std::memset(&VARIN, 0, sizeof VARIN);
    std::memset(&VAROUT, 0, sizeof VAROUT);
    std::memset(&EXPIN, 0, sizeof EXPIN);
    std::memset(&EXPOUT, 0, sizeof EXPOUT);
}

class FortranHost : public testing::Test {
protected:
    void SetUp() override
    {
        clearTables();
        deckManagedFlag = true;
        deckSetSyncVrotab(earlyHost);  // registered before the initialisation: forgotten by it
        ASSERT_EQ(deck_API_SAEAS4191_cInitializeProgramOnlyFortran(&factory), 0) << errorMessage();
        ASSERT_NE(processDeck, nullptr);
    }
    void TearDown() override
    {
        for (auto* sync : {&deckSetSyncFixtab, &deckSetSyncFoxtab, &deckSetSyncVritab, &deckSetSyncVrotab,
                           &deckSetSyncExitab, &deckSetSyncExotab})
            sync(nullptr);
        EXPECT_EQ(deck_API_SAEARP4868_c4868terminate(), 0);
        models().clear();
        deckManagedFlag = false;
        clearTables();
    }
    as4191_word earlyHost[100] = {};
};

TEST_F(FortranHost, InitialisationRegistersTheConfiguredSlotsAndFillsTheTables)
{
    EXPECT_EQ(processDeck->as4191Mappings.size(), 11u);
    EXPECT_EQ(as4191::callerArray(3), nullptr);
    for (int w = 0; w < 21; ++w) EXPECT_EQ(FIXIN.word[w].i, 1) << w;
    for (int w = 0; w < 52; ++w) EXPECT_EQ(FIXOUT.word[w].i, 1) << w;
    for (const as4191_word& word : earlyHost) EXPECT_EQ(word.i, 0);

    // Every output slot is bit-equal to the single-precision read through the interface.
    struct Slot {
        const char* name;
        const as4191_word* word;
    };
    const Slot reals[] = {{"FN", &VAROUT.word[0]}, {"N", &VAROUT.word[1]}, {"T4", &VAROUT.word[2]},
                          {"SFC", &VAROUT.word[3]}, {"W2", &EXPOUT.word[0]}, {"WFCMD", &VARIN.word[0]},
                          {"TSTEP", &EXPIN.word[0]}};
    for (const Slot& s : reals) {
        SCOPED_TRACE(s.name);
        float value = -1.f;
        ASSERT_EQ(deck_API_SAEARP4868_c4868getF(s.name, &value), 0) << errorMessage();
        EXPECT_EQ(s.word->i, bitsOf(value));
    }
    int xmode = 0;
    ASSERT_EQ(deck_API_SAEARP4868_c4868getI("XMODE", &xmode), 0) << errorMessage();
    EXPECT_EQ(FIXIN.word[21].i, xmode);
    int nlimhit = -1;
    ASSERT_EQ(deck_API_SAEARP4868_c4868getI("NLIMHIT", &nlimhit), 0) << errorMessage();
    EXPECT_EQ(FIXOUT.word[52].i, nlimhit);
}

TEST_F(FortranHost, HostArraysFeedTheReadsAndTakeTheWrites)
{
    as4191_word vritab[100];
    as4191_word vrotab[100];
    for (as4191_word& word : vritab) word.i = 0;
    for (as4191_word& word : vrotab) word.i = 0;
    deckSetSyncVritab(vritab);
    deckSetSyncVrotab(vrotab);

    // A REAL*4 written by the host is what the deck reads for the mapped input.
    const int32_t exported = VARIN.word[0].i;
    vritab[0].r = 0.625f;
    double wfcmd = 0;
    ASSERT_EQ(deck_API_SAEARP4868_c4868getD("WFCMD", &wfcmd), 0) << errorMessage();
    EXPECT_EQ(wfcmd, 0.625);
    EXPECT_EQ(VARIN.word[0].i, exported);  // the exported array is not the host's

    // A set refreshes every mapped slot, in the exported arrays and in the host's.
    ASSERT_EQ(deck_API_SAEARP4868_c4868setD("ALT", 3000.25), 0) << errorMessage();
    EXPECT_EQ(vritab[1].r, 3000.25f);
    EXPECT_EQ(VARIN.word[1].r, 3000.25f);
    EXPECT_EQ(VARIN.word[0].r, 0.625f);
    float fn = 0;
    ASSERT_EQ(deck_API_SAEARP4868_c4868getF("FN", &fn), 0) << errorMessage();
    EXPECT_EQ(vrotab[0].i, bitsOf(fn));
    EXPECT_EQ(VAROUT.word[0].i, bitsOf(fn));
}

TEST_F(FortranHost, ASecondInitialisationReturnsTheDecksAnswerAndRegistersNothing)
{
    as4191_word vritab[100] = {};
    deckSetSyncVritab(vritab);
    const std::size_t mappings = processDeck->as4191Mappings.size();
    EXPECT_EQ(deck_API_SAEAS4191_cInitializeProgramOnlyFortran(&factory), 1);
    EXPECT_EQ(processDeck->as4191Mappings.size(), mappings);
    EXPECT_EQ(as4191::callerArray(2), vritab);
}

// The same through Fortran code that binds the tables as COMMON blocks by their names.
TEST_F(FortranHost, FortranCommonBlocksAreTheDecksTables)
{
#ifndef DECK_FORTRAN_HOST
    GTEST_SKIP() << "built without a Fortran compiler";
#else
    EXPECT_EQ(fortran_leading_words_not_one(), 0);
    double seen = 0;
    ASSERT_EQ(fortran_fuel_command(0.5625f, &seen), 0) << errorMessage();
    EXPECT_EQ(seen, 0.5625);
    EXPECT_EQ(VARIN.word[0].r, 0.5625f);
    int32_t fixtab1 = 0;
    ASSERT_EQ(fortran_set_mode(2, &fixtab1), 0) << errorMessage();
    EXPECT_EQ(fixtab1, 2);
    EXPECT_EQ(FIXIN.word[21].i, 2);
    FIXIN.word[20].i = 0;
    EXPECT_EQ(fortran_leading_words_not_one(), 1);
    FIXIN.word[20].i = 1;
    EXPECT_EQ(fortran_outputs_differ(), 0);
    VAROUT.word[3].r += 1.f;  // a slot the deck has not written since: seen by the next read
    EXPECT_EQ(fortran_outputs_differ(), 0);
#endif
}

// The run takes its fuel command from the REAL*4 a Fortran host wrote into VRITAB, and the
// host's VROTAB holds the results bit for bit as the single-precision getter gives them.
TEST_F(FortranHost, AFortranHostDrivesTheRunThroughItsTables)
{
#ifndef DECK_FORTRAN_HOST
    GTEST_SKIP() << "built without a Fortran compiler";
#else
    const auto reference = tj1ReferenceSteadyPoints();
    float fn = 0;
    testing::internal::CaptureStdout();
    const int ran = fortran_run_with_fuel(0.3f, &fn);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(ran, 0) << errorMessage();
    const double expected = std::stod(reference.at("PART_POWER").at("FN"));
    EXPECT_NEAR(readD("FN"), expected, 1e-6 * expected);
    EXPECT_EQ(readD("WFCMD"), static_cast<double>(0.3f));
    EXPECT_EQ(fortran_outputs_differ(), 0);
    EXPECT_EQ(fortran_leading_words_not_one(), 0);
    float getF = 0;
    ASSERT_EQ(deck_API_SAEARP4868_c4868getF("FN", &getF), 0);
    EXPECT_EQ(bitsOf(fn), bitsOf(getF));
#endif
}

TEST(FortranHostStart, AFailedInitialisationIsReturnedAndTouchesNoTable)
{
    clearTables();
    deckManagedFlag = true;
    const int result = deck_API_SAEAS4191_cInitializeProgramOnlyFortran(&noModel);
    EXPECT_NE(result, 0);
    EXPECT_EQ(result, deck_API_SAEARP4868_c4868initProg(&noModel, 0, 0));
    EXPECT_EQ(FIXIN.word[0].i, 0);
    EXPECT_EQ(FIXOUT.word[0].i, 0);
    deck_API_SAEARP4868_c4868terminate();
    deckManagedFlag = false;
}

// The four steady points of the design, each from the design defaults of a fresh deck (the idle
// point changes the nozzle branch once on its way): the inputs set, the run, the outputs and the
// nozzle branch against the reference, and the exchange tables beside them.
TEST_F(FortranHost, SteadyPointsAgreeWithTheReference)
{
    const auto reference = tj1ReferenceSteadyPoints();
    ASSERT_EQ(reference.size(), 4u);
    for (const char* point : {"DESIGN", "PART_POWER", "CRUISE", "IDLE"}) {
        SCOPED_TRACE(point);
        const auto& row = reference.at(point);
        EXPECT_EQ(deck_API_SAEARP4868_c4868terminate(), 0);
        ASSERT_EQ(deck_API_SAEAS4191_cInitializeProgramOnlyFortran(&factory), 0) << errorMessage();
        for (const char* input : {"WFCMD", "ALT", "MN"})
            ASSERT_EQ(deck_API_SAEARP4868_c4868setD(input, std::stod(row.at(input))), 0) << errorMessage();
        ASSERT_EQ(deck_API_SAEARP4868_c4868run(), 0) << errorMessage();
        for (const char* name : {"FN", "N", "T4", "SFC", "W2"}) {
            const double expected = std::stod(row.at(name));
            EXPECT_NEAR(readD(name), expected, 1e-6 * std::fabs(expected)) << name;
        }
        char nozzle[32] = {};
        ASSERT_EQ(deck_API_SAEARP4868_c4868getS("NOZZLE", nozzle, sizeof nozzle), 0) << errorMessage();
        EXPECT_STREQ(nozzle, row.at("NOZZLE") == "1" ? "CHOKED" : "UNCHOKED");
        float fn = 0;
        ASSERT_EQ(deck_API_SAEARP4868_c4868getF("FN", &fn), 0);
        EXPECT_EQ(VAROUT.word[0].i, bitsOf(fn));
    }
}

// The supplier input's values stand after the start-up, whatever the input's visibility.
TEST_F(FortranHost, SupplierInputValuesHold)
{
    EXPECT_EQ(processDeck->model()->getValueReal("A8"), 0.0537);
    EXPECT_EQ(readD("XJ"), 4.0);
}

// The most severe entry of the run's errors: none after a clean run, 9 after a steady point
// stopped by the iteration limit.
TEST_F(FortranHost, SeverityOfTheRunsErrors)
{
    int severity = -1;
    testing::internal::CaptureStdout();
    ASSERT_EQ(deck_API_SAEARP4868_c4868run(), 0) << errorMessage();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(deck_API_SAEARP4868_c4868getSeverityMax(0, &severity), 1);
    EXPECT_EQ(severity, 999);

    processDeck->model()->MAXITER = 1;
    ASSERT_EQ(deck_API_SAEARP4868_c4868setD("WFCMD", 0.3), 0) << errorMessage();
    testing::internal::CaptureStdout();
    deck_API_SAEARP4868_c4868run();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(deck_API_SAEARP4868_c4868getSeverityMax(0, &severity), 0);
    EXPECT_EQ(severity, 9);
}

// The shared runtime exports the tables and their entries under their own names, and the
// tables have the sizes a host's COMMON blocks give them.
TEST(FortranHostExports, TablesAndEntriesAreExportedUnmangled)
{
    const auto listed = testsupport::runCommand("nm -D -S --defined-only " +
                                                testsupport::shellQuote(ZELINT_RUNTIME_LIBRARY));
    ASSERT_EQ(listed.exitCode, 0);
    std::set<std::string> functions;
    std::set<std::pair<std::string, unsigned long>> objects;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, size, type, name;
        if (!(fields >> address >> size >> type >> name)) continue;
        if (type == "T") functions.insert(name);
        if (type == "B" || type == "D") objects.emplace(name, std::stoul(size, nullptr, 16));
    }
    for (const char* name : {"deckSetSyncFixtab", "deckSetSyncFoxtab", "deckSetSyncVritab", "deckSetSyncVrotab",
                             "deckSetSyncExitab", "deckSetSyncExotab", "deckUpdateVarsFortran",
                             "deckUpdateVarsFortran_internal", "deck_API_SAEAS4191_cInitializeProgramOnlyFortran"})
        EXPECT_EQ(functions.count(name), 1u) << name;
    const std::pair<std::string, unsigned long> tables[] = {{"FIXIN", 58 * 4},  {"FIXOUT", 110 * 4},
                                                            {"VARIN", 100 * 4}, {"VAROUT", 100 * 4},
                                                            {"EXPIN", 1000 * 4}, {"EXPOUT", 1000 * 4}};
    for (const auto& table : tables) EXPECT_EQ(objects.count(table), 1u) << table.first;
}

// The header is strict C for a host, and its prototypes carry the tables' sizes: a C compiler
// warns about a host array one word short of its table.
TEST(FortranHostExports, CHostsSeeTheLeastArrayLengths)
{
    const char* const entries[] = {"deckSetSyncFixtab", "deckSetSyncFoxtab", "deckSetSyncVritab",
                                   "deckSetSyncVrotab", "deckSetSyncExitab", "deckSetSyncExotab"};
    const int lengths[] = {37, 58, 100, 100, 1000, 1000};
    testsupport::TempDir dir;
    for (int t = 0; t < 6; ++t) {
        for (const int shortBy : {0, 1}) {
            SCOPED_TRACE(std::string(entries[t]) + (shortBy ? " short" : " exact"));
            const std::string source = dir.file("host.c");
            testsupport::writeFile(source, "#include \"deck/INTEG_deckAS4191Tables.h\"\n"
                                           "int main(void) {\n    as4191_word words[" +
                                               std::to_string(lengths[t] - shortBy) + "];\n    " + entries[t] +
                                               "(words);\n    " + entries[t] +
                                               "(0);\n    return FIXIN.word[0].i;\n}\n");
            const auto built = testsupport::runCommand(
                "cc -std=c99 -pedantic -Wall -Wextra -Werror -c -I " +
                testsupport::shellQuote(std::string(TEST_SOURCE_ROOT) + "/sources") + " " +
                testsupport::shellQuote(source) + " -o " + testsupport::shellQuote(dir.file("host.o")) + " 2>&1");
            if (shortBy == 0)
                EXPECT_EQ(built.exitCode, 0) << built.output;
            else
                EXPECT_TRUE(built.exitCode != 0 && built.output.find("stringop-overflow") != std::string::npos)
                    << built.output;
        }
    }
}

}  // namespace
