// The .ppr post-process store on files that Python's struct module writes from the layout of the
// format (versions 150, 151, 152 and 154): identity, periods, every row's values and stamps,
// variables and their storage, enumeration labels, properties; and the files it refuses, down to
// the fixture cut at every byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_view.h"
#include "core/INTEG_variable.h"
#include "kernel/INTEG_calculation_stamp.h"
#include "ppr_fixture.h"
#include "ppr_store_checks.h"
#include "reports/MVC_postProcessPpr.h"
#include "screen_capture.h"
#include "test_support.h"

using testsupport::TempDir;

namespace {

// Records every row a store hands to its views.
class RowRecorder : public MVC_view {
public:
    explicit RowRecorder(MVC_model* model, const char* name = "#ROWS") : MVC_view(model, name, nullptr, false, false, false) {}
    void update(double time, INTEG_calculation_stamp* stamp) override
    {
        times.push_back(time);
        statuses.push_back(stamp->result.m_status);
        if (throws) throw std::runtime_error("view failed");
    }
    std::vector<double> times;
    std::vector<int> statuses;
    bool throws = false;
};

std::string valueOf(MVC_model& store, const std::string& name)
{
    MVC_symbol_info* symbol = store.findSymbol(name);
    if (symbol == nullptr) return "<none>";
    const TKI_value& value = symbol->value();
    return value.type() == UNKNOWN_TYPE ? "<empty>" : value.inStringFormat(17, true, false);
}

std::string valuesOf(MVC_model& store, std::initializer_list<const char*> names)
{
    std::string seen;
    bool first = true;
    for (const char* name : names) {
        seen += (first ? "" : "|") + valueOf(store, name);
        first = false;
    }
    return seen;
}

// The store with its screen captured.
struct OpenedStore {
    MVC_postProcessPpr store{"reader"};
    OpenedStore()
    {
        store.outputSetFunction(&captureScreen);
        capturedScreen().clear();
    }
};

int readRow(MVC_postProcessPpr& store)
{
    int unused = 0;
    return store.readRow(unused);
}

const std::initializer_list<const char*> kRowNames = {
    "X", "Y", "N", "MODE", "FLAG", "S", "K", "KI", "KS", "D", "D'", "EXPR", "EXPI", "EXPR2", "CELL",
    "TIME", "#Status", "#Calculation id", "#Case", "#Point", "#Jacobians", "#Iterations", "#Residues",
    "#Error", "#Duration", "#RUV"};

}  // namespace

