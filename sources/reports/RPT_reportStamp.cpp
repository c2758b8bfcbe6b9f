/*
 * Supplies the table and stationary reports with the names and types of the stamp fields and with
 * the text each stamp gives them; the group number is left to the report's own counter.
 */
#include "reports/RPT_reportStamp.h"

#include "core/TKI_stringUtils.h"
#include "kernel/INTEG_calculation_stamp.h"

const std::vector<t_stampField>& reportStampFields()
{
    static const std::vector<t_stampField> fields = {{"#Group", "INTEGER"}, {"#Case", "STRING"},
                                                     {"#Calc", "STRING"},   {"#Point", "STRING"},
                                                     {"#Status", "ENUM t_statusIntegration"},
                                                     {"RUV", "STRING"}};
    return fields;
}

t_stampTexts reportStampTexts(const INTEG_calculation_stamp* stamp)
{
    // A null stamp falls back to this default-built one, so the same quoting and line-feed
    // handling applies either way.
    const INTEG_calculation_stamp cleared;
    const INTEG_calculation_stamp& s = stamp != nullptr ? *stamp : cleared;
    auto quoted = [](const std::string& text) { return "\"" + text + "\""; };
    return {quoted(s.caseName), quoted(replaceChar(s.calcName, '\n', ' ')), quoted(s.pointName),
            s.result.statusStr(), quoted(s.result.ruvCode())};
}
