#pragma once
// Names of the runtime's enumerations as reports, logs, XML files and the programming interfaces
// show them, the severity names of configuration texts, and the four-part message code
// (severity:code:category:source) carried by every catalogued message.
#include <string>

// Result of the experiment statements and status of a calculation.
enum t_statusIntegration : int {
    IS_IDLE = 1,
    INTEG_BEGIN = 2,
    IS_STEP = 3,
    IS_CINT = 4,
    INTEG_END = 5,
    SATISFY_RES = 6,
    STEADY_BEGIN = 7,
    STEADY_OK = 8,
    IS_EVENT = 9,
    INTEG_UNKNOW = 10,
    STEADY_NOK = 11,
    INTEG_NOK = 12,
    BRANCH_TYPE = 13,
    IS_MANUAL_REFRESH = 14,
    BRANCH_USE = 15,
    OK = 16,
    NOK = 17
};

// Category of a model variable. Codes from JACOBIAN_VARS on also name selection groups and tags.
// DATA_TYPE is the category of enumeration type declarations; it prints as "UNKNOWN_CATEGORY".
enum MDL_var_type : int {
    NO_VAR_TYPE = 0,
    BOUNDARY = 1,
    DYNAMIC = 2,
    DERIVATIVE = 3,
    ALGEBRAIC = 4,
    PARAMETER_CTE = 5,
    EXPLICIT = 6,
    DISCRETE = 7,
    DATA_VAR = 8,
    CTE = 9,
    EXPERIMENT_VAR = 10,
    DATA_TYPE = 11,
    JACOBIAN_VARS = 12,
    ALL_TYPES_VAR = 13,
    INTERNAL_VAR = 14,
    T_EDIT = 15,
    T_STORE = 16,
    T_TRACE = 17,
    PARTITION_VARS = 18,
    T_INITIAL = 19
};

// The enumerator name of a status, "UNKNOWN" outside 1..17.
std::string statusIntegrationName(int status);

// The name of a value type code (MDL_e_type), "UNKNOWN_TYPE" for codes without a name.
const char* varTypeName(unsigned int type);

// The name of a variable category code (MDL_var_type), "UNKNOWN_CATEGORY" for 11 and above 19.
const char* varCategoryName(unsigned int category);
// The text a variable's description shows for its category: varCategoryName, with CTE shown as
// "CONSTANT" and DATA_VAR as "DATUM".
const char* varCategoryDisplayName(unsigned int category);

// 1..6 for "SEV_DISABLE" .. "SEV_FATAL" (exact, case counts); -1 for any other text.
int severityFromName(const std::string& name);

// severity ":" code ":" category ":" source, the code with at least three digits and the
// category with at least two; "0" when code <= 1 and severity <= 0 (a report without error).
std::string formatErrorCode(int severity, int code, int category, int source);

// Splits a message text carrying a code. A text longer than 10 characters that begins with
// "RUV" carries the code before its first blank (at most 16 characters): codeText receives it,
// message the text behind it, and severity, category and source its fields 1, 3 and 4. Any
// other text is read as severity:code:category:source (fields 0, 2, 3); message receives the
// whole text and codeText stays empty. message and codeText are emptied and severity set to 0
// first; category, source and severity keep their values when their field is missing.
void splitMessageCode(const std::string& text, std::string& codeText, std::string& message,
                      int& severity, int& category, int& source);
