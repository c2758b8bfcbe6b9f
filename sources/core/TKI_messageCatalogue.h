#pragma once
// The message catalogue: the runtime's vocabulary of errors, warnings and notes. Every entry
// has its catalogue number, a display level (0-5) and a text made of the RUV code, one blank
// and a printf-style message, e.g. "RUV:99:002:03:98 Unable to open file \"%s\".\n".
// The table is a process-wide constant, sorted by number with unique numbers.

struct TKI_messageEntry {
    int number;       // catalogue number by which callers report the message (2-999)
    int level;        // display level printed in the report header
    const char* text; // "RUV:" severity ":" code ":" category ":" source " " message
};

// Number of entries in the catalogue.
int messageCatalogueSize();

// The entry at `index` (0 to messageCatalogueSize() - 1), or null for any other index.
const TKI_messageEntry* messageCatalogueEntry(int index);

// Binary search by catalogue number: the entry's index, or, when the number is not in the
// catalogue, the bitwise complement of its insertion point (a negative value).
int findMessageIndex(int number);

// The entry of a catalogue number, or null when the number is not in the catalogue.
const TKI_messageEntry* findMessage(int number);
