// Setting values in a model built from the partition table fixture "engine": from text, by name
// and by index, with the use-equation switch of boundaries.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "MVC/MVC_modelDyn.h"
#include "MVC/MVC_symbol_info.h"
#include "core/ERROR_INFO.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_value.h"
#include "partition_table_model.h"

using testsupport::PartitionTableModel;

namespace {

struct EngineModel {
    EngineModel() : model(testsupport::encryptedTable("engine"), 256), dyn(&model) {}
    // A[1..3] are unkR[1..3]; M[1,1]..M[2,3] are unkR[4..9].
    std::vector<double> array(int first, int count) const
    {
        return std::vector<double>(model.unkR + first, model.unkR + first + count);
    }
    std::vector<std::string> reports() const
    {
        std::vector<std::string> texts;
        for (const auto& result : model.results)
            texts.push_back(std::to_string(result.code) + " " + result.message);
        return texts;
    }
    PartitionTableModel model;
    MVC_modelDyn dyn;
};

}  // namespace

TEST(SettingValues, WholeArraysFromOneText)
{
    EngineModel m;
    MVC_arrayInfo* a = &m.dyn.arrayMap.at("A");
    MVC_arrayInfo* mat = &m.dyn.arrayMap.at("M");
    // A list sets the elements in link order, a single value every element.
    EXPECT_TRUE(m.dyn.setAliasValueFromString(a, "A", "{1, 2, 3}", false, true));
    EXPECT_EQ(m.array(1, 3), (std::vector<double>{1, 2, 3}));
    EXPECT_TRUE(m.dyn.setAliasValueFromString(a, "A", "5", false, true));
    EXPECT_EQ(m.array(1, 3), (std::vector<double>{5, 5, 5}));
    EXPECT_TRUE(m.dyn.setAliasValueFromString(mat, "M", "{{1,2,3},{4,5,6}}", false, true));
    EXPECT_EQ(m.array(4, 6), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(m.reports().empty());

    // A failing element leaves those before it set and the rest as they were.
    EXPECT_FALSE(m.dyn.setAliasValueFromString(a, "A", "{7,x,9}", false, true));
    EXPECT_EQ(m.array(1, 3), (std::vector<double>{7, 5, 5}));
    EXPECT_EQ(m.reports(),
              (std::vector<std::string>{"228 Variable A[2] cannot be set with value x\n"}));
    // A brace inside quotes does not make a list: the one value is no number.
    m.model.results.clear();
    EXPECT_FALSE(m.dyn.setAliasValueFromString(a, "A", "\"{1}\"", false, true));
    EXPECT_EQ(m.reports(),
              (std::vector<std::string>{"228 Variable A[1] cannot be set with value \"{1}\"\n"}));
    // No array, quietly or not.
    m.model.results.clear();
    EXPECT_FALSE(m.dyn.setAliasValueFromString(nullptr, "Q", "{1}", true, true));
    EXPECT_FALSE(m.dyn.setAliasValueFromString(nullptr, "Q", "{1}", false, true));
    EXPECT_EQ(m.reports(),
              (std::vector<std::string>{"202 Cannot find variable Q in current model \n"}));

    // A list that does not fit the array is refused with the fatal 639, the values untouched:
    // too short, one level for two dimensions, the extents swapped.
    const std::pair<std::string, std::string> refused[] = {
        {"A", "{1,2}"}, {"M", "{1,2,3,4,5,6}"}, {"M", "{{1,2},{3,4},{5,6}}"}, {"M", "{{1,2},{3}}"}};
    for (const auto& [name, text] : refused) {
        SCOPED_TRACE(text);
        MVC_arrayInfo* target = &m.dyn.arrayMap.at(name);
        m.model.results.clear();
        EXPECT_THROW(m.dyn.setAliasValueFromString(target, name, text, false, true), ERROR_INFO);
        EXPECT_EQ(m.reports(), (std::vector<std::string>{"639 Wrong initialisation \"" + text +
                                                         "\" for variable " + name + "\n\n"}));
        EXPECT_FALSE(m.dyn.setAliasValueFromString(target, name, text, true, true));
    }
    EXPECT_EQ(m.array(1, 3), (std::vector<double>{7, 5, 5}));
    EXPECT_EQ(m.array(4, 6), (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST(SettingValues, OneVariableFromText)
{
    EngineModel m;
    struct Row {
        const char* name;
        const char* text;
        bool set;
        const char* report;  // empty: none
    };
    const Row rows[] = {
        {"N", "12", true, ""},
        {"N", "2.9", false, "228 Variable N cannot be set with value 2.9\n"},
        {"B", " 1.25", true, ""},
        {"B", "abc", false, "228 Variable B cannot be set with value abc\n"},
        // An empty text is no number (not the 0 an empty expression gives).
        {"B", "", false, "228 Variable B cannot be set with value \n"},
        {"N", " ", false, "228 Variable N cannot be set with value  \n"},
        {"MODE", "ON", true, ""},
        {"MODE", "1", true, ""},
        {"FLAG", "TRUE", true, ""},
        {"LABEL", "two words", true, ""},
        {"K", "101325", true, ""},
        {"K", "5",
         false,
         "977 Cannot set \"K\" with the new value 5 (actual value is 101325), probably either the "
         "type is wrong or it is a constant or it is a type\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " := " + row.text);
        m.model.results.clear();
        MVC_symbol_info* symbol = m.dyn.findSymbol(row.name);
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(m.dyn.setSymbolValueFromString(symbol, row.name, row.text, false, false), row.set);
        EXPECT_EQ(m.reports(), *row.report == '\0' ? std::vector<std::string>{}
                                                   : std::vector<std::string>{row.report});
        // Quietly: the same result without a report.
        m.model.results.clear();
        EXPECT_EQ(m.dyn.setSymbolValueFromString(symbol, row.name, row.text, true, false), row.set);
        EXPECT_TRUE(m.reports().empty());
    }
    EXPECT_EQ(m.model.unkI[0], 12);
    EXPECT_EQ(m.model.unkR[0], 1.25);
    EXPECT_EQ(m.model.unkI[1], 1);
    EXPECT_EQ(m.model.unkI[2], 1);
    EXPECT_EQ(m.model.unkS[0], "two words");
    m.model.results.clear();
    EXPECT_FALSE(m.dyn.setSymbolValueFromString(nullptr, "nosuch", "1", false, false));
    EXPECT_EQ(m.reports(),
              (std::vector<std::string>{"202 Cannot find variable nosuch in current model \n"}));
}

TEST(SettingValues, ByNameAndIndexWithTheSwitchOfBoundaries)
{
    EngineModel m;
    m.dyn.buildSymbols();
    std::int32_t* switches = m.model.boundLawSelections;
    // B is boundary 0, C (category DATA_VAR in the table, made a boundary by its list) is 1.
    ASSERT_EQ(m.dyn.findSymbol("C")->category(), BOUNDARY);
    struct Row {
        const char* name;
        TKI_value value;
        bool release;
        bool set;
        std::int32_t switch0, switch1;
    };
    const Row rows[] = {
        {"W", TKI_value(3.5), true, true, 0, 0},     // not a boundary
        {"C", TKI_value(2.0), false, true, 0, 0},    // kept switch without the release flag
        {"C", TKI_value(2.0), true, true, 0, -1},    // the value given is kept
        {"B", TKI_value("x"), true, false, 0, -1},   // refused: the switch stays
        {"ZZ", TKI_value(1.0), true, true, 0, -1},   // an alias of C
        {"B", TKI_value(1), true, true, -1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(m.dyn.setValueByName(row.name, row.value, row.release), row.set);
        EXPECT_EQ(switches[0], row.switch0);
        EXPECT_EQ(switches[1], row.switch1);
    }
    EXPECT_EQ(m.model.unkR[10], 1.0);
    EXPECT_EQ(m.model.unkR[0], 1.0);

    // By index: the name of the index in the messages; index 0 and one past the end are unknown.
    const int index = m.dyn.getVarIndex("N");
    ASSERT_GT(index, 0);
    m.model.results.clear();
    EXPECT_TRUE(m.dyn.setValueByIndex(index, TKI_value(2.7), true));
    EXPECT_EQ(m.model.unkI[0], 2);
    EXPECT_FALSE(m.dyn.setValueByIndex(index, TKI_value("two"), true));
    const int past = static_cast<int>(m.dyn.varNames.size() + m.dyn.internalNames.size() +
                                      m.dyn.arrayList.size()) + 1;
    EXPECT_FALSE(m.dyn.setValueByIndex(0, TKI_value(1.0), true));
    EXPECT_FALSE(m.dyn.setValueByIndex(past, TKI_value(1.0), true));
    EXPECT_FALSE(m.dyn.setValueByName("nosuch", TKI_value(1.0), true));
    EXPECT_EQ(m.reports(),
              (std::vector<std::string>{
                  "977 Cannot set \"N\" with the new value two (actual value is 2), probably "
                  "either the type is wrong or it is a constant or it is a type\n",
                  "242 When using setValue(), variable 0 not found\n",
                  "242 When using setValue(), variable " + std::to_string(past) + " not found\n",
                  "242 When using setValue(), variable nosuch not found\n"}));
}
