// The HDF5 dump view on the report fixture, its files read by Debian's h5py: the header, the
// symbol table and the enumeration types, the groups the calculations open, what is never
// dumped, the filter file, and the failures reported instead of a store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "MVC/MVC_symbol_info.h"
#include "h5_store.h"
#include "kernel/INTEG_statistics.h"
#include "report_model.h"
#include "reports/RPT_dumpH5.h"
#include "test_support.h"

using reporttest::ReportModel;
using reporttest::runPython;
using reporttest::steadyStamp;
using testsupport::TempDir;

namespace {

// The messages of the reports of that code since the last call (trailing line ends removed).
std::vector<std::string> reportsOf(ReportModel& model, int code)
{
    // The code filter applies only to what is returned: results of other codes are skipped here
    // but still dropped by the clear at the end. A test that wants two codes from the same stretch
    // of work can't get the second with another call.
    std::vector<std::string> messages;
    for (const auto& result : model.results) {
        if (result.code != code) continue;
        std::string text = result.message;
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        messages.push_back(text);
    }
    model.results.clear();
    return messages;
}

// h5py's view of a store: every group and dataset with its rows, attributes and values.
const char* const kListStore = R"(
import sys, h5py
f = h5py.File(sys.argv[1], 'r')
def text(v):
    return v.decode() if isinstance(v, bytes) else str(v)
print('version', f.attrs['format_version'], 'platform', text(f.attrs['platform']))
for row in f['symbols']:
    print('symbol', text(row['name']), row['kind'], text(row['units']), row['enum_index'])
if 'enums' in f:
    for key in sorted(f['enums'], key=int):
        print('enum', key, ' '.join('%s=%d' % (text(e['label']), e['value']) for e in f['enums'][key]))
for key in sorted(f['periods'], key=int):
    g = f['periods'][key]
    print('period', key, text(g.attrs['label']), g.attrs['status'], repr(float(g.attrs['start'])),
          repr(float(g.attrs['stop'])), repr(float(g.attrs['interval'])), len(g['time']))
    for i in range(len(g['time'])):
        r = g['rows'][i]
        values = []
        for row in f['symbols']:
            d = g[text(row['name'])][i]
            values.append(repr(float(d)) if row['kind'] == 0 else text(d) if row['kind'] in (2, 5) else str(int(d)))
        print(' row', repr(float(g['time'][i])), r['status'], text(r['calculation_id']), text(r['case']),
              text(r['point']), ' '.join(values))
)";

// The expectation on the exit code doesn't stop the test, so a script that fails still hands its
// output back, and the comparison in the caller then shows the Python error as well.
std::string listStore(const std::string& path)
{
    const testsupport::CommandResult listed = runPython(kListStore, {path});
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    return listed.output;
}

}  // namespace

