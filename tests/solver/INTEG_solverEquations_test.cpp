// The solver's texts about the equation system on the plant fixture: unknown and equation names
// of the global system and of a box, extra equations, residues by box, the variable at a vector
// position, and the status log (checked by xmllint as HTML).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "keeping_manager.h"
#include "plant_model.h"
#include "solver/INTEG_solver.h"
#include "test_support.h"

using testsupport::KeepingManager;
using testsupport::PlantModel;

TEST(SolverEquations, UnknownNamesOfTheGlobalSystemAndOfABox)
{
    PlantModel model;
    INTEG_solver& solver = model.solver();
    struct Row {
        int i;
        int box;
        const char* name;
    };
    const Row rows[] = {
        // The global system resolves through the box entry numbered -1.
        {0, -1, "S2"},
        {1, -1, "S1"},
        {2, -1, "A1"},
        {3, -1, "A0"},
        {4, -1, "Unknown variable"},
        {-1, -1, "Unknown variable"},
        // Box 1 lists the ordinals 5 and 9 from dyn 2: the second names E, whose ordinal it is,
        // not A0, which lives there.
        {0, 1, "A1"},
        {1, 1, "E"},
        // Past the box's list, below nUnknowns: an extra unknown without a name.
        {2, 1, "Unknown_2"},
        {3, 1, "Unknown_1"},
        // No such box.
        {0, 7, "Unknown variable"},
        {0, 0, "Unknown variable"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.i) + " in box " + std::to_string(row.box));
        EXPECT_EQ(solver.getDynamicVarName(row.i, row.box), row.name);
    }
    // A frozen state's unknown is its derivative.
    model.frozenStates[1] = 1;
    EXPECT_EQ(solver.getDynamicVarName(1, -1), "S1'");
    EXPECT_EQ(solver.getDynamicVarName(0, -1), "S2");
    // Named extra unknowns; an empty name is stored as "Unknown".
    const std::string unknowns[] = {"X", ""};
    const std::string residues[] = {"", "rx"};
    EXPECT_TRUE(solver.setExtraEquationNames(true, 2, unknowns, residues));
    EXPECT_EQ(solver.extraUnknownNames, (std::vector<std::string>{"X", "Unknown"}));
    EXPECT_EQ(solver.extraResidueNames, (std::vector<std::string>{"Unknown", "rx"}));
    EXPECT_EQ(solver.getDynamicVarName(2, 1), "X");
    EXPECT_EQ(solver.getDynamicVarName(3, 1), "Unknown");
    EXPECT_TRUE(solver.setExtraEquationNames(false, 0, nullptr, nullptr));
    EXPECT_TRUE(solver.extraUnknownNames.empty());
    EXPECT_TRUE(solver.extraResidueNames.empty());
}

TEST(SolverEquations, EquationTextsOfTheGlobalSystemAndOfABox)
{
    PlantModel model;
    INTEG_solver& solver = model.solver();
    struct Row {
        int i;
        int box;
        const char* text;
    };
    const Row rows[] = {
        // A state without an equation text of its own or of its derivative.
        {0, -1, "S2' = 0.0"},
        // A state whose derivative has one.
        {1, -1, "S1' = 0.0 IN [2] S1' = -S1"},
        {2, -1, "[1] A1 - A0 = 0"},
        {3, -1, "[1] A1 - A0 = 0"},
        {4, -1, ""},  // past the last unknown: an extra equation without a name
        {0, 1, "[1] A1 - A0 = 0"},
        {1, 1, "[3] E = IF B > 0 THEN 2 ELSE 1"},
        {2, 1, "Unknown equation"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.i) + " in box " + std::to_string(row.box));
        EXPECT_EQ(solver.getDynamicEquation(row.i, row.box), row.text);
    }
    // The last unknown becomes an extra equation: its residue name, or empty without one.
    model.nExtraEquations = 1;
    EXPECT_EQ(solver.getDynamicEquation(3, -1), "");
    const std::string unknowns[] = {"X"};
    const std::string residues[] = {"rx"};
    solver.setExtraEquationNames(true, 1, unknowns, residues);
    EXPECT_EQ(solver.getDynamicEquation(3, -1), "rx");
    EXPECT_EQ(solver.getDynamicEquation(2, -1), "[1] A1 - A0 = 0");
}

TEST(SolverEquations, VariableAtAVectorPosition)
{
    PlantModel model;
    INTEG_solver& solver = model.solver();
    EXPECT_EQ(solver.getVarNameInVector("dyn", 0), "S2'");  // a state without equation text
    EXPECT_EQ(solver.getVarNameInVector("dyn", 2), "[1] A1 - A0 = 0");
    EXPECT_EQ(solver.getVarNameInVector("dyn", 9), "");
    EXPECT_EQ(solver.getVarNameInVector("nope", 0), "");
}

