// One run reported twice, by REPORT_TABLE("run.h5") and REPORT_TABLE("run.csv"), driven through
// the solver's report dispatch: the HDF5 tools (h5dump, h5ls) and Debian's h5py see in the store
// what the CSV table holds, and the store read back as a post-process model gives the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "MVC/MVC_symbol_info.h"
#include "core/TKI_value.h"
#include "h5_store.h"
#include "report_model.h"
#include "reports/MVC_postProcessH5.h"
#include "test_support.h"

using reporttest::ReportModel;
using reporttest::runPython;
using testsupport::TempDir;

namespace {

// A separator at the end gives no empty last part, so "a\nb\n" splits into two lines and printed
// output has as many parts as lines. Two separators in a row do give an empty part, and an empty
// text gives none.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// The CSV table as columns of numbers by the names of its header (units cut off).
std::vector<std::pair<std::string, std::vector<double>>> csvColumns(const std::string& text)
{
    const std::vector<std::string> lines = split(text, '\n');
    std::vector<std::pair<std::string, std::vector<double>>> columns;
    // A header cell such as "x(m)" becomes "x"; without a bracket the search returns npos and the
    // whole name is kept. An empty text has no first line, and at() then throws.
    for (std::string name : split(lines.at(0), ',')) columns.emplace_back(name.substr(0, name.find('(')), std::vector<double>{});
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        const std::vector<std::string> cells = split(lines[i], ',');
        for (std::size_t c = 0; c < columns.size() && c < cells.size(); ++c) {
            const std::string& cell = cells[c];
            // Logical cells are turned into 1 and 0 because the store holds them as integers. Any
            // other text that isn't a number would silently become 0.
            columns[c].second.push_back(cell == "TRUE" ? 1.0 : cell == "FALSE" ? 0.0 : std::strtod(cell.c_str(), nullptr));
        }
    }
    return columns;
}

// The numbers h5dump prints for a one-dimensional dataset, at 17 digits.
std::vector<double> h5dumpNumbers(const std::string& path, const std::string& dataset)
{
    // Seventeen significant digits are enough to get the identical double back from its text,
    // which the exact comparisons of the test depend on.
    const testsupport::CommandResult dumped = testsupport::runCommand(
        "h5dump -m %.17g -d " + testsupport::shellQuote(dataset) + " " + testsupport::shellQuote(path));
    EXPECT_EQ(dumped.exitCode, 0) << dumped.output;
    std::vector<double> numbers;
    const std::size_t data = dumped.output.find("DATA {");
    for (const std::string& line : split(dumped.output.substr(data == std::string::npos ? 0 : data), '\n')) {
        // Data lines start with the index of their first element, as in "(0): 1.5, 2.5". The text
        // after "):" is cut at the commas, and pieces in which strtod reads nothing are left out.
        const std::size_t index = line.find("):");
        if (index == std::string::npos) continue;
        for (const std::string& cell : split(line.substr(index + 2), ',')) {
            const char* start = cell.c_str();
            char* end = nullptr;
            const double value = std::strtod(start, &end);
            if (end != start) numbers.push_back(value);
        }
    }
    return numbers;
}

void setReal(INTEG_solver& solver, const char* name, double value)
{
    ASSERT_TRUE(solver.findSymbol(name)->assignValue(TKI_value(value), true));
}

}  // namespace

