// The post-process reader over .ppr files that Python's struct module writes and the HDF5 store
// that h5py writes: opening by extension, the destination folder, periods read into the value
// history, the table interface with its conversions, reports written from every stored row (read
// back by Python's csv module), and the entry points as an outside program reaches them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "MVC/MVC_view.h"
#include "core/INTEG_variable.h"
#include "core/TKI_files.h"
#include "core/TKI_manager.h"
#include "h5_store.h"
#include "kernel/INTEG_calculation_stamp.h"
#include "ppr_fixture.h"
#include "report_model.h"
#include "reports/MVC_postProcess.h"
#include "reports/RPT_readPostProcess.h"
#include "test_support.h"

using reporttest::runPython;
using testsupport::TempDir;

namespace {

// The 1-based column of a variable; 0 when the reader has none.
std::uint64_t columnOf(RPT_readPostProcess& reader, const std::string& variable)
{
    int count = 0;
    if (!reader.getVariables(count)) return 0;
    // Columns run from 1 to count inclusive, the same numbering that get() takes, so 0 stays free
    // to mean "not found" and the callers can test the result as a truth value.
    for (int index = 1; index <= count; ++index) {
        std::string name;
        if (reader.getVariableName(index, name) && name == variable) return static_cast<std::uint64_t>(index);
    }
    return 0;
}

// Python's csv module on the file: the named columns (a header field is the name and its units
// in parentheses) of every data row, numbers as Python's float reads them, each row's cells
// joined by "|", the rows by ";".
std::string csvColumns(const std::string& path, const std::string& delimiter, const std::string& names)
{
    // Cutting the header field at "(" turns "X(m)" into "X", so a caller names the bare variable.
    // repr(float) prints the shortest text that reads back to the same double, which lets an
    // expected string such as 0.30000000000000004 check a value to its last bit; a cell that is no
    // number stays as text.
    const char* script = R"(
import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline=''), delimiter=sys.argv[2]))
header = [name.strip().split('(')[0] for name in rows[0]]
wanted = [header.index(name) for name in sys.argv[3].split(',')]
def cell(text):
    try:
        return repr(float(text))
    except ValueError:
        return text
print(';'.join('|'.join(cell(row[k].strip()) for k in wanted) for row in rows[1:] if row), end='')
)";
    // The three strings become sys.argv[1] to sys.argv[3]. A script that fails, for instance
    // because a wanted column is missing from the header, shows its Python output in the message
    // of the exit code check.
    const testsupport::CommandResult read = runPython(script, {path, delimiter, names});
    EXPECT_EQ(read.exitCode, 0) << read.output;
    return read.output;
}

}  // namespace

