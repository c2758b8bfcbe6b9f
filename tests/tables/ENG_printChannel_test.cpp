// The print channel of the numeric routines: redirection to a file and back, the message block,
// and the exports that generated code links against.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tables/ENG_conventions.h"
#include "tables/ENG_engineTables.h"
#include "tables/ENG_printChannel.h"
#include "test_support.h"

namespace {

using testsupport::readFile;
using testsupport::runCommand;
using testsupport::shellQuote;
using testsupport::TempDir;
using testsupport::writeFile;

// Begins each file that the channel connects to. A name that cannot be opened gets an error line
// on standard output instead, and no header.
const std::string kHeader = " Fortran routines output: \n";
// FCLOSEREDIRECT writes this to wherever the channel stands at that moment: the connected file, or
// standard output if the last open failed.
const std::string kClosing = " Close fortran routines output.\n";

// FREDIRECT as the model object calls it: the name with its terminating zero byte.
void redirectTo(const std::string& path)
{
    FREDIRECT(path.c_str(), static_cast<std::int64_t>(path.size()) + 1);
}

// Calls JTHERRP the way Fortran code does: each text with its length and no terminating byte
// counted, the two numbers by address. The numbers are by-value parameters here, so their
// addresses hold for the length of the call.
void message(const std::string& name, std::int32_t errorNumber, const std::string& text, std::int32_t status)
{
    JTHERRP(name.data(), static_cast<std::int64_t>(name.size()), text.data(), static_cast<std::int64_t>(text.size()),
            &errorNumber, &status);
}

TEST(PrintChannel, RedirectReplacesOrCreatesAndCloseReturnsToStandardOutput)
{
    TempDir dir;
    const std::string existing = dir.file("existing.log");
    // The file must have content beforehand, or the comparison below could not tell replacing from
    // appending.
    writeFile(existing, "old content that must go\n");

    // The capture spans the redirected part as well, so a header, text or closing line that leaked
    // to standard output would show up in the comparison.
    testing::internal::CaptureStdout();
    redirectTo(existing);
    printChannelWriteLine("first line");
    FCLOSEREDIRECT();
    printChannelWriteLine("after the close");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "after the close\n");
    EXPECT_EQ(readFile(existing), kHeader + "first line\n" + kClosing);

    const std::string fresh = dir.file("fresh.log");
    redirectTo(fresh);
    // The state is read on both sides of the close, and a connection without any text still leaves
    // the header and the closing line in the file.
    EXPECT_TRUE(ENG_printChannel::instance().isRedirected());
    FCLOSEREDIRECT();
    EXPECT_FALSE(ENG_printChannel::instance().isRedirected());
    EXPECT_EQ(readFile(fresh), kHeader + kClosing);
}

TEST(PrintChannel, NameEndsAtTheZeroByteOrTheLengthWithoutTrailingBlanks)
{
    TempDir dir;
    const std::string path = dir.file("f.log");
    // A text passed without a zero byte, blank-padded as a fixed-length text is.
    const std::string padded = path + "      ";
    // The length takes in the six padding blanks and no zero byte follows within it. The file is
    // then found under the bare path, so the blanks were dropped from the name.
    FREDIRECT(padded.data(), static_cast<std::int64_t>(padded.size()));
    FCLOSEREDIRECT();
    EXPECT_EQ(readFile(path), kHeader + kClosing);

    // Without a zero byte the length decides where the name ends.
    const std::string longer = path + "XYZ";
    // The length stops before XYZ, so the name is the same path as before. The file is connected a
    // second time and its earlier header and closing line are replaced, not added to.
    FREDIRECT(longer.data(), static_cast<std::int64_t>(path.size()));
    printChannelWriteLine("again");
    FCLOSEREDIRECT();
    EXPECT_EQ(readFile(path), kHeader + "again\n" + kClosing);
}

