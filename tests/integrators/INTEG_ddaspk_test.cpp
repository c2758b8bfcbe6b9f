// The DASPK methods over the DASPK module: Robertson's states without sensitivities and with
// those of its three rate constants against scipy's solution of the sensitivity equations
// (committed, tests/integrators/data/robertson_sensitivities.py) and against a program of its
// own over SUNDIALS IDAS, for every corrector code and both matrix forms; the interpolation
// inside a step, the gradients of derived quantities, a sparse model of 10^4 unknowns against
// its closed form, the module found through the folder setting or missing, and the failures
// (a corrector that cannot converge, a run that cannot reach its output time).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "MVC/MVC_symbol_info.h"
#include "core/ERROR_INFO.h"
#include "core/TKI_files.h"
#include "TKI_moduleLayout.h"
#include "daspk_module.h"
#include "heat_model.h"
#include "integrators/INTEG_ddaspk.h"
#include "problem_model.h"
#include "solver/INTEG_solver.h"
#include "test_support.h"

using testsupport::PatternModel;
using testsupport::StiffProblem;

namespace {

// ZELINT_MODULE_DIR set (or unset) for one scope, the previous value put back.
class ModuleFolderSetting {
public:
    explicit ModuleFolderSetting(const char* folder)
    {
        if (const char* old = std::getenv("ZELINT_MODULE_DIR")) m_previous = old, m_had = true;
        if (folder != nullptr)
            ::setenv("ZELINT_MODULE_DIR", folder, 1);
        else
            ::unsetenv("ZELINT_MODULE_DIR");
    }
    ~ModuleFolderSetting()
    {
        if (m_had)
            ::setenv("ZELINT_MODULE_DIR", m_previous.c_str(), 1);
        else
            ::unsetenv("ZELINT_MODULE_DIR");
    }
    ModuleFolderSetting(const ModuleFolderSetting&) = delete;
    ModuleFolderSetting& operator=(const ModuleFolderSetting&) = delete;

private:
    std::string m_previous;
    bool m_had = false;
};

std::unique_ptr<INTEG_method> method(int index, INTEG_simula& model)
{
    std::unique_ptr<INTEG_method> m(baseMethodExemplar().create(index, model.getSolver(), &model));
    EXPECT_NE(m, nullptr);
    return m;
}

// Robertson's DAE form with the given tolerances from t = 0.
void useRobertsonDae(PatternModel& model, double rtol = 1e-6, double atol = 1e-10)
{
    testsupport::useProblem(model, StiffProblem::robertsonDae);
    model.REL_ERROR = rtol;
    model.ABS_ERROR = atol;
    model.TIME = 0.0;
}

// The method's calls through the times, the first `size` unknowns kept at each; stops at the
// first failed call, and at a run that has not got through after a generous two minutes.
std::vector<std::vector<double>> integrateThrough(INTEG_method& m, INTEG_simula& model,
                                                  const std::vector<double>& times, int size)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    std::vector<std::vector<double>> rows;
    for (double tout : times) {
        while (model.TIME < tout) {
            int status = 0;
            std::string reason;
            EXPECT_TRUE(m.integrateTo(&model.TIME, tout, &status, &reason));
            if (status != 0) {
                ADD_FAILURE() << reason;
                return rows;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "no end and no failure after two minutes, at time " << model.TIME;
                return rows;
            }
        }
        rows.emplace_back(model.dyn, model.dyn + size);
    }
    return rows;
}

long countOf(const PatternModel& model, int code)
{
    long n = 0;
    for (const auto& r : model.results) n += r.code == code ? 1 : 0;
    return n;
}