TEST(ReadPostProcess, OpensByTheExtensionAndKeepsTheFolderAsWritten)
{
    // One fixture file is opened through several spellings of its path. The folder name has a
    // space and the extension is in capitals, so the expected destination also shows that the case
    // and the space survive.
    TempDir folder;
    ASSERT_TRUE(createDirectoryPath(folder.file("Run Files")));
    const std::string path = ppr::fixture(folder, 152, {}, "Run Files/FIX.PPR");
    struct Case {
        const char* name;
        std::string path;
        bool opens;
        std::string destination;
    };
    // The expected destination has forward slashes again, so the reader must turn the backslashes
    // round both to find the file and to report its folder.
    std::string backslashed = path;
    for (char& c : backslashed) {
        if (c == '/') c = '\\';
    }
    const Case cases[] = {
        {"capital extension", path, true, folder.file("Run Files")},
        {"backslashes", backslashed, true, folder.file("Run Files")},
        {"other extension", folder.file("Run Files/FIX.txt"), false, ""},
        {"missing file", folder.file("Run Files/gone.ppr"), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new reader for each case keeps a store opened by an earlier case from hiding a failed
        // open.
        RPT_readPostProcess reader("reader");
        EXPECT_EQ(reader.open(c.path.c_str()), c.opens);
        // The model exists exactly when the open succeeded. This is an ASSERT because the next
        // check dereferences the pointer.
        ASSERT_EQ(reader.pprModel() != nullptr, c.opens);
        if (c.opens) {
            EXPECT_EQ(reader.pprModel()->manager()->destinationPath(), c.destination);
        }
    }
    RPT_readPostProcess reader("reader");
    EXPECT_FALSE(reader.open(nullptr));
    // A failed open discards the store opened before.
    ASSERT_TRUE(reader.open(path.c_str()));
    EXPECT_FALSE(reader.open(folder.file("gone.ppr").c_str()));
    // With no store left, every query below has to give a plain failure or an empty answer instead
    // of reaching through the null model.
    EXPECT_EQ(reader.pprModel(), nullptr);
    EXPECT_FALSE(reader.readPeriod(-1, "*"));
    EXPECT_TRUE(reader.periodLabels().empty());
    EXPECT_TRUE(reader.branchesNames().empty());
    EXPECT_EQ(reader.versionReport(), "");

    // A file in a folder named postProcess has no destination folder.
    testsupport::CurrentFolder current;
    ASSERT_TRUE(createDirectoryPath(current.file("postProcess")));
    testsupport::writeFile(current.file("postProcess/run.ppr"), testsupport::readFile(path));
    ASSERT_TRUE(reader.open("postProcess/run.ppr"));
    EXPECT_EQ(reader.pprModel()->manager()->destinationPath(), "");
}

TEST(ReadPostProcess, ReadsPeriodsIntoTheValueHistory)
{
    TempDir folder;
    const std::string path = ppr::fixture(folder, 154);
    RPT_readPostProcess reader("reader");
    ASSERT_TRUE(reader.open(path.c_str()));
    // Labels are listed in the order in which the periods are numbered from 1, as the cases below
    // show: period 1 ends at "two words" and period 2 at "c".
    EXPECT_EQ(reader.periodLabels(), (std::vector<std::string>{"first", "branch"}));
    struct Case {
        int period;
        bool read;
        int points;
        const char* lastS;
    };
    // Period -1 reads all 4 points, and the numbered periods 1 and 2 split them into 2 and 2. Both
    // -2 and 0 give the single point "init" in this fixture. Period 3 is past the two labels and
    // fails.
    const Case cases[] = {
        {-1, true, 4, "c"}, {-2, true, 1, "init"}, {1, true, 2, "two words"}, {2, true, 2, "c"}, {0, true, 1, "init"},
        {3, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        // The reader is shared by all cases on purpose: every read must replace the points of the
        // one before. After the 4 points of period -1, period -2 must leave 1, and the failed
        // period 3 must leave 0 and not the 2 points of period 2.
        EXPECT_EQ(reader.readPeriod(c.period, "X S"), c.read);
        EXPECT_EQ(reader.getNumberPoints(), c.points);
        EXPECT_EQ(reader.rowCount(), static_cast<std::uint64_t>(c.points));
        if (!c.read) continue;
        TKI_value value;
        // Index -1 asks for the last point held, so the text identifies where the period ended.
        ASSERT_TRUE(reader.getValue("S", value, -1));
        EXPECT_EQ(value.stringValue(), c.lastS);
    }
    // The last case above failed and emptied the history, so the whole run is read again for the
    // checks that follow.
    ASSERT_TRUE(reader.readPeriod(-1, "X S"));
    EXPECT_EQ(reader.branchesNames(), std::vector<std::string>{"branch"});
    std::vector<INTEG_calculation_stamp> stamps;
    reader.stamps(stamps);
    // There is one stamp for each point, in the same order. The ASSERT guards the index on the
    // next line.
    ASSERT_EQ(stamps.size(), 4u);
    EXPECT_EQ(stamps[0].fullName, "steady-1");
    std::vector<TKI_value>* history = nullptr;
    // The call hands back a pointer to a history of the reader, which the test only reads and does
    // not free. Element 1 is the second point.
    ASSERT_TRUE(reader.getValueHistory("X", history));
    ASSERT_EQ(history->size(), 4u);
    EXPECT_EQ((*history)[1].realValue(), 1e300);
    // Names outside the list are taken from the store on demand.
    EXPECT_TRUE(reader.existsVariable("N"));
    EXPECT_FALSE(reader.existsVariable("NOT_THERE"));
    double number = 0.0;
    EXPECT_TRUE(reader.getValueInDoubleFormat("N", number, 0));
    EXPECT_EQ(number, 0.0);  // the current row's value, appended to the empty history
    // A text variable is refused here, while the table interface answers 0 for the same variable
    // and reports success.
    EXPECT_FALSE(reader.getValueInDoubleFormat("S", number, 0));
    MDL_var_type category = NO_VAR_TYPE;
    ASSERT_TRUE(reader.getVariableCategory("X", category));
    EXPECT_EQ(category, ALGEBRAIC);
    MDL_e_type type = UNKNOWN_TYPE;
    ASSERT_TRUE(reader.getVariableType("MODE", type));
    EXPECT_EQ(type, ENUM);
    std::string units;
    // The apostrophe is part of the variable's name and must match as it stands.
    ASSERT_TRUE(reader.getVariableUnits("D'", units));
    EXPECT_EQ(units, "m/s");
    EXPECT_FALSE(reader.getVariableUnits("NOT_THERE", units));
    INTEG_variable record;
    ASSERT_TRUE(reader.getVariableProperties("X", record));
    EXPECT_EQ(record.alias, "xa");
    std::string library, component, partition, experiment;
    reader.getId(library, component, partition, experiment);
    EXPECT_EQ(experiment, "EXP");
    int number9 = 0;
    std::string separator;
    reader.getReportInfo(number9, separator);
    EXPECT_EQ(number9, 9);
    EXPECT_EQ(separator, "\t");
    std::map<std::string, std::string> current;
    // The values come as text under the variable's name and belong to the last point read, hence
    // "c" for S. at() throws when a name is missing, so an absent variable fails the test too.
    ASSERT_TRUE(reader.getAllVarsCurrentValues(current));
    EXPECT_EQ(current.at("S"), "c");
    EXPECT_EQ(current.at("FLAG"), "FALSE");
    EXPECT_EQ(current.at("#Status"), "4");
}

TEST(ReadPostProcess, TheTableInterfaceConvertsEveryCell)
{
    TempDir folder;
    RPT_readPostProcess reader("reader");
    ASSERT_TRUE(reader.open(ppr::fixture(folder, 152).c_str()));
    // The columns are looked up before any period is read: the variable list needs an open store
    // only.
    const std::uint64_t x = columnOf(reader, "X"), y = columnOf(reader, "Y"), n = columnOf(reader, "N"),
                        flag = columnOf(reader, "FLAG"), s = columnOf(reader, "S"), mode = columnOf(reader, "MODE");
    // columnOf answers 0 for an unknown name, so this one condition catches a missing column
    // before it is used below.
    ASSERT_TRUE(x && y && n && flag && s && mode);
    // Before any period: every cell reads as 0.
    double before = 7.0;
    EXPECT_TRUE(reader.get(0, x, before));
    EXPECT_EQ(before, 0.0);
    // The names "*" ask for every variable, so all the columns found above have their history.
    ASSERT_TRUE(reader.readPeriod(-1, "*"));
    EXPECT_EQ(reader.rowCount(), 4u);

    // Starts from -1.0, which no expected value below equals, so a get that succeeds without
    // writing its output is noticed.
    auto real = [&](std::uint64_t row, std::uint64_t column) {
        double out = -1.0;
        EXPECT_TRUE(reader.get(row, column, out));
        return out;
    };
    // The comparison is exact: 0.1 + 0.2 is 0.30000000000000004 in a double, and a value rounded
    // on its way through the file or the table would differ.
    EXPECT_EQ(real(0, x), 0.1 + 0.2);
    EXPECT_EQ(real(1, x), 1e300);
    // Conversions to a real: an integer keeps its sign, TRUE becomes 1 and a text becomes 0
    // without the call failing.
    EXPECT_EQ(real(0, n), -7.0);
    EXPECT_EQ(real(0, flag), 1.0);
    EXPECT_EQ(real(0, s), 0.0);
    // A row past the end answers the last point.
    EXPECT_EQ(real(3, y), 8.0);
    EXPECT_EQ(real(4, y), 8.0);
    // The largest unsigned row would turn into -1 as a signed 64-bit index, and adding 1 to it
    // would wrap to 0, so the limit to the last point has to come before any such arithmetic.
    EXPECT_EQ(real(std::numeric_limits<std::uint64_t>::max(), y), 8.0);

    std::int32_t i32 = 0;
    // 1e300 is far outside the 32-bit range and must stop at the largest value, since a plain C++
    // cast of it is undefined.
    ASSERT_TRUE(reader.get(1, x, i32));
    EXPECT_EQ(i32, std::numeric_limits<std::int32_t>::max());
    // Y is -1.5 in row 0 and is cut towards zero, giving -1 and not -2.
    ASSERT_TRUE(reader.get(0, y, i32));
    EXPECT_EQ(i32, -1);
    std::int64_t i64 = 0;
    ASSERT_TRUE(reader.get(1, n, i64));
    EXPECT_EQ(i64, 2147483647);
    std::uint32_t u32 = 0;
    // A negative integer wraps in the unsigned type: 4294967296 - 7 = 4294967289.
    ASSERT_TRUE(reader.get(0, n, u32));
    EXPECT_EQ(u32, 4294967289u);
    std::uint64_t u64 = 9;
    // A negative real does not wrap but answers 0. The variable starts at 9 so that the 0 must
    // have been written by the call.
    ASSERT_TRUE(reader.get(0, y, u64));
    EXPECT_EQ(u64, 0u);
    bool on = false;
    // Any real other than zero counts as true, also the negative -1.5.
    ASSERT_TRUE(reader.get(0, y, on));
    EXPECT_TRUE(on);
    ASSERT_TRUE(reader.get(1, flag, on));
    EXPECT_FALSE(on);
    char first = 0;
    // A single character is the first one of the cell's text, "o" from "one"; an enumeration gives
    // the first letter of its literal in the same way.
    ASSERT_TRUE(reader.get(0, s, first));
    EXPECT_EQ(first, 'o');
    ASSERT_TRUE(reader.get(0, mode, first));
    EXPECT_EQ(first, 'H');
    const char* text = nullptr;
    ASSERT_TRUE(reader.get(1, s, text));
    EXPECT_STREQ(text, "two words");
    // A number is not formatted as text: the call succeeds with an empty string.
    ASSERT_TRUE(reader.get(1, x, text));
    EXPECT_STREQ(text, "");

    // Columns that name no variable.
    double out = 0.0;
    int count = 0;
    ASSERT_TRUE(reader.getVariables(count));
    // Valid columns are 1 to count, so the checks take both neighbours of that range and the
    // largest value, which would wrap to 0 if 1 were added to it.
    EXPECT_FALSE(reader.get(0, 0, out));
    EXPECT_FALSE(reader.get(0, static_cast<std::uint64_t>(count) + 1, out));
    EXPECT_FALSE(reader.get(0, std::numeric_limits<std::uint64_t>::max(), out));

    // set stores nothing.
    EXPECT_TRUE(reader.set(0, x, 5.0));
    EXPECT_TRUE(reader.set(0, s, "changed"));
    EXPECT_TRUE(reader.set(0, n, std::int32_t(3)));
    // The three calls answered true, yet both the real and the text read back as they were stored.
    EXPECT_EQ(real(0, x), 0.1 + 0.2);
    ASSERT_TRUE(reader.get(0, s, text));
    EXPECT_STREQ(text, "one");
}

TEST(ReadPostProcess, ReportsOfEveryStoredRow)
{
    // csvColumns takes the first row of the file as the header, so the version block has to stay
    // out for the whole test.
    reporttest::NoVersionBlock noVersion;
    TempDir folder;
    // Declared ahead of the readers, so it is destroyed after them and the HDF5 store stays
    // readable while they live.
    h5test::StoreModule module;
    const std::string stores[] = {ppr::fixture(folder, 152), h5test::fixture(folder.file("fixture.h5"))};
    // The stored rows as the csv module reads them back.
    const std::string expected[] = {
        "1.0|0.30000000000000004|-7.0|one;2.0|1e+300|2147483647.0|two words;2.0|4.0|1.0|b;3.0|-0.0|0.0|c",
        "0.0|0.1|OFF|init;1.0|0.30000000000000004|ON|one;2.0|1e+300|OFF|two;2.0|2.5|OFF|b;3.0|3.5|ON|c",
    };
    // The index k ties together a store, its columns and its expected rows. Both stores hold TIME
    // 2.0 twice with different values, so the comparison also shows that rows of equal time are
    // neither merged nor dropped.
    const char* names[] = {"TIME,X,N,S", "TIME,A,E,T"};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(stores[k]);
        RPT_readPostProcess reader("reader");
        ASSERT_TRUE(reader.open(stores[k].c_str()));
        const std::string out = folder.file(k == 0 ? "ppr_out" : "h5_out");
        ASSERT_TRUE(createDirectoryPath(out));
        std::vector<RPT_reportList> requests(2);
        requests[0].fileName = "table.csv";
        requests[0].variableList = "*";
        // These are two characters, a backslash and a "t". createReports decodes them into a real
        // tab inside the caller's request, which is checked below.
        requests[0].separator = "\\t";
        // 17 significant digits are enough to bring any double back unchanged; with 9 the first X
        // would read back as 0.3.
        requests[0].digits = 17;
        // The name has no extension, so the file to look for afterwards is name.rpt.
        requests[1].fileName = "name";
        requests[1].variableList = k == 0 ? "X S" : "A T";
        requests[1].table = false;
        requests[1].secondFlag = true;
        // The second round writes the same paths again and must give the same rows, which needs
        // the views of the first round to be gone from the model and the stored rows to be read
        // from the start.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            std::string errors;
            // createReports changes the requests it is given, so each round works on a copy and
            // begins with the undecoded separator.
            std::vector<RPT_reportList> copy = requests;
            ASSERT_TRUE(reader.createReports(copy, out, &errors)) << errors;
            EXPECT_EQ(errors, "");
            EXPECT_EQ(copy[0].separator, "\t");
            EXPECT_EQ(csvColumns(out + "/table.csv", "\t", names[k]), expected[k]);
            ASSERT_TRUE(fileExists(out + "/name.rpt"));
            const std::string stationary = testsupport::readFile(out + "/name.rpt");
            EXPECT_NE(stationary.find("#Group"), std::string::npos);
            EXPECT_EQ(reader.pprModel()->findView(out + "/table.csv"), nullptr);
        }
    }
}

