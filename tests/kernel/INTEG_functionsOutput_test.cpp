// The output and file built-ins of model code: formatted file output against coreutils' printf,
// the open-file table behind WRITEF, PRINTF, OPENF and CLOSEF, and the routes of PRINT and WRITE
// to the screen, the log and standard output.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "../core/INTEG_testModel.h"
#include "core/ERROR_INFO.h"
#include "core/INTEG_topClass.h"
#include "core/TKI_files.h"
#include "core/TKI_manager.h"
#include "kernel/INTEG_functions.h"
#include "test_support.h"

using testsupport::TempDir;
using testsupport::readFile;
using testsupport::shellQuote;
using testsupport::writeFile;

namespace {

// Ends with the opening quote, so that a test can append the format it used, the closing quote and
// the line end.
const char* const kFormatError = "*** ERROR in WRITE() or PRINT() function, this format is not correct: \n\"";

// A function library serving a math model whose files go to a temporary folder.
struct OutputFixture : ::testing::Test {
    // The library is built without a main model and is linked to it here, once both members exist;
    // from then on its reports arrive in model.results. The log folder is passed with a trailing
    // slash.
    OutputFixture()
    {
        model.manager()->errors_setDestinationPath((dir.path() + "/").c_str());
        library.setMainModelPtr(&model);
    }
    std::string file(const std::string& name) const { return dir.file(name); }
    // The file's text once the library has closed it.
    std::string closed(const std::string& name)
    {
        // The text may still be buffered while the file is open, so it is closed before it is
        // read. This also checks that the name was in the table of open files; a file closed
        // earlier has to be read with readFile instead.
        EXPECT_TRUE(library.CLOSEF(file(name)));
        return readFile(file(name));
    }

    // Members are destroyed in reverse order: the library goes first, while its main model still
    // exists, and the folder goes last, after whatever might still hold a file in it.
    TempDir dir;
    TestMathModel model;
    INTEG_functions library{nullptr};
};

using WritefFiles = OutputFixture;
using PrintAndWrite = OutputFixture;

// The member kind tells which of i, d and s is passed to the library; the other two are
// placeholders.
struct FormatCase {
    const char* format;
    char kind;  // 'i' int, 'd' double, 's' text, 'n' none
    int i;
    double d;
    const char* s;
    const char* argument;  // the argument as printf's command line gets it
};

}  // namespace

