// The console program that starts a compiled deck. It holds no logic of its own: its arguments
// go, as UTF-8 copies made by the deck library, to the deck library's managed entry with the
// value 1, and come back for release. Options ("-h", "-s") are the deck's. The exit code is 0
// whatever the deck reports: results reach the user through what the deck prints and writes.
#include "deck_launcher_exports.h"

int main(int argc, char** argv)
{
    char** argv8 = nullptr;
    if (!deckCreateUtf8argv(argc, argv, &argv8)) argc = 0;
    deckManagedMain(argc, argv8, 1);
    deckReleaseUtf8argv(argc, &argv8);
    return 0;
}
