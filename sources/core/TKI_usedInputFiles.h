#pragma once
// Two process-wide stores: the registry of the input files a run reads (written later as
// "usedInputFiles.xml") and the cache of parsed matrix texts. Also the test whether a cardpack
// is loaded.
#include <map>
#include <string>
#include <vector>

#include "deckfiles/TKI_deckFileEntry.h"

// File name ('/' separators) to its entry, in byte order of the names.
using TKI_usedInputFileMap = std::map<std::string, TKI_deckFileEntry>;

// The registry itself, for the writer and the reader of the used-input-files record.
TKI_usedInputFileMap& usedInputFileRegistry();

// Records a file under its name with its path, both with '/' separators, not special; a name
// already recorded keeps its first entry. Always true.
bool registerUsedInputFile(const std::string& name, const std::string& path);

// The name at a position in name order; empty when the position is out of range.
std::string usedInputFileName(int position);

// Parses a matrix written as text: elements separated by ',', rows by ';', blanks allowed around
// separators and tabs before a number. Every row must have the same number of elements, and
// that number must be the columns passed in unless they are 0 (callers pass 0 for both). On
// success rows, columns and `values` (row by row; the pointer stays valid for the life of the
// process) are set and the result is true. Each distinct text is parsed once: it is cached
// under the text itself (up to 250 characters) or its SHA-256 hex text. On failure nothing is
// cached, rows and columns are left as they were, `values` becomes null and the result is false.
bool parseMatrixText(const std::string& text, int& rows, int& columns, std::vector<double>*& values);

// Looks up a cache key exactly (no digest is formed). `values` is null when it is not held.
bool findParsedMatrix(const std::string& key, int& rows, int& columns, std::vector<double>*& values);

// True when the deck-file store holds at least one file.
bool isCardpackLoaded();
