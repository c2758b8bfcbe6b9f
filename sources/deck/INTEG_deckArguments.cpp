/*
 * Forwards to the shared argument helpers after testing the pointer dereferenced for them, so a
 * null one ends the call before anything is copied or freed.
 */
#include "deck/INTEG_deckArguments.h"

#include "kernel/INTEG_startUp.h"

bool deckCreateUtf8argv_internal(int argc, wchar_t** wideArgv, char*** argvOut)
{
    if (argvOut == nullptr) return false;
    return createUtf8argv(argc, wideArgv, *argvOut);
}

bool deckCreateUtf8argv_internal(int argc, char** argv, char*** argvOut)
{
    if (argvOut == nullptr) return false;
    return copyUtf8argv(argc, argv, *argvOut);
}

void deckReleaseUtf8argv_internal(int argc, char*** argvPtr)
{
    if (argvPtr == nullptr) return;
    releaseUtf8argv(argc, *argvPtr);
}