TEST(PrintChannel, SecondRedirectReconnectsAndAnUnopenableFileStaysOnStandardOutput)
{
    TempDir dir;
    const std::string first = dir.file("first.log");
    const std::string second = dir.file("second.log");
    redirectTo(first);
    printChannelWriteLine("to the first");
    redirectTo(second);
    printChannelWriteLine("to the second");
    // Read while the second file is still connected: the first must already be complete on disk.
    // It ends without the closing line, because a reconnection does not write one; that line
    // belongs to FCLOSEREDIRECT.
    EXPECT_EQ(readFile(first), kHeader + "to the first\n");

    // The folder does not exist, so opening the file fails.
    const std::string unopenable = dir.file("no such folder/x.log");
    testing::internal::CaptureStdout();
    // The second file is still connected here. The failed open must let go of it too, so that the
    // next line goes to standard output and not to the old file.
    redirectTo(unopenable);
    printChannelWriteLine("still shown");
    FCLOSEREDIRECT();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " Cannot open fortran routines output file: " + unopenable + "\nstill shown\n" + kClosing);
    // The file connected before was closed whole by the reconnection.
    EXPECT_EQ(readFile(second), kHeader + "to the second\n");

    testing::internal::CaptureStdout();
    // A null name of length 0 counts as an empty name: the error line ends right after the colon
    // and its blank, and the close still writes its line.
    FREDIRECT(nullptr, 0);
    FCLOSEREDIRECT();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Cannot open fortran routines output file: \n" + kClosing);
}

// One message with the two lines that depend on its numbers. The name fills six characters, cut or
// padded, and two blanks follow it; both numbers are right-aligned in two characters.
struct BlockCase {
    const char* name;
    std::int32_t errorNumber;
    const char* text;
    std::int32_t status;
    const char* heading;  // the fourth line, without its line feed
    const char* last;     // the sixth line, without its line feed
};

TEST(MessageBlock, LayoutOfEveryLine)
{
    const std::string blanks15(15, ' ');
    const std::string head = " ***  JTHERRP : FONCTIONNEMENT INCORRECT DANS LE SOUS-PROGRAMME ";
    // ENGTAB_LONG is cut to ENGTAB, and AB gets four padding blanks plus the two fixed ones. 100
    // and -10 need three characters in a field of two, so they print as two asterisks, as a
    // Fortran integer field does; -1 still fits.
    const BlockCase cases[] = {
        {"DIMPTC", 1, "EXTRAPOLATION LINEAIRE GAUCHE", 2, "DIMPTC  ( 1)  ***", "(IOK =  2)"},
        {"DSURFC", 8, "EXTRAPOLATION LINEAIRE SUPERIEURE GAUCHE", 8, "DSURFC  ( 8)  ***", "(IOK =  8)"},
        {"ENGTAB_LONG", 0, "ABSCISSE EN DECA DU MINIMUM PHYSIQUE", 3, "ENGTAB  ( 0)  ***", "(IOK =  3)"},
        {"AB", 12, "X", -1, "AB      (12)  ***", "(IOK = -1)"},
        {"", 100, "", -10, "        (**)  ***", "(IOK = **)"},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text60 = std::string(c.text);
        // The text line has a fixed width of 60, so even an empty text gives a line of 15 + 60
        // blanks.
        text60.resize(60, ' ');
        const std::string expected =
            "\n\n\n" + head + c.heading + "\n" + blanks15 + text60 + "\n" + blanks15 + c.last + "\n";
        // The layout is checked on the returned string first, then on the file that JTHERRP
        // writes, so a wrong layout can be told from a fault on the way to the channel.
        EXPECT_EQ(eng::messageBlock(c.name, c.errorNumber, c.text, c.status), expected);

        TempDir dir;
        redirectTo(dir.file("m.log"));
        message(c.name, c.errorNumber, c.text, c.status);
        FCLOSEREDIRECT();
        EXPECT_EQ(readFile(dir.file("m.log")), kHeader + expected + kClosing);
    }
}

TEST(MessageBlock, CallerTextsAreReadOnlyUpToTheirLength)
{
    // Neither text has a terminating byte or the field's full width: only `length` bytes count.
    const char name[3] = {'A', 'B', 'C'};
    const char text[4] = {'W', 'X', 'Y', 'Z'};
    const std::int32_t number = 3, status = 4;
    TempDir dir;
    redirectTo(dir.file("m.log"));
    // Both lengths are one less than the arrays hold: C and Z must not appear in the message.
    JTHERRP(name, 2, text, 3, &number, &status);
    FCLOSEREDIRECT();
    EXPECT_EQ(readFile(dir.file("m.log")), kHeader + eng::messageBlock("AB", 3, "WXY", 4) + kClosing);
    EXPECT_EQ(eng::fixedText(name, 3, 6), "ABC   ");
    // A negative length and a null pointer both count as an empty text, which gives blanks over
    // the full width.
    EXPECT_EQ(eng::fixedText(name, -4, 2), "  ");
    EXPECT_EQ(eng::fixedText(nullptr, 8, 3), "   ");
}

