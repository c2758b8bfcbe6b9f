/*
 * Tests the defaults of deck configuration records and what copying and moving do to them. A
 * TKI_deckConfig holds variables by name in vars and, in varsByIndex, pointers to some of those
 * same entries, so copies have to rebuild the pointers and moves have to keep them valid.
 */
#include "deckfiles/TKI_deckConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TKI_deckConfig configWithIndexedVars()
{
    TKI_deckConfig config;
    // Three names but two indexed, in the order C, A: this matches neither the insertion order nor
    // the name order, so an index rebuilt by walking vars would be noticed.
    for (const char* name : {"B", "A", "C"}) {
        TKI_deckVar v;
        v.name = name;
        config.vars.emplace(name, v);
    }
    config.varsByIndex = {&config.vars.at("C"), &config.vars.at("A")};
    config.password = "pw";
    config.authUser = "user";
    config.authPassword = "secret";
    return config;
}

TEST(DeckConfig, NewRecordHoldsNothing)
{
    const TKI_deckConfig config;
    EXPECT_TRUE(config.type.empty());
    EXPECT_TRUE(config.vars.empty());
    EXPECT_TRUE(config.varsByIndex.empty());
    EXPECT_TRUE(config.opcda.vars.empty());
    const TKI_deckWebPlot plot;
    EXPECT_TRUE(plot.enabled);
    EXPECT_EQ(plot.type, "line");
    EXPECT_EQ(plot.typeScaleAxisY, "linear");
    EXPECT_EQ(TKI_deckWebInput().type, "input");
}

// The index refers to entries of the record it belongs to: a copy must not point into the
// original, which may be gone long before the copy.
TEST(DeckConfig, CopiesIndexTheirOwnEntriesAndMovesKeepTheIndexValid)
{
    TKI_deckConfig original = configWithIndexedVars();
    TKI_deckConfig copy(original);
    ASSERT_EQ(copy.varsByIndex.size(), 2u);
    EXPECT_EQ(copy.varsByIndex[0], &copy.vars.at("C"));
    EXPECT_EQ(copy.varsByIndex[1], &copy.vars.at("A"));
    EXPECT_EQ(copy.password, "pw");

    // Starts with another password, which the assignment must replace.
    TKI_deckConfig assigned;
    assigned.password = "old";
    assigned = original;
    EXPECT_EQ(assigned.varsByIndex[0], &assigned.vars.at("C"));
    EXPECT_EQ(assigned.authPassword, "secret");
    EXPECT_EQ(original.varsByIndex[0], &original.vars.at("C"));

    TKI_deckConfig moved(std::move(original));
    EXPECT_EQ(moved.varsByIndex[1], &moved.vars.at("A"));
    EXPECT_EQ(moved.authUser, "user");
    // The standard leaves a moved-from string unspecified, so these checks ask the record's own
    // move to empty its credentials.
    EXPECT_TRUE(original.password.empty());
    EXPECT_TRUE(original.authUser.empty());
    EXPECT_TRUE(original.authPassword.empty());

    TKI_deckConfig target;
    target = std::move(moved);
    EXPECT_EQ(target.varsByIndex[0], &target.vars.at("C"));
    EXPECT_EQ(target.password, "pw");
    EXPECT_TRUE(moved.password.empty());
}

}  // namespace
