#pragma once
// The JSON texts a deck served over HTTP answers with, composed for model code without spaces
// or line breaks. What the caller gives as JSON goes in verbatim (the result text, the elements
// of a text list): the caller must supply valid JSON there. Labels are written as JSON strings,
// escaped, with U+FFFD for each byte that is not UTF-8. The object keeps no state of its own.
#include "core/EVector.h"
#include "core/ZELINT_export.h"
#include "kernel/INTEG_functions.h"

#include <string>

class ZELINT_API EDeckWebOutput : public INTEG_functions {
public:
    // The owner is the main model (INTEG_topClass*), or null.
    explicit EDeckWebOutput(void* owner);

    // *out := {"status":"true"|"false","code":"<code>","result":<result>}. False for a null out.
    bool writeJsonOutput2(bool status, int code, std::string result, std::string* out);
    // Appends {"label":"<label>","data":[<v1>,...,<vcount>]}: the elements 1 to count read
    // through values->at (a bad index prints the vector's message and gives its default
    // element), each written verbatim. A count below 1 gives an empty array. False for a null
    // values or out.
    bool writeJsonVarString(int count, std::string label, EVectorString* values, std::string* out);
    // The same over reals, each written as the shortest text that reads back to the very value
    // (0.1, 2, 1.5e-05, 1.5e+20, 0.30000000000000004, 1.7976931348623157e+308, -0.0); NaN and
    // infinities, which JSON cannot carry, as null.
    bool writeJsonVarReal(int count, std::string label, EVectorReal* values, std::string* out);
};