TEST_F(WritefFiles, FormattedTextEqualsCoreutilsPrintfByteForByte)
{
    ASSERT_TRUE(testsupport::haveProgram("printf"));
    const double inf = std::numeric_limits<double>::infinity();
    // Reals are exact binary fractions, so that printf's wider reals print the same digits.
    const FormatCase cases[] = {
        {"%d", 'i', 42, 0, nullptr, "42"},
        {"[%5d]", 'i', -42, 0, nullptr, "-42"},
        {"[%-5d]", 'i', 7, 0, nullptr, "7"},
        {"[%05d]", 'i', -42, 0, nullptr, "-42"},
        {"[%+d]", 'i', 5, 0, nullptr, "5"},
        {"[% d]", 'i', 5, 0, nullptr, "5"},
        {"%i;", 'i', -2147483647, 0, nullptr, "-2147483647"},
        {"[%.3d]", 'i', 7, 0, nullptr, "7"},
        {"%x %%", 'i', 255, 0, nullptr, "255"},
        {"%X", 'i', 48879, 0, nullptr, "48879"},
        {"%#x", 'i', 255, 0, nullptr, "255"},
        {"%o|", 'i', 8, 0, nullptr, "8"},
        {"%#o", 'i', 8, 0, nullptr, "8"},
        {"%u", 'i', 123, 0, nullptr, "123"},
        {"%f", 'd', 0, 1234.5625, nullptr, "1234.5625"},
        {"%.2f", 'd', 0, 0.125, nullptr, "0.125"},
        {"[%10.4f]", 'd', 0, -0.15625, nullptr, "-0.15625"},
        {"%-15.5e|", 'd', 0, 1234.5625, nullptr, "1234.5625"},
        {"%-15.5f|", 'd', 0, 6.103515625e-05, nullptr, "6.103515625e-05"},
        {"%-15.5e|", 'd', 0, -0.0, nullptr, "-0"},
        {"%e", 'd', 0, 1048576.75, nullptr, "1048576.75"},
        {"%E", 'd', 0, 0.0001220703125, nullptr, "0.0001220703125"},
        {"%g", 'd', 0, 0.0001220703125, nullptr, "0.0001220703125"},
        {"%g %%", 'd', 0, 100000.0, nullptr, "100000"},
        {"%G", 'd', 0, 1000000.0, nullptr, "1000000"},
        {"%.0f", 'd', 0, 2.5, nullptr, "2.5"},
        {"%#.0f", 'd', 0, 3.0, nullptr, "3"},
        {"%+.3e", 'd', 0, 0.0, nullptr, "0"},
        {"%f", 'd', 0, inf, nullptr, "inf"},
        {"[%8e]", 'd', 0, -inf, nullptr, "-inf"},
        {"%f", 'd', 0, std::nan(""), nullptr, "nan"},
        {"%s", 's', 0, 0, "D\xC3\xBCse \xE6\x97\xA5\xE6\x9C\xAC", "D\xC3\xBCse \xE6\x97\xA5\xE6\x9C\xAC"},
        {"[%10s]", 's', 0, 0, "abc", "abc"},
        {"[%-10s]", 's', 0, 0, "abc", "abc"},
        {"%.3s", 's', 0, 0, "abcdef", "abcdef"},
        {"[%5.2s]", 's', 0, 0, "xyz", "xyz"},
        {"[%s]", 's', 0, 0, "", ""},
        {"100%% done\n", 'n', 0, 0, nullptr, nullptr},
        {"tabs\tand | pipes ~ $HOME `x`", 'n', 0, 0, nullptr, nullptr},
    };
    // One file serves the whole table. It stays open between the calls, so each WRITEF appends,
    // and the sum of the reference outputs has to equal the final content.
    const std::string name = file("table.txt");
    std::string expected;
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.format);
        // The full path selects the coreutils program and not the printf built into the shell.
        // Quoting keeps $HOME, the backticks and the pipe character as plain text.
        std::string command = "/usr/bin/printf " + shellQuote(c.format);
        if (c.argument != nullptr) command += " " + shellQuote(c.argument);
        const testsupport::CommandResult reference = testsupport::runCommand(command);
        ASSERT_EQ(reference.exitCode, 0);
        std::string text;
        // WRITEF and WRITES get the same format and value, so one reference checks both: the
        // returned text at once, and the file after the loop.
        switch (c.kind) {
        case 'i':
            library.WRITEF(name, c.format, c.i);
            text = library.WRITES(c.format, c.i);
            break;
        case 'd':
            library.WRITEF(name, c.format, c.d);
            text = library.WRITES(c.format, c.d);
            break;
        case 's':
            library.WRITEF(name, c.format, c.s);
            text = library.WRITES(c.format, c.s);
            break;
        default:
            library.WRITEF(name, c.format, 0);  // the extra argument is not used
            text = library.WRITES(c.format, 0);
            break;
        }
        EXPECT_EQ(text, reference.output);
        expected += reference.output;
    }
    EXPECT_EQ(closed("table.txt"), expected);
}

