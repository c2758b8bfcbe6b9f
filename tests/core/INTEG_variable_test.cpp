/*
 * Checks that an INTEG_variable record starts cleared and is carried over whole by copy and move,
 * and that an INTEG_enumType counts its names once and then keeps that count. The record tests
 * share filledRecord, which leaves no field at its default, and expectSameRecord, which compares
 * field by field, so a field dropped by a copy shows up as a mismatch. A new field has to be added
 * to both helpers and to the default test, or nothing here covers it. The enum tests follow the
 * pair countMark and count, which decides whether names are counted again.
 */
#include "core/INTEG_variable.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <utility>

namespace {

// Every field set to a value other than its default.
INTEG_variable filledRecord()
{
    INTEG_variable v;
    v.name = "PIPE.T.";
    v.settable = true;
    v.value = "TRUE";
    v.valueCopy = "TRUE";
    v.hasOptions = true;
    v.options = "FALSE*TRUE";
    v.type = BOOLEAN;
    v.typeName = "BOOLEAN";
    v.category = DERIVATIVE;
    v.categoryName = "DERIVATIVE";
    v.description = "Description is not available.";
    v.units = "\"K\"";
    v.minValue = -1.5;
    v.maxValue = 2.5;
    v.jacobianPosition = 4;
    v.isState = true;
    v.inBoundBlock = true;
    v.extraText1 = "e1";
    v.extraText2 = "e2";
    v.extraText3 = "e3";
    v.outputAllowed = true;
    v.numericFlag1 = true;
    v.numericFlag2 = true;
    v.symbolFlag16 = true;
    v.symbolFlag18 = true;
    v.symbolFlag17 = true;
    v.alias = "al";
    v.station = "st";
    v.deckInput = "PUBLIC";
    v.deckOutput = "PRIVATE";
    v.symbolId = 77;
    v.index = 12;
    return v;
}

// Uses EXPECT rather than ASSERT, so one run reports every differing field instead of stopping at
// the first.
void expectSameRecord(const INTEG_variable& a, const INTEG_variable& b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.settable, b.settable);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.valueCopy, b.valueCopy);
    EXPECT_EQ(a.hasOptions, b.hasOptions);
    EXPECT_EQ(a.options, b.options);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.typeName, b.typeName);
    EXPECT_EQ(a.category, b.category);
    EXPECT_EQ(a.categoryName, b.categoryName);
    EXPECT_EQ(a.description, b.description);
    EXPECT_EQ(a.units, b.units);
    // Exact comparison is right for these doubles, as a copy does no arithmetic and has to give
    // back the same value.
    EXPECT_EQ(a.minValue, b.minValue);
    EXPECT_EQ(a.maxValue, b.maxValue);
    EXPECT_EQ(a.jacobianPosition, b.jacobianPosition);
    EXPECT_EQ(a.isState, b.isState);
    EXPECT_EQ(a.inBoundBlock, b.inBoundBlock);
    EXPECT_EQ(a.extraText1, b.extraText1);
    EXPECT_EQ(a.extraText2, b.extraText2);
    EXPECT_EQ(a.extraText3, b.extraText3);
    EXPECT_EQ(a.outputAllowed, b.outputAllowed);
    EXPECT_EQ(a.numericFlag1, b.numericFlag1);
    EXPECT_EQ(a.numericFlag2, b.numericFlag2);
    EXPECT_EQ(a.symbolFlag16, b.symbolFlag16);
    EXPECT_EQ(a.symbolFlag18, b.symbolFlag18);
    EXPECT_EQ(a.symbolFlag17, b.symbolFlag17);
    EXPECT_EQ(a.alias, b.alias);
    EXPECT_EQ(a.station, b.station);
    EXPECT_EQ(a.deckInput, b.deckInput);
    EXPECT_EQ(a.deckOutput, b.deckOutput);
    EXPECT_EQ(a.symbolId, b.symbolId);
    EXPECT_EQ(a.index, b.index);
}

}  // namespace

