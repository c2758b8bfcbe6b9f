// The nonlinear solves of model code's own systems (nlsolver, nldsolver) with their names,
// status codes and error filter, and the settings model code gives the solver: residue and
// Jacobian settings, the outside integrator's values, sensitivity results and the inequality
// object's binding.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "nonlinear/INTEG_inequalities.h"
#include "solver/INTEG_interfaceFresAlg.h"
#include "solver_fixture.h"

using testsupport::SolverModel;

namespace {

// Adapts a lambda to the residue interface, so each test can write its equations, and side effects
// such as reporting an error, where it uses them.
class System : public INTEG_interfaceFresAlg {
public:
    using Residues = std::function<void(const double* x, double* r)>;
    explicit System(Residues f) : residues(std::move(f)) {}
    bool isEmpty() override { return false; }
    // The integer arguments are not passed on, so the lambda itself has to know how many residues
    // to write into r.
    void callResidues(int*, double* x, double* r, int*) override
    {
        ++calls;
        residues(x, r);
    }
    Residues residues;
    int calls = 0;
};

// x² + y² - 4 = 0, x - y = 0: (√2, √2) from (1, 0.5).
System circleAndDiagonal()
{
    return System([](const double* x, double* r) {
        // At the start point (1, 0.5) this gives 1 + 0.25 - 4 = -2.75, and the second residue is
        // 0.5; both vanish at the root.
        r[0] = x[0] * x[0] + x[1] * x[1] - 4.0;
        r[1] = x[0] - x[1];
    });
}

}  // namespace

// The solve works in place: x enters as the start point and leaves as the root, and r leaves with
// the residues there. Names are made up from the position, counted from 1.
TEST(ModelCodeSystems, NlsolverFindsTheRootAndNamesItsEquationsAndUnknowns)
{
    SolverModel model;
    INTEG_solver& solver = *model.getSolver();
    System system = circleAndDiagonal();
    double x[2] = {1.0, 0.5};
    double r[2] = {0.0, 0.0};
    int code = 0;
    EXPECT_TRUE(model.nlsolver(&system, 2, x, r, &code, nullptr));
    EXPECT_EQ(code, 1);
    EXPECT_NEAR(x[0], std::sqrt(2.0), model.TOLERANCE);
    EXPECT_NEAR(x[1], std::sqrt(2.0), model.TOLERANCE);
    EXPECT_LT(std::fabs(r[0]), model.TOLERANCE);
    EXPECT_FALSE(model.externalSolveActive);
    // Without a message the names stay with the solver's diagnostics.
    EXPECT_EQ(solver.extraResidueNames,
              (std::vector<std::string>{"Residue equation 1", "Residue equation 2"}));
    EXPECT_EQ(solver.extraUnknownNames, (std::vector<std::string>{"Var 1", "Var 2"}));

    // Without a system there is nothing to solve.
    code = 7;
    // The refusal returns false and leaves the code alone, which is why it is set to 7 first.
    EXPECT_FALSE(model.nlsolver(nullptr, 2, x, r, &code, nullptr));
    EXPECT_EQ(code, 7);

    // With one they are cleared afterwards.
    std::string message = "untouched";
    // The first solve left the root in x, so the start point is restored to make this a real solve
    // again.
    x[0] = 1.0;
    x[1] = 0.5;
    EXPECT_TRUE(model.nlsolver(&system, 2, x, r, &code, &message));
    EXPECT_TRUE(solver.extraResidueNames.empty());
    EXPECT_TRUE(solver.extraUnknownNames.empty());
}

TEST(ModelCodeSystems, NldsolverNamesReachTheSolversSettingsRecord)
{
    SolverModel model;
    INTEG_solver& solver = *model.getSolver();
    // Jacobian settings are found by the unknown's name.
    ASSERT_TRUE(model.setJacobianInfo("LOCAL_P", 1e-4, 0, 0, 0, 0, 1, 0, 0));
    std::vector<std::string> names;
    System system([&](const double* x, double* r) {
        // Copied during an evaluation because the names must already be in place while the solver
        // is working, not just after it returns.
        names = solver.extraUnknownNames;
        r[0] = x[0] - 3.0;
    });
    std::string equations[] = {"local balance"};
    std::string unknowns[] = {"LOCAL_P"};
    double x = 1.0, r = 0.0;
    int code = 0;
    EXPECT_TRUE(model.nldsolver(&system, 1, &x, &r, &code, equations, unknowns, nullptr));
    EXPECT_NEAR(x, 3.0, 1e-9);
    EXPECT_EQ(names, std::vector<std::string>{"LOCAL_P"});
    EXPECT_EQ(solver.extraResidueNames, std::vector<std::string>{"local balance"});
}

