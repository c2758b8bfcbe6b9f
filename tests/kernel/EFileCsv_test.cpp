// The CSV output of model code: the file as Python's csv module reads it back, the separator
// choices, the refused second open, closing, and a reopened file that starts cleanly.
#include "kernel/EFileCsv.h"

#include <gtest/gtest.h>

#include <string>

#include "../core/TKI_environmentGuard.h"
#include "core/ERROR_INFO.h"
#include "core/TKI_dates.h"
#include "core/TKI_files.h"
#include "screen_capture.h"
#include "simula_fixture.h"
#include "test_support.h"

using testsupport::TempDir;
using testsupport::TestSimula;
using testsupport::readFile;

namespace {

// The rows Python's csv.reader finds in the file with the delimiter, as Python prints the list.
std::string pythonRows(const std::string& path, const std::string& delimiter)
{
    const std::string script = "import csv, sys\n"
                               "with open(sys.argv[1], newline='') as f:\n"
                               "    print(list(csv.reader(f, delimiter=sys.argv[2])))\n";
    const testsupport::CommandResult r =
        testsupport::runCommand(std::string(testsupport::debianPython()) + " - " + testsupport::shellQuote(path) +
                                    " " + testsupport::shellQuote(delimiter),
                                script);
    EXPECT_EQ(r.exitCode, 0);
    return r.output;
}

}  // namespace

TEST(CsvOutput, FieldsAsPythonReadsThemBack)
{
    TempDir dir;
    TestSimula model;
    EFileCsv csv(&model);
    ASSERT_TRUE(csv.open(dir.file("results"), ";"));
    EXPECT_TRUE(csv.isReady());
    EXPECT_TRUE(csv.header("time,x,y"));
    EXPECT_TRUE(csv.addReal(1.5, 6));
    EXPECT_TRUE(csv.addInteger(-3));
    EXPECT_TRUE(csv.addBoolean(2));
    EXPECT_TRUE(csv.newLine());
    EXPECT_TRUE(csv.addReal(1.0 / 3.0, 0));  // any digits outside 1..17 mean 17
    EXPECT_TRUE(csv.addBoolean(0));
    EXPECT_TRUE(csv.addString("a b"));
    EXPECT_TRUE(csv.newLine());
    EXPECT_TRUE(csv.close());
    EXPECT_FALSE(csv.isReady());

    const std::string path = dir.file("results.csv");
    EXPECT_EQ(readFile(path), "time;x;y\n1.5;-3;TRUE\n0.33333333333333331;FALSE;a b\n");
    EXPECT_EQ(pythonRows(path, ";"),
              "[['time', 'x', 'y'], ['1.5', '-3', 'TRUE'], ['0.33333333333333331', 'FALSE', 'a b']]\n");
}

TEST(CsvOutput, FieldsAreWrittenAsTheyAre)
{
    TempDir dir;
    TestSimula model;
    EFileCsv csv(&model);
    // The extension is kept in any case; a comma separator leaves the header as it is.
    ASSERT_TRUE(csv.open(dir.file("data.CSV"), ","));
    EXPECT_TRUE(csv.addString("a,b"));
    EXPECT_TRUE(csv.header("h,1"));  // after a field: the separator first
    EXPECT_TRUE(csv.addString("q\"uote"));
    EXPECT_TRUE(csv.close());
    EXPECT_EQ(readFile(dir.file("data.CSV")), "a,b,h,1\nq\"uote");
    EXPECT_FALSE(fileExists(dir.file("data.CSV.csv")));

    // A separator of several characters replaces every comma of a header.
    EFileCsv wide(&model);
    ASSERT_TRUE(wide.open(dir.file("wide"), " | "));
    EXPECT_TRUE(wide.header("a,b,,c"));
    EXPECT_TRUE(wide.addInteger(1));
    EXPECT_TRUE(wide.addInteger(2));
    EXPECT_TRUE(wide.close());
    EXPECT_EQ(readFile(dir.file("wide.csv")), "a | b |  | c\n1 | 2");
}

