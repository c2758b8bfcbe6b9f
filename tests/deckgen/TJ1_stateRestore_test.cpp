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

// In the limiter zone the WHEN that limits the speed has made ENGSTATE "LIMITED": the binary state
// brings it back into a fresh model as the text state does, and bytes of the earlier form (the
// numbers alone) leave the model's texts as they are.
TEST(Tj1StateRestore, TheTextsOfTheLimiterZoneComeBackFromTheBinaryState)
{
    testsupport::TempDir folder;
    testing::internal::CaptureStdout();
    Turbojet original(0.5, 3000.0);
    original.steady();
    ASSERT_EQ(original.unkS[UNKS_ENGSTATE], "LIMITED");
    original.SAVE_STATE("point", 8, false);
    std::vector<char> bytes(original.getMemoryBufferFMIBinSize("point"));
    original.getMemoryBufferFMIBin("point", bytes.data());
    const std::string text = folder.file("point.txt");
    original.SAVE_STATE(text, 1, false);

    Turbojet fromText(0.35, 0.0);
    fromText.RESTORE_STATE(text, 1, -1);
    Turbojet fromBytes(0.35, 0.0);
    ASSERT_EQ(fromBytes.unkS[UNKS_ENGSTATE], "NORMAL");
    fromBytes.setMemoryBufferFMIBin("point", bytes.data(), bytes.size());
    fromBytes.RESTORE_STATE("point", 8, -1);
    Turbojet fromEarlierBytes(0.35, 0.0);
    const std::size_t fixed = fromEarlierBytes.getMemoryBufferFMIBinSize(std::string());
    fromEarlierBytes.setMemoryBufferFMIBin("point", bytes.data(), fixed);
    fromEarlierBytes.RESTORE_STATE("point", 8, -1);
    testing::internal::GetCapturedStdout();
    for (int i = 0; i < original.nUnkS; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fromBytes.unkS[i], fromText.unkS[i]);
        EXPECT_EQ(fromBytes.unkS[i], original.unkS[i]);
    }
    EXPECT_EQ(fromEarlierBytes.unkS[UNKS_ENGSTATE], "NORMAL");
    EXPECT_EQ(fromEarlierBytes.unkI[UNKI_NLIMHIT], 1) << "the numbers of the earlier form come back";
}

// Which state forms a transient continues from bit for bit, by integration method (the README's
// limit): the methods that keep no step history between steps, from every form as long as no WHEN
// had fired, and from a spent WHEN only the forms that carry the WHEN lines (the text buffer and
// the event state); DASSL, whose steps depend on its history, from a steady point into a fresh
// model. A state taken at a steady point or after half a second of a transient.
TEST(Tj1StateRestore, FormsAndMethodsThatContinueBitForBit)
{
    const h5test::StoreModule module;
    testsupport::TempDir folder;
    struct Method {
        const char* name;
        int code;
        bool history;
    };
    const Method methods[] = {{"RK4", 3, false},       {"RK45", 20, false}, {"EULER", 13, false},
                              {"BACKEULER", 21, false}, {"AM4", 10, false},  {"DASSL", 1, true}};
    struct StateForm {
        const char* what;
        const char* store;
        // 0: the event state of SAVE_STATE_EVENTS.
        int code;
        bool carriesWhens;
    };
    const StateForm forms[] = {{"text", "p.txt", 1, false},   {"XML", "p.xml", 3, false},   {"CSV", "p.csv", 5, false},
                               {"HDF5", "p.h5", 6, false},    {"memory buffer", "p", 4, true}, {"binary", "p", 8, false},
                               {"event state", "p.rpt", 0, true}};
    std::vector<std::string> failures;
    testing::internal::CaptureStdout();
    for (const bool spent : {false, true}) {
        for (const bool midway : {false, true}) {
            for (const Method& method : methods) {
                // With a history, only from a steady point into a fresh model.
                if (method.history && midway) continue;
                for (const StateForm& form : forms) {
                    if (spent && !form.carriesWhens) continue;
                    const std::string label = std::string(method.name) + ", " + form.what +
                                              (spent ? ", a spent WHEN" : "") + (midway ? ", midway" : "");
                    const std::string store = form.code == 4 || form.code == 8 ? form.store : folder.file(form.store);
                    const double fuel = spent ? 0.5 : 0.35;
                    const double altitude = spent ? 3000.0 : 0.0;
                    Turbojet original(fuel, altitude);
                    original.IMETHOD = method.code;
                    original.steady();
                    if (midway) original.transient();
                    const double start = original.TIME;
                    if (form.code == 0)
                        original.SAVE_STATE_EVENTS(store);
                    else
                        original.SAVE_STATE(store, form.code, false);
                    std::vector<char> bytes;
                    if (form.code == 8) {
                        bytes.resize(original.getMemoryBufferFMIBinSize(store));
                        original.getMemoryBufferFMIBin(store, bytes.data());
                    }
                    original.transient();
                    const std::vector<std::string> expected = original.values();
                    const auto restore = [&](Turbojet& model) {
                        if (form.code == 0)
                            model.RESTORE_STATE_EVENTS(store);
                        else
                            model.RESTORE_STATE(store, form.code, -1);
                        model.TIME = start;
                        model.transient();
                        return model.values();
                    };
                    if (form.code != 4) {
                        Turbojet fresh(fuel, altitude);
                        fresh.IMETHOD = method.code;
                        if (form.code == 8) fresh.setMemoryBufferFMIBin(store, bytes.data(), bytes.size());
                        if (!differences(expected, restore(fresh)).empty()) failures.push_back(label + ", fresh model");
                    }
                    if (!method.history && !differences(expected, restore(original)).empty())
                        failures.push_back(label + ", same model");
                }
            }
        }
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(failures, std::vector<std::string>{});
}
