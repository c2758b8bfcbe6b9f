// The Robertson deck in DAE form under DASPK with the sensitivities to K1, K2 and K3
// registered: the model's vectors grow by a block per parameter when the method starts, and
// every way of reading a state or a derivative afterwards (by name, through the programming
// interface, in a table report over them) reads the values the integration reached.
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../rober_host.h"
#include "test_support.h"

TEST(RobertsonDaeSensitivities, StatesReadByNameAfterTheVectorsGrew)
{
    ::setenv("ZELINT_MODULE_DIR", ZELTEST_DASPK_DIR, 1);
    ::setenv("RUNTESTS", "", 1);
    testsupport::TempDir folder;
    const std::string table = folder.file("states.rpt");
    ASSERT_EQ(deckInitARP4868(), 0);
    INTEG_simula& model = *processDeck->model();
    model.IMETHOD = 6;
    model.REL_ERROR = 1e-6;
    model.ABS_ERROR = 1e-10;
    std::string parameters[3] = {"K1", "K2", "K3"};
    ASSERT_TRUE(model.addSensitivityInfo(3, parameters, 0, nullptr, -1, nullptr, 0, 0));
    const double* before = model.dyn;
    model.REPORT_TABLE(table, "Y1 Y2 Y3 Y1' Y2'", false, 17, false, true, "", false, false);
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("TIME", 0.0), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("TSTOP", 40.0), 0);
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("CINT", 40.0), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(deck_API_SAEARP4868_c4868run(), 0);
    const std::string screen = testing::internal::GetCapturedStdout();
    EXPECT_EQ(model.TIME, 40.0) << screen;
    // The states and the three sensitivity blocks.
    EXPECT_NE(model.dyn, before);

    // The deck's names of the derivatives end with a dot; the model's do not.
    const char* const names[5] = {"Y1", "Y2", "Y3", "Y1'", "Y2'"};
    const char* const deckNames[5] = {"Y1", "Y2", "Y3", "Y1'.", "Y2'."};
    const double reached[5] = {model.dyn[0], model.dyn[1], model.dyn[2], model.der[0], model.der[1]};
    const double published[3] = {0.7158271, 9.185535e-6, 0.2841637};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[i]);
        double value = -1.0;
        EXPECT_EQ(deck_API_SAEARP4868_c4868getD(deckNames[i], &value), 0);
        EXPECT_EQ(value, reached[i]);
        EXPECT_EQ(model.getValueReal(names[i]), reached[i]);
        if (i < 3) {
            EXPECT_NEAR(value, published[i], 1e-4 * published[i]);
        }
    }
    // Written through the interface, read back from the model's vector.
    EXPECT_EQ(deck_API_SAEARP4868_c4868setD("Y2", 2.5e-6), 0);
    EXPECT_EQ(model.dyn[1], 2.5e-6);
    model.dyn[1] = reached[1];
    // The deck's state and derivative lists (the derivatives through the deck's own entries for
    // their dotted names), as the FMI entries read them.
    INTEG_deck::t_vars states, derivatives;
    std::string message;
    ASSERT_TRUE(processDeck->dynAndDerInfo(states, derivatives, message)) << message;
    std::vector<double> values;
    ASSERT_TRUE(processDeck->getDynVarValues(values));
    EXPECT_EQ(values, std::vector<double>(reached, reached + 2));
    ASSERT_TRUE(processDeck->getDerVarValues(values));
    EXPECT_EQ(values, std::vector<double>(reached + 3, reached + 5));

    // The report's row at 40, its columns named by its heading ("Y1(-)", ...).
    EXPECT_EQ(deck_API_SAEARP4868_c4868terminate(), 0);
    tesk_fixture_release_models();
    std::istringstream lines(testsupport::readFile(table));
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream cells(line);
        std::vector<std::string> row;
        std::string cell;
        while (std::getline(cells, cell, '\t')) row.push_back(cell);
        if (!row.empty()) rows.push_back(row);
    }
    ASSERT_GE(rows.size(), 2u);
    const std::vector<std::string>& heading = rows.front();
    const std::vector<std::string>& last = rows.back();
    ASSERT_EQ(last.size(), heading.size());
    EXPECT_EQ(std::stod(last[0]), 40.0);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[i]);
        const auto column = std::find(heading.begin(), heading.end(), std::string(names[i]) + "(-)");
        ASSERT_NE(column, heading.end());
        EXPECT_EQ(std::stod(last[static_cast<std::size_t>(column - heading.begin())]), reached[i]);
    }
    ::unsetenv("ZELINT_MODULE_DIR");
    ::unsetenv("RUNTESTS");
}