TEST(ReadPostProcess, ReportFailuresAreListed)
{
    TempDir folder;
    RPT_readPostProcess reader("reader");
    std::vector<RPT_reportList> requests(1);
    requests[0].fileName = folder.file("a.rpt");
    std::string errors;
    // No store is open yet, and the answer is the same message as for an empty list on an open
    // store further down.
    EXPECT_FALSE(reader.createReports(requests, "", &errors));
    EXPECT_EQ(errors, "Invalid model or empty report list.");
    ASSERT_TRUE(reader.open(ppr::fixture(folder, 152).c_str()));
    std::vector<RPT_reportList> none;
    EXPECT_FALSE(reader.createReports(none, "", &errors));
    EXPECT_EQ(errors, "Invalid model or empty report list.");

    // A file with a folder of its own is used as it is; one that cannot be written is listed.
    const std::string unwritable = folder.file("no such folder/b.csv");
    requests.resize(2);
    requests[0].fileName = folder.file("a.rpt");
    requests[1].fileName = unwritable;
    // Emptied because the check below compares the whole text, which must hold the entries of this
    // call alone.
    errors.clear();
    EXPECT_FALSE(reader.createReports(requests, folder.file("ignored"), &errors));
    // A failed file adds a line break, its full path and " NOK"; the file that was written adds
    // nothing. One failure makes the whole call answer false without stopping the other report.
    EXPECT_EQ(errors, "\n" + unwritable + " NOK");
    EXPECT_TRUE(fileExists(folder.file("a.rpt")));
    // The error text is optional: with a null pointer the failure shows in the return value only.
    EXPECT_FALSE(reader.createReports(requests, "", nullptr));

    // The value history keeps its points while the reports read every row.
    ASSERT_TRUE(reader.readPeriod(0, "X"));
    // Two points are fewer than the four stored rows, so a report that read its rows into the
    // reader's own history would change this number.
    ASSERT_EQ(reader.getNumberPoints(), 2);
    // Drops the unwritable file, leaving a list that can succeed.
    requests.resize(1);
    EXPECT_TRUE(reader.createReports(requests, "", &errors));
    EXPECT_EQ(reader.getNumberPoints(), 2);

    // A stored row that cannot be read fails the reports; the rows read are still written.
    RPT_readPostProcess damaged("reader");
    ASSERT_TRUE(damaged.open(ppr::fixture(folder, 152, {"badtext"}).c_str()));
    requests[0].fileName = folder.file("damaged.csv");
    requests[0].variableList = "X";
    requests[0].separator = ",";
    // This test has no NoVersionBlock, so the request itself keeps the version block out and the
    // header stays the first row for csvColumns.
    requests[0].writeVersionInfo = false;
    EXPECT_FALSE(damaged.createReports(requests, "", &errors));
    // The row with TIME 2.0 and X 1e300 of the intact store is missing here, while the row after
    // it is present: reading goes on past the damaged row.
    EXPECT_EQ(csvColumns(folder.file("damaged.csv"), ",", "TIME,X"), "1.0|0.30000000000000004;2.0|4.0;3.0|-0.0");
}

