/*
 * Stateless builders of markup text: a writer joins begin tag, attributes and close in that order,
 * adding the end tag only after a plain ">".
 */
#include "core/TKI_xmlFragments.h"

std::string xmlDeclaration()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
}

std::string xmlBeginTag(const std::string& name)
{
    return "<" + name;
}

std::string xmlAttribute(const std::string& name, const std::string& value)
{
    return " " + name + "=\"" + value + "\"";
}

std::string xmlTagClose(bool emptyElement)
{
    return emptyElement ? "/>" : ">";
}

std::string xmlEndTag(const std::string& name)
{
    return "</" + name + ">";
}
