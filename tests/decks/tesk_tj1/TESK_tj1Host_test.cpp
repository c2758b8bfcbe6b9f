// The turbojet deck library driven by its hosts: a plain-C host (TESK_tj1Host.c) through the
// library's initialisation and the programming interface, and a Fortran host
// (TESK_tj1FortranHost.f90) that starts it through the exchange-table initialisation and
// exchanges everything through the tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TJ1_referencePoints.h"
#include "deck/INTEG_deck.h"
#include "deck/ZELINT_deckAPI.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"
#include "tesk_fixture.h"

extern "C" {
int tj1HostPoint(double wfcmd, double alt, double mn, double* out, char* nozzle);
int tj1_start(int* notOne);
int tj1_point(float wfcmd, float alt, float mn, float* out, int* differ, int* notOne);
}

namespace {

// A steady point on a fresh deck from its defaults against the reference: FN, N, T4, SFC, W2 and
// the nozzle branch.
void expectSteadyPoint(const std::map<std::string, std::string>& row)
{
    double out[5] = {};
    char nozzle[32] = {};
    ASSERT_EQ(tj1HostPoint(std::stod(row.at("WFCMD")), std::stod(row.at("ALT")), std::stod(row.at("MN")), out, nozzle),
              0);
    const char* const names[] = {"FN", "N", "T4", "SFC", "W2"};
    for (int k = 0; k < 5; ++k) {
        const double expected = std::stod(row.at(names[k]));
        EXPECT_NEAR(out[k], expected, 1e-6 * std::fabs(expected)) << names[k];
    }
    EXPECT_STREQ(nozzle, row.at("NOZZLE") == "1" ? "CHOKED" : "UNCHOKED");
    EXPECT_EQ(deck_API_SAEARP4868_c4868terminate(), 0);
    tesk_fixture_release_models();
}

TEST(TurbojetHost, SteadyPointsAgreeWithTheReference)
{
    const auto reference = tj1ReferenceSteadyPoints();
    ASSERT_EQ(reference.size(), 4u);
    for (const char* point : {"DESIGN", "PART_POWER", "CRUISE"}) {
        SCOPED_TRACE(point);
        expectSteadyPoint(reference.at(point));
    }
}

// The idle point starts in the choked branch, changes the nozzle ZONE once and must end in the
// unchoked one, at the reference's point.
TEST(TurbojetHost, IdlePointEndsInTheUnchokedBranch)
{
    expectSteadyPoint(tj1ReferenceSteadyPoints().at("IDLE"));
}

// The supplier input's value of XJ; the most severe error: none after a clean run, 8 after a run
// with the injected refused write (the run itself succeeds), 9 after a steady point stopped by
// the iteration limit.
TEST(TurbojetHost, SupplierInputAndSeverities)
{
    ASSERT_EQ(deckInitARP4868(), 0);
    double xj = 0;
    ASSERT_EQ(deck_API_SAEARP4868_c4868getD("XJ", &xj), 0);
    EXPECT_EQ(xj, 4.0);
    EXPECT_EQ(processDeck->model()->getValueReal("A8"), 0.0537);
    int severity = -1;
    ASSERT_EQ(deck_API_SAEARP4868_c4868run(), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868getSeverityMax(0, &severity), 1);
    EXPECT_EQ(severity, 999);
    ASSERT_EQ(deck_API_SAEARP4868_c4868setI("XFAIL", 3), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(deck_API_SAEARP4868_c4868run(), 0);
    testing::internal::GetCapturedStdout();
    severity = -1;
    EXPECT_EQ(deck_API_SAEARP4868_c4868getSeverityMax(0, &severity), 0);
    EXPECT_EQ(severity, 8);
    ASSERT_EQ(deck_API_SAEARP4868_c4868setI("XFAIL", 0), 0);
    processDeck->model()->MAXITER = 1;
    ASSERT_EQ(deck_API_SAEARP4868_c4868setD("WFCMD", 0.3), 0);
    testing::internal::CaptureStdout();
    deck_API_SAEARP4868_c4868run();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(deck_API_SAEARP4868_c4868getSeverityMax(0, &severity), 0);
    EXPECT_EQ(severity, 9);
    EXPECT_EQ(deck_API_SAEARP4868_c4868terminate(), 0);
    tesk_fixture_release_models();
}

std::string text(int (*query)(const char*, char*), const char* name)
{
    char buffer[DECK_API_TEXT_SIZE] = {};
    EXPECT_EQ(query(name, buffer), 0) << name;
    return buffer;
}

std::string lastMessage()
{
    char buffer[DECK_API_TEXT_SIZE] = {};
    deck_API_SAEARP4868_c4868getErrorMsg(buffer, 0);
    return buffer;
}

// The variables as the deck's configuration presents them to a host.
TEST(TurbojetHost, VariablesAsTheConfigurationPresentsThem)
{
    ASSERT_EQ(deckInitARP4868(), 0);
    const std::pair<const char*, const char*> types[] = {
        {"XMODE", "I"}, {"LIMACT", "I"}, {"FN", "D"}, {"ENGSTATE", "S"}, {"NOZZLE", "UNDEF"}};
    for (const auto& [name, type] : types) EXPECT_EQ(text(&deck_API_SAEARP4868_c4868getDataType, name), type) << name;

    // A8 is a private input and a public output: read, never set.
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("A8", 1.0), 1);
    EXPECT_NE(lastMessage(), "");
    double a8 = 0;
    EXPECT_EQ(deck_API_SAEARP4868_c4868getD("A8", &a8), 0);
    EXPECT_EQ(a8, 0.0537);

    // The enumeration takes its literal as text, not a number.
    EXPECT_EQ(deck_API_SAEARP4868_c4868setI("SMETHOD", 1), 1);
    EXPECT_NE(lastMessage(), "");
    EXPECT_EQ(deck_API_SAEARP4868_c4868setS("SMETHOD", "MINPACK"), 0) << lastMessage();
    char method[32] = {};
    ASSERT_EQ(deck_API_SAEARP4868_c4868getS("SMETHOD", method, sizeof method), 0) << lastMessage();
    EXPECT_STREQ(method, "MINPACK");
    ASSERT_EQ(deck_API_SAEARP4868_c4868setS("SMETHOD", "NR"), 0) << lastMessage();

    // A text value releases the boundary's law, a number does not; the alias reads its target.
    ASSERT_EQ(deck_API_SAEARP4868_c4868setD("T0", 300.0), 0) << lastMessage();
    ASSERT_EQ(deck_API_SAEARP4868_c4868run(), 0) << lastMessage();
    double t0 = 0;
    ASSERT_EQ(deck_API_SAEARP4868_c4868getD("T0", &t0), 0);
    EXPECT_EQ(t0, 288.15);
    ASSERT_EQ(deck_API_SAEARP4868_c4868setS("T0", "300"), 0) << lastMessage();
    ASSERT_EQ(deck_API_SAEARP4868_c4868run(), 0) << lastMessage();
    ASSERT_EQ(deck_API_SAEARP4868_c4868getD("T0", &t0), 0);
    EXPECT_EQ(t0, 300.0);
    double fn = 0, thrust = -1;
    ASSERT_EQ(deck_API_SAEARP4868_c4868getD("FN", &fn), 0);
    ASSERT_EQ(deck_API_SAEARP4868_c4868getD("THRUST", &thrust), 0) << lastMessage();
    EXPECT_EQ(thrust, fn);
    EXPECT_EQ(deck_API_SAEARP4868_c4868terminate(), 0);
    tesk_fixture_release_models();
}

TEST(TurbojetFortranHost, ReadsAndWritesEverythingThroughTheTables)
{
    int notOne = -1;
    ASSERT_EQ(tj1_start(&notOne), 0);
    EXPECT_EQ(notOne, 0);
    const auto reference = tj1ReferenceSteadyPoints();
    // The points the host's REAL*4 inputs can give exactly as the reference has them (its fuel
    // commands are not single-precision numbers: the part-power point runs at 0.3f, within the
    // tolerance of its reference values).
    for (const char* point : {"DESIGN", "PART_POWER", "CRUISE"}) {
        SCOPED_TRACE(point);
        const auto& row = reference.at(point);
        float out[5] = {};
        int differ = -1;
        notOne = -1;
        ASSERT_EQ(tj1_point(std::stof(row.at("WFCMD")), std::stof(row.at("ALT")), std::stof(row.at("MN")), out,
                            &differ, &notOne),
                  0);
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(notOne, 0);
        const char* const names[] = {"FN", "N", "T4", "SFC", "W2"};
        for (int k = 0; k < 5; ++k) {
            const double expected = std::stod(row.at(names[k]));
            EXPECT_NEAR(out[k], expected, 1e-6 * std::fabs(expected)) << names[k];
        }
    }
    EXPECT_EQ(deck_API_SAEARP4868_c4868terminate(), 0);
    tesk_fixture_release_models();
}

}  // namespace

