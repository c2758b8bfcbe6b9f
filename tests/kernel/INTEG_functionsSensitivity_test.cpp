// The sensitivity matrix report: the analysis warnings, the HTML fragment written out in full for
// a small matrix, the colours of the special cells, the text table of the trace, the page of the
// log folder (checked by xmllint), and the refused arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TKI_files.h"
#include "kernel/INTEG_functions.h"
#include "solver_fixture.h"
#include "test_support.h"

using testsupport::LoggedSolverModel;

namespace {

// Opens the scrolling box around a table; the full report below has three of them.
const char* const kDivision = "<div style=\"width: 100%; height: 100%; overflow: auto\">\n";
// Expected once, right after the overview table.
const char* const kLegend =
    "<p>Colors:</p>\n<ul>\n"
    "<li>Grey background means that a given point value is not null.</li>\n"
    "<li>White background means that a given point value is null.</li>\n"
    "<li>Blue background means the highest value in absolute value for a given row.</li>\n"
    "<li>Light-blue background means the minimum value in absolute value for a given row.</li>\n"
    "</ul>\n<p>Colors that point out problems:</p>\n<ul>\n"
    "<li>Orange background means that a row or column is equal to others (see number within cell).</li>\n"
    "<li>Red background means that row or column is null.</li>\n"
    "<li>Black background means that a given point cannot be calculated.</li>\n"
    "</ul>\n<br/>\n";

// The text goes in unchanged, so a caller expecting escaped output must pass it escaped, as in
// head("&lt;c&gt;").
std::string head(const std::string& text)
{
    return "<th nowrap=\"nowrap\"><b>" + text + "</b></th>";
}

// A coloured cell as pattern mode writes it; numeric mode writes cells without bgcolor.
std::string cell(const std::string& colour, const std::string& text)
{
    return "<td nowrap=\"nowrap\" bgcolor=\"" + colour + "\">" + text + "</td>";
}

// A matrix with its names and references, and the model it is reported for.
struct Report {
    // Holds the model, its log folder and the logs that the checks read back.
    LoggedSolverModel run;
    int rows;
    int columns;
    // Stored row by row: with 2 rows and 3 columns, {1, 0, 2, 3, 0, 4} has the rows 1 0 2 and 3 0
    // 4, so column 2 is null.
    std::vector<double> matrix;
    std::vector<std::string> rowNames;
    std::vector<std::string> columnNames;
    std::vector<double> residueReferences;
    std::vector<double> variableReferences;
    // One entry for each matrix cell, in the same order: 1 for a calculated point, 0 for one that
    // could not be calculated.
    std::vector<int> validity;

    // The matrix must hold r * c values, because the report gets only a bare pointer and the two
    // counts.
    Report(int r, int c, std::vector<double> m) : rows(r), columns(c), matrix(std::move(m))
    {
        // The model acts as its own main model.
        run.model.setMainModelPtr(&run.model);
        for (int i = 0; i < rows; ++i) rowNames.push_back("res" + std::to_string(i + 1));
        for (int j = 0; j < columns; ++j) columnNames.push_back("x" + std::to_string(j + 1));
        // Residue references go with the rows and variable references with the columns. Tests that
        // check the printed references replace these defaults.
        residueReferences.assign(static_cast<std::size_t>(rows), 1.0);
        variableReferences.assign(static_cast<std::size_t>(columns), 0.0);
        // Sized from the member, since the parameter m has already been moved from.
        validity.assign(matrix.size(), 1);
    }
    // Runs the report with both sets of references, which turns on the warnings and the overview.
    // The validity array is passed in any case, but it counts only when useValidity is true.
    bool analyse(const std::string& title, const std::string& comment, const std::string& corner, bool pattern,
                 bool useValidity = false)
    {
        return run.model.matPrintSensitivity(rows, columns, matrix.data(), useValidity, validity.data(),
                                             rowNames.data(), columnNames.data(), residueReferences.data(),
                                             variableReferences.data(), title, comment, corner, pattern);
    }
    // Runs the plain report: no references and no validity, so nothing is analysed.
    bool print(const std::string& title, const std::string& comment, const std::string& corner, bool pattern)
    {
        return run.model.matPrint(rows, columns, matrix.data(), false, nullptr, rowNames.data(),
                                  columnNames.data(), title, comment, corner, pattern);
    }
    std::string pagePath() const { return run.dir.file("log/sensitivity_study.log.html"); }
    // The fragment of the last report, as the page holds it.
    std::string fragment() const
    {
        // Cuts out the text between the opening of the main block and the closing tags of the
        // page. The end is searched from the back, so the last match counts. An empty result means
        // that one of the two markers was not found.
        const std::string page = run.logPage("sensitivity_study.log.html");
        const std::string start = "<div data-role=\"main\" class=\"ui-content\">\n";
        const std::string end = "\n<br/><br/><br/></div></div></body></html>";
        const std::size_t from = page.find(start);
        const std::size_t to = page.rfind(end);
        if (from == std::string::npos || to == std::string::npos) return std::string();
        return page.substr(from + start.size(), to - from - start.size());
    }
};

}  // namespace