// Both tables get the same variables and the same report calls, so every reader of the store is
// compared with the columns of the CSV file. The comparisons are exact, without a tolerance.
TEST(Hdf5Run, TheStoreHoldsWhatTheCsvTableHolds)
{
    h5test::StoreModule module;
    TempDir folder;
    ReportModel model;
    model.REPORT_MODE = 3;
    INTEG_solver& solver = model.solver();
    const std::string h5 = folder.file("run.h5");
    const std::string csv = folder.file("run.csv");
    model.REPORT_TABLE(h5, "x y w n flag", false, -1, true, true, "", false, false);
    // The table is written with 17 digits, since fewer could merge neighbouring doubles and break
    // the exact comparison.
    model.REPORT_TABLE(csv, "x y w n flag", false, 17, false, true, ",", false, false);
    ASSERT_NE(solver.findView(h5), nullptr);

    // A steady point, then a transient of four report points.
    const std::vector<int> statuses = {8, 2, 4, 4, 5};
    for (std::size_t k = 0; k < statuses.size(); ++k) {
        // The steady point and the first transient point both lie at 0, then come 0.5, 1.0 and
        // 1.5. The repeated time means rows can't be matched by time, only by order.
        const double t = 0.5 * static_cast<double>(k == 0 ? 0 : k - 1);
        setReal(solver, "x", std::sqrt(2.0) * (1.0 + static_cast<double>(k)));
        // Neighbouring doubles near 1/3 are about 5.6e-17 apart, so subtracting 1e-17 or 2e-17
        // rounds back to the same value, while 3e-17 and 4e-17 give the next lower one. The two
        // differ only in the 17th digit, so any loss of precision on the way shows.
        setReal(solver, "y", 1.0 / 3.0 - static_cast<double>(k) * 1e-17);
        setReal(solver, "w", std::exp(static_cast<double>(k)) * 1e-5);
        solver.setValueAsString("n", std::to_string(10 * static_cast<int>(k) - 7), false, true);
        solver.setValueAsString("flag", k % 2 == 0 ? "TRUE" : "FALSE", false, true);
        INTEG_calculation_stamp& stamp = solver.calcStamp();
        stamp.kind = k == 0 ? "steady" : "transient";
        stamp.calcName = k == 0 ? "steady one" : "transient one";
        stamp.result.m_status = statuses[k];
        model.TIME = t;
        solver.reportPeriodResults(t, false);
    }
    // Both views are deleted before their files are read, so that the readers see finished files.
    ASSERT_TRUE(solver.deleteView(h5));
    ASSERT_TRUE(solver.deleteView(csv));

    const auto columns = csvColumns(testsupport::readFile(csv));
    // TIME and the five variables; the code below indexes columns 1 to 5 directly, so a wrong
    // count has to stop the test.
    ASSERT_EQ(columns.size(), 6u);
    ASSERT_EQ(columns[0].first, "TIME");
    ASSERT_EQ(columns[0].second.size(), statuses.size());

    // h5dump: periods 1 (the steady point) and 2 (the transient) hold the CSV rows in order.
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::string name = c == 0 ? "time" : columns[c].first;
        SCOPED_TRACE(name);
        // Period 0 holds the initial values, which have no row in the CSV table, so it is left
        // out. Period 1 gives one number and period 2 gives four, together the five rows of a CSV
        // column.
        std::vector<double> stored = h5dumpNumbers(h5, "/periods/1/" + name);
        const std::vector<double> second = h5dumpNumbers(h5, "/periods/2/" + name);
        stored.insert(stored.end(), second.begin(), second.end());
        EXPECT_EQ(stored, columns[c].second);
    }
    const testsupport::CommandResult attributes = testsupport::runCommand("h5dump -A " + testsupport::shellQuote(h5));
    for (const char* expected : {"ATTRIBUTE \"format_version\"", "(0): 20300", "ATTRIBUTE \"platform\"",
                                 "\"linux64_gcc\"", "ATTRIBUTE \"user\"", "ATTRIBUTE \"date\"", "ATTRIBUTE \"library\""}) {
        SCOPED_TRACE(expected);
        EXPECT_NE(attributes.output.find(expected), std::string::npos) << attributes.output;
    }
    const testsupport::CommandResult groups =
        testsupport::runCommand("h5ls -r " + testsupport::shellQuote(h5) + " | grep Group | awk '{print $1}'");
    EXPECT_EQ(groups.output, "/\n/enums\n/periods\n/periods/0\n/periods/1\n/periods/2\n");
    const testsupport::CommandResult label =
        testsupport::runCommand("h5dump -a /periods/0/label " + testsupport::shellQuote(h5));
    EXPECT_NE(label.output.find("\"Initial values\""), std::string::npos) << label.output;

    // h5py reads the same numbers.
    const std::string names = "time " + columns[1].first + " " + columns[2].first + " " + columns[3].first + " " +
                              columns[4].first + " " + columns[5].first;
    // Python's repr of a float is the shortest text that reads back as the same double, so strtod
    // below recovers the exact value.
    const testsupport::CommandResult python = runPython(
        "import sys, h5py\nf = h5py.File(sys.argv[1], 'r')\n"
        "for name in sys.argv[2].split():\n"
        "    print(name, ' '.join(repr(float(v)) for p in ('1', '2') for v in f['periods'][p][name]))\n",
        {h5, names});
    ASSERT_EQ(python.exitCode, 0) << python.output;
    const std::vector<std::string> lines = split(python.output, '\n');
    ASSERT_EQ(lines.size(), columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        std::vector<std::string> words = split(lines[c], ' ');
        SCOPED_TRACE(words.at(0));
        std::vector<double> read;
        for (std::size_t w = 1; w < words.size(); ++w) read.push_back(std::strtod(words[w].c_str(), nullptr));
        EXPECT_EQ(read, columns[c].second);
    }

    // The store read back: the labels, the stamps with their statuses, and every value of the CSV.
    MVC_postProcessH5 store("reader");
    ASSERT_TRUE(store.open(h5));
    EXPECT_EQ(store.periodLabels(), (std::vector<std::string>{"steady one", "transient one"}));
    std::vector<double> times;
    // TIME is collected separately, so entry v here belongs to column v + 1.
    std::vector<std::vector<double>> values(columns.size() - 1);
    std::vector<int> readStatuses;
    for (int period = 1; period <= 2; ++period) {
        ASSERT_TRUE(store.selectPeriod(period));
        const int rows = store.rowsInPeriod();
        for (int r = 0; r < rows; ++r) {
            int unused = 0;
            // Each call moves on to the next row of the selected period and loads it into the
            // symbols, so the values must be fetched before the next call. It returns the status
            // of the row, which #Status must show too.
            readStatuses.push_back(store.readRow(unused));
            EXPECT_EQ(store.findSymbol("#Status")->valueAsInteger(), readStatuses.back());
            times.push_back(store.findSymbol("TIME")->valueAsReal());
            for (std::size_t v = 0; v < values.size(); ++v)
                values[v].push_back(store.findSymbol(columns[v + 1].first)->valueAsReal());
        }
    }
    EXPECT_EQ(readStatuses, statuses);
    EXPECT_EQ(times, columns[0].second);
    for (std::size_t v = 0; v < values.size(); ++v) {
        SCOPED_TRACE(columns[v + 1].first);
        EXPECT_EQ(values[v], columns[v + 1].second);
    }
    // All rows are counted again although the loop has already read them: 1 + 4 = 5. There is one
    // stamp more than rows, and the steady point's stamp comes at index 1.
    EXPECT_EQ(store.readAllPeriods(), 5);
    EXPECT_EQ(store.stamps().size(), statuses.size() + 1);
    EXPECT_EQ(store.stamps()[1].fullName, "steady one-");
}
