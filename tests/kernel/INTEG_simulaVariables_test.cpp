// The model object's access to its variables.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/ERROR_INFO.h"
#include "kernel/INTEG_simula.h"
#include "tables/INTEG_table.h"
#include "simula_fixture.h"

using testsupport::TestSimula;

TEST(VariableAccess, AddressOfAVectorElementByTag)
{
    TestSimula model;
    model.nUnknowns = 2;
    model.dyn = INTEG_simula::allocReals(2);
    model.der = INTEG_simula::allocReals(2);
    model.ldr = INTEG_simula::allocReals(2);
    model.nUnkR = 3;
    model.unkR = INTEG_simula::allocReals(3);
    model.nUnkI = 2;
    model.unkI = INTEG_simula::allocInts(2);
    model.nUnkS = 2;
    model.unkS = INTEG_simula::allocTexts(2);
    model.nTyp = 2;
    model.typ = INTEG_simula::allocEnumTypes(2);
    model.nUnkT = 2;
    model.unkT = INTEG_simula::allocTables(2, &model);
    INTEG_table tables[3];
    model.nCteT = 3;
    model.cteT = tables;
    double reals[2] = {};
    std::int32_t ints[6] = {};
    std::string texts[1];
    model.nCteR = 2;
    model.cteR = reals;
    model.nCteI = 6;
    model.cteI = ints;
    model.nCteS = 1;
    model.cteS = texts;
    struct Row {
        const char* tag;
        int position;
        const void* address;
    };
    const Row rows[] = {
        {"unkR", 2, &model.unkR[2]},
        {"der", 1, &model.der[1]},
        {"ldr", 0, &model.ldr[0]},
        {"dyn", 1, &model.dyn[1]},
        {"unkI", 1, &model.unkI[1]},
        {"cteR", 1, &reals[1]},
        {"cteI", 5, reinterpret_cast<const char*>(ints) + 20},
        {"typ", 1, &model.typ[1]},
        {"unkS", 1, &model.unkS[1]},
        {"cteS", 0, &texts[0]},
        {"unkT", 1, &model.unkT[1]},
        {"cteT", 2, &tables[2]},
        // Tags of no vector here.
        {"xyz", 0, nullptr},
        {"res", 0, nullptr},
        {"UNKR", 0, nullptr},
        {"", 0, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.tag) + " " + std::to_string(row.position));
        EXPECT_EQ(model.getVarAddr(row.tag, row.position), row.address);
    }
    EXPECT_TRUE(model.results.empty());

    // A position outside the vector is a fatal error (raised on a started model) and no
    // address.
    for (const auto& [tag, position] : {std::pair<const char*, int>{"cteI", 6}, {"unkR", -1},
                                        {"typ", 2}, {"dyn", 2}}) {
        SCOPED_TRACE(tag);
        model.results.clear();
        EXPECT_THROW(model.getVarAddr(tag, position), ERROR_INFO);
        ASSERT_EQ(model.results.size(), 1u);
        EXPECT_EQ(model.results[0].code, 244);
    }
    EXPECT_EQ(model.results[0].message,
              "Position 2 lies outside the model vector dyn of 2 elements\n");
    INTEG_simula alone;
    EXPECT_EQ(alone.getVarAddr("unkR", 0), nullptr);
}
