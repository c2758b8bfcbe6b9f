// The calculation stamp: clearing and the names and labels made from its texts.
#include "kernel/INTEG_calculation_stamp.h"

#include "core/TKI_numberText.h"
#include "core/TKI_stringUtils.h"
#include "deck/INTEG_deck.h"

namespace {

// Between double quotes, an inner quote doubled: the quoting of the deck output file, so that a
// reader of its TAB-separated table keeps a label with quotes, TABs or commas as one field.
std::string quoted(const std::string& text)
{
    std::string out;
    appendDoubleQuoted(out, text);
    return out;
}

}  // namespace

void INTEG_calculation_stamp::clear()
{
    *this = INTEG_calculation_stamp();
}

std::string INTEG_calculation_stamp::genFullCalcName() const
{
    return calcName.empty() ? identifier : calcName + "-" + identifier;
}

std::string INTEG_calculation_stamp::labelDeckCase() const
{
    return quoted(caseName);
}

std::string INTEG_calculation_stamp::labelDeckMetacaseFinal() const
{
    return !deckCaseName.empty() ? quoted(deckCaseName) : quoted(formatInt(deckCaseIndex + 1));
}

std::string INTEG_calculation_stamp::labelDeckCalc() const
{
    const bool bareName = processDeck != nullptr && !processDeck->showCalcSuffix && !calcName.empty();
    return quoted(bareName ? calcName : fullName);
}
