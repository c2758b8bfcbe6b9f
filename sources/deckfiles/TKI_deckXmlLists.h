#pragma once
// The walk over a list element of the deck files, whose children must all have one name: each
// child is visited in document order; a child of another name fails with
// "Tag \"<name>\" is not correct.\n", naming the child or, where the file format says so, the
// list itself.
#include <string>

#include "deckfiles/TKI_deckFileReader.h"
#include "xml/TKI_xmlNode.h"

enum class TKI_deckTagNamed { child, list };

// visit(child) -> bool; false ends the walk (its message is the visitor's).
template <class Visit>
bool forEachListChild(TKI_xmlNode* list, const char* childName, TKI_deckTagNamed named, std::string& errors,
                      Visit visit)
{
    for (TKI_xmlNode* child = list->firstChild(); !child->isNull(); child = child->nextSiblingElement()) {
        if (child->nodeName() != childName) {
            errors += deckTagNotCorrect(named == TKI_deckTagNamed::list ? list->nodeName() : child->nodeName());
            return false;
        }
        if (!visit(child)) return false;
    }
    return true;
}
