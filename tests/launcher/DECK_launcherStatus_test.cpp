// The launchers as deck builders run them: what a run's exit status says (1 after an error, 0
// after notes and warnings only), the line that tells why a case did not end clean, the key
// settings refused at start-up by name, and the messages of a bad command line, a missing input
// file, an unknown output and a plug-in that cannot be loaded.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "launcher_run.h"
#include "test_support.h"

namespace {

using launchertest::LaunchRun;
using launchertest::launch;
using launchertest::printedGlobalRuv;
using launchertest::replaced;
using testsupport::TempDir;
using testsupport::readFile;

const std::string kTwoCases = std::string(TEST_DATA_DIR) + "/design_and_sweep.customerdeck.xml";

// One transient of the Robertson deck from 0 to 40 s, reported every second, under a method.
std::string roberTransient(const std::string& method)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<DeckCustomerInput version=\"1.2.0\" id=\"ROBER\" description=\"Robertson kinetics\">\n"
           "  <outputs mode=\"vars_and_ruv\" frecuency=\"final\" title=\"Robertson\">\n"
           "    <variable id=\"Y1\"/>\n    <variable id=\"Y2\"/>\n    <variable id=\"Y3\"/>\n"
           "  </outputs>\n"
           "  <CaseTransient id=\"STIFF\" description=\"to 40 s\" execute=\"true\" initialise=\"true\" "
           "reset=\"false\">\n"
           "    <inputs>\n      <variable id=\"IMETHOD\" value=\"" +
           method +
           "\"/>\n      <variable id=\"NSTEPS\" value=\"10\"/>\n    </inputs>\n"
           "    <general>\n      <variable id=\"CINT\" value=\"1\"/>\n      <variable id=\"TIME\" value=\"0\"/>\n"
           "      <variable id=\"TSTOP\" value=\"40\"/>\n    </general>\n"
           "  </CaseTransient>\n</DeckCustomerInput>\n";
}

struct StatusRun {
    const char* label;
    const char* program;
    std::string input;        // the customer input file; none when empty
    const char* args;
    std::string environment;  // "NAME=value ..."
    int exitCode;
    long long globalRuv;                // as printed; -1: none printed
    std::vector<std::string> errLines;  // the error stream holds these lines, in this order ...
    bool errWhole;                      // ... and nothing else
};

using testsupport::linesOf;

// Each line of `expected` is found in `lines` after the one before it.
bool inOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    std::size_t at = 0;
    for (const std::string& line : expected) {
        while (at < lines.size() && lines[at] != line) ++at;
        if (at == lines.size()) return false;
        ++at;
    }
    return true;
}

void expectRun(const StatusRun& r)
{
    SCOPED_TRACE(r.label);
    if (*r.program == '\0') GTEST_SKIP() << "the launcher is not built";
    TempDir dir;
    if (!r.input.empty()) testsupport::writeFile(dir.file("config.customerdeck.xml"), r.input);
    const LaunchRun run = launch(dir, r.program, r.args, r.environment);
    EXPECT_EQ(run.exitCode, r.exitCode) << run.out << run.err;
    EXPECT_EQ(printedGlobalRuv(run.out), r.globalRuv) << run.out;
    if (std::string(r.args) == "-s") {
        EXPECT_EQ(run.out, "");
    }
    const std::vector<std::string> lines = linesOf(run.err);
    if (r.errWhole)
        EXPECT_EQ(lines, r.errLines) << run.err;
    else
        EXPECT_TRUE(inOrder(lines, r.errLines)) << run.err;
}