TEST(SensitivityReport, EqualRowsInFull)
{
    Report r(2, 2, {1, 2, 1, 2});
    // The semicolon splits a residue expression over two lines, so "a;b" is expected as a<br/>b.
    r.rowNames = {"a;b", "c"};
    // Non-zero references print with one decimal and an exponent, so 0.5 becomes 5.0e-01 and 100
    // becomes 1.0e+02, while zero prints as a bare 0.
    r.variableReferences = {0.5, 0.0};
    r.residueReferences = {100.0, -2.0};
    // The captured text builds up over reports, so it is emptied before a check of what this one
    // printed.
    capturedScreen().clear();
    ASSERT_TRUE(r.analyse("J", "", "R", true));
    // Only the rows are flagged, since the columns (1, 1) and (2, 2) differ. Both rows carry r1,
    // the first row of their group, in the overview, while the detailed matrix keeps the values
    // and shows the group by colour alone.
    const std::string expected =
        "<h2>J</h2>\n"
        "<p>WARNING: Rows 1 and 2 are equal<br/></p>\n"
        // The overview: the non-zero cells of the equal rows carry the group.
        "<h3>Overview</h3>\n" + std::string(kDivision) +
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" summary=\"J_summary\">\n"
        "<tr>" + head("R") + head("v1") + head("v2") + "</tr>\n"
        "<tr><td nowrap=\"nowrap\"><b>r1</b></td>" + cell("orange", "r1") + cell("orange", "r1") + "</tr>\n"
        "<tr><td nowrap=\"nowrap\"><b>r2</b></td>" + cell("orange", "r1") + cell("orange", "r1") + "</tr>\n"
        "</table>\n</div>\n" + kLegend +
        // Variable k beside residue k.
        "<h3>Variables and residue expressions</h3>\n" + kDivision +
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" summary=\"vars and res\">\n<tr>\n" +
        head("Var") + "\n" + head("Var Name") + "\n" + head("Var Reference") + "\n" + head("Residue") + "\n" +
        head("Residue Reference") + "\n" + head("Residue Expression") + "\n</tr>\n"
        "<tr>" + cell("white", "<b>v1</b>") + cell("white", "x1") + cell("white", "         5.0e-01") +
        cell("orange", "<b>r1</b>") + cell("orange", "         1.0e+02") + cell("orange", "a<br/>b") + "</tr>"
        "<tr>" + cell("white", "<b>v2</b>") + cell("white", "x2") + cell("white", "          0") +
        cell("orange", "<b>r2</b>") + cell("orange", "        -2.0e+00") + cell("orange", "c") + "</tr>"
        "</table>\n</div>\n"
        // The detailed matrix.
        "<h3>Detailed matrix</h3>\n" + kDivision +
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" summary=\"J\">\n"
        "<tr>" + head("R") + head("x1") + head("x2") + "</tr>\n"
        "<tr><td nowrap=\"nowrap\"><b>r1</b></td>" + cell("orange", "         1.0e+00") +
        cell("orange", "         2.0e+00") + "</tr>\n"
        "<tr><td nowrap=\"nowrap\"><b>r2</b></td>" + cell("orange", "         1.0e+00") +
        cell("orange", "         2.0e+00") + "</tr>\n"
        "</table>\n</div>\n";
    EXPECT_EQ(r.fragment(), expected);
    // The same fragment went into the HTML log.
    EXPECT_NE(r.run.simulationLog().find(expected), std::string::npos);
    // The trace shows the warning and a table labelled by row numbers.
    EXPECT_NE(capturedScreen().find("WARNING: Rows 1 and 2 are equal\n\n"), std::string::npos) << capturedScreen();
}

