// The bouncing-ball deck run by a host in one run and in pieces (runs that end where the next
// begins, runs of no length among them): every method gives the same events and values however
// the run is split. The ball starts on the floor going up, so the impact WHEN's condition holds
// when the first integration starts: it runs once there, as the events' start detects it (the
// ball, leaving the floor, meets no impact), and no later piece runs it again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "deck/INTEG_deck.h"
#include "deck/ZELINT_deckAPI.h"
#include "kernel/INTEG_simula.h"
#include "tesk_fixture.h"

namespace {

struct Result {
    int whens = 0;
    int bounces = 0;
    double tlast = 0.0;
    std::string direction;
    double time = 0.0;
    std::vector<double> values;  // H, V, X
    int severity = 0;
};

std::string describe(const Result& r)
{
    std::ostringstream text;
    text.precision(17);
    text << "WHEN bodies " << r.whens << ", NBOUNCE " << r.bounces << ", TLAST " << r.tlast << ", DIR "
         << r.direction << ", TIME " << r.time << ", H V X";
    for (double v : r.values) text << " " << v;
    text << ", severity " << r.severity;
    return text.str();
}

// The ball from H = 0, V = +5 under the method, one host run per stop time in `stops`.
Result runInPieces(int imethod, const std::vector<double>& stops)
{
    Result r;
    if (imethod == 6) ::setenv("ZELINT_MODULE_DIR", ZELTEST_DASPK_DIR, 1);
    EXPECT_EQ(deckInitARP4868(), 0);
    INTEG_simula& model = *processDeck->model();
    model.IMETHOD = imethod;
    model.NSTEPS = 10;
    // (IDAS makes the start consistent: the deck's derivatives start at 0.)
    model.IDAS_FIX_INIT_VAL = imethod == 11;
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("H", 0.0), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("V", 5.0), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("TIME", 0.0), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("CINT", 0.1), 0);
    testing::internal::CaptureStdout();
    for (double stop : stops) {
        EXPECT_EQ(deck_API_SAEARP4868_c4868setD("TSTOP", stop), 0);
        EXPECT_EQ(deck_API_SAEARP4868_c4868run(), 0);
        int severity = 0;
        deck_API_SAEARP4868_c4868getSeverityMax(0, &severity);
        r.severity = std::max(r.severity, severity == 999 ? 0 : severity);
    }
    testing::internal::GetCapturedStdout();
    r.whens = tesk_fixture_counters()->executeWhen;
    EXPECT_EQ(deck_API_SAEARP4868_c4868getI("NBOUNCE", &r.bounces), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868getD("TLAST", &r.tlast), 0);
    char direction[32] = {};
    EXPECT_EQ(deck_API_SAEARP4868_c4868getS("DIR", direction, sizeof direction), 0);
    r.direction = direction;
    r.time = model.TIME;
    for (const char* name : {"H", "V", "X"}) {
        double v = 0.0;
        EXPECT_EQ(deck_API_SAEARP4868_c4868getD(name, &v), 0) << name;
        r.values.push_back(v);
    }
    EXPECT_EQ(deck_API_SAEARP4868_c4868terminate(), 0);
    tesk_fixture_release_models();
    ::unsetenv("ZELINT_MODULE_DIR");
    return r;
}

// The ball from the floor at 5 m/s upwards, E 0.8, G 9.81: the impacts before `end` and H, V
// at `end`, in closed form.
struct Flights {
    int bounces = 0;
    double tlast = 0.0;
    double h = 0.0;
    double v = 0.0;
};

Flights flightsUntil(double end)
{
    const double g = 9.81, e = 0.8;
    Flights f;
    double up = 5.0;
    for (double flight = 2.0 * up / g; f.tlast + flight <= end; flight = 2.0 * up / g) {
        f.tlast += flight;
        ++f.bounces;
        up *= e;
    }
    const double s = end - f.tlast;
    f.h = up * s - 0.5 * g * s * s;
    f.v = up - g * s;
    return f;
}

}  // namespace

TEST(BallSplit, OneRunAndTheSameRunInPiecesGiveTheSameEventsAndValues)
{
    const std::vector<std::vector<double>> splits = {
        {0.0, 3.0},                 // a run of no length first
        {1.5, 3.0},                 // two pieces
        {1.0, 2.0, 3.0},            // three pieces
        {0.0, 1.5, 1.5, 3.0, 3.0},  // runs of no length at the start, between pieces and at the end
    };
    for (int imethod : {1, 3, 6, 8, 11, 16, 17, 20, 21}) {
        SCOPED_TRACE("IMETHOD " + std::to_string(imethod));
        const Result whole = runInPieces(imethod, {3.0});
        // The WHEN runs at the start, where the ball leaves the floor and meets no impact, and at
        // each impact after it.
        EXPECT_EQ(whole.whens, 1 + whole.bounces) << describe(whole);
        EXPECT_EQ(whole.time, 3.0) << describe(whole);
        EXPECT_EQ(whole.severity, 0) << describe(whole);
        ASSERT_EQ(whole.values.size(), 3u);
        // H and V follow the flights between the impacts (event times within the location's
        // tolerance); the first-order methods (AM1, BACKEULER) at steps of 0.01 shorten each flight
        // by about a step, so that they meet a fourth impact before 3 s.
        if (imethod != 8 && imethod != 21) {
            const Flights expected = flightsUntil(3.0);
            EXPECT_EQ(expected.bounces, 3);
            EXPECT_EQ(whole.bounces, expected.bounces) << describe(whole);
            EXPECT_NEAR(whole.tlast, expected.tlast, 1e-6) << describe(whole);
            EXPECT_EQ(whole.direction, "FALLING") << describe(whole);
            EXPECT_NEAR(whole.values[0], expected.h, 1e-6) << describe(whole);
            EXPECT_NEAR(whole.values[1], expected.v, 1e-6) << describe(whole);
        } else {
            EXPECT_GE(whole.bounces, 3) << describe(whole);
        }
        for (const std::vector<double>& stops : splits) {
            std::ostringstream trace;
            for (double s : stops) trace << " " << s;
            SCOPED_TRACE("stops at" + trace.str());
            const Result pieces = runInPieces(imethod, stops);
            EXPECT_EQ(pieces.whens, whole.whens) << describe(pieces);
            EXPECT_EQ(pieces.bounces, whole.bounces) << describe(pieces);
            // A piece that ends between impacts restarts the steps, which moves the located
            // impacts by no more than the location's tolerance.
            EXPECT_NEAR(pieces.tlast, whole.tlast, 1e-6) << describe(pieces);
            EXPECT_EQ(pieces.direction, whole.direction) << describe(pieces);
            EXPECT_EQ(pieces.time, whole.time) << describe(pieces);
            EXPECT_EQ(pieces.severity, whole.severity) << describe(pieces);
            ASSERT_EQ(pieces.values.size(), 3u);
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_NEAR(pieces.values[i], whole.values[i], 1e-6 * std::max(1.0, std::fabs(whole.values[i])))
                    << i << ": " << describe(pieces);
        }
    }
}
