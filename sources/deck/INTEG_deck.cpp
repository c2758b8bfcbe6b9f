#include "deck/INTEG_deck.h"

#include "MVC/MVC_symbol_info.h"

INTEG_deck* processDeck = nullptr;

INTEG_deck::INTEG_deck(INTEG_simula* model) : m_model(model) {}

INTEG_deck::~INTEG_deck()
{
    clearVarCache();
    if (processDeck == this) processDeck = nullptr;
}
