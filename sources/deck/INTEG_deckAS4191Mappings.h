#pragma once
// The SAE AS4191 mappings of a deck: which deck variable lives in which slot of which exchange
// table (INTEG_deckAS4191Tables.h), and the slot look-up behind them.
//
// - Table keys are "FIXIN.FIXTAB", "FIXOUT.FOXTAB", "VARIN.VRITAB", "VAROUT.VROTAB",
//   "EXPIN.EXITAB" and "EXPOUT.EXOTAB", compared exactly; slots count from 0.
// - The mappings are ordered by name, compared byte by byte; the first registration of a name
//   wins. Several names may share a slot: the first of them in name order is the slot's entry,
//   the one the tables are read for and written from.
// - A mapping with an unknown key or a slot outside its table is kept without a slot address:
//   the tables never read or write it.
// - The mappings are indexed by (table, slot) and by name, so a refresh of the tables costs the
//   mapped slots only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/ZELINT_export.h"
#include "deck/INTEG_deckAS4191Tables.h"

class INTEG_deck;
struct TKI_deckConfig;

// One mapping as the deck holds it.
struct TKI_deckMappingEntry {
    std::string name;      // deck variable
    std::string tableKey;  // one of the six keys, or what the configuration gave
    int32_t slot = 0;
    bool isInteger = false;
    as4191_word* slotAddress = nullptr;  // where the slot was at registration; null when invalid
};

namespace as4191 {

constexpr int kTableCount = 6;

// The table of a key (0 to 5 in the order above), or -1.
int tableIndex(const std::string& key);
const char* tableKey(int table);
int slotCount(int table);
// Value slot `slot` of the exported array itself (never the caller's array); null when invalid.
as4191_word* exportedSlot(int table, int32_t slot);
// The registered caller array of a table, or null.
as4191_word* callerArray(int table);
// Forgets all six caller arrays.
void clearCallerArrays();

}  // namespace as4191

// Address of a slot's word as the host sees it: element `slot` of the caller array registered
// for the table, else the exported array's value slot; null for an unknown key or a slot outside
// the table.
ZELINT_API as4191_word* as4191TableSlot(const std::string& tableKey, int32_t slot);

class ZELINT_API INTEG_deckAS4191Mappings {
public:
    using t_entries = std::map<std::string, TKI_deckMappingEntry>;

    INTEG_deckAS4191Mappings();
    // A copy has entries of its own, indexed afresh.
    INTEG_deckAS4191Mappings(const INTEG_deckAS4191Mappings& other);
    INTEG_deckAS4191Mappings& operator=(const INTEG_deckAS4191Mappings& other);

    // False for an empty name; true, changing nothing, for a name already registered.
    bool add(const std::string& name, const std::string& tableKey, int32_t slot, bool isInteger);
    void clear();

    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }
    const t_entries& entries() const { return m_entries; }
    TKI_deckMappingEntry* find(const std::string& name);
    // The first entry in name order that maps the slot, whatever its key (keys outside the six
    // tables are searched through all entries).
    TKI_deckMappingEntry* firstAt(const std::string& tableKey, int32_t slot);
    TKI_deckMappingEntry* firstAt(int table, int32_t slot) const;
    // The mapped slots of a table in ascending order.
    const std::vector<int32_t>& mappedSlots(int table) const { return m_mappedSlots[table]; }

private:
    void index(TKI_deckMappingEntry& entry);

    t_entries m_entries;
    std::vector<TKI_deckMappingEntry*> m_bySlot[as4191::kTableCount];
    std::vector<int32_t> m_mappedSlots[as4191::kTableCount];
};

// Forgets the caller arrays and registers every mapping of the configuration on the process
// deck (when there is one). False only without a configuration.
ZELINT_API bool registerAS4191Mappings(TKI_deckConfig* config);
// The same on a given deck (nothing to register without one).
bool registerAS4191Mappings(INTEG_deck* deck, const TKI_deckConfig& config);
// What the SAE AS4191 initialisation does once the deck is up: reads the supplier configuration
// out of the loaded cardpack into a record of its own and, when that succeeds, forgets the caller
// arrays, registers the configuration's mappings on the deck and refreshes the tables. False,
// touching nothing, when the configuration cannot be read (its messages are dropped).
bool registerAS4191MappingsFromCardpack(INTEG_deck* deck);
