#pragma once
// The texts the batch deck shows before it runs (its banner and its help) and the prefix of the
// deck's messages.
#include <iosfwd>
#include <string>

#include "core/ZELINT_export.h"

// Six lines, each ended by a line feed: a rule of 71 '*', the product and runtime version, the
// product the deck was generated with, two lines crediting the maker, and the rule again.
ZELINT_API void writeDeckBanner(std::ostream& out);

// The options of the batch deck, for the program named programName.
ZELINT_API void printDeckHelp(std::ostream& out, const char* programName);

// The message with "Deck: " in front, unless it begins with it already (texts made for the deck
// carry it; a message shows it once).
ZELINT_API std::string deckPrefixed(const std::string& message);
