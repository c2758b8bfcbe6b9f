#pragma once
// The calculation-stamp fields of the table and stationary reports: their names and type texts,
// and the texts a stamp gives them (labels and RUV code in double quotes, the calculation label
// on one line, the status name bare).
#include <string>
#include <vector>

class INTEG_calculation_stamp;

struct t_stampField {
    const char* name;
    const char* type;
};

// "#Group", "#Case", "#Calc", "#Point", "#Status", "RUV", in this order.
const std::vector<t_stampField>& reportStampFields();

struct t_stampTexts {
    std::string caseLabel;
    std::string calcLabel;
    std::string pointLabel;
    std::string status;
    std::string ruv;
};

// The texts of a stamp; those of a cleared stamp for null.
t_stampTexts reportStampTexts(const INTEG_calculation_stamp* stamp);
