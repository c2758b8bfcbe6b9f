// The texts of the deck output file after its header: value fields against coreutils' printf,
// the case blocks of every mode and the final table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

// The file's number printed by glibc's printf, "%.5e" or "%.5f" by the magnitude's rule.
std::string printed(double v)
{
    char text[64];
    const bool scientific = std::fabs(v) < 0.01 || std::fabs(v) >= 1.0e6;
    std::snprintf(text, sizeof text, scientific ? "%.5e" : "%.5f", v);
    return text;
}

// Every fixed-notation number rounds exactly as printf does: the exact ties of the fifth
// decimal (the odd multiples of 1/64, whose fifth decimal is followed by a 5 and nothing more)
// go to the even digit, their neighbours one bit away go the other way when they lie on its
// side, and so do the ends of the range; random numbers of every binade from 2^-8 to 2^21.
TEST(DeckOutputText, NumbersRoundAsPrintfAtTiesAndThroughTheRange)
{
    std::vector<double> values = {0.01,      std::nextafter(0.01, 0.0), std::nextafter(0.01, 1.0), 1.0e6,
                                  std::nextafter(1.0e6, 0.0), 999999.999995, 999999.999994999, 0.009999995,
                                  0.0099999949, 0.015625,   0.046875,  12.345675, 0.5, 99999.5, 1.0};
    for (double m : {1.0, 3.0, 5.0, 7.0, 63.0, 65.0, 1001.0, 12345.0, 63999999.0, 63999997.0}) {
        const double tie = m / 64.0;
        values.insert(values.end(), {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 2.0e6)});
    }
    for (int m = 1; m < 4000; m += 2) values.push_back(m / 64.0);
    std::mt19937_64 engine(20261229);
    std::uniform_int_distribution<std::uint64_t> exponent(1023 - 8, 1023 + 20);
    std::uniform_int_distribution<std::uint64_t> mantissa(0, (std::uint64_t{1} << 52) - 1);
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t bits = exponent(engine) << 52 | mantissa(engine);
        double v = 0.0;
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(i % 2 == 0 ? v : -v);
    }
    int wrong = 0;
    for (double v : {1.0, -1.0})
        for (double magnitude : values) {
            const double x = v * magnitude;
            const std::string got = deckOutputNumber(x, 0);
            if (got == printed(x) || ++wrong > 5) continue;
            char exact[40];
            std::snprintf(exact, sizeof exact, "%.17g", x);
            ADD_FAILURE() << exact << ": " << got << " against " << printed(x);
        }
    EXPECT_EQ(wrong, 0);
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

// Where a block's labels and cells went: each place holds the label's field or the variable's
// name and value fields; a variable that could not be read, and the RUV outside modes 1 and 2,
// have none. The places count in the whole text, after what it held before.
TEST(DeckOutputText, TheCaseBlocksPlacesHoldItsLabelsAndCells)
{
    INTEG_deckCaseLabels l = labels("A CASE LABEL LONGER THAN ITS FIELD", "STEADY_OK", "7:213:01:98");
    const std::vector<INTEG_deckOutputValue> inputs = {number("ALT", 0), unreadable("GONE"), number("MN", 0.8),
                                                       number("P0", 101.325)};
    const std::vector<INTEG_deckOutputValue> outputs = {text("ENGSTATE", "NORMAL"), number("FN", 12.25)};
    const std::vector<std::string> inputCells = {pad("ALT", 10) + pad("0.00000e+00", 15), "",
                                                 pad("MN", 10) + pad("0.80000", 15), pad("P0", 10) + pad("101.32500", 15)};
    const std::vector<std::string> outputCells = {pad("ENGSTATE", 10) + pad("\"NORMAL\"", 15),
                                                  pad("FN", 10) + pad("12.25000", 15)};
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        const INTEG_deckCaseLayout layout = makeDeckCaseLayout(mode, 10, 15, {"ALT", "GONE", "MN", "P0"}, {"ENGSTATE", "FN"});
        std::string block = "before";
        INTEG_deckBlockPlaces places;
        std::ostringstream errors;
        appendDeckCaseBlock(block, layout, l, inputs, outputs, errors, &places);
        std::vector<std::string> expected = {pad("META", 15), "A CASE LABEL LONGER THAN ITS FIELD", pad("1", 15),
                                             pad("STEADY_OK", 15), mode == 0 ? "" : pad("7:213:01:98", 15)};
        if (mode != 1) {
            expected.insert(expected.end(), inputCells.begin(), inputCells.end());
            expected.insert(expected.end(), outputCells.begin(), outputCells.end());
        }
        ASSERT_EQ(places.size(), expected.size());
        for (std::size_t k = 0; k < places.size(); ++k) {
            ASSERT_LE(places[k].first + places[k].second, block.size());
            EXPECT_EQ(block.substr(places[k].first, places[k].second), expected[k]) << k;
        }
        EXPECT_EQ(block.substr(0, 6), "before");
    }
}

