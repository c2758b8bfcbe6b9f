// The SAE AS4191 exchange tables on the turbojet sample deck: where a mapped variable lands in
// the exported arrays and in a host's own arrays, the single-precision and integer words both
// ways, and the mappings that are refused, doubled or shared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GEN_testDecks.h"
#include "deck/INTEG_deck.h"
#include "deck/INTEG_deckAS4191Mappings.h"
#include "deck/INTEG_deckAS4191Tables.h"
#include "deckfiles/TKI_deckCardpack.h"
#include "deckfiles/TKI_deckConfig.h"
#include "deckfiles/TKI_deckFileStore.h"
#include "solver/INTEG_solver.h"

namespace {

// Marker word for "nothing wrote here". A word counts as touched when it differs from this
// pattern, so a test value must not have these same 32 bits or its write would go unnoticed.
constexpr int32_t kUntouched = 0x5a5a5a5a;

// One row per exchange table. Value slot s of the exported array is words[leadingWords + s], while
// a caller's array given to setSync has no leading words, so there slot s is element s.
struct TableView {
    const char* key;
    as4191_word* words;  // the exported array from its first word
    int leadingWords;
    int slots;
    void (*setSync)(as4191_word*);
};

// The row order is part of the tests. The index serves as the table number in the (table, word)
// pairs and in the case lists, and as4191::callerArray(2) and callerArray(3) are expected to mean
// the VARIN and VAROUT rows. FIXIN has 21 + 37 = 58 words, so its last slot, 36, is word 57.
const TableView kTables[] = {
    {"FIXIN.FIXTAB", FIXIN.word, 21, 37, &deckSetSyncFixtab},
    {"FIXOUT.FOXTAB", FIXOUT.word, 52, 58, &deckSetSyncFoxtab},
    {"VARIN.VRITAB", VARIN.word, 0, 100, &deckSetSyncVritab},
    {"VAROUT.VROTAB", VAROUT.word, 0, 100, &deckSetSyncVrotab},
    {"EXPIN.EXITAB", EXPIN.word, 0, 1000, &deckSetSyncExitab},
    {"EXPOUT.EXOTAB", EXPOUT.word, 0, 1000, &deckSetSyncExotab},
};

// Fills the exported arrays, leading words included, through the integer member so that each word
// gets exactly this bit pattern. Arrays registered by a caller are not filled here.
void fillTables(int32_t value)
{
    for (const TableView& t : kTables)
        for (int w = 0; w < t.leadingWords + t.slots; ++w) t.words[w].i = value;
}

int32_t bitsOf(float value)
{
    // The bits are copied with memcpy because reading a float through an int32_t pointer would
    // break the aliasing rule. Comparing bits makes the expected word exact: 0.25f gives
    // 0x3e800000.
    int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The turbojet model and a deck around it; every test starts from tables filled with a marker
// and without caller arrays, and leaves none behind.
struct TablesTest : testing::Test {
    TablesTest() : model(&tesk_tj1::setUpModel, gentest::tj1Deck()), deck(&model) {}
    void SetUp() override
    {
        // The tables and the registered caller arrays are global, so what an earlier test did to
        // them would otherwise show up here.
        as4191::clearCallerArrays();
        fillTables(kUntouched);
    }
    void TearDown() override
    {
        // Runs after a failed ASSERT too, when the test has returned before its own cleanup. Some
        // tests register arrays on their stack, and those pointers must be dropped before the next
        // test refreshes the tables.
        as4191::clearCallerArrays();
        fillTables(0);
    }
    // Every word of every table that differs from the marker, as (table, word) pairs.
    static std::vector<std::pair<int, int>> touchedWords()
    {
        // The pairs come out ordered by table and then by word. Vector comparison depends on
        // order, so an expected list must be in the same order.
        std::vector<std::pair<int, int>> touched;
        for (int t = 0; t < 6; ++t)
            for (int w = 0; w < kTables[t].leadingWords + kTables[t].slots; ++w)
                if (kTables[t].words[w].i != kUntouched) touched.emplace_back(t, w);
        return touched;
    }

    // Declared before the deck because the deck is built from its address. Members are destroyed
    // in reverse order, so the model also outlives the deck.
    gentest::DeckModel model;
    INTEG_deck deck;
};

TEST_F(TablesTest, RefreshWritesMappedSlotsAfterTheLeadingWordsAndNothingElse)
{
    // One real and one integer variable per table, at the first and the last value slot.
    struct Case {
        // Index into kTables, used both to find the key for the registration and to build the
        // expected pair.
        int table;
        const char* name;
        int32_t slot;
        bool isInteger;
        double value;
        int32_t word;
    };
    // The names are all different, since a name keeps the first slot it was registered with. Slots
    // are the first and last of each table, such as 0 and 36 of FIXIN's 37. The values ±1e300 are
    // beyond the float range and are expected as infinities, and 2147483647 is the largest 32-bit
    // integer, which a double holds exactly.
    const Case cases[] = {
        {0, "XMODE", 0, true, 2, 2},
        {0, "TAUWF", 36, false, 0.25, bitsOf(0.25f)},
        {1, "NLIMHIT", 0, true, -3, -3},
        {1, "NLIM", 57, false, 13250.5, bitsOf(13250.5f)},
        {2, "WFCMD", 0, false, 0.75, bitsOf(0.75f)},
        {2, "XFAIL", 99, true, 1, 1},
        {3, "T2", 0, false, 0.1, bitsOf(0.1f)},
        {3, "CSDONE", 99, true, 2147483647, 2147483647},
        {4, "TSTEP", 0, false, -1.5e-7, bitsOf(-1.5e-7f)},
        {4, "DWFSTEP", 999, false, 1e300, bitsOf(INFINITY)},
        {5, "W2", 0, false, 19.678, bitsOf(19.678f)},
        {5, "P2", 999, false, -1e300, bitsOf(-INFINITY)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(deck.deckSAEAS4191RegisterMapping(c.name, kTables[c.table].key, c.slot, c.isInteger));
        if (c.isInteger)
            ASSERT_TRUE(model.setValueInt(c.name, static_cast<int>(c.value))) << c.name;
        else
            ASSERT_TRUE(model.setValueReal(c.name, c.value)) << c.name;
    }
    for (int pass = 0; pass < 2; ++pass) {  // the leading words are written again by every refresh
        SCOPED_TRACE(pass);
        ASSERT_TRUE(deckUpdateVarsFortran_internal(&deck));
        std::vector<std::pair<int, int>> expected;
        // Only tables 0 and 1 have leading words, 21 and 52 of them. A refresh is expected to
        // write these besides the mapped slots.
        for (int w = 0; w < 21; ++w) expected.emplace_back(0, w);
        for (int w = 0; w < 52; ++w) expected.emplace_back(1, w);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const TableView& t = kTables[c.table];
            EXPECT_EQ(t.words[t.leadingWords + c.slot].i, c.word);
            expected.emplace_back(c.table, t.leadingWords + c.slot);
        }
        // The cases were appended after the leading words of both tables, so FIXIN's value slots
        // stand behind FIXOUT's words until this sort.
        std::sort(expected.begin(), expected.end());
        // Checks both directions at once: a mapped slot left unwritten would be absent from the
        // touched list, and a stray write would be an extra pair.
        EXPECT_EQ(touchedWords(), expected);
        for (int w = 0; w < 21; ++w) EXPECT_EQ(FIXIN.word[w].i, 1) << w;
        for (int w = 0; w < 52; ++w) EXPECT_EQ(FIXOUT.word[w].i, 1) << w;
        // Spoils one leading word in each table, so that the second pass succeeds only if the
        // refresh sets them back to 1.
        FIXIN.word[3].i = 0;
        FIXOUT.word[51].i = 7;
    }
}

TEST_F(TablesTest, LeadingWordsAreWrittenEvenWhenNoMappingUsesTheirTables)
{
    // One mapping in another table is needed, because a refresh of a deck with no mappings writes
    // nothing, not even the leading words.
    ASSERT_TRUE(deck.deckSAEAS4191RegisterMapping("FN", "VAROUT.VROTAB", 0, false));
    ASSERT_TRUE(deckUpdateVarsFortran_internal(&deck));
    for (int w = 0; w < 21; ++w) EXPECT_EQ(FIXIN.word[w].i, 1) << w;
    for (int w = 0; w < 52; ++w) EXPECT_EQ(FIXOUT.word[w].i, 1) << w;
    for (int k = 0; k < 37; ++k) EXPECT_EQ(FIXIN.word[21 + k].i, kUntouched) << k;
    for (int k = 0; k < 58; ++k) EXPECT_EQ(FIXOUT.word[52 + k].i, kUntouched) << k;
}

TEST_F(TablesTest, WithoutMappingsOrWithoutADeckNothingIsTouched)
{
    // Having no mappings counts as success, while a null deck gives false. In both cases the
    // leading words stay as they were, which the last check of this test covers.
    EXPECT_TRUE(deckUpdateVarsFortran_internal(&deck));
    EXPECT_FALSE(deckUpdateVarsFortran_internal(nullptr));
    // The refresh without an argument works on this global pointer. It is saved and put back
    // because other code in the process shares it, and the checks in between are EXPECT, which do
    // not return early and skip the restore.
    INTEG_deck* const saved = processDeck;
    processDeck = nullptr;
    EXPECT_FALSE(deckUpdateVarsFortran());
    processDeck = &deck;
    EXPECT_TRUE(deckUpdateVarsFortran());
    processDeck = saved;
    EXPECT_TRUE(touchedWords().empty());
}

TEST_F(TablesTest, ProcessDeckRefreshIsTheDecksOwn)
{
    ASSERT_TRUE(deck.deckSAEAS4191RegisterMapping("FN", "VAROUT.VROTAB", 5, false));
    ASSERT_TRUE(model.setValueReal("FN", 12.5));
    INTEG_deck* const saved = processDeck;
    processDeck = &deck;
    EXPECT_TRUE(deckUpdateVarsFortran());
    processDeck = saved;
    // 12.5 has an exact float form, so the comparison needs no tolerance. VAROUT has no leading
    // words, hence slot 5 is word 5.
    EXPECT_EQ(VAROUT.word[5].r, 12.5f);
}

// Real and integer words both ways: the deck writes the variable's value as the table word and
// reads the word back into the variable.
TEST_F(TablesTest, SinglePrecisionAndIntegerWordsBothWays)
{
    struct Case {
        const char* name;
        bool isInteger;
        double value;        // the variable before the refresh
        int32_t word;        // the word the refresh writes
        double readBack;     // the variable after the word is read back
    };
    // The last column differs from the value where single precision loses something. 0.1 comes
    // back as the double nearest to 0.1f, 1e-50 is below the smallest float and becomes 0, and
    // 3.5e38 is above the largest float, about 3.4e38, and becomes infinity. Integers do not pass
    // through a float and come back unchanged.
    const Case cases[] = {
        {"T2", false, 0.1, bitsOf(0.1f), static_cast<double>(0.1f)},
        {"P2", false, -288.15, bitsOf(-288.15f), static_cast<double>(-288.15f)},
        {"NCR", false, 1e-50, 0, 0.0},
        {"WC2", false, 3.5e38, bitsOf(INFINITY), INFINITY},
        {"XMODE", true, -1, -1, -1},
        {"NLIMHIT", true, 2147483647, 2147483647, 2147483647},
        {"CSDONE", true, -2147483647, -2147483647, -2147483647},
    };
    // Each case takes its own slot. Earlier mappings stay registered, so later refreshes write
    // their slots again as well.
    int32_t slot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(deck.deckSAEAS4191RegisterMapping(c.name, "EXPOUT.EXOTAB", slot, c.isInteger));
        if (c.isInteger)
            ASSERT_TRUE(model.setValueInt(c.name, static_cast<int>(c.value)));
        else
            ASSERT_TRUE(model.setValueReal(c.name, c.value));
        ASSERT_TRUE(deckUpdateVarsFortran_internal(&deck));
        EXPECT_EQ(EXPOUT.word[slot].i, c.word);
        as4191_word internal{};
        // This call takes the value from the model's variable and not from the table, so it must
        // give the same bits as the refresh just wrote.
        ASSERT_TRUE(deck.deckSAEAS4191GetValueFromInternalVar("EXPOUT.EXOTAB", slot, internal));
        EXPECT_EQ(internal.i, c.word);

        // A changed variable takes the slot's word again.
        if (c.isInteger)
            ASSERT_TRUE(model.setValueInt(c.name, 12345));
        else
            ASSERT_TRUE(model.setValueReal(c.name, 12345.678));
        // No refresh ran after the variable was changed, so the slot still holds the first word.
        // Getting readBack and not 12345.678 proves that the value came from the slot.
        EXPECT_TRUE(deck.deckSAEAS4191UpdateVarsDeck(c.name));
        if (c.isInteger)
            EXPECT_EQ(model.getValueInt(c.name), static_cast<int>(c.readBack));
        else
            EXPECT_EQ(model.getValueReal(c.name), c.readBack);
        ++slot;
    }
}

TEST_F(TablesTest, AnEmptyNameUpdatesEveryMappedVariableFromItsSlot)
{
    ASSERT_TRUE(deck.deckSAEAS4191RegisterMapping("WFCMD", "VARIN.VRITAB", 0, false));
    ASSERT_TRUE(deck.deckSAEAS4191RegisterMapping("ALT", "VARIN.VRITAB", 1, false));
    ASSERT_TRUE(deck.deckSAEAS4191RegisterMapping("XMODE", "FIXIN.FIXTAB", 0, true));
    // Plays the host's part by writing the words directly. XMODE is mapped to slot 0 of FIXIN,
    // which lies behind the 21 leading words and is therefore word 21.
    VARIN.word[0].r = 0.625f;
    VARIN.word[1].r = 3000.f;
    FIXIN.word[21].i = 3;
    EXPECT_TRUE(deck.deckSAEAS4191UpdateVarsDeck(""));
    // 0.625 and 3000 are exact in single precision, so the doubles read back can be compared for
    // equality.
    EXPECT_EQ(model.getValueReal("WFCMD"), 0.625);
    EXPECT_EQ(model.getValueReal("ALT"), 3000.0);
    EXPECT_EQ(model.getValueInt("XMODE"), 3);
    // A name without a mapping changes nothing and still succeeds.
    ASSERT_TRUE(model.setValueReal("MN", 0.5));
    EXPECT_TRUE(deck.deckSAEAS4191UpdateVarsDeck("MN"));
    EXPECT_EQ(model.getValueReal("MN"), 0.5);
}

// Host arrays of exactly the table's size: element k is slot k (no leading words), inputs are
// read from them and refreshes write into both. Under AddressSanitizer a word written past
// the end of a caller array fails the test.
TEST_F(TablesTest, CallerArraysOfExactSizeHoldValueSlotsOnly)
{
    std::vector<std::unique_ptr<as4191_word[]>> arrays;
    // names[t] is mapped into kTables[t], so both lists must keep the same order and length.
    const char* const names[] = {"TAUWF", "NLIM", "WFCMD", "T2", "TSTEP", "W2"};
    for (int t = 0; t < 6; ++t) {
        const TableView& table = kTables[t];
        arrays.emplace_back(new as4191_word[table.slots]);
        // new leaves the words uninitialised, so they are marked by hand; fillTables reaches only
        // the exported arrays.
        for (int k = 0; k < table.slots; ++k) arrays.back()[k].i = kUntouched;
        table.setSync(arrays.back().get());
        // The last slot is the one that shows a wrong offset. For FIXIN it is element 36 of a
        // 37-word array; adding the 21 leading words would give element 57, past its end.
        ASSERT_TRUE(deck.deckSAEAS4191RegisterMapping(names[t], table.key, table.slots - 1, false));
        ASSERT_TRUE(model.setValueReal(names[t], 10.0 + t));
    }
    ASSERT_TRUE(deckUpdateVarsFortran_internal(&deck));
    for (int t = 0; t < 6; ++t) {
        SCOPED_TRACE(kTables[t].key);
        const TableView& table = kTables[t];
        const int last = table.slots - 1;
        // The refresh must reach both places: element last of the host's array and, shifted by the
        // leading words, the exported one.
        EXPECT_EQ(arrays[t][last].r, 10.0f + t);
        EXPECT_EQ(table.words[table.leadingWords + last].r, 10.0f + t);
        for (int k = 0; k < last; ++k) ASSERT_EQ(arrays[t][k].i, kUntouched) << k;
        EXPECT_EQ(as4191TableSlot(table.key, last), &arrays[t][last]);

        // The variable is taken from the caller's array, not from the exported one.
        arrays[t][last].r = 0.5f + t;
        // Puts a different value into the exported word, so the value the variable ends up with
        // tells which array was read: 0.5 + t from the host, -1 from the export.
        table.words[table.leadingWords + last].r = -1.f;
        EXPECT_TRUE(deck.deckSAEAS4191UpdateVarsDeck(names[t]));
        EXPECT_EQ(model.getValueReal(names[t]), 0.5 + t);
        as4191_word word{};
        ASSERT_TRUE(deck.deckSAEAS4191GetValueFromFortranVar(table.key, last, word));
        EXPECT_EQ(word.r, 0.5f + t);
    }
    // A null array switches a table back to its exported words, which the following loop checks.
    // It also has to happen before the vector frees the host arrays at the end of the test.
    for (const TableView& table : kTables) table.setSync(nullptr);
    for (int t = 0; t < 6; ++t) {
        const TableView& table = kTables[t];
        EXPECT_EQ(as4191TableSlot(table.key, 0), &table.words[table.leadingWords]);
    }
}

TEST_F(TablesTest, ASlotAddressFollowsACallerArrayRegisteredAfterTheMapping)
{
    ASSERT_TRUE(deck.deckSAEAS4191RegisterMapping("WFCMD", "VARIN.VRITAB", 4, false));
    // The mapping keeps the address found at registration. No caller array exists yet, so it
    // points into the exported table.
    ASSERT_EQ(deck.as4191Mappings.find("WFCMD")->slotAddress, &VARIN.word[4]);
    as4191_word host[100] = {};
    host[4].r = 0.875f;
    deckSetSyncVritab(host);
    as4191_word word{};
    // The read must come from the host's array, although the mapping was made before that array
    // was registered. Afterwards the stored address has moved to the host's element too.
    ASSERT_TRUE(deck.deckSAEAS4191GetValueFromFortranVar("VARIN.VRITAB", 4, word));
    EXPECT_EQ(word.r, 0.875f);
    EXPECT_EQ(deck.as4191Mappings.find("WFCMD")->slotAddress, &host[4]);
    // A refresh after the run writes both.
    EXPECT_TRUE(deck.deckSAEAS4191UpdateVarsDeck(""));
    // The update before this loaded 0.875 from the host into WFCMD, and the refresh now sends it
    // to both arrays. Until here VARIN.word[4] held the marker.
    ASSERT_TRUE(deckUpdateVarsFortran_internal(&deck));
    EXPECT_EQ(VARIN.word[4].r, 0.875f);
    EXPECT_EQ(host[4].r, 0.875f);
    // The array lives on this function's stack, so its registration must end before the test
    // returns.
    deckSetSyncVritab(nullptr);
}

// Needs no model and no marker, because only addresses are compared. The caller arrays are cleared
// first, since the expected addresses all lie in the exported tables.
TEST(AS4191TableSlot, KeysAndSlotsGiveTheirWordOrNone)
{
    as4191::clearCallerArrays();
    struct Case {
        const char* key;
        int32_t slot;
        as4191_word* address;
    };
    // Each table is probed at its edges. For FIXIN, slot 36 is word 21 + 36 = 57, the last one,
    // and slot 37 gives null. Negative slots give null as well, so leading words cannot be reached
    // through a slot. A key must match exactly: lower case, a missing half or a trailing blank
    // finds no table.
    const Case cases[] = {
        {"FIXIN.FIXTAB", 0, &FIXIN.word[21]},     {"FIXIN.FIXTAB", 36, &FIXIN.word[57]},
        {"FIXIN.FIXTAB", 37, nullptr},            {"FIXOUT.FOXTAB", 0, &FIXOUT.word[52]},
        {"FIXOUT.FOXTAB", 57, &FIXOUT.word[109]}, {"FIXOUT.FOXTAB", 58, nullptr},
        {"VARIN.VRITAB", 99, &VARIN.word[99]},    {"VARIN.VRITAB", 100, nullptr},
        {"VAROUT.VROTAB", 0, &VAROUT.word[0]},    {"VAROUT.VROTAB", -1, nullptr},
        {"EXPIN.EXITAB", 999, &EXPIN.word[999]},  {"EXPIN.EXITAB", 1000, nullptr},
        {"EXPOUT.EXOTAB", 999, &EXPOUT.word[999]}, {"EXPOUT.EXOTAB", INT32_MIN, nullptr},
        {"varin.vritab", 0, nullptr},             {"VARIN", 0, nullptr},
        {"VARIN.VRITAB ", 0, nullptr},            {"", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.slot));
        EXPECT_EQ(as4191TableSlot(c.key, c.slot), c.address);
    }
}