TEST(SensitivityReport, WarningsOfTheAnalysis)
{
    struct Case {
        const char* what;
        int rows, columns;
        std::vector<double> matrix;
        const char* warnings;
    };
    // The all-zero case fixes the order: row 1, column 1, row 2, column 2. It also shows that null
    // rows are reported as null and not as equal to each other. Equal rows are paired with the
    // first of their group, so three of them give 1-2 and 1-3 but not 2-3. NaN never compares
    // equal, not even to itself, so two NaN rows give no warning. The single zero in the last case
    // does not make its column null.
    const Case cases[] = {
        {"a null row", 2, 2, {1, 2, 0, 0}, "WARNING: Row 2 is null\n"},
        {"the same null row twice", 2, 2, {0, 0, 0, 0},
         "WARNING: Row 1 is null\nWARNING: Column 1 is null\nWARNING: Row 2 is null\nWARNING: Column 2 is null\n"},
        {"a null column, found on the last row", 2, 3, {1, 0, 2, 3, 0, 4}, "WARNING: Column 2 is null\n"},
        {"three equal rows", 3, 2, {1, 2, 1, 2, 1, 2},
         "WARNING: Rows 1 and 2 are equal\nWARNING: Rows 1 and 3 are equal\n"},
        {"equal columns", 2, 3, {1, 5, 1, 2, 6, 2}, "WARNING: Columns 1 and 3 are equal\n"},
        {"NaN makes rows unequal", 2, 1, {std::nan(""), std::nan("")}, ""},
        {"nothing to say", 2, 2, {0.3, 0.7, 1, 0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new report for each case, so that the page read below comes from this matrix.
        Report r(c.rows, c.columns, c.matrix);
        ASSERT_TRUE(r.analyse("T", "", "", true));
        const std::string html = r.fragment();
        const std::string warnings = c.warnings;
        if (warnings.empty()) {
            EXPECT_EQ(html.find("WARNING"), std::string::npos) << html;
            continue;
        }
        // Each line end becomes a break, the last one included, so "WARNING: Row 2 is null\n" is
        // expected as <p>WARNING: Row 2 is null<br/></p>.
        std::string paragraph = warnings;
        // The search can go on from the same position because the inserted text has no line end of
        // its own.
        for (std::size_t at = paragraph.find('\n'); at != std::string::npos; at = paragraph.find('\n', at))
            paragraph.replace(at, 1, "<br/>");
        EXPECT_NE(html.find("<p>" + paragraph + "</p>\n"), std::string::npos) << html;
    }
}

TEST(SensitivityReport, ColoursOfExtremesNullsAndPointsNotCalculated)
{
    // Row 1: largest 0.7 (blue), smallest 0.3 (light blue), zero (white). Row 2 is null.
    Report r(2, 3, {0.3, -0.7, 0, 0, 0, 0});
    r.validity = {1, 1, 1, 1, 1, 1};
    ASSERT_TRUE(r.analyse("T", "", "", true));
    std::string html = r.fragment();
    // Extremes go by absolute value, so -0.7 is the largest. The zero at the end of row 1 is red
    // and not white because column 3 is zero in both rows, and a null column decides the colour of
    // its cells.
    EXPECT_NE(html.find("<tr><td nowrap=\"nowrap\"><b>r1</b></td>" + cell("#CFEBFD", "         3.0e-01") +
                        cell("#7AB9E1", "        -7.0e-01") + cell("red", "          0") + "</tr>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<tr><td nowrap=\"nowrap\"><b>r2</b></td>" + cell("red", "          0") +
                        cell("red", "          0") + cell("red", "          0") + "</tr>"),
              std::string::npos)
        << html;
    // The null row's residue cells are red, the null column's variable cells stay white.
    EXPECT_NE(html.find(cell("red", "<b>r2</b>")), std::string::npos);
    EXPECT_NE(html.find(cell("white", "<b>v3</b>")), std::string::npos);

    // A point that could not be calculated: black with NOK in pattern mode, NOK in numeric mode
    // and in the trace; ignored when validity is not used.
    Report v(1, 2, {1.5, 2.5});
    // Marks the second point, 2.5, as not calculated.
    v.validity = {1, 0};
    capturedScreen().clear();
    ASSERT_TRUE(v.analyse("T", "", "", true, true));
    EXPECT_NE(v.fragment().find(cell("black", "NOK")), std::string::npos);
    EXPECT_NE(capturedScreen().find("NOK"), std::string::npos);
    // Numeric mode writes the value as it is, without a colour, so NOK is the only sign of the
    // missing point.
    ASSERT_TRUE(v.analyse("T", "", "", false, true));
    EXPECT_NE(v.fragment().find("<td nowrap=\"nowrap\">1.5</td><td nowrap=\"nowrap\">NOK</td>"), std::string::npos)
        << v.fragment();
    // The same validity array is passed, but with the flag off 2.5 is printed again.
    ASSERT_TRUE(v.analyse("T", "", "", false, false));
    EXPECT_NE(v.fragment().find("<td nowrap=\"nowrap\">1.5</td><td nowrap=\"nowrap\">2.5</td>"), std::string::npos);
}

TEST(SensitivityReport, WithoutReferencesNoAnalysis)
{
    // The same equal rows that give a warning in EqualRowsInFull; here the missing references keep
    // the report silent about them.
    Report r(2, 2, {1, 2, 1, 2});
    r.rowNames = {"a", "b"};
    capturedScreen().clear();
    ASSERT_TRUE(r.print("T", "first line\nsecond", "", false));
    const std::string html = r.fragment();
    // A backward search from position 0 can match only at the very start, so this checks what the
    // fragment begins with.
    EXPECT_EQ(html.rfind("<h2>T</h2>\n<p>first line<br/>second</p>\n<h3>Detailed matrix</h3>\n", 0), 0u) << html;
    EXPECT_EQ(html.find("WARNING"), std::string::npos);
    EXPECT_EQ(html.find("Overview"), std::string::npos);
    // Numeric mode prints 1 where pattern mode prints 1.0e+00.
    EXPECT_NE(html.find("<tr><td nowrap=\"nowrap\"><b>a</b></td><td nowrap=\"nowrap\">1</td>"
                        "<td nowrap=\"nowrap\">2</td></tr>\n"),
              std::string::npos);
    // The trace: the title box, the comment, the table right-aligned (labels 10 + 3, columns
    // 15 + 3), a rule as long as the header line with its line end.
    const std::string header = std::string(11, ' ') + " |" + std::string(16, ' ') + "x1" + std::string(16, ' ') + "x2\n";
    // The box is four characters wider than the title, so "T" gets five stars. The header has 49
    // visible characters and a line end, which makes the rule 50 dashes long.
    const std::string expected = "\n\n*****\n* T *\n*****\n\n" "first line\nsecond\n\n" + header +
                                 std::string(header.size(), '-') + "\n" +
                                 std::string(10, ' ') + "a |" + std::string(17, ' ') + "1" + std::string(17, ' ') + "2\n" +
                                 std::string(10, ' ') + "b |" + std::string(17, ' ') + "1" + std::string(17, ' ') + "2\n\n";
    EXPECT_EQ(capturedScreen(), expected + "\n");

    // In pattern mode every cell is white.
    ASSERT_TRUE(r.print("", "", "", true));
    // An empty title and an empty comment leave out their elements altogether, so the fragment
    // starts with the matrix heading; the summary attribute stays, but empty.
    EXPECT_EQ(r.fragment().rfind("<h3>Detailed matrix</h3>\n", 0), 0u);
    EXPECT_NE(r.fragment().find("summary=\"\">"), std::string::npos);
    EXPECT_NE(r.fragment().find(cell("white", "         1.0e+00")), std::string::npos);
    // Rows 1 and 2 are still equal, but the orange groups come from the analysis, which did not
    // run.
    EXPECT_EQ(r.fragment().find("orange"), std::string::npos);
}

TEST(SensitivityReport, CommentsTitlesAndNamesAreShownAsText)
{
    Report r(1, 1, {2});
    // Holds markup, an ampersand and the semicolon that splits an expression, so escaping and
    // splitting are tested together.
    r.rowNames = {"<b>r</b>;a&b"};
    r.columnNames = {"x<1>"};
    ASSERT_TRUE(r.analyse("a \"<T>\" & b", "det(M) = 0\n<script>", "<c>", true));
    const std::string html = r.fragment();
    EXPECT_NE(html.find("<h2>a \"&lt;T&gt;\" &amp; b</h2>"), std::string::npos) << html;
    // A comment with det(M) = 0 gets the warning-red class, unlike the plain paragraph of the
    // previous test. Its line end becomes a real break while the tag after it is escaped.
    EXPECT_NE(html.find("<p class=\"warning-red\">det(M) = 0<br/>&lt;script&gt;</p>"), std::string::npos) << html;
    // Quotes have to be escaped inside an attribute, where they would end the value; in the
    // heading above they stay as they are.
    EXPECT_NE(html.find("summary=\"a &quot;&lt;T&gt;&quot; &amp; b_summary\""), std::string::npos) << html;
    EXPECT_NE(html.find(head("&lt;c&gt;") + head("x&lt;1&gt;")), std::string::npos) << html;
    // Only the semicolon of the name itself makes a break. Splitting after escaping would also cut
    // at the semicolon that ends &lt; or &amp;.
    EXPECT_NE(html.find(cell("white", "&lt;b&gt;r&lt;/b&gt;<br/>a&amp;b")), std::string::npos) << html;
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_EQ(html.find("<b>r</b>"), std::string::npos);

    // Comes after the text checks, so those still run where xmllint is not installed.
    if (!testsupport::haveProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    // Error output is joined to standard output, so that the empty-output check below also covers
    // the parser's messages.
    const testsupport::CommandResult check =
        testsupport::runCommand("xmllint --html --noout " + testsupport::shellQuote(r.pagePath()) + " 2>&1");
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(check.output, "");
}

TEST(SensitivityReport, MoreColumnsThanRows)
{
    // The rows are 1 0 0 2 0, then 0 1 0 0 3, then 0 0 1 4 5. No row or column is null or equal to
    // another, so the variable cells stay white.
    Report r(3, 5, {1, 0, 0, 2, 0, 0, 1, 0, 0, 3, 0, 0, 1, 4, 5});
    ASSERT_TRUE(r.analyse("wide", "", "", true));
    const std::string html = r.fragment();
    // Variables 4 and 5 have no residue beside them.
    const std::string empty = cell("white", "") + cell("white", "") + cell("white", "") + "</tr>";
    // The table has a line for each variable; past the last residue, the three residue cells are
    // present but empty, which keeps the columns aligned.
    EXPECT_NE(html.find(cell("white", "<b>v4</b>") + cell("white", "x4") + cell("white", "          0") + empty),
              std::string::npos)
        << html;
    EXPECT_NE(html.find(cell("white", "<b>v5</b>")), std::string::npos);
    EXPECT_EQ(html.find("<b>r4</b>"), std::string::npos);
}

TEST(SensitivityReport, ThePageIsWrittenOnlyOutsideADeck)
{
    Report r(1, 1, {2});
    ASSERT_TRUE(r.analyse("first", "", "", true));
    EXPECT_NE(r.fragment().find("<h2>first</h2>"), std::string::npos);
    ASSERT_TRUE(r.analyse("second", "", "", true));
    EXPECT_EQ(r.fragment().find("<h2>first</h2>"), std::string::npos);  // each call replaces the page

    Report deck(1, 1, {2});
    deck.run.model.deck = true;
    ASSERT_TRUE(deck.analyse("in a deck", "", "", true));
    // In a deck the separate page is left out, but the fragment still goes into the simulation
    // log.
    EXPECT_FALSE(fileExists(deck.pagePath()));
    EXPECT_NE(deck.run.simulationLog().find("<h2>in a deck</h2>"), std::string::npos);

    // Without the log flag no HTML at all, without the trace flag no text.
    Report quiet(1, 1, {2});
    // The two flags act separately: one governs the HTML, the other the text on the screen.
    quiet.run.model.setLogProgramme(false);
    quiet.run.model.setTraceProgramme(false);
    capturedScreen().clear();
    // Having nothing to write is not a failure, so the call still returns true.
    ASSERT_TRUE(quiet.analyse("quiet", "", "", true));
    EXPECT_FALSE(fileExists(quiet.pagePath()));
    EXPECT_EQ(capturedScreen(), "");
}

TEST(SensitivityReport, RefusedArgumentsWriteNothing)
{
    Report r(2, 2, {1, 2, 3, 4});
    // Called directly, because the helpers of Report always pass valid pointers.
    INTEG_functions& f = r.run.model;
    capturedScreen().clear();
    // Each call has one bad argument: no rows, a negative column count, then a null matrix, null
    // row names and null column names.
    EXPECT_FALSE(f.matPrintSensitivity(0, 2, r.matrix.data(), false, nullptr, r.rowNames.data(), r.columnNames.data(),
                                       nullptr, nullptr, "T", "", "", true));
    EXPECT_FALSE(f.matPrintSensitivity(2, -1, r.matrix.data(), false, nullptr, r.rowNames.data(),
                                       r.columnNames.data(), nullptr, nullptr, "T", "", "", true));
    EXPECT_FALSE(f.matPrint(2, 2, nullptr, false, nullptr, r.rowNames.data(), r.columnNames.data(), "T", "", "", true));
    EXPECT_FALSE(f.matPrint(2, 2, r.matrix.data(), false, nullptr, nullptr, r.columnNames.data(), "T", "", "", true));
    EXPECT_FALSE(f.matPrint(2, 2, r.matrix.data(), false, nullptr, r.rowNames.data(), nullptr, "T", "", "", true));
    // Arguments are refused before any output starts, so neither the title box nor the page may
    // appear.
    EXPECT_EQ(capturedScreen(), "");
    EXPECT_FALSE(fileExists(r.pagePath()));
}
