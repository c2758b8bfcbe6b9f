#pragma once
// The texts the deck writes into its output file after the header: one block per case, or the
// rows of the final table, one per case.
//
// Fields are left-aligned and padded with blanks to their width; a longer text is written whole.
// A number is written with 5 digits after the point, in scientific notation when its magnitude
// is below 0.01 or at least 1,000,000 (zero included) and in fixed notation otherwise, the way
// printf's "%-*.5e" and "%-*.5f" write it in the "C" locale. A text value is written between
// double quote marks, an inner quote doubled (as in the labels), so that a reader of the final
// table, whose fields a TAB ends, keeps every row to the header's field count. While the
// calculation's status is BRANCH_TYPE every value field is blank.
//
// Output modes: 0 variables, 1 RUV, 2 variables and RUV (3, disabled, writes nothing here).
#include <cstddef>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "core/ZELINT_export.h"

class INTEG_deckFinalTable;

// The labels of one calculation: metacase, case and calculation labels, the status name, the
// RUV text, and whether the status is BRANCH_TYPE (value fields blank).
struct ZELINT_API INTEG_deckCaseLabels {
    std::string metacase;
    std::string caseLabel;
    std::string calc;
    std::string status;
    std::string ruv;
    bool blankValues = false;
};

// One variable as the deck read it for the output file.
struct ZELINT_API INTEG_deckOutputValue {
    std::string name;   // canonical name
    std::string units;  // units text of the model's symbol, "" for none
    bool numeric = true;
    bool readable = true;  // false: the read failed and value and text mean nothing
    double value = 0.0;
    std::string text;
    // Set by formatDeckCaseCell or formatDeckFinalEntry: `field` holds what the one writer below
    // it was made for writes of the variable, and that writer takes it as it stands (a reader
    // that keeps its values from row to row formats a value again only when it changed). Whoever
    // changes value or text clears it or formats again.
    bool formatted = false;
    std::string field;
};

// Whether an output mode writes the variables (0 and 2) and the RUV (1 and 2).
inline bool deckOutputWritesVariables(int mode) { return mode == 0 || mode == 2; }
inline bool deckOutputWritesRuv(int mode) { return mode == 1 || mode == 2; }

// Writes "Deck: <kind>: <name> does not exist or it is restricted." and a line end on errors:
// the message for a variable the deck cannot read or set.
ZELINT_API void reportDeckVariableRestricted(std::ostream& errors, const char* kind, const std::string& name);

// text padded with blanks to width.
ZELINT_API std::string deckOutputField(const std::string& text, std::size_t width);
// caption and a line end, then each (name, value) pair in fields of nameWidth and valueWidth,
// a line end after every third pair and one after the list (an empty line when the count is a
// multiple of 3).
ZELINT_API void appendDeckOutputList(std::string& out, const char* caption,
                                     const std::vector<std::pair<std::string, std::string>>& cells,
                                     std::size_t nameWidth, std::size_t valueWidth);
// A number as described above, in a field of the given width.
ZELINT_API std::string deckOutputNumber(double value, std::size_t width);
// The value field of a variable: its number, its text between quotes, or blanks.
ZELINT_API std::string deckOutputValueField(const INTEG_deckOutputValue& v, std::size_t width, bool blank);
// v.field := the variable as a case block shows it, its name already in its field (nameField)
// followed by its value field of the given width; v.formatted set.
ZELINT_API void formatDeckCaseCell(INTEG_deckOutputValue& v, const std::string& nameField, std::size_t width);
// v.field := the final table's entry of the value: the number in a field as wide as the
// variable's name, or the text between quotes; v.formatted set.
ZELINT_API void formatDeckFinalEntry(INTEG_deckOutputValue& v);
// "(units)", or "(-)" for a text variable or empty units.
ZELINT_API std::string deckOutputUnitsCell(const INTEG_deckOutputValue& v);

// The block of one case: labels in fields of widths nameWidth (captions) and valueWidth, then in
// modes 0 and 2 the "INPUT:" and "OUTPUT:" lists, three variables a line. A variable that could
// not be read writes "Deck: input: <name> does not exist or it is restricted." (or "output: ")
// on errors and takes no place in its list.
ZELINT_API std::string composeDeckCaseBlock(const INTEG_deckCaseLabels& labels, int mode, std::size_t nameWidth,
                                            std::size_t valueWidth, const std::vector<INTEG_deckOutputValue>& inputs,
                                            const std::vector<INTEG_deckOutputValue>& outputs, std::ostream& errors);

// What the case blocks of a run share: the mode, the widths, and the captions and variable names
// already padded to their fields, so that a trial only formats its labels and values.
struct ZELINT_API INTEG_deckCaseLayout {
    int mode = 0;
    std::size_t valueWidth = 0;
    std::string deckCase, caseCaption, calc, status, ruv;  // the captions
    std::vector<std::string> inputs;                        // the names of the lists, in order
    std::vector<std::string> outputs;
};

ZELINT_API INTEG_deckCaseLayout makeDeckCaseLayout(int mode, std::size_t nameWidth, std::size_t valueWidth,
                                                   const std::vector<std::string>& inputNames,
                                                   const std::vector<std::string>& outputNames);

// Where the parts of a case block that change from trial to trial went: the fields of the labels
// metacase, case, calculation, status and RUV, then (modes 0 and 2) the cell, name and value
// fields, of each input and each output in order; each as its offset in the text and its
// length, 0 for a part not written (the RUV outside modes 1 and 2, a variable that could not
// be read).
using INTEG_deckBlockPlaces = std::vector<std::pair<std::size_t, std::size_t>>;

// Appends the block of composeDeckCaseBlock in a layout; inputs and outputs hold one value for
// each of its names, in the same order. `places` (when given) receives where its parts went.
ZELINT_API void appendDeckCaseBlock(std::string& out, const INTEG_deckCaseLayout& layout,
                                    const INTEG_deckCaseLabels& labels,
                                    const std::vector<INTEG_deckOutputValue>& inputs,
                                    const std::vector<INTEG_deckOutputValue>& outputs, std::ostream& errors,
                                    INTEG_deckBlockPlaces* places = nullptr);

// The row of one case in the final table (deck/INTEG_deckFinalTable.h); the first row fixes the
// columns: "DeckCase", "Case", "Calc", "Status", "RUV" (modes 1 and 2), then (modes 0 and 2) one
// column per output variable, named by it, with "(units)" (or "(-)") under it. outputs are the
// output variables in their id order, the same variables for every row. Every row has one entry
// per column: a value that cannot be read writes its message on errors and leaves an empty entry,
// as does every value of a BRANCH_TYPE status.
ZELINT_API void addDeckFinalRow(INTEG_deckFinalTable& table, const INTEG_deckCaseLabels& labels, int mode,
                                const std::vector<INTEG_deckOutputValue>& outputs, std::ostream& errors);
