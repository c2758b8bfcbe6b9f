// What RK45 does beyond the shared method suite: error control against scipy, the step-size
// rule, the failure after 500 attempts, the step-reduction report, the dense output and its
// limits, and a model without dynamic states.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "core/TKI_manager.h"
#include "integrators/INTEG_rk45.h"
#include "ode_model.h"
#include "solver/INTEG_solver.h"
#include "test_support.h"
#include "xml/TKI_settings.h"

using testsupport::OdeModel;

namespace {

// A model whose step-reduction reports are recorded.
class ReductionModel : public OdeModel {
public:
    using OdeModel::OdeModel;
    // The index is widened to double so that one row holds the whole report; the reduction test
    // reads it by position: time, factor, index, error.
    void reportTransientReduction(double time, double factor, int index, double error) override
    {
        reductions.push_back({time, factor, static_cast<double>(index), error});
    }
    std::vector<std::vector<double>> reductions;
};

// The fields are filled in the order the script prints them: the step count first, then the state
// values at tEnd.
struct Reference {
    int acceptedSteps = 0;
    std::vector<double> values;
};

// scipy's solution of a problem of tests/integrators/data/ode_reference.py at tEnd.
Reference scipyReference(const std::string& problem, const std::string& method, double rtol,
                         double atol, double tEnd)
{
    std::ostringstream command;
    // Seventeen significant digits carry a double through the command text unchanged; the default
    // of six would round a tolerance or end time that has more.
    command.precision(17);
    command << testsupport::debianPython() << " "
            << testsupport::shellQuote(std::string(TEST_DATA_DIR) + "/ode_reference.py") << " "
            << problem << " " << method << " " << rtol << " " << atol << " " << tEnd;
    const testsupport::CommandResult result = testsupport::runCommand(command.str());
    // A failed command does not stop here, because ASSERT cannot be used in a function that
    // returns a value. Without numbers in the output the reference keeps zero steps and no values,
    // which the caller's size check catches before it indexes them.
    EXPECT_EQ(result.exitCode, 0) << command.str();
    Reference reference;
    std::istringstream in(result.output);
    in >> reference.acceptedSteps;
    for (double v; in >> v;) reference.values.push_back(v);
    return reference;
}

// Steps to `target`, one accepted step per call; the lengths of the steps taken.
std::vector<double> stepTo(INTEG_rk45& method, OdeModel& model, double target)
{
    // The time is both input and output of integrateTo, so each pass continues where the last one
    // ended. The cap on the count ends the loop if a failing call leaves the time where it was.
    std::vector<double> steps;
    while (model.TIME < target && steps.size() < 100000) {
        const double before = model.TIME;
        int status = 0;
        std::string reason;
        EXPECT_TRUE(method.integrateTo(&model.TIME, target, &status, &reason)) << reason;
        EXPECT_EQ(status, 1);
        steps.push_back(model.TIME - before);
    }
    return steps;
}

// Comparing with scipy makes sense only while these equations, and the start {2, 0} set by the
// test, match the script's "vanderpol" problem.
void useVanDerPol(OdeModel& model)
{
    model.rhs = [](double, const double* x, double* f) {
        f[0] = x[1];
        f[1] = (1.0 - x[0] * x[0]) * x[1] - x[0];
    };
}

}  // namespace

TEST(Rk45, VanDerPolAgreesWithScipysEighthOrderMethod)
{
    OdeModel model(2);
    useVanDerPol(model);
    model.REL_ERROR = model.ABS_ERROR = 1e-8;
    model.setState({2.0, 0.0});
    INTEG_rk45 method(&model, 20, model.getSolver());
    const std::vector<double> steps = stepTo(method, model, 20.0);
    // The comparison is exact: the last step has to land on the target itself, not within rounding
    // of it.
    EXPECT_EQ(model.TIME, 20.0);

    const Reference dop853 = scipyReference("vanderpol", "DOP853", 1e-12, 1e-12, 20.0);
    ASSERT_EQ(dop853.values.size(), 2u);
    // The bound is a thousand times the step tolerance of 1e-8, leaving room for local errors that
    // add up over 20 time units. The reference runs at 1e-12, so its own error hardly counts.
    EXPECT_NEAR(model.dyn[0], dop853.values[0], 1e-5);
    EXPECT_NEAR(model.dyn[1], dop853.values[1], 1e-5);
    const Reference rk45 = scipyReference("vanderpol", "RK45", 1e-8, 1e-8, 20.0);
    std::cout << "accepted steps to t = 20 at tolerances 1e-8: " << steps.size()
              << " here, " << rk45.acceptedSteps << " by scipy's RK45 (Dormand-Prince)\n";
    // The same order of work as a production 4(5) pair: neither a tenth nor ten times as many.
    EXPECT_GT(steps.size(), static_cast<std::size_t>(rk45.acceptedSteps) / 10);
    EXPECT_LT(steps.size(), static_cast<std::size_t>(rk45.acceptedSteps) * 10);
}

