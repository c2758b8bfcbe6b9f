/*
 * Builds an opening tag from the shared XML fragments, and rewrites a text by parsing it into a
 * temporary document and serialising that.
 */
#include "xml/TKI_xmlToolkit.h"

#include "core/TKI_xmlFragments.h"
#include "xml/TKI_xmlWrapper.h"

namespace {
std::string emptyHeaderText()
{
    return std::string();
}
}  // namespace

std::string xmlDocumentHeader()
{
    return xmlDeclaration() + xmlBeginTag("userconfig") + xmlAttribute("version", "1.1") +
           xmlTagClose(false);
}

bool reformatXmlText(const std::string& text, std::string& output, std::string& messages)
{
    try {
        TKI_xmlWrapper document;
        if (!document.loadString(text, "", "1.0", messages)) {
            return false;
        }
        output.clear();
        // With encOut false, a document whose enc flag is set comes out with decrypted attribute
        // values.
        return document.asString(false, &emptyHeaderText, output, messages);
    } catch (...) {
        return false;
    }
}
