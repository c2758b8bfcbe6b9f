// What EULER and RK4 do beyond the shared method suite: their evaluation pattern, the value of
// one step, and the ODE form that model code steps through fixedStep.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "integrators/INTEG_euler.h"
#include "integrators/INTEG_rungeKutta.h"
#include "kernel/INTEG_modelCallbacks.h"
#include "ode_model.h"

using testsupport::OdeModel;

namespace {

// x' = x.
void useGrowth(OdeModel& model)
{
    model.rhs = [](double, const double* x, double* f) { f[0] = x[0]; };
}

// x' = x through the ODE callback; counts the calls and records the owner's stop-on-bad-operation
// switch at each.
class GrowthCallback : public INTEG_interfaceOdeFcn {
public:
    explicit GrowthCallback(INTEG_topClass& owner) : m_owner(owner) {}
    void* getOwner() override { return &m_owner; }
    bool computeDerivatives(double, double* x, double* xdot) override
    {
        stops.push_back(m_owner.allBadOper);
        xdot[0] = x[0];
        return true;
    }
    std::vector<bool> stops;

private:
    INTEG_topClass& m_owner;
};

}  // namespace

TEST(RungeKutta4, OneStepOfGrowthIsTheFourthOrderSeriesWithFiveEvaluations)
{
    OdeModel model(1);
    useGrowth(model);
    model.setState({1.0});
    model.der[0] = 1.0;
    INTEG_rungeKutta method(&model, 3, model.getSolver());
    int status = 0;
    std::string reason;
    ASSERT_TRUE(method.integrateTo(&model.TIME, 0.1, &status, &reason));
    EXPECT_NEAR(model.dyn[0], 1.10517083333333, 1e-14);
    EXPECT_EQ(model.der[0], model.dyn[0]);
    // The start is evaluated although the derivatives handed in are right.
    const std::vector<double> times = {0.0, 0.05, 0.05, 0.1, 0.1};
    EXPECT_EQ(model.residueTimes, times);
}

TEST(Euler, ASecondStepStartsFromTheDerivativesOfTheFirstStepsEnd)
{
    OdeModel model(1);
    useGrowth(model);
    model.setState({1.0});
    INTEG_euler method(&model, 13, model.getSolver());
    int status = 0;
    std::string reason;
    ASSERT_TRUE(method.integrateTo(&model.TIME, 0.1, &status, &reason));
    ASSERT_TRUE(method.integrateTo(&model.TIME, 0.2, &status, &reason));
    EXPECT_EQ(model.residueTimes, (std::vector<double>{0.0, 0.1, 0.2}));
    EXPECT_DOUBLE_EQ(model.dyn[0], 1.21);
    EXPECT_DOUBLE_EQ(model.der[0], 1.21);
}

TEST(Euler, HalfwayThroughAStepIsTheStartPlusHalfAStepOfItsDerivatives)
{
    OdeModel model(2);
    model.rhs = [](double, const double* x, double* f) {
        f[0] = x[1];
        f[1] = -x[0];
    };
    model.setState({1.0, 0.5});
    model.makeDerivativesConsistent();
    INTEG_euler method(&model, 13, model.getSolver());
    int status = 0;
    std::string reason;
    ASSERT_TRUE(method.integrateTo(&model.TIME, 0.2, &status, &reason));
    double x[2], xdot[2];
    method.interpolate(0.1, x, xdot);
    EXPECT_DOUBLE_EQ(x[0], 1.0 + 0.1 * 0.5);
    EXPECT_DOUBLE_EQ(x[1], 0.5 - 0.1 * 1.0);
    EXPECT_DOUBLE_EQ(xdot[0], x[1]);
    EXPECT_DOUBLE_EQ(xdot[1], -x[0]);
}

TEST(OdeForm, FixedStepCallsTheCallbackAndAdvancesByExactlyH)
{
    struct Case {
        int index;
        const char* name;
        double value;
        std::vector<bool> stops;
    };
    const Case cases[] = {
        {13, "EULER", 1.1, {false, true}},
        {3, "Runge-Kutta-4", 1.10517083333333, {false, false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TestSimula owner;
        GrowthCallback callback(owner);
        std::unique_ptr<INTEG_method> method;
        if (c.index == 13)
            method = std::make_unique<INTEG_euler>(&owner, &callback, 1);
        else
            method = std::make_unique<INTEG_rungeKutta>(&owner, &callback, 1);
        EXPECT_EQ(method->name, c.name);
        EXPECT_EQ(method->methodIndex, c.index);
        EXPECT_EQ(method->solver, nullptr);
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            callback.stops.clear();
            double t = 0.3;
            double x[1] = {1.0};
            double xdot[1] = {1.0};
            EXPECT_TRUE(method->fixedStep(&t, 0.1, x, xdot));
            EXPECT_EQ(t, 0.3 + 0.1);
            EXPECT_NEAR(x[0], c.value, 1e-14);
            EXPECT_EQ(xdot[0], x[0]);
            // The start is evaluated on every call (Euler included), and the last evaluation
            // stops on bad operations of the owner.
            EXPECT_EQ(callback.stops, c.stops);
            EXPECT_FALSE(owner.allBadOper);
        }
    }
}
