/*
 * Checks the array record: its dimensions, the elements it gathers by following the chain from a
 * first symbol, and the symbol entry and property record it owns. Elements are gathered on demand,
 * so the order of calls within a test matters. The copy test then checks what is shared between
 * records, what is duplicated, and that the elements outlive the records.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "MVC/MVC_arrayInfo.h"
#include "MVC/MVC_symbol_prop.h"
#include "MVC_testModel.h"

TEST(ArrayRecord, DimensionsAndElementsFromTheChain)
{
    TestModel model;
    MVC_symbol_info* a1 = model.add("A[1]");
    MVC_symbol_info* a2 = model.add("A[2]");
    MVC_symbol_info* a3 = model.add("A[3]");
    a1->setNextInChain(a2);
    a2->setNextInChain(a3);
    MVC_arrayInfo record(&model.owner, a1, {3, 1});
    EXPECT_EQ(record.dimensionCount(), 2u);
    EXPECT_EQ(record.dimension(0), 3);
    EXPECT_EQ(record.dimension(1), 1);
    // An index past the last dimension gives 0 rather than failing.
    EXPECT_EQ(record.dimension(2), 0);
    // This must come before elementCount, which does the gathering; elements() alone leaves the
    // list empty.
    EXPECT_TRUE(record.elements().empty());
    EXPECT_EQ(record.elementCount(), 3u);
    EXPECT_EQ(record.elements(), (std::vector<MVC_symbol_info*>{a1, a2, a3}));
    // Gathered once: a later link is not seen.
    a3->setNextInChain(model.add("A[4]"));
    EXPECT_EQ(record.elementCount(), 3u);

    // The record's own entry shows its name text and reports through the owner.
    MVC_symbol_info* own = record.symbolEntry();
    EXPECT_EQ(own->type(), STRING);
    EXPECT_EQ(own->category(), 27);
    EXPECT_EQ(own->owner(), &model.owner);
    record.name = "A";
    // The name was set after the entry was obtained, so the entry must read the record's live text
    // and not an earlier copy.
    EXPECT_EQ(own->value().stringValue(), "A");
    EXPECT_TRUE(record.propertyRecord()->hasDefaultValues());
}

TEST(ArrayRecord, WithoutFirstElementThereAreNoElements)
{
    MVC_arrayInfo record(nullptr, nullptr, {0});
    EXPECT_EQ(record.elementCount(), 0u);
    // The repeated call checks that an empty result stays empty when asked again.
    EXPECT_EQ(record.elementCount(), 0u);
    EXPECT_TRUE(record.elements().empty());
}

// Copies get entries and property records of their own, showing their own name text; the
// owner travels along; destroying the records leaves the elements alone.
TEST(ArrayRecord, CopiesOwnTheirEntriesAndKeepTheOwner)
{
    TestModel model;
    MVC_symbol_info* first = model.add("B[1]");
    auto original = std::make_unique<MVC_arrayInfo>(&model.owner, first, std::vector<int>{1});
    original->symbolEntry()->setName("B");
    original->propertyRecord()->setStation("s1");
    // Gathering before the copy gives the comparison of elements below a filled list to compare.
    original->collectElements();

    auto copy = std::make_unique<MVC_arrayInfo>(*original);
    MVC_arrayInfo copyOfCopy(*copy);
    for (MVC_arrayInfo* record : {copy.get(), &copyOfCopy}) {
        EXPECT_NE(record->symbolEntry(), original->symbolEntry());
        EXPECT_NE(record->propertyRecord(), original->propertyRecord());
        EXPECT_EQ(record->symbolEntry()->name(), "B");
        EXPECT_EQ(record->symbolEntry()->owner(), &model.owner);
        EXPECT_EQ(record->symbolEntry()->valueAddress(), &record->name);
        EXPECT_EQ(record->propertyRecord()->station(), "s1");
        EXPECT_EQ(record->elements(), original->elements());
        EXPECT_EQ(record->name, "");
    }

    MVC_arrayInfo assigned(nullptr, nullptr, {7, 7});
    assigned.name = "kept";
    assigned = *original;
    // The alias turns the next line into a self-assignment, which must leave everything as it was.
    MVC_arrayInfo& same = assigned;
    assigned = same;
    // The count drops from 2 ({7, 7}) to 1, and the owner changes from null to the model's, but
    // name stays "kept": assignment leaves the target's own text alone.
    EXPECT_EQ(assigned.dimensionCount(), 1u);
    EXPECT_EQ(assigned.owner(), &model.owner);
    EXPECT_EQ(assigned.name, "kept");
    EXPECT_EQ(assigned.symbolEntry()->value().stringValue(), "kept");

    original.reset();
    copy.reset();
    EXPECT_EQ(first->name(), "B[1]");
    // Assigning a value shows that the element is still usable after two of its records are gone.
    ASSERT_TRUE(first->assignValue(TKI_value(2.0), false));
}
