/*
 * Fetches a document's text from the cardpack, or leaves loading to the XML wrapper, and keeps a
 * missing cardpack entry distinct from a failed parse.
 */
#include "deckfiles/TKI_deckDocument.h"

#include "deckfiles/TKI_deckCardpack.h"
#include "xml/TKI_xmlWrapper.h"

TKI_deckDocumentResult loadDeckDocument(bool fromCardpack, const std::string& name, const std::string& rootName,
                                        TKI_xmlWrapper& document, std::string& errors)
{
    std::string messages;
    bool parsed = false;
    if (fromCardpack) {
        std::string text;
        if (!readCardpackFile(name, text, errors)) return TKI_deckDocumentResult::missingEntry;
        parsed = document.loadString(text, rootName, "", messages);
        wipeDecryptedText(text);  // on every path: the plain text is not kept
    } else {
        parsed = document.load(name, rootName, "", messages);
    }
    // Appended on success too, so callers must judge by the result, not by errors.
    errors += messages;
    return parsed ? TKI_deckDocumentResult::loaded : TKI_deckDocumentResult::notParsed;
}