TEST(PostProcessPpr, ReadsEveryRowOfEachVersion)
{
    TempDir folder;
    struct Case {
        int version;
        int storedValue;
        // The listed periods' rows: the first period's two, the branch period's two.
        std::vector<std::string> rows;
        std::vector<std::string> branchNames;
        std::size_t stamps;
    };
    // 150 and 151 have no experiment values (their variables keep the zero cells of their
    // storage), no stamps, and enumeration values by position (key 2002 is "MID").
    const std::string constants = "101325|4|const text";
    const std::string noStamp = "||||0|0|0|0|0|";
    const Case cases[] = {
        {150, 0,
         {"0.30000000000000004|-1.5|-7|HIGH|TRUE|one|" + constants + "|2.5|-0.25|0|0|0|0|1|8" + noStamp,
          "1.0000000000000001e+300|4.9406564584124654e-324|2147483647|MID|FALSE|two words|" + constants +
              "|3.5|0.125|0|0|0|0|2|11" + noStamp,
          "4|5|1|LOW|TRUE|b|" + constants + "|6|7|0|0|0|0|2|13" + noStamp,
          "-0|8|0|HIGH|FALSE|c|" + constants + "|9|10|0|0|0|0|3|4" + noStamp},
         {},
         0},
        {151, 42, {}, {}, 0},
        {152, 42,
         {"0.30000000000000004|-1.5|-7|HIGH|TRUE|one|" + constants +
              "|2.5|-0.25|9.9999999999999995e-07|2|20|0|1|8|steady-1|||2|4|11|1.0000000000000001e-09|0.25|0",
          "1.0000000000000001e+300|4.9406564584124654e-324|2147483647|UNKNOWN|FALSE|two words|" + constants +
              "|3.5|0.125|1.9999999999999999e-06|3|30|0|2|11|steady-2|||3|9|20|0.125|0.5|9:204:32:98",
          "4|5|1|LOW|TRUE|b|" + constants + "|6|7|3.0000000000000001e-06|4|40|0|2|13|b1|||0|0|0|0|0|0",
          "-0|8|0|HIGH|FALSE|c|" + constants +
              "|9|10|3.9999999999999998e-06|5|50|0|3|4|transient-1|||1|1|2|0|1.5|0"},
         {"branch"},
         4},
        {154, 42, {}, {"branch"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const std::vector<std::string>& rows =
            !c.rows.empty() ? c.rows : (c.version < 152 ? cases[0].rows : cases[2].rows);
        const std::string path = ppr::fixture(folder, c.version);
        OpenedStore opened;
        MVC_postProcessPpr& store = opened.store;
        ASSERT_TRUE(store.open(path)) << capturedScreen();
        EXPECT_EQ(store.formatVersion(), c.version);
        EXPECT_EQ(store.countHook(), c.storedValue);
        std::string library, component, partition, experiment;
        store.getId(library, component, partition, experiment);
        EXPECT_EQ(library + "|" + component + "|" + partition + "|" + experiment, "LIB|COMP|PART|EXP");
        EXPECT_EQ(store.versionReport(),
                  "Experiment: EXP Library: LIB Component: COMP Partition: PART\nUser:  Date:  Time: \n"
                  "Platform:  OS:  \nLibrary dependency list:\nProgramme and Version: ");
        // Version 154 begins with an initial period that is not listed.
        EXPECT_EQ(store.periodLabels(), (std::vector<std::string>{"first", "branch"}));

        int period = c.version >= 154 ? 1 : 0;
        ASSERT_TRUE(store.selectPeriod(period));
        EXPECT_EQ(store.currentPeriod(), period);
        EXPECT_EQ(store.periodStart(), 0.0);
        EXPECT_EQ(store.periodStop(), 10.0);
        EXPECT_EQ(store.periodInterval(), 0.5);
        EXPECT_EQ(store.rowsInPeriod(), 2);
        const int statuses[] = {8, 11, 13, 4};
        for (std::size_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            if (k == 2) {
                // The first period's declared two rows are read; the branch period's rows run
                // until the end of the file.
                EXPECT_EQ(readRow(store), 5);
                ASSERT_TRUE(store.nextPeriod());
                EXPECT_EQ(store.rowsInPeriod(), 0);
                EXPECT_EQ(store.periodStop(), 20.0);
            }
            EXPECT_EQ(readRow(store), statuses[k]);
            EXPECT_EQ(valuesOf(store, kRowNames), rows[k]);
        }
        EXPECT_EQ(readRow(store), 5);
        EXPECT_EQ(store.branchNames(), c.branchNames);
        EXPECT_EQ(store.currentTime(), 3.0);
        EXPECT_EQ(store.rowInPeriod(), 0);
        EXPECT_FALSE(store.stepBack());

        // Every listed period again, from the first.
        RowRecorder recorder(&store);
        EXPECT_EQ(store.readAllPeriods(), 5);
        EXPECT_EQ(recorder.times, (std::vector<double>{1.0, 2.0, 2.0, 3.0}));
        EXPECT_EQ(recorder.statuses, (std::vector<int>{8, 11, 13, 4}));
        ASSERT_EQ(store.stamps().size(), c.stamps);
        if (c.stamps > 0) {
            EXPECT_EQ(store.stamps()[1].fullName, "steady-2");
            EXPECT_EQ(store.stamps()[1].result.m_errorCode, 204);
            EXPECT_EQ(store.stamps()[3].validIterations, 1);
        }
        EXPECT_EQ(store.branchNames(), c.branchNames);
        EXPECT_EQ(capturedScreen(), "");
    }
}

TEST(PostProcessPpr, TheInitialPeriodOfVersion154IsReadOnlyWhenSelected)
{
    TempDir folder;
    OpenedStore opened;
    MVC_postProcessPpr& store = opened.store;
    ASSERT_TRUE(store.open(ppr::fixture(folder, 154)));
    int period = 0;
    ASSERT_TRUE(store.selectPeriod(period));
    RowRecorder recorder(&store);
    store.readCurrentPeriod();
    EXPECT_EQ(recorder.statuses, std::vector<int>{5});
    EXPECT_EQ(valuesOf(store, {"S", "#Calculation id"}), "init|Initial values");
    // Past the last period, and a negative period that walks to the last one.
    for (int beyond : {3, 7, -1}) {
        SCOPED_TRACE(beyond);
        EXPECT_FALSE(store.selectPeriod(beyond));
    }
    EXPECT_EQ(store.periodStop(), 20.0);
    ASSERT_TRUE(store.previousPeriod());
    EXPECT_EQ(store.periodStop(), 10.0);
}

TEST(PostProcessPpr, VariablesTheirStorageAndProperties)
{
    TempDir folder;
    for (int version : {150, 152}) {
        SCOPED_TRACE(version);
        const std::string path = ppr::fixture(folder, version);
        OpenedStore opened;
        MVC_postProcessPpr& store = opened.store;
        testing::internal::CaptureStdout();
        const bool opens = store.open(path);
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(opens);
        EXPECT_EQ(printed, "ERROR, Type of internal name of variable unknown = bogus\n");
        // The record of type 11 is skipped; the second record named X gives way to the first.
        EXPECT_EQ(store.findSymbol("SKIPPED"), nullptr);
        EXPECT_EQ(store.findSymbol("X")->units(), "m");
        EXPECT_EQ(store.findSymbol("X")->storageIndex(), 0);
        // Variables without a value cell read as empty values without a report.
        int first = 0;
        ASSERT_TRUE(store.selectPeriod(first));
        ASSERT_EQ(readRow(store), 8);
        EXPECT_EQ(valuesOf(store, {"BEYOND", "ODD", "CELL"}), "<empty>|<empty>|0");
        EXPECT_EQ(store.findSymbol("TIME")->category(), INTERNAL_VAR);

        struct Property {
            const char* name;
            const char* v152;
            const char* v150;
        };
        // type, category, units, alias, station, edit store trace, deck in, deck out
        const Property properties[] = {
            {"X", "REAL|ALGEBRAIC|\"m\"|xa|st1|1 1 0|PUBLIC NO", "REAL|ALGEBRAIC|\"m\"|||1 0 0|NO NO"},
            {"FLAG", "BOOLEAN|DISCRETE|\"\"|||0 0 1|NO PRIVATE", "BOOLEAN|DISCRETE|\"\"|||1 0 0|NO NO"},
            {"K", "REAL|CONSTANT|\"Pa\"|||1 0 0|NO NO", "REAL|CONSTANT|\"Pa\"|||1 0 0|NO NO"},
            {"EXPR2", "REAL|EXPERIMENT_VAR|\"s\"|||1 0 0|NO NO", "REAL|EXPERIMENT_VAR|\"s\"|||1 0 0|NO NO"},
            {"#Point", "STRING|INTERNAL_VAR|\"\"|||0 0 0|NO PUBLIC", "STRING|INTERNAL_VAR|\"\"|||0 0 0|NO PUBLIC"},
        };
        for (const Property& p : properties) {
            SCOPED_TRACE(p.name);
            INTEG_variable record;
            ASSERT_TRUE(store.getVariableProperties(p.name, record));
            const std::string seen = record.typeName + "|" + record.categoryName + "|" + record.units + "|" +
                                     record.alias + "|" + record.station + "|" +
                                     std::to_string(record.symbolFlag16) + " " + std::to_string(record.symbolFlag17) +
                                     " " + std::to_string(record.symbolFlag18) + "|" + record.deckInput + " " +
                                     record.deckOutput;
            EXPECT_EQ(seen, version >= 152 ? p.v152 : p.v150);
        }
    }
}

TEST(PostProcessPpr, AVariableNamedTimeShowsTheRowTime)
{
    TempDir folder;
    OpenedStore opened;
    MVC_postProcessPpr& store = opened.store;
    ASSERT_TRUE(store.open(ppr::fixture(folder, 152, {"time"})));
    MVC_symbol_info* time = store.findSymbol("TIME");
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->category(), INTERNAL_VAR);
    EXPECT_EQ(time->units(), "s");
    int first = 0;
    ASSERT_TRUE(store.selectPeriod(first));
    ASSERT_EQ(readRow(store), 8);
    ASSERT_EQ(readRow(store), 11);
    // unkR 1 holds 5e-324 in the second row; TIME shows the row's time instead.
    EXPECT_EQ(valueOf(store, "TIME"), "2");
}

// An enumeration variable of a stored result: its record says ENUM with the label of the row
// read as its value, and, as for every stored variable, nothing to set and no value list (the
// live model lists the literals of its own enumerations; a store has only the labels it holds).
// Its neighbours of other types keep their own rules.
TEST(PostProcessPpr, AnEnumerationVariableIsDescribedByTheRowsLabel)
{
    TempDir folder;
    OpenedStore opened;
    MVC_postProcessPpr& store = opened.store;
    ASSERT_TRUE(store.open(ppr::fixture(folder, 152)));
    int first = 0;
    ASSERT_TRUE(store.selectPeriod(first));
    ASSERT_EQ(readRow(store), 8);
    struct Expected {
        const char* name;
        // value | type name | category name | value list (its flag) | three type flags |
        // settable | description | Jacobian position, state
        const char* seen;
    };
    const Expected expected[] = {
        {"MODE", "HIGH|ENUM|DISCRETE|0:|0 0 0|0||0 0"},
        {"FLAG", "TRUE|BOOLEAN|DISCRETE|1:FALSE*TRUE|1 1 1|0||0 0"},
        {"S", "one|STRING|DISCRETE|0:|0 0 0|0||0 0"},
        {"N", "-7|INTEGER|DISCRETE|0:|1 1 1|0||0 0"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        INTEG_variable record;
        ASSERT_TRUE(store.getVariableProperties(e.name, record));
        const std::string seen = record.value + "|" + record.typeName + "|" + record.categoryName + "|" +
                                 std::to_string(record.hasOptions) + ":" + record.options + "|" +
                                 std::to_string(record.outputAllowed) + " " + std::to_string(record.numericFlag1) +
                                 " " + std::to_string(record.numericFlag2) + "|" + std::to_string(record.settable) +
                                 "|" + record.description + "|" + std::to_string(record.jacobianPosition) + " " +
                                 std::to_string(record.isState);
        EXPECT_EQ(seen, e.seen);
        EXPECT_EQ(record.valueCopy, record.value);
        EXPECT_EQ(record.index, store.getVarIndex(e.name));
        EXPECT_EQ(record.name, e.name);
    }
}

TEST(PostProcessPpr, EnumerationLabelsAreTheProcessTableWhileTheStoreLives)
{
    TempDir folder;
    const std::string path = ppr::fixture(folder, 152);
    {
        OpenedStore opened;
        ASSERT_TRUE(opened.store.open(path));
        EXPECT_EQ(enumerationLabels.at(2003), "HIGH");
        EXPECT_EQ(enumerationLabels.at(1002), "B2");
        EXPECT_EQ(enumerationLabels.at(1), "A0");
        EXPECT_EQ(enumerationLabels.count(2002), 0u);
        EXPECT_EQ(enumerationLabels.size(), 5u);
    }
    EXPECT_TRUE(enumerationLabels.empty());
}

// Three rows with a value that is no row status after the first: the period ends there, the
// rows after it are never returned (the position stays on that value), and reading goes on with
// the next period. The row index is lowered at that value although nothing raised it (an
// off-by-one), but the loops stop at the same place with it or without it, so it changes no
// row the reader returns.
TEST(PostProcessPpr, AValueThatIsNoRowStatusEndsThePeriod)
{
    TempDir folder;
    OpenedStore opened;
    MVC_postProcessPpr& store = opened.store;
    ASSERT_TRUE(store.open(ppr::fixture(folder, 152, {"nonrow"})));
    RowRecorder recorder(&store);
    int first = 0;
    ASSERT_TRUE(store.selectPeriod(first));
    EXPECT_EQ(store.rowsInPeriod(), 3);
    EXPECT_EQ(readRow(store), 8);
    EXPECT_EQ(readRow(store), 5);
    EXPECT_EQ(readRow(store), 5);
    EXPECT_EQ(recorder.times, std::vector<double>{1.0});

    recorder.times.clear();
    recorder.statuses.clear();
    EXPECT_EQ(store.readAllPeriods(), 5);
    EXPECT_EQ(recorder.times, (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(recorder.statuses, (std::vector<int>{8, 13, 4}));
}

TEST(PostProcessPpr, ARowWithATextOutsideThePoolReachesNoView)
{
    TempDir folder;
    OpenedStore opened;
    MVC_postProcessPpr& store = opened.store;
    ASSERT_TRUE(store.open(ppr::fixture(folder, 152, {"badtext"})));
    RowRecorder recorder(&store);
    int first = 0;
    ASSERT_TRUE(store.selectPeriod(first));
    EXPECT_EQ(readRow(store), 8);
    EXPECT_EQ(readRow(store), 12);
    EXPECT_EQ(recorder.times, std::vector<double>{1.0});
    // The offset reads as an empty text; the row's other values are there.
    EXPECT_EQ(valuesOf(store, {"S", "N"}), "|2147483647");
    EXPECT_EQ(readRow(store), 5);

    // Reading every period fails for that row, and the rows of the later period still arrive.
    recorder.times.clear();
    EXPECT_EQ(store.readAllPeriods(), 12);
    EXPECT_EQ(recorder.times, (std::vector<double>{1.0, 2.0, 3.0}));
}

TEST(PostProcessPpr, AViewThatThrowsDoesNotKeepTheRowFromTheNext)
{
    TempDir folder;
    OpenedStore opened;
    MVC_postProcessPpr& store = opened.store;
    ASSERT_TRUE(store.open(ppr::fixture(folder, 151)));
    RowRecorder failing(&store, "#A");
    failing.throws = true;
    RowRecorder second(&store, "#B");
    RowRecorder inactive(&store, "#C");
    inactive.setActive(false);
    EXPECT_EQ(store.readAllPeriods(), 5);
    EXPECT_EQ(failing.statuses.size(), 4u);
    EXPECT_EQ(second.statuses, (std::vector<int>{8, 11, 13, 4}));
    EXPECT_TRUE(inactive.statuses.empty());
}

TEST(PostProcessPpr, FilesThatAreRefused)
{
    TempDir folder;
    const std::string good = testsupport::readFile(ppr::fixture(folder, 152));
    auto withVersion = [&](std::int32_t version) {
        std::string bytes = good;
        std::memcpy(&bytes[0], &version, 4);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string path;
        const char* message;
    };
    auto written = [&](const std::string& name, const std::string& bytes) {
        testsupport::writeFile(folder.file(name), bytes);
        return folder.file(name);
    };
    const Case cases[] = {
        {"missing", folder.file("missing.ppr"), "Post-process file %s not found  "},
        {"version 149", written("v149.ppr", withVersion(149)), "Post-process file %s does not have a correct format"},
        {"version 2001", written("v2001.ppr", withVersion(2001)), "Post-process file %s does not have a correct format"},
        {"empty", written("empty.ppr", ""), "Access error in file %s\nTry switching to HDF5 format."},
        {"a count of 2^31 - 1", ppr::fixture(folder, 152, {"maxcount"}),
         "Post-process file %s does not have a correct format"},
        {"no pool", ppr::fixture(folder, 152, {"nopool"}), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedStore opened;
        MVC_postProcessPpr& store = opened.store;
        EXPECT_FALSE(store.open(c.path));
        EXPECT_FALSE(store.isOpen());
        EXPECT_TRUE(store.symbolMap.empty());
        EXPECT_TRUE(store.varNames.empty() && store.internalNames.empty());
        EXPECT_TRUE(enumerationLabels.empty());
        if (c.message == nullptr) {
            EXPECT_EQ(capturedScreen(), "");
            continue;
        }
        std::string message = c.message;
        message.replace(message.find("%s"), 2, c.path);
        EXPECT_NE(capturedScreen().find(message), std::string::npos) << capturedScreen();
        EXPECT_EQ(readRow(store), 12);
        EXPECT_TRUE(store.periodLabels().empty());
    }
}

TEST(PostProcessPpr, APeriodChainThatComesBackIsNotFollowed)
{
    TempDir folder;
    for (int version : {150, 154}) {
        SCOPED_TRACE(version);
        OpenedStore opened;
        MVC_postProcessPpr& store = opened.store;
        const std::string path = ppr::fixture(folder, version, {"cycle"});
        ASSERT_TRUE(store.open(path));
        EXPECT_EQ(store.periodLabels(), (std::vector<std::string>{"first", "branch"}));
        RowRecorder recorder(&store);
        EXPECT_EQ(store.readAllPeriods(), 12);
        EXPECT_EQ(recorder.times, (std::vector<double>{1.0, 2.0, 2.0, 3.0}));
        int beyond = 5;
        EXPECT_FALSE(store.selectPeriod(beyond));
        int last = -1;
        EXPECT_FALSE(store.selectPeriod(last));
        EXPECT_NE(capturedScreen().find("Post-process file " + path + " does not have a correct format"),
                  std::string::npos);
    }
}

// Every prefix of a valid file is refused at open with 219 or 226, or, once the header, pool,
// variables and labels are whole, read until a row fails with 12 or the chain ends. The first
// prefix that does otherwise stops the test, so a broken reader reports once.
TEST(PostProcessPpr, TheFixtureCutAtEveryByte)
{
    TempDir folder;
    for (int version : {150, 154}) {
        SCOPED_TRACE(version);
        const std::string bytes = testsupport::readFile(ppr::fixture(folder, version));
        const std::string path = folder.file("cut.ppr");
        for (std::size_t size = 0; size < bytes.size(); ++size) {
            SCOPED_TRACE(size);
            testsupport::writeFile(path, bytes.substr(0, size));
            OpenedStore opened;
            MVC_postProcessPpr& store = opened.store;
            if (!store.open(path)) {
                const bool reported = capturedScreen().find("(code RUV:1:226:22:98)") != std::string::npos ||
                                      capturedScreen().find("(code RUV:99:219:04:98)") != std::string::npos;
                ASSERT_TRUE(reported) << capturedScreen();
                continue;
            }
            store.periodLabels();
            RowRecorder recorder(&store);
            const int status = store.readAllPeriods();
            // The whole file would give four rows and end with 5.
            if (recorder.times.size() < 4) {
                ASSERT_TRUE(status == 12 || status == 4 || status == 5) << status;
            }
        }
    }
}

TEST(PostProcessPpr, FuzzCorpusStillPasses)
{
    TempDir folder;
    const std::filesystem::path corpus = std::filesystem::path(TEST_DATA_DIR) / "fuzz" / "ppr_store";
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    int files = 0;
    testing::internal::CaptureStdout();
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(fuzzchecks::checkPprStore(testsupport::readFile(entry.path().string()), folder.file("scratch.ppr")),
                  "");
        ++files;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_GE(files, 20);
}
