// The demo run: the launcher on the demo customer input, as scripts/demo runs it. Its
// "deck_output.txt" must match the file reviewed by hand (tests/launcher/data), every number
// must be what coreutils' printf writes for it, and the values must agree with the independent
// reference computation of the turbojet (decks/reference/results).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "test_support.h"

namespace {

using testsupport::TempDir;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::shellQuote;

const std::string kDemoInput = std::string(TEST_SOURCE_ROOT) + "/decks/tj1/customer/config.customerdeck.xml";
const std::string kGolden = std::string(TEST_SOURCE_ROOT) + "/tests/launcher/data/demo_deck_output.txt";
const std::string kReference = std::string(TEST_SOURCE_ROOT) + "/decks/reference/results/";
const std::string kDateLine = "-- DATE and TIME : ";
const std::string kDateStandIn = kDateLine + "<date and time of the run>";

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> fields;
    std::istringstream in(text);
    std::string field;
    while (std::getline(in, field, separator)) fields.push_back(field);
    return fields;
}

std::string trimmed(const std::string& text)
{
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

using Row = std::map<std::string, std::string>;

// The rows of a reference file, each by its column names, in file order; empty lines are none.
std::vector<Row> referenceRows(const std::string& file)
{
    const std::vector<std::string> lines = split(readFile(kReference + file), '\n');
    const std::vector<std::string> columns = split(lines.at(0), ',');
    std::vector<Row> rows;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        if (lines[k].empty()) continue;
        const std::vector<std::string> fields = split(lines[k], ',');
        Row row;
        for (std::size_t c = 0; c < columns.size() && c < fields.size(); ++c) row[columns[c]] = fields[c];
        rows.push_back(row);
    }
    return rows;
}

// The rows of a reference file that hold a converged point, in file order.
std::vector<Row> finalReferenceRows(const std::string& file)
{
    std::vector<Row> rows;
    for (Row& row : referenceRows(file))
        if (row["final"] == "1") rows.push_back(row);
    return rows;
}

// The launcher on a customer input in a folder of its own: its exit code and output file.
std::pair<int, std::string> launchOn(const std::string& input)
{
    TempDir dir;
    testsupport::writeFile(dir.file("config.customerdeck.xml"), input);
    const testsupport::CommandResult run =
        runCommand("cd " + shellQuote(dir.path()) + " && " + shellQuote(DECKLAUNCH_TJ1) + " -s 2>&1");
    return {run.exitCode, readFile(dir.file("deck_output.txt"))};
}

// The demo run's output file, with the date line's value replaced by a fixed text.
class DemoRun : public testing::Test {
protected:
    static void SetUpTestSuite() { std::tie(exitCode_, output_) = launchOn(readFile(kDemoInput)); }

    static int exitCode_;
    static std::string output_;
};

int DemoRun::exitCode_ = -1;
std::string DemoRun::output_;

