// The function library's conversions, value texts and variable names, and its enumeration and
// set functions, with and without a main model.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "MVC/MVC_symbol_info.h"
#include "core/INTEG_variable.h"
#include "kernel/INTEG_functions.h"
#include "plant_model.h"
#include "test_support.h"

using testsupport::PlantModel;

TEST(FunctionConversions, TextsToValues)
{
    INTEG_functions f(nullptr);
    struct Bool {
        const char* text;
        int value;
    };
    // Only the exact text TRUE counts as true; another case, a trailing space or "1" gives 0
    // without an error.
    for (const Bool& row : {Bool{"TRUE", 1}, Bool{"true", 0}, Bool{"TRUE ", 0}, Bool{"1", 0},
                            Bool{"", 0}, Bool{"FALSE", 0}}) {
        EXPECT_EQ(f.stringToBool(row.text), row.value) << row.text;
    }
    struct Real {
        const char* text;
        double value;
    };
    // A leading space is accepted, but the number must reach the end of the text: even one
    // trailing space gives 0. A caller therefore can't tell a failed conversion from a real zero.
    for (const Real& row : {Real{"1.5", 1.5}, Real{" 1.5", 1.5}, Real{"-2e3", -2000.0},
                            Real{"1.5 ", 0.0}, Real{"1,5", 0.0}, Real{"", 0.0}, Real{"x", 0.0},
                            Real{"1.5x", 0.0}}) {
        EXPECT_EQ(f.stringToReal(row.text), row.value) << row.text;
    }
    struct Int {
        const char* text;
        int value;
    };
    // Integers are read more loosely than reals: the leading number counts and the rest is
    // ignored, so "3.9" gives 3.
    for (const Int& row : {Int{"12abc", 12}, Int{"abc", 0}, Int{" -7", -7}, Int{"42", 42},
                           Int{"", 0}, Int{"3.9", 3}}) {
        EXPECT_EQ(f.stringToInteger(row.text), row.value) << row.text;
    }
}

TEST(FunctionConversions, ValuesToTexts)
{
    INTEG_functions f(nullptr);
    // The bit texts forward to the number-text helpers.
    EXPECT_EQ(f.realToHex(-2.0, 0), "C000 0000 0000 0000");
    // The fields are sign, exponent and fraction: 1.0 has sign 0, biased exponent 1023, which is
    // 3FF, and an empty fraction.
    EXPECT_EQ(f.realToHex(1.0, 1), "0 3FF 0");
    EXPECT_EQ(f.realToBinary(1.0), "0 01111111111 " + std::string(52, '0'));

    EXPECT_EQ(f.boolToString(1), "TRUE");
    // boolToString takes only 1 as true, whereas gvalBool also accepts 2. The two can't be
    // exchanged for values other than 0 and 1.
    EXPECT_EQ(f.boolToString(2), "FALSE");
    EXPECT_EQ(f.boolToString(-1), "FALSE");
    EXPECT_EQ(f.gvalBool(2), "TRUE");
    EXPECT_EQ(f.gvalBool(0), "FALSE");
    EXPECT_EQ(f.gvalBool(true), "TRUE");
    EXPECT_EQ(f.integerToString(-42), "-42");
    EXPECT_EQ(f.asString(0.1), "0.1");
    // The cast selects the pointer overload; a null pointer gives an empty text instead of being
    // read.
    EXPECT_EQ(f.asString(static_cast<bool*>(nullptr)), "");
    bool flag = true;
    EXPECT_EQ(f.asString(&flag), "TRUE");
    int count = 12;
    EXPECT_EQ(f.asString(&count), "12");
    double half = 0.5;
    EXPECT_EQ(f.asString(&half), "0.5");
    EXPECT_EQ(f.convert_char_ptr_to_string(nullptr), "");
    EXPECT_EQ(f.concatStrings("ab", "cd"), "abcd");
    // The five characters include a NUL, and the text is cut there.
    EXPECT_EQ(f.gvalString(std::string("ab\0cd", 5)), "ab");

    // realToString is the stream's general format, as coreutils' printf writes it.
    struct Row {
        double value;
        int digits;
        const char* format;
    };
    const Row rows[] = {{0.1, 17, "%.17g"}, {1e21, 6, "%.6g"}, {123456.0, 3, "%.3g"},
                        {-0.000125, 2, "%.2g"}, {1.0, 17, "%.17g"}};
    for (const Row& row : rows) {
        // Seventeen digits identify the double for the shell's printf, and the C locale keeps its
        // decimal point a dot.
        char value[64];
        std::snprintf(value, sizeof value, "%.17g", row.value);
        const std::string command =
            std::string("printf '") + row.format + "' " + testsupport::shellQuote(value);
        const auto printed = testsupport::runCommand("LC_ALL=C " + command);
        ASSERT_EQ(printed.exitCode, 0) << command;
        EXPECT_EQ(f.realToString(row.value, row.digits), printed.output) << command;
        EXPECT_EQ(INTEG_functions::realToString(nullptr, row.value, row.digits), printed.output);
    }
    EXPECT_EQ(f.realToString(0.1, 17), "0.10000000000000001");
}