// Covers three ways to fail without an exception reaching the caller: nlsolver returns false with
// a code and a reason, and leaves no kill point or active flag behind.
TEST(ModelCodeSystems, FailuresKeepTheMethodsCodeOrTakeTheWorstErrorOfTheRun)
{
    struct Case {
        const char* what;
        int smethod;
        // The residue function reports a kill point (208) at its first call.
        bool killpoint;
        int code;
        std::string message;  // a part of it
    };
    const std::vector<Case> cases = {
        // The hybrid method's own code and reason.
        {"hybrid without a root", 2, false, 2, "iteration is not making good progress"},
        // The kill point of this solve ends it; the status still 0 takes the error's code.
        {"kill point in the residues", 1, true, 208, "Linear Equations System is singular"},
        // Newton's code and reason; its kill point 204 ends at this solve.
        {"newton without a root", 1, false, 2, "Convergence not reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SolverModel model;
        model.SMETHOD = c.smethod;
        if (c.smethod == 2 || c.killpoint) model.setSilentMode(true);
        System system([&](const double* x, double* r) {
            // The report is made from inside the residue function, so it falls within the kill
            // point of the running solve.
            if (c.killpoint) model.runErrReport(208, 1, 1);
            // x² + 1 is never below 1, so neither method can find a root; at the start point x = 1
            // the residue is 2.
            r[0] = x[0] * x[0] + 1.0;
        });
        double x = 1.0, r = 0.0;
        int code = 0;
        std::string message;
        EXPECT_FALSE(model.nlsolver(&system, 1, &x, &r, &code, &message));
        EXPECT_EQ(code, c.code);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // DBL_MIN is the value expected when no calculation holds a kill point; compare the outer
        // kill point of -5.0 in the next test.
        EXPECT_EQ(model.killpointId, DBL_MIN);
        EXPECT_FALSE(model.externalSolveActive);
    }
}

// Here nlsolver must not turn the error into a false return: it throws on to the caller, but only
// after clearing its names and its active flag.
TEST(ModelCodeSystems, SevereErrorsPassOnWithTheNamesAndFlagsCleared)
{
    struct Case {
        const char* what;
        std::function<void(SolverModel&)> inside;
        // An outer calculation holds the kill point.
        bool outerKillpoint;
    };
    const std::vector<Case> cases = {
        {"fatal", [](SolverModel& m) { m.runErrReport(244, "model failed"); }, false},
        {"kill point of another point", [](SolverModel& m) { m.runErrReport(208, 1, 1); }, true},
        {"stop", [](SolverModel&) { throw ERROR_INFO(true, "stopped"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SolverModel model;
        model.setMainModelPtr(&model);
        INTEG_solver& solver = *model.getSolver();
        // Raised before the call to show that cleaning up after the throw does not lower a flag
        // that the solve did not raise.
        model.secondSolveActive = true;
        // With an outer kill point held at -5.0, error 208 belongs to the outer calculation and
        // passes through, whereas in the previous test the same 208 ended at the solve. The outer
        // point must still be in place afterwards.
        if (c.outerKillpoint) model.eSetKillpointId(-5.0, true, false);
        System system([&](const double* x, double* r) {
            r[0] = x[0] - 1.0;
            c.inside(model);
        });
        double x = 0.0, r = 0.0;
        int code = 0;
        EXPECT_THROW(model.nlsolver(&system, 1, &x, &r, &code, nullptr), ERROR_INFO);
        EXPECT_TRUE(solver.extraResidueNames.empty());
        EXPECT_TRUE(solver.extraUnknownNames.empty());
        EXPECT_FALSE(model.externalSolveActive);
        EXPECT_TRUE(model.secondSolveActive);
        EXPECT_EQ(model.killpointId, c.outerKillpoint ? -5.0 : DBL_MIN);
    }
}

TEST(ModelCodeSystems, AFailureTakesItsOwnErrorAndTheRunKeepsItsEarlierOnes)
{
    SolverModel model;
    model.setSilentMode(true);
    INTEG_solver& solver = *model.getSolver();
    // An earlier, more severe record of the statement running the solve.
    model.runErrReport(286);
    model.runErrReport(242, "an earlier warning");
    ASSERT_EQ(solver.numberOfErrors(true), 2);

    System good = circleAndDiagonal();
    double x[2] = {1.0, 0.5}, r[2];
    int code = 0;
    EXPECT_TRUE(model.nlsolver(&good, 2, x, r, &code, nullptr));
    // A successful solve neither adds records nor drops the two that were there before.
    EXPECT_EQ(solver.numberOfErrors(true), 2);

    // The kill point of the solve ends it; the failure reads the solve's own error, not 286.
    System bad([&](const double*, double* r) {
        model.runErrReport(208, 1, 1);
        r[0] = 1.0;
    });
    double y = 0.0, s = 0.0;
    code = 0;
    std::string message;
    EXPECT_FALSE(model.nlsolver(&bad, 1, &y, &s, &code, &message));
    // Although 286 is the more severe record of the run, the caller must learn why this solve
    // failed.
    EXPECT_EQ(code, 208);
    // The run's list holds the earlier records and the solve's, once each.
    ASSERT_EQ(solver.numberOfErrors(true), 3);
    // Error positions count from 1, and the earlier records keep their order ahead of the solve's
    // own.
    EXPECT_EQ(solver.getErrorInfo(1, true).errorCode(), 286);
    EXPECT_EQ(solver.getErrorInfo(2, true).errorCode(), 242);
    EXPECT_EQ(solver.getErrorInfo(3, true).errorCode(), 208);
    // Over the whole run the worst error is still 286, so the narrower view used for the solve's
    // code has not changed the run's list.
    EXPECT_EQ(solver.getErrorInfo(solver.getErrorIndexWithMaxSeverity(true), true).errorCode(), 286);
    // Repeating a warning raises the count of its existing entry to 2, which shows that repeats
    // are still matched with entries recorded before the solves.
    model.runErrReport(242, "an earlier warning");
    EXPECT_EQ(solver.getErrorInfo(2, true).count(), 2);
}

// Local residues keep ABSTOL and FRACTOL. The two relative types, 1 and 4, are stored as 2 with
// one warning 975, and the call still succeeds with the tolerance value unchanged.
TEST(SolverSettingsOfModelCode, ResidueSettingsTakeAbsoluteTolerances)
{
    struct Case {
        int type;
        int stored;
        bool warned;
    };
    // t_tolTypes: 1 RELTOL, 2 ABSTOL, 3 FRACTOL, 4 RELTOL_DELTA.
    for (const Case& c : {Case{1, 2, true}, Case{4, 2, true}, Case{2, 2, false}, Case{3, 3, false}}) {
        SCOPED_TRACE(c.type);
        SolverModel model;
        EXPECT_TRUE(model.setResidueInfo(5, 1e-4, c.type, 1.0));
        const auto& settings = *model.getSolver()->residueSettings;
        ASSERT_EQ(settings.count(5), 1u);
        EXPECT_EQ(settings.at(5).toleranceType, c.stored);
        EXPECT_EQ(settings.at(5).tolerance, 1e-4);
        int warnings = 0;
        for (const auto& result : model.results) {
            // Results with other codes are passed over, so they cannot disturb the count of this
            // warning.
            if (result.code != 975) continue;
            ++warnings;
            EXPECT_NE(result.message.find("Changed tolerance type to ABSTOL; RELTOL/RELTOL_DELTA "
                                          "are not allowed in local residues"),
                      std::string::npos);
        }
        EXPECT_EQ(warnings, c.warned ? 1 : 0);
    }
    SolverModel model;
    // Residue number 0 is refused.
    EXPECT_FALSE(model.setResidueInfo(0, 1e-4, 2, 1.0));
}

TEST(SolverSettingsOfModelCode, JacobianSettingsRefuseCrossedPerturbationBounds)
{
    SolverModel model;
    model.setMainModelPtr(&model);
    INTEG_solver& solver = *model.getSolver();
    EXPECT_TRUE(model.setAlgVariableInfo("P_LOCAL", 1e-5, 2e-5, 0, 0, 1e-6, 1e-3, 1, 1e-9));
    ASSERT_EQ(solver.jacobianSettings->count("P_LOCAL"), 1u);
    // Positions 4 and 5 are counted from 0 after the name, so they hold the lower and upper
    // perturbation bounds, 1e-6 and 1e-3.
    EXPECT_EQ(solver.jacobianSettings->at("P_LOCAL")[4], 1e-6);
    EXPECT_EQ(solver.jacobianSettings->at("P_LOCAL")[5], 1e-3);

    // The lower bound 1e-2 exceeds the upper bound 1e-3. The call must fail before storing
    // anything, and report 244.
    EXPECT_FALSE(model.setJacobianInfo("Q_LOCAL", 1e-5, 2e-5, 0, 0, 1e-2, 1e-3, 1, 1e-9));
    EXPECT_EQ(solver.jacobianSettings->count("Q_LOCAL"), 0u);
    ASSERT_FALSE(model.results.empty());
    EXPECT_EQ(model.results.back().code, 244);
    EXPECT_NE(model.results.back().message.find("In function setJacobianInfo() the argument "
                                                "maxJacPert can not be lower than minJactPert"),
              std::string::npos);
}

TEST(SolverSettingsOfModelCode, SensitivityResultsAreTheBlocksBehindTheModelsValues)
{
    SolverModel model;
    const int rows = 3;
    const int columns = 2;
    model.nUnknowns = rows;
    // Room for 3 × (2 + 1) = 9 values: the model's own 3, followed by one block of 3 for each of
    // the 2 sensitivity columns.
    model.dyn = model.allocReals(rows * (columns + 1));
    model.ldr = model.allocReals(rows * (columns + 1));
    model.der = model.allocReals(rows * (columns + 1));
    int c = -1, r = -1;
    // No sensitivities are set yet, so both queries return false and the column count is written
    // as 0 in place of the -1.
    EXPECT_FALSE(model.getSensitivityResultsDim(&c, &r));
    EXPECT_EQ(c, 0);
    double none[6] = {};
    EXPECT_FALSE(model.getSensitivityResults(none, none));

    model.sensitivityCount = columns;
    // Block j (0-based) after the model's own values: dyn[rows + j·rows + k] = 10 (j + 1) + k.
    for (int j = 0; j < columns; ++j) {
        for (int k = 0; k < rows; ++k) {
            // For j = 1 and k = 2 the index is 3 + 3 + 2 = 8 and the value 22.
            model.dyn[rows + j * rows + k] = 10.0 * (j + 1) + k;
            // The opposite sign makes a mix-up of values and derivatives visible.
            model.ldr[rows + j * rows + k] = -(10.0 * (j + 1) + k);
        }
    }
    EXPECT_TRUE(model.getSensitivityResultsDim(&c, &r));
    EXPECT_EQ(c, columns);
    EXPECT_EQ(r, rows);
    double values[6], derivatives[6];
    EXPECT_TRUE(model.getSensitivityResults(values, derivatives));
    // Row-major rows × columns: row k holds the k-th entry of every block.
    const double expected[6] = {10, 20, 11, 21, 12, 22};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(values[i], expected[i]) << i;
        EXPECT_EQ(derivatives[i], -expected[i]) << i;
    }

    // Without a method the derived quantity has no gradients.
    EXPECT_FALSE(model.getSensitivityGradientsDerivedQuantity(0, nullptr, values, derivatives));

    EXPECT_TRUE(model.setDerivativesToZero());
    // The check covers the model's own three derivatives, not the sensitivity blocks behind them.
    for (int k = 0; k < rows; ++k) EXPECT_EQ(model.der[k], 0.0);
}

TEST(SolverSettingsOfModelCode, OutsideIntegratorValuesAndTheInequalityBinding)
{
    SolverModel model;
    double reals[2] = {1.0, 2.0};
    int integers[1] = {3};
    double further[1] = {4.0};
    EXPECT_TRUE(model.setExternalSolverInfo(reals, 2, integers, 1, further));
    // The comparisons below are between addresses: the model keeps the caller's arrays without
    // copying them, so they have to outlive their use.
    EXPECT_EQ(model.externalSolverReals, reals);
    EXPECT_EQ(model.externalSolverRealCount, 2);
    EXPECT_EQ(model.externalSolverIntegers, integers);
    EXPECT_EQ(model.externalSolverIntegerCount, 1);
    EXPECT_EQ(model.externalSolverFurtherReals, further);

    // Creating a second model makes it the current one, so the binding below has a visible switch
    // to perform.
    SolverModel other;
    INTEG_inequalities inequalities(nullptr);
    EXPECT_EQ(INTEG_simula::s_current, &other);
    // Binding does two things: it gives the inequality object its model, which was null until now,
    // and makes that model the current one.
    EXPECT_TRUE(model.iniInequalityClass(&inequalities));
    EXPECT_EQ(inequalities.m_model, &model);
    EXPECT_EQ(INTEG_simula::s_current, &model);

    SolverModel empty;
    // Without a derivative array there is nothing to zero, and the call has to answer false
    // instead of writing through the null pointer.
    empty.der = nullptr;
    EXPECT_FALSE(empty.setDerivativesToZero());
}