TEST(Rk45, TheGlobalErrorFollowsTheTolerance)
{
    // Zero marks the first pass, which has no earlier error to compare with.
    double previous = 0.0;
    for (double tolerance : {1e-5, 1e-8, 1e-11}) {
        SCOPED_TRACE(tolerance);
        OdeModel model(1);
        model.rhs = [](double, const double* x, double* f) { f[0] = -x[0]; };
        model.REL_ERROR = model.ABS_ERROR = tolerance;
        model.setState({1.0});
        INTEG_rk45 method(&model, 20, model.getSolver());
        stepTo(method, model, 2.0);
        const double error = std::fabs(model.dyn[0] - std::exp(-2.0));
        EXPECT_LT(error, 50.0 * tolerance);
        if (previous > 0.0) {
            // The tolerance drops by 1000 from pass to pass and the error must drop by more than
            // 30. An error of 3e-6 at 1e-5, for example, would require less than 1e-7 at 1e-8.
            EXPECT_LT(error, previous / 30.0);
        }
        previous = error;
    }
}

TEST(Rk45, TheNextStepFollowsTheErrorNorm)
{
    OdeModel model(1);
    INTEG_rk45 method(&model, 20, model.getSolver());
    method.init();
    struct Case {
        double error;
        int attempt;
        double step;
        double errorAfter;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // For a step of 1.0 the finite positive errors follow 0.9 * error^(-1/4): 16 gives 0.9 / 2 =
    // 0.45 and 1/81 gives 0.9 * 3 = 2.7. An error of 0 gives growth by 1.5 on the first attempt,
    // while the 2.7 shows that a second attempt is not held to that factor. NaN and infinity give
    // the machine epsilon divided by the attempt number.
    const Case cases[] = {
        {16.0, 1, 0.45, 16.0},
        {1.0, 1, 0.9, 1.0},
        {0.0, 1, 1.5, 0.0},
        {1.0 / 81.0, 2, 2.7, 1.0 / 81.0},
        {nan, 1, 2.220446049250313e-16, 2.0},
        {nan, 4, 2.220446049250313e-16 / 4.0, 2.0},
        {inf, 2, 2.220446049250313e-16 / 2.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.error << " attempt " << c.attempt);
        // nextStepAfter may overwrite its error argument, so it gets a copy. A NaN or infinite
        // error comes back as 2.0, an ordinary number above 1 that later comparisons can handle.
        double error = c.error;
        EXPECT_DOUBLE_EQ(method.nextStepAfter(1.0, error, c.attempt), c.step);
        EXPECT_EQ(error, c.errorAfter);
    }
}

TEST(Rk45, ExactStepsGrowByHalfAndTheFirstStepIsInitIntegStepOrTheWholeDistance)
{
    struct Case {
        double initialStep;
        std::vector<double> steps;
    };
    // A zero slope gives a zero error, so each step is 1.5 times the last: 0.1 + 0.15 + 0.225 +
    // 0.3375 = 0.8125. The next would be 0.50625, but just 0.1875 is left, and the step is cut to
    // that. An initial step of zero or less means the whole distance, and 2.0 is cut to the
    // distance of 1.0.
    const Case cases[] = {
        {0.1, {0.1, 0.15, 0.225, 0.3375, 0.1875}},
        {0.0, {1.0}},
        {-1.0, {1.0}},
        {2.0, {1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initialStep);
        OdeModel model(1);
        model.rhs = [](double, const double*, double* f) { f[0] = 0.0; };
        model.INIT_INTEG_STEP = c.initialStep;
        model.setState({3.0});
        INTEG_rk45 method(&model, 20, model.getSolver());
        const std::vector<double> steps = stepTo(method, model, 1.0);
        // The loop below indexes the expected steps by the actual count, so a different count must
        // end the test here.
        ASSERT_EQ(steps.size(), c.steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_NEAR(steps[i], c.steps[i], 1e-15);
        EXPECT_EQ(model.TIME, 1.0);
        EXPECT_EQ(model.dyn[0], 3.0);

        // A reset makes the next step start from INIT_INTEG_STEP again; so does a restart.
        method.reset();
        EXPECT_TRUE(method.slopes[0].empty());
        const std::vector<double> afterReset = stepTo(method, model, 3.0);
        // From t = 1 to 3 the distance is 2, which is the first step when no positive initial step
        // is set. A step of 0.1 here shows that the grown step length was forgotten. The restart
        // at t = 3 repeats the check over the same distance.
        EXPECT_NEAR(afterReset.front(), c.initialStep > 0.0 ? c.initialStep : 2.0, 1e-15);
        method.restart(model.TIME);
        const std::vector<double> afterRestart = stepTo(method, model, 5.0);
        EXPECT_NEAR(afterRestart.front(), c.initialStep > 0.0 ? c.initialStep : 2.0, 1e-15);
    }
}

TEST(Rk45, FiveHundredFailedAttemptsReport201AndLeaveTheTime)
{
    OdeModel model(1);
    // A NaN slope spoils the trial state and its error estimate, so no attempt can be accepted and
    // the attempt limit is what ends the call.
    model.rhs = [](double, const double*, double* f) {
        f[0] = std::numeric_limits<double>::quiet_NaN();
    };
    model.setState({1.0});
    INTEG_rk45 method(&model, 20, model.getSolver());
    // The 7 is a value the method does not report here, so the 0 checked below proves that the
    // failing call wrote the status.
    int status = 7;
    std::string reason;
    EXPECT_FALSE(method.integrateTo(&model.TIME, 1.0, &status, &reason));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(model.TIME, 0.0);
    // The same text is expected twice: as the returned reason and inside the message of the
    // recorded result.
    const std::string text =
        "Reached the maximum allowed internal steps (500) without convergence.\nTry relaxing "
        "ABS_ERROR and REL_ERROR values.";
    EXPECT_EQ(reason, text);
    ASSERT_EQ(model.results.size(), 1u);
    EXPECT_EQ(model.results[0].code, 201);
    EXPECT_EQ(model.results[0].severity, 9);
    EXPECT_NE(model.results[0].message.find(
                  "Cannot converge on the integration step from time 0.000000 to time 1.000000\n"
                  "Reason: " + text),
              std::string::npos)
        << model.results[0].message;
    // The start, then five stages in each attempt.
    EXPECT_EQ(model.residueEvaluations, 1 + 500 * 5);
}

TEST(Rk45, AReducedStepIsReportedUnlessSwitchedOff)
{
    struct Case {
        int debugLevel;
        const char* setting;
        bool reported;
    };
    // A report needs debug level 3 and a setting other than "false"; the empty setting leaves it
    // on. At level 2 nothing is reported even with the setting empty.
    const Case cases[] = {{3, "", true}, {3, "false", false}, {2, "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.debugLevel << " '" << c.setting << "'");
        // Nothing moves up to t = 1, so the steps grow; then a fast oscillation forces a cut.
        ReductionModel model(1);
        // With steps growing by 1.5 from 0.1, the fourth ends at 0.8125 and the fifth tries
        // 0.50625, reaching past t = 1 into the oscillation. That attempt is far too long for a
        // period of about 0.126 and has to be cut.
        model.rhs = [](double t, const double*, double* f) {
            f[0] = t < 1.0 ? 0.0 : 100.0 * std::sin(50.0 * t);
        };
        model.INIT_INTEG_STEP = 0.1;
        model.REL_ERROR = model.ABS_ERROR = 1e-6;
        model.setDebugLevel(c.debugLevel);
        TKI_settings* settings = model.manager()->settings();
        settings->getSetting("WARN_STEP_REDUCT");
        settings->userConfig.variables["WARN_STEP_REDUCT"] = c.setting;
        model.setState({0.0});
        INTEG_rk45 method(&model, 20, model.getSolver());
        stepTo(method, model, 1.5);

        std::vector<std::string> reports;
        for (const auto& r : model.results) {
            if (r.code == 235) reports.push_back(r.message);
        }
        EXPECT_EQ(reports.empty(), !c.reported);
        // Message and model callback go together: one callback for each message, and none when the
        // report is switched off.
        EXPECT_EQ(model.reductions.size(), reports.size());
        if (!c.reported || reports.empty() || model.reductions.empty()) continue;
        EXPECT_EQ(model.results.front().severity, 7);
        const std::vector<double>& first = model.reductions.front();
        std::ostringstream expected;
        expected.precision(17);
        expected << "At time " << first[0] << " integration timestep divided by ";
        // Searching backwards from position 0 can match at the start alone, so this tests that the
        // message begins with the expected text. Its time must be printed with 17 digits to agree.
        EXPECT_EQ(reports.front().rfind(expected.str(), 0), 0u) << reports.front();
        EXPECT_NE(reports.front().find("\nWorst variable: "), std::string::npos);
        // The factor is a divisor, so a real reduction is above 1. The index is 0 because the
        // model has a single state.
        EXPECT_GT(first[1], 1.0);
        EXPECT_EQ(first[2], 0.0);
        EXPECT_GE(first[3], 0.0);
    }
}

TEST(Rk45, InterpolationOutsideTheLastStepIsFatal)
{
    OdeModel model(1);
    model.rhs = [](double, const double* x, double* f) { f[0] = -x[0]; };
    model.setState({1.0});
    INTEG_rk45 method(&model, 20, model.getSolver());
    double x[1], xdot[1];
    // No step yet: t0 = t1.
    EXPECT_THROW(method.interpolate(0.0, x, xdot), ERROR_INFO);
    model.INIT_INTEG_STEP = 0.1;
    int status = 0;
    std::string reason;
    ASSERT_TRUE(method.integrateTo(&model.TIME, 0.1, &status, &reason));
    // One time lies before the step from 0 to 0.1 and one just 1e-7 past its end: the table does
    // not extrapolate, not even that little.
    for (double t : {-0.01, 0.1000001}) {
        SCOPED_TRACE(t);
        try {
            method.interpolate(t, x, xdot);
            ADD_FAILURE() << "no report";
        } catch (const ERROR_INFO& e) {
            EXPECT_EQ(e.severity(), 99);
            EXPECT_EQ(e.errorCode(), 244);
            EXPECT_NE(e.msg().find("RK45 step interpolation table."),
                      std::string::npos);
        }
    }
    // The time 0.05 is inside the step, so the missing state array is the sole reason for the
    // error.
    EXPECT_THROW(method.interpolate(0.05, nullptr, xdot), ERROR_INFO);
}

TEST(Rk45, DenseOutputKeepsTwelveDigitsFarFromTimeZero)
{
    // x' = cos t from sin(t0): one step of 1e-3 at t0 = 1e4. A cubic in absolute time has
    // coefficients near 1e12 there and loses the digits the states carry.
    const double t0 = 1e4;
    OdeModel model(1);
    model.rhs = [](double t, const double*, double* f) { f[0] = std::cos(t); };
    model.REL_ERROR = model.ABS_ERROR = 1e-12;
    model.INIT_INTEG_STEP = 1e-3;
    model.TIME = t0;
    model.setState({std::sin(t0)});
    INTEG_rk45 method(&model, 20, model.getSolver());
    int status = 0;
    std::string reason;
    ASSERT_TRUE(method.integrateTo(&model.TIME, t0 + 1e-3, &status, &reason)) << reason;
    // The step must cover the whole interval, because the dense output answers for the last step
    // alone and the times below start near t0.
    ASSERT_EQ(model.TIME, t0 + 1e-3);
    for (double theta : {0.1, 0.25, 0.5, 0.9}) {
        SCOPED_TRACE(theta);
        // Doubles near 1e4 lie about 1.8e-12 apart, so t is rounded. The expected values are
        // computed from this rounded t, which keeps the rounding out of the comparison.
        const double t = t0 + theta * (model.TIME - t0);
        double x[1], xdot[1];
        method.interpolate(t, x, xdot);
        EXPECT_NEAR(x[0], std::sin(t), 1e-12);
        // Exact equality requires the derivative to be the model's own rate at t; the slope of an
        // interpolating polynomial would differ in the last digits.
        EXPECT_EQ(xdot[0], std::cos(t));
    }
}

TEST(Rk45, AModelWithoutDynamicStatesStepsByTheInitialStepUpToTheTarget)
{
    // z = 2 t, solved by the model when asked; no error control applies.
    OdeModel model(0, 1);
    model.solve = [](double t, double* x) { x[0] = 2.0 * t; };
    model.algebraic = [](double t, const double* x, double* r) { r[0] = x[0] - 2.0 * t; };
    model.INIT_INTEG_STEP = 0.3;
    INTEG_rk45 method(&model, 20, model.getSolver());
    std::vector<double> reached;
    while (model.TIME < 1.0 && reached.size() < 10) {
        int status = 0;
        std::string reason;
        ASSERT_TRUE(method.integrateTo(&model.TIME, 1.0, &status, &reason));
        EXPECT_EQ(status, 1);
        reached.push_back(model.TIME);
        // Without dynamic states the algebraic unknown takes index 0 of the state array. The check
        // shows that it was solved for the time just reached.
        EXPECT_DOUBLE_EQ(model.dyn[0], 2.0 * model.TIME);
    }
    // The step stays at 0.3 instead of growing by half: 0.3, 0.6, 0.9, and then 1.2 is cut to the
    // target 1.0.
    ASSERT_EQ(reached.size(), 4u);
    EXPECT_DOUBLE_EQ(reached[0], 0.3);
    EXPECT_DOUBLE_EQ(reached[1], 0.6);
    EXPECT_DOUBLE_EQ(reached[2], 0.9);
    EXPECT_EQ(reached[3], 1.0);
    // The residual is evaluated once per step, at the time reached, with no stage evaluations in
    // between.
    EXPECT_EQ(model.residueTimes, reached);
}
