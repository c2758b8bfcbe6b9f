/*
 * Joins the header lines into one returned string and writes nothing itself; captions and variable
 * lists are given the same two widths.
 */
#include "reports/RPT_tableDeckHeader.h"

#include "deck/INTEG_deckOutputText.h"

std::string RPT_tableDeckHeader::text() const
{
    std::string out = "-- DECK OUTPUT FILE\n";
    out += "-- TITLE: " + title + "\n";
    out += "-- DATE and TIME : " + date + " " + time + "\n";
    // For the final frequency (1) the header is complete here, so mode, widths and both lists go
    // unread.
    if (frequency != 0) return out;
    auto caption = [&](const char* name) {
        out += deckOutputField(name, nameWidth);
        out += deckOutputField("(-)", unitsWidth);
    };
    caption("DeckCase");
    caption("Case");
    caption("Calc");
    out += '\n';
    caption("Status");
    if (deckOutputWritesRuv(mode)) caption("RUV");
    out += '\n';
    if (deckOutputWritesVariables(mode)) {
        appendDeckOutputList(out, "INPUT:", inputs, nameWidth, unitsWidth);
        appendDeckOutputList(out, "OUTPUT:", outputs, nameWidth, unitsWidth);
    }
    return out;
}
