// The solver's variable queries on the plant fixture: selections by category code and by
// pattern with "#" references, stations, aliases, property flags, names by address, setting from
// text and the deck-variable map.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MVC/MVC_builtinSymbols.h"
#include "core/ERROR_INFO.h"
#include "deckfiles/TKI_globalDeckVarMap.h"
#include "plant_model.h"
#include "solver/INTEG_solver.h"

using testsupport::PlantModel;

namespace {

using Names = std::vector<std::string>;

// The names of the built-in variables, sorted so that they can be compared directly with a result
// in name order.
Names builtinNames(PlantModel& model)
{
    Names names;
    for (const t_builtinVariable& variable : builtinVariables(model)) names.push_back(variable.name);
    std::sort(names.begin(), names.end());
    return names;
}

bool contains(const Names& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Counts the reports with this code that the model collected. It is of use where model.math is
// false, so that a fatal report returns instead of throwing.
int reportsOf(PlantModel& model, int code)
{
    return static_cast<int>(std::count_if(model.results.begin(), model.results.end(),
                                          [code](const auto& r) { return r.code == code; }));
}

}  // namespace

// Each row is one call with its full expected list, so both the choice of variables and their
// order are checked. A code that selects nothing, or is out of range, gives an empty list and no
// failure.
TEST(SolverQueries, VariablesOfEachSelectionCodeInTheirOrder)
{
    PlantModel model;
    INTEG_solver& solver = model.solver();
    struct Row {
        int code;
        // True leaves out keys that are only another name of a variable: code 3 gives S2, S1 and
        // SA with false, but S2 and S1 with true.
        bool ownNamesOnly;
        // The wanted value of the property for codes 16 to 18. Code 16 with false gives D, the one
        // variable that may not be edited; the other rows pass true.
        bool flag;
        Names names;
    };
    const Row rows[] = {
        // By position in the value vector (equal positions in name order), not by name.
        {3, false, true, {"S2", "S1", "SA"}},
        {3, true, true, {"S2", "S1"}},
        {5, false, true, {"A1", "A0"}},
        {13, true, true, {"S2", "S1", "A1", "A0"}},
        {20, true, true, {"B", "S2", "S1", "A1", "A0"}},
        {4, true, true, {"S2'", "S1'"}},
        // By name.
        {2, true, true, {"B"}},
        {7, true, true, {"E"}},
        {8, true, true, {"N"}},
        {9, true, true, {"D", "FLAG", "LABEL", "MODE", "PLANT.T", "V[1]", "V[2]", "V[3]"}},
        {10, true, true, {"K"}},
        {11, true, true, {"EV", "EVA"}},
        // Flags from the property records; an element takes its array's record, a variable
        // without a record the defaults (edit true, store and trace false).
        {16, true, false, {"D"}},
        {17, true, true, {"D"}},
        {18, true, true, {"S1"}},
        // Deck visibilities.
        {21, true, true, {"B", "EV"}},
        {22, true, true, {}},
        {23, true, true, {"LABEL"}},
        {24, true, true, {"EV"}},
        // Codes without variables.
        {1, false, true, {}},
        {6, false, true, {}},
        {12, false, true, {}},
        {25, false, true, {}},
        {0, false, true, {}},
        {-3, false, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(solver.getVariablesWithCategory(row.code, row.ownNamesOnly, row.flag).elements,
                  row.names);
    }

    // The internal variables are the built-ins (the stamp symbols start with '#'); with code 14
    // they stand among the others, and ownNamesOnly drops SA but no internal name.
    EXPECT_EQ(solver.getVariablesWithCategory(15, true, true).elements, builtinNames(model));
    const Names all = solver.getVariablesWithCategory(14, true, true).elements;
    EXPECT_TRUE(contains(all, "DEBUG_LEVEL"));
    EXPECT_TRUE(contains(all, "S1"));
    EXPECT_FALSE(contains(all, "SA"));
    EXPECT_FALSE(contains(all, "#Case"));
    EXPECT_FALSE(contains(all, "SYSTEM_MDL_LIB.t_integMethods"));
    // Code 14 sorts by name, unlike code 3, which puts S2 before S1 by position.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    // The counterpart of the row for code 16 with false: D is out, and V[2] is in through its
    // array's record.
    const Names edited = solver.getVariablesWithCategory(16, true, true).elements;
    EXPECT_TRUE(contains(edited, "S2") && contains(edited, "V[2]"));
    EXPECT_FALSE(contains(edited, "D"));
    // Code 19 takes the constant K but leaves out the experiment variable EV.
    const Names partition = solver.getVariablesWithCategory(19, true, true).elements;
    EXPECT_FALSE(contains(partition, "EV"));
    EXPECT_TRUE(contains(partition, "K"));
}

// Each reference is replaced in place by its names, each followed by a blank, and the text around
// it stays as it is. That is why "#T_DYNAMIC x*" has two blanks before x*: one from the list and
// one from the text.
TEST(SolverQueries, CategoryReferencesExpandToTheirNames)
{
    PlantModel model;
    INTEG_solver& solver = model.solver();
    // Same content and order as code 3 without ownNamesOnly, so the alias key SA is included.
    EXPECT_EQ(solver.expandCategoryReferences("#T_DYNAMIC x*"), "S2 S1 SA  x*");
    // References need no blank between them; the next "#" ends the one before.
    EXPECT_EQ(solver.expandCategoryReferences("#T_CTE#T_BOUNDARY"), "K B ");
    EXPECT_EQ(solver.expandCategoryReferences("\"#T_DECKOUT_PUBLIC\""), "\"LABEL \"");
    // A valid category without variables expands to nothing and is no error.
    EXPECT_EQ(solver.expandCategoryReferences("#T_DECKIN_PRIVATE"), "");
    EXPECT_EQ(solver.expandCategoryReferences("S1 S2"), "S1 S2");

    // An unknown reference is the fatal 244.
    const std::string text = "When writing a regular expression, a reference to a variable category "
                             "is incorrect(#T_FOO). You must use a valid enumerative value";
    // Here the fatal report is thrown as an ERROR_INFO. The FAIL line matters: without it a call
    // that returned normally would pass unnoticed.
    try {
        solver.expandCategoryReferences("S1 #T_FOO");
        FAIL() << "an unknown category reference must be fatal";
    } catch (const ERROR_INFO& error) {
        EXPECT_EQ(error.errorCode(), 244);
        EXPECT_EQ(error.msg(), text + "\n");
    }
}

// The first unknown reference ends the expansion, and everything from it on is copied unchanged,
// even the valid #T_BOUNDARY. The second #T_FOO is therefore not reached and only one report is
// made.
TEST(SolverQueries, ExpansionEndsAtAnUnknownReferenceWhenTheReportReturns)
{
    PlantModel model;
    INTEG_solver& solver = model.solver();
    // Makes the fatal report return, so that the text built so far can be checked.
    model.math = false;
    EXPECT_EQ(solver.expandCategoryReferences("#T_CTE #T_FOO #T_BOUNDARY #T_FOO"),
              "K  #T_FOO #T_BOUNDARY #T_FOO");
    EXPECT_EQ(reportsOf(model, 244), 1);
    EXPECT_EQ(model.results.back().message,
              "When writing a regular expression, a reference to a variable category"
              " is incorrect(#T_FOO). You must use a valid enumerative value\n");
}

// A pattern is a list of words separated by blanks, and a variable is listed once if at least one
// word matches. "SA S? S*" matches SA three times but gives it once, and "S? E*" lists E first
// because the order is the index's, not the pattern's.
TEST(SolverQueries, VariablesMatchingPatternsInIndexOrder)
{
    PlantModel model;
    INTEG_solver& solver = model.solver();
    Names visibleBuiltins;
    for (const std::string& name : builtinNames(model)) {
        // Patterns do not show the names in this set, although code 15 does, so the expectation
        // has to drop them too.
        if (unlistedExperimentVariables().count(name) == 0) visibleBuiltins.push_back(name);
    }
    const Names ordinary = {"A0", "A1", "B", "D", "E", "EV", "EVA", "FLAG", "K", "LABEL", "MODE",
                            "N", "PLANT.T", "S1", "S1'", "S2", "S2'", "SA", "SA'", "V[1]", "V[2]", "V[3]"};
    // The built-ins come after all the model's own variables and are not merged with them by name;
    // the row "*" depends on this.
    Names everything = ordinary;
    everything.insert(everything.end(), visibleBuiltins.begin(), visibleBuiltins.end());
    struct Row {
        // "*" stands for a run of characters, which may be empty, as E* finds E. "?" is exactly
        // one character, and the brackets in V[?] are plain characters. Unlisted names such as
        // DEBUG_LEVEL stay hidden even when written out in full.
        const char* pattern;
        Names names;
    };
    const Row rows[] = {
        // SA' is the alias key of S1's derivative; SMETHOD a built-in.
        {"S*", {"S1", "S1'", "S2", "S2'", "SA", "SA'", "SMETHOD"}},
        {"?", {"B", "D", "E", "K", "N"}},
        {"S? E*", {"E", "EV", "EVA", "S1", "S2", "SA"}},
        {"SA S? S*", {"S1", "S1'", "S2", "S2'", "SA", "SA'", "SMETHOD"}},
        {"#T_DYNAMIC", {"S1", "S2", "SA"}},
        {"#T_ALGEBRAIC  #T_CTE", {"A0", "A1", "K"}},
        {"V[?]", {"V[1]", "V[2]", "V[3]"}},
        {"DEBUG_LEVEL TIME RDIGITS", {"TIME"}},
        {"#T_INTERNAL_VAR", visibleBuiltins},
        {"*", everything},
        {"X* ", {}},
        {"", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        EXPECT_EQ(solver.getVariablesMatching(row.pattern), row.names);
    }
}

TEST(SolverQueries, StationsAliasesAndPropertyFlags)
{
    PlantModel model;
    INTEG_solver& solver = model.solver();

    std::string text = "kept";
    EXPECT_TRUE(solver.getVarStation("B", text));
    EXPECT_EQ(text, "stB");
    // S1 exists but has no station, so the call succeeds and clears the text. For an unknown name
    // the call fails and leaves the text as it was.
    EXPECT_TRUE(solver.getVarStation("S1", text));
    EXPECT_EQ(text, "");
    text = "kept";
    EXPECT_FALSE(solver.getVarStation("NOPE", text));
    EXPECT_EQ(text, "kept");

    struct AliasRow {
        const char* name;
        // With true, a key that is another name gives the name it stands for, so SA gives S1. S1
        // itself stands for nothing else and finds no alias.
        bool resolve;
        bool found;
        const char* alias;
    };
    const AliasRow aliases[] = {
        {"B", false, true, "bnd"},
        {"V[2]", false, true, "P[2]"},  // the array's record, with the element's index
        {"SA", true, true, "S1"},       // another name of S1
        {"SA", false, false, ""},
        {"S1", true, false, ""},
        {"NOPE", true, false, ""},
    };
    for (const AliasRow& row : aliases) {
        SCOPED_TRACE(row.name);
        // Unlike getVarStation, a failed alias query empties the text, and the old value makes
        // that visible.
        text = "stale";
        EXPECT_EQ(solver.getVarAlias(row.name, text, row.resolve), row.found);
        EXPECT_EQ(text, row.alias);
    }

    struct FlagRow {
        const char* name;
        // The property is named by the selection codes: 16 for edit, 17 for store, 18 for trace.
        // The neighbours 15 and 19 are refused even for a variable that exists.
        int which;
        bool found;
        bool value;
    };
    const FlagRow flags[] = {
        {"D", 16, true, false}, {"D", 17, true, true},   {"D", 18, true, false},
        {"S2", 16, true, true}, {"S2", 17, true, false}, {"S2", 18, true, false},
        {"S1", 18, true, true}, {"V[3]", 16, true, true}, {"NOPE", 16, false, false},
        {"S2", 15, false, false}, {"S2", 19, false, false},
    };
    for (const FlagRow& row : flags) {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.which));
        bool value = false;
        EXPECT_EQ(solver.getVarProperty(row.name, row.which, value), row.found);
        EXPECT_EQ(value, row.value);
    }

    // Setting a flag of an element gives it a record of its own, copied from its array's.
    EXPECT_TRUE(solver.setVarProperty("V[2]", 17, true));
    bool value = false;
    EXPECT_TRUE(solver.getVarProperty("V[2]", 17, value));
    EXPECT_TRUE(value);
    // V[1] still reads the array's record, which the new record of V[2] left unchanged.
    EXPECT_TRUE(solver.getVarProperty("V[1]", 17, value));
    EXPECT_FALSE(value);
    // The alias came along with the copied record, still with the element's index.
    EXPECT_TRUE(solver.getVarAlias("V[2]", text, false));
    EXPECT_EQ(text, "P[2]");
    EXPECT_FALSE(solver.setVarProperty("NOPE", 16, true));
    // Counted first to show that a refused property code does not leave a new record behind.
    const std::size_t records = solver.propertyMap.size();
    EXPECT_FALSE(solver.setVarProperty("S2", 15, true));
    EXPECT_EQ(solver.propertyMap.size(), records);
    // Only a changed trace flag makes the Newton trace choose its variables again.
    solver.debugVariablesSelected = true;
    EXPECT_TRUE(solver.setVarProperty("S2", 16, false));
    EXPECT_TRUE(solver.debugVariablesSelected);
    EXPECT_TRUE(solver.setVarProperty("S2", 18, true));
    EXPECT_FALSE(solver.debugVariablesSelected);
}

TEST(SolverQueries, NameByAddressAndSettingFromText)
{
    PlantModel model;
    INTEG_solver& solver = model.solver();
    double local = 0.0;
    EXPECT_EQ(solver.getVarNameByAddress(&model.dyn[1]), "S1");  // before its other name SA
    EXPECT_EQ(solver.getVarNameByAddress(&model.unkR[0]), "B");
    // The elements of V lie in unkR[4] to unkR[6], so unkR[5] is the second one, V[2].
    EXPECT_EQ(solver.getVarNameByAddress(&model.unkR[5]), "V[2]");
    // An address outside the model's variables gives this fixed text, not an empty name.
    EXPECT_EQ(solver.getVarNameByAddress(&local), "VarNotFound");

    EXPECT_TRUE(solver.setValueAsString("B", "2.5", false, true));
    EXPECT_EQ(model.unkR[0], 2.5);
    // A text that is no number goes to the expression parser, whose names are the model's.
    EXPECT_TRUE(solver.setValueAsString("D", "B * 2 + 1", false, true));
    EXPECT_EQ(model.unkR[1], 6.0);
    EXPECT_TRUE(solver.setValueAsString("V", "{1,2,3}", false, true));
    EXPECT_EQ(std::vector<double>(model.unkR + 4, model.unkR + 7), (std::vector<double>{1, 2, 3}));
    // A single number fills the whole array, where a list in braces sets element by element.
    EXPECT_TRUE(solver.setValueAsString("V", "7", false, true));
    EXPECT_EQ(std::vector<double>(model.unkR + 4, model.unkR + 7), (std::vector<double>{7, 7, 7}));
    // Taken before the two refused calls, an unknown name and a text that is no value for N: both
    // return false without a report.
    const std::size_t reports = model.results.size();
    EXPECT_FALSE(solver.setValueAsString("NOPE", "1", false, true));
    EXPECT_EQ(model.results.size(), reports);
    EXPECT_FALSE(solver.setValueAsString("N", "abc", true, true));
    EXPECT_EQ(model.results.size(), reports);
}

TEST(SolverQueries, DeckVariableMapHoldsTheExperimentVariablesWithoutAlias)
{
    PlantModel model;
    INTEG_solver& solver = model.solver();
    // EV lives at this position. It must be set before the map is built, since the record holds
    // the value as text from that moment.
    model.unkR[3] = 0.25;
    globalDeckVarMap.clear();
    // A leftover entry: the size of 1 below shows that building the map empties it first. The map
    // is global, so the test clears it before and after.
    globalDeckVarMap["OLD"] = TKI_deckVar();
    ASSERT_TRUE(buildDeckVarsMap(&solver));
    // Only EV is expected, as its other name EVA gets no entry. The check stops the test before
    // at("EV") could throw.
    ASSERT_EQ(globalDeckVarMap.size(), 1u);
    const TKI_deckVar& record = globalDeckVarMap.at("EV");
    EXPECT_EQ(record.name, "EV");
    EXPECT_EQ(record.type, "REAL");
    EXPECT_EQ(record.category, "EXPERIMENT_VAR");
    EXPECT_EQ(record.inputUnits, "s");
    EXPECT_EQ(record.inputValue, "0.25");
    EXPECT_EQ(record.inputCandidates, "");
    EXPECT_FALSE(record.hasBoundEquation);
    EXPECT_EQ(record.deckIn, "PUBLIC");
    EXPECT_EQ(record.deckInCode, 1);
    EXPECT_EQ(record.deckOut, "PRIVATE");
    EXPECT_EQ(record.deckOutCode, 2);
    // The current value goes into inputValue; this field stays empty when the map is built.
    EXPECT_EQ(record.value, "");
    EXPECT_FALSE(record.control);
    // Has to stay last, because record refers to an entry inside the map.
    globalDeckVarMap.clear();
}
