/*
 * Turns enumeration codes into their printed names and builds or takes apart the colon-separated
 * message code. Names come from tables indexed by the code, or from a switch where the codes have
 * gaps, and codes out of range get a fixed fallback text. The order of each table must therefore
 * follow the enumerator values. Nothing is kept between calls.
 */
#include "core/TKI_enumNames.h"

#include "core/TKI_numberText.h"
#include "core/TKI_stringUtils.h"

#include <cstddef>
#include <vector>

namespace {

// Indexed by status - 1.
const char* const kStatusNames[] = {
    "IS_IDLE",      "INTEG_BEGIN", "IS_STEP",           "IS_CINT",    "INTEG_END", "SATISFY_RES",
    "STEADY_BEGIN", "STEADY_OK",   "IS_EVENT",          "INTEG_UNKNOW", "STEADY_NOK", "INTEG_NOK",
    "BRANCH_TYPE",  "IS_MANUAL_REFRESH", "BRANCH_USE",  "OK",         "NOK"};

// Indexed by category code; 11 (enumeration type declarations) has no name of its own.
const char* const kCategoryNames[] = {
    "NO_VAR_TYPE",    "BOUNDARY",         "DYNAMIC",       "DERIVATIVE",    "ALGEBRAIC",
    "PARAMETER_CTE",  "EXPLICIT",         "DISCRETE",      "DATA_VAR",      "CTE",
    "EXPERIMENT_VAR", "UNKNOWN_CATEGORY", "JACOBIAN_VARS", "ALL_TYPES_VAR", "INTERNAL_VAR",
    "T_EDIT",         "T_STORE",          "T_TRACE",       "PARTITION_VARS", "T_INITIAL"};

// In the order of their numbers 1..6.
const char* const kSeverityNames[] = {"SEV_DISABLE", "SEV_NONE",      "SEV_WARNING",
                                      "SEV_ERROR",   "SEV_KILLPOINT", "SEV_FATAL"};

// Stores field `index` of `fields` converted as a base-10 integer into `out` when the field
// exists and is not empty; a missing field leaves `out` unchanged.
void readField(const std::vector<std::string>& fields, std::size_t index, int& out)
{
    if (index < fields.size() && !fields[index].empty()) {
        parseInt(fields[index].c_str(), out);  // the leading number counts even with trailing text
    }
}

}  // namespace

std::string statusIntegrationName(int status)
{
    // The bounds keep the index within the table: 1 gives entry 0 and 17 gives entry 16, the last.
    if (status >= IS_IDLE && status <= NOK) {
        return kStatusNames[status - 1];
    }
    return "UNKNOWN";
}

const char* varTypeName(unsigned int type)
{
    switch (type) {
    case 1: return "REAL";
    case 2: return "INTEGER";
    case 3: return "STRING";
    case 4: return "BOOLEAN";
    case 8: return "TABLE_1D";
    case 9: return "TABLE_2D";
    case 10: return "TABLE_3D";
    case 12: return "ENUM";
    case 16: return "OBJ_PTR";
    case 17: return "FILEPATH";
    default: return "UNKNOWN_TYPE";
    }
}

const char* varCategoryName(unsigned int category)
{
    // The code is unsigned, so a negative value passed in becomes a huge one and this single upper
    // bound refuses it as well.
    if (category < sizeof(kCategoryNames) / sizeof(kCategoryNames[0])) {
        return kCategoryNames[category];
    }
    return "UNKNOWN_CATEGORY";
}

const char* varCategoryDisplayName(unsigned int category)
{
    if (category == CTE) return "CONSTANT";
    if (category == DATA_VAR) return "DATUM";
    return varCategoryName(category);
}

int severityFromName(const std::string& name)
{
    for (int i = 0; i < 6; ++i) {
        if (name == kSeverityNames[i]) {
            return i + 1;
        }
    }
    return -1;
}

std::string formatErrorCode(int severity, int code, int category, int source)
{
    // Both conditions must hold: code 1 with severity 2 is still written out in full.
    if (code <= 1 && severity <= 0) {
        return "0";
    }
    // The prefixes pad by hand: severity 3, code 7, category 4 and source 12 give "3:007:04:12",
    // and code 42 would give "042".
    const char* codePrefix = code <= 9 ? "00" : (code <= 99 ? "0" : "");
    const char* categoryPrefix = category <= 9 ? "0" : "";
    return formatInt(severity) + ":" + codePrefix + formatInt(code) + ":" + categoryPrefix +
           formatInt(category) + ":" + formatInt(source);
}

void splitMessageCode(const std::string& text, std::string& codeText, std::string& message,
                      int& severity, int& category, int& source)
{
    message.clear();
    codeText.clear();
    severity = 0;

    if (text.size() > 10 && text.compare(0, 3, "RUV") == 0) {
        const std::size_t maxCodeLength = 16;
        const std::size_t blank = text.find(' ');
        // A blank at index 15 is the last one accepted here. One at index 16 gives the same split
        // through the other branch, which drops that character.
        if (blank != std::string::npos && blank < maxCodeLength) {
            codeText = text.substr(0, blank);
            message = text.substr(blank + 1);
        } else {
            // No blank among the first 16 characters: the 17th is taken as the separator.
            codeText = text.substr(0, maxCodeLength);
            // A text of 11 to 16 characters can get here, and substr throws when its start lies
            // beyond the end; the message then stays empty.
            if (text.size() > maxCodeLength + 1) {
                message = text.substr(maxCodeLength + 1);
            }
        }
        // "RUV:3:120:04:2 Value out" gives severity 3, category 4 and source 2, with "Value out"
        // as the message. Field 2, the code number, is not handed back on its own.
        const std::vector<std::string> fields = splitString(codeText, ':', false, false);
        readField(fields, 1, severity);
        readField(fields, 3, category);
        readField(fields, 4, source);
        return;
    }

    // Without the leading "RUV" field each index is one lower: "3:120:04:2" also gives 3, 4 and 2.
    const std::vector<std::string> fields = splitString(text, ':', false, false);
    readField(fields, 0, severity);
    readField(fields, 2, category);
    readField(fields, 3, source);
    message = text;
}
