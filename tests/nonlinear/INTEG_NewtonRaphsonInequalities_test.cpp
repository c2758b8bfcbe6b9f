// The Newton-Raphson solver's paths for an inequality problem: the fresh start of the iteration
// when a group switches its enforced inequality at a trial point, with and without the
// object's request for a fresh Jacobian, and the radius factors of 1.5 while inequalities are
// active.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "inequality_model.h"
#include "newton_system.h"
#include "nonlinear/INTEG_NewtonRaphson.h"

using inequalitytest::Evaluator;
using inequalitytest::Point;
using inequalitytest::Problem;
using newtontest::RecordingResidues;

namespace {

// A saturated group "g": x = target with the upper limit scale·x < scale·limit, solved directly
// by a Newton object that the equation solver has registered as its current one.
struct NewtonOnAGroup {
    Problem problem;
    double scale;
    Evaluator evaluator;
    INTEG_solver_info info;
    std::vector<int> enforced;
    bool changeLeftRaised = false;

    NewtonOnAGroup(double limit, double scaleOfLimit = 1.0, double target = 10.0)
        : scale(scaleOfLimit),
          evaluator(problem.point, [limit, target, this](const Point& p, double* values, double* limits) {
              values[0] = p.x[0];
              limits[0] = target;
              values[1] = scale * p.x[0];
              limits[1] = scale * limit;
          })
    {
        INTEG_inequalities& o = problem.object;
        EXPECT_TRUE(o.addGroup("g", 2, &evaluator, false));
        EXPECT_TRUE(o.addInequality("g", "x=target", 3, 1, 0.0));
        EXPECT_TRUE(o.addInequality("g", "x<limit", 2, 2, 0.0));
        newtontest::fillDefaults(info, 1, 1e-10);
        info.debugLevel = 2;
    }
    // Solves from x = 0; the evaluations are recorded with the solver's state.
    RecordingResidues solve(bool force, double& x, int& status, std::vector<INTEG_debug_info>* records = nullptr)
    {
        INTEG_inequalities& o = problem.object;
        o.setForceCalculateJacobianIfEquationChanges(force);
        INTEG_solver& solver = problem.solver();
        RecordingResidues residues(
            [&](int, const double* point, double* f) {
                problem.point.x = {point[0]};
                f[0] = o.getResidueOfGroup("g", 0.0, nullptr);
                enforced.push_back(o.m_groups["g"].current);
            },
            &solver);
        INTEG_NewtonRaphson newton(info, &solver);
        newton.m_functor = &residues;
        solver.currentNewton = &newton;
        // The object is registered when the solve starts and the main equation has to converge
        // first, as in the first pass of the inequality solver.
        solver.inequalities = &o;
        o.m_satisfyMainNow = true;
        o.m_groups["g"].pendingMain = true;
        x = 0.0;
        double f = 0.0;
        newton.solve(&x, &f, &status, -1);
        // The fresh start clears the change; without it the change stays raised.
        if (force) {
            EXPECT_FALSE(newton.m_equationsChanged);
        }
        if (records != nullptr) *records = newton.m_records;
        changeLeftRaised = newton.m_equationsChanged;
        solver.currentNewton = nullptr;
        solver.inequalities = nullptr;
        return residues;
    }
};

// The first evaluation after which the enforced inequality differs from the one before.
std::size_t firstSwitch(const std::vector<int>& enforced)
{
    for (std::size_t k = 1; k < enforced.size(); ++k) {
        if (enforced[k] != enforced[k - 1]) return k;
    }
    return enforced.size();
}

}  // namespace

