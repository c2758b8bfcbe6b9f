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

// Periods 0 ("Initial values", one row), 1 ("first", two steady rows) and 2 ("branch": a branch
// row "b1" and a transient row); variables A (REAL, m), B (INTEGER), E (t_mode OFF=1 ON=2),
// T (STRING) and F (BOOLEAN).
const char* const kWriteFixture = R"(
import sys, h5py, numpy as np
text = h5py.string_dtype('utf-8')
f = h5py.File(sys.argv[1], 'w')
f.attrs['format_version'] = np.int32(20300)
for key, value in [('date', '2026:12:27:10:11:12'), ('library', 'LIB'), ('component', 'COMP'),
                   ('experiment', 'EXP'), ('partition', 'PART'), ('program_version', 'prog 1'),
                   ('libs_version', 'libs 2'), ('platform', 'linux64_gcc'), ('os', 'Linux 6'), ('user', 'tester')]:
    f.attrs.create(key, value, dtype=text)
symbol = np.dtype([('name', text), ('alias', text), ('storage_name', text), ('deck_in', text), ('deck_out', text),
                   ('station', text), ('units', text), ('kind', '<i4'), ('storage_index', '<i4'), ('category', '<i4'),
                   ('enum_index', '<i4'), ('is_constant', 'u1'), ('editable', 'u1'), ('stored', 'u1'), ('traced', 'u1')])
f['symbols'] = np.array([('A', 'a1', 'A', 'NO', 'PUBLIC', 'st', 'm', 0, 3, 4, -1, 0, 1, 1, 0),
                         ('B', '', 'B', 'NO', 'NO', '', '', 1, 0, 9, -1, 1, 0, 0, 1),
                         ('E', '', 'E', 'NO', 'NO', '', '', 4, 1, 8, 0, 0, 1, 0, 0),
                         ('F', '', 'F', 'NO', 'NO', '', '', 3, 2, 2, -1, 0, 1, 0, 0),
                         ('T', '', 'T', 'NO', 'NO', '', '', 2, 0, 4, -1, 0, 1, 0, 0)], dtype=symbol)
element = np.dtype([('label', text), ('value', '<i4')])
f.create_dataset('enums/0', data=np.array([('OFF', 1), ('ON', 2)], dtype=element))
row = np.dtype([('status', '<i4'), ('calculation_id', text), ('duration', '<f8'), ('error', '<f8'),
                ('iterations', '<i4'), ('jacobians', '<i4'), ('ruv_severity', '<i4'), ('ruv_code', '<i4'),
                ('ruv_category', '<i4'), ('ruv_source', '<i4'), ('residues', '<i4'), ('case', text), ('point', text)])
def period(number, label, status, start, stop, interval, rows, values):
    g = f.create_group('periods/%d' % number)
    g.attrs['status'] = np.int32(status)
    g.attrs['start'] = start
    g.attrs['stop'] = stop
    g.attrs['interval'] = interval
    g.attrs.create('label', label, dtype=text)
    g['time'] = np.array([r[0] for r in rows], dtype='<f8')
    g['rows'] = np.array([r[1:] for r in rows], dtype=row)
    for name, kind in [('A', '<f8'), ('B', '<i4'), ('E', '<i4'), ('F', 'u1'), ('T', text)]:
        g.create_dataset(name, data=np.array(values[name], dtype=kind), maxshape=(None,), chunks=(8,))
period(0, 'Initial values', 5, 0.0, 0.0, 0.0,
       [(0.0, 5, 'Initial values', 0.0, 0.0, 0, 0, 0, 0, 0, 0, 0, '', '')],
       {'A': [0.1], 'B': [1], 'E': [1], 'F': [0], 'T': ['init']})
period(1, 'first', 8, 0.0, 10.0, 0.5,
       [(1.0, 8, 'c-steady-1', 0.25, 1e-9, 4, 2, 0, 0, 0, 0, 11, 'case 1', 'p1'),
        (2.0, 11, 'c-steady-2', 0.5, 0.125, 9, 3, 9, 204, 32, 98, 20, 'case 1', 'p2')],
       {'A': [0.30000000000000004, 1e300], 'B': [-7, 2147483647], 'E': [2, 1], 'F': [1, 0], 'T': ['one', 'two']})
period(2, 'branch', 13, 2.0, 20.0, 1.0,
       [(2.0, 13, 'b1', 0.0, 0.0, 0, 0, 0, 0, 0, 0, 0, '', ''),
        (3.0, 4, 'transient-1', 0.0, 0.0, 1, 1, 0, 0, 0, 0, 2, 'case 2', '')],
       {'A': [2.5, 3.5], 'B': [5, 6], 'E': [1, 2], 'F': [0, 1], 'T': ['b', 'c']})
f.close()
)";

std::string fixture(const TempDir& folder)
{
    const std::string path = folder.file("fixture.h5");
    const testsupport::CommandResult written = runPython(kWriteFixture, {path});
    EXPECT_EQ(written.exitCode, 0) << written.output;
    return path;
}

std::string valueOf(MVC_postProcessH5& store, const std::string& name)
{
    MVC_symbol_info* symbol = store.findSymbol(name);
    return symbol != nullptr ? symbol->value().inStringFormat(17, true, false) : "<none>";
}

}  // namespace

TEST(PostProcessH5, ReadsAStoreThatH5pyWrote)
{
    h5test::StoreModule module;
    TempDir folder;
    const std::string path = fixture(folder);
    MVC_postProcessH5 store("reader");
    ASSERT_TRUE(store.open(path));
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
        EXPECT_EQ(store.readRow(unused), row.status);
        std::string seen;
        for (const char* name : names) seen += (seen.empty() ? "" : "|") + valueOf(store, name);
        EXPECT_EQ(seen, row.values);
    }
    int unused = 0;
    EXPECT_EQ(store.readRow(unused), 5);
    EXPECT_EQ(store.stamps().size(), 2u);

    // Every period from 0, since period 0 holds a row; the stamps of every row.
    EXPECT_EQ(store.readAllPeriods(), 5);
    ASSERT_EQ(store.stamps().size(), 5u);
    EXPECT_EQ(store.stamps()[0].fullName, "Initial values");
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
    EXPECT_EQ(store.varNames, (std::vector<std::string>{"#Calculation id", "#Case", "#Duration", "#Error",
                                                        "#Iterations", "#Jacobians", "#Point", "#RUV", "#Residues",
                                                        "#Status", "A", "B", "CINT", "E", "F", "T", "TIME",
                                                        "TSTOP"}));
    struct Case {
        const char* name;
        const char* expected;
    };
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
    for (int index : {0, -1, 19}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(store.getVariableProperties(index, record));
        EXPECT_TRUE(record.name.empty());
    }
    EXPECT_EQ(store.getVarIndex("nothing"), -1);
}

TEST(PostProcessH5, OpenFailuresLeaveTheStoreClosedAndEmpty)
{
    TempDir folder;
    {
        h5test::NoStoreModule none;
        MVC_postProcessH5 store("reader");
        store.outputSetFunction(&captureScreen);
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
        EXPECT_TRUE(store.varNames.empty());
        EXPECT_NE(capturedScreen().find("Error updating/reading HDF5 postprocess file. Reason:\n"), std::string::npos);
        EXPECT_NE(capturedScreen().find(c.reason), std::string::npos) << capturedScreen();
    }
    // A file of an older layout.
    const std::string old = folder.file("old.h5");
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
