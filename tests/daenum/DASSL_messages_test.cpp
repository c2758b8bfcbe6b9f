// The message routines: the exact lines XERMSG and XSETUA hand to the sink, the saved units and
// flags, XERRWD's printed layout, and the unit roundoff.
#include "DASSL_capture.h"
#include "daenum/DASSL.h"
#include "tables/ENG_engineTables.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Runs one XERMSG call and returns the lines it produced. Texts go in as a pointer with a separate
// length, and the numbers by address, so the expected lines also show that the routine stops at
// the stated length. The sink lives only inside this function, so each call starts with an empty
// list.
Lines xermsg(const std::string& lib, const std::string& sub, const std::string& msg, int nerr,
             int level)
{
    dasslcapture::MessageSink sink;
    const int nlib = static_cast<int>(lib.size());
    const int nsub = static_cast<int>(sub.size());
    const int nmsg = static_cast<int>(msg.size());
    XERMSG(lib.data(), &nlib, sub.data(), &nsub, msg.data(), &nmsg, &nerr, &level);
    return sink.lines;
}

// Fills a line with blanks to 72 characters. The argument must not be longer than that: the
// unsigned subtraction would wrap and the string constructor would throw. "ERROR NUMBER =
// 19" has 23 characters and gets 49 blanks.
std::string padded72(const std::string& s) { return s + std::string(72 - s.size(), ' '); }

// The whole output of a refused call: two lines, without the routine header or the error number.
// The "$$" marks stay in the text as they are.
const Lines kInvalid = {
    "FATAL ERROR IN...$$ XERMSG -- INVALID ERROR NUMBER OR LEVEL$$ JOB ABORT DUE TO FATAL ERROR.",
    " ***XERMSG -- INVALID INPUT"};

TEST(DasslMessages, LinesOfOneMessage)
{
    struct Case {
        const char* subrou;
        int nerr;
        int level;
        Lines expected;
    };
    // The accepted numbers sit at the edges of an eight-column field: 99999999 and -9999999 both
    // fill it exactly, while 100000000 and -10000000 need nine columns and are refused, as is 0.
    // Levels run from -1 to 2. Each number appears twice, first right-aligned on the padded line
    // and then without the blanks. Level 2 adds two lines after the end of the message.
    const Case cases[] = {
        {"DDASSL", 19, 1,
         {"MESSAGE FROM ROUTINE DDASSL IN LIBRARY SLATEC.",
          "POTENTIALLY RECOVERABLE ERROR, PROGRAM CONTINUES.", "TEXT",
          padded72("ERROR NUMBER =       19"), "ERROR NUMBER = 19", " ", "END OF MESSAGE", " "}},
        {"DDASSL", -998, 2,
         {"MESSAGE FROM ROUTINE DDASSL IN LIBRARY SLATEC.", "FATAL ERROR, PROGRAM ABORTED.", "TEXT",
          padded72("ERROR NUMBER =     -998"), "ERROR NUMBER = -998", " ", "END OF MESSAGE", " ",
          "JOB ABORT DUE TO FATAL ERROR.", " "}},
        {"DDASSL", 7, 0,
         {"MESSAGE FROM ROUTINE DDASSL IN LIBRARY SLATEC.", "INFORMATIVE MESSAGE, PROGRAM CONTINUES.",
          "TEXT", padded72("ERROR NUMBER =        7"), "ERROR NUMBER = 7", " ", "END OF MESSAGE",
          " "}},
        {"DDASSL", 99999999, -1,
         {"MESSAGE FROM ROUTINE DDASSL IN LIBRARY SLATEC.", "INFORMATIVE MESSAGE, PROGRAM CONTINUES.",
          "TEXT", padded72("ERROR NUMBER = 99999999"), "ERROR NUMBER = 99999999", " ",
          "END OF MESSAGE", " "}},
        {"A_ROUTINE_NAME_LONGER_THAN_16", -9999999, 1,
         {"MESSAGE FROM ROUTINE A_ROUTINE_NAME_L IN LIBRARY SLATEC.",
          "POTENTIALLY RECOVERABLE ERROR, PROGRAM CONTINUES.", "TEXT",
          padded72("ERROR NUMBER = -9999999"), "ERROR NUMBER = -9999999", " ", "END OF MESSAGE",
          " "}},
        {"DDASSL", 0, 1, kInvalid},
        {"DDASSL", 100000000, 1, kInvalid},
        {"DDASSL", -10000000, 1, kInvalid},
        {"DDASSL", 1, 3, kInvalid},
        {"DDASSL", 1, -2, kInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.subrou) + " NERR " + std::to_string(c.nerr) + " LEVEL " +
                     std::to_string(c.level));
        EXPECT_EQ(xermsg("SLATEC", c.subrou, "TEXT", c.nerr, c.level), c.expected);
    }
    EXPECT_EQ(kInvalid[0].size(), 91u);
    // The header carries no trailing blanks, unlike the padded number line: 21 characters up to
    // the routine name, 6 for DDASSL, 12 for " IN LIBRARY ", 6 for SLATEC and the full stop make
    // 46.
    EXPECT_EQ(xermsg("SLATEC", "DDASSL", "TEXT", 1, 1)[0].size(), 46u);
}