// Robertson with its rate constants as parameters K1, K2, K3 that the solver knows by name.
class ParameterModel : public PatternModel {
public:
    ParameterModel(double rtol = 1e-6, double atol = 1e-10) : PatternModel(2, 1)
    {
        useRobertsonDae(*this, rtol, atol);
        rhs = [this](double, const double* x, double* f) {
            f[0] = -k[0] * x[0] + k[1] * x[1] * x[2];
            f[1] = k[0] * x[0] - k[1] * x[1] * x[2] - k[2] * x[1] * x[1];
        };
        INTEG_solver* s = getSolver();
        const char* names[3] = {"K1", "K2", "K3"};
        for (int i = 0; i < 3; ++i) {
            auto* symbol = new MVC_symbol_info(names[i], this, "", REAL, DATA_VAR, &k[i], "unkR", i,
                                               -1e300, 1e300, false, nullptr, -1);
            s->symbolMap[names[i]] = symbol;
        }
    }
    // The sensitivities of all three with the corrector code.
    void registerRateConstants(int code)
    {
        std::string names[3] = {"K1", "K2", "K3"};
        ASSERT_TRUE(getSolver()->addSensitivityInfo(3, names, 0, nullptr, -1, nullptr, 2, code));
    }
    double k[3] = {0.04, 1.0e4, 3.0e7};
};

using Rows = std::vector<std::vector<double>>;

// scipy's rows: the times, and per time y (3), dy/dk1, dy/dk2, dy/dk3 (3 each).
struct ScipyReference {
    std::vector<double> times;
    Rows values;
};

ScipyReference scipyReference()
{
    ScipyReference r;
    std::ifstream in(std::string(TEST_DATA_DIR) + "/robertson_sensitivities.txt");
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        double t = 0.0, v = 0.0;
        fields >> t;
        std::vector<double> row;
        while (fields >> v) row.push_back(v);
        r.times.push_back(t);
        r.values.push_back(row);
    }
    return r;
}

// The IDAS program's rows at the times (as scipy's, the time left out).
Rows idasReference(const char* corrector, double rtol, double atol, const std::vector<double>& times)
{
    std::ostringstream cmd;
    cmd.precision(17);
    cmd << testsupport::shellQuote(ZELTEST_IDAS_SENSITIVITIES) << " " << corrector << " " << rtol << " " << atol;
    for (double t : times) cmd << " " << t;
    const testsupport::CommandResult r = testsupport::runCommand(cmd.str());
    EXPECT_EQ(r.exitCode, 0);
    Rows rows;
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        double v = 0.0;
        fields >> v;
        std::vector<double> row;
        while (fields >> v) row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

// The largest difference of a block of three (the states, or one parameter's sensitivities)
// relative to the block's largest reference value, over the blocks and rows compared.
double worstBlockError(const Rows& ours, const Rows& reference, int blocks)
{
    double worst = 0.0;
    for (std::size_t row = 0; row < ours.size() && row < reference.size(); ++row) {
        for (int b = 0; b < blocks; ++b) {
            double scale = 0.0, difference = 0.0;
            for (int i = 3 * b; i < 3 * b + 3; ++i) {
                scale = std::max(scale, std::fabs(reference[row][static_cast<std::size_t>(i)]));
                difference = std::max(difference, std::fabs(ours[row][static_cast<std::size_t>(i)] -
                                                            reference[row][static_cast<std::size_t>(i)]));
            }
            worst = std::max(worst, difference / scale);
        }
    }
    return worst;
}

// The derived quantities of the gradient test: Q1 = K1 * Y1, Q2 = Y2 + K3 * 1e-7.
ParameterModel* g_quantityModel = nullptr;
void quantities(double* q, double* parameters)
{
    q[0] = parameters[0] * g_quantityModel->dyn[0];
    q[1] = g_quantityModel->dyn[1] + parameters[2] * 1e-7;
}

class Daspk : public testing::Test {
protected:
    void SetUp() override { testsupport::offerDaspkModule(); }
};

}  // namespace

