// The console program that starts a compiled deck. It holds no logic of its own: its arguments
// go, as UTF-8 copies made by the deck library, to the deck library's managed entry with the
// value 1, and come back for release. Options ("-h", "-s") are the deck's. Results reach the user
// through what the deck prints and writes; the exit status says only whether it succeeded: 0
// when the deck's managed entry reports 0 (a batch run whose GLOBAL-RUV is 0, a server that
// served until it was stopped), 1 for anything else (a deck that cannot start, a refused
// start-up, a failed run), so that scripts and job schedulers can tell.
#include "deck_launcher_exports.h"

int main(int argc, char** argv)
{
    char** argv8 = nullptr;
    if (!deckCreateUtf8argv(argc, argv, &argv8)) argc = 0;
    const int result = deckManagedMain(argc, argv8, 1);
    deckReleaseUtf8argv(argc, &argv8);
    return result == 0 ? 0 : 1;
}