// A gfortran program with the routines' FORMAT writes the reference file.
std::string fortranReference(const TempDir& dir, const std::vector<std::string>& arguments)
{
    const std::string program = dir.file("message_block");
    const auto built = runCommand("gfortran -o " + shellQuote(program) + " " +
                                  shellQuote(std::string(TEST_DATA_DIR) + "/message_block.f90") + " 2>&1");
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns a string.
    EXPECT_EQ(built.exitCode, 0) << built.output;
    std::string command = shellQuote(program) + " " + shellQuote(dir.file("reference.log"));
    // The arguments come in fours: name, error number, text, status. With none, the program writes
    // just the header and the closing line.
    for (const std::string& argument : arguments) command += " " + shellQuote(argument);
    const auto ran = runCommand(command);
    EXPECT_EQ(ran.exitCode, 0);
    return readFile(dir.file("reference.log"));
}

TEST(MessageBlock, ByteForByteAsAFortranProgramWritesIt)
{
    ASSERT_TRUE(testsupport::haveProgram("gfortran")) << "gfortran is installed by scripts/install-deps";
    TempDir dir;
    const std::string reference = fortranReference(
        dir, {"DIMPTC", "2", "EXTRAPOLATION LINEAIRE DROITE", "1", "DSURFC", "6", "EXTRAPOLATION LINEAIRE SUPERIEURE DROITE",
              "2", "CALLER", "0", "ABSCISSE AU DELA DU MAXIMUM PHYSIQUE", "4", "NEG", "-3", "X", "-12"});

    const std::string path = dir.file("f.log");
    redirectTo(path);
    // These calls must repeat the argument groups above in the same order, since the two files are
    // compared whole.
    message("DIMPTC", 2, "EXTRAPOLATION LINEAIRE DROITE", 1);
    message("DSURFC", 6, "EXTRAPOLATION LINEAIRE SUPERIEURE DROITE", 2);
    message("CALLER", 0, "ABSCISSE AU DELA DU MAXIMUM PHYSIQUE", 4);
    message("NEG", -3, "X", -12);
    FCLOSEREDIRECT();
    EXPECT_EQ(readFile(path), reference);
}

// The runtime library as generated code sees it.
TEST(EngineTableExports, NamesAndTheSwitchBlockInTheSharedRuntime)
{
    // Lists the dynamic symbols, those another program can link against, with their sizes.
    const auto listed = runCommand("nm -D -S --defined-only " + shellQuote(ZELINT_RUNTIME_LIBRARY));
    ASSERT_EQ(listed.exitCode, 0);
    auto symbolLine = [&](const std::string& name) {
        const std::string& text = listed.output;
        for (std::size_t start = 0; start < text.size();) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            // The blank before the name makes it match as a whole word, not as the tail of a
            // longer symbol. The size test comes first because the unsigned subtraction would wrap
            // on a shorter line.
            if (line.size() > name.size() && line.compare(line.size() - name.size() - 1, std::string::npos, " " + name) == 0)
                return line;
            start = end + 1;
        }
        return std::string();
    };
    for (const char* routine : {"FREDIRECT", "FCLOSEREDIRECT", "JTHERRP", "J00010P", "J00020P", "J00014P", "J00024P",
                                "J00015", "J00025", "AKIMAMETHODP", "AKIMAMETHODP2", "LINEAMETHODP2"}) {
        SCOPED_TRACE(routine);
        const std::string line = symbolLine(routine);
        ASSERT_FALSE(line.empty());
        // T marks a global symbol in the code section, so the routine is exported as a function.
        EXPECT_NE(line.find(" T "), std::string::npos) << line;
    }
    // "<address> <size> <type> CONVEDP": data (initialised or zeroed) of at least ten words.
    const std::string line = symbolLine("CONVEDP");
    ASSERT_FALSE(line.empty());
    char type = 0;
    unsigned long long address = 0, size = 0;
    // nm prints address and size in hexadecimal, hence %llx; a symbol listed without a size would
    // fail to parse here.
    ASSERT_EQ(std::sscanf(line.c_str(), "%llx %llx %c", &address, &size, &type), 3) << line;
    EXPECT_TRUE(type == 'B' || type == 'D') << line;
    // 40 bytes are ten words of four bytes, enough for CONVEDP[9], the highest word the switches
    // use in these tests.
    EXPECT_GE(size, 40u);
}

