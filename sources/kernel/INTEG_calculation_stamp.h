#pragma once
// The record of one calculation: who it was (case, calculation, point, identifiers), how it
// ended (status and worst error) and what it cost. A plain exported record with value
// semantics; a new record is in the cleared state (number -1, every other number 0, texts
// empty, the result an empty error record).
#include <string>

#include "core/ERROR_INFO.h"
#include "core/ZELINT_export.h"

class ZELINT_API INTEG_calculation_stamp {
public:
    // The number of the user calculation this calculation ran in; -1 when cleared.
    int number = -1;
    // The kind of solver calculation: "steady", "steady-extern", "steady-internal",
    // "alg-internal", "transient", "inequality-problem", ...
    std::string kind;
    // The running number of calculations of that kind.
    int kindNumber = 0;
    std::string deckCaseName;
    int deckCaseIndex = 0;
    std::string caseName;
    std::string parameters;
    std::string calcName;
    std::string calcType;
    std::string pointName;
    std::string identifier;
    std::string fullName;
    bool solved = false;
    int jacobians = 0;
    int validIterations = 0;
    int residues = 0;
    double largestError = 0.0;
    double runTime = 0.0;
    std::string furtherText;
    bool furtherFlag = false;
    // Its status is the calculation's t_statusIntegration; the rest describes its worst error.
    ERROR_INFO result;
    bool forcedReport = false;
    int debugLevel = 0;
};
