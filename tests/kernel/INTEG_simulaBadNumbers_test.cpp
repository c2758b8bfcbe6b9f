/*
 * Checks how a model searches its vectors for NaN and infinite values and what it does on finding
 * one. A small model with named variables is filled with chosen numbers; checkForNAN gives the
 * name of the first bad one, and reportsIfNanDetected turns it into a report with code 979 whose
 * severity follows nanInfAction. The tests read the outcome from the returned answer, the results
 * list, the captured screen, the model's error list and, where the report ends the statement, the
 * thrown ERROR_INFO.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "MVC/MVC_symbolEntry.h"
#include "core/ERROR_INFO.h"
#include "simula_fixture.h"
#include "solver/INTEG_solver.h"

using testsupport::TestSimula;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// States X and Y, the algebraic unknown Z, the real variables P and Q, all finite, with their
// names in the solver.
class BadNumberModel : public TestSimula {
public:
    // The counts are set first because they size the vectors. With three unknowns and two states,
    // dyn[0] and dyn[1] are states and dyn[2] is the algebraic unknown.
    BadNumberModel()
    {
        nUnknowns = 3;
        nStates = 2;
        dyn = allocReals(nUnknowns);
        der = allocReals(nUnknowns);
        ldr = allocReals(nUnknowns);
        res = allocReals(nUnknowns);
        nUnkR = 2;
        unkR = allocReals(nUnkR);
        INTEG_solver& solver = *getSolver();
        add(solver, "X", DYNAMIC, "dyn", 0, &dyn[0]);
        add(solver, "Y", DYNAMIC, "dyn", 1, &dyn[1]);
        add(solver, "Z", ALGEBRAIC, "dyn", 2, &dyn[2]);
        add(solver, "P", DATA_VAR, "unkR", 0, &unkR[0]);
        add(solver, "Q", EXPLICIT, "unkR", 1, &unkR[1]);
    }

private:
    // The record's array name and index must denote the same element as the address, as "unkR", 1
    // and &unkR[1] do for Q; otherwise a bad number would be reported under another variable's
    // name.
    static void add(INTEG_solver& solver, const char* name, int category, const char* vector,
                    int index, double* address)
    {
        t_symbolEntry record;
        record.typeText = "REAL";
        record.name = name;
        record.storageArray = vector;
        record.storageIndex = index;
        record.category = category;
        solver.addSymbolEntry(record, address);
    }
};

}  // namespace

TEST(BadNumbers, TheFirstBadValueIsFoundInScanOrder)
{
    struct Case {
        const char* what;
        double dyn[3], der[2], unkR[2], res[3];
        const char* name;
    };
    // Most rows hold a second bad value further along the scan, so the expected name also proves
    // the order: dyn, then der, then unkR, then res. A derivative is named after its state with an
    // apostrophe, and a residue by its position from 1, so res[2] is "residue[3]".
    const Case cases[] = {
        {"none, however large", {DBL_MAX, -DBL_MAX, DBL_MIN}, {1e300, 0}, {0, 0}, {0, 0, 0}, ""},
        {"a state before a derivative", {0, kNaN, 0}, {kNaN, 0}, {0, 0}, {0, 0, 0}, "Y"},
        {"an algebraic unknown", {0, 0, -kInf}, {0, 0}, {0, kNaN}, {kNaN, 0, 0}, "Z"},
        {"a derivative", {0, 0, 0}, {0, kInf}, {kNaN, 0}, {0, 0, 0}, "Y'"},
        {"a real variable", {0, 0, 0}, {0, 0}, {0, -kInf}, {kNaN, 0, 0}, "Q"},
        {"the third residue", {0, 0, 0}, {0, 0}, {0, 0}, {0, 0, kInf}, "residue[3]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BadNumberModel model;
        std::copy(c.dyn, c.dyn + 3, model.dyn);
        std::copy(c.der, c.der + 2, model.der);
        std::copy(c.unkR, c.unkR + 2, model.unkR);
        std::copy(c.res, c.res + 3, model.res);
        // A search that finds nothing must leave the caller's text alone, which an empty starting
        // value could not show.
        std::string name = "untouched";
        EXPECT_EQ(model.checkForNAN(name), c.name[0] != '\0');
        EXPECT_EQ(name, c.name[0] != '\0' ? c.name : "untouched");
    }
}

TEST(BadNumbers, AReportUnderEachSeverityWithItsFixedBanner)
{
    struct Case {
        int action;
        int severity;
        const char* banner;
        int lastErrorCode;
        bool throws;
    };
    // The action decides the severity number, and the banner follows from that number: 1 and 7
    // print ERROR, 8 and 9 print KILLPOINT, 99 prints FATAL. Only the fatal row throws, because no
    // calculation has claimed the kill point here.
    const Case cases[] = {
        {SEV_NONE, 1, "***  ERROR level 2 (code RUV:1:979:01:98)  ***", 979, false},
        {SEV_WARNING, 7, "***  ERROR level 2 (code RUV:7:979:01:98)  ***", 979, false},
        {SEV_ERROR, 8, "***  KILLPOINT level 2 (code RUV:8:979:01:98)  ***", 979, false},
        {SEV_KILLPOINT, 9, "***  KILLPOINT level 2 (code RUV:9:979:01:98)  ***", 500, false},
        {SEV_FATAL, 99, "***  FATAL level 3 (code RUV:99:979:01:98)  ***", 500, true},
    };
    // The time is printed with 17 significant digits, so 1.0 / 3.0 ends in 31.
    const std::string message =
        "Detected a bad number (eg NaN) (variable name: \"X\") at time 0.33333333333333331";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        BadNumberModel model;
        model.nanInfAction = c.action;
        // An earlier error: the three lower severities record 979 over it.
        model.firstErrorCode = 500;
        model.dyn[0] = kNaN;
        model.TIME = 1.0 / 3.0;
        model.results.clear();
        capturedScreen().clear();
        bool thrown = false;
        try {
            // On a fatal report the call never returns, so this expectation is evaluated only for
            // the rows that do not throw.
            EXPECT_TRUE(model.reportsIfNanDetected(1.0 / 3.0));
        } catch (const ERROR_INFO& e) {
            thrown = true;
            EXPECT_EQ(e.severity(), 99);
            EXPECT_EQ(e.msg(), message);
        }
        EXPECT_EQ(thrown, c.throws);
        ASSERT_EQ(model.results.size(), 1u);
        EXPECT_EQ(model.results[0].severity, c.severity);
        EXPECT_EQ(model.results[0].code, 979);
        EXPECT_EQ(model.results[0].category, 23);
        EXPECT_EQ(model.results[0].source, 98);
        EXPECT_EQ(model.results[0].secondaryId, "");
        EXPECT_EQ(model.results[0].message, message);
        EXPECT_EQ(model.firstErrorCode, c.lastErrorCode);
        EXPECT_NE(capturedScreen().find(std::string(c.banner) + "\n" + message + "\n"),
                  std::string::npos)
            << capturedScreen();
        // The next call reports the same value again; the error list holds one record for
        // every report of the kind.
        if (c.throws) continue;
        // The time differs from the first call, yet the single record must still carry the first
        // message; only its count rises to 2.
        EXPECT_TRUE(model.reportsIfNanDetected(0.5));
        ASSERT_EQ(model.numberOfErrors(false), 1);
        EXPECT_EQ(model.getErrorInfo(1, false).count(), 2);
        EXPECT_EQ(model.getErrorInfo(1, false).msg(), message);
    }
}

TEST(BadNumbers, AKillPointReportEndsTheCalculationThatOwnsTheKillPoint)
{
    BadNumberModel model;
    model.nanInfAction = SEV_KILLPOINT;
    model.res[1] = kNaN;
    // This claim makes the difference from the SEV_KILLPOINT row of the previous test: with the
    // kill point owned, the same action throws, with severity 9.
    ASSERT_TRUE(model.eSetKillpointId(-5.0, true, true));
    try {
        model.reportsIfNanDetected(2.0);
        ADD_FAILURE() << "no kill point";
    } catch (const ERROR_INFO& e) {
        EXPECT_EQ(e.severity(), 9);
        EXPECT_EQ(e.errorCode(), 979);
        EXPECT_EQ(e.msg(),
                  "Detected a bad number (eg NaN) (variable name: \"residue[2]\") at time 2");
    }
}

TEST(BadNumbers, WarningsOffOrTheCheckDisabledScanNothing)
{
    struct Case {
        bool warnings;
        int action;
        bool answer;
    };
    // The answer alone does not tell whether something was recorded: with warnings off it is true
    // even under SEV_FATAL, with the check disabled it is false, and the results list stays empty
    // in both cases.
    for (const Case& c : {Case{false, SEV_FATAL, true}, Case{true, SEV_DISABLE, false}}) {
        SCOPED_TRACE(c.answer);
        BadNumberModel model;
        model.setWarnProgramme(c.warnings);
        model.nanInfAction = c.action;
        model.dyn[1] = kNaN;
        EXPECT_EQ(model.reportsIfNanDetected(1.0), c.answer);
        EXPECT_TRUE(model.results.empty());
    }
    BadNumberModel clean;
    EXPECT_FALSE(clean.reportsIfNanDetected(1.0));
    EXPECT_TRUE(clean.results.empty());
}
