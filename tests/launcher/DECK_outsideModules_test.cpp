// The TJ1 launcher of the build tree runs the methods of the outside modules (the DASPK module,
// the sample backward-Euler plug-in, the solver wrapper) without any setting: the build places
// every module where the runtime looks for it, beside the runtime, as the installed layout does.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "launcher_run.h"
#include "test_support.h"

namespace {

using testsupport::TempDir;
using testsupport::readFile;

const std::string kDemoInput = std::string(TEST_SOURCE_ROOT) + "/decks/tj1/customer/config.customerdeck.xml";
const std::string kReference = std::string(TEST_SOURCE_ROOT) + "/decks/reference/results/tj1_accel.csv";

// N at the end of the reference acceleration (TSTOP 3 s).
double referenceFinalSpeed()
{
    std::vector<std::string> header;
    const auto rows = testsupport::readCsv(kReference, header);
    EXPECT_FALSE(rows.empty());
    EXPECT_EQ(header.at(1), "N");
    EXPECT_EQ(std::stod(rows.back().at(0)), 3.0);
    return std::stod(rows.back().at(1));
}

struct MethodRow {
    const char* method;
    double tolerance;  // relative, of N at TSTOP against the reference
    bool warns;        // the plug-in's methods warn that a user module runs (severity 7)
};

// One run of the demo's cases with the transient's method replaced.
void checkMethod(const MethodRow& row, const std::string& input, double reference)
{
    TempDir dir;
    testsupport::writeFile(dir.file("config.customerdeck.xml"), input);
    const launchertest::LaunchRun run =
        launchertest::launch(dir, DECKLAUNCH_TJ1, "-s", "-u ZELINT_MODULE_DIR -u LD_LIBRARY_PATH");
    // The plug-in's warning is the one line its case gives on the error stream; a warning leaves
    // the run a success.
    const std::string& err = run.err;
    if (row.warns)
        EXPECT_EQ(err.rfind("Deck: case ACCEL (order: 2) ended with RUV:7:242:01:98 Warning: you are using an user "
                            "defined " + std::string(row.method) + " solver.\n",
                            0),
                  0u)
            << err;
    else
        EXPECT_EQ(err, "");
    EXPECT_EQ(run.exitCode, 0);

    // Every row of the transient passes, and it ends at TSTOP where the reference does.
    const std::string output = readFile(dir.file("deck_output.txt"));
    std::istringstream lines(output);
    std::string line;
    std::vector<std::string> columns;
    std::vector<std::string> last;
    int accelRows = 0;
    while (std::getline(lines, line)) {
        const std::vector<std::string> cells = testsupport::deckOutputCells(line);
        if (!cells.empty() && cells[0] == "DeckCase") columns = cells;
        if (cells.empty() || cells[0] != "\"ACCEL\"") continue;
        ++accelRows;
        ASSERT_GT(cells.size(), 4u) << line;
        EXPECT_EQ(cells[4], "0") << line;
        last = cells;
    }
    ASSERT_GT(accelRows, 30) << output;
    EXPECT_EQ(last.at(3), "INTEG_END");
    std::size_t n = 0;
    while (n < columns.size() && columns[n] != "N") ++n;
    ASSERT_LT(n, last.size()) << output;
    EXPECT_NEAR(std::stod(last[n]), reference, row.tolerance * reference);
}

TEST(LauncherModules, EveryOutsideModuleRunsWithoutSettings)
{
    const double reference = referenceFinalSpeed();
    const std::string demo = readFile(kDemoInput);
    const std::string rk4 = "<variable id=\"IMETHOD\" value=\"RK4\"/>";
    const std::size_t at = demo.find(rk4);
    ASSERT_NE(at, std::string::npos);
    // Backward Euler is first order: 100 steps a second leave about 1e-4 of N.
    const std::vector<MethodRow> rows = {
        {"DASPK", 1e-6, false},        {"DASPK_SPARSE", 1e-6, false}, {"BACKEULER_EXT", 5e-4, true},
        {"BACKEULER_SPARSE_EXT", 5e-4, true}, {"IDAS", 1e-6, false},
    };
    for (const MethodRow& row : rows) {
        SCOPED_TRACE(row.method);
        checkMethod(row,
                    std::string(demo).replace(at, rk4.size(),
                                              "<variable id=\"IMETHOD\" value=\"" + std::string(row.method) + "\"/>"),
                    reference);
    }
}

}  // namespace