// The exit status is 1 when the run's GLOBAL-RUV carries an error (severity 8 or more), 0 when
// only notes and warnings; a case that does not end clean says why on the error stream, with
// "-s" too, in its most severe entry's code, variable and message. A transient whose states go
// NaN fails its case; so does a parametric case one of whose trials failed before a good one.
TEST(LauncherStatus, ExitStatusFollowsTheWorstSeverityAndTheCaseSaysWhy)
{
    const std::string twoCases = readFile(kTwoCases);
    const std::string plugin = std::string("ZELINT_MODULE_DIR=") + testsupport::shellQuote(ZELUSERBACKEULER_DIR);
    const std::string roberDiverged = "Deck: case STIFF (order: 1) ended with RUV:8:979:23:98 Detected a bad number "
                                      "(eg NaN) (variable name: \"";
    const std::vector<StatusRun> runs = {
        {"DASSL on Robertson", DECKLAUNCH_ROBER, roberTransient("DASSL"), "", "", 0, 0, {}, true},
        {"a range warning", DECKLAUNCH_TJ1,
         replaced(twoCases, "<variable id=\"WFCMD\" value=\"0.5\"/>", "<variable id=\"WFCMD\" value=\"50\"/>"), "-s",
         "", 0, -1,
         {"Deck: case DESIGN (order: 1) ended with RUV:7:257:51:98 (variable: WFCMD) Range of variable WFCMD "
          "violated, actual value is 50, valid range is [0,2]"},
         true},
        {"the user plug-in's warning", DECKLAUNCH_ROBER, roberTransient("BACKEULER_EXT"), "", plugin, 0, 72420198,
         {"Deck: case STIFF (order: 1) ended with RUV:7:242:01:98 Warning: you are using an user defined "
          "BACKEULER_EXT solver."},
         false},
        {"RK4 diverges", DECKLAUNCH_ROBER, roberTransient("RK4"), "-s", "", 1, -1, {}, false},
        {"EULER diverges", DECKLAUNCH_ROBER, roberTransient("EULER"), "", "", 1, 89792398, {}, false},
        // Each sweep value first runs at 1e6 m, where the steady solve fails, then at 0 m.
        {"a failed trial before a good one", DECKLAUNCH_TJ1,
         replaced(twoCases,
                  "<feature id=\"initial\" value=\"0\"/>\n        <feature id=\"increment\" value=\"3000\"/>",
                  "<feature id=\"initial\" value=\"1e6\"/>\n        <feature id=\"increment\" value=\"-1e6\"/>"),
         "", "", 1, 92043298,
         {"Deck: case SWEEP (order: 2) ended with RUV:9:204:32:98 Cannot solve algebraic problem. Where: global "
          "algebraic system.Reason: Convergence not reached: The step reduction that would be applied is too small "
          "(No further improvement is possible).) (internal error code: 4)."},
         false},
    };
    for (const StatusRun& r : runs) expectRun(r);

    // The diverged transients name the first state that went NaN, as the run's own check found it.
    for (const char* method : {"RK4", "EULER"}) {
        SCOPED_TRACE(method);
        TempDir dir;
        testsupport::writeFile(dir.file("config.customerdeck.xml"), roberTransient(method));
        const LaunchRun run = launch(dir, DECKLAUNCH_ROBER, "-s");
        EXPECT_EQ(run.err.rfind(roberDiverged, 0), 0u) << run.err;
        EXPECT_NE(readFile(dir.file("deck_output.txt")).find("nan"), std::string::npos);
    }
}

}  // namespace

namespace {

const std::string kAesKeyRefused =
    "Deck: Error: setting ZELINT_AES_KEY is not valid. It is the runtime's AES key as 32, 48 or 64 hexadecimal "
    "digits (AES-128, -192 or -256), or unset for the built-in key";
const std::string kCardpackKeyRefused =
    "Deck: Error: setting ZELINT_CARDPACK_KEY is not valid. It is the key of the deck cardpack as 32, 48 or 64 "
    "hexadecimal digits, or unset for the default cardpack key";

// A key setting that is no key refuses the start-up by its name and says what a valid value is,
// on the error stream whether standard output is silenced or not, and nothing else: no damaged
// file, no deck file missing. Valid keys of every length start (the AES key other than the one
// the deck was written under reads nothing, but says so).
TEST(LauncherStatus, KeySettingsThatAreNoKeysAreRefusedByName)
{
    const std::string twoCases = readFile(kTwoCases);
    const auto refused = [&](const char* label, const std::string& environment, const char* args,
                             const std::string& message) {
        return StatusRun{label, DECKLAUNCH_TJ1, twoCases, args, environment, 1, -1, {message}, true};
    };
    const std::string hex64 = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";
    const std::vector<StatusRun> runs = {
        refused("not hexadecimal", "ZELINT_AES_KEY=xyz", "-s", kAesKeyRefused),
        refused("not hexadecimal, shown", "ZELINT_AES_KEY=xyz", "", kAesKeyRefused),
        refused("8 digits", "ZELINT_AES_KEY=00112233", "-s", kAesKeyRefused),
        refused("33 digits", "ZELINT_AES_KEY=" + hex64.substr(0, 33), "-s", kAesKeyRefused),
        refused("65 digits", "ZELINT_AES_KEY=" + hex64 + "0", "-s", kAesKeyRefused),
        refused("a blank inside", "ZELINT_AES_KEY='" + hex64.substr(0, 16) + " " + hex64.substr(17, 15) + "'", "-s",
                kAesKeyRefused),
        refused("a cardpack key of letters", "ZELINT_CARDPACK_KEY=zz", "-s", kCardpackKeyRefused),
        refused("a cardpack key of letters, shown", "ZELINT_CARDPACK_KEY=zz", "", kCardpackKeyRefused),
        refused("both wrong: the first named", "ZELINT_AES_KEY=x ZELINT_CARDPACK_KEY=y", "-s", kAesKeyRefused),
        {"empty keys are the defaults", DECKLAUNCH_TJ1, twoCases, "-s", "ZELINT_AES_KEY= ZELINT_CARDPACK_KEY=", 0, -1,
         {}, true},
    };
    for (const StatusRun& r : runs) expectRun(r);

    // Well-formed keys of 32, 48 and 64 digits are taken: the start-up reads with them and tells
    // that the deck was written under another key.
    for (std::size_t digits : {32u, 48u, 64u}) {
        SCOPED_TRACE(digits);
        TempDir dir;
        testsupport::writeFile(dir.file("config.customerdeck.xml"), twoCases);
        const LaunchRun run = launch(dir, DECKLAUNCH_TJ1, "", "ZELINT_AES_KEY=" + hex64.substr(0, digits));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "Deck: error detected. Reason:\nUnable to get program information.\n\n");
        EXPECT_NE(run.out.find("cannot be decrypted: it was written under another key (setting ZELINT_AES_KEY)"),
                  std::string::npos)
            << run.out;
    }
}

}  // namespace

