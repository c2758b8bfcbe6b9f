// The model object's access to its variables, on a model built from the partition table
// fixture "engine" (tests/MVC/data/partition_tables).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/ERROR_INFO.h"
#include "kernel/INTEG_simula.h"
#include "partition_table_model.h"
#include "simula_fixture.h"
#include "solver/INTEG_solver.h"
#include "tables/INTEG_table.h"

using testsupport::TestSimula;

namespace {

// Seventeen significant digits distinguish any two different doubles, so comparing the texts is as
// strict as comparing the values. Whole numbers print without a point: 7.0 gives "7". The longest
// result, with sign, point and a three-digit exponent, takes 24 characters and fits the buffer.
std::string text(double value)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}
std::string text(int value) { return std::to_string(value); }
// A plain char pointer passed to text() would land here, since its conversion to bool is preferred
// over the one to std::string. That is why the row for getValueEnumAsCharPtr wraps its result in
// std::string first.
std::string text(bool value) { return value ? "true" : "false"; }
// The added quotes keep a text result apart from a number: the string 1.5 appears as "1.5" in
// quotes, the real without them.
std::string text(const std::string& value) { return "\"" + value + "\""; }

// The engine fixture's model with its values: X = 1.5 (dyn[0]), N = 7, MODE = ON, FLAG = TRUE
// (unkI[0..2]), LABEL = "text" (unkS[0]), A = {1, 2, 3} (unkR[1..3]), M = 0 (unkR[4..9]),
// K = 101325 and KI = 4 (constants).
struct EngineModel {
    EngineModel() : model(testsupport::encryptedTable("engine"), 512)
    {
        model.getSolver()->buildSymbols();
        model.dyn[0] = 1.5;
        // Integers, enumerations and booleans share unkI. An enumeration is stored as a number,
        // here 2 for ON and 1 for OFF, and TRUE is stored as 1.
        model.unkI[0] = 7;
        model.unkI[1] = 2;
        model.unkI[2] = 1;
        model.unkS[0] = "text";
        for (int i = 1; i <= 3; ++i) model.unkR[i] = i;
        // Drops whatever was reported while the model was built, so the first call of reports()
        // sees only messages caused by the test.
        model.results.clear();
    }
    // Returns the messages as "code text" and empties the list, so each call shows only what was
    // reported since the previous one. A test that skips a call finds the older messages in the
    // next.
    std::vector<std::string> reports()
    {
        std::vector<std::string> texts;
        for (const auto& result : model.results)
            texts.push_back(std::to_string(result.code) + " " + result.message);
        model.results.clear();
        return texts;
    }
    int index(const char* name) { return model.getVarIndex(name); }
    testsupport::PartitionTableModel model;
};

// The text for a failed read; what is the name as asked for, an index in digits such as "0", or an
// element such as "A[4]".
std::string unknown(const std::string& what)
{
    return "202 Cannot find variable " + what + " in current model \n";
}
// The name appears here even when the read was made by index: reading MODE's index as a real
// reports MODE, not the number.
std::string wrongType(const std::string& name)
{
    return "209 Trying to get the variable " + name + " with a wrong type\n";
}
// The text for a variable that exists but does not take the value; actual is its present value as
// text, so FLAG shows TRUE and not 1.
std::string refused(const std::string& name, const std::string& value, const std::string& actual)
{
    return "977 Cannot set \"" + name + "\" with the new value " + value + " (actual value is " +
           actual + "), probably either the type is wrong or it is a constant or it is a type\n";
}
// The text for a failed write, which has its own code, 242, where a failed read of an unknown
// variable gives 202.
std::string notFound(const std::string& what)
{
    return "242 When using setValue(), variable " + what + " not found\n";
}

}  // namespace

