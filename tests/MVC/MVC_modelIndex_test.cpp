/*
 * Exercises how a model numbers its variables and finds them by index, name, ordinal, storage kind
 * and memory address. The tests of the index register symbols in a new TestModel, call
 * buildSymbols to sort and number them, and then query the result in both directions, from
 * position to name and back. Look-ups by name, kind, address and property record are also tried on
 * models that were never built, since they work from the registered entries. Each test has its own
 * models; the state that outlives a test is the global boundLawVariableNames, which the test using
 * it must clear.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MVC/MVC_symbol_prop.h"
#include "MVC_testModel.h"
#include "deckfiles/TKI_boundLawVariableNames.h"

using ::testing::HasSubstr;

namespace {

// Ordinary variables (two of them a derivative written both ways, one an element), internal
// variables, an enumeration type and a typeless entry (both left out), and two arrays.
void registerVariables(TestModel& model, const std::vector<std::string>& order)
{
    // The kind of a symbol follows from its name alone, so callers may pass the same names in
    // another order and still get the same set of variables.
    for (const std::string& name : order) {
        if (name == "DEBUG_LEVEL" || name == "TIME") model.add(name, REAL, INTERNAL_VAR);
        else if (name == "COLOR") model.add(name, ENUM_DECL, DATA_TYPE);
        else if (name == "nothing") model.add(name, REAL, NO_VAR_TYPE);
        else model.add(name);
    }
    // Each array also brings an ordinary variable, its "_first" symbol, so two arrays add two
    // names to the first list besides their own two positions at the end. Q comes before P so that
    // a sorted result cannot be mere insertion order.
    for (const char* array : {"Q", "P"}) {
        MVC_symbol_info* first = model.add(std::string(array) + "_first");
        model.arrayMap.emplace(array, MVC_arrayInfo(&model.owner, first, {1}));
    }
}

// Deliberately unsorted. Six of the ten names are ordinary; with the two "_first" symbols that
// makes 8, then 2 internal variables and 2 arrays, so the full index runs from 1 to 12.
const std::vector<std::string> kNames = {"b", "a", "x[2]'", "x_[2]'", "x[10]", "m.z",
                                         "DEBUG_LEVEL", "TIME", "COLOR", "nothing"};

// Every position of the index with its name, as the model answers it.
std::vector<std::string> indexNames(TestModel& model, int upTo)
{
    std::vector<std::string> names;
    // Positions count from 1. Asking for one more than the index holds adds an empty text at the
    // end, which lets callers check that nothing follows the last variable.
    for (int i = 1; i <= upTo; ++i) names.push_back(model.getSymbolNameByIndex(i));
    return names;
}

}  // namespace

// Fixes the layout of the index, with ordinary variables at 1 to 8, internal ones at 9 and 10 and
// arrays at 11 and 12, each group sorted by itself. It then checks that name and position convert
// into each other and that an invalid request gives a neutral answer.
TEST(VariableIndex, FirstListThenInternalThenArraysFromOne)
{
    TestModel model;
    registerVariables(model, kNames);
    // The character '[' sorts before '_', and '1' before '2', hence x[10], x[2]', x_[2]' in that
    // order and not by the value of the subscript.
    model.buildSymbols();
    // Names sort byte by byte, derivatives of elements with their underscores (x[2]' as x_[2]').
    const std::vector<std::string> first = {"P_first", "Q_first", "a",      "b",
                                            "m.z",     "x[10]",   "x[2]'", "x_[2]'"};
    const std::vector<std::string> whole = [&] {
        std::vector<std::string> names = first;
        names.insert(names.end(), {"DEBUG_LEVEL", "TIME", "P", "Q"});
        return names;
    }();
    EXPECT_EQ(model.varNames, first);
    EXPECT_EQ(model.internalNames, (std::vector<std::string>{"DEBUG_LEVEL", "TIME"}));
    EXPECT_EQ(indexNames(model, 12), whole);
    for (int i = 1; i <= 12; ++i) {
        SCOPED_TRACE(whole[i - 1]);
        EXPECT_EQ(model.getVarIndex(whole[i - 1]), i);
        EXPECT_NE(model.getSymbolByIndex(i), nullptr);
        EXPECT_STREQ(model.getSymbolNameByIndexText(i), whole[i - 1].c_str());
    }
    // An array's position leads to the entry and record held by its arrayMap element, not to those
    // of its "_first" variable, which has a position of its own.
    EXPECT_EQ(model.getSymbolByIndex(11), model.arrayMap.at("P").symbolEntry());
    EXPECT_EQ(model.getSymbolPropByIndex(12), model.arrayMap.at("Q").propertyRecord());
    EXPECT_EQ(model.getVarIndex("COLOR"), -1);
    EXPECT_EQ(model.getVarIndex("nothing"), -1);

    // Out of range: null, the empty text, -1.
    for (int index : {0, -1, 13}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(model.getSymbolByIndex(index), nullptr);
        EXPECT_EQ(model.getSymbolPropByIndex(index), nullptr);
        EXPECT_EQ(model.getSymbolNameByIndex(index), "");
        EXPECT_STREQ(model.getSymbolNameByIndexText(index), "");
    }
    EXPECT_EQ(model.getVarIndex("unknown"), -1);

    // The component form: A__B is looked up as A.B.
    EXPECT_EQ(model.getVarIndex("m__z"), model.getVarIndex("m.z"));
    EXPECT_EQ(model.findSymbol("m__z"), model.findSymbol("m.z"));

    // A second build changes nothing; a symbol added afterwards has a name but no index.
    const std::vector<std::string> before = indexNames(model, 13);
    model.add("late");
    model.buildSymbols();
    EXPECT_EQ(indexNames(model, 13), before);
    EXPECT_NE(model.findSymbol("late"), nullptr);
    EXPECT_EQ(model.getVarIndex("late"), -1);
}

// The index must depend on the set of names only, so that positions stay the same when the
// registration order changes.
TEST(VariableIndex, RegistrationOrderDoesNotChangeTheIndices)
{
    std::vector<std::string> order = kNames;
    TestModel reference;
    registerVariables(reference, order);
    reference.buildSymbols();
    const std::vector<std::string> expected = indexNames(reference, 13);
    for (int round = 0; round < 5; ++round) {
        // The shuffles build on each other from round to round. The reversed stretch grows from 2
        // to 6 names, which stays within the ten available.
        std::rotate(order.begin(), order.begin() + 3, order.end());
        std::reverse(order.begin(), order.begin() + round + 2);
        TestModel model;
        registerVariables(model, order);
        model.buildSymbols();
        EXPECT_EQ(indexNames(model, 13), expected);
    }
}

// Checks the offset of the arrays with longer lists: 10 ordinary and 46 internal variables fill 1
// to 56, so AA gets 57, ZZ gets 58 and 59 is past the end. The arrays are given no first symbol
// here and are numbered all the same.
TEST(VariableIndex, ArraysFollowTheFirstAndInternalLists)
{
    TestModel model;
    for (int i = 0; i < 10; ++i) model.add("v" + std::to_string(i));
    for (int i = 0; i < 46; ++i) model.add("I" + std::to_string(i), INTEGER, INTERNAL_VAR);
    for (const char* array : {"ZZ", "AA"})
        model.arrayMap.emplace(array, MVC_arrayInfo(&model.owner, nullptr, {2}));
    model.buildSymbols();
    EXPECT_EQ(model.getVarIndex("AA"), 57);
    EXPECT_EQ(model.getVarIndex("ZZ"), 58);
    EXPECT_EQ(model.getSymbolNameByIndex(57), "AA");
    EXPECT_EQ(model.getSymbolByIndex(59), nullptr);
}

// An active selection replaces the full index: position n then means the n-th selected entry, and
// variables outside the selection have no index until it is switched off.
TEST(VariableIndex, SelectionRenumbersTheIndex)
{
    TestModel model;
    registerVariables(model, kNames);
    model.buildSymbols();
    // These names must be read before the selection becomes active, because the same calls answer
    // with the renumbered positions afterwards.
    const std::string fifth = model.getSymbolNameByIndex(5);
    const std::string second = model.getSymbolNameByIndex(2);
    const std::string seventh = model.getSymbolNameByIndex(7);
    model.selection.append(5);
    model.selection.append(2);
    model.selection.append(5);  // a repeated index keeps its first position
    model.selectionActive = true;

    EXPECT_EQ(model.getSymbolNameByIndex(1), fifth);
    EXPECT_EQ(model.getSymbolNameByIndex(2), second);
    EXPECT_EQ(model.getSymbolByIndex(1), model.findSymbol(fifth));
    EXPECT_EQ(model.getVarIndex(fifth), 1);
    EXPECT_EQ(model.getVarIndex(second), 2);
    EXPECT_EQ(model.getVarIndex(seventh), -1);
    // With three entries selected, 4 is one past the end, and 5 is refused although it is valid in
    // the full index.
    for (int index : {0, 4, 5}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(model.getSymbolByIndex(index), nullptr);
        EXPECT_EQ(model.getSymbolPropByIndex(index), nullptr);
        EXPECT_EQ(model.getSymbolNameByIndex(index), "");
    }
    // A selected position that names no variable is invalid too.
    model.selection.append(0);
    model.selection.append(99);
    EXPECT_EQ(model.getSymbolByIndex(4), nullptr);
    EXPECT_EQ(model.getSymbolByIndex(5), nullptr);

    model.selectionActive = false;
    EXPECT_EQ(model.getVarIndex(seventh), 7);
}

// Covers what buildSymbols does besides numbering: it hands out missing ordinals and collects the
// names of variables with a bound law number.
TEST(VariableIndex, OrdinalsBoundLawsAndElementProperties)
{
    TestModel model;
    registerVariables(model, kNames);
    model.findSymbol("b")->setOrdinal(5);
    model.findSymbol("a")->setBoundLawNumber(1);
    // The set is global, so it is emptied before the build and again at the end; otherwise names
    // from one test could reach another.
    boundLawVariableNames.clear();
    MVC_symbol_prop* xRecord = model.addSymbolProp("x", "", "", false, false, false, "NO", "NO");
    model.buildSymbols();
    // Unassigned ordinals follow the largest one, in index order.
    EXPECT_EQ(model.findSymbol("DEBUG_LEVEL")->ordinal(), 6);
    EXPECT_EQ(model.findSymbol("P_first")->ordinal(), 7);
    EXPECT_EQ(model.findSymbol("b")->ordinal(), 5);
    EXPECT_EQ(model.findSymbolByOrdinal(10), model.findSymbol("a"));
    EXPECT_EQ(model.arrayMap.at("P").symbolEntry()->ordinal(), 15);
    EXPECT_EQ(boundLawVariableNames, (std::set<std::string>{"a"}));
    // An element takes the record of its array; a derivative of one does not.
    EXPECT_EQ(model.getSymbolPropByIndex(model.getVarIndex("x[10]")), xRecord);
    EXPECT_EQ(model.getSymbolPropByIndex(model.getVarIndex("x[2]'")), nullptr);
    const std::vector<std::string> listed = model.listVariableNames(false);
    // The record of x, registered with its first flag false, takes x[10] out of the listing; x[2]'
    // stays because that record does not apply to it.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "x[10]"), 0);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "x[2]'"), 1);
    boundLawVariableNames.clear();
}

// A further name points to an entry that already has one. It is listed when the argument is false
// and dropped when it is true, which leaves the same names as listSymbolNames.
TEST(VariableIndex, ListingsLeaveOutTypesInternalsAndFurtherNames)
{
    TestModel model;
    registerVariables(model, kNames);
    model.alias("a_again", model.findSymbol("a"));
    model.buildSymbols();
    EXPECT_EQ(model.listSymbolNames(), (std::vector<std::string>{"P_first", "Q_first", "a", "b",
                                                                 "m.z", "x[10]", "x[2]'", "x_[2]'"}));
    const std::vector<std::string> all = model.listVariableNames(false);
    const std::vector<std::string> own = model.listVariableNames(true);
    EXPECT_EQ(std::count(all.begin(), all.end(), "a_again"), 1);
    EXPECT_EQ(std::count(own.begin(), own.end(), "a_again"), 0);
    EXPECT_EQ(own, model.listSymbolNames());
    EXPECT_TRUE(model.hasSymbols());
    EXPECT_FALSE(TestModel().hasSymbols());
}

// Looks up a name from a storage kind and a slot number. The fast way reads the name tables, where
// "der" and "ldr" share the table of "dyn" and add a quote to the name; the slow way compares the
// kind and slot given when the symbol was added.
TEST(VariableIndex, NamesByStorageKind)
{
    TestModel model;
    model.add("speed", REAL, DYNAMIC, "dyn", 3);
    model.add("count", INTEGER, ALGEBRAIC, "unkI", 1);
    model.dynNames[3] = "speed";
    model.unkINames[1] = "count";
    // No symbol called flow is registered, so this name can be found through the table but not by
    // walking the map.
    model.unkRNames[0] = "flow";
    struct Case {
        const char* kind;
        int index;
        bool fast;
        const char* name;
    };
    const Case cases[] = {
        {"dyn", 3, true, "speed"},   {"der", 3, true, "speed'"},   {"ldr", 3, true, "speed'"},
        {"unkR", 0, true, "flow"},   {"unkI", 1, true, "count"},   {"dyn", 4, true, "UNKNOWN_VAR"},
        {"der", 9, true, "UNKNOWN_VAR"},
        // Without the fast look-up (or for other kinds) the symbol map is walked.
        {"dyn", 3, false, "speed"},  {"unkI", 1, false, "count"},  {"unkR", 0, false, "UNKNOWN_VAR"},
        {"cteR", 0, true, "UNKNOWN_VAR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.index));
        EXPECT_EQ(model.getVarNameByKind(c.kind, c.index, c.fast), c.name);
    }
}

// Property records belong to names, and an element without its own record falls back on that of
// its array. Reading through findSymbolProp shares the array's record, whereas ensureSymbolProp
// gives the element one that may be changed.
TEST(VariableIndex, PropertyRecordsOfNames)
{
    TestModel model;
    model.add("T");
    model.add("T[2]");
    model.add("U[1]");
    // Defaults register nothing; a second record of a name is refused.
    EXPECT_EQ(model.addSymbolProp("T", "", "", true, false, false, "NO", "NO"), nullptr);
    MVC_symbol_prop* tRecord = model.addSymbolProp("T", "alias", "", true, true, false, "NO", "NO");
    ASSERT_NE(tRecord, nullptr);
    EXPECT_EQ(model.addSymbolProp("T", "other", "", true, true, false, "NO", "NO"), nullptr);
    EXPECT_EQ(model.propertyMap.at("T")->alias(), "alias");

    bool found = false;
    bool byPrefix = false;
    // The second flag tells the caller that the record came from the array T and not from T[2]
    // itself.
    EXPECT_EQ(model.findSymbolProp("T[2]", found, byPrefix), tRecord);
    EXPECT_TRUE(found);
    EXPECT_TRUE(byPrefix);
    EXPECT_EQ(model.findSymbolProp("nothing", found, byPrefix), nullptr);
    EXPECT_FALSE(found);

    // The element gets a copy of its array's record; changing it leaves the array's alone.
    MVC_symbol_prop* element = model.ensureSymbolProp("T[2]");
    ASSERT_NE(element, nullptr);
    EXPECT_NE(element, tRecord);
    EXPECT_EQ(element->alias(), "alias");
    element->setTraced(true);
    EXPECT_FALSE(tRecord->traced());
    EXPECT_EQ(model.ensureSymbolProp("T[2]"), element);
    EXPECT_EQ(model.ensureSymbolProp("T"), tRecord);
    // A variable without a record gets the defaults; an unknown one nothing.
    MVC_symbol_prop* fresh = model.ensureSymbolProp("U[1]");
    ASSERT_NE(fresh, nullptr);
    // Such a record can exist only by this route, as addSymbolProp registers nothing when all
    // values are the defaults.
    EXPECT_TRUE(fresh->hasDefaultValues());
    EXPECT_EQ(model.ensureSymbolProp("V"), nullptr);
}

// Covers reading and writing values, including which failures leave a report with the owner. The
// codes are compared as one list, so the order of the calls matters.
TEST(VariableIndex, ValuesByIndexAndNameWithTheirReports)
{
    TestModel model;
    MVC_symbol_info* constant = model.add("c", REAL, CTE);
    model.reals[0] = 3.0;
    model.add("tab", TABLE_1D);
    model.buildSymbols();
    model.owner.digits = 3;
    model.reals[0] = 3.14159;

    EXPECT_EQ(model.getSymbolValueStringByName("c"), "3.14");
    EXPECT_EQ(model.getSymbolValueStringByIndex(1), "3.14");
    // The digits are significant ones: the owner's 3 give 3.14, and the explicit 5 overrides them
    // and gives 3.1416.
    EXPECT_EQ(model.getSymbolValueString(constant, "c", 5), "3.1416");
    EXPECT_EQ(model.getSymbolValueStringByIndex(7), "-UNKNOWN_VAL-");
    EXPECT_EQ(model.getSymbolValueStringByName("none"), "-UNKNOWN_VAL-");

    EXPECT_FALSE(model.setValueOfName("c", TKI_value(4.0)));
    // A constant refuses 4 but accepts a value that differs from its own by only 0.000001. Nothing
    // is written even then, as the exact comparison with 3.14159 below shows.
    EXPECT_TRUE(model.setValueAtIndex(1, TKI_value(3.141591)));
    EXPECT_FALSE(model.setValueAtIndex(9, TKI_value(1.0)));
    // In call order: 202 for index 7, 202 for the name none, 977 for the refused 4, and 202 for
    // index 9. The accepted value leaves no report, so the message about c is at position 2.
    EXPECT_EQ(model.owner.codes(), (std::vector<int>{202, 202, 977, 202}));
    EXPECT_THAT(model.owner.reports[2].message,
                HasSubstr("Cannot set \"c\" with the new value 4 (actual value is 3.14159), probably"));

    TKI_value value;
    EXPECT_TRUE(model.getSymbolValue("c", value));
    EXPECT_EQ(value.realValue(), 3.14159);
    EXPECT_FALSE(model.getSymbolValue("none", value));

    std::string units = "unchanged";
    EXPECT_FALSE(model.getUnitsByName("none", units));
    EXPECT_EQ(units, "unchanged");
    EXPECT_TRUE(model.getUnitsByName("c", units));
    EXPECT_EQ(units, "kg");
    EXPECT_EQ(model.getTypeByName("tab"), TABLE_1D);
    EXPECT_EQ(model.getCategoryByName("c"), CTE);
    EXPECT_EQ(model.getTypeByName("none"), 0);

    // Emptied so that the list below holds only what the address look-ups report: an unknown name
    // gives null silently, while the table gives null with code 210.
    model.owner.reports.clear();
    EXPECT_EQ(model.getValueAddressByName("c"), &model.reals[0]);
    EXPECT_EQ(model.getValueAddressByName("none"), nullptr);
    EXPECT_EQ(model.getValueAddressByName("tab"), nullptr);
    EXPECT_EQ(model.owner.codes(), std::vector<int>{210});
    EXPECT_THAT(model.owner.reports[0].message,
                HasSubstr("Trying to get the physical address of variable \"tab\""));
}

// An address leads to the current entry of a name even when it belongs to an earlier entry that
// was replaced, and each answer found is remembered.
TEST(VariableIndex, SymbolsByAddressAreCached)
{
    TestModel model;
    MVC_symbol_info* old = model.add("x");
    double newer = 0.0;
    auto* replacing = new MVC_symbol_info("x", &model.owner, "", REAL, ALGEBRAIC, &newer, "unkR", 0,
                                          0, 0, true, nullptr, -1);
    // The link to the old entry is what connects its address, reals[0], with the replacing one,
    // since the map no longer holds the old entry directly.
    replacing->setPreviousEntry(old);
    model.symbolMap["x"] = replacing;
    MVC_symbol_info* y = model.add("y");
    EXPECT_EQ(model.findSymbolByAddress(&newer), replacing);
    EXPECT_EQ(model.findSymbolByAddress(&model.reals[0]), replacing);
    EXPECT_EQ(model.findSymbolByAddress(&model.reals[1]), y);
    EXPECT_EQ(model.findSymbolByAddress(nullptr), nullptr);
    // Three different addresses were resolved; the null request adds nothing to the cache.
    EXPECT_EQ(model.addressCache->size(), 3u);
    // A cached address keeps its answer.
    model.symbolMap.erase("y");
    EXPECT_EQ(model.findSymbolByAddress(&model.reals[1]), y);
    // Once erased from the map, y is deleted by the test itself. This has to come after the last
    // look-up, because the cache still holds the pointer.
    delete y;
}

// Only the first double underscore becomes a dot, and the rest is whatever follows it, so A__B__C
// gives A.B__C and B__C. One dot at the end is removed, which is why MOTOR__ ends up as MOTOR;
// this trimming happens without a split too.
TEST(VariableIndex, ComponentFormOfNames)
{
    struct Case {
        const char* name;
        bool split;
        const char* component;
        const char* rest;
    };
    const Case cases[] = {
        {"MOTOR__SPEED", true, "MOTOR.SPEED", "SPEED"},
        {"MOTOR__", true, "MOTOR", ""},
        {"MOTOR__SPEED.", true, "MOTOR.SPEED", "SPEED"},
        {"__X", true, ".X", "X"},
        {"A__B__C", true, "A.B__C", "B__C"},
        {"plain.name", false, "plain.name", ""},
        {"N'.", false, "N'", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting "?" proves that both outputs are overwritten even when the function returns
        // false.
        std::string component = "?";
        std::string rest = "?";
        EXPECT_EQ(splitComponentName(c.name, component, rest), c.split);
        EXPECT_EQ(component, c.component);
        EXPECT_EQ(rest, c.rest);
        EXPECT_EQ(componentName(c.name), c.component);
    }
}
