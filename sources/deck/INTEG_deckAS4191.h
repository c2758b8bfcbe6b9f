#pragma once
// The deck's refresh between its variables and the AS4191 exchange tables, as the host
// interface calls it: before a read or a run the mapped variables take their table slots'
// values; after a successful write, a run or a reset the tables take the variables' values.
#include <string>

class INTEG_deck;

// Every deck variable mapped to a table slot takes the slot's value; with a name, only that
// variable (nothing when it is not mapped). True when the refresh completed.
bool as4191RefreshFromTables(INTEG_deck& deck, const std::string& name);
// The tables take the values of the mapped deck variables. True when the refresh completed.
bool as4191RefreshTables(INTEG_deck& deck);
