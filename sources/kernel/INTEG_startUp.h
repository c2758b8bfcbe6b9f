#pragma once
// Start-up of a stand-alone experiment: the process arguments turned into UTF-8 for the model
// and released again. (The main loop and the start-up of a model for a deck or a host join here.)
#include "core/ZELINT_export.h"

// result := `count` new null-terminated UTF-8 copies of the wide (UTF-32) arguments; release them
// with releaseUtf8argv. A count of 0 gives true with result null; a negative count, a null array,
// a null or invalid argument (a code point that is no Unicode scalar value) or an allocation
// failure give false with result null and nothing left allocated.
ZELINT_API bool createUtf8argv(int count, wchar_t** values, char**& result);
// Frees each of the `count` strings and the array, and sets strings to null; nothing for null.
ZELINT_API void releaseUtf8argv(int count, char**& strings);
