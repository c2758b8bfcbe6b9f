// The refresh before the exchange tables exist: no variable is mapped, so there is nothing to
// copy either way.
#include "deck/INTEG_deckAS4191.h"

bool as4191RefreshFromTables(INTEG_deck&, const std::string&)
{
    return true;
}

bool as4191RefreshTables(INTEG_deck&)
{
    return true;
}
