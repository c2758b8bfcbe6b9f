/*
 * Exercises how the solver registers parameters and initial values for a sensitivity run, applies
 * trial values to them and hands out Jacobian settings per state. A small model registers
 * variables of several categories; the tests then register names through the model or on the
 * solver itself and read back the solver's lists and the model's arrays. Registration has to
 * precede trial values, because these are matched to the registered names by position. A counting
 * method, installed as the current one for a scope, shows that a registration resets it. Refusals
 * are checked through the reports or the exception they cause.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MVC/MVC_symbolEntry.h"
#include "MVC/MVC_symbol_info.h"
#include "core/ERROR_INFO.h"
#include "core/TKI_enumNames.h"
#include "integrators/INTEG_method.h"
#include "solver/INTEG_solver.h"
#include "solver_fixture.h"

namespace {

// A model of five states X1..X5 and an algebraic Z stored behind them in "dyn", and real
// unknowns of the categories a sensitivity may or may not name.
class SensitivityModel : public testsupport::SolverModel {
public:
    // With math false, a fatal report makes the call return false; with the default true it throws
    // ERROR_INFO.
    explicit SensitivityModel(bool math = true) : m_math(math)
    {
        // Six unknowns are the five states at positions 0 to 4 plus Z at 5, so a position below
        // nStates marks a state in "dyn".
        nUnknowns = 6;
        nStates = 5;
        dyn = allocReals(nUnknowns);
        der = allocReals(nUnknowns);
        ldr = allocReals(nUnknowns);
        nUnkR = 5;
        unkR = allocReals(nUnkR);
        nUnkI = 1;
        unkI = allocInts(nUnkI);
    }
    double isMathModel() override { return m_math ? 1.0 : 0.0; }

    // The solver, with the model's variables registered.
    INTEG_solver& solver()
    {
        INTEG_solver& s = *getSolver();
        // X1 serves as the mark that registration is done. A later call returns here and therefore
        // also leaves the values in unkR as the test has changed them.
        if (s.findSymbol("X1") != nullptr) return s;
        for (int i = 0; i < 5; ++i)
            add(s, "X" + std::to_string(i + 1), "REAL", DYNAMIC, "dyn", i, &dyn[i]);
        add(s, "Z", "REAL", ALGEBRAIC, "dyn", 5, &dyn[5]);
        add(s, "P", "REAL", DATA_VAR, "unkR", 0, &unkR[0]);
        add(s, "B", "REAL", BOUNDARY, "unkR", 1, &unkR[1]);
        add(s, "D", "REAL", DISCRETE, "unkR", 2, &unkR[2]);
        // Despite its name, X0 is a plain data variable with its own place in unkR. An initial
        // value is registered through such a variable, not through the state X1 itself.
        add(s, "X0", "REAL", DATA_VAR, "unkR", 3, &unkR[3]);
        add(s, "E", "REAL", EXPLICIT, "unkR", 4, &unkR[4]);
        // N shares its category with P, so a refusal of N can only come from its INTEGER type.
        add(s, "N", "INTEGER", DATA_VAR, "unkI", 0, &unkI[0]);
        // These values are exact in binary, which lets the tests compare them with plain equality
        // after they have been copied back and forth.
        unkR[0] = 2.5;
        unkR[1] = -1.0;
        unkR[2] = 4.0;
        unkR[3] = 0.125;
        return s;
    }

    // The codes and messages reported so far.
    std::vector<std::string> reports() const
    {
        std::vector<std::string> texts;
        for (const auto& r : results) texts.push_back(std::to_string(r.code) + " " + r.message);
        return texts;
    }

private:
    static void add(INTEG_solver& s, const std::string& name, const char* type, int category,
                    const char* vector, int index, void* address)
    {
        t_symbolEntry record;
        record.typeText = type;
        // The record only borrows the text: for X1 to X5 the name is a temporary string that ends
        // with the call to add, so the pointer must not be used after that.
        record.name = name.c_str();
        record.storageArray = vector;
        record.storageIndex = index;
        record.category = category;
        s.addSymbolEntry(record, address);
    }

    bool m_math;
};

// A method that counts its resets.
class CountingMethod : public INTEG_method {
public:
    explicit CountingMethod(INTEG_simula* model) : INTEG_method(model, 6, nullptr, 5, "COUNTING") {}
    // The base reset is not called, so a reset has no effect here beyond the count.
    void reset() override { ++resets; }
    int resets = 0;
};

// Makes the counting method the solver's current method for the life of the object.
class CurrentMethod {
public:
    // The previous method is saved in the initialiser list, before the body overwrites the
    // solver's pointer.
    CurrentMethod(INTEG_solver& solver, INTEG_simula* model)
        : m_solver(solver), m_method(model), m_previous(solver.currentMethod)
    {
        solver.currentMethod = &m_method;
    }
    // The destructor body runs before m_method is destroyed, so the solver has its earlier pointer
    // back before the counting method goes. Declare the object after the model, so that it ends
    // while the solver still exists.
    ~CurrentMethod() { m_solver.currentMethod = m_previous; }
    CountingMethod& method() { return m_method; }

private:
    INTEG_solver& m_solver;
    CountingMethod m_method;
    INTEG_method* m_previous;
};

// Keeps the order of the solver's list, so comparing the result checks the order of registration
// as well as the names.
std::vector<std::string> registeredNames(INTEG_solver& solver)
{
    std::vector<std::string> names;
    for (MVC_symbol_info* symbol : solver.sensitivityParams) names.push_back(symbol->name());
    return names;
}

}  // namespace

// Runs the accepted registrations in sequence on one solver. Because the lists are compared whole
// each time, names left over from an earlier registration would show up as a failure.
TEST(SolverSensitivity, ParametersThenInitialValuesWithTheirValuesAndWhatTheMethodReads)
{
    SensitivityModel model;
    INTEG_solver& solver = model.solver();
    CurrentMethod current(solver, &model);
    std::string params[] = {"P", "B"};
    std::string initials[] = {"X0"};
    // Only the address matters: the solver hands back this very array, not a copy, so it has to
    // outlive its use by a method.
    double data[5] = {};

    // 5 equals the number of states, and -1 is accepted without being compared with it.
    for (int jacobianSize : {5, -1}) {
        SCOPED_TRACE("jacobianSize " + std::to_string(jacobianSize));
        ASSERT_TRUE(model.addSensitivityInfo(2, params, 1, initials, jacobianSize, data, 3, 1));
        EXPECT_EQ(registeredNames(solver), (std::vector<std::string>{"P", "B", "X0"}));
        EXPECT_EQ(solver.sensitivityNominals, (std::vector<double>{2.5, -1.0, 0.125}));
        EXPECT_EQ(solver.sensitivityInitialCount, 1);
        EXPECT_EQ(model.sensitivityCount, 3);

        // The outputs start at zero or null while the values checked below are all non-zero, so an
        // output the call leaves unwritten cannot pass by chance.
        int entries = 0, parameters = 0, option = 0, unknowns = 0, states = 0, method = 0;
        double* stored = nullptr;
        EXPECT_TRUE(solver.getSensitivityInfo(entries, parameters, option, unknowns, stored, states, method));
        EXPECT_EQ(entries, 3);
        EXPECT_EQ(parameters, 2);
        EXPECT_EQ(option, 3);
        EXPECT_EQ(stored, data);
        EXPECT_EQ(states, 5);
        EXPECT_EQ(method, 1);
    }
    // Each registration started the method again; the second replaced the first.
    EXPECT_EQ(current.method().resets, 2);
    // A discrete variable is accepted too, and a registration without names empties the lists.
    std::string discrete[] = {"D"};
    EXPECT_TRUE(solver.addSensitivityInfo(1, discrete, 0, nullptr, -1, nullptr, 0, 2));
    EXPECT_EQ(registeredNames(solver), std::vector<std::string>{"D"});
    // Null name arrays go with counts of 0. The registration still succeeds, with nothing to look
    // up.
    EXPECT_TRUE(solver.addSensitivityInfo(0, nullptr, 0, nullptr, -1, nullptr, 0, 0));
    EXPECT_TRUE(solver.sensitivityParams.empty());
    EXPECT_TRUE(solver.sensitivityNominals.empty());
    EXPECT_TRUE(model.reports().empty());
}

// Names are taken in order, parameters before initial values, and the first refused one ends the
// work. With P and Z, P is already in the list when Z is refused, so P stays and exactly one
// report appears.
TEST(SolverSensitivity, RefusedNamesEndTheRegistrationWithTheNamesBeforeThemKept)
{
    // The report is compared as a whole, so spelling, spacing and the final line break have to
    // match the solver's text exactly. The leading 205 is the code that reports() puts in front,
    // and % marks the place of the name.
    const std::string wrongCategory =
        "205 The category of variable \"%\" is not appropiate in this context (only data and "
        "boundaries are allowed).\n";
    const auto categoryText = [&](const std::string& name) {
        std::string text = wrongCategory;
        return text.replace(text.find('%'), 1, name);
    };
    struct t_case {
        std::vector<std::string> params;
        std::vector<std::string> initials;
        std::string report;
        std::vector<std::string> kept;
    };
    const std::vector<t_case> cases = {
        {{"X2"}, {}, categoryText("X2"), {}},                 // a state
        {{"P", "Z"}, {}, categoryText("Z"), {"P"}},           // an algebraic
        {{"E"}, {}, categoryText("E"), {}},                   // an explicit variable
        {{"N"}, {}, categoryText("N"), {}},                   // a data variable that is no REAL
        {{"Q"}, {}, "202 Cannot find variable Q in current model \n", {}},
        {{"P", "B"}, {"X3"}, categoryText("X3"), {"P", "B"}}, // the same rule for initial values
        {{"P"}, {"nothing"}, "202 Cannot find variable nothing in current model \n", {"P"}},
    };
    // A new model for each case starts the reports and the reset count from zero.
    for (const t_case& c : cases) {
        SCOPED_TRACE(c.report);
        SensitivityModel model;
        INTEG_solver& solver = model.solver();
        CurrentMethod current(solver, &model);
        std::vector<std::string> params = c.params;
        std::vector<std::string> initials = c.initials;
        double data[1] = {};
        // The Jacobian size of 5 is right for this model, which leaves the names as the only cause
        // of refusal.
        EXPECT_FALSE(model.addSensitivityInfo(static_cast<int>(params.size()), params.data(),
                                              static_cast<int>(initials.size()), initials.data(), 5, data,
                                              1, 2));
        EXPECT_EQ(model.reports(), std::vector<std::string>{c.report});
        EXPECT_EQ(registeredNames(solver), c.kept);
        // Nothing of the failed registration is stored for the method, which was reset first.
        EXPECT_EQ(solver.sensitivityData, nullptr);
        // -1 stands for no method stored; the call passed 2, so a value stored too early would be
        // seen.
        EXPECT_EQ(solver.sensitivityMethod, -1);
        EXPECT_EQ(current.method().resets, 1);
    }
}

// The names are registered before the size is compared. Both lists of checks therefore find P and
// B in place although the call fails and no data array or method is stored.
TEST(SolverSensitivity, AJacobianSizeOtherThanTheStatesIsFatal)
{
    // Written without the final line break because two forms are built from it: the report with
    // its code in front and the bare message of the exception.
    const std::string expected = "The Jacobian size provided (7) is not correct. Actual Jacobian size is 5";
    std::string params[] = {"P", "B"};
    double data[1] = {};
    {
        // A model that is not a math model gets false back.
        SensitivityModel model(false);
        INTEG_solver& solver = model.solver();
        EXPECT_FALSE(model.addSensitivityInfo(2, params, 0, nullptr, 7, data, 1, 1));
        EXPECT_EQ(model.reports(), std::vector<std::string>{"244 " + expected + "\n"});
        EXPECT_EQ(registeredNames(solver), (std::vector<std::string>{"P", "B"}));
        EXPECT_EQ(solver.sensitivityData, nullptr);
        EXPECT_EQ(solver.sensitivityMethod, -1);
    }
    // On a math model the fatal report ends the statement.
    SensitivityModel model;
    INTEG_solver& solver = model.solver();
    try {
        model.addSensitivityInfo(2, params, 0, nullptr, 7, data, 1, 1);
        // Reached only if the call returns normally. An exception of another type is not caught
        // here and fails the test through the framework.
        ADD_FAILURE() << "no exception";
    } catch (const ERROR_INFO& error) {
        EXPECT_EQ(error.errorCode(), 244);
        EXPECT_EQ(error.severity(), 99);
        EXPECT_EQ(error.msg(), expected + "\n");
    }
    EXPECT_EQ(registeredNames(solver), (std::vector<std::string>{"P", "B"}));
    // The error can also be read from the solver after the exception has been caught.
    EXPECT_EQ(solver.getErrorInfo(1, false).errorCode(), 244);
}

TEST(SolverSensitivity, TrialValuesAndBackToTheValuesSeenAtRegistration)
{
    SensitivityModel model;
    INTEG_solver& solver = model.solver();
    std::string params[] = {"P", "B"};
    std::string initials[] = {"X0"};
    ASSERT_TRUE(model.addSensitivityInfo(2, params, 1, initials, -1, nullptr, 0, 0));

    // The model moves on after the registration; the trial values replace what it holds.
    model.unkR[0] = 7.0;
    // Values follow the registration order P, B, X0, which are unkR positions 0, 1 and 3.
    const double trial[] = {10.0, 20.0, 30.0};
    EXPECT_TRUE(solver.setSensitivityParams(trial));
    // Position 2 is D, which was not registered and keeps its 4.0. The range stops before position
    // 4, to which the model assigns no value.
    EXPECT_EQ(std::vector<double>(model.unkR, model.unkR + 4), (std::vector<double>{10.0, 20.0, 4.0, 30.0}));
    EXPECT_TRUE(solver.resetSensitivityParams());
    // P goes back to 2.5, the value held at registration, and not to the 7.0 it had just before
    // the trial.
    EXPECT_EQ(std::vector<double>(model.unkR, model.unkR + 4), (std::vector<double>{2.5, -1.0, 4.0, 0.125}));
    EXPECT_TRUE(model.reports().empty());
}

// Of the eight values in a setting, the last four go to low, high, constraints and tolerances in
// that order; the leading 1, 2, 3, 4 must turn up in no array.
TEST(SolverSensitivity, JacobianSettingsReachTheStatePositionsOnly)
{
    SensitivityModel model;
    INTEG_solver& solver = model.solver();
    // No setting below contains -99, so an entry that still holds it was not written.
    const double none = -99.0;
    struct t_arrays {
        std::vector<double> low, high, constraints, tolerances;
    };
    const auto fresh = [&] {
        return t_arrays{std::vector<double>(5, none), std::vector<double>(5, none), std::vector<double>(5, none),
                        std::vector<double>(5, none)};
    };

    // Without settings every array is left alone.
    t_arrays arrays = fresh();
    EXPECT_TRUE(solver.getJacobianInfo(arrays.low.data(), arrays.high.data(), arrays.constraints.data(),
                                       arrays.tolerances.data()));
    EXPECT_EQ(arrays.low, std::vector<double>(5, none));

    // Two states, an algebraic stored behind the states, a real unknown and a name without a
    // variable: only the states are written (the arrays hold exactly one entry per state).
    (*solver.jacobianSettings)["X2"] = {1, 2, 3, 4, 1e-8, 1e-2, -1, 1e-9};
    (*solver.jacobianSettings)["X5"] = {1, 2, 3, 4, 2e-8, 2e-2, 2, 2e-9};
    (*solver.jacobianSettings)["Z"] = {1, 2, 3, 4, 3e-8, 3e-2, 1, 3e-9};
    (*solver.jacobianSettings)["P"] = {1, 2, 3, 4, 4e-8, 4e-2, 1, 4e-9};
    (*solver.jacobianSettings)["GONE"] = {1, 2, 3, 4, 5e-8, 5e-2, 1, 5e-9};
    arrays = fresh();
    EXPECT_TRUE(solver.getJacobianInfo(arrays.low.data(), arrays.high.data(), arrays.constraints.data(),
                                       arrays.tolerances.data()));
    // X2 is stored at position 1 and X5 at position 4, so just these two entries change.
    EXPECT_EQ(arrays.low, (std::vector<double>{none, 1e-8, none, none, 2e-8}));
    EXPECT_EQ(arrays.high, (std::vector<double>{none, 1e-2, none, none, 2e-2}));
    EXPECT_EQ(arrays.constraints, (std::vector<double>{none, -1, none, none, 2}));
    EXPECT_EQ(arrays.tolerances, (std::vector<double>{none, 1e-9, none, none, 2e-9}));

    // Constraints and tolerances are optional.
    arrays = fresh();
    EXPECT_TRUE(solver.getJacobianInfo(arrays.low.data(), arrays.high.data(), nullptr, nullptr));
    EXPECT_EQ(arrays.high, (std::vector<double>{none, 1e-2, none, none, 2e-2}));

    // Either perturbation array missing: false, nothing written.
    arrays = fresh();
    // The arrays that are passed stay untouched too, so the check for null comes before any
    // writing.
    EXPECT_FALSE(solver.getJacobianInfo(nullptr, arrays.high.data(), arrays.constraints.data(), nullptr));
    EXPECT_FALSE(solver.getJacobianInfo(arrays.low.data(), nullptr, arrays.constraints.data(), nullptr));
    EXPECT_EQ(arrays.low, std::vector<double>(5, none));
    EXPECT_EQ(arrays.constraints, std::vector<double>(5, none));

    // Settings for an algebraic variable only: nothing written, true.
    solver.jacobianSettings->clear();
    (*solver.jacobianSettings)["Z"] = {1, 2, 3, 4, 3e-8, 3e-2, 1, 3e-9};
    arrays = fresh();
    EXPECT_TRUE(solver.getJacobianInfo(arrays.low.data(), arrays.high.data(), arrays.constraints.data(),
                                       arrays.tolerances.data()));
    EXPECT_EQ(arrays.low, std::vector<double>(5, none));
    EXPECT_EQ(arrays.tolerances, std::vector<double>(5, none));
}
