#pragma once
// The header block of the deck output file, composed in memory and written in one piece when
// the file is prepared.
//
// Three "-- " lines (the file's name, its title, the date and time), then, for the per-case
// frequency only, a template of the case block: the label captions with "(-)" cells and, in
// output modes 0 (variables) and 2 (variables and RUV), the input and output variables with their
// unit cells, three a line. Captions and names fill fields of the name width, cells fields of
// the units width. Mode 1 (RUV) and 2 add the "RUV" caption.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/ZELINT_export.h"

struct ZELINT_API RPT_tableDeckHeader {
    std::string title;
    std::string date;  // YYYY:MM:DD
    std::string time;  // hh:mm:ss
    int mode = 0;       // 0 variables, 1 RUV, 2 variables and RUV, 3 disabled
    int frequency = 0;  // 0 per case, 1 final
    std::size_t nameWidth = 0;
    std::size_t unitsWidth = 0;
    // (deck name, unit cell) of every input variable, in name order.
    std::vector<std::pair<std::string, std::string>> inputs;
    // (listed name, unit cell) of every listed output the deck knows, in list order.
    std::vector<std::pair<std::string, std::string>> outputs;

    std::string text() const;
};