// A value formatted once for its writer is written as the writer formats it itself, but blanks
// of a branch-type calculation and the message of a variable that cannot be read win over it.
TEST(DeckOutputText, FormattedValuesWriteWhatTheWritersWouldWrite)
{
    const std::string longName(300, 'L');
    std::vector<INTEG_deckOutputValue> values = {number("FN", 12.25, "kN"), number("A_LONGER_NAME", 3.0e7),
                                                 text("ENGSTATE", "say \"hi\""), number(longName, -0.5),
                                                 unreadable("LOST")};
    // The cells and entries, formatted by hand.
    const std::vector<std::string> cells = {pad("FN", 14) + pad("12.25000", 15),
                                            "A_LONGER_NAME " + pad("3.00000e+07", 15),
                                            pad("ENGSTATE", 14) + pad("\"say \"\"hi\"\"\"", 15),
                                            longName + pad("-0.50000", 15)};
    const std::vector<std::string> entries = {"12.25000", pad("3.00000e+07", 13), "\"say \"\"hi\"\"\"",
                                              pad("-0.50000", 300)};
    std::vector<INTEG_deckOutputValue> cellValues = values;
    std::vector<INTEG_deckOutputValue> entryValues = values;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        formatDeckCaseCell(cellValues[k], deckOutputField(values[k].name, 14), 15);
        EXPECT_EQ(cellValues[k].field, cells[k]) << k;
        formatDeckFinalEntry(entryValues[k]);
        EXPECT_EQ(entryValues[k].field, entries[k]) << k;
    }
    for (bool blank : {false, true}) {
        SCOPED_TRACE(blank);
        INTEG_deckCaseLabels l = labels("C1", blank ? "BRANCH_TYPE" : "STEADY_OK");
        l.blankValues = blank;
        std::ostringstream formattedErrors;
        std::ostringstream plainErrors;
        EXPECT_EQ(composeDeckCaseBlock(l, 2, 14, 15, {}, cellValues, formattedErrors),
                  composeDeckCaseBlock(l, 2, 14, 15, {}, values, plainErrors));
        FinalTable formatted;
        FinalTable plain;
        formatted.addRow(l, 0, entryValues, formattedErrors);
        plain.addRow(l, 0, values, plainErrors);
        std::string formattedText;
        std::string plainText;
        ASSERT_TRUE(formatted.text(formattedText));
        ASSERT_TRUE(plain.text(plainText));
        EXPECT_EQ(formattedText, plainText);
        EXPECT_EQ(formattedErrors.str(), plainErrors.str());
        EXPECT_EQ(formattedErrors.str(),
                  "Deck: output: LOST does not exist or it is restricted.\n"
                  "Deck: output: LOST does not exist or it is restricted.\n");
    }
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

// A text value keeps its quotes in the final table as in the case block, an inner quote
// doubled, so that a reader of the table's quoted fields gets the text back.
TEST(DeckOutputText, FinalTableQuotesTextsAsTheCaseBlockDoes)
{
    FinalTable table;
    std::ostringstream errors;
    table.addRow(labels("C1"), 0, {text("NOTE", "say \"hi\""), text("EMPTY", "")}, errors);
    const std::vector<std::vector<std::string>> columns = {
        {"DeckCase", "(-)", "META"}, {"Case", "(-)", "C1"}, {"Calc", "(-)", "1"}, {"Status", "(-)", "STEADY_OK"},
        {"NOTE", "(-)", "\"say \"\"hi\"\"\""}, {"EMPTY", "(-)", "\"\""}};
    std::string out;
    ASSERT_TRUE(table.text(out));
    EXPECT_EQ(out, tableText(columns));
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
