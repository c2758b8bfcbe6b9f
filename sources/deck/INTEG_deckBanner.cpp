/*
 * Writes the batch deck's banner and help text to a given stream and puts a fixed prefix on deck
 * messages.
 */
#include "deck/INTEG_deckBanner.h"

#include <ostream>
#include <string>

#include "core/TKI_productIdentity.h"

void writeDeckBanner(std::ostream& out)
{
    const std::string rule(71, '*');
    out << rule << '\n'
        << getProductName() << " Deck " << getProductVersion() << '\n'
        << "Generated with " << getProductName() << " Simulation Software (" << getProductWebAddress() << ")\n"
        << "Developed by " << getMakerName() << " (" << getMakerWebAddress() << ")\n"
        << "All rights reserved by " << getMakerName() << ".\n"
        << rule << '\n';
}

void printDeckHelp(std::ostream& out, const char* programName)
{
    // A null programName is replaced by an empty text, because streaming a null character pointer
    // is undefined.
    out << "Syntax:\n"
        << (programName != nullptr ? programName : "") << " [OPTION]\n"
        << "Where OPTION can be one of the following:\n"
        << "-h Show (this) help\n"
        << "-s Run silently, so no messages are shown\n"
        << "\n";
}

std::string deckPrefixed(const std::string& message)
{
    static const char* const kPrefix = "Deck: ";
    // Searching from position 0 matches only at the start: "Deck: x" is returned unchanged, "x
    // Deck: y" gets the prefix.
    return message.rfind(kPrefix, 0) == 0 ? message : kPrefix + message;
}