// The view lives in an inner scope, so it is destroyed before h5py opens the file. The variables
// are listed as "x n mode flag s", but the symbol table and the columns of each row are expected
// in name order: flag, mode, n, s, x.
TEST(DumpView, HeaderSymbolsEnumerationsAndRowsAsH5pyReadsThem)
{
    h5test::StoreModule module;
    TempDir folder;
    ReportModel model;
    model.setValues();
    INTEG_solver& solver = model.solver();
    const std::string path = folder.file("run.h5");
    {
        RPT_dumpH5 view(&solver, path.c_str(), "x n mode flag s", false, false);
        ASSERT_TRUE(view.hasStore());
        EXPECT_EQ(view.storedVariableCount(), 5);
        INTEG_calculation_stamp stamp = steadyStamp();
        stamp.identifier = "steady-1";
        // This is the first explicit period, yet it is expected under key 1: period 0, "Initial
        // values" with one row at time 0.0, exists without a call from the test.
        view.beginPeriod(&stamp, 0.0, 10.0, 0.5, "first");
        view.update(0.25, &stamp);
        // Three of the five variables change between the updates, so the second row must show mode
        // 1 (OFF), s "second" and x 0.1, while flag and n keep 1 and 42. The first row must still
        // hold the old values.
        solver.setValueAsString("x", "0.1", false, true);
        solver.setValueAsString("mode", "OFF", false, true);
        solver.setValueAsString("s", "second", false, true);
        stamp.identifier = "steady-2";
        view.beginPeriod(&stamp, 0.25, 10.0, 0.5, "second");
        view.update(0.5, &stamp);
        INTEG_statistics counters;
        // Only two counters are set, and they are expected at the two ends of the stored array: 2
        // as its first element, 7 as its last. A counter added, removed or moved in the sequence
        // shifts one of them or changes the length.
        counters.steadySolved = 2;
        counters.inequalityFailedSilent = 7;
        view.storeCounters(counters);
    }
    EXPECT_TRUE(reportsOf(model, 280).empty());
    EXPECT_EQ(listStore(path),
              "version 20300 platform linux64_gcc\n"
              "symbol flag 3  -1\n"
              "symbol mode 4  0\n"
              "symbol n 1  -1\n"
              "symbol s 2  -1\n"
              "symbol x 0 m -1\n"
              "enum 0 OFF=1 ON=2\n"
              "period 0 Initial values 5 0.0 0.0 0.0 1\n"
              " row 0.0 5 Initial values   1 2 42 a<b & \"c\" 1.5\n"
              "period 1 first 8 0.0 10.0 0.5 1\n"
              " row 0.25 8 calc\nline-steady-1 C1 P 1 2 42 a<b & \"c\" 1.5\n"
              "period 2 second 8 0.25 10.0 0.5 1\n"
              " row 0.5 8 calc\nline-steady-2 C1 P 1 1 42 second 0.1\n");
    const testsupport::CommandResult counters = runPython(
        "import sys, h5py\nprint(list(h5py.File(sys.argv[1], 'r').attrs['counters']))\n", {path});
    EXPECT_EQ(counters.output, "[2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7]\n");
}

// The periods each sequence of report statuses gives, as "rows per group".
TEST(DumpView, GroupsOpenWhenACalculationBeginsOrTheLastOneEnded)
{
    // The groups text starts with the single row of period 0, the initial values, and then gives
    // one number per period opened by the statuses. For {7, 11, 8} it is "1 2 1": 7 opens a group
    // that 11 joins and ends, so 8 needs a new one.
    struct Case {
        const char* name;
        std::vector<int> statuses;
        const char* groups;
    };
    const Case cases[] = {
        {"two steady results", {8, 8}, "1 1 1"},
        {"a steady result after its begin", {7, 8}, "1 2"},
        {"a failed steady after its begin, then a steady", {7, 11, 8}, "1 2 1"},
        {"a transient", {2, 4, 4, 5}, "1 4"},
        {"two transients", {2, 4, 5, 2, 4, 5}, "1 3 3"},
        {"a branch after a transient", {2, 4, 5, 13}, "1 3 1"},
        {"a refresh inside a transient", {2, 4, 14, 4}, "1 4"},
    };
    h5test::StoreModule module;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        ReportModel model;
        model.REPORT_MODE = 3;
        INTEG_solver& solver = model.solver();
        const std::string path = folder.file("groups.h5");
        // No pointer is kept: the solver knows the view by its path, sends it the results in the
        // loop, and deletes it through deleteView below.
        new RPT_dumpH5(&solver, path.c_str(), "x", false, false);
        double time = 0.0;
        for (int status : c.statuses) {
            // Every status except 2, 4 and 5 is stamped steady, including the 14 in the middle of
            // a transient. That case expects "1 4", so a change of kind alone must not split an
            // open group.
            solver.calcStamp().kind = status == 2 || status == 4 || status == 5 ? "transient" : "steady";
            solver.calcStamp().result.m_status = status;
            model.TIME = time;
            solver.reportPeriodResults(time, false);
            time += 1.0;
        }
        // The view has to be gone before Python opens the file, and a failed deletion ends the
        // test here instead of reading a store that may be incomplete.
        ASSERT_TRUE(solver.deleteView(path));
        const testsupport::CommandResult groups = runPython(
            "import sys, h5py\nf = h5py.File(sys.argv[1], 'r')\n"
            "print(' '.join(str(len(f['periods'][k]['time'])) for k in sorted(f['periods'], key=int)))\n",
            {path});
        EXPECT_EQ(groups.output, std::string(c.groups) + "\n");
    }
}

