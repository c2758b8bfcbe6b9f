// The deck output file of the TJ1 launcher as others meet it: its final table read by Python's
// csv module (TAB-delimited, the file's own double-quote quoting), and the lock a run holds on its
// working folder, which refuses a second run there and keeps the two runs' tables apart.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testsupport::readFile;
using testsupport::shellQuote;
using testsupport::TempDir;

const std::string kTwoCases = std::string(TEST_DATA_DIR) + "/design_and_sweep.customerdeck.xml";

struct LauncherRun {
    int exitCode = -1;
    std::string err;
};

// Runs the launcher silently in the folder; standard error goes to a file beside the folder.
LauncherRun launchSilently(const TempDir& dir)
{
    const std::string errFile = dir.path() + ".stderr";
    const testsupport::CommandResult r = testsupport::runCommand("cd " + shellQuote(dir.path()) + " && " +
                                                                 shellQuote(DECKLAUNCH_TJ1) + " -s 2>" +
                                                                 shellQuote(errFile));
    LauncherRun run;
    run.exitCode = r.exitCode;
    run.err = readFile(errFile);
    std::remove(errFile.c_str());
    return run;
}

std::string withDesignId(const std::string& id)
{
    std::string input = readFile(kTwoCases);
    const std::string from = "CaseCustom id=\"DESIGN\"";
    const std::size_t at = input.find(from);
    if (at != std::string::npos) input.replace(at, from.size(), "CaseCustom id=\"" + id + "\"");
    return input;
}

// The rows of the table as Python's csv module reads them with TAB as delimiter, after the
// header lines ("-- "): each row as its field count, a blank and its first field's repr.
std::vector<std::string> pythonRows(const std::string& path)
{
    const std::string script = "import csv, sys\n"
                               "with open(sys.argv[1], newline='') as f:\n"
                               "    lines = [line for line in f if not line.startswith('-- ')]\n"
                               "for row in csv.reader(lines, delimiter='\\t'):\n"
                               "    print(len(row), repr(row[0].rstrip(' ')))\n";
    const testsupport::CommandResult r = testsupport::runCommand(
        std::string(testsupport::debianPython()) + " - " + shellQuote(path), script);
    EXPECT_EQ(r.exitCode, 0);
    std::vector<std::string> rows;
    std::istringstream in(r.output);
    std::string line;
    while (std::getline(in, line)) rows.push_back(line);
    return rows;
}

std::size_t countOf(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

}  // namespace

TEST(DeckOutputFolder, QuotedLabelsKeepEveryRowToTheHeadersFieldCount)
{
    TempDir dir;
    // A quote, a comma and a TAB in the design case's id.
    testsupport::writeFile(dir.file("config.customerdeck.xml"), withDesignId("DES&quot;IGN,x&#9;y"));
    ASSERT_EQ(launchSilently(dir).exitCode, 0);
    const std::vector<std::string> rows = pythonRows(dir.file("deck_output.txt"));
    // Names, units, the design point and the ten points of the sweep.
    ASSERT_EQ(rows.size(), 13u);
    const std::string fields = rows[0].substr(0, rows[0].find(' '));
    for (const std::string& row : rows) EXPECT_EQ(row.substr(0, row.find(' ')), fields) << row;
    EXPECT_EQ(rows[2].substr(rows[2].find(' ') + 1), "'DES\"IGN,x\\ty'");
    EXPECT_EQ(rows[3].substr(rows[3].find(' ') + 1), "'SWEEP'");
}

TEST(DeckOutputFolder, ASecondRunInTheFolderIsRefusedWhileTheFirstHoldsIt)
{
    TempDir dir;
    testsupport::writeFile(dir.file("config.customerdeck.xml"), readFile(kTwoCases));
    testsupport::writeFile(dir.file("deck_output.txt"), "earlier results\n");
    // The lock a running deck holds on its folder, taken here as another run would.
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0);
    const LauncherRun refused = launchSilently(dir);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find(dir.path()), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("deck_output.txt"), std::string::npos) << refused.err;
    EXPECT_EQ(readFile(dir.file("deck_output.txt")), "earlier results\n");
    ::close(folder);

    // Once the folder is free a run goes ahead.
    const LauncherRun run = launchSilently(dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(countOf(readFile(dir.file("deck_output.txt")), "\"SWEEP\""), 10u);
}

TEST(DeckOutputFolder, TwoRunsStartedTogetherLeaveTheTableOfOne)
{
    TempDir dir;
    testsupport::writeFile(dir.file("config.customerdeck.xml"), readFile(kTwoCases));
    const std::string launcher = shellQuote(DECKLAUNCH_TJ1);
    const std::string both = "cd " + shellQuote(dir.path()) + " && { (" + launcher + " -s 2>err1; echo $? >code1) & (" +
                             launcher + " -s 2>err2; echo $? >code2) & wait; }";
    ASSERT_EQ(testsupport::runCommand(both).exitCode, 0);
    const std::set<std::string> codes = {readFile(dir.file("code1")), readFile(dir.file("code2"))};
    // Either the second started after the first had ended, or it was refused.
    EXPECT_TRUE(codes == std::set<std::string>{"0\n"} || codes == std::set<std::string>({"0\n", "1\n"}));
    for (const char* err : {"err1", "err2"}) {
        const std::string text = readFile(dir.file(err));
        if (!text.empty()) {
            EXPECT_NE(text.find(dir.path()), std::string::npos) << text;
        }
    }
    const std::string output = readFile(dir.file("deck_output.txt"));
    EXPECT_EQ(countOf(output, "-- DECK OUTPUT FILE"), 1u) << output;
    EXPECT_EQ(countOf(output, "\"SWEEP\""), 10u) << output;
}
