// The table report in its four formats on the report fixture, read back by outside readers:
// xmllint and Python's xml.etree for XML, Python's csv module for CSV (with the reals against
// Python's own '%.<digits>g'), xmllint's HTML parser; the plain-text file golden. Then the
// file's name and format, the separator, the failed open, and the factory.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report_model.h"
#include "reports/RPT_stationary.h"
#include "reports/RPT_table.h"
#include "test_support.h"
#include "xml/TKI_settings.h"

using reporttest::NoVersionBlock;
using reporttest::ReportModel;
using reporttest::steadyStamp;
using testsupport::TempDir;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::shellQuote;

namespace {

// The order given here is not kept: the columns come out sorted by name, as kFieldNames lists
// them.
const char* const kList = "x y w n mode flag s";

// Two rows (TIME 0, then TIME 2.5 with x = 3) around an internal calculation that writes none;
// the view is then deleted, which writes the tail.
void writeTwoRows(ReportModel& model, const std::string& path, const char* separator, bool unitsRow,
                  int digits)
{
    INTEG_solver& solver = model.solver();
    // Made with new because the table registers itself with the solver under its path and
    // deleteView(path) destroys it at the end.
    auto* table = new RPT_table(&solver, path.c_str(), kList, false, digits, true, true, separator, unitsRow, true);
    ASSERT_EQ(solver.findView(path), table);
    ASSERT_TRUE(table->isOk());
    INTEG_calculation_stamp stamp = steadyStamp();
    table->update(0.0, &stamp);
    // The internal calculation must add no row and not advance the counter, so the row of TIME 2.5
    // carries group number 2.
    INTEG_calculation_stamp internal = steadyStamp("steady-internal");
    table->update(1.0, &internal);
    // Changing x between the updates shows that each row takes the values of its own moment.
    solver.setValueAsString("x", "3", false, true);
    table->update(2.5, &stamp);
    EXPECT_EQ(table->rowCounter(), 2);
    // The table is gone after this call and its file is complete, so the callers read the path
    // only once this function has returned.
    solver.deleteView(path);
}

std::vector<std::vector<std::string>> splitRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::string cell;
        for (char c : line) {
            // \x1f is the character the Python scripts join cells with. It does not occur in the
            // values of these tests, whereas a comma or semicolon could be part of a cell.
            if (c == '\x1f') {
                cells.push_back(cell);
                cell.clear();
            } else {
                cell += c;
            }
        }
        // The last cell has no separator behind it and is added here. An empty line therefore
        // gives one empty cell, not an empty row.
        cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

// The order of the columns in every format: the six stamp fields, TIME, then the variables of
// kList by name. The tests rely on these positions, for instance 10 for s and 12 for x.
const std::vector<std::string> kFieldNames = {"#Group", "#Case", "#Calc", "#Point", "#Status", "RUV", "TIME",
                                              "flag",   "mode",  "n",     "s",      "w",       "x",   "y"};

// Every row of the CSV file as Python's csv module reads it (cells joined by \x1f), then one line
// per real cell that differs from Python's '%.<digits>g' of the value the model held.
std::string pythonCsv(const std::string& path, const std::string& separator, int digits)
{
    // Data starts at the third row, so the file must have been written with a units row. A real
    // that differs is printed as an extra line, which makes the caller's count of rows fail and
    // shows both texts.
    const char* const script = R"(
import csv, sys
path, sep, digits = sys.argv[1], sys.argv[2], int(sys.argv[3])
rows = list(csv.reader(open(path, newline='', encoding='utf-8'), delimiter=sep))
for row in rows:
    print('\x1f'.join(row))
header, data = rows[0], rows[2:]
reals = {'TIME': [0.0, 2.5], 'w': [12345.678901234] * 2, 'x': [1.5, 3.0], 'y': [0.000123456789012] * 2}
for name, values in reals.items():
    column = header.index(name)
    for row, value in zip(data, values):
        if row[column] != '%.*g' % (digits, value):
            print('MISMATCH', name, row[column], '%.*g' % (digits, value))
)";
    return reporttest::runPython(script, {path, separator, std::to_string(digits)})
        .output;
}

}  // namespace

