/*
 * Holds the fixed tables behind the built-in symbols: type and category words with their codes,
 * enumeration types with their literals, and experiment variables bound to the members of a model.
 * Words are parsed into codes, codes are turned back into literals, and the collections are handed
 * out whole. A literal's code is its position in its array counted from 1, so reordering an array
 * changes codes. The enumeration types and the variables are tied by name: a variable's type text
 * is the library prefix and a name that kEnumTypes must hold.
 */
#include "MVC/MVC_builtinSymbols.h"

#include <cstring>
#include <iterator>

#include "core/INTEG_variable.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_value.h"
#include "kernel/INTEG_simula.h"

const char* const builtinLibraryPrefix = "SYSTEM_MDL_LIB.";

namespace {

struct t_typeName {
    const char* text;
    int code;
};

// Two words share a code: ENUM and SET_OF both give ENUM_DECL. A word missing here is taken by
// parseTypeText as the name of an enumeration type.
const t_typeName kTypeNames[] = {
    {"REAL", REAL},         {"INTEGER", INTEGER},   {"STRING", STRING},
    {"BOOLEAN", BOOLEAN},   {"TABLE_1D", TABLE_1D}, {"TABLE_2D", TABLE_2D},
    {"TABLE_3D", TABLE_3D}, {"ENUM", ENUM_DECL},    {"SET_OF", ENUM_DECL},
    {"FILEPATH", FILEPATH},
};

const t_typeName kCategoryNames[] = {
    {"BOUNDARY", BOUNDARY},         {"DYNAMIC", DYNAMIC},
    {"DERIVATIVE", DERIVATIVE},     {"ALGEBRAIC", ALGEBRAIC},
    {"PARAMETER_CTE", PARAMETER_CTE}, {"EXPLICIT", EXPLICIT},
    {"DISCRETE", DISCRETE},         {"DATA_VAR", DATA_VAR},
    {"CTE", CTE},                   {"EXPERIMENT_VAR", EXPERIMENT_VAR},
    {"DATA_TYPE", DATA_TYPE},
};

// The literals of one built-in enumeration type, null-terminated, and its values 1..count.
struct t_enumLiterals {
    const char* name;
    // Not const at the outer level, because the arrays are passed on as they are to
    // INTEG_enumType::insert.
    const char** literals;
    // Leaves out the closing null pointer.
    int count;
};

const char* statusLiterals[] = {"IS_IDLE", "INTEG_BEGIN", "IS_STEP", "IS_CINT", "INTEG_END",
                                "SATISFY_RES", "STEADY_BEGIN", "STEADY_OK", "IS_EVENT",
                                "INTEG_UNKNOW", "STEADY_NOK", "INTEG_NOK", "BRANCH_TYPE",
                                "IS_MANUAL_REFRESH", "BRANCH_USE", "OK", "NOK", nullptr};
// A method added here also needs a new count in kEnumTypes, a new bound in integMethodName and,
// past 25, a longer elementValues.
const char* integMethodLiterals[] = {
    "DASSL",      "DASSL_SPARSE",     "RK4",       "LSODA",          "LSODA_SPARSE",
    "DASPK",      "DASPK_SPARSE",     "AM1",       "AM2",            "AM4",
    "IDAS",       "IDASPGMR",         "EULER",     "IDASPBCG",       "IDASPTFQMR",
    "CVODE_AM",   "CVODE_BDF",        "IDAS_SPARSE", "CVODE_BDF_SPARSE", "RK45",
    "BACKEULER",  "BACKEULER_SPARSE", "BACKEULER_POWELL", "BACKEULER_EXT",
    "BACKEULER_SPARSE_EXT", nullptr};
const char* steadyMethodLiterals[] = {"NR", "MINPACK", nullptr};
const char* tolTypeLiterals[] = {"RELTOL", "ABSTOL", "FRACTOL", "RELTOL_DELTA", nullptr};
const char* interpLiterals[] = {"DEFAULT", "FORBIDDEN", "CONSTANT", "LINEAR", "QUADRATIC",
                                "CUBIC", "SPLINE", "AKIMA", nullptr};
const char* docuModeLiterals[] = {"T_TEXT", "T_HTML", "T_XML", "T_MEMORY", "T_CSV", "T_HDF5",
                                  "T_XLSX", "T_MEMORY_BIN", nullptr};
const char* distributionLiterals[] = {
    "DISTR_NONE",        "DISTR_UNIFORM",   "DISTR_BERNOULLI",   "DISTR_BINOMIAL",
    "DISTR_NORMAL",      "DISTR_POISSON",   "DISTR_EXPONENTIAL", "DISTR_GAMMA",
    "DISTR_LOG_NORMAL",  "DISTR_CHI_SQUARED", "DISTR_CAUCHY",    "DISTR_FISHER_F",
    "DISTR_STUDENT_T",   "DISTR_WEIBULL",   "DISTR_NEG_BINOMIAL", "DISTR_UNIFORM_INT",
    "DISTR_GEOMETRIC",   "DISTR_TRIANGULAR", nullptr};
const char* simConfigLiterals[] = {"CFG_FORCE_STOP_CINT", "CFG_ALL_BAD_OPER",
                                   "CFG_CHECK_ASSERTIONS", nullptr};
const char* simErrorLiterals[] = {"ERR_BAD_OPER", "ERR_NAN_INF", "ERR_RANGE_VIOLATION", nullptr};
const char* severityLiterals[] = {"SEV_DISABLE", "SEV_NONE", "SEV_WARNING", "SEV_ERROR",
                                  "SEV_KILLPOINT", "SEV_FATAL", nullptr};
const char* jacMethodLiterals[] = {"JAC_INT", "JAC_EXT_FD", "JAC_EXT_FDPRL", "JAC_EXT_AD",
                                   nullptr};
const char* lsMethodLiterals[] = {"LS_INT1", "LS_INT2", "LS_EXT_PRL", nullptr};

// The counts are written by hand and must equal the literals before each nullptr: {"NR",
// "MINPACK", nullptr} has the count 2. A larger count would take in the null pointer or read past
// the array.
const t_enumLiterals kEnumTypes[] = {
    {"t_statusIntegration", statusLiterals, 17},
    {"t_integMethods", integMethodLiterals, 25},
    {"t_steadyMethods", steadyMethodLiterals, 2},
    {"t_tolTypes", tolTypeLiterals, 4},
    {"t_interp", interpLiterals, 8},
    {"t_docuMode", docuModeLiterals, 8},
    {"t_randomDistribution", distributionLiterals, 18},
    {"t_simConfig", simConfigLiterals, 3},
    {"t_simError", simErrorLiterals, 3},
    {"t_simErrorSeverity", severityLiterals, 6},
    {"t_jacMethods", jacMethodLiterals, 4},
    {"t_lsMethods", lsMethodLiterals, 3},
};
const std::size_t kEnumTypeCount = std::size(kEnumTypes);

// Values 1..25, shared by every type (each has at most 25 literals).
int elementValues[25] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                         14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};

