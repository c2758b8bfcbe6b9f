// The backward-Euler plug-in methods (BACKEULER_EXT, BACKEULER_SPARSE_EXT) with the sample
// plug-in of modules/zeluserbackeuler/, found through the plug-in folder setting: it
// reproduces the built-in iteration through the runtime's services; its failures, a missing
// or refusing plug-in, and the service routines' answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TKI_environmentGuard.h"
#include "core/ERROR_INFO.h"
#include "core/TKI_files.h"
#include "integrators/INTEG_backwardEuler.h"
#include "integrators/INTEG_backwardEulerPluginLoader.h"
#include "integrators/INTEG_method.h"
#include "ode_model.h"
#include "problem_model.h"
#include "solver/INTEG_solver.h"
#include "wrapper_layout.h"

using testsupport::OdeModel;

namespace {

const char* const kFolderSetting = "ZELINT_MODULE_DIR";

// The plug-in's folder in the setting (or none) and the loader released, for one test.
class PluginFolder {
public:
    explicit PluginFolder(const char* folder) : m_guard({kFolderSetting})
    {
        // The setting is changed before the release, so that the next plug-in step loads afresh
        // and looks in the new folder; a null folder stands for no setting.
        m_guard.set(kFolderSetting, folder);
        releaseBackwardEulerPlugin();
    }
    // The body runs before m_guard is destroyed, so the loader is released while the setting still
    // holds. Tests declare this object ahead of their methods, which are then destroyed first and
    // never outlive the plug-in's release.
    ~PluginFolder() { releaseBackwardEulerPlugin(); }

private:
    TestEnvironmentGuard m_guard;
};

// x' = mu (x - x^3/3 - y), y' = x / mu (van der Pol in Lienard's form, mu = 100).
void useOscillator(OdeModel& model)
{
    model.rhs = [](double, const double* x, double* f) {
        f[0] = 100.0 * (x[0] - x[0] * x[0] * x[0] / 3.0 - x[1]);
        f[1] = x[0] / 100.0;
    };
    // The start lies on the slow curve y = x - x^3/3: 2 - 8/3 = -2/3, so x' is 0 and y' is 0.02,
    // and the run begins without a fast transient.
    model.setState({2.0, -2.0 / 3.0});
    model.makeDerivativesConsistent();
}

std::unique_ptr<INTEG_method> methodOf(int index, OdeModel& model)
{
    // Both error bounds are set before the method is created and are the same for plug-in and
    // built-in methods, without which their results could not be compared to 1e-12.
    model.REL_ERROR = 1e-8;
    model.ABS_ERROR = 1e-8;
    return std::unique_ptr<INTEG_method>(baseMethodExemplar().create(index, model.getSolver(), &model));
}

// Steps from the current time to end and stops at the first step that returns false or has a
// status other than 1, handing its text to reason if the caller gave one. If TIME is already at
// end, it returns true without a step.
bool stepTo(INTEG_method& method, OdeModel& model, double end, double h, std::string* reason = nullptr)
{
    const double start = model.TIME;
    for (long k = 1; model.TIME < end; ++k) {
        // Targets are counted from the start, not added up, so rounding does not accumulate.
        double target = start + static_cast<double>(k) * h;
        // A target that reaches end to within a billionth of a step becomes end itself; otherwise
        // rounding could leave a tiny extra step or overshoot.
        if (target > end - 1e-9 * h) target = end;
        int status = 0;
        std::string text;
        if (!method.integrateTo(&model.TIME, target, &status, &text) || status != 1) {
            if (reason != nullptr) *reason = text;
            return false;
        }
    }
    return true;
}

// Gives the first report with this code, or null. The pointer goes into model.results, so it must
// not be used after further reports are added.
const testsupport::t_validityResult* reportWithCode(const OdeModel& model, int code)
{
    for (const auto& r : model.results)
        if (r.code == code) return &r;
    return nullptr;
}

std::string pluginPath()
{
    // The messages are compared character by character, so the path is resolved to its absolute
    // form without links; canonical throws if the file does not exist.
    return std::filesystem::canonical(std::string(ZELTEST_PLUGIN_DIR) + "/" + backwardEulerPluginFileName()).string();
}

}  // namespace

