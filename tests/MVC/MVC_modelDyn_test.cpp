/*
 * Checks the dynamic model from construction to small helpers, mostly by registering hand-made
 * symbol records and looking at the maps they end up in. A test builds a TestSimula first and an
 * MVC_modelDyn on top of it, which brings in the built-in variables and enumeration types. Further
 * symbols come through addSymbolEntry or addSymbol together with the address of a local variable,
 * and are read back through symbolMap, arrayMap, tableSymbols or findSymbol. The model's fields
 * and the entries share storage, so many checks compare addresses as well as values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "MVC/MVC_builtinSymbols.h"
#include "MVC/MVC_modelDyn.h"
#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_symbol_prop.h"
#include "MVC/MVC_view.h"
#include "core/ERROR_INFO.h"
#include "core/INTEG_variable.h"
#include "core/TKI_dates.h"
#include "simula_fixture.h"

using testsupport::TestSimula;

namespace {

// A record of the symbols table as the reader hands it over.
t_symbolEntry record(const char* name, const char* type, const char* storage = "unkR",
                     int index = 0, int category = ALGEBRAIC)
{
    // Fields not set here, such as the range limits, keep the defaults of t_symbolEntry, and a
    // test that needs one changes it on the returned record. The storage index is independent of
    // the address passed to addSymbolEntry, so the caller has to keep the two in step.
    t_symbolEntry entry;
    entry.name = name;
    entry.typeText = type;
    entry.storageArray = storage;
    entry.storageIndex = index;
    entry.category = category;
    entry.ordinal = -1;
    return entry;
}

// A view that only lists its variables.
class ListingView : public MVC_view {
public:
    // Constructing the view is enough to make it known to the model under the name "listing"; the
    // base class resolves the list text into variables.
    ListingView(MVC_model* model, const char* list)
        : MVC_view(model, "listing", list, true, true, false)
    {
    }
    void update(double, INTEG_calculation_stamp*) override {}
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const auto& item : *variables()) result.push_back(item.first);
        return result;
    }
};

// The enumeration COLOR: RED, BLUE.
struct Colours {
    // The members are initialised before the constructor body runs, so names and values are
    // complete when insert reads them, although definition is declared last. An object of this
    // type must live as long as entries that were given the address of its definition are in use.
    Colours() { definition.insert(names, 2, values); }
    const char* names[3] = {"RED", "BLUE", nullptr};
    int values[2] = {1, 2};
    INTEG_enumType definition;
};

// Follows the links from the first element on, so the result shows the order of the chain and not
// the sorted order of a map. A null start gives an empty list.
std::vector<std::string> chainNames(MVC_symbol_info* first)
{
    std::vector<std::string> names;
    for (MVC_symbol_info* e = first; e != nullptr; e = e->nextInChain()) names.push_back(e->name());
    return names;
}

}  // namespace

TEST(DynamicModel, AModelWithoutPartitionLogsTheTwoReaderLinesAndNeverAsksForItsTable)
{
    TestSimula model;
    MVC_modelDyn dyn(&model);
    // The count of table requests must stay 0: without a partition name the reader logs its two
    // lines but does not ask the model for a table.
    EXPECT_EQ(model.gstCalls, 0);
    EXPECT_EQ(dyn.owner, &model);
    EXPECT_EQ(dyn.topClass(), &model);
    EXPECT_EQ(dyn.manager(), model.manager());
    // The run header (its own lines and the line end after it), then the reader's lines.
    const std::vector<std::string> lines = capturedScreenLines();
    const std::string header = model.versionReport();
    // The header's length is counted and not written down, so the test holds when the report gains
    // a line. With n header lines the total is n + 4: the empty line, the switches and the two
    // lines of the reader.
    const std::size_t headerLines = static_cast<std::size_t>(
        std::count(header.begin(), header.end(), '\n'));
    ASSERT_EQ(lines.size(), headerLines + 4);
    EXPECT_EQ(lines[0], "Standalone-Experiment:  Library: ");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(headerLines), lines.end()),
              (std::vector<std::string>{"", "TRACE: TRUE LOG: FALSE WARN: TRUE POST-PROCESS: FALSE",
                                        "Begin reading symbols table...",
                                        "End of reading symbols table."}));
    // Without a table the counters hold the largest 32-bit signed integer, not 0, so code that
    // reads them must not take them for real counts.
    EXPECT_EQ(dyn.typeEntryCount, 2147483647);
    EXPECT_EQ(dyn.varEntryCount, 2147483647);
    EXPECT_EQ(dyn.boundaryCount, 2147483647);
    EXPECT_EQ(dyn.boxCount, 2147483647);
    EXPECT_EQ(dyn.equationCount, 2147483647);
    EXPECT_TRUE(dyn.typeEntries.empty());
    EXPECT_EQ(dyn.listSeparator, getLocaleListSeparator());
    // 12 enumeration types and 46 variables.
    EXPECT_EQ(dyn.symbolMap.size(), 58u);
    EXPECT_TRUE(dyn.rangedSymbols.empty());

    // A deck's manager logs neither the run header nor the switches.
    TestSimula deckModel(true);
    MVC_modelDyn deckDyn(&deckModel);
    // The expected two lines also show that the output of the first model is no longer part of the
    // capture.
    EXPECT_EQ(capturedScreenLines(),
              (std::vector<std::string>{"Begin reading symbols table...",
                                        "End of reading symbols table."}));
}

TEST(DynamicModel, BuiltInExperimentVariablesHoldTheModelsFieldsAndInitialValues)
{
    TestSimula model;
    MVC_modelDyn dyn(&model);
    // A single double serves the numeric types, since the integers and codes in the table are
    // small enough to be held exactly. The literal is set for enumerations and texts and is null
    // for the others.
    struct Row {
        const char* name;
        int type;
        double value;          // REAL, INTEGER, BOOLEAN and the enumeration's code
        const char* literal;   // enumeration literal or text
        const void* field;
    };
    const Row rows[] = {
        {"TIME", REAL, 0, nullptr, &model.TIME},
        {"TSTOP", REAL, 0, nullptr, &model.TSTOP},
        {"CINT", REAL, 0, nullptr, &model.CINT},
        {"TIMEP", REAL, 0, nullptr, &model.TIMEP},
        {"LAST_INTEG_STEP", REAL, 0, nullptr, &model.LAST_INTEG_STEP},
        {"TOLTYPE", ENUM, 1, "RELTOL", &model.TOLTYPE},
        {"TOLERANCE", REAL, 1e-6, nullptr, &model.TOLERANCE},
        {"ABS_ERROR", REAL, -1, nullptr, &model.ABS_ERROR},
        {"REL_ERROR", REAL, -1, nullptr, &model.REL_ERROR},
        {"NSTEPS", INTEGER, 1, nullptr, &model.NSTEPS},
        {"IMETHOD", ENUM, 18, "IDAS_SPARSE", &model.IMETHOD},
        {"SMETHOD", ENUM, 1, "NR", &model.SMETHOD},
        {"JMETHOD", ENUM, 1, "JAC_INT", &model.JMETHOD},
        {"LMETHOD", ENUM, 2, "LS_INT2", &model.LMETHOD},
        {"REPORT_MODE", ENUM, 9, "IS_EVENT", &model.REPORT_MODE},
        {"MAXITER", INTEGER, 10000, nullptr, &model.MAXITER},
        {"MAXFEVAL", INTEGER, 40000, nullptr, &model.MAXFEVAL},
        {"MAXJACEVAL", INTEGER, 60, nullptr, &model.MAXJACEVAL},
        {"MAXBROYDEN", INTEGER, 60, nullptr, &model.MAXBROYDEN},
        {"FMI_FORCE_BINARY_STATE", BOOLEAN, 0, nullptr, &model.FMI_FORCE_BINARY_STATE},
        {"INIT_INTEG_STEP", REAL, -1, nullptr, &model.INIT_INTEG_STEP},
        {"MAX_INTEG_STEP", REAL, -1, nullptr, &model.MAX_INTEG_STEP},
        {"MAX_ATTEMPTS_TO_CONVERGE", INTEGER, 5000, nullptr, &model.MAX_ATTEMPTS_TO_CONVERGE},
        {"CODE_STATUS", ENUM, 1, "IS_IDLE", &model.CODE_STATUS},
        {"CODE_RUV", STRING, 0, "", &model.CODE_RUV},
        {"CODE_ERROR", INTEGER, 0, nullptr, &model.CODE_ERROR},
        {"NL_DX_ABS", REAL, 1.5e-8, nullptr, &model.NL_DX_ABS},
        {"NL_DX_REL", REAL, 1.5e-8, nullptr, &model.NL_DX_REL},
        {"NL_STEP_ABS", REAL, DBL_MAX, nullptr, &model.NL_STEP_ABS},
        {"NL_STEP_REL", REAL, DBL_MAX, nullptr, &model.NL_STEP_REL},
        {"DEBUG_LEVEL", INTEGER, 1, nullptr, &model.m_debugLevel},
        {"RDIGITS", INTEGER, 9, nullptr, &model.digits},
        {"FIND_EVENTS", BOOLEAN, 1, nullptr, &model.FIND_EVENTS},
        {"FOLLOW_RT", BOOLEAN, 0, nullptr, &model.FOLLOW_RT},
        {"FOLLOW_RT_FACTOR", REAL, 1, nullptr, &model.FOLLOW_RT_FACTOR},
        {"IDAS_FIX_INIT_VAL", BOOLEAN, 0, nullptr, &model.IDAS_FIX_INIT_VAL},
        {"MT_LU_THRESHOLD", INTEGER, 100000, nullptr, &model.MT_LU_THRESHOLD},
        {"MT_JAC_THRESHOLD", INTEGER, 100000, nullptr, &model.MT_JAC_THRESHOLD},
        {"ENABLE_LOG_RT", BOOLEAN, 0, nullptr, &model.ENABLE_LOG_RT},
        {"TR_MAX_ORDER", INTEGER, 0, nullptr, &model.TR_MAX_ORDER},
        {"TR_MAX_CONV_FAILS", INTEGER, 0, nullptr, &model.TR_MAX_CONV_FAILS},
        {"TR_MAX_NON_LIN_ITERS", INTEGER, 0, nullptr, &model.TR_MAX_NON_LIN_ITERS},
        {"TR_STABILITY_DETECTION", INTEGER, -1, nullptr, &model.TR_STABILITY_DETECTION},
        {"TR_MAX_ERR_TEST_FAILS", INTEGER, 0, nullptr, &model.TR_MAX_ERR_TEST_FAILS},
        {"TR_NON_LIN_CONV_COEF", REAL, 0, nullptr, &model.TR_NON_LIN_CONV_COEF},
        {"MT_VECTOR_ENABLE", BOOLEAN, 0, nullptr, &model.MT_VECTOR_ENABLE},
    };
    // Ties the table to the 46 variables behind the total of 58 symbols in the test above; a new
    // built-in variable needs a row here and a new total there.
    ASSERT_EQ(std::size(rows), 46u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MVC_symbol_info* entry = dyn.findSymbol(row.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(dyn.symbolMap.at(row.name), entry);
        EXPECT_EQ(entry->name(), row.name);
        EXPECT_EQ(entry->type(), row.type);
        EXPECT_EQ(entry->category(), INTERNAL_VAR);
        EXPECT_EQ(entry->units(), "");
        EXPECT_EQ(entry->storageArray(), row.name);
        // The entry must point at the model's own field and not at a copy. The write-through
        // checks at the end of this test depend on it.
        EXPECT_EQ(entry->valueAddress(), row.field);
        switch (row.type) {
        case REAL: EXPECT_EQ(entry->valueAsReal(), row.value); break;
        case INTEGER: EXPECT_EQ(entry->valueAsInteger(), row.value); break;
        case BOOLEAN: EXPECT_EQ(entry->valueAsBoolean(), row.value != 0); break;
        // An enumeration is checked twice, as code and as literal. IMETHOD, for instance, must
        // read as 18 and as "IDAS_SPARSE", so a shifted literal list fails even when the stored
        // code is right.
        case ENUM:
            EXPECT_EQ(entry->valueAsInteger(), row.value);
            EXPECT_STREQ(entry->valueText(), row.literal);
            break;
        case STRING: EXPECT_STREQ(entry->valueText(), row.literal); break;
        }
        // Matches CODE_STATUS, CODE_RUV and CODE_ERROR. These are results of a run, so they are
        // neither editable nor visible as deck input, yet they remain public as deck output.
        const bool code = std::strncmp(row.name, "CODE_", 5) == 0;
        MVC_symbol_prop* property = dyn.propertyMap.at(row.name);
        EXPECT_EQ(property->editable(), !code);
        EXPECT_FALSE(property->stored());
        EXPECT_FALSE(property->traced());
        EXPECT_EQ(property->alias(), "");
        EXPECT_EQ(property->station(), "");
        EXPECT_EQ(property->deckInVisibility(), code ? "NO" : "PUBLIC");
        EXPECT_EQ(property->deckOutVisibility(), "PUBLIC");
    }
    // Writing the field is writing the variable, and the other way round.
    model.IMETHOD = 3;
    EXPECT_STREQ(dyn.findSymbol("IMETHOD")->valueText(), "RK4");
    ASSERT_TRUE(dyn.findSymbol("TOLERANCE")->assignValue(TKI_value(1e-9), false));
    EXPECT_EQ(model.TOLERANCE, 1e-9);
    ASSERT_TRUE(dyn.findSymbol("DEBUG_LEVEL")->assignValue(TKI_value(3), false));
    EXPECT_EQ(model.debugLevel(), 3);
}

TEST(DynamicModel, BuiltInEnumerationTypesHaveExactlyTheirLiterals)
{
    TestSimula model;
    MVC_modelDyn dyn(&model);
    struct Row {
        const char* name;
        int count;
        const char* first;
        const char* last;
    };
    const Row rows[] = {
        {"t_statusIntegration", 17, "IS_IDLE", "NOK"},
        {"t_integMethods", 25, "DASSL", "BACKEULER_SPARSE_EXT"},
        {"t_steadyMethods", 2, "NR", "MINPACK"},
        {"t_tolTypes", 4, "RELTOL", "RELTOL_DELTA"},
        {"t_interp", 8, "DEFAULT", "AKIMA"},
        {"t_docuMode", 8, "T_TEXT", "T_MEMORY_BIN"},
        {"t_randomDistribution", 18, "DISTR_NONE", "DISTR_TRIANGULAR"},
        {"t_simConfig", 3, "CFG_FORCE_STOP_CINT", "CFG_CHECK_ASSERTIONS"},
        {"t_simError", 3, "ERR_BAD_OPER", "ERR_RANGE_VIOLATION"},
        {"t_simErrorSeverity", 6, "SEV_DISABLE", "SEV_FATAL"},
        {"t_jacMethods", 4, "JAC_INT", "JAC_EXT_AD"},
        {"t_lsMethods", 3, "LS_INT1", "LS_EXT_PRL"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The built-in types are registered under their library's name, so the prefix belongs to
        // the key and also to the storage name checked below.
        const std::string name = std::string("SYSTEM_MDL_LIB.") + row.name;
        MVC_symbol_info* type = dyn.findSymbol(name);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->type(), ENUM_DECL);
        EXPECT_EQ(type->category(), DATA_TYPE);
        EXPECT_EQ(type->units(), "-");
        EXPECT_EQ(type->storageArray(), name);
        EXPECT_EQ(type->definedElementCount(), row.count);
        // Positions count from 1, so the last literal sits at the count itself. One further gives
        // an empty text and not an error: for t_steadyMethods, 1 is "NR", 2 is "MINPACK" and 3 is
        // empty.
        EXPECT_EQ(type->enumElementNameAt(1), row.first);
        EXPECT_EQ(type->enumElementNameAt(row.count), row.last);
        EXPECT_EQ(type->enumElementNameAt(row.count + 1), "");
    }
    MVC_symbol_info* method = dyn.findSymbol("IMETHOD");
    ASSERT_NE(method->enumTypeEntry(), nullptr);
    EXPECT_EQ(method->enumTypeEntry()->name(), "SYSTEM_MDL_LIB.t_integMethods");
    EXPECT_EQ(method->enumElementCount(), 25);
    // A second model refills the shared definitions with the same literals.
    MVC_modelDyn again(&model);
    EXPECT_EQ(again.findSymbol("IMETHOD")->enumElementCount(), 25);
}

TEST(DynamicModel, ExperimentVariablesAreFoundByNameButNeverListed)
{
    TestSimula model;
    MVC_modelDyn dyn(&model);
    double value = 0.0;
    // One ordinary variable is added so that the lists below have something to show. Exactly
    // "ONLY" must come back, which proves that the built-in variables were left out and that the
    // list was not simply empty.
    dyn.addSymbolEntry(record("ONLY", "REAL"), &value);
    EXPECT_NE(dyn.findSymbol("DEBUG_LEVEL"), nullptr);
    EXPECT_EQ(dyn.listVariableNames(false), (std::vector<std::string>{"ONLY"}));
    // The pattern "*" asks for all variables, and even that must not bring in the built-in ones.
    auto* view = new ListingView(&dyn, "*");
    ASSERT_EQ(dyn.findView("listing"), view);
    EXPECT_EQ(view->names(), (std::vector<std::string>{"ONLY"}));
    EXPECT_EQ(unlistedExperimentVariables(),
              (std::set<std::string>{"DEBUG_LEVEL", "RDIGITS", "FIND_EVENTS", "FOLLOW_RT",
                                     "FOLLOW_RT_FACTOR", "ENABLE_LOG_RT"}));
}

TEST(DynamicModel, AModelWhoseTableCannotBeReadIsNotConstructed)
{
    // A started model: the fatal report of the reader raises.
    TestSimula model;
    // A non-empty partition name makes the constructor read a table. The expected message shows
    // how the file name comes from it: "+engine" becomes "Engine.stab", the plus sign marking a
    // capital letter.
    model.partNameEscaped = "+engine";
    try {
        MVC_modelDyn dyn(&model);
        FAIL() << "constructed without its table";
    } catch (const std::logic_error& error) {
        // The exception that leaves the constructor carries its own general text; the exact cause
        // is found in the model's results, checked next.
        EXPECT_STREQ(error.what(), "Error building symbols table.");
    }
    // The model hands over no table at all.
    ASSERT_EQ(model.results.size(), 1u);
    EXPECT_EQ(model.results[0].code, 203);
    EXPECT_EQ(model.results[0].severity, 99);
    EXPECT_EQ(model.results[0].message,
              "Cannot open file Engine.stab (maybe either it does not exist or it has no write "
              "permission)\n");

    // A model that is not started: the report returns, construction still fails.
    INTEG_simula alone;
    alone.partNameEscaped = "part";
    // Here the report does not raise by itself, so the constructor has to throw on its own
    // account. Otherwise a model without its symbols would be handed to the caller.
    EXPECT_THROW(MVC_modelDyn dyn(&alone), std::logic_error);
}

TEST(DynamicModel, ArrayElementsInRowOrderWithTheirAddressesAndIndices)
{
    TestSimula model;
    MVC_modelDyn dyn(&model);
    double reals[32] = {};
    // Index 10 and the address of reals[10] describe the same place. The elements count on from
    // both, with the last dimension running fastest: P[2,1] is the fourth element, so it gets
    // index 13 and the address of reals[13].
    dyn.addSymbolEntry(record("P", "REAL[2,3]", "unkR", 10), &reals[10]);
    const std::vector<std::string> expected = {"P[1,1]", "P[1,2]", "P[1,3]",
                                               "P[2,1]", "P[2,2]", "P[2,3]"};
    ASSERT_EQ(dyn.arrayMap.count("P"), 1u);
    MVC_arrayInfo& array = dyn.arrayMap.at("P");
    EXPECT_EQ(array.name, "P");
    EXPECT_EQ(array.dimensionCount(), 2u);
    EXPECT_EQ(array.dimension(0), 2);
    EXPECT_EQ(array.dimension(1), 3);
    EXPECT_EQ(chainNames(array.firstElement()), expected);
    for (int k = 0; k < 6; ++k) {
        MVC_symbol_info* element = dyn.symbolMap.at(expected[static_cast<std::size_t>(k)]);
        EXPECT_EQ(element->valueAddress(), &reals[10 + k]);
        EXPECT_EQ(element->storageIndex(), 10 + k);
        EXPECT_EQ(element->type(), REAL);
        // The storage index leads back to the element's name, so the reverse map must have an
        // entry for each element and not just for the array.
        EXPECT_EQ(dyn.unkRNames.at(10 + k), expected[static_cast<std::size_t>(k)]);
    }

    // Twelve elements are padded to two digits and found without the zero; nine are not padded.
    std::int32_t integers[12] = {};
    // The number of digits follows from the extent. With 12 elements the first is stored as
    // "Q[01]", which keeps the sorted order of names equal to the order of the elements.
    dyn.addSymbolEntry(record("Q", "INTEGER[12]", "unkI", 0), integers);
    EXPECT_EQ(chainNames(dyn.arrayMap.at("Q").firstElement()).front(), "Q[01]");
    EXPECT_EQ(chainNames(dyn.arrayMap.at("Q").firstElement()).back(), "Q[12]");
    EXPECT_EQ(dyn.symbolMap.at("Q[10]")->valueAddress(), &integers[9]);
    EXPECT_EQ(dyn.findSymbol("Q[1]"), dyn.symbolMap.at("Q[01]"));
    // The index is compared by its value and not by its written width, so "009" reaches the
    // element stored as "09".
    EXPECT_EQ(dyn.findSymbol("Q[009]"), dyn.symbolMap.at("Q[09]"));
    std::int32_t nine[9] = {};
    dyn.addSymbolEntry(record("N", "INTEGER[9]", "unkI", 20), nine);
    EXPECT_EQ(chainNames(dyn.arrayMap.at("N").firstElement()),
              (std::vector<std::string>{"N[1]", "N[2]", "N[3]", "N[4]", "N[5]", "N[6]", "N[7]",
                                        "N[8]", "N[9]"}));
    // Names without padding have no second written form, so no canonical name may be recorded for
    // them.
    EXPECT_EQ(dyn.canonicalNames.count("N[1]"), 0u);

    // Labels from an enumeration type; elements of an enumeration type.
    Colours colours;
    // The enumeration type has to be registered before the array that uses it. While R is being
    // registered, the text COLOR in its brackets is looked up to get the extent and the labels.
    dyn.addSymbolEntry(record("COLOR", "ENUM", "typ", 0, DATA_TYPE), &colours.definition);
    dyn.addSymbolEntry(record("R", "REAL[COLOR]", "unkR", 20), &reals[20]);
    EXPECT_EQ(chainNames(dyn.arrayMap.at("R").firstElement()),
              (std::vector<std::string>{"R[RED]", "R[BLUE]"}));
    EXPECT_EQ(dyn.arrayMap.at("R").dimension(0), 2);
    EXPECT_EQ(dyn.symbolMap.at("R[BLUE]")->valueAddress(), &reals[21]);
    // The codes are stored in reverse order so that a wrong offset shows: C[2] reads codes[1],
    // which is 1 and therefore RED, while C[1] would give BLUE.
    std::int32_t codes[2] = {2, 1};
    dyn.addSymbolEntry(record("C", "COLOR[2]", "unkI", 0), codes);
    MVC_symbol_info* c2 = dyn.symbolMap.at("C[2]");
    EXPECT_EQ(c2->type(), ENUM);
    EXPECT_EQ(c2->enumTypeEntry(), dyn.symbolMap.at("COLOR"));
    EXPECT_STREQ(c2->valueText(), "RED");
    EXPECT_EQ(c2->valueAddress(), &codes[1]);

    // Texts are one string object apart.
    std::string texts[2];
    dyn.addSymbolEntry(record("S", "STRING[2]", "unkS", 0), texts);
    // The step between elements is the size of a std::string here, not that of a number, so the
    // address has to follow the element type.
    EXPECT_EQ(dyn.symbolMap.at("S[2]")->valueAddress(), &texts[1]);
    ASSERT_TRUE(dyn.symbolMap.at("S[2]")->assignValue(TKI_value("second"), false));
    EXPECT_EQ(texts[1], "second");

    // A dimension 0 stores the record without elements; a dimension that is neither a number
    // nor an enumeration type registers nothing.
    dyn.addSymbolEntry(record("Z", "REAL[0]"), &reals[30]);
    ASSERT_EQ(dyn.arrayMap.count("Z"), 1u);
    EXPECT_EQ(dyn.arrayMap.at("Z").firstElement(), nullptr);
    const std::size_t symbols = dyn.symbolMap.size();
    dyn.addSymbolEntry(record("U", "REAL[NOPE]"), &reals[30]);
    // TIME is a known symbol, but a variable and not an enumeration type, so it cannot give an
    // extent any more than the unknown NOPE can.
    dyn.addSymbolEntry(record("W", "REAL[TIME]"), &reals[30]);
    dyn.addSymbolEntry(record("V", "REAL[2,]"), &reals[30]);
    EXPECT_EQ(dyn.arrayMap.count("U") + dyn.arrayMap.count("W"), 0u);
    EXPECT_EQ(dyn.symbolMap.size(), symbols + 2);  // V[1], V[2]: the empty dimension is dropped
}

TEST(DynamicModel, TablesAndEnumerationTypesAreRegisteredOnceUnderTheirComponentName)
{
    TestSimula model;
    MVC_modelDyn dyn(&model);
    // The map of tables is created with the first table, so code that uses it has to test the
    // pointer first.
    EXPECT_FALSE(dyn.tableSymbols);
    int table = 0;
    // Tables go into their own map as one entry, whatever stands in the brackets. "TABLE_2D[3]"
    // therefore gives neither an array nor elements.
    dyn.addSymbolEntry(record("T2", "TABLE_2D[3]", "cteT", 0), &table);
    dyn.addSymbolEntry(record("motor__MAP", "TABLE_1D", "cteT", 1), &table);
    ASSERT_TRUE(dyn.tableSymbols);
    EXPECT_EQ(dyn.tableSymbols->size(), 2u);
    EXPECT_EQ(dyn.tableSymbols->at("T2")->type(), TABLE_2D);
    EXPECT_EQ(dyn.tableSymbols->count("motor.MAP"), 1u);
    EXPECT_EQ(dyn.arrayMap.count("T2"), 0u);
    EXPECT_EQ(dyn.symbolMap.count("T2"), 0u);
    MVC_symbol_info* firstTable = dyn.tableSymbols->at("T2");
    // The type and index differ from the first T2 on purpose: the later record must be dropped
    // whole, not merged into the existing entry.
    dyn.addSymbolEntry(record("T2", "TABLE_3D", "cteT", 2), &table);
    EXPECT_EQ(dyn.tableSymbols->at("T2"), firstTable);

    Colours colours;
    dyn.addSymbolEntry(record("COLOR", "ENUM", "typ", 0, DATA_TYPE), &colours.definition);
    // SET_OF is treated like ENUM, and the double underscore between component and name becomes a
    // dot in the key: "pump__SET" is stored as "pump.SET".
    dyn.addSymbolEntry(record("pump__SET", "SET_OF", "typ", 1, DATA_TYPE), &colours.definition);
    MVC_symbol_info* colour = dyn.symbolMap.at("COLOR");
    EXPECT_EQ(colour->type(), ENUM_DECL);
    EXPECT_EQ(colour->category(), DATA_TYPE);
    EXPECT_EQ(dyn.symbolMap.at("pump.SET")->type(), ENUM_DECL);
    dyn.addSymbolEntry(record("COLOR", "ENUM", "typ", 5, DATA_TYPE), &colours.definition);
    EXPECT_EQ(dyn.symbolMap.at("COLOR"), colour);

    // Short names: the first registration of a short name keeps it.
    EXPECT_EQ(dyn.shortNames.at("MAP"), "motor.MAP");
    EXPECT_EQ(dyn.shortNames.at("SET"), "pump.SET");
    // valve.SET gets its own full name, but the short name SET is already taken by pump.SET and
    // must not move, or lookups would depend on what was registered last.
    dyn.addSymbolEntry(record("valve__SET", "ENUM", "typ", 2, DATA_TYPE), &colours.definition);
    EXPECT_EQ(dyn.shortNames.at("SET"), "pump.SET");
}

TEST(DynamicModel, RegisteringANameAgainKeepsTheOldEntryAsPreviousEntry)
{
    TestSimula model;
    MVC_modelDyn dyn(&model);
    double values[4] = {1.0, 2.0, 3.0, 4.0};
    dyn.addSymbolEntry(record("x", "REAL", "unkR", 2), &values[0]);
    MVC_symbol_info* first = dyn.symbolMap.at("x");
    // Unlike tables and enumeration types, a variable registered again replaces the entry in the
    // map. The old entry is kept and reached through previousEntry.
    dyn.addSymbolEntry(record("x", "REAL", "dyn", 1), &values[1]);
    MVC_symbol_info* second = dyn.symbolMap.at("x");
    ASSERT_NE(second, first);
    EXPECT_EQ(second->previousEntry(), first);
    // The new record came with values[1], which is 2.0, but reading gives 1.0 from values[0]: the
    // value is taken from the first entry of the chain of previous ones.
    EXPECT_EQ(second->valueAsReal(), 1.0);  // the oldest storage of the name
    // The reverse names move with the newest record: index 2 of unkR is released and index 1 of
    // dyn now leads to x.
    EXPECT_EQ(dyn.unkRNames.count(2), 0u);
    EXPECT_EQ(dyn.dynNames.at(1), "x");

    // Derivatives of indexed names and indices with leading zeros get their canonical forms.
    dyn.addSymbolEntry(record("w[2]'", "REAL", "der", 0), &values[2]);
    EXPECT_EQ(dyn.canonicalNames.at("w[2]'"), "w_[2]'");
    dyn.addSymbolEntry(record("v[01]", "REAL", "unkR", 3), &values[3]);
    EXPECT_EQ(dyn.canonicalNames.at("v[1]"), "v[01]");

    // An experiment constant takes the name into its own map; a second one of that name is
    // dropped and the first stays whole.
    dyn.addSymbolEntry(record("K", "REAL", "unkR", 5), &values[0]);
    MVC_symbol_info* variable = dyn.symbolMap.at("K");
    // The constant moves the name out of symbolMap and into secondSymbolMap, with the variable as
    // its previous entry. Code that looks for K in symbolMap alone no longer finds it.
    dyn.addSymbolEntry(record("K", "REAL", "cteR", 0, 28), &values[1]);
    ASSERT_EQ(dyn.secondSymbolMap.count("K"), 1u);
    EXPECT_EQ(dyn.symbolMap.count("K"), 0u);
    MVC_symbol_info* constant = dyn.secondSymbolMap.at("K");
    EXPECT_EQ(constant->previousEntry(), variable);
    dyn.addSymbolEntry(record("K", "REAL", "cteR", 1, 28), &values[2]);
    EXPECT_EQ(dyn.secondSymbolMap.at("K"), constant);
    EXPECT_EQ(constant->previousEntry(), variable);
}

TEST(DynamicModel, AddSymbolRegistersTheDerivativeBaseFormOfItsName)
{
    TestSimula model;
    MVC_modelDyn dyn(&model);
    double value = 0.0;
    struct Row {
        const char* given;
        const char* registered;
    };
    // The rows mark out the rewriting. A double underscore between two parts turns into a dot, but
    // one at the start or at the end of the name stays. In "x__y." the closing dot is removed and
    // the underscores are kept.
    const Row rows[] = {
        {"SYSTEM_MDL_LIB__this", "SYSTEM_MDL_LIB.this"},
        {"plain", "plain"},
        {"__lead", "__lead"},
        {"x__y.", "x__y"},
        {"a[1]__", "a[1]__"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.given);
        dyn.addSymbol(row.given, "REAL", "kg", &value, EXPERIMENT_VAR);
        ASSERT_EQ(dyn.symbolMap.count(row.registered), 1u);
        MVC_symbol_info* entry = dyn.symbolMap.at(row.registered);
        // The name as given survives as the storage name, so the written form can still be
        // recovered after the key was rewritten.
        EXPECT_EQ(entry->storageArray(), row.given);
        EXPECT_EQ(entry->units(), "kg");
        EXPECT_EQ(entry->category(), EXPERIMENT_VAR);
        EXPECT_EQ(entry->valueAddress(), &value);
        EXPECT_EQ(entry->ordinal(), -1);
    }
}

TEST(DynamicModel, FindSymbolResolvesEveryWrittenForm)
{
    TestSimula model;
    model.libraryName = "ENG";
    MVC_modelDyn dyn(&model);
    double values[16] = {};
    std::int32_t integers[12] = {};
    Colours colours;
    // The entries are chosen so that each written form in the table below has a target: a library
    // prefix, a component, an indexed name, a padded array, and a state with its derivative.
    dyn.addSymbolEntry(record("ENG.speed", "REAL", "unkR", 0), &values[0]);
    dyn.addSymbolEntry(record("a.b", "REAL", "unkR", 1), &values[1]);
    dyn.addSymbolEntry(record("V[3]", "REAL", "unkR", 2), &values[2]);
    dyn.addSymbolEntry(record("Q", "INTEGER[12]", "unkI", 0), integers);
    dyn.addSymbolEntry(record("x", "REAL", "dyn", 0, DYNAMIC), &values[3]);
    dyn.addSymbolEntry(record("x'", "REAL", "der", 0, DERIVATIVE), &values[4]);
    // The alias is a second key for the same entry, not a second symbol. Its derivative has no key
    // of its own, so "m.x'" can be found only by going from the alias to x and from there to "x'".
    dyn.symbolMap.emplace("m.x", dyn.symbolMap.at("x"));  // an alias of the state
    dyn.addSymbolEntry(record("w[2]'", "REAL", "der", 1, DERIVATIVE), &values[5]);
    dyn.addSymbolEntry(record("motor__GEAR", "ENUM", "typ", 0, DATA_TYPE), &colours.definition);
    // The lists and the size are taken before the lookups and compared afterwards, because a
    // lookup must not leave new names behind in what the user sees.
    const std::vector<std::string> listedBefore = dyn.listVariableNames(false);
    const std::vector<std::string> ownListedBefore = dyn.listVariableNames(true);
    const std::size_t symbolsBefore = dyn.symbolMap.size();

    struct Row {
        const char* asked;
        const char* found;  // the key of the entry; null: nothing
    };
    const Row rows[] = {
        {"ENG.speed", "ENG.speed"},
        {"speed", "ENG.speed"},           // the library name in front
        {"a__b", "a.b"},                  // generated code's form
        {"V[003]", "V[3]"},               // leading zeros of an index
        {"Q[1]", "Q[01]"},                // registered with a leading zero
        {"Q__[1]", nullptr},
        {"m.x", "x"},
        {"m.x'", "x'"},                   // derivative of an aliased state
        {"m__x'", "x'"},
        {"x'.", "x'"},                    // a derivative's closing dot
        {"w[02]'", "w[2]'"},
        {"GEAR", "motor.GEAR"},           // a component-local short name
        {"motor__GEAR", "motor.GEAR"},
        {"TR_FIX_INIT_VAL", "IDAS_FIX_INIT_VAL"},
        {"IDAS_FIX_INIT_VAL", "IDAS_FIX_INIT_VAL"},
        {"", nullptr},
        {"nothing", nullptr},
        {"m.y'", nullptr},
        {"GEARS", nullptr},
    };
    // The table is run twice so that a name answered once, whether found or not, gets the same
    // answer when it is asked again.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.asked) + " pass " + std::to_string(pass));
            MVC_symbol_info* expected = nullptr;
            // Using at() makes a wrong key in the table raise an exception, so a null expectation
            // arises only in rows that ask for it.
            if (row.found != nullptr) expected = dyn.symbolMap.at(row.found);
            EXPECT_EQ(dyn.findSymbol(row.asked), expected);
        }
    }
    EXPECT_EQ(dyn.symbolMap.size(), symbolsBefore);
    EXPECT_EQ(dyn.listVariableNames(false), listedBefore);
    EXPECT_EQ(dyn.listVariableNames(true), ownListedBefore);
    // The difference of one is the alias m.x: it is counted in the full list and left out when the
    // argument is true.
    EXPECT_EQ(ownListedBefore.size() + 1, listedBefore.size());  // m.x

    // A short name whose variable has left the symbol map finds nothing.
    TestSimula other;
    MVC_modelDyn otherDyn(&other);
    otherDyn.addSymbolEntry(record("pump__SET", "SET_OF", "typ", 0, DATA_TYPE),
                            &colours.definition);
    // The entry is deleted and its key erased, while the short name SET still leads to "pump.SET".
    // The lookup must go through the map again and find nothing, and not return a stale pointer.
    delete otherDyn.symbolMap.at("pump.SET");
    otherDyn.symbolMap.erase("pump.SET");
    EXPECT_EQ(otherDyn.findSymbol("SET"), nullptr);
}

TEST(DynamicModel, FreezeFlagsFollowTheAddressOfAState)
{
    TestSimula model;
    // There is one unknown more than there are states, so dyn[2] is a real element of the array
    // without a flag in frozenStates, which holds two.
    model.nUnknowns = 3;
    model.nStates = 2;
    model.dyn = INTEG_simula::allocReals(3);
    model.frozenStates = INTEG_simula::allocInts(2);
    MVC_modelDyn dyn(&model);
    dyn.freeze(&model.dyn[1]);
    EXPECT_EQ(model.frozenStates[1], 1);
    EXPECT_TRUE(dyn.isFrozen(&model.dyn[1]));
    EXPECT_FALSE(dyn.isFrozen(&model.dyn[0]));
    dyn.freeze(&model.dyn[2]);  // one past the last state
    // The address lies four bytes before the array, half the size of a double. Dividing that
    // distance by 8 would round to 0 and freeze the first state, so addresses below the start have
    // to be refused before the division.
    auto* before = reinterpret_cast<double*>(reinterpret_cast<char*>(model.dyn) - 4);
    dyn.freeze(before);
    EXPECT_FALSE(dyn.isFrozen(before));
    // Covers both refused calls: neither the address past the states nor the one before the array
    // may have set the first flag.
    EXPECT_EQ(model.frozenStates[0], 0);
    dyn.unfreeze(&model.dyn[1]);
    EXPECT_EQ(model.frozenStates[1], 0);
    dyn.freeze(nullptr);
}

TEST(DynamicModel, OwnerVariablesTextsAndCounters)
{
    TestSimula model;
    MVC_modelDyn dyn(&model);
    dyn.setTIME(1.5);
    dyn.setCINT(0.25);
    dyn.setTSTOP(9.0);
    EXPECT_EQ(model.TIME, 1.5);
    EXPECT_EQ(model.CINT, 0.25);
    EXPECT_EQ(model.TSTOP, 9.0);
    // The three numbers are exact in binary, so their sum 10.75 can be compared without a
    // tolerance.
    EXPECT_EQ(dyn.getTIME() + dyn.getCINT() + dyn.getTSTOP(), 10.75);
    // The names are set after construction, so the getters have to read the owner's fields at the
    // time of the call.
    model.libraryName = "LIB";
    model.componentName = "COMP";
    model.componentNameFull = "LIB.COMP";
    model.partitionNameFull = "LIB.COMP.PART";
    model.experimentName = "exp1";
    model.experimentDir = "LIB.COMP.PART.exp1";
    EXPECT_STREQ(dyn.infoLibraryName(), "LIB");
    EXPECT_STREQ(dyn.infoComponentName(), "COMP");
    // The partition name comes back in its full form, although the library and component names
    // above are the short ones.
    EXPECT_STREQ(dyn.infoPartitionName(), "LIB.COMP.PART");
    EXPECT_STREQ(dyn.infoText1(), "LIB.COMP");
    EXPECT_STREQ(dyn.infoText2(), "LIB.COMP.PART");
    EXPECT_STREQ(dyn.experimentName(), "exp1");
    EXPECT_STREQ(dyn.infoText3(), "LIB.COMP.PART.exp1");
    model.jacobianEvals = 4;
    model.residueEvals = 5;
    model.iterations = 6;
    model.residueEvalsMark = 2;
    dyn.resetCounters();
    // A sum is enough as long as no counter is negative. The mark is checked separately because it
    // refers to the residue count and would be wrong if it kept its old 2.
    EXPECT_EQ(model.jacobianEvals + model.residueEvals + model.iterations, 0);
    EXPECT_EQ(model.residueEvalsMark, 0);
}

TEST(DynamicModel, RunBodyLeavesSilentModeAndPassesFailuresOnExceptForDecks)
{
    TestSimula model;
    MVC_modelDyn dyn(&model);
    model.setSilentMode(true);
    dyn.runBody();
    EXPECT_EQ(model.experimentRuns, 1);
    // Silent mode has to last through the experiment and end afterwards, so the fixture notes the
    // state while the experiment is running.
    EXPECT_TRUE(model.wasSilentInExperiment);
    EXPECT_FALSE(model.silentMode());

    model.experimentThrows = true;
    // The first run switched the mode off, so it is set again; otherwise the check after the
    // exception would hold without runBody doing anything.
    model.setSilentMode(true);
    EXPECT_THROW(dyn.runBody(), std::runtime_error);
    EXPECT_FALSE(model.silentMode());

    // The experiment still throws, so this run shows the failure being swallowed. The final count
    // of 3 proves that it did start and was not skipped.
    model.deck = true;  // the main model runs as a deck
    EXPECT_NO_THROW(dyn.runBody());
    EXPECT_EQ(model.experimentRuns, 3);
}

TEST(DynamicModel, RangedSymbolsAreListedOnceEach)
{
    TestSimula model;
    MVC_modelDyn dyn(&model);
    double values[2] = {};
    t_symbolEntry ranged = record("r", "REAL");
    // Setting the upper limit alone is enough to make a symbol ranged; "free" keeps the default
    // limits and must stay out of the list.
    ranged.maxValue = 2.0;
    dyn.addSymbolEntry(ranged, &values[0]);
    dyn.addSymbolEntry(record("free", "REAL"), &values[1]);
    // Now two keys lead to one entry. A plain walk over the map would list it twice, so the
    // collection has to compare entries and not names.
    dyn.symbolMap.emplace("alias.r", dyn.symbolMap.at("r"));
    dyn.collectRangedSymbols();
    EXPECT_EQ(dyn.rangedSymbols, (std::vector<MVC_symbol_info*>{dyn.symbolMap.at("r")}));
    // Both records use the default index 0, so the answer joins all names at that place, the alias
    // included, in the sorted order of the map. No symbol has index 1, which gives an empty text.
    EXPECT_EQ(dyn.getSymbolNamesByKind("unkR", 0), "alias.r, free, r");
    EXPECT_EQ(dyn.getSymbolNamesByKind("unkR", 1), "");
}

TEST(SymbolsVocabulary, TypeTextsAndCategoryNames)
{
    struct Row {
        const char* text;
        int code;
        const char* base;
        const char* index;
    };
    const Row types[] = {
        {"REAL[3,4]", REAL, "REAL", "3,4"},
        {"TABLE_1D", TABLE_1D, "TABLE_1D", ""},
        {"TABLE_2D[3]", TABLE_2D, "TABLE_2D", "3"},
        {"ENUM", ENUM_DECL, "ENUM", ""},
        {"SET_OF", ENUM_DECL, "SET_OF", ""},
        {"SYSTEM_MDL_LIB.t_integMethods", ENUM, "SYSTEM_MDL_LIB.t_integMethods", ""},
        {"FILEPATH", FILEPATH, "FILEPATH", ""},
        {"STRING[2]", STRING, "STRING", "2"},
        {"A[]", ENUM, "A[]", ""},           // three characters: never split
        {"AB[]", ENUM, "AB", ""},
        {"A[B[1]]", ENUM, "A", "B[1]"},
        {"BOOLEAN[x]", BOOLEAN, "BOOLEAN", "x"},
        {"real", ENUM, "real", ""},
        {"", ENUM, "", ""},
    };
    // The type words are matched by exact case and anything unknown is taken as an enumeration
    // type, so "real" and the empty text give ENUM. In "A[B[1]]" the split is at the first bracket
    // and the index keeps the inner pair.
    for (const Row& row : types) {
        SCOPED_TRACE(row.text);
        // The question marks show that both outputs are written even when the result is empty; a
        // function that left them alone would fail in the rows without an index.
        std::string base = "?";
        std::string index = "?";
        EXPECT_EQ(parseTypeText(row.text, base, index), row.code);
        EXPECT_EQ(base, row.base);
        EXPECT_EQ(index, row.index);
    }
    const std::pair<const char*, int> categories[] = {
        {"BOUNDARY", 1},      {"DYNAMIC", 2},  {"DERIVATIVE", 3},     {"ALGEBRAIC", 4},
        {"PARAMETER_CTE", 5}, {"EXPLICIT", 6}, {"DISCRETE", 7},       {"DATA_VAR", 8},
        {"CTE", 9},           {"EXPERIMENT_VAR", 10}, {"DATA_TYPE", 11}, {"data_var", 0},
        {"INTERNAL_VAR", 0},  {"", 0},
    };
    for (const auto& category : categories)
        EXPECT_EQ(parseCategoryName(category.first), category.second) << category.first;
    // DATA_TYPE can be read from a text but has no name in the other direction, so the two
    // functions are not inverses of each other.
    EXPECT_STREQ(varCategoryName(DATA_TYPE), "UNKNOWN_CATEGORY");

    const std::map<std::string, int>& selectors = categorySelectors();
    EXPECT_EQ(selectors.size(), 21u);
    // The codes 5 and 11 belong to PARAMETER_CTE and DATA_TYPE in the table above. No selector may
    // lead to them, so they cannot be chosen by a selector word.
    for (const auto& selector : selectors) {
        EXPECT_NE(selector.second, 5);
        EXPECT_NE(selector.second, 11);
    }
    EXPECT_EQ(selectors.at("T_BOUNDARY"), 1);
    EXPECT_EQ(selectors.at("T_DECKOUT_PRIVATE"), 23);
}

TEST(SymbolsVocabulary, SmallOperationsOfTheDynamicModel)
{
    struct Match {
        int category;
        int selector;
        bool matches;
    };
    // A selector is either a group of categories or a single category. JACOBIAN_VARS accepts
    // DYNAMIC and ALGEBRAIC but not BOUNDARY, while a plain category such as CTE matches itself
    // and not DATA_VAR.
    const Match matches[] = {
        {DYNAMIC, JACOBIAN_VARS, true},     {ALGEBRAIC, JACOBIAN_VARS, true},
        {BOUNDARY, JACOBIAN_VARS, false},   {CTE, ALL_TYPES_VAR, true},
        {EXPERIMENT_VAR, PARTITION_VARS, false}, {INTERNAL_VAR, PARTITION_VARS, true},
        {BOUNDARY, T_INITIAL, true},        {EXPLICIT, T_INITIAL, false},
        {CTE, CTE, true},                   {CTE, DATA_VAR, false},
    };
    for (const Match& m : matches)
        EXPECT_EQ(MVC_modelDyn::categoryMatches(m.category, m.selector), m.matches)
            << m.category << " " << m.selector;

    struct Hash {
        const char* text;
        int start;
        bool found;
        const char* word;
        int position, end, length;
    };
    // In "a #T_CTE b" the hash is at 2 and the word has 5 characters; the length of 6 includes the
    // hash, so the end is 2 + 6 = 8. A blank, another hash or a quote ends the word. A start
    // beyond the text or below 0 finds nothing.
    const Hash hashes[] = {
        {"a #T_CTE b", 0, true, "T_CTE", 2, 8, 6},
        {"#one#two", 1, true, "two", 4, 8, 4},
        {"x #q\"r", 0, true, "q", 2, 4, 2},
        {"#", 0, true, "", 0, 1, 1},
        {"no hash", 0, false, "", -1, 99, 99},
        {"#late", 9, false, "", -1, 99, 99},
        {"#neg", -2, false, "", -1, 99, 99},
    };
    for (const Hash& h : hashes) {
        SCOPED_TRACE(h.text);
        std::string word = "old";
        // The position goes in as the start of the search and comes out as the place of the hash.
        // Without a match the word is emptied and the position becomes -1, while end and length
        // keep their old values, shown by the 99.
        int position = h.start, end = 99, length = 99;
        EXPECT_EQ(MVC_modelDyn::nextHashWord(h.text, word, position, end, length), h.found);
        EXPECT_EQ(word, h.word);
        EXPECT_EQ(position, h.position);
        EXPECT_EQ(end, h.end);
        EXPECT_EQ(length, h.length);
    }

    bool protectedAny = false;
    EXPECT_EQ(MVC_modelDyn::protectNestedCommas("2,3", protectedAny), "2,3");
    EXPECT_FALSE(protectedAny);
    // Commas inside brackets become "@" at any depth, and the one before the 6 stays. The
    // remaining commas are then exactly those that separate the items of the list.
    EXPECT_EQ(MVC_modelDyn::protectNestedCommas("A[1,2],B[3,[4,5]],6", protectedAny),
              "A[1@2],B[3@[4@5]],6");
    EXPECT_TRUE(protectedAny);

    TestSimula model;
    MVC_modelDyn dyn(&model);
    // The count for 1 is 2, the identifiers 3 and 4, and the third box with its single identifier
    // is not added. An argument of -1 gives 0 even though a box starting with -1 holds four, and
    // so does 7, for which there is no box.
    dyn.residueBoxes.push_back({-1, 0, {1, 2, 3, 4}});
    dyn.residueBoxes.push_back({1, 2, {3, 4}});
    dyn.residueBoxes.push_back({1, 2, {9}});
    EXPECT_EQ(dyn.residueIdCount(1), 2);
    EXPECT_EQ(dyn.residueIdCount(-1), 0);
    EXPECT_EQ(dyn.residueIdCount(7), 0);
}