TEST(TableReport, PlainTextIsGolden)
{
    NoVersionBlock noVersion;
    TempDir folder;
    ReportModel model;
    model.setValues();
    const std::string path = folder.file("results.rpt");
    // A null separator gives the tab in a plain-text file.
    writeTwoRows(model, path, nullptr, false, -1);
    // With no units row the units stand behind the name, as in x(m). A variable without units,
    // such as y, gets no "(-)".
    const std::string fields = "#Group\t#Case\t#Calc\t#Point\t#Status\tRUV\tTIME\tflag\tmode\tn\ts\tw(kg/s)\tx(m)\ty";
    const std::string stamp = "\"C1\"\t\"calc line\"\t\"P\"\tSTEADY_OK\t\"0\"";
    const std::string values = "TRUE\tON\t42\t\"a<b & \"c\"\"\t12345.6789";
    // Each row starts with a line break instead of ending with one, so the file has no line break
    // at its end.
    EXPECT_EQ(readFile(path), fields + "\n1\t" + stamp + "\t0\t" + values + "\t1.5\t0.000123456789" + "\n2\t" +
                                  stamp + "\t2.5\t" + values + "\t3\t0.000123456789");
}

TEST(TableReport, CsvWithUnitsRowReadsBackWithPython)
{
    NoVersionBlock noVersion;
    // The value -1 stands for the default of nine significant digits. For w = 12345.678901234 the
    // expected cell is 12345.6789 with -1 and 1.235e+04 with 4.
    for (int digits : {-1, 4}) {
        SCOPED_TRACE(digits);
        TempDir folder;
        ReportModel model;
        model.setValues();
        const std::string path = folder.file("results.csv");
        writeTwoRows(model, path, ";", true, digits);
        const auto rows = splitRows(pythonCsv(path, ";", digits == -1 ? 9 : digits));
        // Names, units and two data rows make four. A fifth row would be a MISMATCH line from the
        // script.
        ASSERT_EQ(rows.size(), 4u) << readFile(path);
        EXPECT_EQ(rows[0], kFieldNames);
        EXPECT_EQ(rows[1], std::vector<std::string>({"(-)", "(-)", "(-)", "(-)", "(-)", "(-)", "(-)", "(-)", "(-)",
                                                     "(-)", "(-)", "(kg/s)", "(m)", "(-)"}));
        for (std::size_t r = 2; r < rows.size(); ++r) {
            SCOPED_TRACE(r);
            ASSERT_EQ(rows[r].size(), kFieldNames.size());
            // Group numbers start at 1 while the data starts at index 2, so row 2 holds group 1
            // and row 3 holds group 2.
            EXPECT_EQ(rows[r][0], std::to_string(r - 1));
            // Cells 1 to 5 are the stamp's texts and 7 to 10 are flag, mode, n and s. TIME in cell
            // 6 and the reals in 11 to 13 are left out because the script has already compared
            // them.
            const std::vector<std::string> texts(rows[r].begin() + 1, rows[r].begin() + 6);
            EXPECT_EQ(texts, std::vector<std::string>({"C1", "calc line", "P", "STEADY_OK", "0"}));
            const std::vector<std::string> values(rows[r].begin() + 7, rows[r].begin() + 11);
            EXPECT_EQ(values, std::vector<std::string>({"TRUE", "ON", "42", "a<b & \"c\""}));
        }
    }
}

