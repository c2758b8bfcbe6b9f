// The console launcher of the TJ1 sample deck, run as a program: its options, invalid arguments,
// the silent run, arguments outside ASCII, and the runs that fail. The exit status is 0 for a run
// whose GLOBAL-RUV carries no error (and for the help), 1 when the deck cannot start or the run
// failed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "launcher_run.h"
#include "test_support.h"

namespace {

using testsupport::TempDir;
using testsupport::readFile;

using launchertest::LaunchRun;
using launchertest::launch;

const std::string kRule = std::string(71, '*') + "\n";

std::string helpOf(const std::string& program)
{
    return "Syntax:\n" + program +
           " [OPTION]\nWhere OPTION can be one of the following:\n-h Show (this) help\n"
           "-s Run silently, so no messages are shown\n\n";
}

TEST(Launcher, HelpAndInvalidArguments)
{
    TempDir dir;
    const LaunchRun help = launch(dir, DECKLAUNCH_TJ1, "-h");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.substr(0, kRule.size()), kRule);
    EXPECT_NE(help.out.find(kRule + helpOf(DECKLAUNCH_TJ1)), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    const LaunchRun three = launch(dir, DECKLAUNCH_TJ1, "a b");
    EXPECT_EQ(three.exitCode, 1);  // the harness sees 998390298
    EXPECT_EQ(three.err,
              "Deck: Invalid parameters for program. At most one option is taken; 2 arguments were given.\n");
    EXPECT_NE(three.out.find(helpOf(DECKLAUNCH_TJ1)), std::string::npos);

    // An argument that is no UTF-8 text cannot be converted: the deck gets no arguments at all.
    const LaunchRun invalid = launch(dir, DECKLAUNCH_TJ1, "\"$(printf '\\377')\"");
    EXPECT_EQ(invalid.exitCode, 1);
    EXPECT_EQ(invalid.out, "");
    EXPECT_EQ(invalid.err, "Deck: Invalid parameters for program. The deck received no program name (every "
                           "argument must be UTF-8 text).\n");
}

TEST(Launcher, ArgumentsOutsideAsciiArriveAsUtf8)
{
    TempDir dir;
    const std::string link = dir.file("d\xC3\xA9" "cklaunch_\xE6\x97\xA5");
    ASSERT_EQ(::symlink(DECKLAUNCH_TJ1, link.c_str()), 0);
    const LaunchRun run = launch(dir, link, "-h");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find(helpOf(link)), std::string::npos) << run.out;
}

TEST(Launcher, SilentRunWritesOnlyTheOutputFile)
{
    TempDir dir;
    testsupport::writeFile(dir.file("config.customerdeck.xml"),
                           readFile(std::string(TEST_SOURCE_ROOT) + "/decks/tj1/customer/config.customerdeck.xml"));
    const LaunchRun run = launch(dir, DECKLAUNCH_TJ1, "-s");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    const std::string output = readFile(dir.file("deck_output.txt"));
    EXPECT_EQ(output.substr(0, 20), "-- DECK OUTPUT FILE\n");
    EXPECT_NE(output.find("\"DESIGN\""), std::string::npos) << output;
}

}  // namespace

