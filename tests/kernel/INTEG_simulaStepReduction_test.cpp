// The transient step-reduction report of the model's HTML log: when it is written, the ranking
// and the number of residue rows, the worst variable kept in view, the marked settings, the
// variables of TR_DBG_VARS, the closure equations, and well-formed HTML for any name or text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <sstream>
#include <string>
#include <vector>

#include "core/TKI_files.h"
#include "core/TKI_manager.h"
#include "plant_model.h"
#include "test_support.h"

using testsupport::PlantModel;

namespace {

// The parser of the log cuts it into sections at this text, so it has to match the heading the
// report writes character for character.
const char* const kHeading = "<h3>Step reduction detected in transient</h3>";

// The plant (states S2, S1, algebraics A1, A0) with 16 extra equations X5 .. X20 (texts
// "[k] X<k> = f<k>", the last one "P<LIMIT & Q"): 20 residues, the HTML log in a temporary
// folder, debug level 4.
struct ReportModel {
    // Declared before the model so that it is destroyed after it: the folder has to outlast the
    // model that logs into it.
    testsupport::TempDir dir;
    PlantModel model;
    std::vector<double> extraValues = std::vector<double>(16, 0.5);

    ReportModel()
    {
        model.solver();
        std::vector<std::string> names, texts;
        // The plant holds positions 0 to 3, so X<k> lands at position k - 1 and at index k - 5 of
        // the extra names. X7, for example, is position 6 and extra name 2.
        for (int k = 5; k <= 20; ++k) {
            names.push_back("X" + std::to_string(k));
            texts.push_back("[" + std::to_string(k) + "] X" + std::to_string(k) + " = f" +
                            std::to_string(k));
        }
        // Position 19 gets a text with no bracketed number and with characters that HTML must
        // escape.
        texts.back() = "P<LIMIT & Q";
        // The EXPECT form is needed here: a failing ASSERT returns from the function, which
        // GoogleTest does not allow in a constructor.
        EXPECT_TRUE(model.addExtraEquationsToPartition(16, extraValues.data(), nullptr, nullptr,
                                                       names.data(), texts.data()));
        EXPECT_EQ(model.nUnknowns, 20);
        model.manager()->errors_setLogIsActive(true, dir.path());
        model.setLogProgramme(true);
        model.setDebugLevel(4);
        // Residues start at zero, so only those a test sets can rank above the rest, and each
        // unknown gets a value of its own, 100 to 119.
        for (int p = 0; p < 20; ++p) {
            model.res[p] = 0.0;
            model.dyn[p] = 100.0 + p;
        }
    }
    // Residues whose magnitudes rank the positions in the given order (largest first).
    void rank(const std::vector<int>& order)
    {
        // Each position gets half the magnitude of the one before, and odd positions are negative,
        // so a ranking by signed value would come out wrong. For the order 3, 4, 5 the residues
        // are -1000, 500 and -250; the twentieth is still about 0.0019, well apart from zero.
        double magnitude = 1000.0;
        for (int p : order) {
            model.res[p] = (p % 2 == 0 ? 1.0 : -1.0) * magnitude;
            magnitude /= 2.0;
        }
    }
    // The sections written so far (each from its heading to the end of its last table).
    std::vector<std::string> sections()
    {
        // Closing the log first puts everything written so far into the file. The tests therefore
        // make all their reports before they ask for the sections.
        model.manager()->errors_close();
        const std::string path = dir.path() + "/simulation.log.html";
        // A log that was not created counts as empty and gives no sections, which is what the
        // tests below the debug level expect.
        const std::string log = fileExists(path) ? testsupport::readFile(path) : std::string();
        std::vector<std::string> out;
        for (std::size_t at = log.find(kHeading); at != std::string::npos;
             at = log.find(kHeading, at + 1)) {
            const std::size_t next = log.find(kHeading, at + 1);
            // The section ends at the last table before the next heading, or before the end of the
            // log when there is no next one. The 9 is the length of the closing tag with its
            // newline.
            const std::size_t end = log.rfind("</table>\n", next) + 9;
            out.push_back(log.substr(at, end - at));
        }
        return out;
    }
};

// The rows of the residues table, each from "<tr>" to "</tr>", without the header row.
std::vector<std::string> residueRows(const std::string& section)
{
    const std::size_t table = section.find("<h3> Biggest ");
    std::vector<std::string> rows;
    std::size_t at = section.find("<tr>", table);
    // The first row after the table's heading holds the column titles, so the search moves on once
    // more before collecting. Rows are then taken up to the end of the section, which relies on
    // the residues table being the last one in it.
    at = section.find("<tr>", at + 1);
    for (; at != std::string::npos; at = section.find("<tr>", at + 1))
        rows.push_back(section.substr(at, section.find("</tr>", at) + 5 - at));
    return rows;
}

// The JacPos cell (position + 1) of a residue row.
int jacobianPositionOf(const std::string& row)
{
    // Skips the cell with the row number, then reads from the end of the next cell's opening tag,
    // whatever its attributes. A row for position 6 yields 7.
    const std::size_t first = row.find("</td>");
    const std::size_t open = row.find("\">", first) + 2;
    return std::stoi(row.substr(open, row.find("</td>", open) - open));
}

// Positions wrap at the 20 unknowns: order(3, 20) gives 3 to 19 and then 0, 1, 2.
std::vector<int> order(int first, int count)
{
    std::vector<int> out;
    for (int p = first; p < first + count; ++p) out.push_back(p % 20);
    return out;
}

}  // namespace