TEST(TableReport, XmlIsWellFormedAndEveryValueReadsBack)
{
    if (!testsupport::haveProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    TempDir folder;
    ReportModel model;
    model.setValues();
    const std::string path = folder.file("results.xml");
    // With the version block, whose text is escaped like every other value.
    writeTwoRows(model, path, nullptr, true, -1);
    const auto lint = runCommand("xmllint --noout " + shellQuote(path) + " 2>&1");
    // An exit code of 0 alone is not enough, as xmllint may still print warnings; the output has
    // to be empty too.
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    EXPECT_EQ(lint.output, "");

    const char* const script = R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print(root.tag, root.get('version'), root.find('dependencies') is not None)
print('\x1f'.join(f.get('name') for f in root.find('header')))
print('\x1f'.join(f.get('units') for f in root.find('header')))
print('\x1f'.join(f.get('type') for f in root.find('header')))
for stamp in root.findall('timeStamp'):
    print('\x1f'.join([stamp.get('group'), stamp.get('time')] + [v.get('v') for v in stamp.findall('var')]))
)";
    const auto read = reporttest::runPython(script, {path});
    const auto rows = splitRows(read.output);
    // One line for the root, three for the header (names, units, types) and one for each of the
    // two rows.
    ASSERT_EQ(rows.size(), 6u) << read.output;
    // Python's print puts spaces between its arguments, so this line has no \x1f and arrives as a
    // single cell.
    EXPECT_EQ(rows[0], std::vector<std::string>({"reportTable 1.0 True"}));
    EXPECT_EQ(rows[1], kFieldNames);
    EXPECT_EQ(rows[2], std::vector<std::string>({"-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "kg/s",
                                                 "m", "-"}));
    EXPECT_EQ(rows[3], std::vector<std::string>({"INTEGER", "STRING", "STRING", "STRING", "ENUM t_statusIntegration",
                                                 "STRING", "REAL", "BOOLEAN", "ENUM t_mode", "INTEGER", "STRING",
                                                 "REAL", "REAL", "REAL"}));
    // The script puts the group and time attributes in front of the 14 values, so every value sits
    // two places further on than in kFieldNames. The "1" and "0" of the attributes come again as
    // the cells #Group and TIME.
    EXPECT_EQ(rows[4], std::vector<std::string>({"1", "0", "1", "C1", "calc line", "P", "STEADY_OK", "0", "0",
                                                 "TRUE", "ON", "42", "a<b & \"c\"", "12345.6789", "1.5",
                                                 "0.000123456789"}));
    EXPECT_EQ(rows[5][0], "2");
    EXPECT_EQ(rows[5][1], "2.5");
    // x is at position 12 of kFieldNames, plus the two attributes: 14.
    EXPECT_EQ(rows[5][14], "3");
}

