/*
 * Reports go in through setValidityResult, on the solver or on its model, and come back as
 * ERROR_INFO records read by position. The solver files a report in two lists, one for the current
 * run and one of all errors, and the boolean argument of the queries picks the current run when
 * true. The same report may also raise the calculation stamp, which follows rules of its own. The
 * last tests leave the lists and cover stamp registration, small reads of solver state and the
 * call modes that decide whether a bad operation stops the model. Models are built afresh in each
 * test, and per row in the table tests that need empty lists.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <iterator>
#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "core/TKI_enumNames.h"
#include "kernel/INTEG_statistics.h"
#include "solver/INTEG_solver.h"
#include "solver_fixture.h"

using testsupport::SolverModel;

namespace {

// One row of an expected list. The rows are brace-initialised by position, so the field order
// matters: {300, "A", 3, 8, ...} is code 300, id A, count 3, severity 8. Note that
// setValidityResult takes the severity before the code.
struct ExpectedRecord {
    int errorCode;
    const char* secondaryId;
    int count;
    int severity;
    int category;
    const char* message;
    int status;
    double time;
};

// Compares a whole list in filing order, then the position of its most severe record. Positions
// count from 1, and maxPosition must be given in that form too.
void expectList(INTEG_solver& solver, bool current, const std::vector<ExpectedRecord>& expected,
                int maxPosition)
{
    SCOPED_TRACE(current ? "current run" : "all errors");
    // A wrong size ends this helper here, before the loop asks for records that do not exist. The
    // calling test still goes on.
    ASSERT_EQ(solver.numberOfErrors(current), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const ERROR_INFO record = solver.getErrorInfo(static_cast<int>(i) + 1, current);
        EXPECT_EQ(record.errorCode(), expected[i].errorCode);
        EXPECT_EQ(record.secondaryId(), expected[i].secondaryId);
        EXPECT_EQ(record.count(), expected[i].count);
        EXPECT_EQ(record.severity(), expected[i].severity);
        EXPECT_EQ(record.category(), expected[i].category);
        EXPECT_EQ(record.msg(), expected[i].message);
        EXPECT_EQ(record.m_status, expected[i].status);
        // Exact comparison is right here: the record keeps the model time unchanged, without
        // arithmetic on it.
        EXPECT_EQ(record.time(), expected[i].time);
    }
    EXPECT_EQ(solver.getErrorIndexWithMaxSeverity(current), maxPosition);
}

// The record handed out when there is nothing to return, for an empty list or a position outside
// it. The lookup does not fail, so a caller tells the case by the code 0 and the count 0.
void expectEmptyRecord(const ERROR_INFO& record)
{
    EXPECT_EQ(record.m_status, IS_IDLE);
    EXPECT_EQ(record.severity(), 0);
    EXPECT_EQ(record.errorCode(), 0);
    EXPECT_EQ(record.count(), 0);
    EXPECT_EQ(record.msg(), "");
    EXPECT_EQ(record.secondaryId(), "");
    // This is DBL_MIN, the smallest positive normal double, so a killpoint id that was not set
    // differs from 0.
    EXPECT_EQ(record.eKillpointId(), 2.2250738585072014e-308);
}

}  // namespace

// Reports with the same code and id merge into one record, which keeps the message, category and
// time of the first and takes the highest severity. The three reports for A give count 3 and
// severity 8, yet still "first", category 1 and time 1.0.
TEST(SolverErrorList, OneRecordPerCodeAndIdWithCountSeverityAndTheMostSevereInEachList)
{
    SolverModel model;
    INTEG_solver& solver = *model.getSolver();
    struct Report {
        double time;
        int severity, code, category;
        const char* id;
        const char* message;
        // Empties the current run just before this report, so the two lists differ from there on.
        bool clearRunFirst;
    };
    const Report reports[] = {
        {1.0, 1, 300, 1, "A", "first", false},
        {2.0, 8, 300, 2, "A", "second", false},   // same record: count 2, severity raised
        {3.0, 1, 300, 3, "A", "third", false},    // count 3, severity stays 8
        {4.0, 8, 300, 1, "B", "other id", false}, // same code, another id: a record of its own
        {5.0, 8, 250, 1, "C", "lower code", true},  // the list of all keeps its most severe
        {6.0, 8, 350, 1, "D", "higher code", false},  // equal severity, higher code: it moves
        {7.0, 9, 204, 32, "E", "no solution", false},
    };
    // The flag alone does not change a status here: with source 98 the records stay IS_IDLE, and
    // code 204 still gives STEADY_NOK.
    model.inInteg = true;
    for (const Report& r : reports) {
        if (r.clearRunFirst) solver.clearErrorsLog(true);
        // The time has to be set before the report, because the record takes it from the model at
        // that moment.
        model.TIME = r.time;
        model.setValidityResult(r.severity, r.code, r.category, 98, r.id, r.message);
    }
    // The most severe position moves as the reports come: A holds 1 once it is raised to 8, B ties
    // with it and C has a lower code, D at code 350 takes it to 4, and E with severity 9 to 5.
    expectList(solver, false,
               {{300, "A", 3, 8, 1, "first", IS_IDLE, 1.0},
                {300, "B", 1, 8, 1, "other id", IS_IDLE, 4.0},
                {250, "C", 1, 8, 1, "lower code", IS_IDLE, 5.0},
                {350, "D", 1, 8, 1, "higher code", IS_IDLE, 6.0},
                {204, "E", 1, 9, 32, "no solution", STEADY_NOK, 7.0}},
               5);
    // Positions start again at 1 after the clearing, so C, D and E are 1, 2 and 3 here but 3, 4
    // and 5 in the list of all.
    expectList(solver, true,
               {{250, "C", 1, 8, 1, "lower code", IS_IDLE, 5.0},
                {350, "D", 1, 8, 1, "higher code", IS_IDLE, 6.0},
                {204, "E", 1, 9, 32, "no solution", STEADY_NOK, 7.0}},
               3);
    int code = 0;
    std::string message;
    // E is both the last record filed and the most severe one in this list.
    const ERROR_INFO current = solver.getCurrentErrorInfo(&code, &message);
    EXPECT_EQ(code, 204);
    EXPECT_EQ(message, "no solution");
    EXPECT_EQ(current.secondaryId(), "E");
}

// Severity decides first, then the higher code. Positions belong to records, not reports: in the
// last case the third report raises record 1 from 7 to 9, so the index goes back from 2 to 1.
TEST(SolverErrorList, TheMostSevereIndexOnTiesAndAfterEachReport)
{
    // (severity, code) reports in order -> the position (from 1) of the most severe afterwards.
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> reports;
        // One entry per report, read with the same index as reports, so both lists must have equal
        // length.
        std::vector<int> positions;
    };
    const Case cases[] = {
        {"300 then 250 at one severity", {{8, 300}, {8, 250}}, {1, 1}},
        {"250 then 300 at one severity", {{8, 250}, {8, 300}}, {1, 2}},
        {"a full tie keeps the first", {{8, 300}, {8, 300}}, {1, 1}},
        {"severity before code", {{8, 900}, {9, 100}, {8, 950}}, {1, 2, 2}},
        {"a repeat that raises severity", {{7, 100}, {8, 200}, {9, 100}}, {1, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SolverModel model;
        INTEG_solver& solver = *model.getSolver();
        for (std::size_t i = 0; i < c.reports.size(); ++i) {
            // A repeated code in a case stands for the same id; distinct codes for distinct ids.
            const int code = c.reports[i].second;
            solver.setValidityResult(c.reports[i].first, code, 1, 98, "id" + std::to_string(code),
                                     "m");
            // No run is cleared in these cases, so both lists hold the same records and must agree
            // after each report.
            EXPECT_EQ(solver.getErrorIndexWithMaxSeverity(true), c.positions[i]);
            EXPECT_EQ(solver.getErrorIndexWithMaxSeverity(false), c.positions[i]);
        }
    }
}

// In these rows the codes 204, 201, 207 and 218 fix the status by themselves. With code 300 it
// takes source 5, severity 9 or 99 and a flag to get a failed status, and the steady flag goes
// before the integration flag when both are set.
TEST(SolverErrorList, TheStatusOfAReport)
{
    struct Case {
        int severity, code, source;
        bool inSteady, inInteg;
        int status;
    };
    const Case cases[] = {
        {9, 204, 98, false, true, STEADY_NOK},  // the code wins over the flags
        {1, 204, 98, false, false, STEADY_NOK},
        {9, 201, 98, true, false, INTEG_NOK},
        {9, 207, 98, false, false, INTEG_NOK},
        {9, 218, 98, false, false, INTEG_NOK},
        {9, 300, 98, true, true, IS_IDLE},
        {9, 300, 5, true, false, STEADY_NOK},
        {9, 300, 5, false, true, INTEG_NOK},
        {99, 300, 5, true, true, STEADY_NOK},
        {8, 300, 5, true, true, IS_IDLE},
        {99, 300, 5, false, false, IS_IDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.severity) + " " + std::to_string(c.code) + " " +
                     std::to_string(c.source) + (c.inSteady ? " steady" : "") +
                     (c.inInteg ? " integ" : ""));
        SolverModel model;
        INTEG_solver& solver = *model.getSolver();
        model.inSteady = c.inSteady;
        model.inInteg = c.inInteg;
        solver.setValidityResult(c.severity, c.code, 1, c.source, "X", "text");
        EXPECT_EQ(solver.getErrorInfo(1, true).m_status, c.status);
        // This is the first report on a new model, so the stamp must show the same status as the
        // record.
        EXPECT_EQ(solver.calcStamp().result.m_status, c.status);
    }
}

// A report changes the stamp only when its severity is strictly higher than the stamp's. The steps
// act on one stamp in order, so a row's expected values build on the rows before it.
TEST(SolverErrorList, TheStampIsRaisedOnlyByAMoreSevereReport)
{
    SolverModel model;
    INTEG_solver& solver = *model.getSolver();
    // A reference to the live stamp, not a copy, so the checks below see what each report did to
    // it.
    ERROR_INFO& stamp = solver.calcStamp().result;
    // Marker values for the fields that reports must leave alone; they are read back after each
    // step.
    stamp.m_secondaryId = "stamp";
    stamp.m_count = 4;
    stamp.m_time = 2.5;
    struct Step {
        int severity, code, category, source;
        bool inSteady;
        // The stamp afterwards.
        int stampSeverity, stampCode, stampCategory, stampSource, stampStatus;
        // The expected text, which is not always the one sent: in the third step "x" is sent and
        // the stamp's message becomes empty.
        const char* stampMessage;
    };
    // In the third step severity 8 beats 7, while the three -1 arguments leave code 300, category
    // 4 and source 98 in place. In the last step source 98 would give no failed status, but the
    // STEADY_NOK of the step before remains.
    const Step steps[] = {
        {7, 300, 4, 98, false, 7, 300, 4, 98, IS_IDLE, "a warning"},
        {7, 301, 5, 98, false, 7, 300, 4, 98, IS_IDLE, "a warning"},   // not more severe
        {8, -1, -1, -1, false, 8, 300, 4, 98, IS_IDLE, ""},            // -1 keeps; one character
        {9, 500, 6, 5, true, 9, 500, 6, 5, STEADY_NOK, "a warning"},
        {99, 600, 7, 98, false, 99, 600, 7, 98, STEADY_NOK, "a warning"}, // a status stays
    };
    // Read with the same index as steps, so a new step needs an entry here as well.
    const char* messages[] = {"a warning", "a warning", "x", "a warning", "a warning"};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const Step& s = steps[i];
        model.inSteady = s.inSteady;
        solver.setValidityResult(s.severity, s.code, s.category, s.source, "Y", messages[i]);
        EXPECT_EQ(stamp.severity(), s.stampSeverity);
        EXPECT_EQ(stamp.errorCode(), s.stampCode);
        EXPECT_EQ(stamp.category(), s.stampCategory);
        EXPECT_EQ(stamp.source(), s.stampSource);
        EXPECT_EQ(stamp.m_status, s.stampStatus);
        EXPECT_EQ(stamp.msg(), s.stampMessage);
        // Holds after the second step too: a report that is not severe enough does not reset the
        // mark left by the first.
        EXPECT_TRUE(stamp.m_updated);
        EXPECT_EQ(stamp.secondaryId(), "stamp");
        EXPECT_EQ(stamp.count(), 4);
        EXPECT_EQ(stamp.time(), 2.5);
        EXPECT_EQ(stamp.eKillpointId(), DBL_MIN);
    }
}

TEST(SolverErrorList, EmptyListsAndPositionsOutsideThem)
{
    SolverModel model;
    INTEG_solver& solver = *model.getSolver();
    int code = 0;
    // Filled beforehand to show that the call overwrites both outputs even without a record: the
    // code becomes 1 and the text empty.
    std::string message = "stale";
    expectEmptyRecord(solver.getCurrentErrorInfo(&code, &message));
    EXPECT_EQ(code, 1);
    EXPECT_EQ(message, "");
    // Both outputs are optional and may be null.
    expectEmptyRecord(solver.getCurrentErrorInfo(nullptr, nullptr));
    EXPECT_EQ(solver.getErrorIndexWithMaxSeverity(true), -1);
    EXPECT_EQ(solver.getErrorIndexWithMaxSeverity(false), -1);

    solver.setValidityResult(7, 300, 1, 98, "A", "a");
    solver.setValidityResult(7, 301, 1, 98, "A", "b");
    // Two records are filed, so 1 and 2 are valid and these values lie just outside, or below
    // zero.
    for (int n : {0, -1, 3}) {
        SCOPED_TRACE(n);
        expectEmptyRecord(solver.getErrorInfo(n, true));
        expectEmptyRecord(solver.getErrorInfo(n, false));
    }
    // The statements empty the current run; the list of all errors stays.
    model.resetErrorsLog(true);
    EXPECT_EQ(solver.numberOfErrors(true), 0);
    EXPECT_EQ(solver.numberOfErrors(false), 2);
    expectEmptyRecord(solver.getCurrentErrorInfo(&code, &message));
    EXPECT_EQ(code, 1);
    model.resetErrorsLog(false);
    EXPECT_EQ(solver.numberOfErrors(false), 0);
    EXPECT_EQ(solver.getErrorIndexWithMaxSeverity(false), -1);
    // A record filed after the lists were emptied is found again (the index is emptied too).
    solver.setValidityResult(7, 300, 1, 98, "A", "again");
    solver.setValidityResult(7, 300, 1, 98, "A", "again");
    EXPECT_EQ(solver.numberOfErrors(false), 1);
    // The same code and id was filed once before the lists were emptied; 2 rather than 3 shows
    // that the count starts again.
    EXPECT_EQ(solver.getErrorInfo(1, false).count(), 2);
}

// A null text must not stop the report: the record is filed and the stamp still rises to severity
// 8.
TEST(SolverErrorList, ANullMessageIsFiledAsTheEmptyText)
{
    SolverModel model;
    INTEG_solver& solver = *model.getSolver();
    solver.setValidityResult(8, 300, 1, 98, "A", nullptr);
    EXPECT_EQ(solver.getErrorInfo(1, true).msg(), "");
    EXPECT_EQ(solver.calcStamp().result.msg(), "");
    EXPECT_EQ(solver.calcStamp().result.severity(), 8);
}

TEST(SolverErrorList, ReportsOfTheModelAndOfItsSubModelsReachTheSolver)
{
    SolverModel model;
    INTEG_solver& solver = *model.getSolver();
    // Killpoint and time are set first, because the record copies them when the report is made.
    model.killpointId = 17.0;
    model.TIME = 1.5;
    model.runErrReport(242, "the algebraics");
    ASSERT_EQ(solver.numberOfErrors(true), 1);
    const ERROR_INFO record = solver.getErrorInfo(1, true);
    EXPECT_EQ(record.errorCode(), 242);
    // The call gives only a code and a text, and this report is filed with severity 7.
    EXPECT_EQ(record.severity(), 7);
    EXPECT_EQ(record.eKillpointId(), 17.0);
    EXPECT_EQ(record.time(), 1.5);

    // A sub-model's report is filed by the main model's solver and by its own.
    INTEG_simula subModel;
    // The link has to exist before the report, since it is the way the report reaches the main
    // model's solver.
    subModel.setMainModel(&model);
    INTEG_solver& subSolver = *subModel.getSolver();
    subModel.setValidityResult(8, 310, 1, 98, "S", "from the sub-model");
    EXPECT_EQ(solver.numberOfErrors(true), 2);
    EXPECT_EQ(solver.getErrorInfo(2, true).secondaryId(), "S");
    EXPECT_EQ(subSolver.numberOfErrors(true), 1);
    // The killpoint id was set on the main model only, so the sub-model's own record takes it from
    // there.
    EXPECT_EQ(subSolver.getErrorInfo(1, true).eKillpointId(), 17.0);
}

// The debug level alone decides whether a stamp is kept in the list; silent mode does not hold it
// back.
TEST(SolverStamps, RegisteredOnlyAboveDebugLevelZeroAlsoWhenSilent)
{
    SolverModel model;
    INTEG_solver& solver = *model.getSolver();
    INTEG_calculation_stamp stamp;
    stamp.kind = "steady";
    model.m_debugLevel = 0;
    solver.registerCalcStamp(stamp);
    EXPECT_TRUE(solver.calcStampList().empty());
    model.m_debugLevel = 2;
    model.setSilentMode(true);
    solver.registerCalcStamp(stamp);
    ASSERT_EQ(solver.calcStampList().size(), 1u);
    EXPECT_EQ(solver.calcStampList()[0].kind, "steady");

    stamp.kind = "transient";
    solver.setCalcStamp(stamp);
    EXPECT_EQ(solver.calcStamp().kind, "transient");
    // The accessor returns the member itself, so a change made through it changes the solver's
    // state.
    EXPECT_EQ(&solver.calcStamp(), &solver.currentStamp);
}

TEST(SolverState, SmallReadsAndWritesOfItsOwnState)
{
    SolverModel model;
    INTEG_solver& solver = *model.getSolver();
    EXPECT_EQ(solver.newtonIterations(), -1);
    EXPECT_FALSE(solver.getSensitivityGradients(0, nullptr, nullptr, nullptr));
    EXPECT_NO_THROW(solver.reinitDasslMethod());
    solver.markInequalityGroupSolved();
    EXPECT_TRUE(solver.inequalityGroupChanged);

    // The model's type serves residues without settings of their own. Residue 4 gives its own type
    // 2 and value 1e-3, while residue 5 falls back to type 3 and value 1.0.
    model.TOLTYPE = 3;
    (*solver.residueSettings)[4] = {1e-3, 2, 10.0};
    double value = 0.0;
    EXPECT_EQ(solver.getResidueInfo(4, value), 2);
    EXPECT_EQ(value, 1e-3);
    EXPECT_EQ(solver.getResidueInfo(5, value), 3);
    EXPECT_EQ(value, 1.0);

    solver.statistics.steadySolved = 3;
    solver.statistics.inequalityFailedSilent = 2;
    INTEG_statistics copy;
    EXPECT_TRUE(solver.getConvergenceStatistics(copy));
    EXPECT_EQ(copy.steadySolved, 3);
    EXPECT_EQ(copy.inequalityFailedSilent, 2);

    double data[2] = {};
    // Only the number of entries counts here, so null pointers will do. Of the three entries one
    // is an initial value, which leaves 3 - 1 = 2 parameters.
    solver.sensitivityParams = {nullptr, nullptr, nullptr};
    solver.sensitivityInitialCount = 1;
    solver.sensitivityData = data;
    solver.sensitivityOption = 5;
    solver.sensitivityMethod = 2;
    model.nUnknowns = 4;
    model.nStates = 2;
    int entries = 0, parameters = 0, option = 0, unknowns = 0, states = 0, method = 0;
    double* given = nullptr;
    EXPECT_TRUE(solver.getSensitivityInfo(entries, parameters, option, unknowns, given, states,
                                          method));
    EXPECT_EQ(entries, 3);
    EXPECT_EQ(parameters, 2);
    EXPECT_EQ(option, 5);
    EXPECT_EQ(unknowns, 4);
    // The caller gets the solver's own array, not a copy.
    EXPECT_EQ(given, data);
    EXPECT_EQ(states, 2);
    EXPECT_EQ(method, 2);
    // The counts were set by hand for the query; they go back to 0 before the model is destroyed.
    model.nUnknowns = 0;
    model.nStates = 0;
}

// Modes 0 and 4 stop at a bad operation, modes 1 and 2 do not, and allBadOper makes even mode 2
// stop.
TEST(SolverState, TheSolverStateDecidesWhetherBadOperationsStop)
{
    struct Case {
        int mode;
        bool allBadOper;
        bool stops;
    };
    const Case cases[] = {{0, false, true}, {4, false, true}, {1, false, false},
                          {2, false, false}, {2, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SolverModel model;
        model.allBadOper = c.allBadOper;
        // Must come before any getSolver call, because the solver is created on first use. Asking
        // whether it exists does not create it.
        EXPECT_FALSE(model.solverExists());
        // The state query creates the solver.
        EXPECT_EQ(model.getSolverState(), 0);
        EXPECT_TRUE(model.solverExists());
        model.getSolver()->setResidueCallMode(c.mode);
        EXPECT_EQ(model.getSolverState(), c.mode);
        EXPECT_EQ(model.mustStopWhenBadOperation(), c.stops);
    }
}
