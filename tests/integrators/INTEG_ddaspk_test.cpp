// The DASPK methods over the module stand-in: the same run as DASSL without sensitivities, the
// module found through the folder setting or missing, failures that are not retried, and
// forward sensitivities with the gradients of derived quantities against a program over
// SUNDIALS IDAS.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "MVC/MVC_symbol_info.h"
#include "core/ERROR_INFO.h"
#include "TKI_moduleLayout.h"
#include "daspk_module.h"
#include "integrators/INTEG_ddaspk.h"
#include "integrators/INTEG_ddassl.h"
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

// Robertson's DAE form with tolerances 1e-6 / 1e-10 from t = 0.
void useRobertsonDae(PatternModel& model, double rtol = 1e-6, double atol = 1e-10)
{
    testsupport::useProblem(model, StiffProblem::robertsonDae);
    model.REL_ERROR = rtol;
    model.ABS_ERROR = atol;
    model.TIME = 0.0;
}

// The method's calls through the times, the first `size` unknowns kept at each; stops at the
// first failed call.
std::vector<std::vector<double>> integrateThrough(INTEG_method& m, INTEG_simula& model,
                                                  const std::vector<double>& times, int size)
{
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
        }
        rows.emplace_back(model.dyn, model.dyn + size);
    }
    return rows;
}

std::vector<std::vector<double>> runTo(int index, const std::vector<double>& times)
{
    PatternModel model(2, 1);
    useRobertsonDae(model);
    auto m = method(index, model);
    return integrateThrough(*m, model, times, 3);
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
    ParameterModel() : PatternModel(2, 1)
    {
        useRobertsonDae(*this);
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
    double k[3] = {0.04, 1.0e4, 3.0e7};
};

// The IDAS program's rows at the times: t, y (3), dy/dk1, dy/dk2, dy/dk3 (3 each).
std::vector<std::vector<double>> idasReference(double rtol, double atol, const std::vector<double>& times)
{
    std::ostringstream cmd;
    cmd.precision(17);
    cmd << testsupport::shellQuote(ZELTEST_IDAS_SENSITIVITIES) << " " << rtol << " " << atol;
    for (double t : times) cmd << " " << t;
    const testsupport::CommandResult r = testsupport::runCommand(cmd.str());
    EXPECT_EQ(r.exitCode, 0);
    std::vector<std::vector<double>> rows;
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<double> row;
        double v;
        while (fields >> v) row.push_back(v);
        rows.push_back(row);
    }
    return rows;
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

TEST_F(Daspk, WithoutSensitivitiesTheRunIsThatOfDassl)
{
    const std::vector<double> times = {40.0, 4e5};
    const auto daspk = runTo(6, times);
    const auto dassl = runTo(1, times);
    ASSERT_EQ(daspk.size(), 2u);
    ASSERT_EQ(dassl.size(), 2u);
    EXPECT_EQ(daspk, dassl);
    EXPECT_NEAR(daspk[0][0], 0.7158271, 1e-4 * 0.7158271);
    // DASPK_SPARSE: the module's dense iteration matrix within the arrays of the sparse figure.
    EXPECT_EQ(runTo(7, times), dassl);
}

TEST_F(Daspk, NothingExtendedWithoutParametersAndTheStepsAreInterpolated)
{
    PatternModel model(2, 1);
    useRobertsonDae(model);
    double* states = model.dyn;
    auto m = method(6, model);
    ASSERT_NE(m, nullptr);
    auto& d = static_cast<INTEG_ddaspk&>(*m);
    int status = 0;
    std::string reason;
    ASSERT_TRUE(m->integrateTo(&model.TIME, 40.0, &status, &reason));
    const double stepStart = model.TIME;
    ASSERT_TRUE(m->integrateTo(&model.TIME, 40.0, &status, &reason));
    ASSERT_GT(model.TIME, stepStart);
    EXPECT_EQ(d.NEQ, 3);
    EXPECT_EQ(d.INFO[15], 0);
    EXPECT_EQ(d.INFO[18], 0);
    EXPECT_EQ(d.intWork[40], 0);
    EXPECT_EQ(model.dyn, states);
    EXPECT_EQ(d.reachedTimeValue(), model.TIME);
    // Inside the last step the states lie between the step's ends, at its end they are the
    // end's.
    double x[3], xdot[3];
    m->interpolate(model.TIME, x, xdot);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], model.dyn[i], 1e-15);
    // Halfway through the step, the interpolation is DASSL's after the same two steps: the
    // driver hands the module's history (its PHI, PSI and KOLD) to the interpolation.
    PatternModel plain(2, 1);
    useRobertsonDae(plain);
    auto reference = method(1, plain);
    ASSERT_NE(reference, nullptr);
    for (int call = 0; call < 2; ++call)
        ASSERT_TRUE(reference->integrateTo(&plain.TIME, 40.0, &status, &reason));
    ASSERT_EQ(plain.TIME, model.TIME);
    const double halfway = 0.5 * (stepStart + model.TIME);
    double expected[3], expectedRates[3];
    reference->interpolate(halfway, expected, expectedRates);
    m->interpolate(halfway, x, xdot);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(x[i], expected[i]);
        EXPECT_EQ(xdot[i], expectedRates[i]);
        EXPECT_NE(x[i], model.dyn[i]);
    }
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
        EXPECT_EQ(model.results.back().message,
                  "Cannot load the dynamic library zelwdaspk_" + getPlatformTag() + "\n");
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

