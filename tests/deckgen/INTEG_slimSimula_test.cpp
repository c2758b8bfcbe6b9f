// The thin model over the turbojet deck (createThinModel mode 1): the deck filter on writes and
// reads by name and by index, the deck's own names and records, the statements a deck refuses,
// the properties with the deck's visibility, and the filter of a deck whose solver has no deck.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "GEN_testDecks.h"
#include "core/INTEG_variable.h"
#include "core/TKI_files.h"
#include "deck/INTEG_SlimSimula.h"
#include "deck/INTEG_deck.h"
#include "deckfiles/TKI_deckCardpack.h"
#include "deckfiles/TKI_deckFileStore.h"
#include "solver/INTEG_solver.h"
#include "test_support.h"

namespace {

void anchorOfTheThinModelTests() {}

// The turbojet model as a deck, its cardpack loaded, and the thin model over it (which owns it).
struct ThinTurbojet {
    ThinTurbojet()
    {
        TKI_deckFileStore::clear();
        model = new gentest::DeckModel(&tesk_tj1::setUpModel, gentest::tj1Deck());
        model->deck = true;
        testing::internal::CaptureStdout();
        thin = static_cast<INTEG_SlimSimula*>(model->createThinModel(true, 1, &anchorOfTheThinModelTests));
        testing::internal::GetCapturedStdout();
    }
    ~ThinTurbojet()
    {
        delete thin;
        TKI_deckFileStore::clear();
    }

    gentest::DeckModel* model = nullptr;
    INTEG_SlimSimula* thin = nullptr;
};

}  // namespace