// One definition for each row of kEnumTypes, at the same index. The array is a function static,
// built on the first call and kept until the program ends, so pointers into it stay valid.
INTEG_enumType* enumDefinitions()
{
    static INTEG_enumType definitions[kEnumTypeCount];
    return definitions;
}

// For example, "t_tolTypes" becomes "SYSTEM_MDL_LIB.t_tolTypes".
std::string enumTypeText(const char* type)
{
    return std::string(builtinLibraryPrefix) + type;
}

}  // namespace

// Codes start at 1 and the array at 0: 1 gives "DASSL", 25 gives "BACKEULER_SPARSE_EXT", and 0 or
// 26 gives a null pointer that the caller must handle.
const char* integMethodName(int imethod)
{
    return imethod >= 1 && imethod <= 25 ? integMethodLiterals[imethod - 1] : nullptr;
}

// Gives the literal itself, so 1 is "T_TEXT" and 8 is "T_MEMORY_BIN"; a code outside 1..8 gives a
// null pointer.
const char* docuModeName(int format)
{
    return format >= 1 && format <= 8 ? docuModeLiterals[format - 1] : nullptr;
}

// Splits off the last bracket group and looks up what stands before it. "REAL[3,4]" gives the base
// "REAL", the index text "3,4" and the code REAL; a text without brackets is its own base and has
// an empty index text.
int parseTypeText(const std::string& typeText, std::string& baseText, std::string& indexText)
{
    baseText = typeText;
    indexText.clear();
    // Four characters are the shortest text with a name and an index, as in "A[1]".
    if (typeText.size() > 3 && typeText.back() == ']') {
        int depth = 0;
        // Runs backwards and counts depth to find the bracket that opens the last group, so
        // brackets inside an index stay together: "REAL[n[2]]" gives the index text "n[2]". If no
        // bracket matches, the base stays the whole text.
        for (std::size_t i = typeText.size(); i-- > 0;) {
            if (typeText[i] == ']') ++depth;
            else if (typeText[i] == '[') --depth;
            if (depth == 0) {
                baseText = typeText.substr(0, i);
                // The 2 stands for the two brackets. In "REAL[3,4]" the opening one is at 4, so
                // the length is 9 - 4 - 2 = 3.
                indexText = typeText.substr(i + 1, typeText.size() - i - 2);
                break;
            }
        }
    }
    // The match is exact, so a difference in case or a blank before the bracket falls through to
    // ENUM.
    for (const t_typeName& type : kTypeNames) {
        if (baseText == type.text) return type.code;
    }
    // Reached by type names such as "SYSTEM_MDL_LIB.t_interp". An unknown or misspelt word ends
    // here too, so this code does not prove that the type exists.
    return ENUM;
}

