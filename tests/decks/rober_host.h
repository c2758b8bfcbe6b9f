#pragma once
// The Robertson decks run as a host runs them: from their defaults, with the integration method
// and tolerances set on the model, one run of the experiment (INTEG from the current state) per
// output time, the states read back through the programming interface; and the reference
// computation's solution at those times (decks/reference/results/rober_decades.csv).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "deck/INTEG_deck.h"
#include "deck/ZELINT_deckAPI.h"
#include "kernel/INTEG_simula.h"
#include "tesk_fixture.h"

namespace roberhost {

using Solution = std::vector<std::vector<double>>;  // Y1, Y2, Y3 at each output time

inline Solution run(int imethod, const std::vector<double>& times, double rtol, double atol)
{
    Solution rows;
    EXPECT_EQ(deckInitARP4868(), 0);
    INTEG_simula& model = *processDeck->model();
    model.IMETHOD = imethod;
    model.REL_ERROR = rtol;
    model.ABS_ERROR = atol;
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("TIME", 0.0), 0);
    testing::internal::CaptureStdout();
    double previous = 0.0;
    for (double t : times) {
        EXPECT_EQ(deck_API_SAEARP4868_c4868setD("TSTOP", t), 0);
        EXPECT_EQ(deck_API_SAEARP4868_c4868setD("CINT", t - previous), 0);
        EXPECT_EQ(deck_API_SAEARP4868_c4868run(), 0);
        std::vector<double> row(3);
        EXPECT_EQ(deck_API_SAEARP4868_c4868getD("Y1", &row[0]), 0);
        EXPECT_EQ(deck_API_SAEARP4868_c4868getD("Y2", &row[1]), 0);
        EXPECT_EQ(deck_API_SAEARP4868_c4868getD("Y3", &row[2]), 0);
        EXPECT_EQ(model.TIME, t);
        rows.push_back(row);
        previous = t;
    }
    const std::string screen = testing::internal::GetCapturedStdout();
    int severity = 0;
    EXPECT_EQ(deck_API_SAEARP4868_c4868getSeverityMax(0, &severity), 1) << "an error was recorded:\n" << screen;
    EXPECT_EQ(severity, 999);
    EXPECT_EQ(deck_API_SAEARP4868_c4868terminate(), 0);
    tesk_fixture_release_models();
    return rows;
}

// The reference's Y1, Y2, Y3 at the times (each must be a row of the file).
inline Solution reference(const std::vector<double>& times)
{
    std::ifstream in(std::string(DECKS_SOURCE_DIR) + "/reference/results/rober_decades.csv");
    std::string line;
    std::getline(in, line);
    Solution rows(times.size());
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<double> values;
        std::string field;
        while (std::getline(fields, field, ',')) values.push_back(std::stod(field));
        for (std::size_t k = 0; k < times.size(); ++k)
            if (values.size() >= 4 && values[0] == times[k]) rows[k] = {values[1], values[2], values[3]};
    }
    return rows;
}

// Every component of at least `floor` within `relative` of the reference.
inline void expectNear(const Solution& ours, const Solution& ref, double relative, double floor)
{
    ASSERT_EQ(ours.size(), ref.size());
    for (std::size_t k = 0; k < ours.size(); ++k) {
        ASSERT_EQ(ref[k].size(), 3u) << "no reference row " << k;
        for (std::size_t i = 0; i < 3; ++i) {
            if (std::fabs(ref[k][i]) < floor) continue;
            EXPECT_LE(std::fabs(ours[k][i] - ref[k][i]), relative * std::fabs(ref[k][i]))
                << "Y" << i + 1 << " at output " << k << ": " << ours[k][i] << " against " << ref[k][i];
        }
    }
}

}  // namespace roberhost