// Drives plug-in and built-in method side by side, index 24 against 21 and 25 against 22, on two
// models set up alike, and compares states, derivatives and an interpolation.
TEST(BackwardEulerPlugin, ReproducesTheBuiltInMethodsAfterTheWarningWithItsPath)
{
    PluginFolder folder(ZELTEST_PLUGIN_DIR);
    struct Case {
        int plugin;
        int builtIn;
    };
    for (const Case& c : {Case{24, 21}, Case{25, 22}}) {
        SCOPED_TRACE(c.plugin);
        testsupport::PatternModel model(2), reference(2);
        for (testsupport::PatternModel* m : {&model, &reference}) {
            useOscillator(*m);
            // Row by row, the variables each equation depends on: x' uses both x and y, y' only x.
            m->setPattern({{0, 1}, {0}}, 2);
        }
        auto plugin = methodOf(c.plugin, model);
        auto builtIn = methodOf(c.builtIn, reference);
        // Each pass goes on from the last time. The oscillator with mu = 100 has a period of about
        // 161, so the run to 250 covers fast jumps as well as slow stretches.
        for (double t : {50.0, 150.0, 250.0}) {
            SCOPED_TRACE(t);
            ASSERT_TRUE(stepTo(*plugin, model, t, 0.01));
            ASSERT_TRUE(stepTo(*builtIn, reference, t, 0.01));
            for (int i = 0; i < 2; ++i) {
                EXPECT_NEAR(model.dyn[i], reference.dyn[i], 1e-12);
                // The bound is relative once the derivative exceeds 1, since x' grows large in the
                // jumps, and absolute below that.
                EXPECT_NEAR(model.der[i], reference.der[i], 1e-12 * std::max(1.0, std::fabs(reference.der[i])));
            }
        }
        // Inside the last step the plug-in's interpolation is the built-in one.
        double x[2], xdot[2], y[2], ydot[2];
        // The middle of the last step, which runs from 249.99 to 250.
        plugin->interpolate(249.995, x, xdot);
        builtIn->interpolate(249.995, y, ydot);
        EXPECT_NEAR(x[0], y[0], 1e-12);
        EXPECT_NEAR(xdot[0], ydot[0], 1e-10 * std::max(1.0, std::fabs(ydot[0])));

        // One report after some 25000 steps: the warning is given once per method, not once per
        // step.
        ASSERT_EQ(model.results.size(), 1u);
        EXPECT_EQ(model.results[0].code, 242);
        EXPECT_EQ(model.results[0].message,
                  "Warning: you are using an user defined " + plugin->name +
                      " solver.\nFor support contact the developer of the following binary file:\n" +
                      pluginPath() + "\nTo revert to Quorvane default solver, change IMETHOD variable.\n\n");
    }
}

// With no plug-in to be found, the first step throws and leaves a report with code 244. A copy is
// placed where a wider search would find it, so the test also proves that no such search takes
// place.
TEST(BackwardEulerPlugin, WithoutThePluginTheErrorNamesTheFileLookedFor)
{
    // Not in the setting's folder, not beside the runtime, and never searched for elsewhere:
    // the system's search and the current folder would find this copy.
    testsupport::wrapperLayout().place(pluginPath(), backwardEulerPluginFileName());
    PluginFolder folder(nullptr);
    OdeModel model(2);
    useOscillator(model);
    auto method = methodOf(24, model);
    int status = 0;
    std::string reason;
    EXPECT_THROW(method->integrateTo(&model.TIME, 0.01, &status, &reason), ERROR_INFO);
    const testsupport::t_validityResult* report = reportWithCode(model, 244);
    ASSERT_NE(report, nullptr);
    std::string runtimeFolder;
    ASSERT_TRUE(getRuntimeModuleFolder(runtimeFolder));
    // The text lists a single path after "Tried:", so a further place searched would change the
    // message and fail the comparison.
    EXPECT_EQ(report->message, "Error: you are using a user defined BACKEULER_EXT solver.\nUnable to "
                               "load library zeluserbackeuler_x64.so. Tried:\n" +
                                   runtimeFolder +
                                   "/zeluserbackeuler_x64.so: cannot open shared object file: No such file or "
                                   "directory\n\n");
    // Takes the copy away again, so that it is not left behind for other tests.
    std::filesystem::remove(testsupport::wrapperLayout().path(backwardEulerPluginFileName()));
}