TEST_F(Daspk, WithoutSensitivitiesNothingGrowsAndTheStatesFollowTheReference)
{
    const ScipyReference reference = scipyReference();
    ASSERT_EQ(reference.times.size(), 7u);
    for (int index : {6, 7}) {
        SCOPED_TRACE(index);
        PatternModel model(2, 1);
        useRobertsonDae(model, 1e-8, 1e-14);
        double* states = model.dyn;
        auto m = method(index, model);
        ASSERT_NE(m, nullptr);
        const Rows ours = integrateThrough(*m, model, reference.times, 3);
        ASSERT_EQ(ours.size(), reference.times.size());
        EXPECT_LT(worstBlockError(ours, reference.values, 1), 1e-6);
        for (const std::vector<double>& y : ours) EXPECT_NEAR((y[0] - 1.0) + y[1] + y[2], 0.0, 1e-11);
        auto& d = static_cast<INTEG_ddaspk&>(*m);
        EXPECT_EQ(d.NEQ, 3);
        EXPECT_EQ(d.INFO[15], 0);
        EXPECT_EQ(d.INFO[18], 0);
        EXPECT_EQ(d.INFO[5], index == 7 ? 2 : 0);
        EXPECT_EQ(d.intWork[40], 0);
        EXPECT_EQ(model.dyn, states);
        EXPECT_EQ(d.reachedTimeValue(), model.TIME);
    }
}

TEST_F(Daspk, TheInterpolationInsideAStepCarriesTheSensitivities)
{
    ParameterModel model;
    model.registerRateConstants(0);
    auto m = method(6, model);
    ASSERT_NE(m, nullptr);
    int status = 0;
    std::string reason;
    double x[12], xdot[12];
    for (int call = 0; call < 30; ++call) ASSERT_TRUE(m->integrateTo(&model.TIME, 1.0, &status, &reason));
    ASSERT_EQ(status, 0) << reason;
    const std::vector<double> end(model.dyn, model.dyn + 12);
    const double reached = model.TIME;
    // At the step's end: the values reached; halfway through the last step: the states on the
    // conservation law, the first between the ends (it falls), each sensitivity block on the
    // law's derivative (its three components sum to 0), and the derivative the model's own.
    m->interpolate(reached, x, xdot);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(x[i], end[static_cast<std::size_t>(i)], 1e-15 * (1.0 + std::fabs(x[i])));
    auto& d = static_cast<INTEG_ddaspk&>(*m);
    const double stepped = d.realWork[6];
    ASSERT_GT(stepped, 0.0);
    const double halfway = reached - 0.5 * stepped;
    m->interpolate(halfway, x, xdot);
    EXPECT_NEAR((x[0] - 1.0) + x[1] + x[2], 0.0, 1e-12);
    EXPECT_GT(x[0], end[0]);
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const double* s = x + 3 * k;
        EXPECT_NEAR(s[0] + s[1] + s[2], 0.0, 1e-9 * (std::fabs(s[0]) + std::fabs(s[2])));
        EXPECT_NE(s[0], end[static_cast<std::size_t>(3 * k)]);
    }
    const std::vector<double> rates = model.derivativesAt(halfway, x);
    EXPECT_NEAR(xdot[0], rates[0], 1e-3 * std::fabs(rates[0]));
}

TEST_F(Daspk, TheModuleFoundOnlyInTheFolderOfTheSettingLoads)
{
    testsupport::TempDir folder;
    std::filesystem::copy_file(ZELTEST_DASPK_MODULE, folder.file(testsupport::daspkModuleFileName()));
    TestModuleLayout layout;  // no "../linux64_gcc/" here
    ModuleFolderSetting setting(folder.path().c_str());
    PatternModel model(2, 1);
    useRobertsonDae(model);
    auto m = method(6, model);
    ASSERT_NE(m, nullptr);
    int status = 0;
    std::string reason;
    EXPECT_TRUE(m->integrateTo(&model.TIME, 1.0, &status, &reason));
    EXPECT_EQ(countOf(model, 244), 0);
    EXPECT_GT(model.TIME, 0.0);
    EXPECT_EQ(INTEG_ddaspk::moduleName(), folder.path() + "/zelwdaspk_" + getPlatformTag());
    m.reset();
    EXPECT_FALSE(isModuleLoaded(folder.file(testsupport::daspkModuleFileName())));
}

