/*
 * Moves values between a deck's model variables and six process-wide word arrays that a host
 * program reads and writes. Registration stores a mapping under its variable's name and indexes it
 * by table and slot; a refresh walks the indexed slots, reads the model and writes the exported
 * array and the host's own array if one is set. The opposite direction takes a slot's word, from
 * the host's array first, and sets the model variable. Arrays and host pointers are shared by the
 * whole process, while mappings belong to one deck. Registering a configuration drops the host
 * pointers, so hosts set theirs afterwards.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "deck/INTEG_deck.h"
#include "deck/INTEG_deckAS4191Mappings.h"
#include "deckfiles/TKI_deckConfig.h"
#include "deckfiles/TKI_deckSupplierConfig.h"
#include "kernel/INTEG_simula.h"

fixin_s FIXIN;
fixout_s FIXOUT;
varin_s VARIN;
varout_s VAROUT;
expin_s EXPIN;
expout_s EXPOUT;

namespace as4191 {
namespace {

struct Table {
    const char* key;
    as4191_word* words;
    int leadingWords;
    int slots;
};

// The row order is the table number: tableIndex returns it and the deckSetSync functions pass it
// as a literal, so moving a row would attach a host's array to another table.
const Table kTables[kTableCount] = {
    {"FIXIN.FIXTAB", FIXIN.word, AS4191_FIXIN_LEADING_WORDS, AS4191_FIXTAB_SLOTS},
    {"FIXOUT.FOXTAB", FIXOUT.word, AS4191_FIXOUT_LEADING_WORDS, AS4191_FOXTAB_SLOTS},
    {"VARIN.VRITAB", VARIN.word, 0, AS4191_VRITAB_SLOTS},
    {"VAROUT.VROTAB", VAROUT.word, 0, AS4191_VROTAB_SLOTS},
    {"EXPIN.EXITAB", EXPIN.word, 0, AS4191_EXITAB_SLOTS},
    {"EXPOUT.EXOTAB", EXPOUT.word, 0, AS4191_EXOTAB_SLOTS},
};

// The struct bounds in the header are plain numbers, so these checks stop the build when a slot
// constant changes alone. FIXIN needs 4 * (21 + 37) = 232 bytes, which is its 58 words.
static_assert(sizeof(fixin_s) == 4 * (AS4191_FIXIN_LEADING_WORDS + AS4191_FIXTAB_SLOTS));
static_assert(sizeof(fixout_s) == 4 * (AS4191_FIXOUT_LEADING_WORDS + AS4191_FOXTAB_SLOTS));
static_assert(sizeof(varin_s) == 4 * AS4191_VRITAB_SLOTS && sizeof(varout_s) == 4 * AS4191_VROTAB_SLOTS);
static_assert(sizeof(expin_s) == 4 * AS4191_EXITAB_SLOTS && sizeof(expout_s) == 4 * AS4191_EXOTAB_SLOTS);

// Borrowed pointers, null where the host has set none; their length cannot be checked here.
as4191_word* s_callerArrays[kTableCount] = {};

bool validSlot(int table, int32_t slot)
{
    // The table is tested first, so the -1 of an unknown key never indexes kTables.
    return table >= 0 && table < kTableCount && slot >= 0 && slot < kTables[table].slots;
}

// A double as the nearest single-precision real; beyond the range it is the infinity of its sign
// (the conversion itself is not defined there).
float toSingle(double value)
{
    // NaN fails both comparisons and reaches the cast, which keeps it NaN.
    if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

void setCallerArray(int table, as4191_word* words)
{
    s_callerArrays[table] = words;
}

}  // namespace

int tableIndex(const std::string& key)
{
    for (int t = 0; t < kTableCount; ++t)
        if (key == kTables[t].key) return t;
    return -1;
}

const char* tableKey(int table)
{
    return kTables[table].key;
}

int slotCount(int table)
{
    return kTables[table].slots;
}

as4191_word* exportedSlot(int table, int32_t slot)
{
    if (!validSlot(table, slot)) return nullptr;
    // Slot 5 of FIXIN is word 21 + 0 + 5 = 26; in VARIN, without leading words, it is word 5.
    return kTables[table].words + kTables[table].leadingWords + slot;
}

as4191_word* callerArray(int table)
{
    return s_callerArrays[table];
}

void clearCallerArrays()
{
    for (auto& words : s_callerArrays) words = nullptr;
}

namespace {

as4191_word* hostSlot(int table, int32_t slot)
{
    if (!validSlot(table, slot)) return nullptr;
    // A host array holds value slots only, so no leading words are added: slot 3 of FIXOUT is
    // element 3 here but word 55 of the exported array.
    if (s_callerArrays[table]) return s_callerArrays[table] + slot;
    return exportedSlot(table, slot);
}

// The word a deck variable gives its slot.
as4191_word variableWord(INTEG_simula& model, const TKI_deckMappingEntry& entry)
{
    // Only the member chosen by isInteger is written, so whoever reads the word must use the same
    // type.
    as4191_word word;
    if (entry.isInteger)
        word.i = model.getValueInt(entry.name);
    else
        word.r = toSingle(model.getValueReal(entry.name));
    return word;
}

}  // namespace
}  // namespace as4191

as4191_word* as4191TableSlot(const std::string& tableKey, int32_t slot)
{
    return as4191::hostSlot(as4191::tableIndex(tableKey), slot);
}

// --- mapping table ----------------------------------------------------------------------------

INTEG_deckAS4191Mappings::INTEG_deckAS4191Mappings()
{
    // Full length from the start, so a slot that passes validSlot can index the vector directly.
    for (int t = 0; t < as4191::kTableCount; ++t) m_bySlot[t].assign(as4191::slotCount(t), nullptr);
}

INTEG_deckAS4191Mappings::INTEG_deckAS4191Mappings(const INTEG_deckAS4191Mappings& other)
    : INTEG_deckAS4191Mappings()
{
    *this = other;
}

INTEG_deckAS4191Mappings& INTEG_deckAS4191Mappings::operator=(const INTEG_deckAS4191Mappings& other)
{
    if (this == &other) return *this;
    clear();
    m_entries = other.m_entries;
    // The copied entries live at new addresses; the other object's index points into its own map
    // and cannot be taken over.
    for (auto& mapping : m_entries) index(mapping.second);
    return *this;
}

bool INTEG_deckAS4191Mappings::add(const std::string& name, const std::string& tableKey, int32_t slot,
                                   bool isInteger)
{
    if (name.empty()) return false;
    auto [at, inserted] = m_entries.try_emplace(name);
    if (!inserted) return true;
    at->second = {name, tableKey, slot, isInteger, as4191TableSlot(tableKey, slot)};
    // Map nodes stay where they are when others are inserted, so the index may keep a pointer to
    // this entry.
    index(at->second);
    return true;
}

void INTEG_deckAS4191Mappings::index(TKI_deckMappingEntry& entry)
{
    const int table = as4191::tableIndex(entry.tableKey);
    if (!as4191::validSlot(table, entry.slot)) return;
    TKI_deckMappingEntry*& first = m_bySlot[table][entry.slot];
    if (!first) {
        std::vector<int32_t>& slots = m_mappedSlots[table];
        // Reached only for the first entry of a slot, which keeps the list ascending and free of
        // duplicates: 5 added to 2, 9 gives 2, 5, 9.
        slots.insert(std::lower_bound(slots.begin(), slots.end(), entry.slot), entry.slot);
        first = &entry;
    } else if (entry.name < first->name) {
        // Makes the result independent of registration order: P1 added after P2 on one slot takes
        // over as its entry, and the slot list stays as it is.
        first = &entry;
    }
}

void INTEG_deckAS4191Mappings::clear()
{
    m_entries.clear();
    for (int t = 0; t < as4191::kTableCount; ++t) {
        // Nulls the pointers into the emptied map but keeps the length that firstAt and index rely
        // on.
        std::fill(m_bySlot[t].begin(), m_bySlot[t].end(), nullptr);
        m_mappedSlots[t].clear();
    }
}

TKI_deckMappingEntry* INTEG_deckAS4191Mappings::find(const std::string& name)
{
    const auto at = m_entries.find(name);
    return at == m_entries.end() ? nullptr : &at->second;
}

TKI_deckMappingEntry* INTEG_deckAS4191Mappings::firstAt(int table, int32_t slot) const
{
    return as4191::validSlot(table, slot) ? m_bySlot[table][slot] : nullptr;
}

TKI_deckMappingEntry* INTEG_deckAS4191Mappings::firstAt(const std::string& tableKey, int32_t slot)
{
    const int table = as4191::tableIndex(tableKey);
    if (as4191::validSlot(table, slot)) return m_bySlot[table][slot];
    // Reached for an unknown key or a slot out of range, which the index does not hold; the map's
    // order makes the first match the first by name.
    for (auto& [name, entry] : m_entries)
        if (entry.tableKey == tableKey && entry.slot == slot) return &entry;
    return nullptr;
}

// --- the deck's operations --------------------------------------------------------------------

bool INTEG_deck::deckSAEAS4191RegisterMapping(const std::string& name, const std::string& tableKey, int32_t slot,
                                              bool isInteger)
{
    return as4191Mappings.add(name, tableKey, slot, isInteger);
}

bool INTEG_deck::deckSAEAS4191GetValueFromFortranVar(const std::string& tableKey, int32_t slot, as4191_word& out)
{
    // Only the six tables give entries with a slot address.
    const int table = as4191::tableIndex(tableKey);
    TKI_deckMappingEntry* entry = as4191Mappings.firstAt(table, slot);
    if (!entry) return false;
    // Resolved again at each read, because the host may have set or removed its array since
    // registration. It cannot be null, as an indexed entry has a valid slot.
    entry->slotAddress = as4191::hostSlot(table, slot);
    out = *entry->slotAddress;
    return true;
}

bool INTEG_deck::deckSAEAS4191GetValueFromInternalVar(const std::string& tableKey, int32_t slot, as4191_word& out)
{
    // Looked up by key text, so an entry outside the six tables still gives its variable's value.
    TKI_deckMappingEntry* entry = as4191Mappings.firstAt(tableKey, slot);
    if (!entry || !m_model) return false;
    out = as4191::variableWord(*m_model, *entry);
    return true;
}

bool INTEG_deck::deckSAEAS4191UpdateVarsDeck(const std::string& name)
{
    if (!m_model) return true;
    auto take = [this](const TKI_deckMappingEntry& entry) {
        as4191_word word;
        // Entries without a valid slot end here and their variables keep their values. Names
        // sharing a slot all receive its word, each read by its own isInteger.
        if (!deckSAEAS4191GetValueFromFortranVar(entry.tableKey, entry.slot, word)) return;
        if (entry.isInteger)
            m_model->setValueInt(entry.name, word.i);
        else
            m_model->setValueReal(entry.name, static_cast<double>(word.r));
    };
    if (!name.empty()) {
        if (const TKI_deckMappingEntry* entry = as4191Mappings.find(name)) take(*entry);
        return true;
    }
    for (const auto& mapping : as4191Mappings.entries()) take(mapping.second);
    return true;
}

// --- refresh and registration -------------------------------------------------------------------

bool deckUpdateVarsFortran_internal(INTEG_deck* deck)
{
    if (!deck) return false;
    const INTEG_deckAS4191Mappings& mappings = deck->as4191Mappings;
    if (mappings.empty()) return true;
    INTEG_simula* model = deck->model();
    for (int t = 0; t < as4191::kTableCount; ++t) {
        const as4191::Table& table = as4191::kTables[t];
        // Done before the model test, so the leading words become 1 even for a deck that has
        // mappings but no model.
        for (int w = 0; w < table.leadingWords; ++w) table.words[w].i = 1;
        if (!model) continue;
        as4191_word* caller = as4191::s_callerArrays[t];
        for (const int32_t slot : mappings.mappedSlots(t)) {
            // The variable is read once, so both arrays get the same word. firstAt is not null
            // here, since a slot is listed only together with its entry.
            const as4191_word word = as4191::variableWord(*model, *mappings.firstAt(t, slot));
            table.words[table.leadingWords + slot] = word;
            if (caller) caller[slot] = word;
        }
    }
    return true;
}

bool deckUpdateVarsFortran()
{
    return deckUpdateVarsFortran_internal(processDeck);
}

void deckSetSyncFixtab(as4191_word words[37])
{
    as4191::setCallerArray(0, words);
}

void deckSetSyncFoxtab(as4191_word words[58])
{
    as4191::setCallerArray(1, words);
}

void deckSetSyncVritab(as4191_word words[100])
{
    as4191::setCallerArray(2, words);
}

void deckSetSyncVrotab(as4191_word words[100])
{
    as4191::setCallerArray(3, words);
}

void deckSetSyncExitab(as4191_word words[1000])
{
    as4191::setCallerArray(4, words);
}

void deckSetSyncExotab(as4191_word words[1000])
{
    as4191::setCallerArray(5, words);
}

bool registerAS4191Mappings(INTEG_deck* deck, const TKI_deckConfig& config)
{
    as4191::clearCallerArrays();
    if (!deck) return true;
    // Mappings already on the deck are not cleared, so a name it holds keeps its earlier table and
    // slot.
    for (const auto& [name, item] : config.as4191Mapping)
        deck->deckSAEAS4191RegisterMapping(item.var, item.cvar, item.cpos, item.isinteger);
    return true;
}

bool registerAS4191Mappings(TKI_deckConfig* config)
{
    if (!config) return false;
    return registerAS4191Mappings(processDeck, *config);
}

bool registerAS4191MappingsFromCardpack(INTEG_deck* deck)
{
    TKI_deckConfig config;
    std::string errors;
    // Reading into a local record comes first, so a failure returns before the host pointers,
    // mappings or tables change.
    if (!readDeckSupplierConfig(true, "tmp_deck_configuration", &config, errors)) return false;
    registerAS4191Mappings(deck, config);
    deckUpdateVarsFortran_internal(deck);
    return true;
}

int deck_API_SAEAS4191_cInitializeProgramOnlyFortran(deckModelFactory factory)
{
    const int result = deck_API_SAEARP4868_c4868initProg(factory, 0, 0);
    if (result != 0) return result;
    // The result is not passed on: a deck whose configuration cannot be read still counts as
    // started and gives 0.
    registerAS4191MappingsFromCardpack(processDeck);
    return 0;
}
