// Transients with the Adams-Moulton methods through the drive: the fixed steps of CINT/NSTEPS
// with the relation of each step, a failed step reported by the statement that ran it, and a
// WHEN located inside a step by the method's interpolation.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "drive_model.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

using drivetest::OdeModel;
using drivetest::RecordingView;

namespace {

// x' = -x from 1 with the method of `imethod` and a recording view; the event conditions are
// described before the solver exists.
struct Decay {
    std::unique_ptr<OdeModel> model;
    RecordingView* view = nullptr;
    int code = -1;
    std::string message;

    Decay(int imethod, double cint, int nsteps, double tstop,
          const std::vector<INTEG_simula::t_initEvent>& events = {}, int whens = 0)
        : model(std::make_unique<OdeModel>(
              1, [](double, const double* x, double* v) { v[0] = -x[0]; }, std::vector<double>{1.0}))
    {
        if (!events.empty()) model->describe(events, whens);
        model->IMETHOD = imethod;
        INTEG_solver* solver = model->getSolver();
        view = new RecordingView(solver, model.get());
        model->dyn[0] = 1.0;
        model->CINT = cint;
        model->NSTEPS = nsteps;
        model->TSTOP = tstop;
        model->REPORT_MODE = IS_STEP;
        model->TOLERANCE = 1e-14;
    }
};

}  // namespace

TEST(AdamsMoultonTransient, StepsOfCintOverNstepsWithTheRelationOfEachStep)
{
    const double h = 0.25;
    // x' = -x: implicit Euler 1/(1 + h), trapezoidal (1 - h/2)/(1 + h/2), and AM4 from the third
    // step on.
    const auto am4 = [h](double xn, double xn1, double xn2) {
        return (xn - h * (19.0 * xn - 5.0 * xn1 + xn2) / 24.0) / (1.0 + 9.0 * h / 24.0);
    };
    for (int imethod : {8, 9, 10}) {
        SCOPED_TRACE(imethod);
        Decay d(imethod, 1.0, 4, 2.0);
        EXPECT_EQ(d.model->INTEG(&d.code, &d.message), INTEG_END);
        EXPECT_EQ(d.code, 1);
        EXPECT_EQ(d.view->statuses(), (std::vector<int>{2, 3, 3, 3, 4, 3, 3, 3, 5}));
        std::vector<double> x = {1.0};
        for (int k = 1; k <= 8; ++k) {
            const double xn = x.back();
            if (imethod == 8)
                x.push_back(xn / (1.0 + h));
            else if (imethod == 9 || k <= 2)
                x.push_back(xn * (1.0 - h / 2.0) / (1.0 + h / 2.0));
            else
                x.push_back(am4(xn, x[x.size() - 2], x[x.size() - 3]));
        }
        ASSERT_EQ(d.view->reports.size(), x.size());
        for (std::size_t j = 0; j < x.size(); ++j) {
            SCOPED_TRACE(j);
            EXPECT_NEAR(d.view->reports[j].time, h * static_cast<double>(j), 1e-14);
            EXPECT_NEAR(d.view->reports[j].x0, x[j], 1e-13);
        }
    }
}

TEST(AdamsMoultonTransient, AFailedStepIsTheStatementsError)
{
    // The second step's Newton solve meets a failing model; the steps after it converge.
    Decay d(8, 1.0, 4, 1.0);
    d.model->setStopWhenAlgebraicFails(false);
    OdeModel& model = *d.model;
    model.insideFres = [&model]() {
        const double t = model.residueTimes.back();
        if (model.implicitStepActive && t > 0.3 && t <= 0.5) throw std::runtime_error("model failed");
    };
    EXPECT_EQ(model.INTEG(&d.code, &d.message), INTEG_END);
    EXPECT_EQ(model.TIME, 1.0);
    EXPECT_EQ(d.code, 242);
    EXPECT_NE(d.message.find("AM1 (Adams-Moulton-order-1) solver cannot converge on the "
                             "integration step from time 0.25 to time 0.5"),
              std::string::npos)
        << d.message;
}

TEST(AdamsMoultonTransient, AWhenInsideAStepIsLocatedByTheMethodsInterpolation)
{
    // x = ((1 - h/2)/(1 + h/2))^(t/h) on the step grid, a WHEN on x < 0.5: inside a step the
    // trapezoidal relation over the partial step puts the crossing where x reaches 0.5 along it.
    Decay d(9, 1.0, 4, 1.0, {{7, 21, 0.0, 0, nullptr}}, 1);
    OdeModel& model = *d.model;
    model.valuesAt = [&model](double, std::size_t) { return model.dyn[0] - 0.5; };
    EXPECT_EQ(model.INTEG(&d.code, &d.message), INTEG_END);
    ASSERT_EQ(model.executed.size(), 1u);
    const double g = (1.0 - 0.125) / (1.0 + 0.125);
    // Two steps reach 0.5 at g² = 0.605, three at 0.471: the crossing lies in the third step,
    // where x(0.5 + s) = g² (1 - s/2)/(1 + s/2).
    const double x2 = g * g;
    const double s = 2.0 * (x2 - 0.5) / (x2 + 0.5);
    EXPECT_NEAR(model.executed[0].first, 0.5 + s, 1e-6);
    EXPECT_EQ(model.TIME, 1.0);
}