TEST(TableReport, HtmlPassesTheHtmlParser)
{
    if (!testsupport::haveProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    for (bool unitsRow : {false, true}) {
        SCOPED_TRACE(unitsRow);
        TempDir folder;
        ReportModel model;
        model.setValues();
        const std::string path = folder.file("results.htm");
        writeTwoRows(model, path, nullptr, unitsRow, -1);
        const std::string page = readFile(path);
        // Only "<" and "&" are escaped in a cell; quotes may stand as they are in HTML text.
        EXPECT_NE(page.find("<td>\"a&lt;b &amp; \"c\"\"</td>\n"), std::string::npos) << page;
        EXPECT_NE(page.find("<title>" + path + "</title>"), std::string::npos);
        const std::string tail = "</tbody>\n</table>\n</body>\n</html>\n";
        ASSERT_GE(page.size(), tail.size());
        // The closing tags are written when the view is deleted, so this also shows that
        // deleteView finished the file.
        EXPECT_EQ(page.substr(page.size() - tail.size()), tail);
        const auto lint = runCommand("xmllint --html --noout " + shellQuote(path) + " 2>&1");
        EXPECT_EQ(lint.exitCode, 0) << lint.output;
        EXPECT_EQ(lint.output, "") << page;
    }
}

TEST(TableReport, FileNameChoosesTheFormat)
{
    NoVersionBlock noVersion;
    struct Case {
        const char* name;
        int format;
        const char* opened;
    };
    // The name is searched for the known extensions anywhere in it, not only at its end. A name
    // with none of them is plain text, and ".rpt" is added only when the file part has no dot:
    // "results" becomes results.rpt, but RESULTS.HTM keeps its name.
    const Case cases[] = {
        {"results", MVC_reportingFormats::FORMAT_TEXT, "results.rpt"},
        {"results.txt", MVC_reportingFormats::FORMAT_TEXT, "results.txt"},
        // ".xml" is looked for before ".csv".
        {"data.xml.csv", MVC_reportingFormats::FORMAT_XML, "data.xml.csv"},
        // The search is case-sensitive ...
        {"RESULTS.HTM", MVC_reportingFormats::FORMAT_TEXT, "RESULTS.HTM"},
        // ... and covers the whole path; the file part without '.' gets ".rpt".
        {"dir.htm/out", MVC_reportingFormats::FORMAT_HTML, "dir.htm/out.rpt"},
        {"page.html", MVC_reportingFormats::FORMAT_HTML, "page.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        // The case "dir.htm/out" needs this folder to exist, or its file could not be opened.
        runCommand("mkdir -p " + shellQuote(folder.file("dir.htm")));
        ReportModel model;
        INTEG_solver& solver = model.solver();
        const std::string path = folder.file(c.name);
        // A local table, so it must be detached before the end of the loop body; otherwise the
        // model would keep a pointer to a destroyed view. The path used for that is the one given,
        // even where ".rpt" was added to the file's name.
        RPT_table table(&solver, path.c_str(), "", false, -1, true, true, nullptr, false, false);
        EXPECT_EQ(table.format(), c.format);
        EXPECT_EQ(table.filePath(), folder.file(c.opened));
        EXPECT_TRUE(table.isOk());
        EXPECT_TRUE(std::ifstream(folder.file(c.opened)).good());
        solver.detachView(path);
    }
}

TEST(TableReport, SeparatorFromArgumentListOrSetting)
{
    NoVersionBlock noVersion;
    struct Case {
        const char* file;
        const char* separator;
        const char* setting;  // null: none
        const char* chosen;
    };
    // An argument that is not empty wins over everything. Without one, a CSV file with no setting
    // takes the model's list separator, and the other formats take the decoded setting, or a tab
    // when it is absent or empty.
    const Case cases[] = {
        {"a.csv", "", nullptr, "|"},  // the model's list separator
        {"a.csv", "#", "\\b", "#"},
        {"a.rpt", "", nullptr, "\t"},
        {"a.rpt", "", "", "\t"},
        {"a.rpt", "", "\\t", "\t"},
        {"a.rpt", "", "\\b", " "},
        {"a.rpt", "", "\\x", "\\x"},
        {"a.rpt", "", ";", ";"},
        {"a.rpt", ",", "\\b", ","},
        {"a.htm", "", "\\b", " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " [" + c.separator + "] " + (c.setting ? c.setting : "none"));
        TempDir folder;
        ReportModel model;
        INTEG_solver& solver = model.solver();
        solver.listSeparator = "|";
        TKI_settings* settings = model.manager()->settings();
        settings->userConfigLoaded = true;
        // A null leaves the variable undefined, which is a different case from one defined as
        // empty, though both end in a tab.
        if (c.setting != nullptr) settings->userConfig.variables["DEFAULT_REPORT_SEPARATOR"] = c.setting;
        const std::string path = folder.file(c.file);
        RPT_table table(&solver, path.c_str(), "", false, -1, true, true, c.separator, false, false);
        EXPECT_EQ(table.separator(), c.chosen);
        solver.detachView(path);
    }
}

TEST(TableReport, SeparatorSettingDecodes)
{
    // The text is two characters, a backslash and a letter, and "\b" means a space here, not a
    // backspace. Whatever follows a known letter is dropped, so "\tab" is just a tab. An unknown
    // letter, a lone backslash and ordinary text come back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"\\t", "\t"}, {"\\n", "\n"}, {"\\b", " "}, {"\\r", "\r"}, {"\\tab", "\t"},
        {"\\x", "\\x"}, {";", ";"},   {"", ""},     {"\\", "\\"},
    };
    for (const auto& [text, decoded] : cases) EXPECT_EQ(decodeReportSeparator(text), decoded) << text;
}

TEST(TableReport, UnopenableFileIsReportedAndWritesNothing)
{
    TempDir folder;
    ReportModel model;
    INTEG_solver& solver = model.solver();
    const std::string path = folder.file("missing/results.csv");
    // Emptied so that the single message counted below is the one from the failed open.
    model.results.clear();
    auto* table = new RPT_table(&solver, path.c_str(), kList, false, -1, true, true, nullptr, false, true);
    EXPECT_FALSE(table->isOk());
    EXPECT_FALSE(table->outputOk());
    ASSERT_EQ(model.results.size(), 1u);
    EXPECT_EQ(model.results[0].code, 211);
    EXPECT_NE(model.results[0].message.find(path), std::string::npos) << model.results[0].message;
    INTEG_calculation_stamp stamp = steadyStamp();
    // An update on a table without a file must be ignored, leaving the counter at 0.
    table->update(0.0, &stamp);
    EXPECT_EQ(table->rowCounter(), 0);
    // The failed open did not remove the view, so it is still registered under its path and is
    // deleted in the usual way.
    solver.deleteView(path);
    EXPECT_FALSE(std::ifstream(path).good());
}

// A fatal open on a model whose reports throw leaves no view behind in the model.
TEST(TableReport, FatalOpenLeavesNoViewRegistered)
{
    TempDir folder;
    ReportModel model;
    // Makes the model's error reports throw, so the failed open leaves the constructor by an
    // exception.
    model.math = true;
    INTEG_solver& solver = model.solver();
    const std::string path = folder.file("missing/results.rpt");
    // When a constructor throws, C++ frees the memory but does not run that class's own
    // destructor. Any registration made before the throw has to be undone on the way out, or the
    // solver would keep a pointer to freed memory.
    EXPECT_THROW(new RPT_table(&solver, path.c_str(), kList, false, -1, true, true, nullptr, false, true),
                 ERROR_INFO);
    EXPECT_EQ(solver.findView(path), nullptr);
}

// A second view of a name the model holds is refused and must not truncate the first one's file.
TEST(TableReport, RefusedViewLeavesTheFileAlone)
{
    NoVersionBlock noVersion;
    TempDir folder;
    ReportModel model;
    model.setValues();
    INTEG_solver& solver = model.solver();
    const std::string path = folder.file("results.rpt");
    auto* first = new RPT_table(&solver, path.c_str(), "x", false, -1, true, true, nullptr, false, false);
    INTEG_calculation_stamp stamp = steadyStamp();
    first->update(0.0, &stamp);
    // Read while the first table is still open, so the row must have reached the file by the end
    // of update().
    const std::string written = readFile(path);
    {
        // A local object that never becomes the registered view, so it needs no detachView. Its
        // file must not be opened for writing, since that alone would empty the first table's
        // file.
        RPT_table second(&solver, path.c_str(), "y", false, -1, true, true, nullptr, false, false);
        EXPECT_FALSE(second.isOk());
        EXPECT_EQ(solver.findView(path), first);
    }
    // Compared after the block has ended, so the destructor of the refused table is covered as
    // well.
    EXPECT_EQ(readFile(path), written);
    // The last constructor argument is false here, so the header starts at TIME, without the stamp
    // fields.
    EXPECT_EQ(written, "TIME\tx(m)\n0\t1.5");
}

TEST(TableReport, HiddenVariableAndIdsWithoutStampFields)
{
    if (!testsupport::haveProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    NoVersionBlock noVersion;
    TempDir folder;
    ReportModel model;
    INTEG_solver& solver = model.solver();
    const std::string path = folder.file("ids.xml");
    {
        RPT_table table(&solver, path.c_str(), "hidden x y", false, -1, true, true, nullptr, false, false);
        // A variable that stops being editable leaves the header (made before) but not the rows.
        ASSERT_TRUE(solver.setVarProperty("x", 16, false));
        INTEG_calculation_stamp stamp = steadyStamp();
        table.update(0.0, &stamp);
        // Detached first because the table is a local object; the end of the block then destroys
        // it, and the file is read only after that.
        solver.detachView(path);
    }
    const std::string xml = readFile(path);
    EXPECT_NE(xml.find("<fieldName name=\"TIME\" units=\"-\" id = \"1\" type=\"REAL\"/>\n"
                       "<fieldName name=\"hidden\" units=\"-\" id = \"2\" type=\"REAL\"/>\n"
                       "<fieldName name=\"x\" units=\"m\" id = \"3\" type=\"REAL\"/>\n"
                       "<fieldName name=\"y\" units=\"-\" id = \"4\" type=\"REAL\"/>\n</header>\n"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<timeStamp group=\"1\" time = \"0\">\n<var id=\"1\" v= \"0\"/>\n<var id=\"2\" v= \"0\"/>\n"
                       "<var id=\"3\" v= \"0\"/>\n</timeStamp>\n"),
              std::string::npos)
        << xml;
}

TEST(TableReport, FactoryAnswersOnlyItsClassName)
{
    NoVersionBlock noVersion;
    TempDir folder;
    ReportModel model;
    INTEG_solver& solver = model.solver();
    const std::string path = folder.file("made.rpt");
    // One letter short, a trailing space, lower case, another class and an empty name: nothing but
    // the exact name is accepted.
    for (const char* other : {"RPT_tabl", "RPT_table ", "rpt_table", "RPT_stationary", ""})
        EXPECT_EQ(createTableView(other, &solver, path.c_str(), "x"), nullptr) << other;
    // A null class name is answered with null like any unknown one.
    EXPECT_EQ(createTableView(nullptr, &solver, path.c_str(), "x"), nullptr);
    MVC_view* view = createTableView("RPT_table", &solver, path.c_str(), "x");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(solver.findView(path), view);
    EXPECT_NE(dynamic_cast<RPT_table*>(view), nullptr);
    INTEG_calculation_stamp stamp = steadyStamp();
    view->update(0.0, &stamp);
    solver.deleteView(path);
    // A table from the factory includes the stamp fields, puts tabs between the columns and has
    // its units in the header. x is 0 because setValues is not called.
    EXPECT_EQ(readFile(path), "#Group\t#Case\t#Calc\t#Point\t#Status\tRUV\tTIME\tx(m)\n1\t\"C1\"\t\"calc line\"\t\"P\"\tSTEADY_OK\t\"0\"\t0\t0");
}

namespace {

// Texts that XML 1.0 cannot carry as they are, and what a parser must read instead.
struct HostileText {
    // The bytes given to the model, which need not be valid UTF-8.
    std::string value;
    // What an XML parser has to return for them, in UTF-8.
    std::string read;
};

// U+FFFD, the replacement character, as its three UTF-8 bytes.
const std::string kReplacement = "\xEF\xBF\xBD";

// Each byte that is not part of valid UTF-8 gives one replacement: two for the overlong C0 BC,
// three for the surrogate, four for the code above U+10FFFF, two for the sequence cut short. EF BF
// BE is well formed but XML excludes its character, so it gives one for all three bytes. The text
// "&lt;" must come back as those four characters, which needs its "&" escaped. In the last entry
// the literals are split because a hex escape would take the "a" of "and" as another digit.
const std::vector<HostileText> kHostileTexts = {
    {"bell\x07here", "bell" + kReplacement + "here"},
    {"\x02\x1b[0m", kReplacement + kReplacement + "[0m"},
    {"latin1 caf\xE9", "latin1 caf" + kReplacement},
    {"overlong \xC0\xBC \xE0\x80\xA6", "overlong " + kReplacement + kReplacement + " " + kReplacement +
                                            kReplacement + kReplacement},
    {"surrogate \xED\xA0\x80", "surrogate " + kReplacement + kReplacement + kReplacement},
    {"above \xF4\x90\x80\x80", "above " + kReplacement + kReplacement + kReplacement + kReplacement},
    {"cut \xE2\x82", "cut " + kReplacement + kReplacement},
    {"nonchar \xEF\xBF\xBE", "nonchar " + kReplacement},
    {"quotes \"'\" ]]> &lt; <a>", "quotes \"'\" ]]> &lt; <a>"},
    {"\xC3\xB1" "and\xC3\xBA \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC3\xB1" "and\xC3\xBA \xE2\x82\xAC \xF0\x9F\x98\x80"},
};

// NaN, the infinities, both ends of the double range, subnormals and a negative zero. What is
// printed for them is not compared; the files holding them must be well formed.
const char* const kHostileReals[] = {"nan", "inf", "-inf", "1.7976931348623157e308", "4.9406564584124654e-324",
                                     "-0.0", "2.2250738585072014e-308", "0.30000000000000004", "-1e-310",
                                     "123456789012345678"};

// The texts of s and of the labels, one per row (or block); the reals of x with them.
template <class Report>
void writeHostileRows(ReportModel& model, const std::string& path, Report* report)
{
    // A template because the body serves both report classes. The solver owns the report, and
    // deleteView at the end destroys it.
    INTEG_solver& solver = model.solver();
    ASSERT_TRUE(report->isOk());
    for (std::size_t i = 0; i < kHostileTexts.size(); ++i) {
        ASSERT_TRUE(solver.setValueAsString("s", kHostileTexts[i].value, false, true));
        // Both lists have ten entries, so each real is used once; the remainder keeps the index in
        // range if more texts are added.
        solver.setValueAsString("x", kHostileReals[i % (sizeof kHostileReals / sizeof *kHostileReals)], false, true);
        INTEG_calculation_stamp stamp = steadyStamp();
        // The same text goes into the labels too, as those take their own way into the file. The
        // \x02 in front of the calculation's name gives every row one more character to replace.
        stamp.caseName = kHostileTexts[i].value;
        stamp.calcName = "calc\x02" + kHostileTexts[i].value;
        report->update(static_cast<double>(i), &stamp);
    }
    solver.deleteView(path);
}

}  // namespace

// Table and stationary reports in XML of texts with control characters, bytes that are not UTF-8
// and markup, and of reals from NaN to the subnormals: xmllint reads every file, and Python reads
// U+FFFD where XML cannot carry what the model held.
TEST(XmlReports, HostileValuesGiveFilesThatXmlParsersRead)
{
    if (!testsupport::haveProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    // A table's values carry only an id that points into the header, while a stationary report
    // names each value, so the script tries the name first and then the id. Each entry ends in
    // \x1e, and the bytes are written directly so that the console's encoding cannot alter them.
    const char* const script = R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
names = {f.get('id'): f.get('name') for f in root.find('header')} if root.find('header') is not None else {}
for stamp in root.findall('timeStamp'):
    for v in stamp.findall('var'):
        name = v.get('name') or names.get(v.get('id'))
        if name in ('s', '#Case', '#Calc'):
            sys.stdout.buffer.write(('%s|%s\x1e' % (name, v.get('v'))).encode('utf-8'))
)";
    for (const bool table : {true, false}) {
        SCOPED_TRACE(table ? "REPORT_TABLE" : "REPORT_LIST");
        TempDir folder;
        ReportModel model;
        model.setValues();
        const std::string path = folder.file("hostile.xml");
        if (table) {
            // 17 digits print the reals in full, so the longest forms go through the parser as
            // well.
            writeHostileRows(model, path,
                             new RPT_table(&model.solver(), path.c_str(), kList, false, 17, true, true, nullptr, true, true));
        } else {
            writeHostileRows(model, path,
                             new RPT_stationary(&model.solver(), path.c_str(), kList, false, 17, true, true, true));
        }
        EXPECT_EQ(testsupport::xmllint("--noout", path), "") << readFile(path);

        std::string expected;
        // In each row the labels come before the variables, hence #Case, #Calc, s. The replacement
        // after "calc" stands for the \x02 that writeHostileRows puts there.
        for (const HostileText& text : kHostileTexts)
            expected += "#Case|" + text.read + "\x1e#Calc|calc" + kReplacement + text.read + "\x1es|" + text.read + "\x1e";
        EXPECT_EQ(reporttest::runPython(script, {path}).output, expected);
    }
}