// Status 7 opens a group for a steady stamp in the cases above, so here the internal kind is the
// only thing that can keep the periods out. The update after each begin checks that the row is
// dropped too, and not added to the group of initial values, which must still have one row.
TEST(DumpView, InternalCalculationsWriteNothing)
{
    h5test::StoreModule module;
    TempDir folder;
    ReportModel model;
    INTEG_solver& solver = model.solver();
    const std::string path = folder.file("internal.h5");
    {
        RPT_dumpH5 view(&solver, path.c_str(), "x", false, false);
        for (const char* kind : {"steady-internal", "alg-internal"}) {
            INTEG_calculation_stamp stamp = steadyStamp(kind);
            stamp.result.m_status = 7;
            view.beginPeriod(&stamp, 0.0, 1.0, 1.0, kind);
            view.update(1.0, &stamp);
        }
    }
    const testsupport::CommandResult groups = runPython(
        "import sys, h5py\nf = h5py.File(sys.argv[1], 'r')\nprint(sorted(f['periods']), len(f['periods/0/time']))\n",
        {path});
    EXPECT_EQ(groups.output, "['0'] 1\n");
}

// Every symbol of the model: the experiment variables are in, the names of the exclusion set,
// the stamp symbols and the enumeration types are not.
TEST(DumpView, AllSymbolsLeaveOutTheExclusionsStampsAndTypes)
{
    h5test::StoreModule module;
    TempDir folder;
    ReportModel model;
    INTEG_solver& solver = model.solver();
    const std::string path = folder.file("all.h5");
    int stored = 0;
    {
        RPT_dumpH5 view(&solver, path.c_str(), nullptr, false, true);
        // The count is taken while the view exists and compared later with the names h5py finds in
        // the finished file.
        stored = view.storedVariableCount();
    }
    const testsupport::CommandResult names = runPython(
        "import sys, h5py\nfor r in h5py.File(sys.argv[1], 'r')['symbols']: print(r['name'].decode())\n", {path});
    ASSERT_EQ(names.exitCode, 0);
    std::vector<std::string> listed;
    // Each name ends with the line break that print adds, so the loop takes the text before each
    // break and stops when none is left. Text after the last break would be ignored.
    for (std::size_t start = 0, end; (end = names.output.find('\n', start)) != std::string::npos; start = end + 1)
        listed.push_back(names.output.substr(start, end - start));
    EXPECT_EQ(static_cast<int>(listed.size()), stored);
    for (const char* absent : {"DEBUG_LEVEL", "RDIGITS", "FIND_EVENTS", "FOLLOW_RT", "FOLLOW_RT_FACTOR",
                               "ENABLE_LOG_RT", "t_mode"}) {
        SCOPED_TRACE(absent);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), absent), 0);
    }
    // Searching backwards from position 0 can only match at the start, so this is a prefix test:
    // it rejects names such as "#Status" without scanning the rest of the name.
    for (const std::string& name : listed) EXPECT_NE(name.rfind('#', 0), 0u) << name;
    for (const char* present : {"TIME", "CINT", "TSTOP", "IMETHOD", "x", "mode", "s"}) {
        SCOPED_TRACE(present);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), present), 1);
    }
    // Without the flag the experiment variables stay out, and a null list takes every variable.
    {
        RPT_dumpH5 view(&solver, folder.file("variables.h5").c_str(), nullptr, false, false);
        EXPECT_EQ(view.storedVariableCount(), 8);
    }
}

