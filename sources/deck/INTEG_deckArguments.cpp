#include "deck/INTEG_deckArguments.h"

#include <cstring>
#include <new>
#include <string>

#include "core/TKI_utf8.h"
#include "kernel/INTEG_startUp.h"

bool deckCreateUtf8argv_internal(int argc, wchar_t** wideArgv, char*** argvOut)
{
    if (argvOut == nullptr) return false;
    return createUtf8argv(argc, wideArgv, *argvOut);
}

bool deckCreateUtf8argv_internal(int argc, char** argv, char*** argvOut)
{
    if (argvOut == nullptr) return false;
    *argvOut = nullptr;
    if (argc < 0) return false;
    if (argc == 0) return true;
    if (argv == nullptr) return false;
    char** strings = new (std::nothrow) char*[static_cast<std::size_t>(argc)]();
    if (strings == nullptr) return false;
    for (int i = 0; i < argc; ++i) {
        char* copy = nullptr;
        if (argv[i] != nullptr && isValidUtf8(argv[i])) {
            const std::size_t n = std::strlen(argv[i]);
            copy = new (std::nothrow) char[n + 1];
            if (copy != nullptr) std::memcpy(copy, argv[i], n + 1);
        }
        if (copy == nullptr) {
            releaseUtf8argv(i, strings);
            return false;
        }
        strings[i] = copy;
    }
    *argvOut = strings;
    return true;
}

void deckReleaseUtf8argv_internal(int argc, char*** argvPtr)
{
    if (argvPtr == nullptr) return;
    releaseUtf8argv(argc, *argvPtr);
}