TEST(StepReductionReport, NothingBelowDebugLevelFour)
{
    for (int level : {0, 1, 3}) {
        SCOPED_TRACE(level);
        ReportModel m;
        m.model.setDebugLevel(level);
        m.rank(order(0, 20));
        // X7 (position 6) has no value: a report would say so.
        m.model.reportTransientReduction(1.0, 2.0, 6, 0.5);
        EXPECT_TRUE(m.sections().empty());
        // The value of X7 was not even looked up, since that would have filed a report.
        EXPECT_TRUE(m.model.results.empty());
    }
    // Silence does not lower the level: the section is built (and goes nowhere).
    ReportModel m;
    m.model.setSilentMode(true);
    m.model.reportTransientReduction(1.0, 2.0, 6, 0.5);
    EXPECT_TRUE(m.sections().empty());
    // The report about X7 shows that the section was built, although silence kept it out of the
    // log.
    ASSERT_EQ(m.model.results.size(), 1u);
    EXPECT_EQ(m.model.results[0].code, 202);
}

TEST(StepReductionReport, RowsOfTheBiggestResiduesAndTheWorstVariable)
{
    struct Case {
        const char* what;
        int maxResidues;
        std::vector<int> ranking;
        int worst;
        // The row of the worst position (from 1, 0 for none).
        int yellowRow;
    };
    // Positions 3, 4, ..., 19, 0, 1, 2 by decreasing magnitude: 0 is ranked 18th.
    const std::vector<int> ranking = order(3, 20);
    // Position 0 is 18th, so with 15 wanted it is added as row 16. Position 6 is fourth and is
    // marked where it stands. With 25 wanted all 20 are listed and position 2 is the last. A count
    // of zero or less lists nothing, not even the worst variable.
    const std::vector<Case> cases = {
        {"worst ranked 18th", 15, ranking, 0, 16},
        {"worst among the first 15", 15, ranking, 6, 4},
        {"more wanted than there are", 25, ranking, 2, 20},
        {"none wanted", 0, ranking, 1, 0},
        {"a negative count", -3, ranking, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportModel m;
        m.model.TR_DBG_MAX_RESI = c.maxResidues;
        m.rank(c.ranking);
        m.model.reportTransientReduction(2.5, 4.0, c.worst, 0.75);
        const std::vector<std::string> sections = m.sections();
        ASSERT_EQ(sections.size(), 1u);
        const std::string& html = sections[0];
        EXPECT_NE(html.find("<h3> Biggest " + std::to_string(c.maxResidues) +
                            " residues. Use TR_DBG_MAX_RESI to change the number (Jacobian size= "
                            "20)</h3>"),
                  std::string::npos);
        const std::vector<std::string> rows = residueRows(html);
        // The negative count is handled before the cast, which would turn -3 into a huge unsigned
        // number.
        const std::size_t listed =
            c.maxResidues < 0 ? 0 : std::min<std::size_t>(20, static_cast<std::size_t>(c.maxResidues));
        // Only the listed part of the ranking is searched; the end of that part means the worst
        // position is missing from it.
        const bool worstListed =
            std::find(c.ranking.begin(), c.ranking.begin() + static_cast<long>(listed), c.worst) !=
            c.ranking.begin() + static_cast<long>(listed);
        const std::size_t expectedRows = listed + (listed > 0 && !worstListed && listed < 20 ? 1 : 0);
        ASSERT_EQ(rows.size(), expectedRows);
        for (std::size_t k = 0; k < rows.size(); ++k) {
            SCOPED_TRACE("row " + std::to_string(k + 1));
            // Rows are numbered by their place in the table, so the added row reads 16 and not its
            // true rank of 18.
            EXPECT_EQ(rows[k].rfind("<tr><td nowrap=\"nowrap\">" + std::to_string(k + 1) + "</td>", 0), 0u)
                << rows[k];
            const int position = k < listed ? c.ranking[k] : c.worst;
            EXPECT_EQ(jacobianPositionOf(rows[k]), position + 1);
            const bool yellow = rows[k].find("<td bgcolor= \"yellow\" nowrap=\"nowrap\">") != std::string::npos;
            EXPECT_EQ(yellow, static_cast<int>(k + 1) == c.yellowRow);
            // Positions 0 and 1 are the states S2 and S1; everything from position 2 on is
            // algebraic.
            EXPECT_NE(rows[k].find(position < 2 ? ">Dynamic<" : ">Algebraic<"), std::string::npos);
            std::ostringstream residue;
            // The cell keeps the sign and shows up to 15 significant digits, so the expected text
            // is formatted the same way from the stored residue.
            residue.precision(15);
            residue << "<td nowrap=\"nowrap\"><b>" << m.model.res[position] << "</b></td>";
            EXPECT_NE(rows[k].find(residue.str()), std::string::npos) << rows[k];
        }
    }
}

TEST(StepReductionReport, EqualMagnitudesKeepThePositionOrder)
{
    ReportModel m;
    m.model.TR_DBG_MAX_RESI = 4;
    // Magnitude 3 is shared by positions 5, 9 and 12, set out of order and once with a minus sign.
    // They must come out as 6, 10 and 13, counted from 1, followed by position 2 as 3. The worst
    // variable, position 5, is already listed, so no fifth row is added.
    m.model.res[9] = -3.0;
    m.model.res[5] = 3.0;
    m.model.res[12] = 3.0;
    m.model.res[2] = 1.0;
    m.model.reportTransientReduction(1.0, 2.0, 5, 0.1);
    const std::vector<std::string> rows = residueRows(m.sections().at(0));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(jacobianPositionOf(rows[0]), 6);
    EXPECT_EQ(jacobianPositionOf(rows[1]), 10);
    EXPECT_EQ(jacobianPositionOf(rows[2]), 13);
    EXPECT_EQ(jacobianPositionOf(rows[3]), 3);
}

TEST(StepReductionReport, SettingsTablesAndTheWorstVariablesValue)
{
    ReportModel m;
    PlantModel& model = m.model;
    model.IMETHOD = 20;
    model.LAST_INTEG_STEP = 0.125;
    model.ABS_ERROR = 1e-7;
    model.REL_ERROR = 1e-5;
    // A maximum step of -1 is shown without a mark, while the 0.5 of the second report turns
    // orange.
    model.MAX_INTEG_STEP = -1.0;
    model.INIT_INTEG_STEP = 0.01;
    model.TR_MAX_ORDER = 3;
    model.dyn[2] = 7.25;  // A1
    // The factor 1/3 is expected as 0.33333, five significant digits, unlike the residues with
    // their 15.
    model.reportTransientReduction(2.5, 1.0 / 3.0, 2, -1.0);
    // Method 20 is shown as RK45; 99 has no name in the report and must still give a complete row.
    model.IMETHOD = 99;
    model.MAX_INTEG_STEP = 0.5;
    model.reportTransientReduction(2.5, 8.0, 2, -1.0);
    const std::vector<std::string> sections = m.sections();
    ASSERT_EQ(sections.size(), 2u);

    const std::string& first = sections[0];
    EXPECT_NE(first.find("<td nowrap=\"nowrap\"><b>TIME</b></td><td nowrap=\"nowrap\"><b>LAST_INTEG_STEP"
                         "</b></td><td nowrap=\"nowrap\"><b>Step reduction factor</b></td>"),
              std::string::npos);
    EXPECT_NE(first.find("<tr><td nowrap=\"nowrap\">2.5</td><td nowrap=\"nowrap\">0.125</td><td "
                         "nowrap=\"nowrap\">0.33333</td><td nowrap=\"nowrap\">RK45</td><td "
                         "nowrap=\"nowrap\">1e-07</td><td nowrap=\"nowrap\">1e-05</td><td "
                         "nowrap=\"nowrap\">-1</td><td bgcolor= \"orange\" "
                         "nowrap=\"nowrap\">0.01</td></tr>\n"),
              std::string::npos)
        << first;
    // The worst variable with its value and the method's error (-1: none).
    EXPECT_NE(first.find("<tr><td nowrap=\"nowrap\">A1</td><td nowrap=\"nowrap\">7.25</td><td "
                         "nowrap=\"nowrap\">-1</td></tr>\n"),
              std::string::npos);
    // Changed settings are orange; TR_ENABLE_ALG_ERR_TEST is TRUE when the model has none.
    EXPECT_NE(first.find("<tr><td nowrap=\"nowrap\">15</td><td nowrap=\"nowrap\"></td><td "
                         "bgcolor= \"orange\" nowrap=\"nowrap\">3</td><td nowrap=\"nowrap\">0</td>"),
              std::string::npos);
    EXPECT_NE(first.find("<td nowrap=\"nowrap\">TRUE</td></tr>\n"), std::string::npos);

    const std::string& second = sections[1];
    EXPECT_NE(second.find("<td nowrap=\"nowrap\">UNKNOWN_METHOD</td>"), std::string::npos);
    EXPECT_NE(second.find("<td bgcolor= \"orange\" nowrap=\"nowrap\">0.5</td><td bgcolor= "
                          "\"orange\" nowrap=\"nowrap\">0.01</td>"),
              std::string::npos);
    // A1 has a value, so neither report files a warning, not even for the unknown method.
    EXPECT_TRUE(model.results.empty());
}

TEST(StepReductionReport, WorstVariableWithoutAValue)
{
    struct Case {
        const char* what;
        const char* name;
        int code;
    };
    // Position 6 is named as the case says: no variable of that name, or one that is no number.
    for (const Case& c : {Case{"unknown name", "X7", 202}, Case{"a text variable", "LABEL", 209}}) {
        SCOPED_TRACE(c.what);
        ReportModel m;
        // Index 2 of the extra names is position 6, the worst position passed to the report.
        m.model.getSolver()->extraUnknownNames[2] = c.name;
        m.model.reportTransientReduction(1.0, 2.0, 6, 0.5);
        const std::string html = m.sections().at(0);
        // The cell then shows DBL_MIN, the smallest normal double, in place of the value, and the
        // rest of the section is still written.
        EXPECT_NE(html.find(std::string("<tr><td nowrap=\"nowrap\">") + c.name +
                            "</td><td nowrap=\"nowrap\">2.2250738585072e-308</td>"),
                  std::string::npos)
            << html;
        ASSERT_EQ(m.model.results.size(), 1u);
        EXPECT_EQ(m.model.results[0].code, c.code);
        EXPECT_EQ(m.model.results[0].severity, 7);
        EXPECT_NE(m.model.results[0].message.find(c.name), std::string::npos);
    }
}

TEST(StepReductionReport, VariablesOfTrDbgVarsAndClosureEquations)
{
    ReportModel m;
    PlantModel& model = m.model;
    // One variable for each kind of value: real, integer, boolean, string and enumeration. The
    // label also needs its "<" escaped.
    model.TR_DBG_VARS = "B N FLAG LABEL MODE";
    ASSERT_TRUE(model.setValueReal("B", 2.5));
    ASSERT_TRUE(model.setValueInt("N", 4));
    ASSERT_TRUE(model.setValueBool("FLAG", true));
    ASSERT_TRUE(model.setValueString("LABEL", "a<b"));
    ASSERT_TRUE(model.setValueEnum("MODE", "ON"));
    // With all 20 residues listed, the equation of any position can be looked up below.
    model.TR_DBG_MAX_RESI = 20;
    model.reportTransientReduction(1.0, 2.0, 0, 0.5);
    const std::string html = m.sections().at(0);
    EXPECT_NE(html.find("<h3>Variables requested by the user with variable TR_DBG_VARS= \"B N FLAG "
                        "LABEL MODE\"</h3>\n"),
              std::string::npos);
    EXPECT_NE(html.find("<td bgcolor= \"orange\" nowrap=\"nowrap\">B N FLAG LABEL MODE</td>"),
              std::string::npos);
    for (const char* row : {"<tr><td nowrap=\"nowrap\">B</td><td nowrap=\"nowrap\">2.5</td><td "
                            "nowrap=\"nowrap\">BOUNDARY</td></tr>\n",
                            "<tr><td nowrap=\"nowrap\">N</td><td nowrap=\"nowrap\">4</td>",
                            "<tr><td nowrap=\"nowrap\">FLAG</td><td nowrap=\"nowrap\">TRUE</td>",
                            "<tr><td nowrap=\"nowrap\">LABEL</td><td nowrap=\"nowrap\">a&lt;b</td>",
                            "<tr><td nowrap=\"nowrap\">MODE</td><td nowrap=\"nowrap\">ON</td>"}) {
        EXPECT_NE(html.find(row), std::string::npos) << row;
    }
    // An equation text holding "IN [" shows its partition part; others are shown whole.
    const std::vector<std::string> rows = residueRows(html);
    ASSERT_EQ(rows.size(), 20u);
    const auto rowOf = [&](int position) {
        for (const std::string& row : rows)
            if (jacobianPositionOf(row) == position + 1) return row;
        // An empty string for a missing position makes the searches below fail instead of stopping
        // the test.
        return std::string();
    };
    EXPECT_NE(rowOf(1).find("<td nowrap=\"nowrap\">[2] S1' = -S1</td></tr>"), std::string::npos);
    EXPECT_NE(rowOf(0).find("<td nowrap=\"nowrap\">S2' = 0.0</td></tr>"), std::string::npos);
    EXPECT_NE(rowOf(2).find("<td nowrap=\"nowrap\">[1] A1 - A0 = 0</td></tr>"), std::string::npos);
    EXPECT_NE(rowOf(19).find("<td nowrap=\"nowrap\">P&lt;LIMIT &amp; Q</td></tr>"),
              std::string::npos);

    // A pattern that matches nothing leaves the table out.
    ReportModel none;
    none.model.TR_DBG_VARS = "NO_SUCH_*";
    none.model.reportTransientReduction(1.0, 2.0, 0, 0.5);
    EXPECT_EQ(none.sections().at(0).find("Variables requested by the user"), std::string::npos);
}

TEST(StepReductionReport, SectionIsWellFormedHtmlWhateverTheTexts)
{
    ReportModel m;
    m.model.TR_DBG_VARS = "LABEL";
    ASSERT_TRUE(m.model.setValueString("LABEL", "x<y & z"));
    // All rows are needed: position 19, whose text holds the special characters, has the smallest
    // residue here and is also the worst variable.
    m.model.TR_DBG_MAX_RESI = 20;
    m.rank(order(0, 20));
    m.model.reportTransientReduction(1.0, 2.0, 19, 0.5);
    const std::string section = m.sections().at(0);
    testsupport::TempDir dir;
    const std::string file = dir.file("section.html");
    // The section is only a fragment of the log, so it is wrapped into a whole document before the
    // check.
    testsupport::writeFile(file, "<html><body>\n" + section + "</body></html>\n");
    // The messages of xmllint go to the error stream; joining it to the output lets the empty
    // output below stand for no complaint at all.
    const testsupport::CommandResult lint =
        testsupport::runCommand("xmllint --html --noout " + testsupport::shellQuote(file) + " 2>&1");
    EXPECT_EQ(lint.exitCode, 0);
    EXPECT_EQ(lint.output, "") << section;
}
