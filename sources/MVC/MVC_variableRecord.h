#pragma once
// The property record INTEG_variable of one variable, in what every holder of symbols fills alike
// (the live model and the post-process stores). Each holder then adds what is its own: the live
// model which variables may be set, the value lists of enumerations, the description, range
// limits, the Jacobian position, alias and station through its solver; a store the alias and
// station of its property records.
#include <string>

class INTEG_variable;
class MVC_symbol_info;
class MVC_symbol_prop;

// Resets the record, then fills: index, name, category and its display text, the value with
// `valueDigits` significant digits and its copy, the quoted units, the type and its text, the
// value list of a BOOLEAN ("FALSE*TRUE"), the three type flags (all set for REAL, INTEGER and
// BOOLEAN, all clear for STRING, FILEPATH, ENUM and the tables, only the first for the other
// types), and the three property flags and deck visibilities of `properties` (without one the
// defaults: editable, neither stored nor traced, "NO" and "NO"). Nothing is settable. False for a
// symbol without a type, the record then filled up to its type.
bool fillVariableRecord(MVC_symbol_info& symbol, int index, const std::string& name, int valueDigits,
                        MVC_symbol_prop* properties, INTEG_variable& record);
