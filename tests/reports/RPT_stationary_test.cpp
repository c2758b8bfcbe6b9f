// The stationary report on the report fixture: the plain-text block golden, the other formats
// read back by outside readers (xmllint, Python's xml.etree and csv), the internal calculations
// that write nothing, and the factory.
#include <gtest/gtest.h>

#include <string>

#include "report_model.h"
#include "reports/RPT_stationary.h"
#include "test_support.h"

using reporttest::NoVersionBlock;
using reporttest::ReportModel;
using reporttest::steadyStamp;
using testsupport::TempDir;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::shellQuote;

namespace {

// The order here is not the order in the file: the blocks list the variables by name, as flag,
// mode, n, s, x, y.
const char* const kList = "x y n mode flag s";

// One block, an internal calculation that writes none, a second block (x = 3); the view is then
// deleted, which writes the tail.
void writeTwoBlocks(ReportModel& model, const std::string& path, bool stampLines)
{
    INTEG_solver& solver = model.solver();
    // The report is made with new because it registers itself with the solver under its path, and
    // deleteView(path) at the end destroys it. A local object here would be destroyed twice.
    auto* report = new RPT_stationary(&solver, path.c_str(), kList, false, -1, true, true, stampLines);
    ASSERT_TRUE(report->isOk());
    INTEG_calculation_stamp stamp = steadyStamp();
    report->update(0.0, &stamp);
    // TIME 1 must leave no trace: the block after it is numbered 2 and not 3, and rowCounter
    // counts the two written blocks alone.
    INTEG_calculation_stamp internal = steadyStamp("steady-internal");
    report->update(1.0, &internal);
    solver.setValueAsString("x", "3", false, true);
    report->update(2.5, &stamp);
    EXPECT_EQ(report->rowCounter(), 2);
    // Deletes the report, so the pointer must not be used after this. The callers read the file
    // only when this function has returned and the file is complete.
    solver.deleteView(path);
}

const std::string kDashes(57, '-');

// x is the one value that differs between the two blocks, so its text is a parameter. The quotes
// inside s are not doubled in plain text, and y shows nine significant digits, the result of
// passing -1 for the digits.
std::string variableLines(const char* x)
{
    return std::string("flag= TRUE\t(-)\nmode= ON\t(-)\nn= 42\t(-)\ns= \"a<b & \"c\"\"\t(-)\nx= ") + x +
           "\t(m)\ny= 0.000123456789\t(-)\n";
}

}  // namespace

TEST(StationaryReport, PlainTextBlocksAreGolden)
{
    NoVersionBlock noVersion;
    TempDir folder;
    ReportModel model;
    model.setValues();
    const std::string path = folder.file("steady.rpt");
    writeTwoBlocks(model, path, true);
    // Both blocks use the same stamp, so these lines repeat unchanged under each group number.
    const std::string stamp = "#Case= \"C1\"\n#Calc= \"calc line\"\n#Point= \"P\"\n#Status= STEADY_OK\nRUV= \"0\"\n";
    EXPECT_EQ(readFile(path), kDashes + "\n#Group= 1\n" + stamp + "TIME= 0\n" + variableLines("1.5") + kDashes +
                                  "\n#Group= 2\n" + stamp + "TIME= 2.5\n" + variableLines("3"));

    // Without the stamp lines a block is the dashed line, TIME and the variables.
    const std::string bare = folder.file("bare.rpt");
    writeTwoBlocks(model, bare, false);
    // Only the start is compared: with no stamp lines, TIME follows the dashes at once.
    const std::string start = kDashes + "\nTIME= 0\nflag= TRUE\t(-)\n";
    EXPECT_EQ(readFile(bare).substr(0, start.size()), start);
}

TEST(StationaryReport, CsvHeaderAndBlocksReadBackWithPython)
{
    NoVersionBlock noVersion;
    TempDir folder;
    ReportModel model;
    model.setValues();
    // The CSV report takes its separator from the solver, as its constructor has no argument for
    // one, so this must be set before the report is made.
    model.solver().listSeparator = ";";
    const std::string path = folder.file("steady.csv");
    writeTwoBlocks(model, path, true);
    const char* const script = R"(
import csv, sys
for row in csv.reader(open(sys.argv[1], newline='', encoding='utf-8'), delimiter=';'):
    print('|'.join(row))
)";
    const auto read = reporttest::runPython(script, {path});
    // Every row has three cells. A stamp line has no units, so its third cell is empty and the
    // joined text ends in "|"; the quotes around C1 are CSV quoting and are gone after reading.
    const std::string stamp = "#Group|1|\n#Case|C1|\n#Calc|calc line|\n#Point|P|\n#Status|STEADY_OK|\nRUV|0|\n";
    const std::string block = "TIME|0|\nflag|TRUE|(-)\nmode|ON|(-)\nn|42|(-)\ns|a<b & \"c\"|(-)\nx|1.5|(m)\n"
                              "y|0.000123456789|(-)\n";
    const std::string first = "VARIABLE|VALUE|UNITS\n" + kDashes + "||\n" + stamp + block;
    // Compares the first block as a prefix. The size check comes first so that a short file is
    // shown whole instead of giving a confusing difference.
    ASSERT_GE(read.output.size(), first.size()) << readFile(path);
    EXPECT_EQ(read.output.substr(0, first.size()), first);
}

