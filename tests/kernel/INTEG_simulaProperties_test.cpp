// The model object's description of its variables on the plant fixture: categories and types
// with their texts, units, the property flags and the property records of one and of all
// variables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/INTEG_variable.h"
#include "plant_model.h"

using testsupport::PlantModel;

// Walks a table of expected records on one model, looking each variable up by name into a fresh
// record, then reuses a single record for the limits, flags and failing lookups that the table
// leaves out.
TEST(SimulaProperties, PropertyRecords)
{
    PlantModel model;
    // Creates the solver before the first lookup. Without it even K has the category text
    // NO_VAR_TYPE, as the next test shows.
    model.solver();
    struct Row {
        const char* name;
        const char* recordName;
        const char* typeName;
        const char* categoryName;
        bool writable;
        const char* options;  // the value list; "" for none
        // Positions count from 1, and -1 means that the variable has none. S2 comes before S1
        // here: "S2." stands at 1 and S1 at 2.
        int jacobianPosition;
        // The record keeps the quotes as part of the text, so K has "Pa" with its quotes here,
        // while unitsOfVariable in the next test returns Pa bare.
        const char* units;
        const char* deckIn;
        const char* deckOut;
        const char* alias;
    };
    const Row rows[] = {
        {"K", "K", "REAL", "CONSTANT", false, "", -1, "\"Pa\"", "NO", "NO", ""},
        {"EVA", "EVA", "REAL", "EXPERIMENT_VAR", true, "", -1, "\"-\"", "NO", "NO", "xa"},
        {"E", "E", "REAL", "EXPLICIT", false, "", -1, "\"-\"", "NO", "NO", ""},
        // Not editable by its record.
        {"D", "D", "REAL", "DATUM", false, "", -1, "\"-\"", "NO", "NO", ""},
        {"S1", "S1", "REAL", "DYNAMIC", true, "", 2, "\"m\"", "NO", "NO", ""},
        // "X." is the derivative of the state X, with X's type and value.
        {"S2.", "S2.", "REAL", "DERIVATIVE", true, "", 1, "\"m\"", "NO", "NO", ""},
        {"S2'", "S2'", "REAL", "DERIVATIVE", false, "", -1, "\"m/s\"", "NO", "NO", ""},
        {"B", "B", "REAL", "BOUNDARY", true, "", -1, "\"kg\"", "PUBLIC", "NO", "bnd"},
        {"FLAG", "FLAG", "BOOLEAN", "DATUM", true, "FALSE*TRUE", -1, "\"-\"", "NO", "NO", ""},
        {"MODE", "MODE", "ENUM", "DATUM", true, "OFF*ON", -1, "\"-\"", "NO", "NO", ""},
        {"LABEL", "LABEL", "STRING", "DATUM", true, "", -1, "\"-\"", "NO", "PUBLIC", ""},
        {"V[2]", "V[2]", "REAL", "DATUM", true, "", -1, "\"m3\"", "NO", "NO", "P[2]"},
        // A built-in: internal, public to decks.
        {"IMETHOD", "IMETHOD", "ENUM", "INTERNAL_VAR", true,
         "DASSL*DASSL_SPARSE*RK4*DASPK*DASPK_SPARSE*AM1*AM2*AM4*IDAS*EULER*CVODE_AM*CVODE_BDF*"
         "IDAS_SPARSE*CVODE_BDF_SPARSE*RK45*BACKEULER*BACKEULER_SPARSE*BACKEULER_POWELL*"
         "BACKEULER_EXT*BACKEULER_SPARSE_EXT",
         -1, "\"\"", "PUBLIC", "PUBLIC", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        INTEG_variable record;
        ASSERT_TRUE(model.getVariableProperties(std::string(row.name), record));
        EXPECT_EQ(record.name, row.recordName);
        EXPECT_EQ(record.typeName, row.typeName);
        EXPECT_EQ(record.categoryName, row.categoryName);
        EXPECT_EQ(record.settable, row.writable);
        // Derived from the list's first character: "FALSE*TRUE" starts with F, so FLAG must have
        // options, while K's empty text gives false.
        EXPECT_EQ(record.hasOptions, *row.options != '\0');
        EXPECT_EQ(record.options, row.options);
        EXPECT_EQ(record.jacobianPosition, row.jacobianPosition);
        // A record counts as a state exactly when it has a Jacobian position. S1 with 2 does,
        // "S2'" with -1 does not, and "S2." does through position 1 although its category is
        // DERIVATIVE.
        EXPECT_EQ(record.isState, row.jacobianPosition > 0);
        EXPECT_EQ(record.units, row.units);
        EXPECT_EQ(record.deckInput, row.deckIn);
        EXPECT_EQ(record.deckOutput, row.deckOut);
        EXPECT_EQ(record.alias, row.alias);
        EXPECT_EQ(record.description, "Description is not available.");
        EXPECT_EQ(record.valueCopy, record.value);
    }
    INTEG_variable record;
    ASSERT_TRUE(model.getVariableProperties(std::string("S2."), record));
    EXPECT_EQ(record.category, DERIVATIVE);
    ASSERT_TRUE(model.getVariableProperties(std::string("B"), record));
    EXPECT_EQ(record.minValue, 0.0);
    EXPECT_EQ(record.maxValue, 10.0);
    EXPECT_EQ(record.station, "stB");
    EXPECT_TRUE(record.numericFlag1 && record.numericFlag2 && record.outputAllowed);
    ASSERT_TRUE(model.getVariableProperties(std::string("LABEL"), record));
    // B has just left these three flags true in the same record, so the lookup of LABEL must clear
    // them. The || form requires all three to be false.
    EXPECT_FALSE(record.numericFlag1 || record.numericFlag2 || record.outputAllowed);
    EXPECT_FALSE(model.getVariableProperties(std::string("NOPE"), record));
    EXPECT_FALSE(model.getVariableProperties(std::string(""), record));
    // The integer picks the overload by index. Indices start at 1, as AllRecords checks, so 0 is
    // refused like an unknown or empty name.
    EXPECT_FALSE(model.getVariableProperties(0, record));
}

// Asks the single-property getters instead of whole records: texts and units by name, then the
// numbered flags, then station, alias and Jacobian position. An unknown name is in both tables, to
// fix what the getters return for it.
TEST(SimulaProperties, CategoriesTypesUnitsAndFlags)
{
    PlantModel model;
    // No solver yet: the category text is asked without creating one.
    EXPECT_EQ(model.getVarCategoryStr("K"), "NO_VAR_TYPE");
    model.solver();
    struct Row {
        const char* name;
        int category;
        const char* categoryText;
        const char* typeText;
        const char* units;
        const char* enumType;
    };
    const Row rows[] = {
        {"K", CTE, "CONSTANT", "REAL", "Pa", ""},
        {"D", DATA_VAR, "DATUM", "REAL", "-", ""},
        {"S1'", DERIVATIVE, "DERIVATIVE", "REAL", "m/s", ""},
        {"MODE", DATA_VAR, "DATUM", "ENUM", "-", "t_mode"},
        {"N", DISCRETE, "DISCRETE", "INTEGER", "-", ""},
        {"NOPE", 0, "NO_VAR_TYPE", "UNKNOWN_TYPE", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(model.getVarCategory(row.name), row.category);
        EXPECT_EQ(model.getVarCategoryStr(row.name), row.categoryText);
        EXPECT_STREQ(model.getVarCategoryStrAsCharPtr(row.name), row.categoryText);
        EXPECT_EQ(model.getVarTypeStr(row.name), row.typeText);
        EXPECT_EQ(model.unitsOfVariable(row.name), row.units);
        EXPECT_EQ(model.getVarEnumTypeName(row.name), row.enumType);
    }

    struct Flag {
        const char* name;
        // Numbers 16 to 18 are accepted; 15 and 19 are the nearest ones outside that range and
        // must be refused.
        int property;
        bool found;
        int value;
    };
    const Flag flags[] = {
        {"K", 16, true, 1},  // no record: edit 1, store 0, trace 0
        {"K", 17, true, 0},
        {"K", 18, true, 0},
        {"D", 16, true, 0},
        {"D", 17, true, 1},
        {"S1", 18, true, 1},
        {"K", 15, false, 0},
        {"K", 19, false, 0},
        {"NOPE", 16, false, 0},
    };
    for (const Flag& flag : flags) {
        SCOPED_TRACE(std::string(flag.name) + " " + std::to_string(flag.property));
        // Starts at 7, which no row expects, so the rows with found false also show that a refused
        // query still writes 0.
        int value = 7;
        EXPECT_EQ(model.getVarProperty(flag.name, flag.property, &value), flag.found);
        EXPECT_EQ(value, flag.value);
    }
    // K's property 17 was 0 in the table above. Setting 5 reads back as 1, so a flag is kept and
    // not the number passed in.
    EXPECT_TRUE(model.setVarProperty("K", 17, 5));
    int stored = 0;
    EXPECT_TRUE(model.getVarProperty("K", 17, &stored));
    EXPECT_EQ(stored, 1);
    EXPECT_FALSE(model.setVarProperty("K", 15, 1));
    EXPECT_FALSE(model.setVarProperty("NOPE", 16, 1));

    std::string station = "x";
    EXPECT_TRUE(model.getVarStation("B", &station));
    EXPECT_EQ(station, "stB");
    // A null result pointer is allowed: the return value still tells that K is known.
    EXPECT_TRUE(model.getVarStation("K", nullptr));
    EXPECT_FALSE(model.getVarStation("NOPE", &station));
    std::string alias;
    EXPECT_TRUE(model.getVarAlias("V[3]", &alias, false));
    EXPECT_EQ(alias, "P[3]");
    EXPECT_EQ(model.jacobianPosition("S2"), 1);
    EXPECT_EQ(model.jacobianPosition("A1"), -1);  // an algebraic unknown in "dyn"
    EXPECT_EQ(model.jacobianPosition("SA"), -1);  // an alias key
}

TEST(SimulaProperties, AllRecords)
{
    PlantModel model;
    INTEG_solver& solver = model.solver();
    // Three records are put in first, so that the empty list after the failed call proves that the
    // call cleared it.
    std::vector<INTEG_variable> records(3);
    EXPECT_FALSE(model.getVariables(&records, nullptr, nullptr));
    EXPECT_TRUE(records.empty());
    EXPECT_FALSE(model.getVariables(nullptr, nullptr, nullptr));

    int states = -1;
    std::vector<std::string> failed;
    ASSERT_TRUE(model.getVariables(&records, &states, &failed));
    EXPECT_EQ(states, 2);  // S2 and S1
    EXPECT_TRUE(failed.empty());
    ASSERT_EQ(records.size(), solver.varNames.size());
    // In index order, each record filled as by its name.
    for (std::size_t k = 0; k < records.size(); ++k) {
        // Vector positions start at 0 and symbol indices at 1: records[0] must carry index 1.
        const int index = static_cast<int>(k) + 1;
        EXPECT_EQ(records[k].name, solver.getSymbolNameByIndex(index));
        EXPECT_EQ(records[k].index, index);
    }
}
