#pragma once
// What the deck keeps from one trial to the next for its output file: the variables that a case
// block (frequency case) or a row of the final table (frequency final) shows, with what reading
// each needs, the layout of the case block, and the text of the last block, whose storage the
// next one reuses. Built by the first block or row after the output file is prepared, and again
// whenever the customer file, its output mode, the widths or the deck's variable tables have
// changed; dropped with the variable tables, whose symbol entries it holds.
#include <cstddef>
#include <string>
#include <vector>

#include "deck/INTEG_deckOutputText.h"

class MVC_symbol_info;
class TKI_deckInputFile;

struct INTEG_deckCaseOutput {
    // One listed variable: its entry in the deck's tables, and the same entry when the value is
    // read straight from it (a REAL or INTEGER variable that the readers find under its own
    // name); null when every read goes through the host interface's getter.
    struct t_variable {
        MVC_symbol_info* symbol = nullptr;
        MVC_symbol_info* direct = nullptr;
        int directType = 0;  // the type of `direct`
    };

    bool built = false;
    // What the layout was built for.
    const TKI_deckInputFile* customerFile = nullptr;
    int mode = 0;
    std::size_t nameWidth = 0;
    std::size_t valueWidth = 0;
    std::size_t inputCount = 0;
    std::size_t outputCount = 0;
    std::size_t outputItemCount = 0;

    INTEG_deckCaseLayout layout;
    // The values of the last block (names and units fixed), and their variables.
    std::vector<INTEG_deckOutputValue> inputs;
    std::vector<INTEG_deckOutputValue> outputs;
    std::vector<t_variable> inputVariables;
    std::vector<t_variable> outputVariables;
    std::string block;

    void clear() { *this = INTEG_deckCaseOutput(); }
};