TEST(ThinModel, OverADeckTheDeckDecidesWhatIsWrittenAndRead)
{
    ThinTurbojet t;
    ASSERT_NE(t.thin, nullptr);
    EXPECT_TRUE(t.thin->isDeck());
    EXPECT_EQ(t.model->runMode, 4);
    ASSERT_NE(processDeck, nullptr);
    EXPECT_EQ(processDeck->model(), t.model);
    EXPECT_EQ(t.model->getSolver()->deck, processDeck);

    struct Case {
        const char* name;
        bool writes;  // a PUBLIC deck input
        bool reads;   // a PUBLIC deck output
    };
    // A8 is a PRIVATE input, WFLIMCUT no output at all, T2 no deck variable.
    const Case cases[] = {{"WFCMD", true, true}, {"A8", false, true}, {"WFLIMCUT", true, false},
                          {"FN", false, true},   {"T2", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        const double before = t.model->getValueReal(name);
        EXPECT_EQ(t.thin->setValueReal(name, before + 1.0), c.writes);
        EXPECT_EQ(t.model->getValueReal(name), c.writes ? before + 1.0 : before);
        EXPECT_EQ(t.thin->getValueReal(name), c.reads ? t.model->getValueReal(name) : 0.0);
        // By index the record at the same position of the deck's list decides.
        const int index = t.thin->getVarIndex(name);
        // Every deck variable has its position (only T2 may have none).
        if (c.writes || c.reads) {
            EXPECT_GT(index, 0);
        }
        if (index > 0) {
            EXPECT_EQ(t.thin->getValueReal(index), c.reads ? t.model->getValueReal(name) : 0.0);
            EXPECT_EQ(t.thin->setValueReal(index, before), c.writes);
        }
        EXPECT_EQ(t.thin->existsVariable(name), std::string(c.name) != "T2");
        EXPECT_EQ(t.thin->getVarType(name), std::string(c.name) != "T2" ? REAL : UNKNOWN_TYPE);
    }
    // Texts: ENGSTATE is an output only.
    EXPECT_EQ(t.thin->getValueString(std::string("ENGSTATE")), "NORMAL");
    EXPECT_FALSE(t.thin->setValueString(std::string("ENGSTATE"), "LIMITED"));
    EXPECT_EQ(t.model->getValueString("ENGSTATE"), "NORMAL");
}

TEST(ThinModel, DeckNamesCountFromTheFirstOfTheDecksMap)
{
    ThinTurbojet t;
    // Positions 1 .. count walk the deck's names in byte order; outside them there is none.
    const int count = processDeck->deckGetVarsSize();
    ASSERT_GT(count, 45);
    std::vector<std::string> names;
    for (int k = 1; k <= count; ++k) names.push_back(t.thin->getVarName(k));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    for (const char* name : {"A8", "WFCMD", "N'.", "ENGSTATE"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_EQ(t.thin->getVarName(0), "");
    EXPECT_EQ(t.thin->getVarName(count + 1), "");
    EXPECT_EQ(t.thin->getVarName(-3), "");
    // A thin model's list is every deck variable PUBLIC one way or the other, which the deck's
    // table holds only.
    EXPECT_EQ(t.thin->getNumberVars(), count);
}

TEST(ThinModel, PropertiesCarryTheDecksVisibility)
{
    ThinTurbojet t;
    struct Case {
        const char* name;
        bool settable;
        bool readable;
        const char* in;
        const char* out;
    };
    const Case cases[] = {{"N", true, true, "PUBLIC", "PUBLIC"},
                          {"A8", false, true, "PRIVATE", "PUBLIC"},
                          {"WFLIMCUT", true, false, "PUBLIC", "NO"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int index = t.thin->getVarIndex(c.name);
        ASSERT_GT(index, 0);
        INTEG_variable record;
        ASSERT_TRUE(t.thin->getVariableProperties(index, &record));
        EXPECT_EQ(record.name, c.name);
        EXPECT_EQ(record.index, index);
        EXPECT_EQ(record.settable, c.settable);
        EXPECT_EQ(record.outputAllowed, c.readable);
        EXPECT_EQ(record.deckInput, c.in);
        EXPECT_EQ(record.deckOutput, c.out);
        bool notFound = true;
        EXPECT_EQ(t.thin->getVariableNameByIndex(index, notFound, &record), c.name);
        EXPECT_FALSE(notFound);
        EXPECT_EQ(t.thin->getVariableNameByIndex(index, notFound, nullptr), "");
        EXPECT_TRUE(notFound);
    }
    INTEG_variable record;
    EXPECT_FALSE(t.thin->getVariableProperties(100000, &record));
    EXPECT_FALSE(t.thin->getVariableProperties(1, nullptr));
}

TEST(ThinModel, ADeckRefusesTheStateStatements)
{
    ThinTurbojet t;
    testsupport::CurrentFolder folder;
    t.model->results.clear();
    t.thin->SAVE_STATE("state.txt", 1);
    t.thin->RESTORE_STATE("state.txt", 1, 1);
    ASSERT_EQ(t.model->results.size(), 2u);
    EXPECT_EQ(t.model->results[0].code, 289);
    EXPECT_EQ(t.model->results[0].message, "SAVE_STATE isn't available in the current model because it's a deck.\n");
    EXPECT_EQ(t.model->results[1].code, 290);
    EXPECT_EQ(t.model->results[1].message,
              "RESTORE_STATE isn't available in the current model because it's a deck.\n");
    EXPECT_FALSE(fileExists(folder.file("state.txt")));
}

// A deck model whose solver refers to no deck is filtered as if nothing were public.
TEST(ThinModel, WithoutADeckNothingPassesTheFilter)
{
    ThinTurbojet t;
    INTEG_deck* deck = t.model->getSolver()->deck;
    t.model->getSolver()->deck = nullptr;
    const double wfcmd = t.model->getValueReal("WFCMD");
    EXPECT_EQ(t.thin->getVarName(1), "");
    EXPECT_FALSE(t.thin->existsVariable("WFCMD"));
    EXPECT_EQ(t.thin->getValueReal(std::string("WFCMD")), 0.0);
    EXPECT_FALSE(t.thin->setValueReal(std::string("WFCMD"), 0.25));
    EXPECT_EQ(t.model->getValueReal("WFCMD"), wfcmd);
    EXPECT_EQ(t.thin->getValueString(1), "");
    t.model->getSolver()->deck = deck;
    EXPECT_TRUE(t.thin->setValueReal(std::string("WFCMD"), 0.25));
}

// Deleting the thin model deletes its model and leaves no process deck behind that would still
// refer to it.
TEST(ThinModel, DeletingItTakesTheModelAndItsDeck)
{
    auto* t = new ThinTurbojet;
    ASSERT_NE(processDeck, nullptr);
    delete t;
    EXPECT_EQ(processDeck, nullptr);
    EXPECT_EQ(INTEG_simula::s_current, nullptr);
}
