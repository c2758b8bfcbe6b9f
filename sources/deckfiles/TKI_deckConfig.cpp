#include "deckfiles/TKI_deckConfig.h"

#include <iterator>
#include <unordered_map>

#include "core/TKI_toolkit.h"

namespace {

void wipeText(std::string& text) noexcept
{
    TKI_autoString wiper(&text);
}

}  // namespace

TKI_deckConfig::TKI_deckConfig(const TKI_deckConfig& other) : TKI_deckConfigData(other)
{
    rebindVarsByIndex(other);
}

TKI_deckConfig::TKI_deckConfig(TKI_deckConfig&& other) noexcept : TKI_deckConfigData(std::move(other))
{
    // The map's entries move with it, so varsByIndex stays valid; a moved-from short text may
    // still hold its bytes.
    other.wipeSecrets();
}

TKI_deckConfig& TKI_deckConfig::operator=(const TKI_deckConfig& other)
{
    if (this == &other) return *this;
    wipeSecrets();
    TKI_deckConfigData::operator=(other);
    rebindVarsByIndex(other);
    return *this;
}

TKI_deckConfig& TKI_deckConfig::operator=(TKI_deckConfig&& other) noexcept
{
    if (this == &other) return *this;
    wipeSecrets();
    TKI_deckConfigData::operator=(std::move(other));
    other.wipeSecrets();
    return *this;
}

TKI_deckConfig::~TKI_deckConfig() { wipeSecrets(); }

void TKI_deckConfig::wipeSecrets() noexcept
{
    wipeText(password);
    wipeText(authUser);
    wipeText(authPassword);
}

void TKI_deckConfig::rebindVarsByIndex(const TKI_deckConfig& source)
{
    // The copy's table has the source's keys in the same order: pair the entries up.
    std::unordered_map<const TKI_deckVar*, TKI_deckVar*> own;
    auto mine = vars.begin();
    for (auto theirs = source.vars.begin(); theirs != source.vars.end() && mine != vars.end(); ++theirs, ++mine)
        own.emplace(&theirs->second, &mine->second);
    for (TKI_deckVar*& entry : varsByIndex) {
        const auto found = own.find(entry);
        if (found != own.end()) entry = found->second;
    }
}
