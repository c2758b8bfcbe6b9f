// Published stiff test problems integrated in the runtime's call mode (one step per call,
// TSTOP = TOUT), each checked against its published reference values and against scipy's Radau
// run at rtol 1e-12 (tests/daenum/data/radau_reference.py, which solves the ODE form).
#include "DAE_problems.h"
#include "DAE_radau.h"
#include "DASSL_harness.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Solution = std::vector<std::vector<double>>;  // one row per output time

// Integrates one problem from its published start and returns a row per output time. The list of
// times must not be empty, since its last entry is compared with the final t. The problem
// functions have no IRES argument, so the wrapper drops it and a residual here can never refuse a
// point.
template <class F>
Solution runDassl(const daeproblems::Problem& p, F residual, const std::vector<double>& times,
                  double rtol, double atol)
{
    dasslharness::Harness h({p.neq},
                            [residual](double t, const double* y, const double* yp, double* f,
                                       int& /*ires*/) { residual(t, y, yp, f); });
    h.y = p.y0;
    h.yp = p.yp0;
    h.rtol = rtol;
    h.atol = atol;
    Solution out;
    const int idid = h.integrateThrough(times, out);
    // In DASSL 2 means that the step ended exactly at TSTOP and 3 that TOUT was reached by
    // stepping past it. A fatal ASSERT is not possible in a function that returns a value, so
    // callers check the number of rows before they index them.
    EXPECT_TRUE(idid == 2 || idid == 3) << "IDID " << idid << " at t = " << h.t;
    // Exact equality holds because the last step is made to end on TSTOP, which is the output time
    // itself.
    EXPECT_EQ(h.t, times.back());
    return out;
}

// scipy's Radau on the ODE form: one row of components per output time.
Solution radau(const std::string& problem, double rtol, double atol,
               const std::vector<double>& times)
{
    const Solution rows = daeproblems::radauReference(std::string(TEST_DATA_DIR) + "/radau_reference.py",
                                                      problem, rtol, atol, times);
    // Only reports a mismatch and goes on; the tests repeat the check as an ASSERT before they
    // read the rows.
    EXPECT_EQ(rows.size(), times.size());
    return rows;
}

// The tolerance is multiplied by the expected value instead of dividing the error by it, so an
// expected zero demands an exact zero and causes no division by zero. A NaN fails the comparison
// too. For 7.37e-4 and 1e-5 the allowed error is about 7.4e-9.
void expectRelative(double actual, double expected, double tolerance, const std::string& what)
{
    EXPECT_LE(std::fabs(actual - expected), tolerance * std::fabs(expected))
        << what << ": " << actual << " against " << expected;
}

TEST(DasslProblems, RobertsonAsDaeOverElevenDecades)
{
    std::vector<double> times;
    // Gives 0.4, 4, 40 and so on up to 4e9; with the 1e11 added below there are twelve output
    // times.
    for (int k = 0; k <= 10; ++k) {
        times.push_back(0.4 * std::pow(10.0, k));
    }
    times.push_back(1e11);
    // The absolute tolerance has to be this small because y2 falls to about 8.3e-14 at the last
    // time.
    const Solution ours =
        runDassl(daeproblems::robertsonStart(), daeproblems::robertson, times, 1e-8, 1e-14);
    const Solution ref = radau("robertson", 1e-12, 1e-20, times);
    ASSERT_EQ(ours.size(), times.size());
    ASSERT_EQ(ref.size(), times.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
        const std::string at = "t = " + std::to_string(times[i]);
        expectRelative(ours[i][0], ref[i][0], 1e-4, "y1 " + at);
        expectRelative(ours[i][2], ref[i][2], 1e-4, "y3 " + at);
        // The sum of the three components is the algebraic equation of the DAE form, so it must
        // stay 1 at each output and not only at the end.
        EXPECT_LE(std::fabs(ours[i][0] + ours[i][1] + ours[i][2] - 1.0), 1e-10) << at;
    }
    // Published values at 1e11.
    expectRelative(ours.back()[0], 2.083340149701255e-8, 1e-4, "y1(1e11)");
    // The wider 1e-3 fits the size of y2: the absolute tolerance of 1e-14 is already about an
    // eighth of its value.
    expectRelative(ours.back()[1], 8.333360770334713e-14, 1e-3, "y2(1e11)");
    expectRelative(ours.back()[2], 0.9999999791665050, 1e-10, "y3(1e11)");
}

