#pragma once
// Start-up of a stand-alone experiment: the process arguments turned into UTF-8 for the model
// and released again; the start-up of a model for a deck or a host. (The main loop joins here.)
#include "core/ZELINT_export.h"

class INTEG_simula;

// result := `count` new null-terminated UTF-8 copies of the wide (UTF-32) arguments; release them
// with releaseUtf8argv. A count of 0 gives true with result null; a negative count, a null array,
// a null or invalid argument (a code point that is no Unicode scalar value) or an allocation
// failure give false with result null and nothing left allocated.
ZELINT_API bool createUtf8argv(int count, wchar_t** values, char**& result);
// The same for arguments that are UTF-8 already (Linux argv): each is checked and copied;
// release them with releaseUtf8argv.
bool copyUtf8argv(int count, char** values, char**& result);
// Frees each of the `count` strings and the array, and sets strings to null; nothing for null.
ZELINT_API void releaseUtf8argv(int count, char**& strings);

// Prepares a model for a deck or a host: main model (a model without one becomes its own, with its
// deck flag set when a deck is given, the user configuration and active workspace loaded),
// optionally the programme flags cleared, destination and log of a main model, the solver, the
// experiment variables and symbols, then, with a deck (or for a main model), the deck attached
// to the solver and the model layer's deck start-up. False when the solver cannot be made
// ("Unknown error initializing." or the exception's text on standard output), when the model has
// no symbols, or when the deck start-up fails. The fourth argument is not used; deck is the
// INTEG_deck to attach, or null. May be called again on a started model.
ZELINT_API bool initSimula(INTEG_simula* model, const char* destinationPath, bool clearProgrammeFlags,
                           bool unused, void* deck);