TEST_F(TablesTest, RefusedDoubledAndSharedMappings)
{
    // Being accepted and having an address are separate results. Registration refuses an empty
    // name, but it keeps a mapping with an unknown key or a slot out of range, with a null
    // slotAddress.
    struct Registration {
        const char* name;
        const char* key;
        int32_t slot;
        bool accepted;
        bool hasAddress;
    };
    const Registration registrations[] = {
        {"", "VARIN.VRITAB", 0, false, false},       // no name: not registered
        {"T2", "VARIN.vritab", 0, true, false},      // keys are exact
        {"P2", "NOWHERE", 3, true, false},
        {"NCR", "FIXIN.FIXTAB", 37, true, false},    // past the value slots: not word 58
        {"WC2", "FIXOUT.FOXTAB", -1, true, false},   // would be a leading word
        {"PRC", "EXPOUT.EXOTAB", 1000, true, false},
        {"FN", "VAROUT.VROTAB", 7, true, true},
        {"FN", "VAROUT.VROTAB", 8, true, true},      // a name keeps its first slot
        {"THRUST", "EXPIN.EXITAB", 2, true, true},
        {"SFC", "VAROUT.VROTAB", 7, true, true},     // shares FN's slot; FN comes first by name
    };
    for (const Registration& r : registrations) {
        SCOPED_TRACE(std::string(r.name) + " " + r.key);
        EXPECT_EQ(deck.deckSAEAS4191RegisterMapping(r.name, r.key, r.slot, false), r.accepted);
        // A refused row leaves no entry to look up.
        if (!r.accepted) continue;
        const TKI_deckMappingEntry* entry = deck.as4191Mappings.find(r.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->slotAddress != nullptr, r.hasAddress);
    }
    // Ten rows make eight entries: the empty name is refused and the second FN row adds nothing.
    EXPECT_EQ(deck.as4191Mappings.size(), 8u);
    EXPECT_EQ(deck.as4191Mappings.find("")  , nullptr);
    const TKI_deckMappingEntry* fn = deck.as4191Mappings.find("FN");
    EXPECT_EQ(fn->slot, 7);
    EXPECT_EQ(fn->tableKey, "VAROUT.VROTAB");

    // FN and SFC get different values so that the shared slot shows which of them wrote it.
    ASSERT_TRUE(model.setValueReal("FN", 16.25));
    ASSERT_TRUE(model.setValueReal("SFC", 30.5));
    for (const char* name : {"T2", "P2", "NCR", "WC2", "PRC"}) ASSERT_TRUE(model.setValueReal(name, 99.0));
    ASSERT_TRUE(deckUpdateVarsFortran_internal(&deck));
    std::vector<std::pair<int, int>> expected;
    for (int w = 0; w < 21; ++w) expected.emplace_back(0, w);
    for (int w = 0; w < 52; ++w) expected.emplace_back(1, w);
    // VAROUT slot 7 and EXPIN slot 2 are the only mapped words. Slot 8 is absent because FN's
    // second registration did not count. The list is built in table order and needs no sort.
    expected.emplace_back(3, 7);
    expected.emplace_back(4, 2);
    EXPECT_EQ(touchedWords(), expected);  // the invalid mappings wrote nowhere
    EXPECT_EQ(VAROUT.word[7].r, 16.25f);  // FN, first by name, writes the shared slot
    EXPECT_EQ(EXPIN.word[2].r, 16.25f);   // the alias reads its target

    // Reading back: SFC takes the shared slot's word; the invalid mappings are never read.
    EXPECT_TRUE(deck.deckSAEAS4191UpdateVarsDeck(""));
    // SFC held 30.5 and now has FN's value: two names on one slot agree after a read back.
    EXPECT_EQ(model.getValueReal("SFC"), 16.25);
    for (const char* name : {"T2", "P2", "NCR", "WC2", "PRC"}) EXPECT_EQ(model.getValueReal(name), 99.0) << name;
    as4191_word word{};
    // Reading from a table fails in two ways here: the first key has no table, and slot 8 exists
    // but no mapping uses it.
    EXPECT_FALSE(deck.deckSAEAS4191GetValueFromFortranVar("NOWHERE", 3, word));
    EXPECT_FALSE(deck.deckSAEAS4191GetValueFromFortranVar("VAROUT.VROTAB", 8, word));
    // A mapping without an address still names its variable.
    ASSERT_TRUE(deck.deckSAEAS4191GetValueFromInternalVar("NOWHERE", 3, word));
    // The word comes from P2, which was registered for NOWHERE slot 3 and still holds 99.
    EXPECT_EQ(word.r, 99.0f);
    EXPECT_FALSE(deck.deckSAEAS4191GetValueFromInternalVar("NOWHERE", 4, word));
}

