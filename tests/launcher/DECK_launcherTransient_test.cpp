// The console launcher of the TJ1 sample deck running a transient case: a stop time before the
// start is refused as a failed run (217, exit status 1); a case that reaches its stop time, and
// one of no length (TSTOP = TIME), are runs that succeed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "launcher_run.h"
#include "test_support.h"

namespace {

using testsupport::TempDir;
using testsupport::readFile;

// The case's rows of results in deck_output.txt, one line each, without the cells' padding.
std::string caseRows(const std::string& output)
{
    std::string rows;
    for (std::size_t at = output.find("\"ACCEL\""); at != std::string::npos; at = output.find("\"ACCEL\"", at + 1)) {
        const std::size_t end = output.find('\n', at);
        rows += output.substr(at, end - at + 1);
    }
    rows.erase(std::remove(rows.begin(), rows.end(), ' '), rows.end());
    return rows;
}

TEST(LauncherTransient, AStopTimeBeforeTheStartFailsTheRun)
{
    if (std::string(DECKLAUNCH_TJ1).empty()) GTEST_SKIP() << "no Fortran compiler, no TJ1 launcher";
    struct Case {
        const char* tstop;
        int exitCode;
        long long globalRuv;
        // In the case's rows of the output file.
        std::string status;
        std::string ruv;
        std::string printed;
    };
    const Case cases[] = {
        {"3", 0, 0, "INTEG_END", "0", ""},
        {"0", 0, 0, "INTEG_END", "0", ""},
        {"-5", 1, 92172298, "INTEG_NOK", "9:217:22:98",
         "Initial and final integration times are not correct (TSTART=0.000000, TSTOP=-5.000000)"},
    };
    const std::string input = readFile(std::string(TEST_DATA_DIR) + "/acceleration.customerdeck.xml");
    const std::string stop = "<variable id=\"TSTOP\" value=\"3\"/>";
    ASSERT_NE(input.find(stop), std::string::npos);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("TSTOP ") + c.tstop);
        TempDir dir;
        std::string text = input;
        text.replace(text.find(stop), stop.size(), std::string("<variable id=\"TSTOP\" value=\"") + c.tstop + "\"/>");
        testsupport::writeFile(dir.file("config.customerdeck.xml"), text);
        const launchertest::LaunchRun run = launchertest::launch(dir, DECKLAUNCH_TJ1, "");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_EQ(launchertest::printedGlobalRuv(run.out), c.globalRuv) << run.out;
        if (!c.printed.empty()) {
            EXPECT_NE((run.out + run.err).find(c.printed), std::string::npos) << run.out << run.err;
        }
        const std::string rows = caseRows(readFile(dir.file("deck_output.txt")));
        EXPECT_NE(rows.find(c.status + "\t" + c.ruv + "\t"), std::string::npos) << rows;
    }
}

}  // namespace