TEST_F(WritefFiles, TheFileIsEmptiedWhenFirstWrittenAndContinuedWhileOpen)
{
    struct Step {
        const char* what;
        // A plain function pointer accepts only lambdas without captures, so the library and the
        // file name come in as arguments.
        void (*act)(INTEG_functions&, const std::string&);
        const char* content;  // of the file once it is closed
    };
    const Step steps[] = {
        {"first WRITEF empties", [](INTEG_functions& f, const std::string& n) { f.WRITEF(n, "a%d", 1); }, "a1"},
        {"WRITEF while open appends",
         [](INTEG_functions& f, const std::string& n) {
             f.WRITEF(n, "a%d", 1);
             f.WRITEF(n, "b%d", 2);
         },
         "a1b2"},
        {"OPENF(false) continues the file",
         [](INTEG_functions& f, const std::string& n) {
             // Opening with false keeps the earlier content "old", and the new text follows it.
             EXPECT_TRUE(f.OPENF(n, false));
             f.WRITEF(n, "%s", "c");
         },
         "oldc"},
        {"OPENF(true) empties it",
         [](INTEG_functions& f, const std::string& n) {
             EXPECT_TRUE(f.OPENF(n, true));
             f.WRITEF(n, "%s", "d");
         },
         "d"},
        {"OPENF(true) on an open file keeps what was written",
         [](INTEG_functions& f, const std::string& n) {
             f.WRITEF(n, "%s", "e");
             // The file is already in the table, so the request to empty it has no effect;
             // otherwise only "f" would be left.
             EXPECT_TRUE(f.OPENF(n, true));
             f.WRITEF(n, "%s", "f");
         },
         "ef"},
        {"PRINTF adds a line end and keeps percent signs",
         [](INTEG_functions& f, const std::string& n) {
             // PRINTF takes finished text and not a format, so the percent signs come out
             // unchanged.
             f.PRINTF(n, "50% of %s%n");
             f.VYN_PRINTF(n, "second");
         },
         "50% of %s%n\nsecond\n"},
        {"PRINTF and WRITEF share the open file",
         [](INTEG_functions& f, const std::string& n) {
             f.WRITEF(n, "x=%.1f ", 1.5);
             f.PRINTF(n, "end");
         },
         "x=1.5 end\n"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const std::string name = file("steps.txt");
        // Each step begins with a closed file that holds "old". That text survives only in the
        // step that opens with false, so a missing truncation shows at once.
        writeFile(name, "old");
        s.act(library, name);
        EXPECT_EQ(closed("steps.txt"), s.content);
    }
}

TEST_F(WritefFiles, TwoFilesStayOpenAndAClosedFileIsReopenedEmpty)
{
    const std::string a = file("a.txt");
    const std::string b = file("b.txt");
    library.WRITEF(a, "%d", 1);
    library.WRITEF(b, "%d", 2);
    library.WRITEF(a, "%d", 3);  // a is still open: no new emptying
    EXPECT_TRUE(library.CLOSEF(b));
    library.WRITEF(a, "%d", 4);  // no current file after CLOSEF: a becomes current again
    EXPECT_EQ(closed("a.txt"), "134");
    // Read directly, because b was closed above and a second CLOSEF would answer false.
    EXPECT_EQ(readFile(b), "2");
    library.WRITEF(b, "%d", 5);  // closed before: emptied again
    EXPECT_EQ(closed("b.txt"), "5");
    // Two texts for one file are two entries: the second opening empties the file.
    library.WRITEF(a, "%s", "x");
    // The table compares names as text, so this spelling gets its own entry although it leads to
    // the same file on disk.
    library.WRITEF(dir.path() + "/./a.txt", "%s", "y");
    // The order of closing decides the content. This entry leaves "y" behind, then the close of
    // the first one puts its pending "x" at the start of the file, over it.
    EXPECT_TRUE(library.CLOSEF(dir.path() + "/./a.txt"));
    EXPECT_EQ(closed("a.txt"), "x");
}

TEST_F(WritefFiles, FailuresAreReportedAndWriteNothing)
{
    model.math = false;  // the fatal reports return instead of throwing
    // The %s in the name checks that the messages print the path literally and do not use it as
    // part of a format.
    const std::string missing = file("no/such/folder/out%s.txt");
    struct Case {
        const char* what;
        bool (*act)(INTEG_functions&, const std::string&);
        bool result;
        std::string screen;  // standard output
        int reported;        // catalogue code reported, 0 for none
    };
    // The cases run in this order on one library. WRITEF, OPENF and CLOSEF tell of a bad path on
    // standard output, while PRINTF reports it with a catalogue code, as WRITEF does for an empty
    // name.
    const Case cases[] = {
        // First, while the log writer has never opened a file.
        {"CLOSEF of a file never opened", [](INTEG_functions& f, const std::string& n) { return f.CLOSEF(n); }, false,
         "ERROR 2, File " + missing + " not found\n", 0},
        {"WRITEF to a folder that does not exist",
         [](INTEG_functions& f, const std::string& n) {
             f.WRITEF(n, "%d", 1);
             // WRITEF has no result to check, so the lambda answers a fixed true that matches the
             // table.
             return true;
         },
         true, "ERROR 2, File " + missing + " cannot be opened\n", 0},
        {"OPENF of it", [](INTEG_functions& f, const std::string& n) { return f.OPENF(n, true); }, false,
         "ERROR 2, File " + missing + " cannot be opened\n", 0},
        {"CLOSEF after a failed opening", [](INTEG_functions& f, const std::string& n) { return f.CLOSEF(n); }, false,
         "ERROR 2, File " + missing + " not found\n", 0},
        {"PRINTF to it",
         [](INTEG_functions& f, const std::string& n) {
             f.PRINTF(n, "text");
             return true;
         },
         true, "", 2},
        {"WRITEF with an empty name",
         [](INTEG_functions& f, const std::string&) {
             f.WRITEF("", "%d", 1);
             return true;
         },
         true, "", 244},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the reports of earlier cases would be counted again in the size check
        // below.
        model.results.clear();
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.act(library, missing), c.result);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.screen);
        if (c.reported == 0) {
            EXPECT_TRUE(model.results.empty());
            continue;
        }
        ASSERT_EQ(model.results.size(), 1u);
        EXPECT_EQ(model.results[0].code, c.reported);
        EXPECT_EQ(model.results[0].severity, 99);
    }
    // Reads the report left by the last case of the table, so the case with the empty name has to
    // stay last.
    EXPECT_NE(model.results[0].message.find("ERROR: Used a WRITEF() function with an empty file name"),
              std::string::npos);
    // An empty name opens nothing, also while no file is current.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(library.OPENF("", true));
    // The two spaces are right: the empty name stands between them.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR 2, File  cannot be opened\n");
    // The failed openings must not create the missing folders either.
    EXPECT_FALSE(fileExists(file("no")));

    // A math model stops on the fatal report.
    model.math = true;
    EXPECT_THROW(library.WRITEF("", "%d", 1), ERROR_INFO);
    // The exception above left its report in the list. Without clearing, at(0) below would find
    // that one and not the report of PRINTF.
    model.results.clear();
    EXPECT_THROW(library.PRINTF(missing, "text"), ERROR_INFO);
    EXPECT_NE(model.results.at(0).message.find("Unable to open file \"" + missing + "\"."), std::string::npos);
}