TEST_F(Daspk, AMissingModuleIsReportedAtEveryCallAndTheMethodAnswersFalse)
{
    TestModuleLayout layout;
    ModuleFolderSetting setting(nullptr);
    PatternModel model(2, 1);
    useRobertsonDae(model);
    auto m = method(6, model);
    ASSERT_NE(m, nullptr);
    for (int call = 1; call <= 3; ++call) {
        SCOPED_TRACE(call);
        int status = 0;
        std::string reason;
        // The fatal report ends the call (its ERROR_INFO passes on), or the method answers false.
        bool answered = true;
        try {
            answered = m->integrateTo(&model.TIME, 1.0, &status, &reason);
        } catch (const ERROR_INFO& error) {
            EXPECT_EQ(error.errorCode(), 244);
            answered = false;
        }
        EXPECT_FALSE(answered);
        EXPECT_EQ(countOf(model, 244), call);
        // Every file it was looked for, without the folder setting: the system's search, the
        // runtime's folder and the toolset folder beside the current one.
        const std::string file = "zelwdaspk_" + getPlatformTag() + ".so";
        const std::string notFound = ": cannot open shared object file: No such file or directory";
        std::string runtimeFolder;
        ASSERT_TRUE(getRuntimeModuleFolder(runtimeFolder));
        EXPECT_EQ(model.results.back().message,
                  "Cannot load the dynamic library zelwdaspk_" + getPlatformTag() + ". Tried:\n" + file +
                      " (the system's module search)" + notFound + "\n" + runtimeFolder + "/" + file + notFound +
                      "\n../" + getPlatformTag() + "/" + file + notFound + "\n");
        EXPECT_EQ(model.TIME, 0.0);
    }
    double x[3] = {7, 7, 7}, xdot[3];
    m->interpolate(0.5, x, xdot);
    EXPECT_EQ(x[0], 7.0);
    double q[1], g[1];
    EXPECT_FALSE(m->getSensitivityGradients(1, quantities, q, g));
}

TEST_F(Daspk, ACorrectorFailureIsNotRetried)
{
    class Failing : public PatternModel {
    public:
        Failing() : PatternModel(2, 1) {}
        void fres(double* time, double* x, double* d, double* r) override
        {
            PatternModel::fres(time, x, d, r);
            for (int i = 0; i < 3; ++i) r[i] = std::nan("");
        }
    } model;
    useRobertsonDae(model);
    auto m = method(6, model);
    ASSERT_NE(m, nullptr);
    int status = 0;
    std::string reason;
    EXPECT_TRUE(m->integrateTo(&model.TIME, 1.0, &status, &reason));
    EXPECT_EQ(status, -7);
    EXPECT_EQ(countOf(model, 293), 0);
    ASSERT_EQ(countOf(model, 201), 1);
    EXPECT_EQ(model.results.back().message.find("Reason: The corrector could not converge.\n") != std::string::npos, true)
        << model.results.back().message;
}

