// The bouncing-ball deck library run as a host runs it, interval by interval and event by event:
// its impacts, apexes and the timed change of K at the reference's times, its states at the
// communication times against the reference trajectory (itself checked against the closed
// form).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "deck/INTEG_deck.h"
#include "deck/ZELINT_deckAPI.h"
#include "kernel/INTEG_simula.h"
#include "tesk_fixture.h"
#include "test_support.h"

namespace {

using Row = std::map<std::string, std::string>;

std::vector<Row> readReference(const std::string& name)
{
    const std::string path = std::string(DECKS_SOURCE_DIR) + "/reference/results/" + name;
    std::vector<std::string> header;
    std::vector<Row> rows;
    for (const auto& fields : testsupport::readCsv(path, header)) {
        Row row;
        for (std::size_t i = 0; i < header.size() && i < fields.size(); ++i) row[header[i]] = fields[i];
        rows.push_back(row);
    }
    return rows;
}

struct Event {
    double time;
    int status;
    int bounces;
    double tlast;
};

struct BallRun {
    std::vector<Event> events;
    // TIME, H, V, X, K at each communication time.
    std::vector<std::vector<double>> intervals;
};

// The deck from its defaults with TK2 given: one host run to schedule the experiment's timed
// change (TIME = TSTOP = 0, nothing to integrate), then INTEG_STEP up to TSTOP 10, which keeps
// the communication times on their grid.
BallRun runBall(double tk2)
{
    BallRun run;
    EXPECT_EQ(deckInitARP4868(), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("TK2", tk2), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("TIME", 0.0), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("TSTOP", 0.0), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("CINT", 0.1), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(deck_API_SAEARP4868_c4868run(), 0);
    INTEG_simula& model = *processDeck->model();
    model.TSTOP = 10.0;
    int code = 0;
    std::string message;
    for (int guard = 0; guard < 1000; ++guard) {
        const t_statusIntegration status = model.INTEG_STEP(&code, &message);
        if (status == IS_EVENT)
            run.events.push_back({model.TIME, model.CODE_STATUS,
                                  static_cast<int>(model.getValueReal("NBOUNCE")),
                                  model.getValueReal("TLAST")});
        if (status == IS_CINT || status == INTEG_END)
            run.intervals.push_back({model.TIME, model.getValueReal("H"), model.getValueReal("V"),
                                     model.getValueReal("X"), model.getValueReal("K")});
        if (status == INTEG_END || status == INTEG_NOK) break;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 1) << message;
    EXPECT_EQ(deck_API_SAEARP4868_c4868terminate(), 0);
    tesk_fixture_release_models();
    return run;
}

void expectReference(const BallRun& run, const std::string& trajectory, const std::string& events)
{
    // Every event time of the reference once (an impact turns the ZONE at the same time); an
    // event at a communication time is answered as that interval's end.
    std::vector<double> times;
    std::vector<double> impacts;
    for (const Row& row : readReference(events)) {
        const double t = std::stod(row.at("TIME"));
        if (std::fabs(t * 10.0 - std::round(t * 10.0)) < 1e-9) continue;
        if (times.empty() || t != times.back()) times.push_back(t);
        if (row.at("event").rfind("WHEN 1", 0) == 0) impacts.push_back(t);
    }
    ASSERT_EQ(run.events.size(), times.size());
    std::size_t impact = 0;
    int bounces = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        SCOPED_TRACE(times[i]);
        const Event& e = run.events[i];
        EXPECT_NEAR(e.time, times[i], 1e-8);
        // Published as an event after the event bodies ran too.
        EXPECT_EQ(e.status, IS_EVENT);
        if (impact < impacts.size() && impacts[impact] == times[i]) {
            EXPECT_EQ(e.bounces, ++bounces);
            EXPECT_NEAR(e.tlast, impacts[impact], 1e-8);
            ++impact;
        } else {
            EXPECT_EQ(e.bounces, bounces);
        }
    }
    EXPECT_EQ(impact, impacts.size());

    const std::vector<Row> rows = readReference(trajectory);
    ASSERT_EQ(run.intervals.size() + 1, rows.size());
    for (std::size_t k = 0; k < run.intervals.size(); ++k) {
        const Row& row = rows[k + 1];
        const std::vector<double>& at = run.intervals[k];
        SCOPED_TRACE(row.at("TIME"));
        EXPECT_NEAR(at[0], std::stod(row.at("TIME")), 1e-12);
        EXPECT_NEAR(at[1], std::stod(row.at("H")), 1e-6);
        EXPECT_NEAR(at[2], std::stod(row.at("V")), 1e-6);
        EXPECT_NEAR(at[3], std::stod(row.at("X")), 1e-8);
        EXPECT_EQ(at[4], std::stod(row.at("K")));
    }
}

}  // namespace

TEST(BallHost, ImpactsApexesAndTrajectory)
{
    const BallRun run = runBall(0.0);
    {
        SCOPED_TRACE("the first three impacts");
        const double impacts[] = {1.4278431229270643, 3.7123921196103664, 5.5400313169570063};
        std::vector<double> seen;
        for (const Event& e : run.events)
            if (seen.size() < static_cast<std::size_t>(e.bounces)) seen.push_back(e.time);
        ASSERT_GE(seen.size(), 3u);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(seen[static_cast<std::size_t>(k)], impacts[k], 1e-8);
    }
    expectReference(run, "ball.csv", "ball_events.csv");
}

TEST(BallHost, TheTimedChangeOfKAtTK2)
{
    expectReference(runBall(2.5), "ball_kstep.csv", "ball_kstep_events.csv");
}