// Here the library is found and loads, but gives no instance for a model with one algebraic
// equation and no state. That too ends in an exception with code 244; the reason's place in the
// message stays blank, between the two line breaks after "program version."
TEST(BackwardEulerPlugin, APluginRefusingTheInstanceIsReportedWithAnEmptyReason)
{
    PluginFolder folder(ZELTEST_PLUGIN_DIR);
    // No dynamic state: the sample plug-in answers null.
    OdeModel model(0, 1);
    model.algebraic = [](double, const double* x, double* r) { r[0] = x[0] - 1.0; };
    auto method = methodOf(24, model);
    int status = 0;
    std::string reason;
    EXPECT_THROW(method->integrateTo(&model.TIME, 0.01, &status, &reason), ERROR_INFO);
    const testsupport::t_validityResult* report = reportWithCode(model, 244);
    ASSERT_NE(report, nullptr);
    const std::string path = pluginPath();
    EXPECT_EQ(report->message,
              "Error: you are using an user defined BACKEULER_EXT solver. The .dll exists but the "
              "loading process failed. Check if the file is corrupt and if it is ready for this "
              "program version.\n\nFor support contact the developer of the following binary "
              "file:\n" +
                  path + "\nTo revert to Quorvane default solver, change IMETHOD variable, or rename "
                         "or delete:\n" +
                  path + "\n");
}

// A step that fails inside a working plug-in does not throw: integrateTo returns false, with the
// plug-in's status and its reason, and the runtime quotes that reason in its own report.
TEST(BackwardEulerPlugin, AFailedPluginStepGivesItsCodeAndQuotesItsReason)
{
    PluginFolder folder(ZELTEST_PLUGIN_DIR);
    OdeModel model(2);
    useOscillator(model);
    // Without a single iteration allowed, the Newton solve cannot converge, whatever the start.
    model.MAXITER = 0;
    auto method = methodOf(24, model);
    int status = 0;
    std::string reason;
    EXPECT_FALSE(method->integrateTo(&model.TIME, 0.01, &status, &reason));
    EXPECT_EQ(status, 3);
    const std::string text =
        "The sample plug-in's Newton iteration did not converge in 0 iterations from time 0.000000.";
    EXPECT_EQ(reason, text);
    const testsupport::t_validityResult* report = reportWithCode(model, 201);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->message, "Cannot converge on the integration step from time 0.000000 to time "
                               "0.010000\nReason: " +
                                   text + "\n");
    // The failed step must leave time and state as they were, so that a caller can go on from the
    // same point.
    EXPECT_EQ(model.TIME, 0.0);
    EXPECT_EQ(model.state(), (std::vector<double>{2.0, -2.0 / 3.0}));
}