// Every corrector code with both matrix forms, at two tolerances, through seven decades: at rtol
// 1e-8, atol 1e-12 against scipy's solution; at rtol 1e-6 against IDAS with the same corrector
// (atol 1e-14, so that every value compared is held by the relative tolerance), and against
// scipy within that tolerance's global error.
TEST_F(Daspk, SensitivitiesToTheRateConstantsAgreeWithTheReferences)
{
    const ScipyReference scipy = scipyReference();
    ASSERT_EQ(scipy.times.size(), 7u);
    struct Tolerances {
        double rtol, atol;
        double fromScipy;
        double fromIdas;
    };
    const Tolerances tolerances[] = {{1e-8, 1e-12, 1e-5, 1e-5}, {1e-6, 1e-14, 1e-4, 1e-5}};
    for (int index : {6, 7}) {
        for (int code : {0, 1, 2}) {
            const char* corrector = code == 0 ? "simultaneous" : "staggered";
            for (const Tolerances& t : tolerances) {
                SCOPED_TRACE("IMETHOD " + std::to_string(index) + ", code " + std::to_string(code) + ", rtol " +
                             std::to_string(t.rtol));
                ParameterModel model(t.rtol, t.atol);
                model.registerRateConstants(code);
                auto m = method(index, model);
                ASSERT_NE(m, nullptr);
                const Rows ours = integrateThrough(*m, model, scipy.times, 12);
                ASSERT_EQ(ours.size(), scipy.times.size());
                auto& d = static_cast<INTEG_ddaspk&>(*m);
                EXPECT_EQ(d.NEQ, 12);
                EXPECT_EQ(d.INFO[15], 1);
                EXPECT_EQ(d.INFO[18], 3);
                EXPECT_EQ(d.INFO[21], 3);
                EXPECT_EQ(d.INFO[24], code);
                // The parameters are back at their nominal values after every evaluation.
                EXPECT_EQ(model.k[0], 0.04);
                EXPECT_EQ(model.k[2], 3.0e7);
                EXPECT_LT(worstBlockError(ours, scipy.values, 4), t.fromScipy);
                const Rows idas = idasReference(corrector, t.rtol, t.atol, scipy.times);
                ASSERT_EQ(idas.size(), scipy.times.size());
                EXPECT_LT(worstBlockError(ours, idas, 4), t.fromIdas);
            }
        }
    }
}

TEST_F(Daspk, TheStaggeredCodesRunTheStaggeredCorrector)
{
    // Codes 1 and 2 are one method (IDAS has no staggered direct one); code 0 is another: its
    // steps and values differ.
    std::vector<std::vector<double>> results;
    std::vector<int> steps;
    for (int code : {0, 1, 2}) {
        ParameterModel model(1e-8, 1e-12);
        model.registerRateConstants(code);
        auto m = method(6, model);
        ASSERT_NE(m, nullptr);
        const Rows rows = integrateThrough(*m, model, {40.0}, 12);
        ASSERT_EQ(rows.size(), 1u);
        results.push_back(rows[0]);
        steps.push_back(static_cast<INTEG_ddaspk&>(*m).intWork[10]);
    }
    EXPECT_EQ(results[1], results[2]);
    EXPECT_EQ(steps[1], steps[2]);
    EXPECT_NE(results[0], results[1]);
    EXPECT_NE(steps[0], steps[1]);
}

TEST_F(Daspk, GradientsOfDerivedQuantitiesFollowTheChainRule)
{
    ParameterModel model(1e-8, 1e-12);
    model.registerRateConstants(0);
    auto m = method(6, model);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(integrateThrough(*m, model, {40.0}, 12).size(), 1u);
    // Two derived quantities of three parameters: two values and a 2 x 3 table of gradients,
    // by the chain rule: dQ1/dk = Y1 e1 + K1 dY1/dk, dQ2/dk = dY2/dk + 1e-7 e3.
    g_quantityModel = &model;
    const std::vector<double> reached(model.dyn, model.dyn + 12), rates(model.der, model.der + 12);
    double q[2] = {0, 0};
    double g[6] = {0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(m->getSensitivityGradients(2, quantities, q, g));
    // The values are put back after the differences.
    EXPECT_EQ(std::vector<double>(model.dyn, model.dyn + 12), reached);
    EXPECT_EQ(std::vector<double>(model.der, model.der + 12), rates);
    const double* y = model.dyn;
    const double* s = model.dyn + 3;  // block k at s + 3k
    EXPECT_NEAR(q[0], 0.04 * y[0], 1e-15);
    EXPECT_NEAR(q[1], y[1] + 3.0, 1e-12);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const double dq1 = (k == 0 ? y[0] : 0.0) + 0.04 * s[3 * k + 0];
        const double dq2 = s[3 * k + 1] + (k == 2 ? 1e-7 : 0.0);
        // (Q2's constant 3 beside Y2's 1e-5 costs its differences five digits.)
        EXPECT_NEAR(g[k + 0 * 3], dq1, 1e-8 * std::fabs(dq1) + 1e-14);
        EXPECT_NEAR(g[k + 1 * 3], dq2, 1e-5 * std::fabs(dq2) + 1e-12);
    }
    g_quantityModel = nullptr;
}

