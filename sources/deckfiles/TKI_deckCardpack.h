#pragma once
// The deck cardpack: one AES-encrypted container of the deck's input files, loaded once into the
// process-wide deck-file store (TKI_deckFileStore), from which every reader of deck files can
// take a file instead of reading it from disk.
//
// Encrypted twice: the container as a whole with the key its caller gives, and each contained
// file's text on its own with the runtime's AES key (builtinAesKeyText). The store holds the
// files still encrypted; readCardpackFile decrypts one afresh on every call.
//
// Plain container text, lines ended by '\n':
//   header        [blanks] word = "text"                 (read, not used)
//   per file      <<<FILE w="flag" w="name" w="path"     (words not checked)
//                 content lines, copied as they stand
//                 <<</FILE>>>                            (exactly, nothing else on the line)
//   optionally    <<</DECK>>>                            (the end of the text ends it as well)
// A file section must be ended by its end line: a text that ends inside one was cut, and that
// file fails the load ("Deck file <name> is incomplete: ...").
// A header line must be shorter than 50,000 characters; an over-long file header line ends the
// cardpack there. Names are stored and looked up with '/' separators (a name given with '\'
// finds the file), otherwise byte for byte; the first section of a name wins.
#include <string>

// Empties the store and loads it from the container: the file at containerPath when one exists
// there (raw cipher bytes), otherwise containerText (Base64). With `wipe`, the decrypted
// container is overwritten before it is released. Messages are appended to errors; false on
// failure, with the files read before the failure left in the store.
bool loadCardpack(bool wipe, const std::string& containerText, const std::string& keyText,
                  const std::string& containerPath, std::string& errors);

// content := the decrypted text of a contained file (the caller wipes it after use). False with
// "Deck file <name> not found" appended when the store has no such file; false without a
// message when its text cannot be decrypted.
bool readCardpackFile(const std::string& name, std::string& content, std::string& errors);

// Overwrites every character of a text that held decrypted data with '0', then empties it.
void wipeDecryptedText(std::string& text);