// Calls the service routines directly, as the plug-in would. A fitting request is answered with 0,
// and one with a null argument, the wrong kind of method or too many matrix entries with 99.
TEST(BackwardEulerPlugin, TheServiceRoutinesRefuseWhatDoesNotFit)
{
    PluginFolder folder(ZELTEST_PLUGIN_DIR);
    // The second sparse model's record leaves out the diagonal entry (1, 1), which the sparse
    // matrix adds: one entry more than the plug-in was promised.
    testsupport::PatternModel dense(2), sparse(2), short_(2);
    for (testsupport::PatternModel* m : {&dense, &sparse, &short_}) useOscillator(*m);
    dense.setPattern({{0, 1}, {0, 1}}, 2);
    sparse.setPattern({{0, 1}, {0, 1}}, 2);
    short_.setPattern({{0, 1}, {0}}, 2);
    auto denseMethod = methodOf(24, dense);
    auto sparseMethod = methodOf(25, sparse);
    auto shortMethod = methodOf(25, short_);
    // One step each comes first, because the Jacobians asked for below are those that a step has
    // prepared.
    ASSERT_TRUE(stepTo(*denseMethod, dense, 0.01, 0.01));
    ASSERT_TRUE(stepTo(*sparseMethod, sparse, 0.01, 0.01));
    ASSERT_TRUE(stepTo(*shortMethod, short_, 0.01, 0.01));
    INTEG_method* denseUser = denseMethod.get();
    INTEG_method* sparseUser = sparseMethod.get();
    // Only the address of handle matters here: the same request with a null pointer in its place
    // is refused further down.
    int handle = 0;
    double matrix[4] = {};
    // The dense Jacobian of the last preparation, for the dense plug-in method only.
    EXPECT_EQ(pluginDenseJacobian(0.0, &handle, matrix, denseUser), 0);
    EXPECT_EQ(matrix[0], static_cast<INTEG_backwardEuler*>(denseUser)->pluginJacobian[0]);
    EXPECT_NE(matrix[2], 0.0);
    // Column after column, from the step's only rebuild, at its start x = 2: df0/dx =
    // 100 (1 - x^2), df1/dx, df0/dy, df1/dy.
    EXPECT_NEAR(matrix[0], -300.0, 1e-4);
    EXPECT_NEAR(matrix[1], 0.01, 1e-9);
    EXPECT_NEAR(matrix[2], -100.0, 1e-5);
    EXPECT_NEAR(matrix[3], 0.0, 1e-9);
    EXPECT_EQ(pluginDenseJacobian(0.0, &handle, matrix, sparseUser), 99);
    EXPECT_EQ(pluginDenseJacobian(0.0, nullptr, matrix, denseUser), 99);
    // The sparse one in compressed columns: the record's four entries.
    int starts[3] = {}, rows[4] = {};
    double values[4] = {};
    EXPECT_EQ(pluginSparseJacobian(0.0, &handle, starts, rows, values, sparseUser), 0);
    // Column 0 holds entries 0 and 1, column 1 entries 2 and 3; the last start is the total of 4.
    // With the rows 0, 1, 0, 1, values[1] is therefore row 1 of column 0 and values[2] row 0 of
    // column 1.
    EXPECT_EQ(std::vector<int>(starts, starts + 3), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(std::vector<int>(rows, rows + 4), (std::vector<int>{0, 1, 0, 1}));
    EXPECT_NEAR(values[2], -100.0, 1e-5);  // df0/dy
    EXPECT_NEAR(values[1], 0.01, 1e-9);    // df1/dx
    EXPECT_EQ(pluginSparseJacobian(0.0, &handle, starts, rows, values, denseUser), 99);
    // The pattern promised three entries, but the matrix with its added diagonal has four, which
    // would not fit arrays sized for three; hence the refusal.
    EXPECT_EQ(pluginSparseJacobian(0.0, &handle, starts, rows, values, shortMethod.get()), 99);
    // Null arguments and a null integrator.
    double out[2] = {};
    const double y[2] = {1.0, 2.0};
    EXPECT_EQ(pluginDerivatives(0.0, y, out, nullptr), 99);
    EXPECT_EQ(pluginDerivatives(0.0, nullptr, out, denseUser), 99);
    EXPECT_EQ(pluginSolveDense(0.01, nullptr, false, denseUser), 99);
    EXPECT_EQ(pluginHermite(0.5, 0.0, 1.0, y, y, y, y, 2, nullptr, denseUser), 99);
    // The Hermite cubic through (0, 1, 1) and (1, 2, 1) is 1 + t.
    const double y0[1] = {1.0}, y1[1] = {2.0}, slope[1] = {1.0};
    // At 0.25 the weights are 0.84375 and 0.15625 for the values, 0.140625 and -0.046875 for the
    // slopes: 0.84375 + 0.3125 + 0.140625 - 0.046875 = 1.25.
    EXPECT_EQ(pluginHermite(0.25, 0.0, 1.0, y0, y1, slope, slope, 1, out, denseUser), 0);
    EXPECT_DOUBLE_EQ(out[0], 1.25);
}
