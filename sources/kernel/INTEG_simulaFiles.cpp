// The model's side of file look-up: the deck's public files in the used-input-file registry.
#include "core/TKI_pathText.h"
#include "core/TKI_usedInputFiles.h"
#include "kernel/INTEG_simula.h"

bool INTEG_simula::deckIsPublicMapTableInternal(const std::string& name, std::string& path)
{
    const TKI_usedInputFileMap& registry = usedInputFileRegistry();
    const auto entry = registry.find(name);
    if (entry == registry.end() || entry->second.flag)
        return false;
    path = entry->second.path;
    normalizePathSeparators(path, true);
    return true;
}
