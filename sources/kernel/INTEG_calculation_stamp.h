#pragma once
// The record of one calculation: who it was (case, calculation, point, identifiers), how it
// ended (status and worst error) and what it cost. A plain exported record with value
// semantics (copies and moves are member-wise); a new record is in the cleared state.
//
// Rules a caller must know:
// - Cleared means: number -1, every other number 0, every flag false, texts empty, the result
//   an empty error record (status IS_IDLE). Counters of a calculation that has none are written
//   as -1 by the solver, never by clear().
// - The label members return texts with their double quotes, as the deck writes them into the
//   DeckCase, Case and Calc columns of its output file; a quote inside a label is doubled.
// - furtherText and furtherFlag are part of the layout that the deck library and the
//   post-process stores receive; the runtime only clears and copies them.
#include <string>

#include "core/ERROR_INFO.h"
#include "core/ZELINT_export.h"

class ZELINT_API INTEG_calculation_stamp {
public:
    // The cleared record.
    INTEG_calculation_stamp() = default;

    // Back to the cleared record.
    void clear();
    // calcName + "-" + identifier when calcName is not empty (an empty identifier leaves the
    // "-" at the end); otherwise the identifier.
    std::string genFullCalcName() const;
    // "\"" + caseName + "\"" (inner quotes doubled, as in every label).
    std::string labelDeckCase() const;
    // The deck case name in double quotes; without one, the deck case index + 1 ("%d").
    std::string labelDeckMetacaseFinal() const;
    // In double quotes: the bare calculation name when the process deck's calculation-suffix
    // switch is off and a calculation name is given; otherwise (also without a process deck)
    // the full name.
    std::string labelDeckCalc() const;

    // The number of the user calculation this calculation ran in; -1 when cleared.
    int number = -1;
    // The kind of solver calculation: "steady", "steady-extern", "steady-internal",
    // "alg-internal", "alg", "transient", "inequality-problem".
    std::string kind;
    // The running number of calculations of that kind.
    int kindNumber = 0;
    // The deck's customer case: its name and its index from 0.
    std::string deckCaseName;
    int deckCaseIndex = 0;
    std::string caseName;
    std::string parameters;
    std::string calcName;
    // The second text of CALC_BEGIN.
    std::string calcType;
    std::string pointName;
    // Solver calculations: kind + "-" + kind number; CALC_END's record: the calculation type.
    std::string identifier;
    // genFullCalcName() of the record (a branch name, "manualRefresh" for a refresh).
    std::string fullName;
    bool solved = false;
    int jacobians = 0;
    int validIterations = 0;
    int residues = 0;
    double largestError = 0.0;
    // Seconds.
    double runTime = 0.0;
    std::string furtherText;
    bool furtherFlag = false;
    // Its status is the calculation's t_statusIntegration; the rest describes its worst error.
    ERROR_INFO result;
    // Set while the solver forces a report of this stamp to the views.
    bool forcedReport = false;
    // The model's debug level when the calculation ran (0 while silent).
    int debugLevel = 0;
};