TEST_F(DemoRun, OutputFileMatchesTheReviewedFile)
{
    EXPECT_EQ(exitCode_, 0);
    std::vector<std::string> lines = split(output_, '\n');
    ASSERT_GE(lines.size(), 3u) << output_;
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("-- DATE and TIME : [0-9]{4}:[0-9]{2}:[0-9]{2} "
                                                      "[0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << lines[2];
    std::string normalised = output_;
    const std::size_t date = normalised.find(kDateLine);
    ASSERT_NE(date, std::string::npos);
    normalised.replace(date, normalised.find('\n', date) - date, kDateStandIn);
    EXPECT_EQ(normalised, readFile(kGolden));
}

// The final table: every entry padded to its column's width and followed by a tab; numbers as
// coreutils' printf writes them with five digits (scientific below 0.01 and from 1e6, zero
// included) in a field as wide as the variable's name; the values of the reference's design
// point and its ten sweep trials, in run order. Between them the ACCEL transient writes a row
// at each report (its begin, every communication time, each event before and after it ran, its
// end) and the case's final row.
TEST_F(DemoRun, TableAgreesWithPrintfAndTheReference)
{
    std::vector<std::string> lines = split(output_, '\n');
    // 31 communication times (the begin and the end among them), the fuel step at 0.5 s reported
    // once more before the interval end it falls on, the limiter before and after its body, and
    // the final row of the transient case.
    const std::size_t accelRows = 31 + 1 + 2 + 1;
    ASSERT_EQ(lines.size(), 3u + 2u + 11u + accelRows) << output_;
    std::vector<std::vector<std::string>> table;
    for (std::size_t k = 3; k < lines.size(); ++k) {
        ASSERT_FALSE(lines[k].empty());
        ASSERT_EQ(lines[k].back(), '\t') << lines[k];
        table.push_back(split(lines[k].substr(0, lines[k].size() - 1), '\t'));
    }
    const std::vector<std::string>& names = table[0];
    const std::vector<std::string> expectedNames = {"DeckCase", "Case", "Calc", "Status", "RUV", "ENGSTATE", "FN",
                                                    "N", "NLIMHIT", "NOZZLE", "SFC", "T4", "W2"};
    ASSERT_EQ(trimmed(names[0]), expectedNames[0]);
    std::vector<std::string> header;
    for (const std::string& name : names) header.push_back(trimmed(name));
    ASSERT_EQ(header, expectedNames);
    std::map<std::string, std::size_t> column;
    for (std::size_t c = 0; c < header.size(); ++c) column[header[c]] = c;

    // Column widths: every entry of a column is as wide as its longest one.
    for (std::size_t c = 0; c < header.size(); ++c) {
        std::size_t longest = 0;
        for (const auto& row : table) longest = std::max(longest, trimmed(row.at(c)).size());
        for (const auto& row : table) EXPECT_EQ(row.at(c).size(), longest) << header[c];
    }

    std::vector<Row> reference = finalReferenceRows("tj1_steady.csv");
    ASSERT_EQ(reference.at(0).at("case"), "DESIGN");
    reference.resize(1);
    const std::vector<Row> sweep = finalReferenceRows("tj1_sweep.csv");
    ASSERT_EQ(sweep.size(), 10u);
    reference.insert(reference.end(), sweep.begin(), sweep.end());

    const char* const numeric[] = {"FN", "N", "NLIMHIT", "SFC", "T4", "W2"};
    std::string commands = "set -e;";
    std::vector<std::string> entries;
    const auto printedLike = [&](const std::string& name, const std::string& entry) {
        const double value = std::stod(entry);
        const bool scientific = std::fabs(value) < 0.01 || std::fabs(value) >= 1e6;
        const std::string format =
            "%-" + std::to_string(name.size()) + (scientific ? ".5e" : ".5f") + "|\\n";
        commands += " /usr/bin/printf " + shellQuote(format) + " " + shellQuote(trimmed(entry)) + ";";
        entries.push_back(entry);
    };

    // The transient rows: the communication times against the reference trajectory, the events
    // (the limiter's before and after its body ran) and the final row again.
    const std::vector<Row> accel = referenceRows("tj1_accel.csv");
    ASSERT_EQ(accel.size(), 31u);
    std::vector<std::string> statuses;
    std::size_t times = 0;
    for (std::size_t r = 0; r < accelRows; ++r) {
        const std::vector<std::string>& row = table.at(3 + r);
        SCOPED_TRACE("ACCEL row " + std::to_string(r + 1));
        EXPECT_EQ(trimmed(row[column["DeckCase"]]), "\"ACCEL\"");
        EXPECT_EQ(trimmed(row[column["Calc"]]), "\"transient-1\"");
        EXPECT_EQ(trimmed(row[column["RUV"]]), "0");
        const std::string status = trimmed(row[column["Status"]]);
        statuses.push_back(status);
        for (const char* name : numeric) printedLike(name, row[column[name]]);
        if (status == "IS_EVENT" || r + 1 == accelRows) continue;
        const Row& expected = accel.at(times++);
        for (const char* name : {"FN", "N", "SFC", "T4", "W2"}) {
            const double want = std::stod(expected.at(name));
            EXPECT_NEAR(std::stod(row[column[name]]), want, 1e-5 * std::fabs(want)) << name;
        }
        EXPECT_EQ(trimmed(row[column["ENGSTATE"]]), "\"" + expected.at("ENGSTATE") + "\"");
        EXPECT_EQ(std::stod(row[column["NLIMHIT"]]), std::stod(expected.at("NLIMHIT")));
    }
    EXPECT_EQ(times, accel.size());
    std::vector<std::string> expectedStatuses = {"INTEG_BEGIN", "IS_CINT", "IS_CINT", "IS_CINT", "IS_CINT",
                                                 "IS_EVENT", "IS_CINT", "IS_CINT", "IS_CINT", "IS_CINT",
                                                 "IS_CINT", "IS_CINT", "IS_EVENT", "IS_EVENT"};
    expectedStatuses.resize(accelRows - 2, "IS_CINT");
    expectedStatuses.push_back("INTEG_END");
    expectedStatuses.push_back("INTEG_END");
    EXPECT_EQ(statuses, expectedStatuses);
    // The limiter fires between 1.0 and 1.1: before its body the state is NORMAL, after it
    // LIMITED with one hit, and N is at NLIM.
    const std::vector<std::string>& before = table.at(3 + 12);
    const std::vector<std::string>& after = table.at(3 + 13);
    EXPECT_EQ(trimmed(before[column["ENGSTATE"]]), "\"NORMAL\"");
    EXPECT_EQ(trimmed(after[column["ENGSTATE"]]), "\"LIMITED\"");
    EXPECT_EQ(std::stod(after[column["NLIMHIT"]]), 1.0);
    EXPECT_NEAR(std::stod(after[column["N"]]), 12300.0, 1e-5);

    for (std::size_t r = 0; r < reference.size(); ++r) {
        const std::vector<std::string>& row = table.at(2 + r + (r == 0 ? 0 : accelRows));
        const Row& expected = reference[r];
        SCOPED_TRACE("row " + std::to_string(r + 1) + " " + trimmed(row[0]));
        EXPECT_EQ(trimmed(row[column["DeckCase"]]), r == 0 ? "\"DESIGN\"" : "\"SWEEP\"");
        EXPECT_EQ(trimmed(row[column["Calc"]]), "\"steady-" + std::to_string(r + 1) + "\"");
        EXPECT_EQ(trimmed(row[column["Status"]]), "STEADY_OK");
        EXPECT_EQ(trimmed(row[column["RUV"]]), "0");
        EXPECT_EQ(trimmed(row[column["ENGSTATE"]]), "\"NORMAL\"");
        EXPECT_EQ(trimmed(row[column["NOZZLE"]]), expected.at("NOZZLE") == "1" ? "\"CHOKED\"" : "\"UNCHOKED\"");
        for (const char* name : numeric) {
            const std::string entry = row[column[name]];
            const double value = std::stod(entry);
            const double want = std::string(name) == "NLIMHIT" ? 0.0 : std::stod(expected.at(name));
            EXPECT_NEAR(value, want, 1e-5 * std::fabs(want)) << name << " " << entry;
            printedLike(name, entry);
        }
    }

    // Each number through coreutils' printf (not the shell's built-in), ended by a bar so that
    // its padding shows.
    const testsupport::CommandResult run = runCommand(commands);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> printed = split(run.output, '\n');
    ASSERT_EQ(printed.size(), entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const std::string field = printed[k].substr(0, printed[k].size() - 1);
        EXPECT_EQ(entries[k].substr(0, field.size()), field);
        EXPECT_EQ(trimmed(entries[k]), trimmed(field));
    }
}

}  // namespace