TEST(VariableAccess, TypedReadsAndWritesAsOneTable)
{
    EngineModel m;
    INTEG_simula& s = m.model;
    const int flag = m.index("FLAG");
    const int x = m.index("X");
    const int mode = m.index("MODE");
    const int n = m.index("N");
    // Lies beyond the last variable whatever the size of the fixture, and is the upper counterpart
    // of the invalid index 0 used in the rows.
    const int past = s.getNumberVars() + 1000;
    ASSERT_GT(flag, 0);
    struct Row {
        const char* call;
        // The call is kept as a function so that it runs in the loop, in row order and next to the
        // check of its messages, not while the table is being built.
        std::function<std::string()> run;
        std::string result;
        std::vector<std::string> reports;
    };
    // The order of the rows matters, since later rows read what earlier ones wrote: X becomes -2.7
    // and then reads as the integer -2, cut towards zero, and N takes 2.9 as 2. Access by index is
    // more lenient than by name: FLAG reads as the real 1 and N as true, both refused by name. A
    // constant accepts a write of the value it already has, so KI takes 4 but refuses 3.
    const Row rows[] = {
        // Reads by name.
        {"getValueReal(nosuch)", [&] { return text(s.getValueReal("nosuch")); },
         "2.2250738585072014e-308", {unknown("nosuch")}},
        {"getValueReal(X)", [&] { return text(s.getValueReal("X")); }, "1.5", {}},
        {"getValueReal(N)", [&] { return text(s.getValueReal("N")); }, "7", {}},
        {"getValueReal(FLAG)", [&] { return text(s.getValueReal("FLAG")); },
         "2.2250738585072014e-308", {wrongType("FLAG")}},
        {"getValueInt(MODE)", [&] { return text(s.getValueInt("MODE")); }, "2", {}},
        {"getValueInt(X)", [&] { return text(s.getValueInt("X")); }, "-2147483648",
         {wrongType("X")}},
        {"getValueBool(FLAG)", [&] { return text(s.getValueBool("FLAG")); }, "true", {}},
        {"getValueBool(N)", [&] { return text(s.getValueBool("N")); }, "false", {wrongType("N")}},
        {"getValueBool(nosuch)", [&] { return text(s.getValueBool("nosuch")); }, "false",
         {unknown("nosuch")}},
        {"getValueString(LABEL)", [&] { return text(s.getValueString("LABEL")); }, "\"text\"", {}},
        {"getValueString(N)", [&] { return text(s.getValueString("N")); }, "\"\"", {wrongType("N")}},
        {"getValueEnum(MODE)", [&] { return text(s.getValueEnum("MODE")); }, "\"ON\"", {}},
        {"getValueEnum(N)", [&] { return text(s.getValueEnum("N")); }, "\"WRONG_TYPE\"",
         {wrongType("N")}},
        {"getValueEnum(nosuch)", [&] { return text(s.getValueEnum("nosuch")); }, "\"WRONG_TYPE\"",
         {unknown("nosuch")}},
        {"getValueEnumAsCharPtr(MODE)",
         [&] { return text(std::string(s.getValueEnumAsCharPtr("MODE"))); }, "\"ON\"", {}},
        {"getValueStr(X)", [&] { return text(s.getValueStr("X")); }, "\"1.5\"", {}},
        {"getValueAsString(nosuch)", [&] { return text(s.getValueAsString("nosuch")); },
         "\"-UNKNOWN_VAL-\"", {unknown("nosuch")}},
        // Reads by index.
        {"getValueReal(FLAG's index)", [&] { return text(s.getValueReal(flag)); }, "1", {}},
        {"getValueReal(MODE's index)", [&] { return text(s.getValueReal(mode)); },
         "2.2250738585072014e-308", {wrongType("MODE")}},
        {"getValueInt(0)", [&] { return text(s.getValueInt(0)); }, "-2147483648", {unknown("0")}},
        {"getValueBool(0)", [&] { return text(s.getValueBool(0)); }, "false", {unknown("0")}},
        {"getValueBool(N's index)", [&] { return text(s.getValueBool(n)); }, "true", {}},
        {"getValueString(MODE's index)", [&] { return text(s.getValueString(mode)); }, "\"ON\"", {}},
        {"getValueEnum(X's index)", [&] { return text(s.getValueEnum(x)); }, "\"\"", {wrongType("X")}},
        {"getValueString(past the end)", [&] { return text(s.getValueString(past)); }, "\"\"",
         {unknown(std::to_string(past))}},
        // Writes.
        {"setValueReal(X, -2.7)", [&] { return text(s.setValueReal("X", -2.7)); }, "true", {}},
        {"getValueInt(X's index)", [&] { return text(s.getValueInt(x)); }, "-2", {}},
        {"setValueReal(N, 2.9)", [&] { return text(s.setValueReal("N", 2.9)); }, "true", {}},
        {"getValueInt(N)", [&] { return text(s.getValueInt("N")); }, "2", {}},
        {"setValueInt(nosuch, 3)", [&] { return text(s.setValueInt("nosuch", 3)); }, "false",
         {notFound("nosuch")}},
        {"setValueInt(KI, 4)", [&] { return text(s.setValueInt("KI", 4)); }, "true", {}},
        {"setValueInt(KI, 3)", [&] { return text(s.setValueInt("KI", 3)); }, "false",
         {refused("KI", "3", "4")}},
        {"setValueBool(X, true)", [&] { return text(s.setValueBool("X", true)); }, "true", {}},
        {"getValueReal(X)", [&] { return text(s.getValueReal("X")); }, "1", {}},
        {"setValueString(FLAG, x)", [&] { return text(s.setValueString("FLAG", "x")); }, "false",
         {refused("FLAG", "x", "TRUE")}},
        {"setValueEnum(MODE, OFF)", [&] { return text(s.setValueEnum("MODE", "OFF")); }, "true", {}},
        {"getValueInt(MODE)", [&] { return text(s.getValueInt("MODE")); }, "1", {}},
        {"setValueEnum(MODE's index, 2)", [&] { return text(s.setValueEnum(mode, "2")); }, "true",
         {}},
        {"setValueString(LABEL's index, new)",
         [&] { return text(s.setValueString(m.index("LABEL"), "new")); }, "true", {}},
        {"setValueReal(0, 1)", [&] { return text(s.setValueReal(0, 1.0)); }, "false",
         {notFound("0")}},
        {"setValueAsString(A, {4,5,6})", [&] { return text(s.setValueAsString("A", "{4,5,6}")); },
         "true", {}},
        {"setValueAsString(X, 2.5)", [&] { return text(s.setValueAsString("X", "2.5")); }, "true",
         {}},
        {"setValueAsString(nosuch, 1)", [&] { return text(s.setValueAsString("nosuch", "1")); },
         "false", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        EXPECT_EQ(row.run(), row.result);
        // Reading the messages also clears them, so each row must account for exactly its own; a
        // row with an empty list proves that its call was silent.
        EXPECT_EQ(m.reports(), row.reports);
    }
    // MODE was set to OFF, stored as 1, and then by index with the text "2", which brought back
    // the number of ON.
    EXPECT_EQ(m.model.unkI[1], 2);
    EXPECT_EQ(m.model.unkS[0], "new");
    // The end pointer is exclusive, so this covers unkR[1..3], the three elements of A written
    // from the text {4,5,6}.
    EXPECT_EQ(std::vector<double>(m.model.unkR + 1, m.model.unkR + 4),
              (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(m.model.dyn[0], 2.5);
    // The characters belong to the variable.
    EXPECT_EQ(s.getValueStringAsCharPtr("LABEL"), m.model.unkS[0].c_str());
}

TEST(VariableAccess, WholeArraysSizesLookUpsAndAddresses)
{
    EngineModel m;
    INTEG_simula& s = m.model;
    // Reads fill row after row; a missing element stores the failure real and makes the result
    // false, a first extent of 0 reads nothing.
    double values[8] = {};
    // Fills M with 10 to 15 in storage order, so M[1,1] is 10, M[1,3] is 12 and M[2,1] is 13.
    for (int i = 0; i < 6; ++i) m.model.unkR[4 + i] = 10 + i;
    EXPECT_TRUE(s.getArray2D("M", values, 2, 3));
    EXPECT_EQ(std::vector<double>(values, values + 6), (std::vector<double>{10, 11, 12, 13, 14, 15}));
    // A has three elements, so the fourth read fails: the first three values are still delivered,
    // the last slot gets DBL_MIN and one message names A[4].
    EXPECT_FALSE(s.getArray1D("A", values, 4));
    EXPECT_EQ(std::vector<double>(values, values + 4), (std::vector<double>{1, 2, 3, DBL_MIN}));
    EXPECT_EQ(m.reports(), (std::vector<std::string>{unknown("A[4]")}));
    // A marker value: it survives the next call only if an extent of 0 leaves the buffer
    // untouched.
    values[0] = 99;
    EXPECT_TRUE(s.getArray1D("A", values, 0));
    EXPECT_EQ(values[0], 99);
    // M has two dimensions, so an element with three subscripts does not exist, even though each
    // subscript taken alone would be in range.
    EXPECT_FALSE(s.getArray3D("M", values, 1, 1, 1));
    EXPECT_EQ(m.reports(), (std::vector<std::string>{unknown("M[1,1,1]")}));
    // Writes go on after a refused element.
    double row[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(s.setArray2D("M", row, 2, 3));
    EXPECT_EQ(std::vector<double>(m.model.unkR + 4, m.model.unkR + 10),
              (std::vector<double>{1, 2, 3, 4, 5, 6}));
    // The first three values are written and A[4] is refused. The next place in storage, unkR[4],
    // is not spare room but M[1,1].
    EXPECT_FALSE(s.setArray1D("A", row, 4));
    EXPECT_EQ(m.model.unkR[3], 3);
    EXPECT_FALSE(s.setArray1D("nosuch", row, 2));
    EXPECT_EQ(m.reports(), (std::vector<std::string>{notFound("A[4]"), notFound("nosuch[1]"),
                                                     notFound("nosuch[2]")}));

    // Sizes by name and by the address of the first element; an unknown array or dimension is
    // fatal.
    EXPECT_EQ(s.sizeArrayName("M", 0), 6);
    EXPECT_EQ(s.sizeArrayName("M", 1), 2);
    EXPECT_EQ(s.sizeArrayName("M", 2), 3);
    EXPECT_EQ(s.dimArrayName("M"), 2);
    EXPECT_EQ(s.sizeArrayReal(&m.model.unkR[1], 0), 3);
    EXPECT_EQ(s.dimArrayReal(&m.model.unkR[4]), 2);
    EXPECT_THROW(s.sizeArrayName("M", 3), ERROR_INFO);
    EXPECT_THROW(s.sizeArrayName("M", -1), ERROR_INFO);
    EXPECT_THROW(s.sizeArrayName("nosuch", 0), ERROR_INFO);
    // This is the address of A[2], inside an array but not at its start, so it identifies no array
    // and the message can give only a placeholder name.
    EXPECT_THROW(s.dimArray(&m.model.unkR[2]), ERROR_INFO);
    // The four failures above each threw, but their messages stayed in the list and are read here
    // together. An unknown name given to sizeArrayName is reported with the dimArray text and code
    // 231, not with the 232 of a wrong dimension.
    EXPECT_EQ(m.reports(),
              (std::vector<std::string>{
                  "232 Error in function sizeArray...() Second argument (3) in function is wrong "
                  "(valid values are from 0 to 2)\n",
                  "232 Error in function sizeArray...() Second argument (-1) in function is wrong "
                  "(valid values are from 0 to 2)\n",
                  "231 Error in function dimArray...() Array address (nosuch) not found\n",
                  "231 Error in function dimArray...() Array address (UNKNOWN_ARRAY_NAME) not "
                  "found\n"}));

    // Look-ups and addresses.
    EXPECT_TRUE(s.existsVariable("m.X'"));
    EXPECT_FALSE(s.existsVariable("nosuch"));
    // The two look-ups fail differently: an unknown name gives -1, while the invalid index 0 gives
    // an empty name. Neither adds a message, as the next check of the reports shows.
    EXPECT_EQ(s.getVarIndex("nosuch"), -1);
    EXPECT_EQ(s.getVarName(0), "");
    EXPECT_EQ(s.getVarName(m.index("LABEL")), "LABEL");
    EXPECT_STREQ(s.getVarNameAsCharPtr(m.index("N")), "N");
    EXPECT_EQ(s.getNumberVars(), static_cast<int>(s.getSolver()->varNames.size()));
    // The address is that of the model's own storage, so it equals the element of dyn and not a
    // copy.
    EXPECT_EQ(s.getVarAddress("X"), &m.model.dyn[0]);
    EXPECT_EQ(s.getVarAddress("nosuch"), nullptr);
    // Both this and the unknown name give null, but only a variable that exists with an unsuitable
    // type leaves a message.
    EXPECT_EQ(s.getVarAddress("t_mode"), nullptr);
    EXPECT_EQ(m.reports(), (std::vector<std::string>{
                               "210 Trying to get the physical address of variable \"t_mode\" "
                               "with a not permitted type.\nCheck the User Manual.\n"}));
    // A value that is not negative comes back unchanged; the expression text serves only for the
    // message of the fatal case below.
    EXPECT_EQ(s.getAfterExpr(2.5, "t"), 2.5);
    EXPECT_THROW(s.getAfterExpr(-1.0, "t - 1"), ERROR_INFO);
    EXPECT_EQ(m.reports(), (std::vector<std::string>{
                               "669 The AFTER/AT expression (t - 1) cannot be negative "
                               "(-1.000000)\n"}));
}

TEST(VariableAccess, AddressOfAVectorElementByTag)
{
    TestSimula model;
    // The counts are set by hand together with the vectors, because getVarAddr checks a position
    // against the count. This one bounds dyn, as the message at the end of the test shows.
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
    // The constant vectors are local arrays that the model only points to, unlike the variable
    // vectors, which come from the alloc functions.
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
        // Held as an untyped pointer so that vectors of reals, integers, texts, types and tables
        // fit in one table.
        const void* address;
    };
    // The row for cteI computes its address in bytes: position 5 times 4 bytes per 32-bit integer
    // is 20. Tags are matched with regard to case, so "UNKR" finds nothing although "unkR" does.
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
    // Also covers the unknown tags: they give a null address without reporting anything, unlike
    // the positions out of range below.
    EXPECT_TRUE(model.results.empty());

    // A position outside the vector is a fatal error (raised on a started model) and no
    // address.
    for (const auto& [tag, position] : {std::pair<const char*, int>{"cteI", 6}, {"unkR", -1},
                                        {"typ", 2}, {"dyn", 2}}) {
        SCOPED_TRACE(tag);
        // Cleared on each pass so that exactly one message must come from this call. The positions
        // lie just outside: 6 for the six integers, 2 for vectors of two, and -1 below the start.
        model.results.clear();
        EXPECT_THROW(model.getVarAddr(tag, position), ERROR_INFO);
        ASSERT_EQ(model.results.size(), 1u);
        EXPECT_EQ(model.results[0].code, 244);
    }
    // The list still holds the message of the last pass, the one for dyn at position 2.
    EXPECT_EQ(model.results[0].message,
              "Position 2 lies outside the model vector dyn of 2 elements\n");
    // A model that was never set up or started gives a null address for the same kind of request
    // and does not throw.
    INTEG_simula alone;
    EXPECT_EQ(alone.getVarAddr("unkR", 0), nullptr);
}
