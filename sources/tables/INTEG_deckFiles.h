#pragma once
// Where the table and map readers take a file that model code names while the model runs as a
// deck: a public file (one the used-input-file registry lists without the special mark) whose
// file name exists in the current folder is read from there, any other file from the deck's
// cardpack.
#include <string>

class INTEG_topClass;

// True when `name` is public and the file name of its recorded path, expanded for `owner` (none:
// the path as it stands), names an existing file of the current folder; `local` then receives
// that file name.
bool deckLocalPublicFile(INTEG_topClass* owner, const std::string& name, std::string& local);

// The owner's main model runs as a deck.
bool runsAsDeck(INTEG_topClass* owner);
