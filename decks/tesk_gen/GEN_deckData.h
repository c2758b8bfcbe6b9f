#pragma once
// The shared data file of a deck (decks/reference/tj1_data.txt): the constants in the order of
// the constant store and the interpolation tables in the order of the constant tables, read
// from the one copy that the deck and its reference computation share.
//
//   [constants]        NAME VALUE           one line per constant
//   [table NAME]       x AXIS v...          first axis, ascending
//                      y AXIS v...          second axis (2-D tables only), ascending
//                      v v...               one line per x value, the values along y (x slowest)
#include <string>
#include <vector>

struct GEN_dataConstant {
    std::string name;
    // The value as written (what the symbol table shows) and as read.
    std::string text;
    double value = 0.0;
};

struct GEN_dataTable {
    std::string name;
    std::string xName, yName;
    std::vector<double> x, y;
    // x.size() rows of y.size() values (one row of x.size() values for a 1-D table), x slowest.
    std::vector<double> values;
    bool twoDimensional() const { return !y.empty(); }
};

struct GEN_deckData {
    std::string path;
    std::vector<GEN_dataConstant> constants;
    std::vector<GEN_dataTable> tables;
};

// Reads and checks a data file (axes ascending, one value per grid point); throws GEN_error.
GEN_deckData readDeckData(const std::string& path);