namespace {

const std::string kReaderRefused = "Error reading SYSTEM_DECKREADER file (name:config.customerdeck.xml). Reason: ";
const std::string kCustomerFileFailed = "Deck: error detected. Reason:";

// Every message of a start-up or a run that cannot go on names what is wrong: the option, the
// count of arguments, the input file that is not there, an output the deck does not have (once,
// like an unknown input), and for a plug-in every file it was looked for in.
TEST(LauncherStatus, MessagesNameWhatIsWrong)
{
    const std::string twoCases = readFile(kTwoCases);
    const std::vector<StatusRun> runs = {
        {"an unknown option", DECKLAUNCH_TJ1, twoCases, "-x", "", 1, -1,
         {"Deck: Invalid parameters for program. Unknown option \"-x\" (the options are -h and -s)."}, true},
        {"two options", DECKLAUNCH_TJ1, twoCases, "-s -h", "", 1, -1,
         {"Deck: Invalid parameters for program. At most one option is taken; 2 arguments were given."}, true},
        {"no customer input", DECKLAUNCH_TJ1, "", "-s", "", 1, -1,
         {kReaderRefused + "Unable to load 'config.customerdeck.xml': the file does not exist", kCustomerFileFailed,
          "Unable to read the customer input file."},
         true},
        {"an unknown output", DECKLAUNCH_TJ1, replaced(twoCases, "<variable id=\"FN\"/>", "<variable id=\"NOPE\"/>"),
         "-s", "", 0, -1, {"Deck: output: NOPE does not exist or it is restricted."}, true},
    };
    for (const StatusRun& r : runs) expectRun(r);

    // The input file is there but cannot be read as a file.
    {
        TempDir dir;
        ASSERT_EQ(::mkdir(dir.file("config.customerdeck.xml").c_str(), 0755), 0);
        const LaunchRun run = launch(dir, DECKLAUNCH_TJ1, "-s");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err.rfind(kReaderRefused + "Unable to load 'config.customerdeck.xml': it is a folder\n", 0), 0u)
            << run.err;
    }
    // A runtime with no module beside it (a copy in a folder of its own, found first through
    // LD_LIBRARY_PATH): the plug-in is looked for in the folder setting, then beside the runtime,
    // and the message names every file tried with the system's reason; without the setting, the
    // runtime's folder alone.
    TempDir bare;
    testsupport::writeFile(bare.file("libzelint_linux64_gcc.so"), readFile(ZELINT_RUNTIME));
    const std::string runtimeFolder = "LD_LIBRARY_PATH=" + testsupport::shellQuote(bare.path());
    const std::string notFound = ": cannot open shared object file: No such file or directory";
    const std::string besideRuntime = bare.file("zeluserbackeuler_x64.so") + notFound;
    const std::string failedCase =
        "Deck: case STIFF (order: 1) ended with RUV:99:244:01:98 Error: you are using a user defined BACKEULER_EXT "
        "solver.";
    const std::vector<StatusRun> plugins = {
        {"the plug-in in no folder", DECKLAUNCH_ROBER, roberTransient("BACKEULER_EXT"), "-s",
         "ZELINT_MODULE_DIR=/nonexistent " + runtimeFolder, 1, -1,
         {failedCase, "Unable to load library zeluserbackeuler_x64.so. Tried:",
          "/nonexistent/zeluserbackeuler_x64.so" + notFound, besideRuntime},
         false},
        {"the plug-in beside the runtime alone", DECKLAUNCH_ROBER, roberTransient("BACKEULER_EXT"), "-s",
         "ZELINT_MODULE_DIR= " + runtimeFolder, 1, -1,
         {failedCase, "Unable to load library zeluserbackeuler_x64.so. Tried:", besideRuntime},
         false},
    };
    for (const StatusRun& r : plugins) expectRun(r);
}

}  // namespace
