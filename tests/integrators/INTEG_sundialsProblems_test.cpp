// The IDAS and CVODE drivers on published stiff problems (with the sparsity records generated
// code would carry), checked against scipy's Radau at rtol 1e-12 and set beside IDA and CVODES
// called directly at the same tolerances (with their own difference-quotient Jacobians): on
// Robertson the accepted steps agree within 10 %; both runs' evaluation counts are printed.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "CVODE_runner.h"
#include "DAE_problems.h"
#include "IDA_runner.h"
#include "integrators/INTEG_cvodes.h"
#include "integrators/INTEG_idas.h"
#include "integrators/INTEG_method.h"
#include "problem_model.h"
#include "solver/INTEG_solver.h"

using testsupport::PatternModel;
using testsupport::StiffProblem;

namespace {

using Solution = std::vector<std::vector<double>>;

struct MethodRun {
    Solution y;
    SDL_statistics statistics;
};

// The method of `index` over the problem's model from t = 0 through the output times, each
// reached by repeated one-step calls.
MethodRun runMethod(int index, StiffProblem problem, const std::vector<double>& times, double rtol,
              double atol)
{
    const daeproblems::Problem start = testsupport::problemStart(problem);
    const int states = testsupport::problemStates(problem);
    PatternModel model(states, start.neq - states);
    testsupport::useProblem(model, problem);
    model.REL_ERROR = rtol;
    model.ABS_ERROR = atol;
    std::unique_ptr<INTEG_method> method(baseMethodExemplar().create(index, model.getSolver(), &model));
    MethodRun run;
    if (method == nullptr) {
        ADD_FAILURE() << "no method " << index;
        return run;
    }
    model.TIME = 0.0;
    for (double tout : times) {
        int calls = 0;
        while (model.TIME < tout) {
            int status = 0;
            std::string reason;
            if (!method->integrateTo(&model.TIME, tout, &status, &reason) || status != 1) {
                ADD_FAILURE() << method->name << " failed at " << model.TIME << ": " << reason;
                return run;
            }
            if (++calls > 1000000) {
                ADD_FAILURE() << "no progress at " << model.TIME;
                return run;
            }
        }
        EXPECT_EQ(model.TIME, tout);
        run.y.push_back(model.state());
    }
    if (auto* driver = dynamic_cast<INTEG_sundialsDriver*>(method.get())) run.statistics = driver->statistics;
    return run;
}

// |ours - reference| within `relative` of the reference for every component of at least
// `floor` in size.
void expectNear(const Solution& ours, const Solution& reference, double relative, double floor,
                const std::vector<double>& times)
{
    ASSERT_EQ(ours.size(), times.size());
    ASSERT_EQ(reference.size(), times.size());
    for (std::size_t k = 0; k < times.size(); ++k) {
        ASSERT_EQ(ours[k].size(), reference[k].size());
        for (std::size_t i = 0; i < ours[k].size(); ++i) {
            if (std::fabs(reference[k][i]) < floor) continue;
            EXPECT_LE(std::fabs(ours[k][i] - reference[k][i]), relative * std::fabs(reference[k][i]))
                << "y" << i + 1 << " at t = " << times[k] << ": " << ours[k][i] << " against "
                << reference[k][i];
        }
    }
}

struct Case {
    int index;
    StiffProblem problem;
    std::vector<double> times;
    // Whether the accepted steps must lie within 10 % of the direct program's.
    bool sameSteps;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << "IMETHOD " << c.index << " on " << testsupport::radauName(c.problem);
}

const double kRelTolerance = 1e-6;
const double kAbsTolerance = 1e-10;
// Components that the absolute tolerance governs are left out of the comparison with the
// reference (Robertson's y1 near 5e-8 and y2 near 2e-13 at t = 4e10 carry about 1e-3).
const double kComparedSize = 1e3 * kAbsTolerance;

const std::vector<double> kRobertsonTimes = {40.0, 4e5, 4e10};

class StiffProblems : public testing::TestWithParam<Case> {};

}  // namespace

TEST_P(StiffProblems, AgreeWithRadauAndStepLikeSundialsCalledDirectly)
{
    const Case& c = GetParam();
    const MethodRun ours = runMethod(c.index, c.problem, c.times, kRelTolerance, kAbsTolerance);
    const Solution radau = testsupport::radauReference(c.problem, 1e-20, c.times);
    expectNear(ours.y, radau, 1e-4, kComparedSize, c.times);

    const daeproblems::Problem start = testsupport::problemStart(c.problem);
    long directSteps = 0;
    const StiffProblem p = c.problem;
    if (c.index == 11 || c.index == 18) {
        const auto residual = [p](double t, const double* y, const double* yp, double* f) {
            if (p == StiffProblem::robertsonDae) {
                daeproblems::robertson(t, y, yp, f);
                return;
            }
            std::vector<double> d(static_cast<std::size_t>(testsupport::problemStart(p).neq));
            testsupport::problemRates(p, y, d.data());
            for (std::size_t i = 0; i < d.size(); ++i) f[i] = yp[i] - d[i];
        };
        const idarunner::Result direct = idarunner::run(start.neq, residual, start.y0, start.yp0,
                                                        c.times, kRelTolerance, kAbsTolerance);
        ASSERT_TRUE(direct.ok) << direct.flag;
        directSteps = direct.counts.nst;
        std::cout << "IDA called directly: " << direct.counts.nst << " steps, "
                  << direct.counts.nre + direct.counts.nreDQ << " residual evaluations, "
                  << direct.counts.nje << " Jacobians\n";
    } else {
        const cvoderunner::Result direct = cvoderunner::run(
            start.neq, [p](double, const double* y, double* d) { testsupport::problemRates(p, y, d); },
            start.y0, c.times, kRelTolerance, kAbsTolerance, CV_BDF, true);
        ASSERT_TRUE(direct.ok) << direct.flag;
        directSteps = direct.counts.nst;
        std::cout << "CVODES called directly: " << direct.counts.nst << " steps, "
                  << direct.counts.nfe + direct.counts.nfeDQ << " right-hand side evaluations, "
                  << direct.counts.nje << " Jacobians\n";
    }
    std::cout << "IMETHOD " << c.index << ": " << ours.statistics.steps << " steps, "
              << ours.statistics.modelEvaluations << " model evaluations, "
              << ours.statistics.jacobianEvaluations << " Jacobians\n";
    if (c.sameSteps) {
        EXPECT_LE(std::fabs(static_cast<double>(ours.statistics.steps - directSteps)),
                  0.1 * static_cast<double>(directSteps));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Robertson, StiffProblems,
    testing::Values(Case{11, StiffProblem::robertsonDae, kRobertsonTimes, true},
                    Case{18, StiffProblem::robertsonDae, kRobertsonTimes, true},
                    Case{17, StiffProblem::robertson, kRobertsonTimes, true},
                    Case{19, StiffProblem::robertson, kRobertsonTimes, true}));

INSTANTIATE_TEST_SUITE_P(
    HiresAndPollution, StiffProblems,
    testing::Values(Case{18, StiffProblem::hires, {321.8122}, false},
                    Case{19, StiffProblem::hires, {321.8122}, false},
                    Case{18, StiffProblem::pollution, {60.0}, false},
                    Case{19, StiffProblem::pollution, {60.0}, false}));