TEST(ReadPostProcess, CopiesTakeTheNameButNotTheStore)
{
    TempDir folder;
    RPT_readPostProcess reader("reader");
    ASSERT_TRUE(reader.open(ppr::fixture(folder, 152).c_str()));
    ASSERT_TRUE(reader.readPeriod(-1, "X"));
    // The result is dropped. The call makes the source look up its labels before it is copied, so
    // labels carried over by the assignment would show in the last check.
    reader.periodLabels();
    RPT_readPostProcess copy(reader);
    EXPECT_EQ(copy.pprModel(), nullptr);
    EXPECT_EQ(copy.getNumberPoints(), 0);
    // Copying leaves the source as it was, with its store and all four points.
    EXPECT_EQ(reader.getNumberPoints(), 4);
    RPT_readPostProcess assigned("other");
    // The target has a store of its own open, so the null model afterwards shows that assignment
    // drops that store and does not take over the source's.
    ASSERT_TRUE(assigned.open(ppr::fixture(folder, 151).c_str()));
    assigned = reader;
    EXPECT_EQ(assigned.pprModel(), nullptr);
    EXPECT_EQ(assigned.periodLabels().size(), 0u);
}

TEST(ReadPostProcessEntries, ExportedUndecorated)
{
    // nm lists the symbols the shared library exports. A C++ function with ordinary linkage would
    // appear under a mangled name and not match.
    const testsupport::CommandResult listed =
        testsupport::runCommand("nm -D --defined-only " + testsupport::shellQuote(ZELINT_RUNTIME_LIBRARY));
    ASSERT_EQ(listed.exitCode, 0);
    for (const char* entry : {"fctmprc", "fctmpbkt", "frdpprc", "frdpprd"}) {
        SCOPED_TRACE(entry);
        // " T " marks a defined global function, and with the line break behind the name only a
        // whole symbol matches, not a longer one that starts alike.
        EXPECT_NE(listed.output.find(std::string(" T ") + entry + "\n"), std::string::npos);
    }
}