TEST(DumpView, TheFilterFileListTakesEveryVariableWithoutItsFile)
{
    h5test::StoreModule module;
    TempDir folder;
    const std::filesystem::path previous = std::filesystem::current_path();
    // The list names its filter file without a folder, so it is looked up in the working
    // directory. The test moves into its own temporary folder for that and goes back at the end,
    // because the folder doesn't outlive the test.
    std::filesystem::current_path(folder.path());
    {
        ReportModel model;
        INTEG_solver& solver = model.solver();
        {
            RPT_dumpH5 view(&solver, folder.file("none.h5").c_str(), "$file:h5VarFilter.flt", false, false);
            EXPECT_EQ(view.variables(), nullptr);
            EXPECT_EQ(view.storedVariableCount(), 8);
        }
        // The file appears only between the two views, so the same list text first stores all 8
        // variables and then just the 2 named here, one per line.
        testsupport::writeFile(folder.file("h5VarFilter.flt"), "x\nflag\n");
        RPT_dumpH5 view(&solver, folder.file("listed.h5").c_str(), "$file:h5VarFilter.flt", false, false);
        ASSERT_NE(view.variables(), nullptr);
        EXPECT_EQ(view.storedVariableCount(), 2);
    }
    std::filesystem::current_path(previous);
}

