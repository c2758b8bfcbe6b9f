// The deck's start-up and its experiment statements over the model.
#include "deck/INTEG_deck.h"

bool INTEG_deck::init() { return false; }
int INTEG_deck::INTEG() { return 0; }
int INTEG_deck::INTEG_STEP() { return 0; }
int INTEG_deck::INTEG_CINT() { return 0; }
int INTEG_deck::STEADY() { return 0; }
bool INTEG_deck::checkErrors(int&, int&, std::string*, std::string*) { return false; }
