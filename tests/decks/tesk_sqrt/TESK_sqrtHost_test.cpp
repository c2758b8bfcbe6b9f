// The square-root deck library driven by a plain-C host (TESK_sqrtHost.c): the host's session in
// this process, and the library's start-up in child processes of this program, each with the
// library copied into a folder of its own (where "deck.dat" is looked for) and the cardpack key
// setting it is given.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "test_support.h"

extern "C" int sqrtHostSession(double xin, double* y, double* tolerance, char* information);
extern "C" int sqrtHostStartUp(void);

namespace {

// The start-up scenario runs only in a child started by the tests below.
const char* const kChildVariable = "TESK_SQRT_HOST_CHILD";

TEST(SquareRootHost, SessionOfAPlainCHost)
{
    if (std::getenv(kChildVariable) != nullptr) GTEST_SKIP();
    double y = 0.0;
    double tolerance = 0.0;
    char information[208] = "untouched";
    EXPECT_EQ(sqrtHostSession(2.0, &y, &tolerance, information), 0) << "the number of the step that failed";
    EXPECT_EQ(tolerance, 1e-6);  // the runtime's default; the deck leaves it alone
    EXPECT_NEAR(y, std::sqrt(2.0), tolerance);
    // From the deck's own supplier configuration.
    EXPECT_NE(std::string(information).find("Subject: tiny sample deck"), std::string::npos) << information;
}

TEST(SquareRootHost, StartUpInAChild)
{
    if (std::getenv(kChildVariable) == nullptr) GTEST_SKIP();
    sqrtHostStartUp();
}

struct StartUp {
    int exitCode;
    std::string output;
};

// Runs the start-up scenario in a child of this program with the library loaded from `folder`
// (its copy there) and the extra environment settings `environment` ("NAME=value ...").
StartUp startUpIn(const std::string& folder, const std::string& environment)
{
    const std::string command = "env " + std::string(kChildVariable) + "=1 LD_LIBRARY_PATH=" +
                                testsupport::shellQuote(folder) + " " + environment + " /proc/" +
                                std::to_string(getpid()) + "/exe --gtest_filter=SquareRootHost.StartUpInAChild 2>&1";
    const testsupport::CommandResult result = testsupport::runCommand(command);
    return {result.exitCode, result.output};
}

// A folder holding a copy of the library, and "deck.dat" when given.
void prepareFolder(const testsupport::TempDir& folder, const std::string& deckDat)
{
    testsupport::writeFile(folder.file("tesk_sqrt.so"), testsupport::readFile(TESK_SQRT_LIBRARY));
    if (!deckDat.empty()) testsupport::writeFile(folder.file("deck.dat"), deckDat);
}

// The library's own cardpack serves when there is no "deck.dat"; a "deck.dat" beside it replaces
// it (its supplier input sets XIN to 9); a "deck.dat" that is no cardpack under the key, or a
// key setting that is no key, makes the initialisation fail with the reader's report, never a
// fallback to the built-in cardpack.
TEST(SquareRootHost, StartUpTakesTheCardpackBesideTheLibrary)
{
    if (std::getenv(kChildVariable) != nullptr) GTEST_SKIP();
    testsupport::TempDir work;
    // A cardpack of the deck's own configuration with a supplier input that sets XIN.
    testsupport::writeFile(work.file("input.xml"),
                           "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                           "<DeckSupplierInput version=\"1.0\">\n   <vars>\n"
                           "      <var id=\"XIN\" deckin=\"PUBLIC\" value=\"9\"/>\n"
                           "   </vars>\n</DeckSupplierInput>\n");
    const testsupport::CommandResult packed = testsupport::runCommand(
        std::string(TESK_GEN) + " --pack-only --out " + testsupport::shellQuote(work.path()) +
        " --title " + testsupport::shellQuote("SQRT sample deck cardpack 1.0.0") +
        " tmp_deck_configuration=" + testsupport::shellQuote(TESK_SQRT_GENERATED "/tesk_sqrt_supplier_config.xml") +
        " tmp_deck_input_supplier=" + testsupport::shellQuote(work.file("input.xml")) + " 2>&1");
    ASSERT_EQ(packed.exitCode, 0) << packed.output;
    const std::string ownDeckDat = testsupport::readFile(work.file("deck.dat"));
    const std::string brokenDeckDat = testsupport::readFile(TESK_SQRT_BADKEY_DECK_DAT);

    struct Case {
        const char* label;
        const std::string& deckDat;
        const char* environment;
        bool ready;
        double y;            // read after the run when ready
        const char* shown;   // in the output
    };
    const std::string none;
    const Case cases[] = {
        {"built-in cardpack", none, "", true, std::sqrt(2.0), "ready Y="},
        {"deck.dat beside the library", ownDeckDat, "", true, 3.0, "ready Y="},
        {"deck.dat under another key", brokenDeckDat, "", false, 0.0, "Error: reading deck cardpack."},
        {"key setting that is no key", none, "ZELINT_CARDPACK_KEY=not-a-key", false, 0.0,
         "Error: reading deck cardpack."},
        {"deck.dat and a key setting that is no key", ownDeckDat, "ZELINT_CARDPACK_KEY=0123", false, 0.0,
         "Error: reading deck cardpack."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::TempDir folder;
        prepareFolder(folder, c.deckDat);
        const StartUp s = startUpIn(folder.path(), c.environment);
        EXPECT_EQ(s.exitCode, 0) << s.output;
        EXPECT_NE(s.output.find(c.shown), std::string::npos) << s.output;
        EXPECT_EQ(s.output.find("ready") != std::string::npos, c.ready) << s.output;
        EXPECT_EQ(s.output.find("refused") != std::string::npos, !c.ready) << s.output;
        const std::size_t at = s.output.find("ready Y=");
        if (c.ready && at != std::string::npos) {
            EXPECT_NEAR(std::stod(s.output.substr(at + 8)), c.y, 1e-6) << s.output;
        }
        // The key is never shown.
        EXPECT_EQ(s.output.find("not-a-key"), std::string::npos) << s.output;
    }
}

}  // namespace