// The heat equation of 10^4 unknowns (heat_model.h) on its slowest eigenvector, with the
// sensitivity to its rate C: y(t) = exp(-C mu t) y(0) and dy/dC = -mu t y(t).
TEST_F(Daspk, TheSparseFormRunsATridiagonalModelOfTenThousandUnknowns)
{
    const int n = 10000;
    testsupport::HeatModel model(n, 1e7);
    model.getSolver()->symbolMap["C"] =
        new MVC_symbol_info("C", &model, "", REAL, DATA_VAR, &model.c, "unkR", 0, -1e300, 1e300, false, nullptr, -1);
    const double mu = model.mu();
    model.startOnSlowestMode();
    model.REL_ERROR = 1e-6;
    model.ABS_ERROR = 1e-10;
    model.TIME = 0.0;
    std::string names[1] = {"C"};
    ASSERT_TRUE(model.getSolver()->addSensitivityInfo(1, names, 0, nullptr, -1, nullptr, 0, 0));
    auto m = method(7, model);
    ASSERT_NE(m, nullptr);
    const Rows rows = integrateThrough(*m, model, {1.0}, 2 * n);
    ASSERT_EQ(rows.size(), 1u);
    auto& d = static_cast<INTEG_ddaspk&>(*m);
    EXPECT_EQ(d.NEQ, 2 * n);
    EXPECT_EQ(d.intWork[0], 3 * n - 2);
    const double decay = std::exp(-model.c * mu);
    double worstState = 0.0, worstSensitivity = 0.0;
    for (int i = 0; i < n; ++i) {
        const double y = model.exact(1.0, i);
        worstState = std::max(worstState, std::fabs(rows[0][static_cast<std::size_t>(i)] - y));
        worstSensitivity = std::max(worstSensitivity, std::fabs(rows[0][static_cast<std::size_t>(n + i)] + mu * y));
    }
    EXPECT_LT(worstState, 1e-5 * decay);
    EXPECT_LT(worstSensitivity, 1e-4 * mu * decay);
}

// Fast oscillations (y1' = w y2, y2' = -w y1 with w = 1e5): every step succeeds, but the output
// time lies some 10^6 steps away. The run stops with the module's code for too much work.
TEST_F(Daspk, ARunThatCannotReachItsOutputTimeEndsWithTheModulesCode)
{
    PatternModel model(2);
    model.rhs = [](double, const double* x, double* f) {
        f[0] = 1e5 * x[1];
        f[1] = -1e5 * x[0];
    };
    model.setPattern({{0, 1}, {0, 1}}, 2);
    model.setState({1.0, 0.0});
    model.makeDerivativesConsistent();
    model.REL_ERROR = 1e-6;
    model.ABS_ERROR = 1e-10;
    model.TIME = 0.0;
    auto m = method(6, model);
    ASSERT_NE(m, nullptr);
    int status = 0;
    long calls = 0;
    std::string reason;
    while (status == 0 && model.TIME < 1.0 && calls < 1000000) {
        ASSERT_TRUE(m->integrateTo(&model.TIME, 1.0, &status, &reason));
        ++calls;
    }
    EXPECT_EQ(status, -1);
    EXPECT_EQ(calls, 100000);
    EXPECT_GT(model.TIME, 0.0);
    EXPECT_LT(model.TIME, 1.0);
    ASSERT_EQ(countOf(model, 201), 1);
    EXPECT_NE(model.results.back().message.find("Reason: A large amount of work has been expended. (About 500 steps)"),
              std::string::npos)
        << model.results.back().message;
}