TEST(ReadPostProcessEntries, AnOutsideProgramReadsThroughThem)
{
    TempDir folder;
    const std::string path = ppr::fixture(folder, 152, {}, "FIX.PPR");
    // The probe is a program of its own that gets the library's path, the store and the variable Y
    // as arguments. Its error stream is discarded so that only its standard output is compared.
    const testsupport::CommandResult ran =
        testsupport::runCommand(testsupport::shellQuote(PPR_READER_PROBE) + " " +
                                testsupport::shellQuote(ZELINT_RUNTIME_LIBRARY) + " " + testsupport::shellQuote(path) +
                                " Y 2>/dev/null");
    ASSERT_EQ(ran.exitCode, 0) << ran.output;
    // Four points; row 1000000 is the last (Y = 8); set answers true and row 0 keeps -1.5.
    const std::string tail = "4 1 8 1 -1.5\nfreed\n";
    // Only the end of the output is compared, so text printed earlier does no harm. The size is
    // checked first because the unsigned subtraction below would wrap on a shorter output.
    ASSERT_GE(ran.output.size(), tail.size()) << ran.output;
    EXPECT_EQ(ran.output.substr(ran.output.size() - tail.size()), tail) << ran.output;
}

TEST(ReadPostProcessEntries, StoreObjectsNeedTheModule)
{
    {
        // The inner block ends the life of this object before the StoreModule below is made, so
        // the two states never overlap.
        h5test::NoStoreModule none;
        int argument = 0;
        EXPECT_EQ(fctmprc(&argument), nullptr);
        EXPECT_EQ(fctmpbkt(&argument), nullptr);
    }
    h5test::StoreModule module;
    // This build's module has neither object.
    EXPECT_EQ(fctmprc(nullptr), nullptr);
    EXPECT_EQ(fctmpbkt(nullptr), nullptr);
    RPT_readPostProcess* reader = frdpprc("entry");
    ASSERT_NE(reader, nullptr);
    frdpprd(reader);
    // Deleting a null reader must do nothing, as with delete in C++.
    frdpprd(nullptr);
    // A null name is accepted and still gives a reader. This one is given up through its own
    // release() and not through frdpprd.
    RPT_readPostProcess* released = frdpprc(nullptr);
    ASSERT_NE(released, nullptr);
    released->release();
}
