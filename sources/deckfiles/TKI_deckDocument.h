#pragma once
// The XML document of a deck input file, taken from the loaded cardpack or from disk. Used by
// the supplier configuration and supplier input readers.
#include <string>

class TKI_xmlWrapper;

enum class TKI_deckDocumentResult {
    loaded,        // the document is parsed
    missingEntry,  // the cardpack holds no such file (the cardpack layer's message appended)
    notParsed,     // the text or file did not parse; from disk also: a root of another name
};

// From the cardpack: the contained file's text, parsed and then overwritten. From disk: the
// file loaded with the expected root name. The XML layer's messages are appended to errors.
TKI_deckDocumentResult loadDeckDocument(bool fromCardpack, const std::string& name, const std::string& rootName,
                                        TKI_xmlWrapper& document, std::string& errors);
