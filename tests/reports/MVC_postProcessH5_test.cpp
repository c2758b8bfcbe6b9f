// The HDF5 post-process store on a store that Debian's h5py writes in the module's layout (so the
// reader is checked against a file made outside the runtime): identity, periods and their
// labels, rows with their stamps and values, branch names, the internal and stamp symbols and
// their properties; and the failures of open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "MVC/MVC_symbol_info.h"
#include "h5_store.h"
#include "report_model.h"
#include "reports/MVC_postProcessH5.h"
#include "screen_capture.h"
#include "test_support.h"

using reporttest::runPython;
using testsupport::TempDir;

namespace {

// Returns the path of the store it wrote. The name is fixed, so a second call in the same folder
// must replace a store that a test has damaged.
std::string fixture(const TempDir& folder)
{
    return h5test::fixture(folder.file("fixture.h5"));
}

std::string valueOf(MVC_postProcessH5& store, const std::string& name)
{
    MVC_symbol_info* symbol = store.findSymbol(name);
    return symbol != nullptr ? symbol->value().inStringFormat(17, true, false) : "<none>";
}

}  // namespace

TEST(PostProcessH5, ReadsAStoreThatH5pyWrote)
{
    // Declared before the store, so the module outlasts it: locals are destroyed in reverse order.
    h5test::StoreModule module;
    TempDir folder;
    const std::string path = fixture(folder);
    MVC_postProcessH5 store("reader");
    ASSERT_TRUE(store.open(path));
    // Opening the same path again succeeds, and the count of three periods below shows that
    // nothing was loaded twice.
    EXPECT_TRUE(store.open(path));
    EXPECT_EQ(store.periodCount(), 3);
    EXPECT_EQ(store.versionReport(),
              "Experiment: EXP Library: LIB Component: COMP Partition: PART\nUser: tester Date: 2026:12:27 Time: "
              "10:11:12\nPlatform: linux64_gcc OS: Linux 6\nLibrary dependency list: libs 2\nProgramme and Version: "
              "prog 1");
    std::string library, component, partition, experiment;
    store.getId(library, component, partition, experiment);
    EXPECT_EQ(library + "|" + component + "|" + partition + "|" + experiment, "LIB|COMP|PART|EXP");
    // Period 0 holds the initial values only: it is not among the labels.
    EXPECT_EQ(store.periodLabels(), (std::vector<std::string>{"first", "branch"}));

    // A variable rather than a literal, because selectPeriod takes its argument by reference and
    // can correct it.
    int period = 1;
    ASSERT_TRUE(store.selectPeriod(period));
    EXPECT_EQ(store.periodStart(), 0.0);
    EXPECT_EQ(store.periodStop(), 10.0);
    EXPECT_EQ(store.periodInterval(), 0.5);
    EXPECT_EQ(store.rowsInPeriod(), 2);
    struct Row {
        int status;
        const char* values;
    };
    // Each string lists the values in the order of names below, parted by "|". In the first row A
    // is 0.30000000000000004, B is -7, E is ON, and the last value, 0, is #RUV. Both arrays have
    // to change together.
    const Row rows[] = {
        {8, "0.30000000000000004|-7|ON|TRUE|one|1|0.5|10|8|c-steady-1|case 1|p1|2|4|11|1.0000000000000001e-09|0.25|0"},
        {11, "1.0000000000000001e+300|2147483647|OFF|FALSE|two|2|0.5|10|11|c-steady-2|case 1|p2|3|9|20|0.125|0.5|"
             "9:204:32:98"},
    };
    const char* names[] = {"A", "B", "E", "F", "T", "TIME", "CINT", "TSTOP", "#Status", "#Calculation id", "#Case",
                           "#Point", "#Jacobians", "#Iterations", "#Residues", "#Error", "#Duration", "#RUV"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.values);
        int unused = 0;
        // readRow returns the status of the row and loads its values into the symbols, so it must
        // come before the valueOf calls.
        EXPECT_EQ(store.readRow(unused), row.status);
        std::string seen;
        for (const char* name : names) seen += (seen.empty() ? "" : "|") + valueOf(store, name);
        EXPECT_EQ(seen, row.values);
    }
    // A real beyond every int reads as an integer held at the end of the range.
    EXPECT_EQ(store.findSymbol("A")->valueAsInteger(), 2147483647);
    int unused = 0;
    // Both rows of the period are used up. The 5 marks the end, and the stamp count stays at two.
    EXPECT_EQ(store.readRow(unused), 5);
    EXPECT_EQ(store.stamps().size(), 2u);

    // Every period from 0, since period 0 holds a row; the stamps of every row.
    EXPECT_EQ(store.readAllPeriods(), 5);
    // One row in period 0 and two in each of periods 1 and 2 make five. The two stamps read
    // earlier are replaced, otherwise there would be seven.
    ASSERT_EQ(store.stamps().size(), 5u);
    EXPECT_EQ(store.stamps()[0].fullName, "Initial values");
    // Index 3 is the first row of period 2, after one row of period 0 and two of period 1.
    EXPECT_EQ(store.stamps()[3].result.m_status, 13);
    EXPECT_EQ(valueOf(store, "T"), "c");
    EXPECT_EQ(store.branchNames(), std::vector<std::string>{"b1"});

    // Selection of periods at and beyond the ends.
    period = -3;
    EXPECT_TRUE(store.selectPeriod(period));
    EXPECT_EQ(period, 0);
    period = 3;
    EXPECT_FALSE(store.selectPeriod(period));
    EXPECT_EQ(store.currentPeriod(), 3);
}

