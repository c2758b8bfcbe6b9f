#pragma once
// What the deck keeps from one trial to the next for its output file: the variables that a case
// block (frequency case) or a row of the final table (frequency final) shows, resolved once with
// what reading each needs, each value's field as it was last formatted (formatted again only when
// the value changed), the labels of the last block or row, the layout of the case block, and the
// text of the last block with the places of its labels and cells: the next block is that text
// with the changed labels and cells written over their places, as long as each keeps its length
// and every variable stays readable (otherwise it is composed anew). Built by the first block or
// row after the output file is prepared, and again whenever the customer file, its output mode
// or frequency, the widths or the deck's variable tables have changed; dropped with the variable
// tables, whose symbol entries it holds, at every customer case, and when the model's value
// vectors move.
#include <cstddef>
#include <string>
#include <vector>

#include "deck/INTEG_deckOutputText.h"

class MVC_symbol_info;
class TKI_deckInputFile;

struct INTEG_deckCaseOutput {
    // One listed variable: its entry in the deck's tables, and the same entry when the value is
    // read straight from it (a REAL or INTEGER variable that the readers find under its own
    // name); null when every read goes through the host interface's getter. A text variable
    // that the readers find under its own name is read through its model symbol (`textEntry`,
    // what the getter finds for `textName`); the text shown is read again only when what it is
    // made of changed: the stored text of a STRING or FILEPATH (`storedText`), the code of an
    // ENUM without a name set (`storedCode`); other texts are read every time.
    enum class t_textKey { none, storedText, enumCode };
    struct t_variable {
        MVC_symbol_info* symbol = nullptr;
        MVC_symbol_info* direct = nullptr;
        int directType = 0;  // the type of `direct`
        MVC_symbol_info* textEntry = nullptr;
        std::string textName;
        t_textKey textKey = t_textKey::none;
        std::string storedText;
        int storedCode = 0;
    };

    bool built = false;
    // What the layout was built for.
    const TKI_deckInputFile* customerFile = nullptr;
    int mode = 0;
    int frequency = 0;
    std::size_t nameWidth = 0;
    std::size_t valueWidth = 0;
    std::size_t inputCount = 0;
    std::size_t outputCount = 0;
    std::size_t outputItemCount = 0;

    INTEG_deckCaseLayout layout;
    // The values of the last block or row (names and units fixed; formatted for the frequency),
    // and their variables.
    std::vector<INTEG_deckOutputValue> inputs;
    std::vector<INTEG_deckOutputValue> outputs;
    std::vector<t_variable> inputVariables;
    std::vector<t_variable> outputVariables;
    // The labels of the last block or row, the status and RUV numbers they show, and which of
    // metacase, case, calculation, status and RUV changed for it.
    INTEG_deckCaseLabels labels;
    bool labelsRead = false;
    int status = 0;
    int ruv[4] = {0, 0, 0, 0};
    bool labelChanged[5] = {false, false, false, false, false};
    // The last block, the places of its parts while it can be written over, and the parts (as
    // indices into places) of the cells formatted again for the block being made.
    std::string block;
    INTEG_deckBlockPlaces places;
    bool patchable = false;
    std::vector<std::size_t> changedCells;

    void clear() { *this = INTEG_deckCaseOutput(); }
};
