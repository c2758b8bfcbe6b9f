// The turbojet deck run as a stand-alone experiment: in run mode 0 the experiment body enters the
// batch deck loop, which runs the customer cases and writes "deck_output.txt"; a deck whose
// model a host drives through a communication object runs through the stand-alone main loop.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "GEN_managedModel.h"
#include "GEN_testDecks.h"
#include "MVC/INTEG_interfaceComm.h"
#include "deck/INTEG_deck.h"
#include "deckfiles/TKI_deckCardpack.h"
#include "deckfiles/TKI_deckFileStore.h"
#include "kernel/INTEG_startUp.h"
#include "solver/INTEG_solver.h"
#include "test_support.h"
#include "tj1_model.h"
#include "xml/TKI_settings.h"

using testsupport::TempDir;
using testsupport::readFile;

namespace {

// The turbojet model with its cardpack loaded and a deck around it, started, in a folder of its
// own that holds the demo's customer input.
struct StandAloneTurbojet {
    StandAloneTurbojet() : deck(&model), previous(getcwd(nullptr, 0))
    {
        TKI_deckFileStore::clear();
        std::string errors;
        EXPECT_TRUE(loadCardpack(true, gentest::joinChunks(gentest::tj1Deck().cardpack), cardpackKeyText(), "",
                                 errors))
            << errors;
        testsupport::writeFile(folder.file("config.customerdeck.xml"),
                               readFile(DECKS_SOURCE_DIR "/tj1/customer/config.customerdeck.xml"));
        EXPECT_EQ(chdir(folder.path().c_str()), 0);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(deck.init());
        testing::internal::GetCapturedStdout();
        model.manager()->settings()->userConfigLoaded = true;
    }
    ~StandAloneTurbojet()
    {
        // The model's views (the deck output view among them) go while the deck is still there.
        model.destroy();
        if (processDeck == &deck) processDeck = nullptr;
        EXPECT_EQ(chdir(previous), 0);
        free(previous);
    }
    std::string runMainLoop()
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(mainLoop(0, nullptr, &model), 1);
        testing::internal::GetCapturedStderr();
        return testing::internal::GetCapturedStdout();
    }

    TempDir folder;
    gentest::Managed<TJ1_model> model;
    INTEG_deck deck;
    char* previous;
};

class Host : public INTEG_interfaceComm {
public:
    int stopPressedAtStart(int) override { return 0; }
    int stopPressed(INTEG_calculation_stamp*) override { return 0; }
    int bodyEnded(int) override
    {
        ++ended;
        return 0;
    }
    int ended = 0;
};

}  // namespace

TEST(DeckStandAlone, RunModeZeroEntersTheBatchLoop)
{
    StandAloneTurbojet t;
    ASSERT_TRUE(t.model.deck);
    ASSERT_EQ(t.model.runMode, 0);
    const std::string output = t.runMainLoop();
    EXPECT_EQ(processDeck, &t.deck);
    EXPECT_TRUE(t.deck.fromExperimentBody);
    EXPECT_NE(output.find("Deck: execution finished (GLOBAL-RUV: "), std::string::npos) << output;
    const std::string written = readFile(t.folder.file("deck_output.txt"));
    EXPECT_EQ(written.rfind("-- DECK OUTPUT FILE\n", 0), 0u) << written;
    for (const char* caseName : {"\"DESIGN\"", "\"ACCEL\"", "\"SWEEP\""})
        EXPECT_NE(written.find(caseName), std::string::npos) << caseName << "\n" << written;
}

TEST(DeckStandAlone, HostWithACommunicationObjectRunsTheMainLoop)
{
    StandAloneTurbojet t;
    Host host;
    t.model.commSetFunctor(static_cast<void*>(static_cast<INTEG_interfaceComm*>(&host)));
    t.model.runMode = 2;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(t.deck.opRun());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(host.ended, 1);
    EXPECT_NE(t.model.getSolver()->findView("#MONITOR"), nullptr);
    EXPECT_FALSE(t.deck.fromExperimentBody);
}