TEST(FunctionConversions, NamesOfTheVariablesThatHoldAValue)
{
    PlantModel model;
    model.solver();
    INTEG_functions f(&model);
    // Not a variable of the model, so the lookup by address finds no name for it.
    const double local = 1.0;
    EXPECT_EQ(f.gnameReal(model.dyn[0]), "S2");
    EXPECT_EQ(INTEG_functions::gnameReal(&model, model.dyn[2]), "A1");
    EXPECT_EQ(f.gnameReal(local), "Not-Found");
    // The address decides, not the value: a text equal to LABEL's is not LABEL.
    const auto* label =
        static_cast<const std::string*>(model.getSolver()->findSymbol("LABEL")->valueAddress());
    const std::string copy = *label;
    EXPECT_EQ(f.gnameString(*label), "LABEL");
    EXPECT_EQ(f.gnameString(copy), "Not-Found");
    const auto* n = static_cast<const int*>(model.getSolver()->findSymbol("N")->valueAddress());
    EXPECT_EQ(f.gnameInt(*n), "N");
    EXPECT_EQ(f.gnameBool(*n), "N");  // the type is not checked
    // Without a model the answer is an empty text, not "Not-Found".
    EXPECT_EQ(INTEG_functions(nullptr).gnameReal(model.dyn[0]), "");
}