TEST(StationaryReport, XmlAndHtmlPassTheirParsers)
{
    if (!testsupport::haveProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    TempDir folder;
    ReportModel model;
    model.setValues();
    const std::string xml = folder.file("steady.xml");
    writeTwoBlocks(model, xml, true);
    // The error stream is joined to the output because xmllint can print a warning and still exit
    // with 0; the empty output below rules that out.
    auto lint = runCommand("xmllint --noout " + shellQuote(xml) + " 2>&1");
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    EXPECT_EQ(lint.output, "");
    const char* const script = R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print('|'.join(f.get('name') for f in root.find('header')))
for stamp in root.findall('timeStamp'):
    print(stamp.get('group'), stamp.get('time'))
    for v in stamp.findall('var'):
        print('%s|%s|%s' % (v.get('name'), v.get('v'), v.get('units')))
)";
    const auto read = reporttest::runPython(script, {xml});
    // Variables without units read as "-", while the stamp fields and TIME have an empty units
    // text. The prefix ends with the heading of the second timeStamp, which proves its group
    // number 2 and its time 2.5.
    const std::string first = "VARIABLE|VALUE|UNITS\n1 0\n" + kDashes +
                              "||\n#Group|1|\n#Case|C1|\n#Calc|calc line|\n#Point|P|\n#Status|STEADY_OK|\nRUV|0|\n"
                              "TIME|0|\nflag|TRUE|-\nmode|ON|-\nn|42|-\ns|a<b & \"c\"|-\nx|1.5|m\n"
                              "y|0.000123456789|-\n2 2.5\n";
    ASSERT_GE(read.output.size(), first.size()) << read.output;
    EXPECT_EQ(read.output.substr(0, first.size()), first);

    const std::string html = folder.file("steady.htm");
    // The same model is used again and x is still 3 from the XML run, so both HTML blocks show 3.
    writeTwoBlocks(model, html, true);
    const std::string page = readFile(html);
    EXPECT_NE(page.find("<tr><td>x</td><td>3</td><td>m</td></tr>\n"), std::string::npos) << page;
    EXPECT_NE(page.find("<tr><td>TIME</td><td>0</td><td>&nbsp;</td></tr>\n"), std::string::npos);
    // In HTML text only "<" and "&" need escaping; the quotes stay as they are, both the outer
    // pair and those within the value.
    EXPECT_NE(page.find("<tr><td>s</td><td>\"a&lt;b &amp; \"c\"\"</td><td>-</td></tr>\n"), std::string::npos);
    lint = runCommand("xmllint --html --noout " + shellQuote(html) + " 2>&1");
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    EXPECT_EQ(lint.output, "");
}

TEST(StationaryReport, UnopenableFileWritesNoBlock)
{
    TempDir folder;
    ReportModel model;
    INTEG_solver& solver = model.solver();
    const std::string path = folder.file("missing/steady.rpt");
    // Emptied so that the count below covers only what the failed open reports. The folder
    // "missing" is never created, which is what makes the open fail.
    model.results.clear();
    RPT_stationary report(&solver, path.c_str(), kList, false, -1, true, true, true);
    EXPECT_FALSE(report.isOk());
    ASSERT_EQ(model.results.size(), 1u);
    EXPECT_EQ(model.results[0].code, 211);
    INTEG_calculation_stamp stamp = steadyStamp();
    // A report whose file did not open takes the update without a crash and counts no block.
    report.update(0.0, &stamp);
    EXPECT_EQ(report.rowCounter(), 0);
    // The report is a local object, so it is only detached. deleteView would destroy it here and
    // the end of the scope would destroy it again.
    solver.detachView(path);
}

TEST(StationaryReport, FactoryAnswersOnlyItsClassName)
{
    NoVersionBlock noVersion;
    TempDir folder;
    ReportModel model;
    INTEG_solver& solver = model.solver();
    const std::string path = folder.file("made.rpt");
    // A name one letter short, the name of another class and a name one letter too long: the
    // comparison has to cover the whole name.
    for (const char* other : {"RPT_stationar", "RPT_table", "RPT_stationaryX"})
        EXPECT_EQ(createStationaryView(other, &solver, path.c_str(), "x"), nullptr) << other;
    MVC_view* view = createStationaryView("RPT_stationary", &solver, path.c_str(), "x");
    ASSERT_NE(dynamic_cast<RPT_stationary*>(view), nullptr);
    EXPECT_EQ(solver.findView(path), view);
    INTEG_calculation_stamp stamp = steadyStamp();
    view->update(4.0, &stamp);
    solver.deleteView(path);
    // x is 0 because setValues is not called here. The factory takes no flags, and its report
    // includes the stamp lines.
    EXPECT_EQ(readFile(path), kDashes + "\n#Group= 1\n#Case= \"C1\"\n#Calc= \"calc line\"\n#Point= \"P\"\n"
                                        "#Status= STEADY_OK\nRUV= \"0\"\nTIME= 4\nx= 0\t(m)\n");
}