TEST(DasslMessages, LongLibraryNameAndWholeMessageText)
{
    // Three hundred characters are far beyond the 72 of the number line, so this shows that the
    // text comes out as one unbroken line. The library name has 17 letters and loses its last one,
    // the same 16-character cut as for routine names.
    const std::string text(300, 'x');
    const Lines lines = xermsg("SEVENTEEN_LETTERS", "R", text, 5, 1);
    // Stops the test here on a wrong count, because the lines below are read by index.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "MESSAGE FROM ROUTINE R IN LIBRARY SEVENTEEN_LETTER.");
    EXPECT_EQ(lines[2], text);
}

// The unit list, message unit and flag are process-wide: this test sees them as they are at
// process start only when it runs alone (as ctest runs it), so it checks its sequence as a whole.
TEST(DasslMessages, SavedUnitsAndFlags)
{
    // The fill value -5 makes an entry that XGETUA did not write recognisable.
    int units[5] = {-5, -5, -5, -5, -5};
    int n = -1;
    XGETUA(units, &n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(units[0], 0);

    // Both counts are refused, one below and one above the sizes that fit the five-element array
    // used here. The set has six entries so that even the count 6 describes real storage.
    for (int bad : {0, 6}) {
        dasslcapture::MessageSink sink;
        const int set[6] = {7, 8, 9, 10, 11, 12};
        XSETUA(set, &bad);
        // The count is printed in eight columns, so the text line has 29 + 8 = 37 characters,
        // checked below.
        const std::string count = bad == 0 ? "       0" : "       6";
        const Lines expected = {"MESSAGE FROM ROUTINE XSETUA IN LIBRARY SLATEC.",
                                "FATAL ERROR, PROGRAM ABORTED.",
                                "INVALID NUMBER OF UNITS, N = " + count,
                                padded72("ERROR NUMBER =        1"),
                                "ERROR NUMBER = 1",
                                " ",
                                "END OF MESSAGE",
                                " ",
                                "JOB ABORT DUE TO FATAL ERROR.",
                                " "};
        EXPECT_EQ(sink.lines, expected);
        EXPECT_EQ(sink.lines[2].size(), 37u);
        // Reading the list back shows two things: XSETUA returned although it reported a fatal
        // error, and the old single unit is still in place.
        XGETUA(units, &n);
        EXPECT_EQ(n, 1) << "an invalid count changes nothing";
    }
    const int three = 3;
    const int set[3] = {6, 9, 12};
    XSETUA(set, &three);
    XGETUA(units, &n);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(units[0], 6);
    EXPECT_EQ(units[2], 12);

    const int unit = 1;
    const int flag = 2;
    const int other = 3;
    const int no = 0;
    const int yes = 1;
    const int nine = 9;
    // IXSAV returns the value held before the call, also when its last argument asks it to store a
    // new one. So the plain read and the storing call both give 6, and the 9 shows only in the
    // third call.
    EXPECT_EQ(IXSAV(&unit, &nine, &no), 6);
    EXPECT_EQ(IXSAV(&unit, &nine, &yes), 6);
    EXPECT_EQ(IXSAV(&unit, &nine, &no), 9);
    const int zero = 0;
    XSETUN(&zero);
    EXPECT_EQ(IXSAV(&unit, &nine, &no), 9) << "XSETUN(0) changes nothing";
    const int seven = 7;
    XSETUN(&seven);
    EXPECT_EQ(IXSAV(&unit, &nine, &no), 7);

    EXPECT_EQ(IXSAV(&flag, &zero, &no), 1);
    const int two = 2;
    XSETF(&two);
    EXPECT_EQ(IXSAV(&flag, &zero, &no), 1) << "XSETF(2) changes nothing";
    XSETF(&zero);
    EXPECT_EQ(IXSAV(&flag, &zero, &no), 0);
    const int oddTrue = 3;  // a logical is true when its lowest bit is set
    // Stores 1 and returns the old 0. This also switches printing back on after XSETF(0), which
    // matters because XERRWD prints nothing while the flag is 0.
    EXPECT_EQ(IXSAV(&flag, &yes, &oddTrue), 0);
    EXPECT_EQ(IXSAV(&flag, &yes, &no), 1);
    // A selector other than 1 and 2 gives 0, even when the call asks to store.
    EXPECT_EQ(IXSAV(&other, &yes, &yes), 0);
}

TEST(DasslMessages, XerrwdPrintsTextIntegersAndReals)
{
    const std::string msg = "STEP-  Warning";
    const int nmsg = static_cast<int>(msg.size());
    const int nmes = 0;
    const int nerr = 0;
    struct Case {
        int ni, nr;
        std::string expected;
    };
    // Integers come on their own line in ten columns, before the reals. Reals have a mantissa
    // below one with thirteen digits and a D exponent: 1.25 is 0.125 times ten, hence D+01, and
    // -1/30000 is -0.333... times 1e-4, hence D-04. A pair of reals uses the shorter lead "In
    // above,".
    const Case cases[] = {
        {0, 0, " STEP-  Warning\n"},
        {1, 0, " STEP-  Warning\n      In above message,  I1 =        42\n"},
        {2, 1,
         " STEP-  Warning\n      In above message,  I1 =        42   I2 =        -7\n"
         "      In above message,  R1 =  0.1250000000000D+01\n"},
        {0, 2,
         " STEP-  Warning\n      In above,  R1 =  0.1250000000000D+01   R2 = "
         "-0.3333333333333D-04\n"},
    };
    const int i1 = 42;
    const int i2 = -7;
    const double r1 = 1.25;
    const double r2 = -1.0 / 30000.0;
    for (const Case& c : cases) {
        SCOPED_TRACE("NI " + std::to_string(c.ni) + " NR " + std::to_string(c.nr));
        const int level = 1;
        const std::string out = dasslcapture::captureStdout([&] {
            XERRWD(msg.data(), &nmsg, &nmes, &nerr, &level, &c.ni, &i1, &i2, &c.nr, &r1, &r2);
        });
        EXPECT_EQ(out, c.expected);
    }
    // A fatal level returns to the caller after its lines; with the flag off nothing is printed.
    const int fatal = 2;
    const int two = 2;
    // The first 16 characters are the leading blank, the 14 of the message and the line end.
    EXPECT_EQ(dasslcapture::captureStdout([&] {
                  XERRWD(msg.data(), &nmsg, &nmes, &nerr, &fatal, &two, &i1, &i2, &two, &r1, &r2);
              }).substr(0, 16),
              " STEP-  Warning\n");
    const int off = 0;
    XSETF(&off);
    EXPECT_EQ(dasslcapture::captureStdout([&] {
                  XERRWD(msg.data(), &nmsg, &nmes, &nerr, &fatal, &two, &i1, &i2, &two, &r1, &r2);
              }),
              "");
    // The flag is shared by the whole process, so it has to be on again for later tests that
    // expect output. The checks above are EXPECTs, so a mismatch there still reaches this line.
    const int on = 1;
    XSETF(&on);
}

TEST(DasslMessages, XerrwdFollowsTheRedirectedPrintChannel)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("numeric.txt");
    FREDIRECT(path.c_str(), static_cast<int64_t>(path.size()));
    const std::string msg = "REDIRECTED";
    const int nmsg = static_cast<int>(msg.size());
    const int zero = 0;
    const int one = 1;
    const int i1 = 5;
    const double r = 0.0;
    const std::string out = dasslcapture::captureStdout(
        [&] { XERRWD(msg.data(), &nmsg, &zero, &zero, &one, &one, &i1, &i1, &one, &r, &r); });
    // The file must be closed before it is read: closing belongs to the expected text, as its last
    // line shows.
    FCLOSEREDIRECT();
    // Nothing may reach standard output as well; the redirection replaces that channel and does
    // not copy it.
    EXPECT_EQ(out, "");
    EXPECT_EQ(testsupport::readFile(path),
              " Fortran routines output: \n REDIRECTED\n      In above message,  I1 =         5\n"
              "      In above message,  R1 =  0.0000000000000D+00\n Close fortran routines output.\n");
}

TEST(DasslMessages, UnitRoundoff)
{
    const int selector = 4;
    // The expected value is the gap between 1 and the next larger double, 2^-52 or about 2.2e-16,
    // not half of it. Powers of two are exact, so plain equality is right here and for the float
    // value 2^-23.
    EXPECT_EQ(DUMACH(&selector), std::ldexp(1.0, -52));
    EXPECT_EQ(RUMACH(), std::ldexp(1.0f, -23));
}

}  // namespace