// The sharing rule does not depend on the order of registration.
TEST_F(TablesTest, TheFirstNameOfASharedSlotWinsWhateverTheRegistrationOrder)
{
    // The third order registers P2 last, and it must still win over P3 and P4.
    const char* const orders[][3] = {{"P2", "P3", "P4"}, {"P4", "P3", "P2"}, {"P3", "P4", "P2"}};
    for (const auto& order : orders) {
        // A new deck for each order, because a deck keeps the mappings it already has and the
        // order would then not matter.
        INTEG_deck fresh(&model);
        for (const char* name : order) ASSERT_TRUE(fresh.deckSAEAS4191RegisterMapping(name, "EXPOUT.EXOTAB", 10, false));
        // The values 1, 2 and 3 identify the writer: a 1 in the slot means P2, the first by name.
        ASSERT_TRUE(model.setValueReal("P2", 1.0));
        ASSERT_TRUE(model.setValueReal("P3", 2.0));
        ASSERT_TRUE(model.setValueReal("P4", 3.0));
        ASSERT_TRUE(deckUpdateVarsFortran_internal(&fresh));
        EXPECT_EQ(EXPOUT.word[10].r, 1.0f) << order[0];
    }
}

// The turbojet's own supplier configuration: its eleven mappings, positions counted from one in
// the file.
TEST_F(TablesTest, TurbojetConfigurationRegistersItsElevenMappings)
{
    // The file store is shared by the whole process, so files left by another test are dropped
    // before the cardpack is loaded.
    TKI_deckFileStore::clear();
    std::string errors;
    ASSERT_TRUE(loadCardpack(true, gentest::joinChunks(gentest::tj1Deck().cardpack), cardpackKeyText(), "", errors))
        << errors;
    // The configuration object belongs to the model's solver. It is filled by the load below and
    // then passed on to the registration.
    TKI_deckConfig* config = model.getSolver()->deckConfigAddress();
    testing::internal::CaptureStdout();
    const bool loaded = deck.deck_loadSupplierConfig(config, errors);
    // The captured output is thrown away. Capturing ends before the ASSERT, so a failure cannot
    // return with standard output still redirected.
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded) << errors;

    // Left uninitialised on purpose: only its address is compared, and the registration drops it
    // before the refresh.
    as4191_word host[100];
    deckSetSyncVritab(host);
    // With a null deck the call fails before it forgets the caller arrays, so the host's array is
    // still registered.
    EXPECT_FALSE(registerAS4191Mappings(nullptr));
    EXPECT_EQ(as4191::callerArray(2), host);
    ASSERT_TRUE(registerAS4191Mappings(&deck, *config));
    EXPECT_EQ(as4191::callerArray(2), nullptr);  // the registration forgets the caller arrays

    struct Expected {
        const char* name;
        const char* key;
        int32_t slot;
        bool isInteger;
    };
    // Listed by name, the order in which the entries are iterated, and not in the order of the
    // file. Slots count from zero, so position 1 in the file is slot 0 here.
    const Expected expected[] = {
        {"ALT", "VARIN.VRITAB", 1, false},     {"FN", "VAROUT.VROTAB", 0, false},
        {"MN", "VARIN.VRITAB", 2, false},      {"N", "VAROUT.VROTAB", 1, false},
        {"NLIMHIT", "FIXOUT.FOXTAB", 0, true}, {"SFC", "VAROUT.VROTAB", 3, false},
        {"T4", "VAROUT.VROTAB", 2, false},     {"TSTEP", "EXPIN.EXITAB", 0, false},
        {"W2", "EXPOUT.EXOTAB", 0, false},     {"WFCMD", "VARIN.VRITAB", 0, false},
        {"XMODE", "FIXIN.FIXTAB", 0, true},
    };
    // Must stop the test on a difference, because the loop advances the iterator once per expected
    // row and would run past the end of a shorter map.
    ASSERT_EQ(deck.as4191Mappings.size(), std::size(expected));
    auto at = deck.as4191Mappings.entries().begin();
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const TKI_deckMappingEntry& entry = (at++)->second;
        EXPECT_EQ(entry.name, e.name);
        EXPECT_EQ(entry.tableKey, e.key);
        EXPECT_EQ(entry.slot, e.slot);
        EXPECT_EQ(entry.isInteger, e.isInteger);
        // With the caller arrays forgotten, both addresses lie in the exported tables.
        EXPECT_EQ(entry.slotAddress, as4191TableSlot(e.key, e.slot));
    }

    ASSERT_TRUE(deckUpdateVarsFortran_internal(&deck));
    // Slot 0 of FIXIN and FIXOUT lies behind 21 and 52 leading words. The expected values are read
    // from the model, so the check does not depend on the deck's defaults.
    EXPECT_EQ(FIXIN.word[21].i, model.getValueInt("XMODE"));
    EXPECT_EQ(FIXOUT.word[52].i, model.getValueInt("NLIMHIT"));
    EXPECT_EQ(VARIN.word[0].r, static_cast<float>(model.getValueReal("WFCMD")));
    EXPECT_EQ(VAROUT.word[0].r, static_cast<float>(model.getValueReal("FN")));
    EXPECT_EQ(EXPOUT.word[0].r, static_cast<float>(model.getValueReal("W2")));
    TKI_deckFileStore::clear();
}

