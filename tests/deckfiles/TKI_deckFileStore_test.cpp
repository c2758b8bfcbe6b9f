/*
 * Tests the static store of deck files, which add, find, size and clear share across the process:
 * names match byte for byte, and the first entry of a name wins.
 */
#include "deckfiles/TKI_deckFileStore.h"

#include <gtest/gtest.h>

namespace {

TEST(DeckFileStore, FindsNamesExactlyAndKeepsTheFirstEntryOfAName)
{
    TKI_deckFileStore::clear();
    TKI_deckFileEntry first;
    first.name = "maps/Fan.map";
    first.content = "first";
    // Same name, other content, so the lookup below shows which of the two was kept.
    TKI_deckFileEntry second = first;
    second.content = "second";
    EXPECT_TRUE(TKI_deckFileStore::add(first));
    // A repeated name is refused, not overwritten, and the size stays at one.
    EXPECT_FALSE(TKI_deckFileStore::add(second));
    EXPECT_EQ(TKI_deckFileStore::size(), 1u);

    const TKI_deckFileEntry* found = TKI_deckFileStore::find("maps/Fan.map");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->content, "first");
    // Byte-wise and case-sensitive, without path normalisation.
    EXPECT_EQ(TKI_deckFileStore::find("maps/fan.map"), nullptr);
    EXPECT_EQ(TKI_deckFileStore::find("maps\\Fan.map"), nullptr);

    TKI_deckFileStore::clear();
    EXPECT_EQ(TKI_deckFileStore::size(), 0u);
    EXPECT_EQ(TKI_deckFileStore::find("maps/Fan.map"), nullptr);
}

}  // namespace
