#pragma once
// The three entries of a deck library that its console launcher calls (bound by name at load
// time): the UTF-8 copy of the command line, the managed main entry, and the release of the copy.
#define TESK_LAUNCHER_EXPORT __attribute__((visibility("default")))

extern "C" {
// *argvOut := UTF-8 copies of the arguments (checked to be valid UTF-8); false leaves it null.
TESK_LAUNCHER_EXPORT bool deckCreateUtf8argv(int argc, char** argv, char*** argvOut);
// Runs the deck. The launcher always passes mode 1; a batch deck runs its case loop for it
// (mode 0), an OPC UA deck its server mode. The result is the deck's 0 or 1.
TESK_LAUNCHER_EXPORT int deckManagedMain(int argc, char** argv, int mode);
// Frees what deckCreateUtf8argv made and sets *argvPtr to null.
TESK_LAUNCHER_EXPORT void deckReleaseUtf8argv(int argc, char*** argvPtr);
}
