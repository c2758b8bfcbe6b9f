// The ODE object of model code: its methods and their steps, the callbacks it makes, the
// refused set-ups and calls, and copies.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/INTEG_topClass.h"
#include "integrators/INTEG_method.h"
#include "integrators/ODE_SOLVER.h"
#include "kernel/INTEG_modelCallbacks.h"
#include "simula_fixture.h"

namespace {

// x' = -x (and y' = x for a second equation); records every call.
class Decay : public INTEG_interfaceOdeFcn {
public:
    explicit Decay(void* owner, bool answer = true) : m_owner(owner), m_answer(answer) {}
    void* getOwner() override { return m_owner; }
    bool computeDerivatives(double t, double* x, double* xdot) override
    {
        times.push_back(t);
        xdot[0] = -x[0];
        if (ownerModel != nullptr) stops.push_back(ownerModel->allBadOper);
        return m_answer;
    }
    std::vector<double> times;
    std::vector<bool> stops;
    INTEG_topClass* ownerModel = nullptr;

private:
    void* m_owner;
    bool m_answer;
};

}  // namespace

TEST(OdeSolver, IntegratesWithStepsOfTheCallersSizeTheLastOneShortened)
{
    testsupport::TestSimula owner;
    Decay rhs(static_cast<INTEG_topClass*>(&owner));
    Decay after(nullptr);
    ODE_SOLVER ode;
    ASSERT_TRUE(ode.init(13, &rhs, 1));
    EXPECT_EQ(ode.methodKind, 13);
    double t = 0.0;
    double x = 1.0, xdot = 0.0;
    ASSERT_TRUE(ode.integ(&t, 0.3, 1.0, &x, &xdot, &after));
    // The argument callback runs at the start and after each step.
    ASSERT_EQ(after.times.size(), 5u);
    const std::vector<double> ends = {0.0, 0.3, 0.6, 0.9, 1.0};
    for (std::size_t i = 0; i < ends.size(); ++i) EXPECT_NEAR(after.times[i], ends[i], 1e-15) << i;
    EXPECT_NEAR(t, 1.0, 1e-15);
    // Explicit Euler with the steps 0.3, 0.3, 0.3, 0.1.
    EXPECT_NEAR(x, 0.7 * 0.7 * 0.7 * 0.9, 1e-15);
    EXPECT_EQ(xdot, -x);

    // RK4 is accurate to its order.
    ODE_SOLVER rk4;
    ASSERT_TRUE(rk4.init(3, &rhs, 1));
    t = 0.0;
    x = 1.0;
    ASSERT_TRUE(rk4.integ(&t, 0.1, 1.0, &x, &xdot, nullptr));
    EXPECT_NEAR(x, std::exp(-1.0), 1e-6);
    EXPECT_NE(x, std::exp(-1.0));
}

TEST(OdeSolver, CallbackCallsPerStep)
{
    testsupport::TestSimula owner;
    struct Case {
        int index;
        int callsPerStep;
    };
    for (const Case& c : {Case{3, 5}, Case{13, 2}}) {
        SCOPED_TRACE(c.index);
        Decay rhs(static_cast<INTEG_topClass*>(&owner));
        rhs.ownerModel = &owner;
        ODE_SOLVER ode;
        ASSERT_TRUE(ode.init(c.index, &rhs, 1));
        double t = 0.0, x = 1.0, xdot = -1.0;
        for (int s = 1; s <= 3; ++s) {
            ASSERT_TRUE(ode.integStep(&t, 0.1, &x, &xdot));
            EXPECT_EQ(static_cast<int>(rhs.times.size()), s * c.callsPerStep);
        }
        EXPECT_NEAR(t, 0.3, 1e-15);
        // The owner stops on bad operations in the last evaluation of each step only.
        ASSERT_EQ(static_cast<int>(rhs.stops.size()), 3 * c.callsPerStep);
        for (std::size_t i = 0; i < rhs.stops.size(); ++i)
            EXPECT_EQ(rhs.stops[i], (i + 1) % static_cast<std::size_t>(c.callsPerStep) == 0) << i;
        EXPECT_FALSE(owner.allBadOper);
    }
}