TEST(IntegVariableRecord, DefaultIsAllEmptyAndZero)
{
    // A default record over storage that held other bytes must still come out cleared.
    alignas(INTEG_variable) unsigned char storage[sizeof(INTEG_variable)];
    for (unsigned char& b : storage) b = 0xA5;
    INTEG_variable* v = new (storage) INTEG_variable();
    for (const std::string* text : {&v->name, &v->value, &v->valueCopy, &v->options, &v->typeName,
                                    &v->categoryName, &v->description, &v->units, &v->extraText1,
                                    &v->extraText2, &v->extraText3, &v->alias, &v->station,
                                    &v->deckInput, &v->deckOutput})
        EXPECT_TRUE(text->empty());
    for (bool flag : {v->settable, v->hasOptions, v->isState, v->inBoundBlock, v->outputAllowed,
                      v->numericFlag1, v->numericFlag2, v->symbolFlag16, v->symbolFlag18, v->symbolFlag17})
        EXPECT_FALSE(flag);
    EXPECT_EQ(v->type, UNKNOWN_TYPE);
    EXPECT_EQ(v->category, NO_VAR_TYPE);
    EXPECT_EQ(v->minValue, 0.0);
    EXPECT_EQ(v->maxValue, 0.0);
    EXPECT_EQ(v->jacobianPosition, 0);
    EXPECT_EQ(v->symbolId, 0);
    EXPECT_EQ(v->index, 0);
    // The object was built in a plain byte array, so nothing destroys it automatically; without
    // this call the destructors of its strings would not run.
    v->~INTEG_variable();
}

TEST(IntegVariableRecord, CopyAndMoveTakeEveryField)
{
    const INTEG_variable original = filledRecord();

    INTEG_variable copied(original);
    expectSameRecord(copied, original);

    INTEG_variable assigned;
    assigned = original;
    expectSameRecord(assigned, original);

    // A second filled record is moved from, so that original stays intact as the reference for the
    // later comparisons.
    INTEG_variable source = filledRecord();
    INTEG_variable moved(std::move(source));
    expectSameRecord(moved, original);

    INTEG_variable moveAssigned;
    moveAssigned = std::move(moved);
    expectSameRecord(moveAssigned, original);

    // A cleared record assigned over a filled one clears it.
    assigned = INTEG_variable();
    expectSameRecord(assigned, INTEG_variable());
}

TEST(IntegEnumTypeCount, InsertCountsNamesOnceAndSetsTheMark)
{
    // The null entry ends the list for the counting. The arrays are stored by address, so they
    // have to outlive the enum object that refers to them.
    const char* three[] = {"A", "B", "C", nullptr};
    const char* five[] = {"A", "B", "C", "D", "E", nullptr};
    int values3[] = {1, 2, 3};
    int values5[] = {1, 2, 3, 4, 5};

    INTEG_enumType e;
    e.insert(three, 3, values3);
    // The mark 345345 says that count has been worked out; with it set, later calls keep count as
    // it stands.
    EXPECT_EQ(e.countMark, 345345);
    EXPECT_EQ(e.count, 3);
    EXPECT_EQ(e.maxElems(), 3);
    EXPECT_EQ(e.names, three);
    EXPECT_EQ(e.size, 3);
    EXPECT_EQ(e.values, values3);

    // A later insert stores the new arrays but keeps the count computed first.
    e.insert(five, 5, values5);
    EXPECT_EQ(e.names, five);
    EXPECT_EQ(e.size, 5);
    EXPECT_EQ(e.values, values5);
    EXPECT_EQ(e.maxElems(), 3);

    // The count is that of the names before the null entry, not the size argument.
    INTEG_enumType shortList;
    // Counting goes A, B, C, null and so gives 3, while size just keeps the 7 it was handed.
    shortList.insert(three, 7, values5);
    EXPECT_EQ(shortList.maxElems(), 3);
    EXPECT_EQ(shortList.size, 7);
}

TEST(IntegEnumTypeCount, WithoutNamesTheCountIsZero)
{
    INTEG_enumType inserted;
    // A null names pointer counts as an empty list, and the mark is set even then, so a count of
    // zero is a computed result like any other.
    inserted.insert(nullptr, 0, nullptr);
    EXPECT_EQ(inserted.countMark, 345345);
    EXPECT_EQ(inserted.count, 0);
    EXPECT_EQ(inserted.maxElems(), 0);

    INTEG_enumType fresh;
    EXPECT_NE(fresh.countMark, 345345);
    // The mark has to be checked before this call, because maxElems itself counts and sets it.
    EXPECT_EQ(fresh.maxElems(), 0);
    EXPECT_EQ(fresh.countMark, 345345);
}

TEST(IntegEnumTypeCount, MaxElemsCountsOnFirstUseAndAssignmentCopiesTheMark)
{
    const char* names[] = {"ON", "OFF", nullptr};
    INTEG_enumType e;
    // Setting names directly bypasses insert, so nothing is counted until maxElems walks ON, OFF
    // and the null entry and gets 2.
    e.names = names;
    EXPECT_EQ(e.maxElems(), 2);
    EXPECT_EQ(e.countMark, 345345);

    INTEG_enumType copy;
    copy = e;
    const char* more[] = {"X", "Y", "Z", nullptr};
    copy.insert(more, 3, nullptr);
    EXPECT_EQ(copy.maxElems(), 2);  // the copied mark keeps the copied count
    EXPECT_EQ(copy.names, more);
}
