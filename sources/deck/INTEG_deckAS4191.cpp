/*
 * Forwards the host interface's two table refreshes to the deck's own routines and returns their
 * results unchanged.
 */
#include "deck/INTEG_deckAS4191.h"

#include "deck/INTEG_deck.h"
#include "deck/INTEG_deckAS4191Tables.h"

bool as4191RefreshFromTables(INTEG_deck& deck, const std::string& name)
{
    return deck.deckSAEAS4191UpdateVarsDeck(name);
}

bool as4191RefreshTables(INTEG_deck& deck)
{
    return deckUpdateVarsFortran_internal(&deck);
}