namespace {

// A host run of the acceleration with XMODE 1 (the design point, then INTEG from TIME 0) up to
// tstop with the method given; the fuel-step increment and the limiter hits then.
struct AccelEnd {
    double dwf = -1.0;
    int hits = -1;
};

AccelEnd accelerateTo(const char* method, double tstop)
{
    AccelEnd end;
    EXPECT_EQ(deckInitARP4868(), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868setI("XMODE", 1), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868setS("IMETHOD", method), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("DWFSTEP", 0.1), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("TSTEP", 0.5), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("NLIM", 12300.0), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("TIME", 0.0), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("CINT", 0.1), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("TSTOP", tstop), 0);
    processDeck->model()->NSTEPS = 10;
    testing::internal::CaptureStdout();
    EXPECT_EQ(deck_API_SAEARP4868_c4868run(), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_NEAR(processDeck->model()->TIME, tstop, 1e-12);
    EXPECT_EQ(deck_API_SAEARP4868_c4868getD("DWF", &end.dwf), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868getI("NLIMHIT", &end.hits), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868terminate(), 0);
    tesk_fixture_release_models();
    return end;
}

}  // namespace

// The two WHENs of the acceleration fire at the reference's times: the fuel step at TSTEP and
// the limiter when N reaches NLIM. RK4 at steps of 0.01 follows the reference to 1e-6 s; Euler
// places the fuel step as exactly and the limiter within its own error.
TEST(TurbojetHost, AccelerationEventsAtTheReferenceTimes)
{
    std::ifstream in(std::string(DECKS_SOURCE_DIR) + "/reference/results/tj1_accel_events.csv");
    std::string line;
    std::getline(in, line);
    std::vector<double> times;
    while (std::getline(in, line)) times.push_back(std::stod(line.substr(0, line.find(','))));
    ASSERT_EQ(times.size(), 2u);
    struct Case {
        const char* method;
        double limiterBound;
    };
    // The DASSL methods and DASPK (its module from its own folder) locate both events within
    // their tolerance.
    ::setenv("ZELINT_MODULE_DIR", ZELTEST_DASPK_DIR, 1);
    const Case cases[] = {{"RK4", 1e-6},   {"EULER", 5e-3},        {"DASSL", 1e-5},
                          {"DASSL_SPARSE", 1e-5}, {"DASPK", 1e-5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(accelerateTo(c.method, times[0] - 1e-6).dwf, 0.0);
        EXPECT_EQ(accelerateTo(c.method, times[0] + 1e-6).dwf, 0.1);
        EXPECT_EQ(accelerateTo(c.method, times[1] - c.limiterBound).hits, 0);
        EXPECT_EQ(accelerateTo(c.method, times[1] + c.limiterBound).hits, 1);
    }
}

namespace {

// N at 3 s of the reference's acceleration (decks/reference/results/tj1_accel.csv).
double referenceSpeedAtThree()
{
    std::ifstream in(std::string(DECKS_SOURCE_DIR) + "/reference/results/tj1_accel.csv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string time, n;
        std::getline(fields, time, ',');
        std::getline(fields, n, ',');
        if (std::stod(time) == 3.0) return std::stod(n);
    }
    return 0.0;
}

}  // namespace

// The implicit fixed-step methods through the whole acceleration, the limiter event at 1.087 s
// and the spool's peak just after it (where N' changes sign) included, at steps of 0.01 and
// 0.001: N at 3 s within their order's error of the reference, no error on the way.
TEST(TurbojetHost, TheImplicitFixedStepMethodsPassTheLimiterAndThePeak)
{
    const double reference = referenceSpeedAtThree();
    ASSERT_GT(reference, 0.0);
    struct Case {
        const char* method;
        double bound;
    };
    const Case cases[] = {{"AM1", 2e-4}, {"AM2", 1e-5}, {"AM4", 1e-5}, {"BACKEULER", 2e-4},
                          {"BACKEULER_SPARSE", 2e-4}, {"BACKEULER_POWELL", 2e-4}};
    for (const Case& c : cases) {
        for (int nsteps : {10, 100}) {
            SCOPED_TRACE(std::string(c.method) + " with NSTEPS " + std::to_string(nsteps));
            ASSERT_EQ(deckInitARP4868(), 0);
            EXPECT_EQ(deck_API_SAEARP4868_c4868setI("XMODE", 1), 0);
            EXPECT_EQ(deck_API_SAEARP4868_c4868setS("IMETHOD", c.method), 0);
            EXPECT_EQ(deck_API_SAEARP4868_c4868setD("DWFSTEP", 0.1), 0);
            EXPECT_EQ(deck_API_SAEARP4868_c4868setD("TSTEP", 0.5), 0);
            EXPECT_EQ(deck_API_SAEARP4868_c4868setD("NLIM", 12300.0), 0);
            EXPECT_EQ(deck_API_SAEARP4868_c4868setD("TIME", 0.0), 0);
            EXPECT_EQ(deck_API_SAEARP4868_c4868setD("CINT", 0.1), 0);
            EXPECT_EQ(deck_API_SAEARP4868_c4868setD("TSTOP", 3.0), 0);
            processDeck->model()->NSTEPS = nsteps;
            testing::internal::CaptureStdout();
            EXPECT_EQ(deck_API_SAEARP4868_c4868run(), 0);
            const std::string screen = testing::internal::GetCapturedStdout();
            EXPECT_NEAR(processDeck->model()->TIME, 3.0, 1e-12) << screen;
            int severity = 0;
            EXPECT_EQ(deck_API_SAEARP4868_c4868getSeverityMax(0, &severity), 1) << screen;
            double n = 0.0;
            int hits = -1;
            EXPECT_EQ(deck_API_SAEARP4868_c4868getD("N", &n), 0);
            EXPECT_EQ(deck_API_SAEARP4868_c4868getI("NLIMHIT", &hits), 0);
            EXPECT_EQ(hits, 1);
            EXPECT_LE(std::fabs(n - reference), c.bound * reference) << n << " against " << reference;
            EXPECT_EQ(deck_API_SAEARP4868_c4868terminate(), 0);
            tesk_fixture_release_models();
        }
    }
}

namespace {

// One steady trial as a host sees it, with the Newton counts of its main solve and the model
// evaluations it took (the residues of every solve, the box solves among them).
struct SteadyTrial {
    double values[8];
    int iterations, jacobians, residues;
    int fres, boxSolves;
};

const char* const kTrialOutputs[8] = {"N", "WFA", "FN", "T4", "SFC", "W2", "BETA", "PRT"};

// The trials from the design point: the fuel command steps back and forth between two points
// near it, then to the idle side (the nozzle unchokes) and back.
const double kTrialFuel[] = {0.52, 0.5, 0.52, 0.5, 0.52, 0.5, 0.3, 0.52, 0.45, 0.5};

// What the trials gave before the Newton bookkeeping was trimmed, bit for bit.
const SteadyTrial kRecordedTrials[] = {
#include "TJ1_recordedTrials.inc"
};

}  // namespace

// A sequence of steady trials gives what it gave before, bit for bit: every output, the Newton
// solve's iterations, Jacobians and residue evaluations, and the model evaluations of the trial.
TEST(TurbojetHost, SteadyTrialsAsRecorded)
{
    ASSERT_EQ(deckInitARP4868(), 0);
    ASSERT_EQ(deck_API_SAEARP4868_c4868setI("XMODE", 0), 0);
    ASSERT_EQ(deck_API_SAEARP4868_c4868run(), 0);
    INTEG_simula* model = processDeck->model();
    const tesk_fixture_counts* counts = tesk_fixture_counters();
    ASSERT_NE(counts, nullptr);
    std::vector<SteadyTrial> trials;
    for (double fuel : kTrialFuel) {
        const int fres0 = counts->fres, box0 = counts->boxSolves;
        EXPECT_EQ(deck_API_SAEARP4868_c4868setD("WFCMD", fuel), 0);
        EXPECT_EQ(deck_API_SAEARP4868_c4868run(), 0);
        SteadyTrial t{};
        for (int k = 0; k < 8; ++k) EXPECT_EQ(deck_API_SAEARP4868_c4868getD(kTrialOutputs[k], &t.values[k]), 0);
        const INTEG_calculation_stamp& stamp = model->getSolver()->calcStamp();
        t.iterations = stamp.validIterations;
        t.jacobians = stamp.jacobians;
        t.residues = stamp.residues;
        t.fres = counts->fres - fres0;
        t.boxSolves = counts->boxSolves - box0;
        trials.push_back(t);
    }
    if (std::getenv("ZELINT_PRINT_TJ1_TRIALS") != nullptr) {
        for (const SteadyTrial& t : trials) {
            std::printf("    {{");
            for (int k = 0; k < 8; ++k) std::printf("%s%a", k > 0 ? ", " : "", t.values[k]);
            std::printf("}, %d, %d, %d, %d, %d},\n", t.iterations, t.jacobians, t.residues, t.fres, t.boxSolves);
        }
    }
    ASSERT_EQ(trials.size(), std::size(kRecordedTrials));
    for (std::size_t i = 0; i < trials.size(); ++i) {
        SCOPED_TRACE("trial " + std::to_string(i + 1));
        const SteadyTrial& got = trials[i];
        const SteadyTrial& recorded = kRecordedTrials[i];
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(std::memcmp(&got.values[k], &recorded.values[k], sizeof(double)), 0)
                << kTrialOutputs[k] << " " << got.values[k] << " against " << recorded.values[k];
        EXPECT_EQ(got.iterations, recorded.iterations);
        EXPECT_EQ(got.jacobians, recorded.jacobians);
        EXPECT_EQ(got.residues, recorded.residues);
        EXPECT_EQ(got.fres, recorded.fres);
        EXPECT_EQ(got.boxSolves, recorded.boxSolves);
    }
    EXPECT_EQ(deck_API_SAEARP4868_c4868terminate(), 0);
    tesk_fixture_release_models();
}
