// The launcher's three entries of a deck library: the UTF-8 copy of the command line,
// the managed main entry over the library's factory, and the release of the copy.
#include "deck_launcher_exports.h"

#include "deck/INTEG_deckArguments.h"
#include "deck/INTEG_deckMainLoop.h"
#include "tesk_deck.h"

bool deckCreateUtf8argv(int argc, char** argv, char*** argvOut)
{
    return deckCreateUtf8argv_internal(argc, argv, argvOut);
}

int deckManagedMain(int argc, char** argv, int mode)
{
    // The launcher always asks for mode 1, the server mode; only a server-mode deck runs it, every
    // other deck runs its batch loop.
#if defined(TESK_DECK_OPCUA) && TESK_DECK_OPCUA
    const int loopMode = mode;
#else
    const int loopMode = mode == 1 ? 0 : mode;
#endif
    const int result = deck_managed_mainLoop(&tesk_model_factory, argc, argv, loopMode);
    tesk_fixture_release_models();
    return result;
}

void deckReleaseUtf8argv(int argc, char*** argvPtr)
{
    deckReleaseUtf8argv_internal(argc, argvPtr);
}