// Each failure is reported and leaves a view without a store, whose operations do nothing.
TEST(DumpView, FailuresAreReportedAndLeaveNoStore)
{
    TempDir folder;
    {
        // The scope limits this module to the first failure. Its reason becomes the start of the
        // message, which comes under code 281, whereas the other failures of this test use 280.
        h5test::NoStoreModule none;
        ReportModel model;
        const std::string path = folder.file("missing.h5");
        RPT_dumpH5 view(&model.solver(), path.c_str(), "x", false, false);
        EXPECT_FALSE(view.hasStore());
        EXPECT_EQ(reportsOf(model, 281),
                  std::vector<std::string>{none.reason() + ". File " + path +
                                           " won't be generated."});
        INTEG_calculation_stamp stamp = steadyStamp();
        // Updating a view that has no store must be harmless, and must not create the file late.
        view.update(1.0, &stamp);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    {
        h5test::StoreModule module(ZELTEST_HDF5_NOMUTEX_MODULE);
        ReportModel model;
        RPT_dumpH5 view(&model.solver(), folder.file("nomutex.h5").c_str(), "x", false, false);
        EXPECT_EQ(reportsOf(model, 280),
                  std::vector<std::string>{
                      "Error updating/reading HDF5 postprocess file. Reason:\n"
                      "Unable to create a valid mutex"});
        EXPECT_EQ(view.storedVariableCount(), 0);
    }
    // The working module is set up only after the two scopes with their own modules have ended,
    // and it serves the remaining failures, which come from the file system.
    h5test::StoreModule module;
    {
        ReportModel model;
        // None of the parent folders exist. The view doesn't create them, and the message ends
        // with the system's own reason.
        const std::string path = folder.file("no/such/folder/run.h5");
        RPT_dumpH5 view(&model.solver(), path.c_str(), "x", false, false);
        EXPECT_FALSE(view.hasStore());
        EXPECT_EQ(reportsOf(model, 280),
                  std::vector<std::string>{
                      "Error updating/reading HDF5 postprocess file. Reason:\n"
                      "Unable to create the HDF5 file " + path + ": No such file or directory"});
    }
    const std::string locked = folder.file("locked.h5");
    testsupport::writeFile(locked, "held");
    // An immutable file can't be replaced even by root, which plain permissions would not prevent.
    // Setting the flag needs privileges and a file system that supports it, so where the command
    // fails only the rest of this test is skipped; the checks above have already run.
    if (std::system(("chattr +i " + testsupport::shellQuote(locked) + " 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "no immutable files here";
    }
    ReportModel model;
    {
        // The store is written beside the file, which refuses to be replaced when it is complete.
        RPT_dumpH5 view(&model.solver(), locked.c_str(), "x", false, false);
        // Opening succeeds because the target isn't touched yet. The failure shows only when the
        // store is completed, so hasStore is true while complete returns false.
        EXPECT_TRUE(view.hasStore());
        EXPECT_FALSE(view.complete());
    }
    // The flag must come off before the test ends, because an immutable file can't be deleted and
    // the temporary folder could not be emptied.
    std::system(("chattr -i " + testsupport::shellQuote(locked)).c_str());
    // The store in progress has the target's name with a dot in front and a suffix behind. No such
    // name may remain after the failed replacement.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_NE(entry.path().filename().string().rfind(".locked.h5.", 0), 0u) << "the new store is removed";
    EXPECT_EQ(reportsOf(model, 280),
              std::vector<std::string>{
                  "Error updating/reading HDF5 postprocess file. Reason:\n"
                  "Other process has the file " + locked +
                  " locked.\nPlease, check that you are not trying to run the same simulation twice e.g:\n"
                  "Two monitors open with the same model or a batch simulation and a monitor with the same "
                  "model."});
    EXPECT_EQ(testsupport::readFile(locked), "held");
}

// The module exports exactly the eight entries of the store interface.
TEST(DumpView, TheModuleExportsTheEightEntries)
{
    // The listing takes the dynamic symbols the module defines, not those it imports, and keeps
    // the names starting with ZH5_. Other exports don't disturb the check, while a ninth entry
    // with that prefix fails it.
    const testsupport::CommandResult symbols =
        testsupport::runCommand("nm -D --defined-only " + testsupport::shellQuote(ZELTEST_HDF5_MODULE) +
                                " | awk '{print $3}' | grep '^ZH5_' | sort");
    EXPECT_EQ(symbols.output,
              "ZH5_createEnum\nZH5_createManager\nZH5_createMutex\nZH5_createRegisterCounter\n"
              "ZH5_createSymbolInformation2\nZH5_createTempBucket\nZH5_runParallelTask\nZH5_setStringHelper\n");
}

// The model's post-process view: named after the experiment (capitals escaped) in the
// destination folder, made once, and only for a model that is neither internal nor silent and
// has the post-process switch on.
TEST(DumpView, ThePostProcessViewOfAModel)
{
    h5test::StoreModule module;
    // Only the first case gets a view; each of the others changes one setting from it, so a
    // failure points to the condition that was ignored.
    struct Case {
        const char* name;
        bool switchOn;
        bool silent;
        bool internal;
        bool made;
    };
    const Case cases[] = {
        {"switched on", true, false, false, true},
        {"switched off", false, false, false, false},
        {"silent", true, true, false, false},
        {"internal", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        ReportModel model;
        model.experimentName = "MyRun";
        model.manager()->errors_setDestinationPath((folder.path() + "/").c_str());
        INTEG_solver& solver = model.solver();
        model.setPprH5Programme(c.switchOn);
        model.setSilentMode(c.silent);
        model.setInternalModel(c.internal);
        solver.createDumpView();
        // The cast of a null result is null, so the same two checks serve the cases without a
        // view: nothing is found by name, and postProcessView must be null too.
        auto* view = dynamic_cast<RPT_dumpH5*>(solver.findView("#POST_PROCESS_HDF5_VIEW"));
        EXPECT_EQ(view != nullptr, c.made);
        EXPECT_EQ(solver.postProcessView, view);
        if (view == nullptr) continue;
        // The expansion writes file names in lower case: the escapes keep the capitals apart.
        EXPECT_EQ(view->path(), folder.file("+my+run.h5"));
        EXPECT_TRUE(view->hasStore());
        // A second call must find the existing view and leave it in place; the same pointer shows
        // that it was neither replaced nor made again.
        solver.createDumpView();
        EXPECT_EQ(solver.findView("#POST_PROCESS_HDF5_VIEW"), view);
        EXPECT_EQ(view->storedVariableCount(), 8);
    }
}
