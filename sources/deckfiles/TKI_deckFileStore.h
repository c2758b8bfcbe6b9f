#pragma once
// The process-wide store of deck files: file name (exact bytes, case-sensitive) to entry.
#include <cstddef>
#include <string>

#include "deckfiles/TKI_deckFileEntry.h"

class TKI_deckFileStore {
public:
    // Stores the entry under entry.name unless that name is held already (the first entry of a
    // name stays). True when it was stored.
    static bool add(const TKI_deckFileEntry& entry);
    // The entry held under exactly this name, or null.
    static const TKI_deckFileEntry* find(const std::string& name);
    static void clear();
    static std::size_t size();
};