namespace {

// A design point (case 1) and a fuel and altitude sweep (case 2), kept apart from the demo's
// input so that the rows below keep their cases when the demo grows.
const std::string kTwoCases = std::string(TEST_DATA_DIR) + "/design_and_sweep.customerdeck.xml";
const std::string kFatalInterruption = "Deck: customer deck file processing interrupted due to a FATAL error.\n";

const std::string kCannotOpenOutput =
    "Deck: RUV:99:211:03:98 Cannot open file deck_output.txt (maybe either it does not exist or it has no write "
    "permission)\n";
const std::string kCannotWriteOutput =
    "Deck: RUV:99:250:01:98 Error in deck output file \"deck_output.txt\":\nNo space left on device \n";
const std::string kCustomerFileFailed = "Deck: error detected. Reason:\nUnable to read the customer input file.\n";
const std::string kReaderRefused = "Error reading SYSTEM_DECKREADER file (name:config.customerdeck.xml). Reason: ";
const std::string kNoProgramInformation = "Deck: error detected. Reason:\nUnable to get program information.\n\n";
// The line of a case that failed without an entry of its own.
std::string caseFailed(int order, const std::string& id)
{
    return "Deck: case " + id + " (order: " + std::to_string(order) + ") ended with RUV:9:842:01:98 Deck: custom case " +
           std::to_string(order) + " finished with errors.\n";
}

using launchertest::printedGlobalRuv;
using launchertest::replaced;

// The customer input with the sweep's first parameter (WFCMD) given by other features.
std::string sweepOf(const std::string& input, const std::string& mode, const std::string& submode,
                    const std::string& features)
{
    const std::size_t begin = input.find("      <parameter id=\"WFCMD\"");
    const std::size_t end = input.find("</parameter>", begin) + std::string("</parameter>").size();
    return std::string(input).replace(begin, end - begin,
                                     "      <parameter id=\"WFCMD\" mode=\"" + mode + "\" submode=\"" + submode +
                                         "\">" + features + "</parameter>");
}

std::string feature(const std::string& id, const std::string& value)
{
    return "<feature id=\"" + id + "\" value=\"" + value + "\"/>";
}

// What must become of the earlier deck_output.txt of the folder.
enum class Earlier {
    kept,       // byte for byte
    replaced,   // a new file of this run
    notAFile,   // the folder, link or absence the row made stays as it was
};

struct FolderRun {
    const char* label;
    // Fills the folder, which holds a copy of the launcher, its library and the earlier output
    // file; the customer input is written unless `input` is empty.
    std::string input;
    std::function<void(const TempDir&)> prepare;
    const char* args;
    const char* environment;
    long long globalRuv;               // as printed; -1: none printed
    std::string err;                   // standard error, whole
    std::vector<std::string> printed;  // on standard output
    Earlier earlier;
    std::vector<std::string> rows;     // in the new output file: these rows' first cells ...
    std::vector<std::string> noRows;   // ... and not these
};

// Every failure of a batch run is told on the error stream and ends with a failure status (the
// GLOBAL-RUV of the last line, and the exit status 1; never a crash), and a
// run that could not start or read its cases leaves the earlier results as they were. Each row
// runs a copy of the launcher and its library in a scratch folder, so that a "deck.dat" beside
// the library is the deck's cardpack.
TEST(Launcher, FailedRunsSayWhyAndKeepEarlierResults)
{
    const std::string twoCases = readFile(kTwoCases);
    const std::string deckDat = readFile(TESK_TJ1_DECK_DAT);
    ASSERT_GT(deckDat.size(), 600u);
    const auto nothing = [](const TempDir&) {};
    const auto noOutputFile = [&](const char* label, std::function<void(const TempDir&)> prepare,
                                  long long ruv = 992110398, const std::string& err = kCannotOpenOutput) {
        return FolderRun{label, twoCases, std::move(prepare), "", "", ruv, err, {kFatalInterruption},
                         Earlier::notAFile, {}, {}};
    };
    // With -s the global RUV is not printed.
    const auto unreadCaseFile = [&](const char* label, const std::string& input, const std::string& reason,
                                    const char* args = "") {
        const long long ruv = *args == '\0' ? 998410298 : -1;
        return FolderRun{label, input, nothing, args, "", ruv, kReaderRefused + reason + kCustomerFileFailed, {},
                         Earlier::kept, {}, {}};
    };
    const auto cutDeckDat = [&](const char* label, std::size_t bytes, const std::string& cutFile) {
        return FolderRun{label, twoCases,
                         [&deckDat, bytes](const TempDir& dir) {
                             testsupport::writeFile(dir.file("deck.dat"), deckDat.substr(0, deckDat.size() - bytes));
                         },
                         "", "", -1,
                         "Deck: the cardpack cannot be read: Deck file " + cutFile +
                             " is incomplete: the cardpack ends inside it\n"
                             "Deck: start-up failed. Reason:\nDeck file tmp_deck_configuration not found\n"
                             "The supplier configuration (cardpack entry tmp_deck_configuration) cannot be read.\n" +
                             kNoProgramInformation,
                         {}, Earlier::kept, {}, {}};
    };
    // The design point (case 1) runs, the sweep (case 2) fails with the reason and runs no trial;
    // the case's line names its most severe entry, the failure itself when it has none.
    const auto failedSweep = [&](const char* label, const std::string& input, const std::string& reason,
                                 const std::string& caseLine = caseFailed(2, "SWEEP")) {
        return FolderRun{label, input, nothing, "", "", 98420198, reason + caseLine,
                         {"(order: 2, RUV: 98420198, GLOBAL-RUV: 98420198)"}, Earlier::replaced, {"\"DESIGN\""},
                         {"\"SWEEP\""}};
    };
    const auto sweepWith = [&](const std::string& mode, const std::string& submode, const std::string& features) {
        return sweepOf(twoCases, mode, submode, features);
    };
    const std::string kNoCaseFile = "Unable to load 'config.customerdeck.xml': the file does not exist\n";
    const std::string stepNotCorrect = "> Error: in parameter WFCMD, step is not correct.\n";

    const std::vector<FolderRun> runs = {
        // The deck output file cannot be created (report 211) or written (250 with the system's
        // reason): no case runs.
        noOutputFile("deck_output.txt is a folder",
                     [](const TempDir& dir) { ASSERT_EQ(::mkdir(dir.file("deck_output.txt").c_str(), 0755), 0); }),
        noOutputFile(
            "deck_output.txt is /dev/full",
            [](const TempDir& dir) { ASSERT_EQ(::symlink("/dev/full", dir.file("deck_output.txt").c_str()), 0); },
            992500198, kCannotWriteOutput),

        // The customer file cannot be read: why, on the error stream also with -s; the earlier
        // output stays.
        unreadCaseFile("no case file after a good run", "", kNoCaseFile),
        unreadCaseFile("no case file, silent", "", kNoCaseFile, "-s"),
        unreadCaseFile("garbage case file", "not a customer file",
                       "Problems reading file 'config.customerdeck.xml'.\nNo nodes have been found in the file.\n"),
        unreadCaseFile("case file of another root",
                       replaced(replaced(twoCases, "<DeckCustomerInput", "<DeckInput"), "</DeckCustomerInput>",
                                "</DeckInput>"),
                       "XML file type is 'DeckInput' and should be 'DeckCustomerInput'\n"),
        unreadCaseFile("case file of another version", replaced(twoCases, "version=\"1.2.0\"", "version=\"3.0\""),
                       "XML file version is '3.0' and should be '1.1.0'\n"),
        unreadCaseFile("case file of an unknown output mode",
                       replaced(twoCases, "mode=\"vars_and_ruv\"", "mode=\"loud\""), "Attribute mode is not correct.\n"),
        // A file that fails part way: the case read before the failure runs, the run fails.
        {"case file broken in its second case", replaced(twoCases, "<CaseParametric id=\"SWEEP\"", "<CaseParametric"),
         nothing, "", "", 998410298, kReaderRefused + " Attribute \"id\" not found. (line 20)\n" + kCustomerFileFailed,
         {}, Earlier::replaced, {"\"DESIGN\""}, {"\"SWEEP\""}},

        // A cut deck.dat refuses the start-up with the cardpack's reason: no run on part of a
        // deck. The whole file is the control.
        {"whole deck.dat", twoCases,
         [&](const TempDir& dir) { testsupport::writeFile(dir.file("deck.dat"), deckDat); }, "", "", 0, "", {},
         Earlier::replaced, {"\"DESIGN\"", "\"SWEEP\""}, {}},
        cutDeckDat("deck.dat 10 bytes short", 10, "tmp_deck_input_supplier"),
        cutDeckDat("deck.dat 100 bytes short", 100, "tmp_deck_input_supplier"),
        cutDeckDat("deck.dat 530 bytes short", 530, "tmp_deck_configuration"),
        {"another ZELINT_AES_KEY", twoCases, nothing, "", "ZELINT_AES_KEY=00112233445566778899AABBCCDDEEFF", -1,
         kNoProgramInformation,
         {"Partition symbol table default.stab cannot be decrypted: it was written under another key (setting "
          "ZELINT_AES_KEY) or it is damaged.\n"},
         Earlier::kept, {}, {}},

        // Sweeps that cannot run fail their case (842) with the reason.
        failedSweep("NaN initial value",
                    sweepWith("INTERVAL", "By Final Value",
                              feature("initial", "nan") + feature("final", "0.4") + feature("step", "4")),
                    stepNotCorrect),
        failedSweep("NaN increment",
                    sweepWith("INTERVAL", "By Increment Value",
                              feature("initial", "0.2") + feature("increment", "nan") + feature("step", "2")),
                    stepNotCorrect),
        failedSweep("negative trialNumber",
                    sweepWith("RANDOM", "Uniform",
                              feature("trialNumber", "-3") + feature("min", "0.2") + feature("max", "0.4")),
                    "> Error: in parameter WFCMD, trialNumber is not correct.\n"),
        failedSweep("trialNumber 0",
                    sweepWith("RANDOM", "Uniform",
                              feature("trialNumber", "0") + feature("min", "0.2") + feature("max", "0.4")),
                    "Invalid arguments in Uniform distribution!, Right bound must be greater than left bound\n"),
        failedSweep("negative deviation",
                    sweepWith("RANDOM", "Normal",
                              feature("trialNumber", "3") + feature("mean", "0.3") +
                                  feature("standardDeviation", "-1")),
                    "Invalid arguments in Normal distribution!. The standard deviation must be > 0\n"),
        failedSweep("unknown parameter", replaced(twoCases, "<parameter id=\"ALT\"", "<parameter id=\"NOPE\""),
                    "> Error: in parameter NOPE, id is not correct.\n",
                    "Deck: case SWEEP (order: 2) ended with RUV:7:242:01:98 When using setValue(), variable NOPE not "
                    "found\n"),

        // A value the setter refuses: its reason, and the case does not run on the value before.
        {"refused value",
         replaced(twoCases, "<variable id=\"WFCMD\" value=\"0.5\"/>", "<variable id=\"WFCMD\" value=\"abc\"/>"),
         nothing, "", "", 98420198, "Deck: input: Variable WFCMD cannot be set with value abc.\n" + caseFailed(1, "DESIGN"),
         {"(order: 1, RUV: 98420198, GLOBAL-RUV: 98420198)", "(order: 2, RUV: 0, GLOBAL-RUV: 98420198)"},
         Earlier::replaced, {"\"SWEEP\""}, {"\"DESIGN\""}},
        {"bad enumeration text",
         replaced(twoCases, "<variable id=\"ALT\" value=\"0\"/>", "<variable id=\"SMETHOD\" value=\"XYZ\"/>"),
         nothing, "", "", 92232298,
         "Deck: input: Variable SMETHOD cannot be set with value XYZ.\n"
         "Deck: case DESIGN (order: 1) ended with RUV:9:223:22:98 Enumerative value is wrong: XYZ\n",
         {"Enumerative value is wrong: XYZ\n", "(order: 1, RUV: 92232298, GLOBAL-RUV: 92232298)"}, Earlier::replaced,
         {"\"SWEEP\""}, {"\"DESIGN\""}},
        // A case that runs no model has its own status, not the errors of the case before.
        {"skipped case after a failed one",
         replaced(replaced(twoCases, "<variable id=\"MN\" value=\"0\"/>",
                           "<variable id=\"MN\" value=\"0\"/><variable id=\"XFAIL\" value=\"3\"/>"),
                  "execute=\"true\" initialise=\"true\" reset=\"true\"",
                  "execute=\"false\" initialise=\"true\" reset=\"true\""),
         nothing, "", "", 89770198,
         "Deck: case DESIGN (order: 1) ended with RUV:8:977:01:98 Cannot set \"NDES\" with the new value 1 (actual "
         "value is 12000), probably either the type is wrong or it is a constant or it is a type\n",
         {"(code RUV:8:977:01:98)", "(order: 1, RUV: 89770198, GLOBAL-RUV: 89770198)",
          "(order: 2, RUV: 0, GLOBAL-RUV: 89770198)"},
         Earlier::replaced, {"\"DESIGN\""}, {"\"SWEEP\""}},
    };

    // The earlier results: a good run of the two cases.
    TempDir first;
    testsupport::writeFile(first.file("config.customerdeck.xml"), twoCases);
    ASSERT_EQ(launch(first, DECKLAUNCH_TJ1, "-s").exitCode, 0);
    const std::string earlier = readFile(first.file("deck_output.txt"));
    ASSERT_NE(earlier.find("\"SWEEP\""), std::string::npos) << earlier;

    for (const FolderRun& r : runs) {
        SCOPED_TRACE(r.label);
        TempDir dir;
        const std::string program = dir.file("decklaunch_tj1");
        testsupport::writeFile(program, readFile(DECKLAUNCH_TJ1));
        ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
        testsupport::writeFile(dir.file("tesk_tj1.so"), readFile(TESK_TJ1_LIBRARY));
        if (!r.input.empty()) testsupport::writeFile(dir.file("config.customerdeck.xml"), r.input);
        if (r.earlier != Earlier::notAFile) testsupport::writeFile(dir.file("deck_output.txt"), earlier);
        r.prepare(dir);

        const LaunchRun run = launch(dir, program, r.args, r.environment);
        // Only the control row succeeds; the silent rows print no GLOBAL-RUV but fail all the same.
        EXPECT_EQ(run.exitCode, r.globalRuv == 0 ? 0 : 1);
        EXPECT_EQ(printedGlobalRuv(run.out), r.globalRuv) << run.out;
        EXPECT_EQ(run.err, r.err);
        for (const std::string& text : r.printed)
            EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
        if (std::string(r.args) == "-s") {
            EXPECT_EQ(run.out, "");
        }
        struct stat info {};
        switch (r.earlier) {
        case Earlier::kept:
            EXPECT_EQ(readFile(dir.file("deck_output.txt")), earlier);
            break;
        case Earlier::replaced: {
            const std::string output = readFile(dir.file("deck_output.txt"));
            EXPECT_EQ(output.rfind("-- DECK OUTPUT FILE\n", 0), 0u) << output;
            EXPECT_NE(output, earlier);
            for (const std::string& row : r.rows)
                EXPECT_NE(output.find("\n" + row), std::string::npos) << row << "\n" << output;
            for (const std::string& row : r.noRows)
                EXPECT_EQ(output.find("\n" + row), std::string::npos) << row << "\n" << output;
            break;
        }
        case Earlier::notAFile:
            ASSERT_EQ(::lstat(dir.file("deck_output.txt").c_str(), &info), 0);
            EXPECT_FALSE(S_ISREG(info.st_mode));
            break;
        }
    }
}

// The TJ1 deck's two cases per case and as the final table: each block shows the labels and the
// output values of its row of the table (numbers, texts and enumerations, read by the blocks
// through the layout they keep between trials and by the table as it reads each one).
TEST(Launcher, CaseBlocksShowTheRowsOfTheFinalTable)
{
    const std::string twoCases = readFile(kTwoCases);
    auto runWith = [&](const std::string& frequency) {
        TempDir dir;
        testsupport::writeFile(dir.file("config.customerdeck.xml"),
                               replaced(twoCases, "frecuency=\"final\"", "frecuency=\"" + frequency + "\""));
        EXPECT_EQ(launch(dir, DECKLAUNCH_TJ1, "-s").exitCode, 0);
        return readFile(dir.file("deck_output.txt"));
    };
    auto words = [](const std::string& line) {
        std::vector<std::string> out;
        std::size_t at = 0;
        while ((at = line.find_first_not_of(" \t", at)) != std::string::npos) {
            const std::size_t end = line.find_first_of(" \t", at);
            out.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
            at = end;
        }
        return out;
    };
    std::vector<std::string> lines;
    const std::string table = runWith("final");
    for (std::size_t at = 0, end; (end = table.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(table.substr(at, end - at));
    ASSERT_GT(lines.size(), 5u);
    const std::vector<std::string> columns = words(lines[3]);
    // Each row by its column names, the labels and every value.
    std::vector<std::vector<std::pair<std::string, std::string>>> rows;
    for (std::size_t k = 5; k < lines.size(); ++k) {
        const std::vector<std::string> cells = words(lines[k]);
        ASSERT_EQ(cells.size(), columns.size()) << lines[k];
        std::vector<std::pair<std::string, std::string>> row;
        for (std::size_t c = 0; c < columns.size(); ++c) row.emplace_back(columns[c], cells[c]);
        rows.push_back(row);
    }
    // The same from the blocks: the label lines' pairs, then the OUTPUT list's pairs; the header's
    // template of a block (its values "(-)") first.
    std::vector<std::vector<std::pair<std::string, std::string>>> fromBlocks;
    std::istringstream in(runWith("case"));
    std::string line;
    bool outputs = false;
    while (std::getline(in, line)) {
        if (line.rfind("DeckCase", 0) == 0) fromBlocks.emplace_back();
        // The OUTPUT list runs to the next empty line, "INPUT:" or block.
        if (line == "OUTPUT:" || line == "INPUT:" || line.empty() || line.rfind("DeckCase", 0) == 0)
            outputs = line == "OUTPUT:";
        if (line == "OUTPUT:" || line == "INPUT:" || line.empty()) continue;
        const std::vector<std::string> w = words(line);
        const bool labels =
            line.rfind("DeckCase", 0) == 0 || line.rfind("Calc", 0) == 0 || line.rfind("Status", 0) == 0;
        if (!labels && !outputs) continue;
        if (fromBlocks.empty()) continue;
        for (std::size_t i = 0; i + 1 < w.size(); i += 2) fromBlocks.back().emplace_back(w[i], w[i + 1]);
    }
    ASSERT_FALSE(fromBlocks.empty());
    EXPECT_EQ(fromBlocks.front().front(), std::make_pair(std::string("DeckCase"), std::string("(-)")));
    fromBlocks.erase(fromBlocks.begin());
    ASSERT_EQ(fromBlocks.size(), rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE("row " + std::to_string(k + 1));
        auto sorted = [](std::vector<std::pair<std::string, std::string>> pairs) {
            std::sort(pairs.begin(), pairs.end());
            return pairs;
        };
        EXPECT_EQ(sorted(fromBlocks[k]), sorted(rows[k]));
    }
}

// A run folder the user cannot write: report 211 and no case runs. Root writes anywhere, so the
// row needs another user.
TEST(Launcher, UnwritableRunFolder)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root can write into a folder without write permission";
    TempDir dir;
    testsupport::writeFile(dir.file("config.customerdeck.xml"), readFile(kTwoCases));
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    const LaunchRun run = launch(dir, DECKLAUNCH_TJ1, "");
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(printedGlobalRuv(run.out), 992110398) << run.out;
    EXPECT_EQ(run.err, kCannotOpenOutput);
    EXPECT_NE(run.out.find(kFatalInterruption), std::string::npos);
    struct stat info {};
    EXPECT_NE(::stat(dir.file("deck_output.txt").c_str(), &info), 0);
}

}  // namespace
