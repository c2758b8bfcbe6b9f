/*
 * Keeps the deck files in one map private to this file, created at first use.
 */
#include "deckfiles/TKI_deckFileStore.h"

#include <map>

namespace {

std::map<std::string, TKI_deckFileEntry>& deckFileMap()
{
    static std::map<std::string, TKI_deckFileEntry> files;
    return files;
}

}  // namespace

bool TKI_deckFileStore::add(const TKI_deckFileEntry& entry) { return deckFileMap().emplace(entry.name, entry).second; }

const TKI_deckFileEntry* TKI_deckFileStore::find(const std::string& name)
{
    const auto& files = deckFileMap();
    const auto it = files.find(name);
    // Points into the map itself: adding other names leaves it valid, clear makes it dangle.
    return it != files.end() ? &it->second : nullptr;
}

void TKI_deckFileStore::clear() { deckFileMap().clear(); }

std::size_t TKI_deckFileStore::size() { return deckFileMap().size(); }