TEST(NewtonInequalities, SwitchAtATrialPointStartsAfresh)
{
    for (bool force : {true, false}) {
        SCOPED_TRACE(force);
        NewtonOnAGroup run(5.0);
        double x = 0.0;
        int status = 0;
        const RecordingResidues residues = run.solve(force, x, status);
        EXPECT_EQ(status, 1);
        EXPECT_NEAR(x, 5.0, 1e-9);
        const std::size_t k = firstSwitch(run.enforced);
        ASSERT_LT(k + 2, residues.evaluations.size());
        // The switch happens at a trial point.
        EXPECT_EQ(residues.evaluations[k].mode, 3);
        const auto& next = residues.evaluations[k + 1];
        if (force) {
            // The iteration starts again from the trial point: evaluated once more there, then a
            // fresh Jacobian.
            EXPECT_EQ(next.x, residues.evaluations[k].x);
            EXPECT_NE(next.mode, 3);
            EXPECT_EQ(residues.evaluations[k + 2].mode, 2);
        } else {
            // The step is judged under the new equation and the iteration goes on on the same
            // Jacobian.
            EXPECT_NE(next.x, residues.evaluations[k].x);
            EXPECT_EQ(next.mode, 3);
            EXPECT_TRUE(run.changeLeftRaised);
        }
    }
}

TEST(NewtonInequalities, AcceptedStepsWidenTheRadiusByHalfWhenAskedTo)
{
    // The limit is never reached: the group stays on its main equation, x - 10 is linear and
    // the first trial step, cut to the start radius 0.1, predicts its reduction exactly.
    std::vector<INTEG_debug_info> forced, plain;
    double x = 0.0;
    int status = 0;
    NewtonOnAGroup first(100.0);
    first.solve(true, x, status, &forced);
    EXPECT_NEAR(x, 10.0, 1e-9);
    NewtonOnAGroup second(100.0);
    second.solve(false, x, status, &plain);
    EXPECT_NEAR(x, 10.0, 1e-9);
    ASSERT_GE(forced.size(), 2u);
    ASSERT_GE(plain.size(), 2u);
    EXPECT_DOUBLE_EQ(forced[1].x[0], 0.1);
    EXPECT_DOUBLE_EQ(plain[1].x[0], 0.1);
    // Radius 2·|step| after a step whose ratio is 1; times 1.5 with the request.
    EXPECT_DOUBLE_EQ(plain[1].delta, 0.2);
    EXPECT_DOUBLE_EQ(forced[1].delta, 0.3);
    // The wider radius reaches the root in fewer iterations.
    EXPECT_LT(forced.size(), plain.size());
}

TEST(NewtonInequalities, FreshStartWidensTheRadiusWhenTheNewEquationIsFurtherOff)
{
    // From x = 0 to the target 100 the radius grows 0.1, 0.3, 0.9, ... 72.9 (doubled step and
    // the factor 1.5 at every exact step); the main equation converges at the trial point 100,
    // where the group switches to x < 5. The last accepted residue is |36.4 - 100| = 63.6; the
    // limit's residue at 100 is 95·scale. When that is greater the radius grows by 1.5 and
    // the full Newton step back to 5 fits; otherwise the step is cut to the radius 72.9.
    struct Case {
        double scale;
        double firstTrialAfterTheSwitch;
    };
    const Case cases[] = {{1.0, 5.0}, {0.5, 100.0 - 72.9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        NewtonOnAGroup run(5.0, c.scale, 100.0);
        double x = 0.0;
        int status = 0;
        const RecordingResidues residues = run.solve(true, x, status);
        EXPECT_EQ(status, 1);
        EXPECT_NEAR(x, 5.0, 1e-8);
        const std::size_t k = firstSwitch(run.enforced);
        ASSERT_LT(k + 3, residues.evaluations.size());
        EXPECT_NEAR(residues.evaluations[k].x[0], 100.0, 1e-9);
        // After the switch: the evaluation at the same point, the Jacobian column, the trial.
        EXPECT_EQ(residues.evaluations[k + 2].mode, 2);
        EXPECT_EQ(residues.evaluations[k + 3].mode, 3);
        // (The difference Jacobian puts the full step some 1e-7 short.)
        EXPECT_NEAR(residues.evaluations[k + 3].x[0], c.firstTrialAfterTheSwitch, 1e-6);
    }
}