// Generated code's view: a C program built against the header and the shared runtime.
TEST(EngineTableExports, ACallerInCWritesTheFortranProgramsBytes)
{
    ASSERT_TRUE(testsupport::haveProgram("gfortran")) << "gfortran is installed by scripts/install-deps";
    TempDir dir;
    const std::string runtime = ZELINT_RUNTIME_LIBRARY;
    const std::string folder = runtime.substr(0, runtime.rfind('/'));
    // A program built without the address sanitizer is stopped at start when it loads a library
    // built with it, so the caller gets the same flags.
    const std::string sanitize = ZELINT_TEST_SANITIZED ? " -fsanitize=address,undefined" : "";
    // With -std=c99, -pedantic and -Werror, anything in the included header that is not plain C
    // fails the build. The rpath lets the program find the runtime without an environment
    // variable.
    const auto built = runCommand("gcc -std=c99 -Wall -Wextra -Werror -pedantic" + sanitize + " -I " +
                                  shellQuote(std::string(TEST_SOURCE_ROOT) + "/sources") + " -o " +
                                  shellQuote(dir.file("caller")) + " " +
                                  shellQuote(std::string(TEST_DATA_DIR) + "/engine_caller.c") + " " + shellQuote(runtime) +
                                  " -Wl,-rpath," + shellQuote(folder) + " 2>&1");
    ASSERT_EQ(built.exitCode, 0) << built.output;

    // Printing on: the header, the right-extrapolation message of the evaluation, the closing.
    const std::string log = dir.file("f.log");
    auto ran = runCommand(shellQuote(dir.file("caller")) + " " + shellQuote(log) + " 1");
    ASSERT_EQ(ran.exitCode, 0);
    // Y(5) = 16 and the end slope (3·7 - 5)/2 = 8 continue the table: 16 + 2·8.
    EXPECT_EQ(ran.output, "32 8 1 0 0\n");
    EXPECT_EQ(readFile(log), fortranReference(dir, {"DIMPTC", "2", "EXTRAPOLATION LINEAIRE DROITE", "1"}));
    // The literal bytes are checked besides the Fortran reference: the text has 29 characters, so
    // 31 blanks fill it up to 60.
    EXPECT_EQ(readFile(log), kHeader + "\n\n\n ***  JTHERRP : FONCTIONNEMENT INCORRECT DANS LE SOUS-PROGRAMME DIMPTC  ( 2)  ***\n" +
                                 std::string(15, ' ') + "EXTRAPOLATION LINEAIRE DROITE" + std::string(31, ' ') + "\n" +
                                 std::string(15, ' ') + "(IOK =  1)\n" + kClosing);

    // Printing off: nothing between the header and the closing line, whatever word 7 says.
    ran = runCommand(shellQuote(dir.file("caller")) + " " + shellQuote(log) + " 0");
    ASSERT_EQ(ran.exitCode, 0);
    EXPECT_EQ(ran.output, "32 8 1 0 0\n");
    // The second run uses the same log file. Connecting replaces its content, so nothing of the
    // first run's message may remain.
    EXPECT_EQ(readFile(log), fortranReference(dir, {}));
    EXPECT_EQ(readFile(log), kHeader + kClosing);
}

TEST(EngineTableSwitches, ReadAsLogicalsFromTheirWords)
{
    // Zero at load: nothing in the runtime writes the block.
    for (std::int32_t word : CONVEDP) EXPECT_EQ(word, 0);
    // False only if all three switches are off.
    EXPECT_FALSE(eng::warnExtrapolationSwitch() || eng::keepCellSwitch() || eng::printSwitch());
    // The three values are all odd: -1 has every bit set, and 3 is binary 11. Each therefore reads
    // as true.
    CONVEDP[6] = -1;
    CONVEDP[7] = 1;
    CONVEDP[9] = 3;
    EXPECT_TRUE(eng::warnExtrapolationSwitch() && eng::keepCellSwitch() && eng::printSwitch());
    // 2 is binary 10: not zero, but its lowest bit is clear, so the switch reads as false.
    CONVEDP[6] = 2;  // only the lowest bit counts
    EXPECT_FALSE(eng::warnExtrapolationSwitch());
    // The block is global to the process, so it goes back to zero for whatever test runs next. The
    // checks above do not return on failure, so this line is reached in any case.
    std::memset(CONVEDP, 0, sizeof CONVEDP);
}

}  // namespace