TEST(CsvOutput, TheRegionalSeparator)
{
    TestEnvironmentGuard env({"LC_ALL", "LC_NUMERIC", "LANG"});
    env.set("LC_NUMERIC", nullptr);
    env.set("LANG", nullptr);
    TempDir dir;
    TestSimula model;
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        env.set("LC_ALL", locale);
        const std::string expected = getLocaleListSeparator();
        for (const char* choice : {"", "reg"}) {
            EFileCsv csv(&model);
            ASSERT_TRUE(csv.open(dir.file("regional"), choice));
            csv.addInteger(1);
            csv.addInteger(2);
            csv.close();
            EXPECT_EQ(readFile(dir.file("regional.csv")), "1" + expected + "2");
        }
    }
}

TEST(CsvOutput, NothingIsWrittenWithoutAnOpenFile)
{
    TempDir dir;
    TestSimula model;
    EFileCsv csv(&model);
    EXPECT_FALSE(csv.isReady());
    EXPECT_FALSE(csv.addInteger(1));
    EXPECT_FALSE(csv.header("a,b"));
    EXPECT_FALSE(csv.newLine());
    ASSERT_TRUE(csv.open(dir.file("once"), ";"));
    EXPECT_TRUE(csv.close());
    EXPECT_FALSE(csv.close());
    EXPECT_FALSE(csv.addString("late"));
    EXPECT_FALSE(csv.addReal(1.0, 3));
    EXPECT_FALSE(csv.addBoolean(1));
    EXPECT_EQ(readFile(dir.file("once.csv")), "");

    // Without an owner model the name cannot be completed: refused, nothing reported.
    EFileCsv alone;
    capturedScreen().clear();
    EXPECT_FALSE(alone.open(dir.file("alone"), ";"));
    EXPECT_FALSE(alone.isReady());
    EXPECT_FALSE(fileExists(dir.file("alone.csv")));
}

TEST(CsvOutput, OpeningTwiceOrAnImpossibleFileIsFatal)
{
    TempDir dir;
    TestSimula model;
    EFileCsv csv(&model);
    ASSERT_TRUE(csv.open(dir.file("first"), ";"));
    csv.addInteger(1);
    try {
        csv.open(dir.file("second"), ";");
        ADD_FAILURE() << "a second open is fatal";
    } catch (const ERROR_INFO& error) {
        EXPECT_EQ(error.severity(), 99);
        EXPECT_EQ(error.errorCode(), 244);
        EXPECT_EQ(error.msg(), "EFileCsv object. Trying to open an already opened file with name \"" +
                                   dir.file("second") +
                                   "\". First you have to close the actual file and then open it.");
    }
    // The first file stays open with its stream.
    EXPECT_TRUE(csv.isReady());
    EXPECT_TRUE(csv.addInteger(2));
    EXPECT_TRUE(csv.close());
    EXPECT_EQ(readFile(dir.file("first.csv")), "1;2");
    EXPECT_FALSE(fileExists(dir.file("second.csv")));

    // The name as model code gave it, with the characters a format would read.
    const std::string name = dir.file("no/such/folder/%s%d");
    try {
        csv.open(name, ";");
        ADD_FAILURE() << "a file that cannot be opened is fatal";
    } catch (const ERROR_INFO& error) {
        EXPECT_EQ(error.msg(),
                  "EFileCsv object. Cannot open csv \"" + name + "\" file. Reason: No such file or directory");
    }
    EXPECT_FALSE(csv.isReady());
}

TEST(CsvOutput, AReopenedFileStartsAtTheStartOfALine)
{
    TempDir dir;
    TestSimula model;
    EFileCsv csv(&model);
    ASSERT_TRUE(csv.open(dir.file("a"), ";"));
    csv.addInteger(1);
    csv.addInteger(2);  // the line is not ended
    ASSERT_TRUE(csv.close());
    ASSERT_TRUE(csv.open(dir.file("b"), ";"));
    csv.addInteger(3);
    csv.addInteger(4);
    ASSERT_TRUE(csv.close());
    EXPECT_EQ(readFile(dir.file("a.csv")), "1;2");
    EXPECT_EQ(readFile(dir.file("b.csv")), "3;4");
}