TEST_F(Daspk, SensitivitiesToTheRateConstantsAgreeWithIdas)
{
    ParameterModel model;
    std::string names[3] = {"K1", "K2", "K3"};
    ASSERT_TRUE(model.getSolver()->addSensitivityInfo(3, names, 0, nullptr, -1, nullptr, 2, 0));
    auto m = method(6, model);
    ASSERT_NE(m, nullptr);
    auto& d = static_cast<INTEG_ddaspk&>(*m);
    const std::vector<double> times = {0.4, 40.0};
    const std::vector<std::vector<double>> ours = integrateThrough(*m, model, times, 12);
    ASSERT_EQ(ours.size(), times.size());
    EXPECT_EQ(d.NEQ, 12);
    EXPECT_EQ(d.INFO[15], 1);
    EXPECT_EQ(d.INFO[18], 3);
    EXPECT_EQ(d.INFO[21], 3);
    // The parameters are back at their nominal values after every evaluation.
    EXPECT_EQ(model.k[0], 0.04);
    EXPECT_EQ(model.k[2], 3.0e7);

    const auto idas = idasReference(1e-6, 1e-10, times);
    ASSERT_EQ(idas.size(), times.size());
    for (std::size_t row = 0; row < times.size(); ++row) {
        SCOPED_TRACE(times[row]);
        ASSERT_EQ(idas[row].size(), 13u);
        for (int i = 0; i < 12; ++i) {
            SCOPED_TRACE(i);
            const double reference = idas[row][1 + i];
            // Components many orders below their block's largest are left to the tolerances.
            double blockLargest = 0.0;
            for (int j = (i / 3) * 3; j < (i / 3) * 3 + 3; ++j)
                blockLargest = std::max(blockLargest, std::fabs(idas[row][1 + j]));
            if (std::fabs(reference) < 1e-6 * blockLargest) continue;
            EXPECT_NEAR(ours[row][i], reference, 1e-4 * std::fabs(reference));
        }
    }

    // Two derived quantities of three parameters: two values and a 2 x 3 table of gradients,
    // by the chain rule: dQ1/dk = Y1 e1 + K1 dY1/dk, dQ2/dk = dY2/dk + 1e-7 e3.
    g_quantityModel = &model;
    double q[2] = {0, 0};
    double g[6] = {0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(m->getSensitivityGradients(2, quantities, q, g));
    const double* y = model.dyn;
    const double* s = model.dyn + 3;  // block k at s + 3k
    EXPECT_NEAR(q[0], 0.04 * y[0], 1e-15);
    EXPECT_NEAR(q[1], y[1] + 3.0, 1e-12);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const double dq1 = (k == 0 ? y[0] : 0.0) + 0.04 * s[3 * k + 0];
        const double dq2 = s[3 * k + 1] + (k == 2 ? 1e-7 : 0.0);
        EXPECT_NEAR(g[k + 0 * 3], dq1, 1e-5 * std::fabs(dq1) + 1e-12);
        EXPECT_NEAR(g[k + 1 * 3], dq2, 1e-5 * std::fabs(dq2) + 1e-12);
    }
    g_quantityModel = nullptr;
}
