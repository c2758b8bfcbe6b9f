#pragma once
// The implicit-Euler methods of the sample decks at fixed steps against a plain Newton iteration
// of the same steps (tests/decks/data/rober_implicit_euler.py and its output).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "deck/INTEG_deck.h"
#include "deck/ZELINT_deckAPI.h"
#include "kernel/INTEG_simula.h"
#include "tesk_fixture.h"

namespace deckmethods {

enum class Deck { roberOde, roberDae, ball };

inline std::vector<const char*> valueNames(Deck deck)
{
    if (deck == Deck::ball) return {"H", "V", "X"};
    return {"Y1", "Y2", "Y3"};
}

// The rows of a CSV file of decks/reference/results/ (or of tests/decks/data/), by header name.
inline std::vector<std::vector<std::string>> readCsv(const std::string& path, std::vector<std::string>& header)
{
    std::ifstream in(path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    const auto split = [](const std::string& text) {
        std::vector<std::string> fields;
        std::stringstream stream(text);
        std::string field;
        while (std::getline(stream, field, ',')) fields.push_back(field);
        return fields;
    };
    if (std::getline(in, line)) header = split(line);
    while (std::getline(in, line)) rows.push_back(split(line));
    return rows;
}

// REL_ERROR and ABS_ERROR of the comparison with the plain Newton iteration.
const double kImplicitEulerRtol = 1e-10;
const double kImplicitEulerAtol = 1e-14;

// --- implicit Euler against a plain Newton ---------------------------------------------------

// The methods whose step is implicit Euler (AM1's relation, backward Euler, its Powell form and
// the sample plug-in) in one run over [0, 40] with CINT 4, at the step counts of
// tests/decks/data/rober_implicit_euler.csv: every row of the file within 1e-8 relative, at
// tolerances that leave their Newton iterations well below that.
inline void checkImplicitEuler(Deck deck)
{
    std::vector<std::string> header;
    const auto rows = readCsv(std::string(TEST_SOURCE_ROOT) + "/tests/decks/data/rober_implicit_euler.csv", header);
    ASSERT_FALSE(rows.empty());
    std::vector<int> counts;
    for (const auto& fields : rows)
        if (std::find(counts.begin(), counts.end(), std::stoi(fields[0])) == counts.end())
            counts.push_back(std::stoi(fields[0]));
    for (int imethod : {8, 21, 22, 23, 24, 25}) {
        for (int steps : counts) {
            SCOPED_TRACE("IMETHOD " + std::to_string(imethod) + " in " + std::to_string(steps) + " steps");
            if (imethod >= 24) ::setenv("ZELINT_MODULE_DIR", ZELTEST_PLUGIN_DIR, 1);
            ASSERT_EQ(deckInitARP4868(), 0);
            INTEG_simula& model = *processDeck->model();
            model.IMETHOD = imethod;
            model.REL_ERROR = kImplicitEulerRtol;
            model.ABS_ERROR = kImplicitEulerAtol;
            model.TOLERANCE = 1e-12;
            model.NSTEPS = steps / 10;
            // A run without a step first (TSTOP = TIME), then the steps interval by interval.
            EXPECT_EQ(deck_API_SAEARP4868_c4868setD("TIME", 0.0), 0);
            EXPECT_EQ(deck_API_SAEARP4868_c4868setD("TSTOP", 0.0), 0);
            EXPECT_EQ(deck_API_SAEARP4868_c4868setD("CINT", 4.0), 0);
            testing::internal::CaptureStdout();
            EXPECT_EQ(deck_API_SAEARP4868_c4868run(), 0);
            model.TSTOP = 40.0;
            int code = 0;
            std::string message;
            std::vector<std::vector<double>> reached;
            for (int guard = 0; guard < 100000; ++guard) {
                const t_statusIntegration status = model.INTEG_STEP(&code, &message);
                if (status == IS_CINT || status == INTEG_END) {
                    std::vector<double> at = {model.TIME};
                    for (const char* name : valueNames(deck)) at.push_back(model.getValueReal(name));
                    reached.push_back(at);
                }
                if (status == INTEG_END || status == INTEG_NOK) break;
            }
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(code, 1) << message;
            std::size_t k = 0;
            for (const auto& fields : rows) {
                if (std::stoi(fields[0]) != steps) continue;
                if (k >= reached.size()) {
                    ADD_FAILURE() << "the run ended at " << model.TIME;
                    break;
                }
                const std::vector<double>& at = reached[k++];
                SCOPED_TRACE(at[0]);
                EXPECT_NEAR(at[0], std::stod(fields[1]), 1e-9);
                for (std::size_t i = 0; i < 3; ++i) {
                    const double expected = std::stod(fields[2 + i]);
                    EXPECT_LE(std::fabs(at[1 + i] - expected), 1e-8 * std::fabs(expected))
                        << "Y" << i + 1 << ": " << at[1 + i] << " against " << expected;
                }
            }
            EXPECT_EQ(k, reached.size());
            EXPECT_EQ(deck_API_SAEARP4868_c4868terminate(), 0);
            tesk_fixture_release_models();
            ::unsetenv("ZELINT_MODULE_DIR");
        }
    }
}

}  // namespace deckmethods
