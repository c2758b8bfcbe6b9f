// The console launcher of the TJ1 sample deck, run as a program: its options, invalid arguments,
// the silent run and arguments outside ASCII. The exit code is 0 whatever the deck reports.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "test_support.h"

namespace {

using testsupport::TempDir;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::shellQuote;

struct LaunchRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the launcher (or a link to it) in the folder with the given arguments (already quoted).
LaunchRun launch(const TempDir& dir, const std::string& program, const std::string& args)
{
    const std::string errFile = dir.file("stderr.txt");
    const testsupport::CommandResult r = runCommand("cd " + shellQuote(dir.path()) + " && " + shellQuote(program) +
                                                    " " + args + " 2>" + shellQuote(errFile));
    LaunchRun run;
    run.exitCode = r.exitCode;
    run.out = r.output;
    run.err = readFile(errFile);
    return run;
}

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
    EXPECT_EQ(three.exitCode, 0);  // the harness sees 998390298; the process ends with 0
    EXPECT_EQ(three.err, "Deck: Invalid parameters for program.\n");
    EXPECT_NE(three.out.find(helpOf(DECKLAUNCH_TJ1)), std::string::npos);

    // An argument that is no UTF-8 text cannot be converted: the deck gets no arguments at all.
    const LaunchRun invalid = launch(dir, DECKLAUNCH_TJ1, "\"$(printf '\\377')\"");
    EXPECT_EQ(invalid.exitCode, 0);
    EXPECT_EQ(invalid.out, "");
    EXPECT_EQ(invalid.err, "Deck: Invalid parameters for program.\n");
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