TEST(FunctionEnumerations, SetsAndLiterals)
{
    PlantModel model;
    model.solver();
    INTEG_functions f(&model);
    // Values count from 1, so ONE is 1 and FOUR is 4. The set keeps its members in the order
    // given: TWO, FOUR, THREE. It has three members while the list has four names, a difference
    // the literal lookups below depend on.
    const char* names[] = {"ONE", "TWO", "THREE", "FOUR", nullptr};
    int members[] = {2, 4, 3};
    INTEG_enumType set;
    set.insert(names, 3, members);

    EXPECT_EQ(f.setofSize(&set), 3);
    // Positions count from 1: the value 3 is the third member. 0 means that the value is not in
    // the set.
    EXPECT_EQ(f.setofPos(&set, 3), 3);
    EXPECT_EQ(f.setofPos(&set, 1), 0);
    EXPECT_EQ(f.setofElem(&set, 2), 4);
    model.results.clear();
    // An index outside 1 to 3 is moved to the nearest end and reported: 0 gives the first member,
    // 2, and 4 gives the last, 3.
    EXPECT_EQ(f.setofElem(&set, 0), 2);
    EXPECT_EQ(f.setofElem(&set, 4), 3);
    ASSERT_EQ(model.results.size(), 2u);
    EXPECT_EQ(model.results[0].code, 980);
    EXPECT_EQ(model.results[0].message,
              "Detected wrong index (0) in function setOfElem. Corrected to the nearest valid "
              "index (1).\n");
    EXPECT_EQ(model.results[1].message,
              "Detected wrong index (4) in function setOfElem. Corrected to the nearest valid "
              "index (3).\n");

    // A known name count: the place among the first size names.
    // (Unknown literals are the fatal 244; here its report returns.)
    model.math = false;
    EXPECT_EQ(f.setofElemString(&set, "THREE"), 3);
    model.results.clear();
    // FOUR is a member by value, yet it is refused, because this lookup searches names and stops
    // after as many as the set has members.
    EXPECT_EQ(f.setofElemString(&set, "FOUR"), -1);  // past the first three names
    ASSERT_EQ(model.results.size(), 1u);
    EXPECT_EQ(model.results[0].code, 244);
    EXPECT_EQ(model.results[0].message, "Enumerative value FOUR not found in the ENUM definition\n");
    // A set larger than its name list compares only the names there are.
    int many[] = {1, 2, 3, 4, 1, 2, 3, 4};
    INTEG_enumType large;
    large.insert(names, 8, many);
    // The set claims eight members but the list holds four names, so the search has to end at the
    // null entry.
    EXPECT_EQ(f.setofElemString(&large, "FOUR"), 4);
    EXPECT_EQ(f.setofElemString(&large, "SIX"), -1);
    // Without a known count: the member whose literal it is.
    INTEG_enumType uncounted;
    // Filling the fields directly, without insert, leaves the name count unknown. The lookup then
    // goes through the members: FOUR has value 4 and is one, ONE has value 1 and is not.
    uncounted.names = names;
    uncounted.size = 3;
    uncounted.values = members;
    EXPECT_EQ(f.setofElemString(&uncounted, "FOUR"), 4);
    EXPECT_EQ(f.setofElemString(&uncounted, "ONE"), -1);

    EXPECT_EQ(f.gvalEnumByType(&set, 3), "THREE");
    // A value outside the set gives no error: it falls back to the first member, whose value 2 is
    // named TWO.
    EXPECT_EQ(f.gvalEnumByType(&set, 0), "TWO");   // the first member's name
    EXPECT_EQ(f.gvalEnumByType(&set, 99), "TWO");

    // Definitions by name (as written, with the library name, in the built-in library) or by
    // index; the literal of a variable's value.
    EXPECT_EQ(f.nEnumTypes(), 1);
    EXPECT_EQ(f.eGetEnumDef(nullptr, 0), &model.typ[0]);
    // The index counts only when the name is null. A name that is given decides alone, so an
    // unknown one gives null and a known one works even with index -1.
    EXPECT_EQ(f.eGetEnumDef("no_such_type", 99), nullptr);
    EXPECT_NE(f.eGetEnumDef("t_integMethods", -1), nullptr);
    EXPECT_NE(f.eGetEnumDef("MODE", -1), nullptr);
    EXPECT_EQ(f.gvalEnum2("t_mode", 2), "ON");
    EXPECT_EQ(f.gvalEnum2("t_integMethods", 13), "EULER");
    // A failed lookup returns its message in place of the literal, so a caller receives it as
    // ordinary text.
    EXPECT_EQ(f.gvalEnum2("nope", 1),
              "<<ENUM name \"nope\" used in function gvalEnum2() not found, perhaps you need to "
              "write the library name (eg CONTROL.myType)>>");
    EXPECT_EQ(f.gvalEnumValue("SYSTEM_MDL_LIB", "t_integMethods", 1), "DASSL");
    EXPECT_EQ(f.gvalEnumValue("X", "nope", 1),
              "<<ENUM name \"X.nope\" used in function gvalEnum2() not found>>");
    ASSERT_TRUE(model.getSolver()->setValueAsString("MODE", "ON", false, true));
    const auto* mode = static_cast<const int*>(model.getSolver()->findSymbol("MODE")->valueAddress());
    EXPECT_EQ(f.gvalEnum(*mode), "ON");
    // The copy holds the same value but has another address, so the enumeration it belongs to
    // can't be found.
    const int local = *mode;
    EXPECT_EQ(f.gvalEnum(local), "gvalEnum() is not valid in this context.Try gvalEnumByType()");
}

TEST(FunctionEnumerations, WithoutAMainModel)
{
    INTEG_functions f(nullptr);
    const char* names[] = {"A", nullptr};
    int members[] = {1};
    INTEG_enumType set;
    set.insert(names, 1, members);
    EXPECT_EQ(f.nEnumTypes(), -1);
    EXPECT_EQ(f.setofSize(&set), 1);
    // 5 is not a member, yet the position is 1; with a model a value outside the set gives 0.
    EXPECT_EQ(f.setofPos(&set, 5), 1);
    EXPECT_EQ(f.setofElem(&set, 5), 1);
    // Even a literal that is in the name list gives -1 when there is no model.
    EXPECT_EQ(f.setofElemString(&set, "A"), -1);
    EXPECT_EQ(f.eGetEnumDef(nullptr, 0), nullptr);
    const int value = 1;
    // The value texts are empty here, without the "not found" messages that a model brings.
    EXPECT_EQ(f.gvalEnum(value), "");
    EXPECT_EQ(f.gvalEnum2("t", value), "");
    EXPECT_EQ(f.gvalEnumValue("L", "t", value), "");
}
