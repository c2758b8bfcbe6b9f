#pragma once
// The table report: one column per field and one row per reported calculation, in any of the
// formats of MVC_reportingFormats. Fields, with ids from 1 without gaps: with stampColumns
// "#Group" (INTEGER, the row number), "#Case", "#Calc" (line feeds as blanks), "#Point" (STRING,
// the stamp's labels in double quotes), "#Status" (the status name) and "RUV" (STRING, in double
// quotes); then "TIME" (REAL) and one field per watched variable (its units; the type text
// "REAL", "INTEGER", "STRING", "BOOLEAN", "ENUM <type>" or "FILEPATH", else "UNKNOWN").
//
// Rules a caller must know:
// - A variable whose property record is not editable has neither a field nor cells; the rule is
//   applied to the header and again at every row.
// - A "steady-internal" calculation writes no row and takes no row number.
// - The precision of every row is digits, or the model's RDIGITS (read at each row) for -1.
// - The units row (unitsRow) is the second header line of the text formats and the second row
//   of the HTML table head; XML keeps the units in the field elements.
#include "reports/MVC_reportingFormats.h"

class INTEG_solver;

class ZELINT_API RPT_table : public MVC_reportingFormats {
public:
    // The report base with these arguments, then the header (with the units row when asked).
    RPT_table(MVC_model* model, const char* name, const char* variableList, bool withoutAliases,
              int digits, bool writeVersionInfo, bool inModelOrder, const char* separator,
              bool unitsRow, bool stampColumns);
    ~RPT_table() override;
    // One row at `time` from the stamp; nothing while the file is not open.
    void update(double time, INTEG_calculation_stamp* stamp) override;

private:
    // Whether the variable has a field (its property record, when it has one, is editable).
    bool listed(const std::string& name);
};

// A new RPT_table (no separator, no units row, the stamp fields) when className is exactly
// "RPT_table"; null otherwise.
ZELINT_API MVC_view* createTableView(const char* className, INTEG_solver* model, const char* fileName,
                                     const char* variableList);
