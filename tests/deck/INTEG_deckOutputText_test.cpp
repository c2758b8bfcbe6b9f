// The texts of the deck output file after its header: value fields against coreutils' printf,
// the case blocks of every mode and the final table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "deck/INTEG_deckFinalTable.h"
#include "deck/INTEG_deckOutputText.h"
#include "test_support.h"

namespace {

using testsupport::runCommand;
using testsupport::shellQuote;

INTEG_deckOutputValue number(const std::string& name, double value, const std::string& units = "")
{
    INTEG_deckOutputValue v;
    v.name = name;
    v.units = units;
    v.value = value;
    return v;
}

INTEG_deckOutputValue text(const std::string& name, const std::string& value)
{
    INTEG_deckOutputValue v;
    v.name = name;
    v.numeric = false;
    v.text = value;
    return v;
}

INTEG_deckOutputValue unreadable(const std::string& name)
{
    INTEG_deckOutputValue v = number(name, 0.0);
    v.readable = false;
    return v;
}

INTEG_deckCaseLabels labels(const std::string& caseLabel, const std::string& status = "STEADY_OK",
                            const std::string& ruv = "0")
{
    INTEG_deckCaseLabels l;
    l.metacase = "META";
    l.caseLabel = caseLabel;
    l.calc = "1";
    l.status = status;
    l.ruv = ruv;
    return l;
}

// The deck's final table.
struct FinalTable {
    INTEG_deckFinalTable table;