// Takes its bound from the array, minus the closing null pointer: 19 entries give 18 codes, from
// "DISTR_NONE" to "DISTR_TRIANGULAR". Other codes give a null pointer.
const char* distributionLiteral(int code)
{
    const int count = static_cast<int>(sizeof distributionLiterals / sizeof distributionLiterals[0]) - 1;
    return code >= 1 && code <= count ? distributionLiterals[code - 1] : nullptr;
}

// Compares the whole word exactly; NO_VAR_TYPE tells the caller that none matched.
int parseCategoryName(const std::string& text)
{
    for (const t_typeName& category : kCategoryNames) {
        if (text == category.text) return category.code;
    }
    return NO_VAR_TYPE;
}

// The codes are not contiguous: 5 and 11 have no selector here, so the map's size is not the
// highest code. The map is built on the first call, and the reference stays valid until the
// program ends.
const std::map<std::string, int>& categorySelectors()
{
    static const std::map<std::string, int> selectors = {
        {"T_BOUNDARY", 1},         {"T_DYNAMIC", 2},          {"T_DERIVATIVE", 3},
        {"T_ALGEBRAIC", 4},        {"T_EXPLICIT", 6},         {"T_DISCRETE", 7},
        {"T_DATA_VAR", 8},         {"T_CTE", 9},              {"T_EXPERIMENT_VAR", 10},
        {"T_JACOBIAN_VARS", 12},   {"T_ALL_TYPES_VAR", 13},   {"T_INTERNAL_VAR", 14},
        {"T_EDIT", 15},            {"T_STORE", 16},           {"T_TRACE", 17},
        {"T_PARTITION_VARS", 18},  {"T_INITIAL", 19},         {"T_DECKIN_PUBLIC", 20},
        {"T_DECKIN_PRIVATE", 21},  {"T_DECKOUT_PUBLIC", 22},  {"T_DECKOUT_PRIVATE", 23},
    };
    return selectors;
}

// Holds names only. Each of the six is also an entry of builtinVariables, which returns them like
// the others, so leaving them out of a listing is up to the code that uses this set.
const std::set<std::string>& unlistedExperimentVariables()
{
    static const std::set<std::string> names = {"DEBUG_LEVEL", "RDIGITS", "FIND_EVENTS",
                                                "FOLLOW_RT", "FOLLOW_RT_FACTOR", "ENABLE_LOG_RT"};
    return names;
}

// The vector is new on each call, but its pointers lead to the shared static definitions, so they
// outlive the vector and are the same for every caller.
std::vector<t_builtinEnumType> builtinEnumTypes()
{
    std::vector<t_builtinEnumType> types;
    types.reserve(kEnumTypeCount);
    INTEG_enumType* definitions = enumDefinitions();
    for (std::size_t i = 0; i < kEnumTypeCount; ++i) {
        const t_enumLiterals& type = kEnumTypes[i];
        // Takes the first `count` of the shared values, so the literals of each type are numbered
        // from 1: "RELTOL" is 1 and "RELTOL_DELTA" is 4.
        definitions[i].insert(type.literals, type.count, elementValues);
        types.push_back({type.name, &definitions[i]});
    }
    return types;
}