TEST(SolverEquations, ResiduesByBoxAndTheirRange)
{
    PlantModel model;
    INTEG_solver& solver = model.solver();
    model.math = false;
    for (int k = 0; k < model.nUnknowns; ++k) model.res[k] = 10.0 * (k + 1);
    const std::string index = "Function getResidueValue() called with wrong argument INDEX=";
    const std::string range = ". Valid range is 1 <= INDEX <= NumberOfResiduesInBox";
    struct Row {
        int index;
        int box;
        double value;
        std::string report;  // empty: none
    };
    const Row rows[] = {
        {1, -1, 10.0, ""},
        {4, -1, 40.0, ""},
        {1, -5, 10.0, ""},  // every negative box is the whole vector
        {5, -1, 0.0, index + "5" + range},
        {0, -1, 0.0, index + "0" + range},
        {1, 1, 30.0, ""},   // box 1 starts at residue 2
        {2, 1, 40.0, ""},
        {3, 1, 0.0, index + "3" + range},
        {1, 7, 0.0, index + "1" + range},  // no such box: a wrong INDEX
        {1, 0, 0.0, "Function getResidueValue() called with wrong argument NBOX=0. Valid range "
                    "is 1 <= NBOX <= NumberOfBoxes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.index) + " in box " + std::to_string(row.box));
        model.results.clear();
        EXPECT_EQ(solver.getResidueValue(row.index, row.box), row.value);
        if (row.report.empty()) {
            EXPECT_TRUE(model.results.empty());
        } else {
            ASSERT_EQ(model.results.size(), 1u);
            EXPECT_EQ(model.results[0].code, 240);
            EXPECT_EQ(model.results[0].message, row.report + "\n");
        }
    }
}

TEST(SolverEquations, StatusLogIsValidHtmlWithEscapedValues)
{
    PlantModel model;
    KeepingManager manager;
    model.setManager(&manager);
    INTEG_solver& solver = model.solver();
    ASSERT_TRUE(solver.setValueAsString("LABEL", "a<b & c>d", false, true));
    ASSERT_TRUE(solver.setValueAsString("S2", "1.5", false, true));
    ASSERT_TRUE(solver.setValueAsString("S1", "2.25", false, true));
    model.zoneBranches[0] = 1;
    solver.logStatus();
    ASSERT_EQ(manager.handler->blocks.size(), 1u);
    EXPECT_EQ(manager.handler->blocks[0].first, "DBG0");
    const std::string& html = manager.handler->blocks[0].second;
    EXPECT_EQ(html.rfind("<p><b>ACTUAL VALUES FOR MODEL VARIABLES:</b></p>\n", 0), 0u);
    EXPECT_NE(html.find("<p>LABEL = a&lt;b &amp; c&gt;d</p>\n"), std::string::npos);
    EXPECT_NE(html.find("<p>S2 = 1.5</p>\n"), std::string::npos);
    EXPECT_NE(html.find("<p>SA = 2.25</p>\n"), std::string::npos);  // an alias key, its target's value
    // The enumeration type is not listed; its variable is.
    EXPECT_EQ(html.find("<p>t_mode = "), std::string::npos);
    EXPECT_NE(html.find("<p>MODE = OFF</p>\n"), std::string::npos);
    // ZONEs and branches count from 1; the equation text is escaped too.
    EXPECT_NE(html.find("<p><b>Model ZONE's status:</b></p>\n<p>ZONE 1 has active the branch 2</p>\n"
                        "<p>[3] E = IF B &gt; 0 THEN 2 ELSE 1</p>\n"),
              std::string::npos);
    const std::string tail = "<p><b>END OF ACTUAL VALUES FOR MODEL VARIABLES:</b></p>\n";
    ASSERT_GE(html.size(), tail.size());
    EXPECT_EQ(html.substr(html.size() - tail.size()), tail);

    if (!testsupport::haveProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    testsupport::TempDir folder;
    const std::string page = folder.file("status.html");
    testsupport::writeFile(page, "<html><head><title>status</title></head><body>\n" + html +
                                     "</body></html>\n");
    const auto checked = testsupport::runCommand(
        "xmllint --html --noout " + testsupport::shellQuote(page) + " 2>&1");
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
    EXPECT_EQ(checked.output, "");
}

TEST(SolverEquations, StatusLogIsSilentUnderADeck)
{
    PlantModel model;
    KeepingManager manager;
    model.setManager(&manager);
    INTEG_solver& solver = model.solver();
    model.deck = true;
    solver.logStatus();
    EXPECT_TRUE(manager.handler->blocks.empty());
}

TEST(SolverEquations, RangeChecksReportTheVariablesOutsideTheirRange)
{
    PlantModel model;
    INTEG_solver& solver = model.solver();
    model.math = false;
    ASSERT_TRUE(solver.setValueAsString("B", "5", false, true));
    model.results.clear();
    solver.checkRanges();
    EXPECT_TRUE(model.results.empty());
    ASSERT_TRUE(solver.setValueAsString("B", "12", false, true));
    solver.checkRanges();
    ASSERT_EQ(model.results.size(), 1u);
    EXPECT_NE(model.results[0].message.find("B"), std::string::npos) << model.results[0].message;
}