    void addRow(const INTEG_deckCaseLabels& l, int mode, const std::vector<INTEG_deckOutputValue>& outputs,
                std::ostream& errors)
    {
        addDeckFinalRow(table, l, mode, outputs, errors);
    }
    // The table's text; false (and out untouched) when there is nothing to write.
    bool text(std::string& out) const
    {
        std::string written;
        if (!table.write([&written](const std::string& piece) {
                written += piece;
                return true;
            }))
            return false;
        out = written;
        return true;
    }
};

std::string pad(const std::string& s, std::size_t w) { return s + std::string(s.size() < w ? w - s.size() : 0, ' '); }

TEST(DeckOutputText, NumbersEqualCoreutilsPrintf)
{
    std::vector<double> values = {0.0, -0.0, 0.005, 12.5, 2.5e6, 0.01, -0.01, 0.00999, 999999.5, 1.0e6, -1.0e6,
                                  123.456789, -7.25, 1.0e-300, 1.7e308, 4.9e-324, 1.0, 0.1, 0.33333, 65432.1};
    std::mt19937_64 engine(20261227);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    for (int i = 0; i < 300; ++i) {
        const double v = mantissa(engine) * std::pow(10.0, exponent(engine));
        values.push_back(i % 2 == 0 ? v : -v);
    }
    for (std::size_t width : {15u, 3u}) {
        std::string calls = "export LC_ALL=C; ";
        std::string got;
        for (double v : values) {
            char decimal[64];
            std::snprintf(decimal, sizeof decimal, "%.17g", v);
            const bool scientific = std::fabs(v) < 0.01 || std::fabs(v) >= 1.0e6;
            const std::string format = "%-" + std::to_string(width) + (scientific ? ".5e" : ".5f") + "|";
            calls += "/usr/bin/printf " + shellQuote(format) + " " + shellQuote(decimal) + "; ";
            got += deckOutputNumber(v, width) + "|";
        }
        const testsupport::CommandResult r = runCommand(calls);
        ASSERT_EQ(r.exitCode, 0);
        EXPECT_EQ(got, r.output) << "width " << width;
    }
}

TEST(DeckOutputText, ValueFields)
{
    const struct {
        INTEG_deckOutputValue v;
        bool blank;
        std::string field;
    } cases[] = {
        {number("A", 0.0), false, "0.00000e+00    "},
        {number("A", 0.005), false, "5.00000e-03    "},
        {number("A", 12.5), false, "12.50000       "},
        {number("A", 2500000.0), false, "2.50000e+06    "},
        {text("S", "NORMAL"), false, "\"NORMAL\"       "},
        {text("S", ""), false, "\"\"             "},
        {text("S", "a text longer than its field"), false, "\"a text longer than its field\""},
        {text("S", "say \"hi\""), false, "\"say \"\"hi\"\"\"   "},  // inner quotes doubled
        {number("A", 12.5), true, "               "},
        {text("S", "NORMAL"), true, "               "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(deckOutputValueField(c.v, 15, c.blank), c.field);
    }
    EXPECT_EQ(deckOutputUnitsCell(number("FN", 1, "kN")), "(kN)");
    EXPECT_EQ(deckOutputUnitsCell(number("BETA", 1, "")), "(-)");
    INTEG_deckOutputValue labelled = text("ENGSTATE", "x");
    labelled.units = "kN";
    EXPECT_EQ(deckOutputUnitsCell(labelled), "(-)");
}

TEST(DeckOutputText, CaseBlockOfVariablesAndRuv)
{
    std::vector<INTEG_deckOutputValue> inputs = {number("ALT", 0), number("MN", 0.8), unreadable("GONE"),
                                                 number("P0", 101.325), number("T0", 288.15), number("WFCMD", 0.5),
                                                 number("XJ", 4), number("A_VERY_LONG_INPUT_NAME", 2)};
    std::vector<INTEG_deckOutputValue> outputs = {number("FN", 12.25), text("ENGSTATE", "NORMAL"), unreadable("LOST")};
    std::ostringstream errors;
    const std::string block = composeDeckCaseBlock(labels("DESIGN"), 2, 10, 15, inputs, outputs, errors);
    auto f = [](const std::string& name, const std::string& value) { return pad(name, 10) + pad(value, 15); };
    const std::string expected = f("DeckCase", "META") + f("Case", "DESIGN") + "\n" + f("Calc", "1") + "\n" +
                                 f("Status", "STEADY_OK") + f("RUV", "0") + "\n" + "INPUT:\n" +
                                 f("ALT", "0.00000e+00") + f("MN", "0.80000") + f("P0", "101.32500") + "\n" +
                                 f("T0", "288.15000") + f("WFCMD", "0.50000") + f("XJ", "4.00000") + "\n" +
                                 "A_VERY_LONG_INPUT_NAME" + pad("2.00000", 15) + "\n" + "OUTPUT:\n" +
                                 f("FN", "12.25000") + f("ENGSTATE", "\"NORMAL\"") + "\n";
    EXPECT_EQ(block, expected);
    EXPECT_EQ(errors.str(),
              "Deck: input: GONE does not exist or it is restricted.\n"
              "Deck: output: LOST does not exist or it is restricted.\n");
}

TEST(DeckOutputText, CaseBlockLayoutByModeAndCount)
{
    std::vector<INTEG_deckOutputValue> six;
    for (const char* n : {"A", "B", "C", "D", "E", "F"}) six.push_back(number(n, 1));
    std::ostringstream errors;
    auto f = [](const std::string& name, const std::string& value) { return pad(name, 8) + pad(value, 9); };
    const std::string head = f("DeckCase", "META") + f("Case", "C1") + "\n" + f("Calc", "1") + "\n";
    const std::string row3a = f("A", "1.00000") + f("B", "1.00000") + f("C", "1.00000") + "\n";
    const std::string row3b = f("D", "1.00000") + f("E", "1.00000") + f("F", "1.00000") + "\n";
    // Six inputs: two lines of three and an empty line; no outputs: the caption and an empty line.
    EXPECT_EQ(composeDeckCaseBlock(labels("C1"), 0, 8, 9, six, {}, errors),
              head + f("Status", "STEADY_OK") + "\nINPUT:\n" + row3a + row3b + "\nOUTPUT:\n\n");
    // RUV only: the status line carries the RUV and no lists follow.
    EXPECT_EQ(composeDeckCaseBlock(labels("C1", "STEADY_NOK", "99:244:11:98"), 1, 8, 9, six, six, errors),
              head + f("Status", "STEADY_NOK") + f("RUV", "99:244:11:98") + "\n");
    // A branch-type calculation blanks every value field.
    INTEG_deckCaseLabels branch = labels("C1", "BRANCH_TYPE");
    branch.blankValues = true;
    EXPECT_EQ(composeDeckCaseBlock(branch, 0, 8, 9, {six[0]}, {six[1]}, errors),
              head + f("Status", "BRANCH_TYPE") + "\nINPUT:\n" + f("A", "") + "\nOUTPUT:\n" + f("B", "") + "\n");
    EXPECT_EQ(errors.str(), "");
}

// The expected table, built by hand: entries padded to the longest one in
// their column, each followed by a tab.
std::string tableText(const std::vector<std::vector<std::string>>& columns)
{
    std::vector<std::size_t> widths;
    for (const auto& c : columns) {
        std::size_t w = 0;
        for (const auto& e : c) w = std::max(w, e.size());
        widths.push_back(w);
    }
    std::string out;
    for (std::size_t row = 0; row < columns[0].size(); ++row) {
        for (std::size_t c = 0; c < columns.size(); ++c) out += pad(columns[c][row], widths[c]) + "\t";
        out += "\n";
    }
    return out;
}

TEST(DeckOutputText, FinalTableOfThreeCases)
{
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        FinalTable table;
        std::ostringstream errors;
        table.addRow(labels("DESIGN"), mode, {number("FN", 12.25, "kN"), text("ENGSTATE", "NORMAL")}, errors);
        table.addRow(labels("SWEEP", "STEADY_OK", "8:977:02:98"), mode,
                     {number("FN", 0.004, "kN"), text("ENGSTATE", "LIMITED")}, errors);
        table.addRow(labels("LAST"), mode, {number("FN", 3.0e7, "kN"), text("ENGSTATE", "")}, errors);
        std::vector<std::vector<std::string>> columns = {
            {"DeckCase", "(-)", "META", "META", "META"}, {"Case", "(-)", "DESIGN", "SWEEP", "LAST"},
            {"Calc", "(-)", "1", "1", "1"}, {"Status", "(-)", "STEADY_OK", "STEADY_OK", "STEADY_OK"}};
        if (mode == 2) columns.push_back({"RUV", "(-)", "0", "8:977:02:98", "0"});
        columns.push_back({"FN", "(kN)", "12.25000", "4.00000e-03", "3.00000e+07"});
        columns.push_back({"ENGSTATE", "(-)", "\"NORMAL\"", "\"LIMITED\"", "\"\""});
        EXPECT_EQ(table.table.columnCount(), mode == 0 ? 6u : 7u);
        std::string out;
        ASSERT_TRUE(table.text(out));
        EXPECT_EQ(out, tableText(columns));
        EXPECT_EQ(errors.str(), "");
    }
}

TEST(DeckOutputText, FinalTableKeepsItsColumnsWhenAValueCannotBeRead)
{
    FinalTable table;
    std::ostringstream errors;
    // The first case cannot read N: its column still exists, and every later value stays in its own.
    table.addRow(labels("C1"), 0, {unreadable("N"), number("T4", 1100.5, "K")}, errors);
    table.addRow(labels("C2"), 0, {number("N", 11800, "rpm"), unreadable("T4")}, errors);
    INTEG_deckCaseLabels branch = labels("C3", "BRANCH_TYPE");
    branch.blankValues = true;
    table.addRow(branch, 0, {number("N", 1, "rpm"), number("T4", 2, "K")}, errors);
    EXPECT_EQ(errors.str(),
              "Deck: output: N does not exist or it is restricted.\n"
              "Deck: output: T4 does not exist or it is restricted.\n");
    // The units of a column come from the first row, readable or not.
    const std::vector<std::vector<std::string>> columns = {
        {"DeckCase", "(-)", "META", "META", "META"}, {"Case", "(-)", "C1", "C2", "C3"},
        {"Calc", "(-)", "1", "1", "1"}, {"Status", "(-)", "STEADY_OK", "STEADY_OK", "BRANCH_TYPE"},
        {"N", "(-)", "", "11800.00000", ""}, {"T4", "(K)", "1100.50000", "", ""}};
    std::string out;
    ASSERT_TRUE(table.text(out));
    EXPECT_EQ(out, tableText(columns));
}

TEST(DeckOutputText, EmptyAndClearedTables)
{
    FinalTable table;
    std::string out = "untouched";
    EXPECT_FALSE(table.text(out));
    EXPECT_EQ(out, "untouched");
    std::ostringstream errors;
    table.addRow(labels("C1"), 1, {number("FN", 1)}, errors);
    EXPECT_EQ(table.table.columnCount(), 5u);  // RUV only: no variable columns
    ASSERT_TRUE(table.text(out));
    // A table whose columns were emptied (a new preparation) writes nothing and starts again.
    table.table.clear();
    EXPECT_FALSE(table.text(out));
    table.addRow(labels("C2"), 0, {number("FN", 1)}, errors);
    EXPECT_EQ(table.table.columnCount(), 5u);
    EXPECT_EQ(table.table.columnName(4), "FN");
}

}  // namespace