TEST(PostProcessH5, VariablesAreOrderedAndHaveTheirProperties)
{
    h5test::StoreModule module;
    TempDir folder;
    const std::string path = fixture(folder);
    MVC_postProcessH5 store("reader");
    ASSERT_TRUE(store.open(path));
    // The order is by character code: "#" comes before the letters, and "#RUV" before "#Residues"
    // because capital U sorts before small e.
    EXPECT_EQ(store.varNames, (std::vector<std::string>{"#Calculation id", "#Case", "#Duration", "#Error",
                                                        "#Iterations", "#Jacobians", "#Point", "#RUV", "#Residues",
                                                        "#Status", "A", "B", "CINT", "E", "F", "T", "TIME",
                                                        "TSTOP"}));
    struct Case {
        const char* name;
        const char* expected;
    };
    // The fields are type, category, quoted units, alias, station, the three symbol flags, deck
    // input and output, and the options mark. For A that reads REAL, ALGEBRAIC, "m", a1, st, flags
    // 1 1 0, NO PUBLIC and 0. F alone has options, so its mark 1 is followed by FALSE*TRUE.
    const Case cases[] = {
        {"A", "REAL|ALGEBRAIC|\"m\"|a1|st| 1 1 0|NO PUBLIC|0"},
        {"B", "INTEGER|CONSTANT|\"\"||| 0 0 1|NO NO|0"},
        {"E", "ENUM|DATUM|\"\"||| 1 0 0|NO NO|0"},
        {"F", "BOOLEAN|DYNAMIC|\"\"||| 1 0 0|NO NO|1 FALSE*TRUE"},
        {"#Status", "INTEGER|INTERNAL_VAR|\"\"||| 0 0 0|NO PUBLIC|0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        INTEG_variable record;
        ASSERT_TRUE(store.getVariableProperties(c.name, record));
        // The index from the record must lead back to the same name.
        EXPECT_EQ(store.getSymbolNameByIndex(record.index), c.name);
        const std::string seen = record.typeName + "|" + record.categoryName + "|" + record.units + "|" +
                                 record.alias + "|" + record.station + "| " + std::to_string(record.symbolFlag16) +
                                 " " + std::to_string(record.symbolFlag17) + " " +
                                 std::to_string(record.symbolFlag18) + "|" + record.deckInput + " " +
                                 record.deckOutput + "|" + std::to_string(record.hasOptions) +
                                 (record.hasOptions ? " " + record.options : "");
        EXPECT_EQ(seen, c.expected);
    }
    INTEG_variable record;
    // Indexes start at 1, and the store has 18 names, so 0 and 19 lie just outside the range. A
    // failed lookup leaves the name of the fresh record empty.
    for (int index : {0, -1, 19}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(store.getVariableProperties(index, record));
        EXPECT_TRUE(record.name.empty());
    }
    // The value for an unknown name is itself one of the indexes refused above.
    EXPECT_EQ(store.getVarIndex("nothing"), -1);
}

TEST(PostProcessH5, OpenFailuresLeaveTheStoreClosedAndEmpty)
{
    TempDir folder;
    {
        // The inner block ends the life of this object before the StoreModule below is created, so
        // the two never overlap.
        h5test::NoStoreModule none;
        MVC_postProcessH5 store("reader");
        store.outputSetFunction(&captureScreen);
        // The captured text is shared between stores, so it is emptied before each open whose
        // messages are checked.
        capturedScreen().clear();
        const std::string path = folder.file("any.h5");
        EXPECT_FALSE(store.open(path));
        EXPECT_NE(capturedScreen().find("Unable to load zelhdf_linux64_gcc.so. File " + path + " won't be read."),
                  std::string::npos)
            << capturedScreen();
    }
    h5test::StoreModule module;
    const std::string good = fixture(folder);
    const std::string bytes = testsupport::readFile(good);
    struct Case {
        const char* name;
        std::string content;
        const char* reason;
    };
    // The two cut files keep the head of a real store and fail when HDF5 opens them; the plain
    // text is already refused as not being HDF5, hence the different reason.
    const Case cases[] = {
        {"truncated", bytes.substr(0, bytes.size() / 2), "Unable to open the HDF5 file "},
        {"not HDF5", "plain text, not a store\n", "does not exist or is not an HDF5 file"},
        {"header only", bytes.substr(0, 512), "Unable to open the HDF5 file "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(std::string(c.name) + ".h5");
        testsupport::writeFile(path, c.content);
        MVC_postProcessH5 store("reader");
        store.outputSetFunction(&captureScreen);
        capturedScreen().clear();
        EXPECT_FALSE(store.open(path));
        EXPECT_FALSE(store.isOpen());
        EXPECT_EQ(store.findSymbol("A"), nullptr);
        // Even the "#" names are gone, so a failed open leaves no symbols at all.
        EXPECT_TRUE(store.varNames.empty());
        EXPECT_NE(capturedScreen().find("Error updating/reading HDF5 postprocess file. Reason:\n"), std::string::npos);
        EXPECT_NE(capturedScreen().find(c.reason), std::string::npos) << capturedScreen();
    }
    // A file of an older layout.
    const std::string old = folder.file("old.h5");
    // A valid HDF5 file with nothing but the version attribute, so the version is what gets it
    // refused. The exit code is checked because a script that failed to write the file would also
    // make open fail.
    ASSERT_EQ(runPython("import sys, h5py\nf = h5py.File(sys.argv[1], 'w')\nf.attrs['format_version'] = 20200\n",
                        {old})
                  .exitCode,
              0);
    MVC_postProcessH5 store("reader");
    store.outputSetFunction(&captureScreen);
    capturedScreen().clear();
    EXPECT_FALSE(store.open(old));
    EXPECT_NE(capturedScreen().find("has the format version 20200, older than 20300"), std::string::npos)
        << capturedScreen();
}

// A period that h5py damaged after writing (a column shorter than its rows, a header without its
// status) fails the read of every period, and the periods that could be read still reach the
// views.
TEST(PostProcessH5, ADamagedPeriodFailsTheReadOfEveryPeriod)
{
    h5test::StoreModule module;
    TempDir folder;
    struct Case {
        const char* name;
        const char* script;
        std::vector<std::string> statuses;
    };
    // An intact store gives the statuses 5, then 8 and 11, then 13 and 4. Cutting column A of
    // period 1 to one row loses both rows of that period, while period 2 is still read. Without
    // its status attribute period 2 is lost, and 5, 8, 11 remain.
    const Case cases[] = {
        {"short column", "g = f['periods/1']\ng['A'].resize((1,))\n", {"5", "13", "4"}},
        {"no period header", "del f['periods/2'].attrs['status']\n", {"5", "8", "11"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so the damage of one does not carry over to the next.
        const std::string path = fixture(folder);
        const std::string script = std::string("import sys, h5py\nf = h5py.File(sys.argv[1], 'r+')\n") + c.script;
        ASSERT_EQ(runPython(script.c_str(), {path}).exitCode, 0);
        MVC_postProcessH5 store("reader");
        store.outputSetFunction(&captureScreen);
        capturedScreen().clear();
        // Opening still succeeds; the damage shows when the periods are read.
        ASSERT_TRUE(store.open(path));
        // 12 reports the failure, where the intact store gives 5.
        EXPECT_EQ(store.readAllPeriods(), 12);
        std::vector<std::string> statuses;
        for (const INTEG_calculation_stamp& stamp : store.stamps())
            statuses.push_back(std::to_string(stamp.result.m_status));
        EXPECT_EQ(statuses, c.statuses);
        EXPECT_NE(capturedScreen().find("Error updating/reading HDF5 postprocess file. Reason:\n"), std::string::npos);
    }
}
