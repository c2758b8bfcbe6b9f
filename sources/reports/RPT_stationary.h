#pragma once
// The stationary report: for every reported calculation one block of name-value-units lines, in
// any of the formats of MVC_reportingFormats. A block is a line of 57 '-', with stampColumns the
// lines "#Group" (the block number), "#Case", "#Calc" (line feeds as blanks), "#Point" (the
// stamp's labels in double quotes), "#Status" and "RUV" (in double quotes), then "TIME" and one
// line per watched variable (STRING and FILEPATH values in double quotes; units "-" when the
// variable has none). HTML, XML and CSV files start with the header VARIABLE, VALUE, UNITS; a
// plain-text file has none.
//
// Rules a caller must know:
// - A "steady-internal" calculation writes no block and takes no block number.
// - After a failed open or a failed write no further block is written (isOk false).
// - The precision of every block is digits, or the model's RDIGITS (read at each block) for -1.
#include "reports/MVC_reportingFormats.h"

class INTEG_solver;

class ZELINT_API RPT_stationary : public MVC_reportingFormats {
public:
    // The report base with these arguments (no separator, no units row), then the header.
    RPT_stationary(MVC_model* model, const char* name, const char* variableList, bool withoutAliases,
                   int digits, bool writeVersionInfo, bool inModelOrder, bool stampColumns);
    ~RPT_stationary() override;
    // One block at `time` from the stamp.
    void update(double time, INTEG_calculation_stamp* stamp) override;
};

// A new RPT_stationary (all variables' aliases too, RDIGITS, version block, model order, the
// stamp lines) when className is exactly "RPT_stationary"; null otherwise.
ZELINT_API MVC_view* createStationaryView(const char* className, INTEG_solver* model, const char* fileName,
                                          const char* variableList);