namespace {

// The demo's customer input with the transient case run by IDAS_SPARSE: TJ1's sparsity record
// read, its two algebraic unknowns solved by IDAS with the states.
class AccelWithIdas : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string input = readFile(kDemoInput);
        const std::string rk4 = "<variable id=\"IMETHOD\" value=\"RK4\"/>";
        const std::size_t at = input.find(rk4);
        ASSERT_NE(at, std::string::npos);
        input.replace(at, rk4.size(), "<variable id=\"IMETHOD\" value=\"IDAS_SPARSE\"/>");
        std::tie(exitCode_, output_) = launchOn(input);
    }

    static int exitCode_;
    static std::string output_;
};

int AccelWithIdas::exitCode_ = -1;
std::string AccelWithIdas::output_;

}  // namespace

TEST_F(AccelWithIdas, TheTransientFollowsTheReferenceTrajectory)
{
    EXPECT_EQ(exitCode_, 0);
    const std::vector<std::string> lines = split(output_, '\n');
    ASSERT_GE(lines.size(), 4u) << output_;
    std::vector<std::vector<std::string>> table;
    for (std::size_t k = 3; k < lines.size(); ++k) {
        if (lines[k].empty()) continue;
        table.push_back(split(lines[k].substr(0, lines[k].size() - 1), '\t'));
    }
    std::map<std::string, std::size_t> column;
    for (std::size_t c = 0; c < table.at(0).size(); ++c) column[trimmed(table[0][c])] = c;

    const std::vector<Row> accel = referenceRows("tj1_accel.csv");
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : table)
        if (trimmed(row.at(column["DeckCase"])) == "\"ACCEL\"") rows.push_back(row);
    ASSERT_FALSE(rows.empty());
    std::size_t times = 0;
    int events = 0;
    for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
        const std::vector<std::string>& row = rows[r];
        SCOPED_TRACE("ACCEL row " + std::to_string(r + 1));
        EXPECT_EQ(trimmed(row[column["RUV"]]), "0");
        const std::string status = trimmed(row[column["Status"]]);
        if (status == "IS_EVENT") {
            ++events;
            continue;
        }
        ASSERT_LT(times, accel.size());
        const Row& expected = accel.at(times++);
        for (const char* name : {"FN", "N", "SFC", "T4", "W2"}) {
            const double want = std::stod(expected.at(name));
            EXPECT_NEAR(std::stod(row[column[name]]), want, 1e-5 * std::fabs(want)) << name;
        }
        EXPECT_EQ(trimmed(row[column["ENGSTATE"]]), "\"" + expected.at("ENGSTATE") + "\"");
    }
    EXPECT_EQ(times, accel.size());
    // The fuel step reported before the interval end it falls on, the limiter before and after
    // its body.
    EXPECT_EQ(events, 3);
    EXPECT_EQ(trimmed(rows.back()[column["Status"]]), "INTEG_END");
}