TEST(OdeSolver, RefusedSetUpsAndCalls)
{
    testsupport::TestSimula owner;
    Decay rhs(static_cast<INTEG_topClass*>(&owner));
    Decay ownerless(nullptr);
    struct Case {
        const char* what;
        int index;
        INTEG_interfaceOdeFcn* callback;
    };
    const std::vector<Case> cases = {
        {"unknown index", 20, &rhs},
        {"no callback", 3, nullptr},
        {"a callback without an owner", 13, &ownerless},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ODE_SOLVER ode;
        EXPECT_FALSE(ode.init(c.index, c.callback, 1));
        EXPECT_EQ(ode.method, nullptr);
        EXPECT_EQ(ode.methodKind, 0);
        double t = 0.0, x = 1.0, xdot = 0.0;
        EXPECT_FALSE(ode.integStep(&t, 0.1, &x, &xdot));
        Decay after(nullptr);
        rhs.times.clear();
        // Both callbacks are called once at the start, then no method can step.
        EXPECT_FALSE(ode.integ(&t, 0.1, 1.0, &x, &xdot, &after));
        EXPECT_EQ(after.times.size(), 1u);
        EXPECT_EQ(t, 0.0);
    }

    ODE_SOLVER empty;
    double t = 0.0, x = 1.0, xdot = 0.0;
    EXPECT_FALSE(empty.integStep(&t, 0.1, &x, &xdot));
    EXPECT_FALSE(empty.getDerivs(0.0, &x, &xdot));

    ODE_SOLVER ode;
    ASSERT_TRUE(ode.init(13, &rhs, 1));
    rhs.times.clear();
    // At the end already: the start calls only.
    EXPECT_TRUE(ode.integ(&t, 0.1, 0.0, &x, &xdot, nullptr));
    EXPECT_EQ(rhs.times, std::vector<double>{0.0});
    EXPECT_EQ(x, 1.0);
    // A step that cannot advance is refused instead of never ending.
    for (double h : {0.0, -0.1, std::nan("")}) {
        SCOPED_TRACE(h);
        EXPECT_FALSE(ode.integ(&t, h, 1.0, &x, &xdot, nullptr));
        EXPECT_EQ(t, 0.0);
    }
    // A callback that fails stops the integration.
    Decay failing(static_cast<INTEG_topClass*>(&owner), false);
    EXPECT_FALSE(ode.integ(&t, 0.1, 1.0, &x, &xdot, &failing));
    EXPECT_TRUE(ode.getDerivs(0.0, &x, &xdot));
    EXPECT_EQ(xdot, -x);
}

TEST(OdeSolver, ASecondInitReplacesTheMethodAndCopiesHaveTheirOwn)
{
    testsupport::TestSimula owner;
    Decay rhs(static_cast<INTEG_topClass*>(&owner));
    auto ode = std::make_unique<ODE_SOLVER>();
    ASSERT_TRUE(ode->init(3, &rhs, 1));
    ASSERT_TRUE(ode->init(13, &rhs, 1));
    EXPECT_EQ(ode->methodKind, 13);
    EXPECT_EQ(ode->method->methodIndex, 13);

    ODE_SOLVER copy(*ode);
    ASSERT_NE(copy.method, nullptr);
    EXPECT_NE(copy.method, ode->method);
    EXPECT_EQ(copy.method->methodIndex, 13);
    ODE_SOLVER assigned;
    ASSERT_TRUE(assigned.init(3, &rhs, 1));
    assigned = *ode;
    EXPECT_EQ(assigned.methodKind, 13);
    EXPECT_NE(assigned.method, ode->method);
    ode.reset();

    double t1 = 0.0, x1 = 1.0, d1 = 0.0, t2 = 0.0, x2 = 1.0, d2 = 0.0;
    ASSERT_TRUE(copy.integ(&t1, 0.25, 1.0, &x1, &d1, nullptr));
    ASSERT_TRUE(assigned.integ(&t2, 0.25, 1.0, &x2, &d2, nullptr));
    EXPECT_EQ(x1, std::pow(0.75, 4));
    EXPECT_EQ(x2, x1);
}
