/*
 * Checks that the record pairing a character with its entity text survives copying, assignment and
 * moving. The tests build filled records with one helper and pass them through each operation,
 * self-assignment and vector growth included. A moved-from record must end up with an empty entity
 * and accept a new value.
 */
#include "xml/TKI_xmlEntity.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
TKI_xmlSpecialCharacters record(char c, const char* entity)
{
    TKI_xmlSpecialCharacters r;
    r.character = c;
    r.entity = entity;
    return r;
}
}  // namespace

TEST(XmlEntityRecord, CopyAndAssign)
{
    TKI_xmlSpecialCharacters empty;
    EXPECT_EQ(empty.entity, "");

    const TKI_xmlSpecialCharacters amp = record('&', "&amp;");
    TKI_xmlSpecialCharacters copy(amp);
    EXPECT_EQ(copy.character, '&');
    EXPECT_EQ(copy.entity, "&amp;");

    TKI_xmlSpecialCharacters assigned = record('<', "&lt;");
    assigned = amp;
    EXPECT_EQ(assigned.character, '&');
    EXPECT_EQ(assigned.entity, "&amp;");
    TKI_xmlSpecialCharacters& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.character, '&');
    EXPECT_EQ(assigned.entity, "&amp;");
}

TEST(XmlEntityRecord, MovedFromRecordIsEmptyAndReusable)
{
    TKI_xmlSpecialCharacters source = record('"', "&quot;");
    TKI_xmlSpecialCharacters moved(std::move(source));
    EXPECT_EQ(moved.character, '"');
    EXPECT_EQ(moved.entity, "&quot;");
    // The standard leaves a moved-from string valid but unspecified, so the empty entity is a
    // promise of the record that this line pins down.
    EXPECT_EQ(source.entity, "");

    TKI_xmlSpecialCharacters target;
    target = std::move(moved);
    EXPECT_EQ(target.entity, "&quot;");
    EXPECT_EQ(moved.entity, "");
    moved = record('>', "&gt;");
    EXPECT_EQ(moved.entity, "&gt;");

    std::vector<TKI_xmlSpecialCharacters> table;
    for (int i = 0; i < 100; ++i) table.push_back(record('&', "&amp;"));  // growth moves the records
    for (const auto& r : table) EXPECT_EQ(r.entity, "&amp;");
}
