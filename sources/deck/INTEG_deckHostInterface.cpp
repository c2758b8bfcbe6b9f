// The deck operations that go through the SAE ARP4868 host interface. Until that layer is built
// they refuse every request.
#include "deck/INTEG_deck.h"

bool INTEG_deck::opSetVarValueI(const std::string&, int) { return false; }
bool INTEG_deck::opSetVarValueD(const std::string&, double) { return false; }
bool INTEG_deck::opSetVarValueC(const std::string&, const std::string&) { return false; }
bool INTEG_deck::opGetVarValueI(const std::string&, int&) { return false; }
bool INTEG_deck::opGetVarValueD(const std::string&, double&) { return false; }
bool INTEG_deck::opGetVarValueC(const std::string&, std::string&) { return false; }
bool INTEG_deck::opRun() { return false; }
bool INTEG_deck::opReset() { return false; }