// The entries hold addresses of members of `m`, not copies of their values, so they are usable
// only while that object lives and stays in place.
std::vector<t_builtinVariable> builtinVariables(INTEG_simula& m)
{
    const std::string real = "REAL";
    const std::string integer = "INTEGER";
    const std::string boolean = "BOOLEAN";
    // The name in an entry need not be the member's: DEBUG_LEVEL is bound to m_debugLevel and
    // RDIGITS to digits. The last value is false for CODE_STATUS, CODE_RUV and CODE_ERROR, and
    // true for the rest.
    return {
        {"TIME", real, &m.TIME, true},
        {"TSTOP", real, &m.TSTOP, true},
        {"CINT", real, &m.CINT, true},
        {"TIMEP", real, &m.TIMEP, true},
        {"LAST_INTEG_STEP", real, &m.LAST_INTEG_STEP, true},
        {"TOLTYPE", enumTypeText("t_tolTypes"), &m.TOLTYPE, true},
        {"TOLERANCE", real, &m.TOLERANCE, true},
        {"ABS_ERROR", real, &m.ABS_ERROR, true},
        {"REL_ERROR", real, &m.REL_ERROR, true},
        {"NSTEPS", integer, &m.NSTEPS, true},
        {"IMETHOD", enumTypeText("t_integMethods"), &m.IMETHOD, true},
        {"SMETHOD", enumTypeText("t_steadyMethods"), &m.SMETHOD, true},
        {"JMETHOD", enumTypeText("t_jacMethods"), &m.JMETHOD, true},
        {"LMETHOD", enumTypeText("t_lsMethods"), &m.LMETHOD, true},
        {"REPORT_MODE", enumTypeText("t_statusIntegration"), &m.REPORT_MODE, true},
        {"MAXITER", integer, &m.MAXITER, true},
        {"MAXFEVAL", integer, &m.MAXFEVAL, true},
        {"MAXJACEVAL", integer, &m.MAXJACEVAL, true},
        {"MAXBROYDEN", integer, &m.MAXBROYDEN, true},
        {"FMI_FORCE_BINARY_STATE", boolean, &m.FMI_FORCE_BINARY_STATE, true},
        {"INIT_INTEG_STEP", real, &m.INIT_INTEG_STEP, true},
        {"MAX_INTEG_STEP", real, &m.MAX_INTEG_STEP, true},
        {"MAX_ATTEMPTS_TO_CONVERGE", integer, &m.MAX_ATTEMPTS_TO_CONVERGE, true},
        {"CODE_STATUS", enumTypeText("t_statusIntegration"), &m.CODE_STATUS, false},
        {"CODE_RUV", "STRING", &m.CODE_RUV, false},
        {"CODE_ERROR", integer, &m.CODE_ERROR, false},
        {"NL_DX_ABS", real, &m.NL_DX_ABS, true},
        {"NL_DX_REL", real, &m.NL_DX_REL, true},
        {"NL_STEP_ABS", real, &m.NL_STEP_ABS, true},
        {"NL_STEP_REL", real, &m.NL_STEP_REL, true},
        {"DEBUG_LEVEL", integer, &m.m_debugLevel, true},
        {"RDIGITS", integer, &m.digits, true},
        {"FIND_EVENTS", boolean, &m.FIND_EVENTS, true},
        {"FOLLOW_RT", boolean, &m.FOLLOW_RT, true},
        {"FOLLOW_RT_FACTOR", real, &m.FOLLOW_RT_FACTOR, true},
        {"IDAS_FIX_INIT_VAL", boolean, &m.IDAS_FIX_INIT_VAL, true},
        {"MT_LU_THRESHOLD", integer, &m.MT_LU_THRESHOLD, true},
        {"MT_JAC_THRESHOLD", integer, &m.MT_JAC_THRESHOLD, true},
        {"ENABLE_LOG_RT", boolean, &m.ENABLE_LOG_RT, true},
        {"TR_MAX_ORDER", integer, &m.TR_MAX_ORDER, true},
        {"TR_MAX_CONV_FAILS", integer, &m.TR_MAX_CONV_FAILS, true},
        {"TR_MAX_NON_LIN_ITERS", integer, &m.TR_MAX_NON_LIN_ITERS, true},
        {"TR_STABILITY_DETECTION", integer, &m.TR_STABILITY_DETECTION, true},
        {"TR_MAX_ERR_TEST_FAILS", integer, &m.TR_MAX_ERR_TEST_FAILS, true},
        {"TR_NON_LIN_CONV_COEF", real, &m.TR_NON_LIN_CONV_COEF, true},
        {"MT_VECTOR_ENABLE", boolean, &m.MT_VECTOR_ENABLE, true},
    };
}
