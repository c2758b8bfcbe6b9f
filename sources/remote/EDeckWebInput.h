#pragma once
// Reader of the flat JSON objects a deck served over HTTP sends: every member whose value is a
// quoted text without embedded quotes or line breaks becomes one dictionary entry. Keys keep
// their double quotes ("status" is stored with its two quote characters); values lose their
// quotes and the blanks around them. Numbers, booleans, null, arrays and nested objects are not
// read and make later keys pair with the wrong texts. The object keeps no state of its own.
#include "core/EDictionaryStringString.h"
#include "core/ZELINT_export.h"
#include "kernel/INTEG_functions.h"

#include <string>

class ZELINT_API EDeckWebInput : public INTEG_functions {
public:
    // The owner is the main model (INTEG_topClass*), or null.
    explicit EDeckWebInput(void* owner);

    // Stores the pairs of text through dictionary->set, in the order found (an enclosing pair of
    // braces is dropped first). False only for a null dictionary: a text without pairs, or one
    // whose reading fails part way (the pairs found until then stay), gives true.
    bool readJson(std::string text, EDictionaryStringString* dictionary);
};
