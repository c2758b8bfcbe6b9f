/*
 * Walks an XML tree down a textual path, one level per call: goThroughtNode cuts off the first
 * segment, picks a matching child of the given node and calls itself on that child with the rest
 * of the path. A step that fails prints its reason to standard output and returns null, so a
 * caller gets either a real node or null, not the shared empty node.
 */
#include "xml/TKI_xmlNodePath.h"

#include <iostream>
#include <string>

#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"

const char* const TKI_xmlPathLevelSeparator = "##";
const char* const TKI_xmlPathAttributeSeparator = "&&";

// For "a##b&&id&&7" the first call finds child a; the second starts at a's first child b and moves
// along the siblings until one has id 7.
TKI_xmlNode* TKI_xmlWrapper::goThroughtNode(TKI_xmlNode* node, const std::string& path)
{
    const std::string level = TKI_xmlPathLevelSeparator;
    const std::string attributeSeparator = TKI_xmlPathAttributeSeparator;
    if (node == nullptr) {
        return nullptr;
    }
    // The level cut comes before the attribute split, so a value may contain "&&" but not "##".
    const std::size_t levelEnd = path.find(level);
    const std::string segment = path.substr(0, levelEnd);
    const bool hasRest = levelEnd != std::string::npos;

    std::string name = segment;
    std::string attributeName;
    std::string attributeValue;
    bool withAttribute = false;
    const std::size_t first = segment.find(attributeSeparator);
    if (first != std::string::npos) {
        name = segment.substr(0, first);
        const std::string remainder = segment.substr(first + attributeSeparator.size());
        const std::size_t second = remainder.find(attributeSeparator);
        if (second == std::string::npos) {
            std::cout << "Error parsing short cut to XML node. Node node was '" << name
                      << "' and the part left of the string '" << remainder << '\n'
                      << "An attribute separator should be existed in last string ("
                      << attributeSeparator << ")" << std::endl;
            return nullptr;
        }
        attributeName = remainder.substr(0, second);
        attributeValue = remainder.substr(second + attributeSeparator.size());
        withAttribute = true;
    }

    TKI_xmlNode* candidate = node->firstChild(name);
    if (candidate->isNull()) {
        std::cout << "Error parsing short cut to XML node. Child node '" << name
                  << "' was not found." << std::endl;
        return nullptr;
    }
    if (withAttribute) {
        // A sibling that does not match is normal during the search, so its messages are dropped.
        std::string ignored;
        while (!candidate->isNull() &&
               !candidate->hasAttributeWithValue(attributeName, attributeValue, ignored)) {
            candidate = candidate->nextSiblingElement();
        }
        if (candidate->isNull()) {
            std::cout << "Error parsing short cut to XML node. there was no node with node "
                         "name'"
                      << name << "' attribute name '" << attributeName
                      << "' and attribute value '" << attributeValue << "'." << std::endl;
            return nullptr;
        }
    }
    if (!hasRest) {
        return candidate;
    }
    // A trailing separator counts: "a##" leaves an empty rest, which selects the first child of a.
    return goThroughtNode(candidate, path.substr(levelEnd + level.size()));
}
