#pragma once
// One file of the deck: an entry of the in-memory deck-file store and, with the same fields,
// an entry of the used-input-file registry.
#include <string>

struct TKI_deckFileEntry {
    bool flag = false;        // the "special" attribute of a used input file
    std::string name;         // the file name, equal to the key it is held under
    std::string path;         // the file path with '/' separators
    std::string text3;        // carried, not interpreted
    std::string content;      // the stored content of a deck file
    std::string contentCopy;  // a second copy of the content
};
