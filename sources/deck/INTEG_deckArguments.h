#pragma once
// The program arguments a deck library hands to the batch deck: UTF-8 copies made here and
// released here (the copies of one call are freed by the release of the same count).
#include "core/ZELINT_export.h"

// *argvOut := `argc` new zero-terminated UTF-8 copies of the wide (UTF-32) arguments. A count of
// 0 gives true with a null array; a negative count, a null array, an argument that is no valid
// text or an allocation failure give false with a null array and nothing left allocated.
ZELINT_API bool deckCreateUtf8argv_internal(int argc, wchar_t** wideArgv, char*** argvOut);
// The same for arguments that are UTF-8 already (a console program's own): each is checked to
// be valid UTF-8 and copied.
ZELINT_API bool deckCreateUtf8argv_internal(int argc, char** argv, char*** argvOut);
// Frees the first `argc` strings and the array, and sets *argvPtr to null; nothing when either
// pointer is null.
ZELINT_API void deckReleaseUtf8argv_internal(int argc, char*** argvPtr);
