// Every integration method at the limits that a large model or an odd input reaches, run as
// model code runs a transient (INTEG, through the solver's drive) on the heat model of
// heat_model.h sized by the row: an iteration matrix too large to be allocated, a stop time
// before TIME, and steps that never reach their output time. Each row ends the run as failed:
// INTEG answers INTEG_NOK with the refusal's code, the error list holds it with an error
// severity and its text, and the time has not moved on as if the run had gone on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "daspk_module.h"
#include "heat_model.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

enum class Limit { denseMatrix, stopBeforeTime, workBound };

struct Row {
    Limit limit;
    int imethod;
    int code;
    // In the message of the refusal.
    const char* text;
};

// The dense matrix of a million unknowns needs 8 TB: more than a machine holds.
const int kHugeSize = 1000000;
const char* const kHugeMatrix =
    "The dense iteration matrix of 1000000 x 1000000 = 1000000000000 entries (8000000000000 bytes) cannot be allocated";
const char* const kStopBeforeTime = "Initial and final integration times are not correct (TSTART=1.000000, TSTOP=-5.000000)";
// Evaluations far beyond what the bounded steps take (about ten per step).
const int kRunaway = 4000000;
const char* const kDasslWork = "A large amount of work has been expended";
const char* const kSundialsWork = "100000 steps taken before reaching tout";

std::vector<Row> rows()
{
    std::vector<Row> r;
    r.push_back({Limit::denseMatrix, 1, 201, "The work arrays cannot be allocated: RWORK needs 1000009000050 and IWORK 1000030 entries."});
    for (int imethod : {6, 11, 16, 17, 21, 24}) r.push_back({Limit::denseMatrix, imethod, 201, kHugeMatrix});
    for (int imethod = 1; imethod <= 25; ++imethod)
        if (imethod != 4 && imethod != 5) r.push_back({Limit::stopBeforeTime, imethod, 217, kStopBeforeTime});
    for (int imethod : {1, 2, 6, 7}) r.push_back({Limit::workBound, imethod, 201, kDasslWork});
    for (int imethod : {11, 12, 14, 15, 18, 16, 17, 19}) r.push_back({Limit::workBound, imethod, 201, kSundialsWork});
    r.push_back({Limit::workBound, 20, 201, "100000 steps without reaching time"});
    return r;
}

std::string rowName(const testing::TestParamInfo<Row>& info)
{
    const char* limit[] = {"DenseMatrix", "StopBeforeTime", "WorkBound"};
    return std::string(limit[static_cast<int>(info.param.limit)]) + "_IMETHOD" + std::to_string(info.param.imethod);
}

// The row as the test's listing shows it (in place of its raw bytes).
void PrintTo(const Row& r, std::ostream* os) { *os << "IMETHOD " << r.imethod << ", code " << r.code; }

class IntegrationLimits : public testing::TestWithParam<Row> {
protected:
    static void SetUpTestSuite() { testsupport::offerDaspkModule(); }
};

TEST_P(IntegrationLimits, TheRunFailsWithTheRefusal)
{
    const Row& row = GetParam();
    const bool huge = row.limit == Limit::denseMatrix;
    // Stiff: rates up to 4e9.
    testsupport::HeatModel model(huge ? kHugeSize : 10, 1e9, !huge);
    model.startOnSlowestMode();
    model.IMETHOD = row.imethod;
    model.REL_ERROR = 1e-6;
    model.ABS_ERROR = 1e-10;
    model.NSTEPS = 10;
    model.TIME = row.limit == Limit::stopBeforeTime ? 1.0 : 0.0;
    model.TSTOP = row.limit == Limit::stopBeforeTime ? -5.0 : 40.0;
    model.CINT = 40.0;
    // A step of at most 1e-9 to 40 s (RK45, which has no such setting, is held to about that
    // by the model's stiffness).
    if (row.limit == Limit::workBound) model.MAX_INTEG_STEP = 1e-9;
    // A run past the bound is stopped by the test, not left to run for days.
    model.insideFres = [&model]() {
        if (model.residueEvaluations > kRunaway) throw std::runtime_error("the run went past its bound");
    };
    int code = 1;
    std::string message;
    t_statusIntegration status = IS_IDLE;
    try {
        status = model.INTEG(&code, &message);
    } catch (...) {
        ADD_FAILURE() << "the run went on to " << model.TIME << " after " << model.residueEvaluations << " evaluations";
    }
    std::ostringstream errors;
    bool found = false;
    for (int i = 1; i <= model.numberOfErrors(true); ++i) {
        const ERROR_INFO e = model.getErrorInfo(i, true);
        errors << "\n  " << e.errorCode() << " (severity " << e.severity() << "): " << e.msg();
        found = found || (e.errorCode() == row.code && e.severity() >= 8 && e.msg().find(row.text) != std::string::npos);
    }
    EXPECT_TRUE(found) << "no error " << row.code << " with \"" << row.text << "\"" << errors.str();
    EXPECT_EQ(status, INTEG_NOK) << errors.str();
    EXPECT_EQ(model.CODE_STATUS, INTEG_NOK);
    EXPECT_EQ(code, row.code) << message;
    // Refused before a step, or stopped after the bounded steps of about 1e-9 each.
    switch (row.limit) {
    case Limit::denseMatrix: EXPECT_EQ(model.TIME, 0.0); break;
    case Limit::stopBeforeTime: EXPECT_EQ(model.TIME, 1.0); break;
    case Limit::workBound:
        EXPECT_GT(model.TIME, 0.0);
        EXPECT_LT(model.TIME, 1e-3);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, IntegrationLimits, testing::ValuesIn(rows()), rowName);

}  // namespace

namespace {

// The bound holds per output time: INTEG_CINT's intervals of 60000 steps each (the largest step
// 1e-9) reach their ends one after another, 180000 steps in all, without a refusal.
TEST(IntegrationLimitsBound, CountsTheStepsTowardOneOutputTime)
{
    testsupport::offerDaspkModule();
    for (int imethod : {1, 11}) {
        SCOPED_TRACE("IMETHOD " + std::to_string(imethod));
        testsupport::HeatModel model(10, 1e3);
        model.startOnSlowestMode();
        model.IMETHOD = imethod;
        model.REL_ERROR = 1e-6;
        model.ABS_ERROR = 1e-10;
        model.MAX_INTEG_STEP = 1e-9;
        model.TIME = 0.0;
        model.TSTOP = 1.8e-4;
        model.CINT = 6e-5;
        int code = 1;
        std::string message;
        for (int interval = 1; interval <= 3; ++interval) {
            model.INTEG_CINT(&code, &message);
            EXPECT_EQ(code, 1) << message;
            EXPECT_NEAR(model.TIME, interval * 6e-5, 1e-12);
        }
        EXPECT_EQ(model.numberOfErrors(true), 0);
        EXPECT_NEAR(model.dyn[4], model.exact(model.TIME, 4), 1e-6);
    }
}

}  // namespace