// A file whose text cannot all be written (a full device) is not closed as if it were: CLOSEF
// answers false and the model's error list has the write error with the system's reason.
TEST_F(WritefFiles, ACloseThatCannotWriteTheTextIsAWriteError)
{
    model.math = false;  // the fatal report returns instead of throwing
    // A Linux device that can be opened for writing but answers each write with "no space left on
    // device".
    const std::string full = "/dev/full";
    // The text is longer than a usual stream buffer, so a write may already fail during this call.
    // The failure then has to be remembered until CLOSEF.
    library.WRITEF(full, "%s", std::string(100000, 'x').c_str());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(library.CLOSEF(full));
    // A failed write is told through the error list, in contrast to an unknown file name, which
    // prints a line on standard output.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(model.results.size(), 1u);
    EXPECT_EQ(model.results[0].code, 250);
    EXPECT_NE(model.results[0].message.find("Error in CLOSEF file \"/dev/full\":\nNo space left on device"),
              std::string::npos)
        << model.results[0].message;
    // The file is out of the table either way: closing it again finds nothing.
    model.results.clear();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(library.CLOSEF(full));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR 2, File /dev/full not found\n");
    EXPECT_TRUE(model.results.empty());
}

TEST_F(WritefFiles, WithoutAManagerNoFileIsTouched)
{
    INTEG_topClass bare;  // its own main model, no manager
    INTEG_functions alone(&bare);
    INTEG_functions none(nullptr);
    const std::string name = file("never.txt");
    testing::internal::CaptureStdout();
    // Both lack a manager, one with a main model and one without. The calls must come back quietly
    // in either case, OPENF and CLOSEF with false.
    for (INTEG_functions* f : {&alone, &none}) {
        f->WRITEF(name, "%d", 1);
        EXPECT_FALSE(f->OPENF(name, true));
        EXPECT_FALSE(f->CLOSEF(name));
        f->PRINT("quiet");
    }
    none.PRINTF(name, "text");
    // Not even the "ERROR 2" line of a failed opening may appear.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(fileExists(name));
}

