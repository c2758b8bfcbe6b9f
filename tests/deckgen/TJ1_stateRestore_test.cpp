// A state of the TJ1 model taken at a steady point and restored: the transient that follows the
// restore repeats the one that followed the save bit for bit, in every state format, into a
// fresh model and into the same model after it ran that transient. The point is one where an
// extra solve of the turbine/nozzle box at the restored values moves BETA and PRT in their last
// bits; a restore that left the spent limiter WHEN behind fires it again (state lines of the
// memory buffer and of SAVE_STATE_EVENTS carry it).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "GEN_testDecks.h"
#include "h5_store.h"
#include "solver/INTEG_solver.h"
#include "tj1_model.h"

namespace {

using namespace tesk_tj1;

// The deck's model with its solver and symbol lists, the supplier input of its cardpack, and the
// operating point of a test.
class Turbojet : public gentest::Managed<TJ1_model> {
public:
    explicit Turbojet(double fuel, double altitude)
    {
        getSolver()->buildSymbols();
        unkR[UNKR_A8] = 0.0537;
        unkR[UNKR_XJ] = 4.0;
        unkR[UNKR_WFCMD] = fuel;
        unkR[UNKR_ALT] = altitude;
        unkR[UNKR_DWFSTEP] = 0.1;
        unkR[UNKR_TSTEP] = 0.5;
        unkR[UNKR_NLIM] = 12300.0;
    }

    void steady()
    {
        int code = 0;
        std::string message;
        EXPECT_EQ(STEADY(&code, &message), STEADY_OK) << message;
    }

    // Half a second from TIME in intervals of 0.1 (RK4, ten steps each).
    void transient()
    {
        int code = 0;
        std::string message;
        TSTOP = TIME + 0.5;
        CINT = 0.1;
        EXPECT_EQ(INTEG(&code, &message), INTEG_END) << message;
    }

    // Every variable in its shortest exact text, with TIME, which the state text leaves out.
    std::vector<std::string> values()
    {
        SAVE_STATE("values", 4, false);
        std::vector<std::string> lines = {"TIME= " + std::to_string(TIME)};
        std::istringstream text(getMemoryBufferFMI("values"));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        deleteMemoryBuffer("values");
        return lines;
    }
};

// The lines of `actual` that differ from `expected` (both of the same variables).
std::vector<std::string> differences(const std::vector<std::string>& expected, const std::vector<std::string>& actual)
{
    std::vector<std::string> found;
    if (expected.size() != actual.size()) found.push_back("a different number of variables");
    for (std::size_t i = 0; i < expected.size() && i < actual.size(); ++i)
        if (expected[i] != actual[i]) found.push_back(expected[i] + " became " + actual[i]);
    return found;
}

struct Format {
    const char* what;
    const char* store;
    int code;
    // A memory buffer lives in its model only: it is restored into the same model.
    bool fresh;
};

const Format kFormats[] = {
    {"text", "point.txt", 1, true},     {"XML", "point.xml", 3, true},
    {"CSV", "point.csv", 5, true},      {"HDF5", "point.h5", 6, true},
    {"memory buffer", "point", 4, false}, {"binary", "point", 8, true},
};

}  // namespace

TEST(Tj1StateRestore, ATransientAfterARestoreRepeatsTheOriginal)
{
    const h5test::StoreModule module;
    testsupport::TempDir folder;
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.what);
        const std::string store = format.code == 4 || format.code == 8 ? format.store : folder.file(format.store);
        testing::internal::CaptureStdout();
        Turbojet original(0.35, 0.0);
        original.steady();
        original.SAVE_STATE(store, format.code, false);
        // A binary state holds no TIME and moves between models as its bytes.
        std::vector<char> bytes;
        if (format.code == 8) {
            bytes.resize(original.getMemoryBufferFMIBinSize(store));
            original.getMemoryBufferFMIBin(store, bytes.data());
        }
        original.transient();
        const std::vector<std::string> expected = original.values();

        std::vector<std::string> fresh;
        if (format.fresh) {
            Turbojet model(0.35, 0.0);
            if (format.code == 8) model.setMemoryBufferFMIBin(store, bytes.data(), bytes.size());
            model.RESTORE_STATE(store, format.code, -1);
            model.TIME = 0.0;
            model.transient();
            fresh = model.values();
        }
        original.RESTORE_STATE(store, format.code, -1);
        original.TIME = 0.0;
        original.transient();
        const std::vector<std::string> same = original.values();
        testing::internal::GetCapturedStdout();

        ASSERT_GT(expected.size(), 100u);
        if (format.fresh) {
            SCOPED_TRACE("into a fresh model");
            EXPECT_EQ(differences(expected, fresh), std::vector<std::string>{});
        }
        SCOPED_TRACE("into the same model");
        EXPECT_EQ(differences(expected, same), std::vector<std::string>{});
    }
}

// At 3000 m the steady point lies above NLIM: the limiter WHEN has fired once (NLIMHIT 1). The
// state lines say it is spent, so the restored run does not fire it a second time.
TEST(Tj1StateRestore, ASpentWhenStaysSpentWhereTheStateSaysSo)
{
    testsupport::TempDir folder;
    const std::string file = folder.file("point.rpt");
    testing::internal::CaptureStdout();
    Turbojet original(0.5, 3000.0);
    original.steady();
    EXPECT_EQ(original.unkI[UNKI_NLIMHIT], 1);
    original.SAVE_STATE("point", 4, false);
    original.SAVE_STATE_EVENTS(file);
    original.transient();
    const std::vector<std::string> expected = original.values();
    Turbojet fresh(0.5, 3000.0);
    fresh.RESTORE_STATE_EVENTS(file);
    fresh.transient();
    const std::vector<std::string> restoredFresh = fresh.values();
    original.RESTORE_STATE("point", 4, -1);
    original.transient();
    const std::vector<std::string> restoredSame = original.values();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(original.unkI[UNKI_NLIMHIT], 1);
    EXPECT_EQ(differences(expected, restoredFresh), std::vector<std::string>{});
    EXPECT_EQ(differences(expected, restoredSame), std::vector<std::string>{});
}
