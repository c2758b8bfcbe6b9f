#pragma once
// The vocabulary of symbols tables: type texts and category names with their codes, the
// category selectors of variable patterns, the experiment variables left out of listings, the
// twelve enumeration types every model knows and the forty-six experiment variables the runtime
// adds to every model (fields of the model object).
//
// Rules a caller must know:
// - Type and category texts compare exactly and case-sensitively; an unknown type text is the
//   name of an enumeration type (ENUM, 12), an unknown category text gives NO_VAR_TYPE.
// - The tables are process-wide, complete before the first use and never change. The built-in
//   enumeration types are registered in every model as "SYSTEM_MDL_LIB." + their name, over
//   process-wide definitions that every registration fills again with the same literals.
#include <map>
#include <set>
#include <string>
#include <vector>

class INTEG_enumType;
class INTEG_simula;

// The library name under which the built-in enumeration types are registered, with its '.'.
extern const char* const builtinLibraryPrefix;

// The type code of a type text. A text longer than 3 characters that ends with ']' is split at
// the '[' that matches the final ']': `baseText` receives what stands before it and `indexText`
// what stands between the brackets ("A[B[1]]" gives A and B[1]); otherwise `baseText` is the
// whole text and `indexText` empty. REAL 1, INTEGER 2, STRING 3, BOOLEAN 4, TABLE_1D..3D 8..10,
// ENUM and SET_OF 11 (a type declaration), FILEPATH 17, any other base text 12.
int parseTypeText(const std::string& typeText, std::string& baseText, std::string& indexText);

// "BOUNDARY" 1 .. "EXPERIMENT_VAR" 10, "DATA_TYPE" 11; any other text 0.
int parseCategoryName(const std::string& text);

// Selector names of "#" references in variable patterns ("T_BOUNDARY" 1 .. "T_DECKOUT_PRIVATE"
// 23; none for 5 and 11).
const std::map<std::string, int>& categorySelectors();

// The literal of a distribution code (t_distribution: 1 "DISTR_NONE" .. 18 "DISTR_TRIANGULAR");
// null for any other code.
const char* distributionLiteral(int code);

// "DEBUG_LEVEL", "RDIGITS", "FIND_EVENTS", "FOLLOW_RT", "FOLLOW_RT_FACTOR", "ENABLE_LOG_RT".
const std::set<std::string>& unlistedExperimentVariables();

// A built-in enumeration type: its name (without the library prefix) and its process-wide
// definition, values 1, 2, ... in literal order.
struct t_builtinEnumType {
    const char* name;
    INTEG_enumType* definition;
};
// The twelve types in registration order, their definitions filled (again) with their literals.
std::vector<t_builtinEnumType> builtinEnumTypes();

// A built-in experiment variable of one model: its name, type text, the address of its field
// in the model object and whether it is editable (the three CODE_ variables are not; they are
// visible as deck outputs only).
struct t_builtinVariable {
    const char* name;
    std::string typeText;
    void* address;
    bool editable;
};
// The forty-six variables in registration order.
std::vector<t_builtinVariable> builtinVariables(INTEG_simula& model);

// The name of an IMETHOD value (1 "DASSL" .. 25 "BACKEULER_SPARSE_EXT"); null outside 1..25.
const char* integMethodName(int imethod);
// The name of a format code of saved states and variable files (1 "T_TEXT" .. 8
// "T_MEMORY_BIN"); null outside 1..8.
const char* docuModeName(int format);