TEST_F(PrintAndWrite, PrintFollowsTheSwitchesOfTheMainModel)
{
    struct Case {
        const char* what;
        bool silent;
        bool trace;
        bool log;
        int debugLevel;
        bool onScreen;
        bool inLog;
    };
    // Silence and debug level 0 each switch off both outputs, whatever the two switches say.
    // Otherwise the trace switch governs the screen and the log switch the log file, independently
    // of each other.
    const Case cases[] = {
        {"trace", false, true, false, 1, true, false},
        {"trace and log", false, true, true, 1, true, true},
        {"log only", false, false, true, 2, false, true},
        {"silent", true, true, true, 1, false, false},
        {"debug level 0", false, true, true, 0, false, false},
        {"both switches off", false, false, false, 1, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model.silent = c.silent;
        model.setTraceProgramme(c.trace);
        model.setLogProgramme(c.log);
        model.m_debugLevel = c.debugLevel;
        capturedScreen().clear();
        // The running number makes each text unique, so a line from an earlier case cannot be
        // mistaken for this one in the log. The percent signs must come through unformatted.
        const std::string text = "line " + std::to_string(++n) + " at 100% %s";
        // Odd cases go through PRINT and even ones through VYN_PRINT, which must follow the same
        // switches. The screen text goes to the manager's channel, so standard output stays empty.
        testing::internal::CaptureStdout();
        (n % 2 == 0 ? static_cast<void>(library.VYN_PRINT(text)) : library.PRINT(text));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(capturedScreen(), c.onScreen ? text + "\n" : "");
        // The log is closed before it is read, so that its text is complete on disk.
        model.manager()->errors_close();
        const std::string page = model.logFolder() + "/simulation.log.html";
        // The page may be absent when nothing has been logged, which counts as an empty log.
        const std::string log = fileExists(page) ? readFile(page) : std::string();
        EXPECT_EQ(log.find(text) != std::string::npos, c.inLog) << log;
    }
}

TEST_F(PrintAndWrite, WriteGoesToTheEventLogWithADebugLevelAndToStandardOutputWithout)
{
    struct Case {
        const char* what;
        bool silent;
        int debugLevel;
        const char* screen;  // the manager's output channel
        const char* stdoutText;
    };
    // The debug level picks the route and silence mutes only the manager's channel. At level 0 the
    // text therefore still reaches standard output, even for a silent model.
    const Case cases[] = {
        {"debug level 1", false, 1, "v=3 ok", ""},
        {"debug level 0", false, 0, "", "v=3 ok"},
        {"silent at debug level 1", true, 1, "", ""},
        {"silent at debug level 0", true, 0, "", "v=3 ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model.silent = c.silent;
        model.m_debugLevel = c.debugLevel;
        capturedScreen().clear();
        testing::internal::CaptureStdout();
        library.WRITE("v=%d %s", 3, "ok");
        // WRITE adds no line end, unlike PRINT.
        EXPECT_EQ(capturedScreen(), c.screen);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.stdoutText);

        // The static form acts for the object it is given.
        capturedScreen().clear();
        testing::internal::CaptureStdout();
        INTEG_functions::WRITE(&model, "v=%d %s", 3, "ok");
        EXPECT_EQ(capturedScreen(), c.screen);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.stdoutText);
    }
    // Without a main model the text goes to standard output.
    testing::internal::CaptureStdout();
    // The cast gives the null pointer a type and so selects the form that takes an object first;
    // the member form has the format in that place.
    INTEG_functions::WRITE(static_cast<INTEG_topClass*>(nullptr), "%s|%5.1f", "free", 2.25);
    // 2.25 is exact in binary and lies midway between 2.2 and 2.3, so it rounds to the even digit.
    // The width of 5 puts two spaces before it.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "free|  2.2");
}

TEST_F(PrintAndWrite, AFormatThatGivesNoTextIsReportedAndLeavesNothing)
{
    // At this level ordinary WRITE text would go to the manager's channel, so the empty screen
    // checked below shows that the message takes another way.
    model.m_debugLevel = 1;
    const char* empty = "";
    struct Case {
        const char* what;
        // Gets the format and a file name; only the WRITEF case uses the name.
        std::string (*act)(INTEG_functions&, const char*, const std::string&);
        const char* format;
    };
    const Case cases[] = {
        {"WRITES of an empty format", [](INTEG_functions& f, const char* fm, const std::string&) { return f.WRITES(fm, 0); },
         empty},
        {"WRITES of an empty text", [](INTEG_functions& f, const char* fm, const std::string&) { return f.WRITES(fm, ""); },
         "%s"},
        {"WRITE of an empty format",
         [](INTEG_functions& f, const char* fm, const std::string&) {
             f.WRITE(fm, 0);
             return std::string();
         },
         empty},
        {"WRITEF of an empty text",
         [](INTEG_functions& f, const char* fm, const std::string& n) {
             f.WRITEF(n, fm, "");
             return std::string();
         },
         "%s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        capturedScreen().clear();
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.act(library, c.format, file("empty.txt")), "");
        // The message quotes the format and not the text it produced, so an empty argument for %s
        // is reported as "%s".
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(kFormatError) + c.format + "\"\n");
        EXPECT_EQ(capturedScreen(), "");
    }
    // The file was opened although no text came out: CLOSEF finds it in the table, and it exists
    // with no content.
    EXPECT_EQ(closed("empty.txt"), "");
    // A null format is the empty text without a message.
    testing::internal::CaptureStdout();
    // A typed variable, so that WRITES receives a null format string and not a bare null constant.
    const char* none = nullptr;
    EXPECT_EQ(library.WRITES(none, 0), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