// The initialisation's registration: from the loaded cardpack, or nothing at all without one.
TEST_F(TablesTest, InitialisationRegistersFromTheCardpackOrLeavesEverythingAsItWas)
{
    as4191_word host[100];
    deckSetSyncVrotab(host);
    TKI_deckFileStore::clear();
    // Without a cardpack the call returns false before changing anything: no mappings, no leading
    // words written, and the host's array still registered.
    EXPECT_FALSE(registerAS4191MappingsFromCardpack(&deck));
    EXPECT_TRUE(deck.as4191Mappings.empty());
    EXPECT_TRUE(touchedWords().empty());
    EXPECT_EQ(as4191::callerArray(3), host);

    std::string errors;
    ASSERT_TRUE(loadCardpack(true, gentest::joinChunks(gentest::tj1Deck().cardpack), cardpackKeyText(), "", errors))
        << errors;
    // Set before the registration because that call also refreshes the tables. The values must
    // then appear below although this test makes no refresh call of its own.
    ASSERT_TRUE(model.setValueReal("FN", 15.5));
    ASSERT_TRUE(model.setValueInt("XMODE", 2));
    testing::internal::CaptureStdout();
    const bool registered = registerAS4191MappingsFromCardpack(&deck);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(registered);
    EXPECT_EQ(deck.as4191Mappings.size(), 11u);
    EXPECT_EQ(as4191::callerArray(3), nullptr);
    EXPECT_EQ(VAROUT.word[0].r, 15.5f);
    EXPECT_EQ(FIXIN.word[21].i, 2);
    // The first leading word of FIXIN and the last of FIXOUT show that the refresh inside the
    // registration wrote the leading words too.
    EXPECT_EQ(FIXIN.word[0].i, 1);
    EXPECT_EQ(FIXOUT.word[51].i, 1);
    // Empties the shared store, so that a later test does not find this cardpack loaded.
    TKI_deckFileStore::clear();
}

}  // namespace