TEST(DasslProblems, Hires)
{
    const std::vector<double> times = {321.8122};
    const Solution ours = runDassl(daeproblems::hiresStart(), daeproblems::hires, times, 1e-9, 1e-11);
    const Solution ref = radau("hires", 1e-12, 1e-14, times);
    ASSERT_EQ(ours.size(), 1u);
    ASSERT_EQ(ref.size(), 1u);
    expectRelative(ours[0][0], 7.371312573325668e-4, 1e-5, "y1");
    expectRelative(ours[0][7], 2.850001604814231e-3, 1e-5, "y8");
    // Compares all eight components with the Radau run, so the six without a published value here
    // are covered as well.
    for (int i = 0; i < 8; ++i) {
        expectRelative(ours[0][i], ref[0][i], 1e-5, "y" + std::to_string(i + 1));
    }
}

TEST(DasslProblems, Pollution)
{
    const std::vector<double> times = {60.0};
    const Solution ours =
        runDassl(daeproblems::pollutionStart(), daeproblems::pollution, times, 1e-9, 1e-14);
    const Solution ref = radau("pollution", 1e-12, 1e-20, times);
    ASSERT_EQ(ours.size(), 1u);
    ASSERT_EQ(ref.size(), 1u);
    // Published values of the first and of the smallest component.
    expectRelative(ours[0][0], 0.5646255480022769e-1, 1e-5, "y1");
    expectRelative(ours[0][7], 0.3245075353396018, 1e-5, "y8");
    // The filter looks at the reference and not at our own value, so a component that wrongly
    // collapsed to zero is still compared. Its limit of 1e-12 is a hundred times the absolute
    // tolerance of this run.
    for (int i = 0; i < 20; ++i) {
        // Components below the absolute tolerance carry no relative accuracy.
        if (std::fabs(ref[0][i]) > 1e-12) {
            expectRelative(ours[0][i], ref[0][i], 1e-5, "y" + std::to_string(i + 1));
        }
    }
}

TEST(DasslProblems, AkzoNobelToFiveSignificantDigits)
{
    const std::vector<double> times = {180.0};
    const Solution ours = runDassl(daeproblems::akzoStart(), daeproblems::akzo, times, 1e-8, 1e-12);
    const Solution ref = radau("akzo", 1e-12, 1e-16, times);
    ASSERT_EQ(ours.size(), 1u);
    ASSERT_EQ(ref.size(), 1u);
    expectRelative(ours[0][0], 0.1150794920661702, 5e-5, "y1");
    expectRelative(ours[0][5], 4.873531310307455e-3, 5e-5, "y6");
    // Stops before y6, which the ODE form does not carry as an unknown; it is rebuilt below from
    // the reference's y1 and y4.
    for (int i = 0; i < 5; ++i) {
        expectRelative(ours[0][i], ref[0][i], 5e-5, "y" + std::to_string(i + 1));
    }
    // The algebraic y6 from the ODE form's y1 and y4.
    expectRelative(ours[0][5], daeproblems::Akzo::Ks * ref[0][0] * ref[0][3], 5e-5, "y6");
}

TEST(DasslProblems, AndrewsSqueezingMechanismIndexOne)
{
    const std::vector<double> times = {0.03};
    const Solution ours =
        runDassl(daeproblems::andrewsStart(), daeproblems::andrews, times, 1e-9, 1e-9);
    const Solution ref = radau("andrews", 1e-12, 1e-14, times);
    ASSERT_EQ(ours.size(), 1u);
    ASSERT_EQ(ref.size(), 1u);
    // Only the first seven components, the angles, are compared with the Radau run.
    for (int i = 0; i < 7; ++i) {
        expectRelative(ours[0][i], ref[0][i], 1e-5, "q" + std::to_string(i + 1));
    }
    // Published crank angle.
    expectRelative(ours[0][0], 0.1581077119629904e2, 1e-5, "beta");
}

}  // namespace
