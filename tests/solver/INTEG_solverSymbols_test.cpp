// The solver's own symbols and expressions on the plant fixture: the variable look-up the
// expression parser calls, evaluation through the solver and the calculation-stamp symbols.
#include <gtest/gtest.h>

#include <string>

#include "MVC/MVC_symbol_info.h"
#include "plant_model.h"
#include "solver/INTEG_solver.h"
#include "solver_fixture.h"

using testsupport::PlantModel;

namespace {

void setValue(INTEG_solver& solver, const char* name, const char* text)
{
    ASSERT_TRUE(solver.setValueAsString(name, text, false, true)) << name;
}

}  // namespace

TEST(SolverExpressions, LookUpAnswersTheNumericVariablesOnly)
{
    PlantModel model;
    INTEG_solver& solver = model.solver();
    setValue(solver, "S2", "2.5");
    setValue(solver, "N", "7");
    setValue(solver, "FLAG", "TRUE");
    setValue(solver, "PLANT.T", "300");
    setValue(solver, "MODE", "ON");
    setValue(solver, "LABEL", "12");
    struct Row {
        const char* name;
        bool found;
        double value;
    };
    const Row rows[] = {
        {"S2", true, 2.5},
        {"SA", true, 0.0},     // an alias key reads its variable
        {"N", true, 7.0},      // INTEGER as a real
        {"FLAG", true, 1.0},   // BOOLEAN true
        {"T", true, 300.0},    // completed with the library name: PLANT.T
        {"PLANT.T", true, 300.0},
        {"X.T", false, 0.0},   // dotted: no completion
        {"MODE", false, 0.0},  // ENUM
        {"LABEL", false, 0.0}, // STRING, even when its text is a number
        {"NOPE", false, 0.0},
        {"", false, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        double value = -1.0;
        EXPECT_EQ(INTEG_solver::expressionVariableValue(&solver, row.name, &value), row.found);
        EXPECT_EQ(value, row.found ? row.value : -1.0);  // untouched on refusal
    }
    setValue(solver, "FLAG", "FALSE");
    double flag = -1.0;
    EXPECT_TRUE(INTEG_solver::expressionVariableValue(&solver, "FLAG", &flag));
    EXPECT_EQ(flag, 0.0);
}

TEST(SolverExpressions, EvaluationReadsTheCurrentValuesAndFailsWithTheFailedValue)
{
    PlantModel model;
    INTEG_solver& solver = model.solver();
    setValue(solver, "S2", "2.5");
    setValue(solver, "N", "7");
    double value = 0.0;
    std::string message = "before";
    EXPECT_TRUE(solver.evalExpression("S2 * 2 + N - T", value, message));
    EXPECT_EQ(value, 12.0);
    EXPECT_EQ(message, "before");
    // Parsed once, but every evaluation reads the variables again.
    setValue(solver, "N", "-3");
    EXPECT_TRUE(solver.evalExpression("S2 * 2 + N - T", value));
    EXPECT_EQ(value, 2.0);

    struct Row {
        const char* expression;
        const char* message;
    };
    const Row rows[] = {
        // A name the look-up refuses (an ENUM) is refused while parsing.
        {"MODE + 1", "*** ERROR when parsing expression \"MODE + 1\". Token  \"MODE\" not valid "
                     "(either it is unknown or it has not a valid type)"},
        {"7 % 0", "Cannot evaluate numerically the expression \"7 % 0\". The right operand of % "
                  "truncates to 0"},
        {"( S2", "ERROR, unbalanced expression (probably is missing some parenthesis)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expression);
        value = 1.0;
        message.clear();
        EXPECT_FALSE(solver.evalExpression(row.expression, value, message));
        EXPECT_EQ(value, -9999.0);
        EXPECT_EQ(message, row.message);
        value = 1.0;
        EXPECT_FALSE(solver.evalExpression(row.expression, value));
        EXPECT_EQ(value, -9999.0);
    }
}

TEST(SolverSymbols, StampSymbolsShowTheCurrentStampAndTheResidues)
{
    PlantModel model;
    INTEG_solver& solver = model.solver();
    const char* names[] = {"#Calculation id", "#Case", "#Point", "#Jacobians",
                           "#JacobianTimeMs", "#JacobianResiCalls", "#JacobianSize",
                           "#JacobianEvals", "#JacobianResiCallsPerc", "#Iterations",
                           "#Residues", "#ResidueTimeMs", "#ResidueEvals", "#Error",
                           "#Duration", "#RUV", "#Status"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        MVC_symbol_info* symbol = solver.findSymbol(name);
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->category(), INTERNAL_VAR);
        bool editable = true;
        EXPECT_TRUE(solver.getVarProperty(name, 16, editable));
        EXPECT_FALSE(editable);
    }
    // Their values live in the stamp and the model: reading gives what is there now.
    solver.currentStamp.validIterations = 17;
    solver.currentStamp.largestError = 0.25;
    solver.currentStamp.caseName = "case-2";
    model.CODE_RUV = "RUV:08:120:01:02";
    EXPECT_EQ(solver.findSymbol("#Iterations")->valueAsInteger(), 17);
    EXPECT_EQ(solver.findSymbol("#Error")->valueAsReal(), 0.25);
    EXPECT_STREQ(solver.findSymbol("#Case")->valueText(), "case-2");
    EXPECT_STREQ(solver.findSymbol("#RUV")->valueText(), "RUV:08:120:01:02");
    // "#Res" is the residue array of the four unknowns.
    model.res[2] = -4.5;
    ASSERT_NE(solver.findSymbol("#Res[3]"), nullptr);
    EXPECT_EQ(solver.findSymbol("#Res[3]")->valueAsReal(), -4.5);
    EXPECT_EQ(solver.findSymbol("#Res[5]"), nullptr);
}

TEST(SolverSymbols, NoResidueSymbolWithoutUnknowns)
{
    testsupport::SolverModel model;
    INTEG_solver* solver = model.getSolver();
    solver->buildSymbols();
    EXPECT_NE(solver->findSymbol("#Status"), nullptr);
    EXPECT_EQ(solver->findSymbol("#Res"), nullptr);
    EXPECT_EQ(solver->findSymbol("#Res[1]"), nullptr);
}
