#pragma once
// Fragments of XML text shared by every writer that builds its documents as text, so that all
// files get the same declaration, attribute quoting and tag forms. Nothing is escaped: callers
// pass names and values that need no entity replacement, or replace entities first.
#include <string>

// "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>" and a line feed.
std::string xmlDeclaration();
// "<" + name; the tag stays open for attributes.
std::string xmlBeginTag(const std::string& name);
// A blank, name, "=", and the value between double quotes.
std::string xmlAttribute(const std::string& name, const std::string& value);
// "/>" for an empty element, else ">".
std::string xmlTagClose(bool emptyElement);
// "</" + name + ">".
std::string xmlEndTag(const std::string& name);
